// What the shared modal dialogs have in common: they tell how they ended
// (OK, Cancel or Escape, or the close box) in the dialog service's terms.
#pragma once

#include "plataforma/ui/dialogservice.h"

#include <QDialog>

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
