// A new contract typed by a clerk, whose header goes into the database at the
// customer step: a header that cannot be stored there is told once and leaves
// nothing; ✔ afterwards stores the header with its first period; ✗ (or "No" to
// storing it) on a contract whose header is already stored says what stays and
// removes it on the clerk's word. The database is checked with SQL.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/programa/VentanasPrograma.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

class ContratoNuevoTest : public PrincipalPrueba {
protected:
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarActivaConContratosDemo(1366, 768);
        DialogService::instance().setScript({});
        abrirContratos();
        DialogService::instance().clearRecord();
    }
    // "Contratos" of the side bar, and the window up with its start done.
    void abrirContratos() {
        clic(principal_->BotonLateral(QStringLiteral("Contratos")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ventana_ = principal_->findChild<TFormMantenimientoContratos *>();
                return ventana_ && ventana_->isVisible() && ventana_->Inicializada();
            },
            20000));
    }
    static void clic(QWidget *w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    static void teclear(QWidget *w, const QString &texto) {
        clic(w);
        QTest::keyClicks(QApplication::focusWidget(), texto);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    void navegador(ui::DBNavigator::Button b) { clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(b)); }
    // ✚, then the type, the code, the name (when given) and the customer typed.
    void contratoNuevo(const QString &nombre) {
        navegador(ui::DBNavigator::Insert);
        ASSERT_EQ(comunes_->RxContratosCabecera.state(), db::State::Insert);
        teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupTipoContrato"), QStringLiteral("MANT"));
        teclear(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo"), QStringLiteral("H1-998"));
        if (!nombre.isEmpty()) teclear(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"), nombre);
        teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupCliente"), QStringLiteral("00001"));
    }
    int cabeceras() { return contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE CODIGO = 'H1-998'")); }
    int periodos() {
        return contar(
            QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                           "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'H1-998'"));
    }

    QPointer<TFormMantenimientoContratos> ventana_;
};

}  // namespace

// The name left empty: the customer step's store is refused once, naming the
// field, and nothing is in the database; the name typed and ✔ store the header
// with its first period, which takes the type's periodicity; nothing more is said.
TEST_F(ContratoNuevoTest, UnaCabeceraQueNoSeGrabaLoDiceUnaVezYGrabarLaGuardaConSuPeriodo) {
    contratoNuevo(QString());
    const auto record = DialogService::instance().record();
    ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
    EXPECT_TRUE(record[0].text.contains(QStringLiteral("Error al confirmar la cabecera")))
        << record[0].text.toStdString();
    EXPECT_TRUE(record[0].text.contains(QStringLiteral("«Nombre»"))) << record[0].text.toStdString();
    EXPECT_EQ(cabeceras(), 0);
    ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);

    DialogService::instance().clearRecord();
    teclear(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"), QStringLiteral("Contrato H1"));
    navegador(ui::DBNavigator::Post);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_FALSE(ventana_->RegistroPendiente());
    EXPECT_EQ(cabeceras(), 1);
    EXPECT_EQ(periodos(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT F.TIPOVENCIMIENTOS FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                   "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'H1-998'"))
                  .toInt(),
              valor(QStringLiteral("SELECT TIPOVENCIMIENTOS FROM CONTRATOSTIPOS WHERE CODIGO = 'MANT'")).toInt());
    EXPECT_EQ(
        valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'H1-998'")).toString().trimmed(),
        QStringLiteral("Contrato H1"));
}

// A header that was refused leaves nothing behind whatever the clerk does next:
// ✗, or "No" to storing it when the window is closed.
TEST_F(ContratoNuevoTest, UnaCabeceraRechazadaNoDejaNadaAlCancelarNiAlDescartar) {
    struct Caso {
        const char *nombre;
        std::function<void()> dejar;
    } casos[] = {
        {"✗", [&] { navegador(ui::DBNavigator::Cancel); }},
        {"Ctrl+F4, No",
         [&] {
             DialogService::instance().setScript({Answer::No});
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!ventana_) abrirContratos();
        if (HasFatalFailure()) return;
        DialogService::instance().setScript({});
        contratoNuevo(QString());
        teclear(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"), QStringLiteral("Contrato H1"));
        DialogService::instance().clearRecord();
        c.dejar();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(cabeceras(), 0) << dialogos().join('\n').toStdString();
        EXPECT_EQ(periodos(), 0);
        for (const QString &d : dialogos()) {
            EXPECT_FALSE(d.contains(QStringLiteral("¿Desea borrarlo?"))) << d.toStdString();
        }
    }
}

// A new contract whose header went in at the customer step, its period stored
// by the first concept line begun: ✗ says what stays and offers to remove it;
// "Borrarlo" leaves nothing, "Conservarlo" keeps it and shows it. "No" to
// storing it on closing the window removes it, as a discard drops what it
// stored.
TEST_F(ContratoNuevoTest, CancelarUnContratoNuevoYaGrabadoDiceLoQueQuedaYLoBorraSiSeQuiere) {
    struct Caso {
        const char *nombre;
        QList<ui::ScriptedAnswer> respuestas;
        bool cerrar;  // Ctrl+F4 instead of ✗
        int queda;
    } casos[] = {
        {"✗, Borrarlo", {Answer::OK}, false, 0},
        {"Ctrl+F4, No", {Answer::No}, true, 0},
        {"✗, Conservarlo", {Answer::Cancel}, false, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!ventana_) abrirContratos();
        if (HasFatalFailure()) return;
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
        contratoNuevo(QStringLiteral("Contrato H1"));
        ASSERT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
        ASSERT_EQ(cabeceras(), 1);
        // A concept line begun and dropped with Esc: the period goes in first.
        TqvDBGrid *g = Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato");
        clic(g->viewport());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(periodos(), 1) << dialogos().join('\n').toStdString();
        const int envios = contar(QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA "
            "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'H1-998'"));
        DialogService::instance().setScript(c.respuestas);
        DialogService::instance().clearRecord();
        if (c.cerrar)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        else
            navegador(ui::DBNavigator::Cancel);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        if (!c.cerrar) {
            const QString &t = record[0].text;
            EXPECT_TRUE(t.contains(QStringLiteral("MANT H1-998 - Contrato H1"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("sigue en la base de datos: la cabecera, 1 periodo")))
                << t.toStdString();
            if (envios == 1) {
                EXPECT_TRUE(t.contains(QStringLiteral("1 dirección de envío"))) << t.toStdString();
            }
            EXPECT_TRUE(t.contains(QStringLiteral("sin conceptos"))) << t.toStdString();
        }
        EXPECT_EQ(cabeceras(), c.queda);
        EXPECT_EQ(periodos(), c.queda);
        if (c.queda) {
            ASSERT_TRUE(ventana_);
            EXPECT_EQ(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo")->text(), QStringLiteral("H1-998"));
            EXPECT_FALSE(ventana_->RegistroPendiente());
        }
    }
}

// "Eliminar" on a new contract stored at its customer step removes what was
// stored, as its ✗ offers to: nothing of it stays unasked.
TEST_F(ContratoNuevoTest, EliminarUnContratoNuevoYaGrabadoNoDejaNadaEnLaBase) {
    DialogService::instance().setScript({});
    contratoNuevo(QStringLiteral("Contrato H1"));
    ASSERT_EQ(cabeceras(), 1) << dialogos().join('\n').toStdString();
    DialogService::instance().setScript({Answer::OK});
    DialogService::instance().clearRecord();
    navegador(ui::DBNavigator::Delete);
    QApplication::processEvents();
    EXPECT_EQ(cabeceras(), 0) << dialogos().join('\n').toStdString();
    EXPECT_EQ(periodos(), 0);
    EXPECT_FALSE(ventana_->RegistroPendiente());
}
