// The record navigator: buttons that move, insert, delete, edit, post, cancel
// and refresh the dataset of a data source, enabled by its state. Each action
// can be vetoed (or replaced) by a handler that runs before it, and buttons of
// the window's own can be added after the standard ones.
#pragma once

#include "plataforma/datos/datasource.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QToolButton;

namespace ui {

class LastRowReader;

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit DBNavigator(QWidget *parent = nullptr);
    ~DBNavigator() override;

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *s);

    void setVisibleButtons(const QList<Button> &buttons);
    QToolButton *button(Button b) const { return buttons_[b]; }
    // The hint of a button; its key (bindKeys) is shown after it.
    void setHint(Button b, const QString &hint);
    // Each button gets its key, acting anywhere in scope (the window) as a click
    // does while the button is shown and enabled, and shown in its hint.
    void bindKeys(QWidget *scope);
    // Runs the action as a click does (handlers included).
    void click(Button b);

    // Before an action: set handled to true to stop the navigator's own action
    // (the handler may have done it its own way, or refused it).
    std::function<void(Button, bool &handled)> beforeAction;
    // After the navigator's own action ("last" on a long result: once its rows are read and the last is reached).
    std::function<void(Button)> afterAction;
    // Ask before deleting (the question goes through the dialog service).
    bool confirmDelete = false;
    QString deleteQuestion = QStringLiteral("¿Eliminar el registro?");

    // A button of the window's own after the standard ones.
    QToolButton *addCustomButton(const QString &name, const QString &hint, const QIcon &icon,
                                 std::function<void()> onClick);

    void updateButtons();
    // "last" on a long result: its rows are being read, the last is reached when they are.
    bool readingToEnd() const;

private:
    class Link;
    // Whether the action is done on return ("last" may go on reading).
    bool run(Button b);
    std::unique_ptr<Link> link_;
    LastRowReader *lastRow_ = nullptr;
    QToolButton *buttons_[ButtonCount] = {};
    QString hints_[ButtonCount];
    bool keysBound_ = false;
    QHBoxLayout *layout_;
};

}  // namespace ui
