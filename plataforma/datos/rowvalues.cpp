/*
 * Packs the variants of one row into a single block of memory and rebuilds them on request. The
 * block opens with one mark per slot and the values follow in slot order without padding, so a
 * value's place is found by adding up the sizes that the marks before it imply. Objects such as
 * texts and date-times lie in the block as raw bytes that own one reference; the helpers that
 * make, copy, share and drop them keep that count right. A row is either an array made with new[]
 * or a block made with malloc, and packed_ decides how data_ is read and freed.
 */
#include "plataforma/datos/rowvalues.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace db {

namespace {

// What a slot of a packed row holds; the value's bytes follow in slot order.
enum Kind : unsigned char {
    // The order matters: the marks from KString to KText are the ones whose bytes own something,
    // and isObject() tests just that range. A new mark needs its entry in kBytes at the same
    // position, and one that owns an object belongs inside the range, or release() would not drop
    // it.
    KNull,
    KFalse,
    KTrue,
    KInt,
    KLongLong,
    KDouble,
    KDate,
    KTime,
    KNullString,
    KString,
    KDateTime,
    KBytes,
    KOther,
    KText,
    KCount
};

// Objects are kept as their bytes: Qt's shared types may be moved by copying
// their bytes, which is what keeps them unaligned in the block.
static_assert(QTypeInfo<QString>::isRelocatable && QTypeInfo<QDateTime>::isRelocatable &&
              QTypeInfo<QByteArray>::isRelocatable && QTypeInfo<QVariant>::isRelocatable);

// Bytes each mark takes after the marks, in the order of Kind. A row of null, int, true and double
// takes 4 marks plus 0 + 4 + 0 + 8 bytes, 16 in all.
constexpr unsigned char kBytes[KCount] = {0,
                                          0,
                                          0,
                                          sizeof(int),
                                          sizeof(qint64),
                                          sizeof(double),
                                          sizeof(qint64),
                                          sizeof(int),
                                          0,
                                          sizeof(QString),
                                          sizeof(QDateTime),
                                          sizeof(QByteArray),
                                          sizeof(QVariant),
                                          sizeof(void *) + sizeof(quint32)};

bool isObject(unsigned char k) { return k >= KString && k <= KText; }

// A text whose characters start its own shared block (as every text read from
// the database does) is kept as that block and its length: twelve bytes, not a
// whole QString's twenty-four. The block is counted as a QString counts it.
//
// The four functions below are the only code of ours that reaches into Qt's own
// string storage (QString::DataPointer, QArrayData's count): CONTRIBUTING says
// why and what to check when Qt changes. The layout they rely on is Qt 6's.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0) || QT_VERSION >= QT_VERSION_CHECK(7, 0, 0)
#error "rowvalues.cpp keeps texts in Qt 6's string storage: check it against this Qt"
#endif
using TextData = QTypedArrayData<char16_t>;
static_assert(sizeof(QString) == sizeof(void *) * 2 + sizeof(qsizetype) && sizeof(TextData *) == sizeof(void *),
              "a QString is no longer a block, its characters and a length");

// Whether the text can be kept as block and length. A text without a block of its own has nothing
// to count references on, one with free room before its characters does not start where copyText()
// looks for it, and the length has to fit in 32 bits. Other texts are kept as whole QStrings.
bool compactText(const QString &s) {
    const QString::DataPointer &dp = s.data_ptr();
    return const_cast<QString::DataPointer &>(dp).d_ptr() && dp.freeSpaceAtBegin() == 0 &&
           quint64(s.size()) <= quint64(std::numeric_limits<quint32>::max());
}

// Takes its own reference on the characters' block, which dropText() gives back. The text must
// have passed compactText().
void makeText(unsigned char *p, const QString &s) {
    QArrayData *d = const_cast<QString::DataPointer &>(s.data_ptr()).d_ptr();
    d->ref();
    std::memcpy(p, &d, sizeof d);
    const quint32 n = quint32(s.size());
    std::memcpy(p + sizeof d, &n, sizeof n);
}

// The reference is taken before the QString is built, because a QString made from a DataPointer
// adopts a count and does not add one. The characters' address is worked out again from the block,
// since it is not stored.
QString copyText(const unsigned char *p) {
    QArrayData *d = nullptr;
    quint32 n = 0;
    std::memcpy(&d, p, sizeof d);
    std::memcpy(&n, p + sizeof d, sizeof n);
    d->ref();
    return QString(QString::DataPointer(static_cast<TextData *>(d),
                                        TextData::dataStart(d, alignof(TextData::AlignmentDummy)), qsizetype(n)));
}

// deref() gives false when the last reference goes, and then the block is freed here; otherwise
// another text still uses it.
void dropText(unsigned char *p) {
    QArrayData *d = nullptr;
    std::memcpy(&d, p, sizeof d);
    if (!d->deref()) TextData::deallocate(d);
}

// Chooses the mark from the variant's exact type, so that readValue() can give the same type back;
// a type without a mark of its own is kept as a whole variant. A null text has its own mark and so
// stays different from a variant without type. An invalid date needs no special case: its day
// number lies outside the valid range and gives an invalid date again.
Kind kindOf(const QVariant &v) {
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            return KNull;
        case QMetaType::Bool:
            return v.toBool() ? KTrue : KFalse;
        case QMetaType::Int:
            return KInt;
        case QMetaType::LongLong:
            return KLongLong;
        case QMetaType::Double:
            return KDouble;
        case QMetaType::QDate:
            return KDate;
        case QMetaType::QTime:
            return v.toTime().isValid() ? KTime : KOther;  // a null time has no number
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            return s.isNull() ? KNullString : compactText(s) ? KText : KString;
        }
        case QMetaType::QDateTime:
            return KDateTime;
        case QMetaType::QByteArray:
            return KBytes;
        default:
            return KOther;
    }
}

// Values are copied byte by byte because nothing in the block is aligned: in a row of three slots
// the first value starts at byte 3, where an int or a double may not be accessed directly.
template <class T>
void put(unsigned char *p, const T &v) {
    std::memcpy(p, &v, sizeof(T));
}

template <class T>
T get(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// An object made (a copy of v) into the block's bytes, which own it from then on.
template <class T>
void makeObject(unsigned char *p, const T &v) {
    // The copy is built in aligned storage and its destructor is left out on purpose: its
    // reference passes to the block together with its bytes.
    alignas(T) unsigned char tmp[sizeof(T)];
    new (tmp) T(v);
    std::memcpy(p, tmp, sizeof(T));
}

// A copy of the object held at p (the block keeps its own).
template <class T>
T copyObject(const unsigned char *p) {
    // The buffer is a bitwise image of the block's object, so it is not destroyed; the copy
    // returned takes its own reference.
    alignas(T) unsigned char tmp[sizeof(T)];
    std::memcpy(tmp, p, sizeof(T));
    return *std::launder(reinterpret_cast<const T *>(tmp));
}

template <class T>
void dropObject(unsigned char *p) {
    // Destroys the object through an aligned image of it. The bytes left in the block are dead
    // afterwards and must not be read or dropped again.
    alignas(T) unsigned char tmp[sizeof(T)];
    std::memcpy(tmp, p, sizeof(T));
    std::launder(reinterpret_cast<T *>(tmp))->~T();
}

// Writes kBytes[k] bytes at p. The mark must be the one kindOf() gave for v, because the object
// cases cast the variant's data without looking at its type. An object already at p is not dropped
// here; that is the caller's task.
void writeValue(unsigned char *p, unsigned char k, const QVariant &v) {
    switch (k) {
        case KInt:
            put(p, v.toInt());
            break;
        case KLongLong:
            put(p, qint64(v.toLongLong()));
            break;
        case KDouble:
            put(p, v.toDouble());
            break;
        case KDate:
            put(p, qint64(v.toDate().toJulianDay()));
            break;
        case KTime:
            put(p, v.toTime().msecsSinceStartOfDay());
            break;
        case KString:
            makeObject(p, *static_cast<const QString *>(v.constData()));
            break;
        case KText:
            makeText(p, *static_cast<const QString *>(v.constData()));
            break;
        case KDateTime:
            makeObject(p, *static_cast<const QDateTime *>(v.constData()));
            break;
        case KBytes:
            makeObject(p, *static_cast<const QByteArray *>(v.constData()));
            break;
        case KOther:
            makeObject(p, v);
            break;
        default:
            break;
    }
}

// Marks without bytes are rebuilt from the mark alone, and KNull falls to the default case as a
// variant without type.
QVariant readValue(const unsigned char *p, unsigned char k) {
    switch (k) {
        case KFalse:
            return QVariant(false);
        case KTrue:
            return QVariant(true);
        case KInt:
            return QVariant(get<int>(p));
        case KLongLong:
            return QVariant(qlonglong(get<qint64>(p)));
        case KDouble:
            return QVariant(get<double>(p));
        case KDate:
            return QVariant(QDate::fromJulianDay(get<qint64>(p)));
        case KTime:
            return QVariant(QTime::fromMSecsSinceStartOfDay(get<int>(p)));
        case KNullString:
            return QVariant(QString());
        case KString:
            return QVariant(copyObject<QString>(p));
        case KText:
            return QVariant(copyText(p));
        case KDateTime:
            return QVariant(copyObject<QDateTime>(p));
        case KBytes:
            return QVariant(copyObject<QByteArray>(p));
        case KOther:
            return copyObject<QVariant>(p);
        default:
            return QVariant();
    }
}

void dropValue(unsigned char *p, unsigned char k) {
    switch (k) {
        case KString:
            dropObject<QString>(p);
            break;
        case KText:
            dropText(p);
            break;
        case KDateTime:
            dropObject<QDateTime>(p);
            break;
        case KBytes:
            dropObject<QByteArray>(p);
            break;
        case KOther:
            dropObject<QVariant>(p);
            break;
        default:
            break;
    }
}

// Another reference to the object at src, made at dst.
void shareValue(unsigned char *dst, const unsigned char *src, unsigned char k) {
    // Each case makes a temporary copy with one reference, takes another for dst and lets the
    // temporary return its own, which leaves one more than before.
    switch (k) {
        case KString:
            makeObject(dst, copyObject<QString>(src));
            break;
        case KText:
            makeText(dst, copyText(src));
            break;
        case KDateTime:
            makeObject(dst, copyObject<QDateTime>(src));
            break;
        case KBytes:
            makeObject(dst, copyObject<QByteArray>(src));
            break;
        case KOther:
            makeObject(dst, copyObject<QVariant>(src));
            break;
        default:
            break;
    }
}

// Where slot i's bytes start in a block of n slots.
size_t offsetOf(const unsigned char *block, int n, int i) {
    // The marks come first, so values start at byte n. With the marks KInt, KNull, KDouble the
    // offsets are 3, 7 and 7, and asking for i = n gives the block's whole size, 15. The walk
    // grows with i, which is why loops over a whole row carry a running offset instead.
    size_t off = size_t(n);
    for (int j = 0; j < i; ++j) off += kBytes[block[j]];
    return off;
}

// Blocks come from malloc and are returned with std::free, unlike the plain array, which needs
// delete[].
unsigned char *allocate(size_t bytes) {
    auto *p = static_cast<unsigned char *>(std::malloc(bytes));
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

RowValues::RowValues(const RowValues &other) { copyFrom(other); }

// The source is left empty, or both destructors would free the same memory.
RowValues::RowValues(RowValues &&other) noexcept : data_(other.data_), size_(other.size_), packed_(other.packed_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.packed_ = false;
}

RowValues &RowValues::operator=(const RowValues &other) {
    if (this != &other) {
        // The copy is made before anything is released, so a failed allocation leaves this row as
        // it was.
        RowValues copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RowValues &RowValues::operator=(RowValues &&other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        packed_ = other.packed_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.packed_ = false;
    }
    return *this;
}

RowValues::~RowValues() { release(); }

// Drops what the row owns and leaves it empty with size 0, so a second call does nothing. Callers
// that still need the size must save it first.
void RowValues::release() {
    if (!data_) return;
    if (packed_) {
        auto *block = static_cast<unsigned char *>(data_);
        size_t off = size_t(size_);
        for (int i = 0; i < size_; ++i) {
            const unsigned char k = block[i];
            if (isObject(k)) dropValue(block + off, k);
            off += kBytes[k];
        }
        std::free(block);
    } else {
        delete[] static_cast<QVariant *>(data_);
    }
    data_ = nullptr;
    size_ = 0;
    packed_ = false;
}

// Overwrites the members without releasing them, so it is meant for a row that holds nothing yet,
// as in the copy constructor.
void RowValues::copyFrom(const RowValues &other) {
    if (!other.data_) {
        size_ = other.size_;
        return;
    }
    if (!other.packed_) {
        auto *v = new QVariant[size_t(other.size_)];
        const auto *src = static_cast<const QVariant *>(other.data_);
        for (int i = 0; i < other.size_; ++i) v[i] = src[i];
        data_ = v;
        size_ = other.size_;
        packed_ = false;
        return;
    }
    const auto *src = static_cast<const unsigned char *>(other.data_);
    const size_t total = offsetOf(src, other.size_, other.size_);
    unsigned char *block = allocate(total);
    std::memcpy(block, src, total);
    size_t off = size_t(other.size_);
    for (int i = 0; i < other.size_; ++i) {
        const unsigned char k = src[i];
        // The block was copied byte by byte, which is enough for numbers; each object needs a
        // reference of its own, or two rows would give back the same one.
        if (isObject(k)) shareValue(block + off, src + off, k);
        off += kBytes[k];
    }
    data_ = block;
    size_ = other.size_;
    packed_ = true;
}

// The earlier values are dropped, not carried over. A size of zero or less leaves an empty row.
void RowValues::resize(int size) {
    release();
    if (size <= 0) return;
    data_ = new QVariant[size_t(size)];
    size_ = size;
}

QVariant RowValues::value(int slot) const {
    if (slot < 0 || slot >= size_ || !data_) return QVariant();
    if (!packed_) return static_cast<const QVariant *>(data_)[slot];
    const auto *block = static_cast<const unsigned char *>(data_);
    return readValue(block + offsetOf(block, size_, slot), block[slot]);
}

void RowValues::set(int slot, const QVariant &v) {
    if (slot < 0 || slot >= size_) return;
    if (!packed_) {
        static_cast<QVariant *>(data_)[slot] = v;
        return;
    }
    auto *block = static_cast<unsigned char *>(data_);
    const unsigned char was = block[slot];
    const Kind now = kindOf(v);
    const size_t off = offsetOf(block, size_, slot);
    // Sizes are compared, not marks: an integer over an integer fits, and so does a date over a
    // 64-bit integer, both of eight bytes.
    if (kBytes[was] == kBytes[now]) {
        // Same room: written in place (a mark that goes from 0 to 1).
        dropValue(block + off, was);
        writeValue(block + off, now, v);
        block[slot] = now;
        return;
    }
    // Another size: the block is made again around the new value; the other
    // values' bytes move as they are.
    const size_t total = offsetOf(block, size_, size_);
    // With the marks KInt, KNull, KInt (11 bytes), a double set in slot 1 has off = 7 and tail =
    // 7: the new block has 11 - 0 + 8 = 19 bytes, the value goes at 7 and the last four bytes move
    // to 15.
    const size_t tail = off + kBytes[was];
    unsigned char *fresh = allocate(total - kBytes[was] + kBytes[now]);
    std::memcpy(fresh, block, off);
    fresh[slot] = now;
    writeValue(fresh + off, now, v);
    std::memcpy(fresh + off + kBytes[now], block + tail, total - tail);
    // Just the replaced value is dropped. The other objects now belong to the new block with the
    // references they had, so the old block is freed without dropping them.
    dropValue(block + off, was);
    std::free(block);
    data_ = fresh;
}

// The array is detached from the row first, because assign() ends by releasing what the row holds
// and would delete the very values it packs. When packing throws, the row gets its array back.
void RowValues::pack() {
    if (packed_ || !data_) return;
    auto *v = static_cast<QVariant *>(data_);
    const int n = size_;
    data_ = nullptr;
    size_ = 0;
    try {
        assign(v, n);
    } catch (...) {
        data_ = v;
        size_ = n;
        throw;
    }
    delete[] v;
}

// The plain copy is complete before the block is released, so a failed allocation leaves the row
// packed. The size is saved because release() sets it to 0.
void RowValues::unpack() {
    if (!packed_) return;
    QVariant *v = plainCopy();
    const int n = size_;
    release();
    data_ = v;
    size_ = n;
}

// Gives a new array of size_ variants that the caller owns and frees with delete[]. Objects in it
// share their data with the row.
QVariant *RowValues::plainCopy() const {
    auto *v = new QVariant[size_t(size_)];
    if (!packed_) {
        const auto *src = static_cast<const QVariant *>(data_);
        for (int i = 0; i < size_; ++i) v[i] = src[i];
        return v;
    }
    const auto *block = static_cast<const unsigned char *>(data_);
    size_t off = size_t(size_);
    for (int i = 0; i < size_; ++i) {
        v[i] = readValue(block + off, block[i]);
        off += kBytes[block[i]];
    }
    return v;
}

RowValues RowValues::plain() const {
    RowValues r;
    if (size_ == 0) return r;
    r.data_ = plainCopy();
    r.size_ = size_;
    return r;
}

QVector<QVariant> RowValues::toVector() const {
    QVector<QVariant> out(size_);
    if (size_ == 0) return out;
    QVariant *v = plainCopy();
    for (int i = 0; i < size_; ++i) out[i] = std::move(v[i]);
    delete[] v;
    return out;
}

// Takes the marks first, to know the size and allocate once, then writes the values after them.
// The old content is released last, so a failed allocation changes nothing. A count of zero leaves
// an empty row that does not count as packed.
void RowValues::assign(const QVariant *values, int count) {
    count = std::max(count, 0);
    QVarLengthArray<unsigned char, 128> kinds(count);
    size_t total = size_t(count);
    for (int i = 0; i < count; ++i) {
        kinds[i] = kindOf(values[i]);
        total += kBytes[kinds[i]];
    }
    unsigned char *block = count > 0 ? allocate(total) : nullptr;
    if (count > 0) std::memcpy(block, kinds.constData(), size_t(count));
    size_t off = size_t(count);
    for (int i = 0; i < count; ++i) {
        writeValue(block + off, kinds[i], values[i]);
        off += kBytes[kinds[i]];
    }
    release();
    data_ = block;
    size_ = count;
    packed_ = block != nullptr;
}

}  // namespace db
