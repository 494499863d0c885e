// The session data module: TarvoModulo's two database connections (the host
// database and the postal-codes database beside it), every transaction of the
// billing program, the shared commit, and the module's schema upgrade that runs
// at every connection.
#pragma once

#include "plataforma/fb/fb.h"
#include "qvlib/qvIBQuery.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The character set both programs name on their connection to the host
// database: none, so that the engine hands over the stored bytes as they are,
// read and written as Windows-1252, the code page the host keeps its text in.
inline constexpr const char *kJuegoCaracteresKelvo = "NONE";

// File name of the postal-codes database, always in the folder of the host database.
inline constexpr const char *kNombreBaseCodigosPostales = "CODIGOS_POSTALES.FDB";

// The postal-codes database that belongs to a host database path: the folder part
// of the path (with its trailing separator) followed by the file name. A server
// prefix ("host:" or "host/port:") is kept, so the file is opened on the same
// server; both '/' and '\' separate folders; a path without a folder gives the
// bare file name (on a server, the bare name after the prefix).
QString RutaBaseCodigosPostales(const QString &RutaBaseDatos);

// What one upgrade batch left behind in its last run (for the start-up's report).
struct TResultadoLote {
    QString NombreMarca;
    bool Ejecutado = false;   // it was pending and its statements ran
    QStringList Errores;      // error texts as written to the log
    bool Incompleto = false;  // an error other than the one expected on a new database
    QString FicheroLog;       // where the log went; empty when none was written
};

class TDatosSesion {
public:
    TDatosSesion();
    // The module's destroy: commits the active default transaction (an error is
    // shown and destruction goes on) and closes the host connection.
    ~TDatosSesion();
    TDatosSesion(const TDatosSesion &) = delete;
    TDatosSesion &operator=(const TDatosSesion &) = delete;

    // Declared first so that they outlive every transaction and statement on them.
    fb::Database BaseDatosKelvo;
    fb::Database BaseDatosCodigosPostales;

    fb::Transaction IBTransaccion;
    fb::Transaction IBTransCabecera;
    fb::Transaction IBTransLinea;
    fb::Transaction IBTransCalculo;
    fb::Transaction IBTransEnlace;
    fb::Transaction IBTransBorrarAlbaran;
    fb::Transaction IBTransaccionCodigosPostales;

    // One upgrade statement at a time, sent raw: procedure and trigger bodies
    // keep their ':VARIABLE' references untouched.
    fb::Statement IBSQLActualizarBD;
    TqvIBQuery qConsultaActualizacionBD;

    // Connects the program: closes a previous connection, opens the host
    // database with these credentials, starts the default transaction, opens
    // the postal-codes database and runs the schema upgrade. A failure of the
    // host connection or of the upgrade reaches the caller. The postal-codes
    // database is not needed by the upgrade: when it cannot be opened the
    // upgrade still runs and the failure is shown on its own afterwards.
    void AbrirBaseDeDatos(const QString &RutaBaseDatos, const QString &NombreUsuario, const QString &Password);
    // Opens CODIGOS_POSTALES.FDB beside RutaBaseDatos with the same credentials.
    void AbrirBaseDeDatosCodigoPostales(const QString &RutaBaseDatos, const QString &NombreUsuario,
                                        const QString &Password);
    // Commits the default transaction retaining its cursors, after the question
    // "¿ Confirmar cambios ?" when Preguntar. True when it committed. Never
    // raises: a failed commit is reported through the database-error routine's
    // report (without its abort, since callers go on with the answer) and gives
    // false; the work stays pending, so the next commit tries again.
    bool ConfirmarCambios(bool Preguntar);

    // Schema upgrade: each pending batch behind the administrator gate, its
    // statements one by one, failures logged per batch.
    void ActualizarBD();
    bool NecesitaActualizacion();
    void EjecutarSentenciaActualizacion(const QString &Sentencia, QString &Error);
    // Returns only when the right password was typed; after the third wrong
    // answer takes the forced end of the run: the registered cleanups (this
    // session's rollback and close of both databases among them), then
    // TerminarPrograma (when that returns, the silent abort ends the action).
    void PedirClaveAdministrador();
    void PedirDato(const QString &Titulo, const QString &Etiqueta, QString &Texto, int Modo,
                   const QString &TextoInicial);

    // The exit of a forced end, once the cleanups have run: by default
    // TerminarEstePrograma (this program alone, never other instances, exit
    // status CodigoSalidaTerminarProceso); tests replace it.
    std::function<void()> TerminarPrograma;
    // Folder of the upgrade logs; empty means the installation folder. When a log
    // cannot be written in the folder named here it goes to the installation folder.
    QString CarpetaRegistros;

    const QList<TResultadoLote> &ResultadoActualizacion() const { return resultado_; }

    // A connection of its own to the host database, with the session's path
    // and credentials: to read what stands once the session's was lost.
    std::unique_ptr<fb::Database> ConectarAparte() const;

    // Ends the default transaction and starts it again, read-only or read-write
    // (the session's parameters otherwise). The datasets open on it read their
    // remaining rows first, so that they keep them; when it was not active it
    // only takes the new mode for its next start. See TSesionSoloLectura.
    void ReiniciarTransaccionSesion(bool SoloLectura);

private:
    void Conectar();
    void CerrarBasesDeDatos();
    QString GuardarRegistro(const QString &NombreFichero, const QStringList &Errores) const;
    bool ExisteColumna(const QString &Tabla, const QString &Columna);

    int idLimpieza_ = 0;
    QString VersionComprobada;  // marker name of the batch being tested
    QString usuario_;
    QString clave_;
    QList<TResultadoLote> resultado_;
};

extern TDatosSesion *DatosSesion;

// The default transaction read-only for the length of a long run that commits
// unit after unit on the work transactions (the billing run). A read-write
// transaction left active holds back the collection of the old versions of
// every row the run updates again and again (the series, the articles, the
// periods), so each unit reads a longer chain of versions; a read-only
// read-committed one does not. The windows keep working meanwhile: their open
// datasets keep their rows, and a record being edited stays in edit, with
// nothing of it written. The session's posted work is committed when the
// transaction ends, as any qv query's open commits it. At the end, whatever way
// the run ends, the transaction is read-write again; a failure to restart it is
// shown, and its next use starts it read-write.
class TSesionSoloLectura {
public:
    explicit TSesionSoloLectura(TDatosSesion *Sesion);
    ~TSesionSoloLectura();
    TSesionSoloLectura(const TSesionSoloLectura &) = delete;
    TSesionSoloLectura &operator=(const TSesionSoloLectura &) = delete;

private:
    TDatosSesion *sesion_;
};
