// Tab pages whose change a handler can refuse, and a splitter that folds a
// panel away when its handle is clicked.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace ui {

class TabPages : public QTabWidget {
    Q_OBJECT
public:
    explicit TabPages(QWidget *parent = nullptr);

    // Runs before the page changes; returning false keeps the current page.
    // byUser tells a click, key or mnemonic of the user from a change made by code.
    std::function<bool(int from, int to, bool byUser)> beforeChange;

    // The change that code makes (through beforeChange with byUser false).
    // Returns whether the page is now the active one.
    bool setActivePage(int index);
    bool setActivePage(QWidget *page) { return setActivePage(indexOf(page)); }
    // Whether the change under way (during pageChanged) came from the user.
    bool changeByUser() const { return byUser_; }

    // Used by the tab bar: a change that the user asks for.
    bool requestChange(int to, bool byUser);

signals:
    // After the page changed, through either road.
    void pageChanged(int index, bool byUser);

private:
    bool byUser_ = false;
    bool inChange_ = false;
};

class ClickSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit ClickSplitter(Qt::Orientation o, QWidget *parent = nullptr);

    // The panel that a click folds: 0 the first, 1 the second.
    int collapsiblePanel = 0;
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool on);
    void toggle() { setCollapsed(!collapsed_); }

signals:
    void collapsedChanged(bool collapsed);

protected:
    QSplitterHandle *createHandle() override;

private:
    bool collapsed_ = false;
    QList<int> restore_;
};

}  // namespace ui
