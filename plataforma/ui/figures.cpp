/*
 * Recognises numbers by pattern and replaces over-wide text with # signs; fitFigure does so
 * whether or not the text is a figure.
 */
#include "plataforma/ui/figures.h"

#include <QRegularExpression>

#include <algorithm>

namespace ui {

bool looksLikeFigure(const QString &text) {
    static const QRegularExpression numero(QStringLiteral("^[-+]?(€ ?)?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?( ?[%€])?$"));
    return numero.match(text.trimmed()).hasMatch();
}

QString fitFigure(const QFontMetrics &fm, const QString &text, int room) {
    if (!figureCut(fm, text, room)) return text;
    // At least 1, so the division holds; 50 pixels at 8 each give 6 signs.
    const int almohadilla = std::max(1, fm.horizontalAdvance(QLatin1Char('#')));
    return QString(std::max(1, room / almohadilla), QLatin1Char('#'));
}

}  // namespace ui
