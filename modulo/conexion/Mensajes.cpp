/*
 * Turns calls for messages, errors, confirmations and text input into dialog requests, and sorts
 * exceptions into the texts those dialogs show. The public routines fill a DialogRequest and pass
 * it to the dialog service; most attach one of the presentar functions, which copy the request
 * into a form, run it and return the answer. Exceptions go through clasificar to informar, and the
 * TratarExcepcion family then ends the action with a silent abort. InstalarDialogos connects all
 * this to the dialog service, the qv datasets, the exception reporter and the error log, so it has
 * to run before those hooks are relied on.
 */
#include "modulo/conexion/Mensajes.h"

#include "modulo/conexion/DialogoAviso.h"
#include "modulo/conexion/DialogoAvisoError.h"
#include "modulo/conexion/DialogoConfirmarProceso.h"
#include "modulo/conexion/DialogoPeticionDatos.h"
#include "modulo/conexion/EntradaDatos.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/datos/dataset.h"
#include "plataforma/datos/refusals.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/faults.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtDebug>

#include <algorithm>
#include <new>
#include <system_error>

using ui::Answer;
using ui::DialogKind;
using ui::DialogRequest;
using ui::DialogResult;

namespace {

// The ampersand marks the letter that works as the button's keyboard shortcut.
const QString kAceptar = QStringLiteral("&Aceptar");
const QString kCancelar = QStringLiteral("&Cancelar");

// Finds the caption of answer a by position, since buttons and buttonTexts run in parallel. With
// buttons OK and Cancel but a single text, Cancel has index 1, which is past the end of the texts,
// so the standard caption is used; an answer that is not offered (index -1) or an empty text gives
// the same result.
QString textoBoton(const DialogRequest &r, Answer a, const QString &estandar) {
    const qsizetype i = r.buttons.indexOf(a);
    if (i >= 0 && i < r.buttonTexts.size() && !r.buttonTexts[i].isEmpty()) return r.buttonTexts[i];
    return estandar;
}

// The numbers are positions in the list of ImagenesDialogoAviso, so its order and this switch have
// to change together. Pin and None both end at 0, the blue pin.
int indiceImagen(ui::DialogIcon i) {
    switch (i) {
        case ui::DialogIcon::Error:
            return 1;
        case ui::DialogIcon::Warning:
            return 2;
        case ui::DialogIcon::Information:
            return 3;
        case ui::DialogIcon::Question:
            return 4;
        case ui::DialogIcon::Software:
            return 5;
        case ui::DialogIcon::Pin:
        case ui::DialogIcon::None:
            break;
    }
    return 0;
}

// The picture that the Icono argument of the message routines chooses.
ui::DialogIcon iconoDialogo(int Icono) {
    switch (Icono) {
        case 1:
            return ui::DialogIcon::Question;
        case 2:
        case 4:
            return ui::DialogIcon::Warning;
        case 3:
            return ui::DialogIcon::Error;
        default:
            return ui::DialogIcon::Pin;
    }
}

// The memo of the message dialog starts with an empty line for MostrarDialogo.
DialogResult presentarAviso(const DialogRequest &r, bool lineaEnBlanco) {
    // Read once, so that the form's construction and the choices below follow the same profile.
    const qv::PerfilPrograma perfil = qv::PerfilActual();
    ui::Modal<TFormDialogoAviso> fModal(r.owner, perfil);
    TFormDialogoAviso &f = *fModal;
    ui::keepAboveOwner(&f);
    f.setWindowTitle(r.title);
    f.SetTexto(lineaEnBlanco ? QStringLiteral("\n") + r.text : r.text);
    f.SetTextoBotones(textoBoton(r, Answer::OK, kAceptar), textoBoton(r, Answer::Cancel, kCancelar));
    // TarvoAnalitica's dialog keeps its picture and always offers both buttons.
    if (perfil != qv::PerfilPrograma::Analitica) {
        f.SetIndiceImagen(indiceImagen(r.icon));
        f.SetCancelarVisible(r.offers(Answer::Cancel));
    }
    // The second member, the text of the result, stays empty: this dialog has nothing to type in.
    return {fModal.run([](auto &d) { return d.Ejecutar(); }), {}};
}

DialogResult presentarError(const DialogRequest &r) {
    const qv::PerfilPrograma perfil = qv::PerfilActual();
    // TarvoAnalitica's error dialog has no owner, unless a modal window is up: there
    // it opens over that window, never behind it where nobody could answer it.
    ui::Modal<TFormDialogoAvisoError> fModal(perfil == qv::PerfilPrograma::Analitica ? ui::modalOwner() : r.owner,
                                             perfil);
    TFormDialogoAvisoError &f = *fModal;
    ui::keepAboveOwner(&f);
    f.setWindowTitle(r.title);
    // The request's text is the short message and its details the long one, as MostrarError fills
    // them.
    f.SetMensajeCorto(r.text);
    f.SetMensajeLargo(r.details);
    return {fModal.run([](auto &d) { return d.Ejecutar(); }), {}};
}

DialogResult presentarConfirmacion(const DialogRequest &r) {
    ui::Modal<TFormConfirmarProceso> fModal(r.owner);
    TFormConfirmarProceso &f = *fModal;
    ui::keepAboveOwner(&f);
    f.setWindowTitle(r.title);
    f.SetMensaje(ui::normalizeLineBreaks(r.text));
    // The caption and the visibility travel together: a button is shown only if the request offers
    // its answer, which is how an empty caption given to ConfirmarProcesoBotones hides it.
    f.SetBotonAceptar(textoBoton(r, Answer::OK, kAceptar), r.offers(Answer::OK));
    f.SetBotonCancelar(textoBoton(r, Answer::Cancel, kCancelar), r.offers(Answer::Cancel));
    return {fModal.run([](auto &d) { return d.Ejecutar(); }), {}};
}

DialogResult presentarPeticion(const DialogRequest &r) {
    ui::Modal<TFormDialogoPeticionDatos> fModal(r.owner);
    TFormDialogoPeticionDatos &f = *fModal;
    ui::keepAboveOwner(&f);
    f.setWindowTitle(r.title);
    f.SetMensaje(r.text);
    f.SetTexto(r.initialText);
    DialogResult res{fModal.run([](auto &d) { return d.Ejecutar(); }), {}};
    // The text is handed over on OK alone, so a cancelled dialog returns an empty one.
    if (res.answer == Answer::OK) res.text = f.Texto();
    return res;
}

// Builds the request for the message dialog without showing it; the caller passes it to mostrar.
// Both captions are needed even when conCancelar is false, because the TarvoAnalitica profile
// turns Cancel on here.
DialogRequest peticionAviso(DialogKind kind, const QString &Titulo, const QString &Texto, bool conCancelar,
                            const QString &TextoAceptar, const QString &TextoCancelar, ui::DialogIcon icono,
                            bool lineaEnBlanco) {
    DialogRequest r;
    r.kind = kind;
    r.title = Titulo;
    r.text = Texto;
    r.icon = icono;
    if (qv::EsAnalitica()) conCancelar = true;  // its message dialog always shows both buttons
    // The two lists must keep the same length and order, as textoBoton pairs them by index.
    r.buttons = conCancelar ? QList<Answer>{Answer::OK, Answer::Cancel} : QList<Answer>{Answer::OK};
    r.buttonTexts = conCancelar ? QStringList{TextoAceptar, TextoCancelar} : QStringList{TextoAceptar};
    // The flag is captured by value because the function is kept in the request and runs after
    // this routine has returned.
    r.present = [lineaEnBlanco](const DialogRequest &q) { return presentarAviso(q, lineaEnBlanco); };
    return r;
}

// Reduces the result to a yes or no: whatever is not OK, Cancel included, counts as false. An
// exception from the service passes through to the caller.
bool mostrar(const DialogRequest &r) { return ui::DialogService::instance().show(r).answer == Answer::OK; }

void pitar() {
    // The beep belongs to QApplication, so nothing sounds in a process that has only a
    // QCoreApplication or no application object; qobject_cast gives null for both.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

QString textoExcepcion(const std::exception &E) {
    if (const auto *db = dynamic_cast<const fb::Error *>(&E)) {
        // The engine's refusals in Spanish; the engine's own words are in the log.
        const QString rechazo = db::refusalText(*db);
        // An empty refusal text means there is no Spanish wording for this error, so the engine's
        // message is shown instead.
        return rechazo.isEmpty() ? db->message() : rechazo;
    }
    return QString::fromUtf8(E.what());
}

// An exception_ptr cannot be inspected directly, so it is thrown again and caught by type. A null
// pointer throws nothing and ends, like a non-standard exception, at the fixed text.
QString textoExcepcion(std::exception_ptr E) {
    try {
        if (E) std::rethrow_exception(E);
    } catch (const std::exception &e) {
        return textoExcepcion(e);
    } catch (...) {
        // Not a standard exception: the fixed text below.
    }
    return QStringLiteral("Error desconocido");
}

// Comparing with std::errc values rather than raw numbers lets codes of the platform's own
// category match too. Lack of memory is left out on purpose of the list's use: clasificar tests it
// separately and gives it another text.
bool esFaltaDeRecursos(const std::system_error &e) {
    const std::error_code c = e.code();
    return c == std::errc::too_many_files_open || c == std::errc::too_many_files_open_in_system ||
           c == std::errc::no_buffer_space || c == std::errc::no_space_on_device ||
           c == std::errc::resource_unavailable_try_again || c == std::errc::no_lock_available;
}

// Chooses the report by the exception's dynamic type, the first match winning. The first field of
// the result steers informar: when it is filled the error dialog opens with it as the short text,
// and when it is empty the second field goes out as a plain notice.
InformeExcepcion clasificar(const std::exception &E) {
    const QString mensaje = textoExcepcion(E);
    const QChar CR = QLatin1Char('\r');
    // Only the lock conflict gets this wording; other kinds of fb::Error go on to the tests below
    // and, matching none of them, end as a plain notice. The engine's message closes the text in
    // brackets, under a rule of 39 hyphens.
    if (const auto *db = dynamic_cast<const fb::Error *>(&E); db && db->kind() == fb::ErrorKind::LockConflict) {
        return {QStringLiteral("Aviso"), QStringLiteral("Coincidencia en el uso del registro.") + CR +
                                             QStringLiteral("Otro usuario lo tiene en uso.") + CR +
                                             QStringLiteral("Inténtelo de nuevo.    -No es un error-") + CR +
                                             QString(39, QLatin1Char('-')) + CR + QStringLiteral("Error InterBase: (") +
                                             mensaje + QLatin1Char(')')};
    }
    // Null for anything but a system_error, which is why both tests below check it before reading
    // the code.
    const auto *sys = dynamic_cast<const std::system_error *>(&E);
    if (dynamic_cast<const ui::OutOfResources *>(&E) || (sys && esFaltaDeRecursos(*sys)))
        return {QStringLiteral("Error de sistema"), QStringLiteral("No hay recursos suficientes") + CR + CR + mensaje};
    if (dynamic_cast<const std::bad_alloc *>(&E) || (sys && sys->code() == std::errc::not_enough_memory))
        return {QStringLiteral("Error de sistema"), QStringLiteral("No hay memoria suficiente") + CR + CR + mensaje};
    if (dynamic_cast<const ui::AccessViolation *>(&E)) {
        return {QStringLiteral("Error de sistema"),
                QStringLiteral("Acceso a memoria no permitido.") + CR +
                    QStringLiteral("Es posible que este utilizando demasiados recuros,") + CR +
                    QStringLiteral("cierre ventanas que no utilice y reintente la operación.") + CR + CR + mensaje};
    }
    // The empty short text selects the notice; a message "X" is shown as "Aviso" on one line and
    // "X" on the next.
    return {QString(), QStringLiteral("Aviso\r\n") + mensaje};
}

void informar(const InformeExcepcion &i) {
    // Nothing of the report may reach the caller but the silent abort after it.
    try {
        if (i.TextoCorto.isEmpty())
            MostrarAviso(i.Texto);
        else
            MostrarErrorAviso(i.TextoCorto, i.Texto);
    } catch (...) {
        // Last resort when even the dialog fails: the text goes to Qt's warning output and the
        // exception stops here, so that TratarExcepcion still reaches its own throw.
        qWarning("error report could not be shown: %s", qPrintable(ui::normalizeLineBreaks(i.Texto)));
    }
}

// Rethrows to test the type, as textoExcepcion does; a null pointer throws nothing and counts as
// no silent abort.
bool esAbortoSilencioso(std::exception_ptr E) {
    try {
        if (E) std::rethrow_exception(E);
    } catch (const ui::SilentAbort &) {
        return true;
    } catch (...) {
        // Any other kind of exception: not the silent abort.
    }
    return false;
}

// The two error types are caught one by one, each with its own handler, and both count as a
// database error. A null pointer gives false.
bool esErrorBaseDatos(std::exception_ptr E) {
    try {
        if (E) std::rethrow_exception(E);
    } catch (const fb::Error &) {
        return true;
    } catch (const db::Error &) {
        return true;
    } catch (...) {
        // Any other kind of exception: not a database error.
    }
    return false;
}

// A confirmation that could not be asked is no consent: it is reported and refused.
bool confirmar(const DialogRequest &r, const QString &operacion) {
    try {
        return mostrar(r);
    } catch (const ui::SilentAbort &) {
        // The silent abort is turned into a refusal without a message, and it does not travel
        // further up.
        return false;
    } catch (...) {
        // Taken before the inner try, so that the warning below can still tell the original
        // failure if the error dialog fails as well.
        const QString texto = textoExcepcion(std::current_exception());
        try {
            MostrarErrorAviso(QStringLiteral("Error en ") + operacion, texto);
        } catch (...) {
            qWarning("confirmation could not be shown: %s", qPrintable(texto));
        }
        return false;
    }
}

}  // namespace

// The Cancel caption is passed although no Cancel is asked for, since peticionAviso adds that
// button under the TarvoAnalitica profile.
bool MostrarMensaje(const QString &Titulo, const QString &Texto) {
    return mostrar(
        peticionAviso(DialogKind::Message, Titulo, Texto, false, kAceptar, kCancelar, ui::DialogIcon::Pin, false));
}

bool MostrarAviso(const QString &Texto) {
    return mostrar(peticionAviso(DialogKind::Notice, QStringLiteral("Aviso"), Texto, false, kAceptar, kCancelar,
                                 ui::DialogIcon::Pin, false));
}

bool MostrarDialogo(const QString &Titulo, const QString &Texto, int Icono, int Botones) {
    return MostrarDialogoBotones(Titulo, Texto, Icono, Botones, kAceptar, kCancelar);
}

bool MostrarDialogoBotones(const QString &Titulo, const QString &Texto, int Icono, int Botones,
                           const QString &TextoAceptar, const QString &TextoCancelar) {
    // TarvoAnalitica's message routine takes both arguments and uses neither.
    if (qv::EsAnalitica())
        return mostrar(peticionAviso(DialogKind::Message, Titulo, Texto, true, TextoAceptar, TextoCancelar,
                                     ui::DialogIcon::Pin, true));
    // Only the value 2 adds Cancel. Icono 3 with Botones 2, for example, becomes the Error icon,
    // then picture 1 (the red square), with both buttons, and the text starts one line lower.
    return mostrar(peticionAviso(DialogKind::Message, Titulo, Texto, Botones == 2, TextoAceptar, TextoCancelar,
                                 iconoDialogo(Icono), true));
}

bool IntentarOAvisar(const QString &Titulo, const QString &Texto, int Icono, const std::function<void()> &Accion) {
    try {
        Accion();
    } catch (const ui::SilentAbort &) {
        // This handler must stay ahead of the catch-all: the silent abort has to end the caller's
        // action too, not just be shown as a failure.
        throw;
    } catch (...) {
        MostrarDialogo(Titulo, Texto + ui::exceptionText(std::current_exception()), Icono, 1);
        return false;
    }
    return true;
}

bool MostrarErrorAviso(const QString &TextoCorto, const QString &TextoLargo) {
    return MostrarError(QStringLiteral("Aviso"), TextoCorto, TextoLargo);
}

bool MostrarError(const QString &Titulo, const QString &TextoCorto, const QString &TextoLargo) {
    DialogRequest r;
    r.kind = DialogKind::Error;
    r.title = Titulo;
    r.text = TextoCorto;
    r.details = TextoLargo;
    r.icon = ui::DialogIcon::Error;
    if (qv::EsAnalitica()) {
        r.buttons = {Answer::OK, Answer::Cancel};
        r.buttonTexts = {kAceptar, kCancelar};
    } else {
        r.buttons = {Answer::OK};
        r.buttonTexts = {kAceptar};
    }
    r.present = presentarError;
    // The answer is kept so that the beep can follow the dialog; if showing it throws, there is no
    // beep.
    const bool ok = mostrar(r);
    pitar();
    return ok;
}

bool MostrarErrorGeneral(const std::exception &E, QObject *Objeto) {
    // The text is copied out before Objeto is destroyed, so the dialog depends on neither.
    // Deleting null does nothing; any other Objeto is gone at once, and the caller must not use it
    // after this call.
    const QString texto = textoExcepcion(E);
    delete Objeto;
    return MostrarErrorAviso(QStringLiteral("Error General"), texto);
}

bool MostrarErrorGeneral(std::exception_ptr E, QObject *Objeto) {
    const QString texto = textoExcepcion(E);
    delete Objeto;
    return MostrarErrorAviso(QStringLiteral("Error General"), texto);
}

void EjecutarConErrorGeneral(const std::function<void()> &Accion) {
    try {
        Accion();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        // With no object to free, null is passed; current_exception keeps the caught exception
        // whatever its type.
        MostrarErrorGeneral(std::current_exception(), nullptr);
    }
}

bool ConfirmarProceso(const QString &Titulo, const QString &Mensaje) {
    return ConfirmarProcesoBotones(Titulo, Mensaje, kAceptar, kCancelar, 0);
}

bool ConfirmarProcesoBotones(const QString &Titulo, const QString &Mensaje, const QString &TextoAceptar,
                             const QString &TextoCancelar, int Icono) {
    Q_UNUSED(Icono);  // accepted for the callers; it changes nothing that is shown
    DialogRequest r;
    r.kind = DialogKind::Confirmation;
    r.title = Titulo;
    r.text = Mensaje;
    // Starts from an empty list, so that only the answers with a caption below are offered.
    r.buttons.clear();
    // Answer and caption are appended together to keep the lists parallel. With an empty
    // TextoAceptar and "&Cerrar" as TextoCancelar, the lists hold just Cancel and "&Cerrar", both
    // at index 0.
    if (!TextoAceptar.isEmpty()) {
        r.buttons.append(Answer::OK);
        r.buttonTexts.append(TextoAceptar);
    }
    if (!TextoCancelar.isEmpty()) {
        r.buttons.append(Answer::Cancel);
        r.buttonTexts.append(TextoCancelar);
    }
    r.icon = ui::DialogIcon::Question;
    r.present = presentarConfirmacion;
    // The name given here ends up in the error dialog, as "Error en ConfirmarProceso", if the
    // question cannot be shown.
    return confirmar(r, QStringLiteral("ConfirmarProceso"));
}

// The type of the fourth argument, number or text, selects between the two overloads; this one
// only puts the arguments back in order.
bool ConfirmarProcesoBotones(const QString &Titulo, const QString &Mensaje, const QString &TextoAceptar, int Icono,
                             const QString &TextoCancelar) {
    return ConfirmarProcesoBotones(Titulo, Mensaje, TextoAceptar, TextoCancelar, Icono);
}

// Brings no present function, so the presenter set by InstalarDialogos decides. Yes and No are
// outside its OK and Cancel test, which sends the question to the standard box.
Answer PreguntarSiNoCancelar(const QString &Titulo, const QString &Texto, const QStringList &Textos) {
    DialogRequest r;
    r.kind = DialogKind::Confirmation;
    r.title = Titulo;
    r.text = Texto;
    r.buttons = {Answer::Yes, Answer::No, Answer::Cancel};
    r.buttonTexts = Textos.isEmpty() ? QStringList{QStringLiteral("&Sí"), QStringLiteral("&No"), kCancelar} : Textos;
    // Cancel is the default button, so a hasty Enter neither accepts nor discards anything.
    r.defaultButton = Answer::Cancel;
    r.icon = ui::DialogIcon::Question;
    try {
        const Answer a = ui::DialogService::instance().show(r).answer;
        // Lets through Yes and No alone; any other answer becomes Cancel, so callers have three
        // cases to handle.
        return a == Answer::Yes || a == Answer::No ? a : Answer::Cancel;
    } catch (const ui::DialogFailure &) {
        return Answer::Cancel;  // no answer is no consent to lose an edit
    }
}

bool PedirTexto(const QString &Titulo, const QString &Mensaje, QString &Texto) {
    // Cleared before the dialog opens, so the caller's old value survives neither a cancel nor an
    // exception from the service.
    Texto.clear();
    DialogRequest r;
    r.kind = DialogKind::TextRequest;
    r.title = Titulo;
    r.text = Mensaje;
    r.buttons = {Answer::OK, Answer::Cancel};
    r.buttonTexts = {kAceptar, kCancelar};
    r.present = presentarPeticion;
    // Calls the service directly because mostrar would drop the typed text and keep only the
    // answer.
    const DialogResult res = ui::DialogService::instance().show(r);
    if (res.answer != Answer::OK) return false;
    Texto = res.text;
    return true;
}

// The lost connection is tested first and wins if both tests should hold. Any other exception
// gives Ninguna, meaning that it is no reason to stop the whole run.
TParadaProceso ParadaDe(std::exception_ptr E) {
    if (fb::isLostConnection(E)) return TParadaProceso::ConexionPerdida;
    if (fb::isDiskFull(E)) return TParadaProceso::DiscoLleno;
    return TParadaProceso::Ninguna;
}

// Proceso is put in after "el proceso de", so "cierre" reads "el proceso de cierre se ha
// detenido". Ninguna gives an empty string.
QString TextoProcesoDetenido(TParadaProceso Parada, const QString &Proceso) {
    switch (Parada) {
        case TParadaProceso::ConexionPerdida:
            return QStringLiteral(
                       "Se ha perdido la conexión con la base de datos: el proceso de %1 se ha detenido. "
                       "Compruebe la red o el servidor.")
                .arg(Proceso);
        case TParadaProceso::DiscoLleno:
            return QStringLiteral(
                       "El disco de la base de datos está lleno: el proceso de %1 se ha detenido. Libere "
                       "espacio en el disco del servidor antes de seguir.")
                .arg(Proceso);
        case TParadaProceso::Ninguna:
            break;
    }
    return {};
}

InformeExcepcion ClasificarExcepcion(std::exception_ptr E) {
    try {
        if (E) std::rethrow_exception(E);
    } catch (const std::exception &e) {
        return clasificar(e);
    } catch (...) {
        // Not a standard exception: the plain notice below.
    }
    // Reached by a null pointer or a non-standard exception; textoExcepcion then supplies "Error
    // desconocido" as the line under "Aviso".
    return {QString(), QStringLiteral("Aviso\r\n") + textoExcepcion(E)};
}

void TratarExcepcion(const std::exception &E) {
    // The base reference is enough, since clasificar finds the real type by dynamic_cast. As
    // informar lets no exception out, the silent abort below is what the caller receives.
    informar(clasificar(E));
    throw ui::SilentAbort();
}

void TratarExcepcion(std::exception_ptr E) {
    // Without this test an action already ended silently would be reported once more at each level
    // that handles it.
    if (!esAbortoSilencioso(E)) informar(ClasificarExcepcion(E));
    throw ui::SilentAbort();
}

void TratarErrorBaseDatos(const std::exception &E) { TratarExcepcion(E); }

void TratarErrorBaseDatos(std::exception_ptr E) { TratarExcepcion(E); }

void InstalarDialogos() {
    // Each case either returns the answer of a shared dialog or breaks out to the standard box at
    // the end, which takes secret text requests and requests with answers the shared dialogs have
    // no button for.
    ui::DialogService::instance().setPresenter([](const DialogRequest &r) -> DialogResult {
        switch (r.kind) {
            case DialogKind::Error:
                return presentarError(r);
            case DialogKind::TextRequest:
                if (r.secret) break;  // the password dialog is shown by its own routine
                return presentarPeticion(r);
            case DialogKind::Confirmation:
                // The confirmation dialog of the processes has OK and Cancel; other answers
                // ("Sí", "No", "Cancelar") go to the standard box, which offers them all.
                if (std::all_of(r.buttons.begin(), r.buttons.end(),
                                [](Answer a) { return a == Answer::OK || a == Answer::Cancel; }))
                    return presentarConfirmacion(r);
                break;
            case DialogKind::Message:
            case DialogKind::Notice:
            case DialogKind::Custom:
                // The message dialog has just OK and Cancel, so a request with any other answer
                // must not reach it. The false leaves out the blank first line that MostrarDialogo
                // asks for.
                if (std::all_of(r.buttons.begin(), r.buttons.end(),
                                [](Answer a) { return a == Answer::OK || a == Answer::Cancel; }))
                    return presentarAviso(r, false);
                break;
        }
        return ui::DialogService::standardPresenter(r);
    });
    // The qv datasets report database errors through the shared routine; its silent
    // abort stays here, since the dataset decides itself whether its action ends.
    qv::Servicios servicios;
    // The lambda drops the bool of MostrarAviso, as the datasets only need the notice shown.
    servicios.mostrarAviso = [](const QString &texto) { MostrarAviso(texto); };
    if (qv::EsAnalitica()) {
        // TarvoAnalitica does not decode errors: the notice holds the bare message.
        servicios.informarErrorBaseDatos = [](std::exception_ptr e) { MostrarAviso(qv::TextoError(e)); };
    } else {
        servicios.informarErrorBaseDatos = [](std::exception_ptr e) {
            try {
                TratarErrorBaseDatos(e);
            } catch (const ui::SilentAbort &) {
                // The silent abort ends the action without a message: nothing to report.
            }
        };
    }
    qv::InstalarServicios(std::move(servicios));
    // A database error that reaches a handler's last net is told as the windows tell
    // theirs ("Aviso", the refusal in Spanish), not as an unknown failure.
    ui::setExceptionReporter([](std::exception_ptr e) {
        // False leaves the exception unreported here; only fb::Error and db::Error are taken over.
        if (!esErrorBaseDatos(e)) return false;
        qv::InformarErrorBaseDatos(e);
        return true;
    });
    // The fields of the qv datasets show the text their display records ask for.
    qv::InstalarTextoCampo([](db::Field &f, QString &t, bool d) { TextoCampo(f, t, d); });
    // A document the desktop cannot open (no program for text files, say) is not
    // lost: the user is told where it is.
    sys::setDocumentNotOpenedNotice(
        [](const QString &ruta) { ui::guard([&] { MostrarAviso(TextoDocumentoNoAbierto(ruta)); }); });
    InstalarRegistroErrores();
}

QString TextoDocumentoNoAbierto(const QString &Ruta) {
    // A relative path is resolved against the current directory, so "informe.txt" is shown with
    // its whole folder, in the separators of the platform.
    return QStringLiteral(
               "No se ha podido abrir el fichero: el escritorio no tiene ningún programa que lo abra.\r\n"
               "\r\nEl fichero está en:\r\n") +
           QDir::toNativeSeparators(QFileInfo(Ruta).absoluteFilePath());
}

// Puts together the engine's details and, each only when present, the parameter and the trimmed
// statement, so an error without SQL leaves no empty heading in the log.
QString TextoRegistroError(const fb::Error &E) {
    QString texto = E.details();
    if (!E.parameter().isEmpty()) texto += QStringLiteral("\nParámetro: ") + E.parameter();
    if (!E.sql().isEmpty()) texto += QStringLiteral("\nSentencia:\n") + E.sql().trimmed();
    return texto;
}

void InstalarRegistroErrores() {
    fb::setErrorLog([](const fb::Error &e) { sys::appendToProgramLog(TextoRegistroError(e)); });
}
