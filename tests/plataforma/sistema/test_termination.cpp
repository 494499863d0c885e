// The end signals reach the program as a call from its event loop, never from
// inside the handler, and the handlers are taken back from whoever replaced them.
#include "plataforma/sistema/termination.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {
void ajeno(int) {}
}  // namespace

TEST(Termination, ASignalIsDeliveredFromTheEventLoopAndTheHandlersAreTakenBack) {
    int recibida = 0;
    sys::watchTerminationSignals([&](int s) { recibida = s; });
    // A library puts its own handler in place (the database client does at its first attachment).
    std::signal(SIGTERM, ajeno);
    sys::reassertTerminationSignals();
    struct sigaction actual {};
    ::sigaction(SIGTERM, nullptr, &actual);
    EXPECT_NE(actual.sa_handler, &ajeno);

    ::raise(SIGTERM);
    EXPECT_EQ(recibida, 0);  // raise() returned: nothing of the end ran inside the handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return recibida != 0; }, 5000));
    EXPECT_EQ(recibida, SIGTERM);
    // A second signal while the end runs changes nothing.
    ::raise(SIGHUP);
    QTest::qWait(20);
    EXPECT_EQ(recibida, SIGTERM);
    ::alarm(0);  // the last-resort timer of a real end
}
