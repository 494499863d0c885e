/*
 * Offers two ways of billing a due date as a pair of radio buttons, with a date and a check box
 * beside them. The dialog stores nothing itself: the answers stay in the controls and the const
 * getters read them from there. EstablecerFecha and SoloMarcar adjust the controls once the
 * constructor has built them.
 */
#include "modulo/contratos/FacturarVencimiento.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/datetyping.h"
#include "qvlib/qvGroupBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormFacturarVencimiento::TFormFacturarVencimiento(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormFacturarVencimiento"));
    setWindowTitle(QStringLiteral("Facturar Vencimiento"));
    auto *raiz = new QVBoxLayout(this);
    auto *grupo = new TqvGroupBox(QStringLiteral("  Facturar Vencimiento  "), this);
    grupo->setObjectName(QStringLiteral("qvGroupBoxFacturar"));
    auto *g = new QVBoxLayout(grupo);
    rbMarcarFacturado = new QRadioButton(QStringLiteral(" Solo marcar como facturado sin generar Albarán"), grupo);
    rbMarcarFacturado->setObjectName(QStringLiteral("rbMarcarFacturado"));
    // Both radio buttons share grupo as parent, so Qt keeps them exclusive: choosing the other one
    // clears this default.
    rbMarcarFacturado->setChecked(true);
    rbMarcaryAlbaranar = new QRadioButton(QStringLiteral(" Marcar como facturado y generar el Albarán"), grupo);
    rbMarcaryAlbaranar->setObjectName(QStringLiteral("rbMarcaryAlbaranar"));
    g->addWidget(rbMarcarFacturado);
    g->addWidget(rbMarcaryAlbaranar);
    auto *fila = new QHBoxLayout;
    CheckBoxCambiarFecha = new QCheckBox(QStringLiteral(" Cambiar la Fecha del Albarán Por:"), grupo);
    CheckBoxCambiarFecha->setObjectName(QStringLiteral("CheckBoxCambiarFecha"));
    DateTimePickerVenciDia = new ui::DateEdit(grupo);
    DateTimePickerVenciDia->setObjectName(QStringLiteral("DateTimePickerVenciDia"));
    DateTimePickerVenciDia->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePickerVenciDia->setCalendarPopup(true);
    // DatosComunes may be null; the machine's own date then stands in for Hoy().
    DateTimePickerVenciDia->setDate(DatosComunes ? DatosComunes->Hoy() : QDate::currentDate());
    fila->addWidget(CheckBoxCambiarFecha);
    fila->addWidget(DateTimePickerVenciDia);
    fila->addStretch();
    g->addLayout(fila);
    raiz->addWidget(grupo);
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.AceptarPorDefecto = true;
    botones.CancelarConEnterAlFoco = true;
    raiz->addWidget(CajaAceptarCancelar(this, BotonAceptar, BotonCancelar, botones));
}

void TFormFacturarVencimiento::SoloMarcar() {
    // The choice moves here first because disabling a radio button does not uncheck it: the other
    // option could stay chosen but greyed out.
    rbMarcarFacturado->setChecked(true);
    rbMarcaryAlbaranar->setEnabled(false);
    rbMarcaryAlbaranar->setToolTip(
        QStringLiteral("El vencimiento ya tiene su albarán: solo puede marcarse como facturado"));
}

void TFormFacturarVencimiento::EstablecerFecha(const QDate &Fecha) { DateTimePickerVenciDia->setDate(Fecha); }

QDate TFormFacturarVencimiento::Fecha() const { return DateTimePickerVenciDia->date(); }

bool TFormFacturarVencimiento::SoloMarcarFacturado() const {
    // The second test makes the answer true whenever the other option is disabled, even if code
    // has checked it since.
    return rbMarcarFacturado->isChecked() || !rbMarcaryAlbaranar->isEnabled();
}

// The box does not govern the date editor: Fecha() returns the same date whether it is ticked or
// not.
bool TFormFacturarVencimiento::CambiarFecha() const { return CheckBoxCambiarFecha->isChecked(); }
