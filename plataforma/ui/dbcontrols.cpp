/*
 * Ties Qt's input widgets to dataset fields through a FieldLink held as link_. The link's
 * callbacks drive both ways: onShow redraws the widget from the field, onWrite puts the widget's
 * value into it. User input takes the opposite path: beginChange() must agree before the widget
 * changes, setModified() marks the value as pending, and commit() asks for the write, at once for
 * a pick from a list and on leaving for typed text. Going into Edit may redraw the widget, so
 * handlers save the wanted value first and set it again afterwards. The showing_ flag and signal
 * blockers keep such redraws from counting as input.
 */
#include "plataforma/ui/dbcontrols.h"

#include "plataforma/datos/fieldtext.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/silentabort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ui {

namespace {}  // namespace

// Gives a caption as the user reads it. An ampersand not followed by another is a shortcut mark
// and goes, so "&Fecha:" becomes "Fecha", while in "A && B" the first stays and the second goes,
// leaving "A & B". The text is trimmed before the colons are cut, since a blank after a colon
// would hide it, and again after, for a blank that stood before it.
QString captionAsRead(QString t) {
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':'))) t.chop(1);
    return t.trimmed();
}

namespace {
// What the control is shown by: the label whose buddy it is, else its own
// text (a check box) or title (a group of options).
QString shownText(const QWidget *w) {
    if (!w) return {};
    // The whole window is searched because a label is normally a neighbour of its buddy, not its
    // child. The first label found wins, even when its text is empty.
    for (const QLabel *l : w->window()->findChildren<QLabel *>())
        if (l->buddy() == w) return captionAsRead(l->text());
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) return captionAsRead(b->text());
    if (const auto *g = qobject_cast<const QGroupBox *>(w)) return captionAsRead(g->title());
    return {};
}
}  // namespace

DataControl::DataControl() {
    // The caption is looked up when asked for, not here: while this base constructor runs the
    // object is not yet a widget, so the cast could not succeed. Looking it up late also follows
    // captions and buddies set afterwards.
    link_.labelText = [this] { return shownText(dynamic_cast<const QWidget *>(this)); };
}

// Tells whether a key would alter the text, so that callers can ask for Edit before passing it on.
// The standard shortcuts come first because the modifier test below would turn them down: Ctrl+V
// counts as a change, Ctrl+C does not. Enter, Tab and Escape carry control characters or no text,
// so they fail the last test.
bool changesText(const QKeyEvent *e) {
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Delete) ||
        e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord) ||
        e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return true;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

namespace {
// Whether input could change the field: unbound, already editing, or editable
// through AutoEdit (without putting the dataset into Edit yet).
bool mayChange(const FieldLink &l) {
    // Asks without side effects, unlike beginChange(), so that a list can be opened for a look
    // while the dataset stays in browse.
    if (!l.bound() || l.editing()) return true;
    db::DataSource *s = l.dataSource();
    return l.active() && s && s->autoEdit() && l.canModify();
}

// The close-up of a combo's list, run once the item picked in it is written:
// the combo reports the pick right after the list is hidden.
void afterPick(QComboBox *combo, const std::function<void()> &closeUp) {
    QPointer<QComboBox> self(combo);
    // The call is queued so that the combo's activated signal, and with it chosen(), runs first. A
    // combo destroyed in the meantime gets no call.
    QMetaObject::invokeMethod(
        combo,
        [self, closeUp] {
            if (self) guard(closeUp);
        },
        Qt::QueuedConnection);
}

bool isNumber(db::FieldType t) { return db::isNumericType(t); }
bool isInteger(db::FieldType t) {
    return t == db::FieldType::SmallInt || t == db::FieldType::Integer || t == db::FieldType::LargeInt;
}
bool isDateType(db::FieldType t) {
    return t == db::FieldType::Date || t == db::FieldType::Time || t == db::FieldType::DateTime;
}
}  // namespace

// ================================================================ DBLineEdit

DBLineEdit::DBLineEdit(QWidget *parent) : QLineEdit(parent) {
    link_.onShow = [this] { showField(); };
    // Entering or leaving Edit needs a redraw too, because showField() picks between the editing
    // text and the formatted one by that state.
    link_.onEditingChange = [this] { showField(); };
    link_.onWrite = [this] { field()->setText(text()); };
    // textEdited comes from the user's changes and not from setText(), so redraws do not arrive
    // here. After an ordinary key the link is already editing, as keyPressEvent() saw to it, and
    // the slot just marks the change.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Changes that bypass the keys (context menu, drops) follow the same rule.
        if (showing_) return;
        if (!link_.bound()) return;
        if (!link_.editing()) {
            // Saved before beginChange(), whose redraw would replace it with the stored value. It
            // is put back once the record is in Edit; on refusal the field's own text returns.
            const QString wanted = text();
            if (!link_.beginChange()) {
                showField();
                return;
            }
            showing_ = true;
            setText(wanted);
            showing_ = false;
        }
        link_.setModified();
    });
}

void DBLineEdit::showField() {
    if (!link_.bound()) return;
    showing_ = true;
    db::Field *f = field();
    if (!f) {
        setText(QString());
    } else {
        // The raw text() is for typing and the formatted displayText() for reading. Both
        // conditions are needed: a focused field in browse, or an unfocused one in Edit, shows the
        // formatted value.
        const bool editText = hasFocus() && link_.editing();
        setText(editText ? f->text() : f->displayText());
        if (f->dataType() == db::FieldType::String && f->size() > 0) setMaxLength(f->size());
        // A text longer than the edit is read from its start while it is not being typed in
        // (setting the length puts the cursor at the end again).
        if (!hasFocus()) setCursorPosition(0);
    }
    // The base class version is called on purpose: this class's setReadOnly() would record the
    // state in the link as if the caller had asked for it, and the field would stay locked once it
    // could be modified again.
    QLineEdit::setReadOnly(link_.bound() && !link_.canModify());
    showing_ = false;
}

void DBLineEdit::setReadOnly(bool readOnly) {
    link_.setReadOnly(readOnly);
    // Two things can lock the edit, the caller's wish and a field that cannot be modified. Passing
    // false lifts just the first.
    QLineEdit::setReadOnly(readOnly || (link_.bound() && !link_.canModify()));
}

// Returns the character to insert, or a null QChar to refuse it. A comma is refused in an integer
// field and taken in other numeric ones, and an "e" is taken for Float alone. Only single
// characters are judged, not the whole text, so "1-2" gets through here.
QChar DBLineEdit::filterChar(QChar c) const {
    db::Field *f = field();
    if (!f) return c;
    const db::FieldType t = f->dataType();
    if (isNumber(t)) {
        if (c.isDigit() || c == '-' || c == '+') return c;
        if (!isInteger(t) && (c == ',' || c == '.')) return c;
        if ((t == db::FieldType::Float) && (c == 'e' || c == 'E')) return c;
        return QChar();
    }
    if (isDateType(t)) {
        if (c.isDigit() || c == '/' || c == ':' || c == ' ' || c == '-') return c;
        return QChar();
    }
    return c;
}

bool DBLineEdit::allowChange() {
    if (!link_.bound()) return true;
    if (link_.editing()) return true;
    // Going into Edit shows the field again: what the user had selected stays selected.
    const QString before = text();
    // Read before beginChange(), since the redraw it may cause calls setText(), which drops the
    // selection and moves the cursor. Without this, a digit typed over selected text would be
    // added to it instead of replacing it.
    const int selStart = selectionStart();
    const int selLength = selectedText().size();
    const int cursor = cursorPosition();
    if (!link_.beginChange()) return false;
    // The old positions hold only for the same text. If the formatted value gave way to a
    // different editing text, they would point at other characters, so they are not applied.
    if (text() == before) {
        if (selStart >= 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(cursor);
    }
    return true;
}

void DBLineEdit::keyPressEvent(QKeyEvent *e) {
    guard([&] {
        // Escape undoes a pending change and stops here. With nothing modified it falls through to
        // QLineEdit as an ordinary key.
        if (e->key() == Qt::Key_Escape && link_.bound() && link_.modified()) {
            link_.reset();
            selectAll();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Written before QLineEdit sees the key, because that is where returnPressed is
            // emitted and its listeners should find the field up to date. If the write throws, the
            // key goes no further.
            link_.commit();
            QLineEdit::keyPressEvent(e);
            return;
        }
        if (!changesText(e)) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        const QString t = e->text();
        const bool typed =
            !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        QChar c;
        if (typed) {
            // The character is judged before allowChange(), so a refused one, such as a letter in
            // a numeric field, does not put the record into Edit.
            c = filterChar(t.at(0));
            if (c.isNull()) {
                e->accept();
                return;
            }  // refused: no character
        }
        if (isReadOnly() || !allowChange()) {
            e->accept();
            return;
        }
        if (typed && c != t.at(0)) {
            insert(QString(c));
        } else {
            QLineEdit::keyPressEvent(e);
        }
        if (link_.bound()) link_.setModified();
    });
}

void DBLineEdit::inputMethodEvent(QInputMethodEvent *e) {
    // Text still being composed passes freely; permission is asked when the input method commits
    // characters, as that is when the content changes.
    if (!e->commitString().isEmpty() && !allowChange()) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
    if (!e->commitString().isEmpty()) link_.setModified();
}

void DBLineEdit::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    // A pending change is left alone, since a redraw would replace it with the stored value.
    // Otherwise the redraw turns the formatted text into the editing one if the record is already
    // in Edit.
    if (link_.bound() && !link_.modified()) {
        showField();
        // A grid's cell editor starts with its text selected, so that typing replaces it.
        if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
            property("tarvoEditorCelda").toBool())
            selectAll();
    }
}

void DBLineEdit::focusOutEvent(QFocusEvent *e) {
    if (link_.bound()) {
        if (link_.modified()) link_.commit();
        // Tested again rather than with an else, because the commit may have cleared the flag. A
        // value still pending stays as typed, and a written one is shown formatted.
        if (!link_.modified()) showField();
    }
    QLineEdit::focusOutEvent(e);
    // Left, a text longer than the edit is read from its start again.
    if (!hasFocus()) setCursorPosition(0);
}

// ================================================================ DBMemo

namespace {

// A memo over a text field takes no more characters than its column: the excess typed goes.
void keepToFieldLength(DBMemo *m) {
    // Cuts the memo back to the column's size after the change has happened. With size 10 and 12
    // characters, characterCount() is 13 and the excess 2; a cursor at 12 removes positions 10 to
    // 12. With the cursor at 1 only one character stands before it, so that one goes and the
    // remaining one is cut from the end.
    db::Field *f = m->field();
    if (!f || f->dataType() != db::FieldType::String || f->size() <= 0) return;
    const int excess = int(m->document()->characterCount()) - 1 - f->size();  // the count holds a final separator
    if (excess <= 0) return;
    // What was just typed or pasted stands before the cursor: that is what goes.
    QTextCursor c = m->textCursor();
    const int end = c.position();
    const int start = std::max(0, end - excess);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // Removing text raises textChanged again, so this function runs nested from the memo's slot.
    // It comes to rest because the excess has shrunk to zero by then.
    c.removeSelectedText();
    if (int(m->document()->characterCount()) - 1 > f->size()) {  // the cursor stood too near the start
        c.movePosition(QTextCursor::End);
        c.setPosition(f->size(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

}  // namespace

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent) {
    link_.onShow = [this] { showField(); };
    link_.onEditingChange = [this] { showField(); };
    link_.onWrite = [this] { field()->setAsString(toPlainText()); };
    // Unlike QLineEdit's textEdited, textChanged also fires for setPlainText(). Without the
    // showing_ test, merely moving to another record would mark it as modified.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_ || !link_.bound()) return;
        keepToFieldLength(this);
        link_.setModified();
    });
}

void DBMemo::showField() {
    if (!link_.bound()) return;
    showing_ = true;
    db::Field *f = field();
    setPlainText(f ? f->asString() : QString());
    QPlainTextEdit::setReadOnly(!link_.canModify());
    showing_ = false;
}

void DBMemo::setReadOnly(bool readOnly) {
    link_.setReadOnly(readOnly);
    QPlainTextEdit::setReadOnly(readOnly || (link_.bound() && !link_.canModify()));
}

void DBMemo::keyPressEvent(QKeyEvent *e) {
    guard([&] {
        // Edit comes before the key is applied: the redraw on entering it reloads the stored text,
        // and a character typed first would be lost.
        if (link_.bound() && changesText(e) && !link_.editing()) {
            if (!link_.beginChange()) {
                e->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    });
}

void DBMemo::insertFromMimeData(const QMimeData *source) {
    // Pasted and dropped text arrives here, including from the context menu, without passing
    // through keyPressEvent(), so the permission is asked again.
    if (link_.bound() && !link_.editing() && !link_.beginChange()) return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent *e) {
    if (link_.bound() && link_.modified()) link_.commit();
    QPlainTextEdit::focusOutEvent(e);
}

// ================================================================ DBCheckBox

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] { field()->setAsString(isChecked() ? valueChecked : valueUnchecked); };
}

void DBCheckBox::showField() {
    if (!link_.bound()) return;
    db::Field *f = field();
    // Moving through the records must not look like the user ticking the box, so toggled and the
    // other signals are held back while the field is shown.
    const QSignalBlocker block(this);
    if (!f) {
        setChecked(false);
        return;
    }
    // A Boolean field is read as such; other types are compared as text with valueChecked. Null
    // and values that are neither of the two texts show as unchecked.
    if (f->dataType() == db::FieldType::Boolean)
        setChecked(!f->isNull() && f->asBoolean());
    else
        setChecked(!f->isNull() && f->asString() == valueChecked);
}

// Qt calls this on a click or the space bar to change the tick. For a bound box the tick is not
// moved here: the new state goes straight into the field, and showField() sets the tick from it.
void DBCheckBox::nextCheckState() {
    guard([&] {
        if (!link_.bound()) {
            QCheckBox::nextCheckState();
            return;
        }
        if (!link_.beginChange()) return;  // browsing without AutoEdit: the click does nothing
        // Read after beginChange(), which may refresh the box from the record, so that the value
        // negated is the current one.
        const bool on = !isChecked();
        db::Field *f = field();
        if (f->dataType() == db::FieldType::Boolean)
            f->setAsBoolean(on);
        else
            f->setAsString(on ? valueChecked : valueUnchecked);
    });
}

// ================================================================ DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent) {
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] {
        // codeAt() gives a valid code for a row even when it has no data, so an invalid one means
        // no row is picked. What an editable combo holds then is typed text, and setText() leaves
        // its conversion to the field.
        const QVariant code = currentCode();
        if (code.isValid())
            field()->setValue(code);
        else
            field()->setText(currentText());
    };
    connect(this, &QComboBox::activated, this, [this](int i) { chosen(i); });
}

void DBComboBox::addCodedItem(const QString &text, const QVariant &code) {
    // Adding the first item to an empty combo selects it. The blocker hides that selection, and
    // showField() then puts a bound combo on the field's value.
    QSignalBlocker b(this);
    addItem(text, code);
    showField();
}

void DBComboBox::setCodedItems(const QList<QPair<QString, QVariant>> &items) {
    QSignalBlocker b(this);
    clear();
    for (const auto &p : items) addItem(p.first, p.second);
    showField();
}

QVariant DBComboBox::codeAt(int index) const {
    if (index < 0 || index >= count()) return {};
    const QVariant d = itemData(index);
    // An item added without a code stands for its own text: "Norte" alone is stored as "Norte",
    // while "Norte" with code 3 is stored as 3.
    return d.isValid() ? d : QVariant(itemText(index));
}

void DBComboBox::setCurrentCode(const QVariant &code) {
    int found = -1;
    if (!code.isNull() && code.isValid()) {
        // Compared as text so that the types need not agree: an integer 3 from the field finds an
        // item coded "3". The first of several equal codes wins; a null or unknown code leaves
        // nothing selected.
        const QString s = code.toString();
        for (int i = 0; i < count(); ++i) {
            if (codeAt(i).toString() == s) {
                found = i;
                break;
            }
        }
    }
    setCurrentIndex(found);
}

void DBComboBox::showField() {
    if (!link_.bound()) return;
    showing_ = true;
    QSignalBlocker b(this);
    db::Field *f = field();
    setCurrentCode(f ? f->value() : QVariant());
    // A text typed into an editable combo goes to its text field: no longer than the column.
    if (f && lineEdit() && f->dataType() == db::FieldType::String && f->size() > 0) lineEdit()->setMaxLength(f->size());
    setEnabled(isEnabled());
    showing_ = false;
}

// Takes the user's pick to the field. The row comes as an argument because beginChange() may
// redraw the combo on the old value; it is then selected again, since onWrite reads the current
// row. codeChosen goes out last, after the write, and not at all when the change is refused.
void DBComboBox::chosen(int index) {
    guard([&] {
        if (link_.bound()) {
            if (!link_.editing() && !link_.beginChange()) {
                showField();
                return;
            }
            {
                QSignalBlocker b(this);
                setCurrentIndex(index);
            }
            link_.setModified();
            link_.commit();
        }
        emit codeChosen(codeAt(index));
    });
}

void DBComboBox::keyPressEvent(QKeyEvent *e) {
    const bool moves = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                       e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Home || e->key() == Qt::Key_End ||
                       (!e->text().isEmpty() && e->text().at(0).isPrint());
    if (moves && link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    // Taken after beginChange(), so that a row changed by its redraw is not mistaken for the
    // user's move.
    const int before = currentIndex();
    QComboBox::keyPressEvent(e);
    if (link_.bound() && currentIndex() != before && !showing_) chosen(currentIndex());
}

void DBComboBox::wheelEvent(QWheelEvent *e) {
    if (link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    const int before = currentIndex();
    QComboBox::wheelEvent(e);
    if (link_.bound() && currentIndex() != before) chosen(currentIndex());
}

void DBComboBox::showPopup() {
    // Opening the list only looks: the dataset is put into Edit by a choice.
    if (!mayChange(link_)) return;
    // Kept to tell closeUp() whether the row changed while the list was open.
    dropIndex_ = currentIndex();
    popupOpen_ = true;
    QComboBox::showPopup();
}

void DBComboBox::hidePopup() {
    QComboBox::hidePopup();
    // Qt may hide a list that is not open. The flag lets closeUp() run once for each opening.
    if (!popupOpen_) return;
    popupOpen_ = false;
    // The rows are compared inside the queued call, not here: at this moment the combo has not yet
    // taken the picked row.
    afterPick(this, [this] { closeUp(currentIndex() != dropIndex_); });
}

void DBComboBox::focusOutEvent(QFocusEvent *e) {
    if (link_.bound() && link_.modified()) link_.commit();
    QComboBox::focusOutEvent(e);
}

// ================================================================ DBLookupCombo

DBLookupCombo::DBLookupCombo(QWidget *parent) : QComboBox(parent) {
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] { field()->setValue(currentKey()); };
    connect(this, &QComboBox::activated, this, [this](int i) { chosen(i); });
}

void DBLookupCombo::reload() {
    // An unbound combo has no field to return to, so its key is remembered and looked for after
    // the refill. The row number would not do, as rows may have been added or moved.
    const QVariant keep = currentKey();
    {
        QSignalBlocker b(this);
        clear();
        if (!lookup_ || !lookup_->active() || lookupField_.isEmpty()) {
            checkChanged();
            return;
        }
        db::Field *key = lookup_->findField(lookupField_);
        if (!key) {
            checkChanged();
            return;
        }
        QList<db::Field *> shown;
        // listField_ may name several fields separated by semicolons. Names the lookup does not
        // have are skipped, and with none left the key itself is shown. Two fields holding "01"
        // and "Madrid" give the line "01  Madrid".
        for (const QString &n : listField_.split(';', Qt::SkipEmptyParts))
            if (db::Field *f = lookup_->findField(n.trimmed())) shown.append(f);
        if (shown.isEmpty()) shown.append(key);
        const int n = lookup_->recordCount();
        for (int i = 0; i < n; ++i) {
            // The values are taken inside the callback, where the lookup's field objects stand for
            // row i.
            lookup_->readRow(i, [&] {
                QStringList parts;
                for (db::Field *f : shown) parts.append(f->displayText());
                addItem(parts.join(QStringLiteral("  ")), key->value());
            });
        }
    }
    if (link_.bound())
        showField();
    else {
        QSignalBlocker b(this);
        int found = -1;
        if (keep.isValid() && !keep.isNull())
            for (int i = 0; i < count(); ++i)
                if (itemData(i).toString() == keep.toString()) {
                    found = i;
                    break;
                }
        setCurrentIndex(found);
    }
    checkChanged();
}

QVariant DBLookupCombo::currentKey() const {
    const int i = currentIndex();
    return i < 0 ? QVariant() : itemData(i);
}

// Selects the row and moves the lookup dataset to it without touching the bound field. A key that
// is not in the list clears the selection and leaves the lookup where it was.
void DBLookupCombo::setCurrentKey(const QVariant &key) {
    int found = -1;
    if (key.isValid() && !key.isNull()) {
        const QString s = key.toString();
        for (int i = 0; i < count(); ++i)
            if (itemData(i).toString() == s) {
                found = i;
                break;
            }
    }
    {
        QSignalBlocker b(this);
        setCurrentIndex(found);
    }
    if (found >= 0) positionLookup();
    checkChanged();
}

void DBLookupCombo::positionLookup() {
    if (!lookup_ || !lookup_->active() || lookupField_.isEmpty() || currentIndex() < 0) return;
    const QVariant key = currentKey();
    // No locate when the lookup already stands on the key, which spares its listeners a needless
    // move. Hence chosen() can call this twice at little cost.
    if (db::Field *f = lookup_->findField(lookupField_); f && f->value().toString() == key.toString()) return;
    lookup_->locate(lookupField_, key);
}

void DBLookupCombo::checkChanged() {
    const QString t = currentText();
    if (t == lastText_) return;
    // Stored before the notification: a handler that leads back here finds the same text and the
    // recursion ends. What is compared is the text shown, so passing between rows that read alike
    // is not reported.
    lastText_ = t;
    guard([&] { changed(); });
}

void DBLookupCombo::showField() {
    if (!link_.bound()) return;
    db::Field *f = field();
    if (f && count() == 0 && lookup_ && lookup_->active()) {
        reload();
        return;
    }
    showing_ = true;
    {
        QSignalBlocker b(this);
        const QVariant v = f ? f->value() : QVariant();
        // A value without a row in the list shows as blank. The field keeps it, since nothing is
        // written from here.
        int found = -1;
        if (v.isValid() && !v.isNull())
            for (int i = 0; i < count(); ++i)
                if (itemData(i).toString() == v.toString()) {
                    found = i;
                    break;
                }
        setCurrentIndex(found);
    }
    showing_ = false;
    checkChanged();
}

void DBLookupCombo::chosen(int index) {
    guard([&] {
        if (link_.bound()) {
            if (!link_.editing() && !link_.beginChange()) {
                showField();
                return;
            }
            {
                QSignalBlocker b(this);
                setCurrentIndex(index);
            }
            // On the chosen row before anything reports the change.
            positionLookup();
            link_.setModified();
            link_.commit();
        }
        // This call serves an unbound combo, which skipped the block above; after a bound pick it
        // usually finds the lookup in place. Both paths reach keyChosen with the lookup on the
        // chosen row, unless the key is not found there.
        positionLookup();
        checkChanged();
        emit keyChosen(currentKey());
    });
}

void DBLookupCombo::keyPressEvent(QKeyEvent *e) {
    const bool moves = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                       e->key() == Qt::Key_PageDown || (!e->text().isEmpty() && e->text().at(0).isPrint());
    if (moves && link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    const int before = currentIndex();
    QComboBox::keyPressEvent(e);
    // With the list open, the pick comes through the activated signal instead.
    if (currentIndex() != before && !showing_ && !popupOpen_) chosen(currentIndex());
}

void DBLookupCombo::wheelEvent(QWheelEvent *e) {
    if (link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    const int before = currentIndex();
    QComboBox::wheelEvent(e);
    if (currentIndex() != before) chosen(currentIndex());
}

void DBLookupCombo::showPopup() {
    // Opening the list only looks: the dataset is put into Edit by a choice.
    if (!mayChange(link_)) return;
    guard([&] {
        // dropDown() runs before the refill so that whatever it changes in the lookup shows in the
        // list. The starting row is noted after both, because the refill may renumber the rows.
        dropDown();
        reload();
    });
    dropIndex_ = currentIndex();
    popupOpen_ = true;
    QComboBox::showPopup();
}

void DBLookupCombo::hidePopup() {
    QComboBox::hidePopup();
    if (!popupOpen_) return;
    popupOpen_ = false;
    afterPick(this, [this] { closeUp(currentIndex() != dropIndex_); });
}

// ================================================================ DBRadioGroup

class GroupRadioButton : public QRadioButton {
public:
    GroupRadioButton(const QString &text, DBRadioGroup *owner) : QRadioButton(text, owner), owner_(owner) {}

protected:
    // Qt calls this before the button is checked, so a refusal leaves the previous button marked
    // with nothing to undo. The clicked signal still follows, and DBRadioGroup::clicked() has to
    // drop it.
    void nextCheckState() override {
        if (owner_->allowClick()) QRadioButton::nextCheckState();
    }

private:
    DBRadioGroup *owner_;
};

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent) : QGroupBox(title, parent) {
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    new QGridLayout(this);
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] {
        const int i = itemIndex();
        if (i < 0)
            field()->clear();
        else
            field()->setAsString(i < values_.size() ? values_.at(i) : QString::number(i));
    };
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { clicked(id); });
}

void DBRadioGroup::setItems(const QStringList &items) {
    for (QRadioButton *b : buttons_) delete b;
    buttons_.clear();
    int id = 0;
    for (const QString &t : items) {
        auto *b = new GroupRadioButton(t, this);
        // Ids follow the positions from 0, which is what lets itemIndex() return the group's
        // checked id directly. Deleted buttons leave the group and the layout by themselves.
        group_->addButton(b, id++);
        buttons_.append(b);
    }
    relayout();
    showField();
}

QStringList DBRadioGroup::items() const {
    QStringList out;
    for (QRadioButton *b : buttons_) out.append(b->text());
    return out;
}

void DBRadioGroup::setColumns(int n) {
    columns_ = std::max(1, n);
    relayout();
}

void DBRadioGroup::relayout() {
    auto *grid = static_cast<QGridLayout *>(layout());
    // Columns are filled from top to bottom, with the division rounded up. Seven buttons in three
    // columns give (7 + 3 - 1) / 3 = 3 per column, so button 4 goes to row 1, column 1 and button
    // 6 to row 0, column 2. With no buttons the loop does not run.
    const int perColumn = (static_cast<int>(buttons_.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < buttons_.size(); ++i) {
        grid->removeWidget(buttons_[i]);
        grid->addWidget(buttons_[i], perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
    }
}

QRadioButton *DBRadioGroup::button(int i) const { return i >= 0 && i < buttons_.size() ? buttons_.at(i) : nullptr; }

int DBRadioGroup::itemIndex() const { return group_->checkedId(); }

void DBRadioGroup::setItemIndex(int i) {
    if (i < 0 || i >= buttons_.size()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all of them are cleared.
        group_->setExclusive(false);
        for (QRadioButton *b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    buttons_.at(i)->setChecked(true);
}

bool DBRadioGroup::allowClick() {
    if (showing_ || !link_.bound() || link_.editing()) return true;
    // Starts as false so that an exception in beginChange() counts as a refusal.
    bool ok = false;
    guard([&] { ok = link_.beginChange(); });
    return ok;
}

void DBRadioGroup::clicked(int index) {
    guard([&] {
        if (showing_) return;
        if (link_.bound()) {
            if (!link_.editing()) return;  // the click was refused
            link_.setModified();
            link_.commit();
        }
        emit itemChosen(index);
    });
}

void DBRadioGroup::showField() {
    if (!link_.bound()) return;
    showing_ = true;
    db::Field *f = field();
    int idx = -1;
    if (f && !f->isNull()) {
        const QString v = f->asString();
        // Without values_ the field holds the position itself. Text that is not a number, a
        // position out of range or a value missing from the list leaves no button checked.
        if (values_.isEmpty()) {
            bool ok = false;
            const int n = v.toInt(&ok);
            if (ok) idx = n;
        } else {
            idx = static_cast<int>(values_.indexOf(v));
        }
    }
    setItemIndex(idx);
    showing_ = false;
}

void DBRadioGroup::keyPressEvent(QKeyEvent *e) { QGroupBox::keyPressEvent(e); }

// ================================================================ DBDateTimePicker

namespace {
const QDate kBlankDate(1752, 9, 14);  // below every date a field holds here: stands for blank
}

DBDateTimePicker::DBDateTimePicker(QWidget *parent) : QDateTimeEdit(parent) {
    // Qt shows the special text when the date equals the minimum, so the minimum has to be the
    // blank date. The text is a space because an empty one would switch the feature off and show
    // the date itself.
    setMinimumDate(kBlankDate);
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(false);
    keptTime_ = QTime(0, 0);
    setDateTime(QDateTime(QDate::currentDate(), keptTime_));
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] {
        const QDateTime v = value();
        // A blank picker writes null. A Date field gets midnight, so that a kept time of day does
        // not reach a column that has none.
        if (!v.isValid())
            field()->clear();
        else if (field()->dataType() == db::FieldType::Date)
            field()->setAsDateTime(QDateTime(v.date(), QTime(0, 0)));
        else
            field()->setAsDateTime(v);
    };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &dt) { edited(dt); });
    // A whole date typed at once; its first digit puts the record into edit, as
    // any key that changes the text does.
    DateTyping::install(this)->mayType = [this] { return !link_.bound() || link_.editing() || link_.beginChange(); };
}

QDateTime DBDateTimePicker::value() const {
    if (isBlank()) return {};
    // With the time hidden, the time last read is given back with the new date. A field at 03/05
    // 14:30 shown as a date and changed to the 4th yields 04/05 14:30, not midnight.
    const bool showsTime = displayedSections() & QDateTimeEdit::TimeSections_Mask;
    return QDateTime(date(), showsTime ? time() : keptTime_);
}

bool DBDateTimePicker::isBlank() const { return date() == kBlankDate; }

void DBDateTimePicker::setValue(const QDateTime &dt) {
    // showing_ keeps edited() from treating this as input. valueChanged is emitted by hand
    // afterwards, also for an unchanged value. A blank leaves keptTime_ as it was.
    showing_ = true;
    if (!dt.isValid()) {
        setDateTime(QDateTime(kBlankDate, QTime(0, 0)));
    } else {
        keptTime_ = dt.time();
        setDateTime(dt);
    }
    showing_ = false;
    emit valueChanged(value());
}

void DBDateTimePicker::setBlank() { setValue(QDateTime()); }

void DBDateTimePicker::showField() {
    if (!link_.bound()) return;
    db::Field *f = field();
    // Covers the valueChanged that setValue() emits as well, so showing a record is not announced
    // as a change.
    const QSignalBlocker b(this);
    if (!f || f->isNull()) {
        showing_ = true;
        setDateTime(QDateTime(kBlankDate, QTime(0, 0)));
        showing_ = false;
    } else {
        setValue(f->asDateTime());
    }
}

void DBDateTimePicker::edited(const QDateTime &dt) {
    if (showing_) return;
    guard([&] {
        if (displayedSections() & QDateTimeEdit::TimeSections_Mask) keptTime_ = dt.time();
        if (link_.bound()) {
            if (!link_.editing()) {
                // Saved before beginChange(), whose redraw puts the picker back on the stored
                // date; it is set again below under showing_ to avoid coming back here.
                const QDateTime wanted(dt.date(), keptTime_);
                if (!link_.beginChange()) {
                    showField();
                    return;
                }
                showing_ = true;
                setDateTime(wanted);
                showing_ = false;
            }
            link_.setModified();
        }
        emit valueChanged(value());
    });
}

bool DBDateTimePicker::focusNextPrevChild(bool next) {
    // Tab leaves the picker instead of walking its sections.
    return QWidget::focusNextPrevChild(next);
}

void DBDateTimePicker::writePendingEntry() {
    // A date still being typed has not reached the picker, so it is read first and the commit
    // comes after. When it is no date, commitTyped() has already told the user; the abort adds no
    // message and keeps the caller from going on with the old date.
    if (DateTyping *t = DateTyping::of(this); t && !t->commitTyped()) abortSilently();
    if (link_.bound() && link_.modified()) link_.commit();
}

void DBDateTimePicker::focusOutEvent(QFocusEvent *e) {
    if (link_.bound() && link_.modified()) link_.commit();
    QDateTimeEdit::focusOutEvent(e);
}

void DBDateTimePicker::keyPressEvent(QKeyEvent *e) {
    if (link_.bound() && !link_.editing() &&
        (changesText(e) || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
         e->key() == Qt::Key_PageDown)) {
        if (!link_.beginChange()) {
            e->accept();
            return;
        }
    }
    // Alt+Down also passes the test above, so the calendar opens from the keyboard only once the
    // record is in Edit.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    QDateTimeEdit::keyPressEvent(e);
}

void DBDateTimePicker::wheelEvent(QWheelEvent *e) {
    if (link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    QDateTimeEdit::wheelEvent(e);
}

void DBDateTimePicker::stepBy(int steps) {
    // The arrow buttons come straight here without a key or wheel event, so the permission is
    // asked in this place too.
    if (link_.bound() && !link_.editing() && !link_.beginChange()) return;
    if (isBlank()) {
        setValue(QDateTime(QDate::currentDate(), keptTime_));
        return;
    }
    QDateTimeEdit::stepBy(steps);
}

void DBDateTimePicker::showCalendar() {
    // Built on first use and kept for the next ones. As a child of the picker it is destroyed with
    // it, and calendarCreated() runs a single time.
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::Box);
        auto *lay = new QVBoxLayout(popup_);
        lay->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setGridVisible(true);
        lay->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) { picked(d); });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { picked(d); });
        calendarCreated(calendar_);
    }
    // A blank picker opens the calendar on today instead of on the date that stands for blank.
    calendar_->setSelectedDate(isBlank() ? QDate::currentDate() : date());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
}

bool DBDateTimePicker::calendarVisible() const { return popup_ && popup_->isVisible(); }

void DBDateTimePicker::picked(const QDate &d) {
    if (popup_) popup_->hide();
    guard([&] {
        if (link_.bound() && !link_.editing() && !link_.beginChange()) return;
        // Built after beginChange(), since its redraw may bring the record's own time into
        // keptTime_. The pick is then committed at once, without waiting for the focus to leave.
        const QDateTime wanted(d, keptTime_);
        showing_ = true;
        setDateTime(wanted);
        showing_ = false;
        if (link_.bound()) {
            link_.setModified();
            link_.commit();
        }
        emit valueChanged(value());
    });
}

// ================================================================ DBImage

DBImage::DBImage(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(32, 32);
    // There is no onWrite here: pictures are never pending in the widget, as store() puts them
    // into the field directly.
    link_.onShow = [this] { showField(); };
}

void DBImage::showField() {
    if (!link_.bound()) return;
    db::Field *f = field();
    image_ = QImage();
    // Bytes that do not decode leave a null image, and paintEvent() then draws just the frame.
    if (f && !f->isNull()) image_.loadFromData(f->asBytes());
    update();
}

bool DBImage::editDataSet() {
    if (!link_.bound()) return true;
    db::DataSet *ds = link_.dataSet();
    if (!ds || !link_.active()) return false;
    if (ds->isEditing()) return true;
    // An explicit command on the picture calls edit() itself, without looking at autoEdit(). The
    // state is checked again because a call that returns normally is not taken as proof of Edit.
    return guard([&] { ds->edit(); }) && ds->isEditing();
}

bool DBImage::store(const QByteArray &bytes) {
    if (!link_.bound()) {
        image_ = QImage();
        if (!bytes.isEmpty()) image_.loadFromData(bytes);
        update();
        return true;
    }
    // For a bound picture image_ is left alone: the field is written and showField() decodes it
    // from there. Empty bytes store null.
    if (!editDataSet() || !field()) return false;
    return guard([&] {
        if (bytes.isEmpty())
            field()->clear();
        else
            field()->setValue(bytes);
    });
}

bool DBImage::setPictureData(const QByteArray &bytes) {
    // Decoded first on a throwaway image, so that bytes Qt cannot read do not replace a good
    // picture. What is stored is the original data, not a re-encoding.
    QImage probe;
    if (!probe.loadFromData(bytes)) return false;
    return store(bytes);
}

bool DBImage::loadFromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return setPictureData(f.readAll());
}

bool DBImage::clearPicture() { return store(QByteArray()); }

void DBImage::copyToClipboard() const {
    if (!image_.isNull()) QApplication::clipboard()->setImage(image_);
}

bool DBImage::cutToClipboard() {
    // Edit is asked first, so a refused cut leaves the clipboard as it was.
    if (!editDataSet()) return false;
    copyToClipboard();
    return store(QByteArray());
}

bool DBImage::pasteFromClipboard() {
    if (!editDataSet()) return false;
    const QImage img = QApplication::clipboard()->image();
    if (img.isNull()) return false;
    // The clipboard gives a decoded image without file bytes, so it is encoded as PNG, which loses
    // no pixels.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return store(bytes);
}

void DBImage::paintEvent(QPaintEvent *e) {
    QFrame::paintEvent(e);
    if (image_.isNull()) return;
    QPainter p(this);
    const QRect area = contentsRect();
    QSize s = image_.size();
    // A picture larger than the frame is always shrunk; a smaller one grows only with stretch. A
    // 400 by 200 picture in a 100 by 100 area becomes 100 by 50 and is drawn 25 pixels down.
    if (stretch || s.width() > area.width() || s.height() > area.height()) s.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2,
                       s.width(), s.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
}

// ================================================================ DBSpinBox

DBSpinBox::DBSpinBox(QWidget *parent) : QSpinBox(parent) {
    // Qt's default range of 0 to 99 would clamp the field's values on display.
    setRange(-2147483647, 2147483647);
    link_.onShow = [this] { showField(); };
    link_.onWrite = [this] { field()->setAsInteger(value()); };
    connect(this, &QSpinBox::valueChanged, this, [this](int v) { edited(v); });
}

void DBSpinBox::showField() {
    if (!link_.bound()) return;
    showing_ = true;
    db::Field *f = field();
    // Null is shown as 0, and showing_ keeps that 0 from being marked as a change.
    setValue(f && !f->isNull() ? f->asInteger() : 0);
    showing_ = false;
}

void DBSpinBox::edited(int v) {
    if (showing_ || !link_.bound()) return;
    guard([&] {
        if (!link_.editing()) {
            if (!link_.beginChange()) {
                showField();
                return;
            }
            showing_ = true;
            // The redraw on entering Edit brings back the stored number, so the new one is set
            // again; showing_ stops the nested valueChanged.
            setValue(v);
            showing_ = false;
        }
        link_.setModified();
    });
}

void DBSpinBox::keyPressEvent(QKeyEvent *e) {
    // The arrows carry no text, so changesText() does not report them, yet they step the value.
    // Edit is asked before the base class acts on the key.
    if (link_.bound() && !link_.editing() && (changesText(e) || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        if (!link_.beginChange()) {
            e->accept();
            return;
        }
    }
    QSpinBox::keyPressEvent(e);
}

void DBSpinBox::wheelEvent(QWheelEvent *e) {
    if (link_.bound() && !link_.editing() && !link_.beginChange()) {
        e->accept();
        return;
    }
    QSpinBox::wheelEvent(e);
}

void DBSpinBox::stepBy(int steps) {
    if (link_.bound() && !link_.editing() && !link_.beginChange()) return;
    QSpinBox::stepBy(steps);
}

void DBSpinBox::focusOutEvent(QFocusEvent *e) {
    if (link_.bound() && link_.modified()) link_.commit();
    QSpinBox::focusOutEvent(e);
}

}  // namespace ui
