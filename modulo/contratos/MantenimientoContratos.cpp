#include "modulo/contratos/MantenimientoContratos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosFormaCobertura.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ImprimirFormulario.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvRadioGroup.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

TDatosComunes &D() { return *DatosComunes; }

// Posts a dataset being edited and closes it: the window is going away, so what
// cannot be posted is dropped, after the user is told why.
void GrabarYCerrar(db::DataSet &d) {
    if (!d.active()) return;
    TDatosComunes::GrabarOCancelar(d);
    try {
        d.close();
    } catch (...) {
        try {
            d.cancel();
            d.close();
        } catch (...) {
            // The window is going: what could not be stored was told above.
        }
    }
}

// Where a page of tabs is made so that adding it does not move it: the tab
// widget's own stack.
QWidget *PilaPaginas(QTabWidget &Paginas) {
    auto *pila = Paginas.findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return pila ? static_cast<QWidget *>(pila) : static_cast<QWidget *>(&Paginas);
}

// The list grids take their columns as text lines (the saved layout's form).
QString Columna(const char *campo, int ancho, const char *titulo) {
    return ColumnaRejilla(campo, ancho, titulo, false).line();
}

}  // namespace

// ---------------------------------------------------------------- TVigiaCampo

void TVigiaCampo::Vigilar(db::DataSource *Fuente, const QString &Campo, std::function<void()> AlCambiar) {
    alCambiar_ = std::move(AlCambiar);
    link_.onDataChange = [this] { Mirar(); };
    link_.onActiveChange = [this] { Mirar(); };
    link_.setFieldName(Campo);
    link_.setDataSource(Fuente);
    texto_ = QString();
    db::Field *f = link_.field();
    if (f && link_.active()) texto_ = f->asString();
}

void TVigiaCampo::Mirar() {
    db::Field *f = link_.field();
    const QString t = (f && link_.active()) ? f->asString() : QString();
    if (t == texto_) return;
    texto_ = t;
    if (alCambiar_) ui::guard([&] { alCambiar_(); });
}

// ---------------------------------------------------------------- creation

TFormMantenimientoContratos::TFormMantenimientoContratos(QWidget *parent) : TFormMantenimientoFacturacion(parent) {
    setObjectName(QStringLiteral("FormMantenimientoContratos"));
    setWindowTitle(QStringLiteral("Mantenimiento de Contratos"));
    // Only the first two function keys ever get a caption here, as long as
    // "F4 Búsqueda por Nombre".
    for (TqvBoton *t : {T1, T2})
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("F4 Búsqueda por Nombre")) + 20);
    for (TqvBoton *t : {T3, T4, T5}) t->hide();
    try {
        ConstruirLista();
        ConstruirFicha();
        Configurar();
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Create"), qv::TextoError(std::current_exception()));
    }
}

TFormMantenimientoContratos::~TFormMantenimientoContratos() {
    const TLlamadasDirectas directas;
    ui::guard([&] {
        if (FormularioMostrado) FormCloseContratos();
    });
    vigiaRx_.Soltar();
    vigiaFicha_.Soltar();
    for (TqvDBGrid *g : {RejillaContratos, qvDBGridContratosAnios})
        if (g) g->setDataSource(nullptr);
    // The base's grid pointer may be either list grid; neither must be touched again.
    qvDBGridLista = RejillaContratos;
}

void TFormMantenimientoContratos::ConstruirLista() {
    RejillaContratos = qvDBGridLista;
    auto *capa = static_cast<QVBoxLayout *>(TabSheetLista->layout());
    const int posicion = capa->indexOf(qvDBGridLista);
    capa->removeWidget(qvDBGridLista);

    auto *modo = new QHBoxLayout;
    RadioGroupModoLista = new TqvRadioGroup(QStringLiteral("  Mostrar  "), TabSheetLista);
    RadioGroupModoLista->setObjectName(QStringLiteral("RadioGroupModoLista"));
    RadioGroupModoLista->setItems({QStringLiteral("Contratos"), QStringLiteral("Todos los Años")});
    RadioGroupModoLista->button(0)->setObjectName(QStringLiteral("RadioContratos"));
    RadioGroupModoLista->button(1)->setObjectName(QStringLiteral("RadioTodosLosAnios"));
    RadioGroupModoLista->setColumns(2);
    RadioGroupModoLista->setItemIndex(0);
    modo->addWidget(RadioGroupModoLista);
    BotonAyudaAnios = BotonAyudaPequeno(TabSheetLista, QStringLiteral("BotonAyudaAnios"));
    modo->addWidget(BotonAyudaAnios, 0, Qt::AlignBottom);
    modo->addStretch();
    capa->insertLayout(posicion, modo);

    auto *listas = new QWidget(TabSheetLista);
    listas->setObjectName(QStringLiteral("PanelListas"));
    pilaListas_ = new QStackedLayout(listas);
    pilaListas_->addWidget(RejillaContratos);
    qvDBGridContratosAnios = new TqvDBGrid(listas);
    qvDBGridContratosAnios->setObjectName(QStringLiteral("qvDBGridContratosAnios"));
    qvDBGridContratosAnios->titleButtons = true;
    qvDBGridContratosAnios->gridReadOnly = true;
    qvDBGridContratosAnios->GuardarColumnas = false;
    qvDBGridContratosAnios->setAlternateColor(QColor(253, 239, 223));
    pilaListas_->addWidget(qvDBGridContratosAnios);
    capa->insertWidget(posicion + 1, listas, 1);

    ColumnasRejilla(RejillaContratos, {Columna("CODIGOTIPOCONTRATO", 6, "Tipo"),
                                       Columna("NOMBRETIPOCONTRATO", 35, "Tipo Contrato Nombre"),
                                       Columna("CODIGO", 10, "Código"),
                                       Columna("NOMBRE", 40, "Nombre"),
                                       Columna("NOMBRECLIENTE", 40, "Nombre Cliente"),
                                       Columna("NIFCLIENTES", 12, "Nif Cliente"),
                                       Columna("FECHAFIRMA", 18, "Fecha Firma"),
                                       Columna("CANCELADO", 10, "Cancelado"),
                                       Columna("FECHACANCELACION", 18, "Fecha Cancelación"),
                                       Columna("OBSERVACIONES", 30, "Observaciones"),
                                       Columna("FECHAALTA", 18, "Fecha Alta"),
                                       Columna("FECHAMODIFICACION", 18, "Fecha Modificación"),
                                       Columna("USUARIOALTA", 10, "Usuario Alta"),
                                       Columna("USUARIOMODIFICACION", 15, "Usuario Modificación"),
                                       Columna("CODIGOCLIENTE", 7, "Código Cliente"),
                                       Columna("RAZONSOCIALCLIENTE", 35, "Razón Social Cliente"),
                                       Columna("DIRECCIONCLIENTE", 30, "Dirección Cliente"),
                                       Columna("LOCALIDADCLIENTE", 35, "Localidad Cliente"),
                                       Columna("CODIGOPOSTALCLIENTE", 10, "C.P Cliente"),
                                       Columna("PROVINCIACLIENTE", 25, "Provincia Cliente"),
                                       Columna("TELEFONOCLIENTE", 15, "Tlf Cliente"),
                                       Columna("CODIGOLINEAPRODUCTO", 10, "Cód. Línea Producto"),
                                       Columna("NOMBRELINEAPRODUCTO", 35, "Nombre Línea Producto")});
    ColumnasRejilla(qvDBGridContratosAnios, {Columna("CODIGOTIPOCONTRATO", 6, "Tipo"),
                                             Columna("CODIGO", 10, "Código"),
                                             Columna("NOMBRE", 35, "Nombre"),
                                             Columna("ANIO", 6, "Periodo"),
                                             Columna("CANCELADO", 9, "Cancelado Contrato"),
                                             Columna("CANCELACION_EN_PERIODO", 9, "Cancelado Periodo"),
                                             Columna("FECHAINICIO", 10, "Fecha Inicio"),
                                             Columna("FECHAFIN", 10, "Fecha Fin"),
                                             Columna("NOMBRECLIENTE", 35, "Cliente"),
                                             Columna("NIFCLIENTES", 12, "Nif Cliente"),
                                             Columna("FECHAFIRMA", 10, "Fecha Firma"),
                                             Columna("FECHACANCELACION", 10, "Fecha Cancelación"),
                                             Columna("OBSERVACIONES", 30, "Observaciones"),
                                             Columna("FECHAALTA", 18, "Fecha Alta"),
                                             Columna("FECHAMODIFICACION", 18, "Fecha Modificación"),
                                             Columna("USUARIOALTA", 10, "Usuario Alta"),
                                             Columna("USUARIOMODIFICACION", 15, "Usuario Modificación"),
                                             Columna("CODIGOCLIENTE", 7, "Código Cliente"),
                                             Columna("RAZONSOCIALCLIENTE", 35, "Razón Social Cliente"),
                                             Columna("DIRECCIONCLIENTE", 30, "Dirección Cliente"),
                                             Columna("LOCALIDADCLIENTE", 30, "Localidad Cliente"),
                                             Columna("CODIGOPOSTALCLIENTE", 10, "C.P Cliente"),
                                             Columna("PROVINCIACLIENTE", 25, "Provincia Cliente"),
                                             Columna("PAISCLIENTES", 15, "Pais"),
                                             Columna("TELEFONOCLIENTE", 15, "Tlf Cliente"),
                                             Columna("NOMBRETIPOCONTRATO", 35, "Tipo Contrato Nombre"),
                                             Columna("REFERENCIAALBARAN", 15, "Ref Albaran"),
                                             Columna("DETALLARALBARANSN", 8, "Detallar "),
                                             Columna("OBSERVACIONESPERIODO", 30, "Observaciones Periodo"),
                                             Columna("TOTALALBARAN", 12, "Total Albaran"),
                                             Columna("TOTALPORVENCIMIENTOSN", 9, "Total por Recibo"),
                                             Columna("TIPOVENCIMIENTOS", 9, "Tipo Contrato"),
                                             Columna("TEXTOFACTURA", 30, "Texto Factura"),
                                             Columna("FECHAALTAPERIODO", 18, "Fecha Alta Periodo"),
                                             Columna("FECHAMODIFICACIONPERIODO", 18, "Fecha Modificacion Periodo"),
                                             Columna("USUARIOALTAPERIODO", 10, "Usuario Alta Periodo"),
                                             Columna("USUARIOMODIFICACIONPERIODO", 15, "Usuario Modificacion Periodo"),
                                             Columna("CODIGOARTICULOPRINCIPAL", 15, "Cod Articulo Principal"),
                                             Columna("NOMBREARTICULOPRINCIPAL", 35, "Nombre Articulo Principal"),
                                             Columna("CODIGOFORMAPAGO", 6, "Cod Forma Pago"),
                                             Columna("NOMBREFORMAPAGO", 30, "Nombre Forma Pago"),
                                             Columna("CODIGOCARTERA", 6, "Cod Cartera"),
                                             Columna("NOMBRECARTERA", 30, "Nombre Cartera"),
                                             Columna("CODIGOSERIE", 6, "Cod Serie"),
                                             Columna("NOMBRESERIE", 30, "Nombre Serie"),
                                             Columna("CODIGOAGENTE", 6, "Cod Agente"),
                                             Columna("NOMBREAGENTE", 30, "Nombre Agente"),
                                             Columna("LINEAPRODUCTO_CODIGO", 10, "Cód. Línea Producto"),
                                             Columna("LINEAPRODUCTO_NOMBRE", 35, "Nombre Línea Producto")});
    RejillaContratos->onCalcCellColors = [this, base = RejillaContratos->onCalcCellColors](
                                             ui::DBGrid &g, db::Field *f, int fila, bool r, ui::CellStyle &e) {
        if (base) base(g, f, fila, r, e);
        qvDBGridListaCalcCellColors(g, f, fila, r, e);
    };
    qvDBGridContratosAnios->onCalcCellColors = RejillaContratos->onCalcCellColors;
    qvDBGridContratosAnios->onColEnter = RejillaContratos->onColEnter;
    connect(qvDBGridContratosAnios, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { TituloRejillaClick(campo); }); });
    connect(qvDBGridContratosAnios, &ui::DBGrid::cornerButtonClick, this,
            [this] { ui::guard([&] { SeleccionColumnasOrdenClick(); }); });
    connect(qvDBGridContratosAnios, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guard([&] { RejillaDobleClick(); }); });
    connect(RadioGroupModoLista, &ui::DBRadioGroup::itemChosen, this,
            [this](int) { ui::guard([&] { RadioGroupModoListaClick(); }); });
    connect(BotonAyudaAnios, &QToolButton::clicked, this, [this] { ui::guard([&] { BotonAyudaAniosClick(); }); });
}

void TFormMantenimientoContratos::ConstruirFicha() {
    // The record holds more than a small container: below its size it scrolls
    // whole instead of squeezing its captions.
    auto *exterior = new QVBoxLayout(PanelFicha);
    exterior->setContentsMargins(0, 0, 0, 0);
    auto *desplazable = new QScrollArea(PanelFicha);
    desplazable->setObjectName(QStringLiteral("ScrollFicha"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    exterior->addWidget(desplazable);
    // Every part is made where it stays: a tree of widgets moved into the
    // skinned window afterwards is restyled whole, widget by widget, and that
    // held the opening of the window for long.
    auto *contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("ContenidoFicha"));
    desplazable->setWidget(contenido);
    auto *capa = new QVBoxLayout(contenido);
    capa->setContentsMargins(0, 0, 0, 0);
    Cabecera = new TCabeceraContrato(*this, contenido);
    capa->addWidget(Cabecera);
    PageControlDatos = new ui::TabPages(contenido);
    PageControlDatos->setObjectName(QStringLiteral("PageControlDatos"));
    QWidget *paginas = PilaPaginas(*PageControlDatos);
    TabSheetDatos = new TPestanaConceptos(*this, paginas);
    TabSheetForma = new TPestanaFormaCobertura(*this, paginas);
    TabSheetVencimientos = new TPestanaVencimientos(*this, paginas);
    TabSheetDirecciones = new TPestanaDireccionesEnvio(*this, paginas);
    PageControlDatos->addTab(TabSheetDatos, QStringLiteral("Datos"));
    PageControlDatos->addTab(TabSheetForma, QStringLiteral("Forma / Cobertura"));
    PageControlDatos->addTab(TabSheetVencimientos, QStringLiteral("Vencimientos"));
    PageControlDatos->addTab(TabSheetDirecciones, QStringLiteral("Direcciones de envío"));
    capa->addWidget(PageControlDatos, 1);
    connect(PageControlDatos, &ui::TabPages::pageChanged, this,
            [this](int i, bool) { ui::guard([&] { PageControlDatosChange(i); }); });
    // Only the tab shown asks for its room: a tall address card or a wide data
    // tab does not push the other tabs out of the window.
    auto tamanoPestanas = [this](int actual) {
        for (int i = 0; i < PageControlDatos->count(); ++i)
            PageControlDatos->widget(i)->setSizePolicy(i == actual ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                                       i == actual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    };
    connect(PageControlDatos, &QTabWidget::currentChanged, this, tamanoPestanas);
    tamanoPestanas(PageControlDatos->currentIndex());
    vistaFicha_ = desplazable->viewport();
    vistaFicha_->installEventFilter(this);

    TabSheetEnvios = new TPestanaEnvios(*this, PilaPaginas(*PageControl));
    PageControl->addTab(TabSheetEnvios, QStringLiteral(" Envios"));
    connect(PageControl, &ui::TabPages::pageChanged, this, [this](int i, bool) {
        ui::guard([&] {
            QWidget *pagina = PageControl->widget(i);
            if (pagina == TabSheetEnvios) {
                TabSheetEnvios->PageControlChange();
            } else if (PaginaActual == 3) {
                // Back from the address list: the navigator goes back to the tab's own records.
                if (pagina == TabSheetFicha)
                    IrAFicha();
                else
                    IrALista();
            }
        });
    });

    MenuImprimir = new QMenu(this);
    MenuImprimir->setObjectName(QStringLiteral("MenuImprimir"));
    ImprimirListado = MenuImprimir->addAction(QStringLiteral("Imprimir Listado"));
    ImprimirContrato = MenuImprimir->addAction(QStringLiteral("Imprimir Contrato"));
    ImprimirEnvios = MenuImprimir->addAction(QStringLiteral("Imprimir Envios"));
    ImprimirListado->setObjectName(QStringLiteral("ImprimirListado"));
    ImprimirContrato->setObjectName(QStringLiteral("ImprimirContrato"));
    ImprimirEnvios->setObjectName(QStringLiteral("ImprimirEnvios"));
    // "Imprimir" of the edit menu prints the contract; the navigator's button
    // offers the whole print menu.
    disconnect(AccionImprimir, &QAction::triggered, nullptr, nullptr);
    connect(AccionImprimir, &QAction::triggered, this, [this] { ui::guard([&] { ImprimirFormularioContrato(); }); });
    connect(ImprimirListado, &QAction::triggered, this, [this] { ui::guard([&] { ImprimirListadoClick(); }); });
    connect(ImprimirContrato, &QAction::triggered, this, [this] { ui::guard([&] { ImprimirFormularioContrato(); }); });
    connect(ImprimirEnvios, &QAction::triggered, this, [this] { ui::guard([&] { ImprimirConsultaClick(); }); });
    AlImprimir = [this] { wwDBNavegadorImprimirClick(); };
}

void TFormMantenimientoContratos::Configurar() {
    LabelTituloLista->setText(QStringLiteral("Contratos"));
    LabelTituloFicha->setText(QStringLiteral("Contratos"));
    RejillaLista = qvDBGridLista;
    PrimerControl = Cabecera->PrimerControl();
    AlineacionForm = 2;
    PaginaAyuda = QStringLiteral("mantenimientodecontratos.htm");
    AyudaTitulos = [this] { qvBotonAyudaFichaClick(); };
    if (!DatosComunes) return;
    TDatosComunes &d = D();
    CampoClave = QStringLiteral("IDCONTRATOSCABECERA");
    CampoMaestro = QStringLiteral("IDCONTRATOSCABECERA");
    ParametroMaestro.clear();
    DataSetMaestro = &d.tContratosCabecera;
    FuenteLista = &d.dsContratosCabeceraQuery;
    FuenteFicha = &d.dsRxContratosCabecera;
    RefrescarLista = RefrescoListaContratos;
    qvDBGridContratosAnios->setDataSource(&d.dsContratosAnios);
    d.CargarContratosCabecera();
    d.RxContratosCabecera.first();
    qvDBGridContratosAnios->CargarListaInicial();
    PageControl->setCurrentWidget(TabSheetFicha);
    PageControlDatos->setCurrentWidget(TabSheetDatos);
    Cabecera->UltimoTipoContrato.clear();
    vigiaRx_.Vigilar(&d.dsRxContratosCabecera, QStringLiteral("IDCONTRATOSCABECERA"), [this] { qvDBEditRXChange(); });
    vigiaFicha_.Vigilar(&d.dsContratosFicha, QStringLiteral("IDCONTRATOSFICHA"),
                        [this] { qvDBEditFichaChangeChange(); });
    // A new contract stored by whatever stores its list row (✔, a move, another
    // tab, the main window's question) is the clerk's: a later ✗ or a dropped
    // edit of it removes nothing.
    escuchas_ +=
        d.RxContratosCabecera.afterPost.connect([this](db::DataSet &) { Cabecera->ContratoNuevoGrabado.clear(); });
}

bool TFormMantenimientoContratos::eventFilter(QObject *o, QEvent *e) {
    if (o == vistaFicha_ && e->type() == QEvent::Resize)
        ui::guard([&] { TabSheetDatos->AcomodarGrupos(vistaFicha_->width()); });
    return TFormMantenimientoFacturacion::eventFilter(o, e);
}

// ---------------------------------------------------------------- show and close

void TFormMantenimientoContratos::FormShow() {
    TFormMantenimientoFacturacion::FormShow();
    if (!DatosComunes) return;
    TDatosComunes &d = D();
    for (db::DataSet *t :
         std::initializer_list<db::DataSet *>{&d.tContratosCabecera, &d.tContratosFicha, &d.tLineasAlbaran})
        if (!t->active()) ui::guard([&] { t->open(); });
    PageControlDatos->setActivePage(TabSheetDatos);
    PrepararBusquedas(this);
    TabSheetForma->MostrarFormaContrato();
    TabSheetDatos->NotasEnEdicion = false;
    // The rest of the start runs once the window is on screen.
    QTimer::singleShot(0, this, [this] { ui::guard([&] { WMInicializarFicha(); }); });
}

void TFormMantenimientoContratos::hideEvent(QHideEvent *e) {
    if (inicializada_ && !cerrando_) ui::guard([&] { lugar_ = LugarActual(); });
    TFormMantenimientoFacturacion::hideEvent(e);
}

namespace {

QVariant ClaveActual(const db::DataSet &d, const char *Campo) {
    if (!d.active() || d.isEmpty()) return {};
    const db::Field *f = d.findField(QLatin1String(Campo));
    return f ? f->value() : QVariant();
}

// Back on the row of that key, unless the list is being edited (its row is the one edited).
void VolverAFila(db::DataSet &d, const char *Campo, const QVariant &Clave) {
    if (Clave.isNull() || !d.active() || EnEdicionOInsercion(d) || ClaveActual(d, Campo) == Clave) return;
    d.locate(QLatin1String(Campo), Clave);
}

}  // namespace

TFormMantenimientoContratos::TLugar TFormMantenimientoContratos::LugarActual() const {
    TDatosComunes &d = D();
    TLugar l;
    l.Contrato = ClaveActual(d.RxContratosCabecera, "IDCONTRATOSCABECERA");
    l.Periodo = ClaveActual(d.tContratosFicha, "IDCONTRATOSFICHA");
    l.Linea = ClaveActual(d.tLineasAlbaran, "IDCONTRATOSLINEASALBARAN");
    l.Vencimiento = ClaveActual(d.tVencimientos, "IDCONTRATOSVENCIMIENTOS");
    l.Envio = ClaveActual(d.tEnvios, "IDENVIOS");
    l.Pestana = PageControlDatos->currentWidget();
    return l;
}

void TFormMantenimientoContratos::VolverAMostrar() {
    if (!inicializada_ || !DatosComunes) return;
    VolverAlLugar(lugar_);
}

void TFormMantenimientoContratos::VolverAlLugar(const TLugar &Lugar) {
    TDatosComunes &d = D();
    // A contract being edited is where the user left it: nothing moves under its edit.
    if (RegistroPendiente()) return;
    if (!Lugar.Contrato.isNull() && ClaveActual(d.RxContratosCabecera, "IDCONTRATOSCABECERA") != Lugar.Contrato)
        d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), Lugar.Contrato);
    if (!Lugar.Periodo.isNull() && d.qListaAnios.active() &&
        ClaveActual(d.tContratosFicha, "IDCONTRATOSFICHA") != Lugar.Periodo)
        d.qListaAnios.locate(QStringLiteral("IDCONTRATOSFICHA"), Lugar.Periodo);
    if (Lugar.Pestana) SeleccionarPestanaDatos(Lugar.Pestana);
    VolverAFila(d.tLineasAlbaran, "IDCONTRATOSLINEASALBARAN", Lugar.Linea);
    VolverAFila(d.tVencimientos, "IDCONTRATOSVENCIMIENTOS", Lugar.Vencimiento);
    VolverAFila(d.tEnvios, "IDENVIOS", Lugar.Envio);
}
void TFormMantenimientoContratos::WMInicializarFicha() {
    if (!isVisible() || !DatosComunes) return;
    inicializada_ = true;
    RefrescarCabecera();
    RefrescarPestanaDatos();
    TabSheetDatos->MostrarFacturacionOculta();
    TabSheetForma->ConfigurarFormaContrato();
    db::DataSet &c = D().tContratosCabecera;
    if (c.active() && !c.isEmpty())
        Cabecera->UltimoTipoContrato = c.fieldByName(QStringLiteral("CODIGOTIPOCONTRATO")).asString();
    // The period shown at the start is shown as any other.
    Cabecera->MostrarPeriodoCancelado();
    TabSheetForma->MostrarFormaContrato();
}

void TFormMantenimientoContratos::FormCloseContratos() {
    if (cerrando_) return;
    cerrando_ = true;
    FormClose();
    inicializada_ = false;
    if (DatosComunes) {
        TDatosComunes &d = D();
        // What is still pending as the window goes (its closing has asked already)
        // is stored as its "Grabar" stores it; an edit over another user's change
        // is never written unasked, and what cannot be stored goes once told.
        ui::guard([&] {
            if (!CambiadoPorOtroUsuario()) GrabarRegistro(true);
            if (RegistroPendiente()) DescartarRegistro();
        });
        for (db::DataSet *t : std::initializer_list<db::DataSet *>{&d.tContratosCabecera, &d.tContratosFicha,
                                                                   &d.tEnvios, &d.tLineasAlbaran, &d.tVencimientos})
            GrabarYCerrar(*t);
        for (db::DataSet *q : std::initializer_list<db::DataSet *>{&d.qListaVencimientos, &d.qListaEnvios})
            ui::guard([&] {
                if (q->active()) q->close();
            });
    }
    cerrando_ = false;
}

// ---------------------------------------------------------------- refreshing

void TFormMantenimientoContratos::RefrescarCabecera() {
    TDatosComunes &d = D();
    if (d.CargandoContratosSN) return;
    if (d.RxContratosCabecera.state() == db::State::Insert) {
        ui::guard([&] { Cabecera->EnfocarTipo(); });
        return;
    }
    db::DataSet &c = d.tContratosCabecera;
    // The list has moved to another contract: an edit left on the header is
    // stored now, or told and dropped, since the header follows the list.
    if (c.state() == db::State::Edit) TDatosComunes::GrabarOCancelar(c);
    c.close();
    c.open();
}

void TFormMantenimientoContratos::RefrescarPestanaDatos() {
    TDatosComunes &d = D();
    try {
        QWidget *pagina = PageControlDatos->currentWidget();
        if (pagina == TabSheetVencimientos) {
            d.tVencimientos.close();
            d.tVencimientos.open();
        } else if (pagina == TabSheetDirecciones) {
            d.tEnvios.close();
            d.tEnvios.open();
        } else if (pagina == TabSheetDatos) {
            d.tLineasAlbaran.close();
            d.tLineasAlbaran.open();
            TabSheetDatos->MostrarFacturacionOculta();
            TabSheetVencimientos->ComprobarTotalesVencimientos(false, false);
        }
    } catch (...) {
        // Only a refresh of what the tab shows: a list that cannot be read again stays closed, and the next
        // change of tab opens it.
    }
}

void TFormMantenimientoContratos::SeleccionarPestanaDatos(QWidget *Pestana) {
    if (PageControlDatos->currentWidget() != Pestana) PageControlDatos->setActivePage(Pestana);
}

void TFormMantenimientoContratos::qvDBEditRXChange() {
    if (!inicializada_) return;
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    if (c.active() && !c.isEmpty())
        Cabecera->UltimoTipoContrato = c.fieldByName(QStringLiteral("CODIGOTIPOCONTRATO")).asString();
    RefrescarCabecera();
    TabSheetForma->ConfigurarFormaContrato();
}

void TFormMantenimientoContratos::qvDBEditFichaChangeChange() {
    if (!inicializada_) return;
    db::DataSet &f = D().tContratosFicha;
    if (!f.active() || f.isEmpty()) {
        // No period on screen (a new contract): the figures of the one shown before go.
        TabSheetDatos->MostrarFacturacionOculta();
        TabSheetDatos->CalcularImportesFacturacionOculta();
        TabSheetVencimientos->ComprobarTotalesVencimientos(false, false);
        return;
    }
    const bool consultando = f.state() == db::State::Browse;
    if (consultando) RefrescarPestanaDatos();
    TabSheetVencimientos->ComprobarTotalesVencimientos(consultando, false);
    Cabecera->MostrarPeriodoCancelado();
    TabSheetForma->MostrarFormaContrato();
}

void TFormMantenimientoContratos::PageControlDatosChange(int Indice) {
    TDatosComunes &d = D();
    QWidget *pagina = PageControlDatos->widget(Indice);
    db::DataSet *t = pagina == TabSheetDatos          ? static_cast<db::DataSet *>(&d.tLineasAlbaran)
                     : pagina == TabSheetVencimientos ? static_cast<db::DataSet *>(&d.tVencimientos)
                     : pagina == TabSheetDirecciones  ? static_cast<db::DataSet *>(&d.tEnvios)
                                                      : nullptr;
    if (!t || !d.tContratosFicha.active()) return;
    try {
        const QVariant periodo = d.tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
        const bool delPeriodo =
            t->active() && t->fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value() == periodo && !t->isEmpty();
        if (!delPeriodo) {
            if (t->active() && EnEdicionOInsercion(*t)) return;
            t->close();
            t->open();
        }
        // Another contract may have come in while another tab showed: the lines
        // show with its billing mode (the side list of the hidden mode, the mark
        // column), not with the mode of the contract the tab showed before.
        if (pagina == TabSheetDatos && !EnEdicionOInsercion(*t)) TabSheetDatos->MostrarFacturacionOculta();
    } catch (...) {
        // Only a refresh of what the tab shows; a list in edit is left alone above.
    }
}

// ---------------------------------------------------------------- the function keys

void TFormMantenimientoContratos::CambioControl(QObject *Sender) {
    for (TqvBoton *t : {T1, T2, T3, T4, T5}) t->Clear();
    if (auto *l = qobject_cast<TqvDBEditLookup *>(Sender)) {
        T1->SetParametros(QStringLiteral("F2 Búsqueda por Código"), true, QStringLiteral("{F2}"), l);
        const bool porNombre = Cabecera->BuscaPorNombre(l) || TabSheetDatos->BuscaPorNombre(l);
        if (!Cabecera->EsTipo(l) && !porNombre) {
            T1->Clear();
            return;
        }
        if (porNombre) T2->SetParametros(QStringLiteral("F4 Búsqueda por Nombre"), true, QStringLiteral("{F4}"), l);
        return;
    }
    if (TabSheetDatos->BorraLineaConF8(Sender) || TabSheetVencimientos->BorraLineaConF8(Sender))
        T1->SetParametros(QStringLiteral("F8 Borrar Linea"), true, QStringLiteral("{F8}"),
                          static_cast<QWidget *>(Sender));
}

// ---------------------------------------------------------------- list modes

void TFormMantenimientoContratos::RadioGroupModoListaClick() {
    TDatosComunes &d = D();
    TqvDBGrid *antes = qvDBGridLista;
    TqvDBGrid *nueva = nullptr;
    if (RadioGroupModoLista->itemIndex() == 1) {
        nueva = qvDBGridContratosAnios;
        // The list is reopened once, by the switch to the list below (its hook
        // or the user's default filter), with the busy bar: not twice.
        d.qContratosAnios.close();
        RefrescarLista = RefrescoListaContratosAnios;
    } else {
        nueva = RejillaContratos;
        RefrescarLista = RefrescoListaContratos;
    }
    antes->setEnabled(false);
    nueva->setEnabled(true);
    pilaListas_->setCurrentWidget(nueva);
    qvDBGridLista = nueva;
    RejillaLista = nueva;
    FuenteLista = nueva->dataSource();
    IdFiltroActivo = 0;
    qvDBLookupComboFiltro->setCurrentIndex(-1);
    IrALista();
}

void TFormMantenimientoContratos::qvDBGridListaCalcCellColors(ui::DBGrid &Rejilla, db::Field *Campo, int Fila, bool,
                                                              ui::CellStyle &Estilo) {
    db::DataSet *d = Rejilla.dataSet();
    if (!DatosComunes || d != &D().qContratosAnios || !Campo || Fila == Rejilla.currentRow()) return;
    if (Campo->fieldName().compare(QLatin1String("CODIGOTIPOCONTRATO"), Qt::CaseInsensitive) != 0) return;
    const db::Field *id = d->findField(QStringLiteral("IDCONTRATOSCABECERA"));
    const db::Field *firma = d->findField(QStringLiteral("FECHAFIRMA"));
    const db::Field *anio = d->findField(QStringLiteral("ANIO"));
    if (!id || id->isNull() || !firma || firma->isNull() || !anio) return;
    if (anio->asInteger() == firma->asDate().year()) Estilo.background = QColor(248, 194, 135);
}

void TFormMantenimientoContratos::RejillaDobleClick() {
    TFormMantenimientoFacturacion::RejillaDobleClick();
    TDatosComunes &d = D();
    if (DataSetLista() != &d.qContratosAnios || !d.qContratosAnios.active() || d.qContratosAnios.isEmpty()) return;
    const QVariant periodo = d.qContratosAnios.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    d.CambiandoPeriodoSN = true;
    try {
        d.qListaAnios.locate(QStringLiteral("IDCONTRATOSFICHA"), periodo);
    } catch (...) {
        // A period that cannot be found leaves the one shown.
    }
    d.CambiandoPeriodoSN = false;
    d.tContratosFicha.close();
    d.tContratosFicha.open();
}

void TFormMantenimientoContratos::ContarLista() {
    db::DataSet *l = DataSetLista();
    // The server counts a large list for long: in the background, with the busy bar.
    if (l && l->active()) ConEspera([&] { StaticTextLista->setText(QString::number(NumeroRegistros(*l))); });
}

void TFormMantenimientoContratos::BotonInicialClick() {
    TFormMantenimientoFacturacion::BotonInicialClick();
    ContarLista();
}

void TFormMantenimientoContratos::BotonBuscarClick() {
    TFormMantenimientoFacturacion::BotonBuscarClick();
    ContarLista();
}

void TFormMantenimientoContratos::BotonAyudaAniosClick() {
    MostrarDialogo(QStringLiteral("Ayuda"),
                   QStringLiteral("En este modo se muestran todos los Periodos.Para que se pinte el 1º Periodo su Año "
                                  "debe de coincidir con el de la fecha de firma del contrato, si lo desea cambie esta "
                                  "para que coincida. Ordenado por Tipo, Codigo y Periodo"),
                   4, 1);
}

// ---------------------------------------------------------------- deleting a contract

QString TextoEliminarContrato(int Facturados) {
    // A contract with billed due dates is asked about with them in view: its
    // notes stay in the host whatever becomes of the contract.
    const QString facturados = Facturados <= 0
                                   ? QString()
                                   : QStringLiteral(
                                         "Atención: el contrato tiene %1 vencimiento(s) facturado(s); sus albaranes no "
                                         "se borran.\n\n")
                                         .arg(Facturados);
    return QStringLiteral("\n¿Desea Eliminar el contrato?\n\n") + facturados +
           QStringLiteral(
               "Nota: Se marcará el contrato como borrado.\n"
               "Para borrarlo definitivamente vaya en Utilidades a Borrar Contratos");
}

void TFormMantenimientoContratos::EliminarRegistro() {
    TDatosComunes &d = D();
    if (!d.RxContratosCabecera.active() || d.RxContratosCabecera.isEmpty()) return;
    if (!MostrarDialogo(QStringLiteral("  Aviso"),
                        TextoEliminarContrato(d.VencimientosFacturadosContrato(
                            d.RxContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value())),
                        3, 2))
        return;
    // A new contract stored at its customer step and not confirmed yet goes
    // whole, as its ✗ offers: the list's delete would only drop the row being
    // added and leave the stored header without a word.
    if (!Cabecera->ContratoNuevoGrabado.isNull()) {
        DescartarRegistro();
        QuitarContratoNuevoGrabado();
        d.CargarContratosCabecera();
        return;
    }
    try {
        // The list's delete marks the contract through the header (and says
        // so when the mark fails); a second write of the mark here would find
        // the row changed under the header's edit.
        d.RxContratosCabecera.remove();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("No se puede borrar el registro"),
                          QStringLiteral("Error al borrar el registro, probablemente tenga documentos enlazados borre "
                                         "primero estos. Error:") +
                              qv::TextoError(std::current_exception()));
    }
}

// ---------------------------------------------------------------- printing and help

void TFormMantenimientoContratos::wwDBNavegadorImprimirClick() { MenuImprimir->popup(QCursor::pos()); }

void TFormMantenimientoContratos::ImprimirListadoClick() {
    TDatosComunes &d = D();
    // The listing of what the list shows: the contracts, or every period.
    const bool periodos = RadioGroupModoLista->itemIndex() == 1;
    if (periodos) {
        if (!d.qContratosAnios.active()) d.ReabrirListaContratosAnios();
    } else if (!d.qContratosCabecera.active()) {
        d.ReabrirListaContratos();
    }
    if (!d.tContratosCabecera.active()) d.ReabrirContratos();
    if (periodos && !d.tContratosFicha.active()) d.tContratosFicha.open();
    ::ImprimirListadoTipo(periodos ? 6010 : 6000, 0, this);
}

void TFormMantenimientoContratos::ImprimirConsultaClick() {
    if (!D().qListaEnvios.active()) {
        MostrarDialogo(QStringLiteral("Acción Cancelada"),
                       QStringLiteral("Para poder imprimir la lista de clientes de envio primero debe decrearla en la "
                                      "pestaña Envios."),
                       4, 1);
        return;
    }
    ::ImprimirListadoTipo(6020, 0, this);
}

void TFormMantenimientoContratos::ImprimirFormularioContrato() { ::ImprimirFormularioContrato(this); }

void TFormMantenimientoContratos::GrabarRegistro(bool Grabar) {
    // As the navigator's "Grabar": the list row stores the rows being edited in the
    // period's lists, then the header with its period.
    TFormMantenimientoFacturacion::GrabarRegistro(Grabar);
    // A list row still pending has said why already.
    if (!Grabar || !DatosComunes || TFormMantenimientoFacturacion::RegistroPendiente()) return;
    // What the list row no longer holds is stored the same way, or told and kept.
    try {
        D().GrabarContrato();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    }
}

namespace {

// The datasets of the contract that its window edits, the period's lists first.
std::array<db::DataSet *, 5> PartesContrato(TDatosComunes &d) {
    return {&d.tVencimientos, &d.tLineasAlbaran, &d.tEnvios, &d.tContratosFicha, &d.tContratosCabecera};
}

}  // namespace

bool TFormMantenimientoContratos::RegistroPendiente() const {
    if (TFormMantenimientoFacturacion::RegistroPendiente()) return true;
    if (!DatosComunes) return false;
    for (db::DataSet *t : PartesContrato(D()))
        if (EnEdicionOInsercion(*t)) return true;
    return false;
}

void TFormMantenimientoContratos::DescartarRegistro() {
    if (!DatosComunes) {
        TFormMantenimientoFacturacion::DescartarRegistro();
        return;
    }
    const std::array<db::DataSet *, 5> partes = PartesContrato(D());
    // The period's lists first; the list row's cancel then drops the header and the period with it.
    for (int i = 0; i < 3; ++i)
        if (EnEdicionOInsercion(*partes[i])) partes[i]->cancel();
    TFormMantenimientoFacturacion::DescartarRegistro();
    for (db::DataSet *t : partes)
        if (EnEdicionOInsercion(*t)) t->cancel();
    // Dropping a new contract drops what this window stored of it before its "Grabar".
    QuitarContratoNuevoGrabado();
}

void TFormMantenimientoContratos::AntesDeNavegar(ui::DBNavigator::Button Boton, bool &Hecho) {
    if (!DatosComunes || Boton != ui::DBNavigator::Post) return;
    TDatosComunes &d = D();
    if (d.RxContratosCabecera.state() == db::State::Insert && d.tContratosCabecera.state() == db::State::Insert)
        Hecho = !Cabecera->GrabarCabeceraNueva(TCabeceraContrato::AvisoCabecera::AlGrabar);
}

void TFormMantenimientoContratos::DespuesDeNavegar(ui::DBNavigator::Button Boton) {
    if (!DatosComunes || Cabecera->ContratoNuevoGrabado.isNull()) return;
    if (Boton == ui::DBNavigator::Cancel && !EnEdicionOInsercion(D().RxContratosCabecera)) OfrecerBorrarContratoNuevo();
}

namespace {

QString Cuantos(int n, const char *uno, const char *varios) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? uno : varios));
}

}  // namespace

void TFormMantenimientoContratos::OfrecerBorrarContratoNuevo() {
    TDatosComunes &d = D();
    const QVariant id = Cabecera->ContratoNuevoGrabado;
    Cabecera->ContratoNuevoGrabado.clear();
    const TDatosComunes::TPartesContrato p = d.PartesGrabadasContrato(id);
    QStringList partes{QStringLiteral("la cabecera")};
    if (p.Periodos) partes << Cuantos(p.Periodos, "periodo", "periodos");
    if (p.Direcciones) partes << Cuantos(p.Direcciones, "dirección de envío", "direcciones de envío");
    if (p.Vencimientos) partes << Cuantos(p.Vencimientos, "vencimiento", "vencimientos");
    if (p.Lineas) partes << Cuantos(p.Lineas, "concepto", "conceptos");
    const QString texto =
        QStringLiteral(
            "El contrato nuevo «%1» se grabó al elegir el cliente y sigue en la base de datos: %2%3.\n\n"
            "¿Desea borrarlo?")
            .arg(p.Contrato, partes.join(QStringLiteral(", ")),
                 p.Lineas ? QString() : QStringLiteral(", sin conceptos"));
    if (ConfirmarProcesoBotones(QStringLiteral("Contrato sin grabar"), texto, QStringLiteral("Borrarlo"),
                                QStringLiteral("Conservarlo"), 2)) {
        try {
            d.BorrarContratoNoConfirmado(id);
        } catch (...) {
            MostrarErrorAviso(QStringLiteral("No se puede borrar el contrato"),
                              QStringLiteral("El contrato sigue en la base de datos. Error: ") +
                                  qv::TextoError(std::current_exception()));
        }
        return;
    }
    // Kept: the list of contracts has it, and the window shows it.
    d.CargarContratosCabecera();
    d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id);
}

void TFormMantenimientoContratos::QuitarContratoNuevoGrabado() {
    const QVariant id = Cabecera->ContratoNuevoGrabado;
    Cabecera->ContratoNuevoGrabado.clear();
    if (id.isNull()) return;
    try {
        D().BorrarContratoNoConfirmado(id);
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("No se puede borrar el contrato"),
                          QStringLiteral("El contrato nuevo sigue en la base de datos. Error: ") +
                              qv::TextoError(std::current_exception()));
    }
}

bool TFormMantenimientoContratos::CambiadoPorOtroUsuario() const {
    return TFormMantenimientoFacturacion::CambiadoPorOtroUsuario() ||
           (DatosComunes && D().ContratoCambiadoPorOtroUsuario());
}

bool TFormMantenimientoContratos::CambiosPorConfirmar() {
    // A new contract whose header is stored already holds what was typed, though
    // nothing changed since.
    return DatosComunes &&
           (D().CambiosContratoSinGrabar() || CambiadoPorOtroUsuario() ||
            (D().RxContratosCabecera.state() == db::State::Insert && !Cabecera->ContratoNuevoGrabado.isNull()));
}

void TFormMantenimientoContratos::qvBotonAyudaFichaClick() {
    AbrirManualPDF(QStringLiteral("MantenimientoContratos"), QLatin1String(RutaManualTarvo));
}

void TFormMantenimientoContratos::AyudaFicha() { qvBotonAyudaFichaClick(); }

void RegistrarMantenimientoContratos() {
    RegistroVentanas::instancia().Registrar(clases::MantenimientoContratos, [](QWidget *padre) -> QWidget * {
        return new TFormMantenimientoContratos(padre);
    });
}
