// The side bar's "Contratos" while a contract is being edited: the reopen would
// throw the edit away, so the user is asked first whether to store it.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/principal_prueba.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using ui::Answer;
using ui::DialogService;

namespace {

class CambiosPendientesTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        principal_->resize(1100, 700);
        arrancarConContratosDemo();
    }
    void registrarVentanas() override { RegistrarMantenimientoContratos(); }

    TFormMantenimientoContratos *contratos() {
        principal_->BotonLateral(QStringLiteral("Contratos"))->click();
        QApplication::processEvents();
        return dynamic_cast<TFormMantenimientoContratos *>(principal_->FormContainer()->ActiveForm());
    }
    QString nombreGuardado() {
        return valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toString().trimmed();
    }
    db::Field &nombre() { return comunes_->tContratosCabecera.fieldByName(QStringLiteral("NOMBRE")); }
};

}  // namespace

TEST_F(CambiosPendientesTest, ContratosConUnContratoEnEdicionPreguntaAntesDeReabrir) {
    struct Caso {
        const char *nombre;
        QList<ui::ScriptedAnswer> respuesta;  // none: the dialog is closed
        bool guardado;                        // the typed name is stored
        bool sigueEnEdicion;
    } casos[] = {
        {"Sí graba", {Answer::Yes}, true, false},
        {"No descarta", {Answer::No}, false, false},
        {"Cancelar sigue en la edición", {Answer::Cancel}, false, true},
        {"cerrar el diálogo es cancelar", {}, false, true},
    };
    TFormMantenimientoContratos *w = contratos();
    ASSERT_NE(w, nullptr);
    int vuelta = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(
            QStringLiteral("IDCONTRATOSCABECERA"),
            valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"))));
        QApplication::processEvents();
        const QString antes = nombreGuardado();
        if (!w->RegistroPendiente()) w->wwDBNavegador->click(ui::DBNavigator::Edit);
        const QString tecleado = QStringLiteral("Nombre tecleado %1").arg(++vuelta);
        nombre().setValue(tecleado);
        DialogService::instance().setScript(c.respuesta);
        DialogService::instance().clearRecord();
        ASSERT_EQ(contratos(), w);

        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_EQ(record[0].kind, ui::DialogKind::Confirmation);
        EXPECT_TRUE(record[0].text.contains(QStringLiteral("cambios sin grabar"))) << record[0].text.toStdString();
        EXPECT_EQ(nombreGuardado(), c.guardado ? tecleado : antes);
        EXPECT_EQ(w->RegistroPendiente(), c.sigueEnEdicion);
        EXPECT_EQ(comunes_->tContratosCabecera.state() == db::State::Edit, c.sigueEnEdicion);
        EXPECT_EQ(nombre().asString(), c.guardado || c.sigueEnEdicion ? tecleado : antes);
        EXPECT_EQ(w->Cabecera->qvDBEditCodigo->text(), QStringLiteral("DEMO-002"));
    }
    // With nothing pending, nothing is asked.
    w->wwDBNavegador->click(ui::DBNavigator::Cancel);
    DialogService::instance().clearRecord();
    ASSERT_EQ(contratos(), w);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}
