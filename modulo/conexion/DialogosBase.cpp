/*
 * Gives the modal dialogs a common way to tell how they ended, and builds their Aceptar and
 * Cancelar buttons. Ejecutar resets the state, runs the dialog and returns Respuesta, which
 * combines Qt's result code with the flag that closeEvent raises. The three button builders share
 * the preparation of names and Enter handling, and differ in who places the buttons: a row layout,
 * fixed rectangles or a button box.
 */
#include "modulo/conexion/DialogosBase.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

TDialogoModal::TDialogoModal(QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// An Accepted result wins over the flag; the flag only splits the other endings into Close and
// Cancel.
ui::Answer TDialogoModal::Respuesta() const {
    if (result() == QDialog::Accepted) return ui::Answer::OK;
    return cerradoConAspa_ ? ui::Answer::Close : ui::Answer::Cancel;
}

ui::Answer TDialogoModal::Ejecutar() {
    cerradoConAspa_ = false;
    // A reused dialog may still hold Accepted from its last run; closeEvent would then not raise
    // the flag.
    setResult(QDialog::Rejected);
    exec();
    return Respuesta();
}

void TDialogoModal::closeEvent(QCloseEvent *e) {
    // A close that is not the end of an OK: the close box.
    if (result() != QDialog::Accepted) cerradoConAspa_ = true;
    QDialog::closeEvent(e);
}

// Derived dialogs must have their final size before calling this, because the centring uses it.
// Clearing the flag here covers a dialog shown without Ejecutar.
void TDialogoModal::showEvent(QShowEvent *e) {
    cerradoConAspa_ = false;
    Centrar();
    QDialog::showEvent(e);
}

void TDialogoModal::Centrar() {
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    // The frame is centred in the area left free by taskbars. A 560 x 330 frame in 1920 x 1040
    // goes to (680, 355). With no screen at all the position stays as it was.
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
}

namespace {

// What every form of the pair shares once the buttons exist: their names and which of them takes Enter.
void PrepararAceptar(QPushButton *Aceptar, const TOpcionesAceptarCancelar &Opciones) {
    // The prefix "Boton" gives "BotonAceptar", the object name by which the button can be found,
    // so changing a prefix changes what such searches must use.
    Aceptar->setObjectName(QLatin1String(Opciones.Prefijo) + QStringLiteral("Aceptar"));
    if (Opciones.AceptarPorDefecto)
        Aceptar->setDefault(true);
    else if (!Opciones.AceptarConEnterAlFoco)
        Aceptar->setAutoDefault(false);
}

void PrepararCancelar(QPushButton *Cancelar, const TOpcionesAceptarCancelar &Opciones) {
    Cancelar->setObjectName(QLatin1String(Opciones.Prefijo) + QStringLiteral("Cancelar"));
    // Buttons in a QDialog take Enter when focused unless this is turned off; off, Enter goes to
    // the default button, if there is one.
    if (!Opciones.CancelarConEnterAlFoco) Cancelar->setAutoDefault(false);
}

// Makes the pair on Padre in the order asked for; Colocar(boton, esAceptar) places each one as it is
// made, so that what comes of placing it (a layout's item, a geometry) follows the same order.
template <typename FColocar>
void CrearAceptarCancelar(QWidget *Padre, QPushButton *&Aceptar, QPushButton *&Cancelar,
                          const TOpcionesAceptarCancelar &Opciones, FColocar Colocar) {
    const auto crearAceptar = [&] {
        Aceptar = new QPushButton(QStringLiteral("&Aceptar"), Padre);
        PrepararAceptar(Aceptar, Opciones);
        Colocar(Aceptar, true);
    };
    const auto crearCancelar = [&] {
        if (Opciones.SinCancelar) {
            // Set explicitly, since the caller's pointer may not have been initialised; code that
            // uses it has to allow for null.
            Cancelar = nullptr;
            return;
        }
        Cancelar = new QPushButton(QStringLiteral("&Cancelar"), Padre);
        PrepararCancelar(Cancelar, Opciones);
        Colocar(Cancelar, false);
    };
    // Creation order is also the default Tab order, so the first one made comes first when moving
    // by keyboard.
    if (Opciones.CancelarPrimero) {
        crearCancelar();
        crearAceptar();
    } else {
        crearAceptar();
        crearCancelar();
    }
}

}  // namespace

void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            bool AceptarPorDefecto) {
    TOpcionesAceptarCancelar o;
    o.AceptarPorDefecto = AceptarPorDefecto;
    BotonesAceptarCancelar(Dialogo, Raiz, Aceptar, Cancelar, o);
}

// Connects no clicks, unlike the two functions below: the caller decides what each button does.
void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            const TOpcionesAceptarCancelar &Opciones) {
    auto *botones = Opciones.Fila ? Opciones.Fila : new QHBoxLayout;
    // Goes after whatever Fila already holds, pushing the pair to the right edge and leaving those
    // controls at the left.
    botones->addStretch(1);
    CrearAceptarCancelar(Dialogo, Aceptar, Cancelar, Opciones,
                         [botones](QPushButton *b, bool) { botones->addWidget(b); });
    // Raiz becomes the owner of the row, so a Fila passed in must not belong to another layout
    // yet.
    Raiz->addLayout(botones);
}

void BotonesAceptarCancelarFijos(QDialog *Dialogo, QWidget *Panel, QPushButton *&Aceptar, const QRect &SitioAceptar,
                                 QPushButton *&Cancelar, const QRect &SitioCancelar,
                                 const TOpcionesAceptarCancelar &Opciones) {
    CrearAceptarCancelar(Panel, Aceptar, Cancelar, Opciones, [&](QPushButton *b, bool esAceptar) {
        const QRect &sitio = esAceptar ? SitioAceptar : SitioCancelar;
        // A rectangle with no width or height counts as no place given.
        if (!sitio.isEmpty()) b->setGeometry(sitio);
    });
    QObject::connect(Aceptar, &QPushButton::clicked, Dialogo, &QDialog::accept);
    if (Cancelar) QObject::connect(Cancelar, &QPushButton::clicked, Dialogo, &QDialog::reject);
}

QDialogButtonBox *CajaAceptarCancelar(QDialog *Dialogo, QPushButton *&Aceptar, QPushButton *&Cancelar,
                                      const TOpcionesAceptarCancelar &Opciones) {
    auto *caja = new QDialogButtonBox(Dialogo);
    Aceptar = caja->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    PrepararAceptar(Aceptar, Opciones);
    Cancelar = caja->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    PrepararCancelar(Cancelar, Opciones);
    // The box emits these according to the buttons' roles, so the single clicks need no
    // connections of their own.
    QObject::connect(caja, &QDialogButtonBox::accepted, Dialogo, &QDialog::accept);
    QObject::connect(caja, &QDialogButtonBox::rejected, Dialogo, &QDialog::reject);
    return caja;
}
