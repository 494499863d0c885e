// The values of one cached row, one per field slot.
//
// A stored row keeps them packed in one block: a one-byte kind per slot, then
// each value's bytes (none for a null or a boolean, four for an integer, the
// object itself for a text, a date-time or bytes, shared as Qt shares them), so
// that a row of many columns costs little more than its values. A row being
// edited keeps plain variants, cheap to write slot after slot; pack() turns it
// into a block when it is stored. Either way value() gives back exactly the
// variant written (type and value), and a null variant for a slot out of range.
#pragma once

#include <QVariant>
#include <QVector>

namespace db {

class RowValues {
public:
    RowValues() = default;
    explicit RowValues(int size) { resize(size); }
    RowValues(const RowValues &other);
    RowValues(RowValues &&other) noexcept;
    RowValues &operator=(const RowValues &other);
    RowValues &operator=(RowValues &&other) noexcept;
    ~RowValues();

    int size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Every slot null, the row left plain for writing.
    void resize(int size);
    QVariant value(int slot) const;
    QVariant operator[](int slot) const { return value(slot); }
    // A slot out of range is ignored.
    void set(int slot, const QVariant &v);

    // Into one block (a stored row); a packed row stays so when written.
    void pack();
    // Back to plain variants (a row about to be edited), or a plain copy.
    void unpack();
    RowValues plain() const;
    bool packed() const { return packed_; }
    // The values as they are, and a packed copy of given ones.
    QVector<QVariant> toVector() const;
    void assign(const QVector<QVariant> &values) { assign(values.constData(), int(values.size())); }
    void assign(const QVariant *values, int count);

private:
    void release();
    void copyFrom(const RowValues &other);
    QVariant *plainCopy() const;

    void *data_ = nullptr;  // QVariant[size_] when plain, the block when packed
    int size_ = 0;
    bool packed_ = false;
};

}  // namespace db
