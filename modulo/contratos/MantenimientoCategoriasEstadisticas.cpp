/*
 * Runs a window with two grids, where the category row on the left decides which of three shared
 * datasets the grid on the right edits. The constructor creates the widgets first, then binds the
 * data, then connects the handlers, because the later steps dereference the earlier widgets. A row
 * change queues MostrarCategoria, which stores any pending edit, binds and reopens the chosen
 * dataset and remembers it in mostrada_. Adding and switching both go through GrabarPendiente, so
 * a refused post leaves the current list in place.
 */
#include "modulo/contratos/MantenimientoCategoriasEstadisticas.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/AltaRapidaCatEstadisticas.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The position matters: TipoCategoria returns index + 1 and ListaElegida maps that number to a
// dataset. "Categoría Estadistica 1" sits at index 1, so its type is 2 and its list is
// tCEstadistica1. Reordering the names here would pair them with the wrong lists.
const char *const kCategorias[] = {"Lineas de Producto", "Categoría Estadistica 1", "Categoría Estadistica 2"};

}  // namespace

TFormCategoriasEstadisticas::TFormCategoriasEstadisticas(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormCategoriasEstadisticas"));
    setWindowTitle(QStringLiteral("Categorías Estadisticas"));
    resize(880, 520);
    auto *raiz = new QVBoxLayout(this);
    CrearCabecera(raiz);
    auto *cuerpo = new QHBoxLayout;
    CrearCategorias(cuerpo);
    CrearElementos(cuerpo);
    raiz->addLayout(cuerpo, 1);
    EnlazarDatos();
    ConectarManejadores();
}

void TFormCategoriasEstadisticas::CrearCabecera(QVBoxLayout *raiz) {
    auto *titulo = new QHBoxLayout;
    qvBotonAyuda = BotonAyudaPequeno(this, QStringLiteral("qvBotonAyuda"));
    titulo->addWidget(qvBotonAyuda);
    auto *etiqueta = new QLabel(QStringLiteral("Categorías Estadísticas"), this);
    etiqueta->setObjectName(QStringLiteral("LabelTitulo"));
    etiqueta->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    titulo->addWidget(etiqueta, 1);
    BotonSalir = new QPushButton(QStringLiteral("Salir"), this);
    BotonSalir->setObjectName(QStringLiteral("BotonSalir"));
    BotonSalir->setToolTip(QStringLiteral("Cerrar Consulta"));
    titulo->addWidget(BotonSalir);
    raiz->addLayout(titulo);
}

void TFormCategoriasEstadisticas::CrearCategorias(QHBoxLayout *cuerpo) {
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(new QLabel(QStringLiteral("Haga click en la categoría para ver los elementos."), this));
    qvDBGridCategorias = new TqvDBGrid(this);
    qvDBGridCategorias->setObjectName(QStringLiteral("qvDBGridCategorias"));
    qvDBGridCategorias->gridReadOnly = true;
    ColumnasRejilla(qvDBGridCategorias, {QStringLiteral("Nombre\t30\tNombre\tT")});
    izquierda->addWidget(qvDBGridCategorias, 1);
    cuerpo->addLayout(izquierda, 2);
}

void TFormCategoriasEstadisticas::CrearElementos(QHBoxLayout *cuerpo) {
    auto *derecha = new QVBoxLayout;
    LabelCategoria = new QLabel(this);
    LabelCategoria->setObjectName(QStringLiteral("LabelCategoria"));
    LabelCategoria->setStyleSheet(QStringLiteral("font-weight: bold;"));
    derecha->addWidget(LabelCategoria);
    auto *botones = new QHBoxLayout;
    BotonAnadir = new QPushButton(QStringLiteral("Añadir Elemento"), this);
    BotonAnadir->setObjectName(QStringLiteral("BotonAnadir"));
    BotonEliminar = new QPushButton(QStringLiteral("Eliminar Elemento"), this);
    BotonEliminar->setObjectName(QStringLiteral("BotonEliminar"));
    BotonEliminar->setToolTip(QStringLiteral("Elimina el elemento seleccionado de esta instalación"));
    BotonModificar = new QPushButton(QStringLiteral("Modificar Elemento"), this);
    BotonModificar->setObjectName(QStringLiteral("BotonModificar"));
    // No list is bound yet, so the buttons stay disabled until MostrarCategoria has opened one.
    for (QPushButton *b : {BotonAnadir, BotonEliminar, BotonModificar}) {
        b->setEnabled(false);
        botones->addWidget(b);
    }
    botones->addStretch();
    derecha->addLayout(botones);
    qvDBGridElementos = new TqvDBGrid(this);
    qvDBGridElementos->setObjectName(QStringLiteral("qvDBGridElementos"));
    // The grid itself only edits existing rows; adding and deleting go through the buttons, where
    // the quick-add dialog and the confirmation are.
    qvDBGridElementos->allowInsert = false;
    qvDBGridElementos->allowDelete = false;
    ColumnasRejilla(qvDBGridElementos,
                    {QStringLiteral("CODIGO\t18\tCODIGO\tF"), QStringLiteral("NOMBRE\t45\tNOMBRE\tF")});
    derecha->addWidget(qvDBGridElementos, 1);
    cuerpo->addLayout(derecha, 5);
}

// The three categories as a memory list, and what follows the rows of the lists.
void TFormCategoriasEstadisticas::EnlazarDatos() {
    rxCategorias.setName(QStringLiteral("rxCategorias"));
    rxCategorias.addFieldDef(QStringLiteral("Nombre"), db::FieldType::String, 50);
    rxCategorias.addField(QStringLiteral("Nombre"), db::FieldType::String, db::FieldKind::Data, 50);
    rxCategorias.close();
    rxCategorias.open();
    // The rows are loaded before afterScroll is assigned below, so filling the list queues no
    // refresh.
    for (const char *c : kCategorias) {
        rxCategorias.append();
        rxCategorias.fieldByName(QStringLiteral("Nombre")).setValue(QString::fromUtf8(c));
        rxCategorias.post();
    }
    dsCategorias.setDataSet(&rxCategorias);
    // The names must not be edited by typing in the grid: TipoCategoria recognises a row by its
    // exact text.
    dsCategorias.setAutoEdit(false);
    qvDBGridCategorias->setDataSource(&dsCategorias);
    // Whichever way the row changes (mouse or keys) the list shown follows,
    // so that adding always goes to the list whose name is shown.
    rxCategorias.afterScroll = [this](db::DataSet &) {
        // The switch waits for the event loop, so no dataset is closed or opened from inside the
        // scroll notification. Several quick moves queue several calls; once one has shown the
        // final row's list, the rest return early. A hidden window skips the call, as showEvent
        // loads the list itself.
        QPointer<TFormCategoriasEstadisticas> yo(this);
        QTimer::singleShot(0, this, [yo] {
            if (yo && yo->isVisible()) ui::guard([&] { yo->MostrarCategoria(); });
        });
    };
    // Moving to another element row turns Modificar back on after BotonModificarClick has disabled
    // it. Without a data module ListaElegida gives null and the buttons are never enabled.
    if (DatosComunes)
        for (db::DataSet *t : std::initializer_list<db::DataSet *>{
                 &DatosComunes->tLineasProductoCat, &DatosComunes->tCEstadistica1, &DatosComunes->tCEstadistica2})
            escuchas_ += t->afterScroll.connect([this](db::DataSet &) { BotonModificar->setEnabled(true); });
}

void TFormCategoriasEstadisticas::ConectarManejadores() {
    connect(BotonAnadir, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonAnadirClick(); }); });
    connect(BotonEliminar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonEliminarClick(); }); });
    connect(BotonModificar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonModificarClick(); }); });
    connect(BotonSalir, &QPushButton::clicked, this, [this] { VolverFormularioAnteriorDespues(this); });
    connect(qvBotonAyuda, &QToolButton::clicked, this, [] {
        ui::guard([] {
            AbrirManualPDF(QStringLiteral("MantenimientoCategoriasEstadisticas"), QLatin1String(RutaManualTarvo));
        });
    });
}

TFormCategoriasEstadisticas::~TFormCategoriasEstadisticas() {
    // This has to run while the element grid is still bound, because GrabarPendiente finds the
    // dataset through the grid.
    ui::guard([&] { GrabarPendiente(); });
    rxCategorias.afterScroll = nullptr;
    qvDBGridElementos->setDataSource(nullptr);
    // dsCategorias is a member, destroyed before the QWidget base deletes the child grids, so the
    // grid must let go of it here.
    qvDBGridCategorias->setDataSource(nullptr);
}

void TFormCategoriasEstadisticas::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // keep the user's row.
    if (e->spontaneous()) return;
    ui::guard([&] {
        rxCategorias.first();
        // Forgetting the list shown defeats the early return in MostrarCategoria, so the first
        // category is reopened on every such show.
        mostrada_ = nullptr;
        MostrarCategoria();
    });
}

// Matches the current row's text against kCategorias and gives 1 to 3, or 0 when the list is
// closed, empty or holds an unknown name.
int TFormCategoriasEstadisticas::TipoCategoria() const {
    const QString n = rxCategorias.active() && !rxCategorias.isEmpty()
                          ? rxCategorias.fieldByName(QStringLiteral("Nombre")).asString()
                          : QString();
    for (int i = 0; i < 3; ++i)
        if (n == QString::fromUtf8(kCategorias[i])) return i + 1;
    return 0;
}

db::DataSet *TFormCategoriasEstadisticas::ListaElegida() const {
    if (!DatosComunes) return nullptr;
    switch (TipoCategoria()) {
        case 1:
            return &DatosComunes->tLineasProductoCat;
        case 2:
            return &DatosComunes->tCEstadistica1;
        case 3:
            return &DatosComunes->tCEstadistica2;
        default:
            return nullptr;
    }
}

// Posts the edit of whichever list the grid is bound to. Nothing bound or nothing in edit counts
// as success; only a silent abort gives false, and other exceptions pass to the caller.
bool TFormCategoriasEstadisticas::GrabarPendiente() {
    db::DataSet *d = qvDBGridElementos->dataSet();
    if (!d || !EnEdicionOInsercion(d)) return true;
    try {
        d->post();
    } catch (const ui::SilentAbort &) {
        return false;
    }
    BotonModificar->setEnabled(true);
    return true;
}

void TFormCategoriasEstadisticas::MostrarCategoria() {
    db::DataSet *lista = ListaElegida();
    if (!lista) return;
    // The same list, still open, is left alone, which keeps its row and any edit in progress.
    if (lista == mostrada_ && lista->active()) return;
    if (!GrabarPendiente()) {
        // The category list goes back to the list being edited.
        return;
    }
    TDatosComunes &d = *DatosComunes;
    // ListaElegida yields just three datasets, so the last branch can only be tCEstadistica2.
    db::DataSource *fuente = lista == &d.tLineasProductoCat ? &d.dsLineasProductoCat
                             : lista == &d.tCEstadistica1   ? &d.dsCEstadistica1
                                                            : &d.dsCEstadistica2;
    qvDBGridElementos->setDataSource(fuente);
    lista->close();
    lista->open();
    // Set only after open() succeeds, so a failed opening is tried again on the next call.
    mostrada_ = lista;
    LabelCategoria->setText(rxCategorias.fieldByName(QStringLiteral("Nombre")).asString());
    for (QPushButton *b : {BotonAnadir, BotonEliminar, BotonModificar}) b->setEnabled(true);
}

void TFormCategoriasEstadisticas::BotonModificarClick() {
    db::DataSet *lista = qvDBGridElementos->dataSet();
    if (!lista || !lista->active() || lista->isEmpty() || EnEdicionOInsercion(lista)) return;
    lista->edit();
    // Stays off until the edit is posted through GrabarPendiente or the list scrolls.
    BotonModificar->setEnabled(false);
}

void TFormCategoriasEstadisticas::BotonEliminarClick() {
    db::DataSet *lista = qvDBGridElementos->dataSet();
    if (!lista || !lista->active() || lista->isEmpty()) return;
    if (!ConfirmarProcesoBotones(
            QStringLiteral("Eliminar ") + LabelCategoria->text(),
            QStringLiteral("\n\r\n\r¿Seguro que desea eliminar la categoría estadística seleccionada?"),
            QStringLiteral("Eliminar"), QStringLiteral("Cancelar"), 0))
        return;
    // An edit on the row is dropped, not stored, since the row is about to be deleted.
    if (EnEdicionOInsercion(lista)) lista->cancel();
    lista->remove();
    lista->close();
    lista->open();
}

void TFormCategoriasEstadisticas::BotonAnadirClick() {
    // The list is closed and reopened after the dialog, so a pending edit must be stored first; if
    // it is refused, the dialog does not open.
    if (!GrabarPendiente()) return;
    ui::Modal<TFormAltaRapidaCatEstadisticas> altaModal(this);
    TFormAltaRapidaCatEstadisticas &alta = *altaModal;
    alta.TituloAlta = QStringLiteral("Alta rápida de ") + LabelCategoria->text();
    alta.TipoCategoria = TipoCategoria();
    EjecutarDialogoContratos(alta);
    // The dialog's outcome is not checked: the list is reread whether or not an element was added.
    if (db::DataSet *lista = ListaElegida()) {
        lista->close();
        lista->open();
        qvDBGridElementos->setDataSource(qvDBGridElementos->dataSource());
    }
}

void RegistrarCategoriasEstadisticas() {
    // Registers a factory, not a window: each call builds a new form with padre as its Qt parent.
    RegistroVentanas::instancia().Registrar(clases::CategoriasEstadisticas, [](QWidget *padre) -> QWidget * {
        return new TFormCategoriasEstadisticas(padre);
    });
}
