// The application object of both programs: its notify() is the last net for
// exceptions that escape an event handler, and Qt's own texts (file dialogs,
// standard buttons, context menus) come in Spanish, as do dates, numbers and the
// calendars' month and day names (Spain's locale is the default one, whatever
// the machine's). A window of its own opens wide enough for its title, and
// every date edit takes a whole date typed at once (DateTyping). A window that
// a modal one blocks hears of the user's asking to close it (blockedCloseEvent).
#pragma once

#include <QApplication>
#include <QEvent>

class QWidget;

namespace ui {

// The width a window's title bar needs to show its caption whole, as a window
// manager draws it: the caption and the program's name in the bold title font,
// with the icon and the three buttons beside them.
int titleBarWidth(const QWidget *window);

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // Whether Qt's Spanish translation was found and installed.
    bool qtTranslated() const { return qtTranslated_; }

    // The event a window of its own receives when the user asks the window
    // system to close it while a modal window blocks it: Qt drops that close
    // without a word, the window may say why it cannot close yet.
    static QEvent::Type blockedCloseEvent();

    // Delivers the event; a silent abort is dropped, any other exception is
    // reported through the dialog service. Either way the event counts as not
    // handled.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool qtTranslated_ = false;
};

}  // namespace ui
