// Sample contracts for the demo database, made through the contract datasets
// and their record rules as a user would make them in the contract window.
#pragma once

#include <QString>
#include <QVariant>

class TDatosComunes;

// The first value of Sql on a transaction of its own; its one parameter, :CLAVE,
// takes Clave (the id or code the row is looked up by).
QVariant ValorDemo(const QString &Sql, const QVariant &Clave);

// Due dates of a period by its periodicity code: codes 1..12 give that many
// due dates a year, evenly spaced from the start; the multi-year and
// eight/eighteen-month codes (102..107) one at the start.
int VencimientosPorPeriodo(int TipoVencimientos);

// Creates the demo contract types and about eight contracts of the working
// company on the connected database: header, first period, concept lines,
// due dates and shipping addresses. Needs AbrirTablasComunes done. The first
// due date of DEMO-001 (one global text), DEMO-003 (detailed concepts) and
// DEMO-005 (hidden concepts) is billed through FacturarVencimientoContrato, so
// that their delivery notes exist with lines and totals; the other due dates
// stay unbilled. Returns the number of contracts made. Errors reach the caller.
int CrearContratosDemo(TDatosComunes &Datos);
