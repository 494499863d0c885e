/*
 * Makes a bank remittance in two passes. The first writes rows: the remittance, one collection
 * document per selected due date, the total and the notes. The second reads those documents back
 * and hands them one by one to the file writer, so that the two sums can be compared before the
 * file is generated. GenerarRemesaConDatos starts, commits or rolls back the shared transaction;
 * the other functions only work inside it. Failures travel as exceptions, except that
 * InsertarRemesa answers 0 and SiguienteNumeroDocumentoCobro -1.
 */
#include "modulo/datos/GenerarRemesa.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/qvRemesas.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/format.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

// Compared character for character with the company's NIF, so spacing and punctuation must be the
// same in both.
QString NifPerfilSuscripcion;
QString ProcedimientoPerfilSuscripcion = QStringLiteral("PRDATOSCONTRATOSVAZ");

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Statements and procedures here are bound to this one transaction, which lets a single rollback
// undo them together. A query on another transaction would not see the documents before the
// commit.
fb::Transaction &transaccion() { return DatosSesion->IBTransCabecera; }
fb::Database *base() { return &DatosSesion->BaseDatosKelvo; }
// The company, user and currency the remittance is made for.
const TContextoSesion &contexto() { return DatosComunes->ContextoSesion(); }

// A column that is missing and one that is null both give an empty text, so callers need only one
// test for "no value".
QString textoCampoEmpresa(const char *Campo) {
    db::Field *f = DatosComunes->qEmpresas.findField(QLatin1String(Campo));
    return f && !f->isNull() ? f->asString() : QString();
}

// The empty test comes first because a company without a NIF also gives an empty text: without it,
// the default setting would turn the profile on for such a company.
bool perfilSuscripcion() { return !NifPerfilSuscripcion.isEmpty() && textoCampoEmpresa("NIF") == NifPerfilSuscripcion; }

QVariant nulo() { return QVariant(); }

// Only for texts shown to the user. The comparison of totals goes through redondeoTotal, whose
// format has no thousands separator and so can be turned back into a number.
QString importe(double v) { return sys::formatFloat(QStringLiteral("#,##0.00"), v); }

// The subscription profile's document text; what cannot be read keeps Texto.
QString textoSuscripcion(const QString &Texto, const QString &CodigoContrato, double Importe, int IdVencimiento) {
    // Asks for a letter first, then letters, digits, _ or $. An empty or quoted name fails, and
    // the plain text is kept without touching the database.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    // The name comes from a setting and goes into the statement's text.
    if (!identificador.match(ProcedimientoPerfilSuscripcion).hasMatch()) return Texto;
    // The amount decides the term: up to 65 is ANUAL with 6 issues, above 65 and up to 100 BIENAL
    // with 12, above 100 TRIENAL with 18. So 65 is still ANUAL and 100 still BIENAL. The test for
    // 100 must come first, as such amounts also pass the one for 65.
    const char *plazo = "ANUAL";
    int ediciones = 6;
    if (Importe > 100) {
        plazo = "TRIENAL";
        ediciones = 18;
    } else if (Importe > 65) {
        plazo = "BIENAL";
        ediciones = 12;
    }
    // Caught here because an exception that left this function would reach
    // InsertarDocumentosSeleccionados, which interrupts the whole remittance; a failed lookup
    // should cost only the special text.
    try {
        fb::Statement s(base(), &transaccion());
        s.prepare(QStringLiteral("SELECT PAREDICIONINICIOPROXIMO FROM %1(:IDCONTRATOSVENCIMIENTOS)")
                      .arg(ProcedimientoPerfilSuscripcion));
        s.setParam(QStringLiteral("IDCONTRATOSVENCIMIENTOS"), IdVencimiento);
        s.open();
        if (!s.fetch()) return Texto;
        const int primera = s.value(0).toInt();
        s.close();
        // The contract code must stay at the front: EscribirIndividualesRemesa cuts the first 12
        // characters of this text for the record. Both issues of the range count, hence the -1: a
        // first issue of 31 with an amount of 80 gives "BIENAL EDICIONES 31-42".
        return CodigoContrato + QStringLiteral("   RENOVACION REVISTA VELA AZUL ") + QLatin1String(plazo) +
               QStringLiteral(" EDICIONES ") + QString::number(primera) + QLatin1Char('-') +
               QString::number(primera + ediciones - 1);
    } catch (const std::exception &) {
        return Texto;
    }
}

// Rounded through a 10-character text with 2 decimals, as the totals compare.
double redondeoTotal(double v) { return sys::formatFloat(QStringLiteral("0.00"), v).replace(u',', u'.').toDouble(); }

}  // namespace

// Formato 1 wins whatever TipoFormato says: 1 with 1 gives 2, not 1. Any other Formato is taken as
// the discount kind, where TipoFormato 1 gives 1 and the rest 0.
int NormaRemesaDe(const TDatosPresentadorRemesa &Datos) {
    if (Datos.Formato == 1) return 2;
    return Datos.TipoFormato == 1 ? 1 : 0;
}

// Shows its own failure and does not throw, so the caller must stop on 0 and has no need to show
// anything more.
int InsertarRemesa(int IdBanco, int IdCartera) {
    try {
        // Read once, so that the remittance date and the creation date of the row are the same
        // instant.
        const QDateTime ahora = QDateTime::currentDateTime();
        fb::StoredProc p(base(), &transaccion());
        p.setName(DatosComunes->ProcedimientosRemesa().InsertarRemesa);
        p.prepare();
        // Id and number go in as nulls. The id comes back in the output PARIDREMESA, and
        // LeerRemesa later reads the number from the stored row.
        p.setParam(QStringLiteral("PARIDREMESAS"), nulo());
        p.setParam(QStringLiteral("PARNUMERO"), nulo());
        p.setParam(QStringLiteral("PARFECHAREMESA"), ahora);
        p.setParam(QStringLiteral("PARNOMBRERESPONSABLE"), textoCampoEmpresa("NOMBRERESPONSABLE"));
        p.setParam(QStringLiteral("PARTEXTOCABECERA"),
                   QStringLiteral("Muy Sres. nuestros:") + kCrLf +
                       QStringLiteral("  Para su descuento y abono en nuestra c/c de esa Sucursal, adjunto nos "
                                      "complace remitirles los efectos que se detallan a continuación:"));
        // The row has to exist before its documents, which carry its id, so the total is not known
        // yet; GrabarTotalRemesa replaces this 0.
        p.setParam(QStringLiteral("PARTOTALREMESA"), 0.0);
        p.setParam(QStringLiteral("PARTIPOREMESA"), QStringLiteral("D"));
        p.setParam(QStringLiteral("PARCONTABILIZADO"), 0);
        p.setParam(QStringLiteral("PARFECHAALTA"), ahora);
        p.setParam(QStringLiteral("PARFECHAMODIFICACION"), nulo());
        p.setParam(QStringLiteral("PARUSUARIOALTA"), contexto().Usuario);
        p.setParam(QStringLiteral("PARUSUARIOMODIFICACION"), nulo());
        p.setParam(QStringLiteral("PARBANCOREMESA"), IdBanco);
        p.setParam(QStringLiteral("PARCARTERAREMESA"), IdCartera);
        p.execute();
        return p.output(QStringLiteral("PARIDREMESA")).toInt();
    } catch (const std::exception &e) {
        MostrarMensaje(QStringLiteral("Error al insertar la remesa"),
                       QStringLiteral("Error : ") + QString::fromStdString(e.what()));
        return 0;
    }
}

int SiguienteNumeroDocumentoCobro() {
    try {
        fb::StoredProc p(base(), &transaccion());
        p.setName(DatosComunes->ProcedimientosRemesa().NumeroDocumentoCobro);
        p.prepare();
        p.setParam(QStringLiteral("PAREMPRESA"), contexto().Empresa);
        p.execute();
        return p.output(QStringLiteral("PARNUMERODOCUMENTO")).toInt();
    } catch (const std::exception &) {
        // Silent on purpose: the document's insert takes the company's next number
        // itself for -1, and a failure of that is the insert's, which is told and
        // undoes the whole remittance.
        return -1;
    }
}

// Counts the rows not yet committed too, as it runs on the transaction that inserted them. The
// result sizes the file writer's set of individual records.
int ContarDocumentosRemesa(int IdRemesa) {
    fb::Statement s(base(), &transaccion());
    s.prepare(QStringLiteral("SELECT COUNT(*) AS RESULTADO FROM DOCUMENTOSCOBRO WHERE REMESA = :REMESA"));
    s.setParam(QStringLiteral("REMESA"), IdRemesa);
    s.open();
    const int n = s.fetch() ? s.value(0).toInt() : 0;
    s.close();
    return n;
}

namespace {

// The remittance's own data each document and each note carries.
struct TDatosRemesa {
    QVariant numero;
    QDateTime fecha;
    // Portfolio and bank stay as QVariant because they go from the remittance row into each
    // document as read; a conversion to int would turn a null into 0.
    QVariant cartera;
    QVariant banco;
    QString nombreBanco;
};

// One collection document, as read from its due date and its period.
struct TDocumentoCobro {
    double importe = 0;
    QString texto;
    // Filled by position from columnas in LeerDocumento and emptied by position into nombres in
    // InsertarDocumentoCobro, so the two lists must keep the same order and length. Index 5, for
    // instance, is CODIGOBANCO in one and PARCODIGOBANCOTENEDOR in the other.
    QVariant domicilio[9];
    QVariant serieFactura;
};

// The inner join gives no row when the remittance's bank is missing from BANCOS, and that ends the
// generation with an exception before any document is inserted. GenerarRemesaConDatos shows its
// text.
TDatosRemesa LeerRemesa(int IdRemesa) {
    fb::Statement remesa(base(), &transaccion());
    remesa.prepare(
        QStringLiteral("Select R.NUMERO,R.FECHAREMESA,R.CARTERAREMESA,R.BANCOREMESA,B.NOMBRE from REMESAS R "
                       "inner join BANCOS B ON (R.BANCOREMESA = B.IDBANCOS) "
                       "where R.IDREMESAS = :PARREMESA"));
    remesa.setParam(QStringLiteral("PARREMESA"), IdRemesa);
    remesa.open();
    if (!remesa.fetch()) throw fb::Error(QStringLiteral("No se encuentra la remesa %1 con su banco.").arg(IdRemesa));
    TDatosRemesa d;
    d.numero = remesa.value(0);
    d.fecha = remesa.value(1).toDateTime();
    d.cartera = remesa.value(2);
    d.banco = remesa.value(3);
    d.nombreBanco = remesa.value(4).toString();
    remesa.close();
    return d;
}

// Prepared once and opened again for each due date with another PARIDFICHA. The outer joins keep
// the period's row when it has no collection address or no invoice series; the columns of those
// tables are then null and the document is still made.
void PrepararConsultaPeriodo(fb::Statement &periodo) {
    periodo.prepare(
        QStringLiteral("Select D.*,SF.IDSERIESFACTURAS,C.REFERENCIAALBARAN from CONTRATOSFICHA C "
                       "left outer join DOMICILIOSCOBRO D ON (C.IDBANCO = D.IDDOMICILIOSCOBRO) "
                       "left outer join SERIESDOCUMENTOS SD ON (C.IDSERIE = SD.IDSERIESDOCUMENTOS) "
                       "left outer join SERIESFACTURAS SF ON (SD.SERIEFACTURAOFICIAL = SF.IDSERIESFACTURAS) "
                       "where (C.IDCONTRATOSFICHA = :PARIDFICHA)"));
}

// A fixed amount replaces the whole calculation: no tax is added to it and it is not rounded.
// Otherwise the tax is a percentage on top of the due date's amount: 50 with 21 gives 50 + 0.5 *
// 21 = 60.50.
double ImporteDocumento(TqvRxMemoryData &rx, bool AplicarImporteFijo, double PorcentajeIva, double ImporteFijo) {
    if (AplicarImporteFijo) return ImporteFijo;
    const double bruto = rx.fieldByName(QStringLiteral("IMPORTE")).asFloat();
    return Redondear(2, bruto + bruto / 100.0 * PorcentajeIva);
}

// The document of the current due date; the period's query is left closed.
TDocumentoCobro LeerDocumento(TqvRxMemoryData &rx, fb::Statement &periodo, bool Suscripcion, double Importe) {
    const int idVencimiento = rx.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
    periodo.setParam(QStringLiteral("PARIDFICHA"), rx.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
    periodo.open();
    const bool hayPeriodo = periodo.fetch();
    // Without a period row there is nothing to read from the query, so each column answers an
    // empty QVariant and the document goes on without address or series.
    auto col = [&](const char *n) { return hayPeriodo ? periodo.value(QLatin1String(n)) : QVariant(); };

    TDocumentoCobro doc;
    doc.importe = Importe;
    doc.texto = col("REFERENCIAALBARAN").toString();
    // The list's own reference wins over the period's whenever it is not null, even if it is
    // empty. For the subscription profile, the text chosen here is what remains when the special
    // one cannot be made.
    if (db::Field *f = rx.findField(QStringLiteral("REFERENCIAALBARAN")); f && !f->isNull()) doc.texto = f->asString();
    if (Suscripcion) {
        const db::Field *c = rx.findField(QStringLiteral("CODIGOCONTRATO"));
        doc.texto = textoSuscripcion(doc.texto, c ? c->asString() : QString(), Importe, idVencimiento);
    }
    const char *columnas[] = {"NOMBRE",      "DIRECCION",      "LOCALIDAD", "CODIGOPOSTAL", "PROVINCIA",
                              "CODIGOBANCO", "CODIGOSUCURSAL", "DC",        "NUMEROCUENTA"};
    for (int i = 0; i < 9; ++i) doc.domicilio[i] = col(columnas[i]);
    doc.serieFactura = col("IDSERIESFACTURAS");
    periodo.close();
    return doc;
}

// Joins three sources: the current row of rx gives due date and client, doc the amount, text, bank
// address and series, and remesa the date, bank and portfolio. The list must therefore still be on
// the row that doc was read from.
void InsertarDocumentoCobro(TqvRxMemoryData &rx, const TDocumentoCobro &doc, const TDatosRemesa &remesa, int IdRemesa) {
    const int numero = SiguienteNumeroDocumentoCobro();
    fb::StoredProc p(base(), &transaccion());
    p.setName(DatosComunes->ProcedimientosRemesa().InsertarDocumentoCobro);
    p.prepare();
    const QDateTime ahora = QDateTime::currentDateTime();
    p.setParam(QStringLiteral("PARNUMERODOCUMENTO"), numero);
    p.setParam(QStringLiteral("PARFECHAVTOREAL"), rx.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).value());
    p.setParam(QStringLiteral("PARFECHAREMESA"), remesa.fecha);
    p.setParam(QStringLiteral("PARIMPORTEDOCUMENTO"), doc.importe);
    p.setParam(QStringLiteral("PARESTADO"), QStringLiteral("R"));
    p.setParam(QStringLiteral("PAROBSERVACIONES"), doc.texto);
    const char *nombres[] = {"PARNOMBREBANCOTENEDOR",    "PARDIRECCIONBANCOTENEDOR", "PARLOCALIDADBANCOTENEDOR",
                             "PARCPBANCOTENEDOR",        "PARPROVINCIABANCOTENEDOR", "PARCODIGOBANCOTENEDOR",
                             "PARCODIGOSUCURSALTENEDOR", "PARDCBANCOTENEDOR",        "PARNUMEROCUENTABANCOTENEDOR"};
    for (int i = 0; i < 9; ++i) p.setParam(QLatin1String(nombres[i]), doc.domicilio[i]);
    for (const char *n : {"PARNOMBRESUCURSALBANCOTENEDO", "PARFECHAMODIFICACION", "PARUSUARIOMODIFICACION",
                          "PARAGENTEENCARGADODOCUMENTO", "PARRUTA", "PARMOVIMIENTODEVOLUCION",
                          "PARNUEVODOCPORDEVOLUCION", "PARANTICIPOEXCESO"})
        p.setParam(QLatin1String(n), nulo());
    p.setParam(QStringLiteral("PARFECHAALTA"), ahora);
    p.setParam(QStringLiteral("PARUSUARIOALTA"), contexto().Usuario);
    p.setParam(QStringLiteral("PARBANCOREMESA"), remesa.banco);
    p.setParam(QStringLiteral("PARCARTERADOCUMENTO"), remesa.cartera);
    p.setParam(QStringLiteral("PARSERIEFACTURA"), doc.serieFactura);
    p.setParam(QStringLiteral("PARREMESA"), IdRemesa);
    p.setParam(QStringLiteral("PARDIVISA"), contexto().MonedaBase);
    p.setParam(QStringLiteral("PAREMPRESA"), contexto().Empresa);
    p.setParam(QStringLiteral("PARCLIENTEORIGEN"), rx.fieldByName(QStringLiteral("IDCLIENTE")).value());
    p.setParam(QStringLiteral("PARDOCUMENTOMANUAL"), 1);
    p.execute();
}

// One document per selected due date; the total of their amounts. A failure is
// told and interrupts the remittance, which undoes everything generated.
double InsertarDocumentosSeleccionados(TqvRxMemoryData &rx, const TDatosRemesa &remesa, int IdRemesa,
                                       bool AplicarImporteFijo, double PorcentajeIva, double ImporteFijo) {
    // One prepared query serves the whole loop; LeerDocumento closes it after each due date so
    // that the next can open it again. It is prepared outside the try, so a failure here is shown
    // by GenerarRemesaConDatos instead of the message below.
    fb::Statement periodo(base(), &transaccion());
    PrepararConsultaPeriodo(periodo);
    const bool suscripcion = perfilSuscripcion();
    double total = 0;
    try {
        for (rx.first(); !rx.eof(); rx.next()) {
            // Only the value 1 counts as selected. AnotarRemesaEnVencimientos makes the same test,
            // and the two must stay alike, or due dates would be noted without a document or the
            // reverse.
            if (rx.fieldByName(QStringLiteral("SELECCIONADO")).asInteger() != 1) continue;
            const double importeDoc = ImporteDocumento(rx, AplicarImporteFijo, PorcentajeIva, ImporteFijo);
            total += importeDoc;
            // The amount is worked out first and handed to LeerDocumento because the subscription
            // text depends on it.
            InsertarDocumentoCobro(rx, LeerDocumento(rx, periodo, suscripcion, importeDoc), remesa, IdRemesa);
        }
    } catch (const std::exception &e) {
        MostrarDialogo(
            QStringLiteral("  Error al Generar los Documentos Cobro"),
            QStringLiteral("Se borrarán todos los Doc.Cobro generados. Error: ") + QString::fromStdString(e.what()), 3,
            1);
        // This type does not derive from std::exception, so it passes by the general handler of
        // GenerarRemesaConDatos, and the user does not get a second message for the same failure.
        throw ERemesaInterrumpida{};
    }
    return total;
}

// Replaces the 0 stored by InsertarRemesa with the sum of the amounts just inserted.
void GrabarTotalRemesa(int IdRemesa, double Total) {
    fb::Statement totalRemesa(base(), &transaccion());
    totalRemesa.prepare(QStringLiteral("UPDATE REMESAS SET TOTALREMESA = :PARIMPORTE WHERE (IDREMESAS = :PARREMESA)"));
    totalRemesa.setParam(QStringLiteral("PARIMPORTE"), Total);
    totalRemesa.setParam(QStringLiteral("PARREMESA"), IdRemesa);
    totalRemesa.execute();
}

// Each selected due date notes the remittance it went in.
void AnotarRemesaEnVencimientos(TqvRxMemoryData &rx, const TDatosRemesa &remesa) {
    // Built once, as it is the same for all the due dates of the remittance. It takes the place of
    // whatever OBSERVACIONES held; nothing is appended.
    const QString nota = QStringLiteral("REMESA : Nº ") + remesa.numero.toString() + QStringLiteral("  ") +
                         remesa.nombreBanco + QStringLiteral("  FECHA : ") + FechaTextoGuiones(remesa.fecha);
    fb::Statement notas(base(), &transaccion());
    notas.prepare(QStringLiteral(
        "UPDATE CONTRATOSVENCIMIENTOS SET OBSERVACIONES = :PARNOTAS WHERE (IDCONTRATOSVENCIMIENTOS = :PARID)"));
    // Starts again from the first row, since the pass that made the documents left the list at its
    // end.
    for (rx.first(); !rx.eof(); rx.next()) {
        if (rx.fieldByName(QStringLiteral("SELECCIONADO")).asInteger() != 1) continue;
        notas.setParam(QStringLiteral("PARNOTAS"), nota);
        notas.setParam(QStringLiteral("PARID"), rx.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).value());
        notas.execute();
    }
}

// Brings the list back to its row once the documents are made, whatever happened.
struct VolverAMarca {
    TqvRxMemoryData &rx;
    db::Bookmark b;
    // Also runs while an exception unwinds, so an interrupted remittance leaves the list where the
    // user had it. The mark is tested before use because it may be empty or no longer valid.
    ~VolverAMarca() {
        if (b && rx.bookmarkValid(b)) rx.gotoBookmark(b);
    }
};

}  // namespace

// With the list closed it answers 0 and writes nothing. Otherwise the documents come first, as
// their sum is the total to store, and the notes last; an exception in one step skips those after
// it.
double GenerarDocumentosCobro(int IdRemesa, bool AplicarImporteFijo, double PorcentajeIva, double ImporteFijo) {
    TqvRxMemoryData &rx = DatosComunes->RxVencimientosFacturar;
    if (!rx.active()) return 0;
    const TDatosRemesa remesa = LeerRemesa(IdRemesa);
    // Has to be a named variable: a temporary would be destroyed at the end of this line, before
    // the loops move the list. The mark is taken here, while the list is still on the user's row.
    const VolverAMarca volver{rx, rx.getBookmark()};
    const double total =
        InsertarDocumentosSeleccionados(rx, remesa, IdRemesa, AplicarImporteFijo, PorcentajeIva, ImporteFijo);
    GrabarTotalRemesa(IdRemesa, total);
    AnotarRemesaEnVencimientos(rx, remesa);
    return total;
}

// Remesa must already have its individual records created, as they are filled by index from 0 in
// the order of the query: client code, then document number. A document whose client is not found
// gives no record and adds nothing to the sum, which the caller compares with the total.
double EscribirIndividualesRemesa(int NormaRemesa, int IdRemesa, TqvRemesas &Remesa) {
    fb::Statement s(base(), &transaccion());
    // The series joins are outer ones: a document without an invoice series
    // must still reach the file, or the bank would never collect it.
    s.prepare(
        QStringLiteral("SELECT DISTINCT "
                       "Documentoscobro.NUMERODOCUMENTO,       Seriesfacturas_1.CODIGO CODIGODOCUMENTO, "
                       "Documentoscobro.FECHAVTOREAL,          Documentoscobro.IMPORTEDOCUMENTO, "
                       "Documentoscobro.CODIGOBANCOTENEDOR,    Documentoscobro.CODIGOSUCURSALTENEDOR, "
                       "Documentoscobro.DCBANCOTENEDOR,        Documentoscobro.NUMEROCUENTABANCOTENEDOR, "
                       "Documentoscobro.IDDOCUMENTOSCOBRO,     Seriesfacturas_2.CODIGO CODIGOFACTURA, "
                       "Documentoscobro.OBSERVACIONES, "
                       "Clientes.CODIGO CODIGOCLIENTE,         Clientes.DIRECCION DIRECCIONCLIENTE, "
                       "Clientes.NOMBRE NOMBRECLIENTE,         Clientes.NIF NIFCLIENTE, "
                       "Clientes.CODIGOPOSTAL CODIGOPOSTALCLIENTE, Clientes.LOCALIDAD LOCALIDADCLIENTE, "
                       "Clientes.PROVINCIA PROVINCIACLIENTE "
                       "FROM DOCUMENTOSCOBRO Documentoscobro "
                       "LEFT JOIN SERIESFACTURAS Seriesfacturas_1 ON (Documentoscobro.SERIEFACTURA = "
                       "Seriesfacturas_1.IDSERIESFACTURAS) "
                       "LEFT JOIN SERIESFACTURAS Seriesfacturas_2 ON (Documentoscobro.SERIEFACTURA = "
                       "Seriesfacturas_2.IDSERIESFACTURAS) "
                       "INNER JOIN CLIENTES Clientes ON (Documentoscobro.CLIENTEORIGEN = Clientes.IDCLIENTES) "
                       "WHERE Documentoscobro.REMESA = :PARREMESA "
                       "ORDER BY Clientes.CODIGO, Documentoscobro.NUMERODOCUMENTO"));
    s.setParam(QStringLiteral("PARREMESA"), IdRemesa);
    s.open();
    const bool suscripcion = perfilSuscripcion();
    double suma = 0;
    int i = 0;
    auto texto = [&](const char *n) { return s.value(QLatin1String(n)).toString(); };
    while (s.fetch()) {
        const QDate vto = s.value(QStringLiteral("FECHAVTOREAL")).toDate();
        // A missing date gives an empty text, and year() of an invalid QDate is 0, so the record
        // is still filled.
        const QString fechaTexto = vto.isValid() ? vto.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        // Bank, branch, check digits and account number, in that order and as stored: nothing is
        // padded here.
        const QString cuenta = texto("CODIGOBANCOTENEDOR") + texto("CODIGOSUCURSALTENEDOR") + texto("DCBANCOTENEDOR") +
                               texto("NUMEROCUENTABANCOTENEDOR");
        const double imp = s.value(QStringLiteral("IMPORTEDOCUMENTO")).toDouble();
        QString nif = texto("NIFCLIENTE");
        // For the subscription profile the tax id gives way to the first 12 characters of the
        // text, where textoSuscripcion puts the contract code.
        if (suscripcion) nif = texto("OBSERVACIONES").left(12);
        // QString::number writes a decimal point whatever the user's locale: 60.5 goes as "60.50".
        Remesa.RellenarIndividual(i, NormaRemesa, texto("CODIGODOCUMENTO"), texto("NUMERODOCUMENTO"), fechaTexto,
                                  vto.year(), QString::number(imp, 'f', 2), cuenta, texto("CODIGOCLIENTE"),
                                  texto("NOMBRECLIENTE"), nif, texto("DIRECCIONCLIENTE"), texto("LOCALIDADCLIENTE"),
                                  texto("CODIGOPOSTALCLIENTE"), texto("PROVINCIACLIENTE"), texto("OBSERVACIONES"));
        suma += imp;
        ++i;
    }
    s.close();
    return suma;
}

// The order of the steps matters: the remittance row gives the id its documents need, the count of
// documents sizes the writer, the records must exist before they are filled, and the totals are
// settled before the file is generated.
bool GenerarRemesaConDatos(const TDatosPresentadorRemesa &Datos) {
    fb::Transaction &tr = transaccion();
    // Whatever ends the generation early takes back all it wrote.
    struct Deshacer {
        fb::Transaction &tr;
        // Runs on each way out, after the message of a failure has been shown; a committed
        // transaction is no longer active and is left alone. An exception that left a destructor
        // would end the program, hence the catch of everything.
        ~Deshacer() {
            try {
                if (tr.isActive()) tr.rollback();
            } catch (...) {
                // Whatever ended the generation is told by it; a lost connection takes the transaction along.
            }
        }
    } deshacer{tr};

    const int norma = NormaRemesaDe(Datos);
    // Follows TipoFormato alone, so it can be B even when norma is 2.
    const QChar formato = Datos.TipoFormato == 1 ? QLatin1Char('B') : QLatin1Char('E');
    QString presentador = textoCampoEmpresa("RAZONSOCIAL");
    if (presentador.isEmpty()) presentador = textoCampoEmpresa("NOMBRE");
    QString fichero;

    try {
        // Work still pending on this transaction from before is discarded, so that the commit
        // below stores nothing but the remittance.
        if (tr.isActive()) tr.rollback();
        tr.start();

        const int id = InsertarRemesa(Datos.IdBancoSeleccionado, Datos.IdCarteraSeleccionada);
        if (id == 0) return false;

        double total = GenerarDocumentosCobro(id, Datos.AplicarImporteFijo, Datos.PorcentajeIva, Datos.ImporteFijo);
        const int n = ContarDocumentosRemesa(id);

        TqvRemesas remesa(QCoreApplication::instance(), norma, n, 1, Datos.Sufijo, Datos.FechaSoporte, Datos.FechaCargo,
                          Datos.CodigoIne, formato, Datos.Fichero, presentador);
        remesa.LlamadaModulo = true;
        // Asked of the writer and not taken from Datos, so that the removal after a failed commit
        // goes to the name the writer holds.
        fichero = remesa.Fichero();
        remesa.AsignarNIF(textoCampoEmpresa("NIF"));

        fb::Statement cuenta(base(), &tr);
        cuenta.prepare(
            QStringLiteral("SELECT CODIGOBANCO, CODIGOSUCURSAL, DC, NUMEROCUENTA FROM BANCOS "
                           "WHERE IDBANCOS = :IDBANCOS"));
        cuenta.setParam(QStringLiteral("IDBANCOS"), Datos.IdBancoSeleccionado);
        cuenta.open();
        // Stand for the parts the bank row does not give, one by one: a row with only DC null
        // keeps its other three values and takes "**". Without a row, all four stay.
        QString partes[4] = {QStringLiteral("0000"), QStringLiteral("0000"), QStringLiteral("**"),
                             QStringLiteral("0000000000")};
        if (cuenta.fetch())
            for (int i = 0; i < 4; ++i)
                if (!cuenta.isNull(i)) partes[i] = cuenta.value(i).toString();
        cuenta.close();
        remesa.AsignarCuenta(partes[0], partes[1], partes[2], partes[3]);

        remesa.CalcularTotales(1, total, n);
        // Creates the n records before EscribirIndividualesRemesa fills them by index.
        remesa.CrearIndividuales(norma, n, 1);
        const double suma = EscribirIndividualesRemesa(norma, id, remesa);

        const double t = redondeoTotal(total), s = redondeoTotal(suma);
        const QString blancos(35, QLatin1Char(' '));
        // Compared as whole cents, so that the tiny errors of adding doubles do not count as a
        // difference: 0.1 + 0.2 becomes 0.30 and then 30, the same as a stored 0.30.
        if (std::llround(t * 100) != std::llround(s * 100)) {
            const QString texto = QStringLiteral("El número de domiciliaciones es     ") + QString::number(n) + kCrLf +
                                  QStringLiteral("El total sumatorio de las lineas es ..") + importe(s) + kCrLf +
                                  QStringLiteral("El total Remesa es de ................  ") + importe(t) + kCrLf +
                                  QStringLiteral("La diferencia es .............  ") + importe(suma - total) + kCrLf +
                                  blancos + kCrLf + QStringLiteral("Hay diferencia, ¿Reajusto el total?");
            // Either answer goes on to the file: "Reajustar" gives the writer the sum of the lines
            // as its total, "No Tocar" leaves the total it already has.
            if (ConfirmarProcesoBotones(QStringLiteral("Aviso"), texto, QStringLiteral("Reajustar"),
                                        QStringLiteral("No Tocar"), 0)) {
                total = s;
                remesa.CalcularTotales(1, total, n);
            }
        } else {
            MostrarAviso(blancos + kCrLf + blancos + kCrLf + QStringLiteral("El número de domiciliaciones es    ") +
                         QString::number(n) + kCrLf + QStringLiteral("El total sumatorio de las lineas es .. ") +
                         importe(s) + kCrLf + QStringLiteral("El total Remesa es de ................  ") + importe(t) +
                         kCrLf + QStringLiteral("La diferencia es .....................  ") + importe(s - t) + kCrLf +
                         blancos + kCrLf + QStringLiteral("La Remesa es correcta          "));
        }

        // Generated while the rows can still be rolled back, so an exception here leaves no
        // remittance in the database.
        remesa.GenerarFichero();
        try {
            tr.commit();
        } catch (...) {
            // The rows are not there: the file must not be either.
            QFile::remove(fichero);
            // Passed on so that the handler below shows it and the function answers false.
            throw;
        }
    } catch (const ERemesaInterrumpida &) {
        return false;
    } catch (const std::exception &e) {
        MostrarMensaje(QStringLiteral("Error al generar la remesa"),
                       QStringLiteral("La Remesa no fue generada. Error : ") + QString::fromStdString(e.what()));
        return false;
    }
    MostrarMensaje(QStringLiteral("  Terminado"), QStringLiteral("La Remesa fue generada. ¡¡ Proceso Terminado !!"));
    return true;
}
