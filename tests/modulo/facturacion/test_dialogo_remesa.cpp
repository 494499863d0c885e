// The remittance parameters dialog offscreen: the format rule, the checks of
// "Crear Remesa" in their order, the fixed amount and the lookups' columns.
#include "modulo/facturacion/DialogoDatosPresentadorRemesa.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Each test gets a new dialog over the base fixture's data. The dialog is created after the base
// is set up and destroyed before the base is torn down, so it never outlives that data.
class DialogoRemesa : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        dialogo_ = std::make_unique<TFormDialogoDatosPresentadorRemesa>();
        dialogo_->show();  // runs FormShow
        // Whatever opening the dialog may have recorded is dropped, so the first entry a test sees
        // comes from its own action.
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        dialogo_.reset();
        DatosComunesPrueba::TearDown();
    }
    // Null when nothing has been shown since the last clearRecord. The pointer refers to an entry
    // of the service's record, so the tests ask again after each click instead of keeping it.
    const ui::ShownDialog *ultimo() {
        const auto &r = ui::DialogService::instance().record();
        return r.isEmpty() ? nullptr : &r.last();
    }
    std::unique_ptr<TFormDialogoDatosPresentadorRemesa> dialogo_;
};

// Follows the format rule there and back: Ingreso holds the format at Estandar with its group
// disabled (norm 2), Descuento enables the group so that BBV can be chosen (norm 1), and Ingreso
// again undoes both.
TEST_F(DialogoRemesa, AlAbrirIngresoConTipoEstandarApagado) {
    TFormDialogoDatosPresentadorRemesa &d = *dialogo_;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("  Datos para Generar la Remesa"));
    EXPECT_TRUE(Control<QRadioButton>(d, "RadioIngreso")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(d, "RadioEstandar")->isChecked());
    EXPECT_FALSE(Control<QGroupBox>(d, "RadioGroupTipoFormato")->isEnabled());
    EXPECT_EQ(Control<TqvDBDateTimePicker>(d, "qvDBDateTimePickerFechaSoporte")->date(), QDate::currentDate());
    EXPECT_EQ(Control<QLineEdit>(d, "FilenameEditRuta")->text(), QStringLiteral("A:\\RECIBO00.DSK"));
    EXPECT_EQ(d.Datos().Formato, 1);
    EXPECT_EQ(NormaRemesaDe(d.Datos()), 2);

    Control<QRadioButton>(d, "RadioDescuento")->click();
    EXPECT_TRUE(Control<QGroupBox>(d, "RadioGroupTipoFormato")->isEnabled());
    Control<QRadioButton>(d, "RadioBBV")->setChecked(true);
    EXPECT_EQ(NormaRemesaDe(d.Datos()), 1);
    // BBV is still checked at this point, so the click has to move the choice back to Estandar as
    // well as disable the group; the norm returns from 1 to 2.
    Control<QRadioButton>(d, "RadioIngreso")->click();
    EXPECT_TRUE(Control<QRadioButton>(d, "RadioEstandar")->isChecked());
    EXPECT_FALSE(Control<QGroupBox>(d, "RadioGroupTipoFormato")->isEnabled());
    EXPECT_EQ(NormaRemesaDe(d.Datos()), 2);
}

TEST_F(DialogoRemesa, CrearRemesaCompruebaBancoCarteraEIvaEnOrden) {
    TFormDialogoDatosPresentadorRemesa &d = *dialogo_;
    // Each step pairs an id of the dialog with the message expected while that id is unset; the
    // array order is the order of the checks.
    struct Paso {
        int *campo;
        const char *titulo;
        const char *texto;
    } pasos[] = {
        {&d.IdBancoSeleccionado, "  Falta el Banco", "\n\r  Debe de seleccionar un Banco"},
        {&d.IdCarteraSeleccionada, "  Falta la Cartera", "\n\r  Debe de seleccionar una Cartera"},
        {&d.IdIvaSeleccionado, "  Falta el Iva",
         "\n\r  Debe de seleccionar el Iva que se le va a aplicar a los precios"},
    };
    // Each pass clicks with one more id filled in. The first click stops at the bank; with the
    // bank set to 1 the second stops at the portfolio, and the third at the VAT. A check out of
    // order would show another step's title.
    for (const Paso &p : pasos) {
        Control<QPushButton>(d, "BotonAceptar")->click();
        ASSERT_NE(ultimo(), nullptr);
        EXPECT_EQ(ultimo()->title, QString::fromUtf8(p.titulo));
        EXPECT_EQ(ultimo()->text, QString::fromUtf8(p.texto));
        EXPECT_TRUE(d.isVisible());
        // 0 is also the value of QDialog::Rejected, so it is the visibility above that shows the
        // dialog has stayed open.
        EXPECT_EQ(d.result(), 0);
        *p.campo = 1;
    }
    // Without this, the VAT message of the last pass would still be the latest entry and the null
    // check below would fail.
    ui::DialogService::instance().clearRecord();
    Control<QPushButton>(d, "BotonAceptar")->click();
    EXPECT_EQ(ultimo(), nullptr);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.AplicarImporteFijo);
}

TEST_F(DialogoRemesa, ImporteFijoConComaDecimal) {
    TFormDialogoDatosPresentadorRemesa &d = *dialogo_;
    // The three ids are filled first so that the click gets past their checks and reaches the
    // amount.
    d.IdBancoSeleccionado = d.IdCarteraSeleccionada = d.IdIvaSeleccionado = 1;
    Control<QCheckBox>(d, "CheckBoxAplicarImporteFijo")->setChecked(true);
    // A decimal point, a word and an empty text are all refused while the box is ticked; the
    // dialog stays unaccepted, so the same one serves for the next value.
    for (const char *malo : {"10.5", "diez", ""}) {
        Control<QLineEdit>(d, "EditImporteFijo")->setText(QString::fromUtf8(malo));
        Control<QPushButton>(d, "BotonAceptar")->click();
        ASSERT_NE(ultimo(), nullptr) << malo;
        EXPECT_EQ(ultimo()->title, QStringLiteral(" Importe Fijo"));
        EXPECT_TRUE(ultimo()->text.endsWith(QStringLiteral("  El separador decimal es la coma \",\""))) << malo;
        EXPECT_NE(d.result(), QDialog::Accepted) << malo;
    }
    Control<QLineEdit>(d, "EditImporteFijo")->setText(QStringLiteral("10,5"));
    Control<QPushButton>(d, "BotonAceptar")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.Datos().AplicarImporteFijo);
    // The text "10,5" has to arrive as the number 10.5, with the comma read as the decimal
    // separator.
    EXPECT_DOUBLE_EQ(d.Datos().ImporteFijo, 10.5);
}

TEST_F(DialogoRemesa, LasBusquedasDejanIdYTextos) {
    TFormDialogoDatosPresentadorRemesa &d = *dialogo_;
    // The search runs from the code without opening its window, and one result has to fill both
    // the id that "Crear Remesa" checks and the descriptive boxes beside it.
    Control<TqvDBEditLookup>(d, "qvDBEditLookupBancoDestino")
        ->CargarDataSetResultadoSinVentana(QStringLiteral("SANT"), true, false, false);
    EXPECT_EQ(d.IdBancoSeleccionado, 1);
    EXPECT_EQ(Control<TqvDBEditLookup>(d, "qvDBEditLookupBancoDestino")->text(), QStringLiteral("SANT"));
    EXPECT_EQ(Control<QLineEdit>(d, "EditNombreBanco")->text(), QStringLiteral("Banco Santander"));
    EXPECT_EQ(Control<QLineEdit>(d, "EditCuentaBanco")->text(), QStringLiteral("0049 / 1500 / 05 / 2810203456"));

    Control<TqvDBEditLookup>(d, "qvDBEditLookupCartera")
        ->CargarDataSetResultadoSinVentana(QStringLiteral("REC"), true, false, false);
    EXPECT_EQ(d.IdCarteraSeleccionada, 1);
    EXPECT_EQ(Control<QLineEdit>(d, "EditNombreCartera")->text(), QStringLiteral("Recibos domiciliados"));

    Control<TqvDBEditLookup>(d, "qvDBEditLookupIva")
        ->CargarDataSetResultadoSinVentana(QStringLiteral("R"), true, false, false);
    EXPECT_EQ(d.IdIvaSeleccionado, 2);
    // The VAT lookup also leaves its rate as a number, 10.0, apart from the text shown.
    EXPECT_DOUBLE_EQ(d.PorcentajeIva, 10.0);
    // Only the ending is compared, so the way the figure before the percent sign is written is
    // left open.
    EXPECT_TRUE(Control<QLineEdit>(d, "EditIva")->text().endsWith(QStringLiteral("%  IVA reducido 10%")))
        << Control<QLineEdit>(d, "EditIva")->text().toStdString();
}

TEST_F(DialogoRemesa, AyudaDelReciboFijo) {
    dialogo_->BotonAyudaAniosClick();
    ASSERT_NE(ultimo(), nullptr);
    EXPECT_EQ(ultimo()->title, QStringLiteral(" Ayuda"));
    // Four breaks divide the help into five pieces; with the ending checked below, this pins its
    // layout without repeating the whole text.
    EXPECT_EQ(ultimo()->text.count(QStringLiteral("\n\r")), 4);
    EXPECT_TRUE(ultimo()->text.endsWith(QStringLiteral("  de recibos.")));
}

}  // namespace
