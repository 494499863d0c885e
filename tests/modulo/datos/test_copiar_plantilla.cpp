// Copying a template from another one of the same type, through the "Copiar
// Plantilla" dialog, on a fresh demo database with a second company group.
#include "modulo/datos/CopiarPlantilla.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/conexion/ventanamodal.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QPushButton>

using tarvo::test::Control;

namespace {

class CopiarPlantilla : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro grupo')");
        // Id, name, type, template, company group.
        const char *filas[] = {"1, 'Alfa', 6000, 'AAA', 1", "2, 'Beta', 6000, 'BBB', 1", "3, 'Gamma', 6000, 'CCC', 2",
                               "4, 'Delta', 6010, 'DDD', 1", "5, 'Vacia', 6000, NULL, 1"};
        for (const char *f : filas)
            ejecutar(QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, "
                                    "PRIVADO, GENERADOR) VALUES (%1, 0, 2)")
                         .arg(QLatin1String(f)));
        informes_ = std::make_unique<TDatosInformes>();
        comunes_->ReabrirListados();
    }
    QByteArray blob(int id) {
        return valor(QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1").arg(id)).toByteArray();
    }
    // Runs the copy onto the row Id with the dialog choosing Buscar; the answers
    // go to the two confirmations. Returns the ids the lookup found on the way.
    QList<int> copiar(int id, const QStringList &buscar, QList<ui::ScriptedAnswer> respuestas) {
        EXPECT_TRUE(comunes_->tListados.locate("IDLISTADOS", id));
        QList<int> encontrados;
        VentanaModal modal([&](QWidget *w) {
            auto *d = qobject_cast<TFormCopiarPlantillaListado *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Copiar Plantilla");
            for (const QString &b : buscar) {
                d->qvDBEditLookupListados()->CargarDataSetResultadoSinVentana(b, true, false, false);
                encontrados << d->IdPlantilla;
            }
            Control<QPushButton>(d, "BitBtnAceptar")->click();
        });
        ui::DialogService::instance().setScript(std::move(respuestas));
        informes_->CopiarDeOtroListado(6000);
        EXPECT_TRUE(modal.inspeccionado());
        return encontrados;
    }
    std::unique_ptr<TDatosInformes> informes_;
};

TEST_F(CopiarPlantilla, OfreceSoloLasOtrasDelTipoYDelGrupo) {
    // Itself, another group's and another type's are not offered; Beta is.
    const QList<int> ids = copiar(1, {"Alfa", "Gamma", "Delta", "Beta"}, {ui::Answer::OK, ui::Answer::OK});
    EXPECT_EQ(ids, (QList<int>{0, 0, 0, 2}));
    EXPECT_EQ(blob(1), "BBB");  // posted and committed
    EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
    const auto &reg = ui::DialogService::instance().record();
    ASSERT_EQ(reg.size(), 2);
    EXPECT_EQ(reg[0].text, "\n\n¿ Confirma los cambios ?");
    EXPECT_EQ(reg[1].text, "¿ Sobreescribir la plantilla actual ?");
}

TEST_F(CopiarPlantilla, RechazarUnaConfirmacionNoCopiaNada) {
    copiar(1, {"Beta"}, {ui::Answer::Cancel});
    EXPECT_EQ(blob(1), "AAA");
    ui::DialogService::instance().clearRecord();
    copiar(1, {"Beta"}, {ui::Answer::OK, ui::Answer::Cancel});
    EXPECT_EQ(blob(1), "AAA");
    EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
}

TEST_F(CopiarPlantilla, SobreUnaVaciaNoPregunta) {
    copiar(5, {"Beta"}, {ui::Answer::OK});
    EXPECT_EQ(blob(5), "BBB");
    EXPECT_EQ(ui::DialogService::instance().record().size(), 1u);
}

}  // namespace
