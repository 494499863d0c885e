#include "plataforma/ui/navigator.h"

#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/lastrow.h"
#include "plataforma/ui/pendingentry.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/ui/windowkeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace ui {

class DBNavigator::Link : public db::DataLink {
public:
    explicit Link(DBNavigator *nav) : nav_(nav) {}

protected:
    // Anything else the dataset does stops a reading to its last row: the user is elsewhere.
    void activeChanged() override {
        leave();
        nav_->updateButtons();
    }
    void editingChanged() override { nav_->updateButtons(); }
    void dataSetChanged() override {
        leave();
        nav_->updateButtons();
    }
    void dataSetScrolled(int) override {
        leave();
        nav_->updateButtons();
    }

private:
    void leave() {
        if (nav_->lastRow_ && !nav_->lastRow_->arriving()) nav_->lastRow_->cancel();
    }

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
    {"First", "|◀", "Primer Registro"},  {"Prior", "◀", "Registro Anterior"}, {"Next", "▶", "Registro Siguiente"},
    {"Last", "▶|", "Ultimo Registro"},   {"Insert", "+", "Añadir Registro"},  {"Delete", "−", "Eliminar Registro"},
    {"Edit", "✎", "Modificar registro"}, {"Post", "✔", "Confirmar Cambios"},  {"Cancel", "✘", "Cancelar Cambios"},
    {"Refresh", "↻", "Refrescar Datos"},
};

// The keys of the buttons (bindKeys), with the names the hints show them by.
// None is a key that a field or a grid of the window gives a meaning of its own.
struct Key {
    QKeyCombination key;
    const char *shown;
};
const Key kKeys[DBNavigator::ButtonCount] = {
    {Qt::ALT | Qt::Key_Home, "Alt+Inicio"},     {Qt::ALT | Qt::Key_PageUp, "Alt+Re Pág"},
    {Qt::ALT | Qt::Key_PageDown, "Alt+Av Pág"}, {Qt::ALT | Qt::Key_End, "Alt+Fin"},
    {Qt::CTRL | Qt::Key_A, "Ctrl+A"},           {Qt::CTRL | Qt::Key_E, "Ctrl+E"},
    {Qt::CTRL | Qt::Key_M, "Ctrl+M"},           {Qt::CTRL | Qt::Key_G, "Ctrl+G"},
    {Qt::CTRL | Qt::Key_D, "Ctrl+D"},           {Qt::CTRL | Qt::Key_R, "Ctrl+R"},
};

// The buttons take no focus: the control being typed in is left first, as leaving
// it with the keyboard leaves it (its value written, a code looked up), so that the
// action stores or leaves what the user typed. A cell of a grid is left by giving
// the grid the focus; a control of its own that writes on leaving writes now, and
// its refusal stops the action.
void leaveFocused(const QWidget *nav) {
    QWidget *f = QApplication::focusWidget();
    if (!f || f->window() != nav->window()) return;
    for (QWidget *p = f->parentWidget(); p; p = p->parentWidget()) {
        if (auto *g = qobject_cast<DBGrid *>(p)) {
            if (g->editorOpen()) g->setFocus();
            return;
        }
    }
    // The focus may be on a part of the control (the text box of a combo).
    for (QWidget *p = f; p; p = p->parentWidget()) {
        if (auto *e = dynamic_cast<PendingEntry *>(p)) {
            e->writePendingEntry();
            return;
        }
        if (p->isWindow()) return;
    }
}

}  // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), link_(std::make_unique<Link>(this)) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kSpecs[i].name));
        b->setText(QString::fromUtf8(kSpecs[i].glyph));
        hints_[i] = QString::fromUtf8(kSpecs[i].hint);
        b->setToolTip(hints_[i]);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(24);
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        layout_->addWidget(b);
        buttons_[i] = b;
    }
    layout_->addStretch(1);
    lastRow_ = new LastRowReader(this, [this] { return link_->active() ? link_->dataSet() : nullptr; });
    connect(lastRow_, &LastRowReader::readingStarted, this, [this] { setCursor(Qt::WaitCursor); });
    connect(lastRow_, &LastRowReader::readingEnded, this, [this](bool reached) {
        unsetCursor();
        if (reached && afterAction) guard([&] { afterAction(Last); });
        updateButtons();
    });
    updateButtons();
}

DBNavigator::~DBNavigator() {
    // A reading to the last row under way ends with the navigator.
    lastRow_->cancel();
    afterAction = nullptr;
}

db::DataSource *DBNavigator::dataSource() const { return link_->dataSource(); }

void DBNavigator::setDataSource(db::DataSource *s) {
    lastRow_->cancel();
    link_->setDataSource(s);
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons) {
    for (int i = 0; i < ButtonCount; ++i) buttons_[i]->setVisible(buttons.contains(static_cast<Button>(i)));
}

void DBNavigator::setHint(Button b, const QString &hint) {
    hints_[b] = hint;
    buttons_[b]->setToolTip(keysBound_ ? QStringLiteral("%1 (%2)").arg(hint, QString::fromUtf8(kKeys[b].shown)) : hint);
}

void DBNavigator::bindKeys(QWidget *scope) {
    keysBound_ = true;
    for (int i = 0; i < ButtonCount; ++i) {
        const auto b = static_cast<Button>(i);
        setHint(b, hints_[i]);
        QPointer<QToolButton> button = buttons_[i];
        addWindowKey(scope, QKeySequence(kKeys[i].key), [this, b, button] {
            if (button && button->isVisibleTo(this) && button->isEnabled()) click(b);
        });
    }
}

QToolButton *DBNavigator::addCustomButton(const QString &name, const QString &hint, const QIcon &icon,
                                          std::function<void()> onClick) {
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(hint);
    if (icon.isNull())
        b->setText(name);
    else
        b->setIcon(icon);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [f = std::move(onClick)] {
        guard([&] {
            if (f) f();
        });
    });
    layout_->insertWidget(layout_->count() - 1, b);
    return b;
}

void DBNavigator::click(Button b) {
    guard([&] {
        // Cancelling and deleting drop the typing; the rest keep it.
        if (b != Cancel && b != Delete) leaveFocused(this);
        bool handled = false;
        if (beforeAction) beforeAction(b, handled);
        bool done = true;
        if (!handled) done = run(b);
        if (done && afterAction) afterAction(b);
    });
    updateButtons();
}

bool DBNavigator::readingToEnd() const { return lastRow_->reading(); }

bool DBNavigator::run(Button b) {
    db::DataSet *ds = link_->dataSet();
    if (!ds || !link_->active()) return true;
    if (b != Last) lastRow_->cancel();
    switch (b) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            // A long result is read in slices; a second click meanwhile keeps the same reading.
            if (lastRow_->reading()) return false;
            return lastRow_->start();
        case Insert:
            ds->insert();
            break;
        case Delete: {
            if (confirmDelete) {
                DialogRequest r;
                r.kind = DialogKind::Confirmation;
                r.text = deleteQuestion;
                r.buttons = {Answer::Yes, Answer::No};
                r.defaultButton = Answer::No;
                r.icon = DialogIcon::Question;
                if (!accepted(DialogService::instance().show(r))) return true;
            }
            ds->remove();
            break;
        }
        case Edit:
            ds->edit();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        case Refresh:
            ds->refresh();
            break;
        case ButtonCount:
            break;
    }
    return true;
}

void DBNavigator::updateButtons() {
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
