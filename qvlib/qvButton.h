// TqvButton: the push button of the forms. With EnterToTab, Enter moves the
// focus on, Up moves it back and the Down arrow clicks the button. As a
// dialog's button it gives its window its modal result, which closes the
// dialog once the click's handlers have run (unless one of them set the
// dialog's result back to 0).
#pragma once

#include "qvlib/qvEtiquetas.h"

#include <QPushButton>

class TqvButton : public QPushButton {
    Q_OBJECT
public:
    explicit TqvButton(const QString &caption = {}, QWidget *parent = nullptr);

    bool EnterToTab = true;
    // 0: none; otherwise the result the dialog ends with (QDialog::Accepted or
    // another code other than 0, which is also QDialog::Rejected).
    int ModalResult = 0;
    TqvEventoTecla OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
