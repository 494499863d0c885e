// The facts of a pivot grid, held column by column.
//
// Every source column is kept in the form its use needs: a text, date or
// integer column as dictionary codes (one 32-bit code a row, code 0 for NULL,
// each distinct value decoded once), a floating-point column as doubles (NaN
// for NULL). Integer columns are kept both ways, since they serve as members
// (a year) as often as facts (a counter); a double column gets its codes the
// first time a field uses it as a member.
//
// A store is filled in one forward pass over an open statement, reading the
// engine's row buffer directly (a value is decoded only the first time it is
// met), or from any dataset through its fields.
#pragma once

#include "plataforma/datos/dataset.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <mutex>
#include <type_traits>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Statement;
}

namespace pivot {

// Rows are kept in blocks of this many; loops walk a column block by block.
inline constexpr int kBlockShift = 14;
inline constexpr size_t kBlockRows = size_t(1) << kBlockShift;
inline constexpr size_t kBlockMask = kBlockRows - 1;

// Where the blocks of one store's columns come from: 2 MB slabs shared by
// every column, each asked of the system as a transparent huge page, so that
// filling a store faults a few large pages instead of thousands of small ones.
// A store's slabs go back to a process-wide reserve (up to 256 MB) for the
// next load: filling memory already written to costs a fraction of filling
// fresh memory (on a virtual machine, several times the encoding itself).
// Thread-safe.
class BlockArena {
public:
    BlockArena() = default;
    ~BlockArena();
    BlockArena(const BlockArena &) = delete;
    BlockArena &operator=(const BlockArena &) = delete;
    void *allocate(size_t bytes);  // bytes: a power of two up to the slab size
    size_t bytes() const;

private:
    struct Slab {
        unsigned char *base;
        size_t size;
    };
    mutable std::mutex m_;
    std::vector<Slab> slabs_;
    size_t used_ = 0;  // in the last slab
};

// A column of plain values in blocks of kBlockRows.
template <class T>
class BlockArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void setArena(BlockArena *a) { arena_ = a; }
    void push_back(T v) {
        const size_t b = n_ >> kBlockShift;
        if (b == blocks_.size()) blocks_.push_back(static_cast<T *>(arena_->allocate(kBlockRows * sizeof(T))));
        blocks_[b][n_ & kBlockMask] = v;
        ++n_;
    }
    void assign(size_t n, T v) {
        n_ = 0;
        for (size_t i = 0; i < n; ++i) push_back(v);
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T &operator[](size_t i) { return blocks_[i >> kBlockShift][i & kBlockMask]; }
    const T &operator[](size_t i) const { return blocks_[i >> kBlockShift][i & kBlockMask]; }
    // The values of block b (rows b * kBlockRows on).
    const T *block(size_t b) const { return blocks_[b]; }
    size_t blockCount() const { return blocks_.size(); }
    size_t bytes() const { return blocks_.size() * kBlockRows * sizeof(T); }

private:
    BlockArena *arena_ = nullptr;
    std::vector<T *> blocks_;
    size_t n_ = 0;
};

// The key of a member value, equal for equal values of a column (filters and
// expansion keep members by it, so that they survive a reload).
QString valueKey(const QVariant &v);

class ColumnStore {
public:
    struct Column {
        QString name;
        db::FieldType type = db::FieldType::String;
        int size = 0;
        int scale = 0;
        // Members: codes a row (empty until built for a double column).
        BlockArray<uint32_t> codes;
        QVector<QVariant> values;  // by code; values[0] is NULL
        // Facts: a double a row (empty for text and dates).
        BlockArray<double> numbers;

        bool hasCodes() const { return !values.isEmpty(); }
        bool hasNumbers() const { return !numbers.empty() || isNumber(); }
        bool isNumber() const { return db::isNumericType(type); }
        int memberCount() const { return int(values.size()); }
    };

    ColumnStore() = default;
    ColumnStore(const ColumnStore &) = delete;
    ColumnStore &operator=(const ColumnStore &) = delete;

    // Reads every remaining row of an open statement, then closes it.
    static std::shared_ptr<ColumnStore> fromStatement(fb::Statement &st);
    // Reads every row of an open dataset from its first (its position is kept).
    static std::shared_ptr<ColumnStore> fromDataSet(db::DataSet &ds);

    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    const Column &column(int i) const { return *columns_[size_t(i)]; }
    int columnIndex(const QString &name) const;  // case-insensitive; -1 when absent

    // Codes of a column, built on first use for a double column.
    const Column &members(int i) const;
    // Sort ranks of a column's members by value (NULL first), by code.
    const std::vector<uint32_t> &ranks(int i) const;
    // The value of a row's cell.
    QVariant value(int column, int row) const;

    // Bytes held by the columns (codes, numbers and the dictionaries' values).
    size_t memoryBytes() const;
    // Whether some row of a column is NULL.
    bool hasNulls(int column) const;

    // Builder interface (what the loaders use).
    int addColumn(const QString &name, db::FieldType type, int size = 0, int scale = 0);
    void setRowCount(int n) { rows_ = n; }
    Column &mutableColumn(int i) { return *columns_[size_t(i)]; }

private:
    void buildCodes(Column &c) const;

    int rows_ = 0;
    std::unique_ptr<BlockArena> arena_ = std::make_unique<BlockArena>();
    std::vector<std::unique_ptr<Column>> columns_;
    mutable std::vector<std::vector<uint32_t>> ranks_;
};

}  // namespace pivot
