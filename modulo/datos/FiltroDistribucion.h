// The filter of the route-ordered distribution list, as its window and
// "  Selección Direcciones Envío" leave it: the route, six code ranges (each with its
// "Todos" for no range), the distribution form, the date window the list was
// loaded for, and how many addresses the selection shows. The contract data
// module keeps it beside the list it filters (TDatosComunes::FiltroDistribucion).
#pragma once

#include <QDateTime>
#include <QString>

struct TFiltroDistribucion {
    int IdRuta = 0;  // 0 for every route
    QString ClienteDesde, ClienteHasta;
    QString ZonaDesde, ZonaHasta;
    QString TipoDesde, TipoHasta;
    QString CodPostalDesde, CodPostalHasta;
    QString ProvinciaDesde, ProvinciaHasta;
    QString ZonaDirDesde, ZonaDirHasta;
    QString TipoDistribucion;
    bool ClientesTodos = false, ZonasTodos = false, TiposTodos = false, CodPostalesTodos = false,
         ProvinciasTodos = false, ZonasDirTodos = false, TiposDistribucionTodos = false;
    int IdFormaDistribucion = 0;
    int TotalDirecciones = 0;
    QDateTime FechaInicio, FechaFin;
};
