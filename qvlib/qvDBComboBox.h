// TqvDBComboBox: the data-aware combo box of the forms; Enter moves the focus
// on, and its caption labels light up (red and bold) while it has the focus.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class QLabel;

class TqvDBComboBox : public ui::DBComboBox, public qv::ConEtiquetas {
    Q_OBJECT
public:
    explicit TqvDBComboBox(QWidget *parent = nullptr);

    bool EnterToTab = true;
    TqvEventoTecla OnKeyDown;
    // After the list closed (Modified: another item was chosen).
    std::function<void(TqvDBComboBox &Sender, bool Modified)> OnCloseUp;

protected:
    void closeUp(bool modified) override {
        if (OnCloseUp) OnCloseUp(*this, modified);
    }
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
};
