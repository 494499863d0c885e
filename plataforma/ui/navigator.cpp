#include "plataforma/ui/navigator.h"

#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace ui {

class DBNavigator::Link : public db::DataLink {
public:
    explicit Link(DBNavigator *nav) : nav_(nav) {}

protected:
    void activeChanged() override { nav_->updateButtons(); }
    void editingChanged() override { nav_->updateButtons(); }
    void dataSetChanged() override { nav_->updateButtons(); }
    void dataSetScrolled(int) override { nav_->updateButtons(); }

private:
    DBNavigator *nav_;
};

namespace {
struct Spec {
    const char *name;
    const char *glyph;
    const char *hint;
};
const Spec kSpecs[DBNavigator::ButtonCount] = {
    {"First", "|◀", "Primer Registro"},       {"Prior", "◀", "Registro Anterior"},
    {"Next", "▶", "Registro Siguiente"},      {"Last", "▶|", "Ultimo Registro"},
    {"Insert", "+", "Añadir Registro"},       {"Delete", "−", "Eliminar Registro"},
    {"Edit", "✎", "Modificar registro"},      {"Post", "✔", "Confirmar Cambios"},
    {"Cancel", "✘", "Cancelar Cambios"},      {"Refresh", "↻", "Refrescar Datos"},
};

// The buttons take no focus: a cell still being typed in a grid of the window is
// left first, as leaving it with the keyboard leaves it (its value written, a code
// looked up), so that the action stores or leaves what the user typed.
void leaveCellEditor(const QWidget *nav)
{
    QWidget *f = QApplication::focusWidget();
    if (!f || f->window() != nav->window()) return;
    for (QWidget *p = f->parentWidget(); p; p = p->parentWidget()) {
        if (auto *g = qobject_cast<DBGrid *>(p)) {
            if (g->editorOpen()) g->setFocus();
            return;
        }
    }
}

}  // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), link_(std::make_unique<Link>(this))
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kSpecs[i].name));
        b->setText(QString::fromUtf8(kSpecs[i].glyph));
        b->setToolTip(QString::fromUtf8(kSpecs[i].hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(24);
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        layout_->addWidget(b);
        buttons_[i] = b;
    }
    layout_->addStretch(1);
    updateButtons();
}

DBNavigator::~DBNavigator() = default;

db::DataSource *DBNavigator::dataSource() const { return link_->dataSource(); }

void DBNavigator::setDataSource(db::DataSource *s)
{
    link_->setDataSource(s);
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    for (int i = 0; i < ButtonCount; ++i) buttons_[i]->setVisible(buttons.contains(static_cast<Button>(i)));
}

void DBNavigator::setHint(Button b, const QString &hint) { buttons_[b]->setToolTip(hint); }

QToolButton *DBNavigator::addCustomButton(const QString &name, const QString &hint, const QIcon &icon,
                                          std::function<void()> onClick)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(hint);
    if (icon.isNull()) b->setText(name);
    else b->setIcon(icon);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [f = std::move(onClick)] { guard([&] { if (f) f(); }); });
    layout_->insertWidget(layout_->count() - 1, b);
    return b;
}

void DBNavigator::click(Button b)
{
    guard([&] {
        // Cancelling and deleting drop the typing; the rest keep it.
        if (b != Cancel && b != Delete) leaveCellEditor(this);
        bool handled = false;
        if (beforeAction) beforeAction(b, handled);
        if (!handled) run(b);
        if (afterAction) afterAction(b);
    });
    updateButtons();
}

void DBNavigator::run(Button b)
{
    db::DataSet *ds = link_->dataSet();
    if (!ds || !link_->active()) return;
    switch (b) {
    case First: ds->first(); break;
    case Prior: ds->prior(); break;
    case Next: ds->next(); break;
    case Last: ds->last(); break;
    case Insert: ds->insert(); break;
    case Delete: {
        if (confirmDelete) {
            DialogRequest r;
            r.kind = DialogKind::Confirmation;
            r.text = deleteQuestion;
            r.buttons = {Answer::Yes, Answer::No};
            r.defaultButton = Answer::No;
            r.icon = DialogIcon::Question;
            if (!accepted(DialogService::instance().show(r))) return;
        }
        ds->remove();
        break;
    }
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh: ds->refresh(); break;
    case ButtonCount: break;
    }
}

void DBNavigator::updateButtons()
{
    db::DataSet *ds = link_->dataSet();
    const bool act = ds && link_->active();
    const bool editing = act && ds->isEditing();
    const bool canModify = act && ds->canModify() && !link_->readOnly();
    const bool empty = !act || ds->isEmpty();
    const bool atBof = !act || ds->bof();
    const bool atEof = !act || ds->eof();
    buttons_[First]->setEnabled(act && !atBof);
    buttons_[Prior]->setEnabled(act && !atBof);
    buttons_[Next]->setEnabled(act && !atEof);
    buttons_[Last]->setEnabled(act && !atEof);
    buttons_[Insert]->setEnabled(canModify);
    buttons_[Delete]->setEnabled(canModify && !empty);
    buttons_[Edit]->setEnabled(canModify && !editing);
    buttons_[Post]->setEnabled(editing);
    buttons_[Cancel]->setEnabled(editing);
    buttons_[Refresh]->setEnabled(act);
}

}  // namespace ui
