// The installation folder: where the files that belong "in the program folder" live
// (INI files, the registry stand-in, help pages, manuals, warnings files).
#pragma once

#include <QString>

namespace sys {

// TARVO_HOME when set; else the program's own folder when it can be written; else the
// per-user data folder of the application. The folder is created when missing.
QString installFolder();

// A file or folder in the installation folder. Backslashes in the name separate
// folders, as in the names the programs use ("Manuales\\M24.pdf").
QString installFile(const QString &name);

// A relative name with Windows folder separators turned into ours.
QString nativeRelative(const QString &name);

}  // namespace sys
