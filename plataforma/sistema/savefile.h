// Writing a file whole or not at all.
//
// The new content goes to a temporary file beside the old one; every write is
// checked (a short write is a failure, not a success), the data is flushed to the
// disk, and only then does the temporary file take the old one's name. Whatever
// fails on the way (a full disk, a size limit, a folder that cannot be written)
// leaves the old file exactly as it was and no temporary file behind.
//
// A file that may be written in a folder that may not (a file made writable for the
// programs inside a protected folder) is rewritten in place, after the disk space
// for the whole new content has been reserved, so that a full disk cannot leave it
// half written either.
#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

struct WriteResult {
    bool ok = false;
    QString error;   // why it failed, in Spanish, naming the file; empty on success
    QString reason;  // the same reason alone ("no queda espacio en el disco"), for callers with their own wording
    explicit operator bool() const { return ok; }
};

WriteResult writeFileWhole(const QString &path, const QByteArray &content);

// What a library wrote to a temporary file of its own (a workbook) put in place at
// path the same way, whole or not at all.
WriteResult placeFileWhole(const QString &produced, const QString &path);

// A system error number as a short Spanish reason ("no queda espacio en el disco").
QString systemErrorText(int errorNumber);

// Why a library failed to write a file of ours (a workbook): the system's
// reason that the failed write left in errno (SystemError, 0 for none), else the
// library's own words for it.
QString libraryWriteReason(int systemError, const QString &libraryText);

}  // namespace sys
