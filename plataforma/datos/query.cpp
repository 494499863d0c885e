#include "plataforma/datos/query.h"

#include "plataforma/datos/refusals.h"

#include <map>
#include <set>
#include <vector>

namespace db {

namespace {

std::map<fb::Database *, fb::Transaction *> &defaultTransactions() {
    static std::map<fb::Database *, fb::Transaction *> m;
    return m;
}

QString prefix(const QString &name) { return name.isEmpty() ? QString() : name + ": "; }

// A kept statement's cursor closed however its reading ends, so that none is
// left open on the transaction.
struct CursorClosing {
    fb::Statement &st;
    ~CursorClosing() { st.close(); }
};

std::set<SqlDataSet *> &liveDataSets() {
    static std::set<SqlDataSet *> s;
    return s;
}

}  // namespace

void setDefaultTransaction(fb::Database *db, fb::Transaction *tr) {
    if (!db) return;
    if (tr)
        defaultTransactions()[db] = tr;
    else
        defaultTransactions().erase(db);
}

fb::Transaction *defaultTransaction(fb::Database *db) {
    auto &m = defaultTransactions();
    auto it = m.find(db);
    return it == m.end() ? nullptr : it->second;
}

FieldType fieldTypeOf(const fb::Column &c) {
    switch (c.type) {
        case fb::FieldType::SmallInt:
            return c.scale < 0 ? FieldType::BCD : FieldType::SmallInt;
        case fb::FieldType::Integer:
            return c.scale < 0 ? FieldType::BCD : FieldType::Integer;
        case fb::FieldType::BigInt:
            return c.scale < 0 ? FieldType::BCD : FieldType::LargeInt;
        case fb::FieldType::Float:
        case fb::FieldType::Double:
            return FieldType::Float;
        case fb::FieldType::Numeric:
            return FieldType::BCD;
        case fb::FieldType::Char:
        case fb::FieldType::VarChar:
            return FieldType::String;
        case fb::FieldType::Timestamp:
            return FieldType::DateTime;
        case fb::FieldType::Date:
            return FieldType::Date;
        case fb::FieldType::Time:
            return FieldType::Time;
        case fb::FieldType::TextBlob:
            return FieldType::Memo;
        case fb::FieldType::BinaryBlob:
            return FieldType::Blob;
        case fb::FieldType::Boolean:
            return FieldType::Boolean;
        case fb::FieldType::Unknown:
            break;
    }
    return FieldType::String;
}

// ================================================================ master link

class SqlDataSet::MasterLink : public DataLink {
public:
    explicit MasterLink(SqlDataSet &d) : detail_(d) {}

protected:
    void activeChanged() override {
        if (active()) detail_.refreshFromMaster();
    }
    void dataSetChanged() override { detail_.refreshFromMaster(); }
    void dataSetScrolled(int) override { detail_.refreshFromMaster(); }
    void recordChanged(Field *field) override {
        if (!field) {
            detail_.refreshFromMaster();
            return;
        }
        // A key that changes while the master record is edited; not while it is
        // being inserted (its post reopens the detail with the final keys).
        DataSet *m = dataSet();
        if (!m || m->state() != State::Edit) return;
        if (detail_.params_.findParam(field->fieldName())) detail_.refreshFromMaster();
    }
    void checkBrowseMode() override {
        if (detail_.active()) detail_.checkBrowseMode();
    }

private:
    SqlDataSet &detail_;
};

// ================================================================ SqlDataSet

SqlDataSet::SqlDataSet() { liveDataSets().insert(this); }

SqlDataSet::~SqlDataSet() {
    liveDataSets().erase(this);
    master_.reset();
    try {
        if (stmt_ && stmt_->isOpen()) stmt_->close();
    } catch (...) {
        // The cursor died with its transaction; nothing left to release.
    }
}

void SqlDataSet::setDatabase(fb::Database *db) {
    if (db == db_) return;
    close();
    unprepare();
    own_.clear();
    db_ = db;
    if (!tr_) tr_ = defaultTransaction(db);
}

void SqlDataSet::setTransaction(fb::Transaction *tr) {
    if (tr == tr_) return;
    close();
    tr_ = tr;
    moveStatement(effectiveTransaction());
}

void SqlDataSet::moveStatement(fb::Transaction *tr) {
    if (!stmt_ && own_.empty()) return;
    // The prepared statement runs in any transaction of its attachment: a run
    // that moves its datasets onto a transaction of its own for each unit and
    // back does not prepare them again each time.
    if (tr && tr->database() == db_) {
        if (stmt_) stmt_->setTransaction(tr);
        for (auto &[text, st] : own_) st->setTransaction(tr);
        return;
    }
    unprepare();
    own_.clear();
}

fb::Statement &SqlDataSet::ownStatement(const QString &text) {
    fb::Transaction *tr = effectiveTransaction();
    const auto it = own_.find(text);
    if (it != own_.end() && it->second->database() == db_ && it->second->isPrepared()) {
        it->second->setTransaction(tr);
        return *it->second;
    }
    // An edit writes only the columns it changed, each set of them a text of
    // its own: a few of them are kept, not every one ever met.
    constexpr size_t kOwnStatements = 32;
    if (own_.size() >= kOwnStatements) own_.clear();
    auto st = std::make_unique<fb::Statement>(db_, tr);
    st->prepare(text);
    fb::Statement &ref = *st;
    own_[text] = std::move(st);
    return ref;
}

DataSource *SqlDataSet::dataSource() const { return master_ ? master_->dataSource() : nullptr; }

void SqlDataSet::setDataSource(DataSource *master) {
    if (!master) {
        master_.reset();
        return;
    }
    if (!master_) master_ = std::make_unique<MasterLink>(*this);
    master_->setDataSource(master);
}

void SqlDataSet::fetchPendingRows(const fb::Transaction *tr) {
    // A copy: a filter handler run by the fetch may make or drop datasets.
    const std::vector<SqlDataSet *> all(liveDataSets().begin(), liveDataSets().end());
    for (SqlDataSet *d : all) {
        if (!liveDataSets().count(d)) continue;
        if (d->active() && d->stmt_ && d->stmt_->isOpen() && d->stmt_->transaction() == tr) d->fetchAll();
    }
}

fb::Transaction *SqlDataSet::effectiveTransaction() const {
    if (tr_) return tr_;
    return defaultTransaction(db_);
}

void SqlDataSet::startTransaction() {
    if (!db_) throw Error(QString("%1No hay base de datos asignada").arg(prefix(name())));
    fb::Transaction *tr = effectiveTransaction();
    if (!tr) throw Error(QString("%1No hay transacción asignada").arg(prefix(name())));
    tr->ensureStarted();
}

bool SqlDataSet::prepared() const { return stmt_ && stmt_->isPrepared(); }

void SqlDataSet::prepare() {
    const QString text = selectText();
    if (prepared() && preparedText_ == text) {
        // Without a transaction of its own the dataset follows the default one, which may have changed.
        if (stmt_->transaction() != effectiveTransaction()) moveStatement(effectiveTransaction());
        if (prepared()) return;
    }
    if (text.trimmed().isEmpty()) throw Error(QString("%1La sentencia SQL está vacía").arg(prefix(name())));
    startTransaction();
    auto st = std::make_unique<fb::Statement>(db_, effectiveTransaction());
    st->prepare(text);
    // Parameter types from the server.
    params_.rebuild(st->paramNames());
    for (int i = 0; i < st->paramCount(); ++i) {
        if (Param *p = params_.findParam(st->paramNames().value(i))) p->setDataType(fieldTypeOf(st->paramInfo(i)));
    }
    stmt_ = std::move(st);
    preparedText_ = text;
}

void SqlDataSet::unprepare() {
    if (!stmt_) return;
    try {
        if (stmt_->isOpen()) stmt_->close();
    } catch (const fb::Error &) {
        // A cursor that its transaction already closed.
    }
    stmt_.reset();
    preparedText_.clear();
}

void SqlDataSet::selectChanged() {
    close();
    unprepare();
    params_.rebuild(fb::parseNamedParams(selectText()).names);
}

void SqlDataSet::applyMasterParams() {
    DataSource *src = dataSource();
    DataSet *m = src ? src->dataSet() : nullptr;
    if (!m || !m->active()) return;
    for (int i = 0; i < params_.count(); ++i) {
        Param &p = params_[i];
        if (Field *f = m->findField(p.name())) {
            const bool b = p.bound();
            p.setValue(f->value());
            p.setBound(b);
        }
    }
}

void SqlDataSet::refreshFromMaster() {
    if (!active() || refreshing_) return;
    DataSource *src = dataSource();
    DataSet *m = src ? src->dataSet() : nullptr;
    if (!m || !m->active() || m->state() == State::SetKey) return;
    refreshing_ = true;
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        enableControls();
        refreshing_ = false;
        throw;
    }
    enableControls();
    refreshing_ = false;
}

namespace {

LongCallRunner &longCallRunner() {
    static LongCallRunner r;
    return r;
}

}  // namespace

LongCallRunner setLongCallRunner(LongCallRunner runner) {
    LongCallRunner old = std::move(longCallRunner());
    longCallRunner() = std::move(runner);
    return old;
}

void runLongCall(const std::function<void()> &call) {
    if (const LongCallRunner &r = longCallRunner())
        r(call);
    else
        call();
}

void SqlDataSet::prepareRowsStatement() {
    startTransaction();
    prepare();
    const fb::StatementType t = stmt_->type();
    if (t != fb::StatementType::Select && t != fb::StatementType::SelectForUpdate &&
        t != fb::StatementType::ExecProcedure)
        throw Error(QString("%1La sentencia no devuelve filas").arg(prefix(name())));
    applyMasterParams();
    stmt_->clearParams();
    for (const QString &n : stmt_->paramNames()) {
        const Param *p = params_.findParam(n);
        stmt_->setParam(n, p ? p->value() : QVariant());
    }
}

void SqlDataSet::internalOpen() {
    prepareRowsStatement();
    atEnd_ = false;
    fetched_ = 0;
    prefetched_.clear();
    prefetchedToEnd_ = false;
    runLongCall([this, primeras = chunkSize_] {
        stmt_->open();
        // The rows the open goes on to read: they join the cache on this
        // dataset's own thread (fetchMore), the call touching none of its rows.
        for (int i = 0; i < primeras; ++i) {
            if (!stmt_->fetch()) {
                prefetchedToEnd_ = true;
                break;
            }
            prefetched_.push_back(stmt_->row());
        }
    });
    defs_.clear();
    for (int i = 0; i < stmt_->columnCount(); ++i) {
        const fb::Column &c = stmt_->column(i);
        FieldDef d;
        d.name = c.alias;
        d.type = fieldTypeOf(c);
        d.size = (d.type == FieldType::String) ? c.characters : 0;  // characters: what an edit may take
        d.scale = c.scale < 0 ? -c.scale : 0;
        d.required = !c.nullable;
        if (!c.relation.isEmpty() && !c.field.isEmpty()) d.origin = c.relation + "." + c.field;
        defs_.push_back(d);
    }
}

void SqlDataSet::readForward(const std::function<void(fb::Statement &)> &reader) {
    close();
    prepareRowsStatement();
    stmt_->open();
    try {
        reader(*stmt_);
    } catch (...) {
        try {
            if (stmt_->isOpen()) stmt_->close();
        } catch (const fb::Error &) {
            // The reader's error is the one to raise; closing is best effort.
        }
        throw;
    }
    if (stmt_->isOpen()) stmt_->close();
}

void SqlDataSet::readRestOfColumn(const QString &column, const std::function<void(const QVariant &value)> &reader) {
    checkActive();
    if (filtered())
        throw Error(QString("%1Lectura aparte no permitida en un conjunto de datos filtrado").arg(prefix(name())));
    const int col = stmt_ ? stmt_->columnIndex(column) : -1;
    if (col < 0) throw Error(QString("%1Campo '%2' no encontrado").arg(prefix(name()), column));
    if (atEnd_) return;
    std::deque<QVector<QVariant>> primeras;
    primeras.swap(prefetched_);
    const bool soloPrimeras = prefetchedToEnd_;
    // Whatever way the reading ends, the cursor has gone on past these rows:
    // at its end, a fetch of the window's events meanwhile touches no statement.
    atEnd_ = true;
    prefetchedToEnd_ = false;
    fb::Statement *stmt = stmt_.get();
    try {
        runLongCall([&] {
            for (const QVector<QVariant> &r : primeras) reader(col < r.size() ? r.at(col) : QVariant());
            if (!soloPrimeras && stmt->isOpen())
                while (stmt->fetch()) reader(stmt->value(col));
            if (stmt->isOpen()) stmt->close();
        });
    } catch (...) {
        try {
            if (stmt->isOpen()) stmt->close();
        } catch (const fb::Error &) {
            // The reading's error is the one to raise; closing is best effort.
        }
        throw;
    }
}

void SqlDataSet::fetchRemaining() {
    checkActive();
    // The rows the open read ahead join first, as a move over them would take them.
    while (!atEnd_ && !prefetched_.empty()) fetchMore(static_cast<int>(prefetched_.size()));
    if (atEnd_) return;
    if (!stmt_ || !stmt_->isOpen()) {
        atEnd_ = true;
        return;
    }
    fb::Statement *stmt = stmt_.get();
    std::vector<RowPtr> rows;
    bool toEnd = false;
    const auto join = [&] {
        fetched_ += static_cast<int>(rows.size());
        appendMadeRows(rows);
    };
    try {
        runLongCall([&] {
            QVector<QVariant> buffer(stmt->columnCount());
            while (stmt->fetch()) {
                stmt->readRow(buffer.data());
                rows.push_back(makeFetchedRow(buffer));
            }
            toEnd = true;
            try {
                stmt->close();
            } catch (const fb::Error &) {
                // Every row is read; a failing close loses nothing.
            }
        });
    } catch (...) {
        join();
        throw;
    }
    atEnd_ = toEnd;
    join();
}

void fetchRemainingRows(DataSet &ds) {
    if (auto *q = dynamic_cast<SqlDataSet *>(&ds); q && q->active()) q->fetchRemaining();
}

void SqlDataSet::internalClose() {
    atEnd_ = true;
    prefetched_.clear();
    prefetchedToEnd_ = false;
    if (!stmt_ || !stmt_->isOpen()) return;
    // A cursor not read to its end: the server drops the rest of its result
    // now, for long when it is a large sort (its work file deleted).
    try {
        runLongCall([this] { stmt_->close(); });
    } catch (const fb::Error &) {
        // The transaction ended under the cursor; it is gone already.
    }
}

bool SqlDataSet::fetchMore(int max) {
    int n = 0;
    while (n < max && !atEnd_ && !prefetched_.empty()) {
        appendFetched(prefetched_.front());
        prefetched_.pop_front();
        ++n;
        ++fetched_;
    }
    if (prefetched_.empty() && prefetchedToEnd_) {
        prefetchedToEnd_ = false;
        atEnd_ = true;
        try {
            if (stmt_ && stmt_->isOpen()) stmt_->close();
        } catch (const fb::Error &) {
            // Every row is read; a failing close loses nothing.
        }
        return n > 0;
    }
    if (n >= max) return true;
    if (atEnd_ || !stmt_ || !stmt_->isOpen()) {
        atEnd_ = true;
        return n > 0;
    }
    while (n < max) {
        if (!stmt_->fetch()) {
            atEnd_ = true;
            try {
                stmt_->close();
            } catch (const fb::Error &) {
                // Every row is read; a failing close loses nothing.
            }
            break;
        }
        // One buffer for every row: the cache keeps the values, not the vector.
        fetchBuffer_.resize(stmt_->columnCount());
        stmt_->readRow(fetchBuffer_.data());
        appendFetched(fetchBuffer_);
        ++n;
        ++fetched_;
    }
    return n > 0;
}

// ================================================================ Query

Query::Query() {
    sql_.onChange = [this] { selectChanged(); };
}

void Query::execSQL() {
    startTransaction();
    prepare();
    applyMasterParams();
    fb::Statement *st = statement();
    st->clearParams();
    for (const QString &n : st->paramNames()) {
        const Param *p = params().findParam(n);
        st->setParam(n, p ? p->value() : QVariant());
    }
    const fb::StatementType t = st->type();
    if (t == fb::StatementType::Select || t == fb::StatementType::SelectForUpdate) {
        st->open();
        st->close();
        rowsAffected_ = 0;
        return;
    }
    st->execute();
    rowsAffected_ = st->rowsAffected();
}

// ================================================================ modify statements

// "UPDATE target SET col = expr, ... WHERE condition", split at its top level.
struct ModifyStatement {
    struct Assignment {
        QString column;      // upper case, without alias
        QString text;        // "col = expr"
        QStringList params;  // parameters the expression reads, upper case
    };
    QString target;  // table (and alias) between UPDATE and SET
    QVector<Assignment> assignments;
    QString condition;
};

namespace {

bool identChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Top-level pieces of a statement: the position of each word outside quotes,
// comments and parentheses, and of each top-level comma and equals sign.
struct TopLevel {
    struct Word {
        int pos, len;
        QString upper;
    };
    QVector<Word> words;
    QVector<int> commas, equals;
};

TopLevel scanTopLevel(const QString &t) {
    TopLevel out;
    int depth = 0;
    const int n = t.size();
    for (int i = 0; i < n;) {
        const QChar c = t[i];
        if (c == '\'' || c == '"') {
            ++i;
            while (i < n) {
                if (t[i] == c) {
                    if (i + 1 < n && t[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == '-' && i + 1 < n && t[i + 1] == '-') {
            while (i < n && t[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            const int e = t.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')') {
            --depth;
            ++i;
        } else if (c == ':') {
            // A parameter name is no word of the statement.
            ++i;
            while (i < n && identChar(t[i])) ++i;
        } else if (identChar(c)) {
            const int b = i;
            while (i < n && identChar(t[i])) ++i;
            if (depth == 0) out.words.push_back({b, i - b, t.mid(b, i - b).toUpper()});
        } else {
            if (depth == 0 && c == ',') out.commas.push_back(i);
            if (depth == 0 && c == '=') out.equals.push_back(i);
            ++i;
        }
    }
    return out;
}

// The column of "COLUMN" or "ALIAS.COLUMN" (dialect 1 has no quoted names).
QString columnName(QString name) {
    name = name.trimmed();
    const int dot = name.lastIndexOf('.');
    if (dot >= 0) name = name.mid(dot + 1);
    for (QChar c : name)
        if (!identChar(c)) return QString();
    return name.toUpper();
}

// False when the text is not of the plain shape the edits know how to narrow.
bool parseModify(const QString &text, ModifyStatement &m) {
    const TopLevel top = scanTopLevel(text);
    if (top.words.isEmpty() || top.words.front().upper != "UPDATE") return false;
    int set = -1, where = -1;
    for (int i = 1; i < top.words.size(); ++i) {
        const QString &w = top.words[i].upper;
        if (w == "SET" && set < 0)
            set = i;
        else if (w == "WHERE" && set >= 0 && where < 0)
            where = i;
        else if (where >= 0 && (w == "RETURNING" || w == "ROWS" || w == "PLAN" || w == "ORDER"))
            return false;
        else if (set < 0 && i > 2)
            return false;
    }
    if (set < 0 || where < 0) return false;
    const int setEnd = top.words[set].pos + top.words[set].len;
    const int whereStart = top.words[where].pos;
    m.target = text.mid(top.words[0].pos + top.words[0].len, top.words[set].pos - top.words[0].pos - top.words[0].len)
                   .trimmed();
    m.condition = text.mid(whereStart + top.words[where].len).trimmed();
    if (m.target.isEmpty() || m.condition.isEmpty()) return false;
    QVector<int> cuts{setEnd};
    for (int c : top.commas)
        if (c > setEnd && c < whereStart) cuts.push_back(c + 1);
    cuts.push_back(whereStart + 1);
    for (int k = 0; k + 1 < cuts.size(); ++k) {
        const int b = cuts[k];
        const int e = cuts[k + 1] - 1;
        const QString piece = text.mid(b, e - b).trimmed();
        int eq = -1;
        for (int q : top.equals)
            if (q >= b && q < e) {
                eq = q;
                break;
            }
        if (eq < 0 || piece.isEmpty()) return false;
        ModifyStatement::Assignment a;
        a.column = columnName(text.mid(b, eq - b));
        a.text = piece;
        a.params = fb::parseNamedParams(text.mid(eq + 1, e - eq - 1)).names;
        if (a.column.isEmpty()) return false;
        m.assignments.push_back(a);
    }
    return !m.assignments.isEmpty();
}

// The table and the condition of "DELETE FROM target WHERE condition"; false
// for any other shape.
bool parseDelete(const QString &text, QString &target, QString &condition) {
    const TopLevel top = scanTopLevel(text);
    if (top.words.size() < 4 || top.words[0].upper != "DELETE" || top.words[1].upper != "FROM") return false;
    int where = -1;
    for (int i = 2; i < top.words.size(); ++i) {
        const QString &w = top.words[i].upper;
        if (w == "WHERE" && where < 0)
            where = i;
        else if (where >= 0 && (w == "RETURNING" || w == "ROWS" || w == "PLAN" || w == "ORDER"))
            return false;
    }
    if (where < 0) return false;
    const int from = top.words[1].pos + top.words[1].len;
    target = text.mid(from, top.words[where].pos - from).trimmed();
    condition = text.mid(top.words[where].pos + top.words[where].len).trimmed();
    return !target.isEmpty() && !condition.isEmpty();
}

}  // namespace

// ================================================================ EditableDataSet

EditableDataSet::EditableDataSet() {
    select_.onChange = [this] { selectChanged(); };
    // Changing a write statement while editing would mix two versions of it.
    auto writeChanged = [this] {
        if (isEditing()) cancel();
    };
    insert_.onChange = writeChanged;
    modify_.onChange = writeChanged;
    delete_.onChange = writeChanged;
}

bool EditableDataSet::canModify() const {
    return !readOnly() && (!insert_.isEmpty() || !modify_.isEmpty() || !delete_.isEmpty());
}

void EditableDataSet::checkCanEdit() const {
    if (readOnly() || modify_.isEmpty())
        throw Error(
            QString("%1No se puede modificar el registro: no hay sentencia de modificación").arg(prefix(name())));
}

void EditableDataSet::checkCanInsert() const {
    if (readOnly() || insert_.isEmpty())
        throw Error(QString("%1No se puede añadir el registro: no hay sentencia de inserción").arg(prefix(name())));
}

void EditableDataSet::checkCanDelete() const {
    if (readOnly() || delete_.isEmpty())
        throw Error(QString("%1No se puede borrar el registro: no hay sentencia de borrado").arg(prefix(name())));
}

QVariant EditableDataSet::paramFromRow(const QString &name, const Row &row, const Row *old) const {
    const QString up = name.toUpper();
    auto dataField = [this](const QString &n) -> Field * {
        Field *f = findField(n);
        return (f && f->fieldKind() == FieldKind::Data && f->slot() >= 0) ? f : nullptr;
    };
    if (Field *f = dataField(name)) return row.values.value(f->slot());
    if (up.startsWith("OLD_")) {
        if (Field *f = dataField(name.mid(4))) return old ? old->values.value(f->slot()) : QVariant();
    }
    if (up.startsWith("NEW_")) {
        if (Field *f = dataField(name.mid(4))) return row.values.value(f->slot());
    }
    if (const Param *p = const_cast<EditableDataSet *>(this)->params().findParam(name)) return p->value();
    return QVariant();
}

long long EditableDataSet::runWithFields(const SqlText &text, const Row &row, const Row *old) {
    startTransaction();
    fb::Statement &st = ownStatement(text.text());
    for (const QString &n : st.paramNames()) st.setParam(n, paramFromRow(n, row, old));
    st.execute();
    const fb::StatementType t = st.type();
    if (t == fb::StatementType::Update || t == fb::StatementType::Delete) return st.rowsAffected();
    return -1;
}

bool EditableDataSet::refreshRow(Row &row) {
    if (refresh_.isEmpty()) return false;
    startTransaction();
    fb::Statement &st = ownStatement(refresh_.text());
    // After a post the stored row is the "old" one as well.
    for (const QString &n : st.paramNames()) st.setParam(n, paramFromRow(n, row, &row));
    st.open();
    const CursorClosing closing{st};
    bool found = false;
    if (st.fetch()) {
        found = true;
        for (int i = 0; i < st.columnCount(); ++i) {
            Field *f = findField(st.column(i).alias);
            if (!f || f->fieldKind() != FieldKind::Data || f->slot() < 0) continue;
            row.values.set(f->slot(), convertValue(f->dataType(), st.value(i), f->scale(), f->fieldName()));
        }
        row.calcValid = false;
    }
    st.close();
    return found;
}

Field *EditableDataSet::dataField(const QString &n) const {
    Field *f = findField(n);
    return (f && f->fieldKind() == FieldKind::Data && f->slot() >= 0) ? f : nullptr;
}

QVector<QPair<QString, Field *>> EditableDataSet::comparedColumns() const {
    QVector<QPair<QString, Field *>> v;
    for (const QString &n : compared_)
        if (Field *f = dataField(n)) v.push_back({f->fieldName().toUpper(), f});
    return v;
}

// Locks the row (target and condition of the write) and compares the columns
// with the values the edit started from: a value changed is a conflict. False
// when the row is gone.
bool EditableDataSet::lockAndCompare(const QString &target, const QString &condition,
                                     const QVector<QPair<QString, Field *>> &columns, const Row &row, const Row &old) {
    QStringList names;
    for (const auto &c : columns) names << c.first;
    fb::Statement &lock = ownStatement(QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
                                           .arg(names.join(QStringLiteral(", ")), target, condition));
    for (const QString &n : lock.paramNames()) lock.setParam(n, paramFromRow(n, row, &old));
    lock.open();
    const CursorClosing closing{lock};
    bool found = false;
    while (lock.fetch()) {
        found = true;
        for (int i = 0; i < columns.size(); ++i) {
            const Field *f = columns[i].second;
            const QVariant now = convertValue(f->dataType(), lock.value(i), f->scale(), f->fieldName());
            if (!sameValue(now, old.values.value(f->slot()))) {
                lock.close();
                throw RecordChangedError();
            }
        }
    }
    lock.close();
    return found;
}

void EditableDataSet::postChanges(const ModifyStatement &m, Row &row, const Row &old) {
    auto changed = [&](const Field *f) { return !sameValue(row.values.value(f->slot()), old.values.value(f->slot())); };
    QStringList keep;
    bool anyChange = false;
    QVector<QPair<QString, Field *>> verify;
    for (const ModifyStatement::Assignment &a : m.assignments) {
        bool readsField = false, readsChange = false;
        for (const QString &p : a.params) {
            if (p.startsWith(QLatin1String("OLD_")) && dataField(p.mid(4))) continue;
            Field *f = dataField(p);
            if (!f && p.startsWith(QLatin1String("NEW_"))) f = dataField(p.mid(4));
            if (!f) continue;
            readsField = true;
            if (changed(f)) readsChange = true;
        }
        if (readsField && !readsChange) continue;
        keep << a.text;
        if (!readsChange) continue;
        anyChange = true;
        // The column is checked against the value this edit read from it.
        Field *own = dataField(a.column);
        if (own && changed(own) && !unverified_.contains(own->fieldName(), Qt::CaseInsensitive))
            verify.push_back({a.column, own});
    }
    if (!anyChange) return;  // nothing of the record was changed
    for (const auto &c : comparedColumns()) {
        bool listed = false;
        for (const auto &v : verify) listed = listed || v.second == c.second;
        if (!listed) verify.push_back(c);
    }

    startTransaction();
    releasingLockOnConflict([&] {
        if (!verify.isEmpty() && !lockAndCompare(m.target, m.condition, verify, row, old)) throw RecordDeletedError();
        fb::Statement &st = ownStatement(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m.target, keep.join(QStringLiteral(", ")), m.condition));
        for (const QString &n : st.paramNames()) st.setParam(n, paramFromRow(n, row, &old));
        st.execute();
        if (st.rowsAffected() == 0) throw RecordChangedError();
    });
}

// A write that meets another user's change takes back the lock it took on the
// row to compare it: the transaction goes on (commit-retaining keeps it for
// long), and the other user must be able to change that row again meanwhile.
void EditableDataSet::releasingLockOnConflict(const std::function<void()> &write) {
    fb::Transaction *tr = effectiveTransaction();
    const QString savepoint = QStringLiteral("TARVO_ESCRITURA");
    database()->executeImmediate(QStringLiteral("SAVEPOINT ") + savepoint, *tr);
    try {
        write();
    } catch (const RecordChangedError &) {
        try {
            database()->executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint, *tr);
            database()->executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + savepoint + QStringLiteral(" ONLY"),
                                         *tr);
        } catch (const fb::Error &) {
            // The conflict is what the user learns; the lock then goes with the transaction.
        }
        throw;
    }
    database()->executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + savepoint + QStringLiteral(" ONLY"), *tr);
}

void EditableDataSet::internalPost(Row &row, const Row *old) {
    try {
        if (old == nullptr) {
            runWithFields(insert_, row, nullptr);
        } else {
            ModifyStatement m;
            if (parseModify(modify_.text(), m)) {
                postChanges(m, row, *old);
            } else if (runWithFields(modify_, row, old) == 0) {
                throw RecordChangedError();
            }
        }
    } catch (const fb::Error &e) {
        // The user reads the refusal with this dataset's captions.
        throw withRefusalText(e, captionsOf(*this), shownValuesOf(*this));
    }
    if (forcedRefresh_) refreshRow(row);
}

void EditableDataSet::internalDelete(const Row &row) {
    long long n = 0;
    try {
        const auto compared = comparedColumns();
        QString target, condition;
        // A row already gone is told as such below.
        if (!compared.isEmpty() && parseDelete(delete_.text(), target, condition)) {
            startTransaction();
            releasingLockOnConflict([&] { lockAndCompare(target, condition, compared, row, row); });
        }
        n = runWithFields(delete_, row, &row);
    } catch (const fb::Error &e) {
        throw withRefusalText(e, captionsOf(*this), shownValuesOf(*this));
    }
    if (n == 0) throw Error(QString("%1El registro ya no existe; otro usuario lo ha borrado").arg(prefix(name())));
}

bool EditableDataSet::rereadRow(Row &row) { return refreshRow(row); }

void EditableDataSet::internalRefresh() {
    // A row that is no longer there goes with a full read.
    if (!refresh_.isEmpty() && currentRow() && refreshRow(*currentRow())) return;
    SqlDataSet::internalRefresh();
}

void EditableDataSet::refreshRecord() {
    checkActive();
    checkBrowseMode();
    if (Row *r = currentRow()) {
        if (refreshRow(*r)) dataEvent(DataEvent::RecordChange);
    }
}

void EditableDataSet::applyGenerator() {
    if (generator_.field.isEmpty() || generator_.generator.isEmpty()) return;
    Field &f = fieldByName(generator_.field);
    startTransaction();
    fb::Statement &st = ownStatement(fb::generatorSelect(generator_.generator, generator_.incrementBy));
    st.open();
    const CursorClosing closing{st};
    if (!st.fetch())
        throw Error(QString("%1El generador %2 no devolvió valor").arg(prefix(name()), generator_.generator));
    const long long v = st.value(0).toLongLong();
    f.setRawValue(QVariant(static_cast<qlonglong>(v)));
    dataEvent(DataEvent::FieldChange, &f);
}

void EditableDataSet::newRecordDefaults() {
    if (generator_.applyEvent == GeneratorField::Apply::OnNewRecord) applyGenerator();
}

void EditableDataSet::doBeforePost() {
    fire(beforePost);
    if (state() == State::Insert && generator_.applyEvent == GeneratorField::Apply::OnPost &&
        !generator_.field.isEmpty() && fieldByName(generator_.field).isNull())
        applyGenerator();
}

}  // namespace db
