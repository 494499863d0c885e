// The contract data module: the design of its datasets (statements, keys,
// transaction policy), the connection to the session, the persistent fields,
// and the start-up opening.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/sistema/version.h"

#include <algorithm>
#include <map>
#include <stdexcept>

// AsignarConexion calls it near its end, each time it binds the module to a database object it was
// not yet using, when the query already has its fields.
void DefinirVencimientosFacturar(TqvIBQuery &Lista, TqvRxMemoryData &Rx);

// Starts null, and neither the constructor nor the destructor below touches it: whoever creates
// the module assigns it, and code that can run earlier must expect null.
TDatosComunes *DatosComunes = nullptr;

// ---------------------------------------------------------------- TSentenciaSQL

void TSentenciaSQL::setDatabase(fb::Database *Base) {
    // Neither the database nor the transaction is owned here, so both must outlive their use by
    // the statement. A prepared statement belongs to the database it was built on, so it is
    // dropped, and the next Sentencia() builds another.
    db_ = Base;
    stmt_.reset();
}

// With a null transaction, or one of another database, the prepared statement is dropped along
// with the parameters set on it. With another transaction of the same database it stays prepared
// and only changes hands.
void TSentenciaSQL::setTransaction(fb::Transaction *Transaccion) {
    tr_ = Transaccion;
    // Prepared once: the renewal moves it onto each contract's transaction and back.
    if (stmt_ && Transaccion && Transaccion->database() == stmt_->database())
        stmt_->setTransaction(Transaccion);
    else
        stmt_.reset();
}

// Only keeps the text: nothing reaches the server until Sentencia() is first needed, which is why
// DisenarCadena can call this before there is a connection. Values already given to parameters go
// with the old statement, so set them after the text.
void TSentenciaSQL::SetSQL(const QString &Texto) {
    sql_ = Texto;
    stmt_.reset();
}

// Every parameter and execution goes through here, so that the statement is created and prepared
// on first use and then reused. It raises an error when the database or the transaction has not
// been assigned, that is, before AsignarConexion has run.
fb::Statement &TSentenciaSQL::Sentencia() {
    if (!stmt_) {
        if (!db_ || !tr_) throw db::Error(QStringLiteral("La sentencia no tiene base de datos."));
        stmt_ = std::make_unique<fb::Statement>(db_, tr_);
    }
    // The engine prepares a statement only inside an active transaction, so the transaction is
    // started first. Once prepared this block is skipped, and the transaction may then be found
    // stopped: ExecQuery covers that case.
    if (!stmt_->isPrepared()) {
        tr_->ensureStarted();
        stmt_->prepare(sql_);
    }
    return *stmt_;
}

// The first parameter set also prepares the statement, since names are looked up in the prepared
// text. An error in the SQL therefore shows up here and not in ExecQuery.
void TSentenciaSQL::ParamByName(const QString &Nombre, const QVariant &Valor) { Sentencia().setParam(Nombre, Valor); }

void TSentenciaSQL::ExecQuery() {
    fb::Statement &s = Sentencia();
    // Needed although Sentencia() starts the transaction too: it does so only when it prepares. A
    // statement kept prepared after a commit would otherwise run on a transaction that has ended.
    tr_->ensureStarted();
    s.execute();
}

// Gives -1 when there is no statement (never used, or dropped by a change of text, database or
// transaction), which a caller must tell apart from 0, a statement that ran and matched no row.
// IBSQLUpdateAnioCancelado depends on that 0 to detect another user's change.
long long TSentenciaSQL::FilasAfectadas() const { return stmt_ ? stmt_->rowsAffected() : -1; }

// ---------------------------------------------------------------- design helpers

namespace {

// What the editable datasets write of their own table: every column of that
// table that the statement selects, except those named here.
struct TEscritura {
    // Compared, ignoring case, with the table each selected column comes from, to decide which
    // columns are written. It is also put in upper case to look up the column defaults in the
    // system tables.
    QString Tabla;
    // The table's alias inside the design select. It qualifies the key in the refresh statement,
    // as in E.IDENVIOS = :IDENVIOS, so it must be the one the select uses.
    QString Alias;
    // The key goes into the insert, with the value the generator gave it, but never into the SET
    // list of the update. Update and delete find the row by its value as read, :OLD_ plus this
    // name.
    QString Clave;
    // Columns left out of the insert altogether, so that the database gives them their value.
    QStringList NoInsertar;
    // Columns that the update leaves as they are, such as the creation date and, in the detail
    // tables, the key of the period they belong to.
    QStringList NoModificar;
    // When false the dataset gets no DELETE statement at all, as with the contract header.
    bool Borrar = true;
};

// What AsignarConexion needs to build the write statements later: which columns belong to the
// table is only known once the server has described the select.
struct TDisenoEditable {
    // Not owned: it points to a member of the module, the same object that keys the entry in
    // Disenos().
    TqvIBDataSet *DataSet;
    // Reused for the refresh with a condition on the key alone, so a refreshed row brings the same
    // joined codes and names as the design select.
    QString Base;   // columns and joins, without condition
    QString Donde;  // condition of the design statement
    QString Orden;
    TEscritura Escritura;
};

// The write designs of the editable datasets, by dataset: each module
// instance finds its own and takes them out when it goes.
std::map<const db::DataSet *, TDisenoEditable> &Disenos() {
    // One map for the whole program, created on first use. The keys are addresses, so an entry
    // left behind by a destroyed module could be taken for the design of a new dataset placed at
    // the same address.
    static std::map<const db::DataSet *, TDisenoEditable> d;
    return d;
}

// The policy the editable tables share: each post is committed at once and moving between rows
// commits nothing. What varies is whether a delete is committed too, and whether a commit asks
// first and with which text.
void Politica(TqvIBDataSet &t, const QString &generador, const QString &clave, bool commitOnDelete, bool avisoCommit,
              const QString &textoCommit, const QString &textoRollback) {
    t.ControlTransacciones = true;
    t.CommitOnPost = true;
    t.CommitOnScroll = false;
    t.CommitOnDelete = commitOnDelete;
    t.AvisoCommit = avisoCommit;
    t.TextoAvisoCommit = textoCommit;
    t.TextoAvisoRollback = textoRollback;
    t.IdUsuarioActivo = -1;
    t.generatorField().field = clave;
    t.generatorField().generator = generador;
    // The key is taken from the generator when the record is created, not when it is stored, so
    // new rows have their key while being edited. Generator values are not given back: a cancelled
    // record leaves a gap in the numbering.
    t.generatorField().applyEvent = db::GeneratorField::Apply::OnNewRecord;
}

// An empty condition or order leaves its clause out: tEnvio, with a condition and no order, ends
// in the line WHERE E.IDENVIOS = :PARIDENVIOS. Each clause starts a line of its own, which the
// code that adds filter lines to a list counts on.
QString Unir(const QString &base, const QString &donde, const QString &orden) {
    QString s = base;
    if (!donde.isEmpty()) s += QStringLiteral("\nWHERE ") + donde;
    if (!orden.isEmpty()) s += QStringLiteral("\nORDER BY ") + orden;
    return s;
}

}  // namespace

// Declares an editable dataset: its select now, its write statements once the
// columns are known (AsignarConexion).
static void Disenar(TqvIBDataSet &t, const QString &nombre, const QString &base, const QString &donde,
                    const QString &orden, TEscritura escritura) {
    t.setName(nombre);
    t.selectSQL().setText(Unir(base, donde, orden));
    // Declaring the same dataset again replaces its earlier design. The entry stays until the
    // module's destructor erases it.
    Disenos()[&t] = TDisenoEditable{&t, base, donde, orden, std::move(escritura)};
}

// For the read-only queries: the text comes whole, with its own WHERE and ORDER BY, and nothing
// goes into Disenos(), so AsignarConexion makes no write statements for them.
static void Disenar(TqvIBQuery &q, const QString &nombre, const QString &texto) {
    q.setName(nombre);
    q.sql().setText(texto);
}

// ---------------------------------------------------------------- the chain

void TDatosComunes::DisenarCadena() {
    // A memory dataset has no select from which AsignarConexion could learn its columns, so its
    // single column is declared by hand, both as a definition and as a field.
    RxContratosCabecera.setName(QStringLiteral("RxContratosCabecera"));
    RxContratosCabecera.addFieldDef(QStringLiteral("IDCONTRATOSCABECERA"), db::FieldType::Integer);
    RxContratosCabecera.addField(QStringLiteral("IDCONTRATOSCABECERA"), db::FieldType::Integer);

    // The inner joins mean that a header without its customer or its type is not read at all,
    // while one with no product line, article, VAT rate or agent still is. Only columns of
    // CONTRATOSCABECERA are written: the joined ones come from other tables. The closing false
    // leaves the dataset without a DELETE, and FECHAALTA is set on insert and never updated.
    Disenar(tContratosCabecera, QStringLiteral("tContratosCabecera"),
            QStringLiteral(
                "SELECT C.*, CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE,\n"
                "  CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE, CL.DIRECCION AS DIRECCIONCLIENTE,\n"
                "  CL.LOCALIDAD AS LOCALIDADCLIENTE, CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,\n"
                "  CL.PROVINCIA AS PROVINCIACLIENTE, CL.TELEFONO1 AS TELEFONOCLIENTE, CL.NIF AS NIFCLIENTES,\n"
                "  CL.REGIMENIVA AS REGIMENIVA,\n"
                "  T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO,\n"
                "  T.IDARTICULOPRINCIPAL AS IDARTICULOPRINCIPAL, T.TEXTOFACTURA AS TEXTOFACTURA,\n"
                "  T.IDALMACENFICHA AS IDALMACENFICHA, T.INTEGRAL_SN, T.PORHORAS_SN, T.PORCASOS_SN,\n"
                "  T.PORCOBERTURA_SN, T.MIXTO_SN, T.PORHORAS_VALORES, T.PORCASOS_VALORES,\n"
                "  T.PORCOBERTURA_VALORES_HO, T.PORCOBERTURA_VALORES_DE, T.PORCOBERTURA_VALORES_DI,\n"
                "  T.PORCOBERTURA_VALORES_MA, T.MIXTO_VALORES_HORAS, T.MIXTO_VALORES_CASOS,\n"
                "  T.SOLOVALORESPERMITIDOS_SN,\n"
                "  LP.CODIGO AS CODIGOLINEAPRODUCTO, LP.NOMBRE AS NOMBRELINEAPRODUCTO,\n"
                "  A.IVA AS IDIVAARTICULOPRINCIPAL, I.PORCENTAJEIVA AS PORCENIVAARTICULOTIPO,\n"
                "  I.PORCENTAJERECARGO AS PORCENRECARGOARTICULOTIPO,\n"
                "  AG.CODIGO AS CODIGOAGENTE, AG.NOMBRE AS NOMBREAGENTE\n"
                "FROM CONTRATOSCABECERA C\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON LP.IDCONTRATOSLINEAPRODUCTO = C.IDCONTRATOSLINEAPRODUCTO\n"
                "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
                "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                "  LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = CL.AGENTEVENTA"),
            QStringLiteral("C.IDCONTRATOSCABECERA = :ParIdContrato"), QString(),
            {QStringLiteral("CONTRATOSCABECERA"),
             QStringLiteral("C"),
             QStringLiteral("IDCONTRATOSCABECERA"),
             {},
             {QStringLiteral("FECHAALTA")},
             false});
    Politica(tContratosCabecera, QStringLiteral("GENIDCONTRATOSCABECERA"), QStringLiteral("IDCONTRATOSCABECERA"), true,
             false, QStringLiteral("¿Confirma los cambios para el contrato?"), QString());
    // A contract made in the window holds what its customer and type give it (the
    // VAT regime, the type's article and texts, the agent) as one read from the
    // database does: its delivery notes are made from them.
    tContratosCabecera.setForcedRefresh(true);

    // Newest period first, so the row the list opens on is the contract's latest year.
    Disenar(qListaAnios, QStringLiteral("qListaAnios"),
            QStringLiteral("SELECT F.IDCONTRATOSCABECERA, F.IDCONTRATOSFICHA, F.ANIO\n"
                           "FROM CONTRATOSFICHA F\n"
                           "WHERE F.IDCONTRATOSCABECERA = :PARIDCONTRATOSCABECERA\n"
                           "ORDER BY F.ANIO DESC"));

    // Read with the period but written by neither its insert nor its update, so saving the period
    // card cannot overwrite them with values read earlier. IPC_OPCIONCOBROPENDIENTE, added below
    // to the insert's list only, is written by the update.
    const QStringList cpi = {QStringLiteral("IPC_INCREMENTOPORCENTAJE"),
                             QStringLiteral("IPC_INCREMENTOIMPORTE"),
                             QStringLiteral("IPC_FECHAAPLICADO"),
                             QStringLiteral("IPC_IMPORTEAPLICADO"),
                             QStringLiteral("IPC_IMPORTEPENDIENTE"),
                             QStringLiteral("IPC_IMPORTEPENDIENTECOBRADO"),
                             QStringLiteral("IPC_APLICADOSN")};
    // All the joins are outer, so a half-filled period still opens, with nulls for what it lacks.
    // AGENTESVENTA is joined twice, for the period's agent and for the responsible one. The update
    // leaves out IDCONTRATOSCABECERA: a period cannot pass to another contract by being edited.
    Disenar(tContratosFicha, QStringLiteral("tContratosFicha"),
            QStringLiteral("SELECT F.*, A.CODIGO AS CODIGOARTICULOPRINCIPAL, A.NOMBRE AS NOMBREARTICULOPRINCIPAL,\n"
                           "  A.IVA AS IDIVAARTICULOPRINCIPAL, I.PORCENTAJEIVA AS PORCENIVAARTICULOPRIN,\n"
                           "  I.PORCENTAJERECARGO AS PORCENRECARGOARTICULOPRIN,\n"
                           "  FP.CODIGO AS CODIGOFORMAPAGO, FP.NOMBRE AS NOMBREFORMAPAGO,\n"
                           "  CA.CODIGO AS CODIGOCARTERA, CA.NOMBRE AS NOMBRECARTERA,\n"
                           "  AL.CODIGO AS CODIGOALMACEN, AL.NOMBRE AS NOMBREALMACEN,\n"
                           "  S.CODIGO AS CODIGOSERIE, S.NOMBRE AS NOMBRESERIE,\n"
                           "  AG.CODIGO AS CODIGOAGENTESVENTA, AG.NOMBRE AS NOMBREAGENTESVENTA,\n"
                           "  AR.CODIGO AS CODIGORESPONSABLEAGENTESVENTA, AR.NOMBRE AS NOMBRERESPONSABLEAGENTESVENTA\n"
                           "FROM CONTRATOSFICHA F\n"
                           "  LEFT JOIN ALMACENES AL ON AL.IDALMACENES = F.IDALMACENFICHA\n"
                           "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = F.IDARTICULOPRINCIPAL\n"
                           "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                           "  LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = F.IDFORMAPAGO\n"
                           "  LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = F.IDCARTERA\n"
                           "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = F.IDSERIE\n"
                           "  LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = F.IDAGENTESVENTA\n"
                           "  LEFT JOIN AGENTESVENTA AR ON AR.IDAGENTESVENTA = F.IDAGENTESVENTARESPONSABLECNT"),
            QStringLiteral("F.IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA"), QString(),
            {QStringLiteral("CONTRATOSFICHA"), QStringLiteral("F"), QStringLiteral("IDCONTRATOSFICHA"),
             cpi + QStringList{QStringLiteral("IPC_OPCIONCOBROPENDIENTE")},
             cpi + QStringList{QStringLiteral("FECHAALTA"), QStringLiteral("USUARIOALTA"),
                               QStringLiteral("IDCONTRATOSCABECERA")},
             true});
    Politica(tContratosFicha, QStringLiteral("GENIDCONTRATOSFICHA"), QStringLiteral("IDCONTRATOSFICHA"), true, false,
             QStringLiteral("¿Confirma los cambios para el contrato?"), QString());
    tContratosFicha.setForcedRefresh(true);
    // Calculated fields have no column behind them and are declared before there is a connection.
    // AsignarConexion saves them and puts them back after the data fields it creates.
    for (const char *n : {"BancoCodigo", "BancoNombre", "BancoCuenta"})
        tContratosFicha.addField(QLatin1String(n), db::FieldType::String, db::FieldKind::Calculated, 60);

    // A line without article, warehouse or statistics codes still shows, because those joins are
    // outer. The period and the year of a line are written on insert only, so an edited line stays
    // in its period.
    Disenar(tLineasAlbaran, QStringLiteral("tLineasAlbaran"),
            QStringLiteral("SELECT L.*, AL.CODIGO AS CODIGOALMACEN, A.CODIGO AS CODIGOARTICULO,\n"
                           "  E1.CODIGO AS CODIGOESTADISTICA1, E2.CODIGO AS CODIGOESTADISTICA2\n"
                           "FROM CONTRATOSLINEASALBARAN L\n"
                           "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
                           "  LEFT JOIN ALMACENES AL ON AL.IDALMACENES = L.IDALMACENLINEA\n"
                           "  LEFT JOIN CONTRATOS_CESTADISTICA1 E1 ON E1.IDCESTADISTICA1 = L.CESTADISTICA1\n"
                           "  LEFT JOIN CONTRATOS_CESTADISTICA2 E2 ON E2.IDCESTADISTICA2 = L.CESTADISTICA2"),
            QStringLiteral("L.IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA"), QStringLiteral("L.NUMEROLINEA"),
            {QStringLiteral("CONTRATOSLINEASALBARAN"),
             QStringLiteral("L"),
             QStringLiteral("IDCONTRATOSLINEASALBARAN"),
             {},
             {QStringLiteral("FECHAALTA"), QStringLiteral("USUARIOALTA"), QStringLiteral("IDCONTRATOSFICHA"),
              QStringLiteral("ANIO")},
             true});
    Politica(tLineasAlbaran, QStringLiteral("GENIDCONTRATOSLINEASALBARAN"), QStringLiteral("IDCONTRATOSLINEASALBARAN"),
             true, false, QString(), QString());
    // A line, a due date or an address stored shows at once what the database
    // holds of it (the codes and names its ids join, what a trigger set), not
    // what was typed, until the period is opened again.
    tLineasAlbaran.setForcedRefresh(true);

    // Shared by tVencimientos and qListaVencimientos, so a column added here appears in both. It
    // needs alias V from the caller and the aliases that vencimientosJoins defines, so the two
    // texts change together. It has no comma or line break at its end: each caller adds what
    // follows.
    const QString vencimientosBase = QStringLiteral(
        "  AV.ESTADO AS ESTADOALBARAN, AV.FACTURAVENTA AS FACTURAVENTA, AV.NUMERO AS NUMEROALBARAN,\n"
        "  AV.IMPORTEALBARAN AS IMPORTEALBARAN, AV.SERIEDOCUMENTO AS IDSERIEALBARAN,\n"
        "  FV.NUMERO AS NUMEROFACTURA, FV.SERIEFACTURA AS IDSERIEFACTURA,\n"
        "  SA.CODIGO AS SERIEALBARAN, SF.CODIGO AS SERIEFACTURA");
    // The invoice is reached through the delivery note: a due date with no note, or with a note
    // not yet invoiced, gets nulls in the invoice columns. Notes and invoices take their series
    // from different tables, hence the two series joins.
    const QString vencimientosJoins = QStringLiteral(
        "  LEFT JOIN ALBARANESVENTA AV ON AV.IDALBARANESVENTA = V.IDALBARAN\n"
        "  LEFT JOIN FACTURASVENTA FV ON FV.IDFACTURASVENTA = AV.FACTURAVENTA\n"
        "  LEFT JOIN SERIESDOCUMENTOS SA ON SA.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
        "  LEFT JOIN SERIESFACTURAS SF ON SF.IDSERIESFACTURAS = FV.SERIEFACTURA");
    Disenar(tVencimientos, QStringLiteral("tVencimientos"),
            QStringLiteral("SELECT V.*,\n") + vencimientosBase + QStringLiteral("\nFROM CONTRATOSVENCIMIENTOS V\n") +
                vencimientosJoins,
            QStringLiteral("V.IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA"),
            QStringLiteral("V.FECHAVENCIMIENTO, V.IDCONTRATOSVENCIMIENTOS"),
            {QStringLiteral("CONTRATOSVENCIMIENTOS"),
             QStringLiteral("V"),
             QStringLiteral("IDCONTRATOSVENCIMIENTOS"),
             {},
             {QStringLiteral("FECHAALTA"), QStringLiteral("USUARIOALTA"), QStringLiteral("IDCONTRATOSFICHA"),
              QStringLiteral("ANIO")},
             true});
    Politica(tVencimientos, QStringLiteral("GENIDCONTRATOSVENCIMIENTOS"), QStringLiteral("IDCONTRATOSVENCIMIENTOS"),
             true, false, QString(), QString());
    tVencimientos.setForcedRefresh(true);
    // A billed due date may be neither changed nor deleted: one that another
    // user billed since it was read stops the save or the delete as a change
    // of theirs, and the record read again shows it billed.
    tVencimientos.comparedFields() = {QStringLiteral("FACTURADO")};
    for (TqvIBDataSet *t : {&tVencimientos}) {
        t->addField(QStringLiteral("MesVencimiento"), db::FieldType::String, db::FieldKind::Calculated, 15);
        t->addField(QStringLiteral("ALBARAN"), db::FieldType::String, db::FieldKind::Calculated, 30);
        t->addField(QStringLiteral("FACTURA"), db::FieldType::String, db::FieldKind::Calculated, 30);
    }

    // A period's due dates and addresses are read through their period's key and
    // sorted there: ordered by the date or the position alone, the server would
    // walk that column's index over every row of the table (the id breaks the ties
    // as that walk did). The customer joins by its key once the address is read,
    // never the other way round (every customer read first); an address always
    // has its customer (a required key checked against CLIENTES), so the outer
    // join gives the rows an inner one gave.
    const QString enviosBase = QStringLiteral(
        "SELECT E.*, CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE,\n"
        "  FD.NOMBRE AS NOMBREFORMADISTRIBUCION, FD.CODIGO AS CODIGOFORMADISTRIBUCION,\n"
        "  R.NOMBRE AS NOMBRERUTA, R.CODIGO AS CODIGORUTA, Z.NOMBRE AS NOMBREZONA, Z.CODIGO AS CODIGOZONA\n"
        "FROM CONTRATOSENVIOS E\n"
        "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
        "  LEFT JOIN CONTRATOSFORMADISTRIBUCION FD ON FD.IDCONTRATOSFORMADISTRIBUCION = E.IDFORMADISTRIBUCION\n"
        "  LEFT JOIN RUTAS R ON R.IDRUTAS = E.IDRUTA\n"
        "  LEFT JOIN ZONAS Z ON Z.IDZONAS = E.IDZONA");
    // In spite of its name, PARIDCONTRATOS takes the key of the period (IDCONTRATOSFICHA), not
    // that of the contract.
    Disenar(tEnvios, QStringLiteral("tEnvios"), enviosBase, QStringLiteral("E.IDCONTRATOSFICHA = :PARIDCONTRATOS"),
            QStringLiteral("E.ORDEN, E.IDENVIOS"),
            {QStringLiteral("CONTRATOSENVIOS"),
             QStringLiteral("E"),
             QStringLiteral("IDENVIOS"),
             {},
             {QStringLiteral("FECHAALTA"), QStringLiteral("USUARIOALTA"), QStringLiteral("IDCONTRATOSFICHA")},
             true});
    Politica(tEnvios, QStringLiteral("GENIDCONTRATOSENVIOS"), QStringLiteral("IDENVIOS"), true, false,
             QStringLiteral("¿Confirma los cambios para el Envio?"), QString());
    tEnvios.setForcedRefresh(true);
    // One address by its own key, with the same columns as tEnvios, for editing it outside its
    // period. Only FECHAALTA is kept out of its update, so USUARIOALTA and IDCONTRATOSFICHA are
    // written back with whatever the record holds.
    Disenar(tEnvio, QStringLiteral("tEnvio"), enviosBase, QStringLiteral("E.IDENVIOS = :PARIDENVIOS"), QString(),
            {QStringLiteral("CONTRATOSENVIOS"),
             QStringLiteral("E"),
             QStringLiteral("IDENVIOS"),
             {},
             {QStringLiteral("FECHAALTA")},
             true});
    Politica(tEnvio, QStringLiteral("GENIDCONTRATOSENVIOS"), QStringLiteral("IDENVIOS"), true, false,
             QStringLiteral("¿Confirma los cambios para el Envio?"), QString());

    // "+ 0": the engine starts from the contract's periods by their index and
    // reads only their due dates, never walking every due date of the database.
    Disenar(qListaVencimientos, QStringLiteral("qListaVencimientos"),
            QStringLiteral("SELECT V.*,\n") + vencimientosBase +
                QStringLiteral(",\n  CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE,\n"
                               "  T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO\n"
                               "FROM CONTRATOSVENCIMIENTOS V\n"
                               "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA + 0 = V.IDCONTRATOSFICHA\n"
                               "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                               "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                               "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n") +
                vencimientosJoins +
                QStringLiteral("\nWHERE F.IDCONTRATOSCABECERA = :PARIDCONTRATOSCABECERA\n"
                               "ORDER BY V.FECHAVENCIMIENTO DESC"));
    for (const char *n : {"MesVencimiento", "ALBARAN", "FACTURA"})
        qListaVencimientos.addField(QLatin1String(n), db::FieldType::String, db::FieldKind::Calculated, 30);

    // A customer with no shipping address still gives one row, with its own address in the CL
    // columns and nulls in those of D. Code that counts addresses must look at the D columns, not
    // at whether the query is empty.
    Disenar(QueryDireccionesEnvio, QStringLiteral("QueryDireccionesEnvio"),
            QStringLiteral("SELECT CL.IDCLIENTES, CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE,\n"
                           "  CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, CL.PROVINCIA AS PROVINCIACLIENTE,\n"
                           "  CL.PAIS AS PAISCLIENTE, CL.TELEFONO1 AS TELEFONOCLIENTE, D.*\n"
                           "FROM CLIENTES CL\n"
                           "  LEFT JOIN DIRECCIONESENVIO D ON D.CLIENTE = CL.IDCLIENTES\n"
                           "WHERE CL.IDCLIENTES = :PARCLIENTE\n"
                           "ORDER BY D.NOMBRE"));

    // Statements and procedures of the contract window.
    IBSQLVencimientos.SetSQL(QStringLiteral("DELETE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = :OLD_ID"));
    // The mark goes over the one read: no row written means another user changed it meanwhile.
    IBSQLUpdateAnioCancelado.SetSQL(
        QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = :CANCELACION_EN_PERIODO,\n"
                       "  FECHA_CANCELACION = :FECHA_CANCELACION, CANCELADO_CAUSA = :CANCELADO_CAUSA\n"
                       "WHERE IDCONTRATOSFICHA = :IDCONTRATOSFICHA\n"
                       "  AND COALESCE(CANCELACION_EN_PERIODO, 0) = :OLD_CANCELACION_EN_PERIODO\n"
                       "  AND FECHA_CANCELACION IS NOT DISTINCT FROM :OLD_FECHA_CANCELACION\n"
                       "  AND CANCELADO_CAUSA IS NOT DISTINCT FROM :OLD_CANCELADO_CAUSA"));
    // These procedures change the order in the database itself, so datasets already open show the
    // move only once they are read again.
    sSubirConcepto.setStoredProcName(QStringLiteral("PRSUBIRLINEACONTRATOSCONCEPTOS"));
    sBajarConcepto.setStoredProcName(QStringLiteral("PRBAJARLINEACONTRATOSCONCEPTOS"));
    sSubirEnvio.setStoredProcName(QStringLiteral("PRSUBIRLINEACONTRATOSENVIOS"));
    sBajarEnvio.setStoredProcName(QStringLiteral("PRBAJARLINEACONTRATOSENVIOS"));
    sBuscarPrecioVenta.setStoredProcName(QStringLiteral("PRBUSCARPRECIOVENTA"));
    // Only periods marked with exactly 1: a null mark counts as not cancelled, just as the
    // COALESCE in the cancellation update treats null as 0.
    Disenar(qPeriodoCancelado, QStringLiteral("qPeriodoCancelado"),
            QStringLiteral("SELECT F.IDCONTRATOSFICHA, F.IDCONTRATOSCABECERA, F.ANIO, F.FECHAINICIO, F.FECHAFIN,\n"
                           "  F.CANCELACION_EN_PERIODO, F.FECHA_CANCELACION, F.CANCELADO_CAUSA\n"
                           "FROM CONTRATOSFICHA F\n"
                           "WHERE F.IDCONTRATOSCABECERA = :IDCONTRATOSCABECERA AND F.CANCELACION_EN_PERIODO = 1\n"
                           "ORDER BY F.ANIO"));
    // Gives the day after the end of the period that holds HOY. For a period from 1 January to 31
    // December 2024 and any HOY within it, both ends included, the result is 1 January 2025. When
    // no period holds HOY there is no row, and the caller must allow for that.
    Disenar(qFechaPeriodoProximo, QStringLiteral("qFechaPeriodoProximo"),
            QStringLiteral("SELECT F.FECHAFIN + 1 AS FechaFinMasUno\n"
                           "FROM CONTRATOSFICHA F\n"
                           "WHERE F.IDCONTRATOSCABECERA = :IDCONTRATOSCABECERA\n"
                           "  AND CAST(:HOY AS DATE) BETWEEN F.FECHAINICIO AND F.FECHAFIN"));
}

// ---------------------------------------------------------------- coded tables and lists

void TDatosComunes::DisenarTablasCodificadas() {
    // For the tables whose creation date is written on insert and left alone by later edits.
    const QStringList sinAlta = {QStringLiteral("FECHAALTA")};
    // The engine puts unquoted aliases in upper case, so CodigoSerie and NombreSerie come back as
    // CODIGOSERIE and NOMBRESERIE, and these are the names the fields get.
    Disenar(
        tTiposContratos, QStringLiteral("tTiposContratos"),
        QStringLiteral("SELECT T.*, A.CODIGO AS CODIGOARTICULODEFECTO, A.NOMBRE AS NOMBREARTICULOPRINCIPAL,\n"
                       "  AL.CODIGO AS CODIGOALMACEN, AL.NOMBRE AS NOMBREALMACEN,\n"
                       "  S.CODIGO AS CodigoSerie, S.NOMBRE AS NombreSerie\n"
                       "FROM CONTRATOSTIPOS T\n"
                       "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = T.IDSERIEALBARAN\n"
                       "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
                       "  LEFT JOIN ALMACENES AL ON AL.IDALMACENES = T.IDALMACENFICHA"),
        QStringLiteral("T.EMPRESA = :EMPRESA"), QStringLiteral("T.CODIGO"),
        {QStringLiteral("CONTRATOSTIPOS"), QStringLiteral("T"), QStringLiteral("IDCONTRATOSTIPOS"), {}, sinAlta, true});
    Politica(tTiposContratos, QStringLiteral("GENIDCONTRATOSTIPOS"), QStringLiteral("IDCONTRATOSTIPOS"), true, false,
             QStringLiteral("¿Confirma los cambios para el Envio?"), QString());

    // The saved filters refer to a list by this dataset name (NOMBREQUERY in the condition further
    // down). Renaming the query here without changing that condition and the stored rows would
    // part the list from its filters.
    Disenar(qTiposContratos, QStringLiteral("qTiposContratos"),
            QStringLiteral("SELECT T.IDCONTRATOSTIPOS, T.CODIGO, T.NOMBRE, S.CODIGO AS CODIGOSERIE,\n"
                           "  S.NOMBRE AS NOMBRESERIE, T.USUARIOALTA, T.FECHAALTA, T.USUARIOMODIFICACION,\n"
                           "  T.FECHAMODIFICACION, T.IDSERIEALBARAN, T.EMPRESA, T.IDARTICULOPRINCIPAL,\n"
                           "  T.TEXTOFACTURA, T.IDALMACENFICHA, T.REFERENCIAALBARAN, T.TIPOVENCIMIENTOS,\n"
                           "  T.TOTALPORVENCIMIENTOSN, T.DETALLARALBARANSN\n"
                           "FROM CONTRATOSTIPOS T\n"
                           "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = T.IDSERIEALBARAN\n"
                           "WHERE T.EMPRESA = :EMPRESA\n"
                           "ORDER BY T.CODIGO, T.NOMBRE"));

    Disenar(tFormasDistribucion, QStringLiteral("tFormasDistribucion"),
            QStringLiteral("SELECT FD.*\nFROM CONTRATOSFORMADISTRIBUCION FD"), QStringLiteral("FD.EMPRESA = :EMPRESA"),
            QStringLiteral("FD.CODIGO"),
            {QStringLiteral("CONTRATOSFORMADISTRIBUCION"),
             QStringLiteral("FD"),
             QStringLiteral("IDCONTRATOSFORMADISTRIBUCION"),
             {},
             sinAlta,
             true});
    Politica(tFormasDistribucion, QStringLiteral("GENIDCONTRATOSFORMADISTRIBUCION"),
             QStringLiteral("IDCONTRATOSFORMADISTRIBUCION"), true, false,
             QStringLiteral("¿Confirma los cambios para el Envio?"), QString());
    Disenar(qFormasDistribucion, QStringLiteral("qFormasDistribucion"),
            QStringLiteral("SELECT FD.IDCONTRATOSFORMADISTRIBUCION, FD.CODIGO, FD.NOMBRE, FD.FECHAALTA,\n"
                           "  FD.USUARIOALTA, FD.FECHAMODIFICACION, FD.USUARIOMODIFICACION\n"
                           "FROM CONTRATOSFORMADISTRIBUCION FD\n"
                           "WHERE FD.EMPRESA = :EMPRESA\n"
                           "ORDER BY FD.CODIGO"));

    // Two datasets with one design over the same table, so that each keeps its own current row and
    // its own edit in progress.
    for (auto [t, nombre] :
         {std::pair{&tLineasProducto, "tLineasProducto"}, std::pair{&tLineasProductoCat, "tLineasProductoCat"}}) {
        Disenar(*t, QLatin1String(nombre), QStringLiteral("SELECT LP.*\nFROM CONTRATOSLINEAPRODUCTO LP"),
                QStringLiteral("LP.EMPRESA = :EMPRESA"), QStringLiteral("LP.CODIGO"),
                {QStringLiteral("CONTRATOSLINEAPRODUCTO"),
                 QStringLiteral("LP"),
                 QStringLiteral("IDCONTRATOSLINEAPRODUCTO"),
                 {},
                 sinAlta,
                 true});
        Politica(*t, QStringLiteral("GENIDCONTRATOSLINEAPRODUCTO"), QStringLiteral("IDCONTRATOSLINEAPRODUCTO"), true,
                 false, QStringLiteral("¿Confirma los cambios?"), QString());
    }
    tLineasProductoCat.setAutoCalcFields(false);
    // The number that completes the table, key and generator names, so the datasets must be listed
    // in that order. The first one gets CONTRATOS_CESTADISTICA1, IDCESTADISTICA1 and
    // GEN_CONTRATOS_CESTADISTICA1_ID. Generators here follow another pattern than the GENID names
    // of the other tables.
    int n = 1;
    for (TqvIBDataSet *t : {&tCEstadistica1, &tCEstadistica2}) {
        const QString tabla = QStringLiteral("CONTRATOS_CESTADISTICA%1").arg(n);
        const QString clave = QStringLiteral("IDCESTADISTICA%1").arg(n);
        // Nothing is held back in these tables: the insert writes all their columns and the update
        // all but the key.
        Disenar(*t, QStringLiteral("tCEstadistica%1").arg(n),
                QStringLiteral("SELECT CE.*\nFROM ") + tabla + QStringLiteral(" CE"),
                QStringLiteral("CE.EMPRESA = :EMPRESA"), QStringLiteral("CE.CODIGO"),
                {tabla, QStringLiteral("CE"), clave, {}, {}, true});
        Politica(*t, QStringLiteral("GEN_CONTRATOS_CESTADISTICA%1_ID").arg(n), clave, true, false,
                 QStringLiteral("¿Confirma los cambios?"), QString());
        t->setAutoCalcFields(false);
        ++n;
    }

    // Only the column list: the FROM added to it must define the aliases C, T, CL and LP, and the
    // closing line break keeps FROM apart from the last column.
    const QString cabeceraLista = QStringLiteral(
        "SELECT C.IDCONTRATOSCABECERA, C.IDCONTRATOSTIPOS, C.IDCLIENTE, T.CODIGO AS CODIGOTIPOCONTRATO,\n"
        "  T.NOMBRE AS NOMBRETIPOCONTRATO, C.CODIGO, C.NOMBRE, CL.NOMBRE AS NOMBRECLIENTE, CL.NIF AS NIFCLIENTES,\n"
        "  C.FECHAFIRMA, C.CANCELADO, C.FECHACANCELACION, C.OBSERVACIONES, C.FECHAALTA, C.FECHAMODIFICACION,\n"
        "  C.USUARIOALTA, C.USUARIOMODIFICACION, CL.CODIGO AS CODIGOCLIENTE, CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE,\n"
        "  CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE,\n"
        "  CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, CL.PROVINCIA AS PROVINCIACLIENTE,\n"
        "  CL.TELEFONO1 AS TELEFONOCLIENTE, LP.CODIGO AS CODIGOLINEAPRODUCTO, LP.NOMBRE AS NOMBRELINEAPRODUCTO,\n"
        "  C.BORRADO, C.IDCONTRATOSLINEAPRODUCTO\n");
    // One row for each contract, whether or not it has periods. BORRADO = 0 hides the contracts
    // marked as deleted, which stay in the table.
    Disenar(qContratosCabecera, QStringLiteral("qContratosCabecera"),
            cabeceraLista + QStringLiteral("FROM CONTRATOSCABECERA C\n"
                                           "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                                           "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                                           "  LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON LP.IDCONTRATOSLINEAPRODUCTO = "
                                           "C.IDCONTRATOSLINEAPRODUCTO\n"
                                           "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0\n"
                                           "ORDER BY T.CODIGO, C.CODIGO"));

    // One row for each period, so a contract without periods is missing here although
    // qContratosCabecera shows it. Columns that contract and period have in common carry the
    // suffix PERIODO for the period's, as OBSERVACIONESPERIODO: AsignarConexion keeps only the
    // first column of each name.
    Disenar(qContratosAnios, QStringLiteral("qContratosAnios"),
            QStringLiteral(
                "SELECT C.IDCONTRATOSCABECERA, F.IDCONTRATOSFICHA, C.IDCONTRATOSTIPOS, C.IDCLIENTE,\n"
                "  T.CODIGO AS CODIGOTIPOCONTRATO, C.CODIGO, C.NOMBRE, F.ANIO, C.CANCELADO,\n"
                "  F.CANCELACION_EN_PERIODO, F.FECHAINICIO, F.FECHAFIN, CL.NOMBRE AS NOMBRECLIENTE,\n"
                "  CL.NIF AS NIFCLIENTES, C.FECHAFIRMA, C.FECHACANCELACION, C.OBSERVACIONES, C.FECHAALTA,\n"
                "  C.FECHAMODIFICACION, C.USUARIOALTA, C.USUARIOMODIFICACION, CL.CODIGO AS CODIGOCLIENTE,\n"
                "  CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE, CL.DIRECCION AS DIRECCIONCLIENTE,\n"
                "  CL.LOCALIDAD AS LOCALIDADCLIENTE, CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,\n"
                "  CL.PROVINCIA AS PROVINCIACLIENTE, CL.PAIS AS PAISCLIENTES, CL.TELEFONO1 AS TELEFONOCLIENTE,\n"
                "  T.NOMBRE AS NOMBRETIPOCONTRATO, F.REFERENCIAALBARAN, F.DETALLARALBARANSN,\n"
                "  F.OBSERVACIONES AS OBSERVACIONESPERIODO, F.TOTALALBARAN, F.TOTALPORVENCIMIENTOSN,\n"
                "  F.TIPOVENCIMIENTOS, F.TEXTOFACTURA, F.FECHAALTA AS FECHAALTAPERIODO,\n"
                "  F.FECHAMODIFICACION AS FECHAMODIFICACIONPERIODO, F.USUARIOALTA AS USUARIOALTAPERIODO,\n"
                "  F.USUARIOMODIFICACION AS USUARIOMODIFICACIONPERIODO,\n"
                "  A.CODIGO AS CODIGOARTICULOPRINCIPAL, A.NOMBRE AS NOMBREARTICULOPRINCIPAL,\n"
                "  FP.CODIGO AS CODIGOFORMAPAGO, FP.NOMBRE AS NOMBREFORMAPAGO,\n"
                "  CA.CODIGO AS CODIGOCARTERA, CA.NOMBRE AS NOMBRECARTERA,\n"
                "  S.CODIGO AS CODIGOSERIE, S.NOMBRE AS NOMBRESERIE,\n"
                "  AG.CODIGO AS CODIGOAGENTE, AG.NOMBRE AS NOMBREAGENTE,\n"
                "  LP.IDCONTRATOSLINEAPRODUCTO AS LINEAPRODUCTO_ID, LP.CODIGO AS LINEAPRODUCTO_CODIGO,\n"
                "  LP.NOMBRE AS LINEAPRODUCTO_NOMBRE, C.BORRADO\n"
                "FROM CONTRATOSFICHA F\n"
                "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = F.IDARTICULOPRINCIPAL\n"
                "  LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = F.IDFORMAPAGO\n"
                "  LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = F.IDCARTERA\n"
                "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = F.IDSERIE\n"
                "  LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = F.IDAGENTESVENTA\n"
                "  LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON LP.IDCONTRATOSLINEAPRODUCTO = C.IDCONTRATOSLINEAPRODUCTO\n"
                "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0\n"
                "ORDER BY T.CODIGO, C.CODIGO, F.ANIO"));

    // The joins go from the company's contract types down to the addresses, each
    // through its key: outer joins keep that order whatever the index statistics
    // say (with none, the server would read every address of every company first),
    // and the WHERE line (the company, the contract not deleted, the period's dates)
    // and the customer's join keep only the rows an inner join gives.
    Disenar(qListaEnvios, QStringLiteral("qListaEnvios"),
            QStringLiteral(
                "SELECT E.*, C.CODIGO AS CodigoContrato, C.NOMBRE AS NombreContrato,\n"
                "  CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE,\n"
                "  FD.NOMBRE AS NOMBREFORMADISTRIBUCION, FD.CODIGO AS CODIGOFORMADISTRIBUCION,\n"
                "  C.IDCONTRATOSCABECERA, C.FECHAFIRMA, C.FECHACANCELACION, F.ANIO AS PERIODO,\n"
                "  F.FECHAINICIO AS INICIOPERIODO, F.FECHAFIN AS FINPERIODO\n"
                "FROM CONTRATOSTIPOS T\n"
                "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSTIPOS = T.IDCONTRATOSTIPOS\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "  LEFT JOIN CONTRATOSENVIOS E ON E.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
                "  LEFT JOIN CONTRATOSFORMADISTRIBUCION FD ON FD.IDCONTRATOSFORMADISTRIBUCION = E.IDFORMADISTRIBUCION\n"
                "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0\n"
                "  AND CAST(F.FECHAINICIO AS DATE) <= :PARFECHAHASTA\n"
                "  AND :PARFECHADESDE <= CAST(F.FECHAFIN AS DATE) + 1\n"
                "ORDER BY C.IDCONTRATOSTIPOS, C.CODIGO, CL.CODIGO"));

    // One line: a list's own condition is the WHERE line, the filters' lines go after it.
    const QString listas = QStringLiteral(
        "FB.NOMBREQUERY IN ('qFiltrosBusquedas', 'qTiposContratos', 'qContratosCabecera', 'qContratosAnios', "
        "'qFormasDistribucion')");
    // USUARIOS is joined twice, for who created the filter and who last changed it. As outer joins
    // they keep a filter whose user no longer exists.
    const QString filtrosBase = QStringLiteral(
        "SELECT FB.*, UA.USUARIO AS NOMBREUSUARIOALTA, UM.USUARIO AS NOMBREUSUARIOMODIFICACION\n"
        "FROM FILTROSBUSQUEDAS FB\n"
        "  LEFT JOIN USUARIOS UA ON UA.IDUSUARIOS = FB.USUARIOALTA\n"
        "  LEFT JOIN USUARIOS UM ON UM.IDUSUARIOS = FB.USUARIOMODIFICACION");
    // The brackets matter, since AND binds tighter than OR: without them the restriction to the
    // five lists would apply only to the user's own filters, and shared filters of any other list
    // would appear. The user goes in :Usuario here but in :UsuarioActual in the query below.
    Disenar(tFiltrosBusquedas, QStringLiteral("tFiltrosBusquedas"), filtrosBase,
            QStringLiteral("(FB.PRIVADO = 0 OR FB.USUARIOALTA = :Usuario) AND ") + listas,
            QStringLiteral("FB.NOMBREFILTRO, FB.NOMBREQUERY"),
            {QStringLiteral("FILTROSBUSQUEDAS"),
             QStringLiteral("FB"),
             QStringLiteral("IDFILTROSBUSQUEDAS"),
             {},
             sinAlta,
             true});
    // Unlike the coded tables above, a delete here is not committed at once, and the commit asks
    // the user first with the text given.
    Politica(tFiltrosBusquedas, QStringLiteral("GENIDFILTROSBUSQUEDAS"), QStringLiteral("IDFILTROSBUSQUEDAS"), false,
             true, QStringLiteral("¿Confirma los cambios para el Grupo de los Filtros?"),
             QStringLiteral("¿Confirma la cancelación?"));
    // A plain query takes its text whole, so the clauses are joined here and not kept as a design.
    Disenar(qFiltrosBusquedas, QStringLiteral("qFiltrosBusquedas"),
            Unir(filtrosBase, QStringLiteral("(FB.PRIVADO = 0 OR FB.USUARIOALTA = :UsuarioActual) AND ") + listas,
                 QStringLiteral("FB.NOMBREFILTRO")));
    // The casts give both datasets their common base type, as an initializer list needs a single
    // type.
    for (db::DataSet *d :
         {static_cast<db::DataSet *>(&tFiltrosBusquedas), static_cast<db::DataSet *>(&qFiltrosBusquedas)})
        d->addField(QStringLiteral("NombreTablaActuacion"), db::FieldType::String, db::FieldKind::Calculated, 50);

    Disenar(tFormularios, QStringLiteral("tFormularios"), QStringLiteral("SELECT FO.*\nFROM FORMULARIOS FO"),
            QStringLiteral("FO.EMPRESA = :EMPRESA"), QStringLiteral("FO.TIPOFORMULARIO, FO.NOMBRE"),
            {QStringLiteral("FORMULARIOS"), QStringLiteral("FO"), QStringLiteral("IDFORMULARIOS"), {}, sinAlta, true});
    Politica(tFormularios, QStringLiteral("GENIDFORMULARIOS"), QStringLiteral("IDFORMULARIOS"), true, false,
             QStringLiteral("¿Confirma los cambios para los formularios?"),
             QStringLiteral("¿Confirma la cancelación?"));
    tFormularios.addField(QStringLiteral("NombreTipoDocumento"), db::FieldType::String, db::FieldKind::Calculated, 30);

    // Listings belong to the group of companies, so all companies of a group see the same ones,
    // while the forms above belong to a single company.
    Disenar(tListados, QStringLiteral("tListados"), QStringLiteral("SELECT LI.*\nFROM LISTADOS LI"),
            QStringLiteral("LI.GRUPOEMPRESAS = :GRUPOEMPRESAS"), QStringLiteral("LI.TIPOLISTADO, LI.NOMBRE"),
            {QStringLiteral("LISTADOS"), QStringLiteral("LI"), QStringLiteral("IDLISTADOS"), {}, sinAlta, true});
    Politica(tListados, QStringLiteral("GENIDLISTADOS"), QStringLiteral("IDLISTADOS"), false, false,
             QStringLiteral("¿Confirma los cambios para el Listado?"), QStringLiteral("¿Confirma la cancelación?"));
    tListados.addField(QStringLiteral("NombreTipoListado"), db::FieldType::String, db::FieldKind::Calculated, 50);
    // A template stands alone: one another user deleted while it was edited is
    // stored anew when its editor stores it knowing so.
    tListados.setRestoresDeleted(true);
    tFormularios.setRestoresDeleted(true);

    // Takes no parameters: the users of every company come back, and one without a group is kept
    // with a null NIVELACCESO.
    Disenar(qUsuarios, QStringLiteral("qUsuarios"),
            QStringLiteral("SELECT U.IDUSUARIOS, U.USUARIO, U.NOMBRE, U.GRUPOUSUARIOS, U.EMAIL, U.EMPRESADEFECTO,\n"
                           "  U.BLOQUEADO, G.NIVELACCESO\n"
                           "FROM USUARIOS U\n"
                           "  LEFT JOIN GRUPOSUSUARIOS G ON G.IDGRUPOSUSUARIOS = U.GRUPOUSUARIOS\n"
                           "ORDER BY U.USUARIO"));
    // At most one row, the company being worked with. AbrirTablasComunes treats an empty result as
    // a company that does not exist and stops the start-up.
    Disenar(
        qEmpresas, QStringLiteral("qEmpresas"),
        QStringLiteral("SELECT E.*, UA.USUARIO AS NOMBREUSUARIOALTA, UM.USUARIO AS NOMBREUSUARIOMODIFICACION,\n"
                       "  M.CODIGO AS CODIGOMONEDABASE, M.NOMBRE AS NOMBREMONEDABASE, M.SIMBOLO AS SIMBOLOMONEDABASE,\n"
                       "  I.CODIGO AS CODIGOIVAPORTES, I.PORCENTAJEIVA AS PORCENTAJEIVAPORTES,\n"
                       "  I.PORCENTAJERECARGO AS PORCENTAJERECARGOPORTES\n"
                       "FROM EMPRESAS E\n"
                       "  LEFT JOIN USUARIOS UA ON UA.IDUSUARIOS = E.USUARIOALTA\n"
                       "  LEFT JOIN USUARIOS UM ON UM.IDUSUARIOS = E.USUARIOMODIFICACION\n"
                       "  LEFT JOIN MONEDAS M ON M.IDMONEDAS = E.MONEDABASE\n"
                       "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = E.IVAPORTES\n"
                       "WHERE E.IDEMPRESAS = :EMPRESA"));
}

// ---------------------------------------------------------------- construction

TDatosComunes::TDatosComunes() : contexto_(ContextoDeLaSesion()) {
    // The designs go first, because the lists, data sources and rules that follow refer to
    // datasets already named and given their statements. The connection comes later, in
    // AsignarConexion.
    DisenarCadena();
    DisenarTablasCodificadas();
    DisenarConsultas();
    DisenarFacturacion();
    DisenarDistribucion();
    DisenarListasMemoria();

    // Every database dataset, in component order (the order of closing).
    tablas_ = {&tContratosCabecera,
               &qListaAnios,
               &tContratosFicha,
               &tLineasAlbaran,
               &tVencimientos,
               &tEnvios,
               &qListaVencimientos,
               &QueryDireccionesEnvio,
               &qPeriodoCancelado,
               &qFechaPeriodoProximo,
               &tTiposContratos,
               &qTiposContratos,
               &tFormasDistribucion,
               &qFormasDistribucion,
               &tLineasProducto,
               &tLineasProductoCat,
               &tCEstadistica1,
               &tCEstadistica2,
               &qContratosCabecera,
               &qContratosAnios,
               &qListaEnvios,
               &tFiltrosBusquedas,
               &qFiltrosBusquedas,
               &tFormularios,
               &tListados,
               &qUsuarios,
               &qEmpresas,
               &qConsultasClientes,
               &qConsultasClientesConceptos,
               &qConsultasConceptosClientes,
               &qConsultasVencimientos,
               &qConsultasClientesVenci,
               &qVenciPlanningAnual,
               &qConsultasDistribucion,
               &qConsultasRenovacion,
               &qGenerarAlbaranesLista,
               &qFechaUltFacturado,
               &qDev,
               &qTotalVencimientos,
               &qFechaVencimientos,
               &qDatosTipoContrato,
               &qDatosAlbaranVenta,
               &qConsulta,
               &qClienteSujetoPasivo,
               &qDIRECCIONENVIOCLIENTE,
               &qCabeceraAlbaranVenta,
               &qLineasAlbaranVenta,
               &qConsultasIncrementoIPC,
               &qConsultasGeneracionAlbaranesIPC,
               &qDireccionesRutaOrden,
               &tEnvio,
               &qIncongruenciasCancelacion};
    // Memory datasets are kept apart because they take no database or transaction: AsignarConexion
    // passes over this list, and only CerrarTablas walks it.
    memorias_ = {&RxContratosCabecera,      &RxVencimientosFacturar,
                 &RxConsultasIncrementoIPC, &RxConsultasGeneracionAlbaranesIPC,
                 &RxDireccionesRutaOrden,   &RxEtiquetas};
    // A new TSentenciaSQL member must be added here too: AsignarConexion connects only what is
    // listed, and a statement left out raises an error in Sentencia() at its first use.
    sentencias_ = {&IBSQLVencimientos,  &IBSQLUpdateAnioCancelado,   &IBSQLFacturarVenci,
                   &IBSQLTODO,          &IBSQLVENCIMIENTOSIDALBARAN, &IBSQLUpdateDireccionesRutaOrden,
                   &IBSQLUpdateCliente, &IBSQLBORRARDOCUMENTOSCOBRO};
    // Likewise for procedures. Those listed get the common transaction first, and AsignarConexion
    // then moves some of them to transactions of their own.
    procedimientos_ = {&sSubirConcepto,        &sBajarConcepto,          &sSubirEnvio,
                       &sBajarEnvio,           &sBuscarPrecioVenta,      &sInsertarCabeceraAlbaran,
                       &sInsertarLineaAlbaran, &sRecalcularAlbaran,      &sBorrarAlbaran,
                       &sInsertarRemesa,       &sInsertarDocumentoCobro, &sObtenerNumeroDocumentoCobro};

    // Data sources: automatic edit off on the header, period, addresses, coded
    // tables and the read-only lists.
    const std::pair<db::DataSource *, db::DataSet *> fuentes[] = {
        {&dsRxContratosCabecera, &RxContratosCabecera},
        {&dsContratosCabecera, &tContratosCabecera},
        {&dsListaAnios, &qListaAnios},
        {&dsContratosFicha, &tContratosFicha},
        {&dsLineasAlbaran, &tLineasAlbaran},
        {&dsVencimientos, &tVencimientos},
        {&dsEnvios, &tEnvios},
        {&dsListaVencimientos, &qListaVencimientos},
        {&dsDireccionesEnvio, &QueryDireccionesEnvio},
        {&dsTiposContratos, &tTiposContratos},
        {&dsTiposContratosQuery, &qTiposContratos},
        {&dsFormasDistribucion, &tFormasDistribucion},
        {&dsFormasDistribucionQuery, &qFormasDistribucion},
        {&dsLineasProducto, &tLineasProducto},
        {&dsLineasProductoCat, &tLineasProductoCat},
        {&dsCEstadistica1, &tCEstadistica1},
        {&dsCEstadistica2, &tCEstadistica2},
        {&dsContratosCabeceraQuery, &qContratosCabecera},
        {&dsContratosAnios, &qContratosAnios},
        {&dsListaEnvios, &qListaEnvios},
        {&dsFiltrosBusquedas, &tFiltrosBusquedas},
        {&dsFiltrosBusquedasQuery, &qFiltrosBusquedas},
        {&dsFormularios, &tFormularios},
        {&dsListados, &tListados},
        {&dsUsuarios, &qUsuarios},
        {&dsEmpresasQuery, &qEmpresas},
        {&dsConsultasClientesQuery, &qConsultasClientes},
        {&dsConsultasClientesConceptos, &qConsultasClientesConceptos},
        {&dsConsultasConceptosClientes, &qConsultasConceptosClientes},
        {&dsConsultaVencimientos, &qConsultasVencimientos},
        {&dsConsultasClientesVenci, &qConsultasClientesVenci},
        {&dsVenciPlanningAnual, &qVenciPlanningAnual},
        {&dsConsultasDistribucion, &qConsultasDistribucion},
        {&dsConsultasRenovacion, &qConsultasRenovacion},
        {&dsGenerarAlbaranesLista, &qGenerarAlbaranesLista},
        {&dsRxVencimientosFacturar, &RxVencimientosFacturar},
        {&dsCabeceraAlbaranVenta, &qCabeceraAlbaranVenta},
        {&dsLineasAlbaranVenta, &qLineasAlbaranVenta},
        {&dsConsultasIncrementoIPC, &qConsultasIncrementoIPC},
        {&dsRxConsultasIncrementoIPC, &RxConsultasIncrementoIPC},
        {&dsConsultasGeneracionAlbaranesIPC, &qConsultasGeneracionAlbaranesIPC},
        {&dsRxConsultasGeneracionAlbaranesIPC, &RxConsultasGeneracionAlbaranesIPC},
        {&dsDireccionesRutaOrden, &qDireccionesRutaOrden},
        {&dsRxDireccionesRutaOrden, &RxDireccionesRutaOrden},
        {&dsEnvio, &tEnvio},
        {&dsRxEtiquetas, &RxEtiquetas},
        {&dsIncongruenciasCancelacion, &qIncongruenciasCancelacion},
        {&dsPeriodoCancelado, &qPeriodoCancelado}};
    for (const auto &[fuente, datos] : fuentes) fuente->setDataSet(datos);
    // The sources where typing starts an edit by itself. A source missing from this list gets
    // automatic edit off in the loop below, so a new editable grid needs its source named here.
    const std::initializer_list<db::DataSource *> conEdicion = {&dsFiltrosBusquedas,
                                                                &dsLineasAlbaran,
                                                                &dsVencimientos,
                                                                &dsFormularios,
                                                                &dsListados,
                                                                &dsRxVencimientosFacturar,
                                                                &dsRxConsultasIncrementoIPC,
                                                                &dsRxConsultasGeneracionAlbaranesIPC,
                                                                &dsRxDireccionesRutaOrden,
                                                                &dsRxEtiquetas};
    for (const auto &[fuente, datos] : fuentes) {
        (void)datos;
        // Set on every source, listed or not, so the result does not depend on the default of the
        // data source class.
        fuente->setAutoEdit(std::find(conEdicion.begin(), conEdicion.end(), fuente) != conEdicion.end());
    }

    ConectarReglasCadena();
    ConectarReglasTablas();
    ConectarTextos();
}

TDatosComunes::~TDatosComunes() {
    // The datasets are closed while all the members still exist. CerrarTablas lets no exception
    // out, as a destructor requires.
    CerrarTablas();
    // Queries have no design, and erasing a key that is not there does nothing, so the whole list
    // can be walked without checking.
    for (db::SqlDataSet *d : tablas_) Disenos().erase(d);
}

// Each close has its own try, so one that fails, for instance on a lost connection, does not leave
// the rest open. AsignarConexion calls it as well, before moving the datasets to another database.
void TDatosComunes::CerrarTablas() {
    for (db::DataSet *d : tablas_) {
        try {
            d->close();
        } catch (...) {
            // Closing at the end of the run: nothing left to report to.
        }
    }
    for (db::DataSet *d : memorias_) {
        try {
            d->close();
        } catch (...) {
            // Memory datasets: nothing stored in them.
        }
    }
}

// ---------------------------------------------------------------- connection and fields

namespace {

// The table column of a field's origin ("RELATION.FIELD"), when it is that table's.
QString ColumnaDeTabla(const db::Field &f, const QString &tabla) {
    // Origin CONTRATOSENVIOS.ORDEN with table CONTRATOSENVIOS gives ORDEN, while CLIENTES.NOMBRE
    // gives an empty text. So does a calculated or expression column, which has no origin: empty
    // means that the column is not to be written.
    const QString o = f.origin();
    const int punto = o.indexOf(QLatin1Char('.'));
    if (punto < 0 || o.left(punto).compare(tabla, Qt::CaseInsensitive) != 0) return QString();
    return o.mid(punto + 1);
}

}  // namespace

void TDatosComunes::AsignarConexion() {
    if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
    fb::Database *base = &DatosSesion->BaseDatosKelvo;
    // Makes repeated calls cheap. What is compared is the database object, not the file it has
    // open, so opening that same object again keeps the fields and statements already built.
    if (base_ == base) return;
    CerrarTablas();
    base_ = base;
    for (db::SqlDataSet *d : tablas_) {
        d->setDatabase(base);
        d->setTransaction(&DatosSesion->IBTransaccion);
    }
    // The database goes first: setDatabase drops any statement of the old one, so setTransaction
    // finds nothing to carry over.
    for (TSentenciaSQL *s : sentencias_) {
        s->setDatabase(base);
        s->setTransaction(&DatosSesion->IBTransaccion);
    }
    for (TqvIBStoredProc *p : procedimientos_) {
        p->setDatabase(base);
        p->setTransaction(&DatosSesion->IBTransaccion);
    }
    // The delivery-note engine and the remittance procedures run on their own transactions.
    sInsertarCabeceraAlbaran.setTransaction(&DatosSesion->IBTransCabecera);
    // These assignments must stay after the loops above, which would put the common transaction
    // back. Delivery-note header, remittance and collection document share one transaction, so
    // they are committed or undone together.
    sInsertarRemesa.setTransaction(&DatosSesion->IBTransCabecera);
    sInsertarDocumentoCobro.setTransaction(&DatosSesion->IBTransCabecera);
    sInsertarLineaAlbaran.setTransaction(&DatosSesion->IBTransLinea);
    sRecalcularAlbaran.setTransaction(&DatosSesion->IBTransCalculo);
    // The deletion procedure and the two statements below share one transaction, so a delivery
    // note and what goes with it are removed together or not at all.
    sBorrarAlbaran.setTransaction(&DatosSesion->IBTransBorrarAlbaran);
    IBSQLTODO.setTransaction(&DatosSesion->IBTransBorrarAlbaran);
    IBSQLBORRARDOCUMENTOSCOBRO.setTransaction(&DatosSesion->IBTransBorrarAlbaran);
    IBSQLVENCIMIENTOSIDALBARAN.setTransaction(&DatosSesion->IBTransEnlace);
    qDIRECCIONENVIOCLIENTE.setTransaction(&DatosSesion->IBTransEnlace);

    // Persistent fields: every column of each design statement, declared once
    // (the calculated fields are declared with the design).
    fb::Transaction &tr = DatosSesion->IBTransaccion;
    // The selects prepared below need an active transaction, even though none of them is executed.
    tr.ensureStarted();
    for (db::SqlDataSet *d : tablas_) {
        QString texto;
        // Queries keep their text in sql() and editable datasets in selectSQL(). A dataset of
        // neither kind, or one with no text yet, leaves texto empty and is skipped.
        if (auto *q = dynamic_cast<db::Query *>(d))
            texto = q->sql().text();
        else if (auto *e = dynamic_cast<db::EditableDataSet *>(d))
            texto = e->selectSQL().text();
        if (texto.trimmed().isEmpty()) continue;
        bool tieneDatos = false;
        for (db::Field *f : d->fields())
            if (f->fieldKind() == db::FieldKind::Data) tieneDatos = true;
        // Data fields already there, from an earlier connection or declared with the design, are
        // kept, and the server is not asked again. Calculated fields do not count, since they
        // exist before the first connection.
        if (tieneDatos) continue;
        // Only prepared, never opened: preparing makes the server describe the columns, so the
        // parameters need no values and no row is read.
        fb::Statement s(base, &tr);
        s.prepare(texto);
        // Calculated fields go after the data fields, as the designer lists them.
        std::vector<std::pair<QString, std::pair<db::FieldType, int>>> calculados;
        // Copied before clearFields() destroys them. Only name, type and size are kept, so
        // anything else set on a calculated field before this point is lost and must be set
        // afterwards.
        for (db::Field *f : d->fields()) calculados.push_back({f->fieldName(), {f->dataType(), f->size()}});
        // Pointers to fields of this dataset taken before this line are no longer valid.
        d->clearFields();
        for (int i = 0; i < s.columnCount(); ++i) {
            const fb::Column &c = s.column(i);
            // When two columns share a name the first one stays. In the selects that begin with
            // the table's own columns, as E.* does, a joined column cannot take the place of one
            // that is written.
            if (d->findField(c.alias)) continue;
            // Text fields are sized in characters, not bytes: a VARCHAR(40) in UTF-8 can take 160
            // bytes but holds 40 characters. The other types get size 0.
            db::Field *f = d->addField(c.alias, db::fieldTypeOf(c), db::FieldKind::Data,
                                       db::isTextType(db::fieldTypeOf(c)) ? c.characters : 0);
            // An expression such as F.FECHAFIN + 1 belongs to no table and gets no origin, and
            // this later keeps it out of the write statements.
            if (!c.relation.isEmpty()) f->setOrigin(c.relation + QLatin1Char('.') + c.field);
            // The engine reports decimals as a negative scale: NUMERIC(15,2) comes with -2 and the
            // field gets 2.
            if (c.scale < 0) f->setScale(-c.scale);
        }
        for (const auto &[nombre, tipo] : calculados)
            d->addField(nombre, tipo.first, db::FieldKind::Calculated, tipo.second);
    }

    // Write statements of the editable datasets from the columns of their own table.
    for (db::SqlDataSet *d : tablas_) {
        const auto encontrado = Disenos().find(d);
        if (encontrado == Disenos().end()) continue;
        const TDisenoEditable &di = encontrado->second;
        // Already built for an earlier connection. The statements name only tables, columns and
        // parameters, so they serve as they are.
        if (di.DataSet->insertSQL().count() > 0) continue;
        const TEscritura &e = di.Escritura;
        QStringList insertar, modificar;
        for (db::Field *f : di.DataSet->fields()) {
            if (f->fieldKind() != db::FieldKind::Data) continue;
            const QString col = ColumnaDeTabla(*f, e.Tabla);
            // A column is written only when it comes from the dataset's own table under its own
            // name. In tEnvios, ORDEN passes, but CODIGOCLIENTE does not, as it comes from
            // CLIENTES. The names must match because each parameter is named after the column and
            // takes the value of the field so named.
            if (col.isEmpty() || col.compare(f->fieldName(), Qt::CaseInsensitive) != 0) continue;
            if (!e.NoInsertar.contains(col, Qt::CaseInsensitive)) insertar << col;
            // The key is in the insert but not in the update, which uses its old value to find the
            // row.
            if (col.compare(e.Clave, Qt::CaseInsensitive) != 0 && !e.NoModificar.contains(col, Qt::CaseInsensitive))
                modificar << col;
        }
        // A null in a column with a default takes the default, as leaving the
        // column out of the insert would.
        std::map<QString, QString> defectos;
        {
            fb::Statement q(base, &tr);
            // The column's own default goes before that of its domain, as in the engine. The
            // source is stored as a text blob, hence the cast, and names in the system tables can
            // be padded with blanks, hence the TRIM.
            q.prepare(QStringLiteral(
                "SELECT TRIM(RF.RDB$FIELD_NAME), CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS "
                "VARCHAR(200))\n"
                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
                "WHERE RF.RDB$RELATION_NAME = :TABLA\n"
                "  AND (RF.RDB$DEFAULT_SOURCE IS NOT NULL OR F.RDB$DEFAULT_SOURCE IS NOT NULL)"));
            // Names created without quotes are stored in upper case, and this comparison is exact.
            q.setParam(QStringLiteral("TABLA"), e.Tabla.toUpper());
            q.open();
            while (q.fetch()) {
                QString d = q.value(1).toString().trimmed();
                // The source keeps the word itself: DEFAULT 0 becomes 0 once its seven letters and
                // the blank are gone, ready to go inside COALESCE.
                if (d.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive)) d = d.mid(7).trimmed();
                defectos[q.value(0).toString().trimmed().toUpper()] = d;
            }
            q.close();
        }
        QStringList valores, asignaciones;
        // One value for each column and in the same order, since the INSERT pairs them by
        // position. A column X of CONTRATOSENVIOS with default 0 gives COALESCE(CAST(:X AS TYPE OF
        // COLUMN CONTRATOSENVIOS.X), 0), and one without a default gives just :X.
        for (const QString &c : insertar) {
            const auto it = defectos.find(c.toUpper());
            // The parameter takes the column's type: next to a literal default alone
            // the engine would describe it by the literal (0 makes it an integer and
            // an amount would lose its cents).
            valores << (it == defectos.end() ? QLatin1Char(':') + c
                                             : QStringLiteral("COALESCE(CAST(:%1 AS TYPE OF COLUMN %2.%1), %3)")
                                                   .arg(c, e.Tabla, it->second));
        }
        // Defaults play no part in an update: a field the user empties is stored as null.
        for (const QString &c : modificar) asignaciones << c + QStringLiteral(" = :") + c;
        di.DataSet->insertSQL().setText(
            QStringLiteral("INSERT INTO %1 (%2)\nVALUES (%3)")
                .arg(e.Tabla, insertar.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))));
        // For tEnvios the condition becomes WHERE IDENVIOS = :OLD_IDENVIOS, the key as it was
        // read.
        di.DataSet->modifySQL().setText(QStringLiteral("UPDATE %1 SET\n  %2\nWHERE %3 = :OLD_%3")
                                            .arg(e.Tabla, asignaciones.join(QStringLiteral(",\n  ")), e.Clave));
        // Without it deleteSQL stays empty, and the dataset has no statement with which to delete
        // a row.
        if (e.Borrar)
            di.DataSet->deleteSQL().setText(QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(e.Tabla, e.Clave));
        // Looks for the row by its current key, not the :OLD_ one, so a record just inserted is
        // found by the key its generator gave. The design's own condition is not applied: an
        // edited row is read again even if it no longer meets it.
        di.DataSet->refreshSQL().setText(Unir(di.Base, QStringLiteral("%1.%2 = :%2").arg(e.Alias, e.Clave), QString()));
    }
    // This and the presentation run after the fields exist. Done any earlier, what they set on
    // fields would go when clearFields() rebuilds them.
    DefinirVencimientosFacturar(qGenerarAlbaranesLista, RxVencimientosFacturar);
    AplicarPresentacion();
}

// Company and user come from the caller, and the version from the program's own version data, so
// the title can be made without a module or an open database.
QString TDatosComunes::TituloVentana(const QString &empresa, const QString &usuario) {
    const sys::VersionInfo &v = sys::versionInfo();
    return QStringLiteral("  Tarvo   ") + empresa + QStringLiteral("    Usuario: ") + usuario +
           QStringLiteral("    Versión: ") + v.fileVersion + QStringLiteral(" - ") + v.comments;
}

// Keeps the engine's copy in step with the module's. There may be no engine, as when
// AbrirTablasComunes has just dropped it, and then only the module's copy changes.
void TDatosComunes::FijarContextoSesion(const TContextoSesion &Contexto) {
    contexto_ = Contexto;
    if (motor_) motor_->Contexto = Contexto;
}

void TDatosComunes::AbrirTablasComunes() {
    if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
    // The engine's statements belong to the connection that is about to go.
    motor_.reset();
    // The company and user the start-up was given; its decimals, currency and
    // warehouse once the company has been read.
    FijarContextoSesion(ContextoDeLaSesion());
    DatosSesion->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
    // Must follow the opening of the database, because it prepares statements on the server. When
    // the module is already bound to that database object it returns at once.
    AsignarConexion();
    // The checks allow for a second call, where AsignarConexion may have returned early and left
    // both queries open.
    if (!qEmpresas.active()) qEmpresas.open();
    if (!qUsuarios.active()) qUsuarios.open();
    // Checked before the company is loaded, which needs its row. The exception leaves the database
    // and both queries open, so the caller decides whether to try again or close.
    if (qEmpresas.isEmpty())
        throw std::runtime_error(QStringLiteral("No existe la empresa %1.").arg(EmpresaActiva).toStdString());
    CargarEmpresaDeTrabajo(qEmpresas);
    FijarContextoSesion(ContextoDeLaSesion());
    // The title function is optional: with none assigned the start-up goes on without a title. It
    // comes last because it needs the company's name, just read.
    if (EstablecerTitulo)
        EstablecerTitulo(TituloVentana(qEmpresas.fieldByName(QStringLiteral("NOMBRE")).asString(), NombreUsuario));
}
