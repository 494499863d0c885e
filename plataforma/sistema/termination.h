// Ending on SIGTERM, SIGINT and SIGHUP (a log-out, a service manager, Ctrl+C, a
// closed terminal): the signal only writes to a pipe; a notifier on the event
// loop's thread reads it and runs the program's own end, so that nothing of it
// runs inside a signal handler.
#pragma once

#include <functional>

namespace sys {

// Installs the handlers and the notifier (a QCoreApplication must exist; the
// call runs once the event loop, or a nested one, picks the signal up). Repeated
// signals while the end runs are ignored; when the end has not finished the
// process is stopped by SIGALRM after kTerminationGraceSeconds, so that an end
// stuck on something never leaves it running.
void watchTerminationSignals(std::function<void(int signal)> onSignal);

// Puts the handlers back when a library replaced them (the database client does
// so at its first attachment). Nothing when no one watches.
void reassertTerminationSignals();

inline constexpr unsigned kTerminationGraceSeconds = 30;

}  // namespace sys
