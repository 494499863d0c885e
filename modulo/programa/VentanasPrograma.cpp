/*
 * Calls the registration routine of each window unit, so that the main window can look windows up
 * and create them by class name through the registry. The program's main runs it before it
 * constructs the main window, whose constructor already asks the registry which menu entries and
 * buttons to enable.
 */
#include "modulo/programa/VentanasPrograma.h"

#include "modulo/consultas/ConsultasDistribucion.h"
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/consultas/MantenimientoListados.h"
#include "modulo/consultas/Traspasos.h"
#include "modulo/contratos/BorrarContratos.h"
#include "modulo/contratos/IncongruenciasCancelacion.h"
#include "modulo/contratos/MantenimientoCategoriasEstadisticas.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/contratos/MantenimientoFiltrosBusquedas.h"
#include "modulo/contratos/MantenimientoFormaDistribucion.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "modulo/facturacion/ConsultasGeneracionAlbaranesIPC.h"
#include "modulo/facturacion/ConsultasIncrementoIPC.h"
#include "modulo/facturacion/ConsultasRenovacion.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "modulo/facturacion/VentanaRenovacionEIPC.h"

// The windows of the program join the registry here as their units land.
void RegistrarVentanasPrograma() {
    // An entry whose class is never registered stays disabled, because ActualizarElementos asks
    // the registry about each class it has noted.
    RegistrarMantenimientoFiltrosBusquedas();
    RegistrarBorrarContratos();
    RegistrarIncongruenciasCancelacion();
    RegistrarMantenimientoTiposContratos();
    RegistrarMantenimientoFormaDistribucion();
    RegistrarTraspasos();
    RegistrarMantenimientoGenerarAlbaranes();
    RegistrarVentanaRenovacionEIPC();
    RegistrarConsultasIncrementoIPC();
    RegistrarConsultasGeneracionAlbaranesIPC();
    RegistrarConsultasRenovacion();
    RegistrarConsultas();
    RegistrarMantenimientoPlantillas();
    RegistrarDistribucion();
    RegistrarMantenimientoContratos();
    RegistrarCategoriasEstadisticas();
}
