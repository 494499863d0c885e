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

#include "plataforma/datos/datasource.h"
#include "plataforma/fb/fb.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvIBStoredProc.h"
#include "qvlib/qvRxMemoryData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class DataSet;
class SqlDataSet;
}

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
// non-empty bound.
bool EnRangoBytes(const QString &Valor, const QString &Desde, const QString &Hasta);
// The CPI lists' filter: -1 admits every row, any other value the rows whose
// owed-CPI option equals it.
bool AceptarOpcionPendienteIPC(int Filtro, const QVariant &OpcionPendiente);
// The distribution list's filter on its current row, by the distribution
// selection of the working context; the tests stop at the first that fails.
bool AceptarDireccionDistribucion(db::DataSet &Direcciones);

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

class TDatosComunes {
public:
    TDatosComunes();
    // Closes every open dataset of the module, in component order.
    ~TDatosComunes();
    TDatosComunes(const TDatosComunes &) = delete;
    TDatosComunes &operator=(const TDatosComunes &) = delete;

    // ---- state
    QString ErroresRenovacion;
    bool ContratoFijadoSN = false;
    bool CambiandoPeriodoSN = false;
    bool CopiandoPeriodoSN = false;
    int IdPeriodoAnterior = 0;
    bool CargandoContratosSN = false;
    int InversionSujetoPasivoSN = 0;
    int TipoIvaFijo = 0;

    // ---- the contract chain
    TqvRxMemoryData RxContratosCabecera;
    TqvIBDataSet tContratosCabecera;
    TqvIBQuery qListaAnios;
    TqvIBDataSet tContratosFicha;
    TqvIBDataSet tLineasAlbaran;
    TqvIBDataSet tVencimientos;
    TqvIBDataSet tEnvios;
    TqvIBQuery qListaVencimientos;
    TqvIBQuery QueryDireccionesEnvio;

    // ---- statements and procedures of the contract window
    TSentenciaSQL IBSQLVencimientos;
    TqvIBStoredProc sSubirConcepto, sBajarConcepto, sSubirEnvio, sBajarEnvio;
    TqvIBStoredProc sCancelarContrato;
    TSentenciaSQL IBSQLUpdateAnioCancelado;
    TqvIBStoredProc sBuscarPrecioVenta;
    TqvIBQuery qPeriodoCancelado;
    TqvIBQuery qFechaPeriodoProximo;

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

    // ---- query windows (their windows rewrite the text before opening)
    TqvIBQuery qConsultasClientes, qConsultasClientesConceptos, qConsultasConceptosClientes;
    TqvIBQuery qConsultasVencimientos, qConsultasClientesVenci, qVenciPlanningAnual;
    TqvIBQuery qConsultasDistribucion, qConsultasRenovacion;

    // ---- billing
    TqvIBQuery qGenerarAlbaranesLista;
    TqvRxMemoryData RxVencimientosFacturar;
    TqvIBQuery qFechaUltFacturado, qDev, qTotalVencimientos, qFechaVencimientos;
    TqvIBQuery qDatosTipoContrato, qDatosAlbaranVenta;
    TSentenciaSQL IBSQLFacturarVenci;
    // General-purpose statement on IBTransBorrarAlbaran whose text callers replace.
    TSentenciaSQL IBSQLTODO;
    // General-purpose query whose text callers replace; it carries the period
    // list's open and scroll handlers.
    TqvIBQuery qConsulta;
    // The delivery-note engine's own lookups: a query without handlers, so that
    // a lookup never posts or reopens the period record.
    TqvIBQuery qConsultaMotor;

    // ---- delivery-note engine
    TqvIBStoredProc sInsertarCabeceraAlbaran, sInsertarLineaAlbaran, sRecalcularAlbaran, sBorrarAlbaran;
    TSentenciaSQL IBSQLVENCIMIENTOSIDALBARAN;
    TqvIBQuery qClienteSujetoPasivo, qDIRECCIONENVIOCLIENTE;
    TqvIBQuery qCabeceraAlbaranVenta, qLineasAlbaranVenta;

    // ---- CPI
    TqvIBQuery qConsultasIncrementoIPC;
    TqvRxMemoryData RxConsultasIncrementoIPC;
    TqvIBQuery qConsultasGeneracionAlbaranesIPC;
    TqvRxMemoryData RxConsultasGeneracionAlbaranesIPC;

    // ---- distribution
    TqvIBQuery qDireccionesRutaOrden;
    TqvRxMemoryData RxDireccionesRutaOrden;
    TqvIBDataSet tEnvio;
    TSentenciaSQL IBSQLUpdateDireccionesRutaOrden;
    TSentenciaSQL IBSQLUpdateCliente;
    TqvRxMemoryData RxEtiquetas;

    // ---- other lists and the remittance procedures
    TqvIBQuery qIncongruenciasCancelacion;
    TqvIBStoredProc sInsertarRemesa, sInsertarDocumentoCobro, sObtenerNumeroDocumentoCobro;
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
    db::DataSource dsIncongruenciasCancelacion;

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
    // Adds Importe to the latest unbilled due date of the period and commits.
    void SumarImporteUltimoVencimiento(int IdPeriodo, double Importe);
    // Id of the warehouse with that code; 0 when empty or unknown.
    int BuscarAlmacen(const QString &Codigo);
    // Registers the display formats of the dataset's money, quantity and
    // percentage fields with the company's decimals.
    void AplicarFormatosCampos(db::DataSet &DataSet);
    void RxConsultasIncrementoIPCFilterRecord(db::DataSet &DataSet, bool &Accept);
    void RxDireccionesRutaOrdenFilterRecord(db::DataSet &DataSet, bool &Accept);

private:
    void DisenarCadena();
    void DisenarTablasCodificadas();
    void DisenarConsultas();
    void DisenarFacturacion();
    void DisenarDistribucion();
    void DisenarListasMemoria();
    void ConectarReglasCadena();
    void ConectarReglasTablas();
    void ConectarTextos();
    void AplicarPresentacion();

    // Rules of the chain.
    void CabeceraDespuesDeAbrir();
    void CabeceraDespuesDeGrabar();
    void FichaNuevoRegistro();
    void FichaDespuesDeGrabar();
    void CopiarLineasYEnvios();
    void PrimeraDireccionDesdeCliente();
    void ListaAniosDespuesDeDesplazar();
    void LineasNuevoRegistro();
    void LineasAntesDeGrabar();
    void RecalcularTotalPeriodo();
    void VencimientosAntesDeGrabar();
    void EnviosNuevoRegistro();
    void SellarAuditoria(TqvIBDataSet &DataSet);
    void ListaContratosAntesDeBorrar();
    // Posts a dataset being edited; a failure cancels it. True when it posted.
    static bool GrabarOCancelar(db::DataSet &DataSet);
    // Posts a period being edited; a failure is reported through the shared
    // database-error report and the edit is kept. True when nothing is pending.
    bool GrabarPeriodo();
    int SiguienteNumero(const QString &Sql, int IdPeriodo);

    void Reabrir(db::DataSet &DataSet, const QString &Aviso);
    void UsuarioGetText(db::Field &Campo, QString &Texto);

    std::vector<db::SqlDataSet *> tablas_;     // every database dataset, in component order
    std::vector<db::DataSet *> memorias_;      // the memory lists
    std::vector<TSentenciaSQL *> sentencias_;
    std::vector<TqvIBStoredProc *> procedimientos_;
    fb::Database *base_ = nullptr;
};

extern TDatosComunes *DatosComunes;

// List-refresh hooks that a maintenance window stores as its list refresher.
void RefrescoListaFiltrosBusquedas();
void RefrescoListaContratos();
void RefrescoListaTiposContratos();
void RefrescoListaFormasDistribucion();
void RefrescoListaContratosAnios();
