/*
 * Runs the dialog where the user picks a cancellation date and types a cause. Each time the window
 * opens, showEvent writes the title, sets the picker to today and rebuilds the help text, while
 * the radio group decides whether the picker is seen. Accepting turns the chosen option into
 * FechaCancelacionElegida, copies the memo into CausaCancelacion and closes. The caller sets
 * TituloVentana before showing the dialog and reads both results after it is accepted; leaving by
 * "Salir" rejects and writes neither.
 */
#include "modulo/contratos/CancelarContratosFechas.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvRadioGroup.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

TFormCancelarContratosFechas::TFormCancelarContratosFechas(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCancelarContratosFechas"));
    setWindowTitle(QStringLiteral("Cancelar Contrato"));
    resize(620, 470);
    auto *raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setAlignment(Qt::AlignCenter);
    LabelTitulo->setMinimumHeight(30);
    LabelTitulo->setStyleSheet(
        QStringLiteral("background: rgb(128, 128, 128); color: white; font-weight: bold; "
                       "font-size: 12pt; padding: 4px;"));
    raiz->addWidget(LabelTitulo);
    auto *fila = new QHBoxLayout;
    RadioGroupFecha = new TqvRadioGroup(QStringLiteral("Fecha Cancelación"), this);
    RadioGroupFecha->setObjectName(QStringLiteral("RadioGroupFecha"));
    RadioGroupFecha->setItems({QStringLiteral(" Cancelar a fecha de hoy"), QStringLiteral(" Cancelar próximo periodo"),
                               QStringLiteral(" Cancelar a fecha")});
    // Set before the signal is connected below, so no click handler runs here; showEvent later
    // brings the picker in line with this choice.
    RadioGroupFecha->setItemIndex(0);
    fila->addWidget(RadioGroupFecha);
    DateTimePickerFecha = new ui::DateEdit(this);
    DateTimePickerFecha->setObjectName(QStringLiteral("DateTimePickerFecha"));
    DateTimePickerFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePickerFecha->setCalendarPopup(true);
    fila->addWidget(DateTimePickerFecha, 0, Qt::AlignBottom);
    fila->addStretch();
    raiz->addLayout(fila);
    RadioGroupCausa = new TqvRadioGroup(QStringLiteral("Causa Cancelación"), this);
    RadioGroupCausa->setObjectName(QStringLiteral("RadioGroupCausa"));
    MemoCausa = new QPlainTextEdit(RadioGroupCausa);
    MemoCausa->setObjectName(QStringLiteral("MemoCausa"));
    // The group frames the memo: its grid holds no buttons.
    static_cast<QGridLayout *>(RadioGroupCausa->layout())->addWidget(MemoCausa, 0, 0);
    raiz->addWidget(RadioGroupCausa, 1);
    RichEditAyuda = new QTextBrowser(this);
    RichEditAyuda->setObjectName(QStringLiteral("RichEditAyuda"));
    RichEditAyuda->setMaximumHeight(150);
    raiz->addWidget(RichEditAyuda);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonSalir = new QPushButton(QStringLiteral("&Salir"), this);
    BotonSalir->setObjectName(QStringLiteral("BotonSalir"));
    botones->addWidget(BotonCancelar);
    botones->addWidget(BotonSalir);
    raiz->addLayout(botones);
    // The index that the signal carries is ignored: RadioGroupClick reads the group itself, which
    // lets showEvent call it too.
    connect(RadioGroupFecha, &ui::DBRadioGroup::itemChosen, this, [this](int) { RadioGroupClick(); });
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonCancelarClick(); }); });
    connect(BotonSalir, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormCancelarContratosFechas::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Going on would put today's date over the one the user had picked.
    if (e->spontaneous()) return;
    // Read here and not in the constructor, because the caller can only set TituloVentana once the
    // object exists.
    LabelTitulo->setText(TituloVentana);
    DateTimePickerFecha->setDate(DatosComunes ? DatosComunes->Hoy() : QDate::currentDate());
    RadioGroupClick();
    // The help is appended line by line below, so without clearing it a second show would double
    // it.
    RichEditAyuda->clear();
    auto encabezado = [&](const QString &t) {
        RichEditAyuda->append(QStringLiteral("<span style=\"color:#0000ff; font-weight:bold; "
                                             "text-decoration:underline;\">") +
                              t.toHtmlEscaped() + QStringLiteral("</span>"));
    };
    // white-space:pre keeps the leading spaces that indent the explanation under its heading;
    // plain HTML would collapse them.
    auto texto = [&](const QString &t) {
        RichEditAyuda->append(QStringLiteral("<span style=\"color:#000000; white-space:pre;\">") + t.toHtmlEscaped() +
                              QStringLiteral("</span>"));
    };
    encabezado(QStringLiteral("1) Cancelar a fecha de hoy:"));
    texto(QStringLiteral("   Cancela el contrato a la fecha actual"));
    encabezado(QStringLiteral("2) Cancelar próximo periodo:"));
    texto(QStringLiteral("   Cancela el contrato a fecha de Inicio del siguiente periodo, por lo que"));
    texto(QStringLiteral("   el contrato estaría vigente en el periodo actual completo."));
    encabezado(QStringLiteral("3) Cancelar a fecha:"));
    texto(QStringLiteral("  Selecciona manualmente la fecha de cancelación del contrato."));
}

void TFormCancelarContratosFechas::RadioGroupClick() {
    // Index 2 is the third item, " Cancelar a fecha", and the same number selects the picker's
    // date in BotonCancelarClick. Reordering the items means changing both places.
    DateTimePickerFecha->setVisible(RadioGroupFecha->itemIndex() == 2);
}

void TFormCancelarContratosFechas::BotonCancelarClick() {
    switch (RadioGroupFecha->itemIndex()) {
        case 1: {
            const QVariant fin = DatosComunes->FechaProximoPeriodo();
            // Without a period that holds today there is no next period to cancel
            // on: the dialog stays for another choice.
            if (fin.isNull()) {
                MostrarDialogo(
                    QStringLiteral("Cancelar próximo periodo"),
                    QStringLiteral("El contrato no tiene ningún periodo que contenga la fecha de hoy, por lo que "
                                   "no hay un próximo periodo en el que cancelarlo. Elija otra fecha de "
                                   "cancelación."),
                    4, 1);
                return;
            }
            // The time of day is dropped: a next period given as 01/03/2026 15:30 is stored as
            // 01/03/2026 00:00. The picked date of case 2 is stored at midnight as well.
            FechaCancelacionElegida = QDateTime(fin.toDateTime().date(), QTime(0, 0));
            break;
        }
        case 2:
            FechaCancelacionElegida = QDateTime(DateTimePickerFecha->date(), QTime(0, 0));
            break;
        default:
            // Cancelling today keeps the current time, unlike the other two options, which store
            // midnight.
            FechaCancelacionElegida = DatosComunes ? DatosComunes->Reloj() : QDateTime::currentDateTime();
            break;
    }
    // Reached only once a date is settled. The refusal of case 1 returns earlier, so both results
    // keep their former values and the dialog stays open.
    CausaCancelacion = MemoCausa->toPlainText();
    accept();
}
