// The conditions that the lists of the yearly round (the CPI proposal, the
// contracts not renewed) put on a contract, each value bound to its marker.
#pragma once

#include "modulo/datos/ConsultaVencimientos.h"

#include <QDate>
#include <QString>
#include <QVariant>

// One more line that carries one bound value.
void AnadirCondicion(TConsultaVencimientos &C, const QString &Texto, const QString &Parametro, const QVariant &Valor);
// A range of codes on Columna: each bound that is typed (ParametroDESDE,
// ParametroHASTA); nothing with "Todos".
void CondicionRango(TConsultaVencimientos &C, const TSeleccionVencimientos::TRango &R, const QString &Columna,
                    const QString &Parametro);
// Whole days on Columna: from the first instant of Desde to before the day
// after Hasta, whatever the time of day stored; nothing with Todas, and a bound
// left at its open value (30/12/1899, 30/12/2099) is none. ConNulos keeps the
// contracts without a date.
void CondicionDias(TConsultaVencimientos &C, bool Todas, const QDate &Desde, const QDate &Hasta, const QString &Columna,
                   const QString &Parametro, bool ConNulos = false);
