// The one way every dialog of the system is shown.
//
// A caller describes the dialog (a request) and gets an answer. The service
// either shows the real dialog (interactive), or answers from a queue: a script
// installed by a test (setScript) or the answer file named by
// TARVO_DIALOG_SCRIPT (one answer a line: OK, Cancel, Yes, No, Retry, Abort,
// Ignore, All, Close, or "text:" followed by the typed text; no line left means
// the dialog was closed). Every dialog shown is kept in a record and, when
// TARVO_DIALOG_LOG names a file, appended to it as one line:
// kind TAB title TAB text TAB answer, line breaks in the text written as \n.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

namespace ui {

// The modal window a dialog shown now must open above: the one whose showing is
// under way (its show handler reports: the platform does not know it as modal
// yet), else the active modal window; none when no modal window is up.
QWidget *modalOwner();
// The window a dialog shown now belongs to, so that it opens above it and never
// behind: modalOwner(), else the active window; none without a window.
QWidget *dialogOwner();

// Keeps a dialog above its owner's window when that window stays on top of the
// others, as the search window does.
void keepAboveOwner(QWidget *dialog);

enum class DialogKind { Message, Notice, Error, Confirmation, TextRequest, Custom };

enum class Answer { OK, Cancel, Yes, No, Retry, Abort, Ignore, All, Close };

enum class DialogIcon { None, Pin, Error, Warning, Information, Question, Software };

struct DialogResult {
    Answer answer = Answer::Close;
    QString text;  // text requests: what was typed (empty unless answered OK)
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString title;
    QString text;
    QString details;  // the long text of an error dialog
    QList<Answer> buttons{Answer::OK};
    QStringList buttonTexts;  // captions parallel to buttons; missing ones are standard
    Answer defaultButton = Answer::OK;
    DialogIcon icon = DialogIcon::None;
    QString initialText;  // text requests
    bool secret = false;  // text requests: typed text masked, never logged or recorded
    // Shows the real dialog modally; empty: the service's presenter for the kind.
    std::function<DialogResult(const DialogRequest &)> present;
    // The window the real dialog is shown over; the service sets it to
    // dialogOwner() when the caller leaves it empty.
    QWidget *owner = nullptr;

    bool offers(Answer a) const { return buttons.contains(a); }
};

// A dialog that could not be shown.
class DialogFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One answer of a script.
struct ScriptedAnswer {
    ScriptedAnswer(Answer a) : answer(a) {}  // NOLINT: a plain answer reads best in a list
    static ScriptedAnswer typed(const QString &text);
    // The dialog fails to show: show() raises DialogFailure with this text.
    static ScriptedAnswer failure(const QString &why);

    Answer answer = Answer::OK;
    QString text;
    bool hasText = false;
    bool fails = false;
};

struct ShownDialog {
    DialogKind kind;
    QString title;
    QString text;
    QString details;
    DialogResult result;
};

class DialogService {
public:
    using Presenter = std::function<DialogResult(const DialogRequest &)>;

    static DialogService &instance();

    // Shows the dialog (or answers it from the script), records and logs it.
    // Raises DialogFailure when it cannot be shown.
    DialogResult show(const DialogRequest &request);

    // Scripted mode: answers taken from the queue, in order; an empty queue
    // answers Close. Replaces any queue, including the environment's.
    void setScript(QList<ScriptedAnswer> answers);
    // Scripted mode: once the queue is empty, the answer this gives for each
    // request (a test's clerk choosing among the buttons offered); unset, Close.
    using Answerer = std::function<ScriptedAnswer(const DialogRequest &)>;
    void setAnswerer(Answerer a) { answerer_ = std::move(a); }
    // Back to interactive mode (the environment's script is not read again).
    void clearScript();
    // Scripted mode from a file in the TARVO_DIALOG_SCRIPT format.
    void loadScriptFile(const QString &path);
    bool isScripted() const { return scripted_; }
    qsizetype pendingAnswers() const { return queue_.size(); }

    // Every dialog shown since the last clearRecord().
    const QList<ShownDialog> &record() const { return record_; }
    void clearRecord() { record_.clear(); }

    // Empty: no log file.
    void setLogFile(const QString &path) { logPath_ = path; }
    const QString &logFile() const { return logPath_; }

    // Reads TARVO_DIALOG_SCRIPT and TARVO_DIALOG_LOG again (done once at first use).
    void reloadEnvironment();

    // Presenter of requests that bring no dialog of their own; the default one
    // uses the standard message and input boxes.
    void setPresenter(Presenter p) { presenter_ = std::move(p); }
    void resetPresenter() { presenter_ = nullptr; }

    // On a platform nobody can see (offscreen, minimal) an unscripted dialog is
    // answered Close instead of waiting for ever; tests that drive a real modal
    // dialog switch this on.
    void setInteractiveWithoutScreen(bool on) { interactiveHeadless_ = on; }

    // Helpers of the script and log formats.
    static QString answerName(Answer a);
    static std::optional<Answer> parseAnswer(const QString &word);
    static QString kindName(DialogKind k);
    static QString escapeText(const QString &text);
    // The presenter used when none is set: standard message and input boxes.
    static DialogResult standardPresenter(const DialogRequest &r);
    static QString logLine(const ShownDialog &d, bool secret = false);

private:
    DialogService();
    DialogResult answerFromScript(const DialogRequest &r);
    DialogResult presentInteractive(const DialogRequest &r);
    void remember(const DialogRequest &r, const DialogResult &res);

    bool scripted_ = false;
    bool interactiveHeadless_ = false;
    QList<ScriptedAnswer> queue_;
    Answerer answerer_;
    QList<ShownDialog> record_;
    QString logPath_;
    Presenter presenter_;
};

// Line breaks of any style (CR LF, LF CR, CR, LF) as single LFs.
QString normalizeLineBreaks(const QString &text);

// The result of showing a request built by hand, for the common question.
inline bool accepted(const DialogResult &r) { return r.answer == Answer::OK || r.answer == Answer::Yes; }

}  // namespace ui
