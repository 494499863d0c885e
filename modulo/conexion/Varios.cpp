/*
 * Keeps the working context of the run in process-wide variables and carries it into queries, new
 * records and lookup edits. Some values are visible to other units; the rest leave this one only
 * inside the TContextoSesion that ContextoDeLaSesion builds. The company and group helpers come in
 * pairs, where the form without a context takes a fresh snapshot of the variables and calls the
 * other. Lookups are reached in two ways: a function installed in TCustomQvDBEditLookup during
 * static initialization, and PrepararBusquedas, which walks a form. GrupoEmpresasActivo must be
 * set before the default warehouse is searched, since that query is bound to it.
 */
#include "modulo/conexion/Varios.h"

#include "modulo/conexion/ModuloSesion.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"

#include <QRegularExpression>

#include <exception>
#include <memory>

int EmpresaActiva = 0;
int GrupoEmpresasActivo = 0;
QString RutaBaseDatos;
int UsuarioActivo = 0;
QString NombreUsuario;
QString Password;
int ContratoInicial = 0;
QString PasswordSYSDBA;

int DecimalesPrecio = 0;
int IndiceFiltroExportacion = 0;

namespace {
// The rest of the working context, which only the session's context reads.
int DecimalesCantidad = 0;
int DecimalesPorcentaje = 0;
int MonedaBase = 0;
int AlmacenDefecto = 0;
}  // namespace

// Clears the values private to this unit as well as the exported ones, so a variable added to the
// context has to be reset here too.
void ReiniciarContexto() {
    EmpresaActiva = GrupoEmpresasActivo = UsuarioActivo = ContratoInicial = 0;
    RutaBaseDatos.clear();
    NombreUsuario.clear();
    Password.clear();
    PasswordSYSDBA.clear();
    DecimalesCantidad = DecimalesPrecio = DecimalesPorcentaje = MonedaBase = AlmacenDefecto = 0;
    IndiceFiltroExportacion = 0;
}

// The result is a copy: later changes to the variables do not reach a context already handed out.
TContextoSesion ContextoDeLaSesion() {
    TContextoSesion c;
    c.Empresa = EmpresaActiva;
    c.GrupoEmpresas = GrupoEmpresasActivo;
    c.Usuario = UsuarioActivo;
    c.MonedaBase = MonedaBase;
    c.DecimalesCantidad = DecimalesCantidad;
    c.DecimalesPrecio = DecimalesPrecio;
    c.DecimalesPorcentaje = DecimalesPorcentaje;
    c.AlmacenDefecto = AlmacenDefecto;
    return c;
}

// Replaces only the values that TContextoSesion carries here; the database path, user name,
// passwords, initial contract and export filter index stay as they were.
void AplicarContextoSesion(const TContextoSesion &Contexto) {
    EmpresaActiva = Contexto.Empresa;
    GrupoEmpresasActivo = Contexto.GrupoEmpresas;
    UsuarioActivo = Contexto.Usuario;
    MonedaBase = Contexto.MonedaBase;
    DecimalesCantidad = Contexto.DecimalesCantidad;
    DecimalesPrecio = Contexto.DecimalesPrecio;
    DecimalesPorcentaje = Contexto.DecimalesPorcentaje;
    AlmacenDefecto = Contexto.AlmacenDefecto;
}

// Reads whatever record qEmpresas stands on, so a dataset that is already open must be positioned
// on the working company beforehand. The values are stored one by one: an exception part-way
// leaves the earlier ones already replaced.
void CargarDecimalesEmpresa(db::DataSet &qEmpresas) {
    if (!qEmpresas.active()) qEmpresas.open();
    DecimalesCantidad = qEmpresas.fieldByName(QStringLiteral("DECIMALESCANTIDAD")).asInteger();
    DecimalesPrecio = qEmpresas.fieldByName(QStringLiteral("DECIMALESPRECIO")).asInteger();
    DecimalesPorcentaje = qEmpresas.fieldByName(QStringLiteral("DECIMALESPORCENTAJE")).asInteger();
    MonedaBase = qEmpresas.fieldByName(QStringLiteral("MONEDABASE")).asInteger();
}

void BuscarAlmacenDefecto(fb::Database *Base, fb::Transaction *Transaccion) {
    // Each null argument is replaced on its own, so a caller that passes only a database gets the
    // session's transaction with it; the two have to belong together.
    if (!Base) Base = &DatosSesion->BaseDatosKelvo;
    if (!Transaccion) Transaccion = &DatosSesion->IBTransaccion;
    auto q = std::make_unique<TqvIBQuery>();
    q->setDatabase(Base);
    q->setTransaction(Transaccion);
    q->sql().setLines({QStringLiteral("SELECT ALMACENES.CODIGO, ALMACENES.NOMBRE, ALMACENES.IDALMACENES"),
                       QStringLiteral("FROM ALMACENES"),
                       QStringLiteral("WHERE ALMACENES.GrupoEmpresas = :GrupoEmpresas"),
                       QStringLiteral("ORDER BY ALMACENES.CODIGO")});
    q->paramByName(QStringLiteral("GrupoEmpresas")).setAsInteger(GrupoEmpresasActivo);
    q->prepare();
    q->open();
    // Only the first row counts, which the ORDER BY makes the lowest code. The id is read before
    // the query is closed, while its row is still there.
    const bool hay = !q->isEmpty() && !q->fieldByName(QStringLiteral("IDALMACENES")).isNull();
    const int id = hay ? q->fieldByName(QStringLiteral("IDALMACENES")).asInteger() : 0;
    q->close();
    // Raising before the assignment keeps the previous AlmacenDefecto when the group has no
    // warehouse.
    if (!hay)
        throw db::Error(QStringLiteral("El grupo de empresas %1 no tiene ningún almacén.").arg(GrupoEmpresasActivo));
    AlmacenDefecto = id;
}

// The two loads are independent, so a group without warehouses still gets its company's decimals.
// When both fail, the warehouse error is the one raised, because it is tried first and the second
// error is kept only if there was none before.
void CargarEmpresaDeTrabajo(db::DataSet &qEmpresas, fb::Database *Base, fb::Transaction *Transaccion) {
    std::exception_ptr primero;
    try {
        BuscarAlmacenDefecto(Base, Transaccion);
    } catch (...) {
        primero = std::current_exception();
    }
    try {
        CargarDecimalesEmpresa(qEmpresas);
    } catch (...) {
        if (!primero) primero = std::current_exception();
    }
    if (primero) std::rethrow_exception(primero);
}

void AsignarParametrosEmpresa(db::DataSet *DataSet) { AsignarParametrosEmpresa(DataSet, ContextoDeLaSesion()); }

void AsignarParametrosEmpresa(db::DataSet *DataSet, const TContextoSesion &Contexto) {
    // The cast gives null both for a null dataset and for one that is not an SqlDataSet, so
    // callers may pass either and nothing happens.
    auto *q = dynamic_cast<db::SqlDataSet *>(DataSet);
    if (!q) return;
    try {
        if (db::Param *p = q->params().findParam(QStringLiteral("GrupoEmpresas")))
            p->setAsInteger(Contexto.GrupoEmpresas);
    } catch (...) {
        // Best effort: the statement's own open tells what is wrong with its parameters.
    }
    // A separate try block, so that a failure on the group parameter does not keep the company
    // from being set.
    try {
        if (db::Param *p = q->params().findParam(QStringLiteral("Empresa"))) p->setAsInteger(Contexto.Empresa);
    } catch (...) {
        // Best effort: the statement's own open tells what is wrong with its parameters.
    }
}

void AsignarGrupoEmpresas(db::DataSet *DataSet) { AsignarGrupoEmpresas(DataSet, ContextoDeLaSesion()); }

void AsignarGrupoEmpresas(db::DataSet *DataSet, const TContextoSesion &Contexto) {
    // Datasets of another kind, and null, are passed over without an error.
    if (dynamic_cast<TqvIBDataSet *>(DataSet))
        DataSet->fieldByName(QStringLiteral("GrupoEmpresas")).setAsInteger(Contexto.GrupoEmpresas);
}

void AsignarEmpresa(db::DataSet *DataSet) { AsignarEmpresa(DataSet, ContextoDeLaSesion()); }

void AsignarEmpresa(db::DataSet *DataSet, const TContextoSesion &Contexto) {
    if (dynamic_cast<TqvIBDataSet *>(DataSet))
        DataSet->fieldByName(QStringLiteral("EMPRESA")).setAsInteger(Contexto.Empresa);
}

void ActivarAuditoria(db::DataSet *DataSet) {
    if (auto *d = dynamic_cast<TqvIBDataSet *>(DataSet)) {
        d->ControlAuditoria = true;
        // The user is copied at this moment; after a change of UsuarioActivo the dataset keeps the
        // old one until this is called again.
        d->IdUsuarioActivo = UsuarioActivo;
    }
}

namespace {

// The tables of the host database that belong to a company (EMPRESA) and to a
// group of companies (GRUPOEMPRESAS), as lookups read them.
const QStringList &TablasDeEmpresa() {
    // Names must be in upper case here and in the group list, because TablaPrincipal returns upper
    // case and the lookup in the list is case-sensitive.
    static const QStringList t{"ALBARANESVENTA",
                               "BANCOS",
                               "CONTRATOSFORMADISTRIBUCION",
                               "CONTRATOSLINEAPRODUCTO",
                               "CONTRATOSTIPOS",
                               "CONTRATOS_CESTADISTICA1",
                               "CONTRATOS_CESTADISTICA2",
                               "DOCUMENTOSCOBRO",
                               "FACTURASVENTA",
                               "FORMULARIOS",
                               "MOVIMIENTOSALMACEN",
                               "MOVIMIENTOSCOBRO",
                               "REMESAS",
                               "SERIESDOCUMENTOS",
                               "SERIESFACTURAS"};
    return t;
}
const QStringList &TablasDeGrupo() {
    static const QStringList t{"AGENTESVENTA", "ALMACENES",   "ARTICULOS", "CARTERAS",     "CLIENTES", "FORMASPAGO",
                               "LISTADOS",     "PROVEEDORES", "RUTAS",     "TARIFASVENTA", "ZONAS"};
    return t;
}

// The first table a lookup's query reads from.
QString TablaPrincipal(const QStringList &Sql) {
    // Joining the lines first lets FROM stand at the end of one line and its table at the start of
    // the next. For example, "select * from Clientes C" gives CLIENTES. A query without a match
    // gives an empty name, which is in neither list, so that lookup is left unfiltered.
    static const QRegularExpression de(QStringLiteral("\\bFROM\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = de.match(Sql.join(QLatin1Char('\n')));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Every lookup over a company's table offers the active company's rows, over a
// group's table the active group's: the option its window gave it, or this one.
void AjustarBusquedaEmpresa(TCustomQvDBEditLookup &e) {
    const QString tabla = TablaPrincipal(e.SQL());
    const bool porEmpresa = TablasDeEmpresa().contains(tabla), porGrupo = TablasDeGrupo().contains(tabla);
    // Without a company (no session yet) there is nothing to narrow to; a query
    // that binds its company or group itself already does.
    if ((!porEmpresa && !porGrupo) || EmpresaActiva == 0) return;
    // The word boundary keeps the first alternative from matching inside GRUPOEMPRESAS, which has
    // its own. A query with "A.GrupoEmpresas = :G" is therefore recognised by the second one and
    // left as it is.
    static const QRegularExpression propia(QStringLiteral("\\bEMPRESA\\s*=|\\bGRUPOEMPRESAS\\s*="),
                                           QRegularExpression::CaseInsensitiveOption);
    if (propia.match(e.SQL().join(QLatin1Char('\n'))).hasMatch()) return;
    // This is a copy of the options, so the change takes effect only through SetOpcionesBusqueda
    // below.
    TConjuntoOpciones o = e.OpcionesBusqueda();
    if (o.contiene(Filtrar_por_Empresa) || o.contiene(Filtrar_por_Grupo_de_Empresas)) return;
    o.incluir(porEmpresa ? Filtrar_por_Empresa : Filtrar_por_Grupo_de_Empresas);
    e.SetOpcionesBusqueda(o);
    // ValorGrupoEmpresas holds the company or the group, whichever the option just included
    // filters by, so the two must be chosen together.
    e.ValorGrupoEmpresas = porEmpresa ? EmpresaActiva : GrupoEmpresasActivo;
}

// The constant exists for its initializer, which installs the adjustment as a side effect;
// removing it as unused would leave lookups without their company filter.
const bool kAjusteInstalado = [] {
    TCustomQvDBEditLookup::AjustarBusqueda = AjustarBusquedaEmpresa;
    return true;
}();

}  // namespace

void PrepararBusquedas(QWidget *Form) {
    if (!Form) return;
    // The search takes in nested children, so lookups inside panels or pages of the form are
    // covered too.
    for (TqvDBEditLookup *e : Form->findChildren<TqvDBEditLookup *>()) {
        if (e->Tag == 77) {
            // A search without that parameter has already said so; nothing to fill then.
            if (db::Param *p = e->ParamByName(QStringLiteral("Empresa"))) p->setAsInteger(EmpresaActiva);
        } else {
            // With company 12 and group 3 active, a lookup with the group option gets 3 and any
            // other gets 12. Only the value changes here, not the options.
            e->ValorGrupoEmpresas =
                e->OpcionesBusqueda().contiene(Filtrar_por_Grupo_de_Empresas) ? GrupoEmpresasActivo : EmpresaActiva;
        }
    }
}
