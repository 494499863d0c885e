/*
 * Passes each question on to Qt's print support, keeping no list, and matches names without regard
 * to case.
 */
#include "plataforma/sistema/printers.h"

#include <QPrinterInfo>

namespace sys {

QStringList printerNames() { return QPrinterInfo::availablePrinterNames(); }

QString defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool printerExists(const QString &name) {
    return !name.isEmpty() && printerNames().contains(name, Qt::CaseInsensitive);
}

}  // namespace sys
