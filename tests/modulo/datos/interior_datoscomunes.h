// What the data module keeps to itself, for its own tests and the windows'
// tests that check what it read or wrote (a friend of TDatosComunes): one
// accessor per private dataset, under the dataset's own name.
#pragma once

#include "modulo/datos/ModuloDatosComunes.h"

struct TPruebasDatosComunes {
    // The billing run's list and its lookups.
    static TqvIBQuery &qGenerarAlbaranesLista(TDatosComunes &d) { return d.qGenerarAlbaranesLista; }
    static TqvIBQuery &qFechaUltFacturado(TDatosComunes &d) { return d.qFechaUltFacturado; }
    static TqvIBQuery &qDev(TDatosComunes &d) { return d.qDev; }
    static TqvIBQuery &qTotalVencimientos(TDatosComunes &d) { return d.qTotalVencimientos; }
    static TqvIBQuery &qFechaVencimientos(TDatosComunes &d) { return d.qFechaVencimientos; }
    static TqvIBQuery &qDatosTipoContrato(TDatosComunes &d) { return d.qDatosTipoContrato; }
    static TqvIBQuery &qDatosAlbaranVenta(TDatosComunes &d) { return d.qDatosAlbaranVenta; }
    // The delivery-note engine.
    static TqvIBStoredProc &sInsertarCabeceraAlbaran(TDatosComunes &d) { return d.sInsertarCabeceraAlbaran; }
    static TqvIBStoredProc &sInsertarLineaAlbaran(TDatosComunes &d) { return d.sInsertarLineaAlbaran; }
    static TqvIBStoredProc &sRecalcularAlbaran(TDatosComunes &d) { return d.sRecalcularAlbaran; }
    static TqvIBStoredProc &sBorrarAlbaran(TDatosComunes &d) { return d.sBorrarAlbaran; }
    static TqvIBQuery &qClienteSujetoPasivo(TDatosComunes &d) { return d.qClienteSujetoPasivo; }
    static TqvIBQuery &qDIRECCIONENVIOCLIENTE(TDatosComunes &d) { return d.qDIRECCIONENVIOCLIENTE; }
    static TqvIBQuery &qCabeceraAlbaranVenta(TDatosComunes &d) { return d.qCabeceraAlbaranVenta; }
    static TqvIBQuery &qLineasAlbaranVenta(TDatosComunes &d) { return d.qLineasAlbaranVenta; }
    // The remittance procedures.
    static TqvIBStoredProc &sInsertarRemesa(TDatosComunes &d) { return d.sInsertarRemesa; }
    static TqvIBStoredProc &sInsertarDocumentoCobro(TDatosComunes &d) { return d.sInsertarDocumentoCobro; }
    static TqvIBStoredProc &sObtenerNumeroDocumentoCobro(TDatosComunes &d) { return d.sObtenerNumeroDocumentoCobro; }
    // The query windows' queries.
    static TqvIBQuery &qConsultasClientes(TDatosComunes &d) { return d.qConsultasClientes; }
    static TqvIBQuery &qConsultasClientesConceptos(TDatosComunes &d) { return d.qConsultasClientesConceptos; }
    static TqvIBQuery &qConsultasConceptosClientes(TDatosComunes &d) { return d.qConsultasConceptosClientes; }
    static TqvIBQuery &qConsultasVencimientos(TDatosComunes &d) { return d.qConsultasVencimientos; }
    static TqvIBQuery &qConsultasClientesVenci(TDatosComunes &d) { return d.qConsultasClientesVenci; }
    static TqvIBQuery &qVenciPlanningAnual(TDatosComunes &d) { return d.qVenciPlanningAnual; }
    static TqvIBQuery &qConsultasDistribucion(TDatosComunes &d) { return d.qConsultasDistribucion; }
    static TqvIBQuery &qConsultasRenovacion(TDatosComunes &d) { return d.qConsultasRenovacion; }
    static TqvIBQuery &qConsultasIncrementoIPC(TDatosComunes &d) { return d.qConsultasIncrementoIPC; }
    static TqvIBQuery &qConsultasGeneracionAlbaranesIPC(TDatosComunes &d) { return d.qConsultasGeneracionAlbaranesIPC; }
};

// The short name the tests use.
using Interior = TPruebasDatosComunes;
