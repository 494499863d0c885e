// Reads back what a test wrote into an .xlsx workbook: the first sheet's cells
// (by reference, "B3"), the shared strings, the number format of each cell's
// style and the column widths. The parts come out of the zip with `unzip -p`.
#pragma once

#include <QDate>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace xlsxtest {

struct Celda {
    QString tipo;   // t attribute: "s" shared string, "b" boolean, "" number
    QString valor;  // <v> as written (index of the shared string for "s")
    int estilo = 0;
};

// One part of the zip; empty when it is missing (unzip fails).
inline QByteArray parte(const QString &fichero, const QString &nombre) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fichero, nombre});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

class Libro {
public:
    explicit Libro(const QString &fichero) {
        hoja_ = parte(fichero, QStringLiteral("xl/worksheets/sheet1.xml"));
        valido_ = !hoja_.isEmpty();
        leerCadenas(parte(fichero, QStringLiteral("xl/sharedStrings.xml")));
        leerEstilos(parte(fichero, QStringLiteral("xl/styles.xml")));
        leerHoja();
        leerNombreHoja(parte(fichero, QStringLiteral("xl/workbook.xml")));
    }
    // The name of the first sheet.
    const QString &nombreHoja() const { return nombreHoja_; }

    bool valido() const { return valido_; }
    const QByteArray &xmlHoja() const { return hoja_; }
    bool existe(const QString &ref) const { return celdas_.contains(ref); }
    // Cells that hold a value (a styled empty cell holds none).
    bool tieneValor(const QString &ref) const { return celdas_.contains(ref) && !celdas_[ref].valor.isNull(); }
    Celda celda(const QString &ref) const { return celdas_.value(ref); }
    // The cell's text: the shared string itself, else the value as written (an
    // inline string's own text).
    QString texto(const QString &ref) const {
        const Celda c = celdas_.value(ref);
        if (c.tipo == QLatin1String("s")) return cadenas_.value(c.valor.toInt());
        return c.valor;
    }
    // A text cell, shared or written in line: the same cell to whoever reads it.
    bool esCadena(const QString &ref) const {
        const QString &t = celdas_.value(ref).tipo;
        return t == QLatin1String("s") || t == QLatin1String("inlineStr");
    }
    double numero(const QString &ref) const { return celdas_.value(ref).valor.toDouble(); }
    // Format code of the cell's style: custom codes as written, the built-in text
    // format as "@", the general one as "General".
    QString formato(const QString &ref) const {
        if (!celdas_.contains(ref)) return {};
        const int xf = celdas_[ref].estilo;
        const int id = xf < formatosXf_.size() ? formatosXf_[xf] : 0;
        if (codigos_.contains(id)) return codigos_[id];
        if (id == 49) return QStringLiteral("@");
        // The built-in number formats that the library writes by their id alone.
        static const QMap<int, QString> internos{{1, QStringLiteral("0")},     {2, QStringLiteral("0.00")},
                                                 {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")},
                                                 {9, QStringLiteral("0%")},    {10, QStringLiteral("0.00%")}};
        if (internos.contains(id)) return internos[id];
        if (id == 0) return QStringLiteral("General");
        return QStringLiteral("#%1").arg(id);
    }
    // The references of row n ("A1", "B1", ...), in sheet order.
    QStringList fila(int n) const { return filas_.value(n); }
    int filas() const { return filas_.isEmpty() ? 0 : filas_.lastKey(); }
    const QStringList &cadenas() const { return cadenas_; }
    // The last column that holds a cell (1-based: A is 1).
    int columnas() const {
        int mayor = 0;
        for (auto it = celdas_.constBegin(); it != celdas_.constEnd(); ++it) {
            int n = 0;
            for (QChar ch : it.key()) {
                if (!ch.isLetter()) break;
                n = n * 26 + (ch.unicode() - u'A' + 1);
            }
            mayor = std::max(mayor, n);
        }
        return mayor;
    }
    // Every cell as a reader takes it, row after row: its reference, whether it
    // is a text, a number or a truth value, its text or value and its number
    // format; how the file stores it (shared or inline texts) is not told.
    QString lectura() const {
        QString l;
        for (auto fila = filas_.cbegin(); fila != filas_.cend(); ++fila)
            for (const QString &ref : fila.value()) {
                const Celda &c = celdas_[ref];
                const QString tipo = esCadena(ref)                  ? QStringLiteral("texto")
                                     : c.tipo == QLatin1String("b") ? QStringLiteral("logico")
                                     : c.valor.isNull()             ? QStringLiteral("vacia")
                                                                    : QStringLiteral("numero");
                l += ref + u'\t' + tipo + u'\t' + texto(ref) + u'\t' + formato(ref) + u'\n';
            }
        return l;
    }
    // Width of a column (1-based) when the sheet sets one, else -1.
    double ancho(int columna) const { return anchos_.value(columna, -1); }

private:
    // Excel's reading of "_xHHHH_": the character of that code.
    static QString decodificar(const QString &t) {
        QString r;
        for (int i = 0; i < t.size();) {
            if (t[i] == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && t[i + 6] == u'_') {
                bool ok = false;
                const ushort code = t.mid(i + 2, 4).toUShort(&ok, 16);
                if (ok) {
                    r += QChar(code);
                    i += 7;
                    continue;
                }
            }
            r += t[i++];
        }
        return r;
    }
    void leerCadenas(const QByteArray &xml) {
        QXmlStreamReader r(xml);
        QString actual;
        bool dentro = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("si")) {
                dentro = true;
                actual.clear();
            } else if (r.isStartElement() && r.name() == QLatin1String("t") && dentro) {
                actual += r.readElementText();
            } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
                cadenas_ << decodificar(actual);
                dentro = false;
            }
        }
    }
    void leerNombreHoja(const QByteArray &xml) {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
                nombreHoja_ = r.attributes().value("name").toString();
                return;
            }
        }
    }
    void leerEstilos(const QByteArray &xml) {
        QXmlStreamReader r(xml);
        bool enXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("numFmt")) {
                codigos_[r.attributes().value("numFmtId").toInt()] = r.attributes().value("formatCode").toString();
            } else if (r.isStartElement() && r.name() == QLatin1String("cellXfs")) {
                enXfs = true;
            } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                enXfs = false;
            } else if (enXfs && r.isStartElement() && r.name() == QLatin1String("xf")) {
                formatosXf_ << r.attributes().value("numFmtId").toInt();
            }
        }
    }
    void leerHoja() {
        QXmlStreamReader r(hoja_);
        QString ref;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            if (r.name() == QLatin1String("col")) {
                const int desde = r.attributes().value("min").toInt();
                const int hasta = r.attributes().value("max").toInt();
                for (int c = desde; c <= hasta; ++c) anchos_[c] = r.attributes().value("width").toDouble();
            } else if (r.name() == QLatin1String("c")) {
                ref = r.attributes().value("r").toString();
                Celda c;
                c.tipo = r.attributes().value("t").toString();
                c.estilo = r.attributes().value("s").toInt();
                celdas_[ref] = c;
                int i = 0;
                while (i < ref.size() && ref[i].isLetter()) ++i;
                filas_[ref.mid(i).toInt()] << ref;
            } else if (r.name() == QLatin1String("v") && !ref.isEmpty()) {
                celdas_[ref].valor = r.readElementText();
            } else if (r.name() == QLatin1String("t") && !ref.isEmpty()) {  // inline strings, in runs or whole
                Celda &c = celdas_[ref];
                c.valor = (c.valor.isNull() ? QStringLiteral("") : c.valor) + decodificar(r.readElementText());
            }
        }
    }

    QString nombreHoja_;
    QByteArray hoja_;
    bool valido_ = false;
    QStringList cadenas_;
    QMap<int, QString> codigos_;
    QList<int> formatosXf_;
    QMap<QString, Celda> celdas_;
    QMap<int, QStringList> filas_;
    QMap<int, double> anchos_;
};

// Excel's day number of a date (the 1900 system).
inline double diaExcel(int anio, int mes, int dia) {
    const qint64 d = QDate(1899, 12, 30).daysTo(QDate(anio, mes, dia));
    return static_cast<double>(d);
}

}  // namespace xlsxtest
