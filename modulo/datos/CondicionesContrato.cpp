/*
 * Adds optional conditions to a query under construction, each as one AND line plus a value stored
 * under the marker that the line names. Values stay out of the SQL text, and marker names come
 * from the Parametro prefix, so two ranges in one query need different prefixes.
 */
#include "modulo/datos/CondicionesContrato.h"

#include <QDateTime>

void AnadirCondicion(TConsultaVencimientos &C, const QString &Texto, const QString &Parametro, const QVariant &Valor) {
    C.Lineas << Texto;
    C.Parametros.emplace_back(Parametro, Valor);
}

void CondicionRango(TConsultaVencimientos &C, const TSeleccionVencimientos::TRango &R, const QString &Columna,
                    const QString &Parametro) {
    if (R.Todos) return;
    if (!R.Desde.isEmpty())
        AnadirCondicion(C, QStringLiteral("AND(%1 >= :%2DESDE)").arg(Columna, Parametro),
                        Parametro + QStringLiteral("DESDE"), R.Desde);
    if (!R.Hasta.isEmpty())
        AnadirCondicion(C, QStringLiteral("AND(%1 <= :%2HASTA)").arg(Columna, Parametro),
                        Parametro + QStringLiteral("HASTA"), R.Hasta);
}

void CondicionDias(TConsultaVencimientos &C, bool Todas, const QDate &Desde, const QDate &Hasta, const QString &Columna,
                   const QString &Parametro, bool ConNulos) {
    if (Todas) return;
    const auto linea = [&](const char *Operador, const QString &Marcador) {
        const QString c = QStringLiteral("%1 %2 :%3").arg(Columna, QLatin1String(Operador), Marcador);
        // The OR needs its own brackets: AND binds tighter, and without them a null date would let
        // a row past the other conditions.
        return ConNulos ? QStringLiteral("AND((%1) OR (%2 IS NULL))").arg(c, Columna)
                        : QStringLiteral("AND(%1)").arg(c);
    };
    const QString desde = Parametro + QStringLiteral("DESDE"), hasta = Parametro + QStringLiteral("HASTA");
    if (Desde != QDate(1899, 12, 30)) AnadirCondicion(C, linea(">=", desde), desde, QDateTime(Desde, QTime(0, 0)));
    // With Hasta 31/12/2024 the line reads < 01/01/2025 00:00, so a date stored on the 31st at
    // 18:00 still counts.
    if (Hasta != QDate(2099, 12, 30))
        AnadirCondicion(C, linea("<", hasta), hasta, QDateTime(Hasta.addDays(1), QTime(0, 0)));
}
