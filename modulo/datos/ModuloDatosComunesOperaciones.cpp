// Reopeners, list-refresh hooks, the navigation list, the amount correction of
// the last unbilled due date, display formats and display texts.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/ui/silentabort.h"

#include <map>
#include <vector>

// ---------------------------------------------------------------- reopeners

void TDatosComunes::Reabrir(db::DataSet &DataSet, const QString &Aviso) {
    // Each kind of failure ends differently here: a silent abort is dropped, a database error goes
    // to TratarErrorBaseDatos, and the remaining exceptions show Aviso. So Aviso is not the text
    // for a database error. The method returns nothing, and a caller that must know whether the
    // data set opened has to ask the data set itself.
    try {
        // The close comes first so that the open reads the rows again. No position is remembered
        // between the two, so a caller that needs the same row afterwards has to find it again,
        // and when the open fails the former rows are not put back.
        DataSet.close();
        DataSet.open();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (const fb::Error &) {
        // The report is made from inside a handler, so an exception it throws would leave Reabrir,
        // past the catch clauses next to this one. The inner try stops it, and the reopeners can
        // thus be called from refresh hooks without a handler of their own for this case.
        try {
            // std::current_exception() is the fb::Error caught just above. It has to be taken
            // while this handler is running: outside it the pointer would be null and the report
            // would have nothing to describe.
            TratarErrorBaseDatos(std::current_exception());
        } catch (...) {
            // The report's own silent abort: the reopen is all the caller asked.
        }
    } catch (...) {
        MostrarAviso(Aviso);
    }
}

void TDatosComunes::ReabrirListaFiltrosBusquedas() {
    Reabrir(qFiltrosBusquedas, QStringLiteral("Error al abrir FiltrosBusquedas"));
}
void TDatosComunes::ReabrirFiltrosBusquedas() {
    Reabrir(tFiltrosBusquedas, QStringLiteral("Error al abrir FiltrosBusquedas"));
}
void TDatosComunes::ReabrirListaContratos() {
    Reabrir(qContratosCabecera, QStringLiteral("Error al abrir Query modo Lista"));
}
void TDatosComunes::ReabrirContratos() { Reabrir(tContratosCabecera, QStringLiteral("Error al abrir Contratos")); }
void TDatosComunes::ReabrirTiposContratos() {
    Reabrir(tTiposContratos, QStringLiteral("Error al abrir Tipos de Contratos"));
}
void TDatosComunes::ReabrirListaTiposContratos() {
    Reabrir(qTiposContratos, QStringLiteral("Error al abrir Query modo Lista"));
}
void TDatosComunes::ReabrirFormasDistribucion() {
    Reabrir(tFormasDistribucion, QStringLiteral("Error al abrir Formas de Distribución"));
}
void TDatosComunes::ReabrirListaFormasDistribucion() {
    Reabrir(qFormasDistribucion, QStringLiteral("Error al abrir Query modo Lista"));
}
void TDatosComunes::ReabrirLineasProducto() {
    Reabrir(tLineasProducto, QStringLiteral("Error al abrir Formas de Distribución"));
}
void TDatosComunes::ReabrirIncongruenciasCancelacion() {
    Reabrir(qIncongruenciasCancelacion, QStringLiteral("Error al abrir Query modo Lista"));
}
void TDatosComunes::ReabrirListaContratosAnios() {
    Reabrir(qContratosAnios, QStringLiteral("Error al abrir Query modo Lista Contratos Años"));
}
// Closes and opens without going through Reabrir, so a failure reaches the caller as an exception
// instead of ending in a message. A caller of this one needs its own handling, unlike callers of
// the reopeners above.
void TDatosComunes::ReabrirFormularios() {
    tFormularios.close();
    tFormularios.open();
}
// The same as ReabrirFormularios: no message of its own, the exception goes on to the caller.
void TDatosComunes::ReabrirListados() {
    tListados.close();
    tListados.open();
}

// The refresh hooks are free functions without arguments that reach the module through the global
// DatosComunes. While that pointer is null a refresh is dropped, not kept for later, so the list
// is simply read when it is next opened or refreshed.
void RefrescoListaFiltrosBusquedas() {
    if (DatosComunes) DatosComunes->ReabrirListaFiltrosBusquedas();
}
void RefrescoListaContratos() {
    if (DatosComunes) DatosComunes->ReabrirListaContratos();
}
void RefrescoListaTiposContratos() {
    if (DatosComunes) DatosComunes->ReabrirListaTiposContratos();
}
void RefrescoListaFormasDistribucion() {
    if (DatosComunes) DatosComunes->ReabrirListaFormasDistribucion();
}
void RefrescoListaContratosAnios() {
    if (DatosComunes) DatosComunes->ReabrirListaContratosAnios();
}

// ---------------------------------------------------------------- other operations

void TDatosComunes::CargarContratosCabecera() {
    // The flag stays true for the whole load and has to be lowered on both ways out: after the
    // last step, and in the catch block before it rethrows. An exit added in between without
    // lowering it would leave the module marked as loading for good.
    CargandoContratosSN = true;
    try {
        // The company's contracts in the list's order, read in the background
        // when the caller lets it (thousands of rows from a sort), then loaded
        // whole: an append and a post per row held the window for long at a
        // hundred thousand contracts, and no event of the list has a row to
        // follow while it loads.
        std::vector<QVector<QVariant>> ids;
        // The transaction is started before the long call, not within it, so a failure to start is
        // thrown here, before a statement exists and with the present list untouched.
        DatosSesion->IBTransaccion.ensureStarted();
        // The work inside touches just its own statement and ids. The data set, which may have
        // controls attached, is left until the call is over. The code after it reads ids at once,
        // so it relies on runLongCall returning only when the read has ended.
        db::runLongCall([&] {
            fb::Statement s(base_, &DatosSesion->IBTransaccion);
            // The company is tested on the contract's type, not on the contract, and contracts
            // marked BORRADO stay out. The order is by type code and then by contract code, so
            // contracts B/1, A/2 and A/1 come as A/1, A/2, B/1. The rows are appended in this
            // order, which makes it the order of navigation.
            s.prepare(
                QStringLiteral("SELECT C.IDCONTRATOSCABECERA\n"
                               "FROM CONTRATOSCABECERA C\n"
                               "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                               "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0\n"
                               "ORDER BY T.CODIGO, C.CODIGO"));
            s.setParam(QStringLiteral("EMPRESA"), contexto_.Empresa);
            s.open();
            while (s.fetch()) ids.push_back({QVariant(s.value(0).toInt())});
            s.close();
        });
        // The old list is emptied only now, when the query has already succeeded. Had the read
        // failed, the jump to the catch block would have left the rows of the previous load in
        // place.
        RxContratosCabecera.close();
        RxContratosCabecera.open();
        RxContratosCabecera.disableControls();
        // The rows go in as one block, each with a single value, the contract's id. With no
        // contracts ids is empty and the list just stays open without rows.
        RxContratosCabecera.appendRows(ids);
        // Controls come back before first(), so that the move to the first row is made with the
        // attached controls listening again.
        RxContratosCabecera.enableControls();
        RxContratosCabecera.first();
    } catch (...) {
        // The exception may come from the query, when the controls were not yet disabled, or from
        // the loading, when they were. Asking first keeps the disable and enable calls in pairs in
        // both cases.
        if (RxContratosCabecera.controlsDisabled()) RxContratosCabecera.enableControls();
        CargandoContratosSN = false;
        throw;
    }
    CargandoContratosSN = false;
}

// Counts what is stored under a contract and builds its display text. It reads in the transaction
// of TransaccionContrato(), the one BorrarContratoNoConfirmado deletes in, so a count taken before
// a delete sees the same pending changes the delete will work on.
TDatosComunes::TPartesContrato TDatosComunes::PartesGrabadasContrato(const QVariant &IdContrato) {
    TPartesContrato p;
    fb::Transaction &tr = TransaccionContrato();
    tr.ensureStarted();
    fb::Statement s(base_, &tr);
    // Each part is counted in its own subquery, because joining them all would multiply the rows:
    // one period with 3 addresses and 12 due dates would give 36 rows instead of 3 and 12.
    // Addresses, lines and due dates hang from the period, so each subquery reaches the contract
    // through CONTRATOSFICHA.
    s.prepare(QStringLiteral(
        "SELECT COUNT(*),\n"
        "  (SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA G ON G.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
        "   WHERE G.IDCONTRATOSCABECERA = :ID),\n"
        "  (SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA G ON G.IDCONTRATOSFICHA = "
        "L.IDCONTRATOSFICHA\n"
        "   WHERE G.IDCONTRATOSCABECERA = :ID),\n"
        "  (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA G ON G.IDCONTRATOSFICHA = "
        "V.IDCONTRATOSFICHA\n"
        "   WHERE G.IDCONTRATOSCABECERA = :ID)\n"
        "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA = :ID"));
    // The name :ID stands four times in the statement and is set once; the count of all parts
    // depends on that one call filling every place.
    s.setParam(QStringLiteral("ID"), IdContrato);
    s.open();
    // An aggregate without GROUP BY gives one row even when nothing matches, so a contract without
    // periods, or an id that does not exist, comes out as zeros. The values are read by position
    // and must follow the order of the SELECT.
    if (s.fetch()) {
        p.Periodos = s.value(0).toInt();
        p.Direcciones = s.value(1).toInt();
        p.Lineas = s.value(2).toInt();
        p.Vencimientos = s.value(3).toInt();
    }
    s.close();
    // A statement apart from the counts, since those say nothing about whether the contract
    // exists. The inner join needs both contract and type; when either is absent there is no row
    // and the text is not filled, which tells an unknown id from a contract with no parts.
    fb::Statement n(base_, &tr);
    n.prepare(
        QStringLiteral("SELECT T.CODIGO, C.CODIGO, C.NOMBRE FROM CONTRATOSCABECERA C\n"
                       "  JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                       "WHERE C.IDCONTRATOSCABECERA = :ID"));
    n.setParam(QStringLiteral("ID"), IdContrato);
    n.open();
    // Type A1, code 0015 and name Mantenimiento give "A1 0015 - Mantenimiento". The three texts go
    // in one arg() call, which replaces them in a single pass, so a name that itself contains "%1"
    // is not taken for a place to fill.
    if (n.fetch())
        p.Contrato =
            QStringLiteral("%1 %2 - %3")
                .arg(n.value(0).toString().trimmed(), n.value(1).toString().trimmed(), n.value(2).toString().trimmed());
    n.close();
    return p;
}

// The statement does not test whether the contract is confirmed: it deletes the id it is given,
// and the decision belongs to the caller. Just the header row is named, so what happens to its
// periods and their rows depends on the rules of the database. An id that matches nothing is no
// error.
void TDatosComunes::BorrarContratoNoConfirmado(const QVariant &IdContrato) {
    fb::Transaction &tr = TransaccionContrato();
    tr.ensureStarted();
    fb::Statement s(base_, &tr);
    s.prepare(QStringLiteral("DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = :ID"));
    s.setParam(QStringLiteral("ID"), IdContrato);
    s.execute();
    // The commit covers everything pending in the contract's transaction, not just this delete.
    // The retaining form keeps the transaction's context, so the data sets open on it need not be
    // reopened because of the commit. If the delete throws, this line is not reached and the
    // transaction is left open for the caller to settle.
    tr.commitRetaining();
}

// Adds Importe, which may be negative, to the latest unbilled due date of a period: 100.00 with a
// correction of -0.01 becomes 99.99. It returns false, with nothing written, when the period has
// no such due date, and the caller must then place the difference elsewhere or report it.
bool TDatosComunes::SumarImporteUltimoVencimiento(int IdPeriodo, double Importe) {
    fb::Transaction &tr = DatosSesion->IBTransaccion;
    tr.ensureStarted();
    // A billed due date whose note was deleted has no note either: only an
    // unbilled one may take the correction.
    fb::Statement q(base_, &tr);
    // The descending order with FIRST 1 picks the latest date. When two unbilled due dates share
    // it, the query does not say which of them is taken.
    q.prepare(
        QStringLiteral("SELECT FIRST 1 IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS\n"
                       "WHERE IDCONTRATOSFICHA = :ID AND IDALBARAN IS NULL AND FACTURADO = 0\n"
                       "ORDER BY FECHAVENCIMIENTO DESC"));
    // Still unbilled as it is written: one another user billed since it was
    // chosen keeps the amount its note has, and the next one is chosen.
    fb::Statement u(base_, &tr);
    // The sum is made by the database on the amount it holds at that moment, so a change of amount
    // by another user is added to and not overwritten. The WHERE repeats the conditions of the
    // choice, which turns "billed meanwhile" into zero rows affected instead of a wrong update.
    u.prepare(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = IMPORTE + :IMPORTE\n"
                       "WHERE IDCONTRATOSVENCIMIENTOS = :ID AND IDALBARAN IS NULL AND FACTURADO = 0"));
    // Choose, try to write, and choose again if the row was billed in between. With unbilled dates
    // in October, November and December, December is chosen; if someone bills it first, the update
    // touches 0 rows and the next pass takes November. This needs a transaction whose reads see
    // what others have committed: with a fixed snapshot the same id would be chosen again. The
    // loop ends when a row is changed or none is left.
    for (;;) {
        q.setParam(QStringLiteral("ID"), IdPeriodo);
        q.open();
        QVariant id;
        if (q.fetch()) id = q.value(0);
        // Closed before the update so that the next pass can set the parameter and run the query
        // afresh.
        q.close();
        // The id is still null when the fetch found no row: the period has no unbilled due date,
        // or the others were billed during the earlier passes.
        if (id.isNull()) return false;
        u.setParam(QStringLiteral("IMPORTE"), Importe);
        u.setParam(QStringLiteral("ID"), id);
        u.execute();
        if (u.rowsAffected() > 0) break;
    }
    // Reached only after an update that changed a row. It acts on the session's transaction, which
    // is shared, so other work pending there is settled along with the correction.
    DatosSesion->ConfirmarCambios(false);
    return true;
}

// Gives the id of a warehouse by its code, with 0 for "none". An empty code, a list query without
// database or transaction, and a code that the group does not have all answer 0, so the caller
// cannot tell them apart and must not store 0 as a warehouse.
int TDatosComunes::BuscarAlmacen(const QString &Codigo) {
    if (Codigo.isEmpty()) return 0;
    // Connection and transaction are borrowed from the list query instead of base_ and the
    // session, so the search sees the data in the same transaction as the list. Before that query
    // is connected the pointers are null and the search gives up.
    fb::Transaction *tr = qGenerarAlbaranesLista.transaction();
    fb::Database *b = qGenerarAlbaranesLista.database();
    if (!tr || !b) return 0;
    tr->ensureStarted();
    fb::Statement s(b, tr);
    // A wide parameter: a code longer than the column matches nothing instead
    // of failing on truncation.
    // The active group's warehouse of that code, never another group's.
    s.prepare(
        QStringLiteral("SELECT IDALMACENES FROM ALMACENES WHERE CODIGO = CAST(:CODIGO AS VARCHAR(255))\n"
                       "  AND GRUPOEMPRESAS = :GRUPO"));
    s.setParam(QStringLiteral("CODIGO"), Codigo);
    s.setParam(QStringLiteral("GRUPO"), contexto_.GrupoEmpresas);
    s.open();
    const int id = s.fetch() ? s.value(0).toInt() : 0;
    s.close();
    return id;
}

// ---------------------------------------------------------------- display formats

namespace {

using TCampos = std::vector<const char *>;
// The fields of one data set grouped by kind, since the kind decides the number of decimals. The
// suffix is empty unless an entry gives one; in the table below the delivery note lines do, with
// "%".
struct TFormatos {
    TCampos Importes, Cantidades, Porcentajes;
    const char *SufijoPorcentaje = "";
};

// The key is the name of the data set as name() returns it, compared letter by letter. A data set
// that is renamed, or whose name is written differently here, loses its formats without an error.
// The table is built at the first call and then shared, so it must stay the same for every session
// and hold nothing that depends on the context.
const std::map<QString, TFormatos> &TablaFormatos() {
    static const std::map<QString, TFormatos> t = {
        {QStringLiteral("tLineasAlbaran"), {{"PRECIO", "IMPORTELINEA"}, {}, {"DESCUENTO"}, "%"}},
        {QStringLiteral("tVencimientos"), {{"IMPORTEALBARAN", "IMPORTE"}, {}, {}}},
        {QStringLiteral("tContratosFicha"),
         {{"TOTALALBARAN", "IPC_IMPORTEAPLICADO", "IPC_IMPORTEPENDIENTE", "IPC_IMPORTEPENDIENTECOBRADO",
           "IPC_INCREMENTOIMPORTE"},
          {"HORAS_CONTRATADAS", "HORAS_BONOEQUIVALE", "HORAS_CONSUMIDAS", "CASOS_NUMERO", "CASOS_CONSUMIDOS"},
          {"IPC_INCREMENTOPORCENTAJE"}}},
        {QStringLiteral("RxVencimientosFacturar"), {{"Importe"}, {}, {}}},
        {QStringLiteral("RxConsultasIncrementoIPC"),
         {{"TOTALALBARAN", "TOTALALBARANNUEVO", "TOTALINCREMENTOIPC", "TOTALPENDIENTEIPC"}, {}, {}}},
        {QStringLiteral("RxConsultasGeneracionAlbaranesIPC"), {{"TOTALALBARAN", "IPC_IMPORTEPENDIENTE"}, {}, {}}},
        {QStringLiteral("qListaVencimientos"), {{"IMPORTEALBARAN", "IMPORTE"}, {}, {}}},
        {QStringLiteral("qConsultasClientes"), {{"IMPORTE"}, {}, {}}},
        {QStringLiteral("qConsultasClientesVenci"), {{"IMPORTE"}, {}, {}}},
        {QStringLiteral("qConsultasVencimientos"), {{"IMPORTE"}, {}, {}}},
        {QStringLiteral("qGenerarAlbaranesLista"), {{"IMPORTE"}, {}, {}}},
        {QStringLiteral("qConsultasClientesConceptos"), {{"PRECIO", "IMPORTE"}, {}, {}}},
        {QStringLiteral("qConsultasConceptosClientes"), {{"PRECIO", "IMPORTELINEA"}, {}, {"DESCUENTO"}}},
        {QStringLiteral("qCabeceraAlbaranVenta"),
         {{"PORTES", "GASTOS", "IMPORTEFINANCIACION", "IMPORTEDESCUENTOPP", "IMPORTEDESCUENTOCOMERCIAL",
           "IMPORTEDESCUENTOLINEAS", "IMPORTEDESCUENTOS", "IMPORTEGASTOS", "IMPORTECOMISIONES", "IMPORTEBRUTO",
           "BASEIMPONIBLE", "IMPORTEIVA", "IMPORTERECARGO", "IMPORTEALBARAN", "BASECOSTEFINANCIERO",
           "TOTALCOSTEFINANCIERO", "ImporteLineas", "TotalIVAconRecargo", "IMPORTERETENCIONIRPF"},
          {},
          {"PORCENTAJECOSTEFINANCIERO"}}},
        {QStringLiteral("qLineasAlbaranVenta"),
         {{"PRECIO", "IMPORTEDESCUENTOS", "IMPORTEIVA", "IMPORTERECARGO", "IMPORTEBRUTO", "BASEIMPONIBLE",
           "IMPORTELINEA", "BASECOMISION", "IMPORTECOMISIONES", "PRECIOMEDIOCOSTE"},
          {},
          {"PORCENTAJEIVA", "PORCENTAJERECARGO", "DESCUENTO1", "DESCUENTO2", "DESCUENTO3", "PORCENTAJEDESCUENTOS",
           "PORCENTAJEMINMARGEN"}}},
    };
    return t;
}

// A template because SetqvCampo is called on the concrete class of the data set. A new class can
// be served if it has findField and a SetqvCampo that takes these arguments, plus its own branch
// in AplicarFormatosCampos.
template <class T>
void Registrar(T &d, const TFormatos &f, const TContextoSesion &Contexto) {
    // Applies one kind to one list of fields. A name the data set does not have is skipped, so a
    // table entry may list fields that a given query leaves out, and a misspelt name shows up just
    // as a field without format.
    auto uno = [&](const TCampos &campos, int tipo, int decimales, const QString &sufijo) {
        for (const char *n : campos)
            if (db::Field *c = d.findField(QLatin1String(n)))
                d.SetqvCampo(c, tipo, -1, QStringLiteral("*"), 1, decimales, true, QString(), sufijo, true);
    };
    // Kind 1 goes with amounts, 2 with quantities and 3 with percentages, each with the decimals
    // of the session. With DecimalesPrecio at 2, PRECIO and IMPORTELINEA of the delivery note
    // lines get 2 decimals, while DESCUENTO takes DecimalesPorcentaje and the "%" suffix. The
    // decimals are read at the moment of the call, so a change in the context needs the formats
    // applied again.
    uno(f.Importes, 1, Contexto.DecimalesPrecio, QString());
    uno(f.Cantidades, 2, Contexto.DecimalesCantidad, QString());
    uno(f.Porcentajes, 3, Contexto.DecimalesPorcentaje, QString::fromLatin1(f.SufijoPorcentaje));
}

}  // namespace

// A data set that is not in the table, or is of none of the three classes below, is left as it is.
// The fields must already exist, because the formats are set on the field objects and not kept for
// later ones.
void TDatosComunes::AplicarFormatosCampos(db::DataSet &DataSet) {
    const auto it = TablaFormatos().find(DataSet.name());
    if (it == TablaFormatos().end()) return;
    // The casts are tried in order and the first that fits decides. A class derived from one of
    // these is treated as its base, so a branch for it would have to come before.
    if (auto *q = dynamic_cast<TqvIBQuery *>(&DataSet))
        Registrar(*q, it->second, contexto_);
    else if (auto *t = dynamic_cast<TqvIBDataSet *>(&DataSet))
        Registrar(*t, it->second, contexto_);
    else if (auto *m = dynamic_cast<TqvRxMemoryData *>(&DataSet))
        Registrar(*m, it->second, contexto_);
}

// ---------------------------------------------------------------- display texts

void TDatosComunes::UsuarioGetText(db::Field &Campo, QString &Texto) {
    // The text is emptied before anything can fail, so a null field, a user that is not found and
    // an exception all end in a blank cell and never in what Texto held on entry.
    Texto.clear();
    if (Campo.isNull()) return;
    try {
        // The user list is opened by the first cell that needs it and left open, so the following
        // cells do not open it again.
        if (!qUsuarios.active()) qUsuarios.open();
        const QVariant nombre =
            qUsuarios.lookup(QStringLiteral("IDUSUARIOS"), Campo.value(), QStringLiteral("USUARIO"));
        if (!nombre.isNull()) Texto = nombre.toString();
    } catch (...) {
        // A user that cannot be read shows nothing.
    }
}

namespace {

// Changes the text a field shows, not its value, so filters and calculations still see the stored
// number. The handler captures nothing and does not depend on how long the arguments of this
// function live.
void SiNo(db::DataSet &d, const char *campo) {
    if (db::Field *f = d.findField(QLatin1String(campo)))
        f->onGetText = [](db::Field &c, QString &t, bool) { t = TextoSiNo(c.value()); };
}

}  // namespace

// Each handler is assigned, not added, so a second run replaces the first and does no harm. It
// also means that one field has one text handler: a later assignment to the same field wins.
// Several handlers capture this, so the fields must not be asked for texts after the module is
// gone.
void TDatosComunes::ConectarTextos() {
    // Field events go on the fields, which exist once declared; AplicarPresentacion
    // calls this again after AsignarConexion declared them.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{
             &qFormasDistribucion, &qTiposContratos, &qContratosCabecera, &qContratosAnios, &qListaEnvios, &tEnvios,
             &tEnvio, &tLineasAlbaran, &tVencimientos, &qListaVencimientos})
        for (const char *n : {"USUARIOALTA", "USUARIOMODIFICACION"})
            if (db::Field *f = d->findField(QLatin1String(n)))
                f->onGetText = [this](db::Field &c, QString &t, bool) { UsuarioGetText(c, t); };
    // In these two data sets a contract that is not cancelled shows blank, where the lists further
    // down use the yes/no text for the same column.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tContratosCabecera, &qConsultasVencimientos})
        if (db::Field *f = d->findField(QStringLiteral("CANCELADO")))
            f->onGetText = [](db::Field &c, QString &t, bool) {
                t = (!c.isNull() && c.asInteger() == 1) ? QStringLiteral("Cancelado") : QString();
            };
    SiNo(qContratosCabecera, "CANCELADO");
    SiNo(qContratosAnios, "CANCELADO");
    SiNo(qContratosAnios, "CANCELACION_EN_PERIODO");
    SiNo(qListaEnvios, "APLICARVACACIONESSN");
    SiNo(qConsultasDistribucion, "APLICARVACACIONESSN");
    // RxVencimientosFacturar needs its own handlers although CargarVencimientosFacturar fills it
    // from qGenerarAlbaranesLista: that copy carries values, not the events of the fields.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&qConsultasVencimientos, &qGenerarAlbaranesLista,
                                                               &qConsultasClientesVenci, &RxVencimientosFacturar}) {
        SiNo(*d, "FACTURADO");
        SiNo(*d, "CONFIRMADO");
    }
    // The handler keeps d because the state alone is not enough: the invoice id is in another
    // field of the same data set and is read from its current row.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tVencimientos, &qListaVencimientos})
        if (db::Field *f = d->findField(QStringLiteral("ESTADOALBARAN")))
            f->onGetText = [this, d](db::Field &c, QString &t, bool) {
                QString factura;
                const QString estado = c.asString();
                // The invoice is looked up just for state "F", which spares a query for each cell
                // in another state. It still runs whenever the text of such a cell is asked for,
                // so nothing slow should be added here. Without a connection the state is shown
                // with no invoice.
                if (estado == QLatin1String("F") && base_) {
                    const db::Field *idf = d->findField(QStringLiteral("FACTURAVENTA"));
                    if (idf && !idf->isNull()) try {
                            SerieNumeroFactura(*base_, DatosSesion->IBTransaccion, idf->asInteger(), factura);
                        } catch (...) {
                            // Only the text of the state: an invoice that cannot be read shows none.
                        }
                }
                t = TextoEstadoAlbaran(estado, factura);
            };

    // The delivery-note viewer's state: its invoice is the one of the due date
    // the viewer was opened on.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&qCabeceraAlbaranVenta, &qLineasAlbaranVenta})
        if (db::Field *f = d->findField(QStringLiteral("ESTADO")))
            f->onGetText = [this](db::Field &c, QString &t, bool) {
                QString factura;
                const QString estado = c.asString();
                // Here the invoice id comes from the current row of tVencimientos and not from the
                // data set being shown. Moving that table to another due date while the viewer is
                // open would pair the note with another invoice; with the table closed the state
                // appears without one.
                if (estado == QLatin1String("F") && base_ && tVencimientos.active()) {
                    const db::Field *idf = tVencimientos.findField(QStringLiteral("FACTURAVENTA"));
                    if (idf && !idf->isNull()) try {
                            SerieNumeroFactura(*base_, DatosSesion->IBTransaccion, idf->asInteger(), factura);
                        } catch (...) {
                            // Only the text of the state: an invoice that cannot be read shows none.
                        }
                }
                t = TextoEstadoAlbaran(estado, factura, true);
            };

    // Calculated fields.
    auto mes = [](db::DataSet &d) {
        // The calculated field is optional and looked for with findField, but once it exists the
        // data set is expected to have FECHAVENCIMIENTO too.
        if (db::Field *m = d.findField(QStringLiteral("MesVencimiento")))
            m->setValue(NombreMesVencimiento(d.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).value()));
    };
    // Joins series and number with a space: series A and number 125 give "A 125". The number alone
    // decides whether there is a document: when it is null the result is empty, even if a series
    // is present.
    auto serieNumero = [](db::DataSet &d, const char *calc, const char *serie, const char *numero) {
        db::Field *c = d.findField(QLatin1String(calc));
        if (!c) return;
        const db::Field &n = d.fieldByName(QLatin1String(numero));
        c->setValue(n.isNull() ? QString()
                               : d.fieldByName(QLatin1String(serie)).asString() + QLatin1Char(' ') + n.asString());
    };
    // A data set has a single onCalcFields, so the month, the delivery note and the invoice are
    // worked out in one handler. The helpers are captured by copy because they are locals of this
    // method and the handler runs long after it has returned.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tVencimientos, &qListaVencimientos})
        d->onCalcFields = [mes, serieNumero](db::DataSet &x) {
            mes(x);
            serieNumero(x, "ALBARAN", "SERIEALBARAN", "NUMEROALBARAN");
            serieNumero(x, "FACTURA", "SERIEFACTURA", "NUMEROFACTURA");
        };
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&qConsultasVencimientos, &qGenerarAlbaranesLista,
                                                               &qConsultasClientesVenci})
        d->onCalcFields = mes;
    // A handler of its own that calls mes first, since assigning a second one would drop the
    // month. The list is filled from the data columns of its query, so the month is worked out
    // again here and not copied.
    RxVencimientosFacturar.onCalcFields = [mes](db::DataSet &d) {
        mes(d);
        if (db::Field *t = d.findField(QStringLiteral("TextoTipoFacturacion")))
            t->setValue(TextoTipoFacturacion(d.fieldByName(QStringLiteral("DETALLARALBARANSN")).value()));
    };
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tFiltrosBusquedas, &qFiltrosBusquedas})
        d->onCalcFields = [](db::DataSet &x) {
            x.fieldByName(QStringLiteral("NombreTablaActuacion"))
                .setValue(TextoNombreTablaActuacion(x.fieldByName(QStringLiteral("NOMBREQUERY")).asString()));
        };
    tFormularios.onCalcFields = [](db::DataSet &d) {
        d.fieldByName(QStringLiteral("NombreTipoDocumento")).setValue(QStringLiteral("Libre"));
    };
    tListados.onCalcFields = [](db::DataSet &d) {
        d.fieldByName(QStringLiteral("NombreTipoListado"))
            .setValue(TextoTipoListado(d.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger()));
    };
    // Code 08001 becomes "#08001", a text that keeps its leading zero. The value is for the
    // query's own display: the address labels take CODIGOPOSTALNORMAL directly and so print the
    // code without the sign.
    qConsultasDistribucion.onCalcFields = [](db::DataSet &d) {
        if (db::Field *c = d.findField(QStringLiteral("CODIGOPOSTAL")))
            c->setValue(QStringLiteral("#") + d.fieldByName(QStringLiteral("CODIGOPOSTALNORMAL")).asString());
    };
    // Both totals come from columns of the same row: a gross amount of 1000 with 50 of line
    // discounts gives 950, and 199.50 of IVA with 49.40 of surcharge gives 248.90. The fields are
    // taken with fieldByName, so this handler expects all of them to be declared.
    qCabeceraAlbaranVenta.onCalcFields = [](db::DataSet &d) {
        auto v = [&](const char *n) { return d.fieldByName(QLatin1String(n)).asFloat(); };
        d.fieldByName(QStringLiteral("ImporteLineas")).setValue(v("IMPORTEBRUTO") - v("IMPORTEDESCUENTOLINEAS"));
        d.fieldByName(QStringLiteral("TotalIVAconRecargo")).setValue(v("IMPORTEIVA") + v("IMPORTERECARGO"));
    };
}

// Has to run once the fields are declared, since everything here is set on field objects that
// exist. Each step sets a value and none accumulates, so it can be repeated, and it must be if the
// fields are created anew.
void TDatosComunes::AplicarPresentacion() {
    ConectarTextos();
    struct TCaption {
        const char *campo, *texto;
    };
    // Captions are read as UTF-8, so the source has to be saved in that encoding or the accents
    // would come out wrong. A field that is not there is passed over, which lets one list serve
    // data sets with different columns.
    auto poner = [](db::DataSet &d, std::initializer_list<TCaption> lista) {
        for (const TCaption &c : lista)
            if (db::Field *f = d.findField(QLatin1String(c.campo))) f->setDisplayLabel(QString::fromUtf8(c.texto));
    };
    poner(qContratosCabecera, {{"CODIGOTIPOCONTRATO", "Tipo"},
                               {"NOMBRETIPOCONTRATO", "Tipo Contrato Nombre"},
                               {"CODIGO", "Código"},
                               {"NOMBRE", "Nombre"},
                               {"NOMBRECLIENTE", "Nombre Cliente"},
                               {"NIFCLIENTES", "Nif Cliente"},
                               {"FECHAFIRMA", "Fecha Firma"},
                               {"CANCELADO", "Cancelado"},
                               {"FECHACANCELACION", "Fecha Cancelación"},
                               {"OBSERVACIONES", "Observaciones"},
                               {"FECHAALTA", "Fecha Alta"},
                               {"FECHAMODIFICACION", "Fecha Modificación"},
                               {"USUARIOALTA", "Usuario Alta"},
                               {"USUARIOMODIFICACION", "Usuario Modificación"},
                               {"CODIGOCLIENTE", "Código Cliente"},
                               {"RAZONSOCIALCLIENTE", "Razón Social Cliente"},
                               {"DIRECCIONCLIENTE", "Dirección Cliente"},
                               {"LOCALIDADCLIENTE", "Localidad Cliente"},
                               {"CODIGOPOSTALCLIENTE", "C.P Cliente"},
                               {"PROVINCIACLIENTE", "Provincia Cliente"},
                               {"TELEFONOCLIENTE", "Tlf Cliente"},
                               {"CODIGOLINEAPRODUCTO", "Cód. Línea Producto"},
                               {"NOMBRELINEAPRODUCTO", "Nombre Línea Producto"}});
    // This list carries columns of the contract and of its period side by side, so captions that
    // would be ambiguous say which one they mean, as the two cancellation columns and the two sets
    // of creation and modification dates do.
    poner(qContratosAnios, {{"CODIGOTIPOCONTRATO", "Tipo"},
                            {"CODIGO", "Código"},
                            {"NOMBRE", "Nombre"},
                            {"ANIO", "Periodo"},
                            {"CANCELADO", "Cancelado Contrato"},
                            {"CANCELACION_EN_PERIODO", "Cancelado Periodo"},
                            {"FECHAINICIO", "Fecha Inicio"},
                            {"FECHAFIN", "Fecha Fin"},
                            {"NOMBRECLIENTE", "Cliente"},
                            {"NIFCLIENTES", "Nif Cliente"},
                            {"FECHAFIRMA", "Fecha Firma"},
                            {"FECHACANCELACION", "Fecha Cancelación"},
                            {"OBSERVACIONES", "Observaciones"},
                            {"FECHAALTA", "Fecha Alta"},
                            {"FECHAMODIFICACION", "Fecha Modificación"},
                            {"USUARIOALTA", "Usuario Alta"},
                            {"USUARIOMODIFICACION", "Usuario Modificación"},
                            {"CODIGOCLIENTE", "Código Cliente"},
                            {"RAZONSOCIALCLIENTE", "Razón Social Cliente"},
                            {"DIRECCIONCLIENTE", "Dirección Cliente"},
                            {"LOCALIDADCLIENTE", "Localidad Cliente"},
                            {"CODIGOPOSTALCLIENTE", "C.P Cliente"},
                            {"PROVINCIACLIENTE", "Provincia Cliente"},
                            {"PAISCLIENTES", "Pais"},
                            {"TELEFONOCLIENTE", "Tlf Cliente"},
                            {"NOMBRETIPOCONTRATO", "Tipo Contrato Nombre"},
                            {"REFERENCIAALBARAN", "Ref Albaran"},
                            {"DETALLARALBARANSN", "Detallar "},
                            {"OBSERVACIONESPERIODO", "Observaciones Periodo"},
                            {"TOTALALBARAN", "Total Albaran"},
                            {"TOTALPORVENCIMIENTOSN", "Total por Recibo"},
                            {"TIPOVENCIMIENTOS", "Tipo Contrato"},
                            {"TEXTOFACTURA", "Texto Factura"},
                            {"FECHAALTAPERIODO", "Fecha Alta Periodo"},
                            {"FECHAMODIFICACIONPERIODO", "Fecha Modificacion Periodo"},
                            {"USUARIOALTAPERIODO", "Usuario Alta Periodo"},
                            {"USUARIOMODIFICACIONPERIODO", "Usuario Modificacion Periodo"},
                            {"CODIGOARTICULOPRINCIPAL", "Cod Articulo Principal"},
                            {"NOMBREARTICULOPRINCIPAL", "Nombre Articulo Principal"},
                            {"CODIGOFORMAPAGO", "Cod Forma Pago"},
                            {"NOMBREFORMAPAGO", "Nombre Forma Pago"},
                            {"CODIGOCARTERA", "Cod Cartera"},
                            {"NOMBRECARTERA", "Nombre Cartera"},
                            {"CODIGOSERIE", "Cod Serie"},
                            {"NOMBRESERIE", "Nombre Serie"},
                            {"CODIGOAGENTE", "Cod Agente"},
                            {"NOMBREAGENTE", "Nombre Agente"},
                            {"LINEAPRODUCTO_CODIGO", "Cód. Línea Producto"},
                            {"LINEAPRODUCTO_NOMBRE", "Nombre Línea Producto"}});
    poner(qTiposContratos, {{"CODIGO", "Código"},
                            {"NOMBRE", "Nombre"},
                            {"CODIGOSERIE", "Cod Serie"},
                            {"NOMBRESERIE", "Nombre Serie"},
                            {"USUARIOALTA", "Usuario Alta"},
                            {"FECHAALTA", "Fecha Alta"},
                            {"USUARIOMODIFICACION", "Usuario Modificación"},
                            {"FECHAMODIFICACION", "Fecha Modificación"}});
    // The captions go to the readable columns, the calculated NombreTablaActuacion and
    // NOMBREUSUARIOALTA; the raw NOMBREQUERY and USUARIOALTA behind them are hidden further down.
    poner(qFiltrosBusquedas, {{"NOMBREFILTRO", "Nombre"},
                              {"NombreTablaActuacion", "Actua Sobre"},
                              {"PRIVADO", "Privado"},
                              {"FILTRODEFECTO", "Filtro por Defecto"},
                              {"OBSERVACIONES", "Observaciones"},
                              {"NOMBREUSUARIOALTA", "Usuario Alta"},
                              {"FECHAALTA", "Fecha Alta"},
                              {"FECHAMODIFICACION", "Fecha Modificacion"}});
    // The records' own columns by the captions of their windows, which a refused
    // save names (a value missing, a code that exists, a reference to nothing).
    // Only the columns no grid of theirs shows, whose titles stay their own.
    poner(tContratosCabecera, {{"IDCONTRATOSTIPOS", "Tipo"},
                               {"CODIGOTIPOCONTRATO", "Tipo"},
                               {"CODIGO", "Código"},
                               {"NOMBRE", "Nombre"},
                               {"IDCLIENTE", "Cliente"},
                               {"CODIGOCLIENTE", "Cliente"},
                               {"IDCONTRATOSLINEAPRODUCTO", "Línea Producto"},
                               {"FECHAFIRMA", "Fecha Firma"}});
    // Its ids by the codes the clerk sees: a contract code that exists names its type by the type's code.
    for (const auto &[id, codigo] :
         {std::pair{"IDCONTRATOSTIPOS", "CODIGOTIPOCONTRATO"}, std::pair{"IDCLIENTE", "CODIGOCLIENTE"},
          std::pair{"IDCONTRATOSLINEAPRODUCTO", "CODIGOLINEAPRODUCTO"}})
        if (db::Field *f = tContratosCabecera.findField(QLatin1String(id))) f->setShownBy(QLatin1String(codigo));
    poner(tContratosFicha, {{"ANIO", "Periodo"},
                            {"FECHAINICIO", "Fecha Inicio"},
                            {"FECHAFIN", "Fecha Fin"},
                            {"IDSERIE", "Serie Albarán"},
                            {"IDFORMAPAGO", "Forma de Pago"},
                            {"IDARTICULOPRINCIPAL", "Artículo Principal"},
                            {"IDALMACENFICHA", "Almacén"},
                            {"TIPOVENCIMIENTOS", "Periodicidad"}});
    poner(tTiposContratos, {{"CODIGO", "Código"},
                            {"NOMBRE", "Nombre"},
                            {"IDSERIEALBARAN", "Serie Albarán"},
                            {"IDARTICULOPRINCIPAL", "Cod Artículo"},
                            {"IDALMACENFICHA", "Almacén"},
                            {"TIPOVENCIMIENTOS", "Periodicidad"},
                            {"REFERENCIAALBARAN", "Ref Albarán"}});
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tFormasDistribucion, &tLineasProducto,
                                                               &tLineasProductoCat, &tCEstadistica1, &tCEstadistica2})
        poner(*d, {{"CODIGO", "Código"}, {"NOMBRE", "Nombre"}});
    poner(tLineasAlbaran, {{"IDARTICULO", "Artículo"}, {"IDALMACENLINEA", "Almacén"}});
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tEnvios, &tEnvio})
        poner(*d, {{"IDCLIENTE", "Cliente"}, {"IDFORMADISTRIBUCION", "Forma de Distribución"}});
    // The saved-filter list shows its columns in this order, whatever the
    // table's column order.
    int posicion = 0;
    // The positions are given from the first to the last, so a later move does not disturb those
    // already placed. The counter advances only for a field that exists: without PRIVADO,
    // FILTRODEFECTO takes position 2 and no gap is left.
    for (const char *n : {"NOMBREFILTRO", "NombreTablaActuacion", "PRIVADO", "FILTRODEFECTO", "OBSERVACIONES",
                          "NOMBREUSUARIOALTA", "FECHAALTA", "FECHAMODIFICACION"})
        if (db::Field *f = qFiltrosBusquedas.findField(QLatin1String(n))) f->setIndex(posicion++);
    // Ids and stored filter texts are not list columns.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&qContratosCabecera, &qContratosAnios, &qTiposContratos,
                                                               &qFormasDistribucion, &qFiltrosBusquedas})
        for (db::Field *f : d->fields())
            if (f->fieldName().startsWith(QLatin1String("ID"), Qt::CaseInsensitive) ||
                f->fieldName() == QLatin1String("LINEAPRODUCTO_ID") || f->fieldName() == QLatin1String("BORRADO"))
                f->setVisible(false);
    // Hidden and not removed, because they are still read: the calculated NombreTablaActuacion is
    // derived from NOMBREQUERY. The loop above goes by the prefix ID, which hides any column whose
    // name begins so; these have no common prefix and are named one by one.
    for (const char *n : {"NOMBREQUERY", "CAMPOSSELECCIONADOS", "CLAUSULAWHERE", "COLUMNASGRIDVISUALIZAR",
                          "CAMPOSORDENACION", "USUARIOALTA", "USUARIOMODIFICACION", "NOMBREUSUARIOMODIFICACION"})
        if (db::Field *f = qFiltrosBusquedas.findField(QLatin1String(n))) f->setVisible(false);
    // In these display formats the month is written mm, whereas the QDate::toString formats of the
    // invoice text need MM, since Qt reads mm as minutes. The two kinds of format must not be
    // exchanged.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&qContratosCabecera, &qContratosAnios})
        for (const char *n : {"FECHAFIRMA", "FECHACANCELACION", "FECHAALTA", "FECHAMODIFICACION", "FECHAINICIO",
                              "FECHAFIN", "FECHAALTAPERIODO", "FECHAMODIFICACIONPERIODO"})
            if (db::Field *f = d->findField(QLatin1String(n))) f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    for (const auto &[d, n] : {std::pair<db::DataSet *, const char *>{&qConsultasVencimientos, "FECHAVENCIMIENTO"},
                               std::pair<db::DataSet *, const char *>{&qConsultasRenovacion, "FECHACANCELACION"}})
        if (db::Field *f = d->findField(QLatin1String(n))) f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // The mask leaves two places for the year, as in 15/03/24, so the century is not typed and is
    // settled where the text is turned into a date.
    for (const char *n : {"FECHAFIRMA", "FECHACANCELACION"})
        if (db::Field *f = tContratosCabecera.findField(QLatin1String(n)))
            f->setEditMask(QStringLiteral("!99/99/00;1;_"));
    for (const char *n : {"FECHAINICIO", "FECHAFIN"})
        if (db::Field *f = tContratosFicha.findField(QLatin1String(n))) f->setEditMask(QStringLiteral("!99/99/00;1;_"));
    // This date is both typed and shown in a grid, so it gets the mask with the short year for
    // editing and the four-digit year for display.
    if (db::Field *f = tVencimientos.findField(QStringLiteral("FECHAVENCIMIENTO"))) {
        f->setEditMask(QStringLiteral("!99/99/00;1;_"));
        f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    // The billed mark is not to be changed by hand: SumarImporteUltimoVencimiento chooses the due
    // date to correct by this column, and a mark that did not match the delivery note would make
    // it skip a date or change one already billed. The statements that run directly on the table
    // are not bound by this setting.
    if (db::Field *f = tVencimientos.findField(QStringLiteral("FACTURADO"))) f->setReadOnly(true);
}
