// Owed CPI billed on a delivery note of its own (option 2 of the CPI
// increase): one note per period with owed CPI, a single line "IPC atrasado
// desde: " and the date the CPI was applied, for the amount the database
// holds when the note is made (never a copy shown in a list).
//
// Each note is one unit on the engine's transaction: the owed amount is read,
// the note's series and then the period are held (waiting while another
// user's note holds them) and the amount is cleared as it was read, so that
// two users generating at once bill it once: the second finds it billed.
// Then the header under the series' reverse-charge rule, the line, the totals
// and the agent; committed once after the last step, rolled back whole on error.
#pragma once

#include "modulo/conexion/Mensajes.h"
#include "modulo/datos/MotorFacturacion.h"
#include "modulo/datos/TomarRegistro.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct TResultadoAlbaranesIPC {
    int Facturados = 0;
    std::vector<int> Albaranes;  // the notes made, in order
    QStringList Fallos;          // why each period that was not billed failed
    QStringList DeOtroUsuario;   // the periods another user billed first
    // The database took no more work (its connection lost, or its disk full):
    // the run stopped at the period it was billing. After a lost connection
    // EnVuelo tells how that period stands, as read again on a connection of
    // its own (or that it could not be); after a full disk it went back and is
    // among Fallos.
    TParadaProceso Parada = TParadaProceso::Ninguna;
    QString EnVuelo;
    int NoIntentados = 0;  // the periods given that the run did not reach
};

class TAlbaranesIPC {
public:
    explicit TAlbaranesIPC(TMotorFacturacion &Motor) : motor_(Motor) {}

    std::function<void()> DespuesDeCadaAlbaran;
    // A connection of its own, to read how the period in flight stands once the
    // session's was lost; none: it is told as not known.
    std::function<std::unique_ptr<fb::Database>()> ConectarAparte;
    // How long a note waits for its period while another user bills it.
    TEsperaRegistro Espera;
    bool Generando() const { return generando_; }

    // Bills the owed CPI of one period; the note's id, or an error; one that
    // another user billed first comes back as YaFacturado.
    TResultadoFacturacion Facturar(int IdPeriodo);
    // One note per period given; a second start while a run goes on does nothing.
    TResultadoAlbaranesIPC Generar(const std::vector<int> &Periodos);

private:
    TResultadoFacturacion YaFacturado(TResultadoFacturacion &R);
    void ResolverEnVuelo(int IdPeriodo, int Albaran, TResultadoAlbaranesIPC &Resultado);
    // The steps of one note, in the order they hold and write.
    QVector<QVariant> LeerPendiente(int IdPeriodo);
    bool TomarPeriodo(int IdPeriodo, double Importe);
    void CobrarPendiente(int IdPeriodo, double Importe);
    int CrearAlbaran(const QVector<QVariant> &v);
    static void DeshacerUnidad(fb::Transaction &tr) noexcept;
    TMotorFacturacion &motor_;
    bool generando_ = false;
};
