/*
 * Adapts the shared template window to listings and makes both template windows known to the
 * program. As with forms, the base class drives the work and calls the overrides here for tab
 * filters, report actions and deletion. Rows are restricted by company group, a deletion is
 * committed at once, and cancelling asks the user first. RegistrarMantenimientoPlantillas has to
 * run before the windows are requested from the registry or through the print dialogs' hooks.
 */
#include "modulo/consultas/MantenimientoListados.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/consultas/MantenimientoFormularios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"

namespace {

// Listados = true makes the base class work on DatosComunes->tListados and bind
// GrupoEmpresasActivo to the GRUPOEMPRESAS restriction. PistaNombre is not set here; Construir
// gives the name edit a tool tip when that text is not empty.
TClasePlantillas ClaseListados() {
    TClasePlantillas c;
    c.Listados = true;
    c.Tabla = QStringLiteral("LISTADOS");
    c.Clave = QStringLiteral("IDLISTADOS");
    c.CampoTipo = QStringLiteral("TIPOLISTADO");
    c.CampoBlob = QStringLiteral("LISTADO");
    c.CampoRestriccion = QStringLiteral("GRUPOEMPRESAS");
    c.Singular = QStringLiteral("listado");
    c.CampoNombreTipo = QStringLiteral("NombreTipoListado");
    c.Titulo = QStringLiteral("Editor de Listados");
    c.ColumnaTipos = QStringLiteral("NombreTipoListado\t26\tTipos de Listados\tT");
    c.ColumnaPlantillas = QStringLiteral("NOMBRE\t32\tNombre\tT");
    c.TextoTipo = QStringLiteral("Listados del tipo: ");
    c.TextoTipoDesconocido = QStringLiteral("Debe seleccionar un tipo de Listado ...");
    // This becomes a field of the export list and also a column of its grid, so both follow from
    // this one value.
    c.CampoNombreTipoExportacion = QStringLiteral("NombreTipoListado");
    c.TituloPanelExportacion = QStringLiteral("Seleccione los Listados a Exportar");
    c.TituloTipoExportacion = QStringLiteral("Tipo Listado");
    c.TituloNombreExportacion = QStringLiteral("Listado");
    c.NombreIndice = QStringLiteral("Listados.QRX");
    c.TextoSinCarpeta = QStringLiteral("Debe de seleccionar un directorio para Exportar los Listados");
    return c;
}

}  // namespace

TFormMantenimientoListados::TFormMantenimientoListados(QWidget *parent)
    : TFormMantenimientoPlantillas(parent, ClaseListados()) {
    setObjectName(QStringLiteral("FormMantenimientoListados"));
    // The tabs come from this class's PestanasVentana, so the call waits until the base part is
    // complete.
    Construir();
    setWindowTitle(QStringLiteral("Mantenimiento de Listados"));
}

// The upper bound is written as "less than Hasta + 1", which for whole numbers equals the
// inclusive test in TipoEnPestana. A tab with Desde 1000 and Hasta 1999 would give ">= 1000 AND <
// 2000". The tab whose own code is 0 holds type 0 alone. CargarTipos adds the group restriction
// behind this text.
QString TFormMantenimientoListados::CondicionPestana(int Codigo) const {
    const TPestanaListados &p = PestanaListados(Codigo);
    if (p.Codigo == 0) return QStringLiteral("WHERE  (TipoListado = 0)");
    return QStringLiteral("WHERE  (TipoListado >= %1) AND (TipoListado < %2)").arg(p.Desde).arg(p.Hasta + 1);
}

QList<std::pair<int, QString>> TFormMantenimientoListados::PestanasVentana() const {
    QList<std::pair<int, QString>> r;
    for (const TPestanaListados &p : PestanasListados()) r.append({p.Codigo, p.Titulo});
    return r;
}

QString TFormMantenimientoListados::NombreTipo(int Tipo) const { return TipoListadoOLibre(Tipo).NombreLista; }

int TFormMantenimientoListados::PestanaInicial(int Tipo) const { return PestanaDeTipoListado(Tipo); }

int TFormMantenimientoListados::PrimerTipoPestana(int Codigo) const { return PestanaListados(Codigo).Desde; }

// Must accept the same types as CondicionPestana; otherwise a stored template would be looked for
// in a tab whose query leaves it out.
bool TFormMantenimientoListados::TipoEnPestana(int Tipo, int Codigo) const {
    const TPestanaListados &p = PestanaListados(Codigo);
    return Tipo >= p.Desde && Tipo <= p.Hasta;
}

bool TFormMantenimientoListados::Preparar(int Tipo) {
    return PrepararDisenadorListado(*DatosComunes, *DatosInformes, Tipo);
}

// Works on the LISTADO field of the current row that EjecutarAccion hands over, after it has
// checked DatosInformes. Copying needs no field and gets just the type; an action outside the list
// is ignored.
void TFormMantenimientoListados::Operacion(int Accion, db::Field &Blob, int Tipo) {
    TDatosInformes &i = *DatosInformes;
    switch (Accion) {
        case Crear:
            i.CrearPlantillaListado(Blob, Tipo);
            break;
        case Editar:
            i.EditarListado(Blob, false, false);
            break;
        case Ver:
            i.PrevisualizarListado(Blob);
            break;
        case Importar:
            i.ImportarListado(Blob, Tipo);
            break;
        case Exportar:
            i.ExportarListado(Blob, Tipo);
            break;
        case Copiar:
            i.CopiarDeOtroListado(Tipo);
            break;
        default:
            break;
    }
}

// The question comes first, then the state of the row is tested, so a confirmed deletion can still
// end without effect. BorrarClick reloads the lists in either case.
void TFormMantenimientoListados::Borrar() {
    if (!ConfirmarProceso(QStringLiteral("Eliminar listado"), QStringLiteral("¿Desea eliminar el listado?"))) return;
    TqvIBDataSet &t = Plantillas();
    // While the template is being edited nothing is deleted.
    if (t.isEditing() || t.isEmpty()) return;
    t.remove();
    // The deletion is stored at once, as the form window does.
    if (DatosSesion && DatosSesion->IBTransaccion.isActive()) DatosSesion->IBTransaccion.commitRetaining();
    // The retaining commit leaves the transaction usable, so the shared dataset can be reread
    // right after it.
    t.refresh();
}

// CancelarClick asks this only while a row is being edited. On false the edit stays pending and
// the lists stay locked.
bool TFormMantenimientoListados::ConfirmarCancelacion() {
    return ConfirmarProceso(QStringLiteral("Cancelar cambios"), QStringLiteral("\n\r\n\r¿Desea cancelar los cambios?"));
}

QString TFormMantenimientoListados::TextoSinPlantillaCorto() const {
    return QStringLiteral("No hay un listado definido");
}

QString TFormMantenimientoListados::TextoSinPlantillaLargo() const {
    return QStringLiteral(
        "Debe crear un listado desde la plantilla estándar o bien,\r\ndesde otra plantilla y guardarlo.");
}

// The entry is taken by reference and its texts are assigned to the three output parameters, so
// the caller does not depend on the entry afterwards.
void TFormMantenimientoListados::DatosExportacion(int Tipo, QString &NombreTipo, QString &Menu,
                                                  QString &DataSet) const {
    const TTipoListado &t = TipoListadoOLibre(Tipo);
    NombreTipo = t.NombreExportacion;
    Menu = t.NombreMenu;
    DataSet = t.DataSetPrincipal;
}

// The registry receives factories, not windows: a window is created when one is asked for, with
// the given parent, which owns it by Qt's rules.
void RegistrarMantenimientoPlantillas() {
    RegistroVentanas &r = RegistroVentanas::instancia();
    r.Registrar(clases::MantenimientoListados,
                [](QWidget *padre) -> QWidget * { return new TFormMantenimientoListados(padre); });
    r.Registrar(clases::MantenimientoFormularios,
                [](QWidget *padre) -> QWidget * { return new TFormMantenimientoFormularios(padre); });
    // " Editar Listado" and " Editar Formulario" of the print dialogs.
    RutinasImpresion().AbrirMantenimientoListados = [](int Tipo, int Id) {
        // Navigation is looked up at the moment of the call and not at registration. While there
        // is none, the request does nothing.
        if (INavegacion *n = Navegacion()) n->AbrirMantenimientoListados(Tipo, Id);
    };
    RutinasImpresion().AbrirMantenimientoFormularios = [](int Tipo, int Id) {
        if (INavegacion *n = Navegacion()) n->AbrirMantenimientoFormularios(Tipo, Id);
    };
}
