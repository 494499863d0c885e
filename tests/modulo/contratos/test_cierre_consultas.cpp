// Closing a query window of TarvoModulo whose list is read only in part: its
// query is closed while the window is whole, before it is destroyed, with the
// server's calls in the background (dropping the rest of a large sorted result
// keeps the server busy), and the window goes.
#include "modulo/consultas/ConsultaBase.h"
#include "modulo/programa/VentanasPrograma.h"
#include "plataforma/datos/query.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvIBQuery.h"
#include "tests/modulo/contratos/principal_prueba.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class CierreConsultasTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarConContratosDemo();
    }
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }
};

}  // namespace

TEST_F(CierreConsultasTest, LaConsultaSeCierraEnSegundoPlanoConLaVentanaEntera) {
    for (const char *menu : {"Consultas/Vencimientos/Vencimientos General", "Consultas/Conceptos"}) {
        SCOPED_TRACE(menu);
        QAction *accion = principal_->AccionMenu(QString::fromUtf8(menu));
        ASSERT_NE(accion, nullptr);
        accion->trigger();
        QPointer<TFormConsultaBase> w = dynamic_cast<TFormConsultaBase *>(principal_->FormContainer()->ActiveForm());
        ASSERT_TRUE(w);
        TqvIBQuery &q = w->Consulta();
        // Read two rows at a time: the list stays read in part.
        const int antes = q.bufferChunks();
        q.setBufferChunks(2);
        w->SpeedButtonSeleccionConsulta->click();
        QApplication::processEvents();
        ASSERT_TRUE(q.active());
        ASSERT_FALSE(q.allRowsFetched());

        int cierres = 0, conLaVentanaEntera = 0, enSegundoPlano = 0, conElCursorAbierto = 0;
        db::DataSet &d = q;
        const db::DataSetEvent previo = d.beforeClose;
        d.beforeClose = [&](db::DataSet &ds) {
            if (previo) previo(ds);
            ++cierres;
            if (w && principal_->FormContainer()->Holds(w)) ++conLaVentanaEntera;
            const db::LongCallRunner corredor = db::setLongCallRunner({});
            if (corredor) ++enSegundoPlano;
            db::setLongCallRunner(corredor);
            if (!q.allRowsFetched()) ++conElCursorAbierto;
        };
        QTest::mouseClick(w->SpeedButtonCerrar, Qt::LeftButton);
        const bool cerrada = QTest::qWaitFor([&] { return w.isNull(); }, 60000);
        d.beforeClose = previo;
        q.setBufferChunks(antes);
        ASSERT_TRUE(cerrada);
        EXPECT_FALSE(q.active());
        EXPECT_EQ(cierres, 1);
        EXPECT_EQ(conLaVentanaEntera, 1);
        EXPECT_EQ(enSegundoPlano, 1);
        EXPECT_EQ(conElCursorAbierto, 1);
        EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
    }
}
