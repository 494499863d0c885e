// The randomized clerk: random sequences of a clerk's real events on the
// maintenance windows of TarvoModulo, from a seed, checked after every step
// against a model of what the clerk typed and confirmed.
//
// A run (TCaso) names the window, the size of the main window, the seed and
// either a number of steps to choose or the steps to replay. Each step is a
// line of the window script seam (plataforma/ui/uiscript.h), with the answers
// given to the dialogs that it brought up. The clerk runs in a process of its
// own (EjecutarEmpleado), so that a crash or a hang is seen from outside
// (EjecutarRonda) and the failing run shrunk to the fewest steps that still
// fail (ReducirCaso), each replay on a fresh copy of the database.
//
// The text form of a case, as written and read back (--repetir FICHERO):
//
//   # comments
//   ventana Contratos
//   tamano 1024x720
//   semilla 17
//   fallo [base] ...          what the run found (read back, not checked)
//   pasos
//   clic FormMantenimientoContratos/wwDBNavegador/Insert
//   teclea MANT<Tab>
//     > Yes   # «Aviso»: ...  an answer to a dialog of the step above (what it said, for the reader)
//
// Answers are written as the dialog script writes them (OK, Cancel, Yes, No,
// Retry, Abort, Ignore, All, Close, text:TEXT).
#pragma once

#include "plataforma/ui/dialogservice.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace empleado {

struct TPaso {
    QString Orden;           // a line of the window script
    QStringList Respuestas;  // the answers of its dialogs, in order
    QStringList Dialogos;    // what each of them said, for the reader (parallel to Respuestas)
};

struct TCaso {
    QString Ventana;          // the name of its description (NombresVentanas)
    QSize Tamano{1024, 720};  // of the main window
    quint64 Semilla = 0;
    int Pasos = 0;  // steps to choose; the replay's are Lista
    QList<TPaso> Lista;
    QString Fallo;  // what the run found, for the reader
};

QString TextoCaso(const TCaso &Caso);
// False with why in Error when the text is not a case.
bool LeerCaso(const QString &Texto, TCaso &Caso, QString *Error = nullptr);
bool LeerFicheroCaso(const QString &Ruta, TCaso &Caso, QString *Error = nullptr);
bool EscribirFicheroCaso(const QString &Ruta, const TCaso &Caso);

// An answer in the dialog script's words, and back.
QString TextoRespuesta(const ui::ScriptedAnswer &Respuesta);
bool LeerRespuesta(const QString &Texto, ui::ScriptedAnswer &Respuesta);

// The windows the clerk knows, by the names a case gives them.
QStringList NombresVentanas();

// ---------------------------------------------------------------- the clerk's own process

// What the clerk's process writes on its standard output, a line each, so that
// whoever started it knows how far it got even when it crashes or hangs:
//   paso TAB N TAB ORDEN           step N begins
//   respuesta TAB N TAB RESPUESTA TAB DIALOGO  an answer given during step N, and to what
//   fallo TAB TEXTO                a check failed (line breaks as \n): status kEstadoFallo
//   pendiente TAB TEXTO            a check failed on a fault known and being mended apart: the run goes on
//   fin                            every step done and checked: status 0
inline constexpr int kEstadoFallo = 3;

struct TOpcionesEmpleado {
    TCaso Caso;
    bool Repetir = false;  // replay Caso.Lista instead of choosing
    QString Base;          // the database to work on (a copy of its own)
};

// Runs the clerk in this process: the program's data modules and main window
// on the database, the window opened, each step done and checked. Returns the
// process status (0, kEstadoFallo, or another on a fault of the run itself).
int EjecutarEmpleado(const TOpcionesEmpleado &Opciones);

// ---------------------------------------------------------------- watching it from outside

struct TResultadoRonda {
    enum class Tipo { Limpia, Fallo, Caida, Cuelgue, Error };
    Tipo Resultado = Tipo::Error;
    QString Motivo;          // the check that failed, the signal, the step that hung
    TCaso Hecho;             // the steps done (with their answers), up to the last begun
    QString Errores;         // the end of its standard error
    QStringList Pendientes;  // faults seen that are known and mended elsewhere (kPendientes), once each
    int Segundos = 0;        // how long the run took
    // What two runs must share to be the same failure (the shrinker keeps it).
    QString Firma() const;
};
QString TextoTipo(TResultadoRonda::Tipo Tipo);

struct TOpcionesRonda {
    QString Programa;              // the clerk's program (its own --hijo mode)
    QString Base;                  // the database each run gets a fresh copy of
    QString Carpeta;               // where the copies and installation folders go
    int LimitePasoSegundos = 180;  // a step that takes longer is a hang
};

// Runs one case in a process of its own on a fresh copy of the base.
TResultadoRonda EjecutarRonda(const TOpcionesRonda &Opciones, const TCaso &Caso, bool Repetir);

// The fewest steps of Fallido (a replay of Hecho) that still fail as Original
// did, by dropping chunks of steps (delta debugging), each candidate replayed
// on a fresh copy; at most TopeSegundos of replays. Progress lines go to Traza.
TCaso ReducirCaso(const TOpcionesRonda &Opciones, const TResultadoRonda &Original, int TopeSegundos,
                  const std::function<void(const QString &)> &Traza = {});

// The demo database (kelvo demo, the program Kelvo) in the folder Carpeta, made
// there once and shared by whoever asks for it after (under a lock); its path.
// Raises with the program's own error when it cannot be made.
QString BaseDemo(const QString &Carpeta, const QString &Kelvo);

}  // namespace empleado
