#include "plataforma/ui/typeahead.h"

#include <QApplication>
#include <QKeyEvent>

namespace ui {

TypeAhead::TypeAhead() = default;

TypeAhead::~TypeAhead() {
    if (window_) window_->removeEventFilter(this);
}

void TypeAhead::collect() {
    typedIn_ = QApplication::focusWidget();
    collecting_ = true;
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    collecting_ = false;
}

void TypeAhead::deliverTo(QWidget *window) {
    if (keys_.empty() || !window) return;
    window_ = window;
    window->installEventFilter(this);
}

bool TypeAhead::eventFilter(QObject *o, QEvent *e) {
    if (collecting_) {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto *k = static_cast<QKeyEvent *>(e);
                keys_.push_back(std::make_unique<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->text(),
                                                            k->isAutoRepeat(), k->count()));
                return true;
            }
            case QEvent::ShortcutOverride:
                // Kept as a key for the window, never a shortcut of the window under it.
                e->accept();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
                return true;
            default:
                return false;
        }
    }
    if (o == window_ && e->type() == QEvent::Show) {
        window_->removeEventFilter(this);
        // After the window's own first steps, which it queues when it is shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { deliver(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    return false;
}

void TypeAhead::deliver() {
    while (!keys_.empty() && window_ && window_->isVisible()) {
        std::unique_ptr<QKeyEvent> k = std::move(keys_.front());
        keys_.erase(keys_.begin());
        QWidget *to = window_->focusWidget() ? window_->focusWidget() : window_.data();
        QCoreApplication::sendEvent(to, k.get());
    }
    // A key that closed the window leaves the rest for the control they were typed in.
    for (std::unique_ptr<QKeyEvent> &k : keys_)
        if (typedIn_) QCoreApplication::postEvent(typedIn_, k.release());
    keys_.clear();
}

}  // namespace ui
