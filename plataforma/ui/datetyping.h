// A whole date typed into a date edit, as a clerk types it: from the start of
// the field, with or without separators ("01012027", "01/01/2027", "1/1/27",
// "1-1-27"). Qt's own date edit takes digits only section by section, so a date
// typed over the selected text was dropped without a word.
//
// Installed on every date edit of both programs (the data-aware picker and the
// application object put it on each one): entering the field selects its text;
// a digit typed over the whole text, or at its start, begins a typed date that
// the field shows as typed. It is read when the date is complete (eight digits,
// or a four-digit year after the separators), when a key other than typing is
// pressed (Enter, Tab, an arrow) and when the field is left. An impossible date
// says so through the dialog service and leaves the date as it was; with Enter
// or Tab the field keeps the focus and the typed text, selected, to be typed again.
// A date shown with its time of day is left to Qt's own editing.
#pragma once

#include <QDate>
#include <QDateEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QValidator;

namespace ui {

// The date `typed` stands for: day, month and year in that order; the year may
// be left out (then `defaultYear`) or given with two digits (then `fullYear`).
// Invalid, with the reason in Spanish in `why`, when it is no date.
QDate readTypedDate(const QString &typed, const std::function<int(int twoDigits)> &fullYear, int defaultYear,
                    QString &why);

class DateTyping : public QObject {
    Q_OBJECT
public:
    // On `edit` (once: a second call gives the same one). It lives as long as the edit.
    static DateTyping *install(QDateTimeEdit *edit);
    // The one installed on `edit`, or null.
    static DateTyping *of(const QDateTimeEdit *edit);

    // The full year of a two-digit one; empty: 20xx.
    std::function<int(int twoDigits)> fullYear;
    // Asked before the first digit of a typed date is taken; false drops the key
    // (a data-aware field whose record cannot be edited).
    std::function<bool()> mayType;

    // Whether a typed date is under way (shown as typed, not read yet).
    bool typing() const { return typing_; }
    const QString &typed() const { return typed_; }
    // Reads a typed date under way as leaving the field reads it, the field
    // keeping the focus (a button that takes none is about to act). False when
    // the date cannot be: said at once, the typed text kept and selected.
    bool commitTyped();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    explicit DateTyping(QDateTimeEdit *edit);
    bool takesTypedDates() const;
    bool startsTypedDate() const;
    bool keyPress(QKeyEvent *e);
    // Reads what was typed into the edit; false (after saying why) when it is no date.
    bool finish(bool tellAtOnce);
    void show(const QString &text);
    void restore();
    void selectAll();
    // Delivers `e` to `o` before doing what must come after it.
    void deliver(QObject *o, QEvent *e);
    void tell(const QString &why);

    QPointer<QDateTimeEdit> edit_;
    QPointer<QLineEdit> line_;
    // The edit's own validator, taken off its text box while a date is typed.
    QPointer<QValidator> validator_;
    bool typing_ = false;
    // The typed text stays shown after a refused date: the next digit types anew.
    bool refused_ = false;
    bool selectOnRelease_ = false;
    bool delivering_ = false;
    QString typed_;
    QString shownBefore_;
};

// The plain date edit of the windows: dd/mm/yyyy whatever the locale, a whole
// date typed at once, and Tab leaves it instead of walking its sections.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    explicit DateEdit(QDate date, QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

}  // namespace ui
