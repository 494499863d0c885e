/*
 * Drives the program's windows from a text script, one command per line, as a user at the keyboard
 * and mouse would. parseLine() checks the lines against kShapes and turns them into steps; a
 * single-shot timer then calls tick(), which takes one step at a time, and runStep() finds the
 * widget by object name and sends it keys, clicks or values. A step may sit inside the event loop
 * of a modal window it opened, so the timer is armed before the step runs and running_ records
 * which windows were up, which lets a nested tick() go on inside the new one. A helper that cannot
 * do its part throws StepFailure, caught in tick(). The run ends once, through finish() or fail(),
 * and done_ stops whatever is still scheduled.
 */
#include "plataforma/ui/uiscript.h"

#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/keys.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Exported by QtGui for keys that do not come from the window system: it lets
// the application's shortcuts (window actions such as Ctrl+F4) see the key first.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace ui {

namespace {

// A step that cannot be done: its text goes after "line N: ".
class StepFailure : public std::runtime_error {
public:
    // The text is kept as a QString too, so that tick() takes it from why() without converting
    // what() back.
    explicit StepFailure(const QString &why) : std::runtime_error(why.toStdString()), why_(why) {}
    const QString &why() const { return why_; }

private:
    QString why_;
};

// Unwinds to the catch in tick(), so nothing after a call to it runs: need(), for one, relies on
// this to return a widget that is not null.
[[noreturn]] void refuse(const QString &why) { throw StepFailure(why); }

QString quoted(const QString &s) { return QStringLiteral("«") + s + QStringLiteral("»"); }

// ---------------------------------------------------------------- parsing

// The line without its comment, `\#` read as #.
QString stripComment(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The pair is consumed together, so this # never reaches the comment test below. A
        // backslash before any other character stays as written.
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('#')) {
            out += QLatin1Char('#');
            ++i;
            continue;
        }
        // A # opens a comment only at the start of the line or after a blank: "caja#2 # nota"
        // gives "caja#2 ", and parseLine() trims the blank left over.
        if (c == QLatin1Char('#') && (i == 0 || text[i - 1].isSpace())) break;
        out += c;
    }
    return out;
}

// Takes the next blank-separated word off `rest`.
QString takeWord(QString &rest) {
    // Both the word and what remains come out trimmed, so an empty `rest` reliably means that
    // nothing follows: "fila  grid 3" gives "fila" and leaves "grid 3". With nothing to take, the
    // word is empty.
    rest = rest.trimmed();
    qsizetype end = 0;
    while (end < rest.size() && !rest[end].isSpace()) ++end;
    const QString word = rest.left(end);
    rest = rest.mid(end).trimmed();
    return word;
}

// What parseLine() expects after a command. `rest` and `optionalWords` exclude each other: the
// optional words are looked at only when `rest` is false.
struct Shape {
    const char *name;
    int words;          // leading single words
    bool rest;          // then the rest of the line as one more argument
    bool restNeeded;    // the rest may not be empty
    int optionalWords;  // words that may follow the leading ones instead of a rest
};

// runStep() indexes the arguments by fixed positions and relies on these counts. "celda grid 2
// PRECIO 12,5" gives grid, 2, PRECIO and 12,5; without a value the fourth argument is still there,
// empty. A change here needs the same change in runStep().
const Shape kShapes[] = {
    {"menu", 0, true, true, 0},      {"lateral", 0, true, true, 0},        {"espera", 1, false, false, 1},
    {"escribe", 1, true, false, 0},  {"marca", 2, false, false, 0},        {"pulsa", 1, false, false, 0},
    {"tecla", 1, true, true, 0},     {"fila", 2, false, false, 0},         {"celda", 3, true, false, 0},
    {"captura", 0, true, true, 0},   {"valor", 1, false, false, 2},        {"salir", 0, false, false, 0},
    {"bloqueo", 0, false, false, 0}, {"teclea", 0, true, true, 0},         {"desaparece", 1, false, false, 1},
    {"memoria", 0, false, false, 0}, {"transcurrido", 0, false, false, 0}, {"clic", 1, false, false, 2},
};

const Shape *shapeOf(const QString &command) {
    for (const Shape &s : kShapes)
        if (command == QLatin1String(s.name)) return &s;
    return nullptr;
}

// The most memory the program has held (VmHWM, its resident peak), in MB
// rounded up; -1 when the system does not tell it.
int peakMemoryMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (!l.startsWith("VmHWM:")) continue;
        bool ok = false;
        // The line is the label, blanks, a number and its unit. Adding 1023 before dividing rounds
        // up: 5000 kB gives 6023 / 1024 = 5 MB, where a plain division would give 4.
        const qlonglong kb = l.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? int((kb + 1023) / 1024) : -1;
    }
    return -1;
}

// Rows are written from 1 in a script and used from 0 in the code, so 0 is refused here before
// anyone subtracts one. `out` is written even when the answer is false.
bool positiveInt(const QString &text, int &out) {
    bool ok = false;
    out = text.toInt(&ok);
    return ok && out >= 1;
}

// A key sequence text whose every key Qt knows.
bool knownKeys(const QString &text) {
    const QKeySequence seq = QKeySequence::fromString(text);
    if (seq.isEmpty()) return false;
    // One text can name several keys in a row ("Ctrl+K, Ctrl+C"), and a single unknown one makes
    // the whole sequence unknown.
    for (int i = 0; i < seq.count(); ++i)
        if (seq[i].key() == Qt::Key_unknown || seq[i].key() == 0) return false;
    return true;
}

// ---------------------------------------------------------------- finding widgets

QString withoutAmpersands(QString text) {
    // "&&" shows one &; a single & only marks the accelerator.
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    // The doubled ones must already be set aside as U+FFFF, which is no character of a caption, or
    // this would remove them too: "Sa&ve && quit" followed by a tab and "Ctrl+Q" ends as "Save &
    // quit".
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));  // the shortcut shown beside it
    if (tab >= 0) text.truncate(tab);
    return text;
}

// Only `shown` loses its ampersands: the script writes a caption as it reads on the screen, so
// "&Guardar" is asked for as "Guardar". Blanks at either end do not count.
bool captionIs(const QString &shown, const QString &wanted) {
    const QString s = withoutAmpersands(shown);
    return s == wanted || s.trimmed() == wanted.trimmed();
}

// The order of adding is the order of searching, so a window already listed keeps its earlier
// place; null is skipped, which lets callers pass the active windows unchecked.
void addRoot(QList<QWidget *> &roots, QWidget *w) {
    if (w && !roots.contains(w)) roots.append(w);
}

// findChildren() looks only below the root, so the root is tested apart; that is what lets a path
// begin with the name of the window itself.
QList<QWidget *> named(QWidget *root, const QString &name) {
    QList<QWidget *> out;
    if (root->objectName() == name) out.append(root);
    out.append(root->findChildren<QWidget *>(name));
    return out;
}

// A pop-up is left as it is, and so is a window already active. setActiveWindow() makes Qt take
// the window as active now, without waiting for the window system to answer activateWindow().
void activate(QWidget *w) {
    QWidget *win = w->window();
    if (win->windowType() == Qt::Popup || QApplication::activeWindow() == win) return;
    win->activateWindow();
    QApplication::setActiveWindow(win);
}

// Focus as a click or Tab would give it (the control left behind writes its value).
void focus(QWidget *w, Qt::FocusReason reason) {
    // The window goes first, since a widget has the keyboard only inside the active window. A
    // widget that takes no focus has its window activated and nothing more.
    activate(w);
    if (w->focusPolicy() != Qt::NoFocus && !w->hasFocus()) w->setFocus(reason);
}

// Qt counts a widget as hidden or disabled when a parent of it is, so this also refuses a control
// on a tab page that is not in front or inside a disabled group.
void requireUsable(QWidget *w, const QString &name) {
    if (!w->isVisible()) refuse(QStringLiteral("%1 no está visible").arg(name));
    if (!w->isEnabled()) refuse(QStringLiteral("%1 está desactivado").arg(name));
}

// ---------------------------------------------------------------- values

int keyOf(QChar c) {
    // Qt's code for a letter is that of its capital: 'a' gives 0x41, the same as Key_A, and '5'
    // gives 0x35. The character really typed travels apart, as the text of the key.
    if (c == QLatin1Char(' ')) return Qt::Key_Space;
    return c.toUpper().unicode();
}

void typeInto(QLineEdit *e, const QString &value) {
    // With everything selected the first key replaces the old text. An empty value has no first
    // key, so Delete does it, and only when there is something to delete.
    e->selectAll();
    if (value.isEmpty()) {
        if (!e->text().isEmpty()) sendKey(e, Qt::Key_Delete);
        return;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        QString text(value[i]);
        // A character outside the basic plane takes two QChars; both go in one key so that the
        // control never holds half of it.
        if (value[i].isHighSurrogate() && i + 1 < value.size()) text += value[++i];
        sendKey(e, keyOf(text[0]), Qt::NoModifier, text);
    }
}

// A control that is no DataControl has no field to write and passes. For the others the field is
// written now, not when the focus moves on, so that a refused value fails the line that typed it.
void commitControl(QWidget *w, const QString &name, const QString &value) {
    if (auto *dc = dynamic_cast<DataControl *>(w))
        if (!dc->fieldLink().commit()) refuse(QStringLiteral("el campo de %1 rechaza %2").arg(name, quoted(value)));
}

// A comma decides the form. "1.234,56" loses its dots and becomes "1234.56"; without a comma a dot
// is the decimal point, so "1.234" is a little over one. Empty text leaves `ok` false.
double readNumber(const QString &text, bool &ok) {
    QString t = text.trimmed();
    // Spanish form first ("1.234,56"), then a plain one ("1234.56").
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return t.toDouble(&ok);
}

// The forms with a time go first and "1/2/2024" fits none of them, so it falls to the date forms
// and comes back at midnight. A text that fits nothing gives an invalid QDateTime, which the
// caller must test.
QDateTime readDate(const QString &text) {
    const QString t = text.trimmed();
    for (const char *f : {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "d/M/yyyy h:mm:ss", "d/M/yyyy h:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return QDateTime(d, QTime());
    }
    return {};
}

// Sets a control as a user would; `inCell`: a grid's cell editor, written by the caller.
void setValue(QWidget *w, const QString &name, const QString &value, bool inCell) {
    // The branches share an order: refuse a read-only control, read the value, take the focus,
    // write, compare with what the control kept, and commit unless `inCell`. Dates and numbers are
    // read before the focus moves, so a malformed one disturbs nothing on the screen.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (e->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        focus(e, Qt::TabFocusReason);
        typeInto(e, value);
        // A control with this property is left right after typing instead of being committed here,
        // and its text is not compared with the value.
        const bool leave = e->property(kUiScriptLeaveAfterTyping).toBool();
        // A masked edit returns its mask's own characters with the text, so only an unmasked one
        // can be compared.
        if (!leave && e->inputMask().isEmpty() && e->text() != value)
            refuse(QStringLiteral("%1 no admite %2 (queda %3)").arg(name, quoted(value), quoted(e->text())));
        if (leave) {
            focusNext(e, true);
        } else if (!inCell) {
            commitControl(e, name, value);
        }
        return;
    }
    if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        if (d->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        const QDateTime dt = readDate(value);
        if (!dt.isValid()) refuse(QStringLiteral("%1 no es una fecha dd/mm/aaaa").arg(quoted(value)));
        focus(d, Qt::TabFocusReason);
        // QDateTime turns a missing time into midnight, which is valid, so the colon in the value
        // is what tells that a time was written.
        if (dt.time().isValid() && value.contains(QLatin1Char(':'))) {
            d->setDateTime(dt);
        } else {
            // Typed whole over the text that entering selected, as a clerk types it.
            DateTyping::install(d);
            d->selectAll();
            const QString typed = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
            // A key can run code that destroys the editor. The guard is looked at before each key
            // and once more after the last, because `d` must not be touched then.
            QPointer<QDateTimeEdit> ed(d);
            for (const QChar c : typed) {
                if (!ed) return;
                sendKey(d, keyOf(c), Qt::NoModifier, QString(c));
            }
            if (!ed) return;
        }
        if (d->date() != dt.date()) refuse(QStringLiteral("%1 no admite %2").arg(name, quoted(value)));
        if (!inCell) commitControl(d, name, value);
        return;
    }
    if (auto *s = qobject_cast<QSpinBox *>(w)) {
        if (s->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        bool ok = false;
        const double v = readNumber(value, ok);
        // Converting to int and back shows a fraction: "12,5" is refused because 12.5 is not 12,
        // while "12,00" passes as 12.
        if (!ok || v != double(int(v))) refuse(QStringLiteral("%1 no es un número entero").arg(quoted(value)));
        focus(s, Qt::TabFocusReason);
        s->setValue(int(v));
        // setValue() pulls a number outside the range to its nearest end without complaint: 150 in
        // a box that ends at 99 becomes 99, and the comparison turns that into a refusal.
        if (s->value() != int(v)) refuse(QStringLiteral("%1 no admite %2").arg(name, quoted(value)));
        if (!inCell) commitControl(s, name, value);
        return;
    }
    if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
        if (s->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        bool ok = false;
        const double v = readNumber(value, ok);
        if (!ok) refuse(QStringLiteral("%1 no es un número").arg(quoted(value)));
        focus(s, Qt::TabFocusReason);
        s->setValue(v);
        // The box rounds to its decimals, so one unit of the last one is allowed, plus a small
        // relative margin for large numbers. With two decimals, 1.005 may be off by 0.005 and
        // passes; 250 held at a maximum of 100 is off by 150 and is refused.
        if (qAbs(s->value() - v) > 1e-9 * qMax(1.0, qAbs(v)) + std::pow(10.0, -s->decimals()))
            refuse(QStringLiteral("%1 no admite %2").arg(name, quoted(value)));
        if (!inCell) commitControl(s, name, value);
        return;
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        focus(c, Qt::TabFocusReason);
        int i = c->findText(value, Qt::MatchExactly);
        if (i < 0) {
            // The second pass compares as captions, so an item whose text carries an ampersand or
            // blanks at its ends is still found.
            for (int k = 0; k < c->count() && i < 0; ++k)
                if (captionIs(c->itemText(k), value)) i = k;
        }
        // Free text is typed only when no item matches; an item is always preferred to the same
        // words typed.
        if (i < 0 && c->isEditable() && c->lineEdit()) {
            typeInto(c->lineEdit(), value);
            if (!inCell) commitControl(c, name, value);
            return;
        }
        if (i < 0) refuse(QStringLiteral("%1 no tiene el elemento %2").arg(name, quoted(value)));
        // setCurrentIndex() does not emit the signals of a user's choice, so they are emitted by
        // hand for the code that listens to them. That code may move the list back, which is why
        // the index is compared only afterwards.
        c->setCurrentIndex(i);
        emit c->activated(i);
        emit c->textActivated(c->itemText(i));
        if (c->currentIndex() != i) refuse(QStringLiteral("%1 no admite %2").arg(name, quoted(value)));
        if (!inCell) commitControl(c, name, value);
        return;
    }
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        if (m->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        focus(m, Qt::TabFocusReason);
        // The selection makes the insertion replace the old text. It goes in as one piece, not key
        // by key.
        m->selectAll();
        if (value.isEmpty())
            sendKey(m, Qt::Key_Delete);
        else
            m->insertPlainText(value);
        if (!inCell) commitControl(m, name, value);
        return;
    }
    if (auto *t = qobject_cast<QTextEdit *>(w)) {
        if (t->isReadOnly()) refuse(QStringLiteral("%1 es de sólo lectura").arg(name));
        focus(t, Qt::TabFocusReason);
        t->selectAll();
        t->insertPlainText(value);
        return;
    }
    refuse(QStringLiteral("%1 (%2) no es un control en el que se escriba")
               .arg(name, QString::fromLatin1(w->metaObject()->className())));
}

// The tab pages `w` is a page of, with the page itself in `page`: w, or the
// scroll area whose content w is (a page that scrolls); null when it is none.
QTabWidget *tabsOf(QWidget *w, QWidget *&page) {
    // QScrollArea keeps its content inside a viewport, so the area is two parents up from the
    // content.
    QWidget *viewport = w->parentWidget();
    auto *area = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
    for (QWidget *p : {w, area && area->widget() == w ? static_cast<QWidget *>(area) : nullptr}) {
        if (!p) continue;
        // QTabWidget keeps its pages in an inner QStackedWidget: the parent of a page is that
        // stack, and the parent of the stack is the tab widget. A page of a stack that stands
        // alone is therefore not taken for a tab.
        auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(p) >= 0) {
            page = p;
            return tabs;
        }
    }
    return nullptr;
}

// A click on the page's tab.
void pressTab(QTabWidget *tabs, QWidget *page, const QString &name) {
    const int i = tabs->indexOf(page);
    if (!tabs->isVisible()) refuse(QStringLiteral("%1 no está visible").arg(tabs->objectName()));
    if (!tabs->isEnabled() || !tabs->isTabEnabled(i)) refuse(QStringLiteral("%1 está desactivada").arg(name));
    // Whichever way the change is asked for, the page in front may stay where it was, so the index
    // is compared at the end.
    activate(tabs);
    if (auto *pages = qobject_cast<TabPages *>(tabs))
        pages->requestChange(i, true);
    else
        tabs->setCurrentIndex(i);
    if (tabs->currentIndex() != i) refuse(QStringLiteral("no se puede pasar a la página %1").arg(name));
}

void press(QAbstractButton *b) {
    // A click takes the focus first, as the mouse does: the control left writes its value.
    if (b->focusPolicy() & Qt::ClickFocus)
        focus(b, Qt::MouseFocusReason);
    else
        activate(b);
    // click() does nothing on a disabled button, so callers run requireUsable() first. It may also
    // open a modal window and not return until that window closes.
    b->click();
}

// A click of the mouse in the middle of a button of our own kind (not a QAbstractButton).
void click(QWidget *w) {
    if (w->focusPolicy() & Qt::ClickFocus)
        focus(w, Qt::MouseFocusReason);
    else
        activate(w);
    // The press can run code that deletes the widget; the release is then dropped.
    QPointer<QWidget> target(w);
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    if (!target) return;
    // The argument after the button is the set of buttons still held: the left one during the
    // press, none at the release.
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

// A click of the mouse at a point of `area`, as the pointer gives it: the
// visible widget under the point gets the press and the release, and the focus
// goes first to the nearest one from it up that takes the focus on a click.
void clickAt(QWidget *area, const QPoint &point) {
    // childAt() passes over hidden widgets and gives null where there is no child, in which case
    // `area` takes the click itself.
    QWidget *target = area->childAt(point);
    if (!target) target = area;
    // Mouse events carry coordinates of the widget that receives them: the point (50, 20) of the
    // area is (10, 10) of a child placed at (40, 10).
    const QPointF local = target->mapFrom(area, point);
    activate(target);
    // The climb ends at the first widget that accepts the focus or at the window, so a click never
    // moves the focus of a parent window.
    for (QWidget *f = target; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            if (!f->hasFocus()) f->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (f->isWindow()) break;
    }
    QPointer<QWidget> t(target);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    if (!t) return;
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t, &up);
}

// Where a user clicks a control: its middle, or the box of a check box or option.
QPoint clickPoint(QWidget *w) {
    const bool check = qobject_cast<QCheckBox *>(w) != nullptr;
    if (check || qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(w);
        const QRect box =
            w->style()->subElementRect(check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, w);
        // A check box stretched wider than its text may not react to a click in its middle, hence
        // the box itself. A style that gives no valid rectangle leaves the middle as the answer.
        if (box.isValid()) return box.center();
    }
    return w->rect().center();
}

QString textOf(QWidget *w) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) return s->text();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    // A checkable button answers 1 or 0, the same words `marca` takes, and not its caption.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isCheckable() ? QString::number(int(b->isChecked())) : withoutAmpersands(b->text());
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) return m->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w)) return t->toPlainText();
    if (auto *v = qobject_cast<QAbstractItemView *>(w))
        return v->currentIndex().isValid() ? v->currentIndex().data(Qt::DisplayRole).toString() : QString();
    if (auto *t = qobject_cast<QTabWidget *>(w)) return withoutAmpersands(t->tabText(t->currentIndex()));
    // A chosen option inside the group goes before the state of the group itself; the title is
    // given only when there is neither.
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        for (QRadioButton *r : g->findChildren<QRadioButton *>())
            if (r->isChecked()) return withoutAmpersands(r->text());
        return g->isCheckable() ? QString::number(int(g->isChecked())) : g->title();
    }
    if (w->isWindow()) return w->windowTitle();
    // Controls of our own kinds are read through a "text" property when they declare one.
    const QVariant text = w->property("text");
    return text.isValid() ? text.toString() : w->windowTitle();
}

// The key text of a combination typed without Ctrl or Alt.
QString keyText(int key, Qt::KeyboardModifiers mods) {
    // These combinations carry no text, so that a text box does not type the letter of a Ctrl+S.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Tab:
            return QStringLiteral("\t");
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        case Qt::Key_Escape:
            return QString(QChar(27));
        case Qt::Key_Space:
            return QStringLiteral(" ");
        default:
            break;
    }
    // Below 0x01000000 Qt's key codes are character codes; arrows, function keys and the like lie
    // above and give no text. Key_A gives "a", or "A" with Shift; a digit stays the same digit
    // with Shift, whatever symbol a keyboard has there.
    if (key >= 0x20 && key < 0x01000000) {
        const QChar c(key);
        return QString(mods & Qt::ShiftModifier ? c.toUpper() : c.toLower());
    }
    return {};
}

// The keys of `teclea`: each character typed, and between < > one key as
// `tecla` names it ("<Tab>", "<Enter>", "<F2>", "<Shift+Tab>"); "<<" types a <.
bool typedKeys(const QString &text, QList<KeyStroke> &out, QString &why) {
    // "12<Tab>a<<b" gives six strokes: 1, 2, Tab, a, < and b. parseLine() calls this only to check
    // the text and runTyping() to type it. On a false return `why` has the reason and `out` may be
    // partly filled.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<') && i + 1 < text.size() && text[i + 1] == QLatin1Char('<')) {
            out.append({keyOf(c), Qt::NoModifier, QString(c)});
            ++i;
            continue;
        }
        if (c == QLatin1Char('<')) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0) {
                why = QStringLiteral("falta el > de %1").arg(quoted(text.mid(i)));
                return false;
            }
            const QString name = text.mid(i + 1, end - i - 1).trimmed();
            // Enter is the main keyboard's, as a clerk presses it.
            const bool enter = name.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0 ||
                               name.compare(QLatin1String("Intro"), Qt::CaseInsensitive) == 0;
            // Qt reads "Enter" as the key of the number pad, so both words become "Return" before
            // the name is looked up.
            const QKeySequence seq = QKeySequence::fromString(enter ? QStringLiteral("Return") : name);
            // A pair of brackets holds exactly one key: a sequence such as "<Ctrl+K, Ctrl+C>" is
            // refused and has to be written as two.
            if (!knownKeys(enter ? QStringLiteral("Return") : name) || seq.count() != 1) {
                why = QStringLiteral("tecla desconocida %1").arg(quoted(name));
                return false;
            }
            int key = seq[0].key();
            Qt::KeyboardModifiers mods = seq[0].keyboardModifiers();
            // A keyboard's Shift+Tab reaches Qt programs as Backtab with Shift held, so a control
            // waiting for that would ignore a plain Tab. The modifier stays.
            if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) key = Qt::Key_Backtab;
            out.append({key, mods, keyText(key, mods)});
            // Left on the closing bracket; the loop's own increment moves past it.
            i = end;
            continue;
        }
        QString t(c);
        if (c.isHighSurrogate() && i + 1 < text.size()) t += text[++i];
        out.append({keyOf(c), Qt::NoModifier, t});
    }
    return true;
}

}  // namespace

// ================================================================ UiScript

UiScript::UiScript(QWidget *mainWindow, UiScriptHooks hooks, QObject *parent)
    : QObject(parent), main_(mainWindow), hooks_(std::move(hooks)) {
    // The timer fires once per start, so each path through tick() that is to go on must call
    // schedule() again; one that returns without it stops the script.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

UiScript::~UiScript() = default;

bool UiScript::parseLine(const QString &text, int line, UiScriptStep &step, QString &why) {
    step = UiScriptStep{};
    step.line = line;
    QString rest = stripComment(text);
    if (rest.endsWith(QLatin1Char('\r'))) rest.chop(1);
    rest = rest.trimmed();
    // Blank and comment-only lines are valid and leave the command empty, which setLines() and
    // appendLines() take as nothing to add.
    if (rest.isEmpty()) return true;
    step.command = takeWord(rest);
    const Shape *shape = shapeOf(step.command);
    if (!shape) {
        why = QStringLiteral("orden desconocida %1").arg(quoted(step.command));
        return false;
    }
    for (int i = 0; i < shape->words; ++i) {
        const QString w = takeWord(rest);
        if (w.isEmpty()) {
            why = QStringLiteral("a %1 le faltan datos").arg(quoted(step.command));
            return false;
        }
        step.args.append(w);
    }
    if (shape->rest) {
        if (shape->restNeeded && rest.isEmpty()) {
            why = QStringLiteral("a %1 le faltan datos").arg(quoted(step.command));
            return false;
        }
        // The rest is one argument with its inner blanks kept: "escribe nombre Ana  María" gives
        // nombre and "Ana  María". Where it is not required, as in "escribe nombre", it is an
        // empty value, which clears the control.
        step.args.append(rest);
        rest.clear();
    } else {
        // Takes what optional words there are; anything beyond them is an error, so a surplus word
        // is never silently ignored.
        for (int i = 0; i < shape->optionalWords && !rest.isEmpty(); ++i) step.args.append(takeWord(rest));
        if (!rest.isEmpty()) {
            why = QStringLiteral("%1 sobra en %2").arg(quoted(rest), quoted(step.command));
            return false;
        }
    }
    // Words whose form the command fixes.
    int n = 0;
    // The word counts are already checked, so args[1] exists for the commands that index it below.
    // `n` only serves the check: runStep() converts the text again.
    if (step.command == QLatin1String("marca") && step.args[1] != QLatin1String("0") &&
        step.args[1] != QLatin1String("1")) {
        why = QStringLiteral("marca espera 0 o 1, no %1").arg(quoted(step.args[1]));
        return false;
    }
    if ((step.command == QLatin1String("fila") || step.command == QLatin1String("celda")) &&
        !positiveInt(step.args[1], n)) {
        why = QStringLiteral("%1 no es un número de fila (desde 1)").arg(quoted(step.args[1]));
        return false;
    }
    // A cell needs both its row and its field, so `clic` and `valor` take one argument or three.
    // The table can only say "up to two more", and the case of exactly one more is refused here.
    if (step.command == QLatin1String("clic") && step.args.size() == 2) {
        why = QStringLiteral("clic en una celda necesita la fila y el campo");
        return false;
    }
    if (step.command == QLatin1String("clic") && step.args.size() == 3 && !positiveInt(step.args[1], n)) {
        why = QStringLiteral("%1 no es un número de fila (desde 1)").arg(quoted(step.args[1]));
        return false;
    }
    if (step.command == QLatin1String("valor") && step.args.size() == 2) {
        why = QStringLiteral("valor de una celda necesita la fila y el campo");
        return false;
    }
    if (step.command == QLatin1String("valor") && step.args.size() == 3 && !positiveInt(step.args[1], n)) {
        why = QStringLiteral("%1 no es un número de fila (desde 1)").arg(quoted(step.args[1]));
        return false;
    }
    // The seconds may be left out; tick() then waits 10. Zero is allowed, and a decimal comma
    // works, as in "1,5".
    if ((step.command == QLatin1String("espera") || step.command == QLatin1String("desaparece")) &&
        step.args.size() == 2) {
        bool ok = false;
        const double s = readNumber(step.args[1], ok);
        if (!ok || s < 0) {
            why = QStringLiteral("%1 no es un número de segundos").arg(quoted(step.args[1]));
            return false;
        }
    }
    // The keys are parsed and thrown away: a wrong key name stops the script at loading and not
    // halfway through its windows.
    if (step.command == QLatin1String("teclea")) {
        QList<KeyStroke> keys;
        if (!typedKeys(step.args[0], keys, why)) return false;
    }
    if (step.command == QLatin1String("tecla") && !knownKeys(step.args[1])) {
        why = QStringLiteral("tecla desconocida %1").arg(quoted(step.args[1]));
        return false;
    }
    return true;
}

// All or nothing: the first bad line empties the steps and leaves its number and reason behind. A
// later start() then reports that error from its first tick() instead of running part of a script.
bool UiScript::setLines(const QStringList &lines) {
    steps_.clear();
    loadError_.clear();
    loadLine_ = 0;
    for (int i = 0; i < lines.size(); ++i) {
        UiScriptStep s;
        QString why;
        // Lines are numbered from 1 with blank and comment lines counted, so the number in a
        // message is the one an editor shows.
        if (!parseLine(lines[i], i + 1, s, why)) {
            steps_.clear();
            loadLine_ = i + 1;
            loadError_ = why;
            return false;
        }
        if (!s.command.isEmpty()) steps_.append(s);
    }
    return true;
}

bool UiScript::appendLines(const QStringList &lines) {
    const int first = steps_.isEmpty() ? 0 : steps_.last().line;
    QList<UiScriptStep> added;
    for (int i = 0; i < lines.size(); ++i) {
        UiScriptStep s;
        QString why;
        if (!parseLine(lines[i], first + i + 1, s, why)) return false;
        if (!s.command.isEmpty()) added.append(s);
    }
    steps_.append(added);
    return true;
}

bool UiScript::load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        steps_.clear();
        loadLine_ = 0;
        loadError_ = QStringLiteral("no se puede leer el guion %1").arg(path);
        return false;
    }
    return setLines(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
}

void UiScript::start() {
    // done_ has to be cleared before schedule(), which does nothing once the script is over. The
    // steps stay as loaded.
    done_ = failed_ = false;
    next_ = 0;
    settle_ = 0;
    running_.clear();
    waiting_ = false;
    stall_.start();
    sinceStall_.start();
    // The first step runs from the event loop, not from inside this call, so the caller can finish
    // its own preparations.
    schedule(0);
}

void UiScript::schedule(int ms) {
    // There is a single timer, so a new call replaces the wake-up that was pending. After the end
    // this does nothing, which lets code unwinding from a step call it freely.
    if (!done_) timer_.start(ms);
}

// The order of the checks matters: a load error, then the settling rounds, then a wait under way,
// then a step still running, and only then a new step.
void UiScript::tick() {
    if (done_) return;
    if (!loadError_.isEmpty()) {
        fail(loadLine_, loadError_);
        return;
    }
    if (settle_ > 0) {
        // Rounds of the event loop, so that what the previous step posted is handled.
        --settle_;
        schedule(0);
        return;
    }
    if (waiting_) {
        // next_ was advanced when the wait began, so the step being waited on is the one before
        // it.
        const UiScriptStep &s = steps_[next_ - 1];
        const bool gone = s.command == QLatin1String("desaparece");
        // One comparison serves both commands: `espera` ends when a match is visible, `desaparece`
        // when none is. The look comes before the deadline, so even a wait of 0 seconds is tried
        // once.
        if (waitStep(s) != gone) {
            waiting_ = false;
            settle_ = 1;
            schedule(0);
        } else if (deadline_.hasExpired()) {
            waiting_ = false;
            fail(s.line, (gone ? QStringLiteral("%1 no desaparece") : QStringLiteral("%1 no aparece")).arg(s.args[0]));
        } else {
            schedule(20);
        }
        return;
    }
    if (!running_.isEmpty()) {
        // A step is still under way: the next one runs only inside a window it opened.
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *popup = QApplication::activePopupWidget();
        // Compared with what was up when the innermost step began. A `pulsa` that opens a dialog
        // from the main window recorded no modal window; the dialog now differs from that, so the
        // next step runs inside it.
        const bool opened = (modal && modal != running_.last().modal) || (popup && popup != running_.last().popup);
        if (!opened) {
            schedule(10);
            return;
        }
    }
    // Only asked once the loaded steps are used up. An empty list adds nothing and the script ends
    // below.
    if (next_ >= steps_.size() && hooks_.more) {
        const QStringList lines = hooks_.more();
        // The hook may have ended the script itself.
        if (done_) return;
        if (!appendLines(lines)) {
            fail((steps_.isEmpty() ? 0 : steps_.last().line) + 1,
                 QStringLiteral("%1 no es una orden del guion").arg(quoted(lines.join(u'|'))));
            return;
        }
    }
    if (next_ >= steps_.size()) {
        // A step still inside its window must return first; the end is left to a tick() that finds
        // nothing running.
        if (running_.isEmpty())
            finish();
        else
            schedule(10);
        return;
    }
    // A copy, because a nested tick() can append to steps_ while this step is still running and
    // move the list in memory. next_ advances before the step runs, so that nested tick() takes
    // the following one.
    const UiScriptStep s = steps_[next_++];
    if (s.command == QLatin1String("espera") || s.command == QLatin1String("desaparece")) {
        bool ok = true;
        const double seconds = s.args.size() > 1 ? readNumber(s.args[1], ok) : 10.0;
        // The deadline takes whole milliseconds: "2,5" becomes 2500.
        deadline_ = QDeadlineTimer(qint64(seconds * 1000));
        waiting_ = true;
        schedule(0);
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *popup = QApplication::activePopupWidget();
    // The mark that a nested tick() compares with. It is a stack because a step run inside a
    // window just opened pushes its own entry and removes it before the outer step returns.
    running_.append(Running{modal, popup});
    // Keeps ticking inside any event loop the step enters (a modal window's).
    schedule(10);
    try {
        runStep(s);
    } catch (const StepFailure &e) {
        // Only a refused step can be skipped; an exception from the program's own code, caught
        // further down, always fails the script.
        skipOrFail(s, e.why());
    } catch (const SilentAbort &) {
        // The action ended without a message, as it would for a user.
    } catch (...) {
        fail(s.line, exceptionText(std::current_exception()));
    }
    // The catches above let nothing through, so this is reached on every path and the stack stays
    // balanced.
    running_.removeLast();
    if (!done_) {
        // tick() counts these rounds down before it takes another step, and the wake-up set here
        // replaces the one armed before the step.
        settle_ = 2;
        schedule(0);
    }
}

// Looks in all top-level windows, even those behind a modal one, and answers without refusing.
// Each part of "ventana/rejilla" is looked for in the widgets found for the part before it, at any
// depth.
bool UiScript::waitStep(const UiScriptStep &s) {
    const QStringList path = s.args[0].split(QLatin1Char('/'));
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QWidget *> level{top};
        for (const QString &part : path) {
            QList<QWidget *> found;
            for (QWidget *w : level) found.append(named(w, part));
            level = found;
        }
        for (QWidget *w : level)
            if (w->isVisible()) return true;
    }
    return false;
}

namespace {

// The widget a step names: inside the pop-up or modal window when one is open
// (the rest of the program is out of reach then), else in the active window,
// the main one, then any. Visible ones first.
QWidget *findWidget(const QString &name, QWidget *mainWindow, bool forAction) {
    QList<QWidget *> roots;
    addRoot(roots, QApplication::activePopupWidget());
    addRoot(roots, QApplication::activeModalWidget());
    // For an action, an open pop-up or modal window narrows the search to itself. Without one, or
    // when only reading, all windows follow, and addRoot() keeps each at its first place.
    if (!forAction || roots.isEmpty()) {
        addRoot(roots, QApplication::activeWindow());
        addRoot(roots, mainWindow);
        for (QWidget *t : QApplication::topLevelWidgets()) addRoot(roots, t);
    }
    const QStringList path = name.split(QLatin1Char('/'));
    // The first hidden match is kept in case no window has a visible one, so that requireUsable()
    // can say the control is not visible instead of nobody knowing the name.
    QWidget *hidden = nullptr;
    for (QWidget *root : roots) {
        QList<QWidget *> level{root};
        // Widgets found for one part can lie inside each other and share descendants, hence the
        // test for duplicates.
        for (const QString &part : path) {
            QList<QWidget *> found;
            for (QWidget *w : level)
                for (QWidget *n : named(w, part))
                    if (!found.contains(n)) found.append(n);
            level = found;
        }
        for (QWidget *w : level) {
            if (w->isVisible()) return w;
            if (!hidden) hidden = w;
        }
    }
    return hidden;
}

QWidget *need(const QString &name, QWidget *mainWindow) {
    QWidget *w = findWidget(name, mainWindow, true);
    if (!w) {
        // A second, wider search only chooses the message: a control that exists behind the modal
        // window is told apart from a name that no window has.
        if (QApplication::activeModalWidget() && findWidget(name, mainWindow, false))
            refuse(QStringLiteral("%1 queda detrás de la ventana modal %2")
                       .arg(name, QApplication::activeModalWidget()->objectName()));
        refuse(QStringLiteral("no hay ningún control %1").arg(name));
    }
    return w;
}

template <class T>
T *needAs(const QString &name, QWidget *mainWindow, const char *what) {
    // need() has already refused a missing control, so here only the type can be wrong, and the
    // message names the real class.
    QWidget *w = need(name, mainWindow);
    T *t = qobject_cast<T *>(w);
    if (!t)
        refuse(QStringLiteral("%1 (%2) no es %3")
                   .arg(name, QString::fromLatin1(w->metaObject()->className()), QString::fromUtf8(what)));
    return t;
}

QAction *findAction(const QList<QAction *> &actions, const QString &caption) {
    for (QAction *a : actions)
        if (!a->isSeparator() && captionIs(a->text(), caption)) return a;
    return nullptr;
}

void runMenu(const QString &pathText, QWidget *mainWindow) {
    const QStringList path = pathText.split(QLatin1Char('/'));
    // An open pop-up menu first: it holds the keyboard as it holds the user.
    if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        // The path is read from the menu already open, not from the menu bar. Submenus are walked
        // without being shown; aboutToShow is emitted for each, so that a menu filled on opening
        // has its items when they are looked up.
        QMenu *menu = popup;
        for (int i = 0; i < path.size(); ++i) {
            QAction *a = findAction(menu->actions(), path[i]);
            if (!a) refuse(QStringLiteral("el menú %1 no tiene %2").arg(quoted(menu->objectName()), quoted(path[i])));
            if (!a->isEnabled()) refuse(QStringLiteral("%1 está desactivado").arg(quoted(path[i])));
            if (i + 1 < path.size()) {
                if (!a->menu()) refuse(QStringLiteral("%1 no es un submenú").arg(quoted(path[i])));
                menu = a->menu();
                emit menu->aboutToShow();
                continue;
            }
            if (menu == popup) {
                // Chosen with Enter: the menu closes and its exec() returns the item.
                popup->setActiveAction(a);
                sendKey(popup, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            } else {
                while (QWidget *p = QApplication::activePopupWidget()) p->close();
                // The item lies in a submenu that was never shown, so no key can choose it; it is
                // triggered directly once the open menus are gone.
                a->trigger();
            }
            return;
        }
        return;
    }
    QMenuBar *bar = nullptr;
    // The modal window goes first, and when it has no menu bar the search ends there: the main
    // window's menu is behind it and a user could not reach it.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow(), mainWindow}) {
        if (!w) continue;
        bar = w->findChild<QMenuBar *>();
        if (bar || QApplication::activeModalWidget() == w) break;
    }
    if (!bar) refuse(QStringLiteral("la ventana activa no tiene menú"));
    QList<QAction *> level = bar->actions();
    for (int i = 0; i < path.size(); ++i) {
        // Walks down one level per part: for "Archivo/Exportar/CSV" the bar gives Archivo, its
        // menu gives Exportar, and CSV, the last part, is triggered. A last part that is itself a
        // submenu is refused.
        QAction *a = findAction(level, path[i]);
        if (!a)
            refuse(QStringLiteral("no hay ningún elemento %1 en el menú").arg(quoted(path.mid(0, i + 1).join(u'/'))));
        if (!a->isVisible()) refuse(QStringLiteral("%1 está oculto").arg(quoted(path[i])));
        if (!a->isEnabled()) refuse(QStringLiteral("%1 está desactivado").arg(quoted(path[i])));
        if (i + 1 < path.size()) {
            if (!a->menu()) refuse(QStringLiteral("%1 no es un submenú").arg(quoted(path[i])));
            // As the user opening it: its texts are brought up to date.
            emit a->menu()->aboutToShow();
            level = a->menu()->actions();
            continue;
        }
        if (a->menu()) refuse(QStringLiteral("%1 es un submenú").arg(quoted(path[i])));
        activate(bar);
        a->trigger();
    }
}

void runKey(QWidget *w, const QString &keyName) {
    const QKeySequence seq = QKeySequence::fromString(keyName);
    if (!knownKeys(keyName)) refuse(QStringLiteral("tecla desconocida %1").arg(quoted(keyName)));
    focus(w, Qt::TabFocusReason);
    QPointer<QWidget> target(w);
    // A key may destroy the control, so the guard is tested before each one and the remaining keys
    // are dropped with it.
    for (int i = 0; i < seq.count() && target; ++i) {
        const int key = seq[i].key();
        const Qt::KeyboardModifiers mods = seq[i].keyboardModifiers();
        const QString text = keyText(key, mods);
        // True means that a shortcut took the key; sending it as well would make it act twice.
        if (qt_sendShortcutOverrideEvent(target, 0, key, mods, text, false, 1)) continue;
        sendKey(target, key, mods, text);
    }
}

// The control a key pressed now goes to: the focus, unless a modal window is
// up and the focus is still in a window under it (the modal window was opened
// but not yet activated), where the keyboard cannot reach.
QWidget *keyTarget() {
    QWidget *target = QApplication::focusWidget();
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || QApplication::activePopupWidget()) return target;
    // Climbs from the window with the focus through its parent windows. If the modal window is
    // among them, the focus is in it or in a window it owns, and the key goes there as usual.
    for (QWidget *w = target ? target->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == modal) return target;
    // The modal window's own focus widget is where its keyboard will be once it is active; without
    // one, the window itself takes the key.
    return modal->focusWidget() ? modal->focusWidget() : modal;
}

// Each key to the control that has the focus when it is pressed, as from the
// keyboard: a Tab moves on and the next keys go where the focus went.
void runTyping(const QString &text) {
    QList<KeyStroke> keys;
    QString why;
    if (!typedKeys(text, keys, why)) refuse(why);
    for (const KeyStroke &k : keys) {
        // Asked again for each key, because the one before may have moved the focus or opened a
        // window.
        QWidget *target = keyTarget();
        if (!target) refuse(QStringLiteral("ningún control tiene el foco"));
        activate(target);
        if (qt_sendShortcutOverrideEvent(target, 0, k.key, k.modifiers, k.text, false, 1)) continue;
        sendKey(target, k.key, k.modifiers, k.text);
    }
}

// Brings row `row` (from 0) into the view's model.
void fetchTo(QAbstractItemView *v, int row, const QString &name) {
    QAbstractItemModel *m = v->model();
    if (!m) refuse(QStringLiteral("%1 no tiene datos").arg(name));
    while (m->rowCount() <= row && m->canFetchMore({})) m->fetchMore({});
    // The loop ends either with the row in the model or with nothing more to read. Rows are told
    // from 1: asking for row 4 (from 0) of 3 rows says 3 and 5.
    if (m->rowCount() <= row)
        refuse(QStringLiteral("%1 tiene %2 filas, no %3").arg(name).arg(m->rowCount()).arg(row + 1));
}

void runRow(QAbstractItemView *v, int row, const QString &name) {
    requireUsable(v, name);
    fetchTo(v, row, name);
    focus(v, Qt::MouseFocusReason);
    // Keeps the column the view is on, or starts from the first, and moves right past hidden ones,
    // stopping at the last column.
    int col = v->currentIndex().isValid() ? v->currentIndex().column() : 0;
    if (auto *t = qobject_cast<QTableView *>(v))
        while (col < v->model()->columnCount() - 1 && t->isColumnHidden(col)) ++col;
    v->setCurrentIndex(v->model()->index(row, col));
    // The view may stay on its row, so the move is checked; a DBGrid has a current row of its own,
    // which must agree.
    bool there = v->currentIndex().row() == row;
    if (auto *g = qobject_cast<DBGrid *>(v)) there = there && g->currentRow() == row;
    if (!there) refuse(QStringLiteral("%1 no pasa a la fila %2").arg(name).arg(row + 1));
}

// The rest of the value, typed into a cell editor that its first key opened:
// key by key into a text box (a line edit, a spin box, a date edit), chosen
// as a user chooses it elsewhere (a list's item).
void typeInCell(QWidget *editor, const QString &name, const QString &value) {
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    // Spin boxes and date edits type into an inner QLineEdit, which is the one whose text is read;
    // the keys still go to the editor.
    if (!line && qobject_cast<QAbstractSpinBox *>(editor)) line = editor->findChild<QLineEdit *>();
    if (!line) {
        // An editor with no text box takes the value whole. `inCell` is true, so the field is not
        // committed here and the writing stays with runCell().
        setValue(editor, name, value, true);
        return;
    }
    QPointer<QWidget> ed(editor);
    if (value.isEmpty()) {
        if (!line->text().isEmpty()) sendKey(editor, Qt::Key_Delete);
    } else {
        // runCell() already typed the first character to open the editor, so typing starts at the
        // second: index 1, or 2 when the first takes a surrogate pair.
        for (qsizetype i = value[0].isHighSurrogate() ? 2 : 1; i < value.size() && ed; ++i) {
            QString text(value[i]);
            if (value[i].isHighSurrogate() && i + 1 < value.size()) text += value[++i];
            sendKey(editor, keyOf(text[0]), Qt::NoModifier, text);
        }
    }
    // A lookup edit shows what its code finds; a spin box its own form of the number.
    if (!ed || line != editor || line->property(kUiScriptLeaveAfterTyping).toBool()) return;
    if (line->inputMask().isEmpty() && line->text() != value)
        refuse(QStringLiteral("%1 no admite %2 (queda %3)").arg(name, quoted(value), quoted(line->text())));
}

void runCell(DBGrid *g, int row, const QString &field, const QString &value, const QString &name) {
    runRow(g, row, name);
    const int col = g->columnOf(field);
    if (col < 0) refuse(QStringLiteral("%1 no tiene la columna %2").arg(name, field));
    g->setCurrentColumn(col);
    if (g->currentColumn() != col) refuse(QStringLiteral("%1 no pasa a la columna %2").arg(name, field));
    const GridColumn &c = g->columns().at(col);
    if (c.checkBox) {
        // 1 and 0 stand for the column's own values: with "S" as its checked value, a 1 asks for
        // "S". Anything else is compared as written. A cell that already has the value is left
        // alone, since the space key would turn it over.
        const QString wanted = value == QLatin1String("1")   ? c.checkedValue
                               : value == QLatin1String("0") ? c.uncheckedValue
                                                             : value;
        if (g->dataModel()->cellText(row, col) == wanted) return;
        if (!g->cellEditable(col)) refuse(QStringLiteral("la celda %1 de %2 no se puede editar").arg(field, name));
        sendKey(g, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        if (g->dataModel()->cellText(row, col) != wanted)
            refuse(QStringLiteral("la celda %1 de %2 no admite %3").arg(field, name, quoted(value)));
        return;
    }
    if (!g->cellEditable(col)) refuse(QStringLiteral("la celda %1 de %2 no se puede editar").arg(field, name));
    // Opened as a clerk opens it: the first key typed on the cell opens its
    // editor with that key in it (the grid's key hooks see it); an empty value
    // opens it with F2 and clears it. A cell whose editor opened on entering
    // it (a new line's first column) has the focus there: the keys go to it.
    QWidget *alreadyOpen = g->editorOpen() ? g->currentEditor() : nullptr;
    if (value.isEmpty()) {
        if (!alreadyOpen) sendKey(g, Qt::Key_F2);
    } else {
        sendKey(alreadyOpen ? alreadyOpen : g, keyOf(value[0]), Qt::NoModifier,
                value.left(value[0].isHighSurrogate() ? 2 : 1));
    }
    // Asked for after the key, because that key is what opens the editor.
    QPointer<QWidget> editor = g->editorOpen() ? g->currentEditor() : nullptr;
    if (!editor) refuse(QStringLiteral("la celda %1 de %2 no abre su editor").arg(field, name));
    typeInCell(editor, name + QLatin1Char('.') + field, value);
    // Typing alone may have closed the editor; Enter would then reach something else.
    if (!editor || !g->editorOpen()) return;
    // Written with Enter: the grid then does what Enter does (a form's grid goes
    // to the next column, a plain one posts the row).
    sendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The same editor still open after Enter means that the value was not taken. A different one
    // is the next cell's, opened because the grid moved on.
    if (editor && g->editorOpen() && g->currentEditor() == editor)
        refuse(QStringLiteral("la celda %1 de %2 rechaza %3").arg(field, name, quoted(value)));
}

// A click on a cell where the grid shows it, as the mouse gives it.
void runClickCell(DBGrid *g, int row, const QString &field, const QString &name) {
    requireUsable(g, name);
    fetchTo(g, row, name);
    const int col = g->columnOf(field);
    if (col < 0) refuse(QStringLiteral("%1 no tiene la columna %2").arg(name, field));
    const QModelIndex cell = g->model()->index(row, col);
    // The rectangle is asked for only after scrolling, since it is measured from the part of the
    // grid on view.
    g->scrollTo(cell);
    const QRect rect = g->visualRect(cell);
    if (!rect.isValid() || !g->viewport()->rect().intersects(rect))
        refuse(QStringLiteral("la celda %1 de la fila %2 de %3 no se ve").arg(field).arg(row + 1).arg(name));
    // A cell cut by the edge is clicked in the middle of what shows: from x 180 to 279 in a
    // viewport 200 wide, the visible part is 180 to 199 and the click falls at 189.
    clickAt(g->viewport(), g->viewport()->rect().intersected(rect).center());
}

QString cellValue(QAbstractItemView *v, int row, const QString &field, const QString &name) {
    auto *g = qobject_cast<DBGrid *>(v);
    if (!g) refuse(QStringLiteral("%1 no es una rejilla de datos").arg(name));
    // Reading does not move the current row, though it may bring more rows into the model.
    fetchTo(v, row, name);
    const int col = g->columnOf(field);
    if (col < 0) refuse(QStringLiteral("%1 no tiene la columna %2").arg(name, field));
    return g->model()->index(row, col).data(Qt::DisplayRole).toString();
}

}  // namespace

// `espera` and `desaparece` do not come here, as tick() handles them. parseLine() guarantees the
// number of arguments and that rows are 1 or more, so the subtractions below never go under 0.
void UiScript::runStep(const UiScriptStep &s) {
    const QString &cmd = s.command;
    QWidget *m = main_;
    if (cmd == QLatin1String("menu")) {
        runMenu(s.args[0], m);
    } else if (cmd == QLatin1String("lateral")) {
        QAbstractButton *b = hooks_.sideBarButton ? hooks_.sideBarButton(s.args[0]) : nullptr;
        if (!hooks_.sideBarButton) refuse(QStringLiteral("este programa no tiene barra lateral"));
        if (!b) refuse(QStringLiteral("la barra lateral no tiene %1").arg(quoted(s.args[0])));
        // The button comes from a hook and not from findWidget(), so the rule that a modal window
        // blocks what is behind it is applied here by hand.
        if (QApplication::activeModalWidget())
            refuse(QStringLiteral("la barra lateral queda detrás de la ventana modal %1")
                       .arg(QApplication::activeModalWidget()->objectName()));
        requireUsable(b, quoted(s.args[0]));
        press(b);
    } else if (cmd == QLatin1String("escribe")) {
        QWidget *w = need(s.args[0], m);
        requireUsable(w, s.args[0]);
        setValue(w, s.args[0], s.args[1], false);
    } else if (cmd == QLatin1String("marca")) {
        auto *b = needAs<QAbstractButton>(s.args[0], m, "una casilla ni un botón de opción");
        requireUsable(b, s.args[0]);
        if (!b->isCheckable()) refuse(QStringLiteral("%1 no se marca").arg(s.args[0]));
        const bool wanted = s.args[1] == QLatin1String("1");
        // A click turns the button over, so one already in the wanted state must not get it.
        if (b->isChecked() == wanted) return;
        // Clicking the chosen option of an exclusive set leaves it chosen, so asking for 0 could
        // not succeed.
        if (!wanted && qobject_cast<QRadioButton *>(b) && b->autoExclusive())
            refuse(QStringLiteral("%1 se desmarca marcando otra opción").arg(s.args[0]));
        press(b);
        if (b->isChecked() != wanted) refuse(QStringLiteral("%1 no cambia").arg(s.args[0]));
    } else if (cmd == QLatin1String("pulsa")) {
        // A page that is not in front is hidden and requireUsable() would refuse it, so tabs are
        // tried before the ordinary button.
        if (QWidget *named = findWidget(s.args[0], m, true)) {
            QWidget *page = nullptr;
            if (QTabWidget *tabs = tabsOf(named, page)) return pressTab(tabs, page, s.args[0]);
        }
        QWidget *w = need(s.args[0], m);
        requireUsable(w, s.args[0]);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            press(b);
        else if (w->metaObject()->indexOfSignal("clicked()") >= 0)
            click(w);
        else
            refuse(QStringLiteral("%1 (%2) no es un botón")
                       .arg(s.args[0], QString::fromLatin1(w->metaObject()->className())));
    } else if (cmd == QLatin1String("clic")) {
        if (s.args.size() == 3) {
            auto *g = needAs<DBGrid>(s.args[0], m, "una rejilla de datos");
            runClickCell(g, s.args[1].toInt() - 1, s.args[2], s.args[0]);
        } else {
            QWidget *w = need(s.args[0], m);
            requireUsable(w, s.args[0]);
            clickAt(w, clickPoint(w));
        }
    } else if (cmd == QLatin1String("tecla")) {
        QWidget *w = need(s.args[0], m);
        requireUsable(w, s.args[0]);
        runKey(w, s.args[1]);
    } else if (cmd == QLatin1String("teclea")) {
        runTyping(s.args[0]);
    } else if (cmd == QLatin1String("fila")) {
        runRow(needAs<QAbstractItemView>(s.args[0], m, "una rejilla"), s.args[1].toInt() - 1, s.args[0]);
    } else if (cmd == QLatin1String("celda")) {
        auto *g = needAs<DBGrid>(s.args[0], m, "una rejilla de datos");
        runCell(g, s.args[1].toInt() - 1, s.args[2], s.args[3], s.args[0]);
    } else if (cmd == QLatin1String("captura")) {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) w = QApplication::activeWindow();
        if (!w) w = m;
        if (!w) refuse(QStringLiteral("no hay ninguna ventana que capturar"));
        if (!w->grab().save(s.args[0])) refuse(QStringLiteral("no se puede escribir %1").arg(s.args[0]));
    } else if (cmd == QLatin1String("valor")) {
        // Reading may reach behind a modal window and into hidden controls, so this does not go
        // through need().
        QWidget *w = findWidget(s.args[0], m, false);
        if (!w) refuse(QStringLiteral("no hay ningún control %1").arg(s.args[0]));
        QString text;
        if (s.args.size() == 3) {
            auto *v = qobject_cast<QAbstractItemView *>(w);
            if (!v) refuse(QStringLiteral("%1 no es una rejilla").arg(s.args[0]));
            text = cellValue(v, s.args[1].toInt() - 1, s.args[2], s.args[0]);
        } else {
            text = textOf(w);
        }
        print(s.args[0] + QLatin1Char('\t') + DialogService::escapeText(text));
    } else if (cmd == QLatin1String("bloqueo")) {
        print(QStringLiteral("bloqueo\t%1").arg(stall_.takeLongest()));
        // `transcurrido` counts from here, or from start() when no `bloqueo` has run, so both
        // cover the same stretch.
        sinceStall_.restart();
    } else if (cmd == QLatin1String("transcurrido")) {
        print(QStringLiteral("transcurrido\t%1").arg(sinceStall_.elapsed()));
    } else if (cmd == QLatin1String("memoria")) {
        const int mb = peakMemoryMB();
        if (mb < 0) refuse(QStringLiteral("no se puede leer la memoria del programa"));
        print(QStringLiteral("memoria\t%1").arg(mb));
    } else if (cmd == QLatin1String("salir")) {
        if (!m) refuse(QStringLiteral("no hay ventana principal"));
        // As a user would: an open modal window is closed first (its close box), and
        // the step runs again once the routine that opened it has gone on.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            while (QWidget *p = QApplication::activePopupWidget()) p->close();
            // close() may delete the window, so its name is copied first and the pointer is
            // guarded.
            const QPointer<QWidget> abierta(modal);
            const QString nombre = modal->objectName();
            modal->close();
            if (abierta && abierta->isVisible()) refuse(QStringLiteral("la ventana modal %1 no se cierra").arg(nombre));
            // Gives the step back, so a later tick() takes it again. This return lets the closed
            // window's event loop unwind; with several modal windows stacked, each pass closes
            // one.
            --next_;
            return;
        }
        // As "Salir": the main window's close asks and posts what it must.
        if (!m->close()) refuse(QStringLiteral("el programa no se cerró"));
        // The script is marked as ended before the program is told to quit, so no tick() starts
        // anything during the shut-down.
        finish();
        if (hooks_.quit)
            hooks_.quit();
        else
            QCoreApplication::exit(0);
    }
}

void UiScript::print(const QString &line) {
    if (hooks_.output) {
        hooks_.output(line);
    } else {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        // Flushed line by line, so that a program reading through a pipe gets each answer as soon
        // as its step prints it.
        std::fflush(stdout);
    }
}

void UiScript::fail(int line, const QString &why) {
    // Only the first failure counts, and one that comes after a normal end is ignored.
    if (done_) return;
    failure_ = QStringLiteral("TARVO_UI_SCRIPT: line %1: %2").arg(line).arg(why);
    std::fputs((failure_ + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
    // Set before the signal and the hook, so that whatever they run finds the script over and
    // cannot schedule another tick().
    done_ = true;
    failed_ = true;
    timer_.stop();
    stall_.stop();
    emit finished(false);
    // A hook takes the place of ending the process, and control returns to the caller, which finds
    // done_ set.
    if (hooks_.fail) {
        hooks_.fail(kUiScriptFailureStatus);
        return;
    }
    // _Exit() does not flush the C streams, so what was printed is written out first.
    std::fflush(stdout);
    // Nothing of the normal shut-down: it would commit what the script left pending.
    std::_Exit(kUiScriptFailureStatus);
}

void UiScript::skipOrFail(const UiScriptStep &s, const QString &why) {
    if (!hooks_.skip) return fail(s.line, why);
    const QString text = QStringLiteral("TARVO_UI_SCRIPT: line %1: %2").arg(s.line).arg(why);
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
    // True from the hook means that the step is passed over: the script goes on with the next one
    // after the reason has been written to stderr.
    if (!hooks_.skip(s, why)) fail(s.line, why);
}

void UiScript::finish() {
    // Both `salir` and an exhausted script lead here; the test keeps finished() from being emitted
    // twice.
    if (done_) return;
    done_ = true;
    timer_.stop();
    stall_.stop();
    emit finished(true);
}

UiScript *startUiScriptFromEnvironment(QWidget *mainWindow, UiScriptHooks hooks) {
    const QString path = qEnvironmentVariable(kUiScriptVariable);
    if (path.isEmpty()) return nullptr;
    // Owned by the application object, so the caller need not delete it.
    auto *script = new UiScript(mainWindow, std::move(hooks), QCoreApplication::instance());
    // The result is not looked at: a failed load keeps its error, and the first tick() after
    // start() reports it.
    script->load(path);
    script->start();
    return script;
}

QMap<QString, QString> scriptEnvironmentForChild(const QString &child, const QStringList &variables) {
    QMap<QString, QString> env;
    // For the child "caja" the variable X is read from X_caja and stored as X. One that is not set
    // is stored too, empty.
    for (const QString &v : variables) env.insert(v, qEnvironmentVariable(qPrintable(v + QLatin1Char('_') + child)));
    return env;
}

}  // namespace ui
