// The selection of the billing run ("Vencimientos a Albaranar"): the window's
// settings as one value and the statement of the due dates they select, with
// every typed value bound to its marker.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

// The billing window's settings, as the selection reads them.
struct TSeleccionVencimientos {
    bool TodasFechas = false;
    bool Dia = false;  // "Día": only FechaDia; else "Otros": Desde to Hasta
    QDate FechaDia, Desde, Hasta;
    struct TRango {
        bool Todos = true;
        QString Desde, Hasta;
    };
    TRango FormasPago, Clientes, Series, Tipos, Contratos;
    bool TodosImportes = true;
    QString ImporteDesde = QStringLiteral("0"), ImporteHasta = QStringLiteral("9999999");
    bool TodosPeriodos = true;
    QString PeriodoDesde = QStringLiteral("1899"), PeriodoHasta = QStringLiteral("2099");
    int Orden = 1;                  // 0 by due date, 1 by type and code, 2 by town
    bool FiltrarLocalidad = false;  // the town edit is enabled
    QString Localidad;
};

// The selection's text and bound values, with the fields whose text did not
// convert ("Campo Erroneo" messages, in order): they add no condition.
struct TConsultaVencimientos {
    QStringList Lineas;
    std::vector<std::pair<QString, QVariant>> Parametros;
    QStringList Errores;
};
TConsultaVencimientos ConsultaVencimientos(const TSeleccionVencimientos &Seleccion);
