/*
 * Works out the installation folder afresh on each call and resolves program-style names against
 * it, so a changed TARVO_HOME counts from the next call on.
 */
#include "plataforma/sistema/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sys {

namespace {

QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Before the application object exists: the running executable's folder.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.canonicalFilePath()).absolutePath() : QString();
}

bool writableFolder(const QString &dir) {
    if (dir.isEmpty()) return false;
    const QFileInfo fi(dir);
    return fi.isDir() && fi.isWritable();
}

}  // namespace

QString installFolder() {
    QString dir = qEnvironmentVariable("TARVO_HOME");
    if (dir.isEmpty()) {
        const QString own = programFolder();
        dir = writableFolder(own) ? own : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    // A relative TARVO_HOME is taken from the current directory, so the result moves if that
    // directory changes.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    QDir().mkpath(dir);
    return dir;
}

QString nativeRelative(const QString &name) {
    QString n = name;
    n.replace(u'\\', u'/');
    return n;
}

QString installFile(const QString &name) {
    // An absolute name is not joined to the folder; it only has its separators and dot segments
    // tidied.
    return QDir::cleanPath(QDir(installFolder()).filePath(nativeRelative(name)));
}

}  // namespace sys
