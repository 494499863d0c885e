// Files written whole or not at all: a failed write keeps the old file as it was.
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/savefile.h"
#include "tests/fixture/disco_prueba.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarvo::test::DiscoPequeno;
using tarvo::test::LimiteTamano;

QByteArray leer(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin fichero>");
}

void escribir(const QString &ruta, const QByteArray &bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Grid layouts of five windows, as the programs leave them.
QByteArray cincoSecciones() {
    QByteArray b;
    for (int s = 1; s <= 5; ++s) {
        b += "[FormVentana" + QByteArray::number(s) + " qvDBGrid1]\r\n";
        for (int k = 1; k <= 4; ++k)
            b += "CAMPO" + QByteArray::number(k) + "=" + QByteArray::number(60 + k) + "|Titulo " +
                 QByteArray::number(k) + "|F\r\n";
    }
    return b;
}

// One way of making the next write fail, set up in the folder; null when this
// machine cannot provide it (then the case is skipped).
struct CasoFallo {
    const char *nombre;
    std::function<std::shared_ptr<void>(const QString &carpeta, QString *sinSoporte)> preparar;
    const char *motivo;  // part of the reason the failure gives
};

std::shared_ptr<void> discoLleno(const QString &carpeta, QString *sinSoporte, bool soloLectura) {
    // The disk is mounted over the folder: the old file is made on it first.
    auto disco = std::make_shared<DiscoPequeno>(carpeta);
    if (!disco->mounted()) {
        *sinSoporte = QStringLiteral("no se puede montar un disco pequeño (hace falta ser root)");
        return nullptr;
    }
    escribir(carpeta + QStringLiteral("/Rejillas.ini"), cincoSecciones());
    if (soloLectura ? !disco->makeReadOnly() : (disco->fill(), false)) {
        *sinSoporte = QStringLiteral("no se puede volver a montar de solo lectura");
        return nullptr;
    }
    return disco;
}

const CasoFallo kFallos[] = {
    {"disco_lleno", [](const QString &c, QString *s) { return discoLleno(c, s, false); }, "no queda espacio"},
    {"disco_de_solo_lectura", [](const QString &c, QString *s) { return discoLleno(c, s, true); }, "solo lectura"},
    {"limite_de_tamano",
     [](const QString &c, QString *) -> std::shared_ptr<void> {
         escribir(c + QStringLiteral("/Rejillas.ini"), cincoSecciones());
         // Room for the old content, not for the new one.
         return std::make_shared<LimiteTamano>(rlim_t(cincoSecciones().size() + 16));
     },
     "tamaño permitido"},
};

class FalloEscritura : public ::testing::TestWithParam<CasoFallo> {};

TEST_P(FalloEscritura, ElFicheroAnteriorQuedaEnteroYSeDiceElMotivo) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("instalacion"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString ruta = carpeta + QStringLiteral("/Rejillas.ini");
    QString sinSoporte;
    std::shared_ptr<void> fallo = GetParam().preparar(carpeta, &sinSoporte);
    if (!fallo) GTEST_SKIP() << sinSoporte.toStdString();
    ASSERT_EQ(leer(ruta), cincoSecciones());

    // A layout saved as the grids save it: the section erased and written again, longer.
    sys::IniFile ini(ruta, sys::IniFile::Mode::Buffered);
    ini.eraseSection(QStringLiteral("FormVentana1 qvDBGrid1"));
    for (int k = 1; k <= 40; ++k)
        ini.writeString(QStringLiteral("FormVentana1 qvDBGrid1"), QStringLiteral("COLUMNA%1").arg(k),
                        QStringLiteral("80|Una columna con un título largo|F"));
    EXPECT_FALSE(ini.updateFile());
    EXPECT_TRUE(ini.lastError().contains(QString::fromUtf8(GetParam().motivo))) << ini.lastError().toStdString();
    EXPECT_TRUE(ini.lastError().contains(QStringLiteral("Rejillas.ini"))) << ini.lastError().toStdString();

    const sys::WriteResult directo = sys::writeFileWhole(ruta, QByteArray(20000, 'x'));
    EXPECT_FALSE(directo.ok);

    // Read while the failure stands: a memory disk goes with its files.
    EXPECT_EQ(leer(ruta), cincoSecciones());
    EXPECT_EQ(tarvo::test::ficherosEn(carpeta), QStringList{QStringLiteral("Rejillas.ini")});
}

INSTANTIATE_TEST_SUITE_P(Casos, FalloEscritura, ::testing::ValuesIn(kFallos),
                         [](const ::testing::TestParamInfo<CasoFallo> &i) { return std::string(i.param.nombre); });

// Once the disk has room again the changes held in memory are written, all of them.
TEST(EscrituraEntera, LosCambiosPendientesSeEscribenCuandoHayEspacio) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Rejillas.ini"));
    escribir(ruta, cincoSecciones());
    sys::IniFile ini(ruta);
    {
        LimiteTamano limite(rlim_t(cincoSecciones().size()));
        EXPECT_FALSE(ini.writeString(QStringLiteral("Nueva"), QStringLiteral("Ancho"), QStringLiteral("120")));
        EXPECT_EQ(leer(ruta), cincoSecciones());
    }
    EXPECT_TRUE(ini.writeString(QStringLiteral("Nueva"), QStringLiteral("Alto"), QStringLiteral("30")));
    const sys::IniFile otra(ruta);
    EXPECT_EQ(otra.readSections().size(), 6);
    EXPECT_EQ(otra.readString(QStringLiteral("Nueva"), QStringLiteral("Ancho")), QStringLiteral("120"));
    EXPECT_EQ(otra.readString(QStringLiteral("Nueva"), QStringLiteral("Alto")), QStringLiteral("30"));
}

TEST(EscrituraEntera, ConservaLosPermisosYSigueLosEnlaces) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("real.ini"));
    escribir(ruta, "viejo");
    ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), 0640), 0);
    const QString enlace = dir.filePath(QStringLiteral("enlace.ini"));
    ASSERT_TRUE(QFile::link(ruta, enlace));

    ASSERT_TRUE(sys::writeFileWhole(enlace, "nuevo").ok);
    EXPECT_EQ(leer(ruta), "nuevo");
    EXPECT_TRUE(QFileInfo(enlace).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(tarvo::test::ficherosEn(dir.path()),
              (QStringList{QStringLiteral("enlace.ini"), QStringLiteral("real.ini")}));
}

TEST(EscrituraEntera, UnaCarpetaEnLugarDelFicheroSeNombraComoMotivo) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Incidencias.txt")));
    const sys::WriteResult r = sys::writeFileWhole(dir.filePath(QStringLiteral("Incidencias.txt")), "x");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("en su lugar hay una carpeta"))) << r.error.toStdString();
}

// A writable file in a folder where no file can be created is rewritten in place,
// and a failure there too leaves it as it was.
TEST(EscrituraEntera, FicheroEscribibleEnCarpetaProtegida) {
    if (::geteuid() == 0) GTEST_SKIP() << "los permisos de las carpetas no atan al superusuario";
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Rejillas.ini"));
    escribir(ruta, cincoSecciones());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    {
        LimiteTamano limite(rlim_t(cincoSecciones().size()));
        EXPECT_FALSE(sys::writeFileWhole(ruta, cincoSecciones() + "[Otra]\r\n").ok);
        EXPECT_EQ(leer(ruta), cincoSecciones());
    }
    EXPECT_TRUE(sys::writeFileWhole(ruta, "[Corta]\r\n").ok);
    EXPECT_EQ(leer(ruta), "[Corta]\r\n");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

}  // namespace
