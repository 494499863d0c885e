// Datasets over Firebird statements: the read-only query and the editable
// dataset with its own insert, modify, delete and refresh statements.
//
// Rows come on demand: the open reads the first chunk (bufferChunks, 100 by
// default) into the cache; moving past the cached rows reads the next chunk;
// Last, RecordCount and Locate read what they need. The cache is walked both ways.
//
// Master-detail: with a data source as master (setDataSource), each parameter
// whose name is a field of the master's dataset takes that field's value at
// every open, and the detail reopens when the master opens, scrolls or changes
// its rows, and when a key field of the master changes while it is being
// edited. While the master inserts, changes of its key fields do not reopen the
// detail (the new record has no keys yet); its post does.
#pragma once

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/params.h"
#include "plataforma/fb/fb.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace db {

// The transaction a dataset uses when it is given a database but no transaction.
void setDefaultTransaction(fb::Database *db, fb::Transaction *tr);
fb::Transaction *defaultTransaction(fb::Database *db);

FieldType fieldTypeOf(const fb::Column &c);

// A call that may keep the server busy for long (opening the cursor of a large
// sorted result and reading its first rows, committing many changes) goes
// through the runner when one is set: a window that shows its busy bar runs it
// on a worker thread and keeps repainting meanwhile. Without one it is made
// directly. Such a call touches the database only, never a dataset's rows or a
// widget.
using LongCallRunner = std::function<void(const std::function<void()> &call)>;
LongCallRunner setLongCallRunner(LongCallRunner runner);  // returns the one set before
void runLongCall(const std::function<void()> &call);

class SqlDataSet : public DataSet {
public:
    SqlDataSet();
    ~SqlDataSet() override;

    fb::Database *database() const { return db_; }
    // Also takes the database's default transaction when none is set.
    void setDatabase(fb::Database *db);
    fb::Transaction *transaction() const { return tr_; }
    void setTransaction(fb::Transaction *tr);

    Params &params() { return params_; }
    Param &paramByName(const QString &name) { return params_.paramByName(name); }

    DataSource *dataSource() const;
    void setDataSource(DataSource *master);

    int bufferChunks() const { return chunkSize_; }
    void setBufferChunks(int n) { chunkSize_ = n > 0 ? n : 1; }

    void prepare();
    // Releases the select; the dataset's own write statements (ownStatement)
    // stay prepared until its database changes or it goes.
    void unprepare();
    bool prepared() const;
    // Rows read from the server so far.
    int fetchedCount() const { return fetched_; }
    // Runs the select once, without caching its rows: the reader gets the open
    // statement (parameters bound, master ones included) and fetches what it
    // wants; the statement is closed afterwards in every case. The dataset
    // itself stays closed.
    void readForward(const std::function<void(fb::Statement &)> &reader);
    bool allRowsFetched() const { return atEnd_; }
    // The values of one column in the rows the cursor has not cached yet (those
    // read with the open first), handed to reader one by one through the
    // long-call runner, the cursor closed at the end there too: a long result
    // read (and its sort let go) off the GUI thread, for work over every row
    // that closes or reopens the dataset next. None of those rows joins the
    // cache, and the dataset reads no more rows afterwards; reader touches no
    // dataset or widget. Not for a filtered dataset.
    void readRestOfColumn(const QString &column, const std::function<void(const QVariant &value)> &reader);

    // Every row the cursor has not given yet, read and made as the cache keeps
    // them in one long call (runLongCall), then joined to the cache here in
    // their order: a long result read off the GUI thread when a busy window
    // runs the call in the background. The call touches nothing of the dataset
    // but its statement. A failing read keeps the rows read before it, and the
    // cursor where it stopped.
    void fetchRemaining();

    // Every dataset with a cursor open on tr reads the rows it has not read
    // yet, so that tr can end (a commit or rollback that is not retaining)
    // without taking them along: the datasets stay open with all their rows,
    // and a record being edited or inserted stays so.
    static void fetchPendingRows(const fb::Transaction *tr);

protected:
    virtual QString selectText() const = 0;
    // A window may replace the statement: the fields follow the one opened.
    bool fieldsFollowSource() const override { return true; }
    void internalOpen() override;
    void internalClose() override;
    bool fetchMore(int max) override;
    bool allFetched() const override { return atEnd_; }

    fb::Transaction *effectiveTransaction() const;
    void startTransaction();
    // The statement text changed: close, forget the prepared statement, and
    // rebuild the parameter list (values of names that stay are kept).
    void selectChanged();
    void applyMasterParams();
    fb::Statement *statement() const { return stmt_.get(); }
    // A statement of the dataset's own besides its select (a post's insert or
    // update, the refresh of a row), prepared once for each text and run in the
    // dataset's transaction: a run that posts many rows prepares it once.
    fb::Statement &ownStatement(const QString &text);

private:
    // Prepares the statement that returns the rows and binds its parameters
    // (the master's first); raises when it returns none.
    void prepareRowsStatement();
    // The prepared statement onto tr, still prepared when tr is on its
    // attachment; forgotten otherwise.
    void moveStatement(fb::Transaction *tr);
    class MasterLink;
    friend class MasterLink;
    void refreshFromMaster();

    fb::Database *db_ = nullptr;
    fb::Transaction *tr_ = nullptr;
    Params params_;
    std::unique_ptr<fb::Statement> stmt_;
    QString preparedText_;
    std::map<QString, std::unique_ptr<fb::Statement>> own_;
    std::unique_ptr<MasterLink> master_;
    // The first rows, read with the open (a sorted result costs most on its
    // first rows), waiting to join the cache on the GUI thread.
    std::deque<QVector<QVariant>> prefetched_;
    bool prefetchedToEnd_ = false;
    QVector<QVariant> fetchBuffer_;  // the row being read into the cache
    bool atEnd_ = true;
    int fetched_ = 0;
    bool refreshing_ = false;
};

// Reads the rows a query has not read yet (SqlDataSet::fetchRemaining) before a
// walk over every row of it; another dataset has them all already.
void fetchRemainingRows(DataSet &ds);

class Query : public SqlDataSet {
public:
    Query();
    SqlText &sql() { return sql_; }
    const SqlText &sql() const { return sql_; }
    // Runs a statement that returns no rows (also a select, whose rows are dropped).
    void execSQL();
    long long rowsAffected() const { return rowsAffected_; }
    bool canModify() const override { return false; }

protected:
    QString selectText() const override { return sql_.text(); }

private:
    SqlText sql_;
    long long rowsAffected_ = -1;
};

// Where a new row's key comes from.
struct GeneratorField {
    enum class Apply { OnNewRecord, OnPost, OnServer };
    QString field;
    QString generator;
    int incrementBy = 1;
    Apply applyEvent = Apply::OnNewRecord;
};

// Posts and deletes go to the database at once, on the dataset's transaction.
// Statement parameters are named after fields: :FIELD is the field's new value,
// :OLD_FIELD its value before the edit (in deletes both are the stored value);
// a name that is no field takes the select's parameter of that name.
//
// An edit writes only what it changed, so that another user's change of other
// columns survives it: of a modify statement "UPDATE table SET col = expr, ...
// WHERE condition" it keeps the assignments whose expression reads a field that
// changed (and those that read no field at all), and runs nothing when no field
// changed. It first locks the row (the condition, WITH LOCK) and compares the
// columns it is about to write with the values the edit started from; when the
// row is gone or one of them differs, nothing is written, the record is read
// again under the edit (which keeps what was typed) and RecordChangedError is
// raised. Columns of unverifiedFields() (stamps that every save writes) are
// written unchecked. A modify statement of another shape runs as written.
//
// Columns of comparedFields() hold the state that decides whether the row may
// be written at all (a billed mark): every edit that writes something, and
// every delete of the shape "DELETE FROM table WHERE condition", compares them
// too, changed or not, under the same lock; a delete that finds one changed
// deletes nothing, reads the row again and raises RecordChangedError.
struct ModifyStatement;
class EditableDataSet : public SqlDataSet {
public:
    EditableDataSet();
    SqlText &selectSQL() { return select_; }
    SqlText &insertSQL() { return insert_; }
    SqlText &modifySQL() { return modify_; }
    SqlText &deleteSQL() { return delete_; }
    SqlText &refreshSQL() { return refresh_; }
    GeneratorField &generatorField() { return generator_; }
    // Re-read the row through refreshSQL() after each post.
    bool forcedRefresh() const { return forcedRefresh_; }
    void setForcedRefresh(bool b) { forcedRefresh_ = b; }
    bool canModify() const override;
    // Re-reads the current row through refreshSQL() (nothing when it is empty).
    void refreshRecord();
    // Fields (names, case ignored) whose stored value an edit does not check.
    QStringList &unverifiedFields() { return unverified_; }
    // Fields (names, case ignored) that every edit and delete compares with the
    // stored value, whether or not it changed them.
    QStringList &comparedFields() { return compared_; }

protected:
    QString selectText() const override { return select_.text(); }
    void internalPost(Row &row, const Row *old) override;
    void internalDelete(const Row &row) override;
    void internalRefresh() override;
    bool rereadRow(Row &row) override;
    void newRecordDefaults() override;
    void doBeforePost() override;
    void checkCanEdit() const override;
    void checkCanInsert() const override;
    void checkCanDelete() const override;

private:
    long long runWithFields(const SqlText &text, const Row &row, const Row *old);
    bool refreshRow(Row &row);
    QVariant paramFromRow(const QString &name, const Row &row, const Row *old) const;
    void applyGenerator();
    void postChanges(const ModifyStatement &m, Row &row, const Row &old);
    void releasingLockOnConflict(const std::function<void()> &write);
    bool lockAndCompare(const QString &target, const QString &condition,
                        const QVector<QPair<QString, Field *>> &columns, const Row &row, const Row &old);
    QVector<QPair<QString, Field *>> comparedColumns() const;
    Field *dataField(const QString &name) const;

    SqlText select_, insert_, modify_, delete_, refresh_;
    QStringList unverified_, compared_;
    GeneratorField generator_;
    bool forcedRefresh_ = false;
};

}  // namespace db
