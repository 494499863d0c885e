// The shared unit of both programs: the working context of the run (company,
// company group, user, the company's decimals, base currency and default
// warehouse) with the helpers that stamp it into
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
extern QString Password;  // never logged, shown or written anywhere
extern int ContratoInicial;
extern QString PasswordSYSDBA;  // never logged, shown or written anywhere

extern int DecimalesPrecio;
extern int IndiceFiltroExportacion;
// The company's other decimals, its base currency and the default warehouse
// are read through the session's context (ContextoDeLaSesion below).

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

// The company and group of the working context, or of Contexto (the data
// module's session context): the statement's parameters, a new record's columns.
void AsignarParametrosEmpresa(db::DataSet *DataSet);
void AsignarParametrosEmpresa(db::DataSet *DataSet, const TContextoSesion &Contexto);
void AsignarGrupoEmpresas(db::DataSet *DataSet);
void AsignarGrupoEmpresas(db::DataSet *DataSet, const TContextoSesion &Contexto);
void AsignarEmpresa(db::DataSet *DataSet);
void AsignarEmpresa(db::DataSet *DataSet, const TContextoSesion &Contexto);
// The dataset stamps the audit columns with the working user.
void ActivarAuditoria(db::DataSet *DataSet);

// Readies every lookup edit of Form before use: tag 77 takes the active company in
// its search parameter "Empresa"; the others filter by the active company group
// when their options say so, else by the active company.
void PrepararBusquedas(QWidget *Form);

#include "modulo/conexion/VariosRutinas.h"
