// Named statement parameters and SQL text kept as editable lines.
#pragma once

#include "plataforma/datos/dataset.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace db {

class Param {
public:
    Param() = default;
    Param(const QString &name, FieldType type = FieldType::String) : name_(name), type_(type) {}

    const QString &name() const { return name_; }
    FieldType dataType() const { return type_; }
    void setDataType(FieldType t) { type_ = t; }
    // Whether code gave the parameter a value (a master or the statement's own
    // defaults do not count).
    bool bound() const { return bound_; }
    void setBound(bool b) { bound_ = b; }

    const QVariant &value() const { return value_; }
    void setValue(const QVariant &v) {
        value_ = v;
        bound_ = true;
    }
    bool isNull() const { return value_.isNull(); }
    void clear() {
        value_ = QVariant();
        bound_ = true;
    }

    QString asString() const { return value_.toString(); }
    void setAsString(const QString &s) { setValue(s); }
    int asInteger() const { return value_.toInt(); }
    void setAsInteger(int v) { setValue(v); }
    qlonglong asLargeInt() const { return value_.toLongLong(); }
    double asFloat() const { return value_.toDouble(); }
    void setAsFloat(double v) { setValue(v); }
    QDateTime asDateTime() const { return value_.toDateTime(); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void setAsDate(const QDate &d) { setValue(QDateTime(d, QTime(0, 0))); }
    bool asBoolean() const { return value_.toBool(); }
    void setAsBoolean(bool b) { setValue(b); }

    Param &operator=(const QVariant &v) {
        setValue(v);
        return *this;
    }

private:
    QString name_;
    FieldType type_ = FieldType::String;
    QVariant value_;
    bool bound_ = false;
};

// Parameters by name, without regard to case, each name once.
class Params {
public:
    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Param &operator[](int i) { return items_.at(static_cast<size_t>(i)); }
    const Param &operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    Param *findParam(const QString &name);
    const Param *findParam(const QString &name) const;
    // Raises when there is no such parameter.
    Param &paramByName(const QString &name);
    Param &add(const QString &name, FieldType type = FieldType::String);
    void clear() { items_.clear(); }
    QStringList names() const;
    // Makes the list hold these names (in order), keeping the values of names
    // that were already there.
    void rebuild(const QStringList &names);

private:
    std::vector<Param> items_;
};

// SQL text as a list of lines that code edits line by line. Every change tells
// the owner (which closes the dataset and forgets the prepared statement).
class SqlText {
public:
    SqlText() = default;
    SqlText(const SqlText &) = delete;
    SqlText &operator=(const SqlText &) = delete;
    SqlText &operator=(const QStringList &lines) {
        setLines(lines);
        return *this;
    }

    const QStringList &lines() const { return lines_; }
    operator const QStringList &() const { return lines_; }
    QString text() const { return lines_.join('\n'); }
    int count() const { return static_cast<int>(lines_.size()); }
    bool isEmpty() const;  // no text but blanks
    const QString &at(int i) const { return lines_.at(i); }
    const QString &operator[](int i) const { return lines_.at(i); }
    int indexOf(const QString &line) const { return static_cast<int>(lines_.indexOf(line)); }

    void setLines(const QStringList &lines);
    void setText(const QString &text);  // split at line breaks
    void add(const QString &line);
    void insert(int i, const QString &line);
    void replace(int i, const QString &line);
    void removeAt(int i);
    void clear();
    // Several edits, one notification at the end.
    void beginUpdate() { ++updating_; }
    void endUpdate();

    Event<> onChange;  // set by the owner (plataforma/datos/event.h)

private:
    void changed();
    QStringList lines_;
    int updating_ = 0;
    bool pending_ = false;
};

}  // namespace db
