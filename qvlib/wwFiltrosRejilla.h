// The filters of a grid chosen from its filter menu. TarvoAnalitica's build
// records them in "IniFilters.ini" each time they change (one grid at a time:
// the file starts anew when a grid gets its first filter), and AplicarIniFiltros
// puts recorded filters back on a grid.
#pragma once

#include "plataforma/datos/event.h"

#include <QList>
#include <QString>

namespace db {
class DataSet;
class Field;
}  // namespace db
namespace ui {
class DBGrid;
}

struct TwwFiltroCampo {
    // 0 match start, 1 match anywhere, 2 exact, 3 match end, 4 range, 5 keyword, 6 none.
    enum { Inicio = 0, Cualquiera = 1, Exacto = 2, Final = 3, Rango = 4, PalabraClave = 5, Ninguno = 6 };
    QString FieldName;
    int MatchType = Inicio;
    int Tag = 0;
    QString TagString;  // the menu text, without "&"
    QString DisplayLabel;
    QString FilterValue, MaxValue, MinValue;
    bool CaseSensitive = false;
    bool NonMatching = false;

    // Whether the field's value passes this filter.
    bool Acepta(const db::Field &campo) const;
    bool operator==(const TwwFiltroCampo &) const = default;
};

class TwwFormGridFilterTypes {
public:
    explicit TwwFormGridFilterTypes(ui::DBGrid *Grid);
    TwwFormGridFilterTypes(const TwwFormGridFilterTypes &) = delete;
    TwwFormGridFilterTypes &operator=(const TwwFormGridFilterTypes &) = delete;

    const QList<TwwFiltroCampo> &Filtros() const { return filtros_; }
    // The menu's commands: a filter on a field (replacing the field's earlier
    // one) or the removal of them all; each applies the filters and records them.
    void PonerFiltro(const TwwFiltroCampo &Filtro);
    void QuitarFiltros();

    // Reads the filters recorded under NombreForm and applies them.
    void AplicarIniFiltros(const QString &NombreForm);

    // The grid's dataset shows only the rows that pass every filter.
    void Aplicar();

private:
    void Registrar() const;
    ui::DBGrid *grid_;
    QList<TwwFiltroCampo> filtros_;
    // The filters' listener on the grid's dataset, beside the dataset's own filter.
    db::Connection filtro_;
};

// The recorded file in the installation folder.
QString FicheroIniFiltros();
