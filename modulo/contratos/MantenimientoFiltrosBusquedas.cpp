/*
 * Shows the saved search filters in a list and a record tab, and lets the name, notes and two
 * marks of a filter be changed. The constructor builds the controls, binds them to the common data
 * when that exists, and then sets up the list. From then on a data link on the filter's key
 * follows the record shown and decides whether its marks may be touched. The link stays idle until
 * the first show, which sets the marks itself. An event filter on the second mark makes it follow
 * the first when the focus leaves it.
 */
#include "modulo/contratos/MantenimientoFiltrosBusquedas.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvServicios.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

TFormMantenimientoFiltrosBusquedas::TFormMantenimientoFiltrosBusquedas(QWidget *parent)
    : TFormMantenimientoFacturacion(parent) {
    setObjectName(QStringLiteral("FormMantenimientoFiltrosBusquedas"));
    setWindowTitle(QStringLiteral("Mantenimiento de los Filtros de Buqueda"));
    // An exception while building is shown as a message and goes no further, so the caller still
    // gets a window, with whatever was built up to that point.
    try {
        ConstruirFicha();
        // Without the common data the controls stay unbound, but the list still gets its columns
        // and settings.
        if (DatosComunes) Enlazar(*DatosComunes);
        ConfigurarLista();
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Create"), qv::TextoError(std::current_exception()));
    }
}

// The record tab: the filter's own fields over who created and changed it.
void TFormMantenimientoFiltrosBusquedas::ConstruirFicha() {
    auto *forma = new QFormLayout(PanelFicha);
    // Makes an edit under its object name; the second argument tells a field the user may type in
    // from one that is just shown.
    auto edit = [this](const char *nombre, bool soloLectura) {
        auto *e = new TqvDBEdit(PanelFicha);
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(soloLectura);
        return e;
    };
    qvDBEditNombre = edit("qvDBEditNombre", false);
    qvDBEditActuaSobre = edit("qvDBEditActuaSobre", true);
    DBMemoObservaciones = new ui::DBMemo(PanelFicha);
    DBMemoObservaciones->setObjectName(QStringLiteral("DBMemoObservaciones"));
    DBCheckBoxPrivado = new ui::DBCheckBox(QStringLiteral(" Filtro Privado"), PanelFicha);
    DBCheckBoxPrivado->setObjectName(QStringLiteral("DBCheckBoxPrivado"));
    DBCheckBoxActivo = new ui::DBCheckBox(QStringLiteral(" Filtro Activo"), PanelFicha);
    DBCheckBoxActivo->setObjectName(QStringLiteral("DBCheckBoxActivo"));
    forma->addRow(QStringLiteral("Nombre"), qvDBEditNombre);
    forma->addRow(QStringLiteral("Actua Sobre"), qvDBEditActuaSobre);
    forma->addRow(QStringLiteral("Observaciones"), DBMemoObservaciones);
    forma->addRow(DBCheckBoxPrivado);
    forma->addRow(DBCheckBoxActivo);
    auto *grupo = new QGroupBox(PanelFicha);
    auto *fg = new QFormLayout(grupo);
    qvDBEditUsuarioAlta = edit("qvDBEditUsuarioAlta", true);
    qvDBEditFechaAlta = edit("qvDBEditFechaAlta", true);
    qvDBEditUsuarioModificacion = edit("qvDBEditUsuarioModificacion", true);
    qvDBEditFechaModificacion = edit("qvDBEditFechaModificacion", true);
    fg->addRow(QStringLiteral("Usuario que dió el Alta:"), qvDBEditUsuarioAlta);
    fg->addRow(QStringLiteral("Fecha del Alta"), qvDBEditFechaAlta);
    fg->addRow(QStringLiteral("Usuario Última Modificación"), qvDBEditUsuarioModificacion);
    fg->addRow(QStringLiteral("Fecha de Modificación"), qvDBEditFechaModificacion);
    forma->addRow(grupo);
    LabelTituloLista->setText(QStringLiteral("Filtros de Busqueda"));
    LabelTituloFicha->setText(QStringLiteral("Filtros de Busqueda"));
    // The focus leaving this box arrives at eventFilter of the window, which then runs
    // CheckBoxActivoExit.
    DBCheckBoxActivo->installEventFilter(this);
}

// The controls on the filters of the active user, and the base form's list and record.
void TFormMantenimientoFiltrosBusquedas::Enlazar(TDatosComunes &d) {
    const std::pair<TqvDBEdit *, const char *> campos[] = {{qvDBEditNombre, "NOMBREFILTRO"},
                                                           {qvDBEditActuaSobre, "NombreTablaActuacion"},
                                                           {qvDBEditUsuarioAlta, "NOMBREUSUARIOALTA"},
                                                           {qvDBEditFechaAlta, "FECHAALTA"},
                                                           {qvDBEditUsuarioModificacion, "NOMBREUSUARIOMODIFICACION"},
                                                           {qvDBEditFechaModificacion, "FECHAMODIFICACION"}};
    for (auto [e, campo] : campos) {
        e->setDataSource(&d.dsFiltrosBusquedas);
        e->setDataField(QLatin1String(campo));
    }
    DBMemoObservaciones->setDataSource(&d.dsFiltrosBusquedas);
    DBMemoObservaciones->setDataField(QStringLiteral("OBSERVACIONES"));
    DBCheckBoxPrivado->setDataSource(&d.dsFiltrosBusquedas);
    DBCheckBoxPrivado->setDataField(QStringLiteral("PRIVADO"));
    DBCheckBoxActivo->setDataSource(&d.dsFiltrosBusquedas);
    DBCheckBoxActivo->setDataField(QStringLiteral("FILTRODEFECTO"));
    CampoClave = QStringLiteral("IdFiltrosBusquedas");
    CampoMaestro = QStringLiteral("IdUsuarios");
    ParametroMaestro = QStringLiteral("UsuarioActual");
    DataSetMaestro = &d.qUsuarios;
    // The grid and the record read two different sources: the query feeds the list, and
    // dsFiltrosBusquedas feeds the edits bound above.
    FuenteLista = &d.dsFiltrosBusquedasQuery;
    FuenteFicha = &d.dsFiltrosBusquedas;
    RefrescarLista = RefrescoListaFiltrosBusquedas;
    enlace_.setFieldName(QStringLiteral("IDFILTROSBUSQUEDAS"));
    // Set before the link gets its source, so a change raised by the binding itself finds it.
    // Changes before the first show are skipped; FormShow makes up for them.
    enlace_.onDataChange = [this] {
        if (FormularioMostrado) ActivarCasillas();
    };
    enlace_.setDataSource(&d.dsFiltrosBusquedas);
}

// The list's columns and the base form's settings; filters are made from the
// lists, never here (no "add").
void TFormMantenimientoFiltrosBusquedas::ConfigurarLista() {
    RejillaLista = qvDBGridLista;
    PrimerControl = qvDBEditNombre;
    AlineacionForm = 3;
    // An entry joins with tabs the field, its width and its caption: NOMBREFILTRO gets a width of
    // 20 under "Nombre".
    qvDBGridLista->setSelected(
        {QStringLiteral("NOMBREFILTRO\t20\tNombre\tF"), QStringLiteral("NombreTablaActuacion\t10\tActua Sobre\tF"),
         QStringLiteral("PRIVADO\t10\tPrivado\tF"), QStringLiteral("FILTRODEFECTO\t10\tFiltro por Defecto\tF"),
         QStringLiteral("OBSERVACIONES\t30\tObservaciones\tF"),
         QStringLiteral("NOMBREUSUARIOALTA\t11\tUsuario Alta\tF"), QStringLiteral("FECHAALTA\t18\tFecha Alta\tF"),
         QStringLiteral("FECHAMODIFICACION\t18\tFecha Modificacion\tF")});
    FiltroAlCerrarCombo = false;
    PaginaAyuda = QStringLiteral("utilidades.htm");
    AyudaTitulos = [] { MostrarAyuda(QStringLiteral("utilidades.htm")); };
    if (QToolButton *b = wwDBNavegador->button(ui::DBNavigator::Insert)) b->setVisible(false);
}

// The source belongs to the data module, so the link is taken off it before the window's members
// go; otherwise a later data change could call into a destroyed window.
TFormMantenimientoFiltrosBusquedas::~TFormMantenimientoFiltrosBusquedas() { enlace_.setDataSource(nullptr); }

// The flag is raised after the base form has shown itself, and the marks are then set by hand
// because the link ignored the changes that came before.
void TFormMantenimientoFiltrosBusquedas::FormShow() {
    TFormMantenimientoFacturacion::FormShow();
    FormularioMostrado = true;
    ActivarCasillas();
}

// Compares the record's USUARIOALTA with the active user: a filter made by user 7 has its marks
// enabled for user 7 and disabled for user 9. With no dataset, a closed one or a missing field,
// both marks are disabled.
void TFormMantenimientoFiltrosBusquedas::ActivarCasillas() {
    db::DataSet *t = DataSetFicha();
    db::Field *alta = t && t->active() ? t->findField(QStringLiteral("USUARIOALTA")) : nullptr;
    const bool propio = alta && alta->asInteger() == UsuarioActivo;
    DBCheckBoxPrivado->setEnabled(propio);
    DBCheckBoxActivo->setEnabled(propio);
}

// With PRIVADO at 1 and FILTRODEFECTO at 0, the record goes into editing and FILTRODEFECTO becomes
// 1. The change is left pending in the record; it is not posted here.
void TFormMantenimientoFiltrosBusquedas::CheckBoxActivoExit() {
    db::DataSet *t = DataSetFicha();
    if (!t || !t->active() || t->isEmpty()) return;
    db::Field &privado = t->fieldByName(QStringLiteral("PRIVADO"));
    db::Field &activo = t->fieldByName(QStringLiteral("FILTRODEFECTO"));
    // Equal marks return before edit(), so just passing through the box does not open a change on
    // the record.
    if (activo.asInteger() == privado.asInteger()) return;
    // A record already being edited or inserted keeps its state, and the new value joins the
    // changes typed so far.
    if (!t->isEditing()) t->edit();
    activo.setValue(privado.asInteger());
}

// The focus event is watched, not consumed: it still goes on to the base form's filter.
bool TFormMantenimientoFiltrosBusquedas::eventFilter(QObject *o, QEvent *e) {
    if (o == DBCheckBoxActivo && e->type() == QEvent::FocusOut) ui::guard([this] { CheckBoxActivoExit(); });
    return TFormMantenimientoFacturacion::eventFilter(o, e);
}

// Builds no window yet: it hands the registry a function that makes one under the parent it is
// given.
void RegistrarMantenimientoFiltrosBusquedas() {
    RegistroVentanas::instancia().Registrar(clases::MantenimientoFiltrosBusquedas, [](QWidget *padre) -> QWidget * {
        return new TFormMantenimientoFiltrosBusquedas(padre);
    });
}
