#include "qvlib/qvButton.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

TqvButton::TqvButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (ModalResult == 0) return;
        auto *dlg = qobject_cast<QDialog *>(window());
        if (!dlg) return;
        dlg->setResult(ModalResult);
        // After every handler of this click, as a form closes when its modal
        // result is set: a handler that puts the result back to 0 (a check
        // that failed) keeps the dialog open.
        QPointer<QDialog> d(dlg);
        QMetaObject::invokeMethod(
            dlg, [d] { if (d && d->isVisible() && d->result() != 0) d->done(d->result()); }, Qt::QueuedConnection);
    });
}

void TqvButton::keyPressEvent(QKeyEvent *e)
{
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (EnterToTab && (enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            e->accept();
            if (e->key() == Qt::Key_Down) click();
            else ui::focusNext(this, e->key() != Qt::Key_Up);
            return;
        }
        if (OnKeyDown) OnKeyDown(*this, key, mods);
        if (key == 0) return;
        QPushButton::keyPressEvent(e);
    });
}
