// The tab-separated reader: records, values, trimming, code page, blocks and the error log.
#include "modulo/consultas/ImportacionDatos.h"
#include "plataforma/sistema/codepage.h"
#include "tests/fixture/disco_prueba.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Keeps every record it is handed; fails the records whose first value is "FALLA".
class ImportadorAnotador : public TImportadorDatos {
public:
    // Filled before a failure is raised, so failing records count too: three lines with one
    // "FALLA" among them leave three entries. `lineas` runs parallel to it.
    QList<QStringList> registros;
    QList<int> lineas;

protected:
    // An exception thrown here fails this record only: Importar writes it to the log with its line
    // number and goes on with the next one, as ElLogGuardaCadaFalloConSuLinea checks.
    void ImportarRegistro() override {
        TImportadorDatos::ImportarRegistro();
        registros.append(Valores());
        lineas.append(NumeroLinea());
        // first() needs at least one value. Empty lines never get this far, which
        // lineas_vacias_sin_llamada pins down.
        if (Valores().first() == QLatin1String("FALLA"))
            throw std::runtime_error(("fallo de " + Valor(1)).toStdString());
        // "CORTO" stands alone on its line, so asking for a sixth value makes Valor throw its own
        // "Faltan valores" error, unlike the one built above.
        if (Valores().first() == QLatin1String("CORTO")) Valor(5);
    }
};

// The QFile closes on leaving this function, which flushes the bytes before the caller hands the
// returned path to Importar. WriteOnly truncates, so writing the same name again replaces the old
// content.
QString escribir(const QTemporaryDir &dir, const QByteArray &bytes,
                 const QString &nombre = QStringLiteral("datos.txt")) {
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return ruta;
}

// A file that cannot be opened reads as empty, so a log that was not written shows up as a wrong
// number of lines.
QByteArray leer(const QString &ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

struct CasoLectura {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // just letters, digits and underscores.
    const char *nombre;
    QByteArray fichero;
    QList<QStringList> esperado;
};

class LecturaFichero : public ::testing::TestWithParam<CasoLectura> {};

TEST_P(LecturaFichero, CortaRegistrosYValores) {
    QTemporaryDir dir;
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, GetParam().fichero), dir.filePath(QStringLiteral("errores.log")), dir.path());
    EXPECT_EQ(imp.registros, GetParam().esperado);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("errores.log"))));
}

// The length is counted by hand. The accented case takes 10 bytes for the name, 3 for the amount,
// 6 for the last word, two tabs and a line feed: 22, one byte per character as in Windows-1252.
QByteArray bytes(const char *s, int n) { return QByteArray(s, n); }

// Blanks are cut from the end of a value, not from its start. A line that ends in a tab gains no
// empty value ("A\t" gives one), yet a last value made of blanks counts: "A \t\t " gives "A" and
// two empty ones.
INSTANTIATE_TEST_SUITE_P(
    Casos, LecturaFichero,
    ::testing::Values(CasoLectura{"tabuladores", "A\tB\tC\n", {{"A", "B", "C"}}},
                      CasoLectura{"campo_vacio_en_medio", "A\t\tB\n", {{"A", "", "B"}}},
                      CasoLectura{"tabulador_final", "A\t\n", {{"A"}}},
                      CasoLectura{"primer_campo_vacio", "\tB\n", {{"", "B"}}},
                      CasoLectura{"solo_blancos", "   \tx\n", {{"", "x"}}},
                      CasoLectura{"blancos_finales_fuera_iniciales_no", " A  \t B C \n", {{" A", " B C"}}},
                      CasoLectura{"tabulador_no_es_blanco", "A \t\t \n", {{"A", "", ""}}},
                      CasoLectura{"comillas_literales", "\"A\tB\"\t'c'\n", {{"\"A", "B\"", "'c'"}}},
                      CasoLectura{"crlf", "A\tB\r\nC\r\n", {{"A", "B"}, {"C"}}},
                      CasoLectura{"solo_cr", "A\rB\r", {{"A"}, {"B"}}},
                      CasoLectura{"lineas_vacias_sin_llamada", "A\r\n\r\n\n\nB\n", {{"A"}, {"B"}}},
                      CasoLectura{"ultima_linea_sin_salto_tambien_se_importa", "A\nB", {{"A"}, {"B"}}},
                      CasoLectura{"ultima_linea_sin_salto_tras_cr", "A\r\nB\tC", {{"A"}, {"B", "C"}}},
                      CasoLectura{"fichero_vacio", "", {}},
                      CasoLectura{"acentos_windows_1252",
                                  bytes("Jos\xe9 Mu\xf1oz\t\x80 5\tCAMI\xd3N\n", 22),
                                  {{QStringLiteral("José Muñoz"), QStringLiteral("€ 5"), QStringLiteral("CAMIÓN")}}}),
    [](const ::testing::TestParamInfo<CasoLectura> &i) { return std::string(i.param.nombre); });

struct CasoCodigo {
    const char *nombre;
    QByteArray fichero;
    QString valor;  // the first value of the first record
    bool utf8;      // read as UTF-8
};

class CodigoFichero : public ::testing::TestWithParam<CasoCodigo> {};

// A file read as UTF-8 is no failure: the log stays away, so a clean import ends clean.
TEST_P(CodigoFichero, Utf8SeLeeComoUtf8SinAnotarNada) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("e.log"));
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, GetParam().fichero, QStringLiteral("XCONTRAT.TXT")), log, dir.path());
    // An assertion, because the lines below index both records. The second record shows that an
    // undecodable byte in the first does not swallow the line break or the text after it.
    ASSERT_EQ(imp.registros.size(), 2);
    EXPECT_EQ(imp.registros[0].first(), GetParam().valor);
    EXPECT_EQ(imp.registros[1], (QStringList{"OK", "2"}));
    EXPECT_EQ(imp.LeidoComoUtf8(), GetParam().utf8);
    EXPECT_EQ(imp.RegistrosFallidos(), 0);
    EXPECT_FALSE(QFile::exists(log));
}

// One invalid sequence turns the whole file to Windows-1252: in "Pe\xc3\n" the lead byte finds a
// line feed where a continuation byte must be, so it reads as "Ã". Plain ASCII reports false,
// being the same in both, while a mark alone is enough for true and is not part of the value.
// Literals are split before an "a" because a hex escape would take it as another digit.
INSTANTIATE_TEST_SUITE_P(
    Casos, CodigoFichero,
    ::testing::Values(CasoCodigo{"utf8",
                                 "Pe\xc3\xb1"
                                 "a \xe2\x82\xac\tx\nOK\t2\n",
                                 QStringLiteral("Peña €"), true},
                      CasoCodigo{"utf8_con_marca",
                                 "\xef\xbb\xbfPe\xc3\xb1"
                                 "a\nOK\t2\n",
                                 QStringLiteral("Peña"), true},
                      CasoCodigo{"marca_sin_mas",
                                 "\xef\xbb\xbf"
                                 "A\nOK\t2\n",
                                 QStringLiteral("A"), true},
                      // A sequence cut by the line break, an overlong form or a surrogate is no UTF-8.
                      CasoCodigo{"windows_1252",
                                 "Pe\xf1"
                                 "a\nOK\t2\n",
                                 QStringLiteral("Peña"), false},
                      CasoCodigo{"secuencia_cortada", "Pe\xc3\nOK\t2\n", QStringLiteral("PeÃ"), false},
                      CasoCodigo{"forma_larga", "\xc0\xafx\nOK\t2\n", QStringLiteral("À¯x"), false},
                      CasoCodigo{"suplente", "\xed\xa0\x80\nOK\t2\n", QStringLiteral("í\u00a0€"), false},
                      CasoCodigo{"solo_ascii", "Pena\nOK\t2\n", QStringLiteral("Pena"), false}),
    [](const ::testing::TestParamInfo<CasoCodigo> &i) { return std::string(i.param.nombre); });

// A file that is not the single-byte text of the exports is refused whole, with
// what it is: UTF-16 would reach the database as NUL bytes between the letters,
// and a binary file given by mistake as one garbage record after another.
struct CasoRechazado {
    const char *nombre;
    QByteArray fichero;
    bool utf16;  // the message of UTF-16, else that of a file that is no text
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const CasoRechazado &c, std::ostream *os) { *os << c.nombre; }

class FicheroRechazado : public ::testing::TestWithParam<CasoRechazado> {};

TEST_P(FicheroRechazado, SeRechazaEnteroConUnMensajeClaro) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("e.log"));
    ImportadorAnotador imp;
    try {
        imp.Importar(escribir(dir, GetParam().fichero, QStringLiteral("XCONTRAT.TXT")), log, dir.path());
        ADD_FAILURE() << "se ha importado";
    } catch (const EImportacionNoRealizada &e) {
        // The message carries the bare file name, not the temporary path, so the text can be
        // compared whole.
        EXPECT_STREQ(e.what(), GetParam().utf16
                                   ? "El fichero XCONTRAT.TXT está en UTF-16 (Unicode) y no se puede traspasar: "
                                     "guárdelo como texto ANSI (Windows-1252) o UTF-8 y repita el traspaso."
                                   : "El fichero XCONTRAT.TXT no es un fichero de texto como los que exporta Kelvo "
                                     "MS-DOS (un registro por línea, con sus valores separados por tabuladores): "
                                     "compruebe que es el fichero correcto y repita el traspaso.");
    }
    // The refusal comes before the first record is handed over: texto_con_un_nulo has a good first
    // line and its NUL in the second, and still nothing is imported.
    EXPECT_TRUE(imp.registros.isEmpty());
    EXPECT_FALSE(QFile::exists(log));
}

// Lays out each 16-bit unit by hand so the result does not depend on the machine's byte order: "C"
// is 43 00 in little endian and 00 43 in big endian.
QByteArray utf16(const QString &texto, bool bigEndian, bool marca) {
    QByteArray b;
    if (marca) b += bigEndian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2);
    for (const QChar c : texto) {
        // Named variables, since their addresses are taken below. The explicit length of 1 keeps a
        // zero byte, which a plain C string would drop.
        const char alto = char(c.unicode() >> 8), bajo = char(c.unicode() & 0xff);
        b += bigEndian ? QByteArray(&alto, 1) + QByteArray(&bajo, 1) : QByteArray(&bajo, 1) + QByteArray(&alto, 1);
    }
    return b;
}

// Bytes of no meaning, the same on every run.
QByteArray basura(int n, quint32 semilla) {
    QByteArray b;
    quint32 x = semilla;
    while (b.size() < n) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same everywhere. The top
        // byte is taken because the low bits of such a generator repeat after short cycles.
        x = x * 1664525u + 1013904223u;
        b += char(x >> 24);
    }
    return b;
}

// Without a mark the encoding has to be told from the bytes alone. In this ASCII text, one byte of
// every pair is zero.
const QString kDosContratos = QStringLiteral("CTR\t501\r\nCTR\t502\r\n");

// The byte arrays with a NUL inside give their length (10 and 19), or they would end at the first
// zero and the case would test nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, FicheroRechazado,
    ::testing::Values(
        CasoRechazado{"utf16_little_endian_con_marca", utf16(QStringLiteral("CTR\t501\r\n"), false, true), true},
        CasoRechazado{"utf16_big_endian_con_marca", utf16(QStringLiteral("CTR\t501\r\n"), true, true), true},
        CasoRechazado{"utf16_sin_marca", utf16(kDosContratos, false, false), true},
        CasoRechazado{"utf16_big_endian_sin_marca", utf16(kDosContratos, true, false), true},
        CasoRechazado{"utf16_con_acentos_sin_marca", utf16(QStringLiteral("Peña\tIbáñez\r\n"), false, false), true},
        CasoRechazado{"basura", basura(4096, 7), false},
        // A workbook or a program given in place of the export.
        CasoRechazado{"libro_comprimido", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + basura(2000, 3),
                      false},
        CasoRechazado{"texto_con_un_nulo",
                      QByteArray("CTR\t501\r\nCTR\t5\x00"
                                 "02\r\n",
                                 19),
                      false}),
    [](const ::testing::TestParamInfo<CasoRechazado> &i) { return std::string(i.param.nombre); });

// Failures that cannot be written down fail the import: a run that dropped records
// without a word would pass for a clean one.
TEST(ImportacionDatos, UnLogQueNoSePuedeEscribirHaceFallarLaImportacion) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ErrorContratos.Log"));
    // Written before the size limit is set: these 20 bytes would not fit in 8 either.
    const QString datos = escribir(dir, "OK\t1\nFALLA\tuno\nOK\t2\n");
    ImportadorAnotador imp;
    try {
        tarvo::test::LimiteTamano limite(8);  // the log's new file cannot grow past 8 bytes
        imp.Importar(datos, log, dir.path());
        ADD_FAILURE() << "la importación ha terminado como si nada";
    } catch (const EImportacionNoRealizada &e) {
        const QString texto = QString::fromUtf8(e.what());
        // The message has to say how many records failed, which log could not be written and the
        // reason, since no log is left to look them up in.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("1 registro(s) han fallado y no se puede guardar por qué.")))
            << e.what();
        EXPECT_TRUE(texto.contains(QStringLiteral("ErrorContratos.Log"))) << e.what();
        EXPECT_TRUE(texto.contains(QStringLiteral("tamaño permitido"))) << e.what();
    }
    // Every record was read all the same; the caller decides that none is kept.
    EXPECT_EQ(imp.registros.size(), 3);
    // A log cut short must not stay behind, as it could be taken for the full list of failures.
    EXPECT_FALSE(QFile::exists(log));
}

TEST(ImportacionDatos, UnLogAnteriorQueNoSePuedeBorrarDetieneLaImportacionAntesDeEmpezar) {
    QTemporaryDir dir;
    // A directory under the log's name cannot be removed as a file, which makes the clearing of
    // the old log fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ErrorContratos.Log")));
    ImportadorAnotador imp;
    EXPECT_THROW(imp.Importar(escribir(dir, "OK\t1\n"), dir.filePath(QStringLiteral("ErrorContratos.Log")), dir.path()),
                 EImportacionNoRealizada);
    EXPECT_TRUE(imp.registros.isEmpty());
}

TEST(ImportacionDatos, Utf8QueCruzaBloques) {
    // A two-byte character cut by the 1024-byte block boundary still reads whole.
    QTemporaryDir dir;
    // The x's fill offsets 0 to 1022, so 0xC3 is the last byte of the first block and 0xB1 opens
    // the second.
    QByteArray fichero(1023, 'x');
    fichero += "\xc3\xb1\nOK\t2";
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, fichero), dir.filePath(QStringLiteral("e.log")), dir.path());
    ASSERT_EQ(imp.registros.size(), 2);
    EXPECT_EQ(imp.registros[0].first(), QString(1023, u'x') + QStringLiteral("ñ"));
    EXPECT_TRUE(imp.LeidoComoUtf8());
}

TEST(ImportacionDatos, RegistrosQueCruzanBloques) {
    // A record that spans the 1024-byte blocks, and a CR LF pair cut by the block boundary.
    QTemporaryDir dir;
    QByteArray largo(1500, 'x');
    QByteArray fichero = "A\t" + largo + "\n";
    // The first line takes 2 + 1500 + 1 = 1503 bytes, 479 past a block boundary. The filler is
    // then 1024 - 479 - 1 = 544, and with the CR the file reaches 2048.
    const int relleno = 1024 - int(fichero.size() % 1024) - 1;
    fichero += QByteArray(relleno, 'y') + "\r";  // the CR is the block's last byte
    ASSERT_EQ(fichero.size() % 1024, 0);
    fichero += "\nZ\n";
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, fichero), dir.filePath(QStringLiteral("e.log")), dir.path());
    ASSERT_EQ(imp.registros.size(), 3);
    EXPECT_EQ(imp.registros[0], (QStringList{"A", QString::fromLatin1(largo)}));
    EXPECT_EQ(imp.registros[1].first().size(), relleno);
    EXPECT_EQ(imp.registros[2], QStringList{"Z"});
    EXPECT_EQ(imp.lineas, (QList<int>{1, 2, 3}));
}

TEST(ImportacionDatos, TodosLosBytesLleganSalvoSaltosYTabuladores) {
    QTemporaryDir dir;
    QByteArray linea;
    // Starts at 1 because a NUL gets the file refused. The lone 0x80 after 0x7F is no valid UTF-8,
    // so the line is read as Windows-1252.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != '\t' && b != ' ') linea.append(char(b));
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, linea + "\n"), dir.filePath(QStringLiteral("e.log")), dir.path());
    ASSERT_EQ(imp.registros.size(), 1);
    // Bytes that Windows-1252 leaves unassigned, such as 0x81, have to survive the way there and
    // back too.
    EXPECT_EQ(sys::toWindows1252(imp.registros[0].first()), linea);
}

TEST(ImportacionDatos, ElLogGuardaCadaFalloConSuLinea) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Errores.Log"));
    ImportadorAnotador imp;
    // The empty third line yields no record but does count as a line, so five records come from
    // six lines and the failures are at 2, 5 and 6.
    imp.Importar(escribir(dir, sys::toWindows1252(
                                   QStringLiteral("OK\t1\r\nFALLA\tseñal\r\n\r\nOK\t2\r\nCORTO\r\nFALLA\tdos\r\n"))),
                 log, dir.path());
    // Every record is read, the failing ones too, and the reading goes on after them.
    EXPECT_EQ(imp.registros.size(), 5);
    EXPECT_EQ(imp.RegistrosFallidos(), 3);
    // The log is itself Windows-1252 with CR LF line ends, so it is decoded before it is split;
    // the "ñ" of "señal" checks that.
    const QStringList lineas = sys::fromWindows1252(leer(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_EQ(lineas[0], QStringLiteral("Línea 2: fallo de señal"));
    EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("Línea 5: Faltan valores"))) << lineas[1].toStdString();
    EXPECT_EQ(lineas[2], QStringLiteral("Línea 6: fallo de dos"));
}

TEST(ImportacionDatos, UnaPasadaSinFallosBorraElLogAnterior) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Errores.Log"));
    escribir(dir, "de otra vez\r\n", QStringLiteral("Errores.Log"));
    ImportadorAnotador imp;
    imp.Importar(escribir(dir, "OK\t1\n"), log, dir.path());
    EXPECT_EQ(imp.registros.size(), 1);
    EXPECT_FALSE(QFile::exists(log));
}

TEST(ImportacionDatos, FicheroQueNoSeAbreLlegaAlQueLlama) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Errores.Log"));
    ImportadorAnotador imp;
    EXPECT_THROW(imp.Importar(dir.filePath(QStringLiteral("no_existe.txt")), log, dir.path()), std::runtime_error);
    EXPECT_TRUE(imp.registros.isEmpty());
    EXPECT_FALSE(QFile::exists(log));
}

TEST(ImportacionDatos, CamposDeclaradosEnOrden) {
    TImportadorDatos imp;
    imp.AgregarCampo(QStringLiteral("SERIE"), 3, 1);
    imp.AgregarCampo(QStringLiteral("ANIO"), 1, 1);
    // The fields keep the order of declaration: ANIO is at index 1, though by name it would come
    // before SERIE.
    ASSERT_EQ(imp.Campos().size(), 2u);
    EXPECT_EQ(imp.Campos()[1]->Nombre, QStringLiteral("ANIO"));
    EXPECT_EQ(imp.Campos()[1]->Tipo, 1);
    EXPECT_EQ(imp.Campos()[1]->Marca, 1);
}

}  // namespace
