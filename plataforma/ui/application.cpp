#include "plataforma/ui/application.h"

#include "plataforma/ui/silentabort.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Whatever the machine's language, the programs speak Spanish: so do the
    // parts Qt draws itself. Without the translation they stay in English.
    auto *qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qtTranslated_ = installTranslator(qt);
    else
        delete qt;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
        return false;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

}  // namespace ui
