#include "plataforma/ui/application.h"

#include "plataforma/ui/silentabort.h"

namespace ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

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
