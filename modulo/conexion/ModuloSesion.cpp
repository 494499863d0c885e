#include "modulo/conexion/ModuloSesion.h"

#include "modulo/conexion/ClaveAdministrador.h"
#include "modulo/conexion/Constantes.h"
#include "modulo/conexion/EntradaDatos.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/datos/query.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdlib>

TDatosSesion *DatosSesion = nullptr;

namespace {

fb::TransactionParams parametrosSesion() {
    fb::TransactionParams p;
    p.isolation = fb::Isolation::ReadCommitted;
    p.recVersion = true;
    p.wait = false;
    return p;
}

void prepararTransaccionTrabajo(fb::Transaction &t, fb::Database *db) {
    t.setDatabase(db);
    t.setParams(parametrosSesion());
    t.setAllowAutoStart(false);
    t.setDefaultAction(fb::EndAction::CommitRetaining);
    t.setAutoStopAction(fb::EndAction::RollbackRetaining);
}

void prepararTransaccionPorDefecto(fb::Transaction &t, fb::Database *db) {
    t.setDatabase(db);
    t.setParams(parametrosSesion());
    t.setAllowAutoStart(true);
    t.setDefaultAction(fb::EndAction::CommitRetaining);
    t.setAutoStopAction(fb::EndAction::CommitRetaining);
}

// The engine's own words are for the log: the user reads them in Spanish.
QString textoError(std::exception_ptr e) { return ui::exceptionText(e); }

// The statement of the first batch that adds CONFIRMADO to databases made
// before the column existed; on a new database it fails, as expected.
bool esAltaConfirmado(const QString &sentencia) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+CONTRATOSVENCIMIENTOS\\s+ADD\\s+CONFIRMADO\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sentencia).hasMatch();
}

}  // namespace

QString RutaBaseCodigosPostales(const QString &RutaBaseDatos) {
    const QString nombre = QString::fromLatin1(kNombreBaseCodigosPostales);
    QString prefijo;
    QString ruta = RutaBaseDatos;
    // A colon after more than one character ends a server name ("host:",
    // "host/3050:"); after a single letter it belongs to a drive ("C:\...").
    const qsizetype dosPuntos = ruta.indexOf(QLatin1Char(':'));
    if (dosPuntos > 1) {
        prefijo = ruta.left(dosPuntos + 1);
        ruta = ruta.mid(dosPuntos + 1);
    }
    const qsizetype separador = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    QString carpeta;
    if (separador >= 0)
        carpeta = ruta.left(separador + 1);
    else if (ruta.size() >= 2 && ruta.at(1) == QLatin1Char(':') && ruta.at(0).isLetter())
        carpeta = ruta.left(2);
    return prefijo + carpeta + nombre;
}

TDatosSesion::TDatosSesion() {
    prepararTransaccionPorDefecto(IBTransaccion, &BaseDatosKelvo);
    for (fb::Transaction *t : {&IBTransCabecera, &IBTransLinea, &IBTransCalculo, &IBTransEnlace, &IBTransBorrarAlbaran})
        prepararTransaccionTrabajo(*t, &BaseDatosKelvo);
    prepararTransaccionPorDefecto(IBTransaccionCodigosPostales, &BaseDatosCodigosPostales);
    db::setDefaultTransaction(&BaseDatosKelvo, &IBTransaccion);
    db::setDefaultTransaction(&BaseDatosCodigosPostales, &IBTransaccionCodigosPostales);

    IBSQLActualizarBD.setDatabase(&BaseDatosKelvo);
    IBSQLActualizarBD.setTransaction(&IBTransaccion);

    qConsultaActualizacionBD.setName(QStringLiteral("qConsultaActualizacionBD"));
    qConsultaActualizacionBD.setDatabase(&BaseDatosKelvo);
    qConsultaActualizacionBD.setTransaction(&IBTransaccion);
    qConsultaActualizacionBD.sql().setLines({QStringLiteral("SELECT COALESCE(COUNT(OBJID), 0) as OBJID"),
                                             QStringLiteral("FROM BDKL"), QStringLiteral("WHERE NAME= :ParVersion")});
    qConsultaActualizacionBD.addField(QStringLiteral("OBJID"), db::FieldType::Integer);

    // A forced end of the run rolls this session's work back and closes its databases.
    idLimpieza_ = RegistrarLimpiezaTerminacion([this] { CerrarBasesDeDatos(); });
    TerminarPrograma = [] { TerminarEstePrograma(CodigoSalidaTerminarProceso); };
}

TDatosSesion::~TDatosSesion() {
    QuitarLimpiezaTerminacion(idLimpieza_);
    try {
        if (IBTransaccion.isActive() && BaseDatosKelvo.isConnected()) IBTransaccion.commit();
    } catch (...) {
        // With the connection lost the engine has undone what the transaction
        // held, and the work that met the loss has said so: no second message.
        if (!fb::isLostConnection(std::current_exception())) {
            try {
                MostrarMensaje(QCoreApplication::applicationName(), textoError(std::current_exception()));
            } catch (...) {
                // The message could not be shown either; the program is ending.
            }
        }
    }
    try {
        qConsultaActualizacionBD.close();
        qConsultaActualizacionBD.unprepare();
        IBSQLActualizarBD.unprepare();
    } catch (...) {
        // Only statements freed before the detach; they hold nothing to keep.
    }
    try {
        if (BaseDatosKelvo.isConnected()) BaseDatosKelvo.detach();
    } catch (...) {
        // Ending: what the commit above could not store was told there.
    }
    db::setDefaultTransaction(&BaseDatosKelvo, nullptr);
    db::setDefaultTransaction(&BaseDatosCodigosPostales, nullptr);
}

void TDatosSesion::AbrirBaseDeDatos(const QString &RutaBaseDatos, const QString &NombreUsuario,
                                    const QString &Password) {
    if (BaseDatosKelvo.isConnected()) {
        qConsultaActualizacionBD.close();
        qConsultaActualizacionBD.unprepare();
        IBSQLActualizarBD.unprepare();
        BaseDatosKelvo.detach();
    }
    BaseDatosKelvo.setPath(RutaBaseDatos);
    BaseDatosKelvo.setCharset(QLatin1String(kJuegoCaracteresKelvo));
    usuario_ = NombreUsuario;
    clave_ = Password;
    Conectar();
    IBTransaccion.setDatabase(&BaseDatosKelvo);
    if (!IBTransaccion.isActive()) IBTransaccion.start();

    std::exception_ptr errorCodigosPostales;
    try {
        AbrirBaseDeDatosCodigoPostales(RutaBaseDatos, NombreUsuario, Password);
    } catch (...) {
        errorCodigosPostales = std::current_exception();
    }

    ActualizarBD();

    if (errorCodigosPostales)
        MostrarAviso(QStringLiteral("No se ha podido abrir la base de datos de códigos postales:\n%1\n\n%2")
                         .arg(RutaBaseCodigosPostales(RutaBaseDatos), textoError(errorCodigosPostales)));
}

void TDatosSesion::AbrirBaseDeDatosCodigoPostales(const QString &RutaBaseDatos, const QString &NombreUsuario,
                                                  const QString &Password) {
    if (BaseDatosCodigosPostales.isConnected()) BaseDatosCodigosPostales.detach();
    BaseDatosCodigosPostales.setPath(RutaBaseCodigosPostales(RutaBaseDatos));
    BaseDatosCodigosPostales.setCharset(QStringLiteral("ISO8859_1"));
    BaseDatosCodigosPostales.attach(NombreUsuario, Password);
    IBTransaccionCodigosPostales.setDatabase(&BaseDatosCodigosPostales);
    if (!IBTransaccionCodigosPostales.isActive()) IBTransaccionCodigosPostales.start();
}

void TDatosSesion::Conectar() { BaseDatosKelvo.attach(usuario_, clave_); }

std::unique_ptr<fb::Database> TDatosSesion::ConectarAparte() const {
    auto d = std::make_unique<fb::Database>();
    d->setPath(BaseDatosKelvo.path());
    d->setCharset(BaseDatosKelvo.charset());
    d->attach(usuario_, clave_);
    return d;
}

bool TDatosSesion::ConfirmarCambios(bool Preguntar) {
    try {
        if (!IBTransaccion.isActive()) return false;
        if (Preguntar) {
            ui::DialogRequest r;
            r.kind = ui::DialogKind::Confirmation;
            r.title = QCoreApplication::applicationName();
            r.text = QStringLiteral("¿ Confirmar cambios ?");
            r.buttons = {ui::Answer::Yes, ui::Answer::No};
            r.defaultButton = ui::Answer::Yes;
            r.icon = ui::DialogIcon::Question;
            if (ui::DialogService::instance().show(r).answer != ui::Answer::Yes) return false;
        }
        IBTransaccion.commitRetaining();
        return true;
    } catch (...) {
        // The same report the windows give for database errors; its silent
        // abort is kept here, since every caller goes on with the answer.
        try {
            TratarErrorBaseDatos(std::current_exception());
        } catch (...) {
            // The report's own silent abort: the false answer ends the caller's action.
        }
        return false;
    }
}

void TDatosSesion::ReiniciarTransaccionSesion(bool SoloLectura) {
    fb::TransactionParams p = parametrosSesion();
    p.readOnly = SoloLectura;
    const bool activa = IBTransaccion.isActive();
    if (activa) {
        db::SqlDataSet::fetchPendingRows(&IBTransaccion);
        IBTransaccion.commit();
    }
    IBTransaccion.setParams(p);
    if (activa) IBTransaccion.start();
}

TSesionSoloLectura::TSesionSoloLectura(TDatosSesion *Sesion) : sesion_(Sesion) {
    if (sesion_ && sesion_->BaseDatosKelvo.isConnected())
        sesion_->ReiniciarTransaccionSesion(true);
    else
        sesion_ = nullptr;
}

TSesionSoloLectura::~TSesionSoloLectura() {
    if (!sesion_) return;
    fb::Transaction &t = sesion_->IBTransaccion;
    try {
        sesion_->ReiniciarTransaccionSesion(false);
        return;
    } catch (...) {
        // A read-only transaction has nothing to lose: it goes, and the next
        // use starts it read-write.
        const std::exception_ptr error = std::current_exception();
        try {
            if (t.isActive()) t.rollback();
        } catch (...) {
            // Nothing to keep in it: the next start is read-write, and the failure is told below.
        }
        t.setParams(parametrosSesion());
        // With the connection lost the run that ends here has said so already.
        if (fb::isLostConnection(error)) return;
        try {
            MostrarAviso(QStringLiteral("No se ha podido volver a abrir la transacción de la sesión para escribir:\n%1")
                             .arg(textoError(std::current_exception())));
        } catch (...) {
            // The notice could not be shown either: the next use starts the transaction again.
        }
    }
}

bool TDatosSesion::NecesitaActualizacion() {
    qConsultaActualizacionBD.close();
    qConsultaActualizacionBD.paramByName(QStringLiteral("ParVersion")).setAsString(VersionComprobada);
    try {
        qConsultaActualizacionBD.open();
        const bool necesita = qConsultaActualizacionBD.fieldByName(QStringLiteral("OBJID")).asInteger() == 0;
        qConsultaActualizacionBD.close();
        return necesita;
    } catch (...) {
        qConsultaActualizacionBD.close();
        throw;
    }
}

void TDatosSesion::EjecutarSentenciaActualizacion(const QString &Sentencia, QString &Error) {
    Error.clear();
    try {
        if (!BaseDatosKelvo.isConnected()) Conectar();
        IBSQLActualizarBD.unprepare();
        if (!IBTransaccion.isActive()) IBTransaccion.start();
        IBSQLActualizarBD.prepare(Sentencia, true);
        IBSQLActualizarBD.execute();
        IBSQLActualizarBD.unprepare();
        if (IBTransaccion.isActive()) {
            IBTransaccion.commit();
            if (!BaseDatosKelvo.isConnected()) Conectar();
        }
    } catch (...) {
        Error = textoError(std::current_exception()) + QStringLiteral("\r\n") + Sentencia;
        try {
            IBSQLActualizarBD.unprepare();
        } catch (...) {
            // The statement's own error is already in Error.
        }
        try {
            if (IBTransaccion.isActive()) IBTransaccion.rollback();
        } catch (...) {
            // The statement's own error is already in Error; the engine drops what a failed rollback leaves.
        }
    }
}

void TDatosSesion::PedirDato(const QString &Titulo, const QString &Etiqueta, QString &Texto, int Modo,
                             const QString &TextoInicial) {
    const ui::DialogResult r = EjecutarEntradaDatos(Titulo, Etiqueta, Modo, TextoInicial);
    Texto = r.answer == ui::Answer::OK ? r.text : QString();
}

void TDatosSesion::CerrarBasesDeDatos() {
    for (fb::Transaction *t : {&IBTransaccion, &IBTransCabecera, &IBTransLinea, &IBTransCalculo, &IBTransEnlace,
                               &IBTransBorrarAlbaran, &IBTransaccionCodigosPostales}) {
        try {
            if (t->isActive()) t->rollback();
        } catch (...) {
            // Closing without a commit: what a failed rollback leaves goes with the detach.
        }
    }
    try {
        qConsultaActualizacionBD.close();
        qConsultaActualizacionBD.unprepare();
        IBSQLActualizarBD.unprepare();
    } catch (...) {
        // Only statements freed before the detach; they hold nothing to keep.
    }
    for (fb::Database *d : {&BaseDatosKelvo, &BaseDatosCodigosPostales}) {
        try {
            if (d->isConnected()) d->detach();
        } catch (...) {
            // Closing: the detach rolls back what was not committed.
        }
    }
}

void TDatosSesion::PedirClaveAdministrador() {
    int intento = 1;
    while (intento <= 3) {
        QString clave;
        PedirDato(QStringLiteral("Necesaria Clave de Administrador"),
                  QStringLiteral("Introducir clave Usuario SYSDBA:"), clave, 1, QString());
        if (ClaveAdministradorCorrecta(clave)) return;
        MostrarError(
            QStringLiteral("Aviso"), QStringLiteral("LA CLAVE INTRODUCIDA ES INCORRECTA."),
            QStringLiteral("\t\n¡¡ PERMISO DENEGADO !!\t\n\t\nPONERSE EN CONTACTO CON EL SUPERVISOR DEL PROGRAMA."));
        ++intento;
    }
    // Only this program ends: other workstations may be in the middle of their work.
    // The cleanups (this session's rollback and close among them) run here, so that
    // they run once and also when the exit is replaced.
    EjecutarLimpiezasTerminacion();
    if (TerminarPrograma) TerminarPrograma();
    ui::abortSilently();
}

QString TDatosSesion::GuardarRegistro(const QString &NombreFichero, const QStringList &Errores) const {
    QByteArray contenido;
    for (const QString &e : Errores) contenido += sys::toWindows1252(e) + "\r\n";
    // The logs belong to the installation folder, as every other file of the programs;
    // the folder the program happened to be started in is nobody's to write.
    const QString instalacion = sys::installFolder();
    for (const QString &carpeta : {CarpetaRegistros.isEmpty() ? instalacion : CarpetaRegistros, instalacion}) {
        const QString ruta = QDir(carpeta).absoluteFilePath(NombreFichero);
        if (sys::writeFileWhole(ruta, contenido)) return QDir::toNativeSeparators(ruta);
    }
    return {};
}

bool TDatosSesion::ExisteColumna(const QString &Tabla, const QString &Columna) {
    try {
        if (!BaseDatosKelvo.isConnected()) Conectar();
        fb::TransactionParams p = parametrosSesion();
        p.readOnly = true;
        fb::Transaction t(&BaseDatosKelvo, p);
        t.setAutoStopAction(fb::EndAction::Rollback);
        t.start();
        bool existe = false;
        {
            fb::Statement s(&BaseDatosKelvo, &t);
            s.prepare(
                QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                               "WHERE RDB$RELATION_NAME = :TABLA AND RDB$FIELD_NAME = :COLUMNA"));
            s.setParam(QStringLiteral("TABLA"), Tabla);
            s.setParam(QStringLiteral("COLUMNA"), Columna);
            s.open();
            existe = s.fetch() && s.value(0).toInt() > 0;
            s.close();
        }
        t.rollback();
        return existe;
    } catch (...) {
        // A column that cannot be looked up counts as missing: the update is then told incomplete.
        return false;
    }
}

void TDatosSesion::ActualizarBD() {
    resultado_.clear();
    for (const TLoteActualizacion &lote : LotesActualizacion()) {
        TResultadoLote res;
        res.NombreMarca = lote.NombreMarca;
        VersionComprobada = lote.NombreMarca;
        if (!NecesitaActualizacion()) {
            resultado_ << res;
            continue;
        }
        PedirClaveAdministrador();
        res.Ejecutado = true;
        bool faltaConfirmado = false;
        for (const QString &sentencia : lote.Sentencias) {
            QString error;
            EjecutarSentenciaActualizacion(sentencia, error);
            if (error.trimmed().isEmpty()) continue;
            res.Errores << error;
            if (esAltaConfirmado(sentencia))
                faltaConfirmado = true;
            else
                res.Incompleto = true;
        }
        if (faltaConfirmado && !ExisteColumna(QStringLiteral("CONTRATOSVENCIMIENTOS"), QStringLiteral("CONFIRMADO")))
            res.Incompleto = true;
        if (!res.Errores.isEmpty()) res.FicheroLog = GuardarRegistro(lote.FicheroLog, res.Errores);
        resultado_ << res;
        // The marker is written whatever failed before it (stored databases rely
        // on that), so a failed statement would go unnoticed for good: say so now.
        if (res.Incompleto) {
            const QString donde =
                res.FicheroLog.isEmpty()
                    ? QStringLiteral("No se ha podido escribir el registro \"%1\".").arg(lote.FicheroLog)
                    : QStringLiteral("El detalle está en el registro:\n%1").arg(res.FicheroLog);
            MostrarErrorAviso(QStringLiteral("LA ACTUALIZACIÓN DE LA BASE DE DATOS ESTÁ INCOMPLETA."),
                              QStringLiteral("%1: %2 sentencia(s) han fallado.\n%3")
                                  .arg(lote.NombreMarca)
                                  .arg(res.Errores.size())
                                  .arg(donde));
        }
    }
}
