// The window script seam: both programs driven end to end without a person.
//
// When TARVO_UI_SCRIPT names a file, the program runs its lines in order on the
// GUI thread once its main window is shown; without the variable nothing of this
// runs. Dialogs of the dialog service are answered by TARVO_DIALOG_SCRIPT as
// always (one answer consumed per dialog, in order).
//
// Usage (UTF-8, one command a line; a `#` at the start of a line or after a blank
// starts a comment, `\#` is a literal #; NAME is a Qt object name: a control's is
// its design name, a window's its class name without the "T"; `A/B` is the
// control B inside the widget named A, for when a name is not unique):
//
//   menu Consultas/Clientes/Clientes General   a menu item by its captions as
//                                              shown (no &); an open pop-up menu
//                                              (a side-bar "Ventanas") is searched first
//   lateral Renovación e IPC                   presses a side-bar item by caption
//   espera FormMantenimientoContratos 20       until a visible widget of that name
//                                              exists (default 10 s, "0,5" allowed)
//   desaparece FormRenovacionesContratos 600   until no visible widget of that name
//                                              is left (the same limits): the end of
//                                              a run whose window lets the next
//                                              steps run inside it while it works
//   escribe EditCodigo 000012                  line edit (typed key by key), spin
//                                              box, date edit (dd/mm/yyyy, typed
//                                              whole unless it has a time), combo box
//                                              (its item text), memo; a lookup edit
//                                              gets the code typed and is left with
//                                              Tab, as a user would (its check runs)
//   marca CheckBoxBaja 1                       check box or radio button, 0 or 1
//   clic qvDBEditNombre                        a click of the mouse in the middle of
//                                              the control (on the box of a check
//                                              box or option): the widget under the
//                                              pointer gets it, and the focus goes
//                                              where such a click takes it
//   clic RejillaLineas 2 CANTIDAD              a click on a grid's cell (row from 1,
//                                              field name) at its place on screen,
//                                              scrolled into view first
//   pulsa BotonAceptar                         clicks a button or tool button (a
//                                              widget with a clicked() signal gets a
//                                              mouse click); a tab page's name
//                                              clicks its tab (a page that scrolls:
//                                              the name of its scroll area's content)
//   tecla RejillaContratos Ctrl+F4             a key (Qt key sequence text) sent to
//                                              the widget; window shortcuts apply
//   fila RejillaContratos 3                    makes row 3 (from 1) current
//   celda RejillaLineas 2 CANTIDAD 5           edits a cell of a grid (ui::DBGrid):
//                                              row, field name, value, as a user
//                                              does: the row and column made
//                                              current, the value typed on the cell
//                                              (its first key opens the cell's
//                                              editor; an empty value opens it with
//                                              F2 and clears it; a list's item is
//                                              chosen), then Enter, and the grid
//                                              does what Enter does (a form's grid
//                                              goes to the next column, a plain one
//                                              posts the row); a check-box cell is
//                                              toggled with Space when it differs
//   teclea 01012027<Tab>Calle Mayor<Enter>     types into the control that has the
//                                              focus, key by key, each to wherever
//                                              the focus is then; between < > one key
//                                              as `tecla` names it (<Tab>,
//                                              <Shift+Tab>, <Enter>, <Esc>, <F2>,
//                                              <Ctrl+A>...); "<<" types a <
//   captura /tmp/ventana.png                   grabs the active window (else the main one)
//   valor EditNombre                           prints "EditNombre<TAB>text" on stdout
//   valor RejillaContratos 2 NOMBRE            a grid's cell (row, field); without
//                                              them a grid gives its current cell
//   salir                                      closes the main window as "Salir"
//                                              does; the program ends as usual (0);
//                                              an open modal window is closed first,
//                                              as a user would close it
//   bloqueo                                    prints "bloqueo<TAB>N" on stdout: N the
//                                              longest time in ms that the GUI thread
//                                              went without processing events since
//                                              the previous `bloqueo` (or the start);
//                                              an idle program gives a few ms
//   transcurrido                               prints "transcurrido<TAB>M": the ms
//                                              since the previous `bloqueo` (or the
//                                              start), the time the held span took;
//                                              written before that span's `bloqueo`
//                                              it lets a test judge a hold against
//                                              its action on any machine
//   memoria                                    prints "memoria<TAB>MB" on stdout: the
//                                              most memory the program has held
//                                              since it started (its resident peak,
//                                              VmHWM, in MB rounded up); it stays
//                                              once that memory is freed, so the peak
//                                              of an action is read after it
//
// Each step runs after the events of the previous one are processed. A step that
// opens a modal window (a dialog's exec()) lets the next steps run inside it: they
// act in that window, and the step goes on when the window closes. A step whose
// handler is still running outside a modal window (a long run pumping events for
// its busy bar) holds the next step until it returns.
//
// A step that cannot be done (unknown command, no such widget, hidden, disabled,
// refused value, timed out, the program not closed by `salir`) writes
// "TARVO_UI_SCRIPT: line N: why" on stderr and ends the run through the failure
// hook with status 4 (the programs roll back their pending work and detach, as a
// forced end does). A script that ends without `salir` leaves the program open.
//
// A program that one of ours starts (TarvoAnalitica from TarvoModulo) never runs
// the script or the answers meant for its parent: it gets its own, named by the
// variable of the same name followed by "_" and the child's name
// (TARVO_UI_SCRIPT_ANALITICA, TARVO_DIALOG_SCRIPT_ANALITICA), or none when that
// one is not set. So one run can drive both programs.
//
// In a test of a window in-process: UiScript s(&window, hooks); s.setLines(...);
// s.start(); then wait for s.isDone() (hooks.fail records instead of ending).
#pragma once

#include "plataforma/ui/stallmeter.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <functional>

class QAbstractButton;
class QWidget;

namespace ui {

inline constexpr const char *kUiScriptVariable = "TARVO_UI_SCRIPT";
inline constexpr const char *kDialogScriptVariable = "TARVO_DIALOG_SCRIPT";
inline constexpr int kUiScriptFailureStatus = 4;
// A line edit with this dynamic property set to true is left (Tab) after
// `escribe` types into it: the lookup edits check a code when the focus leaves.
inline constexpr const char *kUiScriptLeaveAfterTyping = "tarvoSalirTrasEscribir";

struct UiScriptStep {
    int line = 0;  // in the file, from 1
    QString command;
    QStringList args;  // the command's words; the last one takes the rest of the line
};

struct UiScriptHooks {
    // `lateral`: the side-bar item of that caption; null when there is none.
    std::function<QAbstractButton *(const QString &caption)> sideBarButton;
    // A failed step, once its line is on stderr: ends the run with the status
    // (the programs roll back first). Empty: the process exits at once.
    std::function<void(int status)> fail;
    // `valor`, `bloqueo`: where their lines go (empty: standard output, flushed per line).
    std::function<void(const QString &line)> output;
    // `salir`, once the main window closed: ends the event loop (empty: with status 0).
    std::function<void()> quit;
    // Once every line so far has run and settled: further lines to run (a clerk
    // choosing each step by what the window shows now), or none to end there.
    // Asked again after each of them.
    std::function<QStringList()> more;
    // A step that cannot be done, once its line is on stderr: true goes on with
    // the next one (a replay whose earlier steps were left out) instead of
    // failing. Empty: the run fails.
    std::function<bool(const UiScriptStep &step, const QString &why)> skip;
};

class UiScript : public QObject {
    Q_OBJECT
public:
    explicit UiScript(QWidget *mainWindow, UiScriptHooks hooks = {}, QObject *parent = nullptr);
    ~UiScript() override;

    // Reads and checks the whole script; on a fault the failure is reported when
    // start() runs (no step is done then). False when it is not valid.
    bool load(const QString &path);
    bool setLines(const QStringList &lines);
    // Adds lines after the last one (numbered on from it); false, adding none,
    // when one is not a command of the seam.
    bool appendLines(const QStringList &lines);
    // Runs the steps from the event loop.
    void start();

    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    // The last failure, as written to stderr.
    const QString &failure() const { return failure_; }
    const QList<UiScriptStep> &steps() const { return steps_; }

    // Parses one line; false with `why` when it is not a command of the seam.
    // A blank or comment line gives true with an empty command.
    static bool parseLine(const QString &text, int line, UiScriptStep &step, QString &why);

signals:
    void finished(bool ok);

private:
    void tick();
    void schedule(int ms);
    void runStep(const UiScriptStep &s);
    bool waitStep(const UiScriptStep &s);  // espera, desaparece: true while a widget of the name is visible
    void fail(int line, const QString &why);
    void skipOrFail(const UiScriptStep &s, const QString &why);  // a step that cannot be done
    void finish();
    void print(const QString &line);  // `valor`, `bloqueo`

    QPointer<QWidget> main_;
    UiScriptHooks hooks_;
    QList<UiScriptStep> steps_;
    QTimer timer_;
    StallMeter stall_;          // `bloqueo`
    QElapsedTimer sinceStall_;  // `transcurrido`
    int next_ = 0;
    int settle_ = 0;
    // Steps under way, innermost last, each with the modal window and pop-up
    // active when it began.
    struct Running {
        QPointer<QWidget> modal;
        QPointer<QWidget> popup;
    };
    QList<Running> running_;
    // `espera` under way.
    bool waiting_ = false;
    QDeadlineTimer deadline_;
    int loadLine_ = 0;
    QString loadError_;
    bool done_ = false;
    bool failed_ = false;
    QString failure_;
};

// When TARVO_UI_SCRIPT names a file, starts it over mainWindow (owned by the
// application object); null when the variable is not set.
UiScript *startUiScriptFromEnvironment(QWidget *mainWindow, UiScriptHooks hooks = {});

// The environment entries a program started by this one takes in place of each
// of `variables` (the window and dialog scripts by default): the value of
// VARIABLE_<child> when set, else empty, which the programs read as none.
QMap<QString, QString> scriptEnvironmentForChild(const QString &child,
                                                 const QStringList &variables = {QLatin1String(kUiScriptVariable),
                                                                                 QLatin1String(kDialogScriptVariable)});

}  // namespace ui
