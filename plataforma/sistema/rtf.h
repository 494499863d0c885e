// The rich text of the notes, stored as RTF: the part of it that our editor
// writes and reads back (font, size, colour, bold, italic, underline and
// paragraphs). Other control words and groups in a file made elsewhere are
// skipped; their text is kept with the formatting read so far.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace sys {

// The document as RTF (Windows-1252 text, other characters as \u escapes).
QByteArray documentToRtf(const QTextDocument &doc);
// Replaces the document's content with the RTF's. Text that is not RTF (no
// leading "{\rtf") is taken as plain text.
void rtfToDocument(const QByteArray &rtf, QTextDocument &doc);
// True when the text starts as RTF does.
bool looksLikeRtf(const QByteArray &data);

}  // namespace sys
