/*
 * Sends messages, questions and error reports through one replaceable table of functions, whose
 * first entries open dialogs with ui::DialogService. The public functions look the table up at the
 * moment of the call, so a routine installed later serves the calls that follow. Field text works
 * the same way with a routine of its own. The other helpers build on this: a failed settings write
 * ends in a notice, and the length checks ask the database how many characters a column holds.
 */
#include "qvlib/qvServicios.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QGuiApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qv {

namespace {

// Called when a dialog is built, not when the table is, so a name set later during start-up still
// reaches the caption.
QString tituloAplicacion() {
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

Servicios porDefecto() {
    Servicios s;
    s.mostrarMensaje = [](const QString &texto) {
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Message;
        r.title = tituloAplicacion();
        r.text = texto;
        r.buttons = {ui::Answer::OK};
        ui::DialogService::instance().show(r);
    };
    s.preguntarSiNo = [](const QString &pregunta) {
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Confirmation;
        r.title = tituloAplicacion();
        r.text = pregunta;
        r.icon = ui::DialogIcon::Question;
        r.buttons = {ui::Answer::Yes, ui::Answer::No};
        r.defaultButton = ui::Answer::Yes;
        // Whatever answer is not Yes counts as a refusal.
        return ui::DialogService::instance().show(r).answer == ui::Answer::Yes;
    };
    s.mostrarAviso = [](const QString &texto) {
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Notice;
        r.title = QStringLiteral("Aviso");
        r.text = texto;
        r.icon = ui::DialogIcon::Warning;
        r.buttons = {ui::Answer::OK};
        ui::DialogService::instance().show(r);
    };
    s.informarErrorBaseDatos = [](std::exception_ptr e) {
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Notice;
        r.title = QStringLiteral("Aviso");
        r.text = TextoError(e);
        r.icon = ui::DialogIcon::Warning;
        r.buttons = {ui::Answer::OK};
        ui::DialogService::instance().show(r);
    };
    return s;
}

Servicios &actuales() {
    // Built on the first call, so hooks can be used or installed before this file's other statics
    // would be ready.
    static Servicios s = porDefecto();
    return s;
}

}  // namespace

void InstalarServicios(Servicios servicios) {
    // Hooks left empty go back to the default, not to what was installed before: installing just
    // mostrarAviso resets the other three. No entry ends up empty, so the callers need no check.
    const Servicios d = porDefecto();
    Servicios &a = actuales();
    a.mostrarMensaje = servicios.mostrarMensaje ? std::move(servicios.mostrarMensaje) : d.mostrarMensaje;
    a.preguntarSiNo = servicios.preguntarSiNo ? std::move(servicios.preguntarSiNo) : d.preguntarSiNo;
    a.mostrarAviso = servicios.mostrarAviso ? std::move(servicios.mostrarAviso) : d.mostrarAviso;
    a.informarErrorBaseDatos =
        servicios.informarErrorBaseDatos ? std::move(servicios.informarErrorBaseDatos) : d.informarErrorBaseDatos;
}

void RestablecerServicios() { actuales() = porDefecto(); }

void MostrarMensajeSimple(const QString &texto) { actuales().mostrarMensaje(texto); }

bool PreguntarSiNo(const QString &pregunta) { return actuales().preguntarSiNo(pregunta); }

void MostrarAviso(const QString &texto) { actuales().mostrarAviso(texto); }

bool GuardarConfiguracion(sys::IniFile &Ini, const QString &Ajuste) {
    if (Ini.updateFile()) return true;
    // The reason is taken before the reload, so that it is the one the failed write left.
    const QString motivo = Ini.lastError();
    Ini.reload();
    AvisarNoGuardado(Ajuste, motivo);
    return false;
}

void AvisarNoGuardado(const QString &Ajuste, const QString &Motivo) {
    // One arg call with both texts replaces them in a single pass: a "%1" inside Ajuste stays as
    // it is.
    MostrarAviso(QStringLiteral("No se ha podido guardar %1.\n%2.").arg(Ajuste, Motivo));
}

void InformarErrorBaseDatos(std::exception_ptr error) { actuales().informarErrorBaseDatos(error); }

namespace {

RutinaTextoCampo &rutinaTextoCampo() {
    static RutinaTextoCampo r;
    return r;
}

}  // namespace

void InstalarTextoCampo(RutinaTextoCampo rutina) { rutinaTextoCampo() = std::move(rutina); }

void TextoCampo(db::Field &Field, QString &Text, bool DisplayText) {
    if (const RutinaTextoCampo &r = rutinaTextoCampo())
        r(Field, Text, DisplayText);
    else
        Text = Field.defaultText(DisplayText);
}

QString TextoError(std::exception_ptr error) {
    // The engine's errors in Spanish, as every message gives them; a dataset's
    // write already says its refusal with its captions.
    return ui::exceptionText(error);
}

int CaracteresColumna(fb::Database *Base, const QString &Columna) {
    // 0 stands for "no known limit", and both callers below then skip their check. The name is cut
    // at the first dot: "TABLA.COLUMNA" gives "TABLA" and "COLUMNA".
    if (!Base || !Base->isConnected()) return 0;
    try {
        const fb::Column c =
            fb::describeColumn(*Base, Columna.section(QLatin1Char('.'), 0, 0), Columna.section(QLatin1Char('.'), 1));
        return c.characters;
    } catch (const fb::Error &) {
        // A column the database lacks: what is written to it says so then.
        return 0;
    }
}

void LimitarAColumna(QLineEdit *Edit, fb::Database *Base, const QString &Columna) {
    // A maximum of 0 would let nothing be typed, so an unknown length leaves the edit's own limit.
    // Setting a maximum also cuts a longer text already in the edit.
    if (const int n = CaracteresColumna(Base, Columna); Edit && n > 0) Edit->setMaxLength(n);
}

void ComprobarLongitud(const QString &Texto, fb::Database *Base, const QString &Columna, const QString &Campo) {
    const int n = CaracteresColumna(Base, Columna);
    // Has to run before the value is written. With n = 30, a text of 30 passes and one of 31
    // throws.
    if (n > 0 && Texto.size() > n)
        throw db::Error(QStringLiteral("«%1» admite %2 caracteres y el texto tiene %3: acórtelo, no se ha guardado.")
                            .arg(Campo)
                            .arg(n)
                            .arg(Texto.size()));
}

CursorEspera::CursorEspera() {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Override cursors form a stack, so puesto_ records that this object pushed one and nested
        // objects each take back their own.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        puesto_ = true;
    }
}

CursorEspera::~CursorEspera() {
    if (puesto_ && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void RecortarMemoriaProceso() {
#ifdef Q_OS_WIN
    // Both sizes at -1 ask Windows to trim the working set; the pages come back as they are used.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#endif
}

}  // namespace qv
