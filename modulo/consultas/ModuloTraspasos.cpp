/*
 * Imports contracts and then their due dates from two text files, and gives the importers what
 * they need from the database: statements prepared on first use, a savepoint around each record
 * and an in-memory index of the old keys. All statements share one transaction. A record opens
 * with IniciarRegistro, runs its statements through Ejecutar, notes its keys with AnotarClave and
 * closes with ConfirmarRegistro or DeshacerRegistro. Keys noted by the open record wait in a map
 * of their own, so that memory and database accept or drop a record together.
 */
#include "modulo/consultas/ModuloTraspasos.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ImportadoresContratos.h"

#include <QCoreApplication>

#include <memory>

TDatosTraspasos *DatosTraspasos = nullptr;

namespace {
// Codes are looked up among the active company's rows (or its group's) only:
// another company's customer, series or article of the same code is not this one's.
const char *const kSqlBuscarCliente =
    "SELECT IDCLIENTES,CODIGO,NOMBRE, CARTERA, FORMAPAGO FROM CLIENTES WHERE CODIGO = :PARCODIGO "
    "AND GRUPOEMPRESAS = :PARGRUPOEMPRESAS";
const char *const kSqlBuscarArticulo =
    "SELECT IDARTICULOS, CODIGO, NOMBRE FROM ARTICULOS WHERE CODIGO = :PARCODIGO AND GRUPOEMPRESAS = :PARGRUPOEMPRESAS";
// Series are looked up by company, while customers, articles and payment forms are looked up by
// group; hence PAREMPRESA here and PARGRUPOEMPRESAS there.
const char *const kSqlBuscarSerie =
    "SELECT IdSeriesDocumentos, Codigo, Nombre, DocumentoInterno FROM SeriesDocumentos "
    "WHERE ((ALBARANVENTASN = 1) AND (CODIGO = :PARCODIGO) AND (EMPRESA = :PAREMPRESA))";
const char *const kSqlBuscarFormaPago =
    "SELECT IDFORMASPAGO, CARTERA FROM FORMASPAGO WHERE ((CODIGO = :PARCODIGO)AND (ComprasSN != 0) "
    "AND (GRUPOEMPRESAS = :PARGRUPOEMPRESAS))";
const char *const kSqlFormaDistribucion =
    "SELECT IDCONTRATOSFORMADISTRIBUCION, CODIGO FROM CONTRATOSFORMADISTRIBUCION WHERE CODIGO = :PARCODIGO "
    "AND EMPRESA = :PAREMPRESA";
const char *const kSqlBuscarTipoContrato =
    "SELECT IDCONTRATOSTIPOS, CODIGO, IDALMACENFICHA, IDARTICULOPRINCIPAL, IDSERIEALBARAN, REFERENCIAALBARAN, "
    "TEXTOFACTURA, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, DETALLARALBARANSN FROM CONTRATOSTIPOS "
    "WHERE IDCONTRATOSTIPOS = :PARID";
const char *const kSqlBuscarCabecera =
    "SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE ((CODIGO = :PARCODIGO) AND (IDCONTRATOSTIPOS = :PARTIPO))";
const char *const kSqlBorrarContrato = "DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = :PARID";
// BuscarClave reads these columns by position, the key from 0 and the period id from 1, so their
// order must not change.
const char *const kSqlLeerClaves =
    "SELECT CLAVETRASCOBOL, IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL <> '' "
    "ORDER BY IDCONTRATOSFICHA";
const char *const kSqlBorrarClave = "UPDATE CONTRATOSFICHA SET CLAVETRASCOBOL = '' WHERE IDCONTRATOSFICHA = :PARID";
// The left join keeps a customer without shipping addresses: it gives one row with null D columns,
// while a customer with three addresses gives three rows that repeat the C columns.
const char *const kSqlBuscarDatosClientes =
    "SELECT C.IDCLIENTES, C.NIF AS NIFCLIENTE, C.NOMBRE AS NOMBRECLIENTE, C.CODIGO AS CODIGOCLIENTE, "
    "C.DIRECCION AS DIRECCIONCLIENTE, C.LOCALIDAD AS LOCALIDADCLIENTE, C.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, "
    "C.PROVINCIA AS PROVINCIACLIENTE, C.PAIS AS PAISCLIENTE, C.TELEFONO1 AS TELEFONOCLIENTE, "
    "D.IDDIRECCIONESENVIO, D.NOMBRE, D.DIRECCION, D.LOCALIDAD, D.CODIGOPOSTAL, D.PROVINCIA, D.PAIS, D.TELEFONO1, "
    "D.CLIENTE FROM CLIENTES C LEFT JOIN DIRECCIONESENVIO D ON (D.CLIENTE = C.IDCLIENTES) "
    "WHERE C.IDCLIENTES = :PARID ORDER BY D.NOMBRE";
// The server draws the id from the generator and RETURNING hands it back, so IdEncontrado can read
// it from column 0 and the period can be tied to its header.
const char *const kSqlInsertarCabecera =
    "INSERT INTO CONTRATOSCABECERA (CODIGO, FECHAALTA, FECHACANCELACION, FECHAFIRMA, FECHAMODIFICACION, IDCLIENTE, "
    "IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, NOMBRE, OBSERVACIONES, USUARIOALTA, USUARIOMODIFICACION, CANCELADO, "
    "BORRADO) VALUES (:CODIGO, :FECHAALTA, :FECHACANCELACION, :FECHAFIRMA, :FECHAMODIFICACION, :IDCLIENTE, "
    "gen_id(GENIDCONTRATOSCABECERA,1), :IDCONTRATOSTIPOS, :NOMBRE, :OBSERVACIONES, :USUARIOALTA, "
    ":USUARIOMODIFICACION, :CANCELADO, :BORRADO) RETURNING IDCONTRATOSCABECERA";
const char *const kSqlInsertarFicha =
    "INSERT INTO CONTRATOSFICHA (ANIO, DETALLARALBARANSN, FECHAALTA, FECHAFIN, FECHAINICIO, IDCARTERA, "
    "IDCONTRATOSCABECERA, IDCONTRATOSFICHA, IDFORMAPAGO, IDSERIE, OBSERVACIONES, REFERENCIAALBARAN, "
    "TIPOVENCIMIENTOS, TOTALALBARAN, TOTALPORVENCIMIENTOSN, USUARIOALTA, IDARTICULOPRINCIPAL, TEXTOFACTURA, "
    "IDALMACENFICHA, CLAVETRASCOBOL) VALUES (:ANIO, :DETALLARALBARANSN, :FECHAALTA, :FECHAFIN, :FECHAINICIO, "
    ":IDCARTERA, :IDCONTRATOSCABECERA, gen_id(GENIDCONTRATOSFICHA,1), :IDFORMAPAGO, :IDSERIE, :OBSERVACIONES, "
    ":REFERENCIAALBARAN, :TIPOVENCIMIENTOS, :TOTALALBARAN, :TOTALPORVENCIMIENTOSN, :USUARIOALTA, "
    ":IDARTICULOPRINCIPAL, :TEXTOFACTURA, :IDALMACENFICHA, :CLAVETRASCOBOL) RETURNING IDCONTRATOSFICHA";
// This insert and the next two return no row: they point to their period through IDCONTRATOSFICHA,
// and their own ids are not handed back.
const char *const kSqlInsertarConcepto =
    "INSERT INTO CONTRATOSLINEASALBARAN (ANIO, CANTIDAD, FECHAALTA, IDARTICULO, IDCONTRATOSFICHA, "
    "IDCONTRATOSLINEASALBARAN, IMPORTELINEA, NOMBREARTICULO, NUMEROLINEA, PRECIO, USUARIOALTA, IDALMACENLINEA) "
    "VALUES (:ANIO, :CANTIDAD, :FECHAALTA, :IDARTICULO, :IDCONTRATOSFICHA, gen_id(GENIDCONTRATOSLINEASALBARAN,1), "
    ":IMPORTELINEA, :NOMBREARTICULO, :NUMEROLINEA, :PRECIO, :USUARIOALTA, :IDALMACENLINEA)";
const char *const kSqlInsertarEnvio =
    "INSERT INTO CONTRATOSENVIOS (ANIO, APLICARVACACIONESSN, CODIGOPOSTALNORMAL, DIRECCIONNORMAL, FECHAALTA, "
    "IDCLIENTE, "
    "IDCONTRATOSFICHA, IDENVIOS, IDFORMADISTRIBUCION, LOCALIDADNORMAL, OBSERVACIONES, PAISNORMAL, PROVINCIANORMAL, "
    "TELEFONONORMAL, USUARIOALTA, NOMBREDIRECCION, ORDEN, NIFDIRECCION, EMAILNORMAL) VALUES (:ANIO, "
    ":APLICARVACACIONESSN, "
    ":CODIGOPOSTALNORMAL, :DIRECCIONNORMAL, :FECHAALTA, :IDCLIENTE, :IDCONTRATOSFICHA, gen_id(GENIDCONTRATOSENVIOS,1), "
    ":IDFORMADISTRIBUCION, :LOCALIDADNORMAL, :OBSERVACIONES, :PAISNORMAL, :PROVINCIANORMAL, :TELEFONONORMAL, "
    ":USUARIOALTA, :NOMBREDIRECCION, :ORDEN, :NIFDIRECCION, :EMAILNORMAL)";
const char *const kSqlInsertarVencimiento =
    "INSERT INTO CONTRATOSVENCIMIENTOS (ANIO, FACTURADO, CONFIRMADO, FECHAALTA, FECHAVENCIMIENTO, IDCONTRATOSFICHA, "
    "IDCONTRATOSVENCIMIENTOS, IMPORTE, OBSERVACIONES, USUARIOALTA) VALUES (:ANIO, :FACTURADO, :CONFIRMADO, "
    ":FECHAALTA, :FECHAVENCIMIENTO, :IDCONTRATOSFICHA, gen_id(GENIDCONTRATOSVENCIMIENTOS,1), :IMPORTE, "
    ":OBSERVACIONES, :USUARIOALTA)";

// There is one savepoint name for all records, so records cannot be nested: a second SAVEPOINT
// with this name would replace the first and lose the point to go back to.
const char *const kSqlPuntoRegistro = "SAVEPOINT TRASPASOREGISTRO";
const char *const kSqlLiberarRegistro = "RELEASE SAVEPOINT TRASPASOREGISTRO ONLY";
const char *const kSqlVolverRegistro = "ROLLBACK TO SAVEPOINT TRASPASOREGISTRO";

// The keys compare as the database compares them: trailing blanks do not count.
QString ClaveNormalizada(const QString &Clave) {
    // Only blanks at the end go: "A 15 2003  " becomes "A 15 2003", while leading and inner blanks
    // stay. A key made of blanks alone becomes empty.
    qsizetype n = Clave.size();
    while (n > 0 && Clave.at(n - 1) == QLatin1Char(' ')) --n;
    return Clave.left(n);
}

// Lets the windows repaint between the long steps of the import. Pending user input is handled
// here too, so other code of the program may run inside this call. Without an application object
// there is no event queue to serve and nothing is done.
void DejarPasarMensajes() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
}  // namespace

// Without a session, neither given nor global, the module is still built, but its transaction and
// statements have a null database and cannot run.
TDatosTraspasos::TDatosTraspasos(TDatosSesion *Sesion) {
    if (!Sesion) Sesion = DatosSesion;
    FSesion = Sesion;
    fb::TransactionParams p;
    p.isolation = fb::Isolation::ReadCommitted;
    // With record versions off and waiting on, a read that meets another user's uncommitted change
    // waits for its outcome instead of taking the older committed version. Lookups can therefore
    // pause as well as writes.
    p.recVersion = false;
    p.wait = true;
    IBTransaccionTraspasos.setParams(p);
    IBTransaccionTraspasos.setDefaultAction(fb::EndAction::CommitRetaining);
    IBTransaccionTraspasos.setAutoStopAction(fb::EndAction::CommitRetaining);
    fb::Database *bd = Sesion ? &Sesion->BaseDatosKelvo : nullptr;
    IBTransaccionTraspasos.setDatabase(bd);
    // A new statement member must be added to this list, or it would have neither database nor
    // transaction, and to TextoDe, or it would have no SQL.
    for (fb::Statement *s :
         {&IBSQLBUSCARCLIENTE, &IBSQLBUSCARARTICULO, &IBSQLBUSCARSERIE, &IBSQLBUSCARFORMAPAGO, &IBSQLFORMADISTRIBUCION,
          &IBSQLBUSCARTIPOCONTRATO, &IBSQLBUSCARCABECERA, &IBSQLBORRARCONTRATO, &IBSQLLEERCLAVES, &IBSQLBORRARCLAVE,
          &IBSQLBUSCARDATOSCLIENTES, &IBSQLINSERTARCABECERA, &IBSQLINSERTARFICHA, &IBSQLINSERTARCONCEPTO,
          &IBSQLINSERTARENVIO, &IBSQLINSERTARVENCIMIENTO, &IBSQLPUNTOREGISTRO, &IBSQLLIBERARREGISTRO,
          &IBSQLVOLVERREGISTRO}) {
        s->setDatabase(bd);
        s->setTransaction(&IBTransaccionTraspasos);
    }
}

TDatosTraspasos::~TDatosTraspasos() = default;

namespace {
// Finds the SQL of a statement by its address, so it knows only the members of d itself; a copy or
// a foreign statement gives null.
const char *TextoDe(const TDatosTraspasos &d, const fb::Statement &s) {
    if (&s == &d.IBSQLBUSCARCLIENTE) return kSqlBuscarCliente;
    if (&s == &d.IBSQLBUSCARARTICULO) return kSqlBuscarArticulo;
    if (&s == &d.IBSQLBUSCARSERIE) return kSqlBuscarSerie;
    if (&s == &d.IBSQLBUSCARFORMAPAGO) return kSqlBuscarFormaPago;
    if (&s == &d.IBSQLFORMADISTRIBUCION) return kSqlFormaDistribucion;
    if (&s == &d.IBSQLBUSCARTIPOCONTRATO) return kSqlBuscarTipoContrato;
    if (&s == &d.IBSQLBUSCARCABECERA) return kSqlBuscarCabecera;
    if (&s == &d.IBSQLBORRARCONTRATO) return kSqlBorrarContrato;
    if (&s == &d.IBSQLLEERCLAVES) return kSqlLeerClaves;
    if (&s == &d.IBSQLBORRARCLAVE) return kSqlBorrarClave;
    if (&s == &d.IBSQLBUSCARDATOSCLIENTES) return kSqlBuscarDatosClientes;
    if (&s == &d.IBSQLINSERTARCABECERA) return kSqlInsertarCabecera;
    if (&s == &d.IBSQLINSERTARFICHA) return kSqlInsertarFicha;
    if (&s == &d.IBSQLINSERTARCONCEPTO) return kSqlInsertarConcepto;
    if (&s == &d.IBSQLINSERTARENVIO) return kSqlInsertarEnvio;
    if (&s == &d.IBSQLINSERTARVENCIMIENTO) return kSqlInsertarVencimiento;
    if (&s == &d.IBSQLPUNTOREGISTRO) return kSqlPuntoRegistro;
    if (&s == &d.IBSQLLIBERARREGISTRO) return kSqlLiberarRegistro;
    if (&s == &d.IBSQLVOLVERREGISTRO) return kSqlVolverRegistro;
    return nullptr;
}
}  // namespace

// Preparation happens once per statement and later calls only bind and run, which matters when the
// same lookups and inserts repeat for each record of a file.
void TDatosTraspasos::Ejecutar(fb::Statement &S, std::initializer_list<std::pair<const char *, QVariant>> Parametros) {
    if (!S.isPrepared()) {
        // Preparing needs a live transaction. The check is repeated below because a statement that
        // is already prepared skips this block, and the caller may have ended the transaction
        // since its last use.
        if (!IBTransaccionTraspasos.isActive()) IBTransaccionTraspasos.start();
        S.prepare(QString::fromLatin1(TextoDe(*this, S)));
    }
    // The cursor of the previous call may still be open on its row; it is closed before new values
    // are bound.
    S.close();
    // Without this, a parameter that the caller leaves out would keep the value of the previous
    // record.
    S.clearParams();
    if (!IBTransaccionTraspasos.isActive()) IBTransaccionTraspasos.start();
    for (const auto &[nombre, valor] : Parametros) S.setParam(QString::fromLatin1(nombre), valor);
    // The active company and group are bound after the caller's values and so win over them.
    // Callers need not pass them, and statements without these parameters are left alone.
    if (S.hasParam(QStringLiteral("PAREMPRESA"))) S.setParam(QStringLiteral("PAREMPRESA"), EmpresaActiva);
    if (S.hasParam(QStringLiteral("PARGRUPOEMPRESAS")))
        S.setParam(QStringLiteral("PARGRUPOEMPRESAS"), GrupoEmpresasActivo);
    if (S.type() == fb::StatementType::Select || S.type() == fb::StatementType::SelectForUpdate) {
        S.open();
        S.fetch();
    } else {
        // INSERT ... RETURNING also comes this way: it is no select, and its single row is ready
        // after execute without a fetch.
        S.execute();
    }
}

int TDatosTraspasos::IdEncontrado(fb::Statement &S) {
    // A select stands on its row while open; an INSERT ... RETURNING leaves its row after execute.
    if (S.columnCount() == 0 || S.isNull(0)) return 0;
    return S.value(0).toInt();
}

int TDatosTraspasos::BuscarClave(const QString &Clave) {
    const QString clave = ClaveNormalizada(Clave);
    // The open record's own keys come first. If the map gives a key to period 40 and this record
    // has noted it with 0, the answer is 0 at once, although the map still says 40 until the
    // record is confirmed.
    const auto pendiente = FClavesRegistro.constFind(clave);
    if (pendiente != FClavesRegistro.cend()) return *pendiente;
    if (!FClavesLeidas) {
        FClaves.clear();
        Ejecutar(IBSQLLEERCLAVES);
        // Where two periods share a key, the first one found holds it, as a search by key would give.
        while (!IBSQLLEERCLAVES.eof()) {
            FClaves.insert(ClaveNormalizada(IBSQLLEERCLAVES.value(0).toString()), IBSQLLEERCLAVES.value(1).toInt());
            IBSQLLEERCLAVES.fetch();
        }
        IBSQLLEERCLAVES.close();
        // Set only after the whole read, so that a failure halfway leaves it false and the next
        // search clears the partial map and starts again.
        FClavesLeidas = true;
    }
    return FClaves.value(clave, 0);
}

void TDatosTraspasos::AnotarClave(const QString &Clave, int IdFicha) {
    // Normalised in the same way as in BuscarClave; otherwise a key noted with trailing blanks
    // would not be found again.
    FClavesRegistro.insert(ClaveNormalizada(Clave), IdFicha);
}

void TDatosTraspasos::OlvidarClaves() {
    FClaves.clear();
    FClavesLeidas = false;
    // The deletion behind this call may itself be undone. The flag makes DeshacerRegistro drop
    // whatever map has been read in between. Keys noted by the open record are not touched here.
    FOlvidarAlDeshacer = true;
}

void TDatosTraspasos::IniciarRegistro() {
    // A record that an exception left unfinished may have keys pending; they must not be confirmed
    // with this one.
    FClavesRegistro.clear();
    FOlvidarAlDeshacer = false;
    Ejecutar(IBSQLPUNTOREGISTRO);
}

void TDatosTraspasos::ConfirmarRegistro() {
    // The release goes first: if it raises, the map has not yet taken any key of this record.
    Ejecutar(IBSQLLIBERARREGISTRO);
    // A map that is not loaded needs no merging, because its next read finds this record's rows in
    // the table itself.
    if (FClavesLeidas) {
        for (auto i = FClavesRegistro.cbegin(); i != FClavesRegistro.cend(); ++i) {
            // A key noted with 0 leaves the map, so a later search gives the 0 of a missing key;
            // any other id replaces the old holder.
            if (i.value() != 0)
                FClaves.insert(i.key(), i.value());
            else
                FClaves.remove(i.key());
        }
    }
    FClavesRegistro.clear();
    FOlvidarAlDeshacer = false;
}

void TDatosTraspasos::DeshacerRegistro() {
    // Memory is put right before the database is touched, so the record's keys are gone even if
    // the rollback raises.
    FClavesRegistro.clear();
    // A map read after a delete of this record no longer matches what the rollback gives back.
    if (FOlvidarAlDeshacer) OlvidarClaves();
    // OlvidarClaves has just raised the flag again, so it is lowered after that call and not
    // before.
    FOlvidarAlDeshacer = false;
    Ejecutar(IBSQLVOLVERREGISTRO);
    // Going back to a savepoint leaves it in place; it is released so that none stays open between
    // records.
    Ejecutar(IBSQLLIBERARREGISTRO);
}

QString TDatosTraspasos::RutaEnCarpeta(const QString &Carpeta, const QString &Nombre) {
    // "/datos" and "/datos/" both give "/datos/XCONTRAT.TXT". An empty folder gives the bare name,
    // which is relative to the current directory, rather than a path from the root.
    if (Carpeta.isEmpty() || Carpeta.endsWith(QLatin1Char('/'))) return Carpeta + Nombre;
    return Carpeta + QLatin1Char('/') + Nombre;
}

// Contracts go first because due dates are stored against periods, which the contract file may
// have just created.
void TDatosTraspasos::TraspasarContratos() {
    // Other users may have changed the periods since the last run.
    OlvidarClaves();
    {
        std::unique_ptr<TImportadorContratos> imp;
        try {
            // Built inside the try, so a failure of the constructor is treated like a failure of
            // the import. The enclosing block destroys the importer before the due dates begin.
            imp = std::make_unique<TImportadorContratos>(*this);
            DejarPasarMensajes();
            imp->Importar(RutaEnCarpeta(RutaEnlace, QStringLiteral("XCONTRAT.TXT")),
                          RutaEnCarpeta(RutaEnlace, QStringLiteral("ErrorContratos.Log")), RutaEnlace);
            DejarPasarMensajes();
        } catch (const EImportacionNoRealizada &) {
            throw;  // a refused file or a log that cannot be written stops the whole run
        } catch (...) {
            // An unreadable contract file skips the contracts; the due dates still run.
        }
    }
    TraspasarVencimientosDelFichero();
}

void TDatosTraspasos::TraspasarVencimientosDelFichero() {
    // Nothing is caught here: a failure reaches the caller with the contracts' work still in the
    // open transaction.
    TImportadorVencimientos imp(*this);
    DejarPasarMensajes();
    imp.Importar(RutaEnCarpeta(RutaEnlace, QStringLiteral("XLCONTRA.TXT")),
                 RutaEnCarpeta(RutaEnlace, QStringLiteral("ErrorVtos.Log")), RutaEnlace);
    DejarPasarMensajes();
}
