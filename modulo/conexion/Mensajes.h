// The shared message, confirmation and error routines of both programs. Every
// one of them goes through the dialog service (ui::DialogService): the real
// dialogs are shown when it is interactive, scripted answers otherwise.
//
// The program profile (qvlib/qvPerfil.h) selects TarvoAnalitica's build of them:
// its message dialog always offers OK and Cancel and keeps its design picture
// (MostrarDialogo takes Icono and Botones and uses neither), its error dialog
// has OK and Cancel and no owner, and the qv datasets' database errors are shown
// with their bare message instead of being decoded by TratarExcepcion.
#pragma once

#include "plataforma/ui/dialogservice.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QObject;
namespace fb {
class Error;
}

// Message dialog captioned Titulo with OK alone; true on OK.
bool MostrarMensaje(const QString &Titulo, const QString &Texto);
// Message dialog captioned "Aviso" with OK alone; true on OK.
bool MostrarAviso(const QString &Texto);
// Message dialog with a picture by Icono (1 question, 2 and 4 warning, 3 error,
// other values the pin) and Cancel beside OK when Botones is 2; true on OK.
bool MostrarDialogo(const QString &Titulo, const QString &Texto, int Icono, int Botones);
// As MostrarDialogo with the captions of the two buttons replaced.
bool MostrarDialogoBotones(const QString &Titulo, const QString &Texto, int Icono, int Botones,
                           const QString &TextoAceptar, const QString &TextoCancelar);
// Runs Accion. A failure of it (the silent abort aside, which goes on) is shown
// by MostrarDialogo with OK alone, Texto followed by the error's text; then the
// answer is false.
bool IntentarOAvisar(const QString &Titulo, const QString &Texto, int Icono, const std::function<void()> &Accion);
// Error dialog captioned "Aviso"; a beep after it; true on OK.
bool MostrarErrorAviso(const QString &TextoCorto, const QString &TextoLargo);
// Error dialog captioned Titulo; a beep after it; true on OK.
bool MostrarError(const QString &Titulo, const QString &TextoCorto, const QString &TextoLargo);
// Frees Objeto (may be null), then "Error General" with the exception's text.
bool MostrarErrorGeneral(const std::exception &E, QObject *Objeto);
bool MostrarErrorGeneral(std::exception_ptr E, QObject *Objeto);
// Runs Accion as the outermost frame of a handler: the silent abort ends it
// quietly, any other failure is shown by MostrarErrorGeneral.
void EjecutarConErrorGeneral(const std::function<void()> &Accion);

// Confirmation with OK and Cancel; true only on OK. A confirmation that cannot
// be shown is a refusal: the failure is reported and the answer is false.
bool ConfirmarProceso(const QString &Titulo, const QString &Mensaje);
// As ConfirmarProceso; an empty button text hides that button, a non-empty one
// becomes its caption; Icono has no visible effect.
bool ConfirmarProcesoBotones(const QString &Titulo, const QString &Mensaje, const QString &TextoAceptar,
                             const QString &TextoCancelar, int Icono);
// The same with the icon between the two captions, as some callers write it.
bool ConfirmarProcesoBotones(const QString &Titulo, const QString &Mensaje, const QString &TextoAceptar, int Icono,
                             const QString &TextoCancelar);

// A question answered with "Sí", "No" or "Cancelar" (Textos replaces those
// captions, in that order); Cancel when it is closed or cannot be shown.
ui::Answer PreguntarSiNoCancelar(const QString &Titulo, const QString &Texto, const QStringList &Textos = {});

// Asks for one line of text; Texto is what was typed when it ends with OK and
// empty otherwise. Returns true on OK.
bool PedirTexto(const QString &Titulo, const QString &Mensaje, QString &Texto);

// Reports E by its kind (lock conflict, lack of resources or memory, invalid
// memory access, any other) and then ends the current action with the silent
// abort, always. A silent abort handed in is not reported, only raised again.
[[noreturn]] void TratarExcepcion(const std::exception &E);
[[noreturn]] void TratarExcepcion(std::exception_ptr E);
// The routine the windows call for database errors: the same report and abort.
[[noreturn]] void TratarErrorBaseDatos(const std::exception &E);
[[noreturn]] void TratarErrorBaseDatos(std::exception_ptr E);

// The text that TratarExcepcion shows for E, and the short text of its error
// dialog (empty when it is a plain notice).
struct InformeExcepcion {
    QString TextoCorto;  // "Aviso" or "Error de sistema" for the error dialog; empty: MostrarAviso
    QString Texto;
};
InformeExcepcion ClasificarExcepcion(std::exception_ptr E);

// Why a run stopped before its end: the database took no more work, its
// connection lost or its disk full (fb::stopsEveryRun). Each run then stops at
// the unit it was on and says it once, at its end.
enum class TParadaProceso { Ninguna, ConexionPerdida, DiscoLleno };
TParadaProceso ParadaDe(std::exception_ptr E);
// The first line of that closing message: "Se ha perdido la conexión con la
// base de datos: el proceso de <Proceso> se ha detenido. …".
QString TextoProcesoDetenido(TParadaProceso Parada, const QString &Proceso);

// Makes the shared dialogs the ones the dialog service shows for requests that
// bring no dialog of their own (the application's last net among them), and
// installs the shared routines that the qv datasets call (their error reports
// and the text of their fields by their display records) and the notice of a
// document that the desktop could not open (sys::startDocument).
void InstalarDialogos();
// That notice's text: the file could not be opened, and its full path.
QString TextoDocumentoNoAbierto(const QString &Ruta);

// Every failed statement goes to the programs' log (sys::programLogPath) with the
// engine's full message and its SQL text, which no message shows. InstalarDialogos
// installs it.
void InstalarRegistroErrores();
// The entry that InstalarRegistroErrores writes for an error.
QString TextoRegistroError(const fb::Error &E);
