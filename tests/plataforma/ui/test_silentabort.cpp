/*
 * Checks where an exception ends up when nothing nearer has caught it, whether it leaves a body
 * run by ui::guard or an event handler run under the application object. A silent abort must
 * vanish without a dialog, a std::exception is reported with its own text, and a thrown value of
 * another type with a fixed one. The fixture scripts the shared DialogService and empties its
 * record before each test, and the tests then read from that record what the user would have been
 * told.
 */
#include "plataforma/ui/application.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An object whose event handler throws what it is told to.
class Thrower : public QObject {
public:
    enum What { Nothing, Abort, Error, Unknown };
    What what = Nothing;
    int handled = 0;

protected:
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        switch (what) {
            case Abort:
                // No break is needed: the call leaves by throwing, so control does not reach the
                // Error case below.
                ui::abortSilently();
            case Error:
                throw std::runtime_error("No se encuentra el contrato 17");
            case Unknown:
                throw 42;
            case Nothing:
                break;
        }
        return true;
    }
};

class LastNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override { ui::DialogService::instance().clearScript(); }
    const QList<ui::ShownDialog> &record() { return ui::DialogService::instance().record(); }
};

TEST_F(LastNetTest, GuardDropsTheSilentAbortAndReportsTheRest) {
    bool after = false;
    // A false result means the body did not finish, even where nothing is shown.
    EXPECT_FALSE(ui::guard([&] {
        ui::abortSilently();
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(record().isEmpty());

    EXPECT_FALSE(ui::guard([] { throw std::runtime_error("Error en SetSQL: columna desconocida"); }));
    ASSERT_EQ(record().size(), 1);
    EXPECT_EQ(record()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(record()[0].text, "Error en SetSQL: columna desconocida");

    EXPECT_FALSE(ui::guard([] { throw 7; }));
    ASSERT_EQ(record().size(), 2);
    EXPECT_EQ(record()[1].text, "Error desconocido");

    EXPECT_TRUE(ui::guard([&] { after = true; }));
    EXPECT_TRUE(after);
    EXPECT_EQ(record().size(), 2);
}

TEST_F(LastNetTest, GuardSurvivesAFailingReport) {
    // The scripted failure strikes while the first exception is being reported; guard must still
    // return false and let neither out.
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::failure(QStringLiteral("sin ventanas"))});
    EXPECT_FALSE(ui::guard([] { throw std::runtime_error("x"); }));
}

TEST_F(LastNetTest, NotifyIsTheLastNet) {
    // The catching is done by ui::Application, so the test means something only if the running
    // application object is one.
    ASSERT_NE(qobject_cast<ui::Application *>(QCoreApplication::instance()), nullptr);
    Thrower t;
    struct Case {
        Thrower::What what;
        qsizetype dialogs;
        QString text;
    };
    for (const Case &c : {Case{Thrower::Abort, 0, {}}, Case{Thrower::Error, 1, "No se encuentra el contrato 17"},
                          Case{Thrower::Unknown, 1, "Error desconocido"}, Case{Thrower::Nothing, 0, {}}}) {
        ui::DialogService::instance().clearRecord();
        t.what = c.what;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&t, &e);
        ASSERT_EQ(record().size(), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(record()[0].text, c.text);
        }
    }
    EXPECT_EQ(t.handled, 4);
}

}  // namespace
