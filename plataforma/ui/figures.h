// A figure is shown whole or not at all. A number that its room cuts reads as
// another number ("59.356,42" of "8.559.356,42", "850," of "850,00"), so a cell
// too narrow for its figure shows "###" instead, as spreadsheets do, and the
// whole figure is left to its tip. Shared by every grid of both programs.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace ui {

// Whether the text is a number as the grids show it ("1.210,00", "-3", "21 %", "12,00 €").
bool looksLikeFigure(const QString &text);
// The text when it fits the room (pixels), else as many "#" as the room holds (one at least).
QString fitFigure(const QFontMetrics &fm, const QString &text, int room);
// Whether the text needs more room than that.
inline bool figureCut(const QFontMetrics &fm, const QString &text, int room) {
    return fm.horizontalAdvance(text) > room;
}

}  // namespace ui
