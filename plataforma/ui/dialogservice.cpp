/*
 * Passes each dialog request along one path: show() takes the answer from the script when
 * scripted_ is set, answers Close on a platform without a screen unless told otherwise, and else
 * has a real dialog presented. For a real dialog, the request's own present function comes before
 * presenter_, and that before standardPresenter. Whatever the source, remember() then records and
 * logs the result. A DialogFailure leaves show() before that step, so a dialog that failed to show
 * is neither recorded nor logged. The script is shared state: queue_ is used up first, and
 * answerer_ is asked only when it is empty.
 */
#include "plataforma/ui/dialogservice.h"

#include "plataforma/ui/modal.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtDebug>

namespace ui {

QWidget *modalOwner() {
    // The widget lists need a QApplication; with none, or with a plain QCoreApplication, the cast
    // gives null and there is no owner.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return nullptr;
    // A modal window is visible from the start of its showing, but only modal to the
    // platform once its own window is up: a message raised by its show handler belongs
    // to it, not to the window under it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowModality() == Qt::NonModal) continue;
        if (!w->windowHandle() || !w->windowHandle()->isVisible()) return w;
    }
    return QApplication::activeModalWidget();
}

QWidget *dialogOwner() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return nullptr;
    if (QWidget *modal = modalOwner()) return modal;
    // A window just closed may still be the active one for a moment.
    QWidget *active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

// Call it before the dialog is shown: setWindowFlags hides a widget that is already visible. A
// null dialog, or one without a parent, is left as it is.
void keepAboveOwner(QWidget *dialog) {
    QWidget *owner = dialog ? dialog->parentWidget() : nullptr;
    if (!owner || !(owner->window()->windowFlags() & Qt::WindowStaysOnTopHint)) return;
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
}

ScriptedAnswer ScriptedAnswer::typed(const QString &text) {
    ScriptedAnswer a(Answer::OK);
    a.text = text;
    // Tells an empty typed text from none: typed("") answers with an empty text, while a plain
    // Answer::OK accepts the request's initialText.
    a.hasText = true;
    return a;
}

ScriptedAnswer ScriptedAnswer::failure(const QString &why) {
    // answerFromScript looks at fails before the answer, so this Close is never given; text
    // becomes the message of the exception.
    ScriptedAnswer a(Answer::Close);
    a.text = why;
    a.fails = true;
    return a;
}

DialogService &DialogService::instance() {
    // Built on the first call, which is also when the environment is first read.
    static DialogService service;
    return service;
}

DialogService::DialogService() { reloadEnvironment(); }

void DialogService::reloadEnvironment() {
    const QString script = qEnvironmentVariable("TARVO_DIALOG_SCRIPT");
    // An unset or empty script variable leaves the current mode and queue alone. The log path is
    // replaced in either case, so an unset TARVO_DIALOG_LOG also drops a path given by setLogFile.
    if (!script.isEmpty()) loadScriptFile(script);
    logPath_ = qEnvironmentVariable("TARVO_DIALOG_LOG");
}

void DialogService::setScript(QList<ScriptedAnswer> answers) {
    queue_ = std::move(answers);
    // Set even for an empty list, which then makes dialogs close. An installed answerer_ is kept
    // and takes over when the queue runs out; setAnswerer by itself does not switch this mode on.
    scripted_ = true;
}

void DialogService::clearScript() {
    queue_.clear();
    answerer_ = nullptr;
    scripted_ = false;
}

void DialogService::loadScriptFile(const QString &path) {
    QList<ScriptedAnswer> answers;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Still scripted: with no answers every dialog is closed, nobody waits.
        qWarning("dialog script %s cannot be read; every dialog will be closed", qPrintable(path));
    } else {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            // Only the CR of a CR LF ending is removed here, since the other blanks of a "text:"
            // line belong to the typed text.
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (line.trimmed().isEmpty()) continue;
            // Tested on the untrimmed line: "text: Ana" types " Ana" with its leading blank, while
            // an indented "  text:Ana" does not match and ends as an unknown answer.
            if (line.startsWith(QLatin1String("text:"), Qt::CaseInsensitive)) {
                answers.append(ScriptedAnswer::typed(line.mid(5)));
                continue;
            }
            if (auto a = parseAnswer(line.trimmed())) {
                answers.append(*a);
            } else {
                qWarning("dialog script %s: unknown answer \"%s\" taken as Close", qPrintable(path), qPrintable(line));
                // The unknown word still takes its place in the queue, so the answers after it
                // stay matched to their dialogs.
                answers.append(Answer::Close);
            }
        }
    }
    setScript(std::move(answers));
}

namespace {

// A scripted answer the dialog does not offer: the obvious synonym when there
// is one; Cancel and Close are always possible (Escape and the close box).
Answer fitAnswer(const DialogRequest &r, Answer a) {
    if (r.offers(a) || a == Answer::Cancel || a == Answer::Close) return a;
    if (a == Answer::Yes && r.offers(Answer::OK)) return Answer::OK;
    if (a == Answer::OK && r.offers(Answer::Yes)) return Answer::Yes;
    if (a == Answer::No) return Answer::Cancel;
    return Answer::Close;
}

bool isAcceptance(Answer a) { return a == Answer::OK || a == Answer::Yes; }

}  // namespace

DialogResult DialogService::answerFromScript(const DialogRequest &r) {
    DialogResult res;
    if (queue_.isEmpty() && !answerer_) {
        res.answer = Answer::Close;
        return res;
    }
    // answerer_ is set whenever the queue is empty here, because the case with neither has already
    // returned.
    const ScriptedAnswer a = queue_.isEmpty() ? answerer_(r) : queue_.takeFirst();
    // The failing entry has left the queue by now, so the next dialog gets the answer after it.
    if (a.fails) throw DialogFailure(a.text.toStdString());
    res.answer = fitAnswer(r, a.answer);
    // Uses the fitted answer, not the scripted one: a Yes turned into OK still brings its text.
    if (r.kind == DialogKind::TextRequest && isAcceptance(res.answer)) res.text = a.hasText ? a.text : r.initialText;
    return res;
}

DialogResult DialogService::show(const DialogRequest &request) {
    DialogResult res;
    // Checked before anything about the platform, so scripted answers work in a program without a
    // graphical application.
    if (scripted_) {
        res = answerFromScript(request);
    } else {
        const QString platform = QGuiApplication::platformName();
        // Without a graphical application the platform name is empty, so the request goes on to
        // presentInteractive, which throws instead of answering Close.
        const bool noScreen = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
        if (noScreen && !interactiveHeadless_) {
            qWarning("dialog \"%s\" on a platform without screen and without script: answered Close",
                     qPrintable(request.title));
            res.answer = Answer::Close;
        } else {
            // A copy, because the request is const; an owner chosen by the caller is kept.
            DialogRequest r = request;
            if (!r.owner) r.owner = dialogOwner();
            res = presentInteractive(r);
        }
    }
    // Holds for any presenter: one that returns Cancel together with some text has that text
    // dropped before the caller or the record sees it.
    if (request.kind != DialogKind::TextRequest || !isAcceptance(res.answer)) res.text.clear();
    // Runs after the dialog has ended, so dialogs opened from within it come earlier in the
    // record.
    remember(request, res);
    return res;
}

namespace {

// Each answer has a button of its own, which lets standardPresenter go back from the clicked
// button to the answer. A new Answer needs a case here, or it would show as Ok.
QMessageBox::StandardButton standardButton(Answer a) {
    switch (a) {
        case Answer::OK:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Abort:
            return QMessageBox::Abort;
        case Answer::Ignore:
            return QMessageBox::Ignore;
        case Answer::All:
            return QMessageBox::YesToAll;
        case Answer::Close:
            return QMessageBox::Close;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(DialogIcon i) {
    switch (i) {
        case DialogIcon::Error:
            return QMessageBox::Critical;
        case DialogIcon::Warning:
            return QMessageBox::Warning;
        case DialogIcon::Question:
            return QMessageBox::Question;
        case DialogIcon::Information:
        // Pin and Software have no counterpart among the icons of QMessageBox, so they show as
        // information.
        case DialogIcon::Pin:
        case DialogIcon::Software:
            return QMessageBox::Information;
        case DialogIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

DialogResult DialogService::standardPresenter(const DialogRequest &r) {
    // The boxes live under their owner: one freed with it while open ends the action.
    DialogResult res;
    if (r.kind == DialogKind::TextRequest) {
        Modal<QInputDialog> d(r.owner);
        keepAboveOwner(d.get());
        d->setWindowTitle(r.title);
        d->setLabelText(r.text);
        d->setTextEchoMode(r.secret ? QLineEdit::Password : QLineEdit::Normal);
        d->setTextValue(r.initialText);
        d->setOkButtonText(QStringLiteral("&Aceptar"));
        d->setCancelButtonText(QStringLiteral("&Cancelar"));
        if (d.exec() == QDialog::Accepted) {
            res.answer = Answer::OK;
            res.text = d->textValue();
        } else {
            // Escape and the close box also arrive here, so a text request gives Cancel, not
            // Close.
            res.answer = Answer::Cancel;
        }
        return res;
    }
    // An error without an icon of its own gets the error icon; an icon the caller chose is kept.
    // The box starts without buttons, as the loop below adds them.
    Modal<QMessageBox> box(
        messageIcon(r.kind == DialogKind::Error && r.icon == DialogIcon::None ? DialogIcon::Error : r.icon), r.title,
        r.text, QMessageBox::NoButton, r.owner);
    keepAboveOwner(box.get());
    if (!r.details.isEmpty()) box->setDetailedText(r.details);
    // An empty list is read as a single OK, so that the click can be matched to an answer
    // afterwards.
    QList<Answer> buttons = r.buttons.isEmpty() ? QList<Answer>{Answer::OK} : r.buttons;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton *b = box->addButton(standardButton(buttons[i]));
        // Only the caption changes, not the button's identity. Buttons Yes and No with captions ""
        // and "Nunca" show the standard Yes and a "Nunca" that still answers No.
        if (i < r.buttonTexts.size() && !r.buttonTexts[i].isEmpty()) b->setText(r.buttonTexts[i]);
        if (buttons[i] == r.defaultButton) box->setDefaultButton(b);
    }
    box.exec();
    // Stands when the box ends without a clicked button.
    res.answer = Answer::Close;
    if (QAbstractButton *clicked = box->clickedButton()) {
        const auto sb = box->standardButton(clicked);
        for (Answer a : buttons)
            if (standardButton(a) == sb) res.answer = a;
    }
    return res;
}

DialogResult DialogService::presentInteractive(const DialogRequest &r) {
    // Checked before any presenter, the request's own included, since widgets cannot be created
    // without a QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw DialogFailure("No se puede mostrar el diálogo: el programa no tiene interfaz gráfica");
    if (r.present) return r.present(r);
    if (presenter_) return presenter_(r);
    return standardPresenter(r);
}

void DialogService::remember(const DialogRequest &r, const DialogResult &res) {
    ShownDialog d{r.kind, r.title, r.text, r.details, res};
    // Clears only the recorded copy; the caller still receives the secret text.
    if (r.secret) d.result.text.clear();
    record_.append(d);
    if (logPath_.isEmpty()) return;
    QFile f(logPath_);
    // Opened and closed for each entry, in append mode, so earlier lines stay. A failure only
    // warns: the answer is already given and in the record.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("dialog log %s cannot be written", qPrintable(logPath_));
        return;
    }
    // The secret flag goes along although the text is already cleared: the entry then ends in "OK"
    // and not in a bare "text:".
    f.write((logLine(d, r.secret) + QLatin1Char('\n')).toUtf8());
}

QString DialogService::answerName(Answer a) {
    switch (a) {
        case Answer::OK:
            return QStringLiteral("OK");
        case Answer::Cancel:
            return QStringLiteral("Cancel");
        case Answer::Yes:
            return QStringLiteral("Yes");
        case Answer::No:
            return QStringLiteral("No");
        case Answer::Retry:
            return QStringLiteral("Retry");
        case Answer::Abort:
            return QStringLiteral("Abort");
        case Answer::Ignore:
            return QStringLiteral("Ignore");
        case Answer::All:
            return QStringLiteral("All");
        case Answer::Close:
            return QStringLiteral("Close");
    }
    return {};
}

// Compares with answerName, so script and log share one spelling; "yes" gives Yes. Blanks are not
// trimmed here, and a new Answer must be added to this list to be readable from a script.
std::optional<Answer> DialogService::parseAnswer(const QString &word) {
    for (Answer a : {Answer::OK, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry, Answer::Abort, Answer::Ignore,
                     Answer::All, Answer::Close})
        if (word.compare(answerName(a), Qt::CaseInsensitive) == 0) return a;
    return std::nullopt;
}

QString DialogService::kindName(DialogKind k) {
    switch (k) {
        case DialogKind::Message:
            return QStringLiteral("message");
        case DialogKind::Notice:
            return QStringLiteral("notice");
        case DialogKind::Error:
            return QStringLiteral("error");
        case DialogKind::Confirmation:
            return QStringLiteral("confirmation");
        case DialogKind::TextRequest:
            return QStringLiteral("text");
        case DialogKind::Custom:
            return QStringLiteral("custom");
    }
    return {};
}

QString DialogService::escapeText(const QString &text) {
    // Comes first so that a CR LF turns into one \n mark and no CR stays in the line. Tabs are
    // replaced as well because they separate the columns.
    QString t = normalizeLineBreaks(text);
    t.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    t.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return t;
}

QString DialogService::logLine(const ShownDialog &d, bool secret) {
    QString text = d.text;
    // An error titled "Guardar" with text "Falla" and details "x", answered OK, gives: error TAB
    // Guardar TAB Falla\nx TAB OK.
    if (!d.details.isEmpty()) text += QLatin1Char('\n') + d.details;
    QString answer = answerName(d.result.answer);
    if (d.kind == DialogKind::TextRequest && isAcceptance(d.result.answer) && !secret)
        answer = QStringLiteral("text:") + escapeText(d.result.text);
    return kindName(d.kind) + QLatin1Char('\t') + escapeText(d.title) + QLatin1Char('\t') + escapeText(text) +
           QLatin1Char('\t') + answer;
}

QString normalizeLineBreaks(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            out += c;
            continue;
        }
        // A CR LF or LF CR pair is one break.
        const QChar other = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        // Only the opposite character completes a pair: CR LF LF gives two breaks, and LF LF stays
        // two.
        if (i + 1 < text.size() && text[i + 1] == other) ++i;
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace ui
