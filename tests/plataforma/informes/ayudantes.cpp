/*
 * Builds the inputs of the report tests and reads back their PDFs. Tables are filled from compact
 * column descriptions, and template elements get their rectangle and content here. The PDF side
 * runs external programs: text comes back through standard output, a page image through a
 * temporary file.
 */
#include "ayudantes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace rpt::test {

void fillTable(db::MemoryDataSet &t, const QString &name, const QStringList &columns,
               const std::vector<QVariantList> &rows) {
    t.setName(name);
    for (const QString &c : columns) {
        const QString n = c.section(':', 0, 0);
        QString kind = c.section(':', 1, 1);
        int size = 80;
        // The number is read before kind is cut to "s", or it would be lost: "s200" gives size
        // 200, while a bare "s" keeps 80.
        if (kind.size() > 1 && kind.startsWith('s')) size = kind.mid(1).toInt(), kind = "s";
        db::FieldType type = db::FieldType::String;
        if (kind == "i")
            type = db::FieldType::Integer;
        else if (kind == "f")
            type = db::FieldType::Float;
        else if (kind == "d")
            type = db::FieldType::Date;
        else if (kind == "b")
            type = db::FieldType::Blob;
        t.addField(n, type, db::FieldKind::Data, type == db::FieldType::String ? size : 0);
    }
    t.open();
    for (const QVariantList &r : rows) {
        t.append();
        // Values match columns by position; a shorter row leaves its last fields unset, and values
        // beyond the columns are dropped.
        for (int i = 0; i < r.size() && i < columns.size(); ++i) t.field(i)->setValue(r[i]);
        t.post();
    }
    // Appending leaves the cursor on the last row; readers start from the first.
    t.first();
}

Element label(const QString &text, double x, double y, double w, double h) {
    Element e;
    e.kind = ElementKind::Label;
    e.text = text;
    e.rect = QRectF(x, y, w, h);
    return e;
}

Element field(const QString &dataSet, const QString &name, double x, double y, double w, double h) {
    Element e;
    e.kind = ElementKind::Field;
    e.dataSet = dataSet;
    e.field = name;
    e.name = name;
    e.rect = QRectF(x, y, w, h);
    return e;
}

Element expression(const QString &expr, double x, double y, double w, double h) {
    Element e;
    e.kind = ElementKind::Expression;
    e.text = expr;
    e.rect = QRectF(x, y, w, h);
    return e;
}

Element amount(const QString &dataSet, const QString &name, double x, double y, double w, double h) {
    Element e = field(dataSet, name, x, y, w, h);
    e.format = QStringLiteral("#,##0.00 €");
    e.hAlign = HAlign::Right;
    return e;
}

bool havePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

QString pdfText(const QString &pdfPath) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdfPath, "-"});
    // Also false when the program could not start, so that case returns the empty string too.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage pdfPageImage(const QString &pdfPath, int page, QSize size) {
    QTemporaryDir dir;
    // With -singlefile, pdftoppm adds only ".png" to this prefix, no page number, so the name read
    // below is known beforehand.
    const QString prefix = dir.filePath("pagina");
    QProcess p;
    p.start("pdftoppm",
            {"-png", "-singlefile", "-f", QString::number(page), "-l", QString::number(page), "-scale-to-x",
             QString::number(size.width()), "-scale-to-y", QString::number(size.height()), pdfPath, prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    // The image is loaded into memory before dir goes out of scope and deletes the file.
    return QImage(prefix + ".png");
}

}  // namespace rpt::test
