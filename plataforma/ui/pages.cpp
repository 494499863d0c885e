/*
 * Puts a decision between the user's input and Qt's own handling of it. A custom tab bar passes
 * the index wanted by a click, key or mnemonic to requestChange, where a handler may refuse it
 * before the page moves; setActivePage takes the same way with byUser false. The splitter's own
 * handle tells a click from a drag, and a click folds one panel to zero or gives back the sizes
 * saved when it folded.
 */
#include "plataforma/ui/pages.h"

#include "plataforma/ui/silentabort.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ui {

namespace {

// Turns the user's ways of changing the page (click, keys, wheel, mnemonic)
// into requests that the pages' handler may refuse.
class GuardedTabBar : public QTabBar {
public:
    explicit GuardedTabBar(TabPages *pages) : QTabBar(pages), pages_(pages) {}

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton) {
            const int to = tabAt(e->position().toPoint());
            // A press on another tab is kept from QTabBar, which would switch the page without
            // asking.
            if (to >= 0 && to != currentIndex()) {
                pages_->requestChange(to, true);
                e->accept();
                return;
            }
        }
        QTabBar::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override {
        int to = -1;
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up)
            to = neighbour(-1);
        else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down)
            to = neighbour(1);
        else if (e->key() == Qt::Key_Home)
            to = neighbour(-count());
        else if (e->key() == Qt::Key_End)
            to = neighbour(count());
        if (to >= 0) {
            if (to != currentIndex()) pages_->requestChange(to, true);
            e->accept();
            return;
        }
        QTabBar::keyPressEvent(e);
    }
    // Ignored, the wheel changes no page and passes on to the parent widget.
    void wheelEvent(QWheelEvent *e) override { e->ignore(); }
    bool event(QEvent *e) override {
        if (e->type() == QEvent::Shortcut) {
            auto *se = static_cast<QShortcutEvent *>(e);
            for (int i = 0; i < count(); ++i) {
                if (isTabEnabled(i) && QKeySequence::mnemonic(tabText(i)) == se->key()) {
                    if (i != currentIndex()) pages_->requestChange(i, true);
                    return true;
                }
            }
        }
        return QTabBar::event(e);
    }

private:
    // Takes up to |step| moves over enabled tabs and returns the last one reached, or -1 if there
    // is none that way. With four tabs, tab 2 disabled and tab 1 current, a step of 1 gives 3;
    // count() steps run into the end, so End finds the last enabled tab.
    int neighbour(int step) const {
        int i = currentIndex();
        const int dir = step < 0 ? -1 : 1;
        int moves = std::abs(step);
        int found = -1;
        while (moves-- > 0) {
            int j = i + dir;
            while (j >= 0 && j < count() && !isTabEnabled(j)) j += dir;
            if (j < 0 || j >= count()) break;
            found = i = j;
        }
        return found;
    }
    TabPages *pages_;
};

}  // namespace

TabPages::TabPages(QWidget *parent) : QTabWidget(parent) {
    setTabBar(new GuardedTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // A change that went round both roads (a page removed, setCurrentIndex) counts as code.
        if (!inChange_) emit pageChanged(i, false);
    });
}

bool TabPages::requestChange(int to, bool byUser) {
    if (to < 0 || to >= count()) return false;
    if (to == currentIndex()) return true;
    if (inChange_) return false;
    bool allow = true;
    if (beforeChange) {
        // A handler that raises refuses the change; the error is reported.
        if (!guard([&] { allow = beforeChange(currentIndex(), to, byUser); })) allow = false;
    }
    if (!allow) return false;
    // While this is set, the currentChanged raised by setCurrentIndex emits no pageChanged; the
    // one below does, with the right byUser. It is cleared before that signal, so a slot may ask
    // for another change.
    inChange_ = true;
    byUser_ = byUser;
    setCurrentIndex(to);
    inChange_ = false;
    guard([&] { emit pageChanged(to, byUser); });
    byUser_ = false;
    // A slot of pageChanged may have moved to another page by now.
    return currentIndex() == to;
}

bool TabPages::setActivePage(int index) { return requestChange(index, false); }

// ---------------------------------------------------------------- splitter

namespace {

class ClickHandle : public QSplitterHandle {
public:
    ClickHandle(Qt::Orientation o, ClickSplitter *s) : QSplitterHandle(o, s), owner_(s) {}

protected:
    void mousePressEvent(QMouseEvent *e) override {
        pressAt_ = e->position().toPoint();
        moved_ = false;
        // A folded panel can't be dragged open: the base class gets no mouse events until a click
        // unfolds it.
        if (!owner_->isCollapsed()) QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        // Across plus down, up to 3 pixels still make a click: (2, 1) does, (2, 2) is a drag.
        if ((e->position().toPoint() - pressAt_).manhattanLength() > 3) moved_ = true;
        if (!owner_->isCollapsed()) QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (!owner_->isCollapsed()) QSplitterHandle::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && !moved_) owner_->toggle();
    }
    void paintEvent(QPaintEvent *e) override {
        QSplitterHandle::paintEvent(e);
        // A small grip in the middle shows that the handle folds.
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        const QPoint c = rect().center();
        for (int i = -2; i <= 2; ++i) {
            if (orientation() == Qt::Horizontal)
                p.drawPoint(c.x(), c.y() + i * 4);
            else
                p.drawPoint(c.x() + i * 4, c.y());
        }
    }

private:
    ClickSplitter *owner_;
    QPoint pressAt_;
    bool moved_ = false;
};

}  // namespace

ClickSplitter::ClickSplitter(Qt::Orientation o, QWidget *parent) : QSplitter(o, parent) {
    setHandleWidth(8);
    // Lets setSizes take a panel down to 0 instead of holding it at its minimum size.
    setChildrenCollapsible(true);
}

QSplitterHandle *ClickSplitter::createHandle() { return new ClickHandle(orientation(), this); }

void ClickSplitter::setCollapsed(bool on) {
    // Both indexes used below, 0 and 1, need two widgets in the splitter.
    if (on == collapsed_ || count() < 2) return;
    if (on) {
        restore_ = sizes();
        QList<int> s = restore_;
        const int panel = collapsiblePanel == 0 ? 0 : 1;
        const int other = 1 - panel;
        // The other panel takes the freed space, keeping the total: {200, 600} with panel 0 folded
        // becomes {0, 800}.
        s[other] += s[panel];
        s[panel] = 0;
        setSizes(s);
    } else {
        setSizes(restore_);
    }
    collapsed_ = on;
    emit collapsedChanged(on);
}

}  // namespace ui
