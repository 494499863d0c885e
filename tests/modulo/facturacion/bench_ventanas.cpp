// The windows of TarvoModulo (and TarvoAnalitica) on databases of a firm's
// real size, and the long runs' costs per unit as the base grows.
//
// A database is the demo with its contracts copied (tests/fixture/escala.h):
// 500 copies make some 20,000 contracts, 28,000 periods, 123,000 due dates and
// 29,500 shipping addresses ("20k"); 2,500 copies five times as many ("100k").
// The lines name each size by its thousands of contracts.
//
// Each action of the table runs the program (TarvoModulo started by kelvo as
// the host does, or TarvoAnalitica as TarvoModulo starts it) on a fresh copy of
// the base, through the window script: the steps that lead to the action, a
// `bloqueo`, the action, another `bloqueo`, and the steps that close it. The
// second `bloqueo` is the longest time the GUI thread went without answering
// during the action. Printed, one line each:
//
//   bloqueo <acción> (20k): N ms
//   peor bloqueo (20k) (ms): N                               goal: 250 at most
//   crecimiento 100k / 20k <acción>: R                       the hold's growth
//
// The peak memory (the script's `memoria`) of two sessions: the list to bill,
// loaded and marked, and Vencimientos General after Ctrl+End:
//
//   memoria lista a facturar (20k) (MB): N
//
// The costs per unit, each in-process (this program again, with --unidad) on a
// copy of each base, over a share of it that grows with it: billing per due
// date, the CPI per contract, the renewal per contract, the import per
// contract (the same 1,000 at each size) and TarvoAnalitica's fact reload per
// fact:
//
//   facturación por vencimiento (20k), ronda 1: X ms y P páginas leídas por unidad (N vencimientos en T ms)
//   facturación por vencimiento (20k): X ms y P páginas leídas por unidad (la mejor de 2 rondas)
//   facturación por vencimiento por unidad 100k / 20k: R     goal: 1.2 at most
//
// (the sizes by turns, small, large, small, large, each one's best round kept)
//
// Then the CPI increase applied in-process to every candidate of two demo
// databases, one with some 200 candidates and one with ten times as many (and
// ten times the contracts): its cost per contract must not grow with them.
//
//   ms por contrato con 2000 / con 200: R                    goal: 1.3 at most
//
// Last, a table of each action's hold at each size, its closing line the worst
// of each size ("peor bloqueo").
//
//   build/bin/bench_ventanas                   builds the 20k database in a temporary folder
//   build/bin/bench_ventanas --copias 2500     and a 100k one, and measures on both
//   build/bin/bench_ventanas --base R1 --base R2   on copies of two bases made before
//   build/bin/bench_ventanas --crear RUTA [COPIAS]   only makes the database (500 copies)
//   build/bin/bench_ventanas --solo TEXTO ...  only the measures whose name holds any TEXTO (the
//                                              CPI's on the demo is "coste del IPC por contrato")
//
// A new action is one more row of Acciones(): its name, its steps and its
// dialogs' answers (%HOME% in an answer is the run's installation folder).
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/IncrementoIPC.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "modulo/facturacion/RenovacionContratos.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "tests/analitica/recarga_medida.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/modulo/conexion/contexto_prueba.h"
#include "tests/modulo/consultas/traspaso_medida.h"
#include "tests/modulo/facturacion/facturacion_usuario.h"
#include "tests/modulo/facturacion/renovacion_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using tarvo::test::Control;

namespace {

using tarvo::test::TEscala;
using tarvo::test::TTamanoBase;

struct TAccion {
    QString Nombre;
    QStringList Preparar;    // the steps up to the action
    QStringList Medir;       // the action, measured
    QStringList Despues;     // what closes it
    QStringList Respuestas;  // the answers of its dialogs, in order
    bool Analitica = false;  // run in TarvoAnalitica (its concept analysis) instead of TarvoModulo
};

QStringList S(std::initializer_list<const char *> Lineas) {
    QStringList l;
    for (const char *x : Lineas) l << QString::fromUtf8(x);
    return l;
}

// The launcher's CPI of 3 % in mode 1 for the current year, up to its proposal.
QStringList HastaPropuestaIPC() {
    return S({"lateral Renovación e IPC", "espera FormVentanaRenovacionEIPC", "pulsa BotonIncremento",
              "pulsa qvButton1", "espera FormIndicarIncrementoIPC", "escribe qvDBEditIPC 3",
              "pulsa FormIndicarIncrementoIPC/btnRenovar", "pulsa qvButtonModo1"});
}

// Configurar e Imprimir Distribución opened on today's addresses, its selection
// (which opens by itself) on distribution form FURG.
QStringList HastaDistribucionFurgoneta() {
    return S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600",
              "escribe qvDBEditLookupTipoDistribucion FURG", "pulsa btnRenovar"});
}

// Then route R01 chosen: the list of one route (some 2,000 rows).
QStringList HastaRutaR01() { return HastaDistribucionFurgoneta() + S({"escribe qvDBEditLookupRuta R01"}); }

// The list to bill of the default selection, from the side bar.
QStringList HastaListaAFacturar() {
    return S({"lateral Facturar", "espera FormMantenimientoGenerarAlbaranes",
              "pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta",
              "pulsa FormMantenimientoGenerarAlbaranes/BotonExportar", "espera FormListaFacturarVencimientos 600"});
}

// The same list with every due date, whatever its date ("Todas"): the full
// list, some 70,000 rows at 20k.
QStringList HastaListaCompleta() {
    QStringList pasos = HastaListaAFacturar();
    pasos.insert(2, QStringLiteral("marca CheckBoxFechasVenciTodas 1"));
    return pasos;
}

// Vencimientos General after its "Selección": every due date of the company.
QStringList HastaVencimientosGeneral() {
    return S({"menu Consultas/Vencimientos/Vencimientos General", "espera FormConsultasVencimientosClientes 60",
              "pulsa FormConsultasVencimientosClientes/SpeedButtonSeleccionConsulta"});
}

// The launcher's not-renewed list of the year, open.
QStringList HastaNoRenovados() {
    return S({"lateral Renovación e IPC", "espera FormVentanaRenovacionEIPC", "pulsa BotonRenovacion",
              "pulsa btnRenovar", "espera FormConsultasRenovacion 600"});
}

// The renewal's options of that list, up to its start.
QStringList HastaRenovar() {
    return HastaNoRenovados() + S({"pulsa SpeedButtonRenovar", "espera FormRenovacionContratos 600"});
}

// TarvoAnalitica's concept analysis of every state, its facts reloaded first
// (the copies of the demo have none until then).
QStringList HastaAnaliticaConceptos() {
    return S({"espera FormSeleccionDatos_AnaliticaContratos_Conceptos 600",
              "marca CheckBoxActualizarDatosTablaIntermedia 1", "marca CheckBoxCanceladoTodos 1"});
}

// The print dialog of a window's listing, on screen.
QStringList ListadoEnPantalla(const char *Boton) {
    return QStringList{QStringLiteral("pulsa ") + QString::fromUtf8(Boton)} +
           S({"espera FormImprimirListado 600", "marca RadioPantalla 1"});
}

// From that dialog to the preview shown.
QStringList APantalla() { return S({"pulsa BitBtnAceptar", "espera QRStandardPreview 600"}); }

std::vector<TAccion> Acciones() {
    const QStringList facturacion = S({"lateral Facturar", "espera FormMantenimientoGenerarAlbaranes"});
    const QStringList propuesta =
        HastaPropuestaIPC() + S({"pulsa BitBtnIniciarIPC", "espera FormConsultasIncrementoIPC 600"});
    const QStringList listaAFacturar = HastaListaAFacturar().mid(facturacion.size());
    const QStringList listaCompleta = HastaListaCompleta().mid(facturacion.size());
    const QStringList distribucion = HastaDistribucionFurgoneta();
    const QStringList ruta = HastaRutaR01();
    const QStringList vencimientos = HastaVencimientosGeneral();
    const QStringList contratos = S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"});
    const QStringList listaContratos = contratos + S({"pulsa TabSheetLista"});
    const QStringList busqueda = contratos + S({"pulsa BotonBuscarContrato", "espera qvScan 600"});
    const QStringList clientesVencimientos =
        S({"menu Consultas/Clientes/Clientes y Vencimientos", "espera FormConsultasClientesVencimientos 60",
           "pulsa FormConsultasClientesVencimientos/SpeedButtonSeleccionConsulta"});
    const QStringList porNombre = S({"tecla FormMantenimientoContratos/qvDBGridLista Right",
                                     "tecla FormMantenimientoContratos/qvDBGridLista Right"});
    const QStringList listado =
        ListadoEnPantalla("FormConsultasVencimientosClientes/SpeedButtonListadoConsulta") + APantalla();
    const QStringList direcciones = S({"menu Consultas/Direcciones Envio", "espera FormConsultasDistribucion 60",
                                       "pulsa FormConsultasDistribucion/SpeedButtonSeleccionConsulta"});
    const QStringList etiquetas =
        ListadoEnPantalla("FormConsultasDistribucion/SpeedButtonListadoConsulta") + APantalla();
    const QStringList noRenovados = HastaNoRenovados();
    return {
        {QStringLiteral("Aplicar Selección (facturación)"),
         facturacion,
         S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta"}),
         {},
         {}},
        // Every due date to bill, whatever its date: the longest list of the window.
        {QStringLiteral("Aplicar Selección con Todas (facturación)"),
         facturacion + S({"marca CheckBoxFechasVenciTodas 1"}),
         S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta"}),
         {},
         {}},
        {QStringLiteral("Vista Previa - Facturación"),
         facturacion + S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta"}),
         S({"pulsa FormMantenimientoGenerarAlbaranes/BotonExportar", "espera FormListaFacturarVencimientos 600"}),
         S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}),
         {}},
        {QStringLiteral("Marcar Todos (lista a facturar)"),
         facturacion + listaCompleta,
         S({"pulsa FormListaFacturarVencimientos/SpeedButton1"}),
         S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}),
         {}},
        {QStringLiteral("Desmarcar Todos (lista a facturar)"),
         facturacion + listaCompleta,
         S({"pulsa FormListaFacturarVencimientos/SpeedButton2"}),
         S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}),
         {}},
        {QStringLiteral("Propuesta IPC"),
         HastaPropuestaIPC(),
         S({"pulsa BitBtnIniciarIPC", "espera FormConsultasIncrementoIPC 600"}),
         {},
         {}},
        {QStringLiteral("Desmarcar Todos (propuesta IPC)"),
         propuesta,
         S({"pulsa FormConsultasIncrementoIPC/SpeedButton3"}),
         {},
         {}},
        {QStringLiteral("Aplicar a todas las cuotas (propuesta IPC)"),
         propuesta,
         S({"pulsa FormConsultasIncrementoIPC/SpeedButton4"}),
         {},
         {}},
        {QStringLiteral("Aplicar IPC"),
         propuesta,
         S({"pulsa FormConsultasIncrementoIPC/SpeedButtonRenovar"}),
         {},
         S({"OK", "OK"})},
        {QStringLiteral("Selección albaranes IPC pendiente"),
         S({"menu Facturación/Generar Albaranes Pte. IPC", "espera FormConsultasGeneracionAlbaranesIPC 600"}),
         S({"pulsa FormConsultasGeneracionAlbaranesIPC/SpeedButtonSeleccionConsulta"}),
         {},
         {}},
        {QStringLiteral("Generar albaranes IPC pendiente"),
         S({"menu Facturación/Generar Albaranes Pte. IPC", "espera FormConsultasGeneracionAlbaranesIPC 600"}),
         S({"pulsa FormConsultasGeneracionAlbaranesIPC/SpeedButtonRenovar"}),
         {},
         S({"OK", "OK"})},
        {QStringLiteral("Abrir Configurar e Imprimir Distribución"),
         {},
         S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600"}),
         S({"escribe qvDBEditLookupTipoDistribucion FURG", "pulsa btnRenovar"}),
         {}},
        {QStringLiteral("Selección FURG (distribución)"),
         S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600",
            "escribe qvDBEditLookupTipoDistribucion FURG"}),
         S({"pulsa btnRenovar"}),
         {},
         {}},
        {QStringLiteral("Renumerar Toda la Lista (distribución)"), ruta, S({"pulsa Button4"}), {}, {}},
        {QStringLiteral("Mover a Posición (distribución)"),
         ruta + S({"fila qvDBGridConsulta 4", "pulsa Button3", "espera FormVentanaMoverLineaaPosicion",
                   "escribe EditNumeroLinea 1"}),
         S({"pulsa BitBtnAceptar"}),
         {},
         S({"OK"})},
        {QStringLiteral("GUARDAR CONFIGURACIÓN (distribución)"),
         ruta + S({"pulsa Button4"}),
         S({"pulsa Button5"}),
         {},
         S({"OK", "OK"})},
        {QStringLiteral("Ruta R01 (distribución)"), distribucion, S({"escribe qvDBEditLookupRuta R01"}), {}, {}},
        {QStringLiteral("IMPRIMIR ETIQUETAS en pantalla (distribución)"),
         ruta,
         ListadoEnPantalla("SpeedButton7") + APantalla(),
         S({"pulsa QRStandardPreview/BotonCerrar"}),
         {}},
        {QStringLiteral("Abrir Mantenimiento de Contratos"),
         {},
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"}),
         {},
         {}},
        {QStringLiteral("Lista de contratos (contratos)"),
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"}),
         S({"pulsa TabSheetLista"}),
         {},
         {}},
        {QStringLiteral("Todos los Años (contratos)"),
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60", "pulsa TabSheetLista"}),
         S({"marca RadioTodosLosAnios 1"}),
         {},
         {}},
        {QStringLiteral("Selección (Vencimientos General)"),
         S({"menu Consultas/Vencimientos/Vencimientos General", "espera FormConsultasVencimientosClientes 60"}),
         S({"pulsa FormConsultasVencimientosClientes/SpeedButtonSeleccionConsulta"}),
         {},
         {}},
        {QStringLiteral("Abrir el selector de Excel (Vencimientos General)"),
         vencimientos,
         S({"pulsa FormConsultasVencimientosClientes/SpeedButton1", "espera FormExportacionExcell 600"}),
         S({"pulsa btnCancelar"}),
         {}},
        {QStringLiteral("Exportar a Excel (Vencimientos General)"),
         vencimientos + S({"pulsa FormConsultasVencimientosClientes/SpeedButton1", "espera FormExportacionExcell 600",
                           "pulsa ButtonPasaraVisualizarTodas"}),
         S({"pulsa btnAceptar"}),
         {},
         S({"text:%HOME%/vencimientos.xlsx", "No"})},
        {QStringLiteral("Listado en pantalla (Vencimientos General)"),
         vencimientos,
         listado,
         S({"pulsa QRStandardPreview/BotonCerrar"}),
         {}},
        {QStringLiteral("Guardar en PDF el listado (Vencimientos General)"), vencimientos + listado,
         S({"pulsa QRStandardPreview/BotonGuardar"}), S({"pulsa QRStandardPreview/BotonCerrar"}),
         S({"text:%HOME%/vencimientos.pdf"})},
        {QStringLiteral("Selección (Direcciones Envio)"),
         S({"menu Consultas/Direcciones Envio", "espera FormConsultasDistribucion 60"}),
         S({"pulsa FormConsultasDistribucion/SpeedButtonSeleccionConsulta"}),
         {},
         {}},
        {QStringLiteral("Etiquetas en pantalla (Direcciones Envio)"),
         direcciones,
         etiquetas,
         S({"pulsa QRStandardPreview/BotonCerrar"}),
         {}},
        {QStringLiteral("Guardar en PDF las etiquetas (Direcciones Envio)"), direcciones + etiquetas,
         S({"pulsa QRStandardPreview/BotonGuardar"}), S({"pulsa QRStandardPreview/BotonCerrar"}),
         S({"text:%HOME%/etiquetas.pdf"})},
        {QStringLiteral("Ctrl+Fin (Vencimientos General)"),
         vencimientos,
         S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End", "desaparece LeyendoRegistros 600"}),
         {},
         {}},
        {QStringLiteral("Cerrar tras Ctrl+Fin (Vencimientos General)"),
         vencimientos + S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End",
                           "desaparece LeyendoRegistros 600"}),
         S({"pulsa FormConsultasVencimientosClientes/SpeedButtonCerrar"}),
         {},
         {}},
        {QStringLiteral("Confirmar todos (Vencimientos General)"),
         vencimientos +
             S({"pulsa FormConsultasVencimientosClientes/BotonConfirmar", "espera FormConfirmarVencimientos"}),
         S({"pulsa FormConfirmarVencimientos/BotonConfirmar"}),
         {},
         S({"OK"})},
        // The list read whole, then selected again, then the window closed.
        {QStringLiteral("Cerrar tras una segunda Selección (Vencimientos General)"),
         vencimientos +
             S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End", "desaparece LeyendoRegistros 600",
                "pulsa FormConsultasVencimientosClientes/SpeedButtonSeleccionConsulta"}),
         S({"pulsa FormConsultasVencimientosClientes/SpeedButtonCerrar",
            "desaparece FormConsultasVencimientosClientes 60"}),
         {},
         {}},
        // Every due date listed on screen and exported, then the window closed:
        // the memory of both let go.
        {QStringLiteral("Cerrar tras el listado y el Excel (Clientes y Vencimientos)"),
         clientesVencimientos + ListadoEnPantalla("FormConsultasClientesVencimientos/SpeedButtonListadoConsulta") +
             APantalla() +
             S({"pulsa QRStandardPreview/BotonCerrar", "pulsa FormConsultasClientesVencimientos/SpeedButton1",
                "espera FormExportacionExcell 600", "pulsa ButtonPasaraVisualizarTodas", "pulsa btnAceptar"}),
         S({"pulsa FormConsultasClientesVencimientos/SpeedButtonCerrar",
            "desaparece FormConsultasClientesVencimientos 60"}),
         {},
         S({"text:%HOME%/clientes_vencimientos.xlsx", "No"})},
        {QStringLiteral("Ctrl+Fin (Clientes y Vencimientos)"),
         clientesVencimientos,
         S({"tecla FormConsultasClientesVencimientos/qvDBGridConsulta Ctrl+End", "desaparece LeyendoRegistros 600"}),
         {},
         {}},
        {QStringLiteral("Ctrl+Fin (lista de contratos)"),
         listaContratos,
         S({"tecla FormMantenimientoContratos/qvDBGridLista Ctrl+End", "desaparece LeyendoRegistros 600"}),
         {},
         {}},
        {QStringLiteral("Abrir Buscar (lista de contratos)"),
         listaContratos,
         S({"pulsa FormMantenimientoContratos/BotonBuscar", "espera FormDialogoFiltrar 600"}),
         S({"pulsa FormDialogoFiltrar/BotonCancelar"}),
         {}},
        // Two columns on from the first, the contract code's: the codes that hold a 1.
        {QStringLiteral("Aplicar un filtro (lista de contratos)"),
         listaContratos + S({"tecla FormMantenimientoContratos/qvDBGridLista Right",
                             "tecla FormMantenimientoContratos/qvDBGridLista Right",
                             "pulsa FormMantenimientoContratos/BotonBuscar", "espera FormDialogoFiltrar 600",
                             "escribe FormDialogoFiltrar/EditInformacion *1*", "pulsa SpeedButtonIncluirAlFiltro"}),
         S({"pulsa FormDialogoFiltrar/BotonAceptar"}),
         {},
         {}},
        {QStringLiteral("Pestaña Envios (contratos)"), contratos, S({"pulsa TabSheetEnvios"}), {}, {}},
        // Ordered by the contract's name (two columns on from the code's), down then up.
        {QStringLiteral("Desc. (lista de contratos)"),
         listaContratos + porNombre,
         S({"pulsa FormMantenimientoContratos/BotonDesc"}),
         {},
         {}},
        {QStringLiteral("Asc. (lista de contratos)"),
         listaContratos + porNombre + S({"pulsa FormMantenimientoContratos/BotonDesc"}),
         S({"pulsa FormMantenimientoContratos/BotonAsc"}),
         {},
         {}},
        {QStringLiteral("Histórico Vencimientos (contratos)"),
         contratos + S({"pulsa wwDBNavegador/Last"}),
         S({"pulsa BotonVerVencimientos", "espera FormMostrarExtractoVencimientos"}),
         S({"pulsa FormMostrarExtractoVencimientos/BotonCerrar"}),
         {}},
        {QStringLiteral("Abrir Mantenimiento de Contratos por segunda vez"),
         contratos + S({"pulsa wwDBNavegador/BotonCerrar", "desaparece FormMantenimientoContratos 60"}),
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"}),
         {},
         {}},
        {QStringLiteral("Abrir la búsqueda de contratos (contratos)"),
         contratos,
         S({"pulsa BotonBuscarContrato", "espera qvScan 600"}),
         S({"pulsa qvScan/BitBtnCancelar"}),
         {}},
        {QStringLiteral("Teclear un código en la búsqueda de contratos (contratos)"),
         busqueda,
         S({"escribe qvScan/wwIncrementalSearchScan 00005"}),
         S({"pulsa qvScan/BitBtnCancelar"}),
         {}},
        {QStringLiteral("Buscar por nombre de contrato (contratos)"),
         busqueda + S({"escribe qvScan/ComboBoxOtrasBusquedas Nombre Contrato", "escribe qvScan/EditBuscarScan mant"}),
         S({"pulsa qvScan/btnAceptarBuscarScan"}),
         S({"pulsa qvScan/BitBtnCancelar"}),
         {}},
        {QStringLiteral("Generar Albaranes (lista a facturar)"),
         facturacion + listaAFacturar + S({"pulsa FormListaFacturarVencimientos/SpeedButton1"}),
         S({"pulsa FormListaFacturarVencimientos/BitBtnAceptar"}),
         {},
         S({"OK"})},
        {QStringLiteral("Lista de no renovados (renovación)"),
         noRenovados.mid(0, noRenovados.size() - 2),
         noRenovados.mid(noRenovados.size() - 2),
         {},
         {}},
        {QStringLiteral("Ctrl+Fin (no renovados)"),
         noRenovados,
         S({"tecla FormConsultasRenovacion/qvDBGridConsulta Ctrl+End", "desaparece LeyendoRegistros 600"}),
         {},
         {}},
        {QStringLiteral("Listado en pantalla (no renovados)"),
         noRenovados,
         ListadoEnPantalla("FormConsultasRenovacion/SpeedButtonListadoConsulta") + APantalla(),
         S({"pulsa QRStandardPreview/BotonCerrar"}),
         {}},
        {QStringLiteral("Renovar contratos (renovación)"),
         HastaRenovar(),
         S({"pulsa FormRenovacionContratos/btnRenovar", "desaparece FormRenovacionesContratos 3600"}),
         {},
         S({"OK", "OK"})},
        {QStringLiteral("Recargar hechos (TarvoAnalitica)"),
         HastaAnaliticaConceptos(),
         S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600"}),
         {},
         {},
         true},
        // A second reload, on the facts of the first: only what changed is written.
        {QStringLiteral("Recargar hechos por segunda vez (TarvoAnalitica)"),
         HastaAnaliticaConceptos() +
             S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600", "pulsa qvBotonSeleccion"}) +
             HastaAnaliticaConceptos(),
         S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600"}),
         {},
         {},
         true},
        {QStringLiteral("Detalle, Datos de la Fila (TarvoAnalitica)"),
         HastaAnaliticaConceptos() + S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600"}),
         S({"pulsa DrillDownTableView", "valor LabelTotalRegistros"}),
         {},
         {},
         true},
    };
}

// The peak memory of a session: the steps that lead to it, then the program's
// `memoria` (its resident peak since it started).
struct TMemoria {
    QString Nombre;
    QStringList Pasos;
    QStringList Respuestas;
};

std::vector<TMemoria> Memorias() {
    const QStringList leidos =
        HastaVencimientosGeneral() +
        S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End", "desaparece LeyendoRegistros 600"});
    return {
        {QStringLiteral("lista a facturar"),
         HastaListaCompleta() + S({"pulsa FormListaFacturarVencimientos/SpeedButton1"}),
         {}},
        {QStringLiteral("Vencimientos General"), leidos, {}},
        // Every due date exported with every column, the list read first.
        {QStringLiteral("Exportar a Excel (Vencimientos General)"),
         leidos + S({"pulsa FormConsultasVencimientosClientes/SpeedButton1", "espera FormExportacionExcell 600",
                     "pulsa ButtonPasaraVisualizarTodas", "pulsa btnAceptar"}),
         S({"text:%HOME%/vencimientos.xlsx", "No"})},
    };
}

QString Kelvo() { return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvo"); }
QString Analitica() { return QCoreApplication::applicationDirPath() + QStringLiteral("/TarvoAnalitica"); }

void Tamano(const char *Que, const TTamanoBase &t) {
    std::printf("%s: %lld contratos, %lld periodos, %lld vencimientos, %lld direcciones de envío\n", Que, t.Contratos,
                t.Periodos, t.Vencimientos, t.Envios);
    std::fflush(stdout);
}

// How long a run may go, as a whole and without any progress: a long run at the
// large size takes most of an hour.
constexpr int kEspera = 3 * 3600 * 1000;

// A base measured, and its size as the lines name it ("20k": thousands of contracts).
struct TBase {
    QString Ruta;
    QString Etiqueta;
    long long Contratos = 0;
};

TBase Base(const QString &Ruta) {
    const TTamanoBase t = tarvo::test::TamanoBase(Ruta);
    TBase b{Ruta, QStringLiteral("%1k").arg(qRound(double(t.Contratos) / 1000)), t.Contratos};
    Tamano(qPrintable(QStringLiteral("base %1").arg(b.Etiqueta)), t);
    return b;
}

void Linea(const QString &Texto) {
    std::printf("%s\n", Texto.toUtf8().constData());
    std::fflush(stdout);
}

// The values of the lines "Clave<TAB>N" a program printed.
QList<double> Valores(const QString &Salida, const QString &Clave) {
    QList<double> v;
    for (const QString &l : Salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.startsWith(Clave + QLatin1Char('\t'))) v << l.section(QLatin1Char('\t'), 1, 1).toDouble();
    return v;
}

// The steps (then `salir`) on a fresh copy of the base, in TarvoModulo started
// by kelvo as the host does or in TarvoAnalitica as TarvoModulo starts it; what
// it printed, or nothing when it did not get through them (why on stderr).
std::optional<QString> Ejecutar(const QString &Nombre, const QStringList &Pasos, const QStringList &Respuestas,
                                bool EnAnalitica, const QString &Base, const QString &Trabajo) {
    const QString carpeta = Trabajo + QStringLiteral("/accion");
    tarvo::test::CopiarBaseMedida(Base, carpeta);
    const QString ruta = carpeta + QLatin1Char('/') + QFileInfo(Base).fileName();
    const QString casa = Trabajo + QStringLiteral("/casa");
    QDir().mkpath(casa);
    QStringList respuestas = Respuestas;
    respuestas.replaceInStrings(QStringLiteral("%HOME%"), casa);
    // TarvoAnalitica's arguments: company, user, base, its connection, the
    // analysis (the concepts').
    const QStringList args = EnAnalitica ? QStringList{QStringLiteral("1"),
                                                       QStringLiteral("1"),
                                                       ruta,
                                                       QStringLiteral("1"),
                                                       QLatin1String(tarvo::test::kUser),
                                                       QLatin1String(tarvo::test::kPassword),
                                                       QStringLiteral("6041")}
                                         : QStringList{QStringLiteral("lanzar"), ruta};
    const tarvo::test::ResultadoPrograma r =
        tarvo::test::EjecutarConGuion(EnAnalitica ? Analitica() : Kelvo(), args, casa,
                                      Pasos + QStringList{QStringLiteral("salir")}, respuestas, {}, kEspera, kEspera);
    if (r.estado != 0) {
        std::fprintf(stderr, "%s: el programa no ha llegado al final (estado %d)\n%s\n", qPrintable(Nombre), r.estado,
                     qPrintable(r.errores.right(2000)));
        return std::nullopt;
    }
    return r.salida;
}

// The action's GUI hold in ms, or -1 when the program did not get through its steps.
int Medir(const TAccion &a, const QString &Base, const QString &Trabajo) {
    const QStringList pasos = a.Preparar + QStringList{QStringLiteral("bloqueo")} + a.Medir +
                              QStringList{QStringLiteral("bloqueo")} + a.Despues;
    const std::optional<QString> salida = Ejecutar(a.Nombre, pasos, a.Respuestas, a.Analitica, Base, Trabajo);
    if (!salida) return -1;
    const QList<double> bloqueos = Valores(*salida, QStringLiteral("bloqueo"));
    if (bloqueos.size() != 2) {
        std::fprintf(stderr, "%s: el programa no dio sus dos bloqueos\n", qPrintable(a.Nombre));
        return -1;
    }
    return int(bloqueos[1]);
}

// The session's peak memory in MB, or -1 when the program did not get there.
double MedirMemoria(const TMemoria &m, const QString &Base, const QString &Trabajo) {
    const std::optional<QString> salida =
        Ejecutar(m.Nombre, m.Pasos + QStringList{QStringLiteral("memoria")}, m.Respuestas, false, Base, Trabajo);
    if (!salida) return -1;
    const QList<double> mb = Valores(*salida, QStringLiteral("memoria"));
    if (mb.size() != 1) {
        std::fprintf(stderr, "%s: el programa no dio su memoria\n", qPrintable(m.Nombre));
        return -1;
    }
    return mb[0];
}

// The candidates of the CPI of 3 % for the current year, of every company.
std::vector<TContratoIPC> PropuestaIPC(fb::Database &db) {
    std::vector<int> empresas;
    {
        fb::Transaction tr(&db);
        tr.start();
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT IDEMPRESAS FROM EMPRESAS ORDER BY IDEMPRESAS"));
        q.open();
        while (q.fetch()) empresas.push_back(q.value(0).toInt());
        q.close();
        tr.commit();
    }
    std::vector<TContratoIPC> contratos;
    for (int empresa : empresas) {
        std::vector<TContratoIPC> c = CargarPropuestaIPC(db, empresa, QDate::currentDate().year(), true, 3);
        contratos.insert(contratos.end(), c.begin(), c.end());
    }
    return contratos;
}

std::unique_ptr<fb::Database> Abrir(const QString &Ruta) {
    auto db = std::make_unique<fb::Database>();
    db->setPath(Ruta);
    db->attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    return db;
}

// The first column of every row of a query, in a transaction of its own.
QList<QVariant> Columna(fb::Database &db, const QString &Sql) {
    QList<QVariant> v;
    fb::Transaction tr(&db);
    tr.start();
    {
        fb::Statement q(&db, &tr);
        q.prepare(Sql);
        q.open();
        while (q.fetch()) v << q.value(0);
        q.close();
    }
    tr.commit();
    return v;
}

struct TMedidaIPC {
    int Contratos = 0;
    double Ms = 0;       // per contract
    double Paginas = 0;  // pages read per contract
};

// The CPI applied to the candidates of the base, one in Parte of them.
TMedidaIPC MedirIPC(const QString &Ruta, int Parte = 1) {
    auto base = Abrir(Ruta);
    fb::Database &db = *base;
    std::vector<TContratoIPC> contratos = PropuestaIPC(db);
    std::erase_if(contratos, [Parte](const TContratoIPC &c) { return c.IdContrato % Parte != 0; });
    TOpcionesIPC o;
    o.Anio = QDate::currentDate().year();
    TAplicacionIPC aplicacion(db);
    const long long antes = tarvo::test::PaginasLeidas(db);
    QElapsedTimer t;
    t.start();
    const TResultadoIPC r = aplicacion.Aplicar(contratos, o);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long long paginas = tarvo::test::PaginasLeidas(db) - antes;
    base->detach();
    if (!r.Fallos.isEmpty()) throw std::runtime_error("IPC: " + r.Fallos.first().toStdString());
    if (r.Aplicados == 0) throw std::runtime_error("IPC: ningún contrato aplicado");
    return {r.Aplicados, ms / r.Aplicados, double(paginas) / r.Aplicados};
}

// ---------------------------------------------------------------- costs per unit

// What one in-process measure did: how many units, in how many ms.
struct TMedidaUnidad {
    long long Unidades = 0;
    double Ms = 0;
    long long Paginas = 0;  // read meanwhile by every attachment of the measure
};

// The attachment that keeps the database's own count of pages read while a
// measure runs in this process (--unidad), and that count now; 0 without it.
std::unique_ptr<fb::Database> &Monitor() {
    static std::unique_ptr<fb::Database> m;
    return m;
}

long long PaginasDelProceso() { return Monitor() ? tarvo::test::PaginasLeidasDeLaBase(*Monitor()) : 0; }

// How many copies of the demo the base holds: its copied contracts' codes
// begin with the copy's number ("0042-00017").
int CopiasDeLaDemo(fb::Database &db) {
    return Columna(db, QStringLiteral("SELECT MAX(CAST(SUBSTRING(CODIGO FROM 1 FOR 4) AS INTEGER)) FROM "
                                      "CONTRATOSCABECERA WHERE CODIGO LIKE '____-_____'"))
        .value(0)
        .toInt();
}

// The measures per unit take a share of the base that grows with it: the copies
// of the demo of one in kParte (of its contracts, of its candidates), so that a
// cost that grows with the work shows, and the large base is measured in minutes.
constexpr int kParte = 10;

// The day of the default billing range (today to a month on) with the fewest
// due dates to bill in the first company, of those that have any.
QDate DiaAFacturar(fb::Database &db) {
    const QDate hoy = QDate::currentDate();
    const QList<QVariant> dias =
        Columna(db, QStringLiteral("SELECT V.FECHAVENCIMIENTO FROM CONTRATOSVENCIMIENTOS V\n"
                                   "  JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
                                   "  JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                                   "  JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                                   "WHERE V.FACTURADO = 0 AND C.BORRADO = 0 AND T.EMPRESA = 1\n"
                                   "  AND V.FECHAVENCIMIENTO >= '%1' AND V.FECHAVENCIMIENTO < '%2'\n"
                                   "GROUP BY V.FECHAVENCIMIENTO ORDER BY COUNT(*), V.FECHAVENCIMIENTO")
                        .arg(hoy.toString(Qt::ISODate), hoy.addMonths(1).addDays(1).toString(Qt::ISODate)));
    if (dias.isEmpty()) throw std::runtime_error("facturación: no hay vencimientos que facturar en el próximo mes");
    return dias.first().toDate();
}

// That day's due dates of the first copies of the demo, billed as the user
// bills them: the day, then the contract range on the selection.
TMedidaUnidad Facturacion(const QString &Ruta) {
    QDate dia;
    int copias = 0;
    {
        auto db = Abrir(Ruta);
        dia = DiaAFacturar(*db);
        copias = std::max(1, CopiasDeLaDemo(*db) / kParte);
        db->detach();
    }
    const tarvo::test::TFacturacionUsuario r = tarvo::test::FacturarComoElUsuario(
        Ruta,
        [&](TFormMantenimientoGenerarAlbaranes &v) {
            Control<QRadioButton>(v, "RadioButtonVenciDia")->click();
            Control<TqvDBDateTimePicker>(v, "DateTimePickerVenciDia")->setValue(QDateTime(dia, QTime(0, 0)));
            Control<QCheckBox>(v, "CheckBoxContratosTodos")->setChecked(false);
            Control<TqvDBEditLookup>(v, "qvDBEditLookupContratoDesde")->setText(QStringLiteral("0001-"));
            Control<TqvDBEditLookup>(v, "qvDBEditLookupContratoHasta")
                ->setText(QStringLiteral("%1-~").arg(copias, 4, 10, QLatin1Char('0')));
        },
        PaginasDelProceso);
    if (r.Facturados == 0) throw std::runtime_error("facturación: ningún vencimiento facturado");
    return {r.Facturados, r.Ms, r.Paginas};
}

TMedidaUnidad Ipc(const QString &Ruta) {
    const TMedidaIPC m = MedirIPC(Ruta, kParte);
    return {m.Contratos, m.Ms * m.Contratos, std::llround(m.Paginas * m.Contratos)};
}

// One in kParte of the contracts the not-renewed list of the first company shows
// for the current year, renewed as the run does.
TMedidaUnidad Renovacion(const QString &Ruta) {
    const int anio = QDate::currentDate().year();
    std::vector<int> contratos;
    {
        auto db = Abrir(Ruta);
        const QList<QVariant> ids = Columna(
            *db, SqlNoRenovados(QStringLiteral("1"), anio)
                         .replace(QStringLiteral("SELECT COUNT(*)"), QStringLiteral("SELECT C.IDCONTRATOSCABECERA")) +
                     QStringLiteral(" AND MOD(C.IDCONTRATOSCABECERA, %1) = 0 ORDER BY 1").arg(kParte));
        db->detach();
        for (const QVariant &v : ids) contratos.push_back(v.toInt());
    }
    if (contratos.empty()) throw std::runtime_error("renovación: ningún contrato que renovar este año");
    tarvo::test::FijarContextoPrueba(Ruta);
    auto sesion = std::make_unique<TDatosSesion>();
    sesion->TerminarPrograma = [] {};
    DatosSesion = sesion.get();
    sesion->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
    TMedidaUnidad m;
    {
        auto comunes = std::make_unique<TDatosComunes>();
        DatosComunes = comunes.get();
        comunes->AbrirTablasComunes();
        TOpcionesRenovacion o;
        o.Anio = anio;
        const long long paginas = PaginasDelProceso();
        QElapsedTimer t;
        t.start();
        const TResultadoRenovacion r = RenovarContratos(contratos, o);
        m = {r.Renovados, double(t.nsecsElapsed()) / 1e6, PaginasDelProceso() - paginas};
        DatosComunes = nullptr;
        if (r.Renovados != int(contratos.size()))
            throw std::runtime_error("renovación: " + std::to_string(r.Renovados) + " de " +
                                     std::to_string(contratos.size()) + " renovados: " + r.Incidencias.toStdString());
    }
    sesion.reset();
    DatosSesion = nullptr;
    return m;
}

// The same import, of the same number of contracts, into bases of each size.
constexpr int kContratosTraspaso = 1000;

TMedidaUnidad Traspaso(const QString &Ruta) {
    const QString carpeta = QFileInfo(Ruta).absolutePath() + QStringLiteral("/traspaso");
    QDir().mkpath(carpeta);
    tarvo::test::EscribirFicherosTraspaso(carpeta, kContratosTraspaso);
    tarvo::test::PrepararDestinoTraspaso(Ruta);
    const long long paginas = PaginasDelProceso();
    const double ms = tarvo::test::TraspasarComoElDialogo(Ruta, carpeta);
    return {kContratosTraspaso, ms, PaginasDelProceso() - paginas};
}

TMedidaUnidad Recarga(const QString &Ruta) {
    const long long paginas = PaginasDelProceso();
    const tarvo::test::TRecargaHechos r = tarvo::test::RecargarHechosComoElUsuario(Ruta);
    if (!r.Abierta) throw std::runtime_error("recarga de hechos: TarvoAnalitica no abre la base");
    if (r.Hechos == 0) throw std::runtime_error("recarga de hechos: la tabla quedó vacía");
    return {r.Hechos, r.Ms, PaginasDelProceso() - paginas};
}

struct TPorUnidad {
    const char *Nombre;  // as the lines name it: what per what
    const char *Unidad;
    TMedidaUnidad (*Medir)(const QString &Ruta);
};

// Each in a process of its own (this program with --unidad), on its own copy:
// the sessions, the profile of TarvoAnalitica and the memory of one are not
// left to the next.
const TPorUnidad kPorUnidad[] = {
    {"facturación por vencimiento", "vencimientos", Facturacion}, {"IPC por contrato", "contratos", Ipc},
    {"renovación por contrato", "contratos", Renovacion},         {"traspaso por contrato", "contratos", Traspaso},
    {"recarga de hechos por hecho", "hechos", Recarga},
};

// The measure named, in this process, on the base at Ruta: "unidad<TAB>N<TAB>ms".
int MedirUnidadAqui(const QString &Nombre, const QString &Ruta) {
    for (const TPorUnidad &u : kPorUnidad)
        if (Nombre == QString::fromUtf8(u.Nombre)) {
            // Attached for the whole measure: the database's count of pages
            // read by every attachment of this process lives while one is.
            Monitor() = Abrir(Ruta);
            const TMedidaUnidad m = u.Medir(Ruta);
            Monitor()->detach();
            Monitor().reset();
            std::printf("unidad\t%lld\t%.3f\t%lld\n", m.Unidades, m.Ms, m.Paginas);
            return 0;
        }
    throw std::runtime_error("no hay ninguna medida por unidad llamada " + Nombre.toStdString());
}

// That measure on a fresh copy of the base, in a process of its own; nothing
// when it failed (why on stderr).
std::optional<TMedidaUnidad> MedirUnidad(const TPorUnidad &u, const QString &Base, const QString &Trabajo) {
    const QString carpeta = Trabajo + QStringLiteral("/unidad");
    QDir(carpeta).removeRecursively();
    tarvo::test::CopiarBaseMedida(Base, carpeta);
    const QString casa = Trabajo + QStringLiteral("/casa");
    QDir().mkpath(casa);
    const tarvo::test::ResultadoPrograma r =
        tarvo::test::EjecutarConGuion(QCoreApplication::applicationFilePath(),
                                      {QStringLiteral("--unidad"), QString::fromUtf8(u.Nombre),
                                       carpeta + QLatin1Char('/') + QFileInfo(Base).fileName()},
                                      casa, {}, {}, {}, kEspera, kEspera);
    for (const QString &l : r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList partes = l.split(QLatin1Char('\t'));
        if (r.estado == 0 && partes.size() == 4 && partes[0] == QLatin1String("unidad"))
            return TMedidaUnidad{partes[1].toLongLong(), partes[2].toDouble(), partes[3].toLongLong()};
    }
    std::fprintf(stderr, "%s: la medida no ha llegado al final (estado %d)\n%s\n", u.Nombre, r.estado,
                 qPrintable(r.errores.right(2000)));
    return std::nullopt;
}

// ---------------------------------------------------------------- the run

// Whether a measure is asked for: every one without --solo, else those whose
// name holds any of its texts.
bool Elegida(const QString &Nombre, const QStringList &Solo) {
    return Solo.isEmpty() || std::any_of(Solo.begin(), Solo.end(),
                                         [&](const QString &t) { return Nombre.contains(t, Qt::CaseInsensitive); });
}

// Each action's hold at this size (-1: not measured or failed); false when one failed.
bool Ventanas(const TBase &Base, const QString &Trabajo, const QStringList &Solo, std::vector<int> &Bloqueos) {
    const std::vector<TAccion> acciones = Acciones();
    Bloqueos.assign(acciones.size(), -1);
    int peor = 0;
    bool ok = true, alguna = false;
    for (size_t i = 0; i < acciones.size(); ++i) {
        const TAccion &a = acciones[i];
        if (!Elegida(a.Nombre, Solo)) continue;
        alguna = true;
        const int ms = Medir(a, Base.Ruta, Trabajo);
        if (ms < 0) {
            ok = false;
            continue;
        }
        Bloqueos[i] = ms;
        Linea(QStringLiteral("bloqueo %1 (%2): %3 ms").arg(a.Nombre, Base.Etiqueta).arg(ms));
        peor = std::max(peor, ms);
    }
    if (alguna) Linea(QStringLiteral("peor bloqueo (%1) (ms): %2").arg(Base.Etiqueta).arg(peor));
    return ok;
}

// How much a measure grew from the first size to the last: "Antes G / P Despues: R".
void Crecimiento(const QString &Antes, const QString &Despues, const std::vector<TBase> &Bases, double Pequena,
                 double Grande) {
    if (Pequena <= 0 || Grande < 0) return;
    Linea(QStringLiteral("%1 %2 / %3%4: %5")
              .arg(Antes, Bases.back().Etiqueta, Bases.front().Etiqueta, Despues,
                   QString::number(Grande / Pequena, 'f', 2)));
}

// Each action's hold at each size (-1: not measured), for the closing table.
struct TTablaBloqueos {
    std::vector<TBase> Bases;
    std::vector<std::vector<int>> Bloqueos;  // by size, then by action
};

// Rounds of the costs per unit: each round measures every size in turn (small,
// large, small, large...), and each size's best is taken, so that the machine's
// other work weighs on both sizes alike.
constexpr int kRondasPorUnidad = 2;

// The cost per unit of every size, interleaved; its best per unit at each size
// (-1 when it failed) and the pages per unit of that best.
bool CostesPorUnidad(const TPorUnidad &u, const std::vector<TBase> &Bases, const QString &Trabajo,
                     std::vector<double> &Ms, std::vector<double> &Paginas) {
    const QString nombre = QString::fromUtf8(u.Nombre);
    Ms.assign(Bases.size(), -1);
    Paginas.assign(Bases.size(), -1);
    bool ok = true;
    for (int ronda = 1; ronda <= kRondasPorUnidad; ++ronda)
        for (size_t b = 0; b < Bases.size(); ++b) {
            const std::optional<TMedidaUnidad> m = MedirUnidad(u, Bases[b].Ruta, Trabajo);
            if (!m || m->Unidades <= 0) {
                ok = false;
                continue;
            }
            const double ms = m->Ms / double(m->Unidades), paginas = double(m->Paginas) / double(m->Unidades);
            Linea(QStringLiteral("%1 (%2), ronda %3: %4 ms y %5 páginas leídas por unidad (%6 %7 en %8 ms)")
                      .arg(nombre, Bases[b].Etiqueta)
                      .arg(ronda)
                      .arg(QString::number(ms, 'f', 3), QString::number(paginas, 'f', 1))
                      .arg(m->Unidades)
                      .arg(QString::fromUtf8(u.Unidad))
                      .arg(m->Ms, 0, 'f', 0));
            if (Ms[b] < 0 || ms < Ms[b]) {
                Ms[b] = ms;
                Paginas[b] = paginas;
            }
        }
    for (size_t b = 0; b < Bases.size(); ++b)
        if (Ms[b] >= 0)
            Linea(
                QStringLiteral("%1 (%2): %3 ms y %4 páginas leídas por unidad (la mejor de %5 rondas)")
                    .arg(nombre, Bases[b].Etiqueta, QString::number(Ms[b], 'f', 3), QString::number(Paginas[b], 'f', 1))
                    .arg(kRondasPorUnidad));
    return ok;
}

bool Medidas(const std::vector<TBase> &Bases, const QString &Trabajo, const QStringList &Solo, TTablaBloqueos &Tabla) {
    bool ok = true;
    // The windows' holds at each size, then how each grew.
    std::vector<std::vector<int>> &bloqueos = Tabla.Bloqueos;
    Tabla.Bases = Bases;
    bloqueos.assign(Bases.size(), {});
    for (size_t b = 0; b < Bases.size(); ++b) ok = Ventanas(Bases[b], Trabajo, Solo, bloqueos[b]) && ok;
    if (Bases.size() > 1) {
        const std::vector<TAccion> acciones = Acciones();
        for (size_t i = 0; i < acciones.size(); ++i)
            if (bloqueos.front()[i] >= 0 && bloqueos.back()[i] >= 0)
                // A hold under a few ms is the idle loop's: 1 ms at least, so that the growth says something.
                Crecimiento(QStringLiteral("crecimiento"), QLatin1Char(' ') + acciones[i].Nombre, Bases,
                            std::max(1, bloqueos.front()[i]), bloqueos.back()[i]);
    }
    // The sessions' peak memory.
    for (const TMemoria &m : Memorias()) {
        if (!Elegida(QStringLiteral("memoria ") + m.Nombre, Solo)) continue;
        for (const TBase &b : Bases) {
            const double mb = MedirMemoria(m, b.Ruta, Trabajo);
            if (mb < 0) {
                ok = false;
                continue;
            }
            Linea(QStringLiteral("memoria %1 (%2) (MB): %3").arg(m.Nombre, b.Etiqueta).arg(mb, 0, 'f', 0));
        }
    }
    // The costs per unit at each size, then how they grew.
    for (const TPorUnidad &u : kPorUnidad) {
        const QString nombre = QString::fromUtf8(u.Nombre);
        if (!Elegida(nombre, Solo)) continue;
        std::vector<double> ms, paginas;
        ok = CostesPorUnidad(u, Bases, Trabajo, ms, paginas) && ok;
        if (Bases.size() < 2) continue;
        Crecimiento(QStringLiteral("páginas de ") + nombre + QStringLiteral(" por unidad"), {}, Bases, paginas.front(),
                    paginas.back());
        Crecimiento(nombre + QStringLiteral(" por unidad"), {}, Bases, ms.front(), ms.back());
    }
    return ok;
}

// Every action measured and its hold at each size, the worst of each size last.
void TablaDeBloqueos(const TTablaBloqueos &Tabla) {
    const std::vector<TAccion> acciones = Acciones();
    if (Tabla.Bases.empty()) return;
    int ancho = 0;
    for (const TAccion &a : acciones) ancho = std::max(ancho, int(a.Nombre.size()));
    QString cabecera = QStringLiteral("acción").leftJustified(ancho);
    for (const TBase &b : Tabla.Bases) cabecera += QStringLiteral("  ") + b.Etiqueta.rightJustified(6);
    Linea(QStringLiteral("bloqueo de cada acción a cada tamaño (ms):"));
    Linea(cabecera);
    std::vector<int> peor(Tabla.Bases.size(), -1);
    for (size_t i = 0; i < acciones.size(); ++i) {
        bool medida = false;
        QString l = acciones[i].Nombre.leftJustified(ancho);
        for (size_t b = 0; b < Tabla.Bases.size(); ++b) {
            const int ms = i < Tabla.Bloqueos[b].size() ? Tabla.Bloqueos[b][i] : -1;
            medida = medida || ms >= 0;
            l += QStringLiteral("  ") + (ms >= 0 ? QString::number(ms) : QStringLiteral("-")).rightJustified(6);
            peor[b] = std::max(peor[b], ms);
        }
        if (medida) Linea(l);
    }
    QString l = QStringLiteral("peor bloqueo").leftJustified(ancho);
    for (int ms : peor)
        l += QStringLiteral("  ") + (ms >= 0 ? QString::number(ms) : QStringLiteral("-")).rightJustified(6);
    Linea(l);
}

void IpcPorTamanoDeDemo(const QString &Trabajo) {
    // One demo, two sizes: some 200 candidates and ten times as many, with ten
    // times the contracts.
    const QString demo = Trabajo + QStringLiteral("/demo/KELVO.FDB");
    QDir().mkpath(Trabajo + QStringLiteral("/casa"));
    tarvo::test::CrearBaseEscala(Kelvo(), Trabajo + QStringLiteral("/casa"), demo, TEscala{0, 0});
    int porCopia = 0;
    {
        auto db = Abrir(demo);
        porCopia = static_cast<int>(PropuestaIPC(*db).size());
        db->detach();
    }
    if (porCopia == 0) throw std::runtime_error("IPC: la demo no tiene contratos a los que subir el IPC este año");
    const auto copiasPara = [porCopia](int Contratos) {
        return std::max(1, (Contratos + porCopia / 2) / porCopia) - 1;
    };
    // Interleaved, small and large in turn, each one's best time taken: the
    // machine's other work weighs on both alike.
    struct TPaso {
        const char *Nombre;
        int Contratos;
    };
    const TPaso pasos[] = {{"pequeña", 200}, {"grande", 2000}, {"pequeña", 200}, {"grande", 2000}};
    TMedidaIPC pequena, grande;
    for (size_t i = 0; i < std::size(pasos); ++i) {
        const QString carpeta = Trabajo + QStringLiteral("/ipc%1").arg(i);
        tarvo::test::CopiarBaseMedida(demo, carpeta);
        const QString ruta = carpeta + QStringLiteral("/KELVO.FDB");
        Tamano(qPrintable(QStringLiteral("base del IPC %1").arg(QString::fromUtf8(pasos[i].Nombre))),
               tarvo::test::CopiarContratos(ruta, TEscala{copiasPara(pasos[i].Contratos), 0}));
        const TMedidaIPC m = MedirIPC(ruta);
        std::printf("IPC de %d contratos: %.2f ms y %.0f páginas leídas por contrato\n", m.Contratos, m.Ms, m.Paginas);
        std::fflush(stdout);
        TMedidaIPC &mejor = pasos[i].Contratos == 2000 ? grande : pequena;
        if (mejor.Contratos == 0 || m.Ms < mejor.Ms) mejor = m;
        QDir(carpeta).removeRecursively();
    }
    std::printf("páginas leídas por contrato con 2000 / con 200: %.2f\n", grande.Paginas / pequena.Paginas);
    std::printf("ms por contrato con 2000 / con 200: %.2f\n", grande.Ms / pequena.Ms);
}

}  // namespace

namespace {

constexpr const char *kUso =
    "Uso: bench_ventanas [--base RUTA [--base RUTA2]] [--copias N] [--solo TEXTO]...\n"
    "     bench_ventanas --crear RUTA [COPIAS]\n"
    "\n"
    "Mide, en TarvoModulo (y TarvoAnalitica) guiados por el guion de ventanas sobre bases del\n"
    "tamaño de una empresa real, la parada más larga de la ventana en cada acción a cada tamaño\n"
    "(bloqueo <acción> (20k): N ms, peor bloqueo (20k) (ms): N; objetivo 250 como mucho) y cuánto\n"
    "crece de un tamaño al otro (crecimiento 100k / 20k <acción>: R); la memoria de la lista a\n"
    "facturar y de Vencimientos General (memoria ... (20k) (MB): N); el coste por unidad de la\n"
    "facturación, el IPC, la renovación, el traspaso y la recarga de hechos a cada tamaño y su\n"
    "crecimiento (... por unidad 100k / 20k: R; objetivo 1,2 como mucho); y el coste por contrato\n"
    "del IPC de unos 200 a unos 2.000 contratos (objetivo 1,3 como mucho).\n"
    "\n"
    "  sin opciones        hace la base de 500 copias de la demo (20k) y mide en ella\n"
    "  --copias N          hace también la de N copias (2500: 100k) y mide en las dos\n"
    "  --base RUTA         mide en copias de una base hecha antes; dos veces, en las dos\n"
    "  --crear RUTA [N]    sólo hace la base, con N copias de la demo (500 por omisión)\n"
    "  --solo TEXTO        sólo las medidas cuyo nombre contiene TEXTO (la del IPC de la demo\n"
    "                      es \"coste del IPC por contrato\"; las de memoria, \"memoria ...\");\n"
    "                      varias veces, las que contienen cualquiera de ellos\n"
    "  --help              esta ayuda\n";

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUso, stdout);
        return 0;
    }
    QTemporaryDir tmp;
    if (qEnvironmentVariableIsEmpty("TARVO_HOME")) qputenv("TARVO_HOME", QFile::encodeName(tmp.path()));
    fb::setupEmbedded();
    try {
        // The value after the option, every time it is given.
        const auto opciones = [&](const char *Nombre) {
            QStringList v;
            for (int i = args.indexOf(QLatin1String(Nombre)); i >= 0; i = args.indexOf(QLatin1String(Nombre))) {
                if (i + 1 >= args.size()) throw std::runtime_error(std::string(Nombre) + " necesita un valor");
                v << args[i + 1];
                args.remove(i, 2);
            }
            return v;
        };
        const QStringList unidad = [&] {
            const int i = args.indexOf(QStringLiteral("--unidad"));
            return i >= 0 && i + 2 < args.size() ? args.mid(i + 1, 2) : QStringList{};
        }();
        if (!unidad.isEmpty()) return MedirUnidadAqui(unidad[0], unidad[1]);
        const QString crear = opciones("--crear").value(0);
        const QStringList rutas = opciones("--base");
        const QString copias = opciones("--copias").value(0);
        const QStringList solo = opciones("--solo");
        if (!crear.isEmpty()) {
            TEscala e;
            if (!args.isEmpty()) e.Copias = args.first().toInt();
            QElapsedTimer t;
            t.start();
            Tamano("base", tarvo::test::CrearBaseEscala(Kelvo(), tmp.path(), QFileInfo(crear).absoluteFilePath(), e));
            std::printf("hecha en %.0f s: %s\n", double(t.elapsed()) / 1000, qPrintable(crear));
            return 0;
        }
        const QString trabajo = tmp.path() + QStringLiteral("/trabajo");
        std::vector<TBase> bases;
        // A base given is never opened itself (its size neither): each is copied once, and the
        // measures copy that copy.
        for (qsizetype i = 0; i < rutas.size(); ++i) {
            const QString carpeta = trabajo + QStringLiteral("/base%1").arg(i);
            tarvo::test::CopiarBaseMedida(rutas[i], carpeta);
            bases.push_back(Base(carpeta + QLatin1Char('/') + QFileInfo(rutas[i]).fileName()));
        }
        if (bases.empty()) {
            QList<int> tamanos{TEscala{}.Copias};
            if (!copias.isEmpty()) {
                bool ok = false;
                const int n = copias.toInt(&ok);
                if (!ok || n < 1)
                    throw std::runtime_error("--copias necesita un número de copias, no " + copias.toStdString());
                tamanos << n;
            }
            for (int n : tamanos) {
                const QString ruta = tmp.path() + QStringLiteral("/escala%1/KELVO.FDB").arg(n);
                QElapsedTimer t;
                t.start();
                tarvo::test::CrearBaseEscala(Kelvo(), tmp.path(), ruta, TEscala{n, 0});
                std::printf("base de %d copias hecha en %.0f s\n", n, double(t.elapsed()) / 1000);
                bases.push_back(Base(ruta));
            }
        }
        // The smaller first: the growth lines read from it to the larger.
        std::sort(bases.begin(), bases.end(), [](const TBase &a, const TBase &b) { return a.Contratos < b.Contratos; });
        TTablaBloqueos tabla;
        int estado = Medidas(bases, trabajo, solo, tabla) ? 0 : 1;
        if (Elegida(QStringLiteral("coste del IPC por contrato"), solo)) IpcPorTamanoDeDemo(trabajo);
        TablaDeBloqueos(tabla);
        return estado;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_ventanas: %s\n", e.what());
        return 1;
    }
}
