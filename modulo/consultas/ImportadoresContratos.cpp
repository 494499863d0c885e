/*
 * Turns the records of two text exports into database rows: contracts with their header, period,
 * concept lines and shipping address, and due dates attached to a period. Each constructor
 * declares the fields in file order, and the position constants used with Valor rely on that
 * order. A contract record passes through a fixed chain of steps that share one TRegistroContrato,
 * inside a unit of work opened, confirmed or undone through D. The two importers meet at the key
 * "series number year": the contract side notes it with AnotarClave and the due date side looks it
 * up with BuscarClave, so contracts have to be imported first.
 */
#include "modulo/consultas/ImportadoresContratos.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ModuloTraspasos.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include <stdexcept>

namespace {
// Runs the pending Qt events so that the application can react during a long import. Without an
// application object it does nothing.
void DejarPasarMensajes() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The text travels as UTF-8 inside a std::runtime_error. Being noreturn lets a caller go on as if
// its check had passed, as Real does when it dereferences its optional.
[[noreturn]] void Fallar(const QString &Mensaje) { throw std::runtime_error(Mensaje.toStdString()); }

// Called in a handler: a lost connection or a full disk is no fault of the
// record, and goes on as it is to end the whole import, instead of becoming the
// record's message.
void RelanzarBaseNoDisponible() {
    // The bare throw keeps the exception's own type, which Fallar would flatten into a
    // runtime_error. It works only while an exception is being handled, and it has to come before
    // the handler builds its message.
    if (fb::stopsEveryRun(std::current_exception())) throw;
}

// Commits the session's default transaction, as leaving either importer does.
void ConfirmarTransaccionSesion(TDatosTraspasos &D) noexcept {
    // Both destructors run this, and an exception leaving a noexcept function would end the
    // program, so everything is caught here. The session may be null and its transaction may be
    // idle; in both cases there is nothing to commit.
    try {
        if (D.Sesion() && D.Sesion()->IBTransaccion.isActive()) D.Sesion()->IBTransaccion.commit();
    } catch (...) {
        // Nothing of the import lives in that transaction; its commit failing
        // must not hide how the import went.
    }
}

// The look-ups give 0 for "not found"; a column that refers to another table needs NULL in that
// case, not 0.
QVariant IdONulo(int Id) { return Id != 0 ? QVariant(Id) : QVariant(); }

// Layout of "XCONTRAT.TXT".
enum : int {
    // These positions must match the order of the AgregarCampo calls in the constructor. A field
    // added in the middle moves every later constant.
    kSerie = 0,
    kNumero = 1,
    kAnio = 2,
    kCodCliente = 3,
    kNombreCliente = 4,
    kFechaFirma = 5,
    kFechaInicio = 6,
    kFechaFinal = 7,
    kNumRecibos = 8,
    kTextoGlobal = 9,
    kDetalleSN = 10,
    // Nine groups of three fields (code, name, price) start here: 11 + 9 * 3 = 38, which is
    // kCodBanco.
    kPrimeraLinea = 11,
    kCodBanco = 38,
    kFechaCancel = 39,
    kMotivoCancel = 40,
    kPrecioAnual = 41,
    kObservaciones = 42,
    kCodArticuloPrin = 43,
    kFormaEnvio = 44,
    kTextoPeriodoMensual = 45,
    kDiscosCD = 46,
    kCodFormaPago = 47
};
// Changing this count also moves the positions from kCodBanco onwards.
constexpr int kLineas = 9;
// Layout of "XLCONTRA.TXT".
enum : int { kVtoSerie = 0, kVtoNumero = 1, kVtoAnio = 2, kFechaVto = 3, kImporteVto = 4, kImporteCobrado = 5 };
}  // namespace

namespace traspaso {
// Blanks around the number are accepted. An empty text, a decimal such as "12,0" or a value beyond
// the range of int raises, and the message quotes the text as it came.
int Entero(const QString &Texto) {
    bool ok = false;
    const int v = Texto.trimmed().toInt(&ok);
    if (!ok) Fallar(QStringLiteral("'%1' no es un valor entero válido").arg(Texto));
    return v;
}

// Gives an empty optional instead of raising, so that the caller decides whether an unreadable
// amount is an error: Real raises, while the collected amount of a due date does not.
std::optional<double> LeerReal(const QString &Texto) {
    // The older product writes its amounts with the decimal comma and no
    // thousands separator: a dot there is no decimal point and no thousands
    // mark the file could be trusted with ("12.500" may mean either).
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:,(\\d*))?$"));
    const auto m = re.match(Texto.trimmed());
    // Every part of the pattern is optional, so "", "-" and "," match it too; without a digit on
    // either side of the comma there is no number.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return std::nullopt;
    bool ok = false;
    const double v = (m.captured(1) + (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2)) +
                      QLatin1Char('.') + (m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3)))
                         .toDouble(&ok);
    // A run of digits too long for a double matches the pattern but overflows, and is refused
    // here.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The strict form of LeerReal: "12,5" gives 12.5, while "12.500" and an empty text raise.
double Real(const QString &Texto) {
    const auto v = LeerReal(Texto);
    if (!v)
        Fallar(QStringLiteral("'%1' no es un valor real válido (se escribe con coma decimal y sin separador de "
                              "miles)")
                   .arg(Texto));
    return *v;
}

// CerosEsNulo lets "00/00/0000" stand for no date, as the signing and cancellation dates may have.
// Period and due dates pass false, so there the zeros go on to the parser like other text. The
// result is the day at midnight.
QVariant Fecha(const QString &Texto, bool CerosEsNulo) {
    if (CerosEsNulo && Texto.trimmed() == QLatin1String("00/00/0000")) return QVariant();
    const auto d = sys::parseSpanishDate(Texto.trimmed());
    if (!d) Fallar(QStringLiteral("'%1' no es una fecha válida").arg(Texto));
    return QDateTime(*d, QTime(0, 0));
}
}  // namespace traspaso

using traspaso::Entero;
using traspaso::Fecha;
using traspaso::Real;

// ---------------------------------------------------------------- contracts

TImportadorContratos::TImportadorContratos(TDatosTraspasos &Datos) : D(Datos) {
    // The order of this table, of the line loop and of the second table defines the positions 0 to
    // 47 that the constants above name.
    const struct {
        const char *nombre;
        int tipo;
    } campos[] = {{"SERIE", 3},         {"NUMERO", 3},      {"ANIO", 1},        {"CODCLIENTE", 3},
                  {"NOMBRECLIENTE", 3}, {"FECHAFIRMA", 4},  {"FECHAINICIO", 4}, {"FECHAFINAL", 4},
                  {"NUMRECIBOS", 1},    {"TEXTOGLOBAL", 3}, {"DETALLESN", 3}};
    for (const auto &c : campos) AgregarCampo(QString::fromLatin1(c.nombre), c.tipo, 1);
    // Line n takes positions 11 + 3 * (n - 1) and the two after it: 11 to 13 for the first line,
    // 35 to 37 for the ninth. InsertarLineas computes the same base.
    for (int n = 1; n <= kLineas; ++n) {
        AgregarCampo(QStringLiteral("CODLINEA%1").arg(n), 3, 1);
        AgregarCampo(QStringLiteral("NOMBRELINEA%1").arg(n), 3, 1);
        AgregarCampo(QStringLiteral("PRECIOLINEA%1").arg(n), 2, 1);
    }
    const struct {
        const char *nombre;
        int tipo;
    } resto[] = {{"CODBANCO", 3},      {"FECHACANCEL", 4},     {"MOTIVOCANCEL", 3}, {"PRECIOANUAL", 2},
                 {"OBSERVACIONES", 3}, {"CODARTICULOPRIN", 3}, {"FORMAENVIO", 3},   {"TEXTOPERIODOMENSUAL", 3},
                 {"DISCOSCD", 3},      {"CODFORMAPAGO", 3}};
    for (const auto &c : resto) AgregarCampo(QString::fromLatin1(c.nombre), c.tipo, 1);
}

TImportadorContratos::~TImportadorContratos() { ConfirmarTransaccionSesion(D); }

void TImportadorContratos::ImportarRegistro() {
    // Events are handled before IniciarRegistro, so that these calls do not run other code between
    // the writes of one record.
    DejarPasarMensajes();
    DejarPasarMensajes();
    // The record is stored whole or not at all: whatever it wrote before
    // failing (an old contract deleted for overwriting, a period key cleared,
    // a header, a period, some lines) is given back.
    D.IniciarRegistro();
    try {
        ImportarContrato();
    } catch (...) {
        // The error is held before undoing, so that what reaches the caller is the record's own
        // failure with its type, and not whatever state the undo leaves.
        const std::exception_ptr error = std::current_exception();
        D.DeshacerRegistro();
        std::rethrow_exception(error);
    }
    // A record with a line or an address left out also gets here, since those failures are logged
    // and not thrown.
    D.ConfirmarRegistro();
}

// What every step of one contract record shares.
struct TImportadorContratos::TRegistroContrato {
    // Series, number, year, customer code and customer name, as the texts of the file.
    QString S, N, A, C, X;
    QString cabeceraMensaje;
    // Taken once, so that all the rows written for the record carry the same creation time.
    QDateTime ahora;
    QVariant usuario;
    int idCliente = 0;
    // The customer's own payment form and portfolio, used when the record's payment form is not
    // found.
    QVariant formaPagoCliente, carteraCliente;
    // The code the contract is stored under; it differs from N when that number was taken and
    // overwriting is off.
    QString codigo;
    // 0 until InsertarCabecera has stored the header; the period refers to it.
    int idCabecera = 0;
    QString clave;
    int idFicha = 0;
};

// The look-ups the period takes its values from.
struct TImportadorContratos::TDatosPeriodo {
    // In these ids 0 means that the code was not found, and InsertarFicha then chooses a
    // substitute.
    int idSerie = 0;
    int idFormaPago = 0;
    QVariant carteraFormaPago;
    int idFormaDistribucion = 0;
    int idArticuloPrincipal = 0;
    // Defaults of the contract type, all null when the type has no row.
    QVariant tipoSerie, tipoArticulo, tipoAlmacen, tipoReferencia, tipoTotalPorVencimientos;
};

// The order matters: the code must be settled before the header is stored, the header's id is
// needed by the period, and the period's id by the lines and the address. The key is released just
// before the new period takes it.
void TImportadorContratos::ImportarContrato() {
    TRegistroContrato R = LeerRegistro();
    BuscarCliente(R);
    ElegirCodigo(R);
    InsertarCabecera(R);
    const TDatosPeriodo P = BuscarDatosPeriodo();
    LiberarClave(R);
    InsertarFicha(R, P);
    InsertarLineas(R, P);
    InsertarEnvio(R, P);
}

TImportadorContratos::TRegistroContrato TImportadorContratos::LeerRegistro() const {
    TRegistroContrato R;
    R.S = Valor(kSerie);
    R.N = Valor(kNumero);
    R.A = Valor(kAnio);
    R.C = Valor(kCodCliente);
    R.X = Valor(kNombreCliente);
    // Prefix of the messages about this record, so that the log identifies the contract whichever
    // step fails.
    R.cabeceraMensaje = QStringLiteral("Error en el traspaso de Contratos. Codigo: ") + R.S + QStringLiteral(" ") +
                        R.N + QStringLiteral(" / ") + QStringLiteral("Nombre: ") + R.X;
    // Every value the record needs, so that a short record fails before anything is written.
    Valor(kCodFormaPago);

    R.ahora = QDateTime::currentDateTime();
    R.usuario = UsuarioActivo;
    return R;
}

// Customer: only the part of the code before its first dot.
void TImportadorContratos::BuscarCliente(TRegistroContrato &R) {
    // "1234.5" looks up "1234"; a code without a dot is used whole.
    const QString codigoCliente = R.C.section(QLatin1Char('.'), 0, 0);
    D.Ejecutar(D.IBSQLBUSCARCLIENTE, {{"PARCODIGO", codigoCliente}});
    R.idCliente = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARCLIENTE);
    if (R.idCliente == 0)
        Fallar(R.cabeceraMensaje + QStringLiteral(" El Cliente: ") + R.C + QStringLiteral(" ") + R.X +
               QStringLiteral(" No Existe."));
    // Read now, while the statement still stands on this customer's row.
    R.formaPagoCliente = D.IBSQLBUSCARCLIENTE.value(QStringLiteral("FORMAPAGO"));
    R.carteraCliente = D.IBSQLBUSCARCLIENTE.value(QStringLiteral("CARTERA"));
}

// Contract code: the old one is overwritten, or the first free code of the number and a digit.
void TImportadorContratos::ElegirCodigo(TRegistroContrato &R) {
    // The plain number is preferred, and it also stays when the existing contract is overwritten.
    R.codigo = R.N;
    D.Ejecutar(D.IBSQLBUSCARCABECERA, {{"PARCODIGO", R.N}, {"PARTIPO", D.IdTipoContado}});
    const int idExistente = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARCABECERA);
    if (idExistente == 0) return;
    if (D.Sobreescribir) {
        // Keys noted earlier may belong to periods of the contract just deleted, so they are
        // forgotten before LiberarClave looks one up.
        D.Ejecutar(D.IBSQLBORRARCONTRATO, {{"PARID", idExistente}});
        D.OlvidarClaves();
        return;
    }
    R.codigo.clear();
    // For number "125" the candidates are "1250" to "1259" and then "12510" to "12519". The loop
    // stops at the first one that finds no contract; if all twenty are taken the record fails.
    for (int i = 0; i < 20 && R.codigo.isEmpty(); ++i) {
        const QString candidato = R.N + QString::number(i);
        D.Ejecutar(D.IBSQLBUSCARCABECERA, {{"PARCODIGO", candidato}, {"PARTIPO", D.IdTipoContado}});
        if (TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARCABECERA) == 0) R.codigo = candidato;
    }
    if (R.codigo.isEmpty())
        Fallar(R.cabeceraMensaje + QStringLiteral(" Ya existe muchas veces debería de sobreescribir datos."));
}

void TImportadorContratos::InsertarCabecera(TRegistroContrato &R) {
    try {
        // The dates are converted inside the try, so that a bad one is reported with the
        // contract's prefix and before the insert runs.
        const QVariant fechaFirma = Fecha(Valor(kFechaFirma), true);
        const QVariant fechaCancel = Fecha(Valor(kFechaCancel), true);
        D.Ejecutar(D.IBSQLINSERTARCABECERA,
                   {{"CODIGO", R.codigo},
                    {"IDCONTRATOSTIPOS", D.IdTipoContado},
                    {"IDCLIENTE", R.idCliente},
                    {"NOMBRE", R.X + QStringLiteral(" / ") + R.C + QStringLiteral(" / ") + R.N},
                    {"FECHAFIRMA", fechaFirma},
                    {"FECHACANCELACION", fechaCancel},
                    {"OBSERVACIONES", Valor(kObservaciones)},
                    {"FECHAALTA", R.ahora},
                    {"USUARIOALTA", R.usuario},
                    {"CANCELADO", 0},
                    {"BORRADO", 0},
                    {"FECHAMODIFICACION", QVariant()},
                    {"USUARIOMODIFICACION", QVariant()}});
        // The new id is read from the insert statement itself. Without it the period could not be
        // tied to its header, so 0 counts as a failure.
        R.idCabecera = TDatosTraspasos::IdEncontrado(D.IBSQLINSERTARCABECERA);
        if (R.idCabecera == 0) Fallar(QStringLiteral("No se encuentra la cabecera insertada"));
    } catch (...) {
        RelanzarBaseNoDisponible();
        Fallar(R.cabeceraMensaje + QStringLiteral(". Error: ") + ui::exceptionText(std::current_exception()));
    }
}

// A code that finds nothing is no error here: its id stays 0, and the steps that store the period
// and the address decide what replaces it.
TImportadorContratos::TDatosPeriodo TImportadorContratos::BuscarDatosPeriodo() {
    TDatosPeriodo P;
    D.Ejecutar(D.IBSQLBUSCARSERIE, {{"PARCODIGO", Valor(kSerie)}});
    P.idSerie = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARSERIE);
    D.Ejecutar(D.IBSQLBUSCARFORMAPAGO, {{"PARCODIGO", Valor(kCodFormaPago)}});
    P.idFormaPago = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARFORMAPAGO);
    // A payment form that is found but has no portfolio leaves this null, and the customer's
    // portfolio does not replace it.
    P.carteraFormaPago = P.idFormaPago != 0 ? D.IBSQLBUSCARFORMAPAGO.value(QStringLiteral("CARTERA")) : QVariant();
    D.Ejecutar(D.IBSQLFORMADISTRIBUCION, {{"PARCODIGO", Valor(kFormaEnvio)}});
    P.idFormaDistribucion = TDatosTraspasos::IdEncontrado(D.IBSQLFORMADISTRIBUCION);
    D.Ejecutar(D.IBSQLBUSCARARTICULO, {{"PARCODIGO", Valor(kCodArticuloPrin)}});
    // Copied at once because InsertarLinea runs the same statement again for each line's article.
    P.idArticuloPrincipal = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARARTICULO);
    D.Ejecutar(D.IBSQLBUSCARTIPOCONTRATO, {{"PARID", D.IdTipoContado}});
    fb::Statement &tipo = D.IBSQLBUSCARTIPOCONTRATO;
    const bool hayTipo = TDatosTraspasos::IdEncontrado(tipo) != 0;
    // Reading a column makes sense only with a row under the statement; without the type's row the
    // default is null.
    auto delTipo = [&](const char *columna) { return hayTipo ? tipo.value(QString::fromLatin1(columna)) : QVariant(); };
    P.tipoSerie = delTipo("IDSERIEALBARAN");
    P.tipoArticulo = delTipo("IDARTICULOPRINCIPAL");
    P.tipoAlmacen = delTipo("IDALMACENFICHA");
    P.tipoReferencia = delTipo("REFERENCIAALBARAN");
    P.tipoTotalPorVencimientos = delTipo("TOTALPORVENCIMIENTOSN");
    return P;
}

// The key points to the newest period only.
void TImportadorContratos::LiberarClave(TRegistroContrato &R) {
    // Series "A", number "125" and year "2024" give "A 125 2024". The due date importer builds its
    // key the same way, so both must change together.
    R.clave = R.S + QStringLiteral(" ") + R.N + QStringLiteral(" ") + R.A;
    const int idClaveAnterior = D.BuscarClave(R.clave);
    if (idClaveAnterior != 0) {
        D.Ejecutar(D.IBSQLBORRARCLAVE, {{"PARID", idClaveAnterior}});
        // Noting 0 keeps the old period from being found under this key until InsertarFicha notes
        // the new one.
        D.AnotarClave(R.clave, 0);
    }
}

void TImportadorContratos::InsertarFicha(TRegistroContrato &R, const TDatosPeriodo &P) {
    try {
        // Only 1, 2, 3, 4 and 6 are taken from the file; anything else, such as "5" or an empty
        // text, becomes 12, as does "12" itself.
        int recibos = 12;
        bool esEntero = false;
        const int r = Valor(kNumRecibos).trimmed().toInt(&esEntero);
        if (esEntero && (r == 1 || r == 2 || r == 3 || r == 4 || r == 6)) recibos = r;
        const QString detalle = Valor(kDetalleSN);
        // A series or main article that was not found falls back to the contract type's. Payment
        // form and portfolio come as a pair from one source: both from the record's form when it
        // was found, otherwise both from the customer. Year, dates and total are converted while
        // the parameters are built, so a bad value raises before the insert runs.
        D.Ejecutar(
            D.IBSQLINSERTARFICHA,
            {{"IDCONTRATOSCABECERA", R.idCabecera},
             {"CLAVETRASCOBOL", R.clave},
             {"ANIO", Entero(R.A)},
             {"FECHAINICIO", Fecha(Valor(kFechaInicio), false)},
             {"FECHAFIN", Fecha(Valor(kFechaFinal), false)},
             {"DETALLARALBARANSN", (detalle == QLatin1String("S") || detalle == QLatin1String("s")) ? 1 : 0},
             {"TIPOVENCIMIENTOS", recibos},
             {"TOTALALBARAN", Real(Valor(kPrecioAnual))},
             {"TEXTOFACTURA", Valor(kTextoGlobal)},
             {"OBSERVACIONES", Valor(kObservaciones)},
             {"IDSERIE", P.idSerie != 0 ? QVariant(P.idSerie) : P.tipoSerie},
             {"IDARTICULOPRINCIPAL", P.idArticuloPrincipal != 0 ? QVariant(P.idArticuloPrincipal) : P.tipoArticulo},
             {"IDFORMAPAGO", P.idFormaPago != 0 ? QVariant(P.idFormaPago) : R.formaPagoCliente},
             {"IDCARTERA", P.idFormaPago != 0 ? P.carteraFormaPago : R.carteraCliente},
             {"IDALMACENFICHA", P.tipoAlmacen},
             {"REFERENCIAALBARAN", P.tipoReferencia},
             {"TOTALPORVENCIMIENTOSN", P.tipoTotalPorVencimientos},
             {"FECHAALTA", R.ahora},
             {"USUARIOALTA", R.usuario}});
        R.idFicha = TDatosTraspasos::IdEncontrado(D.IBSQLINSERTARFICHA);
        if (R.idFicha == 0) Fallar(QStringLiteral("No se encuentra la ficha insertada"));
        // Noted only once the period exists; this is what lets the due dates find it by key.
        D.AnotarClave(R.clave, R.idFicha);
    } catch (...) {
        RelanzarBaseNoDisponible();
        Fallar(R.cabeceraMensaje + QStringLiteral(". Fallo al insertar la ficha") + QStringLiteral(". Error: ") +
               ui::exceptionText(std::current_exception()));
    }
}

// Concept lines: a slot with a code makes a line.
void TImportadorContratos::InsertarLineas(const TRegistroContrato &R, const TDatosPeriodo &P) {
    // Counts filled slots, not positions: with slots 1 and 3 filled, the stored lines are numbered
    // 1 and 2.
    int numeroLinea = 1;
    for (int n = 1; n <= kLineas; ++n) {
        const int base = kPrimeraLinea + 3 * (n - 1);
        const QString codigoLinea = Valor(base);
        // Without a code, the name and price of the slot are ignored.
        if (codigoLinea.isEmpty()) continue;
        InsertarLinea(R, P, base, numeroLinea++);
    }
}

// A failure here costs only this line: it is logged and the method returns normally. Its number is
// already spent, so the next line does not reuse it.
void TImportadorContratos::InsertarLinea(const TRegistroContrato &R, const TDatosPeriodo &P, int Base, int Numero) {
    const QString codigoLinea = Valor(Base);
    try {
        const QString textoPrecio = Valor(Base + 2);
        // An empty price counts as 0, but a text that is no number raises and drops the line.
        const double precio = textoPrecio.isEmpty() ? 0.0 : Real(textoPrecio);
        D.Ejecutar(D.IBSQLBUSCARARTICULO, {{"PARCODIGO", codigoLinea}});
        const int idArticulo = TDatosTraspasos::IdEncontrado(D.IBSQLBUSCARARTICULO);
        // An unknown article is replaced by the contract type's, while the name still comes from
        // the file. The quantity is fixed at 1, so price and line amount are equal.
        D.Ejecutar(D.IBSQLINSERTARCONCEPTO, {{"IDCONTRATOSFICHA", R.idFicha},
                                             {"ANIO", Entero(R.A)},
                                             {"NUMEROLINEA", Numero},
                                             {"IDARTICULO", idArticulo != 0 ? QVariant(idArticulo) : P.tipoArticulo},
                                             {"NOMBREARTICULO", Valor(Base + 1)},
                                             {"CANTIDAD", 1},
                                             {"PRECIO", precio},
                                             {"IMPORTELINEA", precio},
                                             {"IDALMACENLINEA", P.tipoAlmacen},
                                             {"FECHAALTA", R.ahora},
                                             {"USUARIOALTA", R.usuario}});
    } catch (...) {
        RelanzarBaseNoDisponible();
        // The line is left out and the contract stays: the log tells which and why.
        Anotar(R.cabeceraMensaje +
               QStringLiteral(". Fallo al insertar la línea %1 (%2), que no se traspasa").arg(Numero).arg(codigoLinea) +
               QStringLiteral(". Error: ") + ui::exceptionText(std::current_exception()));
    }
}

// Shipping address: the customer's first shipping address by name, else the customer's own.
void TImportadorContratos::InsertarEnvio(const TRegistroContrato &R, const TDatosPeriodo &P) {
    try {
        D.Ejecutar(D.IBSQLBUSCARDATOSCLIENTES, {{"PARID", R.idCliente}});
        fb::Statement &dc = D.IBSQLBUSCARDATOSCLIENTES;
        if (TDatosTraspasos::IdEncontrado(dc) == 0) Fallar(QStringLiteral("No se encuentran los datos del cliente"));
        // Decided once for the whole address, so that street, town and the other parts come all
        // from the shipping address or all from the customer, never mixed. The name and tax number
        // are the customer's in both cases.
        const bool conDireccion = !dc.value(QStringLiteral("IDDIRECCIONESENVIO")).isNull();
        auto dato = [&](const char *envio, const char *cliente) {
            return dc.value(QString::fromLatin1(conDireccion ? envio : cliente));
        };
        D.Ejecutar(D.IBSQLINSERTARENVIO, {{"IDCONTRATOSFICHA", R.idFicha},
                                          // The address belongs to its period's year, as the labels' "Periodo" shows.
                                          {"ANIO", Entero(R.A)},
                                          {"IDCLIENTE", R.idCliente},
                                          {"ORDEN", 1},
                                          {"APLICARVACACIONESSN", 0},
                                          {"IDFORMADISTRIBUCION", IdONulo(P.idFormaDistribucion)},
                                          {"NOMBREDIRECCION", dc.value(QStringLiteral("NOMBRECLIENTE"))},
                                          {"NIFDIRECCION", dc.value(QStringLiteral("NIFCLIENTE"))},
                                          {"DIRECCIONNORMAL", dato("DIRECCION", "DIRECCIONCLIENTE")},
                                          {"LOCALIDADNORMAL", dato("LOCALIDAD", "LOCALIDADCLIENTE")},
                                          {"CODIGOPOSTALNORMAL", dato("CODIGOPOSTAL", "CODIGOPOSTALCLIENTE")},
                                          {"PROVINCIANORMAL", dato("PROVINCIA", "PROVINCIACLIENTE")},
                                          {"PAISNORMAL", dato("PAIS", "PAISCLIENTE")},
                                          {"TELEFONONORMAL", dato("TELEFONO1", "TELEFONOCLIENTE")},
                                          {"OBSERVACIONES", QVariant()},
                                          {"EMAILNORMAL", QVariant()},
                                          {"FECHAALTA", R.ahora},
                                          {"USUARIOALTA", R.usuario}});
    } catch (...) {
        RelanzarBaseNoDisponible();
        // The contract stays without its address: the log tells why.
        Anotar(R.cabeceraMensaje + QStringLiteral(". Fallo al insertar la dirección de envío, que no se traspasa") +
               QStringLiteral(". Error: ") + ui::exceptionText(std::current_exception()));
    }
}

// ---------------------------------------------------------------- due dates

TImportadorVencimientos::TImportadorVencimientos(TDatosTraspasos &Datos) : D(Datos) {
    // Same order as the kVto constants, starting at 0.
    const struct {
        const char *nombre;
        int tipo;
    } campos[] = {{"SERIE", 3}, {"NUMERO", 3}, {"ANIO", 1}, {"FECHAVTO", 4}, {"IMPORTEVTO", 2}, {"IMPORTECOBRADO", 2}};
    for (const auto &c : campos) AgregarCampo(QString::fromLatin1(c.nombre), c.tipo, 1);
}

TImportadorVencimientos::~TImportadorVencimientos() { ConfirmarTransaccionSesion(D); }

void TImportadorVencimientos::ImportarRegistro() {
    DejarPasarMensajes();
    // Read before the try because the handler quotes all these texts in its message.
    const QString S = Valor(kVtoSerie);
    const QString N = Valor(kVtoNumero);
    const QString A = Valor(kVtoAnio);
    const QString fecha = Valor(kFechaVto);
    const QString importe = Valor(kImporteVto);
    const QString cobrado = Valor(kImporteCobrado);
    try {
        // Must equal, character by character, the key that LiberarClave builds; a different
        // spelling of the number or the year finds no period.
        const QString clave = S + QStringLiteral(" ") + N + QStringLiteral(" ") + A;
        const int idFicha = D.BuscarClave(clave);
        if (idFicha == 0) Fallar(QStringLiteral("Ningún periodo traspasado tiene la clave '%1'").arg(clave));
        // LeerReal is used because an unreadable collected amount only means not invoiced: "" and
        // "0,00" store 0 in FACTURADO, "15,5" stores 1. The due amount itself goes through Real
        // and must be valid.
        const auto importeCobrado = traspaso::LeerReal(cobrado);
        D.Ejecutar(D.IBSQLINSERTARVENCIMIENTO, {{"IDCONTRATOSFICHA", idFicha},
                                                {"ANIO", Entero(A)},
                                                {"FECHAVENCIMIENTO", Fecha(fecha, false)},
                                                {"IMPORTE", Real(importe)},
                                                {"FACTURADO", (importeCobrado && *importeCobrado != 0.0) ? 1 : 0},
                                                {"CONFIRMADO", 0},
                                                {"OBSERVACIONES", QStringLiteral("Traspasado desde Kelvo")},
                                                {"FECHAALTA", QDateTime::currentDateTime()},
                                                {"USUARIOALTA", UsuarioActivo}});
    } catch (...) {
        RelanzarBaseNoDisponible();
        // The message names the record and, last, why it was not stored.
        Fallar(QStringLiteral("Error en el traspaso de Vencimientos. Codigo: ") + S + QStringLiteral(" ") + N +
               QStringLiteral(" ") + A + QStringLiteral(". Fecha: ") + fecha + QStringLiteral(". Importe: ") + importe +
               QStringLiteral(". Importe Cobrado: ") + cobrado + QStringLiteral(". Error: ") +
               ui::exceptionText(std::current_exception()));
    }
}
