// A contract save that fails is never silent: the user is told why, and what was
// typed stays in edit to be corrected, tried again or given up; a character the
// database cannot hold is refused, not stored as "?"; a new contract without its
// type says so and keeps the new record on screen.
#include "modulo/contratos/ContratosCabecera.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEdit.h"
#include "tests/modulo/contratos/contratos_prueba.h"

#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

class GuardadoContratoTest : public ContratosVentanaTest {
protected:
    // Types into the contract's name as a user does: the edit's whole text replaced.
    void teclearNombre(TFormMantenimientoContratos *w, const QString &texto) {
        TqvDBEdit *e = w->Cabecera->qvDBEditNombreContrato;
        e->setFocus();
        e->selectAll();
        // Each character as a key of its own, also those no key of the keyboard names.
        for (const QChar ch : texto) {
            QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &pulsada);
            QKeyEvent soltada(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &soltada);
        }
        QApplication::processEvents();
    }
    QString nombreGuardado(const QString &codigo) {
        return valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo))
            .toString()
            .trimmed();
    }
    // The attachment of the window's session, ended from outside as a server
    // shutting it down or a broken network would.
    void cortarConexion() {
        fb::Transaction t(&DatosSesion->BaseDatosKelvo);
        t.start();
        fb::Statement s(&DatosSesion->BaseDatosKelvo, &t);
        s.prepare(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        s.open();
        ASSERT_TRUE(s.fetch());
        const qlonglong id = s.value(0).toLongLong();
        s.close();
        t.commit();
        ejecutar(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));
    }
    QStringList avisos() const {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record())
            r << d.title + QStringLiteral(" | ") + d.text + QStringLiteral(" | ") + d.details;
        return r;
    }
};

}  // namespace

// Another user commits a change to the contract, or the connection goes, while B
// edits its name: B's Post tells why, and B's typing stays in edit.
TEST_F(GuardadoContratoTest, UnaGrabacionQueFallaLoDiceYConservaLoTecleado) {
    struct Caso {
        const char *nombre;
        bool conexionPerdida;
        const char *aviso;
    } casos[] = {
        {"otro usuario lo cambió", false, "El registro ha sido modificado por otro usuario."},
        {"se perdió la conexión", true, "Se ha perdido la conexión con la base de datos."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TFormMantenimientoContratos *w = abrir();
        irA(QStringLiteral("DEMO-002"));
        const QString antes = nombreGuardado(QStringLiteral("DEMO-002"));
        w->wwDBNavegador->click(ui::DBNavigator::Edit);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        teclearNombre(w, QStringLiteral("Nombre de B"));
        if (c.conexionPerdida)
            cortarConexion();
        else
            ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Nombre de A' WHERE CODIGO = 'DEMO-002'"));
        ui::DialogService::instance().clearRecord();
        w->wwDBNavegador->click(ui::DBNavigator::Post);

        const QStringList a = avisos();
        ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
        EXPECT_TRUE(a[0].startsWith(QStringLiteral("Aviso | "))) << a[0].toStdString();
        EXPECT_TRUE(a[0].contains(QString::fromUtf8(c.aviso))) << a[0].toStdString();
        // Still in edit, with what B typed, on the screen and in the record.
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(cab("NOMBRE").asString(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(w->Cabecera->qvDBEditNombreContrato->text(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-002"));
        EXPECT_TRUE(w->RegistroPendiente());
        if (c.conexionPerdida) {
            EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), antes);
            w->wwDBNavegador->click(ui::DBNavigator::Cancel);
            ventana_.reset();
            break;  // the session is gone: nothing more to do on it
        }
        EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), QStringLiteral("Nombre de A"));
        // Tried again, B's name is stored knowingly.
        ui::DialogService::instance().clearRecord();
        w->wwDBNavegador->click(ui::DBNavigator::Post);
        EXPECT_TRUE(avisos().isEmpty()) << avisos().join('\n').toStdString();
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
        EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), QStringLiteral("Nombre de B"));
        ventana_.reset();
    }
}

// A change of the period while another user changed the same period: told, kept.
TEST_F(GuardadoContratoTest, ElPeriodoQueNoSePuedeGrabarTambienLoDiceYSeQuedaEnEdicion) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-003"));
    w->wwDBNavegador->click(ui::DBNavigator::Edit);
    ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    const int periodo = per("IDCONTRATOSFICHA").asInteger();
    per("TEXTOFACTURA").setValue(QStringLiteral("Texto de B"));
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TEXTOFACTURA = 'Texto de A' WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo));
    w->wwDBNavegador->click(ui::DBNavigator::Post);
    const QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("El registro ha sido modificado por otro usuario."))) << a[0].toStdString();
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    EXPECT_EQ(per("TEXTOFACTURA").asString(), QStringLiteral("Texto de B"));
    // The retry stores the period the header left pending.
    ui::DialogService::instance().clearRecord();
    w->wwDBNavegador->click(ui::DBNavigator::Post);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join('\n').toStdString();
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Browse);
    EXPECT_EQ(valor(QStringLiteral("SELECT TEXTOFACTURA FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo))
                  .toString(),
              QStringLiteral("Texto de B"));
}

// A name with characters the database's code page lacks is refused naming the
// character, and the record stays in edit with what was typed; never "?".
TEST_F(GuardadoContratoTest, UnNombreConCaracteresQueLaBaseNoAdmiteSeRechaza) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    const QString antes = nombreGuardado(QStringLiteral("DEMO-002"));
    w->wwDBNavegador->click(ui::DBNavigator::Edit);
    teclearNombre(w, QStringLiteral("Prueba 漢字 Ω"));
    w->wwDBNavegador->click(ui::DBNavigator::Post);
    const QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("Valor no admitido en el parámetro NOMBRE"))) << a[0].toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("«漢» (U+6F22)"))) << a[0].toStdString();
    EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    EXPECT_EQ(w->Cabecera->qvDBEditNombreContrato->text(), QStringLiteral("Prueba 漢字 Ω"));
    EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), antes);
    // Corrected, it is stored as typed.
    teclearNombre(w, QStringLiteral("Prueba ñ €"));
    ui::DialogService::instance().clearRecord();
    w->wwDBNavegador->click(ui::DBNavigator::Post);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join('\n').toStdString();
    EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), QStringLiteral("Prueba ñ €"));
}

// "+" and save on an empty contract: the refusal is shown in Spanish naming the
// type, the full engine text goes to the log, and the new record stays on screen.
TEST_F(GuardadoContratoTest, UnContratoVacioDiceQueFaltaElTipoYSigueEnElAlta) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    const int contratos = contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA"));
    QFile::remove(sys::programLogPath());
    w->wwDBNavegador->click(ui::DBNavigator::Insert);
    ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);
    w->wwDBNavegador->click(ui::DBNavigator::Post);
    const QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_TRUE(a[0].startsWith(QStringLiteral("Aviso | "))) << a[0].toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("«Tipo»"))) << a[0].toStdString();
    EXPECT_FALSE(a[0].contains(QStringLiteral("validation error"))) << a[0].toStdString();
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Insert);
    EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);
    EXPECT_TRUE(cab("CODIGO").isNull());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA")), contratos);
    QFile log(sys::programLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registro.contains(QStringLiteral("IDCONTRATOSTIPOS"))) << registro.toStdString();
    EXPECT_TRUE(registro.contains(QStringLiteral("INSERT INTO CONTRATOSCABECERA"))) << registro.toStdString();
    // Given up, the window is back on the contract it was on.
    w->wwDBNavegador->click(ui::DBNavigator::Cancel);
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
    EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-002"));
}
