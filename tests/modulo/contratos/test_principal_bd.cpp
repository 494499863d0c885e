// The main window over a fresh demo database: the start-up's connection and
// caption, and the administrator gate of the administrator-only items.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/RegistroVentanas.h"
#include "modulo/contratos/principal.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/version.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvFormContainer.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/contratos/ventanas_prueba.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

using ui::DialogService;

namespace {

class PrincipalBDTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        ReiniciarContexto();
        RegistroVentanas::instancia().Vaciar();
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
        sesion_ = std::make_unique<TDatosSesion>();
        sesion_->TerminarPrograma = [] {};
        DatosSesion = sesion_.get();
        comunes_ = std::make_unique<TDatosComunes>();
        DatosComunes = comunes_.get();
        principal_ = std::make_unique<TFormPrincipalFacturacion>();
        principal_->resize(1000, 700);
    }
    void TearDown() override {
        principal_.reset();
        DatosComunes = nullptr;
        comunes_.reset();
        DatosSesion = nullptr;
        sesion_.reset();
        RegistroVentanas::instancia().Vaciar();
        DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::DatabaseTest::TearDown();
    }
    QStringList parametros(int usuario, const QString &conexion) {
        return {QStringLiteral("1"), QStringLiteral("1"), fresh().path(), QString::number(usuario), conexion,
                QLatin1String(tarvo::test::kPassword), QString()};
    }
    static QStringList dialogos() {
        QStringList r;
        for (const ui::ShownDialog &d : DialogService::instance().record()) r << d.title + QStringLiteral(" | ") + d.text;
        return r;
    }

    std::unique_ptr<TDatosSesion> sesion_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalFacturacion> principal_;
};

}  // namespace

TEST_F(PrincipalBDTest, TheStartConnectsAndSetsTheCaptionAndTheWorkingContext) {
    ASSERT_TRUE(principal_->FormCreate(parametros(1, QStringLiteral("SYSDBA")) << QString() << QString()));
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_TRUE(DatosSesion->BaseDatosKelvo.isConnected());
    const QString empresa = DatosComunes->qEmpresas.fieldByName(QStringLiteral("NOMBRE")).asString();
    EXPECT_FALSE(empresa.isEmpty());
    const sys::VersionInfo &v = sys::versionInfo();
    EXPECT_EQ(principal_->windowTitle(), QStringLiteral("  Tarvo   ") + empresa + QStringLiteral("    Usuario: SYSDBA") +
                                             QStringLiteral("    Versión: ") + v.fileVersion + QStringLiteral(" - ") +
                                             v.comments);
    EXPECT_EQ(EmpresaActiva, 1);
    EXPECT_EQ(UsuarioActivo, 1);
    EXPECT_EQ(ContratoInicial, 0);
    EXPECT_TRUE(PasswordSYSDBA.isEmpty());
    EXPECT_NE(AlmacenDefecto, 0);
    EXPECT_TRUE(DatosComunes->qUsuarios.active());
}

TEST_F(PrincipalBDTest, AnUnreachableDatabaseGivesOneNoticeAndTheCaptionStays) {
    QStringList p = parametros(1, QStringLiteral("SYSDBA"));
    p[2] = home() + QStringLiteral("/no/existe.fdb");
    ASSERT_TRUE(principal_->FormCreate(p));
    ASSERT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
    EXPECT_TRUE(ui::normalizeLineBreaks(dialogos().first()).startsWith(
        QStringLiteral("Aviso | Error al Abrir las Tablas y cargar el Almacen por defecto:\n")));
    EXPECT_FALSE(dialogos().first().contains(QLatin1String(tarvo::test::kPassword)));
    EXPECT_EQ(principal_->windowTitle(), QStringLiteral("Tarvo"));
}

TEST_F(PrincipalBDTest, TheAdministratorGateWantsSysdbaAsTheUserAndAsTheConnectionsUser) {
    db().executeImmediate(QStringLiteral("INSERT INTO USUARIOS (IDUSUARIOS, USUARIO, NOMBRE, GRUPOUSUARIOS, "
                                         "EMPRESADEFECTO, BLOQUEADO) VALUES (90, 'sysdba', 'minúsculas', 1, 1, 0)"));
    const QString sinAcceso =
        QStringLiteral("El usuario no tiene acceso | Para ejecutar esta opción debe de entrar como el usuario \"SYSDBA\"");
    const QString noExiste = QStringLiteral(
        "El usuario no existe | No se puede localizar el usuario con el entró al programa, vuelva a entrar de nuevo");
    struct Caso {
        int usuario;
        const char *conexion;
        QString refusal;  // empty: the window opens
    } casos[] = {
        {1, "SYSDBA", {}},
        {90, "SYSDBA", sinAcceso},    // the same name in lower case
        {2, "SYSDBA", sinAcceso},     // another user of the host
        {1, "MGARCIA", sinAcceso},    // the host says SYSDBA, the connection is someone else
        {999, "SYSDBA", noExiste},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.usuario).arg(QLatin1String(c.conexion)).toStdString());
        // A new start over the same data modules, as a second run would make.
        principal_.reset();
        comunes_->CerrarTablas();
        principal_ = std::make_unique<TFormPrincipalFacturacion>();
        RegistroVentanas::instancia().Vaciar();
        QPointer<QWidget> borrar;
        RegistroVentanas::instancia().Registrar(clases::BorrarContratos, [&borrar](QWidget *padre) {
            borrar = new VentanaPrueba(QStringLiteral("Borrar Contratos"), padre);
            return borrar.data();
        });
        RegistroVentanas::instancia().Registrar(clases::ConsultasConceptosClientes, [](QWidget *padre) {
            return new VentanaPrueba(QStringLiteral("Conceptos"), padre);
        });
        int traspasos = 0;
        RegistroVentanas::instancia().Registrar(clases::Traspasos, [&traspasos](QWidget *) {
            ++traspasos;
            auto *d = new QDialog;
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            return d;
        });
        ASSERT_TRUE(principal_->FormCreate(parametros(c.usuario, QString::fromLatin1(c.conexion))));
        principal_->AccionMenu(QStringLiteral("Consultas/Conceptos"))->trigger();
        QPointer<QWidget> abierta = principal_->FormContainer()->ActiveForm();
        ASSERT_TRUE(abierta);
        DialogService::instance().clearRecord();
        principal_->AccionMenu(QStringLiteral("Utilidades/Borrar Contratos"))->trigger();
        principal_->AccionMenu(QStringLiteral("Utilidades/Traspaso de Contratos"))->trigger();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(abierta.isNull());  // all windows closed first
            EXPECT_EQ(traspasos, 1);
        } else {
            EXPECT_EQ(dialogos(), (QStringList{c.refusal, c.refusal}));
            EXPECT_TRUE(abierta);  // no window is closed for a refusal
            EXPECT_EQ(principal_->FormContainer()->ActiveForm(), abierta);
            EXPECT_TRUE(borrar.isNull());
            EXPECT_EQ(traspasos, 0);
        }
    }
}
