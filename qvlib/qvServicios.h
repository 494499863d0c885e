// What the datasets of qvlib need from the layers above them.
//
// qvlib sits below modulo/conexion (plataforma <- qvlib <- modulo/conexion), so
// it cannot call the shared message and error routines of Mensajes.h directly.
// It calls these hooks instead: modulo/conexion installs its routines at
// start-up (InstalarServicios), and until then the defaults below go straight
// to ui::DialogService. Hooks left empty in the structure keep their default.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QLineEdit;
namespace db {
class Field;
}
namespace fb {
class Database;
}
namespace sys {
class IniFile;
}

namespace qv {

struct Servicios {
    // A plain message box captioned with the application's title.
    std::function<void(const QString &texto)> mostrarMensaje;
    // A Yes/No question; true on Yes.
    std::function<bool(const QString &pregunta)> preguntarSiNo;
    // A notice captioned "Aviso" (the shared MostrarAviso once installed).
    std::function<void(const QString &texto)> mostrarAviso;
    // Reports a database error to the user and returns: the caller decides
    // whether the current action ends (qvlib then raises ui::SilentAbort). The
    // installed routine is TratarErrorBaseDatos with its silent abort caught.
    std::function<void(std::exception_ptr error)> informarErrorBaseDatos;
};

void InstalarServicios(Servicios servicios);
// Back to the defaults (tests).
void RestablecerServicios();

void MostrarMensajeSimple(const QString &texto);
bool PreguntarSiNo(const QString &pregunta);
void MostrarAviso(const QString &texto);

// Writes the pending changes of a settings file (a Buffered one). A file that
// cannot be written keeps what it held, and the notice says which setting was
// not saved (Ajuste, "los filtros de la rejilla"), the file and why; then false
// and the changes are dropped, so that nothing writes them later unannounced.
bool GuardarConfiguracion(sys::IniFile &Ini, const QString &Ajuste);
// The notice of a setting that could not be saved, with the reason (that names the file).
void AvisarNoGuardado(const QString &Ajuste, const QString &Motivo);
void InformarErrorBaseDatos(std::exception_ptr error);

// The text of every field of a qv dataset: the datasets give their fields this
// get-text event when they build their display records, so that every control
// and grid cell shows the text the field's record asks for. The formatting is
// the shared field-text routine of modulo/conexion, installed at start-up;
// until then (and after an empty routine) a field shows its plain text.
using RutinaTextoCampo = std::function<void(db::Field &Field, QString &Text, bool DisplayText)>;
void InstalarTextoCampo(RutinaTextoCampo rutina);
void TextoCampo(db::Field &Field, QString &Text, bool DisplayText);

// The text of an exception as the user should read it (fb::Error, db::Error,
// any std::exception).
QString TextoError(std::exception_ptr error);

// The characters that the text column "TABLA.COLUMNA" holds, as the engine
// describes it; 0 when Base is not connected or has no such column.
int CaracteresColumna(fb::Database *Base, const QString &Columna);
// A line edit whose text is stored in that column takes no more than it holds,
// as one bound to the column's field does.
void LimitarAColumna(QLineEdit *Edit, fb::Database *Base, const QString &Columna);
// Refuses Texto, naming the field by Campo, when it is longer than the column
// holds: nothing is stored cut.
void ComprobarLongitud(const QString &Texto, fb::Database *Base, const QString &Columna, const QString &Campo);

// The SQL-wait cursor while it lives: every exit path, an exception included,
// gives the cursor back. Does nothing without a GUI application.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;

private:
    bool puesto_ = false;
};

// A cursor kept across two steps of one operation (set before an open, given
// back after it or when it fails).
class CursorOperacion {
public:
    void poner() {
        if (!cursor_) cursor_.emplace();
    }
    void quitar() { cursor_.reset(); }
    bool puesto() const { return cursor_.has_value(); }

private:
    std::optional<CursorEspera> cursor_;
};

// Gives memory back to the system after an open or a procedure run. The
// working-set trim exists on Windows only; elsewhere there is nothing to do.
void RecortarMemoriaProceso();

}  // namespace qv
