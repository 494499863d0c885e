/*
 * Keeps a table of records in memory and moves a cursor over it. Rows come in chunks from the
 * source behind internalOpen and fetchMore, are kept in store_ and are walked through view_, the
 * rows that pass the filter. A field holds no value of its own: it reads and writes its slot in
 * whichever row activeRow picks for the current state, be it the stored row, the edit's copy, the
 * search key or the temporary row of a RowGuard. An open binds fields to columns and numbers their
 * slots before the first row is made, and a close undoes this. Navigation and searches that move
 * the cursor first leave the record, which posts a modified edit and cancels an untouched one.
 * Attached sources hear of changes through dataEvent, which stays silent while the controls are
 * disabled.
 */
#include "plataforma/datos/dataset.h"

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/fieldtext.h"
#include "plataforma/datos/rowdisposal.h"
#include "plataforma/sistema/format.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Prefix for error messages: a dataset named "Clientes" gives "Clientes: " and an unnamed one
// gives nothing, so the message reads well either way.
QString label(const QString &dsName) { return dsName.isEmpty() ? QString() : dsName + ": "; }

// Rounds at the given decimal, halves away from zero: 3.14159 with scale 2 becomes 314.159, then
// 314, then 3.14. A scale of zero or less returns the value untouched, not rounded to a whole
// number.
double roundTo(double v, int scale) {
    if (scale <= 0) return v;
    const double f = std::pow(10.0, scale);
    return std::round(v * f) / f;
}

// What an integer field holds.
void integerRange(FieldType type, double &lo, double &hi) {
    if (type == FieldType::SmallInt)
        lo = -32768.0, hi = 32767.0;
    else if (type == FieldType::Integer)
        lo = -2147483648.0, hi = 2147483647.0;
    // 2^63 itself is the first double past the 64-bit range.
    else
        lo = -9223372036854775808.0, hi = std::nextafter(9223372036854775808.0, 0.0);
}

// The significant digits of a number as typed: its digits before any exponent,
// without the zeros that lead or trail them (separators are no digits).
int significantDigits(const QString &text) {
    // "0012.50e3" collects 001250 and trims to 125, so it counts 3; "1000" counts 1 and "0.00"
    // counts 0.
    QString digits;
    for (const QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E')) break;
        if (c.isDigit()) digits += c;
    }
    qsizetype a = 0, b = digits.size();
    while (a < b && digits.at(a) == QLatin1Char('0')) ++a;
    while (b > a && digits.at(b - 1) == QLatin1Char('0')) --b;
    return int(b - a);
}

// A double gives back any number of up to 15 significant digits as it was typed.
constexpr int kExactDigits = 15;

// The record to edit over a stored row: its values plain while they are
// written field by field.
RowPtr editCopy(const Row &stored) {
    auto r = std::make_shared<Row>();
    // The edit carries the id of the stored row, so it still stands for the same record.
    r->id = stored.id;
    r->calcValid = stored.calcValid;
    r->values = stored.values.plain();
    return r;
}

// "A; B;;" gives A and B: blanks around a name and empty parts are dropped, and an empty string
// gives an empty list.
QStringList splitNames(const QString &names) {
    QStringList out;
    for (const QString &p : names.split(';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace

// Tells matches which types to compare with a tolerance instead of exactly; booleans and dates are
// not among them.
bool isNumericType(FieldType t) {
    switch (t) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            return true;
        default:
            return false;
    }
}

// For these types a blank text is content and is kept; convertValue turns it into null for the
// others, blobs apart.
bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

namespace {

// Bool is left out, so sameValue compares a bool by QVariant's own equality and not as 0 or 1.
bool isIntegral(const QVariant &v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Two nulls are the same and a null differs from any value, also from 0. Whole numbers are
// compared in 64 bits first, because as doubles 9007199254740993 and 9007199254740992 would be
// equal; otherwise an integer 5 equals a double 5.0.
bool sameValue(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an && bn;
    if (isIntegral(a) && isIntegral(b)) return a.toLongLong() == b.toLongLong();
    const bool ad = isIntegral(a) || a.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float;
    const bool bd = isIntegral(b) || b.typeId() == QMetaType::Double || b.typeId() == QMetaType::Float;
    if (ad && bd) return a.toDouble() == b.toDouble();
    return a == b;
}

// Brings a value from the source, the user or a search key to the form its field type is stored
// in: int for SmallInt and Integer, qlonglong for LargeInt, double for the decimal types. Null
// stays null, as an invalid QVariant. What cannot be converted raises an Error that names the
// field, so callers must be ready for the exception.
QVariant convertValue(FieldType type, const QVariant &v, int scale, const QString &fieldName) {
    if (!v.isValid() || v.isNull()) return QVariant();
    const int tid = v.typeId();
    const bool isText = tid == QMetaType::QString || tid == QMetaType::QByteArray;
    auto bad = [&]() {
        return Error(QString("'%1' no es un valor válido para el campo '%2'").arg(v.toString(), fieldName));
    };
    // Blank text in a number, date, time or boolean field means no value; text and blob fields
    // keep it.
    if (isText && !isTextType(type) && type != FieldType::Blob && v.toString().trimmed().isEmpty()) return QVariant();
    switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            qlonglong n = 0;
            if (isText || tid == QMetaType::Double || tid == QMetaType::Float) {
                bool ok = true;
                // Rounding comes before the range check: for a SmallInt 32767.4 becomes 32767 and
                // fits, while 32767.5 becomes 32768 and is refused. Halves go away from zero, 2.5
                // to 3 and -2.5 to -3.
                const double d = std::round(isText ? parseNumber(v.toString(), &ok) : v.toDouble());
                if (!ok || !std::isfinite(d)) throw bad();
                // A number the field cannot hold is refused, never wrapped round.
                double lo = 0, hi = 0;
                integerRange(type, lo, hi);
                if (d < lo || d > hi)
                    throw Error(QString("El campo '%1' admite números de %2 a %3: %4 no cabe.")
                                    .arg(fieldName, QString::number(lo, 'f', 0), QString::number(hi, 'f', 0),
                                         isText ? v.toString().trimmed() : numberText(v.toDouble())));
                n = static_cast<qlonglong>(d);
            } else if (tid == QMetaType::Bool) {
                n = v.toBool() ? 1 : 0;
            } else {
                bool ok = false;
                n = v.toLongLong(&ok);
                if (!ok) throw bad();
            }
            if (type == FieldType::LargeInt) return QVariant(n);
            return QVariant(static_cast<int>(n));
        }
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD: {
            double d = 0;
            if (isText) {
                bool ok = false;
                d = parseNumber(v.toString(), &ok);
                if (!ok || !std::isfinite(d)) throw bad();
            } else {
                bool ok = false;
                d = v.toDouble(&ok);
                if (!ok) throw bad();
            }
            // Of the three decimal types just BCD is cut to its declared scale; Float and Currency
            // keep the decimals they come with.
            if (type == FieldType::BCD) d = roundTo(d, scale);
            return QVariant(d);
        }
        case FieldType::String:
        case FieldType::Memo:
            if (tid == QMetaType::QString) return v;
            // Latin-1 maps each byte to one character, so this conversion cannot fail whatever the
            // bytes are.
            if (tid == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
            if (tid == QMetaType::Double) return numberText(v.toDouble());
            if (tid == QMetaType::QDateTime) return formatDateTime("c", v.toDateTime());
            // A bare date is written without a time, unlike the date and time value above.
            if (tid == QMetaType::QDate) return formatDateTime("dd/mm/yyyy", QDateTime(v.toDate(), QTime(0, 0)));
            return v.toString();
        case FieldType::Blob:
            if (tid == QMetaType::QByteArray) return v;
            return v.toString().toUtf8();
        case FieldType::Date:
        case FieldType::DateTime: {
            QDateTime dt;
            // A date alone stands for its midnight. Text has to parse, and other kinds of value,
            // numbers included, are refused.
            if (tid == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (tid == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (isText) {
                dt = parseDateTime(v.toString());
                if (!dt.isValid())
                    throw Error(QString("'%1' no es una fecha válida para el campo '%2'").arg(v.toString(), fieldName));
            } else
                throw bad();
            // A Date field drops the time of day here, so two moments of one day are stored as
            // equal values.
            if (type == FieldType::Date) return QVariant(dt.date());
            return QVariant(dt);
        }
        case FieldType::Time: {
            if (tid == QMetaType::QTime) return v;
            if (tid == QMetaType::QDateTime) return QVariant(v.toDateTime().time());
            if (isText) {
                // Text is tried as a time first and then as a full date and time, of which the
                // time part is kept.
                QTime t = parseTime(v.toString());
                if (!t.isValid()) {
                    QDateTime dt = parseDateTime(v.toString());
                    if (!dt.isValid())
                        throw Error(
                            QString("'%1' no es una hora válida para el campo '%2'").arg(v.toString(), fieldName));
                    t = dt.time();
                }
                return QVariant(t);
            }
            throw bad();
        }
        case FieldType::Boolean: {
            if (tid == QMetaType::Bool) return v;
            if (isText) {
                // The word must be in one of the two lists, whatever its case: an unknown word is
                // refused instead of being read as false.
                const QString s = v.toString().trimmed().toLower();
                static const QStringList yes = {"true", "t", "1", "s", "si", "sí", "verdadero", "y", "yes"};
                static const QStringList no = {"false", "f", "0", "n", "no", "falso"};
                if (yes.contains(s)) return true;
                if (no.contains(s)) return false;
                throw bad();
            }
            // Numbers follow the usual rule: zero is false and the rest is true.
            return QVariant(v.toDouble() != 0.0);
        }
    }
    return v;
}

// ================================================================ Field

Field::Field(DataSet *dataSet, const QString &name, FieldType type, FieldKind kind, int size)
    : dataSet_(dataSet), name_(name), type_(type), kind_(kind), size_(size) {}

Field::~Field() = default;

// The sources of an open dataset are told of the new layout; a closed one shows nothing that would
// need it.
void Field::setDisplayFormat(const QString &s) {
    displayFormat_ = s;
    if (dataSet_ && dataSet_->active()) dataSet_->dataEvent(DataEvent::LayoutChange);
}

// Position in the dataset's field order, which is not the slot in the row. It is -1 without a
// dataset, and also while bindFields has put the field aside because the open statement lacks its
// column.
int Field::index() const {
    if (!dataSet_) return -1;
    const auto &l = dataSet_->fieldList_;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

// Reorders the field list and leaves the slots alone, so rows already in memory stay readable. The
// target is clamped to the list: with A, B, C, moving A to 2 or to 9 gives B, C, A.
void Field::setIndex(int i) {
    if (!dataSet_) return;
    auto &l = dataSet_->fieldList_;
    const int cur = index();
    if (cur < 0) return;
    i = std::clamp(i, 0, static_cast<int>(l.size()) - 1);
    if (i == cur) return;
    l.erase(l.begin() + cur);
    l.insert(l.begin() + i, this);
    if (dataSet_->active()) dataSet_->dataEvent(DataEvent::LayoutChange);
}

// Null when the dataset is closed, the field is unbound or there is no row: reading never raises
// for these. The const is cast away because reading a calculated field may compute it on the spot.
QVariant Field::value() const {
    if (!dataSet_ || !dataSet_->active() || slot_ < 0) return QVariant();
    Row *r = dataSet_->activeRow();
    if (!r) return QVariant();
    return dataSet_->readField(*r, const_cast<Field &>(*this));
}

bool Field::isNull() const {
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

// Writes to the active row past the checks of setValue: state, read-only, length and onValidate
// are not looked at. It neither marks the record as modified nor notifies anyone, so an edit
// changed in this way alone is cancelled, not posted, when the record is left. While browsing it
// writes straight into the stored row.
void Field::setRawValue(const QVariant &v) {
    if (!dataSet_ || slot_ < 0) return;
    Row *r = dataSet_->activeRow();
    if (!r) return;
    r->values.set(slot_, convertValue(type_, v, scale_, displayLabel()));
}

void Field::setValue(const QVariant &v) {
    DataSet *ds = dataSet_;
    if (!ds || !ds->active() || slot_ < 0)
        throw Error(QString("%1El conjunto de datos no está abierto").arg(label(ds ? ds->name() : QString())));
    const State st = ds->state();
    const bool calcMode = st == State::CalcFields;
    // A calculation runs merely to show a row, so it may fill calculated and lookup fields but
    // must not alter the stored data.
    if (calcMode && kind_ == FieldKind::Data)
        throw Error(QString("No se puede modificar el campo '%1' al calcular").arg(displayLabel()));
    if (st != State::Edit && st != State::Insert && st != State::SetKey && !calcMode)
        throw Error(QString("%1El conjunto de datos no está en modo de edición o inserción").arg(label(ds->name())));
    // A read-only field may still take a search key, which is never stored, and the calculation
    // may still fill it.
    if (readOnly_ && !calcMode && st != State::SetKey)
        throw Error(QString("El campo '%1' no se puede modificar").arg(displayLabel()));
    Row *r = ds->activeRow();
    if (!r) return;
    if (kind_ == FieldKind::Lookup && !calcMode && st != State::SetKey) {
        // Choosing a lookup value sets the key fields to that row's keys.
        if (!lookupDataSet) return;
        const QStringList mine = splitNames(keyFields);
        const QStringList theirs = splitNames(lookupKeyFields);
        // The lookup runs backwards: it searches the result field for the chosen value and asks
        // for the key fields. One key comes back bare and several as a list, handed out in order.
        // A null choice or one that is not found sets the key fields to null.
        QVariant keys = v.isNull() ? QVariant() : lookupDataSet->lookup(lookupResultField, v, lookupKeyFields);
        QVariantList kl = theirs.size() > 1 ? keys.toList() : QVariantList{keys};
        // The key fields go through setValue themselves, so their own checks, validation and
        // notifications apply.
        for (int i = 0; i < mine.size(); ++i) ds->fieldByName(mine[i]).setValue(i < kl.size() ? kl[i] : QVariant());
        return;
    }
    QVariant nv = convertValue(type_, v, scale_, displayLabel());
    if (type_ == FieldType::String && size_ > 0 && kind_ == FieldKind::Data && !nv.isNull()) {
        // A text longer than the column holds is refused, never cut; blanks past
        // the size go, as the engine drops them.
        const QString s = nv.toString();
        // With size 5, "ABC" and four blanks loses two blanks and is stored with 5 characters.
        // "ABCDEF" and one blank stops at 6 characters, since F is no blank, and is refused with 6
        // in the message.
        if (s.size() > size_) {
            qsizetype n = s.size();
            while (n > size_ && s.at(n - 1) == QLatin1Char(' ')) --n;
            if (n > size_)
                throw Error(QString("El campo '%1' admite como máximo %2 caracteres: el texto tiene %3.")
                                .arg(displayLabel())
                                .arg(size_)
                                .arg(n));
            nv = s.left(size_);
        }
    }
    // The new value is written before onValidate runs, so that the handler reads it through the
    // field. If the handler raises, the old value goes back and the record has not been marked as
    // modified.
    const QVariant old = r->values.value(slot_);
    r->values.set(slot_, nv);
    if (onValidate && !calcMode && st != State::SetKey) {
        try {
            onValidate(*this);
        } catch (...) {
            r->values.set(slot_, old);
            throw;
        }
    }
    // Calculated values and search keys are no edits: they send no FieldChange event and do not
    // run onChange.
    if (calcMode || st == State::SetKey) return;
    ds->fieldChanged(*this);
}

// Uses the edit format and, unlike text(), passes over onGetText, so code gets the value and not a
// handler's rendering of it.
QString Field::asString() const { return defaultText(false); }

// Text fields take the string as it is, an empty one included. The others treat blank as null and
// leave the parsing to convertValue.
void Field::setAsString(const QString &s) {
    if (isTextType(type_)) {
        setValue(s);
        return;
    }
    const QString t = s.trimmed();
    // A number typed with more digits than a double keeps would be stored as
    // another number (99999999999999999999 as 1E20): refused, as a text too long is.
    if ((type_ == FieldType::Float || type_ == FieldType::Currency) && significantDigits(t) > kExactDigits)
        throw Error(
            QString("El campo '%1' no puede guardar exactamente %2: admite como máximo %3 cifras significativas.")
                .arg(displayLabel(), t)
                .arg(kExactDigits));
    setValue(t.isEmpty() ? QVariant() : QVariant(s));
}

// Null reads as 0, so a caller that must tell them apart asks isNull first. A fraction is rounded,
// 2.5 to 3, and a decimal value beyond the 32-bit range raises an Error.
int Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    return convertValue(FieldType::Integer, v, 0, displayLabel()).toInt();
}

qlonglong Field::asLargeInt() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    return convertValue(FieldType::LargeInt, v, 0, displayLabel()).toLongLong();
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull()) return 0.0;
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        // Day number counted from 30/12/1899, as the classic date arithmetic does.
        const QDateTime dt = asDateTime();
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        // Milliseconds divided by those of a day: 31/12/1899 at 12:00 gives 1.5.
        return static_cast<double>(base.msecsTo(dt)) / 86400000.0;
    }
    return convertValue(FieldType::Float, v, 0, displayLabel()).toDouble();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull()) return QDateTime();
    // A time alone is laid on 30/12/1899, the zero day that asFloat counts from.
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    return convertValue(FieldType::DateTime, v, 0, displayLabel()).toDateTime();
}

QTime Field::asTime() const {
    const QVariant v = value();
    if (v.isNull()) return QTime();
    return convertValue(FieldType::Time, v, 0, displayLabel()).toTime();
}

// Null reads as false here; isNull tells it from a stored false.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.isNull()) return false;
    return convertValue(FieldType::Boolean, v, 0, displayLabel()).toBool();
}

// Bytes come back as stored, any other type as its text in UTF-8, and null as an empty array.
QByteArray Field::asBytes() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

// The value before the current edit. A new record has none, so an insert gives null; an edit reads
// the stored row, which stays untouched until the post; in other states it is simply the current
// value.
QVariant Field::oldValue() const {
    if (!dataSet_ || slot_ < 0) return QVariant();
    const State st = dataSet_->state();
    if (st == State::Insert) return QVariant();
    if (st == State::Edit && dataSet_->editOriginal_) return dataSet_->editOriginal_->values.value(slot_);
    return value();
}

// Text for showing (display) or for typing over (not display). Null gives an empty text for every
// type, also for booleans and numbers.
QString Field::defaultText(bool display) const {
    const QVariant v = value();
    if (v.isNull()) return QString();
    const QString &fmt = display ? displayFormat_ : editFormat_;
    switch (type_) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            if (!fmt.isEmpty()) return sys::formatFloat(fmt, v.toDouble());
            return QString::number(v.toLongLong());
        case FieldType::Float:
        case FieldType::BCD:
            if (!fmt.isEmpty()) return sys::formatFloat(fmt, v.toDouble());
            return numberText(v.toDouble());
        case FieldType::Currency:
            if (!fmt.isEmpty()) return sys::formatFloat(fmt, v.toDouble());
            // Without a format of its own, money is grouped in thousands for display and plain for
            // editing; two decimals in both.
            return sys::formatFloat(display ? "#,##0.00" : "0.00", v.toDouble());
        case FieldType::Date:
            // For dates and times a custom format is used for display alone; the text to edit
            // keeps a fixed form.
            return formatDateTime(display && !fmt.isEmpty() ? fmt : QStringLiteral("dd/mm/yyyy"),
                                  QDateTime(v.toDate(), QTime(0, 0)));
        case FieldType::Time:
            return formatDateTime(display && !fmt.isEmpty() ? fmt : QStringLiteral("hh:nn:ss"),
                                  QDateTime(QDate(1899, 12, 30), v.toTime()));
        case FieldType::DateTime:
            return formatDateTime(display && !fmt.isEmpty() ? fmt : QStringLiteral("c"), v.toDateTime());
        case FieldType::Boolean: {
            // Two texts split by a semicolon, the one for true first: "Sí;No" shows Sí for true
            // and No for false. A missing part shows as empty.
            const QStringList parts = displayValues_.split(';');
            if (v.toBool()) return parts.value(0);
            return parts.value(1);
        }
        case FieldType::Blob:
            if (display) return QStringLiteral("(BLOB)");
            return QString::fromLatin1(v.toByteArray());
        case FieldType::String:
        case FieldType::Memo:
            return v.toString();
    }
    return v.toString();
}

// A handler replaces the default text entirely: if it leaves the string alone, the field shows
// empty.
QString Field::displayText() const {
    if (onGetText) {
        QString t;
        onGetText(const_cast<Field &>(*this), t, true);
        return t;
    }
    return defaultText(true);
}

QString Field::text() const {
    if (onGetText) {
        QString t;
        onGetText(const_cast<Field &>(*this), t, false);
        return t;
    }
    return defaultText(false);
}

// With onSetText the handler is in charge: nothing is stored unless it sets the value itself.
void Field::setText(const QString &s) {
    if (onSetText) {
        onSetText(*this, s);
        return;
    }
    setAsString(s);
}

// ================================================================ DataSet

// Makes a row the record that fields read, with a temporary state; undone on
// leaving the scope, also by an exception.
struct DataSet::RowGuard {
    DataSet &ds;
    State oldState;
    Row *oldTemp;
    // The state is written directly and not through setState, so no source hears of the temporary
    // one. Guards may nest, as when a calculation does a lookup that computes another row, because
    // each restores what it found.
    RowGuard(DataSet &d, State s, Row *r) : ds(d), oldState(d.state_), oldTemp(d.tempRow_) {
        d.state_ = s;
        d.tempRow_ = r;
    }
    ~RowGuard() {
        ds.state_ = oldState;
        ds.tempRow_ = oldTemp;
    }
};

DataSet::DataSet() = default;

DataSet::~DataSet() {
    // Sources stop pointing here; no events from a dying dataset.
    for (DataSource *s : std::vector<DataSource *>(sources_)) s->dataSetDestroyed();
    discardRows();
}

void DataSet::checkActive() const {
    if (!active()) throw Error(QString("%1El conjunto de datos está cerrado").arg(label(name_)));
}

void DataSet::checkInactive() const {
    if (active())
        throw Error(
            QString("%1No se puede realizar esta operación con el conjunto de datos abierto").arg(label(name_)));
}

void DataSet::checkCanEdit() const {
    if (!canModify())
        throw Error(QString("%1No se puede modificar un conjunto de datos de sólo lectura").arg(label(name_)));
}

// Inserting and deleting here ask for the same right as editing.
void DataSet::checkCanInsert() const { checkCanEdit(); }
void DataSet::checkCanDelete() const { checkCanEdit(); }

// Works on a closed dataset alone, since slots are numbered at the open and rows are sized by
// them. Names must differ by more than their case. The dataset owns the field; the pointer lasts
// until clearFields or the end of the dataset.
Field *DataSet::addField(const QString &name, FieldType type, FieldKind kind, int size) {
    checkInactive();
    if (findField(name)) throw Error(QString("%1El campo '%2' ya existe").arg(label(name_), name));
    auto f = std::make_unique<Field>(this, name, type, kind, size);
    Field *p = f.get();
    owned_.push_back(std::move(f));
    fieldList_.push_back(p);
    return p;
}

// Destroys the fields, so pointers got from addField or findField are dead after this.
void DataSet::clearFields() {
    checkInactive();
    fieldList_.clear();
    owned_.clear();
}

Field *DataSet::findField(const QString &name) const {
    // Code names its fields as they are spelt: that match first, without a copy
    // of the name, for the walks that read a few fields on each of many rows.
    for (Field *f : fieldList_)
        if (f->fieldName() == name) return f;
    // Second try, without case or outer blanks: " nombre " finds NOMBRE. An exact match later in
    // the list still wins over an inexact one before it. Null when neither try finds the field.
    const QString n = name.trimmed();
    for (Field *f : fieldList_)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name) const {
    Field *f = findField(name);
    if (!f) throw Error(QString("%1Campo '%2' no encontrado").arg(label(name_), name));
    return *f;
}

// One unknown name raises for the whole list; an empty string gives an empty list, which the
// searches take as nothing to look for.
QList<Field *> DataSet::getFieldList(const QString &names) const {
    QList<Field *> out;
    for (const QString &n : splitNames(names)) out << &fieldByName(n);
    return out;
}

// A source attached twice is kept once, so it does not get an event twice. The dataset does not
// own it.
void DataSet::attachSource(DataSource *s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void DataSet::detachSource(DataSource *s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void DataSet::dataEvent(DataEvent ev, Field *field, int info) {
    // Events are dropped while the controls are disabled, not queued, and that goes for
    // UpdateRecord and CheckBrowseMode too; enableControls makes up for them with a summary.
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    // A copy: handlers may attach or detach sources meanwhile.
    const std::vector<DataSource *> copy = sources_;
    for (DataSource *s : copy) {
        // An earlier handler may have detached this source, perhaps because it was being
        // destroyed, so it is called only if it is still in the live list.
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) continue;
        s->notify(ev, field, info);
    }
}

void DataSet::setState(State s) {
    if (state_ == s) return;
    state_ = s;
    // The conflict marks belong to the edit in progress and end with it. They must survive while
    // the state stays in Edit, since the next post looks at deletedByAnother_.
    if (s != State::Edit && s != State::Insert) changedByAnother_ = deletedByAnother_ = false;
    dataEvent(DataEvent::UpdateState);
}

// Calls nest: the first one remembers the state, and the events resume with the last matching
// enableControls. Two disables and one enable still leave the dataset silent.
void DataSet::disableControls() {
    if (disableCount_++ == 0) {
        disableState_ = state_;
        pendingChange_ = false;
    }
}

void DataSet::enableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    // One notification for everything that happened meanwhile.
    if (disableState_ != state_) dataEvent(DataEvent::UpdateState);
    // A dataset that was closed at either end of the silence gets just the state event; one open
    // at both ends gets a full refresh.
    if (disableState_ != State::Inactive && state_ != State::Inactive) dataEvent(DataEvent::DataSetChange);
    pendingChange_ = false;
}

Row *DataSet::activeRow() const {
    // The temporary row of a RowGuard goes first, whatever the state. CalcFields and Filter fall
    // to the null below if no row was given with them.
    if (tempRow_) return tempRow_;
    switch (state_) {
        case State::Edit:
        case State::Insert:
            return edit_.get();
        case State::SetKey:
            return keyRow_.get();
        case State::Browse:
            return currentRow();
        default:
            return nullptr;
    }
}

// The row under the cursor in view_. During an insert this is the new row itself, but during an
// edit it is the stored row and not the copy being edited. Null when the cursor stands nowhere.
Row *DataSet::currentRow() const {
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return nullptr;
    return view_[static_cast<size_t>(cur_)].get();
}

// Needs the slot count that bindFields leaves; a row made before the fields are bound would have
// the wrong size.
RowPtr DataSet::makeEmptyRow() {
    auto r = std::make_shared<Row>();
    r->id = newRowId();
    r->values.resize(slotCount_);
    return r;
}

// Joins the fields to the columns that internalOpen left in defs_. It settles which fields exist,
// matches the data fields to columns by name without case, and numbers the slots last, when the
// list is final.
void DataSet::bindFields() {
    bool declared = !fieldList_.empty();
    // When fields follow the source, only data fields count as declared: a list of calculated
    // fields alone still gets the columns. Otherwise any declared field keeps the columns from
    // getting fields of their own.
    if (fieldsFollowSource()) {
        declared = false;
        for (Field *f : fieldList_)
            if (f->kind_ == FieldKind::Data) declared = true;
    }
    if (declared && fieldsFollowSource()) {
        // The fields follow the statement opened: declared ones that it lacks
        // stand aside until the close, and its other columns get fields of
        // their own, after the declared data fields.
        detached_.clear();
        std::vector<Field *> kept;
        for (int i = 0; i < static_cast<int>(fieldList_.size()); ++i) {
            Field *f = fieldList_[static_cast<size_t>(i)];
            // Calculated and lookup fields have no column to miss, so they are kept.
            bool found = f->kind_ != FieldKind::Data;
            for (int k = 0; !found && k < defs_.size(); ++k)
                found = defs_[k].name.compare(f->name_, Qt::CaseInsensitive) == 0;
            if (found)
                kept.push_back(f);
            else
                detached_.push_back({f, i});
        }
        // Place just after the last data field kept. With A and B as data, C calculated and a
        // statement that also brings X, this is 2 and the list becomes A, B, X, C. The increment
        // at the insertion keeps several new columns in the statement's order.
        size_t after = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i]->kind_ == FieldKind::Data) after = i + 1;
        for (const FieldDef &d : defs_) {
            bool found = false;
            for (Field *f : kept)
                if (f->kind_ == FieldKind::Data && f->name_.compare(d.name, Qt::CaseInsensitive) == 0) found = true;
            if (found) continue;
            auto f = std::make_unique<Field>(this, d.name, d.type, FieldKind::Data, d.size);
            // Marks the field as made by this open, which is how unbindFields knows to destroy it
            // at the close.
            f->persistent_ = false;
            f->scale_ = d.scale;
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(after++), f.get());
            owned_.push_back(std::move(f));
        }
        fieldList_ = kept;
    } else if (!declared) {
        // No data field declared: the source's columns first, then the calculated ones.
        std::vector<Field *> calc = fieldList_;
        fieldList_.clear();
        for (const FieldDef &d : defs_) {
            auto f = std::make_unique<Field>(this, d.name, d.type, FieldKind::Data, d.size);
            f->persistent_ = false;
            f->scale_ = d.scale;
            fieldList_.push_back(f.get());
            owned_.push_back(std::move(f));
        }
        fieldList_.insert(fieldList_.end(), calc.begin(), calc.end());
    }
    for (Field *f : fieldList_) {
        f->defIndex_ = -1;
        if (f->kind_ != FieldKind::Data) continue;
        int idx = -1;
        for (int i = 0; i < defs_.size(); ++i)
            if (defs_[i].name.compare(f->name_, Qt::CaseInsensitive) == 0) {
                idx = i;
                break;
            }
        // A declared field without a column fails the open here, and open() then undoes what was
        // done. When fields follow the source, the missing ones were already put aside above.
        if (idx < 0) throw Error(QString("%1Campo '%2' no encontrado").arg(label(name_), f->name_));
        f->defIndex_ = idx;
        const FieldDef &d = defs_[idx];
        // What the declaration left empty or zero comes from the column; declared values win.
        if (f->origin_.isEmpty()) f->origin_ = d.origin;
        if (f->size_ == 0) f->size_ = d.size;
        if (f->scale_ == 0) f->scale_ = d.scale;
    }
    // Slots are dense and follow the field order, calculated fields included. A row's values are
    // read by these numbers, so they must not change while rows are in memory.
    slotCount_ = 0;
    for (Field *f : fieldList_) f->slot_ = slotCount_++;
}

// Undoes bindFields. The fields put aside return by their old index, in rising order: from A, B, C
// with B aside, A and C are left and B goes back in at 1.
void DataSet::unbindFields() {
    // Fields that the open made go with the close; declared ones stay.
    std::vector<Field *> keep;
    for (Field *f : fieldList_) {
        f->slot_ = -1;
        if (f->persistent_) keep.push_back(f);
    }
    // The declared fields that the statement lacked come back to their places.
    for (const auto &[f, at] : detached_)
        keep.insert(keep.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(keep.size())), f);
    detached_.clear();
    fieldList_ = keep;
    // Last, because the loop above still reads these fields. Pointers to fields that the open made
    // are dead from here on.
    owned_.erase(
        std::remove_if(owned_.begin(), owned_.end(), [](const std::unique_ptr<Field> &f) { return !f->persistent_; }),
        owned_.end());
}

// Leaves the dataset without rows or edit and with both ends reached, as an empty one. It notifies
// nobody; the caller sets the state.
void DataSet::clearRows() {
    discardRows();
    edit_.reset();
    editOriginal_.reset();
    insertPrevious_.reset();
    keyRow_.reset();
    cur_ = -1;
    eof_ = bof_ = true;
    modified_ = false;
}

void DataSet::discardRows() {
    // A large set is freed apart: nothing here points at its rows any more.
    disposeRows(std::move(view_));
    disposeRows(std::move(store_));
    // Cleared again so that both lists are certainly empty after being moved from.
    view_.clear();
    store_.clear();
    // Counts the times the rows were replaced as a whole, so that a position kept from before can
    // be known as stale.
    ++rowsGeneration_;
}

// Converts one record of the source to a row without touching the dataset's lists; the id and the
// filter come later, in storeFetched. A column the record lacks reads as null, and calculated
// slots stay null until they are first read.
RowPtr DataSet::makeFetchedRow(const QVector<QVariant> &columns) const {
    auto r = std::make_shared<Row>();
    // The values are gathered on the stack, for up to 64 fields, and given to the row in one go.
    QVarLengthArray<QVariant, 64> values(slotCount_);
    for (Field *f : fieldList_) {
        if (f->kind_ != FieldKind::Data || f->defIndex_ < 0) continue;
        values[f->slot_] = convertValue(f->type_, columns.value(f->defIndex_), f->scale_, f->name_);
    }
    r->values.assign(values.constData(), int(values.size()));
    return r;
}

void DataSet::appendFetched(const QVector<QVariant> &columns) { storeFetched(makeFetchedRow(columns)); }

// store_ takes the row in any case, view_ only if it passes the filter, so switching the filter
// later needs no new fetch.
void DataSet::storeFetched(RowPtr r) {
    r->id = newRowId();
    store_.push_back(r);
    if (!filtered_ || passesFilter(*r)) view_.push_back(std::move(r));
}

void DataSet::appendMadeRows(std::vector<RowPtr> &rows) {
    // Room for all of them at once, still growing as the rows one by one do.
    const auto room = [n = rows.size()](std::vector<RowPtr> &v) {
        // At least doubles the room: with 1000 rows in a full vector and 10 more to come it
        // reserves 2000, not 1010, or every small batch would copy the whole vector again.
        if (v.capacity() < v.size() + n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
    };
    room(store_);
    // With a filter the number of rows that will pass is unknown, so view_ grows as they come.
    if (!filtered_) room(view_);
    for (RowPtr &r : rows) storeFetched(std::move(r));
    rows.clear();
}

// Fetches until view_ holds the row at index, and returns false if the rows end before it. Rows
// that the filter rejects do not count, so a strict filter may take many chunks for one row.
bool DataSet::ensureRow(int index) {
    if (index < 0) return false;
    if (unidirectional_ && cur_ > 0 && index >= static_cast<int>(view_.size()) && !allFetched()) {
        // Forward-only: what lies behind the cursor is not kept.
        const int drop = cur_;
        view_.erase(view_.begin(), view_.begin() + drop);
        store_.erase(store_.begin(), store_.begin() + std::min<int>(drop, static_cast<int>(store_.size())));
        cur_ -= drop;
        index -= drop;
        if (index < static_cast<int>(view_.size())) return true;
        bool more = true;
        while (index >= static_cast<int>(view_.size()) && !allFetched() && more) more = fetchMore(chunkSize_);
        if (index < static_cast<int>(view_.size())) {
            // The caller adds the distance to cur_, which moved with the drop.
            return true;
        }
        return false;
    }
    while (index >= static_cast<int>(view_.size()) && !allFetched()) {
        // A fetch that brings nothing ends the loop even if the source has not declared its end,
        // or this would never stop.
        if (!fetchMore(chunkSize_)) break;
    }
    return index < static_cast<int>(view_.size());
}

// Fetches for about ms milliseconds and returns true when nothing is left to bring. A closed
// dataset also gives true, so a caller that repeats until true comes to an end.
bool DataSet::fetchFor(int ms) {
    if (!active()) return true;
    QElapsedTimer clock;
    clock.start();
    while (!allFetched()) {
        // A source that gives nothing more has no more to give.
        if (!fetchMore(chunkSize_)) return true;
        // Looked at after each chunk: at least one is fetched even with 0 ms, and a slow chunk can
        // overrun the limit.
        if (clock.elapsed() >= ms) break;
    }
    return allFetched();
}

void DataSet::fetchAll() {
    while (!allFetched()) {
        // Chunks of at least 1000 rows, since the whole set is wanted and small ones would only
        // add trips.
        if (!fetchMore(std::max(chunkSize_, 1000))) break;
    }
}

bool DataSet::passesFilter(Row &row) {
    if (!onFilterRecord) return true;
    // The handler reads the row under test through the ordinary fields, wherever the cursor is.
    RowGuard g(*this, State::Filter, &row);
    // A row is accepted unless a handler says otherwise.
    bool accept = true;
    onFilterRecord.callWhile([&accept] { return accept; }, *this, accept);
    return accept;
}

// Filters the rows already in memory, in their stored order, and fetches none. The cursor is not
// adjusted: the caller must set it before anything reads the current row.
void DataSet::rebuildView() {
    view_.clear();
    ++rowsGeneration_;
    for (const RowPtr &r : store_)
        if (!filtered_ || passesFilter(*r)) view_.push_back(r);
}

QVariant DataSet::readField(Row &row, Field &f) {
    if (f.slot_ < 0 || f.slot_ >= row.values.size()) return QVariant();
    // Calculated fields are computed on their first read after the row was invalidated. During a
    // calculation this is skipped, and such a field gives what has been written to it so far,
    // which avoids endless recursion.
    if (f.kind_ != FieldKind::Data && !row.calcValid && state_ != State::CalcFields) computeCalcFields(row);
    return row.values.value(f.slot_);
}

void DataSet::computeCalcFields(Row &row) {
    row.calcValid = true;  // first: handlers read fields of this same row
    bool any = false;
    for (Field *f : fieldList_)
        if (f->kind_ != FieldKind::Data) {
            any = true;
            break;
        }
    if (!any && !onCalcFields) return;
    RowGuard g(*this, State::CalcFields, &row);
    // Old results go first, so that a field the handler does not set ends as null and not with a
    // stale value.
    for (Field *f : fieldList_)
        if (f->kind_ != FieldKind::Data) row.values.set(f->slot_, QVariant());
    // Lookups first, so that the calculation can use them.
    for (Field *f : fieldList_) {
        if (f->kind_ != FieldKind::Lookup || !f->lookupDataSet || !f->lookupDataSet->active()) continue;
        QVariantList keys;
        bool anyNull = false;
        for (const QString &k : splitNames(f->keyFields)) {
            QVariant kv = fieldByName(k).value();
            anyNull = anyNull || kv.isNull();
            keys << kv;
        }
        // A key with a null part points to no row: the lookup field stays null and no search is
        // made.
        if (anyNull || keys.isEmpty()) continue;
        // One key travels bare and several as a list, the forms that lookup expects.
        QVariant res = f->lookupDataSet->lookup(f->lookupKeyFields, keys.size() == 1 ? keys.front() : QVariant(keys),
                                                f->lookupResultField);
        row.values.set(f->slot_, convertValue(f->type_, res, f->scale_, f->name_));
    }
    // Still under the guard, so the handler writes its results into this row.
    fire(onCalcFields);
}

void DataSet::invalidateCurrentCalc() {
    if (Row *r = currentRow()) r->calcValid = false;
}

// Follows a value written by setValue. The calculated fields are brought up to date before the
// event goes out, so that whoever reads them in answer to it sees the new results. Only a data
// field marks the record as modified.
void DataSet::fieldChanged(Field &f) {
    if (f.kind_ == FieldKind::Data) {
        modified_ = true;
        if (autoCalcFields_ && edit_) {
            edit_->calcValid = false;
            computeCalcFields(*edit_);
        }
    }
    dataEvent(DataEvent::FieldChange, &f);
    f.onChange(f);
}

// Closes an operation that changed the rows: brings the cursor back within view_, has the current
// row's calculated fields computed anew and tells the sources to read again. While there are rows,
// eof_ and bof_ stay as the caller set them.
void DataSet::resync() {
    if (view_.empty()) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else {
        cur_ = std::clamp(cur_, 0, static_cast<int>(view_.size()) - 1);
        if (Row *r = currentRow()) r->calcValid = false;
    }
    dataEvent(DataEvent::DataSetChange);
}

// Compares the row objects themselves, not their contents; -1 when the row is not in view, for
// example because the filter hides it.
int DataSet::indexOfRow(const Row *r) const {
    for (size_t i = 0; i < view_.size(); ++i)
        if (view_[i].get() == r) return static_cast<int>(i);
    return -1;
}

int DataSet::storeIndexOf(const Row *r) const {
    for (size_t i = 0; i < store_.size(); ++i)
        if (store_[i].get() == r) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- open, close

void DataSet::open() {
    if (active()) return;
    fire(beforeOpen);
    if (active()) return;  // the handler opened it
    try {
        // The order matters: internalOpen gives the columns, bindFields needs them to number the
        // slots, and the first row can be made only with the slots in place.
        clearRows();
        defs_.clear();
        internalOpen();
        bindFields();
        ensureRow(0);
    } catch (...) {
        try {
            internalClose();
        } catch (...) {
            // The open's own error is the one to raise; closing is best effort.
        }
        // The state was not set yet, so a failed open leaves a closed dataset and has announced no
        // state change.
        clearRows();
        unbindFields();
        throw;
    }
    // The cursor is in place before the state changes, because the sources told of it may read the
    // record at once.
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    modified_ = false;
    setState(State::Browse);
    fire(afterOpen);
    // Checked again because the afterOpen handler may have closed the dataset.
    if (active() && !view_.empty()) fire(afterScroll);
}

void DataSet::close() {
    if (!active()) return;
    fire(beforeClose);
    if (!active()) return;
    try {
        internalClose();
    } catch (...) {
        // The dataset ends closed even when the source fails to close; the error goes on to the
        // caller and afterClose does not run.
        clearRows();
        setState(State::Inactive);
        unbindFields();
        throw;
    }
    clearRows();
    setState(State::Inactive);
    // After the state change, so that the sources told of the close still find the fields that the
    // open made.
    unbindFields();
    fire(afterClose);
}

// Runs the source again and returns to the same position, not the same record: from position 7
// with 5 rows left the cursor goes to 4. Slots are kept and just the columns are matched anew, so
// field pointers stay good.
void DataSet::internalRefresh() {
    const int pos = cur_;
    internalClose();
    clearRows();
    defs_.clear();
    internalOpen();
    // Same fields, bound again to the (same) columns by name.
    for (Field *f : fieldList_) {
        if (f->kind_ != FieldKind::Data) continue;
        f->defIndex_ = -1;
        for (int i = 0; i < defs_.size(); ++i)
            if (defs_[i].name.compare(f->name_, Qt::CaseInsensitive) == 0) {
                f->defIndex_ = i;
                break;
            }
        if (f->defIndex_ < 0) throw Error(QString("%1Campo '%2' no encontrado").arg(label(name_), f->name_));
    }
    ensureRow(std::max(pos, 0));
    cur_ = view_.empty() ? -1 : std::min(std::max(pos, 0), static_cast<int>(view_.size()) - 1);
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
}

void DataSet::refresh() {
    checkActive();
    // A pending edit is posted or cancelled first, since the refresh throws the rows away.
    checkBrowseMode();
    fire(beforeRefresh);
    internalRefresh();
    if (!active()) return;
    resync();
    fire(afterRefresh);
}

// ---------------------------------------------------------------- navigation

bool DataSet::isEmpty() const { return !active() || view_.empty(); }

// Fetches every remaining row in order to count, which can be slow on a large set. A record still
// being inserted is in view_ but not yet stored, and is left out.
int DataSet::recordCount() {
    if (!active()) return 0;
    fetchAll();
    int n = static_cast<int>(view_.size());
    if (state_ == State::Insert) --n;
    return n;
}

// Counts from 1, with 0 for no record. In a forward-only dataset it counts from the oldest row
// still kept.
int DataSet::recNo() const {
    if (!active() || view_.empty() || cur_ < 0) return 0;
    return cur_ + 1;
}

// Numbers below 1 mean the first record, and one past the end stops at the last: from 3 of 5
// records, 10 asks for a move of 7 and ends on 5.
void DataSet::setRecNo(int n) {
    checkActive();
    if (n < 1) n = 1;
    moveBy(n - recNo());
}

void DataSet::first() {
    checkActive();
    if (unidirectional_ && cur_ > 0)
        throw Error(QString("%1Operación no permitida en un conjunto de datos unidireccional").arg(label(name_)));
    leaveRecord();
    fire(beforeScroll);
    ensureRow(0);
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    resync();
    fire(afterScroll);
}

void DataSet::last() {
    checkActive();
    leaveRecord();
    fire(beforeScroll);
    fetchAll();
    cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    resync();
    fire(afterScroll);
}

// Moves the cursor and returns the rows really moved, negative when going back. Reaching the last
// row does not set eof_; only a move beyond it does, so a loop that runs until eof_ still visits
// that row. The start and bof_ work alike.
int DataSet::moveBy(int distance) {
    checkActive();
    if (unidirectional_ && distance < 0)
        throw Error(QString("%1Operación no permitida en un conjunto de datos unidireccional").arg(label(name_)));
    leaveRecord();
    fire(beforeScroll);
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        if (distance > 0) {
            // ensureRow may drop rows behind a forward-only cursor (cur_ moves with them).
            if (ensureRow(cur_ + distance)) {
                moved = distance;
                cur_ += distance;
            } else {
                // From index 2 of 5 rows, a move of 10 ends on 4 and returns 2.
                const int lastIdx = static_cast<int>(view_.size()) - 1;
                moved = lastIdx - cur_;
                cur_ = lastIdx;
                eof_ = true;
            }
            if (moved > 0) bof_ = false;
        } else {
            const int target = cur_ + distance;
            if (target >= 0) {
                moved = distance;
                cur_ = target;
            } else {
                // From index 2, a move of -5 ends on 0 and returns -2.
                moved = -cur_;
                cur_ = 0;
                bof_ = true;
            }
            if (moved < 0) eof_ = false;
        }
        // A move that met the end at once changes no row, so the sources are not told, though
        // afterScroll still runs.
        if (moved != 0) {
            invalidateCurrentCalc();
            dataEvent(DataEvent::DataSetScroll, nullptr, moved);
        }
        fire(afterScroll);
    }
    return moved;
}

// Puts the cursor on a row found by a search. The caller has already left the record and knows
// that index is in view_. Both end marks go off, even on the first or last row.
void DataSet::scrollTo(int index) {
    fire(beforeScroll);
    cur_ = index;
    eof_ = bof_ = false;
    invalidateCurrentCalc();
    dataEvent(DataEvent::DataSetChange);
    fire(afterScroll);
}

// Lets fn read another row through the ordinary fields without moving the cursor or sending
// events. When the row does not exist, fn is not run.
void DataSet::readRow(int index, const std::function<void()> &fn) {
    checkActive();
    if (!ensureRow(index)) return;
    Row *r = view_[static_cast<size_t>(index)].get();
    // The row under edit is read from the edit's copy, since view_ holds its stored version.
    if (index == cur_ && isEditing() && edit_) r = edit_.get();
    RowGuard g(*this, state_, r);
    fn();
}

// ---------------------------------------------------------------- editing

void DataSet::leaveRecord() {
    checkBrowseMode();
    // A handler of the post or of the cancel that put a record into edit again
    // has it left once more: the cursor moves only from a record that is not
    // being edited, or the edit would be taken for the row moved to.
    if (isEditing()) checkBrowseMode();
    if (isEditing())
        throw Error(
            QString("%1El registro en edición no se puede dejar: se ha vuelto a editar al grabarlo").arg(label(name_)));
}

bool DataSet::editingCurrentRow() const {
    if (!isEditing()) return true;
    const Row *r = currentRow();
    // An insert has its new row in view_, while an edit has the stored one there, hence the two
    // comparisons.
    return r && (state_ == State::Insert ? r == edit_.get() : r == editOriginal_.get());
}

// Ends whatever is under way: a key search is dropped, a modified record is posted and an
// untouched one cancelled, so a new record nobody typed in simply disappears. An error in the post
// comes out here, and callers then do not go on.
void DataSet::checkBrowseMode() {
    checkActive();
    dataEvent(DataEvent::CheckBrowseMode);
    if (state_ == State::SetKey) {
        keyRow_.reset();
        setState(State::Browse);
        return;
    }
    if (isEditing()) {
        // Sources get to hand in their pending input before modified_ is read, as that may be what
        // sets it.
        updateRecord();
        if (modified_)
            post();
        else
            cancel();
    }
}

void DataSet::updateRecord() {
    if (!isEditing() && state_ != State::SetKey)
        throw Error(QString("%1El conjunto de datos no está en modo de edición o inserción").arg(label(name_)));
    dataEvent(DataEvent::UpdateRecord);
}

void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    if (state_ == State::SetKey) checkBrowseMode();
    // There is no record to edit in an empty dataset, so a new one is started.
    if (view_.empty()) {
        insert();
        return;
    }
    checkCanEdit();
    fire(beforeEdit);
    // The beforeEdit handler may have begun the edit itself, or closed or emptied the dataset.
    if (isEditing() || !active() || view_.empty()) return;
    // The original is the very row in view_, while the edit works on a copy: a cancel just drops
    // the copy.
    editOriginal_ = view_[static_cast<size_t>(cur_)];
    // A copy of the packed block: a field written in its own room (a mark set)
    // stays in place, and the post takes the block as it is.
    edit_ = std::make_shared<Row>(*editOriginal_);
    modified_ = false;
    setState(State::Edit);
    dataEvent(DataEvent::RecordChange);
    fire(afterEdit);
}

void DataSet::insert() { doInsert(false); }
void DataSet::append() { doInsert(true); }

// Puts a new row in view_ and edits it there; store_ gets it at the post.
void DataSet::doInsert(bool atEnd) {
    checkActive();
    checkBrowseMode();
    checkCanInsert();
    fire(beforeInsert);
    fire(beforeScroll);
    if (atEnd) fetchAll();
    if (isEditing()) leaveRecord();  // a handler started an edit meanwhile
    // The row a cancel goes back to; it is kept by pointer because its position shifts with the
    // insertion.
    insertPrevious_ = (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) ? view_[static_cast<size_t>(cur_)] : nullptr;
    // An insert goes before the current row, at 2 when the cursor is at 2; an append, or an insert
    // without a current row, goes to the end.
    const int pos = atEnd || cur_ < 0 ? static_cast<int>(view_.size()) : cur_;
    edit_ = makeEmptyRow();
    editOriginal_.reset();
    view_.insert(view_.begin() + pos, edit_);
    cur_ = pos;
    eof_ = bof_ = false;
    setState(State::Insert);
    try {
        // Defaults come first, so that the new-record handler can replace them.
        newRecordDefaults();
        doOnNewRecord();
    } catch (...) {
        // The new row goes away; back to the row that was current.
        const int idx = indexOfRow(edit_.get());
        if (idx >= 0) view_.erase(view_.begin() + idx);
        edit_.reset();
        cur_ = insertPrevious_ ? indexOfRow(insertPrevious_.get()) : -1;
        insertPrevious_.reset();
        modified_ = false;
        setState(State::Browse);
        if (!view_.empty() && cur_ < 0) cur_ = 0;
        eof_ = bof_ = view_.empty();
        resync();
        throw;
    }
    // Defaults and the handler's values do not count as changes: a record left right after this is
    // cancelled, not stored.
    modified_ = false;
    if (edit_) edit_->calcValid = false;
    dataEvent(DataEvent::DataSetChange);
    fire(afterInsert);
    fire(afterScroll);
}

// Stores the record under edit. On an error the edit stays open with its values, so that the user
// can correct it and post again; a conflict with another user is raised once the post itself is
// over.
void DataSet::post() {
    checkActive();
    if (state_ == State::SetKey) {
        checkBrowseMode();
        return;
    }
    // A post called by a handler of this same post does nothing.
    if (!isEditing() || inPost_) return;
    bool changed = false, deleted = false;
    // Lowers the flag on every way out, exceptions included, or later posts would be ignored.
    struct PostFlag {
        bool &f;
        explicit PostFlag(bool &b) : f(b) { f = true; }
        ~PostFlag() { f = false; }
    };
    {
        PostFlag flag(inPost_);
        updateRecord();
        dataEvent(DataEvent::CheckBrowseMode);
        doBeforePost();
        if (!isEditing()) return;  // the handler cancelled the record
        // After the beforePost handlers, which may still fill in a required field. A read-only one
        // is exempt, as the user could not fill it.
        for (Field *f : fieldList_) {
            if (f->kind_ == FieldKind::Data && f->required_ && !f->readOnly_ && f->isNull())
                throw Error(QString("El campo '%1' debe tener un valor").arg(f->displayLabel()));
        }
        const bool inserting = state_ == State::Insert;
        // A record another user deleted is stored anew when the dataset brings such records back.
        const bool restoring = !inserting && deletedByAnother_ && restoresDeleted_;
        try {
            // A null original has the record stored as a new one.
            internalPost(*edit_, inserting || restoring ? nullptr : editOriginal_.get());
        } catch (const RecordDeletedError &) {
            changed = deleted = true;
        } catch (const RecordChangedError &) {
            changed = true;
        }
        if (changed) {
            // handled below, once the post is over
        } else if (inserting) {
            // Stored before the row that follows it on screen.
            int sidx = static_cast<int>(store_.size());
            // With A, B, C stored and N inserted before B, the next row in view is B, at 1 in
            // store_, so N goes in at 1. Without a stored row after it, N goes to the end.
            for (size_t i = static_cast<size_t>(cur_) + 1; i < view_.size(); ++i) {
                int s = storeIndexOf(view_[i].get());
                if (s >= 0) {
                    sidx = s;
                    break;
                }
            }
            edit_->values.pack();
            store_.insert(store_.begin() + sidx, edit_);
            edit_->calcValid = false;
        } else if (editOriginal_) {
            // The edit's values are not read again: the stored row takes them.
            editOriginal_->values = std::move(edit_->values);
            editOriginal_->values.pack();
            // The stored row object stays and just its values change, so its id and the bookmarks
            // to it remain good.
            editOriginal_->calcValid = false;
        }
        if (!changed) {
            edit_.reset();
            editOriginal_.reset();
            insertPrevious_.reset();
            modified_ = false;
            setState(State::Browse);
            eof_ = bof_ = false;
        }
    }
    if (changed) {
        changedByAnother_ = true;
        if (deleted) {
            // Nothing to follow: the edit stays over the row as it was read.
            deletedByAnother_ = true;
            throw RecordDeletedError();
        }
        // Brings in what the other user stored, so that another post starts from the row as it is
        // now.
        followStoredRow();
        throw RecordChangedError();
    }
    // Out of the flag's scope, so an afterPost handler may edit and post again.
    resync();
    doAfterPost();
}

// Stricter than modified_, which is set by any write: typing 5 over a 5 gives false here. In an
// insert there is nothing to compare with, and modified_ decides.
bool DataSet::valuesChanged() const {
    if (!modified_) return false;
    if (state_ != State::Edit || !editOriginal_ || !edit_) return modified_;
    for (const Field *f : fieldList_)
        if (f->kind_ == FieldKind::Data &&
            !sameValue(editOriginal_->values.value(f->slot_), edit_->values.value(f->slot_)))
            return true;
    return false;
}

// The stored values in slot order, for handing to resumeEdit later; empty outside an edit.
QVector<QVariant> DataSet::editOriginalValues() const {
    if (state_ != State::Edit || !editOriginal_) return {};
    return editOriginal_->values.toVector();
}

// Takes up an edit again whose new values are already in the current row. Those become the edit
// and the given values the row beneath: a row with 7 and an original of 5 becomes an edit of 7
// over 5. Returns false without a change unless browsing on a row. No edit handlers run.
bool DataSet::resumeEdit(const QVector<QVariant> &original) {
    if (state_ != State::Browse || original.isEmpty() || cur_ < 0 || cur_ >= static_cast<int>(view_.size()))
        return false;
    editOriginal_ = view_[static_cast<size_t>(cur_)];
    // Copied before the original's values are put back over the row, or the edit would lose its
    // own.
    edit_ = editCopy(*editOriginal_);
    editOriginal_->values.assign(original);
    editOriginal_->calcValid = false;
    edit_->calcValid = false;
    modified_ = true;
    setState(State::Edit);
    dataEvent(DataEvent::RecordChange);
    return true;
}

// After a conflict: the stored row as another user left it, under the edit's own changes.
void DataSet::followStoredRow() {
    if (!edit_ || !editOriginal_) return;
    // A copy, so that a failed reread leaves the original intact.
    Row now = *editOriginal_;
    try {
        if (!rereadRow(now)) return;  // gone: the edit stays over the row it was read from
    } catch (const std::exception &) {
        return;  // what the user learns is the conflict; the edit is kept either way
    }
    for (Field *f : fieldList_) {
        if (f->kind_ != FieldKind::Data || f->slot() < 0) continue;
        const int i = f->slot();
        // A field the edit left alone takes the new stored value; one it changed keeps its own.
        // Read as price 10 and note "a", edited to note "b" and stored since with price 12, the
        // edit ends with price 12 and note "b". If both changed a field, the edit's value stays.
        if (sameValue(edit_->values.value(i), editOriginal_->values.value(i)))
            edit_->values.set(i, now.values.value(i));
    }
    // The base of the edit is now the row as the other user left it.
    editOriginal_->values = now.values;
    editOriginal_->calcValid = false;
    edit_->calcValid = false;
    dataEvent(DataEvent::RecordChange);
}

// After a delete that met a change: the row as another user left it, so that
// what the user sees (and the rules see) is what stopped the delete.
void DataSet::rereadAfterConflict(Row &row) {
    Row now = row;
    try {
        if (!rereadRow(now)) return;
    } catch (const std::exception &) {
        return;  // what the user learns is the conflict
    }
    row.values = now.values;
    row.calcValid = false;
    dataEvent(DataEvent::RecordChange);
}

void DataSet::cancel() {
    checkActive();
    if (state_ == State::SetKey) {
        keyRow_.reset();
        setState(State::Browse);
        return;
    }
    if (!isEditing()) return;
    fire(beforeCancel);
    if (!isEditing()) return;
    if (state_ == State::Insert) {
        // The new row is in view_ alone, so taking it out there undoes the insert. The cursor
        // returns to the row it came from or, if that is not in view, to the nearest position.
        const int idx = indexOfRow(edit_.get());
        if (idx >= 0) view_.erase(view_.begin() + idx);
        cur_ = insertPrevious_ ? indexOfRow(insertPrevious_.get()) : -1;
        if (cur_ < 0) cur_ = std::min(idx, static_cast<int>(view_.size()) - 1);
    }
    edit_.reset();
    editOriginal_.reset();
    insertPrevious_.reset();
    modified_ = false;
    setState(State::Browse);
    // The cursor stands on a row again, so neither end is marked unless no rows are left.
    eof_ = bof_ = view_.empty();
    resync();
    fire(afterCancel);
}

// Deletes the current record from the source first and from memory after, so a refused delete
// leaves the rows in place.
void DataSet::remove() {
    checkActive();
    // A record not yet stored has nothing to delete, so it is just cancelled.
    if (state_ == State::Insert || state_ == State::SetKey) {
        cancel();
        return;
    }
    if (view_.empty())
        throw Error(QString("%1No se puede realizar esta operación en un conjunto de datos vacío").arg(label(name_)));
    dataEvent(DataEvent::CheckBrowseMode);
    checkCanDelete();
    fire(beforeDelete);
    if (view_.empty() || state_ == State::Inactive) return;
    if (state_ == State::Insert) {  // the handler inserted: nothing to delete
        return;
    }
    fire(beforeScroll);
    // Holds the row itself, because its position is looked up again after the source has deleted
    // it.
    RowPtr row = view_[static_cast<size_t>(cur_)];
    try {
        internalDelete(*row);
    } catch (const RecordChangedError &) {
        rereadAfterConflict(*row);
        throw;
    }
    const int idx = indexOfRow(row.get());
    if (idx >= 0) view_.erase(view_.begin() + idx);
    const int sidx = storeIndexOf(row.get());
    if (sidx >= 0) store_.erase(store_.begin() + sidx);
    edit_.reset();
    editOriginal_.reset();
    modified_ = false;
    // The cursor keeps its position and so lands on the next row: deleting B of A, B, C shows C.
    // Deleting C first tries to fetch another row and, if there is none, steps back to B.
    if (idx >= 0) cur_ = idx;
    ensureRow(cur_);
    if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
    setState(State::Browse);
    eof_ = bof_ = view_.empty();
    resync();
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::setKey() {
    checkActive();
    checkBrowseMode();
    // Until gotoKey or a cancel, values set on fields go into this empty row and not into a
    // record.
    keyRow_ = makeEmptyRow();
    setState(State::SetKey);
}

bool DataSet::gotoKey() {
    if (state_ != State::SetKey)
        throw Error(QString("%1El conjunto de datos no está en modo de búsqueda").arg(label(name_)));
    QList<Field *> keys;
    QVariantList vals;
    for (Field *f : fieldList_) {
        if (f->kind_ != FieldKind::Data) continue;
        const QVariant v = keyRow_->values.value(f->slot_);
        // Fields left null take no part in the search, so a null cannot be searched for this way.
        if (v.isNull()) continue;
        keys << f;
        vals << v;
    }
    // Back to browsing before the search, whatever its outcome; without a match the cursor has not
    // moved.
    keyRow_.reset();
    setState(State::Browse);
    if (keys.isEmpty()) return false;
    for (int i = 0; ensureRow(i); ++i) {
        if (matches(*view_[static_cast<size_t>(i)], keys, vals, {})) {
            scrollTo(i);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- search

bool DataSet::matches(Row &row, const QList<Field *> &keys, const QVariantList &vals, LocateOptions o) {
    for (int i = 0; i < keys.size(); ++i) {
        Field *f = keys[i];
        const QVariant fv = readField(row, *f);
        const QVariant kv = vals.value(i);
        // A null key matches a null field and nothing else.
        if (kv.isNull() || !kv.isValid()) {
            if (!fv.isNull()) return false;
            continue;
        }
        if (fv.isNull()) return false;
        const FieldType t = f->dataType();
        if (isTextType(t) || o.partialKey || o.caseInsensitive) {
            if (!isTextType(t) && !o.partialKey && !o.caseInsensitive) return false;
            QString fs = isTextType(t) ? fv.toString() : f->defaultText(false);
            if (!isTextType(t)) {
                // Non-text fields compare by value even with text options.
                QVariant cv;
                try {
                    cv = convertValue(t, kv, f->scale(), f->fieldName());
                } catch (const Error &) {
                    // A key that cannot be a value of this type matches no row; it is not an error
                    // of the search.
                    return false;
                }
                if (isNumericType(t)) {
                    // The allowance is one part in 10^9 of the field's value, and never under
                    // 1e-9: for 1000.0 it is 0.000001. It absorbs the rounding of decimals held as
                    // doubles.
                    if (std::fabs(cv.toDouble() - fv.toDouble()) > 1e-9 * std::max(1.0, std::fabs(fv.toDouble())))
                        return false;
                } else if (cv != fv)
                    return false;
                continue;
            }
            const QString ks = kv.toString();
            const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With partialKey "Gar" finds "García"; otherwise the whole text must be equal.
            if (o.partialKey ? !fs.startsWith(ks, cs) : fs.compare(ks, cs) != 0) return false;
            continue;
        }
        QVariant cv;
        try {
            cv = convertValue(t, kv, f->scale(), f->fieldName());
        } catch (const Error &) {
            return false;
        }
        if (isNumericType(t)) {
            const double a = fv.toDouble(), b = cv.toDouble();
            if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(a))) return false;
        } else if (cv != fv) {
            return false;
        }
    }
    return true;
}

// For one field the value may come bare or as a list of one. For several it must be a list of the
// same length, or an Error is raised.
QVariantList DataSet::locateValues(const QList<Field *> &keys, const QVariant &keyValues) const {
    if (keys.size() == 1) {
        if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1)
            return {keyValues.toList().front()};
        return {keyValues};
    }
    QVariantList vals = keyValues.toList();
    if (vals.size() != keys.size())
        throw Error(QString("%1Locate: %2 campos y %3 valores").arg(label(name_)).arg(keys.size()).arg(vals.size()));
    return vals;
}

// Searches from the first row held and fetches as it goes, so a miss brings in the whole dataset.
// On a miss the cursor stays, although a pending edit has been posted or cancelled by then.
bool DataSet::locate(const QString &keyFields, const QVariant &keyValues, LocateOptions opts) {
    checkActive();
    leaveRecord();
    const QList<Field *> keys = getFieldList(keyFields);
    if (keys.isEmpty()) return false;
    const QVariantList vals = locateValues(keys, keyValues);
    for (int i = 0; ensureRow(i); ++i) {
        if (matches(*view_[static_cast<size_t>(i)], keys, vals, opts)) {
            scrollTo(i);
            return true;
        }
    }
    return false;
}

// Looks just at rows already in memory, from position `from` on, without moving the cursor,
// leaving an edit or fetching. Returns the position or -1; passing the result plus one finds the
// next match.
int DataSet::findCached(const QString &keyFields, const QVariant &keyValues, LocateOptions opts, int from) {
    checkActive();
    const QList<Field *> keys = getFieldList(keyFields);
    if (keys.isEmpty()) return -1;
    const QVariantList vals = locateValues(keys, keyValues);
    for (int i = std::max(0, from); i < cachedCount(); ++i)
        if (matches(*view_[static_cast<size_t>(i)], keys, vals, opts)) return i;
    return -1;
}

// Reads fields of the first matching row without moving the cursor: one result comes bare, several
// as a list in the order asked. Null when there is no match or the dataset is closed.
QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) {
    if (!active()) return QVariant();
    const QList<Field *> keys = getFieldList(keyFields);
    const QList<Field *> res = getFieldList(resultFields);
    QVariantList vals =
        keys.size() == 1 ? QVariantList{keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1
                                            ? keyValues.toList().front()
                                            : keyValues}
                         : keyValues.toList();
    for (int i = 0; ensureRow(i); ++i) {
        Row &r = *view_[static_cast<size_t>(i)];
        if (!matches(r, keys, vals, {})) continue;
        // If this dataset is itself in a calculation or filter, the row found is read as if
        // browsing, because readField does not compute calculated fields in the CalcFields state.
        RowGuard g(*this, state_ == State::CalcFields || state_ == State::Filter ? State::Browse : state_, &r);
        if (res.size() == 1) return readField(r, *res.front());
        QVariantList out;
        for (Field *f : res) out << readField(r, *f);
        return out;
    }
    return QVariant();
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::getBookmark() const {
    // The id and not the position, so a bookmark survives insertions and deletions of other rows.
    // Zero stands for no row.
    const Row *r = currentRow();
    return r ? r->id : 0;
}

// Looks through view_, so a row hidden by the filter or not fetched yet does not count as valid.
bool DataSet::bookmarkValid(Bookmark b) const {
    if (b == 0 || !active()) return false;
    for (const RowPtr &r : view_)
        if (r->id == b) return true;
    return false;
}

// Leaves the current record first, so a pending edit is settled even if the bookmark then proves
// unknown and raises.
void DataSet::gotoBookmark(Bookmark b) {
    checkActive();
    leaveRecord();
    for (size_t i = 0; i < view_.size(); ++i) {
        if (view_[i]->id == b) {
            scrollTo(static_cast<int>(i));
            return;
        }
    }
    throw Error(QString("%1Registro no encontrado").arg(label(name_)));
}

// ---------------------------------------------------------------- filter

void DataSet::setFiltered(bool on) {
    if (filtered_ == on) return;
    // A pending edit is settled under the old filter, while its row is still in view_.
    if (active()) checkBrowseMode();
    filtered_ = on;
    if (!active()) return;
    rebuildView();
    // Goes to the first row, not back to the record that was current. The cursor is set before
    // first(), which reads it and refuses a forward-only dataset that stands further on.
    cur_ = view_.empty() ? -1 : 0;
    first();
}

}  // namespace db
