/*
 * Turns a database error into a Spanish sentence for the user, naming fields by their captions
 * where it can. The error's codes and kind choose the case; a helper for that case then picks
 * table, column and values out of the engine's text with regular expressions and falls back to a
 * general sentence when the pattern is absent. Captions and readable values come through
 * callbacks, which may be unset or built over a dataset. An empty result means there is nothing
 * better to say, and the error then goes on unchanged.
 */
#include "plataforma/datos/refusals.h"

#include "plataforma/datos/dataset.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QStringList>

namespace db {

namespace {

// Falls back to the raw column name when no callback is set or it has no caption, so a message
// still names the column.
QString captionFor(const CaptionOf &caption, const QString &relation, const QString &column) {
    const QString c = caption ? caption(relation, column) : QString();
    return c.isEmpty() ? column : c;
}

QString quoted(const QString &s) { return QStringLiteral("«%1»").arg(s); }

// "A", "A y B", "A, B y C".
QString joined(const QStringList &items) {
    // value(0) gives an empty string for an empty list, so no items yield no text and a single
    // item comes back alone.
    if (items.size() < 2) return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
           items.last();
}

// The columns and values of the engine's "Problematic key value is ("A" = 1, "B" = 'x')".
struct KeyValue {
    QStringList columns;
    QStringList values;
};

// The outer match is greedy up to the last parenthesis of the line, so a value holding ")" stays
// whole. In each pair a quoted value may hold commas and doubled quotes, while an unquoted one
// ends at the next comma: ("A" = 1, "B" = 'x, y') gives columns A and B with values 1 and x, y.
// Both lists stay empty when the text has no such line.
KeyValue problematicKey(const QString &details) {
    KeyValue k;
    static const QRegularExpression line(QStringLiteral("Problematic key value is \\((.*)\\)"));
    const QRegularExpressionMatch m = line.match(details);
    if (!m.hasMatch()) return k;
    static const QRegularExpression pair(QStringLiteral("\"([^\"]+)\"\\s*=\\s*('(?:[^']|'')*'|[^,]*)"));
    auto it = pair.globalMatch(m.captured(1));
    while (it.hasNext()) {
        const QRegularExpressionMatch p = it.next();
        k.columns << p.captured(1);
        QString v = p.captured(2).trimmed();
        // The size test keeps a lone quote from counting as both opening and closing. 'it''s'
        // becomes it's.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // Appended even when empty, because keyValues pairs values and columns by index.
        k.values << v;
    }
    return k;
}

QString keyColumns(const KeyValue &k, const QString &relation, const CaptionOf &caption) {
    QStringList names;
    for (const QString &c : k.columns) names << quoted(captionFor(caption, relation, c));
    return joined(names);
}

// Prefers the callback's text to the raw value and drops empty values. The result brings its own
// leading space, so callers put it straight after the column names: values 1 and x give " (1, x)",
// none gives nothing.
QString keyValues(const KeyValue &k, const QString &relation = {}, const ShownValueOf &shown = {}) {
    QStringList v;
    for (qsizetype i = 0; i < k.values.size(); ++i) {
        const QString &x = k.values[i];
        const QString seen = shown && i < k.columns.size() ? shown(relation, k.columns[i], x) : QString();
        if (!seen.isEmpty())
            v << seen;
        else if (!x.isEmpty())
            v << x;
    }
    return v.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(v.join(QStringLiteral(", ")));
}

// The field of a dataset that comes from the column (by its origin, or by its name).
Field *fieldOfColumn(const DataSet &ds, const QString &relation, const QString &column) {
    const QString origin = relation + QLatin1Char('.') + column;
    Field *byName = nullptr;
    for (Field *f : ds.fields()) {
        // An origin match wins at once, even after a name match was seen; the first name match is
        // only the fallback. With no relation given, the name alone decides. Null when neither
        // fits.
        if (!relation.isEmpty() && f->origin().compare(origin, Qt::CaseInsensitive) == 0) return f;
        if (!byName && f->fieldName().compare(column, Qt::CaseInsensitive) == 0) byName = f;
    }
    return byName;
}

// The name is accepted with or without quotes; with no match, captured(1) is empty, which callers
// take as table not known.
QString tableOf(const QString &details) {
    static const QRegularExpression table(QStringLiteral("on (?:view or )?table \"?([^\"\\s]+)\"?"));
    return table.match(details).captured(1);
}

QString notValid(const fb::Error &e, const CaptionOf &caption) {
    // validation error for column "TABLE"."COLUMN", value "*** null ***"
    static const QRegularExpression column(
        QStringLiteral("validation error for column (?:\"([^\"]+)\"\\.)?\"([^\"]+)\", value \"(.*)\""));
    const QRegularExpressionMatch m = column.match(e.details());
    if (!m.hasMatch()) return QStringLiteral("Un valor no es válido para su columna.");
    const QString name = quoted(captionFor(caption, m.captured(1), m.captured(2)));
    if (m.captured(3) == QLatin1String("*** null ***"))
        return QStringLiteral("Falta el valor de %1: es obligatorio.").arg(name);
    // Both texts go in through one arg call: with chained calls, a value containing "%2" would
    // itself be taken for a placeholder.
    return QStringLiteral("El valor «%1» no es válido para %2.").arg(m.captured(3), name);
}

QString duplicate(const fb::Error &e, const CaptionOf &caption, const ShownValueOf &shown) {
    const KeyValue k = problematicKey(e.details());
    if (k.columns.isEmpty()) return QStringLiteral("Ya existe un registro con el mismo código.");
    const QString relation = tableOf(e.details());
    // No space between %1 and %2, since keyValues supplies it: column A with value 12 reads "«A»
    // (12)".
    return QStringLiteral("Ya existe un registro con el mismo valor de %1%2.")
        .arg(keyColumns(k, relation, caption), keyValues(k, relation, shown));
}

QString foreignKey(const fb::Error &e, const CaptionOf &caption) {
    const KeyValue k = problematicKey(e.details());
    const QString relation = tableOf(e.details());
    // The same foreign key code covers two opposite cases: a record that others still reference,
    // and a value that references nothing. This additional code tells them apart, so it is tested
    // first.
    if (e.hasCode(isc_foreign_key_references_present))
        return QStringLiteral("El registro no se puede borrar ni cambiar: otros registros hacen referencia a él%1.")
            .arg(relation.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(relation));
    if (k.columns.isEmpty()) return QStringLiteral("Un valor hace referencia a un registro que no existe.");
    return QStringLiteral("El valor de %1%2 no corresponde a ningún registro existente.")
        .arg(keyColumns(k, relation, caption), keyValues(k));
}

QString outOfRange(const fb::Error &e) {
    if (e.hasCode(isc_string_truncation)) {
        static const QRegularExpression limits(QStringLiteral("expected length (\\d+), actual (\\d+)"));
        const QRegularExpressionMatch m = limits.match(e.details());
        // The engine gives the limit first and the sentence the actual length first, hence the
        // swapped captures: "expected length 10, actual 14" reads "tiene 14 caracteres y caben
        // 10".
        if (m.hasMatch())
            return QStringLiteral("Un texto es más largo de lo que admite su columna: tiene %1 caracteres y caben %2.")
                .arg(m.captured(2), m.captured(1));
        return QStringLiteral("Un texto es más largo de lo que admite su columna.");
    }
    return QStringLiteral("Un valor está fuera del rango que admite su columna.");
}

QString checkConstraint(const fb::Error &e) {
    static const QRegularExpression check(QStringLiteral("CHECK constraint \"?([^\"\\s]+)\"?"));
    const QString name = check.match(e.details()).captured(1);
    const QString relation = tableOf(e.details());
    // Each part has its own fallback; with neither found it reads "la condición de validación de
    // la tabla".
    return QStringLiteral("Los datos no cumplen la condición %1 de %2.")
        .arg(name.isEmpty() ? QStringLiteral("de validación") : quoted(name),
             relation.isEmpty() ? QStringLiteral("la tabla") : relation);
}

// The lines of the engine's text, without their leading dashes.
QStringList engineLines(const fb::Error &e) {
    QStringList parts;
    for (QString line : e.details().split(QLatin1Char('\n'))) {
        // Trimmed before the dash test, or indentation would hide the dash. Dropping dashes and
        // blank lines lets unknownObject and userException find a line by its exact text and count
        // on from it.
        line = line.trimmed();
        while (line.startsWith(QLatin1Char('-'))) line = line.mid(1).trimmed();
        if (!line.isEmpty()) parts << line;
    }
    return parts;
}

// A record another transaction holds, or changed after this one's snapshot: the
// engine says both with the same codes (a deadlock and an update conflict, or a
// lock conflict or time-out), so one text says both.
QString lockConflict() {
    return QStringLiteral(
        "Otro usuario está cambiando o ha cambiado el mismo registro: no se ha guardado. Espere a "
        "que termine e inténtelo de nuevo.");
}

}  // namespace

bool isUnknownObject(const fb::Error &e) {
    return e.hasCode(isc_dsql_relation_err) || e.hasCode(isc_dsql_field_err) || e.hasCode(isc_dsql_procedure_err);
}

namespace {

// "Table unknown", "Column unknown", "Procedure unknown": the object is the line after.
QString unknownObject(const fb::Error &e) {
    const QStringList lines = engineLines(e);
    const auto after = [&](const char *what) -> QString {
        // Compares whole lines, not parts of them. A heading that is absent or last gives an empty
        // name, and the sentence then goes without one.
        const int i = int(lines.indexOf(QLatin1String(what)));
        if (i < 0 || i + 1 >= lines.size()) return {};
        QString name = lines[i + 1];
        // "At line 1, column 15" follows the name on some statements.
        if (name.startsWith(QLatin1String("At line"))) return {};
        return name;
    };
    QString kind, name;
    if (e.hasCode(isc_dsql_relation_err)) {
        kind = QStringLiteral("la tabla");
        name = after("Table unknown");
    } else if (e.hasCode(isc_dsql_procedure_err)) {
        kind = QStringLiteral("el procedimiento");
        name = after("Procedure unknown");
    } else {
        // Takes the column case for granted: refusalText calls this only after isUnknownObject has
        // found one of the three codes.
        kind = QStringLiteral("la columna");
        name = after("Column unknown");
    }
    return QStringLiteral(
               "La base de datos no tiene %1%2 que el programa necesita: no es una base de datos de Kelvo "
               "o le falta la actualización de esta versión.")
        .arg(kind, name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

// A trigger's or a procedure's own exception: its text is the user's, in the
// line after the exception's name; where it was raised is for the log.
QString userException(const fb::Error &e) {
    // Expects three consecutive lines: "exception 5", the name, the text. The loop bound
    // guarantees that the third exists; of a longer text only its first line is returned.
    const QStringList lines = engineLines(e);
    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("exception "))) return lines[i + 2];
    return {};
}

// Whether the message is still the engine's own lines, as the error was raised
// (not a text given to it since, such as a refusal already said with captions).
bool engineWords(const fb::Error &e) { return e.message() == engineLines(e).join(QStringLiteral("; ")); }

}  // namespace

// Returns an empty string when the message should stay as it is. An error can carry several codes
// and the first test that matches decides, so moving a test changes the text such an error gets.
QString refusalText(const fb::Error &e, const CaptionOf &caption, const ShownValueOf &shown) {
    if (!e.parameter().isEmpty()) {
        // Our own check before the statement ran; the parameter is named after its field.
        QString field = e.parameter();
        for (const QLatin1String prefix : {QLatin1String("OLD_"), QLatin1String("NEW_")})
            if (field.startsWith(prefix, Qt::CaseInsensitive)) field = field.mid(prefix.size());
        const QString c = caption ? caption(QString(), field) : QString();
        // A caption that only repeats the field name would add nothing.
        if (c.isEmpty() || c.compare(field, Qt::CaseInsensitive) == 0) return {};
        QString text = e.message();
        const QString named = QStringLiteral("parámetro ") + e.parameter();
        // The second test keeps the caption from being added twice. With caption "Código",
        // "parámetro OLD_CODE" becomes "parámetro OLD_CODE (Código)", and a second pass leaves it
        // alone.
        if (!text.contains(named) || text.contains(named + QStringLiteral(" (%1)").arg(c))) return {};
        return text.replace(text.indexOf(named), named.size(), named + QStringLiteral(" (%1)").arg(c));
    }
    // Without codes there is nothing to choose by, and a message that differs from the engine's
    // lines has already been reworded, so it is kept.
    if (e.codes().empty() || !engineWords(e)) return {};
    if (e.hasCode(isc_login))
        return QStringLiteral(
            "No se puede conectar con la base de datos: el usuario o la contraseña no son correctos.");
    if (e.kind() == fb::ErrorKind::LostConnection)
        return QStringLiteral(
            "Se ha perdido la conexión con la base de datos. Compruebe la red o el servidor y "
            "vuelva a intentarlo.");
    if (e.kind() == fb::ErrorKind::DiskFull)
        return QStringLiteral(
            "El disco de la base de datos está lleno: no se ha podido guardar. Libere espacio en "
            "el disco del servidor y vuelva a intentarlo.");
    // The time-out is also tested by its code, so it gets this text whatever kind the error has.
    if (e.kind() == fb::ErrorKind::LockConflict || e.hasCode(isc_lock_timeout)) return lockConflict();
    if (e.hasCode(isc_io_error) || e.hasCode(isc_io_read_err) || e.hasCode(isc_io_write_err))
        return QStringLiteral(
            "No se ha podido leer o escribir el fichero de la base de datos; el motivo está en el "
            "registro del programa.");
    if (isUnknownObject(e)) return unknownObject(e);
    if (e.hasCode(isc_except) || e.hasCode(isc_except2)) {
        // When no text is found, the tests below still get their turn.
        if (const QString own = userException(e); !own.isEmpty()) return own;
    }
    if (e.hasCode(isc_not_valid)) return notValid(e, caption);
    if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup)) return duplicate(e, caption, shown);
    if (e.hasCode(isc_foreign_key)) return foreignKey(e, caption);
    if (e.hasCode(isc_check_constraint)) return checkConstraint(e);
    if (e.hasCode(isc_arith_except) || e.hasCode(isc_string_truncation) || e.hasCode(isc_numeric_out_of_range))
        return outOfRange(e);
    return {};
}

// The returned function keeps a reference to the dataset, which must outlive it.
CaptionOf captionsOf(const DataSet &ds) {
    return [&ds](const QString &relation, const QString &column) -> QString {
        const Field *f = fieldOfColumn(ds, relation, column);
        return f ? f->displayLabel() : QString();
    };
}

// Also holds the dataset by reference, and reads the record current when it is called, not when it
// was made.
ShownValueOf shownValuesOf(const DataSet &ds) {
    return [&ds](const QString &relation, const QString &column, const QString &value) -> QString {
        const Field *f = fieldOfColumn(ds, relation, column);
        if (!f || f->shownBy().isEmpty()) return {};
        const Field *shown = ds.findField(f->shownBy());
        // Only when the record still holds the value the engine refused: another
        // record's code would name the wrong one.
        if (!shown || f->isNull() || f->asString() != value) return {};
        return shown->displayText().trimmed();
    };
}

fb::Error withRefusalText(const fb::Error &e, const CaptionOf &caption, const ShownValueOf &shown) {
    const QString text = refusalText(e, caption, shown);
    if (text.isEmpty()) return e;
    if (!e.parameter().isEmpty()) return fb::Error::valueDoesNotFit(e.parameter(), text, e.sql());
    // Only the message changes; codes, status vector, statement and details are carried over, so
    // callers can still test the codes and the log keeps the engine's own words.
    return fb::Error(text, e.statusVector(), e.codes(), e.sqlCode(), e.sql(), e.details());
}

}  // namespace db
