// Statements prepared once and run many times on one transaction: a long run
// (billing, the CPI increase) asks for each of its statements by a key of its
// own and prepares it on first use only.
#pragma once

#include "plataforma/fb/fb.h"

#include <QString>

#include <map>
#include <memory>

namespace fb {

class StatementCache {
public:
    StatementCache(Database &db, Transaction &tr) : db_(db), tr_(tr) {}
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of `key`, prepared from `sql` the first time it is asked for.
    Statement &get(int key, const char *sql) {
        auto &s = statements_[key];
        if (!s) {
            auto n = std::make_unique<Statement>(&db_, &tr_);
            n->prepare(QString::fromUtf8(sql));
            s = std::move(n);
        }
        return *s;
    }
    // Drops every statement (before the transaction or the attachment goes).
    void clear() { statements_.clear(); }

private:
    Database &db_;
    Transaction &tr_;
    std::map<int, std::unique_ptr<Statement>> statements_;
};

}  // namespace fb
