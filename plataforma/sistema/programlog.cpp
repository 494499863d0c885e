/*
 * Appends time-stamped entries to a text log named after the running application, and moves a file
 * that would grow too large aside to a single ".1" copy before writing.
 */
#include "plataforma/sistema/programlog.h"

#include "plataforma/sistema/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace sys {

namespace {
constexpr qint64 kMaxLogBytes = 4 * 1024 * 1024;
}

QString programLogPath() {
    QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (name.isEmpty()) name = QStringLiteral("Tarvo");
    return installFile(name + QStringLiteral(".log"));
}

bool appendToProgramLog(const QString &entry) {
    const QString path = programLogPath();
    const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QLatin1Char(' ') + entry.trimmed() + QLatin1Char('\n'))
                                .toUtf8();
    // A file that does not exist yet has size 0. QFile::rename does not overwrite, so the previous
    // ".1" has to be removed first.
    if (QFileInfo(path).size() + text.size() > kMaxLogBytes) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // One write per entry, so that entries of two programs do not interleave.
    return f.write(text) == text.size() && f.flush();
}

}  // namespace sys
