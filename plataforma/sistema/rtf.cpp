/*
 * Converts a QTextDocument to RTF and back. Writing goes over the blocks twice: first to collect
 * fonts and colours into tables, then to write each fragment after words that point into those
 * tables. Reading goes over the bytes once, with a stack of states that follows the braces.
 * Characters that share a format gather in a pending run, which enters the document when the
 * format changes, a group closes or a paragraph ends. Only character formats and paragraph breaks
 * are carried over.
 */
#include "plataforma/sistema/rtf.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <QHash>

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

namespace sys {

namespace {

QTextCodec *codec1252() {
    static QTextCodec *c = QTextCodec::codecForName("Windows-1252");
    return c;
}

void escribirTexto(QByteArray &out, const QString &texto) {
    for (const QChar ch : texto) {
        const ushort u = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += '\\';
            out += char(u);
        } else if (u == 0x2028 || u == 0x2029 || u == '\n') {
            out += "\\par\n";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // control characters carry nothing worth keeping
        } else {
            const QByteArray b = codec1252()->fromUnicode(QString(ch));
            // A real question mark is ASCII and was written above, so a "?" here is the codec's
            // replacement for a character it cannot encode.
            if (b.size() == 1 && b != "?") {
                out += "\\'" + QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(short(u)) + '?';
            }
        }
    }
}

QString nombreFuente(const QTextCharFormat &f, const QFont &base) {
    QStringList familias = f.fontFamilies().toStringList();
    if (!familias.isEmpty() && !familias.first().isEmpty()) return familias.first();
    return base.family();
}

double puntos(const QTextCharFormat &f, const QFont &base) {
    const double p = f.fontPointSize();
    if (p > 0) return p;
    return base.pointSizeF() > 0 ? base.pointSizeF() : 9;
}

QColor colorDe(const QTextCharFormat &f) {
    return f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
}

}  // namespace

bool looksLikeRtf(const QByteArray &data) {
    int i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t')) ++i;
    return data.mid(i, 5) == "{\\rtf";
}

QByteArray documentToRtf(const QTextDocument &doc) {
    const QFont base = doc.defaultFont();
    QStringList fuentes;
    QList<QColor> colores{QColor(Qt::black)};
    // First pass: the tables.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString n = nombreFuente(f, base);
            if (!fuentes.contains(n)) fuentes << n;
            const QColor c = colorDe(f);
            if (!colores.contains(c)) colores << c;
        }
    // An empty document has no fragments, but \deff0 in the header still needs a font 0 to point
    // at.
    if (fuentes.isEmpty()) fuentes << base.family();

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fuentes.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        escribirTexto(out, fuentes[i]);
        out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, which stands for the black at
    // colores[0]. The loop therefore starts at 1, and list positions equal the numbers that \cf
    // uses.
    out += "}\n{\\colortbl ;";
    for (int i = 1; i < colores.size(); ++i)
        out += "\\red" + QByteArray::number(colores[i].red()) + "\\green" + QByteArray::number(colores[i].green()) +
               "\\blue" + QByteArray::number(colores[i].blue()) + ';';
    out += "}\n";

    // Every paragraph ends with its mark, as RTF writers do: a reader then finds
    // no empty paragraph after the last one, and an empty last paragraph still
    // has its own mark.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += "\\pard";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const int color = static_cast<int>(colores.indexOf(colorDe(f)));
            // \plain switches off what the fragment before set, so only what is on has to be
            // written. Sizes are in half-points: 10.5 points give \fs21. Both lookups succeed
            // because the first pass used the same helpers. The closing blank ends the last
            // control word and is swallowed by a reader, so a blank that starts the text survives.
            out += "\\plain\\f" + QByteArray::number(fuentes.indexOf(nombreFuente(f, base))) + "\\fs" +
                   QByteArray::number(qRound(puntos(f, base) * 2)) +
                   (color > 0 ? "\\cf" + QByteArray::number(color) : QByteArray()) +
                   (f.fontWeight() >= QFont::Bold ? "\\b" : "") + (f.fontItalic() ? "\\i" : "") +
                   (f.fontUnderline() ? "\\ul" : "") + ' ';
            escribirTexto(out, frag.text());
        }
        out += "\\par\n";
    }
    out += "}";
    return out;
}

namespace {

// What an RTF group can change. An opening brace pushes a copy and a closing brace drops it, so
// settings end with their group and the skipping flags pass on to inner groups.
struct Estado {
    int fuente = 0;
    double puntos = 12;
    int color = 0;
    bool negrita = false, cursiva = false, subrayado = false;
    bool saltar = false;    // destination whose text is not document text
    bool ignorado = false;  // a destination we do not know ({\*...}, \falt): its text is nobody's
    int ucSaltar = 1;       // characters after \uN that stand in for it
};

// Reads one RTF text into a document. It keeps references to both, so they must outlive it, and
// leer may run only once for an object because position, tables and stack are not reset.
class Lector {
public:
    Lector(const QByteArray &rtf, QTextDocument &doc) : rtf_(rtf), doc_(doc), cursor_(&doc) {}

    void leer() {
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        // This base state is never popped, so pila_.back() is always valid. The document's own
        // group makes the depth 2, and falling back to 1 means that its brace has closed.
        pila_.push_back(Estado{});
        int saltarChars = 0;
        // Blanks before the opening brace are no text of the document.
        while (pos_ < rtf_.size() && rtf_[pos_] != '{') ++pos_;
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_];
            if (c == '{') {
                ++pos_;
                pila_.push_back(pila_.back());
                // Stays true until the next word or character, so \header and the like name a
                // destination only as the first thing in a group.
                destinoNuevo_ = true;
            } else if (c == '}') {
                ++pos_;
                volcar();
                if (pila_.size() > 1) {
                    const Estado saliente = pila_.back();
                    pila_.pop_back();
                    if (enTablaFuentes_ && saliente.saltar && !pila_.back().saltar) enTablaFuentes_ = false;
                }
                // The level is the depth outside the table's group. With \colortbl read at depth 3
                // it is 2, so the brace that brings the stack down to 2 ends the table, while an
                // inner group closing from 4 to 3 leaves it open.
                if (enTablaColores_ && pila_.size() <= nivelColores_) enTablaColores_ = false;
                if (enTablaFuentes_ && pila_.size() <= nivelFuentes_) enTablaFuentes_ = false;
                // The brace that closes the document ends it: what follows is no part of it.
                if (pila_.size() <= 1) break;
            } else if (c == '\\') {
                ++pos_;
                controlWord(saltarChars);
                destinoNuevo_ = false;
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                destinoNuevo_ = false;
                if (saltarChars > 0) {
                    --saltarChars;
                    continue;
                }
                if (c == '\0') continue;  // a NUL byte is no character of the text
                caracter(QChar(codec1252()->toUnicode(QByteArray(1, c)).at(0)));
            }
        }
        soltarSuplente();
        volcar();
    }

private:
    void caracter(QChar ch) {
        soltarSuplente();
        caracterSuelto(ch);
    }

    // A high surrogate of \uN waits for its low half; alone it is no character.
    void soltarSuplente() {
        if (suplenteAlto_ == 0) return;
        suplenteAlto_ = 0;
        caracterSuelto(QChar(QChar::ReplacementCharacter));
    }

    void caracterSuelto(QChar ch) {
        // Both tables also set saltar in their group, so they must be tested before it; otherwise
        // their entries would be thrown away as skipped text.
        if (enTablaColores_) {
            if (ch == QLatin1Char(';')) {
                // A semicolon closes an entry, and one without any colour word is black.
                // ";\red255\green0\blue0;" gives black at 0 and red at 1, so \cf1 is red.
                colores_ << (colorDefinido_ ? colorActual_ : QColor(Qt::black));
                colorActual_ = QColor(0, 0, 0);
                colorDefinido_ = false;
            }
            return;
        }
        if (enTablaFuentes_) {
            // An alternative name ({\*\falt ...}) or any other inner destination is no part of the name.
            if (pila_.back().ignorado) return;
            if (ch == QLatin1Char(';')) {
                fuentes_[numeroFuente_] = nombreFuente_.trimmed();
                nombreFuente_.clear();
            } else {
                nombreFuente_ += ch;
            }
            return;
        }
        if (pila_.back().saltar) return;
        if (parrafoPendiente_) {
            // The paragraph that the last mark opened has text after all.
            volcar();
            cursor_.insertBlock();
            parrafoPendiente_ = false;
        }
        marcarFormato();
        pendiente_ += ch;
    }

    // A paragraph mark ends the paragraph; the next one is opened only when
    // something follows, so that the mark of the last paragraph adds none.
    void finParrafo() {
        soltarSuplente();
        marcarFormato();
        volcar();
        if (pila_.back().saltar) return;
        // A mark that finds one already waiting belongs to an empty paragraph, which gets its
        // block now. In "a\par\par b" the second mark inserts the empty block and b then inserts
        // its own, giving three blocks; "a\par" alone gives one.
        if (parrafoPendiente_) cursor_.insertBlock();
        parrafoPendiente_ = true;
    }

    // Sets each attribute outright so that a run takes nothing over from the text before it; just
    // the family stays unset when the font number is not in the table.
    QTextCharFormat formato(const Estado &e) const {
        QTextCharFormat f;
        const QString familia = fuentes_.value(e.fuente);
        if (!familia.isEmpty()) f.setFontFamilies({familia});
        f.setFontPointSize(e.puntos);
        f.setForeground(e.color > 0 && e.color < colores_.size() ? colores_[e.color] : QColor(Qt::black));
        f.setFontWeight(e.negrita ? QFont::Bold : QFont::Normal);
        f.setFontItalic(e.cursiva);
        f.setFontUnderline(e.subrayado);
        return f;
    }

    void volcar() {
        if (pendiente_.isEmpty()) return;
        // The run gets the state its characters came under, since the top of the stack may have
        // changed by now.
        cursor_.insertText(pendiente_, formato(formatoPendiente_));
        pendiente_.clear();
    }

    // pos_ is just past the backslash. A non-letter is a one-character symbol; otherwise letters,
    // an optional signed number and one blank belong to the word. For "\fs24 Hola" aplicar gets
    // "fs" and 24, and the text goes on at "Hola".
    void controlWord(int &saltarChars) {
        if (pos_ >= rtf_.size()) return;
        const char c = rtf_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            if (c == '\'') {
                const QByteArray hex = rtf_.mid(pos_, 2);
                pos_ += 2;
                bool ok = false;
                const int v = hex.toInt(&ok, 16);
                if (saltarChars > 0) {
                    --saltarChars;
                    return;
                }
                if (ok && v != 0) caracter(codec1252()->toUnicode(QByteArray(1, char(v))).at(0));
            } else if (c == '*') {
                pila_.back().saltar = true;
                pila_.back().ignorado = true;
            } else if (c == '\\' || c == '{' || c == '}') {
                caracter(QLatin1Char(c));
            } else if (c == '~') {
                caracter(QChar(0xA0));
            } else if (c == '\r' || c == '\n') {
                // A backslash before a line break counts as \par. Of a CR LF pair the LF is left
                // for leer, which ignores it, so there is one mark.
                finParrafo();
            }
            return;
        }
        QByteArray palabra;
        while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_]))) palabra += rtf_[pos_++];
        bool tieneNumero = false;
        long long numero = 0;
        if (pos_ < rtf_.size() && (rtf_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[pos_])))) {
            const bool negativo = rtf_[pos_] == '-';
            if (negativo) ++pos_;
            // Held far past any meaningful value, so that a huge one stays huge
            // (and out of range) instead of wrapping round to a small one.
            while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
                if (numero < kNumeroMaximo) numero = numero * 10 + (rtf_[pos_] - '0');
                ++pos_;
            }
            if (negativo) numero = -numero;
            tieneNumero = true;
        }
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
        aplicar(palabra, tieneNumero, numero, saltarChars);
    }

    void marcarFormato() {
        // Paragraph marks and characters take the state in force when they come.
        if (!pendiente_.isEmpty() && !mismoFormato(formatoPendiente_, pila_.back())) volcar();
        if (pendiente_.isEmpty()) formatoPendiente_ = pila_.back();
    }

    static bool mismoFormato(const Estado &a, const Estado &b) {
        return a.fuente == b.fuente && a.puntos == b.puntos && a.color == b.color && a.negrita == b.negrita &&
               a.cursiva == b.cursiva && a.subrayado == b.subrayado;
    }

    void aplicar(const QByteArray &w, bool tieneNumero, long long numero, int &saltarChars) {
        Estado &e = pila_.back();
        const int n = static_cast<int>(std::clamp<long long>(numero, INT_MIN, INT_MAX));
        // Text gathered so far must go out before formatoPendiente_ is replaced, or it would take
        // on the new format.
        auto cambiar = [&](auto fn) {
            volcar();
            fn();
            formatoPendiente_ = pila_.back();
        };
        if (w == "fonttbl") {
            enTablaFuentes_ = true;
            nivelFuentes_ = pila_.size() - 1;
            e.saltar = true;
        } else if (w == "colortbl") {
            enTablaColores_ = true;
            nivelColores_ = pila_.size() - 1;
            colores_.clear();
            e.saltar = true;
        } else if (enTablaColores_ && (w == "red" || w == "green" || w == "blue")) {
            colorDefinido_ = true;
            if (w == "red") colorActual_.setRed(n);
            if (w == "green") colorActual_.setGreen(n);
            if (w == "blue") colorActual_.setBlue(n);
        } else if (w == "bin") {
            // N bytes of binary data, which are no RTF: skipped whole (as one
            // character where \uN's stand-ins are being skipped).
            if (numero > 0) pos_ += static_cast<qsizetype>(std::min<long long>(numero, rtf_.size() - pos_));
            if (saltarChars > 0) --saltarChars;
        } else if (w == "falt" || w == "panose") {
            e.saltar = true;
            e.ignorado = true;
        } else if (enTablaFuentes_ && w == "f") {
            // In the table \f starts an entry rather than choosing a font, so this has to come
            // before the general \f below.
            numeroFuente_ = n;
            nombreFuente_.clear();
        } else if (enTablaFuentes_) {
            // family and charset words of the table
        } else if (destinoNuevo_ && (w == "info" || w == "stylesheet" || w == "pict" || w == "object" ||
                                     w == "header" || w == "footer" || w == "listtable" || w == "generator")) {
            e.saltar = true;
        } else if (w == "par" || w == "line") {
            finParrafo();
        } else if (w == "tab") {
            marcarFormato();
            caracter(QLatin1Char('\t'));
        } else if (w == "plain") {
            cambiar([&] {
                const Estado viejo = e;
                e = Estado{};
                // Only the look goes back to the defaults. Without saltar, a \plain inside a
                // \header group would let its text into the document.
                e.saltar = viejo.saltar;
                e.ignorado = viejo.ignorado;
                e.ucSaltar = viejo.ucSaltar;
            });
        } else if (w == "f") {
            cambiar([&] { e.fuente = n; });
        } else if (w == "fs") {
            // Half-points; none, zero or less is the default 12 points, and a
            // size past what any editor offers is held at its largest.
            cambiar([&] { e.puntos = tieneNumero && n > 0 ? std::min(n, kMedioPuntosMaximo) / 2.0 : 12; });
        } else if (w == "cf") {
            cambiar([&] { e.color = n; });
        } else if (w == "b") {
            cambiar([&] { e.negrita = !tieneNumero || n != 0; });
        } else if (w == "i") {
            cambiar([&] { e.cursiva = !tieneNumero || n != 0; });
        } else if (w == "ul") {
            cambiar([&] { e.subrayado = !tieneNumero || n != 0; });
        } else if (w == "ulnone") {
            cambiar([&] { e.subrayado = false; });
        } else if (w == "uc") {
            e.ucSaltar = n;
        } else if (w == "u") {
            unicode(numero, saltarChars);
        }
        if (pendiente_.isEmpty()) formatoPendiente_ = pila_.back();
    }

    // \uN: a signed 16-bit value (negative ones count from 65536). Outside that
    // range it names no character, and the stand-in text that follows is kept
    // in its place; a NUL adds nothing; a surrogate pair is one character.
    void unicode(long long n, int &saltarChars) {
        if (n < -32768 || n > 65535) return;
        const char16_t u = static_cast<char16_t>(n < 0 ? n + 65536 : n);
        saltarChars = pila_.back().ucSaltar;
        if (QChar::isHighSurrogate(u)) {
            soltarSuplente();
            suplenteAlto_ = u;
            return;
        }
        if (QChar::isLowSurrogate(u)) {
            if (suplenteAlto_ == 0) {
                caracter(QChar(QChar::ReplacementCharacter));
                return;
            }
            const char16_t alto = suplenteAlto_;
            suplenteAlto_ = 0;
            // No state change comes between the halves, so they share a run and volcar inserts
            // them as one whole character.
            caracterSuelto(QChar(alto));
            caracterSuelto(QChar(u));
            return;
        }
        soltarSuplente();
        if (u != 0) caracter(QChar(u));
    }

    static constexpr long long kNumeroMaximo = 1'000'000'000'000LL;
    static constexpr int kMedioPuntosMaximo = 3276;  // 1638 points

    const QByteArray &rtf_;
    QTextDocument &doc_;
    QTextCursor cursor_;
    std::vector<Estado> pila_;
    qsizetype pos_ = 0;
    QString pendiente_;
    Estado formatoPendiente_;
    bool destinoNuevo_ = false;
    bool enTablaFuentes_ = false, enTablaColores_ = false;
    size_t nivelFuentes_ = 0, nivelColores_ = 0;
    QHash<int, QString> fuentes_;
    int numeroFuente_ = 0;
    QString nombreFuente_;
    QList<QColor> colores_;
    QColor colorActual_{0, 0, 0};
    bool colorDefinido_ = false;
    bool parrafoPendiente_ = false;
    char16_t suplenteAlto_ = 0;
};

}  // namespace

void rtfToDocument(const QByteArray &rtf, QTextDocument &doc) {
    if (!looksLikeRtf(rtf)) {
        // Data without the RTF opening becomes plain text; both branches replace what doc held
        // before.
        doc.setPlainText(codec1252()->toUnicode(rtf));
        return;
    }
    Lector(rtf, doc).leer();
}

}  // namespace sys
