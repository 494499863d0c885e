// Datasets: a cursor over cached rows with typed fields, record states, the
// classic event sequence and observers (data sources and their links).
//
// Event order, as the forms and data modules of the programs expect it:
//   open    BeforeOpen, (rows read), AfterOpen, AfterScroll (when not empty)
//   close   BeforeClose, (rows dropped), AfterClose
//   insert  BeforeInsert, BeforeScroll, (empty row added, state Insert),
//           OnNewRecord, AfterInsert, AfterScroll
//           Append does the same at the end of the rows. An exception from
//           OnNewRecord drops the new row and leaves the dataset in Browse.
//   edit    BeforeEdit, (state Edit), AfterEdit. Edit of an empty dataset inserts.
//   post    (links write pending text), BeforePost, (required fields checked,
//           row written), (state Browse), AfterPost. A write that raises
//           RecordChangedError keeps the edit: the fields the user changed keep
//           what was typed, the others and the stored row take the values read
//           again, so that a retry writes the change knowingly and a cancel
//           shows the other user's values.
//   cancel  BeforeCancel, (changes dropped, state Browse), AfterCancel
//   delete  BeforeDelete, BeforeScroll, (row removed), AfterDelete, AfterScroll
//           Delete while inserting only cancels the insert; delete on an empty
//           dataset raises without any event. A delete that raises
//           RecordChangedError keeps the row, with the values read again.
//   scroll  (pending edit posted, or cancelled when unmodified), BeforeScroll,
//           (move), AfterScroll. BeforeScroll fires even at an edge; AfterScroll
//           only when the cursor could move (First and Last fire both always).
//   refresh (pending edit posted), BeforeRefresh, (rows read again), AfterRefresh
// An exception from any Before* event (or from the write itself) aborts the
// operation and leaves the state as it was: a failed post stays in Edit/Insert.
//
// Handlers may open, post and scroll other datasets. A post that a dataset's own
// BeforePost (or the field events it triggers) starts again is ignored: the outer
// post goes on.
#pragma once

#include "plataforma/datos/event.h"
#include "plataforma/datos/rowvalues.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace db {

class DataSet;
class DataSource;
class Field;

// A failure of the dataset layer; the message is meant for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// A post that found its row changed (or deleted) by another user since it was
// read: nothing was written and the record stays in edit with what was typed,
// over the row as it was read again (a deleted row stays as it was). A delete
// that found it changed deletes nothing and shows the row as read again.
class RecordChangedError : public Error {
public:
    RecordChangedError() : Error(QStringLiteral("El registro ha sido modificado por otro usuario.")) {}

protected:
    explicit RecordChangedError(const QString &message) : Error(message) {}
};

// The row the post would write is no longer there: another user deleted it.
class RecordDeletedError : public RecordChangedError {
public:
    RecordDeletedError() : RecordChangedError(QStringLiteral("El registro ha sido borrado por otro usuario.")) {}
};

enum class State { Inactive, Browse, Edit, Insert, SetKey, CalcFields, Filter };

enum class FieldType {
    SmallInt,
    Integer,
    LargeInt,
    Float,     // double precision
    Currency,  // double shown as money (two decimals)
    BCD,       // exact numeric with a scale, carried as double rounded to the scale
    String,
    Memo,
    Blob,
    Date,
    Time,
    DateTime,
    Boolean
};

enum class FieldKind { Data, Calculated, Lookup };

bool isNumericType(FieldType t);
bool isTextType(FieldType t);

// What a driver (query, memory table) offers as columns; fields are built from
// these or bound to them by name.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;           // characters for strings
    int scale = 0;          // decimals for BCD
    bool required = false;  // NOT NULL in the source
    QString origin;         // "RELATION.FIELD" when the column comes from a table
};

// One cached record. Values are held in each field's slot, data and computed
// alike; computed ones are valid while calcValid is set. Stored rows keep them
// packed (rowvalues.h).
struct Row {
    quint64 id = 0;
    RowValues values;
    bool calcValid = false;
};
using RowPtr = std::shared_ptr<Row>;

using Bookmark = quint64;  // 0: no record

// Whether two values of one field are the same value (numbers of either kind
// by their value, nulls alike).
bool sameValue(const QVariant &a, const QVariant &b);

// Converts a value to the variant type a field of the given type holds; raises
// Error when it cannot (text that is not a number, ...). Null stays null.
QVariant convertValue(FieldType type, const QVariant &v, int scale = 0, const QString &fieldName = {});

// ---------------------------------------------------------------- fields

class Field {
public:
    // Creates a declared field that belongs to the dataset (which owns it).
    Field(DataSet *dataSet, const QString &name, FieldType type, FieldKind kind = FieldKind::Data, int size = 0);
    virtual ~Field();
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet *dataSet() const { return dataSet_; }
    const QString &fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind fieldKind() const { return kind_; }
    bool isCalculated() const { return kind_ != FieldKind::Data; }
    bool isPersistent() const { return persistent_; }

    // Display metadata.
    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString &s) { displayLabel_ = s; }
    const QString &displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &s);
    const QString &editFormat() const { return editFormat_; }
    void setEditFormat(const QString &s) { editFormat_ = s; }
    const QString &editMask() const { return editMask_; }
    void setEditMask(const QString &s) { editMask_ = s; }
    // Texts of booleans, "true;false".
    void setDisplayValues(const QString &s) { displayValues_ = s; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool b) { readOnly_ = b; }
    bool required() const { return required_; }
    void setRequired(bool b) { required_ = b; }
    int size() const { return size_; }
    void setSize(int n) { size_ = n; }
    int scale() const { return scale_; }
    void setScale(int n) { scale_ = n; }
    bool visible() const { return visible_; }
    void setVisible(bool b) { visible_ = b; }
    int displayWidth() const { return displayWidth_ > 0 ? displayWidth_ : (size_ > 0 ? size_ : 10); }
    void setDisplayWidth(int n) { displayWidth_ = n; }
    int alignment() const { return alignment_; }  // Qt::Alignment flags, 0 = by type
    void setAlignment(int a) { alignment_ = a; }
    const QString &origin() const { return origin_; }
    void setOrigin(const QString &s) { origin_ = s; }
    // The field whose text the user sees in this one's place (an id shown by
    // its code): a refused write names the value by that text.
    const QString &shownBy() const { return shownBy_; }
    void setShownBy(const QString &s) { shownBy_ = s; }
    // Position in the dataset's field list; setting it moves the field.
    int index() const;
    void setIndex(int i);

    // Lookup fields: the value of lookupResultField in lookupDataSet on the row
    // whose lookupKeyFields equal this dataset's keyFields (names separated by ';').
    QString keyFields;
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;

    // Values.
    QVariant value() const;
    void setValue(const QVariant &v);
    QVariant asVariant() const { return value(); }
    void setAsVariant(const QVariant &v) { setValue(v); }
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    QString asString() const;
    // A text as typed. A value the field cannot hold as typed is refused with a
    // message that names the field: a text longer than its size, a number out
    // of an integer's range, or of more significant digits than a real number
    // keeps (it would come back as another number).
    void setAsString(const QString &s);
    int asInteger() const;
    void setAsInteger(int v) { setValue(v); }
    qlonglong asLargeInt() const;
    void setAsLargeInt(qlonglong v) { setValue(v); }
    double asFloat() const;
    void setAsFloat(double v) { setValue(v); }
    double asCurrency() const { return asFloat(); }
    void setAsCurrency(double v) { setValue(v); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    QDate asDate() const { return asDateTime().date(); }
    QTime asTime() const;
    bool asBoolean() const;
    void setAsBoolean(bool b) { setValue(b); }
    QByteArray asBytes() const;

    // The value before the current edit (null while inserting; the value itself
    // outside an edit) and the value being written.
    QVariant oldValue() const;
    QVariant newValue() const { return value(); }

    // Texts: displayText is what a grid or a read-only control shows (display
    // format), text what an edit shows while editing (edit format). When
    // onGetText has handlers they give the text: it starts empty, each handler
    // finds it as the one before left it, and any may take
    // defaultText(displayText) as the plain text.
    QString displayText() const;
    QString text() const;
    // What an edit writes: onSetText's handlers when it has any, else the text
    // read by type (an empty text clears the field).
    void setText(const QString &s);

    // Events (many handlers each: plataforma/datos/event.h).
    // onGetText(sender, text, displayText)
    Event<Field &, QString &, bool> onGetText;
    // onSetText(sender, text)
    Event<Field &, const QString &> onSetText;
    Event<Field &> onChange;
    // Runs with the new value in place; any handler raising rejects it (the old
    // value returns).
    Event<Field &> onValidate;

    // For the dataset and the drivers.
    int slot() const { return slot_; }
    int defIndex() const { return defIndex_; }
    // Writes without the state, read-only and validation checks, no events.
    void setRawValue(const QVariant &v);
    QString defaultText(bool display) const;

private:
    friend class DataSet;
    DataSet *dataSet_;
    QString name_;
    FieldType type_;
    FieldKind kind_;
    bool persistent_ = true;
    QString displayLabel_, displayFormat_, editFormat_, editMask_;
    QString displayValues_ = QStringLiteral("Verdadero;Falso");
    bool readOnly_ = false;
    bool required_ = false;
    bool visible_ = true;
    int size_ = 0;
    int scale_ = 0;
    int displayWidth_ = 0;
    int alignment_ = 0;
    QString origin_;
    QString shownBy_;
    int slot_ = -1;
    int defIndex_ = -1;
};

// ---------------------------------------------------------------- datasets

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// Observer notifications that a dataset sends to its data sources.
enum class DataEvent {
    FieldChange,     // a field of the current record changed (field given)
    RecordChange,    // the current record changed as a whole
    DataSetChange,   // the rows changed (open, refresh, post, delete, cancel...)
    DataSetScroll,   // the cursor moved (distance given)
    LayoutChange,    // the field list changed
    UpdateRecord,    // links must write their pending values (before post)
    UpdateState,     // the state changed
    CheckBrowseMode  // the dataset is about to leave the record
};

using DataSetEvent = Event<DataSet &>;

class DataSet {
public:
    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    void setName(const QString &n) { name_ = n; }
    const QString &name() const { return name_; }

    // ---- state
    State state() const { return state_; }
    bool active() const { return state_ != State::Inactive; }
    void setActive(bool b) { b ? open() : close(); }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    bool modified() const { return modified_; }
    // An edit whose data fields hold other values than when it began (a field
    // written with the value it had changes nothing); an insert: modified().
    bool valuesChanged() const;
    // Whether rows can be edited, inserted and deleted.
    virtual bool canModify() const { return !readOnly_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool b) { readOnly_ = b; }

    // ---- open and close
    void open();
    void close();
    void refresh();

    // ---- navigation
    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    // Rows (visible ones, all of them read from the source first).
    int recordCount();
    int recNo() const;  // 1-based; 0 when empty
    void setRecNo(int n);

    // ---- editing
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();           // the classic Delete
    void checkBrowseMode();  // posts (or cancels an unmodified) pending edit
    // The record in edit or insert is the row under the cursor (always so: a
    // move leaves the record first; tests check it after every step).
    bool editingCurrentRow() const;
    // The last post of the current edit found its row changed by another user
    // (RecordChangedError): the edit now stands over that user's values and a
    // post writes over them. Cleared when the edit ends.
    bool changedByAnother() const { return changedByAnother_; }
    // The last post of the current edit found its row deleted by another user
    // (RecordDeletedError; changedByAnother() holds too). Cleared when the edit ends.
    bool deletedByAnother() const { return deletedByAnother_; }
    // A post after that finding stores the record anew, as it stands in the edit
    // (its key included), instead of failing again. Off by default: a record whose
    // rows hang from others is not brought back on its own.
    bool restoresDeleted() const { return restoresDeleted_; }
    void setRestoresDeleted(bool b) { restoresDeleted_ = b; }
    // The stored values the current edit of an existing row started from (empty
    // when not in such an edit).
    QVector<QVariant> editOriginalValues() const;
    // Gives back an edit whose post was undone in the database (its transaction
    // rolled back to a savepoint): from browse on that row, the record is in edit
    // again with the values it was posted with, over the stored values it was
    // read with (original, from editOriginalValues); none of the edit's handlers run.
    // False when the dataset is not in browse on a row.
    bool resumeEdit(const QVector<QVariant> &original);
    void updateRecord();  // asks the links to write pending values
    void setKey();
    bool gotoKey();

    // ---- search
    bool locate(const QString &keyFields, const QVariant &keyValues, LocateOptions opts = {});
    // The first row read so far, from index `from` on (0-based, visible rows),
    // that locate() would stop at; -1 when none of them. Reads no more rows and
    // does not move: for a search that reads the rest in slices.
    int findCached(const QString &keyFields, const QVariant &keyValues, LocateOptions opts, int from = 0);
    // Value(s) of resultFields (';'-separated: a list) on the first row whose key
    // fields match; the cursor does not move. Null when none.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- bookmarks
    Bookmark getBookmark() const;
    void gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const;

    // ---- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // ---- record filter
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);
    // onFilterRecord(dataSet, accept): a row passes while every handler leaves
    // accept true; the first that sets it false refuses it, and the rest are not asked.
    Event<DataSet &, bool &> onFilterRecord;

    // ---- fields
    const std::vector<Field *> &fields() const { return fieldList_; }
    int fieldCount() const { return static_cast<int>(fieldList_.size()); }
    Field *field(int i) const { return fieldList_.at(static_cast<size_t>(i)); }
    Field *findField(const QString &name) const;              // case-insensitive, nullptr when absent
    Field &fieldByName(const QString &name) const;            // raises when absent
    QList<Field *> getFieldList(const QString &names) const;  // raises on an unknown name
    // Creates a declared field (owned by the dataset), usable before the open.
    Field *addField(const QString &name, FieldType type, FieldKind kind = FieldKind::Data, int size = 0);
    // Deletes the declared fields (the dataset must be closed).
    void clearFields();
    // The columns the source offers (valid after the open; memory tables keep theirs).
    const QVector<FieldDef> &fieldDefs() const { return defs_; }
    // Forward-only reading: rows behind the cursor are dropped, moving back raises.
    bool unidirectional() const { return unidirectional_; }
    void setUnidirectional(bool b) {
        checkInactive();
        unidirectional_ = b;
    }
    bool autoCalcFields() const { return autoCalcFields_; }
    void setAutoCalcFields(bool b) { autoCalcFields_ = b; }

    // Runs fn with the given row (0-based among the visible rows) as the record
    // fields read; no event, no state change. For grids drawing rows.
    void readRow(int index, const std::function<void()> &fn);
    int activeIndex() const { return cur_; }
    // Rows held in the cache (fetched so far), visible ones.
    int cachedCount() const { return static_cast<int>(view_.size()); }
    // Changes whenever the visible rows are replaced as a whole (a close, a
    // refresh, a new filter or order), not when more rows are read: an index
    // into the rows read so far means the same row while it stays the same.
    quint64 rowsGeneration() const { return rowsGeneration_; }
    // Reads more rows from the source for about ms milliseconds at most (one
    // chunk at least), without events; true once every row is read. For work
    // that reads a long result in slices between the window's events.
    bool fetchFor(int ms);

    // ---- events (many handlers each: plataforma/datos/event.h; a handler of a
    // Before* event refuses by raising, and then the handlers after it do not run)
    DataSetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DataSetEvent beforeInsert, onNewRecord, afterInsert;
    DataSetEvent beforeEdit, afterEdit;
    DataSetEvent beforePost, afterPost;
    DataSetEvent beforeCancel, afterCancel;
    DataSetEvent beforeDelete, afterDelete;
    DataSetEvent beforeScroll, afterScroll;
    DataSetEvent beforeRefresh, afterRefresh;
    DataSetEvent onCalcFields;

    // Data sources register themselves.
    void attachSource(DataSource *s);
    void detachSource(DataSource *s);
    // Sends an event to the data sources (held back while controls are disabled).
    void dataEvent(DataEvent ev, Field *field = nullptr, int info = 0);

protected:
    // ---- driver interface
    // Fills the column list (defs_) and gets ready to deliver rows.
    virtual void internalOpen() = 0;
    virtual void internalClose() {}
    // Reads up to max more rows into the cache (appendFetched); returns false
    // when the source has no more rows.
    virtual bool fetchMore(int max) {
        (void)max;
        return false;
    }
    virtual bool allFetched() const { return true; }
    // Writes the record being posted; row holds the new values, old the stored
    // ones (nullptr when inserting). Raising keeps the dataset in Edit/Insert.
    virtual void internalPost(Row &row, const Row *old) {
        (void)row;
        (void)old;
    }
    virtual void internalDelete(const Row &row) { (void)row; }
    // Reads the rows again; the default reopens and goes back to the same place.
    virtual void internalRefresh();
    // Reads one stored row again from the source (found by the key it holds);
    // false when the source cannot, or the row is gone.
    virtual bool rereadRow(Row &row) {
        (void)row;
        return false;
    }
    // Whether the fields follow the source's columns at each open (declared
    // fields it lacks stand aside, columns without a field get one); otherwise
    // a declared field the source lacks fails the open.
    virtual bool fieldsFollowSource() const { return false; }
    // Called inside the insert, after the new row exists and before OnNewRecord.
    virtual void newRecordDefaults() {}
    // Raise when the dataset cannot start the operation (read-only, no statement).
    virtual void checkCanEdit() const;
    virtual void checkCanInsert() const;
    virtual void checkCanDelete() const;
    // Hooks of the driver around the user's events.
    virtual void doBeforePost() { fire(beforePost); }
    virtual void doAfterPost() { fire(afterPost); }
    virtual void doOnNewRecord() { fire(onNewRecord); }

    // Appends a row of source columns (in defs_ order) to the cache.
    void appendFetched(const QVector<QVariant> &columns);
    // The same row made (its values converted and packed as the cache keeps
    // them) but not stored: a driver may make many on another thread while
    // nothing changes the dataset's fields, then store them here in order.
    RowPtr makeFetchedRow(const QVector<QVariant> &columns) const;
    void appendMadeRows(std::vector<RowPtr> &rows);
    void storeFetched(RowPtr r);
    void fire(const DataSetEvent &ev) { ev(*this); }
    void checkActive() const;
    // checkBrowseMode before the cursor moves, which it never does from a record in edit.
    void leaveRecord();
    void checkInactive() const;
    Row *currentRow() const;  // the stored row under the cursor (nullptr when empty)
    void fetchAll();
    QVector<FieldDef> defs_;
    int chunkSize_ = 100;

private:
    friend class Field;
    friend class MemoryDataSet;
    struct RowGuard;

    Row *activeRow() const;
    void bindFields();
    void unbindFields();
    void setState(State s);
    bool ensureRow(int index);
    void clearRows();
    // Hands the cached rows over to be freed (rowdisposal.h).
    void discardRows();
    bool passesFilter(Row &row);
    void rebuildView();
    void computeCalcFields(Row &row);
    void invalidateCurrentCalc();
    void fieldChanged(Field &f);
    void resync();
    int indexOfRow(const Row *r) const;
    int storeIndexOf(const Row *r) const;
    bool matches(Row &row, const QList<Field *> &keys, const QVariantList &vals, LocateOptions o);
    QVariantList locateValues(const QList<Field *> &keys, const QVariant &keyValues) const;
    QVariant readField(Row &row, Field &f);
    void doInsert(bool atEnd);
    void followStoredRow();
    void rereadAfterConflict(Row &row);
    void scrollTo(int index);
    quint64 newRowId() { return ++lastRowId_; }
    RowPtr makeEmptyRow();

    QString name_;
    State state_ = State::Inactive;
    quint64 rowsGeneration_ = 0;
    bool readOnly_ = false;
    bool modified_ = false;
    bool changedByAnother_ = false;
    bool deletedByAnother_ = false;
    bool restoresDeleted_ = false;
    bool eof_ = true, bof_ = true;
    bool filtered_ = false;
    bool autoCalcFields_ = true;
    bool unidirectional_ = false;
    bool inPost_ = false;
    int disableCount_ = 0;
    bool pendingChange_ = false;
    State disableState_ = State::Inactive;
    std::vector<Field *> fieldList_;
    std::vector<std::unique_ptr<Field>> owned_;
    std::vector<std::pair<Field *, int>> detached_;  // declared fields the open statement lacks, with their index
    std::vector<DataSource *> sources_;
    std::vector<RowPtr> store_;  // every cached row, in source order
    std::vector<RowPtr> view_;   // the rows that pass the filter, the cursor walks these
    int cur_ = -1;
    RowPtr edit_;            // the record being edited or inserted
    RowPtr editOriginal_;    // the stored row being edited
    RowPtr insertPrevious_;  // current row before an insert, for cancel
    RowPtr keyRow_;
    Row *tempRow_ = nullptr;  // calc, filter and readRow use
    int slotCount_ = 0;
    quint64 lastRowId_ = 0;
};

// Disables a dataset's controls for a scope; they come back on every way out.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet &ds) : ds_(ds) { ds_.disableControls(); }
    ~ControlsDisabled() { ds_.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet &ds_;
};

}  // namespace db
