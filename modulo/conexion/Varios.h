// The shared unit of both programs: the working context of the run (company,
// company group, user, the company's decimals, base currency and default
// warehouse, the distribution selection) with the helpers that stamp it into
// datasets, and the shared routines of VariosRutinas.h.
#pragma once

#include "modulo/conexion/ContextoSesion.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace db {
class DataSet;
}  // namespace db

namespace fb {
class Database;
class Transaction;
}  // namespace fb

// ---------------------------------------------------------------- working context
// Process-wide values, set once at start-up and read everywhere.

extern int EmpresaActiva;
extern int GrupoEmpresasActivo;
extern QString RutaBaseDatos;
extern int UsuarioActivo;
extern QString NombreUsuario;
extern QString Password;        // never logged, shown or written anywhere
extern int ContratoInicial;
extern QString PasswordSYSDBA;  // never logged, shown or written anywhere

extern int DecimalesCantidad;
extern int DecimalesPrecio;
extern int DecimalesPorcentaje;
extern int MonedaBase;
extern int AlmacenDefecto;
extern int IndiceFiltroExportacion;
extern int FiltroOpcionPendienteIPC;
// Which way the billing run makes its delivery notes; cleared at every start.
extern QString VarianteGeneracionAlbaranes;

// Distribution selection of the route-ordered address list.
extern int DistribucionIdRuta;
extern QString DistribucionClienteDesde, DistribucionClienteHasta;
extern QString DistribucionZonaDesde, DistribucionZonaHasta;
extern QString DistribucionTipoDesde, DistribucionTipoHasta;
extern QString DistribucionCodPostalDesde, DistribucionCodPostalHasta;
extern QString DistribucionProvinciaDesde, DistribucionProvinciaHasta;
extern QString DistribucionZonaDirDesde, DistribucionZonaDirHasta;
extern QString DistribucionTipoDistribucion;
extern bool DistribucionClientesTodos, DistribucionZonasTodos, DistribucionTiposTodos,
    DistribucionCodPostalesTodos, DistribucionProvinciasTodos, DistribucionZonasDirTodos,
    DistribucionTiposDistribucionTodos;
extern int DistribucionIdFormaDistribucion;
extern int DistribucionTotalDirecciones;
extern QDateTime DistribucionFechaInicio, DistribucionFechaFin;

void ReiniciarSeleccionDistribucion();
void ReiniciarContexto();
// The session's context as the working context holds it, and the working
// context set from one (what the windows still read of it).
TContextoSesion ContextoDeLaSesion();
void AplicarContextoSesion(const TContextoSesion &Contexto);

// Copies the company's decimals and base currency from qEmpresas (opened when closed).
void CargarDecimalesEmpresa(db::DataSet &qEmpresas);
// The company group's first warehouse by code; null arguments take DatosSesion's
// database and default transaction.
void BuscarAlmacenDefecto(fb::Database *Base = nullptr, fb::Transaction *Transaccion = nullptr);
// Both of the above, each one tried even when the other fails; the first error is raised.
void CargarEmpresaDeTrabajo(db::DataSet &qEmpresas, fb::Database *Base = nullptr,
                            fb::Transaction *Transaccion = nullptr);

void AsignarParametrosEmpresa(db::DataSet *DataSet);
void AsignarGrupoEmpresas(db::DataSet *DataSet);
void AsignarEmpresa(db::DataSet *DataSet);
// The dataset stamps the audit columns with the working user.
void ActivarAuditoria(db::DataSet *DataSet);

// Readies every lookup edit of Form before use: tag 77 takes the active company in
// its search parameter "Empresa"; the others filter by the active company group
// when their options say so, else by the active company.
void PrepararBusquedas(QWidget *Form);

#include "modulo/conexion/VariosRutinas.h"
