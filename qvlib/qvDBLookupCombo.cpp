#include "qvlib/qvDBLookupCombo.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QKeyEvent>

TqvDBLookupCombo::TqvDBLookupCombo(QWidget *parent) : ui::DBLookupCombo(parent) {}

void TqvDBLookupCombo::keyPressEvent(QKeyEvent *e)
{
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        if (EnterToTab && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            e->accept();
            ui::focusNext(this, true);
            return;
        }
        if (OnKeyDown) OnKeyDown(*this, key, mods);
        if (key == 0) return;
        ui::DBLookupCombo::keyPressEvent(e);
    });
}

void TqvDBLookupCombo::focusInEvent(QFocusEvent *e)
{
    etiquetas_.Entrar();
    ui::DBLookupCombo::focusInEvent(e);
}

void TqvDBLookupCombo::focusOutEvent(QFocusEvent *e)
{
    etiquetas_.Salir();
    ui::DBLookupCombo::focusOutEvent(e);
}
