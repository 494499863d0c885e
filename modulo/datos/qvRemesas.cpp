/*
 * A remittance of receipts is turned into a text file of fixed-length records. The presenter's tax
 * number, account and totals are stored first; CrearIndividuales then makes the individual records
 * and RellenarIndividual fills them one at a time. Registros places the opening records 51 and 53
 * before that body and the total records 58 and 59 after it, and GenerarFichero encodes the lines,
 * writes them and drops the individual records. AsignarNIF has to come before CrearIndividuales,
 * which copies the presenter code into each record, and CalcularTotales before the lines are
 * assembled. Values that cannot be read or do not fit raise ERemesaError instead of being cut.
 */
#include "modulo/datos/qvRemesas.h"

#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/sistema/savefile.h"

#include <QFileInfo>
#include <QTextCodec>

#include <charconv>
#include <cmath>
#include <string_view>

namespace {
// A norm of 0 is also handled: it shares the second code 70 with kNormaBBV, but fills zone G of
// record 53 with ine_ where kNormaBBV fills zone F with its presenter code.
constexpr int kNormaBBV = 1;
constexpr int kNormaCSB19 = 2;

// Expects cents without sign; ImporteEnCentimos puts the minus in front itself.
QString textoImporte(long long centimos) {
    // Spanish form for the message: 1.234,56.
    QString entero = QString::number(centimos / 100);
    // Points go in from right to left so that an insertion does not shift the places still to
    // come: 1234567 becomes 1234.567 and then 1.234.567. Stopping above 0 keeps a point from
    // leading a number of three digits.
    for (int i = static_cast<int>(entero.size()) - 3; i > 0; i -= 3) entero.insert(i, QLatin1Char('.'));
    return QStringLiteral("%1,%2").arg(entero).arg(centimos % 100, 2, 10, QLatin1Char('0'));
}

// Digits zero-padded to Ancho, the sign taking the first place.
QString rellenarConCeros(const QString &digitos, bool negativo, int Ancho) {
    QString t = digitos.rightJustified(Ancho, QLatin1Char('0'));
    // The sign replaces a padding zero, so the width stays the same: 125 negative in 10 places
    // gives -000000125. Callers have already refused digits that would need that first place.
    if (negativo && Ancho > 0) t[0] = QLatin1Char('-');
    return t;
}

double leerImporte(const QString &Texto) {
    QString t = Texto.trimmed();
    // A comma marks the Spanish form, where points only group thousands and are dropped:
    // "1.234,56" reads as 1234.56. Without a comma a point is the decimal mark, so "1234.56" gives
    // the same value.
    if (t.contains(QLatin1Char(','))) t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw ERemesaError(QStringLiteral("El importe \"%1\" del recibo no es un número.").arg(Texto));
    return v;
}

// Whole cents of |Valor|, a half cent going to the even cent (0.125 gives 12,
// 0.135 gives 14). The half is judged on the shortest decimal text of the value,
// the amount as it was typed or computed, not on its binary approximation,
// which for 2.675 lies just below the half.
long long centimosAlPar(double Valor) {
    const double v = std::fabs(Valor);
    // The limit keeps the cents below 1e17, well inside a long long. A NaN would pass this
    // comparison, so the caller must have rejected it before.
    if (v >= 1e15)
        throw ERemesaError(QStringLiteral("El importe %1 no cabe en el fichero de remesa.").arg(Valor, 0, 'f', 2));
    char texto[64];
    // Fixed notation guarantees that the digit loops below do not meet an exponent. Without a
    // precision to_chars writes the shortest text that reads back as the same value.
    const auto [fin, ec] = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::fixed);
    if (ec != std::errc()) throw ERemesaError(QStringLiteral("El importe del recibo no es un número."));
    const std::string_view t(texto, static_cast<size_t>(fin - texto));
    const size_t punto = t.find('.');
    const std::string_view entero = t.substr(0, punto);
    const std::string_view fraccion = punto == std::string_view::npos ? std::string_view() : t.substr(punto + 1);
    long long centimos = 0;
    for (const char d : entero) centimos = centimos * 10 + (d - '0');
    // Missing decimals count as zeros: 12.5 gives 1250 and 7 gives 700.
    for (size_t i = 0; i < 2; ++i) centimos = centimos * 10 + (i < fraccion.size() ? fraccion[i] - '0' : 0);
    if (fraccion.size() <= 2) return centimos;
    const std::string_view resto = fraccion.substr(2);
    // From the third decimal on, a 5 followed by anything but zeros is more than half. So 2.6651
    // leaves "51" and goes up to 267, while 2.665 leaves "5", an exact half, and stays at the even
    // 266.
    const bool masDeMedio =
        resto[0] > '5' || (resto[0] == '5' && resto.find_first_not_of('0', 1) != std::string_view::npos);
    const bool medio = resto[0] == '5' && !masDeMedio;
    if (masDeMedio || (medio && centimos % 2 != 0)) ++centimos;
    return centimos;
}
}  // namespace

// 5 March 2024 gives 050324. An invalid date gives 000000, since QDate returns 0 for its parts.
QString FechaDDMMAA(const QDateTime &Fecha) {
    const QDate d = Fecha.date();
    return QStringLiteral("%1%2%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

// The sign uses one of the places: 42 in 6 places gives 000042, and -5 fits in 2 places but -50
// does not and throws.
QString NumeroConCeros(long long Valor, int Ancho) {
    const bool negativo = Valor < 0;
    const QString digitos = QString::number(Valor < 0 ? -Valor : Valor);
    // A count or a number cut to its last digits would be another number.
    if (digitos.size() > (negativo ? Ancho - 1 : Ancho))
        throw ERemesaError(QStringLiteral("El número %1%2 no cabe en %3 posiciones del fichero de remesa.")
                               .arg(negativo ? QStringLiteral("-") : QString(), digitos)
                               .arg(Ancho));
    return rellenarConCeros(digitos, negativo, Ancho);
}

QString ImporteEnCentimos(double Valor, int Ancho) {
    // This test has to precede centimosAlPar, which reads the digits of the value and cannot deal
    // with an infinity or a NaN.
    if (!std::isfinite(Valor)) throw ERemesaError(QStringLiteral("El importe del recibo no es un número."));
    const long long centimos = centimosAlPar(Valor);
    // The sign is judged after rounding, so -0.004, which rounds to no cents, is written as plain
    // zeros and not as a negative zero.
    const bool negativo = Valor < 0 && centimos != 0;
    // At least three digits are kept, one for the units and two for the cents, so 5 cents become
    // 005 and a width below three is refused for any amount.
    QString digitos = QString::number(centimos).rightJustified(3, QLatin1Char('0'));
    if (digitos.size() > (negativo ? Ancho - 1 : Ancho))
        throw ERemesaError(QStringLiteral("El importe %1%2 no cabe en las %3 posiciones del fichero de remesa.")
                               .arg(negativo ? QStringLiteral("-") : QString(), textoImporte(centimos))
                               .arg(Ancho));
    return rellenarConCeros(digitos, negativo, Ancho);
}

// Pads but does not cut: a text longer than Ancho comes back whole, unlike the leftJustified calls
// that pass true.
QString RellenarConBlancos(const QString &Valor, int Ancho) { return Valor.leftJustified(Ancho, QLatin1Char(' ')); }

// ---------------------------------------------------------------- TqvRemesas

TqvRemesas::TqvRemesas(QObject *Owner, int Norma, int TotalIndividuales, int TotalOpcionales, const QString &Sufijo,
                       const QDateTime &Soporte, const QDateTime &Cargo, const QString &CodigoINE, QChar Fmt,
                       const QString &NombreFichero, const QString &NombrePresentador)
    : QObject(Owner),
      NormaRemesa(Norma),
      NumeroTotalIndividuales(TotalIndividuales),
      NumeroTotalOpcionales(TotalOpcionales),
      FechaSoporte(Soporte),
      FechaCargo(Cargo),
      Formato(Fmt),
      sufijo_(Sufijo),
      ine_(CodigoINE),
      nombrePresentador_(NombrePresentador),
      fichero_(NombreFichero.isEmpty() ? QStringLiteral("c:\\Recibo00.dsk") : NombreFichero) {
    // Format B turns a norm of 0 into kNormaBBV, and this changes which zones of record 53 are
    // filled. A norm given explicitly is kept.
    if (Formato == QLatin1Char('B') && NormaRemesa == 0) NormaRemesa = kNormaBBV;
}

TqvRemesas::~TqvRemesas() = default;

void TqvRemesas::AsignarNIF(const QString &NIF) { nif_ = NIF.leftJustified(9, QLatin1Char(' '), true); }

void TqvRemesas::AsignarCuenta(const QString &Entidad, const QString &Oficina, const QString &DC,
                               const QString &Numero) {
    // One part that is too short discards the whole account, so pieces of a real account are not
    // mixed with filler. Longer parts are cut to their size.
    if (Entidad.size() < 4 || Oficina.size() < 4 || DC.size() < 2 || Numero.size() < 10) {
        entidad_ = QStringLiteral("0000");
        oficina_ = QStringLiteral("0000");
        dc_ = QStringLiteral("**");
        numero_ = QStringLiteral("0000000000");
        return;
    }
    entidad_ = Entidad.left(4);
    oficina_ = Oficina.left(4);
    dc_ = DC.left(2);
    numero_ = Numero.left(10);
}

QString TqvRemesas::CuentaCompleta() const { return entidad_ + oficina_ + dc_ + numero_; }

void TqvRemesas::CalcularTotales(int NumeroOrdenantes, double ImporteTotal, int NumeroIndividuales) {
    // The totals are stored as given and not added up from the individual records, so the caller
    // must keep them in step with what it fills.
    ordenantes_ = NumeroOrdenantes;
    total_ = ImporteTotal;
    totalIndividuales_ = NumeroIndividuales;
}

QString TqvRemesas::codigoPresentador() const {
    // Both parts are padded and cut, which makes the code exactly 12 characters, the size of
    // subzone B 1 to 12 in each record that carries it.
    return nif_.leftJustified(9, QLatin1Char(' '), true) + sufijo_.leftJustified(3, QLatin1Char(' '), true);
}

QString TqvRemesas::segundoCodigo() const {
    return NormaRemesa == kNormaCSB19 ? QStringLiteral("80") : QStringLiteral("70");
}

void TqvRemesas::CrearIndividuales(int Norma, int NumeroIndividuales, int OpcionalesPorIndividual) {
    individuales_.clear();
    // The norm is taken from the argument, while segundoCodigo reads NormaRemesa. The caller has
    // to pass the same one, or the body would carry a different second code from the opening and
    // total records.
    const bool csb19 = Norma == kNormaCSB19;
    for (int i = 0; i < NumeroIndividuales; ++i) {
        auto r = std::make_unique<TqvCabeceraIndividualObligatorio>();
        r->EscribirSubzona('A', 1, 2, QStringLiteral("56"));
        r->EscribirSubzona('A', 3, 2, csb19 ? QStringLiteral("80") : QStringLiteral("70"));
        r->EscribirSubzona('B', 1, 12, codigoPresentador());
        for (int j = 0; j < OpcionalesPorIndividual; ++j) {
            auto o = std::make_unique<TqvCabeceraOpcional>();
            o->EscribirSubzona('A', 1, 2, QStringLiteral("56"));
            // Optional records are numbered upwards from 71, or from 81 under kNormaCSB19, so
            // three of them get 71, 72 and 73. Past 99 NumeroConCeros throws.
            o->EscribirSubzona('A', 3, 2, NumeroConCeros((csb19 ? 81 : 71) + j, 2));
            o->EscribirSubzona('B', 1, 12, codigoPresentador());
            r->Opcionales.push_back(std::move(o));
        }
        individuales_.push_back(std::move(r));
    }
}

int TqvRemesas::RellenarIndividual(int i, int Norma, const QString &SerieDocumento, const QString &NumeroDocumento,
                                   const QString &FechaVencimiento, int AnioVencimiento, const QString &Importe,
                                   const QString &CuentaDeudor, const QString &CodigoCliente, const QString &Nombre,
                                   const QString &NIF, const QString &Direccion, const QString &Localidad,
                                   const QString &CodigoPostal, const QString &Provincia, const QString &Texto) {
    // The index counts from 0 and the record must have been made by CrearIndividuales. The method
    // returns 1 when it also filled an address record and 0 when it did not, so a caller can add
    // up the results.
    if (i < 0 || i >= NumeroIndividuales())
        throw ERemesaError(QStringLiteral("No existe el registro individual %1 de la remesa.").arg(i));
    TqvCabeceraIndividualObligatorio &r = *individuales_[static_cast<size_t>(i)];

    QString cuenta = CuentaDeudor;
    // These forms of a missing account are brought to twenty zeros, the one value tested further
    // down to decide whether the receipt needs an address record.
    if (cuenta.isEmpty() || cuenta == QLatin1String("0000000") || cuenta == QString(20, QLatin1Char(' ')))
        cuenta = QString(20, QLatin1Char('0'));
    const QString nif12 = RellenarConBlancos(NIF, 12);
    // The amount is read before the first zone is written, so an unreadable one leaves the record
    // as it was.
    const double importe = leerImporte(Importe);

    r.EscribirSubzona('B', 13, 12, nif12);
    r.AsignarZona('C', Nombre);
    r.AsignarZona('D', cuenta);
    // Ten places hold up to 99.999.999,99, or one digit less when the amount is negative; beyond
    // that an error is thrown.
    r.AsignarZona('E', ImporteEnCentimos(importe, 10));
    r.EscribirSubzona('F', 7, 10, RellenarConBlancos(CodigoCliente, 10));
    if (Norma != kNormaCSB19) {
        r.EscribirSubzona('F', 1, 6, RellenarConBlancos(QString::number(AnioVencimiento), 6));
        bool ok = false;
        const long long numero = NumeroDocumento.trimmed().toLongLong(&ok);
        const QString fecha10 = FechaVencimiento.left(10);
        // Series A, number 123 and 05/03/2024 give "FACTURA A/000123 FECHA 05/03/2024". A document
        // number that is not numeric is written as 000000, and one of more than six digits throws.
        r.EscribirSubzona(
            'G', 1, 40,
            RellenarConBlancos(QStringLiteral("FACTURA ") + SerieDocumento + QLatin1Char('/') +
                                   NumeroConCeros(ok ? numero : 0, 6) + QStringLiteral(" FECHA ") + fecha10,
                               40));
        // Padding to ten characters makes the fixed positions below exist even for a short or
        // empty date. The date must come as dd/mm/yyyy: 05/03/2024 gives 050324.
        const QString f = fecha10.leftJustified(10, QLatin1Char(' '));
        r.AsignarZona('H', QString(f[0]) + f[1] + f[3] + f[4] + f[8] + f[9]);
    }

    if (!r.Opcionales.empty()) {
        // Only the first optional record receives text: 40 characters in zone D and the next 40 in
        // zone E. Text beyond 80 characters is not used.
        TqvCabeceraOpcional &o = *r.Opcionales.front();
        o.EscribirSubzona('B', 13, 12, nif12);
        o.AsignarZona('D', Texto.left(40));
        if (Texto.size() > 40) o.AsignarZona('E', Texto.mid(40, 40));
    }

    // The address is cleared before the account is examined, so filling the same record again with
    // a real account does not leave an earlier address in the file. The flag is set again only
    // once the whole address has been written.
    r.DomicilioRelleno = false;
    r.Domicilio.InicializarZonas();
    if (cuenta != QString(20, QLatin1Char('0'))) return 0;
    TqvCabeceraNODomiciliados &d = r.Domicilio;
    d.EscribirSubzona('A', 1, 4, QStringLiteral("5676"));
    d.EscribirSubzona('B', 1, 12, codigoPresentador());
    d.EscribirSubzona('B', 13, 12, nif12);
    d.AsignarZona('C', Direccion);
    d.EscribirSubzona('D', 1, 35, RellenarConBlancos(Localidad, 35));
    d.EscribirSubzona('D', 36, 5, RellenarConBlancos(CodigoPostal, 5));
    d.EscribirSubzona('E', 1, 38, RellenarConBlancos(Provincia, 38));
    // The last two places of zone E take the first two characters of the postal code, so 28013
    // gives 28.
    d.EscribirSubzona('E', 39, 2, CodigoPostal.left(2));
    d.EscribirSubzona('F', 1, 6, FechaDDMMAA(FechaSoporte));
    r.DomicilioRelleno = true;
    return 1;
}

void TqvRemesas::rellenarFijos(int RegistrosOrdenante, int RegistrosFichero) {
    const QString codigo = codigoPresentador();
    const bool bbv = NormaRemesa == kNormaBBV;
    const QString bbvCodigo = RellenarConBlancos(CodigoPresentadorBBV, 11);

    // The four fixed records are blanked and filled anew on each call, so they follow the current
    // totals and account, and Registros can be called more than once.
    r51_.InicializarZonas();
    r51_.EscribirSubzona('A', 1, 2, QStringLiteral("51"));
    r51_.EscribirSubzona('A', 3, 2, segundoCodigo());
    r51_.EscribirSubzona('B', 1, 12, codigo);
    r51_.EscribirSubzona('B', 13, 6, FechaDDMMAA(FechaSoporte));
    r51_.EscribirSubzona('C', 1, 40, RellenarConBlancos(nombrePresentador_, 40));
    r51_.EscribirSubzona('E', 1, 4, entidad_);
    r51_.EscribirSubzona('E', 5, 4, oficina_);
    if (bbv) r51_.EscribirSubzona('F', 1, 11, bbvCodigo);

    r53_.InicializarZonas();
    r53_.EscribirSubzona('A', 1, 2, QStringLiteral("53"));
    r53_.EscribirSubzona('A', 3, 2, segundoCodigo());
    r53_.EscribirSubzona('B', 1, 12, codigo);
    r53_.EscribirSubzona('B', 13, 6, FechaDDMMAA(FechaSoporte));
    r53_.EscribirSubzona('B', 19, 6, FechaDDMMAA(FechaCargo));
    r53_.EscribirSubzona('C', 1, 40, RellenarConBlancos(nombrePresentador_, 40));
    r53_.EscribirSubzona('D', 1, 20, CuentaCompleta());
    r53_.EscribirSubzona('E', 9, 2, NormaRemesa == kNormaCSB19 ? QStringLiteral("01") : QStringLiteral("06"));
    if (bbv) r53_.EscribirSubzona('F', 1, 11, bbvCodigo);
    if (NormaRemesa == 0) r53_.EscribirSubzona('G', 3, 9, RellenarConBlancos(ine_, 9));

    r58_.InicializarZonas();
    r58_.EscribirSubzona('A', 1, 2, QStringLiteral("58"));
    r58_.EscribirSubzona('A', 3, 2, segundoCodigo());
    r58_.EscribirSubzona('B', 1, 12, codigo);
    r58_.EscribirSubzona('E', 1, 10, ImporteEnCentimos(total_, 10));
    r58_.EscribirSubzona('F', 1, 10, NumeroConCeros(totalIndividuales_, 10));
    // This record counts the lines of the ordering party's block, while record 59 below counts
    // those of the whole file.
    r58_.EscribirSubzona('F', 11, 10, NumeroConCeros(RegistrosOrdenante, 10));

    r59_.InicializarZonas();
    r59_.EscribirSubzona('A', 1, 2, QStringLiteral("59"));
    r59_.EscribirSubzona('A', 3, 2, segundoCodigo());
    r59_.EscribirSubzona('B', 1, 12, codigo);
    r59_.EscribirSubzona('D', 1, 4, NumeroConCeros(ordenantes_, 4));
    r59_.EscribirSubzona('E', 1, 10, ImporteEnCentimos(total_, 10));
    r59_.EscribirSubzona('F', 1, 10, NumeroConCeros(totalIndividuales_, 10));
    r59_.EscribirSubzona('F', 11, 10, NumeroConCeros(RegistrosFichero, 10));
}

QStringList TqvRemesas::Registros() {
    QStringList cuerpo;
    for (const auto &r : individuales_) {
        cuerpo << r->ObtenerRegistro();
        for (const auto &o : r->Opcionales) cuerpo << o->ObtenerRegistro();
        if (r->DomicilioRelleno) cuerpo << r->Domicilio.ObtenerRegistro();
    }
    // The counts depend on the finished body, so the fixed records are filled after it. The 2
    // added here are records 53 and 58, and the next 2 are 51 and 59. Three receipts with one
    // optional each and a single address make a body of 7, which gives 9 and 11.
    const int registrosOrdenante = static_cast<int>(cuerpo.size()) + 2;
    rellenarFijos(registrosOrdenante, registrosOrdenante + 2);
    QStringList lineas;
    lineas << r51_.ObtenerRegistro() << r53_.ObtenerRegistro() << cuerpo << r58_.ObtenerRegistro()
           << r59_.ObtenerRegistro();
    return lineas;
}

void TqvRemesas::GenerarFichero() {
    // The destructor empties the individual records on each way out, exceptions included. After a
    // failed attempt they must be created and filled again before another try.
    struct Liberar {
        std::vector<std::unique_ptr<TqvCabeceraIndividualObligatorio>> &v;
        ~Liberar() { v.clear(); }
    } liberar{individuales_};

    // Every record is assembled and encoded before the file is touched.
    const QStringList lineas = Registros();
    QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    if (!codec) throw ERemesaError(QStringLiteral("No está disponible el juego de caracteres Windows-1252."));
    QByteArray datos;
    for (const QString &l : lineas) {
        const QByteArray b = codec->fromUnicode(l);
        // The length is checked on the encoded bytes, which are what the file holds, and before
        // the line end is added, so kLongitudRegistroRemesa does not count the CR and LF.
        if (b.size() != kLongitudRegistroRemesa)
            throw ERemesaError(QStringLiteral("%1 no es una longitud valida de cabecera para %2")
                                   .arg(b.size())
                                   .arg(kLongitudRegistroRemesa));
        datos += b;
        datos += "\r\n";
    }

    // Asked before writing, because afterwards the file may exist in either case. It only chooses
    // the verb of the error message.
    const bool existia = QFileInfo::exists(fichero_);
    const sys::WriteResult escrito = sys::writeFileWhole(fichero_, datos);
    if (!escrito)
        throw ERemesaError(
            QStringLiteral("No se puede %1 el fichero de remesa %2: %3")
                .arg(existia ? QStringLiteral("escribir") : QStringLiteral("crear"), fichero_, escrito.reason));
}
