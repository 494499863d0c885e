// The delivery-note engine: one due date billed from a plain value into one
// sales delivery note of the host, and the pieces every note is made of (its
// header through the host's procedure, its lines, costs, totals and agent).
//
// A due date is one unit: every step runs on the engine's one transaction,
// which is committed once after the last step; any error rolls it back whole,
// so that a failed due date leaves no note, no link and no owed CPI cleared,
// and the series' number it took goes back with it. The statements are
// prepared on first use and kept for the engine's life, so that a run over
// many due dates prepares each once.
//
// The values come from the caller (a row of the billing list, the contract on
// screen, a row of the owed-CPI list) and the session's context from its owner:
// the engine reads nothing of a window nor of the working context.
#pragma once

#include "modulo/conexion/ContextoSesion.h"
#include "plataforma/fb/fb.h"
#include "plataforma/fb/statementcache.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An article as a note line carries it: the article, its warehouse, its VAT
// type and the VAT and surcharge rates of that type.
struct TArticuloAlbaran {
    QVariant Articulo, Almacen, Iva;
    double PorcentajeIva = 0, PorcentajeRecargo = 0;
};

// What the header of a note is made from; the customer texts as the source
// holds them (the address is cut to the host's 50 characters here).
struct TDatosCabeceraAlbaran {
    int IdCliente = 0;
    QVariant Referencia;
    QDate Fecha;
    QVariant Nombre, RazonSocial, Direccion, Localidad, Provincia, CodigoPostal, Nif;
    QVariant IdSerie, IdFormaPago, IdAlmacen, IdCartera, RegimenIva;
    // The series' reverse-charge regime replaces the customer's and marks the note.
    bool ReglaSujetoPasivo = true;
};

// One line of a note, as the line procedure takes it.
struct TLineaAlbaran {
    QString Nombre;
    double Cantidad = 1;
    double Precio = 0;
    double Descuento = 0;
    QString Observaciones;
    TArticuloAlbaran Articulo;
};

// A due date to bill, with its period's and its contract type's billing data.
struct TVencimientoFacturar {
    int IdVencimiento = 0;
    int IdPeriodo = 0;
    int IdContrato = 0;
    QDate Fecha;
    double Importe = 0;
    QString CodigoContrato, NombreContrato;
    // The note's header (its date is the due date's unless the options change it).
    TDatosCabeceraAlbaran Cabecera;
    // The period: DETALLARALBARANSN (0 one global text, 1 detailed concepts,
    // 2 hidden concepts), TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS, TIPOFORMATOFECHA.
    int DetallarAlbaranSN = 0;
    int TotalPorVencimientoSN = 0;
    int TipoVencimientos = 0;
    int TipoFormatoFecha = 0;
    QString TextoFactura;
    TArticuloAlbaran ArticuloPeriodo;
    int IdAgente = 0;
    // The contract type: its invoice text and main article.
    QString TextoFacturaTipo;
    TArticuloAlbaran ArticuloTipo;
    // The text of the summary line of hidden concepts: the period's invoice
    // text in the billing run, the contract type's for the due date billed from
    // the contract window.
    QString TextoResumen;
};

struct TOpcionesFacturacion {
    // All notes dated Fecha instead of their due date's date.
    bool CambiarFecha = false;
    QDate Fecha;
    // The billing run gives the note the period's agent and bills the
    // contract's owed CPI that waits for the next due date; the contract
    // window does neither.
    bool AsignarAgente = true;
    bool CobrarIPCPendiente = true;
};

struct TResultadoFacturacion {
    bool Facturado = false;
    // What was billed, as the database held the due date when its unit started;
    // ImporteCambiado when that amount is not the caller's copy (another user
    // changed it since the caller read it), with the note made as "SERIE/NUMERO".
    double Importe = 0;
    QDate Fecha;
    bool ImporteCambiado = false;
    QString Albaran;
    // Found already billed by another user: nothing was done, and it is no failure.
    bool YaFacturado = false;
    // Its contract, read again inside the unit, is deleted, cancelled before
    // the due date's date or of another company: nothing was done, Error says
    // which, and the run lists it apart.
    bool ContratoNoVigente = false;
    QString AlbaranOtro;  // the note that user made ("SERIE/NUMERO"), when it still exists
    int IdAlbaran = 0;    // 0 when nothing stayed
    QString Error;        // why the due date was not billed
    QString AvisoAjuste;  // the warnings-file line of an adjustment, once committed
    // The connection to the database went while the unit ran: the program cannot
    // tell whether it was stored (its commit may have reached the database).
    // Error then holds the engine's words; AlbaranSinConfirmar is the note the
    // unit had made (0 when it had made none), which stands only if the commit
    // reached it.
    bool ConexionPerdida = false;
    int AlbaranSinConfirmar = 0;
    // The database's disk is full: the unit went back (Error says so), and no
    // due date after it can be billed either.
    bool DiscoLleno = false;
};

// A due date as the database holds it now.
struct TEstadoVencimiento {
    bool Existe = false;
    bool Facturado = false;
    int IdAlbaran = 0;  // its note, when that note exists
    QString Albaran;    // that note as "SERIE/NUMERO"
};

// The due date's state read on a short transaction of its own on Base (any
// attachment, also one opened after the session's was lost).
TEstadoVencimiento LeerEstadoVencimiento(fb::Database &Base, int IdVencimiento);
// The first row of Sql, with its named Parametros, read the same way: how a
// unit in flight stands once the session's connection was lost. Empty: no row.
QVector<QVariant> LeerFila(fb::Database &Base, const QString &Sql, const QVariantMap &Parametros);

// The inputs of the note header procedure that every billed note gives alike.
const std::vector<std::pair<const char *, QVariant>> &EntradasFijasCabecera();

// The defaults of every input of the line procedure that a line does not set.
const std::vector<std::pair<const char *, QVariant>> &EntradasDefectoLineaAlbaran();

class TMotorFacturacion {
public:
    TMotorFacturacion(fb::Database &Base, fb::Transaction &Transaccion, const TContextoSesion &Contexto);
    ~TMotorFacturacion();
    TMotorFacturacion(const TMotorFacturacion &) = delete;
    TMotorFacturacion &operator=(const TMotorFacturacion &) = delete;

    fb::Transaction &Transaccion() const { return tr_; }
    // The company the notes are made for (a due date of another is refused),
    // the user who makes them and the base currency they are in.
    TContextoSesion Contexto;
    // How long a unit waits for a record that another user holds; 0 (the
    // sessions' way) fails at once.
    int SegundosEsperaBloqueo = 0;
    // How long a unit waits for its note series while another one numbers a
    // note in it (another run holds it for the milliseconds of one due date).
    // A unit takes its series before anything else, so that it waits holding
    // nothing; any other record held by someone fails it at once.
    int MilisegundosEsperaSerie = 10000;
    // Called between the tries while waiting for the series (the run keeps
    // its window painted).
    std::function<void()> AlEsperar;
    // Called right after a unit's commit, before its result is reported.
    std::function<void(int IdVencimiento)> TrasConfirmar;

    // Bills one due date on its own unit: starts the transaction (rolling back
    // whatever was pending on it), reads the due date's amount and date again
    // once it holds it and bills those, makes the note and commits; on any error
    // rolls back and reports why; one that another user billed meanwhile comes
    // back as YaFacturado. Only the silent abort goes on to the caller.
    TResultadoFacturacion Facturar(const TVencimientoFacturar &Vencimiento, const TOpcionesFacturacion &Opciones);

    // Starts a unit on the engine's transaction, rolling back whatever was
    // pending on it, with the wait for held records that SegundosEsperaBloqueo asks.
    void EmpezarUnidad();

    // ---- the pieces, on the active transaction; nothing is committed.
    // Holds the note series for the rest of the transaction, waiting up to
    // MilisegundosEsperaSerie while another unit holds it.
    void TomarSerie(const QVariant &IdSerie);
    // Inserts a header; with the reverse-charge rule it first sets
    // SujetoPasivo() and TipoIvaFijo() from the series. Returns the note's id;
    // a note without a VAT regime the host has is refused before anything is written.
    int CrearCabecera(const TDatosCabeceraAlbaran &Datos);
    int SujetoPasivo() const { return sujetoPasivo_; }
    int TipoIvaFijo() const { return tipoIvaFijo_; }
    // Inserts a line under the VAT rule of the last header and returns its id.
    int InsertarLinea(int IdAlbaran, TLineaAlbaran Linea);
    // The line's cost: PMC_MANUAL, PRECIOMEDIOCOSTE, manual cost kind and the
    // note's reverse-charge mark; with ImporteContrato (not null) also the
    // contract amount and the printing mark of a summary line.
    void CosteLinea(int IdLinea, double CosteUnitario, double Coste, const QVariant &ImporteContrato = {});
    double CosteArticulo(const QVariant &IdArticulo);
    void Recalcular(int IdAlbaran);
    double BaseImponible(int IdAlbaran);
    // Makes IdAgente the only sales agent of the note (nothing when 0).
    void AsignarAgente(int IdAlbaran, int IdAgente);

    // The due date's state, read on a short transaction of its own.
    TEstadoVencimiento EstadoVencimiento(int IdVencimiento);

    // The prepared statements go: at the end of a run, so that the next one
    // prepares them against the database as it is then.
    void Olvidar();

private:
    // One due date's unit, step by step (Facturar); each on the active transaction.
    struct TUnidad;
    bool Reclamar(TUnidad &U, TResultadoFacturacion &R);
    // Empty when the due date's contract may still be billed; else why not.
    QString ReleerVencimiento(TUnidad &U);
    static void AnotarFacturado(const TUnidad &U, TResultadoFacturacion &R);
    void LeerPeriodo(TUnidad &U);
    void CabeceraYEnlace(TUnidad &U);
    void LineasSegunModo(TUnidad &U);
    void Ajuste(TUnidad &U);
    void IpcPendiente(TUnidad &U);
    int Insertar(TUnidad &U, const TLineaAlbaran &Linea);
    double PorVencimiento(const TUnidad &U, double Valor, double Divisor) const;
    void CostePorVencimiento(const TUnidad &U, int IdLinea, double Coste, double Cantidad,
                             const QVariant &ImporteContrato = {});

    // On the active transaction.
    TEstadoVencimiento Estado(int IdVencimiento);
    // How a lock conflict names the record another user holds.
    QString NombreSerie(const QVariant &IdSerie);
    QString NombreArticulo(const QVariant &IdArticulo);
    QString NombrePeriodo(int IdPeriodo, const QString &CodigoContrato);
    // Refuses a note whose VAT regime the host has not got (none given, or gone).
    void ComprobarRegimenIva(const QVariant &Regimen, int IdCliente);
    // The first column of the first row of Sql, whose one parameter is :ID.
    QString Leer(int Clave, const char *Sql, const QVariant &Id);
    fb::Statement &Sentencia(int Clave, const char *Sql);
    struct TProcedimiento;
    // Prepared on first use, one per procedure: its name is its key.
    TProcedimiento &Procedimiento(const char *Nombre);
    void EjecutarProcedimiento(TProcedimiento &P, const std::vector<std::pair<const char *, QVariant>> &Valores);

    fb::Database &db_;
    fb::Transaction &tr_;
    fb::StatementCache sentencias_;
    std::map<std::string, std::unique_ptr<TProcedimiento>> procedimientos_;
    int sujetoPasivo_ = 0;
    int tipoIvaFijo_ = 0;
};
