/*
 * Builds the text of an XML data packet from a dataset and writes it to a file. The field
 * descriptions come first, then one ROW element per record with a value for each field as an
 * attribute. Values pass through valorXML, which formats dates, times and booleans itself and
 * sends the rest to textoPlano, where accents are dropped and the XML characters escaped. The
 * variant changes the treatment of a few characters and nothing else.
 */
#include "qvlib/qvPaqueteXML.h"

#include "plataforma/datos/dataset.h"

#include <QFile>
#include <QStringEncoder>

namespace qv {

namespace {

// Works character by character on the source, so the ampersand of an inserted entity is not
// escaped again. The apostrophe passes as it is, which is enough because the packet's attributes
// stand in double quotes.
QString escaparXML(const QString &s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
            case '&':
                r += QStringLiteral("&amp;");
                break;
            case '<':
                r += QStringLiteral("&lt;");
                break;
            case '>':
                r += QStringLiteral("&gt;");
                break;
            case '"':
                r += QStringLiteral("&quot;");
                break;
            default:
                r += c;
        }
    }
    return r;
}

// Reduces a text to plain letters and escapes the rest, so "Peña & Cía" gives "Pena &amp; Cia".
// The replacements made in the switches skip the escaping at the end of the loop; the numeric
// entities depend on that, or their ampersand would be escaped.
QString textoPlano(const QString &s, VarianteXML v) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'\u00B4':
            case u'`':
                r += QLatin1Char('\'');
                continue;
            case u'ñ':
                r += QLatin1Char('n');
                continue;
            case u'Ñ':
                r += QLatin1Char('N');
                continue;
            case u'á':
                r += QLatin1Char('a');
                continue;
            case u'é':
                r += QLatin1Char('e');
                continue;
            case u'í':
                r += QLatin1Char('i');
                continue;
            case u'ó':
                r += QLatin1Char('o');
                continue;
            case u'ú':
                r += QLatin1Char('u');
                continue;
            case u'Á':
                r += QLatin1Char('A');
                continue;
            case u'É':
                r += QLatin1Char('E');
                continue;
            case u'Í':
                r += QLatin1Char('I');
                continue;
            case u'Ó':
                r += QLatin1Char('O');
                continue;
            case u'Ú':
                r += QLatin1Char('U');
                continue;
            default:
                break;
        }
        // The same text differs by variant: "1ª" gives "1a" for Consulta and "1&#170;" for
        // Edicion.
        if (v == VarianteXML::Consulta) {
            switch (u) {
                case u'ª':
                    r += QLatin1Char('a');
                    continue;
                case u'º':
                    r += QLatin1Char('o');
                    continue;
                case u'Ç':
                    r += QLatin1Char('C');
                    continue;
                case u'ç':
                    r += QLatin1Char('c');
                    continue;
                // Becomes an apostrophe here; in the other variant it reaches escaparXML and stays
                // a double quote for the reader.
                case u'"':
                    r += QLatin1Char('\'');
                    continue;
                default:
                    break;
            }
        } else {
            switch (u) {
                case u'ä':
                    r += QLatin1Char('a');
                    continue;
                case u'ë':
                    r += QLatin1Char('e');
                    continue;
                case u'ï':
                    r += QLatin1Char('i');
                    continue;
                case u'ö':
                    r += QLatin1Char('o');
                    continue;
                case u'ü':
                    r += QLatin1Char('u');
                    continue;
                case u'ª':
                    r += QStringLiteral("&#170;");
                    continue;
                case u'º':
                    r += QStringLiteral("&#186;");
                    continue;
                case u'Ç':
                    r += QStringLiteral("&#199;");
                    continue;
                case u'ç':
                    r += QStringLiteral("&#231;");
                    continue;
                // Each character gives one blank, so a CR LF pair leaves two.
                case u'\r':
                case u'\n':
                    r += QLatin1Char(' ');
                    continue;
                default:
                    break;
            }
        }
        // What is left is escaped for the attribute, so that a quote, an
        // ampersand or an angle bracket in the data keeps the packet readable.
        r += escaparXML(QString(c));
    }
    return r;
}

// Returns ready-made attributes for the FIELD element. A type outside the list gets an empty
// fieldtype, so the field and its values still appear in the packet.
QString tipoXML(const db::Field &f) {
    switch (f.dataType()) {
        case db::FieldType::String:
            return QStringLiteral("fieldtype=\"string\" WIDTH=\"%1\"").arg(f.size());
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
            return QStringLiteral("fieldtype=\"i4\"");
        case db::FieldType::Boolean:
            return QStringLiteral("fieldtype=\"boolean\"");
        case db::FieldType::Float:
        case db::FieldType::BCD:
            return QStringLiteral("fieldtype=\"r8\"");
        case db::FieldType::Currency:
            return QStringLiteral("fieldtype=\"r8\" SUBTYPE=\"Money\"");
        case db::FieldType::Date:
            return QStringLiteral("fieldtype=\"date\"");
        case db::FieldType::Time:
            return QStringLiteral("fieldtype=\"time\"");
        case db::FieldType::DateTime:
            return QStringLiteral("fieldtype=\"datetime\"");
        default:
            break;
    }
    return QStringLiteral("fieldtype=\"\"");
}

// A null gives an empty attribute, the same as an empty text does.
QString valorXML(const db::Field &f, VarianteXML v) {
    if (f.isNull()) return QString();
    switch (f.dataType()) {
        case db::FieldType::Boolean:
            return f.asBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case db::FieldType::Date:
            return f.asDate().toString(QStringLiteral("yyyyMMdd"));
        case db::FieldType::Time:
            return f.asTime().toString(QStringLiteral("HHmmss"));
        case db::FieldType::DateTime: {
            const QDateTime dt = f.asDateTime();
            QString s = dt.date().toString(QStringLiteral("yyyyMMdd"));
            // Midnight counts as no time and writes the date alone. Otherwise the milliseconds
            // follow the seconds without a separator: 14:30:05.120 is added as "T14:30:05120".
            if (dt.time() != QTime(0, 0)) s += QLatin1Char('T') + dt.time().toString(QStringLiteral("HH:mm:sszzz"));
            return s;
        }
        default:
            break;
    }
    return textoPlano(f.asString(), v);
}

}  // namespace

// A closed dataset still gives a complete packet, with its fields described and no rows.
QString PaqueteXML(db::DataSet &ds, VarianteXML variante) {
    QString x = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>");
    x += QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (db::Field *f : ds.fields()) {
        // Both places are filled in one pass, so a percent sign followed by a digit in a field's
        // name is not taken for a place of its own.
        x += QStringLiteral("<FIELD attrname=\"%1\" %2").arg(escaparXML(f->fieldName()), tipoXML(*f));
        if (f->required()) x += QStringLiteral(" required=\"true\"");
        if (f->readOnly()) x += QStringLiteral(" readonly=\"true\"");
        x += QStringLiteral("><PARAM Name=\"ORIGIN\" Value=\"%1\" Roundtrip=\"True\"/></FIELD>")
                 .arg(escaparXML(f->origin()));
    }
    x += QStringLiteral(
        "</FIELDS><PARAMS PRIMARY_KEY=\"1\"><PARAM Name=\"NO_RESET_CALL\" Value=\"TRUE\" "
        "Type=\"boolean\"/></PARAMS></METADATA><ROWDATA>");
    if (ds.active()) {
        // Bound controls would otherwise follow the walk through all the rows. Both ways out, the
        // normal one and the exception, enable them again.
        ds.disableControls();
        const db::Bookmark b = ds.getBookmark();
        try {
            ds.first();
            while (!ds.eof()) {
                x += QStringLiteral("<ROW");
                for (db::Field *f : ds.fields())
                    x += QStringLiteral(" %1=\"%2\"").arg(escaparXML(f->fieldName()), valorXML(*f, variante));
                x += QStringLiteral("/>");
                ds.next();
            }
            // The bookmark is tested first, since the dataset may have had no current row to mark.
            if (b && ds.bookmarkValid(b)) ds.gotoBookmark(b);
        } catch (...) {
            ds.enableControls();
            throw;
        }
        ds.enableControls();
    }
    x += QStringLiteral("</ROWDATA></DATAPACKET>");
    return x;
}

void EscribirPaqueteXML(db::DataSet &ds, const QString &fichero, VarianteXML variante) {
    // Built before the file is opened: an error while reading the rows leaves an existing file as
    // it was.
    const QString x = PaqueteXML(ds, variante);
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::Error(QStringLiteral("No se puede crear el fichero %1").arg(fichero));
    // Each UTF-16 unit goes out low byte first, whatever the machine's own order.
    QStringEncoder enc(QStringEncoder::Utf16LE);
    const QByteArray bytes = enc.encode(x);
    // Fewer bytes than asked for, or -1, counts as a failure.
    if (f.write(bytes) != bytes.size())
        throw db::Error(QStringLiteral("No se puede escribir el fichero %1").arg(fichero));
}

}  // namespace qv
