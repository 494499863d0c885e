#include "qvlib/qvDBComboBox.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QKeyEvent>

TqvDBComboBox::TqvDBComboBox(QWidget *parent) : ui::DBComboBox(parent) {}

void TqvDBComboBox::keyPressEvent(QKeyEvent *e)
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
        ui::DBComboBox::keyPressEvent(e);
    });
}

void TqvDBComboBox::focusInEvent(QFocusEvent *e)
{
    etiquetas_.Entrar();
    ui::DBComboBox::focusInEvent(e);
}

void TqvDBComboBox::focusOutEvent(QFocusEvent *e)
{
    etiquetas_.Salir();
    ui::DBComboBox::focusOutEvent(e);
}
