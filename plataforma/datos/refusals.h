// The engine's errors said in Spanish for the user, the one translation every
// message and every run uses: a value missing, a code that already exists, a
// record others refer to (or a reference to none), a value out of its column's
// range, a condition of the table, a record another user holds or changed at
// the same time, a lost connection, a full disk or a file that cannot be read or
// written, a table, column or procedure the database lacks, a trigger's own
// exception (its text alone), and a connection refused for its user name or
// password. The field is named by its caption; the engine's own text stays in
// the error's details and in the programs' log.
#pragma once

#include "plataforma/fb/fb.h"

#include <QString>

#include <functional>

namespace db {

class DataSet;

// The caption of a table's column (relation may be empty when the engine does
// not say it); the column itself when there is no better one.
using CaptionOf = std::function<QString(const QString &relation, const QString &column)>;

// The text the user sees for a column's value as the engine gives it (an id:
// the code shown for it); empty when there is none better than the value itself.
using ShownValueOf = std::function<QString(const QString &relation, const QString &column, const QString &value)>;

// The Spanish text of a refusal, in one line; empty when the error is none of
// the refusals above (its own message then stands). A value that did not fit its
// parameter keeps its text, with the caption beside the parameter's name. The
// values of a key that already exists are named by what the user sees for them.
QString refusalText(const fb::Error &e, const CaptionOf &caption = {}, const ShownValueOf &shown = {});

// Whether the statement names a table, column or procedure that the database
// lacks (refusalText names it, for a database of another schema).
bool isUnknownObject(const fb::Error &e);

// The captions of a dataset's fields: the display label of the field that comes
// from that column (by its origin, or by its name).
CaptionOf captionsOf(const DataSet &ds);

// The values as a dataset's current record shows them: for a field that is
// shown by another (Field::shownBy) and holds that value, the other's text.
ShownValueOf shownValuesOf(const DataSet &ds);

// The same error with the refusal's text as its message: its codes, kind,
// details, statement and parameter are kept. Unchanged when it is no refusal.
fb::Error withRefusalText(const fb::Error &e, const CaptionOf &caption = {}, const ShownValueOf &shown = {});

}  // namespace db
