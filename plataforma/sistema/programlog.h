// The programs' log: one file per program in the installation folder
// ("TarvoModulo.log"), where what a user is not shown goes (the SQL text of a
// failed statement). Appended line by line; kept to a bounded size.
#pragma once

#include <QString>

namespace sys {

// "<application name>.log" in the installation folder.
QString programLogPath();

// Appends an entry stamped with the date and time; false when it could not be
// written. An entry that would take the file past its bound first moves the
// old file aside (".1"), so the log never grows without end.
bool appendToProgramLog(const QString &entry);

}  // namespace sys
