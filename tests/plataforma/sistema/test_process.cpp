/*
 * Starts real child processes through the sys functions and checks what reached them: arguments,
 * working folder, environment and open descriptors. The child is mostly one helper program whose
 * first argument picks its behaviour. It reports through its exit code, its output or a file that
 * the test reads back as NUL-separated text. Requests to the desktop services end in a slot that
 * records the address. ProcessTest prepares that slot and a private TARVO_HOME, and PdfTest adds a
 * PATH holding nothing but the viewers a test puts there. Detached programs are not waited for by
 * the call, so those tests poll for the file before reading it.
 */
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// The first argument is a mode word. As the tests below use it, "args" echoes the remaining
// arguments, "file" writes them to the file named next, "fds" lists open descriptors, and "exit"
// and "sleep" take a number.
const QString kHelper = QStringLiteral(TARVO_AYUDANTE);

// Arguments that a command interpreter would change or act on.
const QStringList kAwkwardArgs = {
    QStringLiteral("con espacios"),
    QStringLiteral("comillas \"dobles\" y 'simples'"),
    QStringLiteral("$HOME"),
    QStringLiteral("`id` $(id)"),
    QStringLiteral("; rm -rf /tmp/nada"),
    QStringLiteral("*"),
    QString(),
    QString::fromUtf8("año €"),
    QStringLiteral("a\\b\\"),
    QStringLiteral("--opcion"),
    QStringLiteral("| && > x"),
    QStringLiteral("dos\nlineas"),
};

// NUL cannot occur inside a program argument, so it separates even arguments that hold line
// breaks. A terminated list "a\0b\0" splits into "a", "b" and an empty tail, which is dropped. At
// most one tail goes, so an empty last argument survives: "a\0\0" gives "a" and "". Text without a
// final NUL works too, and empty text gives an empty list.
QStringList splitNul(const QString &text) {
    QStringList parts = text.split(QChar(0));
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

QStringList readArgsFile(const QString &path) {
    QFile f(path);
    // The marker entry makes a missing file differ from a file with no arguments in it, and it
    // shows up in the message of the failed comparison.
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<sin fichero>")};
    return splitNul(QString::fromUtf8(f.readAll()));
}

// Looks every 20 ms and gives up after ms. It tests existence, not completeness, so a program
// whose file is read straight afterwards has to make it appear already filled.
bool waitForFile(const QString &path, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path)) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

QString quoted(const QString &s) { return u'"' + s + u'"'; }

// Records what the desktop services are asked to open instead of opening it.
class Catcher : public QObject {
    Q_OBJECT
public:
    // In order of arrival. Tests also use the size: an empty list proves that the desktop services
    // were not asked.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, "open", so it must stay a slot that takes one QUrl;
    // renaming it means changing the string in SetUp too.
    void open(const QUrl &url) { urls << url; }
};

// TARVO_HOME (with its Tarvo.ini) in a temporary folder, desktop services caught.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldHome_ = qgetenv("TARVO_HOME");
        qputenv("TARVO_HOME", home_.path().toLocal8Bit());
        // URL handlers are registered per scheme for the whole process. "file" covers documents
        // and local pages, the other two web addresses; a scheme left out here would really open a
        // program on the desktop.
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher_, "open");
    }
    void TearDown() override {
        // The handler table keeps a pointer to catcher_, which dies with the fixture, so the
        // handlers have to go before that.
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        qputenv("TARVO_HOME", oldHome_);
    }
    // Must run after SetUp, since installFile depends on TARVO_HOME. A failed ASSERT_TRUE here
    // leaves this helper but not the calling test, although the test is still marked as failed.
    void setting(const QString &section, const QString &key, const QString &value) {
        sys::IniFile ini(sys::installFile(QStringLiteral("Tarvo.ini")));
        ASSERT_TRUE(ini.writeString(section, key, value));
    }
    QString out(const QString &name = QStringLiteral("salida.bin")) const { return home_.filePath(name); }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty folder and
    // an empty Catcher.
    QTemporaryDir home_;
    QByteArray oldHome_;
    Catcher catcher_;
};

// ---------------------------------------------------------------- running programs

TEST(RunAndRead, ArgumentsReachTheChildIntact) {
    // The mode word is consumed by the helper and is not echoed, which is why the output is
    // compared with kAwkwardArgs and not with args.
    QStringList args{QStringLiteral("args")};
    args << kAwkwardArgs;
    const sys::RunResult r = sys::runAndRead(kHelper, args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(splitNul(r.output), kAwkwardArgs);
}

TEST(RunAndRead, ExitCodeOutputAndErrorsApart) {
    EXPECT_EQ(sys::runAndRead(kHelper, {"exit", "7"}).exitCode, 7);
    // This mode writes "out" to standard output and its argument to standard error, so a call that
    // merged the two streams would fail one of the next two checks.
    const sys::RunResult r = sys::runAndRead(kHelper, {"stderr", "fallo"});
    EXPECT_EQ(r.output, "out");
    EXPECT_EQ(r.errors, "fallo");
    EXPECT_EQ(sys::runAndRead(kHelper, {"utf8"}).output, QString::fromUtf8("año €"));
}

TEST(RunAndRead, WorkingFolder) {
    // QTemporaryDir replaces the XXXXXX with random characters. The blanks in the name show that
    // the folder is passed on whole, not split into words.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/carpeta con blancos XXXXXX"));
    const sys::RunResult r = sys::runAndRead(kHelper, {"cwd"}, 30000, dir.path());
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, while the child can report the resolved path.
    EXPECT_EQ(QDir(r.output).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST(RunAndRead, AProgramThatDoesNotStart) {
    const sys::RunResult r = sys::runAndRead(QStringLiteral("/no/existe/programa"), {});
    EXPECT_FALSE(r.started);
    // The same -1 also stands for a time-out, so callers need started and timedOut to tell the two
    // cases apart.
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(r.output.isEmpty());
}

TEST(RunAndRead, TimeOutKillsTheChild) {
    QElapsedTimer t;
    t.start();
    // The child would sleep 20000 ms and the limit is 300 ms. The bound of 10000 ms below lies
    // between them, leaving room for a slow machine while still failing if the call sat out the
    // child's whole sleep.
    const sys::RunResult r = sys::runAndRead(kHelper, {"sleep", "20000"}, 300);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST(StartAndWait, ReturnsTheExitCodeWithEnvironmentAndFolder) {
    EXPECT_EQ(sys::startAndWait(kHelper, {"exit", "3"}), 3);
    EXPECT_EQ(sys::startAndWait(kHelper, {"exit", "0"}), 0);
    // The "env" mode ends with 0 when the variable has the given value and with 1 when it has not.
    // The run after this one omits the extra variable and gets 1, so the addition reached that one
    // child and did not stay in our own environment.
    EXPECT_EQ(sys::startAndWait(kHelper, {"env", "TARVO_PRUEBA_VAR", "sí"}, {}, {{"TARVO_PRUEBA_VAR", "sí"}}), 0);
    EXPECT_EQ(sys::startAndWait(kHelper, {"env", "TARVO_PRUEBA_VAR", "sí"}), 1);
    QTemporaryDir dir;
    // The helper gets a relative name, so the file turns up in dir only if the child's working
    // folder was really changed.
    EXPECT_EQ(sys::startAndWait(kHelper, {"file", "en_la_carpeta.bin", "x"}, dir.path()), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("en_la_carpeta.bin")));
    EXPECT_EQ(sys::startAndWait(QStringLiteral("/no/existe/programa"), {}), -1);
}

TEST(StartAndWait, PumpsWhileItWaits) {
    int pumped = 0;
    QElapsedTimer t;
    t.start();
    // The callback has to run repeatedly during the wait: at least twice in 1300 ms. The elapsed
    // check accepts 1200 ms, which leaves 100 ms for timer inaccuracy.
    EXPECT_EQ(sys::startAndWait(kHelper, {"sleep", "1300"}, {}, {}, [&] { ++pumped; }), 0);
    EXPECT_GE(t.elapsed(), 1200);
    EXPECT_GE(pumped, 2);
}

TEST(StartAndWait, TimeOutKillsTheChild) {
    QElapsedTimer t;
    t.start();
    // The three empty arguments are folder, extra environment and callback, so this also covers
    // waiting with no callback set. The result of a time-out is -1, the same as for a program that
    // did not start.
    EXPECT_EQ(sys::startAndWait(kHelper, {"sleep", "20000"}, {}, {}, {}, 300), -1);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(ProcessTest, StartDetachedPassesArgumentsFolderAndEnvironment) {
    QStringList args{QStringLiteral("file"), out()};
    args << kAwkwardArgs;
    const sys::StartResult r = sys::startDetached(kHelper, args, home_.path(), {{"X", "1"}});
    ASSERT_TRUE(r.started);
    EXPECT_GT(r.pid, 0);
    // startDetached returns while the child is still running, so reading the file without this
    // wait would be a race.
    ASSERT_TRUE(waitForFile(out()));
    EXPECT_EQ(readArgsFile(out()), kAwkwardArgs);

    // A relative output name lands in the working folder that was handed over.
    ASSERT_TRUE(sys::startDetached(kHelper, {"file", "relativo.bin", "x"}, home_.path()).started);
    EXPECT_TRUE(waitForFile(home_.filePath("relativo.bin")));

    EXPECT_FALSE(sys::startDetached(QStringLiteral("/no/existe/programa"), {}).started);
}

// ---------------------------------------------------------------- documents

// PATH holds only the programs of one folder while it lives.
class PrivatePath {
public:
    // Declared as a local object so that the destructor puts PATH back even when an ASSERT leaves
    // the test early. Programs started by their full path, such as kHelper, are not affected.
    explicit PrivatePath(const QString &folder) : old_(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~PrivatePath() { qputenv("PATH", old_); }

private:
    QByteArray old_;
};

// A stand-in xdg-open in `folder` that writes its argument to `out` and ends with `status`.
void standInXdgOpen(const QString &folder, const QString &out, int status) {
    QFile f(QDir(folder).filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The argument goes to a .tmp file that is then renamed, so waitForFile cannot see a
    // half-written file. mv is called by its full path because PATH holds just the private folder.
    // The first arg() fills every %1 and the second fills %2. printf adds no NUL, which splitNul
    // reads as a single entry.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp'\n/bin/mv '%1.tmp' '%1'\nexit %2\n")
                .arg(out)
                .arg(status)
                .toLocal8Bit());
    // Flushes the script to disk and releases it; Linux refuses to execute a file that is still
    // open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Until every watched xdg-open has ended and its end has been seen.
bool watchersGone(int ms = 30000) {
    QElapsedTimer t;
    t.start();
    // A watched xdg-open is a QProcess whose parent is the application object, so the wait ends
    // when no such direct child is left. With none there to begin with it returns true at once.
    while (!QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents called outside a running event loop does not carry out deleteLater, so the
        // deferred deletions are sent by hand. Without this a finished QProcess would stay in the
        // list until the time-out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

TEST_F(ProcessTest, StartDocumentAsksTheDesktop) {
    // Without xdg-open: the desktop services.
    const PrivatePath path(home_.path());
    const QString doc = home_.filePath("Incidencias con blancos.txt");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(doc).open(QIODevice::WriteOnly);
    EXPECT_TRUE(sys::startDocument(doc));
    ASSERT_EQ(catcher_.urls.size(), 1);
    EXPECT_EQ(catcher_.urls[0].toLocalFile(), QFileInfo(doc).absoluteFilePath());
    // A file that does not exist is refused before the desktop is asked, so the count below stays
    // at 1.
    EXPECT_FALSE(sys::startDocument(home_.filePath("no existe.txt")));
    EXPECT_EQ(catcher_.urls.size(), 1);
}

// xdg-open gets the file's full path; when it ends without success (no program
// for the file's kind, a failed action) the notice names that path, and when
// it opens the file nothing is said.
TEST_F(ProcessTest, ADocumentTheDesktopCannotOpenIsToldWithItsFullPath) {
    const QString bin = home_.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const PrivatePath path(bin);
    const QString doc = home_.filePath("Incidencias_Facturación_Albaranes_Venta.txt");
    QFile(doc).open(QIODevice::WriteOnly);
    QStringList told;
    // The lambda keeps a reference to the local list told, so the notice has to be cleared before
    // the test returns.
    sys::setDocumentNotOpenedNotice([&told](const QString &p) { told << p; });
    const struct {
        int status;
        bool notice;
    } cases[] = {{0, false}, {3, true}, {4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        told.clear();
        // Each status writes to its own file, xdg0.txt, xdg3.txt and xdg4.txt. With a shared name
        // waitForFile would be satisfied by the file of the previous case.
        const QString asked = out(QStringLiteral("xdg%1.txt").arg(c.status));
        standInXdgOpen(bin, asked, c.status);
        // Asked by a relative path: the notice and xdg-open get the full one.
        const QString relative = QDir::current().relativeFilePath(doc);
        ASSERT_TRUE(sys::startDocument(relative));
        ASSERT_TRUE(waitForFile(asked));
        // The notice depends on how xdg-open ended, which is learnt while events are processed.
        // Checking told before this point could miss a notice still to come.
        ASSERT_TRUE(watchersGone());
        EXPECT_EQ(readArgsFile(asked), QStringList{QFileInfo(doc).absoluteFilePath()});
        EXPECT_EQ(told, c.notice ? QStringList{QFileInfo(doc).absoluteFilePath()} : QStringList());
    }
    // Once xdg-open is found, the desktop services are not used as a second attempt, not even
    // after status 3 or 4.
    EXPECT_TRUE(catcher_.urls.isEmpty());
    sys::setDocumentNotOpenedNotice(nullptr);
}

TEST_F(ProcessTest, StartDocumentAndWaitUsesTheProgramSetForTheExtension) {
    // Without xdg-open: a file without a setting goes to the desktop services.
    const PrivatePath path(home_.path());
    // The key is the file extension and the value a command line. The helper receives "file", the
    // output path, "--hoja" and the document, and writes the last two. %f becomes one argument
    // holding the full path, although the document's name has a blank and single quotes.
    setting("Documentos", "xlsx", quoted(kHelper) + " file " + quoted(out()) + " --hoja %f");
    const QString doc = home_.filePath("Exportación 'uno'.xlsx");
    QFile(doc).open(QIODevice::WriteOnly);
    ASSERT_TRUE(sys::startDocumentAndWait(doc));
    // Waited for: the program has written its file by the time the call returns.
    EXPECT_EQ(readArgsFile(out()), QStringList({"--hoja", QFileInfo(doc).absoluteFilePath()}));
    EXPECT_TRUE(catcher_.urls.isEmpty());

    const QString other = home_.filePath("otro.ods");
    QFile(other).open(QIODevice::WriteOnly);
    EXPECT_TRUE(sys::startDocumentAndWait(other));  // no setting: the desktop opens it
    EXPECT_EQ(catcher_.urls.size(), 1);
}

// ---------------------------------------------------------------- browsers

TEST_F(ProcessTest, BrowserKindsMapToTheirSettings) {
    setting("Navegadores", "NetScape", quoted(kHelper) + " file " + quoted(out()) + " --url=%u --fin");
    // This command has no %u, so the address is expected as an added last argument.
    setting("Navegadores", "IExplore", quoted(kHelper) + " file " + quoted(out("ie.bin")));
    const QString page = home_.filePath("Ayuda/Ayuda Tarvo/mantenimientodecontratos.htm");
    const QUrl url = QUrl::fromLocalFile(page);

    ASSERT_TRUE(sys::openUrlInBrowser(url, "NetScape"));
    ASSERT_TRUE(waitForFile(out()));
    // For a local page %u becomes the plain file path, not a file: address, and it may be part of
    // a longer word such as --url=%u.
    EXPECT_EQ(readArgsFile(out()), QStringList({"--url=" + page, "--fin"}));

    // The kind is matched without regard to case. The blank is sent encoded as %20, while ? and &
    // arrive as they are, since no command interpreter reads them.
    ASSERT_TRUE(sys::openUrlInBrowser(QUrl("https://example.org/a b?x=1&y=2"), "iexplore"));
    ASSERT_TRUE(waitForFile(out("ie.bin")));
    EXPECT_EQ(readArgsFile(out("ie.bin")), QStringList({"https://example.org/a%20b?x=1&y=2"}));
    EXPECT_TRUE(catcher_.urls.isEmpty());
}

TEST_F(ProcessTest, WithoutABrowserSettingTheDesktopOpensTheAddress) {
    setting("Navegadores", "IExplore", "");
    const QUrl url = QUrl::fromLocalFile(home_.filePath("Ayuda/Ayuda Tarvo/default.htm"));
    // An empty list is how browserCommand says that no program is set; openUrlInBrowser then hands
    // the address to the desktop. Neither kind has a usable command here, which accounts for the
    // two recorded addresses.
    EXPECT_TRUE(sys::browserCommand(url, "IExplore").isEmpty());
    EXPECT_TRUE(sys::openUrlInBrowser(url, "IExplore"));
    EXPECT_TRUE(sys::openUrlInBrowser(url, "NetScape"));
    ASSERT_EQ(catcher_.urls.size(), 2);
    EXPECT_EQ(catcher_.urls[0], url);
}

TEST_F(ProcessTest, MarkersInsideTheAddressAreNotExpandedAgain) {
    setting("Navegadores", "NetScape", "navegador --a=%% --b=%u");
    // browserCommand builds the list and starts nothing, so "navegador" need not exist. "--a=%%"
    // becomes "--a=%", and "--b=%u" takes in the address with its own "%25u" untouched, because
    // inserted text is not expanded a second time.
    const QStringList cmd = sys::browserCommand(QUrl("http://h/%25u"), "NetScape");
    EXPECT_EQ(cmd, QStringList({"navegador", "--a=%", "--b=http://h/%25u"}));
}

// ---------------------------------------------------------------- PDF manual

class PdfTest : public ProcessTest {
protected:
    void SetUp() override {
        // The base class goes first because it prepares the home folder and the desktop handlers;
        // TearDown undoes the steps in the reverse order.
        ProcessTest::SetUp();
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", bin_.path().toLocal8Bit());  // only our stand-in viewers are found
        qputenv("AYUDANTE_SALIDA", out().toLocal8Bit());
        QDir(home_.path()).mkpath("Manuales");
        manual_ = home_.filePath("Manuales/M24 Tarvo 'contratos'.pdf");
        QFile(manual_).open(QIODevice::WriteOnly);
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        qunsetenv("AYUDANTE_SALIDA");
        ProcessTest::TearDown();
    }
    // A copy of the helper under the viewer's name, so that the search through PATH finds it and
    // its arguments can be read back from out().
    void viewer(const QString &name) { ASSERT_TRUE(QFile::copy(kHelper, bin_.filePath(name))); }

    QTemporaryDir bin_;
    QByteArray oldPath_;
    QString manual_;
};

TEST_F(PdfTest, AConfiguredViewerGetsFileAndDestination) {
    setting("VisorPDF", "Programa", quoted(kHelper) + " file " + quoted(out()) + " -d %d -f %f");
    // The name is relative to the install folder and uses a backslash; the viewer has to receive
    // the full path with the local separator. The order of -d and -f is that of the setting.
    ASSERT_TRUE(sys::openPdfAtDestination("Manuales\\M24 Tarvo 'contratos'.pdf", "MantenimientoContratos"));
    ASSERT_TRUE(waitForFile(out()));
    EXPECT_EQ(readArgsFile(out()), QStringList({"-d", "MantenimientoContratos", "-f", manual_}));
}

// Viewers are added from the least to the most preferred, and each new one must win over those
// already there: okular before xpdf, evince before both. Each has its own way of naming the
// destination: "+name" after the file, "#name" joined to the file, or an option before the file.
// With an empty destination that part is left out altogether.
TEST_F(PdfTest, KnownViewersAreFoundInOrder) {
    EXPECT_TRUE(sys::pdfViewerCommand(manual_, "BorrarContratos").isEmpty());
    viewer("xpdf");
    EXPECT_EQ(sys::pdfViewerCommand(manual_, "BorrarContratos"),
              QStringList({bin_.filePath("xpdf"), manual_, "+BorrarContratos"}));
    viewer("okular");
    EXPECT_EQ(sys::pdfViewerCommand(manual_, "BorrarContratos"),
              QStringList({bin_.filePath("okular"), manual_ + "#BorrarContratos"}));
    viewer("evince");
    EXPECT_EQ(sys::pdfViewerCommand(manual_, "BorrarContratos"),
              QStringList({bin_.filePath("evince"), "--named-dest=BorrarContratos", manual_}));
    EXPECT_EQ(sys::pdfViewerCommand(manual_, ""), QStringList({bin_.filePath("evince"), manual_}));
}

TEST_F(PdfTest, AFoundViewerIsStarted) {
    viewer("evince");
    ASSERT_TRUE(sys::openPdfAtDestination(manual_, "FacturacionGlobal"));
    ASSERT_TRUE(waitForFile(out()));
    EXPECT_EQ(readArgsFile(out()), QStringList({"--named-dest=FacturacionGlobal", manual_}));
}

TEST_F(PdfTest, NoViewerFallsBackToTheDesktop) {
    ASSERT_TRUE(sys::openPdfAtDestination(manual_, "FacturacionGlobal"));
    ASSERT_EQ(catcher_.urls.size(), 1);
    EXPECT_EQ(catcher_.urls[0].toLocalFile(), manual_);
}

TEST_F(PdfTest, AMissingManualStartsNothing) {
    viewer("evince");
    EXPECT_FALSE(sys::openPdfAtDestination("Manuales\\no existe.pdf", "FacturacionGlobal"));
    // Nothing signals that a program was not started, so a viewer started by mistake gets 200 ms
    // to write its file before its absence is checked.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(out()));
    EXPECT_TRUE(catcher_.urls.isEmpty());
}

// ---------------------------------------------------------------- ending processes

bool alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

// Compares the whole name, case included, against a fresh list of processes on each call.
bool listed(const QString &name) {
    for (const sys::ProcessEntry &e : sys::runningProcesses())
        if (e.name == name) return true;
    return false;
}

TEST(TerminateProcesses, EndsEveryProcessOfThatProgram) {
    QTemporaryDir dir;
    // The random part keeps the test from ending unrelated processes. The name has 9 + 8 = 17
    // characters, more than the 15 that Linux keeps as a process's short name, so it is found only
    // if the full program name is reported.
    const QString name = QStringLiteral("ayudante_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(kHelper, program));
    const sys::StartResult a = sys::startDetached(program, {"sleep", "30000"});
    const sys::StartResult b = sys::startDetached(program, {"sleep", "30000"});
    ASSERT_TRUE(a.started && b.started);
    QElapsedTimer t;
    t.start();
    while (!listed(name) && t.elapsed() < 5000) QThread::msleep(20);
    ASSERT_TRUE(listed(name));

    // The running program is in lower case and has no extension, so this match has to ignore both
    // the case and the ".EXE" ending.
    const sys::TerminateResult r = sys::terminateProcesses(name.toUpper() + ".EXE");
    EXPECT_EQ(r.matched, 2);
    EXPECT_EQ(r.ended, 2);
    EXPECT_FALSE(r.selfMatched);
    // An ended process keeps its pid until its parent or the system collects it, and kill with
    // signal 0 succeeds until then, so the check polls for up to 5 seconds.
    t.restart();
    while ((alive(a.pid) || alive(b.pid)) && t.elapsed() < 5000) QThread::msleep(20);
    EXPECT_FALSE(alive(a.pid));
    EXPECT_FALSE(alive(b.pid));
}

TEST(TerminateProcesses, NothingMatches) {
    const sys::TerminateResult r = sys::terminateProcesses("no_hay_tal_programa_8d3f.exe");
    EXPECT_EQ(r.matched, 0);
    EXPECT_EQ(r.ended, 0);
    EXPECT_FALSE(r.selfMatched);
}

// ---------------------------------------------------------------- inherited files

// Descriptors a program of ours holds the way the database engine holds its files:
// opened without the close-on-exec mark.
class OpenFiles {
public:
    explicit OpenFiles(const QString &dir) {
        const QByteArray base = QFile::encodeName(dir);
        // Without O_CLOEXEC these descriptors stay open across exec, so a started program would
        // inherit them unless the start functions prevent it.
        fds_ << ::open((base + "/base.fdb").constData(), O_CREAT | O_RDWR, 0600)
             << ::open((base + "/fb_lock").constData(), O_CREAT | O_RDWR, 0600);
        int p[2];
        if (::pipe(p) == 0) fds_ << p[0] << p[1];
    }
    ~OpenFiles() {
        for (int fd : fds_) ::close(fd);
    }
    // Two files plus the two ends of the pipe make 4. A failed pipe leaves 2 entries and a failed
    // open leaves a -1, so either one makes this false.
    bool ok() const { return fds_.size() == 4 && !fds_.contains(-1); }

private:
    QList<int> fds_;
};

// The listing is one text with a number per line. Sorting makes the comparison independent of the
// order in which the descriptors were read.
QStringList descriptorsOf(const QString &listing) {
    QStringList fds = readArgsFile(listing).value(0).split(u'\n', Qt::SkipEmptyParts);
    fds.sort();
    return fds;
}

// Every way of starting a program gives it standard input, output and error only.
TEST_F(ProcessTest, AStartedProgramInheritsNoOtherOpenFile) {
    // Has to be open before the first start and stay open until the last one; otherwise there
    // would be nothing extra to inherit and the test would prove nothing.
    const OpenFiles open(home_.path());
    ASSERT_TRUE(open.ok());
    const struct {
        const char *name;
        std::function<bool(const QString &listing)> start;
    } starts[] = {
        {"startDetached",
         [](const QString &l) {
             return sys::startDetached(kHelper, {"fds", l}).started;
         }},
        {"startAndWait",
         [](const QString &l) {
             return sys::startAndWait(kHelper, {"fds", l}) == 0;
         }},
        {"runAndRead",
         [](const QString &l) {
             return sys::runAndRead(kHelper, {"fds", l}).exitCode == 0;
         }},
    };
    for (const auto &s : starts) {
        SCOPED_TRACE(s.name);
        const QString listing = out(QString::fromLatin1(s.name) + QStringLiteral(".txt"));
        ASSERT_TRUE(s.start(listing));
        ASSERT_TRUE(waitForFile(listing));
        // An inherited file or pipe end would appear as a further number. A missing 0, 1 or 2
        // fails as well, so closing everything is not a solution.
        EXPECT_EQ(descriptorsOf(listing), (QStringList{"0", "1", "2"}));
    }
}

TEST(TerminateProcesses, OurOwnProgramIsReportedNotSignalled) {
    QTemporaryDir dir;
    // The random name belongs to this run alone. Another process with the same name would be
    // counted as a match and change the expected output.
    const QString program =
        dir.filePath(QStringLiteral("terminador_") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVO_TERMINADOR), program));
    const sys::RunResult r = sys::runAndRead(program, {});
    EXPECT_EQ(r.exitCode, 0);      // it was not ended by its own call
    EXPECT_EQ(r.output, "0 0 1");  // nothing else matched; itself did
}

}  // namespace

#include "test_process.moc"
