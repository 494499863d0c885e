/*
 * Starts other programs, opens documents, links and PDFs, and lists or ends running processes. A
 * command set in the settings file comes first; otherwise a program found on the system or the
 * desktop's default is used. Commands are argument lists that pass through no shell, so blanks in
 * a path need no quoting. Programs nobody waits for go through spawnDetached, and those that are
 * watched or waited for through a QProcess set up by prepare. Both ways take their environment
 * from childEnvironment and keep our open descriptors from the new program.
 */
#include "plataforma/sistema/process.h"

#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sys {

namespace {

// Found in the installation folder; its sections Correo, Documentos, Navegadores and VisorPDF hold
// the command lines used below.
const char *const kSettingsFile = "Tarvo.ini";

// Marks every descriptor from 3 up close-on-exec. The database engine opens its
// files without that mark, so a program started from here would keep them open.
// Runs in a child between fork and exec as well: system calls only.
void closeOnExecFromThree() noexcept {
    // With this flag the call marks the descriptors instead of closing them, so pipes still needed
    // before the exec go on working. It fails on kernels that lack it, and the loop below does the
    // same one by one.
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit rl{};
    // The loop needs an end: the descriptor limit, capped at 1048576, or 65536 when the limit is
    // unknown or infinite.
    const int last = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                         ? int(std::min<rlim_t>(rl.rlim_cur, 1 << 20))
                         : 1 << 16;
    for (int fd = 3; fd < last; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// What the detached start's children tell the parent through their pipe.
struct SpawnReport {
    char kind;  // 'P': the program's pid follows; 'E': an error number follows
    int value;
};

// A report is far smaller than what a pipe writes in one piece, so reports from the two children
// cannot mix.
void report(int fd, char kind, int value) noexcept {
    const SpawnReport r{kind, value};
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

// The grandchild: standard input from the null device, the working folder, no
// descriptor of ours beyond the standard three, then the program.
[[noreturn]] void execDetached(const char *exe, char *const argv[], char *const envp[], const char *dir,
                               int reportFd) noexcept {
    // The signal mask survives an exec: a signal blocked in our thread would stay blocked in the
    // new program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across an exec, so SIGPIPE goes back to its default for
    // programs that rely on it to end.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    const int nul = ::open("/dev/null", O_RDONLY);
    // If standard input was closed, open() returns 0 and the null device is already in place;
    // closing it would undo that.
    if (nul > 0) {
        ::dup2(nul, 0);
        ::close(nul);
    }
    // An empty folder means staying in the current one. A folder that cannot be entered makes the
    // whole start fail.
    if (*dir && ::chdir(dir) != 0) {
        report(reportFd, 'E', errno);
        ::_exit(127);
    }
    closeOnExecFromThree();  // the report pipe has the mark already
    ::execve(exe, argv, envp);
    // Reached only when execve fails; on success the pipe closes without an 'E' message.
    report(reportFd, 'E', errno);
    ::_exit(127);
}

// A double fork, so that the program is not our child and nobody has to wait for it.
// Everything the children use is made before the first fork.
StartResult spawnDetached(const QString &exe, const QString &program, const QStringList &args,
                          const QString &workingDir, const EnvAdditions &env) {
    // The first argument is the name as the caller wrote it, while the file executed is the
    // resolved exe. After a fork another thread's allocator lock may stay held for ever in the
    // child, so nothing may be allocated there.
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString &a : args) argBytes.push_back(a.toLocal8Bit());
    // argv points into argBytes, which must stay alive and unchanged until both forks are done;
    // envp depends on envBytes in the same way.
    std::vector<char *> argv;
    for (QByteArray &a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    std::vector<char *> envp;
    for (const QString &kv : childEnvironment(env).toStringList()) envBytes.push_back(kv.toLocal8Bit());
    for (QByteArray &kv : envBytes) envp.push_back(kv.data());
    envp.push_back(nullptr);
    const QByteArray exeBytes = QFile::encodeName(exe);
    const QByteArray dirBytes = QFile::encodeName(workingDir);

    StartResult r;
    int fds[2];
    // The close-on-exec mark on the pipe is what turns a successful exec into an end of file for
    // the reading side.
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::setsid();
        // Forked after setsid, the grandchild is in the new session without leading it, so it
        // cannot pick up a controlling terminal by opening one.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) execDetached(exeBytes.constData(), argv.data(), envp.data(), dirBytes.constData(), fds[1]);
        // Sent by the middle child, which then exits at once and leaves the program to be adopted
        // by the system. It may arrive before or after an 'E' from the grandchild.
        report(fds[1], grandchild > 0 ? 'P' : 'E', grandchild > 0 ? int(grandchild) : errno);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child > 0) {
        // Collects the middle child so that it does not remain as a zombie; it is short-lived, so
        // this does not wait for the program.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        // Until both children have closed the pipe: the program closes it by starting.
        SpawnReport msg{};
        bool failed = false;
        // Reads to the end, since a pid alone proves nothing: 'P' 4321 then end of file is a start
        // with pid 4321, while 'P' 4321 and 'E' 2 in either order is a failure, and the pid goes
        // back to 0.
        for (;;) {
            const ssize_t n = ::read(fds[0], &msg, sizeof msg);
            if (n < 0 && errno == EINTR) continue;
            if (n != ssize_t(sizeof msg)) break;
            if (msg.kind == 'P')
                r.pid = msg.value;
            else
                failed = true;
        }
        r.started = r.pid > 0 && !failed;
        if (!r.started) r.pid = 0;
    }
    ::close(fds[0]);
    return r;
}

void prepare(QProcess &p, const QString &program, const QStringList &args, const QString &workingDir,
             const EnvAdditions &env) {
    p.setProgram(program);
    p.setArguments(args);
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    p.setProcessEnvironment(childEnvironment(env));
    // Called in the child once Qt has set up its standard streams, which are below 3 and so keep
    // working after the exec.
    p.setChildProcessModifier(closeOnExecFromThree);
}

bool haveGuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// The desktop's default application: the GUI application's desktop services, else
// xdg-open with the target as its one argument.
bool openWithDesktop(const QUrl &url) {
    // The desktop services start their program out of our reach: our descriptors are
    // marked beforehand, so that it inherits none of them.
    if (haveGuiApplication()) {
        // The marks are set in our own process and stay there, but a descriptor opened later
        // without the flag is not covered until the next call.
        closeOnExecFromThree();
        if (QDesktopServices::openUrl(url)) return true;
    }
    const QString xdg = findProgram(QStringLiteral("xdg-open"));
    if (xdg.isEmpty()) return false;
    // A local file goes as a plain path, with blanks and accents as they are; other addresses go
    // percent-encoded.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return startDetached(xdg, {target}).started;
}

DocumentNotOpenedNotice &documentNotOpenedNotice() {
    // Created at first use, so it can be set or read at any time, whatever the order in which
    // statics are initialised.
    static DocumentNotOpenedNotice notice;
    return notice;
}

void tellNotOpened(const QString &path) {
    if (const DocumentNotOpenedNotice &notice = documentNotOpenedNotice()) notice(path);
}

// xdg-open tells by its exit status whether the desktop had a program for the file;
// it is watched from the event loop, since on some desktops it only ends with the
// program it started. Its descriptors and environment are those of any child of ours.
bool openWatched(const QString &xdg, const QString &path) {
    // Owned by the application object, so it goes with it if xdg-open is still running at exit.
    auto *p = new QProcess(QCoreApplication::instance());
    prepare(*p, xdg, {path}, {}, {});
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, [p, path](int code, QProcess::ExitStatus status) {
        // Deletion waits for the event loop, because the object is still emitting this signal.
        p->deleteLater();
        if (status != QProcess::NormalExit || code != 0) tellNotOpened(path);
    });
    p->start();
    // True means only that xdg-open started; a failure to open the file comes later, through the
    // notice. When it did not start, finished is not emitted, so the object is deleted here and
    // the caller gives the notice.
    if (p->waitForStarted(10000)) return true;
    delete p;
    return false;
}

QString setting(const QString &section, const QString &key) {
    // Read from disk on each call, so an edited setting counts at once. A missing file, section or
    // key gives an empty text.
    const IniFile ini(installFile(QLatin1String(kSettingsFile)));
    return ini.readString(section, key);
}

// Replaces %x markers of one argument in a single pass (so that a replacement that
// itself holds a marker stays as it is); "%%" is a percent sign.
QString substitute(const QString &arg, const QMap<QChar, QString> &values, QSet<QChar> *used) {
    // With s = "5%a", the argument "--t=%s%%" becomes "--t=5%a%". Unknown markers and a lone '%'
    // at the end are copied, and used collects the keys that were replaced.
    QString out;
    for (int i = 0; i < arg.size(); ++i) {
        if (arg[i] == u'%' && i + 1 < arg.size()) {
            const QChar k = arg[i + 1];
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (values.contains(k)) {
                out += values.value(k);
                used->insert(k);
                ++i;
                continue;
            }
        }
        out += arg[i];
    }
    return out;
}

QStringList commandFromSetting(const QString &value, const QMap<QChar, QString> &values, QChar appendKey) {
    // Split before replacing, so that a path with blanks put in for a marker remains one argument.
    QStringList parts = QProcess::splitCommand(value);
    if (parts.isEmpty()) return {};
    QSet<QChar> used;
    // Starts at 1: the program's own name is taken literally.
    for (int i = 1; i < parts.size(); ++i) parts[i] = substitute(parts[i], values, &used);
    // A setting without the main marker still gets its value, at the end: "visor -x" with f = "/a
    // b.pdf" gives visor, -x and "/a b.pdf".
    if (!used.contains(appendKey)) parts << values.value(appendKey);
    return parts;
}

QString resolvedPdf(const QString &pdfPath) {
    const QString p = nativeRelative(pdfPath);
    // The result is absolute and resolving it again changes nothing, which matters because
    // openPdfAtDestination hands its resolved path to pdfViewerCommand.
    return QFileInfo(p).isRelative() ? installFile(p) : QDir::cleanPath(p);
}

// Empty texts never match, so a process whose executable could not be read is not taken for the
// target.
bool sameText(const QString &a, const QString &b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QStringList secretVariables() {
    // Both childEnvironment and dropSecretsFromEnvironment go by this list, so a name added here
    // is covered in both.
    return {QStringLiteral("KELVO_CLAVE"), QStringLiteral("KELVO_CLAVE_ADMINISTRADOR"),
            QString::fromLatin1(kConnectionPasswordVariable)};
}

QProcessEnvironment childEnvironment(const EnvAdditions &env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &name : secretVariables()) e.remove(name);
    // Added after the removal, so a caller can still hand one of those variables to a child by
    // naming it in env.
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    return e;
}

void dropSecretsFromEnvironment() {
    // Alters our own environment: code that needs these values must read them before this call.
    for (const QString &name : secretVariables()) qunsetenv(name.toLatin1().constData());
}

QString findProgram(const QString &name) {
    if (name.isEmpty()) return QString();
    // A name with a slash is a path, taken from the current directory if relative; the search path
    // is not tried for it.
    if (name.contains(u'/')) {
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

MailCommand mailProgramCommand(const QString &subject, const QString &attachment, const QString &hostFolder) {
    MailCommand c;
    const QString configured = setting(QStringLiteral("Correo"), QStringLiteral("Programa")).trimmed();
    if (!configured.isEmpty()) {
        // The attachment is passed even if the setting has no %a, but the subject only where %s
        // stands.
        c.arguments = commandFromSetting(configured, {{u's', subject}, {u'a', attachment}}, u'a');
        return c;
    }
    if (!hostFolder.isEmpty()) {
        for (const char *name : {"Kelvo_GestorEmails", "Kelvo_GestorEmails.exe"}) {
            const QFileInfo fi(QDir(hostFolder).filePath(QLatin1String(name)));
            if (fi.isFile() && fi.isExecutable()) {
                // This program is started with no arguments: neither the subject nor the
                // attachment is passed on.
                c.arguments = {fi.absoluteFilePath()};
                c.workingDir = fi.absolutePath();
                return c;
            }
        }
    }
    const QString xdg = findProgram(QStringLiteral("xdg-email"));
    if (!xdg.isEmpty())
        c.arguments = {xdg, QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment};
    // With no mail program at all the argument list is empty, which the caller must check before
    // starting anything.
    return c;
}

StartResult startDetached(const QString &program, const QStringList &args, const QString &workingDir,
                          const EnvAdditions &env) {
    if (program.isEmpty()) return {};
    const QString exe = findProgram(program);
    if (exe.isEmpty()) return {};
    return spawnDetached(exe, program, args, workingDir, env);
}

int startAndWait(const QString &program, const QStringList &args, const QString &workingDir, const EnvAdditions &env,
                 const std::function<void()> &pump, int timeoutMs) {
    if (program.isEmpty()) return -1;
    QProcess p;
    prepare(p, program, args, workingDir, env);
    // A child that asks for input gets an end of file instead of waiting for somebody to type.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    // -1 stands for not started, timed out or crashed; exit codes here run from 0 to 255, so it
    // cannot be mistaken for one.
    if (!p.waitForStarted(30000)) return -1;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning) {
        // Waits in slices of at most half a second so that pump gets its turn: a limit of 1200 ms
        // gives about 500, 500 and 200. A negative limit never expires, and 0 kills the program on
        // the first pass.
        int step = 500;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0) {
                p.kill();
                p.waitForFinished(5000);
                return -1;
            }
            step = int(std::min<qint64>(step, left));
        }
        if (p.waitForFinished(step)) break;
        if (pump) pump();
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

RunResult runAndRead(const QString &program, const QStringList &args, int timeoutMs, const QString &workingDir) {
    RunResult r;
    if (program.isEmpty()) return r;
    QProcess p;
    prepare(p, program, args, workingDir, {});
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000)) return r;
    r.started = true;
    // waitForFinished also returns false for a process that has already ended, so the state
    // decides whether this was a timeout.
    if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs) && p.state() != QProcess::NotRunning) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    // Read after a kill as well, so a timed-out program still hands over what it had written.
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    // After a timeout or a crash exitCode keeps the initial value of RunResult.
    if (!r.timedOut && p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
    return r;
}

bool startDocument(const QString &path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return false;
    const QString file = fi.absoluteFilePath();
    const QString xdg = findProgram(QStringLiteral("xdg-open"));
    // Watching needs an application object for its event loop; without one, or without xdg-open,
    // the file goes to the desktop unwatched.
    const bool asked = !xdg.isEmpty() && QCoreApplication::instance() ? openWatched(xdg, file)
                                                                      : openWithDesktop(QUrl::fromLocalFile(file));
    // Covers only failures known right away; openWatched reports the later ones, so one failure
    // gives one notice. A missing file returned false above without any.
    if (!asked) tellNotOpened(file);
    return asked;
}

void setDocumentNotOpenedNotice(DocumentNotOpenedNotice notice) { documentNotOpenedNotice() = std::move(notice); }

bool startDocumentAndWait(const QString &path, const std::function<void()> &pump) {
    const QFileInfo fi(path);
    if (!fi.exists()) return false;
    // The key is what follows the last dot, so "a.tar.gz" looks for "gz".
    const QString configured = setting(QStringLiteral("Documentos"), fi.suffix());
    const QStringList cmd = commandFromSetting(configured, {{u'f', fi.absoluteFilePath()}}, u'f');
    // Without a setting for this kind of file the call does not wait: it returns once the desktop
    // has been asked.
    if (cmd.isEmpty()) return startDocument(fi.absoluteFilePath());
    // True when the program ran to its end, even with an error code of its own.
    return startAndWait(cmd.first(), cmd.mid(1), fi.absolutePath(), {}, pump) != -1;
}

QStringList browserCommand(const QUrl &url, const QString &browserKind) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // An empty list means that this kind of browser has no setting, and openUrlInBrowser then
    // turns to the desktop.
    return commandFromSetting(setting(QStringLiteral("Navegadores"), browserKind), {{u'u', target}}, u'u');
}

bool openUrlInBrowser(const QUrl &url, const QString &browserKind) {
    if (!url.isValid() || url.isEmpty()) return false;
    const QStringList cmd = browserCommand(url, browserKind);
    if (cmd.isEmpty()) return openWithDesktop(url);
    return startDetached(cmd.first(), cmd.mid(1), installFolder()).started;
}

QStringList pdfViewerCommand(const QString &pdfPath, const QString &destination) {
    const QString file = resolvedPdf(pdfPath);
    const QString configured = setting(QStringLiteral("VisorPDF"), QStringLiteral("Programa"));
    if (!configured.trimmed().isEmpty())
        return commandFromSetting(configured, {{u'f', file}, {u'd', destination}}, u'f');
    // Viewers that open a file at a named destination, each in its own way.
    QStringList cmd;
    // The first viewer found wins, in the order evince, okular, xpdf; with none of them the list
    // stays empty.
    if (const QString evince = findProgram(QStringLiteral("evince")); !evince.isEmpty()) {
        cmd << evince;
        if (!destination.isEmpty()) cmd << QStringLiteral("--named-dest=") + destination;
        cmd << file;
    } else if (const QString okular = findProgram(QStringLiteral("okular")); !okular.isEmpty()) {
        // Okular takes the destination as a fragment of the name, such as /m/a.pdf#cap2.
        cmd << okular << (destination.isEmpty() ? file : file + u'#' + destination);
    } else if (const QString xpdf = findProgram(QStringLiteral("xpdf")); !xpdf.isEmpty()) {
        cmd << xpdf << file;
        if (!destination.isEmpty()) cmd << u'+' + destination;
    }
    return cmd;
}

bool openPdfAtDestination(const QString &pdfPath, const QString &destination) {
    const QString file = resolvedPdf(pdfPath);
    if (!QFileInfo(file).isFile()) return false;
    const QStringList cmd = pdfViewerCommand(file, destination);
    // The desktop's default program gets only the file, so the destination is lost on this path.
    if (cmd.isEmpty()) return startDocument(file);
    return startDetached(cmd.first(), cmd.mid(1), installFolder()).started;
}

QList<ProcessEntry> runningProcesses() {
    QList<ProcessEntry> list;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Only entries of /proc with a numeric name are processes.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        ProcessEntry e;
        e.pid = pid;
        // Empty for kernel threads, for processes we may not inspect and for one that has just
        // ended; the command line is tried then.
        QString exe = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe")));
        // Linux adds this ten-character mark when the file was removed or replaced while running;
        // without it the plain name matches again.
        if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
        e.executable = exe;
        if (!exe.isEmpty()) {
            e.name = QFileInfo(exe).fileName();
        } else {
            QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly)) {
                // Arguments are separated by zero bytes and the first is the program's name. A
                // kernel thread has an empty command line, so it ends up nameless and is left out.
                const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
                e.name = QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
            }
        }
        if (!e.name.isEmpty()) list << e;
    }
    return list;
}

TerminateResult terminateProcesses(const QString &fileName) {
    TerminateResult r;
    const QString target = fileName.trimmed();
    if (target.isEmpty()) return r;
    QStringList names{target};
    // "Visor.exe" also matches a process called "Visor", the usual form of the name here.
    if (target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) names << target.chopped(4);
    const qint64 self = qint64(::getpid());
    for (const ProcessEntry &e : runningProcesses()) {
        bool match = false;
        for (const QString &n : names) match = match || sameText(e.name, n) || sameText(e.executable, n);
        if (!match) continue;
        // Our own process is only flagged, neither counted nor signalled, so the caller decides
        // about itself.
        if (e.pid == self) {
            r.selfMatched = true;
            continue;
        }
        ++r.matched;
        // SIGTERM is a request, so ended counts signals accepted by the system, not processes
        // already gone. It stays below matched when a signal is refused, as for another user's
        // process.
        if (::kill(pid_t(e.pid), SIGTERM) == 0) ++r.ended;
    }
    return r;
}

void trimMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace sys
