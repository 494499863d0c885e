// TarvoAnalitica's own connection module: the host database with its default
// transaction, and the analytics schema (fact table and its load procedure)
// that it brings up to date once per start.
#pragma once

#include "plataforma/fb/fb.h"
#include "qvlib/qvIBQuery.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace analitica {

// Marker row of the analytics schema in BDKL.
inline constexpr const char *kMarcaEsquemaAnalitica = "Mod. Tarvo_Anal. V18.6.3.3";
inline constexpr int kVersionEsquemaAnalitica = 180633;
// Log of the failed schema statements, in the current folder.
inline constexpr const char *kRegistroActualizacion = "Actualizacion_KL_Estadis_Fact_2018.log";

// The global temporary table the load procedure works its facts out in.
inline constexpr const char *kTablaCargaHechos = "OLAP_CONTRATOS_CONCEPTOS_CARGA";
// And the one of the pairs (a fact of the table, a new one) it compares.
inline constexpr const char *kTablaParejasHechos = "OLAP_CONCEPTOS_PAREJAS";

// Columns of OLAP_CONTRATOS_CONCEPTOS in creation order, with their host domains.
const std::vector<std::pair<QString, QString>> &ColumnasTablaHechos();

// The schema statements, in the order they run: the fact table and its grant,
// the load tables (only when missing), the load procedure and its grant, the marker.
QStringList SentenciasEsquemaAnalitica();

class TDatosSesion {
public:
    TDatosSesion();
    ~TDatosSesion();
    TDatosSesion(const TDatosSesion &) = delete;
    TDatosSesion &operator=(const TDatosSesion &) = delete;

    // Declared first so that they outlive every transaction and statement on them.
    fb::Database BaseDeDatos;
    fb::Database BaseDeDatosCodigosPostales;  // never connected by this program
    fb::Transaction IBTransaction;
    fb::Transaction IBTransaction1;

    fb::Statement IBSQLActualizarBD;
    TqvIBQuery qConsultaActualizacionBD;
    TqvIBQuery qConsulta;

    QString RutaBaseDatos_0;
    int UsuarioActivo = 0;
    QString NombreUsuario;
    QString Password;
    int Modo = 0;

    // Folder of the upgrade log; empty means the installation folder.
    QString CarpetaRegistros;

    // Connects the host database; false on any failure (with the message
    // only when AvisarSN). Never raises.
    bool AbrirBaseDeDatos(const QString &RutaBaseDatos, const QString &NombreUsuario, bool AvisarSN,
                          const QString &Password);
    // Brings the analytics schema up to date when its marker is missing; false
    // when nothing had to be done. A failure of the marker query raises.
    bool ActualizarBD();
    bool NecesitaActualizacion(const QString &NombreVersion);
    void EjecutarSentenciaActualizacion(const QString &Sentencia, QString &Error);

    // Attaches Otra to the host database as this connection is attached (path,
    // character set, credentials), for work on a thread of its own. Copies what
    // it needs now: the result may run on any thread.
    std::function<void(fb::Database &Otra)> ConectarOtra() const;

    // The errors the last ActualizarBD collected (as written to the log).
    const QStringList &ErroresActualizacion() const { return errores_; }

private:
    // Replaces a load procedure that is not this build's (with its grant), errors to the log.
    void RenovarProcedimientoCarga();
    // The log's full path; empty when it cannot be written.
    QString GuardarRegistro(const QStringList &Errores) const;
    // The forced end's cleanup: pending work rolled back, the databases closed.
    void CerrarSinConfirmar();
    int idLimpieza_ = 0;
    QStringList errores_;
    // Credentials of the open connection, for reconnecting after a schema statement.
    QString usuario_;
    QString clave_;
};

extern TDatosSesion *DatosSesion;

// Read committed, record versions, no wait: the session's and the worker's transactions.
fb::TransactionParams ParametrosLectura();
// Snapshot, no wait: the worker's read of an analysis' rows, which sees the
// facts as they were when it began even if a reload commits meanwhile.
fb::TransactionParams ParametrosLecturaHechos();

}  // namespace analitica
