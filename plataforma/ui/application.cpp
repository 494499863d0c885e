#include "plataforma/ui/application.h"

#include "plataforma/sistema/memory.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#ifdef TARVO_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

#include <algorithm>

namespace ui {

namespace {

// The texts of Qt that its Spanish translation leaves in English: the kinds
// of file of the file dialog's "Tipo" column.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0) return {};
        static const QHash<QByteArray, QString> textos = {
            {"Folder", QStringLiteral("Carpeta")},     {"File Folder", QStringLiteral("Carpeta")},
            {"Drive", QStringLiteral("Unidad")},       {"File", QStringLiteral("Archivo")},
            {"%1 File", QStringLiteral("Archivo %1")}, {"Shortcut", QStringLiteral("Acceso directo")},
            {"Alias", QStringLiteral("Alias")},        {"Unknown", QStringLiteral("Desconocido")},
        };
        return textos.value(QByteArray(source));
    }
};

#ifdef TARVO_XCB
// The window manager's request to close a window (WM_DELETE_WINDOW) that a
// modal window blocks: Qt drops it, the window is told with blockedCloseEvent.
class BlockedCloseFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t") return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
        if (m->format != 32 || m->data.data32[0] != deleteWindowAtom()) return false;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) return false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->testAttribute(Qt::WA_WState_Created) || w->winId() != WId(m->window)) continue;
            if (w != modal && !w->isAncestorOf(modal) && !modal->isAncestorOf(w))
                QCoreApplication::postEvent(w, new QEvent(Application::blockedCloseEvent()));
            break;
        }
        return false;  // Qt goes on as ever
    }

private:
    static xcb_atom_t deleteWindowAtom() {
        static const xcb_atom_t atom = [] {
            auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11 || !x11->connection()) return xcb_atom_t(XCB_ATOM_NONE);
            static const char nombre[] = "WM_DELETE_WINDOW";
            const xcb_intern_atom_cookie_t c = xcb_intern_atom(x11->connection(), 1, sizeof nombre - 1, nombre);
            xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(x11->connection(), c, nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
            return a;
        }();
        return atom;
    }
};
#endif

}  // namespace

QEvent::Type Application::blockedCloseEvent() {
    static const auto tipo = QEvent::Type(QEvent::registerEventType());
    return tipo;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    sys::tuneAllocator();
    // Dates, numbers, month and day names (the calendars') are Spanish whatever
    // the machine's locale; set before any widget takes its locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Whatever the machine's language, the programs speak Spanish: so do the
    // parts Qt draws itself. Without the translation they stay in English.
    auto *qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qtTranslated_ = installTranslator(qt);
    else
        delete qt;
    installTranslator(new MissingQtTexts(this));
#ifdef TARVO_XCB
    if (platformName() == QLatin1String("xcb")) {
        static BlockedCloseFilter filtro;
        installNativeEventFilter(&filtro);
    }
#endif
}

int titleBarWidth(const QWidget *w) {
    QString titulo = w->windowTitle();
    titulo.remove(QStringLiteral("[*]"));
    titulo = titulo.trimmed();
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        titulo += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QFont letra = QApplication::font();
    letra.setBold(true);
    return QFontMetrics(letra).horizontalAdvance(titulo) + 110;
}

namespace {

// A dialog or window of its own narrower than its title is widened before it
// shows, about its centre: the window manager would cut the title otherwise.
void widenForTitle(QWidget *w) {
    if (!w->isWindow() || w->windowTitle().trimmed().isEmpty()) return;
    const Qt::WindowType tipo = w->windowType();
    if (tipo != Qt::Dialog && tipo != Qt::Window) return;
    if (w->windowFlags() & Qt::FramelessWindowHint) return;
    const int ancho = std::min(titleBarWidth(w), w->maximumWidth());
    if (w->width() >= ancho) return;
    // A dialog not placed yet is centred over its window once it shows: moving
    // it here would leave it where it was made, at the screen's corner.
    if (!w->testAttribute(Qt::WA_Moved)) {
        w->resize(ancho, w->height());
        return;
    }
    const int mas = ancho - w->width();
    w->setGeometry(w->x() - mas / 2, w->y(), ancho, w->height());
}

}  // namespace

bool Application::notify(QObject *receiver, QEvent *event) {
    if (event->type() == QEvent::Show && receiver->isWidgetType()) widenForTitle(static_cast<QWidget *>(receiver));
    // Every date edit, whoever built it, takes a whole date typed at once.
    if (event->type() == QEvent::Polish)
        if (auto *fecha = qobject_cast<QDateTimeEdit *>(receiver)) DateTyping::install(fecha);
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
