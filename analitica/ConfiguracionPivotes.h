// The pivot fields of the two analyses, as their windows design them: names
// (the ones saved views store), captions, source columns, starting places,
// allowed areas, formats and widths.
#pragma once

#include <QString>
#include <QStringList>

namespace pivot {
class PivotGrid;
}

namespace analitica {

// The concept analysis: one field per fact-table column but the zone code, the
// cancelled flag and the company (72), each named like its column.
void ConfigurarPivoteConceptos(pivot::PivotGrid &Rejilla);
// The captions of the 21 facts, in the order of the facts combo (trailing blanks dropped).
QStringList CaptionsHechosConceptos();
// The names of the 21 fact fields, in the same order.
QStringList NombresHechosConceptos();

// The customer analysis: its 24 fields over the contract lines.
void ConfigurarPivoteClientes(pivot::PivotGrid &Rejilla);

}  // namespace analitica
