/*
 * Drives the process's single dialog service through its ways of answering: a queue of scripted
 * answers, a presenter, or closing at once when there is neither script nor screen. Requests go in
 * through show(); the result returns to the caller and leaves an entry in the record and, if a log
 * file is set, one line there. This state outlives a single test, so the fixture clears script,
 * log and record around each one, and tests that set a presenter put the default back.
 */
#include "plataforma/ui/dialogservice.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using ui::Answer;
using ui::DialogKind;
using ui::DialogRequest;
using ui::DialogService;
using ui::ScriptedAnswer;

namespace {

// The other fields (initialText, secret, details, present) keep the defaults of DialogRequest; a
// test that needs one sets it on the returned copy.
DialogRequest request(DialogKind kind, const QString &title, const QString &text,
                      QList<Answer> buttons = {Answer::OK, Answer::Cancel}) {
    DialogRequest r;
    r.kind = kind;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    return r;
}

// The final line break is cut before splitting, or it would add an empty last entry. A file that
// cannot be opened gives an empty list, which the callers' size checks catch.
QStringList readLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString all = QString::fromUtf8(f.readAll());
    if (all.endsWith(QLatin1Char('\n'))) all.chop(1);
    return all.split(QLatin1Char('\n'));
}

// A failed ASSERT leaves this helper but not the test that called it; the macro also needs a
// function returning void.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Each test starts and ends without script, log, record or environment variables, as the service
// is shared. The presenter is not reset here: a test that sets one calls resetPresenter() itself.
class DialogServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qunsetenv("TARVO_DIALOG_SCRIPT");
        qunsetenv("TARVO_DIALOG_LOG");
        svc().clearScript();
        svc().setLogFile({});
        svc().clearRecord();
        svc().setInteractiveWithoutScreen(false);
    }
    void TearDown() override {
        qunsetenv("TARVO_DIALOG_SCRIPT");
        qunsetenv("TARVO_DIALOG_LOG");
        svc().clearScript();
        svc().setLogFile({});
        svc().clearRecord();
        svc().setInteractiveWithoutScreen(false);
    }
    static DialogService &svc() { return DialogService::instance(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(DialogServiceTest, ScriptedAnswersAreTakenInOrderAndRecorded) {
    // A bare Answer converts to a ScriptedAnswer; typed() carries a text and answers OK, as the
    // third dialog shows.
    svc().setScript({Answer::Cancel, Answer::OK, ScriptedAnswer::typed(QStringLiteral("lista de junio"))});
    EXPECT_EQ(svc().show(request(DialogKind::Confirmation, "Uno", "¿Seguir?")).answer, Answer::Cancel);
    EXPECT_EQ(svc().show(request(DialogKind::Message, "Dos", "Hecho", {Answer::OK})).answer, Answer::OK);
    const auto typed = svc().show(request(DialogKind::TextRequest, "Tres", "Nombre"));
    EXPECT_EQ(typed.answer, Answer::OK);
    EXPECT_EQ(typed.text, "lista de junio");
    // Nothing left: the dialog is closed, as with the close box.
    const auto closed = svc().show(request(DialogKind::TextRequest, "Cuatro", "Nombre"));
    EXPECT_EQ(closed.answer, Answer::Close);
    EXPECT_TRUE(closed.text.isEmpty());

    ASSERT_EQ(svc().record().size(), 4);
    EXPECT_EQ(svc().record()[0].title, "Uno");
    EXPECT_EQ(svc().record()[0].kind, DialogKind::Confirmation);
    EXPECT_EQ(svc().record()[2].result.text, "lista de junio");
    EXPECT_EQ(svc().record()[3].result.answer, Answer::Close);
    EXPECT_EQ(svc().pendingAnswers(), 0);
}

// An offered answer is taken as it is. Otherwise Yes and OK stand in for each other, and No falls
// back to Cancel. Cancel works even with a lone OK button, while an answer without a match, such
// as Retry on that same box, gives Close.
TEST_F(DialogServiceTest, AnswerNotOfferedTakesItsSynonymOrCloses) {
    struct Case {
        QList<Answer> buttons;
        Answer scripted;
        Answer expected;
    };
    const QList<Case> cases{
        {{Answer::OK, Answer::Cancel}, Answer::Yes, Answer::OK},
        {{Answer::OK, Answer::Cancel}, Answer::No, Answer::Cancel},
        {{Answer::Yes, Answer::No}, Answer::OK, Answer::Yes},
        {{Answer::Yes, Answer::No}, Answer::No, Answer::No},
        {{Answer::OK}, Answer::Cancel, Answer::Cancel},  // Escape
        {{Answer::OK}, Answer::Retry, Answer::Close},
        {{Answer::Retry, Answer::Abort}, Answer::Retry, Answer::Retry},
        {{}, Answer::OK, Answer::Close},
    };
    for (const Case &c : cases) {
        svc().setScript({c.scripted});
        EXPECT_EQ(svc().show(request(DialogKind::Message, "t", "x", c.buttons)).answer, c.expected)
            << qPrintable(DialogService::answerName(c.scripted));
    }
}

TEST_F(DialogServiceTest, ScriptFileAndLogFileFromTheEnvironment) {
    const QString script = file("respuestas.txt");
    const QString log = file("dialogos.log");
    // Mixes CRLF and LF endings, a lower-case answer and a blank line. The blank one is skipped,
    // so six lines give five pending answers, and what follows text: is kept whole, tab included.
    writeFile(script, "OK\r\nCancel\nyes\n\ntext:Clave de prueba\ttab\nRetry\n");
    qputenv("TARVO_DIALOG_SCRIPT", script.toUtf8());
    qputenv("TARVO_DIALOG_LOG", log.toUtf8());
    svc().reloadEnvironment();
    ASSERT_TRUE(svc().isScripted());
    EXPECT_EQ(svc().pendingAnswers(), 5);

    EXPECT_EQ(svc()
                  .show(request(DialogKind::Notice, "Aviso", "Primera línea\r\nsegunda\rtercera\ncuarta", {Answer::OK}))
                  .answer,
              Answer::OK);
    EXPECT_EQ(svc().show(request(DialogKind::Confirmation, "Borrar", "¿Seguro?")).answer, Answer::Cancel);
    EXPECT_EQ(svc().show(request(DialogKind::Confirmation, "Seguir", "¿Sí?", {Answer::Yes, Answer::No})).answer,
              Answer::Yes);
    const auto t = svc().show(request(DialogKind::TextRequest, "Guardar", "Descripción"));
    EXPECT_EQ(t.text, "Clave de prueba\ttab");
    DialogRequest err = request(DialogKind::Error, "Aviso", "Error General", {Answer::Retry, Answer::Cancel});
    // The details go to the log in the same column as the text, behind it and joined by an escaped
    // break.
    err.details = QStringLiteral("detalle 1\r\ndetalle 2");
    EXPECT_EQ(svc().show(err).answer, Answer::Retry);
    EXPECT_EQ(svc().show(request(DialogKind::Message, "Fin", "sin respuesta", {Answer::OK})).answer, Answer::Close);

    const QStringList lines = readLines(log);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "notice\tAviso\tPrimera línea\\nsegunda\\ntercera\\ncuarta\tOK");
    EXPECT_EQ(lines[1], "confirmation\tBorrar\t¿Seguro?\tCancel");
    EXPECT_EQ(lines[2], "confirmation\tSeguir\t¿Sí?\tYes");
    EXPECT_EQ(lines[3], "text\tGuardar\tDescripción\ttext:Clave de prueba\\ttab");
    EXPECT_EQ(lines[4], "error\tAviso\tError General\\ndetalle 1\\ndetalle 2\tRetry");
    EXPECT_EQ(lines[5], "message\tFin\tsin respuesta\tClose");
    // Four columns need exactly three real tabs. The tab typed in the fourth dialog was written as
    // an escape, so it does not split its line.
    for (const QString &l : lines) EXPECT_EQ(l.count(QLatin1Char('\t')), 3) << qPrintable(l);
}

// A script that cannot be read counts as one with no answers left, not as the absence of a script,
// so the dialog closes instead of going to a presenter.
TEST_F(DialogServiceTest, MissingScriptFileClosesEveryDialog) {
    qputenv("TARVO_DIALOG_SCRIPT", file("no-existe.txt").toUtf8());
    svc().reloadEnvironment();
    EXPECT_TRUE(svc().isScripted());
    EXPECT_EQ(svc().show(request(DialogKind::Confirmation, "t", "x")).answer, Answer::Close);
}

TEST_F(DialogServiceTest, SecretTextIsNeverLoggedNorRecorded) {
    const QString log = file("secreto.log");
    svc().setLogFile(log);
    svc().setScript({ScriptedAnswer::typed(QStringLiteral("masterkey"))});
    DialogRequest r =
        request(DialogKind::TextRequest, "Necesaria Clave de Administrador", "Introducir clave Usuario SYSDBA:");
    // Keeps the typed and the initial text out of record and log: the last column says just OK,
    // where an ordinary request has text: and the words typed.
    r.secret = true;
    r.initialText = QStringLiteral("inicial-secreta");
    const auto res = svc().show(r);
    EXPECT_EQ(res.text, "masterkey");  // the caller gets it
    ASSERT_EQ(svc().record().size(), 1);
    EXPECT_TRUE(svc().record()[0].result.text.isEmpty());
    const QStringList lines = readLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "text\tNecesaria Clave de Administrador\tIntroducir clave Usuario SYSDBA:\tOK");
    EXPECT_FALSE(lines[0].contains("masterkey"));
    EXPECT_FALSE(lines[0].contains("inicial"));
}

TEST_F(DialogServiceTest, PlainOkOnATextRequestKeepsTheInitialText) {
    // A bare OK brings no text of its own, so the request's initial text is what comes back.
    svc().setScript({Answer::OK, Answer::Cancel});
    DialogRequest r = request(DialogKind::TextRequest, "t", "x");
    r.initialText = QStringLiteral("valor previo");
    EXPECT_EQ(svc().show(r).text, "valor previo");
    EXPECT_TRUE(svc().show(r).text.isEmpty());  // cancelled: nothing typed comes back
}

TEST_F(DialogServiceTest, ScriptedFailureRaises) {
    svc().setScript({ScriptedAnswer::failure(QStringLiteral("sin recursos de ventana"))});
    EXPECT_THROW(svc().show(request(DialogKind::Confirmation, "t", "x")), ui::DialogFailure);
}

TEST_F(DialogServiceTest, InteractiveModeUsesTheRequestsOwnDialog) {
    int shown = 0;
    DialogRequest r = request(DialogKind::Custom, "Propio", "x");
    r.present = [&](const DialogRequest &q) {
        ++shown;
        EXPECT_EQ(q.title, "Propio");
        return ui::DialogResult{Answer::Cancel, {}};
    };
    // Without a screen and without script nobody could answer: closed at once.
    EXPECT_EQ(svc().show(r).answer, Answer::Close);
    EXPECT_EQ(shown, 0);
    svc().setInteractiveWithoutScreen(true);
    EXPECT_EQ(svc().show(r).answer, Answer::Cancel);
    EXPECT_EQ(shown, 1);
    // And the default presenter serves requests without a dialog of their own.
    svc().setPresenter([](const DialogRequest &) { return ui::DialogResult{Answer::Yes, {}}; });
    EXPECT_EQ(svc().show(request(DialogKind::Message, "t", "x", {Answer::Yes, Answer::No})).answer, Answer::Yes);
    svc().resetPresenter();
    // The dialog closed without being shown is recorded too: one closed, one answered by its own
    // function, one by the presenter.
    EXPECT_EQ(svc().record().size(), 3);
}

// A modal window that raises a message from its own show handler.
class AvisaAlMostrarse : public QDialog {
public:
    std::function<void()> alMostrarse;

protected:
    // The base class goes first; the hook then runs nested inside the showing, before exec() has
    // started its event loop.
    void showEvent(QShowEvent *e) override {
        QDialog::showEvent(e);
        if (alMostrarse) alMostrarse();
    }
};

// A message shown while a modal window is up is shown over that window: over
// one whose showing is still under way too (the platform does not know it as
// modal yet), which the active window (the one under it) would leave it behind.
TEST_F(DialogServiceTest, TheDialogBelongsToTheModalWindowUpEvenWhileItIsShown) {
    svc().setInteractiveWithoutScreen(true);
    QList<QWidget *> owners;
    // Keeps the owner found by the service, as these requests name none. The lambda refers to a
    // local list, so the presenter must be reset before the test ends.
    svc().setPresenter([&](const DialogRequest &q) {
        owners << q.owner;
        return ui::DialogResult{Answer::OK, {}};
    });
    QWidget principal;
    principal.show();
    principal.activateWindow();
    QApplication::processEvents();
    AvisaAlMostrarse modal;
    modal.setWindowFlags(modal.windowFlags() | Qt::WindowStaysOnTopHint);
    modal.alMostrarse = [&] { svc().show(request(DialogKind::Error, "Error", "al mostrarse", {Answer::OK})); };
    // Fires once exec() runs its event loop, after the show handler's message: owners[0] comes
    // from the showing, owners[1] from the window already up. The reject() is what lets exec()
    // return.
    QTimer::singleShot(0, &modal, [&] {
        svc().show(request(DialogKind::Message, "Aviso", "con la ventana arriba", {Answer::OK}));
        modal.reject();
    });
    modal.exec();
    svc().resetPresenter();
    ASSERT_EQ(owners.size(), 2);
    EXPECT_EQ(owners[0], &modal);
    EXPECT_EQ(owners[1], &modal);
    // With no modal window up, the active window owns it.
    QApplication::processEvents();
    EXPECT_NE(ui::dialogOwner(), &modal);
    EXPECT_EQ(ui::modalOwner(), nullptr);
}

// A box over a window that stays on top of the others stays on top with it.
TEST(DialogOwner, ABoxOverAStayOnTopWindowStaysOnTop) {
    QWidget encima;
    encima.setWindowFlags(encima.windowFlags() | Qt::WindowStaysOnTopHint);
    QWidget normal;
    // The ordinary window is the counter-case: the box must take the flag from its owner, not get
    // it regardless.
    for (auto [duenio, arriba] : {std::pair{&encima, true}, std::pair{&normal, false}}) {
        QDialog caja(duenio);
        ui::keepAboveOwner(&caja);
        EXPECT_EQ(caja.windowFlags().testFlag(Qt::WindowStaysOnTopHint), arriba);
    }
}

TEST(DialogTextFormat, LineBreaksAndTabsAreEscaped) {
    EXPECT_EQ(DialogService::escapeText("a\r\nb\rc\nd\te"), "a\\nb\\nc\\nd\\te");
    // Read from left to right, a CR and an LF side by side make one break in either order: LF CR
    // twice gives two breaks, not three. In the next check, CR followed by CR LF also gives two.
    EXPECT_EQ(DialogService::escapeText("\n\r\n\r¿Seguro?"), "\\n\\n¿Seguro?");
    EXPECT_EQ(ui::normalizeLineBreaks("x\r\r\ny"), "x\n\ny");
    // Each name must read back as the same answer, so the names in a log can serve in a script
    // file.
    for (Answer a : {Answer::OK, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry, Answer::Abort, Answer::Ignore,
                     Answer::All, Answer::Close})
        EXPECT_EQ(DialogService::parseAnswer(DialogService::answerName(a)), a);
    EXPECT_FALSE(DialogService::parseAnswer("Quizá").has_value());
}

}  // namespace
