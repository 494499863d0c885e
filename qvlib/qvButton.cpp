#include "qvlib/qvButton.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

TqvButton::TqvButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {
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
            dlg,
            [d] {
                if (d && d->isVisible() && d->result() != 0) d->done(d->result());
            },
            Qt::QueuedConnection);
    });
}

void TqvButton::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        // ↓ presses the button, as the form's arrows do.
        if (qv::TeclaEnterYFlechas(*this, e, EnterToTab, OnKeyDown, [this] { click(); })) return;
        QPushButton::keyPressEvent(e);
    });
}
