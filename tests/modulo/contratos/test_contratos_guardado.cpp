// A contract save that fails is never silent: the user is told why, and what was
// typed stays in edit to be corrected, tried again or given up (the header and
// the period of one save stored both or neither); a character the
// database cannot hold is refused, not stored as "?"; a new contract without its
// type says so and keeps the new record on screen.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEdit.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"

#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

class GuardadoContratoTest : public ContratosVentanaTest {
protected:
    // Types into the contract's name as a user does: the edit's whole text replaced.
    void teclearNombre(TFormMantenimientoContratos *w, const QString &texto) {
        TqvDBEdit *e = Control<TqvDBEdit>(w, "qvDBEditNombreContrato");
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
        const qlonglong id = tarvo::test::IdConexion(DatosSesion->BaseDatosKelvo);
        ASSERT_NE(id, 0);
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
    enum class Otro { Cambia, LoTieneEnUso, CortaLaConexion };
    struct Caso {
        const char *nombre;
        Otro otro;
        const char *aviso;
        const char *guardadoEntretanto;  // what the database holds until B tries again
    } casos[] = {
        {"otro usuario lo cambió", Otro::Cambia, "El registro ha sido modificado por otro usuario.", "Nombre de A"},
        {"otro usuario lo tiene en uso", Otro::LoTieneEnUso, "Coincidencia en el uso del registro.", nullptr},
        {"se perdió la conexión", Otro::CortaLaConexion, "Se ha perdido la conexión con la base de datos.", nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TFormMantenimientoContratos *w = abrir();
        irA(QStringLiteral("DEMO-002"));
        const QString antes = nombreGuardado(QStringLiteral("DEMO-002"));
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        teclearNombre(w, QStringLiteral("Nombre de B"));
        // Another user's transaction, left open while it holds the row.
        std::unique_ptr<fb::Transaction> ocupante;
        if (c.otro == Otro::CortaLaConexion) {
            cortarConexion();
        } else if (c.otro == Otro::Cambia) {
            ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Nombre de A' WHERE CODIGO = 'DEMO-002'"));
        } else {
            ocupante = std::make_unique<fb::Transaction>(&db());
            ocupante->start();
            db().executeImmediate(
                QStringLiteral("UPDATE CONTRATOSCABECERA SET OBSERVACIONES = 'ocupado' WHERE CODIGO = 'DEMO-002'"),
                *ocupante);
        }
        ui::DialogService::instance().clearRecord();
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);

        const QStringList a = avisos();
        ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
        EXPECT_TRUE(a[0].startsWith(QStringLiteral("Aviso | "))) << a[0].toStdString();
        EXPECT_TRUE(a[0].contains(QString::fromUtf8(c.aviso))) << a[0].toStdString();
        EXPECT_FALSE(a[0].contains(QStringLiteral("UPDATE"))) << a[0].toStdString();
        // Still in edit, with what B typed, on the screen and in the record.
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(cab("NOMBRE").asString(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombreContrato")->text(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-002"));
        EXPECT_TRUE(w->RegistroPendiente());
        EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")),
                  c.guardadoEntretanto ? QString::fromUtf8(c.guardadoEntretanto) : antes);
        if (c.otro == Otro::CortaLaConexion) {
            Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
            ventana_.reset();
            break;  // the session is gone: nothing more to do on it
        }
        if (ocupante) ocupante->rollback();
        // Tried again, B's name is stored knowingly.
        ui::DialogService::instance().clearRecord();
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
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
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
    ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    const int periodo = per("IDCONTRATOSFICHA").asInteger();
    per("TEXTOFACTURA").setValue(QStringLiteral("Texto de B"));
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TEXTOFACTURA = 'Texto de A' WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo));
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    const QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("El registro ha sido modificado por otro usuario.")))
        << a[0].toStdString();
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    EXPECT_EQ(per("TEXTOFACTURA").asString(), QStringLiteral("Texto de B"));
    // The retry stores the period the header left pending.
    ui::DialogService::instance().clearRecord();
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join('\n').toStdString();
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Browse);
    EXPECT_EQ(valor(QStringLiteral("SELECT TEXTOFACTURA FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo))
                  .toString(),
              QStringLiteral("Texto de B"));
}

// One "Grabar" of a header and a period where only the period meets another
// user's change stores neither: the warning leaves both in edit with what was
// typed; "Cancelar" then gives back the stored header, and a retry stores both.
TEST_F(GuardadoContratoTest, UnGrabarDeCabeceraYPeriodoGuardaLosDosONinguno) {
    enum class Despues { Cancelar, Reintentar };
    for (const Despues despues : {Despues::Cancelar, Despues::Reintentar}) {
        SCOPED_TRACE(despues == Despues::Cancelar ? "Cancelar" : "reintentar");
        const QString textoDeA =
            despues == Despues::Cancelar ? QStringLiteral("Texto de A") : QStringLiteral("Otro de A");
        TFormMantenimientoContratos *w = abrir();
        irA(QStringLiteral("DEMO-003"));
        const QString antes = nombreGuardado(QStringLiteral("DEMO-003"));
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const QString textoPeriodo =
            QStringLiteral("SELECT TEXTOFACTURA FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
        teclearNombre(w, QStringLiteral("Nombre de B"));
        per("TEXTOFACTURA").setValue(QStringLiteral("Texto de B"));
        ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TEXTOFACTURA = '%1' WHERE IDCONTRATOSFICHA = %2")
                     .arg(textoDeA)
                     .arg(periodo));
        ui::DialogService::instance().clearRecord();
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);

        const QStringList a = avisos();
        ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
        EXPECT_TRUE(a[0].contains(QStringLiteral("El registro ha sido modificado por otro usuario.")))
            << a[0].toStdString();
        // Nothing of the contract stored, the other user's period kept.
        EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-003")), antes);
        EXPECT_EQ(valor(textoPeriodo).toString().trimmed(), textoDeA);
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
        EXPECT_EQ(cab("NOMBRE").asString(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombreContrato")->text(), QStringLiteral("Nombre de B"));
        EXPECT_EQ(per("TEXTOFACTURA").asString(), QStringLiteral("Texto de B"));

        ui::DialogService::instance().clearRecord();
        if (despues == Despues::Cancelar) {
            Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
            EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Browse);
            EXPECT_EQ(cab("NOMBRE").asString(), antes);
            EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-003")), antes);
            EXPECT_EQ(valor(textoPeriodo).toString().trimmed(), textoDeA);
        } else {
            Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
            EXPECT_TRUE(avisos().isEmpty()) << avisos().join('\n').toStdString();
            EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
            EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-003")), QStringLiteral("Nombre de B"));
            EXPECT_EQ(valor(textoPeriodo).toString().trimmed(), QStringLiteral("Texto de B"));
        }
        ventana_.reset();
    }
}

// A name with characters the database's code page lacks is refused naming the
// character, and the record stays in edit with what was typed; never "?".
TEST_F(GuardadoContratoTest, UnNombreConCaracteresQueLaBaseNoAdmiteSeRechaza) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    const QString antes = nombreGuardado(QStringLiteral("DEMO-002"));
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
    teclearNombre(w, QStringLiteral("Prueba 漢字 Ω"));
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    const QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("Valor no admitido en el parámetro NOMBRE"))) << a[0].toStdString();
    EXPECT_TRUE(a[0].contains(QStringLiteral("«漢» (U+6F22)"))) << a[0].toStdString();
    EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombreContrato")->text(), QStringLiteral("Prueba 漢字 Ω"));
    EXPECT_EQ(nombreGuardado(QStringLiteral("DEMO-002")), antes);
    // Corrected, it is stored as typed.
    teclearNombre(w, QStringLiteral("Prueba ñ €"));
    ui::DialogService::instance().clearRecord();
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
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
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Insert);
    ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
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
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
    EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-002"));
}

// The engine's common refusals of a save reach the user in Spanish under "Aviso",
// the field named by its window's caption; the engine's own text goes to the log.
TEST_F(GuardadoContratoTest, LosRechazosDelMotorSeDicenEnCastellanoConElTituloDelCampo) {
    const QString otroCodigo =
        valor(QStringLiteral("SELECT FIRST 1 C2.CODIGO FROM CONTRATOSCABECERA C1 JOIN CONTRATOSCABECERA C2 ON "
                             "C2.IDCONTRATOSTIPOS = C1.IDCONTRATOSTIPOS AND C2.CODIGO <> C1.CODIGO WHERE "
                             "C1.CODIGO = 'DEMO-002'"))
            .toString()
            .trimmed();
    ASSERT_FALSE(otroCodigo.isEmpty());
    const QString tipo = valor(QStringLiteral("SELECT T.CODIGO FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON "
                                              "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE C.CODIGO = 'DEMO-002'"))
                             .toString()
                             .trimmed();
    ASSERT_FALSE(tipo.isEmpty());
    struct Caso {
        const char *nombre;
        std::function<void()> cambiar;
        QString aviso;
        const char *motor;  // the engine's words, in the log only
    } casos[] = {
        {"un código que ya existe", [&] { cab("CODIGO").setValue(otroCodigo); },
         // The type by the code the clerk sees, not by its internal id.
         QStringLiteral("Ya existe un registro con el mismo valor de «Tipo» y «Código» (%1, %2).")
             .arg(tipo, otroCodigo),
         "duplicate value"},
        {"un valor fuera del rango de su columna", [&] { per("ANIO").setValue(2070); },
         QStringLiteral("El valor «2070» no es válido para «Periodo»."), "validation error"},
    };
    TFormMantenimientoContratos *w = abrir();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        irA(QStringLiteral("DEMO-002"));
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        c.cambiar();
        QFile::remove(sys::programLogPath());
        ui::DialogService::instance().clearRecord();
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
        const QStringList a = avisos();
        ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
        EXPECT_TRUE(a[0].startsWith(QStringLiteral("Aviso | "))) << a[0].toStdString();
        EXPECT_TRUE(a[0].contains(c.aviso)) << a[0].toStdString();
        EXPECT_FALSE(a[0].contains(QLatin1String(c.motor))) << a[0].toStdString();
        EXPECT_TRUE(w->RegistroPendiente());
        QFile log(sys::programLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QLatin1String(c.motor)));
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
        EXPECT_FALSE(w->RegistroPendiente());
    }
}

// The same in the contract types' window: a type saved without its series, and a
// type that contracts use, deleted.
TEST_F(GuardadoContratoTest, UnTipoSinSerieOUsadoPorContratosDiceElMotivoEnCastellano) {
    comunes_->ReabrirTiposContratos();
    auto tipos = std::make_unique<TFormMantenimientoTiposContratos>();
    tipos->show();
    QApplication::processEvents();
    db::DataSet &t = comunes_->tTiposContratos;
    QFile::remove(sys::programLogPath());
    Control<ui::DBNavigator>(tipos, "wwDBNavegador")->click(ui::DBNavigator::Insert);
    ASSERT_EQ(t.state(), db::State::Insert);
    t.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("SINSERIE"));
    t.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Tipo sin serie"));
    elegir(Control<TqvDBEditLookup>(tipos, "qvDBEditArticulo"), QStringLiteral("MANT-ASC"));
    elegir(Control<TqvDBEditLookup>(tipos, "qvDBEditAlmacen"),
           valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM ALMACENES WHERE STOCKDISPONIBLE = 1 "
                                "ORDER BY CODIGO"))
               .toString());
    ui::DialogService::instance().clearRecord();
    Control<ui::DBNavigator>(tipos, "wwDBNavegador")->click(ui::DBNavigator::Post);
    QStringList a = avisos();
    ASSERT_EQ(a.size(), 1) << a.join('\n').toStdString();
    EXPECT_EQ(a[0], QStringLiteral("Aviso | Aviso\r\nFalta el valor de «Serie Albarán»: es obligatorio. | "));
    EXPECT_EQ(t.state(), db::State::Insert);
    QFile log(sys::programLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registro = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registro.contains(QStringLiteral("validation error for column \"CONTRATOSTIPOS\".\"IDSERIEALBARAN\"")))
        << registro.toStdString();
    Control<ui::DBNavigator>(tipos, "wwDBNavegador")->click(ui::DBNavigator::Cancel);

    // A type in use: deleting it is refused with the reason, and it stays.
    ASSERT_TRUE(t.locate(QStringLiteral("IDCONTRATOSTIPOS"),
                         valor(QStringLiteral("SELECT FIRST 1 IDCONTRATOSTIPOS FROM CONTRATOSCABECERA"))));
    const int antes = contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS"));
    ui::DialogService::instance().setScript({ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<ui::DBNavigator>(tipos, "wwDBNavegador")->click(ui::DBNavigator::Delete);
    a = avisos();
    ASSERT_EQ(a.size(), 2) << a.join('\n').toStdString();
    EXPECT_TRUE(a[1].contains(QStringLiteral("otros registros hacen referencia a él"))) << a[1].toStdString();
    EXPECT_FALSE(a[1].contains(QStringLiteral("FOREIGN KEY"))) << a[1].toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS")), antes);
}
