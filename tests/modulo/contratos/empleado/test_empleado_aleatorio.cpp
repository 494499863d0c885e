// The randomized clerk in the suite: a few fixed seeds of a few hundred steps
// on each maintenance window at both window sizes, over the demo database, and
// the replay of every case kept in casos/ (the shrunk runs of faults found and
// mended). A failing run is shrunk and its case printed, ready for
// `empleado_aleatorio --repetir`.
#include "tests/modulo/contratos/empleado/empleado.h"

#include "tests/fixture/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace {

using empleado::TCaso;
using empleado::TResultadoRonda;

// The demo database, made once for the whole suite beside its templates.
QString Base() {
    static const QString base =
        empleado::BaseDemo(tarvo::test::ensureTemplate() + QStringLiteral("/empleado-demo"), QStringLiteral(KELVO_BIN));
    return base;
}

// Runs the case; on a failure, the case shrunk and where it was written, for the message.
void Correr(const TCaso &Caso, bool Repetir) {
    QString base;
    try {
        base = Base();
    } catch (const std::exception &e) {
        FAIL() << "no hay base de demostración: " << e.what();
    }
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    empleado::TOpcionesRonda o;
    o.Programa = QStringLiteral(EMPLEADO_BIN);
    o.Base = base;
    o.Carpeta = carpeta.path();
    o.LimitePasoSegundos = 150;
    const TResultadoRonda r = empleado::EjecutarRonda(o, Caso, Repetir);
    if (r.Resultado == TResultadoRonda::Tipo::Limpia) return;
    QString detalle = QStringLiteral("%1 tras %2 pasos: %3")
                          .arg(empleado::TextoTipo(r.Resultado))
                          .arg(r.Hecho.Lista.size())
                          .arg(r.Motivo);
    if (r.Resultado != TResultadoRonda::Tipo::Fallo) detalle += QStringLiteral("\n") + r.Errores;
    TCaso reducido = r.Hecho;
    reducido.Fallo = r.Motivo;
    if (r.Resultado != TResultadoRonda::Tipo::Error && !Repetir) reducido = empleado::ReducirCaso(o, r, 120);
    const QString fichero = QDir(QStringLiteral(EMPLEADO_FALLOS))
                                .filePath(QStringLiteral("empleado-%1-%2-%3x%4.txt")
                                              .arg(Caso.Ventana)
                                              .arg(Caso.Semilla)
                                              .arg(Caso.Tamano.width())
                                              .arg(Caso.Tamano.height()));
    QDir().mkpath(QStringLiteral(EMPLEADO_FALLOS));
    empleado::EscribirFicheroCaso(fichero, reducido);
    ADD_FAILURE() << detalle.toStdString() << "\n\nlos pasos que fallan (escritos en " << fichero.toStdString()
                  << "):\n"
                  << empleado::TextoCaso(reducido).toStdString();
}

// ---------------------------------------------------------------- the text of a case

// A case read back is the case written: a typed answer keeps its '#', its line
// breaks, tabs and backslashes and the blanks at its ends, apart from the
// comment that says what the dialog asked.
TEST(CasoEmpleadoTexto, UnaRespuestaTecleadaVuelveComoSeEscribio) {
    const QString tecleados[] = {QStringLiteral("Plantilla 1 - Contratos / Contratos"),
                                 QStringLiteral("nota #3 # y más"), QStringLiteral("dos\nlíneas\ty\\barra"),
                                 QStringLiteral("  con blancos  "), QString()};
    TCaso c;
    c.Ventana = QStringLiteral("Listados");
    c.Semilla = 7;
    empleado::TPaso p;
    p.Orden = QStringLiteral("teclea x<Esc>");
    for (const QString &t : tecleados) {
        p.Respuestas << empleado::TextoRespuesta(ui::ScriptedAnswer::typed(t));
        p.Dialogos << QStringLiteral("«Editar Observaciones»: # lo que pide");
    }
    p.Respuestas << empleado::TextoRespuesta(ui::ScriptedAnswer(ui::Answer::Yes));
    p.Dialogos << QStringLiteral("«Confirmar»: ¿Desea grabarlos?");
    c.Lista << p;
    TCaso leido;
    QString error;
    ASSERT_TRUE(empleado::LeerCaso(empleado::TextoCaso(c), leido, &error)) << error.toStdString();
    ASSERT_EQ(leido.Lista.size(), 1);
    const QStringList &r = leido.Lista.first().Respuestas;
    ASSERT_EQ(r.size(), int(std::size(tecleados)) + 1);
    for (int i = 0; i < int(std::size(tecleados)); ++i) {
        ui::ScriptedAnswer a(ui::Answer::Close);
        ASSERT_TRUE(empleado::LeerRespuesta(r[i], a)) << r[i].toStdString();
        EXPECT_TRUE(a.hasText);
        EXPECT_EQ(a.text.toStdString(), tecleados[i].toStdString());
    }
    ui::ScriptedAnswer si(ui::Answer::Close);
    ASSERT_TRUE(empleado::LeerRespuesta(r.last(), si));
    EXPECT_EQ(si.answer, ui::Answer::Yes);
}

// ---------------------------------------------------------------- fixed seeds

struct TRonda {
    const char *Ventana;
    quint64 Semilla;
    int Pasos;
};

// Each window at both sizes, its own seeds; the contract window, the largest, more.
const TRonda kRondas[] = {
    {"Contratos", 101, 300},
    {"Contratos", 102, 300},
    {"TiposContratos", 201, 200},
    {"FormasDistribucion", 301, 200},
    {"CategoriasEstadisticas", 401, 200},
    {"FiltrosBusquedas", 501, 200},
    {"Listados", 601, 200},
    {"Formularios", 701, 200},
};

void PrintTo(const TRonda &R, std::ostream *Os) {
    *Os << R.Ventana << ", semilla " << R.Semilla << ", " << R.Pasos << " pasos";
}

class EmpleadoAleatorio : public ::testing::TestWithParam<TRonda> {};

TEST_P(EmpleadoAleatorio, NadaQueDecirEnAmbosTamanos) {
    for (const QSize &t : {QSize(1024, 720), QSize(1366, 768)}) {
        TCaso c;
        c.Ventana = QString::fromLatin1(GetParam().Ventana);
        c.Semilla = GetParam().Semilla;
        c.Pasos = GetParam().Pasos;
        c.Tamano = t;
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(t.width()).arg(t.height()).toStdString());
        Correr(c, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Semillas, EmpleadoAleatorio, ::testing::ValuesIn(kRondas),
                         [](const ::testing::TestParamInfo<TRonda> &i) {
                             return std::string(i.param.Ventana) + "_" + std::to_string(i.param.Semilla);
                         });

// ---------------------------------------------------------------- kept cases

std::vector<std::string> Casos() {
    std::vector<std::string> casos;
    const QDir d(QStringLiteral(EMPLEADO_CASOS));
    for (const QFileInfo &f : d.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        casos.push_back(f.absoluteFilePath().toStdString());
    return casos;
}

class CasoEmpleado : public ::testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CasoEmpleado);

TEST_P(CasoEmpleado, SeRepiteSinFallos) {
    TCaso c;
    QString error;
    ASSERT_TRUE(empleado::LeerFicheroCaso(QString::fromStdString(GetParam()), c, &error)) << error.toStdString();
    Correr(c, true);
}

INSTANTIATE_TEST_SUITE_P(Grabados, CasoEmpleado, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<std::string> &i) {
                             QString n = QFileInfo(QString::fromStdString(i.param)).completeBaseName();
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return n.toStdString();
                         });

}  // namespace
