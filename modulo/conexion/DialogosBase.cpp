#include "modulo/conexion/DialogosBase.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

TDialogoModal::TDialogoModal(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

ui::Answer TDialogoModal::Respuesta() const
{
    if (result() == QDialog::Accepted)
        return ui::Answer::OK;
    return cerradoConAspa_ ? ui::Answer::Close : ui::Answer::Cancel;
}

ui::Answer TDialogoModal::Ejecutar()
{
    cerradoConAspa_ = false;
    setResult(QDialog::Rejected);
    exec();
    return Respuesta();
}

void TDialogoModal::closeEvent(QCloseEvent *e)
{
    // A close that is not the end of an OK: the close box.
    if (result() != QDialog::Accepted)
        cerradoConAspa_ = true;
    QDialog::closeEvent(e);
}

void TDialogoModal::showEvent(QShowEvent *e)
{
    cerradoConAspa_ = false;
    Centrar();
    QDialog::showEvent(e);
}

void TDialogoModal::Centrar()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
}

void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            bool AceptarPorDefecto)
{
    TOpcionesAceptarCancelar o;
    o.AceptarPorDefecto = AceptarPorDefecto;
    BotonesAceptarCancelar(Dialogo, Raiz, Aceptar, Cancelar, o);
}

void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            const TOpcionesAceptarCancelar &Opciones)
{
    auto *botones = Opciones.Fila ? Opciones.Fila : new QHBoxLayout;
    botones->addStretch(1);
    const QString prefijo = QLatin1String(Opciones.Prefijo);
    const auto crearAceptar = [&] {
        Aceptar = new QPushButton(QStringLiteral("&Aceptar"), Dialogo);
        Aceptar->setObjectName(prefijo + QStringLiteral("Aceptar"));
        if (Opciones.AceptarPorDefecto)
            Aceptar->setDefault(true);
        else if (!Opciones.AceptarConEnterAlFoco)
            Aceptar->setAutoDefault(false);
        botones->addWidget(Aceptar);
    };
    const auto crearCancelar = [&] {
        Cancelar = new QPushButton(QStringLiteral("&Cancelar"), Dialogo);
        Cancelar->setObjectName(prefijo + QStringLiteral("Cancelar"));
        if (!Opciones.CancelarConEnterAlFoco)
            Cancelar->setAutoDefault(false);
        botones->addWidget(Cancelar);
    };
    if (Opciones.CancelarPrimero) {
        crearCancelar();
        crearAceptar();
    } else {
        crearAceptar();
        crearCancelar();
    }
    Raiz->addLayout(botones);
}
