// A prepared document written as PDF by our own writer, without a painter.
//
// The engine has already broken, placed and measured every line, so a page is
// a list of texts at known baselines, lines, boxes and pictures: they go into
// the page's content stream as they are, a text as one string of glyphs of an
// embedded TrueType font (only the glyphs used), placed by the font's own
// advances. The painter's PDF engine spends most of a long listing writing
// each glyph as a separate positioned string and compressing that.
#pragma once

#include "plataforma/informes/document.h"

#include <QByteArray>

#include <optional>

namespace rpt {

// The whole PDF file, or nothing when the document holds what only the painter
// draws (rich text, an underlined or struck-out text, a character its font
// lacks, a colour that is neither solid nor transparent, a font without
// TrueType outlines): the caller then writes it through the painter.
std::optional<QByteArray> directPdf(const Document &doc);

}  // namespace rpt
