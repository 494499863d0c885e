// Text measures of the layout, the same for every output: fonts are measured
// at one reference resolution with linear metrics (no hinting, no kerning), so
// a line broken here fits its box on the screen, on paper and in a PDF alike.
// Internal to the report layer.
#pragma once

#include "plataforma/informes/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPaintDevice;

namespace rpt {

inline constexpr double kReferenceDpi = 720.0;

// A paint device of the reference resolution (for QTextDocument layouts).
QPaintDevice *referenceDevice();

class TextMetrics {
public:
    explicit TextMetrics(const Font &font);
    TextMetrics(const TextMetrics &) = delete;
    TextMetrics &operator=(const TextMetrics &) = delete;

    double ascent() const { return ascent_; }     // mm
    double descent() const { return descent_; }   // mm
    double lineSpacing() const { return line_; }  // mm
    double width(const QString &text) const;      // mm
    // The text's lines for a box of that width: paragraphs at line breaks, and
    // within them at blanks when wrap is on (a word wider than the box is cut);
    // without wrap a line wider than the box is cut to fit, and marked so with
    // a "…" at its end (cut tells whether any was).
    QStringList breakLines(const QString &text, double boxWidth, bool wrap, bool *cut = nullptr) const;
    // The line shortened to end in "…" within the width: a line that stands for
    // more than it shows.
    QString withEllipsis(const QString &line, double boxWidth) const;
    // Whether the text is one line that fits the box as it is (most are), and its width.
    bool fitsOneLine(const QString &text, double boxWidth, double *textWidth) const;

private:
    double advance(QChar c) const;
    QString fitPrefix(const QString &s, double boxWidth) const;

    QFont font_;
    std::unique_ptr<QFontMetricsF> fm_;
    double ascent_ = 0, descent_ = 0, line_ = 0;
    mutable std::vector<float> advances_;  // by code point below 0x3000; < 0: not measured yet
};

}  // namespace rpt
