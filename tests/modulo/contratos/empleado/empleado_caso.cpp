/*
 * Converts a clerk case between its in-memory form and a line-based UTF-8 text that can be kept
 * and replayed. The text opens with key and value lines and, after the line "pasos", holds one
 * step per line with its answers below it, marked by '>'. TextoCaso and LeerCaso are the two
 * directions, TextoRespuesta and LeerRespuesta do the same for one answer, and the escaping pair
 * keeps typed text on a single line. The two file functions wrap these with reading and writing.
 */
#include "tests/modulo/contratos/empleado/empleado.h"

#include <QFile>
#include <QSaveFile>

namespace empleado {

namespace {

// A typed answer in one line of a case (and of the clerk's output): its line
// breaks, tabs and backslashes escaped, its '#' apart from the comment that
// follows it, the blanks at its ends kept.
QString EscaparTecleado(const QString &Texto) {
    // Just the first and last blank become \s, because the trimming done on reading stops at the
    // backslash: "  a#b" gives "\s a\#b", and both leading blanks come back.
    QString t;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        if (c == QLatin1Char('\\'))
            t += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            t += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            t += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            t += QLatin1String("\\t");
        else if (c == QLatin1Char('#'))
            t += QLatin1String("\\#");
        else if (c == QLatin1Char(' ') && (i == 0 || i == Texto.size() - 1))
            t += QLatin1String("\\s");
        else
            t += c;
    }
    return t;
}

// Reverses EscaparTecleado. A backslash that ends the text has nothing to escape and is kept as it
// is.
QString LeerTecleado(const QString &Texto) {
    QString t;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        if (c != QLatin1Char('\\') || i + 1 == Texto.size()) {
            t += c;
            continue;
        }
        const QChar e = Texto[++i];
        // An escape without a letter of its own yields the character itself, which is how "\\" and
        // "\#" come back.
        t += e == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
             : e == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
             : e == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
             : e == QLatin1Char('s') ? QChar(QLatin1Char(' '))
                                     : e;
    }
    return t;
}

}  // namespace

QString TextoRespuesta(const ui::ScriptedAnswer &Respuesta) {
    if (Respuesta.hasText) return QStringLiteral("text:") + EscaparTecleado(Respuesta.text);
    return ui::DialogService::answerName(Respuesta.answer);
}

// Returns false and leaves Respuesta untouched when the text is neither "text:" plus typed words
// nor a name that parseAnswer knows.
bool LeerRespuesta(const QString &Texto, ui::ScriptedAnswer &Respuesta) {
    const QString t = Texto.trimmed();
    if (t.startsWith(QLatin1String("text:"))) {
        Respuesta = ui::ScriptedAnswer::typed(LeerTecleado(t.mid(5)));
        return true;
    }
    const std::optional<ui::Answer> a = ui::DialogService::parseAnswer(t);
    if (!a) return false;
    Respuesta = ui::ScriptedAnswer(*a);
    return true;
}

QString TextoCaso(const TCaso &Caso) {
    QStringList l;
    l << QStringLiteral("# empleado_aleatorio: un caso para repetir (--repetir FICHERO)");
    l << QStringLiteral("ventana ") + Caso.Ventana;
    l << QStringLiteral("tamano %1x%2").arg(Caso.Tamano.width()).arg(Caso.Tamano.height());
    l << QStringLiteral("semilla %1").arg(Caso.Semilla);
    if (!Caso.Fallo.isEmpty()) l << QStringLiteral("fallo ") + ui::DialogService::escapeText(Caso.Fallo);
    l << QStringLiteral("pasos");
    for (const TPaso &p : Caso.Lista) {
        l << p.Orden;
        for (int i = 0; i < p.Respuestas.size(); ++i) {
            // A step may hold more answers than dialog texts; value(i) then gives an empty string
            // and the line gets no comment. Line breaks are flattened because the comment must end
            // with its line.
            QString dicho = p.Dialogos.value(i);
            dicho.replace(QLatin1Char('\n'), QLatin1Char(' '));
            l << QStringLiteral("  > ") + p.Respuestas[i] +
                     (dicho.isEmpty() ? QString() : QStringLiteral("    # ") + dicho);
        }
    }
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Starts from an empty case, so nothing of the caller's old one survives. On failure Caso keeps
// what was read up to the bad line, and Error, which may be null, gets the line number counted
// from 1.
bool LeerCaso(const QString &Texto, TCaso &Caso, QString *Error) {
    Caso = TCaso{};
    auto mal = [&](int n, const QString &por) {
        if (Error) *Error = QStringLiteral("línea %1: %2").arg(n).arg(por);
        return false;
    };
    bool enPasos = false;
    const QStringList lineas = Texto.split(QLatin1Char('\n'));
    for (int i = 0; i < lineas.size(); ++i) {
        QString l = lineas[i];
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        const QString t = l.trimmed();
        if (t.isEmpty() || (!enPasos && t.startsWith(QLatin1Char('#')))) continue;
        if (enPasos) {
            if (t.startsWith(QLatin1Char('>'))) {
                if (Caso.Lista.isEmpty()) return mal(i + 1, QStringLiteral("una respuesta antes del primer paso"));
                ui::ScriptedAnswer r(ui::Answer::Close);
                QString respuesta = t.mid(1);
                QString dicho;
                // A typed answer's own '#' is escaped: the first one is the comment's.
                if (const qsizetype c = respuesta.indexOf(QLatin1String(" #")); c >= 0) {
                    // The search is for a blank followed by '#', and the cut text skips both
                    // characters.
                    dicho = respuesta.mid(c + 2).trimmed();
                    respuesta = respuesta.left(c);
                }
                if (!LeerRespuesta(respuesta, r)) return mal(i + 1, QStringLiteral("respuesta desconocida"));
                // The answer is written again from its parsed form, so the list holds the same
                // spelling that TextoCaso would produce.
                Caso.Lista.last().Respuestas << TextoRespuesta(r);
                Caso.Lista.last().Dialogos << dicho;
            } else if (!t.startsWith(QLatin1Char('#'))) {
                Caso.Lista << TPaso{t, {}, {}};
            }
            continue;
        }
        const QString clave = t.section(QLatin1Char(' '), 0, 0);
        const QString valor = t.section(QLatin1Char(' '), 1).trimmed();
        if (clave == QLatin1String("ventana")) {
            Caso.Ventana = valor;
        } else if (clave == QLatin1String("tamano")) {
            const QStringList wh = valor.split(QLatin1Char('x'));
            bool a = false, b = false;
            // A value without exactly one 'x' leaves both flags false and is refused below:
            // "1024x768" passes, "1024" does not.
            if (wh.size() == 2) Caso.Tamano = QSize(wh[0].toInt(&a), wh[1].toInt(&b));
            if (!a || !b) return mal(i + 1, QStringLiteral("el tamaño es ANCHOxALTO"));
        } else if (clave == QLatin1String("semilla")) {
            bool ok = false;
            Caso.Semilla = valor.toULongLong(&ok);
            if (!ok) return mal(i + 1, QStringLiteral("la semilla es un número"));
        } else if (clave == QLatin1String("fallo")) {
            Caso.Fallo = QString(valor).replace(QLatin1String("\\n"), QLatin1String("\n"));
        } else if (clave == QLatin1String("pasos")) {
            enPasos = true;
        } else {
            return mal(i + 1, QStringLiteral("no se entiende «%1»").arg(t));
        }
    }
    if (Caso.Ventana.isEmpty()) return mal(0, QStringLiteral("falta la ventana"));
    return true;
}

bool LeerFicheroCaso(const QString &Ruta, TCaso &Caso, QString *Error) {
    QFile f(Ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        if (Error) *Error = QStringLiteral("no se puede leer ") + Ruta;
        return false;
    }
    return LeerCaso(QString::fromUtf8(f.readAll()), Caso, Error);
}

bool EscribirFicheroCaso(const QString &Ruta, const TCaso &Caso) {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier case intact and makes commit return false.
    QSaveFile f(Ruta);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(TextoCaso(Caso).toUtf8());
    return f.commit();
}

}  // namespace empleado
