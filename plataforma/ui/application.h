// The application object of both programs: its notify() is the last net for
// exceptions that escape an event handler.
#pragma once

#include <QApplication>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // Delivers the event; a silent abort is dropped, any other exception is
    // reported through the dialog service. Either way the event counts as not
    // handled.
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace ui
