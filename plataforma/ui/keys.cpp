/*
 * Turns a string of keys into key events for a widget. parseKeys makes the list of strokes, and
 * sendKeys passes each to sendKey, which delivers a press and a release directly to the target.
 * The whole string is parsed before the first event goes out, so a malformed one throws with
 * nothing sent. Handlers may delete the target, so QPointer guards end the sending once it is
 * gone.
 */
#include "plataforma/ui/keys.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace ui {

namespace {

const QHash<QString, int> &namedKeys() {
    static const QHash<QString, int> keys = [] {
        QHash<QString, int> k{
            {"TAB", Qt::Key_Tab},        {"ENTER", Qt::Key_Return},
            {"~", Qt::Key_Return},       {"ESC", Qt::Key_Escape},
            {"ESCAPE", Qt::Key_Escape},  {"UP", Qt::Key_Up},
            {"DOWN", Qt::Key_Down},      {"LEFT", Qt::Key_Left},
            {"RIGHT", Qt::Key_Right},    {"HOME", Qt::Key_Home},
            {"END", Qt::Key_End},        {"PGUP", Qt::Key_PageUp},
            {"PGDN", Qt::Key_PageDown},  {"DEL", Qt::Key_Delete},
            {"DELETE", Qt::Key_Delete},  {"INS", Qt::Key_Insert},
            {"INSERT", Qt::Key_Insert},  {"BS", Qt::Key_Backspace},
            {"BKSP", Qt::Key_Backspace}, {"BACKSPACE", Qt::Key_Backspace},
            {"SPACE", Qt::Key_Space},
        };
        // Relies on Qt numbering the function keys in a row: F3 is Key_F1 + 2.
        for (int i = 1; i <= 12; ++i) k.insert(QString("F%1").arg(i), Qt::Key_F1 + i - 1);
        return k;
    }();
    return keys;
}

QString textOf(int key, Qt::KeyboardModifiers mods) {
    switch (key) {
        case Qt::Key_Tab:
            // Shift+Tab moves backwards and types nothing; parseKeys changes its key code to
            // Backtab afterwards.
            return mods & Qt::ShiftModifier ? QString() : QStringLiteral("\t");
        case Qt::Key_Return:
            return QStringLiteral("\r");
        case Qt::Key_Escape:
            return QString(QChar(27));
        case Qt::Key_Space:
            return QStringLiteral(" ");
        case Qt::Key_Backspace:
            return QString(QChar(8));
        default:
            return {};
    }
}

}  // namespace

QList<KeyStroke> parseKeys(const QString &keys) {
    QList<KeyStroke> out;
    // Modifiers gather until a key takes them and are then cleared: "+^a" is one stroke with Shift
    // and Control, and in "+ab" only the a has Shift. Modifiers at the end of the string produce
    // nothing.
    Qt::KeyboardModifiers mods;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == '+') {
            mods |= Qt::ShiftModifier;
            continue;
        }
        if (c == '^') {
            mods |= Qt::ControlModifier;
            continue;
        }
        if (c == '%') {
            mods |= Qt::AltModifier;
            continue;
        }
        KeyStroke s;
        if (c == '{') {
            const qsizetype close = keys.indexOf('}', i + 2);  // "{}}" names the brace itself
            if (close < 0) throw std::invalid_argument("Falta '}' en la secuencia de teclas");
            const QString name = keys.mid(i + 1, close - i - 1).toUpper();
            i = close;
            auto it = namedKeys().constFind(name);
            if (it != namedKeys().constEnd()) {
                s.key = *it;
                s.text = textOf(s.key, mods);
            } else if (name.size() == 1) {
                // Braces make a special character literal: "{+}" sends the plus key instead of
                // adding Shift.
                s.key = name.at(0).unicode();
                s.text = name;
            } else {
                throw std::invalid_argument(("Tecla desconocida: " + name).toStdString());
            }
        } else if (c == '~') {
            s.key = Qt::Key_Return;
            s.text = "\r";
        } else {
            // Qt's codes for letters are those of the capitals, so "a" gives Key_A with text "a",
            // and "+a" gives Key_A with text "A".
            s.key = c.toUpper().unicode();
            s.text = (mods & Qt::ShiftModifier) ? c.toUpper() : QString(c);
        }
        s.modifiers = mods;
        // Qt reports Shift+Tab as Key_Backtab with Shift still set, and its backward focus move
        // depends on that code.
        if (s.key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) s.key = Qt::Key_Backtab;
        out.append(s);
        mods = {};
    }
    return out;
}

void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
    if (!target) return;
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    // The press may have destroyed the widget, as when Enter closes its window; the release is
    // then dropped.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void sendKeys(QWidget *target, const QString &keys) {
    QPointer<QWidget> guard(target);
    for (const KeyStroke &s : parseKeys(keys)) {
        if (!guard) return;
        sendKey(guard, s.key, s.modifiers, s.text);
    }
}

void focusNext(QWidget *w, bool forward) {
    // QWidget::event turns a Tab into the widget's own focus move.
    if (forward)
        sendKey(w, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    else
        sendKey(w, Qt::Key_Backtab, Qt::ShiftModifier);
}

}  // namespace ui
