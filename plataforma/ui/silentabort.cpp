#include "plataforma/ui/silentabort.h"

#include "plataforma/datos/refusals.h"
#include "plataforma/ui/dialogservice.h"

#include <QString>
#include <QtDebug>

namespace ui {

void abortSilently() { throw SilentAbort(); }

QString exceptionText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const fb::Error &x) {
        // The engine's own words are for the log.
        const QString text = db::refusalText(x);
        return text.isEmpty() ? x.message() : text;
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        // Not a standard exception: no text to give, the caller shows a generic one.
    }
    return QStringLiteral("Error desconocido");
}

namespace {

ExceptionReporter &ownReporter() {
    static ExceptionReporter r;
    return r;
}

}  // namespace

void setExceptionReporter(ExceptionReporter reporter) { ownReporter() = std::move(reporter); }

void reportException(std::exception_ptr e) noexcept {
    try {
        try {
            if (e) std::rethrow_exception(e);
            return;
        } catch (const SilentAbort &) {
            return;
        } catch (...) {
            // Anything else is reported below.
        }
        try {
            if (ownReporter() && ownReporter()(e)) return;
        } catch (const SilentAbort &) {
            return;  // the program's report ended the action after telling the user
        }
        DialogRequest r;
        r.kind = DialogKind::Error;
        r.title = QStringLiteral("Error");
        r.text = exceptionText(e);
        r.icon = DialogIcon::Error;
        DialogService::instance().show(r);
    } catch (...) {
        // The report itself failed (no screen, a failing dialog): keep the text.
        try {
            qWarning("error that could not be shown: %s", qPrintable(exceptionText(e)));
        } catch (...) {
            // Nothing is left to tell it with: the warning itself failed.
        }
    }
}

}  // namespace ui
