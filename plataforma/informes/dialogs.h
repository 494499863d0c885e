// File dialogs and warnings of the report layer, shown through the dialog
// service so that scripts can answer them (a file dialog is a text request:
// "text:PATH" chooses the file, Cancel closes it).
#pragma once

#include <QString>
#include <QStringList>

class QIcon;
class QWidget;

namespace rpt {

struct FileChoice {
    QString path;     // empty: cancelled
    int filter = -1;  // index of the chosen filter (by the extension for a scripted answer)
};

// filters: "Descripción (*.ext)" each. Save dialogs add the extension of the
// chosen filter to a name without one.
FileChoice askFile(QWidget *parent, const QString &title, const QStringList &filters, int selected,
                   const QString &initial, bool save);

void showWarning(const QString &title, const QString &text);
void showFailure(const QString &title, const QString &text);

// Vector icons of the toolbars (drawn, so they suit every resolution).
QIcon toolIcon(const QString &name);

}  // namespace rpt
