/*
 * Asks for one line of text under a message and hands it back through Texto. The caller may
 * replace the message and the starting text, runs the dialog through the base class, and reads the
 * text afterwards.
 */
#include "modulo/conexion/DialogoPeticionDatos.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormDialogoPeticionDatos::TFormDialogoPeticionDatos(QWidget *parent) : TDialogoModal(parent) {
    setObjectName(QStringLiteral("FormDialogoPeticionDatos"));
    setFixedSize(512, 252);
    // The title and the message below are defaults for one use; SetMensaje replaces only the
    // message, so another use must set the window title as well.
    setWindowTitle(QStringLiteral("Guardar columnas para exportación Excel"));

    lblMensaje = new QLabel(this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setWordWrap(true);
    lblMensaje->setTextFormat(Qt::PlainText);
    lblMensaje->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMensaje->setGeometry(46, 24, 420, 90);
    lblMensaje->setText(QStringLiteral(
        "Escriba una descripción para el fichero INI donde se guardarán las columnas a exportar en excel"));

    edtPeticionDatos = new QLineEdit(this);
    edtPeticionDatos->setObjectName(QStringLiteral("edtPeticionDatos"));
    edtPeticionDatos->setGeometry(46, 126, 420, 24);

    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.AceptarPorDefecto = true;
    botones.CancelarConEnterAlFoco = true;
    // The dialog is also the buttons' parent, as it has no panel. Cancelar takes Enter when
    // focused; from the text field, Enter accepts.
    BotonesAceptarCancelarFijos(this, this, BotonAceptar, QRect(256 - 10 - 100, 190, 100, 30), BotonCancelar,
                                QRect(256 + 10, 190, 100, 30), botones);
}

void TFormDialogoPeticionDatos::showEvent(QShowEvent *e) {
    TDialogoModal::showEvent(e);
    // Repeated at each showing, so that a reused dialog starts in the field and not on the button
    // pressed last.
    edtPeticionDatos->setFocus();
}

void TFormDialogoPeticionDatos::SetMensaje(const QString &Texto) { lblMensaje->setText(Texto); }

void TFormDialogoPeticionDatos::SetTexto(const QString &Texto) { edtPeticionDatos->setText(Texto); }

// Returns the field as typed, blanks included, and also after a cancel, so check the answer first.
// Nothing clears it between showings.
QString TFormDialogoPeticionDatos::Texto() const { return edtPeticionDatos->text(); }
