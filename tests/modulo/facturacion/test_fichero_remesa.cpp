// The remittance disk file: every record type at its positions, the field
// encodings and the failures that must leave no file.
#include "modulo/datos/qvRemesas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// One piece of text expected in the file. linea is a list index and counts records from 0, while
// posicion counts characters from 1, so esperadas subtracts one from the second and nothing from
// the first.
struct Campo {
    int linea;
    int posicion;  // from 1
    QString texto;
};

// The tax number given to AsignarNIF followed by the 000 given to the constructor: nine characters
// and three, which fill positions 5 to 16 of the records.
const QString kCodigo = QStringLiteral("B46123451000");
const QString kPresentador = QStringLiteral("MANTENIMIENTOS LEVANTE, S.L.");
// Its 52 characters do not fit one field of 40, so the optional record carries the first 40 at
// position 69 and the other 12, "e enero 2027", at position 109.
const QString kTexto1 = QStringLiteral("Contrato de mantenimiento anual, cuota de enero 2027");

// The temporary directory belongs to one test and goes with it, so a file found at ruta() can only
// come from that test's own calls.
class FicheroRemesa : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString ruta() const { return dir_.filePath(QStringLiteral("RECIBO00.DSK")); }

    // Builds a remittance of two debtors, one with an account and one without, and stops short of
    // GenerarFichero so that a test can still change or break it before the file is written.
    std::unique_ptr<TqvRemesas> remesa(int norma, QChar formato = QLatin1Char('E')) {
        auto r = std::make_unique<TqvRemesas>(
            nullptr, norma, 2, 1, QStringLiteral("000"), QDateTime(QDate(2026, 12, 15), QTime(19, 2, 13)),
            QDateTime(QDate(2026, 12, 20), QTime(8, 0)), QStringLiteral("462500000"), formato, ruta(), kPresentador);
        r->LlamadaModulo = true;
        r->AsignarNIF(QStringLiteral("B46123451"));
        r->AsignarCuenta(QStringLiteral("0049"), QStringLiteral("1500"), QStringLiteral("05"),
                         QStringLiteral("2810203456"));
        // The totals are handed over, not added up from the debtors: 242.0 is 2 x 121.00 and must
        // be kept in step with the two debtors filled in below.
        r->CalcularTotales(1, 242.0, 2);
        r->CrearIndividuales(r->NormaRemesa, 2, 1);
        r->RellenarIndividual(0, r->NormaRemesa, QStringLiteral("A"), QStringLiteral("42"),
                              QStringLiteral("05/01/2027"), 2027, QStringLiteral("121.00"),
                              QStringLiteral("21000830721007919137"), QStringLiteral("C001"),
                              QStringLiteral("JOSÉ PEÑA"), QStringLiteral("12345678Z"), QStringLiteral("C/ Mayor, 1"),
                              QStringLiteral("VALENCIA"), QStringLiteral("46011"), QStringLiteral("VALENCIA"), kTexto1);
        // An account of seven zeros counts as none: the account field comes out as twenty zeros
        // and the debtor gets a third record, 5676, with the address. The returned 1 tells of that
        // extra record.
        const int domicilio = r->RellenarIndividual(
            1, r->NormaRemesa, QStringLiteral("A"), QStringLiteral("43"), QStringLiteral("10/02/2027"), 2027,
            QStringLiteral("121.00"), QStringLiteral("0000000"), QStringLiteral("C002"),
            QStringLiteral("COMUNIDAD PROPIETARIOS"), QStringLiteral("H98765432"), QStringLiteral("Av. del Puerto, 7"),
            QStringLiteral("VALENCIA"), QStringLiteral("46001"), QStringLiteral("VALENCIA"), QStringLiteral("Cuota"));
        EXPECT_EQ(domicilio, 1);
        return r;
    }

    // The file's lines (Windows-1252) after checking every one is 162 bytes + CR LF.
    QStringList lineas() {
        QFile f(ruta());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray datos = f.readAll();
        EXPECT_TRUE(datos.endsWith("\r\n"));
        // The text ends in a line feed, so the split leaves an empty last piece that is no record
        // and is dropped. The other pieces still hold their CR, hence 162 + 1 = 163 bytes.
        QList<QByteArray> partes = datos.split('\n');
        partes.removeLast();
        QStringList out;
        QTextCodec *c = QTextCodec::codecForName("Windows-1252");
        for (const QByteArray &p : partes) {
            EXPECT_EQ(p.size(), 163) << p.constData();
            EXPECT_TRUE(p.endsWith('\r'));
            out << c->toUnicode(p.left(p.size() - 1));
        }
        return out;
    }

    // Each expected line: blanks with the listed fields laid over them.
    static QStringList esperadas(int numero, const std::vector<Campo> &campos) {
        // The text replaces as many blanks as it has characters, so a line stays at 162. A field
        // at position 151 with nine characters takes indexes 150 to 158. Whatever is not listed
        // must be blank in the file, so a stray character fails the comparison too.
        QStringList out(numero, QString(162, QLatin1Char(' ')));
        for (const Campo &c : campos) out[c.linea].replace(c.posicion - 1, c.texto.size(), c.texto);
        return out;
    }
};

// Pads to 40 and, through the last argument, also cuts a longer text to 40.
QString a40(const QString &s) { return s.leftJustified(40, QLatin1Char(' '), true); }

// Whole lines are compared, in file order: presenter, orderer, two records for the first debtor,
// three for the second and the two totals, 1 + 1 + 2 + 3 + 2 = 9.
TEST_F(FicheroRemesa, Csb58EstandarCadaRegistroEnSusPosiciones) {
    remesa(0)->GenerarFichero();
    const QString ceros20(20, QLatin1Char('0'));
    const std::vector<Campo> campos = {
        // 51 presenter
        {0, 1, "5170"},
        {0, 5, kCodigo},
        {0, 17, "151226"},
        {0, 29, a40(kPresentador)},
        {0, 89, "0049"},
        {0, 93, "1500"},
        // 53 orderer
        {1, 1, "5370"},
        {1, 5, kCodigo},
        {1, 17, "151226"},
        {1, 23, "201226"},
        {1, 29, a40(kPresentador)},
        {1, 69, "00491500052810203456"},
        {1, 97, "06"},
        {1, 151, "462500000"},
        // 56 individual with account, its 56 71 optional
        {2, 1, "5670"},
        {2, 5, kCodigo},
        {2, 17, "12345678Z   "},
        {2, 29, a40("JOSÉ PEÑA")},
        {2, 69, "21000830721007919137"},
        {2, 89, "0000012100"},
        {2, 99, "2027  "},
        {2, 105, "C001      "},
        {2, 115, a40("FACTURA A/000042 FECHA 05/01/2027")},
        {2, 155, "050127"},
        {3, 1, "5671"},
        {3, 5, kCodigo},
        {3, 17, "12345678Z   "},
        {3, 69, kTexto1.left(40)},
        {3, 109, kTexto1.mid(40)},
        // 56 individual without account, its optional and its 56 76 domicile
        {4, 1, "5670"},
        {4, 5, kCodigo},
        {4, 17, "H98765432   "},
        {4, 29, a40("COMUNIDAD PROPIETARIOS")},
        {4, 69, ceros20},
        {4, 89, "0000012100"},
        {4, 99, "2027  "},
        {4, 105, "C002      "},
        {4, 115, a40("FACTURA A/000043 FECHA 10/02/2027")},
        {4, 155, "100227"},
        {5, 1, "5671"},
        {5, 5, kCodigo},
        {5, 17, "H98765432   "},
        {5, 69, "Cuota"},
        {6, 1, "5676"},
        {6, 5, kCodigo},
        {6, 17, "H98765432   "},
        {6, 29, a40("Av. del Puerto, 7")},
        {6, 69, QStringLiteral("VALENCIA").leftJustified(35)},
        {6, 104, "46001"},
        {6, 109, QStringLiteral("VALENCIA").leftJustified(38)},
        {6, 147, "46"},
        {6, 149, "151226"},
        // 58 orderer total: 2 x (1 + 1) + 1 domicile + 53 + 58 = 7 records
        {7, 1, "5870"},
        {7, 5, kCodigo},
        {7, 89, "0000024200"},
        {7, 105, "0000000002"},
        {7, 115, "0000000007"},
        // 59 general total: 7 + 51 + 59
        {8, 1, "5970"},
        {8, 5, kCodigo},
        {8, 69, "0001"},
        {8, 89, "0000024200"},
        {8, 105, "0000000002"},
        {8, 115, "0000000009"},
    };
    const QStringList leidas = lineas();
    const QStringList previstas = esperadas(9, campos);
    // The sizes must agree before the loop, which indexes both lists with the length of the first.
    ASSERT_EQ(leidas.size(), previstas.size());
    for (int i = 0; i < leidas.size(); ++i) EXPECT_EQ(leidas[i], previstas[i]) << "linea " << i;
}

TEST_F(FicheroRemesa, TextoEnWindows1252ByteAByte) {
    remesa(0)->GenerarFichero();
    QFile f(ruta());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes, not through lineas(), because decoding would hide a wrong encoding. A
    // record takes 162 + 2 = 164 bytes, so the name starts at byte 2 x 164 + 28 = 356 and has one
    // byte per letter.
    const QByteArray datos = f.readAll();
    // Line 3 (index 2) holds the name from position 29: "JOSÉ PEÑA".
    const QByteArray nombre = datos.mid(2 * 164 + 28, 9);
    // The literal is split before the last A because A is a hexadecimal digit and would be read as
    // part of the \xD1 escape.
    EXPECT_EQ(nombre, QByteArray("JOS\xC9 PE\xD1"
                                 "A"));
}

// Fields that change with the norm: the second code, the orderer's kind, the
// BBV presenter code, the INE code and the CSB 58-only fields of the 56 records.
struct CasoNorma {
    // Becomes the end of the test's name, so it must be unique among the cases and hold no blanks
    // or punctuation.
    const char *nombre;
    int norma;
    char formato;
    const char *codigo51, *codigo56, *codigoOpcional, *tipo53;
    const char *bbv;  // at 109 of 51 and 53
    const char *ine;  // at 151 of 53
    // True when the concept and date fields of the first debtor's record are filled in; false when
    // those positions must be blank.
    bool camposCsb58;
};

// FicheroRemesa is already a ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FicheroRemesaNormas : public FicheroRemesa, public ::testing::WithParamInterface<CasoNorma> {};

TEST_P(FicheroRemesaNormas, CamposQueDependenDeLaNorma) {
    const CasoNorma &c = GetParam();
    remesa(c.norma, QLatin1Char(c.formato))->GenerarFichero();
    const QStringList l = lineas();
    ASSERT_EQ(l.size(), 9);
    // The offsets from here on count from 0: mid(96, 2) reads positions 97 and 98 of the layout.
    EXPECT_EQ(l[0].left(4), QLatin1String(c.codigo51));
    EXPECT_EQ(l[2].left(4), QLatin1String(c.codigo56));
    EXPECT_EQ(l[3].left(4), QLatin1String(c.codigoOpcional));
    EXPECT_EQ(l[6].left(4), QLatin1String("5676"));
    EXPECT_EQ(l[1].mid(96, 2), QLatin1String(c.tipo53));
    EXPECT_EQ(l[0].mid(108, 11), QLatin1String(c.bbv));
    EXPECT_EQ(l[1].mid(108, 11), QLatin1String(c.bbv));
    EXPECT_EQ(l[1].mid(150, 9), QLatin1String(c.ine));
    EXPECT_EQ(l[2].mid(88, 10), QLatin1String("0000012100"));
    EXPECT_EQ(l[2].mid(104, 10), QLatin1String("C001      "));
    if (c.camposCsb58) {
        EXPECT_EQ(l[2].mid(98, 6), QLatin1String("2027  "));
        EXPECT_EQ(l[2].mid(154, 6), QLatin1String("050127"));
        EXPECT_TRUE(l[2].mid(114, 40).startsWith(QLatin1String("FACTURA A/000042")));
    } else {
        EXPECT_EQ(l[2].mid(98, 6), QString(6, QLatin1Char(' ')));
        // From index 114 to the end of the record, 114 + 48 = 162: neither the invoice text nor
        // the date at 155 may appear.
        EXPECT_EQ(l[2].mid(114, 48), QString(48, QLatin1Char(' ')));
    }
}

// The third case keeps norma 0 and changes the format alone: that is enough to bring in the
// eleven-digit code and to blank the field at 151.
INSTANTIATE_TEST_SUITE_P(
    Normas, FicheroRemesaNormas,
    ::testing::Values(CasoNorma{"Csb58", 0, 'E', "5170", "5670", "5671", "06", "           ", "462500000", true},
                      CasoNorma{"Csb58Bbv", 1, 'B', "5170", "5670", "5671", "06", "48261739058", "         ", true},
                      CasoNorma{"FormatoBConNorma0", 0, 'B', "5170", "5670", "5671", "06", "48261739058", "         ",
                                true},
                      CasoNorma{"Csb19", 2, 'E', "5180", "5680", "5681", "01", "           ", "         ", false}),
    [](const auto &i) { return std::string(i.param.nombre); });

// The amount is written in cents with leading zeros and no decimal mark. A minus sign uses up one
// of the positions: -12.3 in ten gives a sign and nine digits, -000001230.
TEST(CodificacionRemesa, ImportesEnCentimos) {
    struct {
        double valor;
        int ancho;
        const char *texto;
    } casos[] = {
        {1234.5, 10, "0000123450"},
        {121.0, 10, "0000012100"},
        {363.0, 10, "0000036300"},
        {0.07, 10, "0000000007"},
        {2.675, 10, "0000000268"},
        {-12.3, 10, "-000001230"},
        {0.0, 4, "0000"},
        {99999999.99, 10, "9999999999"},
        // A half cent goes to the even cent; anything past the half goes up.
        {0.125, 10, "0000000012"},
        {0.135, 10, "0000000014"},
        {1.005, 10, "0000000100"},
        {1.015, 10, "0000000102"},
        {-0.125, 10, "-000000012"},
        {0.1251, 10, "0000000013"},
        {0.1249, 10, "0000000012"},
        {10.5, 6, "001050"},
        {0.005, 4, "0000"},
        {0.015, 4, "0002"},
    };
    for (const auto &c : casos) EXPECT_EQ(ImporteEnCentimos(c.valor, c.ancho), QLatin1String(c.texto)) << c.valor;
}

TEST(CodificacionRemesa, NumerosYFechas) {
    EXPECT_EQ(NumeroConCeros(7, 10), QLatin1String("0000000007"));
    EXPECT_EQ(NumeroConCeros(1, 4), QLatin1String("0001"));
    EXPECT_EQ(NumeroConCeros(-5, 4), QLatin1String("-005"));
    EXPECT_EQ(FechaDDMMAA(QDateTime(QDate(2009, 3, 5), QTime(23, 0))), QLatin1String("050309"));
    EXPECT_EQ(RellenarConBlancos(QStringLiteral("ab"), 4), QLatin1String("ab  "));
    // The padding does not cut: six characters asked to fill four come back whole, so keeping to a
    // width is left to the caller.
    EXPECT_EQ(RellenarConBlancos(QStringLiteral("abcdef"), 4), QLatin1String("abcdef"));
}

TEST(CodificacionRemesa, LoQueNoCabeNoSeCorta) {
    // A cut amount or count would put another figure on the bank file.
    try {
        // 100,000,000.00 is 10,000,000,000 cents, eleven digits for ten positions. The call sits
        // in a try block so that the message can be compared as well as the type of the exception.
        ImporteEnCentimos(100000000.0, 10);
        FAIL() << "un importe de 100.000.000,00 no cabe en 10 posiciones";
    } catch (const ERemesaError &e) {
        EXPECT_EQ(e.Mensaje(),
                  QStringLiteral("El importe 100.000.000,00 no cabe en las 10 posiciones del fichero de remesa."));
    }
    // Ten digits would fit, but the sign makes eleven; in the same way -1000 needs five positions
    // and has four.
    EXPECT_THROW(ImporteEnCentimos(-10000000.0, 10), ERemesaError);
    EXPECT_THROW(NumeroConCeros(12345, 4), ERemesaError);
    EXPECT_THROW(NumeroConCeros(-1000, 4), ERemesaError);
}

TEST_F(FicheroRemesa, CuentaIncompletaDelOrdenante) {
    auto r = remesa(0);
    // One control digit where two are needed spoils the whole account: bank, branch and number
    // become zeros and the control becomes two asterisks.
    r->AsignarCuenta(QStringLiteral("0049"), QStringLiteral("1500"), QStringLiteral("5"), QStringLiteral("2810203456"));
    EXPECT_EQ(r->CuentaCompleta(), QLatin1String("00000000**0000000000"));
    // Two asterisks are accepted as the control, so the other parts are kept; the number is cut to
    // its first ten digits.
    r->AsignarCuenta(QStringLiteral("0049"), QStringLiteral("1500"), QStringLiteral("**"),
                     QStringLiteral("2810203456999"));
    EXPECT_EQ(r->CuentaCompleta(), QLatin1String("00491500**2810203456"));
}

TEST_F(FicheroRemesa, ImporteQueNoCabeNoDejaFichero) {
    auto r = remesa(0);
    // 123456789.00 is eleven digits in cents and the field has ten, so the debtor is refused while
    // it is filled in, before GenerarFichero.
    EXPECT_THROW(r->RellenarIndividual(0, 0, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("05/01/2027"),
                                       2027, QStringLiteral("123456789.00"), QStringLiteral("21000830721007919137"),
                                       QStringLiteral("C001"), QStringLiteral("X"), QStringLiteral("1"), QString(),
                                       QString(), QStringLiteral("46011"), QString(), QString()),
                 ERemesaError);
    // A total that does not fit fails while the records are assembled.
    r->CalcularTotales(1, 123456789.0, 2);
    EXPECT_THROW(r->GenerarFichero(), ERemesaError);
    EXPECT_FALSE(QFile::exists(ruta()));
    // Hidden files are counted as well, so a half-written file left under another name would also
    // be seen.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(FicheroRemesa, SinCodigoPostalNoHayDomicilioNiFichero) {
    auto r = remesa(0);
    try {
        // Without an account this debtor needs the address record, and the empty postal code
        // cannot fill the two-character piece that the message names.
        r->RellenarIndividual(1, 0, QStringLiteral("A"), QStringLiteral("43"), QStringLiteral("10/02/2027"), 2027,
                              QStringLiteral("10"), QString(), QStringLiteral("C002"), QStringLiteral("X"),
                              QStringLiteral("1"), QStringLiteral("Calle"), QStringLiteral("VALENCIA"), QString(),
                              QStringLiteral("VALENCIA"), QString());
        FAIL() << "un deudor sin cuenta ni código postal no puede ir en el fichero";
    } catch (const ERemesaError &e) {
        EXPECT_TRUE(e.Mensaje().endsWith(QLatin1String("Para la ZonaE"))) << e.what();
        EXPECT_TRUE(e.Mensaje().startsWith(QLatin1String("2 no es una longitud de subzona valida"))) << e.what();
    }
    // GenerarFichero is not called here: the refusal comes while the debtor is filled in, when
    // nothing has been written.
    EXPECT_FALSE(QFile::exists(ruta()));
}

TEST_F(FicheroRemesa, UnFicheroAnteriorSeSustituyeEntero) {
    {
        // The inner block closes the old file, and so flushes it, before the new one is generated
        // over it.
        QFile f(ruta());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    remesa(2)->GenerarFichero();
    // Nine records of 164 bytes are 1476, fewer than the 5000 there before, so an overwrite that
    // did not shorten the file would show in its size.
    EXPECT_EQ(QFileInfo(ruta()).size(), 9 * 164);
}

TEST(RegistrosRemesa, SubzonaCortaYLongitudDeRegistro) {
    TqvCabeceraOpcional o;
    try {
        o.EscribirSubzona('B', 13, 12, QStringLiteral("corto"));
        FAIL();
    } catch (const ERemesaError &e) {
        EXPECT_EQ(e.Mensaje(), QStringLiteral("12 no es una longitud de subzona valida de cabecera, o la Cadena con "
                                              "longitud 5 es corta!. Para la ZonaB"));
    }
    EXPECT_THROW(o.EscribirSubzona('A', 3, 4, QStringLiteral("1234")), ERemesaError);  // past zone A
    // The two refused writes left the record at its full width.
    EXPECT_EQ(o.ObtenerRegistro().size(), 162);

    TqvCabeceraIndividualObligatorio i;
    for (char z : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}) i.AsignarZona(z, QStringLiteral("texto largo de más"));
    EXPECT_EQ(i.ObtenerRegistro().size(), 162);  // every zone cut to its width
    TqvCabeceraNODomiciliados d;
    // Three characters in a zone of width 0 make 162 + 3 = 165, which ObtenerRegistro refuses
    // instead of returning a longer line.
    d.AsignarZona('G', QStringLiteral("XYZ"));  // width 0: kept whole, so the line grows
    try {
        d.ObtenerRegistro();
        FAIL();
    } catch (const ERemesaError &e) {
        EXPECT_EQ(e.Mensaje(), QStringLiteral("165 no es una longitud valida de cabecera para 162 en Cabecera."));
    }
}

}  // namespace
