// TqvButton: the push button of the forms. With EnterToTab, Enter moves the
// focus on, Up moves it back and the Down arrow clicks the button. As a
// dialog's button it gives its window its modal result, which closes the
// dialog once the click's handlers have run.
#pragma once

#include "qvlib/qvEtiquetas.h"

#include <QPushButton>

class TqvButton : public QPushButton {
    Q_OBJECT
public:
    explicit TqvButton(const QString &caption = {}, QWidget *parent = nullptr);

    bool EnterToTab = true;
    // 0: none; otherwise the result the dialog ends with (QDialog::Accepted, Rejected or another code).
    int ModalResult = 0;
    TqvEventoTecla OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
