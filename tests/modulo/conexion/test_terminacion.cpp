// The forced end of a run, whichever way it comes (the third wrong administrator
// password, TerminarProceso on the program's own name): the session's pending
// work is rolled back, its databases are closed once, and the exit status is 3.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "tests/fixture/fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::kPassword;
using tarvo::test::kUser;
using ui::ScriptedAnswer;

namespace {

class TerminacionTest : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        ReiniciarContexto();
        PasswordSYSDBA = QStringLiteral("la buena");
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        EstablecerSalidaTerminacion([this](int codigo) { salidas_ << codigo; });
        db().executeImmediate(QStringLiteral("CREATE TABLE PRUEBA_FIN (ID INTEGER)"));
        sesion_ = std::make_unique<TDatosSesion>();
        DatosSesion = sesion_.get();
        sesion_->AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
        // Work left pending on the default transaction.
        fb::Statement s(&sesion_->BaseDatosKelvo, &sesion_->IBTransaccion);
        s.prepare(QStringLiteral("INSERT INTO PRUEBA_FIN (ID) VALUES (7)"));
        s.execute();
        cierres_ = 0;
        idOtra_ = RegistrarLimpiezaTerminacion([this] { ++cierres_; });
    }
    void TearDown() override {
        QuitarLimpiezaTerminacion(idOtra_);
        DatosSesion = nullptr;
        sesion_.reset();
        EstablecerSalidaTerminacion(nullptr);
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::DatabaseTest::TearDown();
    }

    int filasGuardadas() {
        auto otra = fresh().attach();
        fb::Transaction t(otra.get());
        t.start();
        int n = -1;
        {
            fb::Statement s(otra.get(), &t);
            s.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEBA_FIN"));
            s.open();
            if (s.fetch()) n = s.value(0).toInt();
            s.close();
        }
        t.commit();
        otra->detach();
        return n;
    }

    std::unique_ptr<TDatosSesion> sesion_;
    QList<int> salidas_;
    int cierres_ = 0;
    int idOtra_ = 0;
};

void tresClavesMalas() {
    ui::DialogService::instance().setScript({ScriptedAnswer::typed("a"), ui::Answer::OK, ScriptedAnswer::typed("b"),
                                             ui::Answer::OK, ScriptedAnswer::typed("c"), ui::Answer::OK});
}

TEST_F(TerminacionTest, LaTerceraClaveMalaDeshaceCierraUnaVezYSaleConTres) {
    tresClavesMalas();
    EXPECT_THROW(sesion_->PedirClaveAdministrador(), ui::SilentAbort);
    EXPECT_EQ(salidas_, QList<int>{CodigoSalidaTerminarProceso});
    EXPECT_EQ(cierres_, 1);
    EXPECT_FALSE(sesion_->BaseDatosKelvo.isConnected());
    EXPECT_FALSE(sesion_->BaseDatosCodigosPostales.isConnected());
    EXPECT_FALSE(sesion_->IBTransaccion.isActive());
    // A later forced end finds nothing left to clean up.
    EXPECT_TRUE(TerminarProceso(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(cierres_, 1);
    EXPECT_EQ(salidas_, (QList<int>{CodigoSalidaTerminarProceso, CodigoSalidaTerminarProceso}));
    sesion_.reset();  // the normal destroy commits nothing any more
    DatosSesion = nullptr;
    EXPECT_EQ(filasGuardadas(), 0);
}

TEST_F(TerminacionTest, TerminarProcesoTomaElMismoCamino) {
    EXPECT_TRUE(TerminarProceso(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(salidas_, QList<int>{CodigoSalidaTerminarProceso});
    EXPECT_EQ(cierres_, 1);
    EXPECT_FALSE(sesion_->BaseDatosKelvo.isConnected());
    sesion_.reset();
    DatosSesion = nullptr;
    EXPECT_EQ(filasGuardadas(), 0);
}

// A replaced exit (as the tests and the host's tools do) still finds the databases
// closed and the work undone; the cleanups do not depend on it.
TEST_F(TerminacionTest, UnaSalidaSustituidaNoSaltaLaLimpieza) {
    int propias = 0;
    sesion_->TerminarPrograma = [&] { ++propias; };
    tresClavesMalas();
    EXPECT_THROW(sesion_->PedirClaveAdministrador(), ui::SilentAbort);
    EXPECT_EQ(propias, 1);
    EXPECT_TRUE(salidas_.isEmpty());
    EXPECT_EQ(cierres_, 1);
    EXPECT_FALSE(sesion_->BaseDatosKelvo.isConnected());
    sesion_.reset();
    DatosSesion = nullptr;
    EXPECT_EQ(filasGuardadas(), 0);
}

// Without a forced end, the normal destroy commits the default transaction.
TEST_F(TerminacionTest, SinTerminacionForzadaElCierreNormalConfirma) {
    sesion_.reset();
    DatosSesion = nullptr;
    EXPECT_EQ(cierres_, 0);
    EXPECT_EQ(filasGuardadas(), 1);
}

}  // namespace
