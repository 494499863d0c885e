// Starting programs, documents, browsers and the PDF viewer; ending processes.
//
// Programs are always started with an argument list: no command interpreter ever
// parses a line, so blanks, quotes and other characters in paths and names reach the
// child exactly as given.
//
// The programs that stand in for the browsers and the PDF viewer are settings of
// "Tarvo.ini" in the installation folder:
//   [Navegadores]
//   NetScape=firefox
//   IExplore=chromium --new-window
//   [VisorPDF]
//   Programa=evince --named-dest=%d %f
// A setting is a program followed by its arguments, split as a command line is
// (double quotes group, no interpreter involved). In the browser's arguments %u stands
// for the address (appended when absent); in the viewer's, %f for the file and %d for
// the named destination (the file appended when %f is absent). An empty or missing
// browser setting opens the address with the desktop's default application; a missing
// viewer setting looks for evince, okular and xpdf, in that order, and else opens the
// file with the desktop's default application (without the destination).
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace sys {

struct StartResult {
    bool started = false;
    qint64 pid = 0;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;  // the child was killed when the time ran out
    int exitCode = -1;      // -1 when it did not start, crashed or was killed
    QString output;         // standard output, decoded as local 8-bit text (UTF-8 here)
    QString errors;         // standard error, likewise
};

// Entries a started program gets on top of its environment (added or replaced).
using EnvAdditions = QMap<QString, QString>;

// The password TarvoModulo hands TarvoAnalitica for its connection.
inline constexpr const char *kConnectionPasswordVariable = "TARVO_CLAVE_CONEXION";

// Our secrets that travel in the environment: the host's database and
// administrator passwords (KELVO_CLAVE, KELVO_CLAVE_ADMINISTRADOR) and the
// connection password above.
QStringList secretVariables();

// The environment every program started here gets: ours without any secret, then
// `env`, where a program that needs a password of its own is given it by name.
QProcessEnvironment childEnvironment(const EnvAdditions &env = {});

// Takes the secrets out of this program's own environment, once it has read what
// it needs: what the desktop starts for us (the default application of a file)
// inherits our environment as it is.
void dropSecretsFromEnvironment();

// Every program started here gets standard input, output and error only: the other
// descriptors of this program (the databases, the engine's lock files, files being
// written) are closed in it before it runs, so that a viewer left open holds none;
// and its environment is childEnvironment's, so that it finds none of our secrets.

// Starts a program that outlives us; the result says whether it started and its pid.
StartResult startDetached(const QString &program, const QStringList &args, const QString &workingDir = {},
                          const EnvAdditions &env = {});

// Runs a program to its end and returns its exit code (-1 when it did not start or did
// not end normally). While it runs, `pump` (when given) is called every 500 ms so that
// the caller can keep its windows alive. timeoutMs < 0 waits without limit; when the
// time runs out the program is killed and -1 returned.
int startAndWait(const QString &program, const QStringList &args, const QString &workingDir = {},
                 const EnvAdditions &env = {}, const std::function<void()> &pump = {}, int timeoutMs = -1);

// Runs a program with its standard input closed and collects what it writes.
RunResult runAndRead(const QString &program, const QStringList &args, int timeoutMs = 30000,
                     const QString &workingDir = {});

// Opens a file with the desktop's default application for its kind: xdg-open when it
// is there and an application object runs (else the desktop services of the running
// GUI application). False when the file does not exist or nothing could be asked to
// open it. xdg-open is watched, not waited for (on some desktops it runs the program
// to its end): when it ends without success (no program for that kind of file) the
// notice below is given later, from the event loop; it is also given at once when
// nothing could be asked.
bool startDocument(const QString &path);

// What the user is told when a document could not be opened, with the file's full
// path, so that it can be found by hand. The programs install theirs; none by default.
using DocumentNotOpenedNotice = std::function<void(const QString &path)>;
void setDocumentNotOpenedNotice(DocumentNotOpenedNotice notice);

// Opens a file and waits: the program set for the file's extension under [Documentos]
// of Tarvo.ini (e.g. "xlsx=libreoffice --calc") is started with the file as last
// argument and waited for; without a setting the file goes to startDocument and the
// call returns at once. `pump` as for startAndWait. False when nothing could be started.
bool startDocumentAndWait(const QString &path, const std::function<void()> &pump = {});

// Opens an address in the browser that stands for browserKind ("NetScape" or
// "IExplore"; other names are looked up the same way). A local file's address is
// handed over as its path.
bool openUrlInBrowser(const QUrl &url, const QString &browserKind);

// Opens a PDF file at a named destination. False when the file does not exist (then
// nothing is started) or no program could be started.
bool openPdfAtDestination(const QString &pdfPath, const QString &destination);

// The argument list (program first) that openPdfAtDestination would start, or an empty
// list when it would fall back to the desktop's default application.
QStringList pdfViewerCommand(const QString &pdfPath, const QString &destination);
// Likewise for openUrlInBrowser.
QStringList browserCommand(const QUrl &url, const QString &browserKind);

// The mail program that sends a file, as an argument list (program first) and the
// folder it starts in. The setting [Correo] Programa of Tarvo.ini is a program with
// its arguments, %s standing for the subject and %a for the attachment (appended when
// absent); without it, the host's own mail program in hostFolder ("Kelvo_GestorEmails",
// which reads the attachment from its settings file) is started there without
// arguments when it exists; else "xdg-email --subject SUBJECT --attach FILE". Empty
// when none of them is there.
struct MailCommand {
    QStringList arguments;
    QString workingDir;
};
MailCommand mailProgramCommand(const QString &subject, const QString &attachment, const QString &hostFolder);

// A program's path when it is found on PATH (or is a path to an executable), else empty.
QString findProgram(const QString &name);

struct ProcessEntry {
    qint64 pid = 0;
    QString executable;  // full path of the program file (may be empty for others' processes)
    QString name;        // its file name
};

// The processes that are running now (as far as /proc lets us see them).
QList<ProcessEntry> runningProcesses();

struct TerminateResult {
    int matched = 0;           // processes other than ours whose program matched
    int ended = 0;             // of those, the ones asked to end successfully
    bool selfMatched = false;  // our own program matched too
};

// Asks every process whose program file name or full path equals `fileName` (without
// regard to case; a trailing ".exe" of the name is not needed to match) to end. Our
// own process is never signalled: selfMatched tells the caller, which then ends the
// program in its own orderly way after the others.
TerminateResult terminateProcesses(const QString &fileName);

// Hands memory the program no longer uses back to the system.
void trimMemory();

}  // namespace sys
