// The print dialogs over a fresh demo database with the demo templates: what
// they offer, the printer they choose and give back, and each output.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirFormulario.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ListaDireccionesEMail.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/informes/informes.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"
#include "tests/modulo/conexion/ventanamodal.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class DialogosImpresion : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        crearInformes();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        ASSERT_GT(CrearPlantillasDemo(*comunes_), 0);
        ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro')");
        ejecutar("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, PRIVADO, "
                 "IMPRESORA_DEFECTO) VALUES (900, 'De otro grupo', 6000, 'x', 2, 0, NULL)");
        ejecutar("UPDATE LISTADOS SET IMPRESORA_DEFECTO = 'Impresora que no existe', "
                 "OBSERVACIONES = 'Para la dirección' WHERE TIPOLISTADO = 6000 AND GRUPOEMPRESAS = 1");
        anteriorPreparado_ = rpt::setPreparedHook([this](const rpt::Document &d, const rpt::Report &r) {
            preparados_ << r.name;
            (void)d;
        });
        anteriorVista_ = rpt::setPreviewHook([this](rpt::PreviewWindow &w) {
            vistas_ << w.options().fileName;
            w.close();
        });
    }
    void TearDown() override {
        rpt::setPreparedHook(anteriorPreparado_);
        rpt::setPreviewHook(anteriorVista_);
        DatosComunesPrueba::TearDown();
    }
    QStringList preparados_, vistas_;
    rpt::PreparedHook anteriorPreparado_;
    rpt::PreviewHook anteriorVista_;
};

TEST_F(DialogosImpresion, ListadoPorPantallaConLaImpresoraDeAntes) {
    comunes_->ReabrirListaContratos();
    informes_->IndiceImpresora = -1;
    QStringList nombres;
    QString impresora, observaciones;
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirListado *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Imprimir Listado");
        for (int i = 0; i < d->qvDBLookupComboListado()->count(); ++i) nombres << d->qvDBLookupComboListado()->itemText(i);
        // The template's own printer is not installed: the one that was current.
        impresora = QString::number(d->ImpresoraSeleccionada);
        observaciones = d->MemoObservaciones()->toPlainText();
        d->RadioGroupSalida->setItemIndex(0);
        d->BitBtnAceptar->click();
    });
    ImprimirListadoTipo(6000);
    ASSERT_TRUE(modal.inspeccionado());
    // The group's templates of the type only.
    EXPECT_EQ(nombres, QStringList{"Listado de contratos"});
    EXPECT_EQ(impresora, "-1");
    EXPECT_EQ(observaciones, "Para la dirección");
    EXPECT_EQ(preparados_, QStringList{"Listado de contratos"});
    EXPECT_EQ(vistas_.size(), 1);
    EXPECT_EQ(informes_->IndiceImpresora, -1);
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "IndiceFiltroQRDefecto"), "0");
}

TEST_F(DialogosImpresion, ListadoPorCorreoPreparaUnPdf) {
    comunes_->ReabrirListaContratos();
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirListado *>(w);
        ASSERT_NE(d, nullptr);
        d->RadioGroupSalida->setItemIndex(2);
        d->BitBtnAceptar->click();
    });
    ImprimirListadoTipo(6000);
    const QString adjunto = QDir(sys::installFolder()).filePath("Listado de contratos.pdf");
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "NombreArchivo"), adjunto);
    // The preview is told the file it attaches when the user sends it.
    EXPECT_EQ(vistas_, QStringList{adjunto});
}

TEST_F(DialogosImpresion, SinPlantillasDelTipoSeCierra) {
    comunes_->ReabrirListaContratos();
    ejecutar("DELETE FROM LISTADOS WHERE TIPOLISTADO = 6000");
    bool visto = false;
    VentanaModal modal([&](QWidget *) { visto = true; });
    ui::DialogService::instance().setScript({ui::Answer::OK});
    ImprimirListadoTipo(6000);
    const auto &r = ui::DialogService::instance().record();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.last().text, "No existen listados definidos ...");
    EXPECT_TRUE(preparados_.isEmpty());
}

TEST_F(DialogosImpresion, ConLaListaCerradaNoHaceNada) {
    comunes_->qConsultasClientes.close();
    VentanaModal modal([&](QWidget *w) { w->close(); });
    ImprimirListadoTipo(6030);
    EXPECT_FALSE(modal.inspeccionado());
}

TEST_F(DialogosImpresion, FormularioDeOtraEmpresaYLaPlantillaElegida) {
    // Another company's contract form of the type is offered too.
    ejecutar("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, EMPRESA, GENERADOR) "
             "VALUES (900, 'Alfa contrato Meseta', 6000, 'x', 2, 2)");
    comunes_->ReabrirContratos();
    comunes_->tContratosFicha.close();
    QStringList nombres;
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirFormulario *>(w);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < d->qvDBLookupComboFormulario()->count(); ++i)
            nombres << d->qvDBLookupComboFormulario()->itemText(i);
        // The user picks the demo one: its name goes to the attachment.
        d->qvDBLookupComboFormulario()->setCurrentIndex(1);
        emit d->qvDBLookupComboFormulario()->keyChosen(d->qvDBLookupComboFormulario()->currentKey());
        d->RadioGroupSalida->setItemIndex(2);
        d->BitBtnAceptar->click();
    });
    ImprimirFormularioContrato();
    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_EQ(nombres, (QStringList{"Alfa contrato Meseta", "Contrato de servicio"}));
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "NombreArchivo"),
              QDir(sys::installFolder()).filePath("Contrato de servicio.pdf"));
    EXPECT_EQ(preparados_, QStringList{"Contrato de servicio"});
    EXPECT_EQ(informes_->DataSetFormulario, &comunes_->tContratosFicha);
}

}  // namespace
