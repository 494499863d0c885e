/*
 * Two fixed tables, one of listing types and one of printed-form types, are built on first use and
 * then kept for the life of the program, so the pointers and references the lookups hand out stay
 * valid. The lookups scan those tables by exact type or code and differ mainly in what they return
 * when nothing matches. The two designer preparations find the type's entry first, open the
 * datasets it needs, and last write the dataset names and the bound dataset into the reports
 * module. The tables hold datasets by name, and DataSetPorNombre turns a name into a member of the
 * data module, so a name used for binding must be known there too.
 */
#include "modulo/datos/TiposListado.h"

#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"

#include <QDate>
#include <QHash>

namespace {

QString T(const char *s) { return QString::fromUtf8(s); }

QList<TTipoListado> construirTipos() {
    struct Fila {
        int tipo;
        // These strings are filled by position and share one type, so two of them swapped in a row
        // would still compile. Their order here has to match the order of the values in each row.
        const char *lista, *registro, *exportacion, *menu, *principal, *disenador, *fichero;
    };
    // The designer datasets are written "a,b,c".
    static const Fila filas[] = {
        {0, "Libre", "Libre", "Libre", "Libre", "", "", ""},
        {6000, "Contratos", "Contratos", "ContratosCabecera", "1 - Contratos / Contratos", "qContratosCabecera",
         "qEmpresas,qContratosCabecera,tContratosCabecera", "ListadoContratos.qr2"},
        {6010, "Contratos-Periodos", "Contratos-Periodos", "ContratosPeriodos", "1 - Contratos / Contratos-Periodos",
         "qContratosAnios", "qEmpresas,qContratosAnios,tContratosCabecera,tContratosFicha",
         "ListadoContratosPeriodos.qr2"},
        {6020, "Envios", "Envios-Contratos", "ContratosCabecera", "1 - Contratos / Envios", "qListaEnvios",
         "qEmpresas,qListaEnvios", "ListadoEnvioContratos.qr2"},
        {6030, "Clientes-General", "Consulta-Clientes-General", "ConsultaClientesGeneral",
         "2 - Consultas / Clientes / General", "qConsultasClientes", "qEmpresas,qConsultasClientes",
         "ListadoConsultaClientesGeneral.qr2"},
        {6040, "Clientes-Conceptos", "Consulta-Clientes-Conceptos", "ConsultaClientesConceptos",
         "2 - Consultas / Clientes / Conceptos", "qConsultasClientesConceptos", "qEmpresas,qConsultasClientesConceptos",
         "ListadoConsultaClientesConceptos.qr2"},
        {6050, "Clientes-Vencimientos-Periodo", "Consulta-Clientes-Vencimientos-Periodo",
         "ConsultaClientesVencimientosPeriodo", "2 - Consultas / Clientes / Vencimientos", "qConsultasClientesVenci",
         "qEmpresas,qConsultasClientesVenci", "ListadoConsultaClientesVencimientosPeriodo.qr2"},
        {6060, "Clientes-Vencimientos-Anio", "Consulta-Clientes-Vencimientos-Anio", "ConsultaClientesVencimientosAnio",
         "2 - Consultas / Clientes / Vencimientos", "qConsultasClientesVenci", "qEmpresas,qConsultasClientesVenci",
         "ListadoConsultaClientesVencimientosAnio.qr2"},
        {6070, "Conceptos", "Consulta-Conceptos", "ConsultaConceptos", "2 - Consultas / Conceptos",
         "qConsultasConceptosClientes", "qEmpresas,qConsultasConceptosClientes", "ListadoConsultaConceptos.qr2"},
        {6080, "VencimientosGeneralFecha", "Consulta-Vencimientos-General-Fecha", "ConsultaVencimientosGeneralFecha",
         "2 - Consultas / Vencimientos / General", "qConsultasVencimientos", "qEmpresas,qConsultasVencimientos",
         "cListadoConsultaVencimientosGeneralFecha.qr2"},
        {6090, "VencimientosGeneralPeriodo", "Consulta-Vencimientos-General-Periodo",
         "ConsultaVencimientosGeneralPeriodo", "2 - Consultas / Vencimientos / General", "qConsultasVencimientos",
         "qEmpresas,qConsultasVencimientos", "cListadoConsultaVencimientosGeneralPeriodo.qr2"},
        {6100, "VencimientosPlanning", "Consulta-Vencimientos-Planning", "ConsultaVencimientosPlanning",
         "2 - Consultas / Vencimientos / Planning Anual", "qVenciPlanningAnual", "qEmpresas,qVenciPlanningAnual",
         "cListadoConsultaVencimientosPlanning.qr2"},
        {6110, "DireccionesEnvio", "Consulta-Direcciones Envio-Normal", "ConsultaDireccionesEnvio",
         "2 - Consultas / Direcciones Envio", "qConsultasDistribucion", "qEmpresas,qConsultasDistribucion",
         "cListadoConsultaDireccionesEnvio.qr2"},
        {6111, "DireccionesEnvioOrden", "Consulta-Direcciones Envio-Orden", "ConsultaDireccionesEnvioOrden",
         "2 - Consultas / Direcciones Envio Orden", "RxDireccionesRutaOrden",
         "qEmpresas,qUsuarios,RxDireccionesRutaOrden", "cListadoConsultaDireccionesEnvioOrden.qr2"},
        {6120, "DireccionesEtiquetas", "Consulta-Direcciones Envio-Etiquetas", "ConsultaDireccionesEnvioEtiquetas",
         "2 - Consultas / Direcciones Envio", "RxEtiquetas", "qEmpresas,RxEtiquetas",
         "cListadoConsultaDireccionesEtiquetas.qr2"},
        {6130, "NoRenovados", "Consulta-No Renovados", "ConsultaNoRenovados", "2 - Consultas / Contratos No Renovados",
         "qConsultasRenovacion", "qEmpresas,qConsultasRenovacion", "cListadoConsultaContratosNoRenovados.qr2"},
        {6200, "Lista Vencimientos", "Facturacion-Lista Vencimientos", "FacturacionListaVenci", "3 - Facturacion",
         "qGenerarAlbaranesLista", "qEmpresas,qGenerarAlbaranesLista", "cListadoFacturacionListaVenci.qr2"},
    };
    QList<TTipoListado> tipos;
    for (const Fila &f : filas) {
        TTipoListado t;
        t.Tipo = f.tipo;
        t.NombreLista = T(f.lista);
        t.NombreRegistro = T(f.registro);
        t.NombreExportacion = T(f.exportacion);
        t.NombreMenu = T(f.menu);
        t.DataSetPrincipal = T(f.principal);
        // The free row has an empty string here, and skipping empty parts gives it an empty list
        // instead of a list with one empty name. Names are not trimmed, so a blank after a comma
        // in the table would become part of the name.
        t.DataSetsDisenador = T(f.disenador).split(QLatin1Char(','), Qt::SkipEmptyParts);
        t.FicheroDefecto = T(f.fichero);
        tipos << t;
    }
    return tipos;
}

// Opens a dataset of the module when it is closed.
void AbrirSiCerrado(db::DataSet &d) {
    // A dataset that is already active is left alone, so it keeps its rows and its current
    // position.
    if (!d.active()) d.open();
}

}  // namespace

// The list is built by the first call and never changed afterwards. Entries keep the order of the
// rows, which TipoListadoOLibre relies on.
const QList<TTipoListado> &TiposListado() {
    static const QList<TTipoListado> tipos = construirTipos();
    return tipos;
}

// The match is exact: 6010 finds its entry, while 6015 gives nullptr and not the nearest type. The
// pointer leads into the shared table, so the caller must not delete it.
const TTipoListado *BuscarTipoListado(int Tipo) {
    for (const TTipoListado &t : TiposListado())
        if (t.Tipo == Tipo) return &t;
    return nullptr;
}

const TTipoListado &TipoListadoOLibre(int Tipo) {
    const TTipoListado *t = BuscarTipoListado(Tipo);
    // The fallback is whatever row comes first, so the free row has to stay at the head of the
    // table. The entry returned for an unknown 6015 carries Tipo 0, not 6015.
    return t ? *t : TiposListado().constFirst();
}

namespace {

const QList<TTipoFormulario> &tiposFormulario() {
    static const QList<TTipoFormulario> tipos = [] {
        // The free form leaves its dataset fields empty, and that is what makes
        // PrepararDisenadorFormulario clear the designer for type 0.
        TTipoFormulario libre;
        libre.Tipo = 0;
        libre.NombreLista = libre.NombreExportacion = libre.NombreMenu = QStringLiteral("Libre");
        TTipoFormulario contrato;
        contrato.Tipo = 6000;
        contrato.NombreLista = contrato.NombreExportacion = QStringLiteral("Contratos");
        contrato.NombreMenu = QStringLiteral("1 - Contratos / Contratos");
        contrato.DataSetPrincipal = QStringLiteral("tContratosCabecera");
        contrato.DataSetsDisenador = {QStringLiteral("qEmpresas"), QStringLiteral("tContratosCabecera"),
                                      QStringLiteral("tContratosFicha")};
        // The report is bound to this dataset and not to DataSetPrincipal, which the designer
        // preparation does not read.
        contrato.DataSetFormulario = QStringLiteral("tContratosFicha");
        contrato.FicheroDefecto = QStringLiteral("FormularioContrato.qr2");
        return QList<TTipoFormulario>{libre, contrato};
    }();
    return tipos;
}

}  // namespace

const TTipoFormulario *BuscarTipoFormulario(int Tipo) {
    for (const TTipoFormulario &t : tiposFormulario())
        if (t.Tipo == Tipo) return &t;
    return nullptr;
}

QString NombreListaTipoFormulario(int Tipo) {
    const TTipoFormulario *t = BuscarTipoFormulario(Tipo);
    return t ? t->NombreLista : QStringLiteral("Otros");
}

// Returned by value because the fallback entry is made for the call and has no place in the table.
// Unlike TipoListadoOLibre it keeps the number asked for: 6500 gives Tipo 6500 with the list name
// "Otros" and no datasets.
TTipoFormulario TipoFormularioUOtros(int Tipo) {
    if (const TTipoFormulario *t = BuscarTipoFormulario(Tipo)) return *t;
    TTipoFormulario otros;
    otros.Tipo = Tipo;
    otros.NombreLista = QStringLiteral("Otros");
    otros.NombreExportacion = otros.NombreMenu = QStringLiteral("Libre");
    return otros;
}

const QList<TPestanaListados> &PestanasListados() {
    // The order is the display order, so a position in this list is not a tab code;
    // PestanaListados translates. The ranges of codes 1 to 3 follow one another without overlap,
    // so a type belongs to at most one of them.
    static const QList<TPestanaListados> p{{1, QStringLiteral("Contratos"), 6000, 6029},
                                           {0, QStringLiteral("Listados libres"), 0, 0},
                                           {2, QStringLiteral("Consultas"), 6030, 6199},
                                           {3, QStringLiteral("Facturación"), 6200, 6999}};
    return p;
}

const TPestanaListados &PestanaListados(int Codigo) {
    for (const TPestanaListados &p : PestanasListados())
        if (p.Codigo == Codigo) return p;
    // An unknown code falls back to the first tab shown, which is "Contratos" with code 1, not to
    // the tab with code 0.
    return PestanasListados().constFirst();
}

int PestanaDeTipoListado(int Tipo) {
    // Code 0 is passed over on purpose, otherwise type 0 would match the free tab's range of 0 to
    // 0 and not give 1. For example 6111 lies between 6030 and 6199 and gives 2, 6200 gives 3, and
    // 7000 falls through to 1.
    for (const TPestanaListados &p : PestanasListados())
        if (p.Codigo != 0 && Tipo >= p.Desde && Tipo <= p.Hasta) return p.Codigo;
    return 1;
}

const QList<TPestanaListados> &PestanasFormularios() {
    static const QList<TPestanaListados> p{{0, QStringLiteral("Formularios Libres"), 0, 0},
                                           {1, QStringLiteral("Tipos de Formularios"), 6000, 6999}};
    return p;
}

const TPestanaListados &PestanaFormularios(int Codigo) {
    // In this list position and code do coincide, so the tab is taken by index. A code other than
    // 1 gives the free tab.
    return Codigo == 1 ? PestanasFormularios().at(1) : PestanasFormularios().at(0);
}

db::DataSet *DataSetPorNombre(TDatosComunes &d, const QString &Nombre) {
    // The map is rebuilt on each call because its pointers lead to members of the module passed
    // in; they are not owned and are good only while that module lives. Keys are case sensitive. A
    // new main dataset in the listing table needs an entry here, or the default case below opens
    // nothing and the report is bound to nullptr.
    const QHash<QString, db::DataSet *> conjuntos{
        {QStringLiteral("qEmpresas"), &d.qEmpresas},
        {QStringLiteral("qUsuarios"), &d.qUsuarios},
        {QStringLiteral("qContratosCabecera"), &d.qContratosCabecera},
        {QStringLiteral("tContratosCabecera"), &d.tContratosCabecera},
        {QStringLiteral("qContratosAnios"), &d.qContratosAnios},
        {QStringLiteral("tContratosFicha"), &d.tContratosFicha},
        {QStringLiteral("qListaEnvios"), &d.qListaEnvios},
        {QStringLiteral("qConsultasClientes"), &d.qConsultasClientes},
        {QStringLiteral("qConsultasClientesConceptos"), &d.qConsultasClientesConceptos},
        {QStringLiteral("qConsultasClientesVenci"), &d.qConsultasClientesVenci},
        {QStringLiteral("qConsultasConceptosClientes"), &d.qConsultasConceptosClientes},
        {QStringLiteral("qConsultasVencimientos"), &d.qConsultasVencimientos},
        {QStringLiteral("qVenciPlanningAnual"), &d.qVenciPlanningAnual},
        {QStringLiteral("qConsultasDistribucion"), &d.qConsultasDistribucion},
        {QStringLiteral("RxDireccionesRutaOrden"), &d.RxDireccionesRutaOrden},
        {QStringLiteral("RxEtiquetas"), &d.RxEtiquetas},
        {QStringLiteral("qConsultasRenovacion"), &d.qConsultasRenovacion},
        {QStringLiteral("qGenerarAlbaranesLista"), &d.qGenerarAlbaranesLista},
    };
    return conjuntos.value(Nombre, nullptr);
}

bool PrepararDisenadorListado(TDatosComunes &d, TDatosInformes &Informes, int Tipo) {
    // The type is looked up before anything is opened, so an unknown one leaves the datasets and
    // the previous preparation as they were.
    const TTipoListado *t = BuscarTipoListado(Tipo);
    if (!t) return false;
    AbrirSiCerrado(d.qEmpresas);
    switch (Tipo) {
        case 0:
            break;
        case 6000:
            // An active list is not reopened, so preparing the designer does not disturb the rows
            // a window is already working on.
            if (!d.qContratosCabecera.active()) d.ReabrirListaContratos();
            if (!d.tContratosCabecera.active()) d.ReabrirContratos();
            break;
        case 6010:
            if (!d.qContratosAnios.active()) d.ReabrirListaContratosAnios();
            AbrirSiCerrado(d.tContratosCabecera);
            AbrirSiCerrado(d.tContratosFicha);
            break;
        case 6111:
            AbrirSiCerrado(d.RxDireccionesRutaOrden);
            AbrirSiCerrado(d.qUsuarios);
            // The search runs even when qUsuarios was open before, because the report reads its
            // current row and that has to be the session's user.
            d.qUsuarios.locate(QStringLiteral("IDUSUARIOS"), d.ContextoSesion().Usuario);
            break;
        case 6120:
            // The label rows are the printing window's: nothing is opened or rebuilt.
            break;
        case 6130:
            if (TqvIBQuery &q = d.ConsultaVentana(TVentanaConsulta::Renovacion).Consulta; !q.active()) {
                // The parameters must be set before the query opens. During 2025 they would be
                // 2025 and 2024. A query that is already open keeps the years it was opened with.
                const int anio = QDate::currentDate().year();
                q.paramByName(QStringLiteral("PARANIOACTUAL")).setValue(anio);
                q.paramByName(QStringLiteral("PARANIOANTERIOR")).setValue(anio - 1);
                q.open();
            }
            break;
        default:
            // This serves the types whose datasets are just qEmpresas and the main one, such as
            // 6020 with qListaEnvios. A type that needs a further dataset open wants a case of its
            // own.
            if (db::DataSet *principal = DataSetPorNombre(d, t->DataSetPrincipal)) AbrirSiCerrado(*principal);
            break;
    }
    // The reports module is written after all the opening is done, so an error thrown by an open
    // leaves the designer with its previous names and binding.
    Informes.GeneradorListados.AvailableDatasetNames = t->DataSetsDisenador;
    // Type 0 has no main dataset and so unbinds the report.
    Informes.DataSetListado = t->DataSetPrincipal.isEmpty() ? nullptr : DataSetPorNombre(d, t->DataSetPrincipal);
    return true;
}

bool PrepararDisenadorFormulario(TDatosComunes &d, TDatosInformes &Informes, int Tipo) {
    const TTipoFormulario *t = BuscarTipoFormulario(Tipo);
    if (!t) return false;
    // Type 0 opens nothing here, not even qEmpresas, which the listing preparation opens for each
    // type it knows.
    if (Tipo == 6000) {
        AbrirSiCerrado(d.qEmpresas);
        AbrirSiCerrado(d.tContratosCabecera);
        AbrirSiCerrado(d.tContratosFicha);
    }
    Informes.GeneradorFormularios.AvailableDatasetNames = t->DataSetsDisenador;
    Informes.DataSetFormulario = t->DataSetFormulario.isEmpty() ? nullptr : DataSetPorNombre(d, t->DataSetFormulario);
    return true;
}
