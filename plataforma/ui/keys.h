// Keystrokes that the windows send to a control ("{TAB}", "+{TAB}", "{F2}"...):
// delivered as key events to that control, so that it handles them as if they
// had been typed (a Tab moves the focus on from it, an F2 opens its search).
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QWidget;

namespace ui {

struct KeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// Reads a key text: "{TAB}", "{ENTER}", "{F1}".."{F12}", "{UP}", "{DOWN}", "{ESC}"..., with
// the prefixes "+" (Shift), "^" (Ctrl) and "%" (Alt) before a key; plain characters stand
// for themselves. Raises std::invalid_argument on a name it does not know.
QList<KeyStroke> parseKeys(const QString &keys);

// Sends each stroke (press and release) to target, in order, synchronously.
// Nothing happens when target is null.
void sendKeys(QWidget *target, const QString &keys);
void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {});

// "{TAB}" (forward) or "+{TAB}" sent to w: the focus moves on from it as a typed Tab does.
void focusNext(QWidget *w, bool forward = true);

}  // namespace ui
