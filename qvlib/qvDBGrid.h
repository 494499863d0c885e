// TqvDBGrid: the data grid of the forms.
//
// Enter and Tab walk through the columns (EnterToTab); with MoveByRow they go
// on to the next row at the last column (Shift+Tab to the previous row at the
// first) and the row keys work, without it the row keys are held back. The
// column layout (order, widths, titles) is kept in "Rejillas.ini" in the
// installation folder, one section per grid named by its form and its own
// name: loaded when the grid gets the focus and saved when it loses it.
// CambioVisor shows a chosen subset of the grid's initial columns.
#pragma once

#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvEtiquetas.h"
#include "qvlib/qvGuardadoRejillas.h"

#include <QSet>

class TqvDBGrid : public ui::DBGrid {
    Q_OBJECT
public:
    explicit TqvDBGrid(QWidget *parent = nullptr);
    // Leaves the application's focus changes first: a child that still holds
    // the focus gives it up while the grid's members are already gone.
    ~TqvDBGrid() override;

    bool EnterToTab = true;
    bool MoveByRow = true;
    bool GuardarColumnas = true;
    bool FiltrarRejillas = true;
    // Fired for each data cell drawn: the cell, the field, the column, the draw state.
    std::function<void(TqvDBGrid &Sender, const QRect &Rect, db::Field *Field, const ui::GridColumn &Column,
                       QStyle::State State)>
        OnDrawColumnCell;
    TqvEventoTecla OnKeyDown;

    int Visor = 0;
    const QStringList &ListaInicialColumnas() const { return listaInicial_; }

    // The layout file and this grid's section in it.
    static QString FicheroRejillas();
    QString Seccion() const;

    void GuardarListaColumnas();
    void CargarListaColumnas();
    void Comprobar_rejillas();
    void CargarListaInicial();
    // Shows the columns of the initial list whose positions (0 to 255) are in Columnas.
    void CambioVisor(int NumeroVisor, const QSet<int> &Columnas);
    // TarvoAnalitica: a new title for the column of that field.
    void CambiarDisplayLabel(const QString &Columna, const QString &NuevoDisplayLabel);
    void DefaultDrawColumnCell(const QRect &, db::Field *, const ui::GridColumn &, QStyle::State) {}

    // Value of a column in the layout file, and back.
    static QString ValorColumna(const ui::GridColumn &c);
    static ui::GridColumn ColumnaDeValor(const QString &campo, const QString &valor);

    void keyDown(QKeyEvent *e) override;
    QWidget *createDefaultEditor(QWidget *parent, const ui::GridColumn &col) override;
    void drawColumnCell(QPainter *p, const QRect &rect, db::Field *field, const ui::GridColumn &col,
                        const QStyleOptionViewItem &option) override;

protected:
    void keyPress(QChar &c) override;
    // The current column never edits a calculated field: editing of calculated
    // fields goes off on entering a column and on again on leaving it.
    void colEnter(int column) override;
    void colExit(int column) override;
    void fireKeyDown(int &key, Qt::KeyboardModifiers mods) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void salidaDesdeEditor(QWidget *antes, QWidget *ahora);
    bool MismasColumnas(const QList<ui::GridColumn> &Cols) const;
    bool datasetAbierto() const;
    // Saves the layout. A file that cannot be written raises, or with Avisar is
    // told under the usual notice (once while it lasts) and the grid goes on.
    void guardar(bool Avisar);
    // The layout as the file keeps it: each shown column's field and value.
    TEntradasRejilla Entradas();
    QStringList listaInicial_;
    bool PrimeraVez = true;
    bool agregarFaltantes_ = false;
    bool focoEnEditor_ = false;
};
