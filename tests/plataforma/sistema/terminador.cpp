// Asks sys::terminateProcesses to end the processes of its own program file and
// reports the result as "matched ended self" (the process tests start it under a
// unique name, so that nothing else can match).
#include "plataforma/sistema/process.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main() {
    const QString self = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    const sys::TerminateResult r = sys::terminateProcesses(self);
    std::printf("%d %d %d", r.matched, r.ended, r.selfMatched ? 1 : 0);
    return 0;
}
