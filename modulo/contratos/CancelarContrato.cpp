/*
 * Asks whether the pending due dates of a contract being cancelled should be prorated, and
 * collects the remark for the new due date. It calculates and stores nothing itself: the answer is
 * the dialog's result, accepted or rejected, and the remark is read through Observaciones.
 */
#include "modulo/contratos/CancelarContrato.h"

#include "modulo/conexion/DialogosBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCancelarContrato::TFormCancelarContrato(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCancelarContrato"));
    setWindowTitle(QStringLiteral("Recalcular Vencimientos"));
    resize(560, 300);
    auto *raiz = new QVBoxLayout(this);
    auto *pregunta = new QLabel(QStringLiteral("¿ Desea Prorratear los vencimientos pendientes de facturar ?"), this);
    pregunta->setObjectName(QStringLiteral("LabelPregunta"));
    pregunta->setStyleSheet(QStringLiteral("font-weight: bold;"));
    raiz->addWidget(pregunta);
    auto *memo = new QPlainTextEdit(this);
    // Explains the process to the user; no code here reads it back, so its text can change without
    // affecting the result.
    memo->setObjectName(QStringLiteral("MemoExplicacion"));
    memo->setReadOnly(true);
    memo->setPlainText(
        QStringLiteral("   Este proceso eliminará todos los vencimientos no facturados \n"
                       "   cuya fecha sea superior a la fecha de cancelación. \n"
                       "   Si quedaran dias pendientes de facturar se creará un nuevo \n"
                       "   vencimiento, el importe de este se calculará en base al tipo \n"
                       "   de contrato y a la fecha de cancelación."));
    raiz->addWidget(memo, 1);
    raiz->addWidget(new QLabel(QStringLiteral("Observaciones para el nuevo vencimiento:"), this));
    EditObservaciones = new QLineEdit(this);
    EditObservaciones->setObjectName(QStringLiteral("EditObservaciones"));
    EditObservaciones->setMaxLength(1024);
    // A ready-made remark, so accepting without typing still yields a text. The user may clear it,
    // and Observaciones then returns an empty string.
    EditObservaciones->setText(
        QStringLiteral("Este vencimiento ha sido generado como resultado del prorrateo del contrato."));
    raiz->addWidget(EditObservaciones);
    TOpcionesAceptarCancelar botones;
    botones.AceptarPorDefecto = true;
    botones.CancelarConEnterAlFoco = true;
    botones.Prefijo = "Boton";
    // Creates the buttons and fills both pointers, so the options must be set before it and the
    // connections made after it.
    BotonesAceptarCancelar(this, raiz, BotonAceptar, BotonCancelar, botones);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFormCancelarContrato::Observaciones() const { return EditObservaciones->text(); }
