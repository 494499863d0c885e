/*
 * Adapts the shared template window to printed forms by supplying table and column names,
 * captions, tab filters and the calls into the reports module. The constructor builds the widgets;
 * after that the base class drives the work and calls these overrides when it loads lists, runs an
 * action or deletes. Tab captions and type ranges come from PestanasFormularios and
 * PestanaFormularios, while the SQL condition of a tab is written out here. Deletion has a rule of
 * its own: the last template of a type is kept.
 */
#include "modulo/consultas/MantenimientoFormularios.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/fb/fb.h"

namespace {

// The base class splices Tabla, Clave, CampoTipo, CampoBlob and CampoRestriccion into SQL text and
// uses most of them again for field lookups, so they must be the real database names. Listados =
// false makes it work on DatosComunes->tFormularios and bind EmpresaActiva to the EMPRESA
// restriction.
TClasePlantillas ClaseFormularios() {
    TClasePlantillas c;
    c.Listados = false;
    c.Tabla = QStringLiteral("FORMULARIOS");
    c.Clave = QStringLiteral("IDFORMULARIOS");
    c.CampoTipo = QStringLiteral("TIPOFORMULARIO");
    c.CampoBlob = QStringLiteral("FORMULARIO");
    c.CampoRestriccion = QStringLiteral("EMPRESA");
    c.Singular = QStringLiteral("formulario");
    c.CampoNombreTipo = QStringLiteral("NombreTipoDocumento");
    c.Titulo = QStringLiteral("Editor de Formularios");
    // The part before the first tab is the field the column shows, so it must stay equal to
    // CampoNombreTipo, the calculated field of the type list.
    c.ColumnaTipos = QStringLiteral("NombreTipoDocumento\t26\tTipo de Formulario\tT");
    c.ColumnaPlantillas = QStringLiteral("NOMBRE\t32\tFormularios\tT");
    c.TextoTipo = QStringLiteral("Formularios del tipo: ");
    c.PistaNombre = QStringLiteral("Este campo no puede ser nulo,\nTeclee un nombre y pulse INTRO");
    c.TextoTipoDesconocido = QStringLiteral("Debe seleccionar un tipo de formulario ...");
    c.CampoNombreTipoExportacion = QStringLiteral("NombreTipoFormulario");
    c.TituloPanelExportacion = QStringLiteral("Seleccione los Formularios a Exportar");
    c.TituloTipoExportacion = QStringLiteral("Tipo Formulario");
    c.TituloNombreExportacion = QStringLiteral("Formulario");
    c.NombreIndice = QStringLiteral("Formularios.QRX");
    c.TextoSinCarpeta = QStringLiteral("Debe de seleccionar un directorio para Exportar los Formularios");
    return c;
}

}  // namespace

TFormMantenimientoFormularios::TFormMantenimientoFormularios(QWidget *parent)
    : TFormMantenimientoPlantillas(parent, ClaseFormularios()) {
    setObjectName(QStringLiteral("FormMantenimientoFormularios"));
    // Called here and not by the base constructor, because it asks the virtual PestanasVentana,
    // and during base construction that call would not reach this class.
    Construir();
    setWindowTitle(QStringLiteral("Mantenimiento de formularios"));
}

// CargarTipos appends "AND (EMPRESA = ...)" to this text, so it must start with WHERE and stay
// open to a further AND. Code 1 takes 6000 up to 6999, since 7000 fails the second test; other
// codes list type 0.
QString TFormMantenimientoFormularios::CondicionPestana(int Codigo) const {
    return Codigo == 1 ? QStringLiteral("WHERE ((6000<=TipoFormulario)AND(TipoFormulario < 7000))")
                       : QStringLiteral("WHERE (TipoFormulario = 0)");
}

QList<std::pair<int, QString>> TFormMantenimientoFormularios::PestanasVentana() const {
    QList<std::pair<int, QString>> r;
    for (const TPestanaListados &p : PestanasFormularios()) r.append({p.Codigo, p.Titulo});
    return r;
}

QString TFormMantenimientoFormularios::NombreTipo(int Tipo) const { return NombreListaTipoFormulario(Tipo); }

// Type 6000 opens tab 1, and type 0 opens tab 0.
int TFormMantenimientoFormularios::PestanaInicial(int Tipo) const { return Tipo != 0 ? 1 : 0; }

int TFormMantenimientoFormularios::PrimerTipoPestana(int Codigo) const { return PestanaFormularios(Codigo).Desde; }

// Both ends belong to the tab. PestanaDeTipo relies on this to find the tab of a template that has
// just been stored.
bool TFormMantenimientoFormularios::TipoEnPestana(int Tipo, int Codigo) const {
    const TPestanaListados &p = PestanaFormularios(Codigo);
    return Tipo >= p.Desde && Tipo <= p.Hasta;
}

// On false EjecutarAccion shows the notice about the unknown type.
bool TFormMantenimientoFormularios::Preparar(int Tipo) {
    return PrepararDisenadorFormulario(*DatosComunes, *DatosInformes, Tipo);
}

// Blob is the FORMULARIO field of the current row in the shared dataset. EjecutarAccion has
// checked DatosInformes before calling, which is why it is dereferenced here without a test.
// Copying takes the type alone, and an unknown action does nothing.
void TFormMantenimientoFormularios::Operacion(int Accion, db::Field &Blob, int Tipo) {
    TDatosInformes &i = *DatosInformes;
    switch (Accion) {
        case Crear:
            i.CrearPlantillaFormulario(Blob, Tipo);
            break;
        case Editar:
            i.EditarFormulario(Blob, false, false);
            break;
        case Ver:
            i.PrevisualizarFormulario(Blob);
            break;
        case Importar:
            i.ImportarFormulario(Blob, Tipo);
            break;
        case Exportar:
            i.ExportarFormulario(Blob, Tipo);
            break;
        case Copiar:
            i.CopiarDeOtroFormulario(Tipo);
            break;
        default:
            break;
    }
}

// The count runs in the session's own transaction, so it also sees rows changed there and not yet
// committed.
bool TFormMantenimientoFormularios::EsUltimoFormularioTipo(int TipoFormulario) const {
    if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
    fb::Transaction &tr = DatosSesion->IBTransaccion;
    tr.ensureStarted();
    fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
    s.prepare(
        QStringLiteral("SELECT COUNT(*) AS NumeroFormularios\nFROM Formularios\nWHERE TipoFormulario = "
                       ":ParTipoFormulario"));
    s.setParam(QStringLiteral("ParTipoFormulario"), TipoFormulario);
    s.open();
    const int n = s.fetch() ? s.value(0).toInt() : 0;
    s.close();
    // With one template left n is 1 and the answer is true; with two it is false and one of them
    // may go.
    return n < 2;
}

// Called by BorrarClick, which reloads the lists afterwards whether or not a row was removed.
void TFormMantenimientoFormularios::Borrar() {
    if (!ConfirmarProceso(QStringLiteral("Eliminar formulario"), QStringLiteral("¿Desea eliminar el formulario?")))
        return;
    TqvIBDataSet &t = Plantillas();
    if (EsUltimoFormularioTipo(TipoActual())) {
        MostrarMensaje(
            QStringLiteral("Aviso"),
            QStringLiteral("No se puede eliminar el formulario,\r\nporque es el último formulario de su tipo."));
        return;
    }
    // Pending changes stop the removal, so the user first decides whether they are stored or
    // dropped.
    if (t.isEditing()) {
        MostrarAviso(QStringLiteral("Confirme los cambios antes de eliminar el Formulario."));
        return;
    }
    if (t.isEmpty()) return;
    t.remove();
    t.refresh();
}

QString TFormMantenimientoFormularios::TextoSinPlantillaCorto() const {
    return QStringLiteral("No hay un formulario definido");
}

QString TFormMantenimientoFormularios::TextoSinPlantillaLargo() const {
    return QStringLiteral(
        "Debe crear un formulario desde la plantilla estándar o bien,\r\ncopiarlo desde otra plantilla y guardarlo.");
}

// The global export calls this for each row it fetches, to complete the row with texts the table
// does not hold.
void TFormMantenimientoFormularios::DatosExportacion(int Tipo, QString &NombreTipo, QString &Menu,
                                                     QString &DataSet) const {
    const TTipoFormulario t = TipoFormularioUOtros(Tipo);
    NombreTipo = t.NombreExportacion;
    Menu = t.NombreMenu;
    DataSet = t.DataSetPrincipal;
}
