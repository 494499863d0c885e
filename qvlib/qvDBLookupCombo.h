// TqvDBLookupCombo: the data-aware lookup combo of the forms; Enter moves the
// focus on, and its caption labels light up (red and bold) while it has the focus.
// Choosing an item puts the lookup table on its row, so that the form's events
// read the chosen row's other fields there.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class QLabel;

class TqvDBLookupCombo : public ui::DBLookupCombo, public qv::ConEtiquetas {
    Q_OBJECT
public:
    explicit TqvDBLookupCombo(QWidget *parent = nullptr);

    bool EnterToTab = true;
    TqvEventoTecla OnKeyDown;
    // Before the list opens; after it closed (Modified: another item was chosen);
    // whenever the text shown changes.
    std::function<void(TqvDBLookupCombo &Sender)> OnDropDown;
    std::function<void(TqvDBLookupCombo &Sender, bool Modified)> OnCloseUp;
    std::function<void(TqvDBLookupCombo &Sender)> OnChange;

protected:
    void dropDown() override {
        if (OnDropDown) OnDropDown(*this);
    }
    void closeUp(bool modified) override {
        if (OnCloseUp) OnCloseUp(*this, modified);
    }
    void changed() override {
        if (OnChange) OnChange(*this);
    }
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
};
