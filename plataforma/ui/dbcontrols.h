// Data-aware controls over a field of a data source (see fieldlink.h), usable
// unbound as well: line edit, memo, check box, combo box with codes, lookup
// combo over a dataset, radio group, date-time picker, image, spin box.
#pragma once

#include "plataforma/ui/fieldlink.h"
#include "plataforma/ui/pendingentry.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

class QButtonGroup;
class QCalendarWidget;
class QVBoxLayout;

namespace ui {

// The decimal separator of every number the programs show and read (Spanish form).
inline QChar decimalSeparator() { return QLatin1Char(','); }

// A caption as the clerk reads it: no mnemonic mark and no closing colon.
QString captionAsRead(QString caption);

// What every data-aware control offers; the grid uses it for its cell editors.
class DataControl {
public:
    DataControl();
    virtual ~DataControl() = default;
    FieldLink &fieldLink() { return link_; }
    db::DataSource *dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource *s) { link_.setDataSource(s); }
    const QString &dataField() const { return link_.fieldName(); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    db::Field *field() const { return link_.field(); }

protected:
    FieldLink link_;
};

// ---------------------------------------------------------------- line edit

class DBLineEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBLineEdit(QWidget *parent = nullptr);

    // Writes the pending text now; false when the field refused it.
    bool commit() { return link_.commit(); }
    // The field's text again, dropping what was typed.
    void showField();
    // Read-only set by the window stays so in every state of the dataset (the
    // edit otherwise follows whether the field can be written).
    void setReadOnly(bool readOnly);

protected:
    // The character that a typed one becomes; a null character refuses it. The
    // base refuses what the bound field's type cannot hold.
    virtual QChar filterChar(QChar c) const;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    // Typing, deleting or pasting: the dataset must be editable first.
    bool allowChange();

private:
    bool showing_ = false;
    bool userMaxLength_ = false;
};

// ---------------------------------------------------------------- memo

class DBMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    bool commit() { return link_.commit(); }
    // As DBLineEdit's: read-only set by the window stays so.
    void setReadOnly(bool readOnly);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void showField();
    bool showing_ = false;
};

// ---------------------------------------------------------------- check box

// Checked when the field's text is valueChecked (1 and 0 by default).
class DBCheckBox : public QCheckBox, public DataControl {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text = {}, QWidget *parent = nullptr);
    QString valueChecked = QStringLiteral("1");
    QString valueUnchecked = QStringLiteral("0");

protected:
    void nextCheckState() override;

private:
    void showField();
};

// ---------------------------------------------------------------- combo box

// Items shown with the code that the field stores ("Mensual" 12); an item added
// without a code stores its own text.
class DBComboBox : public QComboBox, public DataControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void addCodedItem(const QString &text, const QVariant &code);
    void setCodedItems(const QList<QPair<QString, QVariant>> &items);
    QVariant codeAt(int index) const;
    QVariant currentCode() const { return codeAt(currentIndex()); }
    // Selects the item of that code (none: no item).
    void setCurrentCode(const QVariant &code);
    // The list opens only when the field may be edited.
    void showPopup() override;
    void hidePopup() override;

signals:
    void codeChosen(const QVariant &code);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    // After the list closed and what was chosen in it has been written; modified:
    // another item was chosen.
    virtual void closeUp(bool) {}
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void chosen(int index);
    bool showing_ = false;
    bool popupOpen_ = false;
    int dropIndex_ = -1;
};

// ---------------------------------------------------------------- lookup combo

// A combo whose items are rows of a lookup dataset: it shows listField and
// stores lookupField (the key) in the bound field. Unbound, it is a chooser.
class DBLookupCombo : public QComboBox, public DataControl {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    void setLookupDataSet(db::DataSet *ds) {
        lookup_ = ds;
        reload();
    }
    db::DataSet *lookupDataSet() const { return lookup_; }
    void setLookupField(const QString &key) {
        lookupField_ = key;
        reload();
    }
    const QString &lookupField() const { return lookupField_; }
    // Several fields separated by ';' show side by side, the first one in the edit.
    void setListField(const QString &fields) {
        listField_ = fields;
        reload();
    }
    const QString &listField() const { return listField_; }
    // Reads the lookup rows again (done when the popup opens).
    void reload();
    QVariant currentKey() const;
    // Shows the item of that key and puts the lookup dataset on its row.
    void setCurrentKey(const QVariant &key);
    // The list opens only when the field may be edited; its rows are read again.
    void showPopup() override;
    void hidePopup() override;

signals:
    void keyChosen(const QVariant &key);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    // Before the list opens (its rows are read after it, so the handler may refresh them).
    virtual void dropDown() {}
    // After the list closed and what was chosen in it has been written; modified:
    // another item was chosen.
    virtual void closeUp(bool) {}
    // The text shown changed (a choice, the field, the lookup rows or code).
    virtual void changed() {}

private:
    void showField();
    void chosen(int index);
    // Puts the lookup dataset on the row of the current item.
    void positionLookup();
    void checkChanged();
    db::DataSet *lookup_ = nullptr;
    QString lookupField_, listField_;
    QString lastText_;
    bool showing_ = false;
    bool popupOpen_ = false;
    int dropIndex_ = -1;
};

// ---------------------------------------------------------------- radio group

// A framed group of radio buttons whose values the field stores (item i stores
// values[i], or i itself when no values are given). Unbound, it keeps an index.
class DBRadioGroup : public QGroupBox, public DataControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &title = {}, QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    QStringList items() const;
    void setValues(const QStringList &values) {
        values_ = values;
        showField();
    }
    const QStringList &values() const { return values_; }
    int itemIndex() const;
    void setItemIndex(int i);
    void setColumns(int n);
    QRadioButton *button(int i) const;

signals:
    void itemChosen(int index);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class GroupRadioButton;
    bool allowClick();
    void clicked(int index);
    void showField();
    void relayout();
    QList<QRadioButton *> buttons_;
    QButtonGroup *group_;
    QStringList values_;
    int columns_ = 1;
    bool showing_ = false;
};

// ---------------------------------------------------------------- date-time picker

// Shows the date (or date and time, by display format) and keeps the time of
// day it was given: picking or typing a date changes the date only. Holds any
// date from 1/1/1753 on, the zero date 30/12/1899 included; a null field shows blank.
class DBDateTimePicker : public QDateTimeEdit, public DataControl, public PendingEntry {
    Q_OBJECT
public:
    explicit DBDateTimePicker(QWidget *parent = nullptr);

    // The date with the kept time of day; null when blank.
    QDateTime value() const;
    void setValue(const QDateTime &dt);
    void setBlank();
    bool isBlank() const;
    static QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

    // Its own calendar, so that code can open it.
    void showCalendar();
    QCalendarWidget *calendar() const { return calendar_; }
    bool calendarVisible() const;

    // A date being typed is read and written before a navigator's button acts.
    void writePendingEntry() override;

signals:
    void valueChanged(const QDateTime &value);

protected:
    // Once, when the calendar is first built (subclasses add to it).
    virtual void calendarCreated(QCalendarWidget *) {}
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void stepBy(int steps) override;

private:
    void showField();
    void edited(const QDateTime &dt);
    void picked(const QDate &d);
    QTime keptTime_;
    bool showing_ = false;
    QFrame *popup_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
};

// ---------------------------------------------------------------- image

// Shows the picture of a blob field (any format Qt reads: JPEG, PNG, BMP...),
// scaled to fit, and edits it: load from a file, clear, cut, copy and paste.
class DBImage : public QFrame, public DataControl {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    const QImage &picture() const { return image_; }
    // Each returns false when the dataset could not be put into Edit or the
    // data is no picture. Loading a file leaves the clipboard alone.
    bool loadFromFile(const QString &path);
    bool setPictureData(const QByteArray &bytes);
    bool clearPicture();
    bool cutToClipboard();
    void copyToClipboard() const;
    bool pasteFromClipboard();
    bool stretch = true;

protected:
    void paintEvent(QPaintEvent *e) override;
    // Puts the dataset into Edit unless it is already editing (AutoEdit aside:
    // the picture commands edit explicitly).
    bool editDataSet();

private:
    void showField();
    bool store(const QByteArray &bytes);
    QImage image_;
};

// ---------------------------------------------------------------- spin box

class DBSpinBox : public QSpinBox, public DataControl {
    Q_OBJECT
public:
    explicit DBSpinBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void stepBy(int steps) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void edited(int v);
    bool showing_ = false;
};

// Whether the key event would change a text (typing, deleting, pasting, cutting).
bool changesText(const QKeyEvent *e);

}  // namespace ui
