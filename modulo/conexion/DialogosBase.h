// What the shared modal dialogs have in common: they tell how they ended
// (OK, Cancel or Escape, or the close box) in the dialog service's terms. And
// the row of "&Aceptar" and "&Cancelar" that many of the module's dialogs end with.
#pragma once

#include "plataforma/ui/dialogservice.h"

#include <QDialog>

class QBoxLayout;
class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QRect;
class QShowEvent;

class TDialogoModal : public QDialog {
    Q_OBJECT
public:
    explicit TDialogoModal(QWidget *parent = nullptr);

    // How the last showing ended: OK, Cancel (the Cancel button or Escape) or
    // Close (the close box).
    ui::Answer Respuesta() const;

    // Shows it modally and returns how it ended.
    ui::Answer Ejecutar();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Centred on the screen (the shared dialogs are all centred).
    void Centrar();

private:
    bool cerradoConAspa_ = false;
};

// "&Aceptar" and "&Cancelar" (named BitBtnAceptar and BitBtnCancelar) at the
// right of a row added to Raiz. Enter presses Aceptar when AceptarPorDefecto;
// otherwise neither button takes it.
void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            bool AceptarPorDefecto);

// Where a dialog's pair differs from the usual one.
struct TOpcionesAceptarCancelar {
    bool AceptarPorDefecto = false;
    // A focused button takes Enter for itself, as a dialog's buttons do unless told otherwise.
    bool AceptarConEnterAlFoco = false;
    bool CancelarConEnterAlFoco = false;
    // The names' start: "BitBtn" gives BitBtnAceptar and BitBtnCancelar.
    const char *Prefijo = "BitBtn";
    // A row that holds other controls at its left; none: a row of the buttons' own.
    QHBoxLayout *Fila = nullptr;
    // "&Cancelar" made and shown before "&Aceptar" (its place, and the focus, go first).
    bool CancelarPrimero = false;
    // Only "&Aceptar", for a notice that cannot be refused: Cancelar is left null.
    bool SinCancelar = false;
};
void BotonesAceptarCancelar(QWidget *Dialogo, QBoxLayout *Raiz, QPushButton *&Aceptar, QPushButton *&Cancelar,
                            const TOpcionesAceptarCancelar &Opciones);

// The same pair for a dialog drawn at fixed places, with no layout: made on Panel (the dialog itself or
// one of its panels) at the places given (an empty one: the caller places it later), and their clicks
// accept and reject Dialogo. Fila does not apply.
void BotonesAceptarCancelarFijos(QDialog *Dialogo, QWidget *Panel, QPushButton *&Aceptar, const QRect &SitioAceptar,
                                 QPushButton *&Cancelar, const QRect &SitioCancelar,
                                 const TOpcionesAceptarCancelar &Opciones);

// The same pair in a button box of Dialogo, which orders and spaces them as the platform does; its
// accepted and rejected accept and reject Dialogo. The box is the caller's to place. Fila,
// CancelarPrimero and SinCancelar do not apply.
QDialogButtonBox *CajaAceptarCancelar(QDialog *Dialogo, QPushButton *&Aceptar, QPushButton *&Cancelar,
                                      const TOpcionesAceptarCancelar &Opciones);
