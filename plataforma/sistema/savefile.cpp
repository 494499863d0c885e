#include "plataforma/sistema/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

WriteResult failure(const QString &path, const QString &reason) {
    return {false,
            QStringLiteral("No se ha podido escribir el fichero %1: %2").arg(QDir::toNativeSeparators(path), reason),
            reason};
}

WriteResult failure(const QString &path, int errorNumber) { return failure(path, systemErrorText(errorNumber)); }

// Every byte, or the error number of the write that failed (0 when all went).
int writeAll(int fd, const QByteArray &content, off_t offset) {
    const char *p = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        p += n;
        left -= n;
        offset += n;
    }
    return 0;
}

// The permissions a new file of ours gets: those of the file it replaces, else
// what the process's file-creation mask leaves of rw-rw-rw-. The mask is read,
// not set and reset, since other threads (the database engine's) create files too.
mode_t modeFor(const struct stat *old) {
    if (old) return old->st_mode & 07777;
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) mask = mode_t(m);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

// The file itself, rewritten in place once the space of the whole content is
// reserved; for a writable file in a folder where no file can be created.
WriteResult rewriteInPlace(const QString &path, const QByteArray &target, const QByteArray &content, off_t oldSize) {
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failure(path, errno);
    const off_t size = off_t(content.size());
    int err = size > oldSize ? ::posix_fallocate(fd, 0, size) : 0;
    if (err == 0) err = writeAll(fd, content, 0);
    if (err == 0 && ::ftruncate(fd, size) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err == 0 ? WriteResult{true, {}, {}} : failure(path, err);
}

}  // namespace

QString systemErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
            return QStringLiteral("no queda espacio en el disco");
        case EDQUOT:
            return QStringLiteral("se ha superado la cuota de disco del usuario");
        case EFBIG:
            return QStringLiteral("el fichero supera el tamaño permitido");
        case EACCES:
        case EPERM:
            return QStringLiteral("no hay permiso para escribir en la carpeta o en el fichero");
        case EROFS:
            return QStringLiteral("el disco es de solo lectura");
        case ENOENT:
            return QStringLiteral("la carpeta no existe");
        case ENOTDIR:
            return QStringLiteral("una parte de la ruta no es una carpeta");
        case EISDIR:
            return QStringLiteral("en su lugar hay una carpeta");
        case EIO:
            return QStringLiteral("error de entrada/salida del disco");
        default:
            return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString libraryWriteReason(int systemError, const QString &libraryText) {
    if (systemError != 0) return systemErrorText(systemError);
    return QStringLiteral("la biblioteca que lo escribe ha fallado (%1)").arg(libraryText);
}

WriteResult writeFileWhole(const QString &path, const QByteArray &content) {
    // A link is followed, so that the file it names is the one replaced.
    QFileInfo info(path);
    const QString real = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray target = QFile::encodeName(real);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return failure(path, EISDIR);

    QByteArray temporary = QFile::encodeName(QFileInfo(real).absolutePath()) + "/." +
                           QFile::encodeName(QFileInfo(real).fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if ((err == EACCES || err == EPERM) && exists && ::access(target.constData(), W_OK) == 0)
            return rewriteInPlace(path, target, content, old.st_size);
        return failure(path, err);
    }
    int err = writeAll(fd, content, 0);
    if (err == 0 && ::fchmod(fd, modeFor(exists ? &old : nullptr)) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temporary.constData(), target.constData()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temporary.constData());
        return failure(path, err);
    }
    // The new name itself is made durable too; a folder that refuses is no failure.
    const int dir = ::open(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, {}, {}};
}

WriteResult placeFileWhole(const QString &produced, const QString &path) {
    QFile file(produced);
    if (!file.open(QIODevice::ReadOnly))
        return failure(path, QStringLiteral("no se puede leer el fichero temporal: %1").arg(file.errorString()));
    const QByteArray content = file.readAll();
    if (content.size() != file.size())
        return failure(path, QStringLiteral("no se puede leer el fichero temporal: %1").arg(file.errorString()));
    return writeFileWhole(path, content);
}

}  // namespace sys
