// The contract data module: the datasets through which every window of the
// billing program reads and edits contracts, the record rules in their events,
// the small operations around them (reopeners, list refreshers, filters and
// display texts) and the connection sequence of the start-up.
//
// Every database component works on DatosSesion's host connection and default
// transaction unless it names another of DatosSesion's transactions; they are
// put on them by AsignarConexion. Record rules live in the dataset events set up
// by the constructor; the windows rely on them instead of repeating them.
#pragma once

#include "modulo/datos/ConsultaVencimientos.h"
#include "modulo/datos/ConsultaVentana.h"
#include "modulo/datos/MotorFacturacion.h"
#include "modulo/datos/FiltroDistribucion.h"
#include "modulo/datos/TomarRegistro.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/fb/fb.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvIBStoredProc.h"
#include "qvlib/qvRxMemoryData.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {
class DataSet;
class SqlDataSet;
}  // namespace db

// ---------------------------------------------------------------- record rules

// Dates and label of a period.
struct TPeriodoContrato {
    int Anio = 0;
    QDate FechaInicio;
    QDate FechaFin;
};

// A contract's first period: labelled with the current year, from today to one
// year later minus one day.
TPeriodoContrato CalcularPrimerPeriodo(const QDate &Hoy);
// The period that follows the latest one (its label, its end and its
// periodicity code): it starts the day after the latest ends and lasts by the
// code (102 two years, 103 three, 106 four, 107 five, 104 eighteen months, 105
// eight months, any other one year); the label moves on by the years covered.
// Adding months or years that land on a shorter month takes its last day.
TPeriodoContrato CalcularPeriodoSiguiente(int TipoVencimientos, int AnioUltimo, const QDate &FinUltimo);

// The Spanish month name of a due date; empty when there is no date.
QString NombreMesVencimiento(const QVariant &Fecha);
// Text of a delivery note's one-letter state. TextoFactura is what follows
// "Facturado: "; the delivery-note viewer writes the state letter first.
QString TextoEstadoAlbaran(const QString &Estado, const QString &TextoFactura, bool Visor = false);
// Listing-template type text ("Libre" for an unknown type).
QString TextoTipoListado(int TipoListado);
// How a due date is billed, by DETALLARALBARANSN.
QString TextoTipoFacturacion(const QVariant &DetallarAlbaranSN);
// The list a saved filter acts on, without its leading letter.
QString TextoNombreTablaActuacion(const QString &NombreQuery);
// "Si" for 1, "No" otherwise.
QString TextoSiNo(const QVariant &Valor);

// Whether Valor lies within [Desde, Hasta], comparing the Windows-1252 bytes
// as they are: case matters, nothing is trimmed, an empty value is below any
// non-empty bound; an empty Desde or Hasta sets no bound.
bool EnRangoBytes(const QString &Valor, const QString &Desde, const QString &Hasta);
// The CPI lists' filter: -1 admits every row, any other value the rows whose
// owed-CPI option equals it.
bool AceptarOpcionPendienteIPC(int Filtro, const QVariant &OpcionPendiente);
// The distribution list's filter on its current row; the tests stop at the
// first that fails.
bool AceptarDireccionDistribucion(const TFiltroDistribucion &Filtro, db::DataSet &Direcciones);

// ================================================================ renewal and address labels
// (ModuloDatosComunesRenovacion.cpp, ModuloDatosComunesEtiquetas.cpp)

// One due date of a renewed period.
struct TVencimientoRenovacion {
    QDate Fecha;
    double Importe = 0;
};
// The due dates of a period of TOTALALBARAN Total. Codes up to 100 give that
// many due dates a year, 12 div code months apart from Inicio, as long as they
// fall on or before Fin; codes above 100 one due date on Inicio. With
// TotalPorVencimientoSN 1 (or a code above 100) each bills the whole total;
// otherwise the due dates that fit share it, rounded half away from zero to
// Decimales, the last one taking what the rounding leaves, so that they add up
// to the total. Due dates that would bill 0 are left out. A code of 0 or less
// gives none with TotalPorVencimientoSN 1 and raises std::domain_error otherwise.
std::vector<TVencimientoRenovacion> CalcularVencimientosRenovacion(int TipoVencimientos, int TotalPorVencimientoSN,
                                                                   double Total, const QDate &Inicio, const QDate &Fin,
                                                                   int Decimales);

// A concept line as the spread of an increment sees it, and what it becomes.
struct TLineaReparto {
    double Importe = 0;
    double Cantidad = 0;
    double Descuento = 0;  // percent
};
struct TLineaRepartida {
    bool Cambia = false;  // lines without amount keep theirs
    double Importe = 0;
    double Precio = 0;
};
// Spreads the difference between NuevoTotal and the lines' sum over the lines
// whose amount is not 0, so that the lines add up to NuevoTotal in whole
// cents (the last of them takes the cent the rounding leaves). Each changed
// line's price is its amount over (100 - discount) / 100 (1 for a discount of
// exactly 100) and over its quantity. Raises std::domain_error, changing
// nothing, when a line to change has quantity 0.
std::vector<TLineaRepartida> RepartirImporteLineas(const std::vector<TLineaReparto> &Lineas, double NuevoTotal);

// Remark of the concept line that a renewal adds for its increment.
QString ObservacionesIncrementoRenovacion(const QDate &Hoy, double Incremento);

// Whether the distribution labels for the days FechaDesde to FechaHasta go to
// the vacation address: the switch is 1 and the vacation meets the window
// taken from the day before FechaDesde. A missing date reads as 30/12/1899.
bool VacacionesEnEtiquetasDistribucion(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                                       const QVariant &FinVacaciones, const QDate &FechaDesde, const QDate &FechaHasta);
// Whether the route list's labels made on Hoy go to the vacation address: the
// switch is not 0 and Hoy lies within the vacation, both days included. A
// missing start sets no lower bound; a missing end never applies.
bool VacacionesEnEtiquetasRuta(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                               const QVariant &FinVacaciones, const QDate &Hoy);
// ================================================================ end of renewal and address labels

// ---------------------------------------------------------------- statements

// A statement without result set whose text callers fill with parameters and
// execute (the design's plain SQL statements).
class TSentenciaSQL {
public:
    void setDatabase(fb::Database *Base);
    void setTransaction(fb::Transaction *Transaccion);
    fb::Database *database() const { return db_; }
    fb::Transaction *transaction() const { return tr_; }
    // The text; changing it forgets the prepared statement and its parameters.
    const QString &SQL() const { return sql_; }
    void SetSQL(const QString &Texto);
    // Sets a parameter (the statement is prepared on first use).
    void ParamByName(const QString &Nombre, const QVariant &Valor);
    // Starts the transaction when it may start by itself, then executes.
    void ExecQuery();
    long long FilasAfectadas() const;

private:
    fb::Statement &Sentencia();
    fb::Database *db_ = nullptr;
    fb::Transaction *tr_ = nullptr;
    QString sql_;
    std::unique_ptr<fb::Statement> stmt_;
};

// ---------------------------------------------------------------- the module

// Opens a text file in the desktop's viewer for its kind, without a shell.
void AbrirConVisorTexto(const QString &Ruta);

// Sql (its "%1" the list of markers) run on Tr for every lot of Claves, a few
// hundred keys a statement; Fila gets each row.
void PorLotes(fb::Transaction &Tr, const char *Sql, const std::vector<int> &Claves,
              const std::function<void(fb::Statement &)> &Fila);

class TDatosComunes {
public:
    TDatosComunes();
    // Closes every open dataset of the module, in component order.
    ~TDatosComunes();
    TDatosComunes(const TDatosComunes &) = delete;
    TDatosComunes &operator=(const TDatosComunes &) = delete;

    // ---- state
    QString ErroresRenovacion;
    // How long a renewal waits for its contract while another user renews it
    // (or holds it for a moment), and what it does between the tries.
    TEsperaRegistro EsperaContratoRenovacion;
    bool ContratoFijadoSN = false;
    bool CambiandoPeriodoSN = false;
    bool CopiandoPeriodoSN = false;
    int IdPeriodoAnterior = 0;
    bool CargandoContratosSN = false;
    int InversionSujetoPasivoSN = 0;
    int TipoIvaFijo = 0;
    // The owed-CPI option the CPI lists show (-1 all): their window sets it,
    // RxConsultasIncrementoIPC's filter reads it.
    int FiltroOpcionPendienteIPC = 0;
    // The filter of the distribution list: its window and selection dialog
    // set it, RxDireccionesRutaOrden's filter and the route list read it.
    TFiltroDistribucion FiltroDistribucion;

    // The clock of the record rules and of the contract windows: the signature
    // date of a new contract, its first period, the period of the current year.
    // Tests set a fixed one.
    std::function<QDateTime()> Reloj = [] { return QDateTime::currentDateTime(); };
    QDate Hoy() const { return Reloj().date(); }

    // The session's context that the record rules, the engine and the runs
    // work with: the working context's when the module is made, and again when
    // the start-up connects and when it has read the company (AbrirTablasComunes).
    // Fijar hands it to the engine too.
    const TContextoSesion &ContextoSesion() const { return contexto_; }
    void FijarContextoSesion(const TContextoSesion &Contexto);

    // ---- the contract chain
    TqvRxMemoryData RxContratosCabecera;
    TqvIBDataSet tContratosCabecera;
    TqvIBQuery qListaAnios;
    TqvIBDataSet tContratosFicha;
    TqvIBDataSet tLineasAlbaran;
    TqvIBDataSet tVencimientos;
    TqvIBDataSet tEnvios;
    TqvIBQuery qListaVencimientos;
    // The statement of the period's record rules.
    TSentenciaSQL IBSQLVencimientos;

    // The contract window's statements and procedures, private: the windows
    // reach them through the named operations below (the contract window's
    // data work). They stay in their place among the components, which are
    // made and destroyed in this order.
private:
    // The data module's own tests look inside (tests/modulo/datos).
    friend struct TPruebasDatosComunes;
    // The report engine finds the module's datasets by their design names.
    friend db::DataSet *DataSetPorNombre(TDatosComunes &Datos, const QString &Nombre);
    TqvIBQuery QueryDireccionesEnvio;
    TqvIBStoredProc sSubirConcepto, sBajarConcepto, sSubirEnvio, sBajarEnvio;
    TSentenciaSQL IBSQLUpdateAnioCancelado;
    TqvIBStoredProc sBuscarPrecioVenta;
    TqvIBQuery qPeriodoCancelado;
    TqvIBQuery qFechaPeriodoProximo;

public:
    // ---- coded tables and the maintenance windows' lists
    TqvIBDataSet tTiposContratos;
    TqvIBQuery qTiposContratos;
    TqvIBDataSet tFormasDistribucion;
    TqvIBQuery qFormasDistribucion;
    TqvIBDataSet tLineasProducto, tLineasProductoCat;
    TqvIBDataSet tCEstadistica1, tCEstadistica2;
    TqvIBQuery qContratosCabecera;
    TqvIBQuery qContratosAnios;
    TqvIBQuery qListaEnvios;
    TqvIBDataSet tFiltrosBusquedas;
    TqvIBQuery qFiltrosBusquedas;
    TqvIBDataSet tFormularios;
    TqvIBDataSet tListados;
    // Every user with the access level of the user's group, by user name.
    TqvIBQuery qUsuarios;
    // The working company with the users who created and changed it, its base
    // currency and the VAT of postage.
    TqvIBQuery qEmpresas;

    // ---- query windows (their windows rewrite the text before opening), private:
    // each window reaches its own through ConsultaVentana.
private:
    TqvIBQuery qConsultasClientes, qConsultasClientesConceptos, qConsultasConceptosClientes;
    TqvIBQuery qConsultasVencimientos, qConsultasClientesVenci, qVenciPlanningAnual;
    TqvIBQuery qConsultasDistribucion, qConsultasRenovacion;

public:
    // ---- billing
    // The billing run's list of due dates and its lookups, private: the billing
    // windows reach them through their named operations (ModuloDatosComunesVentanasFacturacion.cpp).
private:
    TqvIBQuery qGenerarAlbaranesLista;

public:
    TqvRxMemoryData RxVencimientosFacturar;

private:
    TqvIBQuery qFechaUltFacturado, qDev, qTotalVencimientos, qFechaVencimientos;
    TqvIBQuery qDatosTipoContrato, qDatosAlbaranVenta;

public:
    TSentenciaSQL IBSQLFacturarVenci;
    // General-purpose statement on IBTransBorrarAlbaran whose text callers replace.
    TSentenciaSQL IBSQLTODO;
    // General-purpose query whose text callers replace (reads, and updates
    // followed by commit-retaining); it has no handlers of its own.
    TqvIBQuery qConsulta;

    // ---- delivery-note engine: its procedures and queries are the module's
    // own; the delivery-note viewer reads the note through AbrirAlbaranVenta.
private:
    TqvIBStoredProc sInsertarCabeceraAlbaran, sInsertarLineaAlbaran, sRecalcularAlbaran, sBorrarAlbaran;

public:
    TSentenciaSQL IBSQLVENCIMIENTOSIDALBARAN;

private:
    TqvIBQuery qClienteSujetoPasivo, qDIRECCIONENVIOCLIENTE;
    TqvIBQuery qCabeceraAlbaranVenta, qLineasAlbaranVenta;

public:
    // ---- CPI (the queries are their windows', through ConsultaVentana)
private:
    TqvIBQuery qConsultasIncrementoIPC;

public:
    TqvRxMemoryData RxConsultasIncrementoIPC;

private:
    TqvIBQuery qConsultasGeneracionAlbaranesIPC;

public:
    TqvRxMemoryData RxConsultasGeneracionAlbaranesIPC;

    // ---- distribution
    TqvIBQuery qDireccionesRutaOrden;
    TqvRxMemoryData RxDireccionesRutaOrden;
    TqvIBDataSet tEnvio;
    TSentenciaSQL IBSQLUpdateDireccionesRutaOrden;
    TSentenciaSQL IBSQLUpdateCliente;
    TqvRxMemoryData RxEtiquetas;

    // ---- other lists and the remittance procedures (the generator names them
    // through ProcedimientosRemesa)
    TqvIBQuery qIncongruenciasCancelacion;

private:
    TqvIBStoredProc sInsertarRemesa, sInsertarDocumentoCobro, sObtenerNumeroDocumentoCobro;

public:
    TSentenciaSQL IBSQLBORRARDOCUMENTOSCOBRO;

    // ---- data sources
    db::DataSource dsRxContratosCabecera, dsContratosCabecera, dsListaAnios, dsContratosFicha;
    db::DataSource dsLineasAlbaran, dsVencimientos, dsEnvios, dsListaVencimientos, dsDireccionesEnvio;
    db::DataSource dsTiposContratos, dsTiposContratosQuery, dsFormasDistribucion, dsFormasDistribucionQuery;
    db::DataSource dsLineasProducto, dsLineasProductoCat, dsCEstadistica1, dsCEstadistica2;
    db::DataSource dsContratosCabeceraQuery, dsContratosAnios, dsListaEnvios;
    db::DataSource dsFiltrosBusquedas, dsFiltrosBusquedasQuery, dsFormularios, dsListados;
    db::DataSource dsUsuarios, dsEmpresasQuery;
    db::DataSource dsConsultasClientesQuery, dsConsultasClientesConceptos, dsConsultasConceptosClientes;
    db::DataSource dsConsultaVencimientos, dsConsultasClientesVenci, dsVenciPlanningAnual;
    db::DataSource dsConsultasDistribucion, dsConsultasRenovacion;
    db::DataSource dsGenerarAlbaranesLista, dsRxVencimientosFacturar;
    db::DataSource dsCabeceraAlbaranVenta, dsLineasAlbaranVenta;
    db::DataSource dsConsultasIncrementoIPC, dsRxConsultasIncrementoIPC;
    db::DataSource dsConsultasGeneracionAlbaranesIPC, dsRxConsultasGeneracionAlbaranesIPC;
    db::DataSource dsDireccionesRutaOrden, dsRxDireccionesRutaOrden, dsEnvio, dsRxEtiquetas;
    db::DataSource dsIncongruenciasCancelacion, dsPeriodoCancelado;

    // ---- start-up
    // The start-up's connection sequence, from the working context: connects
    // (DatosSesion), opens qEmpresas and qUsuarios where closed, picks the
    // default warehouse and loads the company's decimals and base currency,
    // then hands the main window its caption through EstablecerTitulo. Errors
    // reach the caller.
    void AbrirTablasComunes();
    std::function<void(const QString &titulo)> EstablecerTitulo;

    // The caption after a start: "  Tarvo   " + company + "    Usuario: " + user
    // + "    Versión: " + FileVersion + " - " + Comments.
    static QString TituloVentana(const QString &empresa, const QString &usuario);

    // Puts every component on the session's host connection and its
    // transactions, and declares the persistent fields of every database
    // dataset from its design statement (done by AbrirTablasComunes; tests
    // call it on their own).
    void AsignarConexion();

    // Closes every dataset of the module.
    void CerrarTablas();

    // ---- reopeners: database errors go to the shared report, others to a notice
    void ReabrirListaFiltrosBusquedas();
    void ReabrirFiltrosBusquedas();
    void ReabrirListaContratos();
    void ReabrirContratos();
    void ReabrirTiposContratos();
    void ReabrirListaTiposContratos();
    void ReabrirFormasDistribucion();
    void ReabrirListaFormasDistribucion();
    void ReabrirLineasProducto();
    void ReabrirIncongruenciasCancelacion();
    void ReabrirListaContratosAnios();
    void ReabrirFormularios();  // errors reach the caller
    void ReabrirListados();     // errors reach the caller

    // ---- other operations
    // Fills the navigation list with the ids of the company's contracts.
    void CargarContratosCabecera();
    // Adds Importe to the latest unbilled due date of the period and commits;
    // false when the period has none left unbilled (nothing was changed).
    bool SumarImporteUltimoVencimiento(int IdPeriodo, double Importe);
    // Replaces every due date of the period shown (tContratosFicha, being
    // edited) with Plan, through tVencimientos and its rules, on a transaction
    // of its own committed once: all of them or, when a step fails, none (the
    // old ones stay) and the error reaches the caller. tVencimientos comes
    // back closed.
    void SustituirVencimientosPeriodo(const std::vector<TVencimientoRenovacion> &Plan);
    // Id of the warehouse with that code; 0 when empty or unknown.
    int BuscarAlmacen(const QString &Codigo);
    // Registers the display formats of the dataset's money, quantity and
    // percentage fields with the company's decimals.
    void AplicarFormatosCampos(db::DataSet &DataSet);
    void RxConsultasIncrementoIPCFilterRecord(db::DataSet &DataSet, bool &Accept);
    void RxDireccionesRutaOrdenFilterRecord(db::DataSet &DataSet, bool &Accept);

    // ================================================================ renewal and address labels
    // Renews the contract on which RxContratosCabecera stands (IdContrato is
    // not read): a new period after the latest one through the record rules,
    // with IdSerie and Referencia when CambiarSerie and CambiarReferencia ask;
    // when TipoIncremento is not 0 its total grows by ValorIncremento (an
    // amount for 1, else a percentage), as a new concept line of IdArticulo
    // and NombreArticulo or spread over the lines with an amount; then its due
    // dates are made anew from its total. The renewal is stored whole or not
    // at all: the first step that fails undoes the others and appends its
    // entry to ErroresRenovacion. Errors while opening the contract reach the
    // caller. The contract's datasets are closed afterwards.
    // The contract's header row is held by the renewal's transaction from its
    // start, so that two users renewing it at once renew it one after the
    // other (EsperaContratoRenovacion). With AnioRenovacion, a contract that
    // has a period labelled with that year when the hold is taken is not
    // renewed: its entry says so. True when the renewal was stored. A lost
    // connection or a full disk (fb::stopsEveryRun) is raised to the caller
    // after the rollback, with no entry: the run stops there.
    bool RenovarContrato(int IdContrato, int IdSerie, const QString &Referencia, bool CambiarSerie,
                         bool CambiarReferencia, int TipoIncremento, double ValorIncremento, bool IncrementoComoLinea,
                         int IdArticulo, const QString &NombreArticulo, int AnioRenovacion = 0);
    // The code and name of each contract of Ids that exists, read in one long
    // call (db::runLongCall) on a read-only transaction of its own: a run over
    // many contracts reads them once, and in the background when its window lets it.
    struct TCodigoNombre {
        QString Codigo, Nombre;
    };
    std::unordered_map<int, TCodigoNombre> CodigosNombresContratos(const std::vector<int> &Ids);
    // Fill RxEtiquetas afresh, Copias rows per address one after the other in
    // the source's order: from the open (or opened) qConsultasDistribucion,
    // with the vacation address where it applies for the window and no label
    // for an address on vacation without one; or from RxDireccionesRutaOrden
    // as its filter lets it through, only addresses marked to be sent. Errors
    // reach the caller with the rows made so far.
    void GenerarEtiquetasDistribucion(int Copias, const QDate &FechaDesde, const QDate &FechaHasta);
    void GenerarEtiquetasRutaOrden(int Copias);
    // ================================================================ end of renewal and address labels

    // ---- the contract window's data work (ModuloDatosComunesContrato.cpp)
    // The contract on screen is being modified (its navigation row is in edit).
    bool ContratoEnModificacion() const;
    // Moves the current concept line, or shipping address, of the period one
    // place up or down: what the session holds is committed first, as the
    // procedure renumbers the stored rows, and the list comes back on the row
    // moved. Nothing when the list is closed, empty or its row being edited.
    void MoverLineaConcepto(bool Subir);
    void MoverDireccionEnvio(bool Subir);
    // The price and discount the host proposes for an article sold to a
    // customer (PRBUSCARPRECIOVENTA), and the text of the rule it applied.
    struct TPrecioVenta {
        double Precio = 0, Descuento = 0;
        QString Texto;
    };
    TPrecioVenta BuscarPrecioVenta(const QVariant &IdCliente, const QVariant &IdArticulo, double Cantidad,
                                   const QDateTime &Fecha);
    // Makes the concept line being edited that article, at the price proposed
    // for the contract's customer today; false, changing nothing, when the line
    // is not being edited or is an edit that already has that article.
    bool CambiarArticuloLinea(const QVariant &IdArticulo, const QVariant &Codigo, const QVariant &Nombre);
    // The stored amounts of the period's concept lines detailed in the
    // invoice, which the hidden billing shows (0 when none).
    double SumaLineasDetalladas(const QVariant &IdPeriodo);
    // The sum and number of the period's due dates.
    struct TTotalesVencimientos {
        double Suma = 0;
        int Numero = 0;
    };
    TTotalesVencimientos TotalesVencimientosPeriodo(int IdPeriodo);
    // The period's concept lines in their order, for its invoice text.
    struct TLineaTextoFactura {
        QString Nombre;
        double Cantidad = 0;
    };
    std::vector<TLineaTextoFactura> LineasTextoFactura(const QVariant &IdPeriodo);
    // Whether the host delivery note of that id is still there.
    bool AlbaranExiste(int IdAlbaran);
    // How many due dates of the contract, over all its periods, are billed.
    int VencimientosFacturadosContrato(const QVariant &IdContrato);
    // The periods of a contract, and the billed due dates of a period.
    int PeriodosContrato(const QVariant &IdContrato);
    int VencimientosFacturadosPeriodo(const QVariant &IdPeriodo);
    // The highest period label of a contract (null when it has none).
    QVariant UltimoAnioContrato(const QVariant &IdContrato);
    // Opens the cancelled periods of the contract on screen (dsPeriodoCancelado)
    // when it is cancelled; whether it is.
    bool AbrirPeriodoCancelado();
    // The day after the period of the contract on screen that holds today;
    // null when none holds it.
    QVariant FechaProximoPeriodo();
    // The first period of the contract, by label, that holds Fecha (0 and 0 when none).
    struct TPeriodoDeFecha {
        int IdPeriodo = 0, Anio = 0;
    };
    TPeriodoDeFecha PeriodoDeFecha(const QVariant &IdContrato, const QDate &Fecha);
    // The contract has periods labelled after Anio.
    bool HayPeriodosPosteriores(const QVariant &IdContrato, int Anio);
    // The cancellation mark of a period as read.
    struct TMarcaPeriodo {
        int IdPeriodo = 0;
        int Cancelado = 0;
        QVariant Fecha;
        QVariant Causa;
    };
    // The marks of the periods of the contract on screen as they stand now: a
    // cancellation or a withdrawal started after this writes a period's mark
    // only while it still holds what was read (another user may cancel the
    // same contract meanwhile).
    std::vector<TMarcaPeriodo> LeerMarcasPeriodos();
    // Marks a period cancelled on Fecha for Causa, or not cancelled, over the
    // mark read (Leida; an unmarked one when not given): false, writing
    // nothing, when the period no longer holds it.
    bool MarcarPeriodoCancelado(int IdPeriodo, bool Cancelado, const QVariant &Fecha, const QVariant &Causa,
                                const TMarcaPeriodo &Leida);
    bool MarcarPeriodoCancelado(int IdPeriodo, bool Cancelado, const QVariant &Fecha, const QVariant &Causa);
    // Marks a due date billed or unbilled, from the state it was read in (the
    // other one, with that note): false when another user changed it since.
    bool MarcarVencimientoFacturado(const QVariant &IdVencimiento, bool Facturado, const QVariant &IdAlbaran);
    // Gives the customer the zone IdZona (null for none) if it still has
    // IdZonaAntes, and commits; false when another user changed it since.
    bool CambiarZonaCliente(int IdCliente, const QVariant &IdZona, int IdZonaAntes);
    // Opens the delivery-note viewer's header and lines (dsCabeceraAlbaranVenta,
    // dsLineasAlbaranVenta) on a note, and closes them.
    void AbrirAlbaranVenta(const QVariant &IdAlbaran);
    void CerrarAlbaranVenta();

    // ---- storing a record of the contract chain
    // Posts a dataset being edited; a failure is reported through the shared
    // database-error report and then the edit is dropped, for a record whose
    // dataset is about to leave it. True when it posted.
    static bool GrabarOCancelar(db::DataSet &DataSet);
    // Posts a dataset being edited; a failure is reported, the edit is kept and
    // the current action ends with the silent abort.
    void GrabarConservando(db::DataSet &DataSet);
    // The shared database-error report without its silent abort (a silent abort
    // handed in has been told already and is not reported).
    static void InformarSinAbortar(std::exception_ptr Error);
    // Posts a period being edited, the rows being typed in its lists first (the
    // period's close would drop them); a failure is reported through the shared
    // database-error report and the edit is kept. True when nothing is pending.
    bool GrabarPeriodo();

    // ---- the contract being edited, as a whole
    // Stores it as the contract window's "Grabar" does: the list row when it is
    // being edited (its post stores the rest), else what the list row no longer
    // holds: the rows being edited in the period's lists, then the header and the
    // period together (GrabarCabeceraYPeriodo). A failure has been told, keeps
    // the edit and ends with the silent abort.
    void GrabarContrato();
    // A change typed into the contract and not stored (CambiosSinGrabar): in the
    // header, the period or a row of its lists.
    bool CambiosContratoSinGrabar();
    // A change typed into the dataset's edit and not stored, what its controls
    // still hold included, or an edit that found another user's change; an edit
    // with nothing typed is none.
    static bool CambiosSinGrabar(db::DataSet &DataSet);
    // One of the contract's pending edits found its record changed by another
    // user since it was read: storing it writes over that change.
    bool ContratoCambiadoPorOtroUsuario() const;
    // The line that a question before storing such an edit adds.
    static QString TextoCambiadoPorOtroUsuario();
    // The same for an edit whose record another user deleted: storing it stores
    // the record anew (SeRecrea), or it cannot be stored.
    static QString TextoBorradoPorOtroUsuario(bool SeRecrea);

    // ---- the cancellation of the contract being edited, as one unit
    struct TCancelacion {
        QDateTime Fecha;
        QString Causa;
        bool Prorratear = false;  // store the header and prorate its unbilled due dates first
        QString Observaciones;    // of the prorated due date
    };
    // The label of the period that holds the cancellation date (0 when none) and
    // whether the contract has later ones.
    struct TPeriodoCancelacion {
        int Anio = 0;
        bool Posteriores = false;
    };
    // Cancels the contract on the date: CANCELADO and FECHACANCELACION of the
    // header, with Prorratear the header stored and PRCONTRATOSCANCELAR run, and
    // the mark of the period that holds the date, committed once. A failure (the
    // store refused, a record held by another user, a mark changed since Leidas,
    // a lost connection) undoes all of it, gives the header back its edit with
    // the cancellation fields as they were, and is rethrown: nothing is marked.
    TPeriodoCancelacion CancelarContratoEnFecha(const TCancelacion &C, const std::vector<TMarcaPeriodo> &Leidas);
    // Withdraws it: the period's mark cleared and the header stored without its
    // cancellation date, both or neither (a failure as above, CANCELADO back to 1).
    void DescancelarContrato(const std::vector<TMarcaPeriodo> &Leidas);

    // ---- a new contract stored before its "Grabar" (its header goes in at the customer step)
    // What the database holds of the contract: its periods, shipping addresses,
    // concept lines and due dates, and how it is named (type, code and name).
    struct TPartesContrato {
        int Periodos = 0, Direcciones = 0, Lineas = 0, Vencimientos = 0;
        QString Contrato;
    };
    TPartesContrato PartesGrabadasContrato(const QVariant &IdContrato);
    // Removes it for good, with its periods and what hangs from them (the keys
    // cascade), and commits; never confirmed, it was never a contract.
    void BorrarContratoNoConfirmado(const QVariant &IdContrato);

private:
    QVariant IdContratoEnPantalla() const;
    // Moves the current row of Lista by Procedimiento (MoverLineaConcepto).
    void MoverFila(TqvIBDataSet &Lista, const QString &Clave, TqvIBStoredProc &Procedimiento);
    // Sql on the session's default transaction with Parametros; Fila gets each row.
    void LeerEnSesion(const QString &Sql, const std::vector<std::pair<QString, QVariant>> &Parametros,
                      const std::function<void(fb::Statement &)> &Fila);
    // The first column of the first row of Sql on qConsulta (null when none).
    QVariant ValorConsulta(const QString &Sql, const std::vector<std::pair<QString, QVariant>> &Parametros);

    void DisenarCadena();
    void DisenarTablasCodificadas();
    void DisenarConsultas();
    void DisenarFacturacion();
    void DisenarDistribucion();
    void DisenarListasMemoria();
    void ConectarReglasCadena();
    void ConectarReglasTablas();
    void ConectarNombresPlantillas();
    void ConectarTextos();
    void AplicarPresentacion();

    // Rules of the chain.
    void CabeceraDespuesDeAbrir();
    void CabeceraDespuesDeGrabar();
    void FichaNuevoRegistro();
    void FichaDespuesDeGrabar();
    // Refuses a period that ends before it starts or that overlaps another of its contract.
    void ComprobarFechasPeriodo();
    void CopiarLineasYEnvios();
    void PrimeraDireccionDesdeCliente();
    void ReabrirEnPeriodo(db::DataSet &Detalle);
    void ListaAniosDespuesDeDesplazar();
    void LineasNuevoRegistro();
    void LineasAntesDeGrabar();
    void RecalcularTotalPeriodo();
    void VencimientosAntesDeGrabar();
    void EnviosNuevoRegistro();
    void SellarAuditoria(TqvIBDataSet &DataSet);
    void ListaContratosAntesDeBorrar();
    // Holds the contract's header row on the renewal's transaction Tr, waiting
    // while another user's unit holds it; false, with its entry in
    // ErroresRenovacion, when it stays held or (AnioRenovacion not 0) the
    // contract has that year's period by then.
    bool TomarContratoRenovacion(fb::Transaction &Tr, int IdContrato, int AnioRenovacion);
    // The post of the list row and the stores of GrabarContrato: the rows being
    // edited in the period's lists first, as leaving them would store them (their
    // rules want the period still in edit), then the header and the period, both
    // or neither (GrabarCabeceraConPeriodo) when both are edited. A failure is
    // told, keeps the edit and ends with the silent abort.
    void GrabarCabeceraYPeriodo();
    void GrabarDetallesPeriodo();
    void GrabarCabeceraConPeriodo();
    // Runs Pasos as one unit of the contract's transaction: inside a savepoint,
    // the chain's own commits held and its stores' failures not told (the unit's
    // caller tells them once), committed once. A failure rolls back to the
    // savepoint, gives the header back the edit it had and is rethrown.
    void EnUnidadContrato(const std::function<void()> &Pasos);
    bool enUnidadContrato_ = false;
    // Writes the mark of the period over the one read (Leidas; a period not read
    // then counts as unmarked); another user's change meanwhile refuses it.
    void MarcarPeriodo(int IdPeriodo, int Anio, const TMarcaPeriodo &Nueva, const std::vector<TMarcaPeriodo> &Leidas);
    // While GrabarCabeceraConPeriodo posts the header: its after-post leaves the
    // period to it.
    bool GrabandoContratoSN = false;
    int SiguienteNumero(const QString &Sql, int IdPeriodo);

    // The transaction of the contract chain's datasets and of the statements of
    // their rules: the default one, or the one a renewal runs on.
    fb::Transaction &TransaccionContrato() const;
    // Closes the chain's datasets and puts them, their rules' statements and
    // IBSQLVencimientos on Transaccion with their own commits off; nullptr
    // brings them back to the default transaction and their own commits.
    void CambiarTransaccionContrato(fb::Transaction *Transaccion);

    void Reabrir(db::DataSet &DataSet, const QString &Aviso);
    void UsuarioGetText(db::Field &Campo, QString &Texto);

    std::vector<db::SqlDataSet *> tablas_;  // every database dataset, in component order
    std::vector<db::DataSet *> memorias_;   // the memory lists
    std::vector<TSentenciaSQL *> sentencias_;
    std::vector<TqvIBStoredProc *> procedimientos_;
    fb::Database *base_ = nullptr;
    TContextoSesion contexto_;
    fb::Transaction *transaccionContrato_ = nullptr;
    std::vector<std::pair<TqvIBDataSet *, bool>> controlAntesDeCambiar_;

    // ================================================================ the query windows' data work
    // (ModuloDatosComunesVentanasConsultas.cpp)
public:
    // The query of a query window, with the data source its grid shows.
    TConsultaVentana ConsultaVentana(TVentanaConsulta Ventana);
    // Sets CONFIRMADO to Valor on each listed due date (Ids) whose contract is
    // still the active company's and not deleted, all of them or none: one
    // transaction of its own that does not wait on a row another user holds,
    // committed once, the updates and the commit in the background. Returns
    // how many were no longer there to change; Confirmando tells whether the
    // commit was sent when an error reaches the caller.
    int ConfirmarVencimientos(const std::vector<int> &Ids, int Valor, bool &Confirmando);

    // ================================================================ the billing windows' data work
    // (ModuloDatosComunesVentanasFacturacion.cpp)
public:
    // Puts the billing run's selection on its list of due dates to bill, closed
    // first; returns the "Campo Erroneo" texts of the fields whose text did not
    // convert, in order (they add no condition).
    QStringList SeleccionarVencimientosAFacturar(const TSeleccionVencimientos &Seleccion);
    // Opens that list, every row read with its grid still meanwhile, on its
    // first row; the rows it holds. Errors reach the caller.
    int AbrirVencimientosAFacturar();
    bool VencimientosAFacturarAbiertos() const;
    // Closes the list and its lookups (they only read).
    void CerrarVencimientosAFacturar();
    // The host procedures of the remittance generator, by name (GenerarRemesa.cpp
    // runs them on its own transaction).
    struct TProcedimientosRemesa {
        QString InsertarRemesa, InsertarDocumentoCobro, NumeroDocumentoCobro;
    };
    TProcedimientosRemesa ProcedimientosRemesa() const;

    // ================================================================ delivery-note engine
    // (ModuloDatosComunesAlbaranes.cpp, ModuloDatosComunesFacturar.cpp)
public:
    // The delivery-note engine on the session's connection. Its unit of work
    // runs on IBTransCabecera, which carries every step of a note.
    TMotorFacturacion &Motor();

    // Header of a sales delivery note through PRINSERTARALBARANVENTA, on the
    // engine's transaction (started when idle, committed by the caller); each
    // returns the new note's id. The note is dated Fecha when CambiarFecha,
    // else with the source's due date. The list and contract creators apply
    // the series' reverse-charge regime (InversionSujetoPasivoSN, TipoIvaFijo);
    // the owed-CPI one leaves both as they are. Errors reach the caller.
    int CrearCabeceraAlbaranLista(bool CambiarFecha, const QDate &Fecha);     // RxVencimientosFacturar row
    int CrearCabeceraAlbaranIPC();                                            // RxConsultasGeneracionAlbaranesIPC row
    int CrearCabeceraAlbaranContrato(bool CambiarFecha, const QDate &Fecha);  // contract, period, due date on screen

    // The header data of each source.
    TDatosCabeceraAlbaran CabeceraDeLista() const;
    TDatosCabeceraAlbaran CabeceraDeIPC() const;
    TDatosCabeceraAlbaran CabeceraDeContrato() const;

    // The due date to bill of the current row of RxVencimientosFacturar, and
    // of the contract, period and due date on screen.
    TVencimientoFacturar VencimientoDeLista() const;
    TVencimientoFacturar VencimientoDeContrato() const;

    // Bills one due date on a unit of its own (TMotorFacturacion::Facturar)
    // and keeps the reverse-charge state its header left. Shared by the
    // contract window and the billing run.
    TResultadoFacturacion FacturarVencimiento(const TVencimientoFacturar &Vencimiento,
                                              const TOpcionesFacturacion &Opciones);

    // Makes IdAgente the only sales agent of the note (nothing when 0),
    // committed at once unless the engine's transaction is already at work.
    void AsignarAgenteAlbaran(int IdAlbaran, int IdAgente);

    // Bills the due date on screen through FacturarVencimiento, without agent
    // nor owed CPI: header, collection address, lines by the period's billing
    // mode, recalculation, due-date link and, for detailed concepts, the
    // adjustment line, all or nothing. A failure is shown in a notice and gives
    // false; an adjustment is written to the warnings file, which is shown.
    bool FacturarVencimientoContrato(bool CambiarFecha, const QDate &Fecha);

    // Copies the open qGenerarAlbaranesLista into RxVencimientosFacturar with
    // each contract's last billed due date and the customer's returned receipts,
    // every row unmarked. Nothing happens while the query is closed.
    void CargarVencimientosFacturar();

    // Shows the warnings file; by default the desktop's text viewer, started
    // with an argument list. Tests and the demo set it empty to show nothing.
    std::function<void(const QString &Ruta)> AbrirFicheroIncidencias = AbrirConVisorTexto;
    // Path of the billing warnings file in the installation folder.
    static QString RutaFicheroIncidencias();
    // Writes the warnings lines (CRLF, Windows-1252), replacing the file.
    static void EscribirFicheroIncidencias(const QStringList &Lineas);
    // The first line of every warnings file.
    static QString PrimeraLineaIncidencias();

private:
    int CrearCabecera(const TDatosCabeceraAlbaran &Datos);
    std::unique_ptr<TMotorFacturacion> motor_;
};

// Divisor of a period's yearly cost by its periodicity code.
double DivisorPeriodicidad(int TipoVencimientos);
// Text of the billed period that follows the invoice text of a note's first
// line, by the period's date-text format (1 to 4); Fin is the last day the
// due date covers.
QString TextoPeriodoFacturado(int TipoFormatoFecha, int TipoVencimientos, const QDate &Vencimiento, const QDate &Fin);

extern TDatosComunes *DatosComunes;

// List-refresh hooks that a maintenance window stores as its list refresher.
void RefrescoListaFiltrosBusquedas();
void RefrescoListaContratos();
void RefrescoListaTiposContratos();
void RefrescoListaFormasDistribucion();
void RefrescoListaContratosAnios();
