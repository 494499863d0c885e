// Under a C locale the calendars, dates and numbers that Qt draws come in
// Spanish, and so do Qt's own texts.
#include "plataforma/ui/application.h"
#include "plataforma/ui/dbcontrols.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(Idioma, ConElLocaleCDeLaMaquinaElCalendarioHablaEspanol) {
    // The machine's locale is C: what follows proves the programs' own choice.
    ASSERT_EQ(QLocale::system().name().toStdString(), "C");
    EXPECT_EQ(QLocale().name().toStdString(), "es_ES");

    ui::DBDateTimePicker fecha;
    fecha.setValue(QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    fecha.show();
    fecha.showCalendar();
    ASSERT_NE(fecha.calendar(), nullptr);
    auto *mes = fecha.calendar()->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(mes, nullptr);
    EXPECT_EQ(mes->text().toStdString(), "diciembre");
    // The week starts on Monday, named as in Spain.
    auto *vista = fecha.calendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(vista, nullptr);
    EXPECT_EQ(vista->model()->index(0, 1).data().toString().toStdString(), "lun");

    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2).toStdString(), "1234,50");
    auto *app = qobject_cast<ui::Application *>(qApp);
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->qtTranslated());
    QDialogButtonBox botones(QDialogButtonBox::Cancel);
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "Cancelar");
}
