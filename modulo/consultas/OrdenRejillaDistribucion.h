// How the grids of the distribution windows sort and paint their in-memory
// list: a click on a column title offers "Ordenar Ascendente/Descendente por el
// Campo:" on that column, the corner button sorts on several chosen columns;
// the sorted column's title is red; the current row, while the grid has the
// focus, is sky blue with navy bold text. Only the view's order changes.
#pragma once

#include "plataforma/ui/dbgrid.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class TqvDBGrid;

namespace db {
class MemoryDataSet;
}

// The route list's columns as its grids show them: the tick column on
// CampoMarca, the position, customer, contract type and zone, the shipping
// address under its group title; with RutaEditable the position and the
// remarks (last) can be typed.
QList<ui::GridColumn> ColumnasListaRuta(const QString &CampoMarca, const QString &TituloMarca, bool RutaEditable);

class TOrdenRejillaDistribucion : public QObject {
    Q_OBJECT
public:
    TOrdenRejillaDistribucion(TqvDBGrid *Rejilla, db::MemoryDataSet &Datos, bool ConEsquina);

    void TitleButtonClick(const QString &Campo);
    void Ordenar(bool Ascendente);
    void CornerButtonClick();

    QMenu *PopupMenuOrdenar = nullptr;
    QAction *OrdenarelCampoAscendente = nullptr;
    QAction *OrdenarelCampoDescendente = nullptr;
    QString CampoOrdenacion;

private:
    TqvDBGrid *FRejilla;
    db::MemoryDataSet &FDatos;
};
