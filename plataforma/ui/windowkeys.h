// Keys of a window's own (its record commands, its navigator's buttons) that
// mean the same wherever the focus is inside the window: a text field's own use
// of the key (Ctrl+A selecting its text, Ctrl+E going to its end) does not win
// over the window's, and a part of the window with keys of its own (a tab's
// menu) has them while the focus is inside that part.
#pragma once

#include <QKeySequence>

#include <functional>

class QWidget;

namespace ui {

// The key acts while the focus is on scope or inside it and scope is visible;
// where scopes nest, the innermost one that has the key acts. Each action
// ends with the scope: nothing is to be removed by hand.
void addWindowKey(QWidget *scope, const QKeySequence &key, std::function<void()> action);

}  // namespace ui
