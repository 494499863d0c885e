/*
 * Turns the first termination signal into one call of the stored callback from the event loop.
 * onSignal writes the signal number to the pipe as a byte, and the notifier's lambda reads it and
 * makes the call. A non-null callback means pipe and notifier exist, so a later watch call only
 * swaps the function and installs the handlers again.
 */
#include "plataforma/sistema/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace sys {

namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t received = 0;
std::function<void(int)> *callback = nullptr;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig) {
    // The interrupted code may be about to read errno, which write can change, so it is put back
    // on leaving.
    const int saved = errno;
    if (!received) {
        received = sig;
        const unsigned char b = static_cast<unsigned char>(sig);
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
        // The last resort: an end that hangs does not keep the process alive.
        ::alarm(kTerminationGraceSeconds);
    }
    errno = saved;
}

void install() {
    struct sigaction a {};
    a.sa_handler = onSignal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &a, nullptr);
}

}  // namespace

void watchTerminationSignals(std::function<void(int)> handler) {
    if (!callback) {
        // Non-blocking, so that the read loop below ends once the pipe is empty instead of hanging
        // the event loop.
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        callback = new std::function<void(int)>(std::move(handler));
        auto *notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
            unsigned char b = 0;
            int sig = 0;
            while (::read(pipeFds[0], &b, 1) == 1)
                if (!sig) sig = b;
            if (!sig) return;
            notifier->setEnabled(false);
            // A callback that throws ends the process with 128 plus the signal number: 143 for
            // SIGTERM (15).
            try {
                (*callback)(sig);
            } catch (...) {
                // Ending anyway: a failing end must not leave the process running.
                std::_Exit(128 + sig);
            }
        });
    } else {
        *callback = std::move(handler);
    }
    install();
}

void reassertTerminationSignals() {
    if (!callback) return;
    for (int s : kSignals) {
        struct sigaction cur {};
        ::sigaction(s, nullptr, &cur);
        if (cur.sa_handler != onSignal) {
            install();
            return;
        }
    }
}

}  // namespace sys
