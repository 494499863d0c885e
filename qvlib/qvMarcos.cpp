// The three framed controls: TqvDBRadioGroup, TqvRadioGroup and TqvGroupBox.
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvRadioGroup.h"

#include "plataforma/ui/silentabort.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QRadioButton>

namespace {

// Read once, at construction: a later palette change does not by itself recolour the frame.
QColor sombraBoton(const QWidget &w) { return w.palette().color(QPalette::Dark); }

// Room for the caption above the buttons.
void margenesMarco(QWidget &w) {
    // Needs the layout to exist already, so it is called in the constructor body, after the base
    // is built. A caption height of 16 gives a top margin of 18.
    if (QLayout *l = w.layout()) l->setContentsMargins(8, qv::AlturaTitulo(w) + 2, 8, 6);
}

}  // namespace

// ---------------------------------------------------------------- TqvDBRadioGroup

TqvDBRadioGroup::TqvDBRadioGroup(const QString &title, QWidget *parent)
    : ui::DBRadioGroup(title, parent), borde_(sombraBoton(*this)) {
    margenesMarco(*this);
}

void TqvDBRadioGroup::SetBorderColor(const QColor &c) {
    borde_ = c;
    update();
}

// The base painting is not called, so the frame and title come from PintarMarco alone; the buttons
// are child widgets and paint themselves.
void TqvDBRadioGroup::paintEvent(QPaintEvent *) {
    QPainter p(this);
    qv::PintarMarco(*this, p, borde_, title());
}

void TqvDBRadioGroup::childEvent(QChildEvent *e) {
    ui::DBRadioGroup::childEvent(e);
    // Qt can announce a child before its constructor has finished, when the cast to QRadioButton
    // still fails; the polished event catches it later. Installing the same filter twice does not
    // make it run twice.
    if (e->added() || e->polished()) {
        if (auto *b = qobject_cast<QRadioButton *>(e->child())) b->installEventFilter(this);
    }
}

bool TqvDBRadioGroup::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::KeyPress && qobject_cast<QRadioButton *>(o)) {
        auto *ke = static_cast<QKeyEvent *>(e);
        int key = ke->key();
        // Taken before the handler runs, so it reflects the key really pressed even if the handler
        // changes key.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (OnKeyDown) ui::guard([&] { OnKeyDown(*this, key, ke->modifiers()); });
        // A handler that sets key to 0 consumes the press. Another value is not written back to
        // the event, which goes on as it came.
        if (key == 0) return true;
        // The event queue takes ownership of the posted Tab, so it is not deleted here. Returning
        // true keeps the Enter from reaching the button as well.
        if (enter && EnterToTab && parentWidget()) {
            // The parent's form moves the focus on from the focused button.
            QCoreApplication::postEvent(
                parentWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
            return true;
        }
    }
    return ui::DBRadioGroup::eventFilter(o, e);
}

// ---------------------------------------------------------------- TqvRadioGroup

TqvRadioGroup::TqvRadioGroup(const QString &title, QWidget *parent)
    : ui::DBRadioGroup(title, parent), Tag(qv::kTagSinSkin), borde_(sombraBoton(*this)) {
    // The property holds a copy, readable through QObject without knowing the class; assigning Tag
    // later does not update it.
    setProperty("Tag", Tag);
    margenesMarco(*this);
}

void TqvRadioGroup::SetBorderColor(const QColor &c) {
    borde_ = c;
    update();
}

void TqvRadioGroup::paintEvent(QPaintEvent *) {
    QPainter p(this);
    qv::PintarMarco(*this, p, borde_, title());
}

// ---------------------------------------------------------------- TqvGroupBox

TqvGroupBox::TqvGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), Tag(qv::kTagSinSkin), borde_(sombraBoton(*this)) {
    // No margins are set here: a new QGroupBox has no layout yet.
    setProperty("Tag", Tag);
}

void TqvGroupBox::SetBorderColor(const QColor &c) {
    borde_ = c;
    update();
}

void TqvGroupBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    qv::PintarMarco(*this, p, borde_, title());
}
