#include "plataforma/ui/datetyping.h"

#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace ui {

namespace {

QString quoted(const QString &s) { return QStringLiteral("«") + s + QStringLiteral("»"); }

// Day and month of one or two digits, then the year, between any of / - . or a blank.
const QRegularExpression &separatedForm() {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[/.\\- ](\\d{1,2})(?:[/.\\- ](\\d+))?$"));
    return re;
}

const QRegularExpression &digitsForm() {
    static const QRegularExpression re(QStringLiteral("^\\d+$"));
    return re;
}

// Typed as far as a date can go: nothing more is waited for.
bool complete(const QString &typed) {
    if (digitsForm().match(typed).hasMatch()) return typed.size() == 8;
    const QRegularExpressionMatch m = separatedForm().match(typed);
    return m.hasMatch() && m.captured(3).size() == 4;
}

}  // namespace

QDate readTypedDate(const QString &typed, const std::function<int(int)> &fullYear, int defaultYear, QString &why) {
    const QString t = typed.trimmed();
    QString day, month, year;
    const QRegularExpressionMatch m = separatedForm().match(t);
    if (m.hasMatch()) {
        day = m.captured(1);
        month = m.captured(2);
        year = m.captured(3);
    } else if (digitsForm().match(t).hasMatch() && (t.size() == 4 || t.size() == 6 || t.size() == 8)) {
        day = t.left(2);
        month = t.mid(2, 2);
        year = t.mid(4);
    } else {
        why = QStringLiteral("%1 no es una fecha: escríbala como dd/mm/aaaa (por ejemplo 01012027 o 1/1/27).")
                  .arg(quoted(t));
        return {};
    }
    int y = defaultYear;
    if (year.size() == 2)
        y = fullYear ? fullYear(year.toInt()) : 2000 + year.toInt();
    else if (year.size() == 4)
        y = year.toInt();
    else if (!year.isEmpty()) {
        why = QStringLiteral("%1 no es una fecha: el año se escribe con dos o con cuatro cifras.").arg(quoted(t));
        return {};
    }
    const int d = day.toInt(), mo = month.toInt();
    if (mo < 1 || mo > 12) {
        why = QStringLiteral("%1 no es una fecha válida: no hay mes %2.").arg(quoted(t)).arg(mo);
        return {};
    }
    const QDate date(y, mo, d);
    if (!date.isValid()) {
        why = QStringLiteral("%1 no es una fecha válida: %2 de %3 no tiene día %4.")
                  .arg(quoted(t), QLocale(QLocale::Spanish, QLocale::Spain).monthName(mo))
                  .arg(y)
                  .arg(d);
        return {};
    }
    return date;
}

// ================================================================ DateTyping

DateTyping::DateTyping(QDateTimeEdit *edit) : QObject(edit), edit_(edit) {
    setObjectName(QStringLiteral("tarvoDateTyping"));
    line_ = edit->findChild<QLineEdit *>();
    edit->installEventFilter(this);
    // A click lands on the edit's text box, whose focus goes to the edit.
    if (line_) line_->installEventFilter(this);
}

DateTyping *DateTyping::install(QDateTimeEdit *edit) {
    if (!edit) return nullptr;
    if (DateTyping *t = of(edit)) return t;
    return new DateTyping(edit);
}

DateTyping *DateTyping::of(const QDateTimeEdit *edit) {
    return edit ? edit->findChild<DateTyping *>(QStringLiteral("tarvoDateTyping"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

bool DateTyping::takesTypedDates() const {
    if (!edit_ || !line_ || edit_->isReadOnly() || !edit_->isEnabled()) return false;
    const QDateTimeEdit::Sections s = edit_->displayedSections();
    const QDateTimeEdit::Sections date =
        QDateTimeEdit::DaySection | QDateTimeEdit::MonthSection | QDateTimeEdit::YearSection;
    return (s & date) == date && !(s & QDateTimeEdit::TimeSections_Mask);
}

bool DateTyping::startsTypedDate() const {
    // Over the whole text, at its start, or on a blank field; elsewhere a digit
    // goes into the section it was typed in, as Qt's edit has it.
    const QString text = line_->text();
    if (line_->hasSelectedText() && line_->selectedText() == text) return true;
    if (!line_->hasSelectedText() && line_->cursorPosition() == 0) return true;
    return !edit_->specialValueText().isEmpty() && edit_->date() == edit_->minimumDate();
}

bool DateTyping::eventFilter(QObject *o, QEvent *e) {
    if (!edit_) return false;
    switch (e->type()) {
        case QEvent::FocusIn: {
            if (o != edit_) return false;
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            if (typing_) {
                // Back from a message or another window: the edit showed its own text
                // meanwhile; what was typed comes back (selected, when it was refused).
                deliver(o, e);
                show(typed_);
                if (refused_) line_->selectAll();
                return true;
            }
            // Before any filter put on the edit after this one (a grid's, on its cell
            // editor): Enter and Tab read the typed date before they write the field.
            edit_->installEventFilter(this);
            // Coming back from a pop-up or another window keeps what was selected.
            if (why == Qt::PopupFocusReason || why == Qt::ActiveWindowFocusReason) return false;
            deliver(o, e);
            selectAll();
            // The click that gave the focus places the cursor as it goes on: its release selects again.
            selectOnRelease_ = why == Qt::MouseFocusReason;
            return true;
        }
        case QEvent::MouseButtonPress:
            if (typing_) finish(false);
            return false;
        case QEvent::MouseButtonRelease:
            if (!selectOnRelease_) return false;
            selectOnRelease_ = false;
            deliver(o, e);
            selectAll();
            return true;
        case QEvent::FocusOut:
            if (o != edit_) return false;
            selectOnRelease_ = false;
            // A message or another window over this one: the field is not left.
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::ActiveWindowFocusReason ||
                static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason)
                return false;
            if (typing_) {
                // Already refused with Enter or Tab: the date stays as it was.
                if (refused_)
                    restore();
                else
                    finish(false);
            }
            return false;
        case QEvent::KeyPress:
            if (o != edit_) return false;
            return keyPress(static_cast<QKeyEvent *>(e));
        default:
            return false;
    }
}

bool DateTyping::keyPress(QKeyEvent *e) {
    const QString text = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool printable = plain && text.size() == 1 && text.at(0).isPrint();
    if (!typing_) {
        if (!printable || !text.at(0).isDigit() || !takesTypedDates() || !startsTypedDate()) return false;
        bool may = true;
        if (mayType) guard([&] { may = mayType(); });
        if (!may) {
            e->accept();
            return true;
        }
        typing_ = true;
        refused_ = false;
        typed_.clear();
        shownBefore_ = line_->text();
    }
    if (printable) {
        if (refused_) {
            typed_.clear();
            refused_ = false;
        }
        typed_ += text;
        show(typed_);
        if (complete(typed_)) finish(true);
        return true;
    }
    switch (e->key()) {
        case Qt::Key_Backspace:
            if (refused_)
                typed_.clear();
            else
                typed_.chop(1);
            refused_ = false;
            if (typed_.isEmpty()) {
                restore();
                selectAll();
            } else {
                show(typed_);
            }
            return true;
        case Qt::Key_Escape:
            restore();
            selectAll();
            return true;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return false;
        default:
            // Refused as soon as it was whole and said so: the key stays here, and
            // nothing is said again until the date is typed anew.
            if (refused_) {
                e->accept();
                return true;
            }
            // Enter, Tab, an arrow: the typed date is read first, and the key goes
            // on only when it is a date.
            if (!finish(true)) {
                e->accept();
                return true;
            }
            return false;
    }
}

bool DateTyping::commitTyped() {
    if (!typing_) return true;
    // Already refused with Enter or Tab: as on leaving, the date stays as it was.
    if (refused_) {
        restore();
        return true;
    }
    return finish(true);
}

bool DateTyping::finish(bool tellAtOnce) {
    const bool blank = !edit_->specialValueText().isEmpty() && edit_->date() == edit_->minimumDate();
    const int defaultYear = blank ? QDate::currentDate().year() : edit_->date().year();
    QString why;
    QDate d = readTypedDate(typed_, fullYear, defaultYear, why);
    if (d.isValid()) {
        // With a blank text the lowest date stands for blank, not for itself.
        const QDate lowest =
            edit_->specialValueText().isEmpty() ? edit_->minimumDate() : edit_->minimumDate().addDays(1);
        if (d < lowest || d > edit_->maximumDate()) {
            why = QStringLiteral("%1 queda fuera de las fechas que admite el campo (del %2 al %3).")
                      .arg(quoted(typed_.trimmed()), lowest.toString(QStringLiteral("dd/MM/yyyy")),
                           edit_->maximumDate().toString(QStringLiteral("dd/MM/yyyy")));
            d = QDate();
        }
    }
    if (!d.isValid()) {
        if (tellAtOnce) {
            // Kept and selected: the clerk sees it beside the message and types it again.
            refused_ = true;
            show(typed_);
            line_->selectAll();
            tell(why);
        } else {
            // The focus is on its way elsewhere: said once it got there.
            restore();
            QMetaObject::invokeMethod(
                this, [this, why] { tell(why); }, Qt::QueuedConnection);
        }
        return false;
    }
    restore();
    edit_->setDate(d);
    return true;
}

void DateTyping::show(const QString &text) {
    // The edit itself is not told: it would read a half-typed date as its value,
    // and its validator would rewrite it as one.
    if (line_->validator()) {
        validator_ = const_cast<QValidator *>(line_->validator());
        line_->setValidator(nullptr);
    }
    const QSignalBlocker b(line_);
    line_->setText(text);
    line_->setCursorPosition(static_cast<int>(text.size()));
}

void DateTyping::restore() {
    if (line_) {
        if (validator_) line_->setValidator(validator_);
        validator_ = nullptr;
        const QSignalBlocker b(line_);
        line_->setText(shownBefore_);
    }
    typing_ = false;
    refused_ = false;
    typed_.clear();
}

void DateTyping::selectAll() {
    if (edit_) edit_->selectAll();
}

void DateTyping::deliver(QObject *o, QEvent *e) {
    // Straight to the widget: the filters before this one have seen it already.
    static_cast<QObject *>(o)->event(e);
}

void DateTyping::tell(const QString &why) {
    guard([&] {
        DialogRequest r;
        r.kind = DialogKind::Notice;
        r.title = QStringLiteral("Fecha no válida");
        // Named as the user sees the field: a window may hold several dates.
        const auto *dc = dynamic_cast<const DataControl *>(edit_.data());
        const QString name = dc ? const_cast<DataControl *>(dc)->fieldLink().shownName() : QString();
        r.text = name.isEmpty() ? why : QStringLiteral("«%1»: %2").arg(name, why);
        r.icon = DialogIcon::Warning;
        DialogService::instance().show(r);
    });
}

// ================================================================ DateEdit

DateEdit::DateEdit(QWidget *parent) : DateEdit(QDate::currentDate(), parent) {}

DateEdit::DateEdit(QDate date, QWidget *parent) : QDateEdit(date, parent) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTyping::install(this);
}

bool DateEdit::focusNextPrevChild(bool next) {
    // Tab goes to the next control, as in every other field of the forms.
    return QWidget::focusNextPrevChild(next);
}

}  // namespace ui
