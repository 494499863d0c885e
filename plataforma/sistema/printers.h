// The printers the system knows (an empty list where no print system is set up).
#pragma once

#include <QString>
#include <QStringList>

namespace sys {

QStringList printerNames();
QString defaultPrinterName();  // empty when there is none
bool printerExists(const QString &name);

}  // namespace sys
