/*
 * Runs actions bound to a key within a widget, through one event filter on the application.
 * addWindowKey puts the scope, key and action in a shared list; when the focused widget gets a
 * key, the filter picks the matching entry whose scope lies closest around it. It claims the key
 * at the shortcut stage and runs the action on the key press that follows.
 */
#include "plataforma/ui/windowkeys.h"

#include "plataforma/ui/silentabort.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace ui {

namespace {

struct WindowKey {
    QPointer<QWidget> scope;
    QKeySequence key;
    std::function<void()> action;
};

bool matches(const QKeyEvent *e, const QKeySequence &key) {
    if (key.isEmpty()) return false;
    // The keypad flag is dropped, so a digit on the numeric pad matches the same digit above the
    // letters. Only the first chord of a sequence is compared.
    const QKeyCombination typed(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
    return key[0] == typed;
}

// One filter for the program: it sees the key before the focused control does.
class WindowKeys : public QObject {
public:
    static WindowKeys &instance() {
        static QPointer<WindowKeys> keys;
        // The filter is a child of the application object and dies with it; the QPointer is then
        // null, and a later application gets a new filter with an empty list.
        if (!keys) keys = new WindowKeys;
        return *keys;
    }
    void add(QWidget *scope, const QKeySequence &key, std::function<void()> action) {
        keys_.push_back({scope, key, std::move(action)});
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        auto *w = qobject_cast<QWidget *>(o);
        // An application filter sees keys sent to every object, parents that an ignored key passes
        // up to included; only the focused widget decides the scope.
        if (!w || w != QApplication::focusWidget()) return false;
        const WindowKey *k = find(w, static_cast<QKeyEvent *>(e));
        if (!k) return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // Claimed: neither an application shortcut nor the control's own use of it.
            e->accept();
            return true;
        }
        // Copied because the action may add keys or cause dead ones to be pruned, which moves the
        // entries and would leave k dangling.
        const std::function<void()> action = k->action;
        guard([&] { action(); });
        return true;
    }

private:
    // Ends with the application.
    WindowKeys() : QObject(qApp) { qApp->installEventFilter(this); }

    const WindowKey *find(QWidget *w, const QKeyEvent *e) {
        std::erase_if(keys_, [](const WindowKey &k) { return k.scope.isNull(); });
        const WindowKey *best = nullptr;
        for (const WindowKey &k : keys_) {
            if (!matches(e, k.key) || !k.scope->isVisible()) continue;
            if (k.scope != w && !k.scope->isAncestorOf(w)) continue;
            if (!best || best->scope->isAncestorOf(k.scope)) best = &k;
        }
        return best;
    }

    std::vector<WindowKey> keys_;
};

}  // namespace

void addWindowKey(QWidget *scope, const QKeySequence &key, std::function<void()> action) {
    if (!scope || key.isEmpty()) return;
    WindowKeys::instance().add(scope, key, std::move(action));
}

}  // namespace ui
