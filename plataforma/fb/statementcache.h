// Statements prepared once and run many times on one transaction: a long run
// (billing, the CPI increase) asks for each of its statements by a key of its
// own and prepares it on first use only.
#pragma once

#include "plataforma/fb/fb.h"

#include <QString>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace fb {

class StatementCache {
public:
    StatementCache(Database &db, Transaction &tr) : db_(db), tr_(tr) {}
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of `key`, prepared from `sql` the first time it is asked for.
    // A key holds one text: asked for with another, it raises std::logic_error,
    // since the statement prepared first would run in its place.
    Statement &get(int key, const char *sql) {
        Entry &e = statements_[key];
        if (!e.statement) {
            auto n = std::make_unique<Statement>(&db_, &tr_);
            n->prepare(QString::fromUtf8(sql));
            e.sql = sql;
            e.statement = std::move(n);
        } else if (e.sql != sql) {
            throw std::logic_error("La clave " + std::to_string(key) +
                                   " de la caché de sentencias ya tiene otro texto:\n" + e.sql + "\nno:\n" + sql);
        }
        return *e.statement;
    }
    // Drops every statement (before the transaction or the attachment goes).
    void clear() { statements_.clear(); }

private:
    struct Entry {
        std::string sql;
        std::unique_ptr<Statement> statement;
    };
    Database &db_;
    Transaction &tr_;
    std::map<int, Entry> statements_;
};

}  // namespace fb
