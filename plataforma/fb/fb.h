// Firebird access over the engine's own client API: databases, transactions,
// statements with named parameters, typed values, blobs, stored procedures,
// generators and errors carrying the whole status vector.
//
// Every prepare and execute uses SQL dialect 1, as the host database does.
// Values travel as QVariant:
//   null QVariant          <-> NULL
//   int / qlonglong        <-> SMALLINT, INTEGER, BIGINT (and scaled ones read as double)
//   double                 <-> DOUBLE, FLOAT, NUMERIC/DECIMAL with scale (rounded to the scale on write)
//   QString                <-> CHAR, VARCHAR, text BLOB (sub-type 1)
//   QByteArray             <-> binary BLOB (sub-type 0); also accepted for text columns (raw bytes)
//   QDateTime / QDate      <-> TIMESTAMP (the dialect-1 DATE)
//   QTime                  <-> TIME
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fb {

// ---------------------------------------------------------------- errors

enum class ErrorKind {
    LockConflict,    // 335544345 lock conflict, 335544336 deadlock, 335544451 update conflict
    LostConnection,  // network errors, shutdown, lost connection
    DiskFull,        // a write of the database's file refused for want of space
    Other
};

class Error : public std::runtime_error {
public:
    Error(QString message, std::vector<intptr_t> statusVector = {}, std::vector<long> codes = {}, int sqlCode = 0,
          QString sql = {}, QString details = {});

    // The reason for the user, in one line: the engine's own words (a lock
    // conflict, a check or a trigger's message), never the statement's text.
    // what() gives the same text.
    const QString &message() const { return message_; }
    // Every line of the engine's status vector as the engine formats them.
    const QString &details() const { return details_.isEmpty() ? message_ : details_; }
    // The statement that failed; empty for an error outside a statement. It
    // belongs in the programs' log, not in a message.
    const QString &sql() const { return sql_; }
    // The parameter whose value does not fit it (its name, or its position
    // "nº N" when unnamed); empty for any other error.
    const QString &parameter() const { return parameter_; }
    // Raw status vector as the engine left it (strings are copied into strings_).
    const std::vector<intptr_t> &statusVector() const { return status_; }
    // The error codes (isc_arg_gds entries) in order.
    const std::vector<long> &codes() const { return codes_; }
    long primaryCode() const { return codes_.empty() ? 0 : codes_.front(); }
    bool hasCode(long code) const;
    int sqlCode() const { return sqlCode_; }
    ErrorKind kind() const;

    // A value refused before the statement ran.
    static Error valueDoesNotFit(const QString &parameter, const QString &message, const QString &sql);

private:
    QString message_;
    QString details_;
    QString sql_;
    QString parameter_;
    std::vector<intptr_t> status_;
    std::vector<long> codes_;
    int sqlCode_;
};

// Whether an exception is the loss of the connection to the database.
bool isLostConnection(std::exception_ptr e);
// Whether an exception is a write the database's disk has no room for.
bool isDiskFull(std::exception_ptr e);
// Whether after this exception the database takes no more work: its
// connection is lost, or its disk is full. A run stops there.
bool stopsEveryRun(std::exception_ptr e);

// Where every error of a statement is reported once, with its SQL text, as it is
// raised: the programs write it to their log. None by default.
void setErrorLog(std::function<void(const Error &)> log);
// Reports an error to that log (a failing log is ignored).
void logError(const Error &e);
// While one lives on a thread, the errors raised on it are not reported as they
// are raised: a wait that tries a statement again and again reports its wait
// once, itself, with logError.
class ErrorLogPause {
public:
    ErrorLogPause();
    ~ErrorLogPause();
    ErrorLogPause(const ErrorLogPause &) = delete;
    ErrorLogPause &operator=(const ErrorLogPause &) = delete;
};

constexpr long kLockConflict = 335544345L;
constexpr long kDeadlock = 335544336L;
constexpr long kUpdateConflict = 335544451L;

// ---------------------------------------------------------------- environment

// Points the client library at a configuration of our own so that the embedded
// engine runs in SuperClassic mode and several processes can share one database
// file. Must run before the first call into the client; idempotent. A FIREBIRD
// variable already set by the user is respected.
void setupEmbedded();

// Runs after every attempt to attach or create a database. The client library
// puts its own handlers on SIGINT and SIGTERM at its first attachment (they end
// nothing); a program that ends cleanly on those signals takes them back here.
void setAttachHook(std::function<void()> hook);

// ---------------------------------------------------------------- columns

enum class FieldType {
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,
    Numeric,
    Char,
    VarChar,
    Timestamp,
    Date,
    Time,
    TextBlob,
    BinaryBlob,
    Boolean,
    Unknown
};

struct Column {
    QString alias;     // name in the select list (alias or field)
    QString relation;  // table or view, empty for expressions
    QString field;     // column of the relation, empty for expressions
    FieldType type = FieldType::Unknown;
    int sqlType = 0;  // engine's SQL_ type without the null bit
    int subType = 0;
    int scale = 0;       // negative for numerics with decimals
    int length = 0;      // bytes in the message buffer (characters for text at 1 byte)
    int characters = 0;  // characters a text column holds (length over the charset's bytes per character)
    int charset = 0;
    bool nullable = true;
    // Position inside the engine message.
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// ---------------------------------------------------------------- database

class Transaction;
class Statement;
struct Attachment;  // engine handles, private

enum class EndAction { Commit, CommitRetaining, Rollback, RollbackRetaining };

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Path of the database: a local file, or "host:/path/db.fdb" for a server.
    void setPath(const QString &path) { path_ = path; }
    const QString &path() const { return path_; }

    // Character set of the connection; empty means NONE (bytes decoded as Windows-1252).
    void setCharset(const QString &cs) { charset_ = cs; }
    const QString &charset() const { return charset_; }

    void attach(const QString &user, const QString &password);
    // Creates the database (dialect 1) and stays attached to it.
    void create(const QString &user, const QString &password, int pageSize = 8192);
    // Rolls back every transaction bound to this database that is still
    // active (one that was not committed explicitly never commits half its
    // work), then detaches. Does nothing when not connected.
    void detach();
    bool isConnected() const;

    // Runs one statement without parameters on its own transaction, committed.
    void executeImmediate(const QString &sql);
    // Runs one statement without parameters on the given transaction.
    void executeImmediate(const QString &sql, Transaction &tr);

    // Text codec helpers for this connection's character set. encode() writes a
    // character the set lacks as '?': what goes to the engine uses encodeChecked().
    QByteArray encode(const QString &text) const;
    QString decode(const char *data, int len) const;
    // The same into out, whose buffer is written over when out is its only
    // owner and has the room: a reader that lets each row's text go before the
    // next keeps one buffer, as a plain loop over the rows does.
    void decodeInto(QString &out, const char *data, int len) const;
    // Encodes text; the reason when one of its characters has no code in the
    // connection's character set, naming the character ("el carácter «Ω» (U+03A9)
    // no existe en ..."), empty when every one has.
    QString encodeChecked(const QString &text, QByteArray &bytes) const;

    Attachment *handles() const { return att_.get(); }

    // Transactions register themselves so that detach can stop them.
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);

private:
    // Attaches, or creates the database first: the same parameters and the same
    // taking of the attachment either way.
    void open(const QString &user, const QString &password, bool creating, int pageSize);
    QString path_;
    QString charset_;
    std::unique_ptr<Attachment> att_;
    std::vector<Transaction *> transactions_;
    friend Column describeColumn(Database &db, const QString &relation, const QString &field);
    QHash<QString, Column> columns_;  // describeColumn's, for this attachment
};

// ---------------------------------------------------------------- transactions

enum class Isolation { ReadCommitted, Concurrency, Consistency };

struct TransactionParams {
    Isolation isolation = Isolation::ReadCommitted;
    bool recVersion = true;  // read committed: see the last committed version
    bool wait = false;       // false: a conflict fails at once
    int lockTimeout = 0;     // seconds, with wait; 0 waits for ever
    bool readOnly = false;

    static TransactionParams readCommittedNoWait() { return {}; }
};

// One transaction may be ended from another thread than the one it works on
// (a long commit in the background while a forced end detaches the database):
// its start and end are serialised, so the detach waits for the commit in
// flight and then finds nothing left to roll back.
class Transaction {
public:
    explicit Transaction(Database *db = nullptr, TransactionParams p = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void setDatabase(Database *db);
    Database *database() const { return db_; }
    void setParams(const TransactionParams &p) { params_ = p; }
    const TransactionParams &params() const { return params_; }

    // What the owner does when it ends the transaction by default (see end()).
    void setDefaultAction(EndAction a) { defaultAction_ = a; }
    EndAction defaultAction() const { return defaultAction_; }
    // The auto-stop action the owner gives it. Whatever it is, a transaction
    // still active when its database detaches or when it is destroyed is rolled
    // back: only an explicit commit stores its work.
    void setAutoStopAction(EndAction a) { autoStopAction_ = a; }
    EndAction autoStopAction() const { return autoStopAction_; }
    // Whether ensureStarted() may start it implicitly on first use.
    void setAllowAutoStart(bool b) { allowAutoStart_ = b; }
    bool allowAutoStart() const { return allowAutoStart_; }

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Ends with the default action.
    void end();
    bool isActive() const;
    // Starts when not active and automatic start is allowed; otherwise raises
    // when not active.
    void ensureStarted();

    struct Handle;  // private
    Handle *handle() const { return h_.get(); }

private:
    friend class Database;
    void stopOnDetach();
    void apply(EndAction a);
    void rollbackQuietly();

    mutable std::recursive_mutex m_;
    Database *db_ = nullptr;
    TransactionParams params_;
    EndAction defaultAction_ = EndAction::Commit;
    EndAction autoStopAction_ = EndAction::Commit;
    bool allowAutoStart_ = true;
    std::unique_ptr<Handle> h_;
};

// ---------------------------------------------------------------- parameters

// ":NAME" parameters turned into "?" markers. Quoted literals ('...' and "...",
// both strings in dialect 1), "--" line comments and "/* */" block comments are
// copied untouched. A name may repeat; every occurrence becomes one marker.
struct ParsedSql {
    QString sql;        // with ? markers
    QStringList names;  // one per marker, upper case, in order
};
ParsedSql parseNamedParams(const QString &sql);

// Why a value does not fit a parameter or column of that description: its
// length in bytes after encoding and in characters, its range, its range once
// scaled; empty when it fits. Text for a blob always fits; blanks past a text's
// length are dropped, as the engine drops them.
QString whyValueDoesNotFit(const Database &db, const Column &c, const QVariant &v);

// A table's column as a statement sees it (type, scale, length, characters),
// asked of the engine once per attachment. Raises when the column does not exist.
Column describeColumn(Database &db, const QString &relation, const QString &field);

// ---------------------------------------------------------------- statements

enum class StatementType { Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, Ddl, Other };

class Statement {
public:
    Statement(Database *db = nullptr, Transaction *tr = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void setDatabase(Database *db);
    // The statement runs in tr from now on and stays prepared: a handle prepared
    // on an attachment runs in any transaction of it. A cursor open in the old
    // transaction is closed.
    void setTransaction(Transaction *tr);
    Transaction *transaction() const { return tr_; }
    Database *database() const { return db_; }

    // Named-parameter text; raw=true sends the text untouched (DDL, procedure
    // bodies full of :VAR) and gives it no parameters.
    void prepare(const QString &sql, bool raw = false);
    bool isPrepared() const;
    void unprepare();
    StatementType type() const { return type_; }
    const QString &sql() const { return sql_; }

    // Parameters: by marker position or by name (every marker of that name).
    int paramCount() const;
    const QStringList &paramNames() const { return paramNames_; }
    bool hasParam(const QString &name) const;
    const Column &paramInfo(int index) const;
    void setParam(int index, const QVariant &v);
    void setParam(const QString &name, const QVariant &v);
    QVariant param(const QString &name) const;
    void clearParams();

    // Runs a statement that returns no cursor. An EXECUTE PROCEDURE with
    // outputs leaves them as the current row (value(i) / value(name)).
    void execute();
    // Opens the cursor of a select. fetch() moves to the next row.
    void open();
    bool fetch();
    void close();
    bool isOpen() const;
    bool eof() const { return eof_; }
    // Rows changed by the last insert, update or delete.
    long long rowsAffected() const;

    // Result columns and values of the current row.
    int columnCount() const;
    const Column &column(int i) const;
    int columnIndex(const QString &alias) const;  // -1 when absent (case-insensitive)
    bool isNull(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString &alias) const;

    // The whole current row as values (one conversion per column).
    QVector<QVariant> row() const;
    // The same into values[0 .. columnCount()), each slot's old value let go: a
    // reader of many rows keeps one buffer instead of a vector per row.
    void readRow(QVariant *values) const;
    // The engine's buffer of the current row, laid out by each column's offset
    // and nullOffset (a 16-bit flag, non-zero for NULL); for readers that decode
    // only what they have not met before. Valid until the next fetch.
    const unsigned char *rowBuffer() const;
    int rowBufferSize() const;
    // A column decoded from a copy of a row buffer, as value(i) decodes the current row.
    QVariant decodeColumn(int i, const unsigned char *row) const;

    struct Impl;  // private

private:
    void ensurePrepared() const;
    QVariant readColumn(int i) const;
    QVariant readColumnFrom(int i, const unsigned char *row) const;
    void readColumnInto(int i, const unsigned char *row, QVariant &out) const;

    Database *db_ = nullptr;
    Transaction *tr_ = nullptr;
    QString sql_;
    QStringList paramNames_;
    StatementType type_ = StatementType::Other;
    bool eof_ = true;
    bool haveOutputRow_ = false;
    std::unique_ptr<Impl> d_;
};

// Statements this process has prepared so far, of every thread: a run's
// prepares per unit, for the benches, and a check that one stays prepared.
long long preparedCount();

// Transactions started or ended (committed or rolled back, retaining or not) on
// the calling thread so far: each waits for the disk, and a run that must leave
// its thread none of those waits checks that it made none there.
long long transactionBoundariesOnThisThread();

// ---------------------------------------------------------------- blobs

QByteArray readBlob(Database &db, Transaction &tr, const unsigned char blobId[8]);
// Creates a blob and writes its id into blobId.
void writeBlob(Database &db, Transaction &tr, const QByteArray &data, unsigned char blobId[8]);

// ---------------------------------------------------------------- procedures

struct ProcParam {
    QString name;
    FieldType type = FieldType::Unknown;
    int scale = 0;
    int length = 0;
};

// A stored procedure called by name: its parameters are read from the catalogue.
// Executable procedures run as EXECUTE PROCEDURE and leave their outputs in one
// row; selectable ones (SUSPEND) are opened as a cursor.
class StoredProc {
public:
    StoredProc(Database *db = nullptr, Transaction *tr = nullptr);
    ~StoredProc();

    void setDatabase(Database *db) {
        db_ = db;
        stmt_.setDatabase(db);
        prepared_ = false;
    }
    void setTransaction(Transaction *tr) {
        tr_ = tr;
        stmt_.setTransaction(tr);
    }
    void setName(const QString &name);
    const QString &name() const { return name_; }

    // Reads the parameter list and prepares the call.
    void prepare();
    bool isPrepared() const { return prepared_; }
    void unprepare();
    const QList<ProcParam> &inputs() const { return inputs_; }
    const QList<ProcParam> &outputs() const { return outputs_; }
    bool isSelectable() const { return selectable_; }

    void setParam(const QString &name, const QVariant &v);
    // By position among the inputs, for callers that set the same inputs call
    // after call.
    void setParam(int index, const QVariant &v);
    QVariant param(const QString &name) const;
    void clearParams();
    void execute();  // outputs readable with output()
    QVariant output(const QString &name) const;

    // Selectable use.
    void open();
    bool fetch();
    void close();
    Statement &statement() { return stmt_; }

private:
    Database *db_ = nullptr;
    Transaction *tr_ = nullptr;
    QString name_;
    QList<ProcParam> inputs_;
    QList<ProcParam> outputs_;
    QVector<QVariant> inputValues_;
    bool selectable_ = false;
    bool prepared_ = false;
    Statement stmt_;
};

// ---------------------------------------------------------------- generators

// GEN_ID(name, step) on the given transaction.
long long generatorValue(Database &db, Transaction &tr, const QString &generator, int step = 1);
// The select that generatorValue runs, for a caller that keeps it prepared;
// raises on a name that is no generator's.
QString generatorSelect(const QString &generator, int step = 1);

// ---------------------------------------------------------------- scripts

// Splits an isql-style script into statements: ';' ends one, "SET TERM x ;"
// changes the terminator, quotes and comments are respected. SET SQL DIALECT,
// SET NAMES, SET AUTODDL and COMMIT lines are reported as statements too; the
// caller decides what to do with them.
QStringList splitScript(const QString &script);

// Runs a script on the database: each statement raw, on its own transaction
// (so DDL is visible to the next one). COMMIT/SET lines are skipped. Raises on
// the first failure, the statement in its sql().
void runScript(Database &db, const QString &script);

}  // namespace fb
