// Closing the query windows of TarvoModulo whose lists are read only in part,
// one by its "Salir" or all from the windows menu: each query is closed while
// the windows are whole, before they are destroyed, with the server's calls in
// the background (dropping the rest of a large sorted result keeps the server
// busy), and the windows go.
#include "modulo/consultas/ConsultaBase.h"
#include "modulo/programa/VentanasPrograma.h"
#include "plataforma/datos/query.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvIBQuery.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// How a query's closes went: each with its window still in the container,
// through the long-call runner, with its cursor still open.
struct TCierres {
    int Cierres = 0, ConLaVentanaEntera = 0, EnSegundoPlano = 0, ConElCursorAbierto = 0;
};

class CierreConsultasTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarConContratosDemo();
    }
    void TearDown() override {
        escuchas_.disconnect();
        for (const auto &[q, n] : tramos_) q->setBufferChunks(n);
        PrincipalPrueba::TearDown();
    }
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }
    // The query window of a menu item, its selection made and read two rows at
    // a time, so that its list stays read in part; its closes counted in c.
    TFormConsultaBase *abrirLeidaEnParte(const char *Menu, TCierres &c) {
        QAction *accion = principal_->AccionMenu(QString::fromUtf8(Menu));
        if (!accion) return nullptr;
        accion->trigger();
        auto *w = dynamic_cast<TFormConsultaBase *>(principal_->FormContainer()->ActiveForm());
        if (!w) return nullptr;
        TqvIBQuery &q = w->Consulta();
        tramos_.emplace_back(&q, q.bufferChunks());
        q.setBufferChunks(2);
        Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
        QApplication::processEvents();
        db::DataSet &d = q;
        const QPointer<QWidget> ventana(w);
        escuchas_ += d.beforeClose.connect([this, &c, &q, ventana](db::DataSet &) {
            ++c.Cierres;
            if (ventana && principal_->FormContainer()->Holds(ventana)) ++c.ConLaVentanaEntera;
            const db::LongCallRunner corredor = db::setLongCallRunner({});
            if (corredor) ++c.EnSegundoPlano;
            db::setLongCallRunner(corredor);
            if (!q.allRowsFetched()) ++c.ConElCursorAbierto;
        });
        return w;
    }
    static void comprobar(const TCierres &c) {
        EXPECT_EQ(c.Cierres, 1);
        EXPECT_EQ(c.ConLaVentanaEntera, 1);
        EXPECT_EQ(c.EnSegundoPlano, 1);
        EXPECT_EQ(c.ConElCursorAbierto, 1);
    }

    db::Connections escuchas_;
    std::vector<std::pair<TqvIBQuery *, int>> tramos_;
};

const char *const kConsultas[] = {"Consultas/Vencimientos/Vencimientos General", "Consultas/Conceptos"};

}  // namespace

// "Salir" of each window.
TEST_F(CierreConsultasTest, LaConsultaSeCierraEnSegundoPlanoConLaVentanaEntera) {
    for (const char *menu : kConsultas) {
        SCOPED_TRACE(menu);
        TCierres c;
        QPointer<TFormConsultaBase> w = abrirLeidaEnParte(menu, c);
        ASSERT_TRUE(w);
        TqvIBQuery &q = w->Consulta();
        ASSERT_TRUE(q.active());
        ASSERT_FALSE(q.allRowsFetched());
        QTest::mouseClick(Control<QToolButton>(w, "SpeedButtonCerrar"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000));
        EXPECT_FALSE(q.active());
        comprobar(c);
    }
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// "Cerrar Ventanas Abiertas" of the windows menu, with both open.
TEST_F(CierreConsultasTest, CerrarVentanasAbiertasCierraCadaConsultaAntesDeDestruirlas) {
    TCierres cierres[std::size(kConsultas)];
    std::vector<QPointer<TFormConsultaBase>> ventanas;
    for (size_t i = 0; i < std::size(kConsultas); ++i) {
        ventanas.emplace_back(abrirLeidaEnParte(kConsultas[i], cierres[i]));
        ASSERT_TRUE(ventanas.back());
        ASSERT_FALSE(ventanas.back()->Consulta().allRowsFetched());
    }
    principal_->ConstruirMenuVentanas();
    QAction *todas = nullptr;
    for (QAction *a : principal_->PopupMenuVentanas()->actions())
        if (a->text() == QStringLiteral("Cerrar Ventanas Abiertas")) todas = a;
    ASSERT_NE(todas, nullptr);
    todas->trigger();
    for (size_t i = 0; i < std::size(kConsultas); ++i) {
        SCOPED_TRACE(kConsultas[i]);
        EXPECT_TRUE(ventanas[i].isNull());
        comprobar(cierres[i]);
    }
    EXPECT_EQ(principal_->FormContainer()->FormCount(), 0);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}
