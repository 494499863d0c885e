/*
 * Builds the contract header panel, binds it to the shared data sets of DatosComunes and carries
 * out the user's actions on type, customer, product line, contract search and periods. Choosing a
 * type during an insertion keeps its defaults in DefectosTipo; choosing the customer then stores
 * the header, and only after that does the first period receive the type's defaults and the
 * customer's payment data. The handlers read the chosen lookup row through ValorBusqueda and check
 * the data set's state before they write. The period list is a child of the window, not of this
 * panel, so it is placed and unbound separately.
 */
#include "modulo/contratos/ContratosCabecera.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/contratos/MostrarDatosContrato.h"
#include "modulo/contratos/MostrarExtractoVencimientos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvServicios.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Gives the last day of a first period that begins on Inicio. The day before Inicio is passed as
// if an earlier period had ended then: for 01/01/2026 the call gets the year 2026 and the date
// 31/12/2025. Inicio must be a valid date, which PrimerPeriodoDesdeTipo checks before calling.
QDate FinPrimerPeriodo(int TipoVencimientos, const QDate &Inicio) {
    // The same lengths that every later period takes.
    return CalcularPeriodoSiguiente(TipoVencimientos, Inicio.year(), Inicio.addDays(-1)).FechaFin;
}

namespace {

// Dereferences DatosComunes, so it must be set before this is called; EnlazarDatos tests it first
// for that reason.
TDatosComunes &D() { return *DatosComunes; }

// Undoes the conversion to int made when the type's defaults were kept: an empty id became 0 there
// and becomes null again here, while 7 stays 7.
QVariant IdONulo(int Id) { return Id == 0 ? QVariant() : QVariant(Id); }

void Poner(db::DataSet &d, const char *campo, const QVariant &valor) {
    // A field that the data set lacks is skipped without a message, so a misspelt name here shows
    // only as a value that never arrives.
    if (db::Field *f = d.findField(QLatin1String(campo))) f->setValue(valor);
}

// ---------------------------------------------------------------- the lookups' queries

TqvDBEditLookup *BusquedaTiposContrato(QWidget *Padre) {
    // The column names and aliases are the keys that qvDBEditLookupTipoContratoConfirmarCambios
    // reads from the chosen row, so a rename has to be made in both places. The LEFT JOINs keep
    // types that have no series, article or warehouse in the list.
    return CrearBusqueda(
        Padre, QStringLiteral("qvDBEditLookupTipoContrato"),
        {QStringLiteral("SELECT T.CODIGO,"),
         QStringLiteral(
             "T.NOMBRE, T.IDCONTRATOSTIPOS, T.IDSERIEALBARAN, S.CODIGO AS CODIGOSERIE, S.NOMBRE AS NOMBRESERIE, "
             "T.IDALMACENFICHA, AL.CODIGO AS CODIGOALMACEN, AL.NOMBRE AS NOMBREALMACEN, "
             "T.IDARTICULOPRINCIPAL, A.CODIGO AS CODIGOARTICULODEFECTO, A.NOMBRE AS NOMBREARTICULOPRINCIPAL, "
             "T.TEXTOFACTURA, T.REFERENCIAALBARAN, T.TIPOVENCIMIENTOS, T.TOTALPORVENCIMIENTOSN, "
             "T.DETALLARALBARANSN, T.AVISAR_PORCEN_CONSUMIDO, T.INTEGRAL_SN, T.PORHORAS_SN, T.PORCASOS_SN, "
             "T.PORCOBERTURA_SN, T.MIXTO_SN, T.PORHORAS_VALORES, T.PORCASOS_VALORES, "
             "T.PORCOBERTURA_VALORES_HO, T.PORCOBERTURA_VALORES_DE, T.PORCOBERTURA_VALORES_DI, "
             "T.PORCOBERTURA_VALORES_MA, T.MIXTO_VALORES_HORAS, T.MIXTO_VALORES_CASOS, "
             "T.SOLOVALORESPERMITIDOS_SN"),
         QStringLiteral("FROM CONTRATOSTIPOS T"),
         QStringLiteral("LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = T.IDSERIEALBARAN"),
         QStringLiteral("LEFT JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL"),
         QStringLiteral("LEFT JOIN ALMACENES AL ON AL.IDALMACENES = T.IDALMACENFICHA"),
         QStringLiteral("ORDER BY T.CODIGO")},
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")},
        QStringLiteral("Seleccionar Tipo Contrato"), {Filtrar_por_Empresa});
}

TqvDBEditLookup *BusquedaClientes(QWidget *Padre) {
    // The payment method, portfolio and agent columns are aliased to the period's own field names,
    // so that PeriodoDesdeCliente can copy them with one name for source and destination. The LEFT
    // JOINs keep customers that lack any of the three.
    return CrearBusqueda(
        Padre, QStringLiteral("qvDBEditLookupCliente"),
        {QStringLiteral("SELECT CL.CODIGO,"),
         QStringLiteral(
             "CL.NOMBRE, CL.NIF, CL.RAZONSOCIAL, CL.TELEFONO1, CL.DIRECCION, CL.IDCLIENTES, CL.LOCALIDAD, "
             "CL.PROVINCIA, CL.CODIGOPOSTAL, CL.REGIMENIVA, CL.FORMAPAGO AS IDFORMAPAGO, FP.CODIGO AS CODIGOFORMAPAGO, "
             "FP.NOMBRE AS NOMBREFORMAPAGO, CL.CARTERA AS IDCARTERA, CA.CODIGO AS CODIGOCARTERA, "
             "CA.NOMBRE AS NOMBRECARTERA, CL.AGENTEVENTA AS IDAGENTESVENTA, AG.CODIGO AS CODIGOAGENTESVENTA, "
             "AG.NOMBRE AS NOMBREAGENTESVENTA"),
         QStringLiteral("FROM CLIENTES CL"),
         QStringLiteral("LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = CL.FORMAPAGO"),
         QStringLiteral("LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = CL.CARTERA"),
         QStringLiteral("LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = CL.AGENTEVENTA"),
         QStringLiteral("ORDER BY CL.CODIGO")},
        {QStringLiteral("CODIGO@8@Código"), QStringLiteral("NOMBRE@35@Nombre"), QStringLiteral("NIF@12@N.I.F."),
         QStringLiteral("RAZONSOCIAL@35@Razón Social"), QStringLiteral("TELEFONO1@12@Teléfono"),
         QStringLiteral("DIRECCION@40@Dirección")},
        QStringLiteral("Seleccionar Cliente"), {}, true);
}

TqvDBEditLookup *BusquedaLineasProducto(QWidget *Padre) {
    // The id is selected but not among the displayed columns:
    // qvDBEditLookupLineaProductoConfirmarCambios needs it to tell whether a row was chosen and to
    // store the link.
    return CrearBusqueda(Padre, QStringLiteral("qvDBEditLookupLineaProducto"),
                         {QStringLiteral("SELECT LP.CODIGO,"), QStringLiteral("LP.NOMBRE, LP.IDCONTRATOSLINEAPRODUCTO"),
                          QStringLiteral("FROM CONTRATOSLINEAPRODUCTO LP"), QStringLiteral("ORDER BY LP.CODIGO")},
                         {QStringLiteral("CODIGO@10@Código"), QStringLiteral("NOMBRE@35@Nombre")},
                         QStringLiteral("Seleccionar Línea de Producto"), {Filtrar_por_Empresa});
}

TqvDBEditLookup *BusquedaContratos(QWidget *Padre) {
    // The company is a column of the contract's type, hence the join with CONTRATOSTIPOS.
    // BotonBuscarContratoClick must fill :EMPRESA before the search opens. Contracts marked in
    // BORRADO are left out.
    return CrearBusqueda(
        Padre, QStringLiteral("qvDBEditLookupBuscarContrato"),
        {QStringLiteral("SELECT CL.CODIGO,"),
         QStringLiteral("CL.NOMBRE, CL.NIF, C.CODIGO AS CODIGOCONTRATO, C.NOMBRE AS NOMBRECONTRATO, CL.RAZONSOCIAL, "
                        "CL.TELEFONO1, CL.DIRECCION, C.IDCONTRATOSCABECERA"),
         QStringLiteral("FROM CONTRATOSCABECERA C"),
         QStringLiteral("INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE"),
         QStringLiteral("INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS"),
         QStringLiteral("WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0"), QStringLiteral("ORDER BY CL.CODIGO")},
        {QStringLiteral("CODIGO@8@Código"), QStringLiteral("NOMBRE@30@Nombre Cliente"), QStringLiteral("NIF@12@N.I.F."),
         QStringLiteral("CODIGOCONTRATO@10@Código Contrato"), QStringLiteral("NOMBRECONTRATO@30@Nombre Contrato"),
         QStringLiteral("RAZONSOCIAL@30@Razón Social"), QStringLiteral("TELEFONO1@12@Teléfono"),
         QStringLiteral("DIRECCION@30@Dirección")},
        QStringLiteral("Seleccionar Contrato"), {}, true);
}

// ---------------------------------------------------------------- captions

// The caption of a control in the grid, known to the control so that it follows it.
QLabel *EtiquetaDe(QGridLayout *g, QWidget *control, const char *texto, int fila, int col) {
    // The captions are UTF-8 literals with accents ("Código:", "Línea Producto:"), which a Latin-1
    // conversion would garble. A control of neither class below still gets its caption, but is not
    // told of it.
    QLabel *l = Etiqueta(g, QString::fromUtf8(texto), fila, col, control);
    if (auto *e = qobject_cast<TqvDBEdit *>(control)) e->SetEtiqueta1(l);
    if (auto *e = qobject_cast<TqvDBEditLookup *>(control)) e->SetEtiqueta1(l);
    return l;
}

// A caption in a row laid out on its own, right-aligned against its value.
QLabel *EtiquetaFila(QWidget *padre, QHBoxLayout *fila, const QString &texto) {
    auto *l = new QLabel(texto, padre);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fila->addWidget(l);
    return l;
}

}  // namespace

TCabeceraContrato::TCabeceraContrato(TFormMantenimientoContratos &Ventana, QWidget *Padre)
    : QWidget(Padre), v_(Ventana) {
    // The steps below depend on their order: the rows, the period list and the hidden search
    // create the controls, EnlazarDatos binds them, and the two Conectar methods attach handlers
    // to them. Moving a binding or a connection up would use a control that does not exist yet.
    setObjectName(QStringLiteral("PanelCabecera"));
    QGridLayout *g = CrearRejilla();
    ConstruirFilaContrato(g);
    ConstruirFilaCliente(g);
    ConstruirFilaFechas(g);
    ConstruirFilaPeriodo(g);
    ConstruirListaAnios();
    ConstruirBuscarContrato();
    EnlazarDatos();
    ConectarBusquedas();
    ConectarBotones();
    // Both stay hidden until MostrarPeriodoCancelado has asked the data whether there is a
    // cancelled period to show.
    LabelCanceladoPeriodo->hide();
    DBTextPeriodoCancelado->hide();
}

// ---------------------------------------------------------------- layout

QGridLayout *TCabeceraContrato::CrearRejilla() {
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    raiz->addLayout(g, 1);
    return g;
}

// Row 0: type, code, name.
void TCabeceraContrato::ConstruirFilaContrato(QGridLayout *g) {
    qvDBEditLookupTipoContrato = BusquedaTiposContrato(this);
    qvDBEditLookupTipoContrato->setMaximumWidth(110);
    EtiquetaDe(g, qvDBEditLookupTipoContrato, "Tipo:", 0, 0);
    g->addWidget(qvDBEditLookupTipoContrato, 0, 1);
    DBTextTipoContrato = new TDBText(this);
    DBTextTipoContrato->setObjectName(QStringLiteral("DBTextTipoContrato"));
    g->addWidget(DBTextTipoContrato, 0, 2);
    qvDBEditCodigo = new TqvDBEdit(this);
    qvDBEditCodigo->setObjectName(QStringLiteral("qvDBEditCodigo"));
    // Room for a whole code of the contract list's width.
    qvDBEditCodigo->setMinimumWidth(qvDBEditCodigo->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    // The maximum must not fall below the minimum set above. If ten digits take 90 pixels the
    // minimum is 102 and the maximum 130; with a larger font, at 140 pixels, both become 152.
    qvDBEditCodigo->setMaximumWidth(std::max(130, qvDBEditCodigo->minimumWidth()));
    EtiquetaDe(g, qvDBEditCodigo, "Código:", 0, 3);
    g->addWidget(qvDBEditCodigo, 0, 4);
    qvDBEditNombreContrato = new TqvDBEdit(this);
    qvDBEditNombreContrato->setObjectName(QStringLiteral("qvDBEditNombreContrato"));
    // A contract's name reads whole at the start size, not as its first letters.
    qvDBEditNombreContrato->setMinimumWidth(qvDBEditNombreContrato->fontMetrics().averageCharWidth() * 20);
    EtiquetaDe(g, qvDBEditNombreContrato, "Nombre:", 0, 5);
    g->addWidget(qvDBEditNombreContrato, 0, 6, 1, 3);
    BotonBuscarContrato = new TqvBoton(this);
    BotonBuscarContrato->setObjectName(QStringLiteral("BotonBuscarContrato"));
    BotonBuscarContrato->SetCaption(QStringLiteral("Buscar"));
    BotonBuscarContrato->setToolTip(QStringLiteral("Buscar contrato"));
    // The width follows the font, with 24 pixels added for the margins around the text.
    BotonBuscarContrato->setFixedWidth(BotonBuscarContrato->fontMetrics().horizontalAdvance(QStringLiteral("Buscar")) +
                                       24);
    g->addWidget(BotonBuscarContrato, 0, 9);
}

// Row 1: customer and product line.
void TCabeceraContrato::ConstruirFilaCliente(QGridLayout *g) {
    qvDBEditLookupCliente = BusquedaClientes(this);
    // A contract cannot be stored without its customer: a code that names none is
    // told on leaving the field, not at the save.
    qvDBEditLookupCliente->AvisoNoExiste = QStringLiteral("No existe ningún cliente con el código «%1».");
    qvDBEditLookupCliente->setMaximumWidth(110);
    EtiquetaDe(g, qvDBEditLookupCliente, "Cliente:", 1, 0);
    g->addWidget(qvDBEditLookupCliente, 1, 1);
    DBTextClienteNombre = new TDBText(this);
    DBTextClienteNombre->setObjectName(QStringLiteral("DBTextClienteNombre"));
    g->addWidget(DBTextClienteNombre, 1, 2, 1, 3);
    qvDBEditLookupLineaProducto = BusquedaLineasProducto(this);
    qvDBEditLookupLineaProducto->setMaximumWidth(110);
    EtiquetaDe(g, qvDBEditLookupLineaProducto, "Línea Producto:", 1, 5);
    g->addWidget(qvDBEditLookupLineaProducto, 1, 6);
    DBTextLineaProducto = new TDBText(this);
    DBTextLineaProducto->setObjectName(QStringLiteral("DBTextLineaProducto"));
    g->addWidget(DBTextLineaProducto, 1, 7, 1, 3);
}

// Row 2: signature and cancellation, a row of its own so that its captions
// do not widen the columns of the rows above.
void TCabeceraContrato::ConstruirFilaFechas(QGridLayout *g) {
    auto *fechas = new QHBoxLayout;
    fechas->setSpacing(6);
    DBText3 = new TDBText(this);
    DBText3->setObjectName(QStringLiteral("DBText3"));
    EtiquetaFila(this, fechas, QStringLiteral("Fecha Firma:"));
    fechas->addWidget(DBText3);
    DBTextCancelado = new TDBText(this);
    DBTextCancelado->setObjectName(QStringLiteral("DBTextCancelado"));
    DBTextCancelado->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));
    // The hand tells the user that the mark can be pressed: ConectarBotones makes it open the same
    // dialog as "Ver Datos".
    DBTextCancelado->setCursor(Qt::PointingHandCursor);
    fechas->addWidget(DBTextCancelado, 1);
    DBText4 = new TDBText(this);
    DBText4->setObjectName(QStringLiteral("DBText4"));
    EtiquetaFila(this, fechas, QStringLiteral("Fecha Cancelación:"));
    fechas->addWidget(DBText4, 1);
    LabelCanceladoPeriodo = EtiquetaFila(this, fechas, QStringLiteral("Cancelado en Periodo: "));
    LabelCanceladoPeriodo->setObjectName(QStringLiteral("LabelCanceladoPeriodo"));
    DBTextPeriodoCancelado = new TDBText(this);
    DBTextPeriodoCancelado->setObjectName(QStringLiteral("DBTextPeriodoCancelado"));
    fechas->addWidget(DBTextPeriodoCancelado, 1);
    // Spans the ten columns of the grid, 0 to 9, as one cell, so the widths inside this row are
    // settled by its own layout.
    g->addLayout(fechas, 2, 0, 1, 10);
    // Spare width goes to the columns that hold names. Column 2 gets a quarter of it, and columns
    // 6 to 8, which the contract's name spans, get the other three quarters; the codes and
    // captions do not grow.
    g->setColumnStretch(2, 2);
    g->setColumnStretch(6, 2);
    g->setColumnStretch(7, 2);
    g->setColumnStretch(8, 2);
}

// Row 3: the period with its actions, and the data dialogs. A row of their
// own keeps the record within the width of the start size.
void TCabeceraContrato::ConstruirFilaPeriodo(QGridLayout *g) {
    auto *periodo = new QWidget(this);
    periodo->setObjectName(QStringLiteral("PanelPeriodo"));
    auto *gp = new QHBoxLayout(periodo);
    gp->setContentsMargins(0, 0, 0, 0);
    gp->setSpacing(4);
    auto *etPeriodo = new QLabel(QStringLiteral("Periodo:"), periodo);
    gp->addWidget(etPeriodo);
    ANIO = new TqvDBEdit(periodo);
    ANIO->setObjectName(QStringLiteral("ANIO"));
    // The period is not typed over: ANIOKeyDown changes it by one with the keyboard, through the
    // filter installed below.
    ANIO->setReadOnly(true);
    // Room for a period label whole ("2026", "2026/27").
    ANIO->setMinimumWidth(ANIO->fontMetrics().horizontalAdvance(QStringLiteral("0000/00")) + 16);
    ANIO->setMaximumWidth(ANIO->minimumWidth() + 20);
    ANIO->setAlignment(Qt::AlignCenter);
    ANIO->setToolTip(QStringLiteral("Ctrl + y Ctrl - para cambiar el periodo"));
    ANIO->SetEtiqueta1(etPeriodo);
    ANIO->installEventFilter(this);
    gp->addWidget(ANIO);
    qvBotonListaAnios = new TqvBoton(periodo);
    qvBotonListaAnios->setObjectName(QStringLiteral("qvBotonListaAnios"));
    qvBotonListaAnios->SetCaption(QStringLiteral("▼"));
    qvBotonListaAnios->setToolTip(QStringLiteral("Lista de Periodos"));
    qvBotonListaAnios->setFixedWidth(24);
    gp->addWidget(qvBotonListaAnios);
    qvBoton1 = BotonAyudaPequeno(periodo, QStringLiteral("qvBoton1"));
    gp->addWidget(qvBoton1);
    BotonAnioNuevo = new QPushButton(QStringLiteral("Nuevo Año"), periodo);
    BotonAnioNuevo->setObjectName(QStringLiteral("BotonAnioNuevo"));
    gp->addWidget(BotonAnioNuevo);
    BotonAnioBorrar = new QPushButton(QStringLiteral("Borrar Año"), periodo);
    BotonAnioBorrar->setObjectName(QStringLiteral("BotonAnioBorrar"));
    gp->addWidget(BotonAnioBorrar);
    gp->addStretch(1);
    BotonVerDatos = new QPushButton(QStringLiteral("Ver Datos"), periodo);
    BotonVerDatos->setObjectName(QStringLiteral("BotonVerDatos"));
    gp->addWidget(BotonVerDatos);
    BotonVerVencimientos = new QPushButton(QStringLiteral("Histórico Vencimientos"), periodo);
    BotonVerVencimientos->setObjectName(QStringLiteral("BotonVerVencimientos"));
    gp->addWidget(BotonVerVencimientos);
    g->addWidget(periodo, 3, 0, 1, 10);
}

// The period list floats over the window, under the period.
void TCabeceraContrato::ConstruirListaAnios() {
    // A child of the window, so that it can cover the controls below the header instead of being
    // clipped to this panel. Its position must therefore be given in the window's coordinates, as
    // qvBotonListaAniosClick does.
    PanelListaAnios = new QWidget(&v_);
    PanelListaAnios->setObjectName(QStringLiteral("PanelListaAnios"));
    PanelListaAnios->setAutoFillBackground(true);
    auto *la = new QVBoxLayout(PanelListaAnios);
    la->setContentsMargins(1, 1, 1, 1);
    qvDBGridListaAnios = new TqvDBGrid(PanelListaAnios);
    qvDBGridListaAnios->setObjectName(QStringLiteral("qvDBGridListaAnios"));
    qvDBGridListaAnios->gridReadOnly = true;
    qvDBGridListaAnios->GuardarColumnas = false;
    qvDBGridListaAnios->setSelected({QStringLiteral("ANIO\t5\tPeriodo\tT")});
    la->addWidget(qvDBGridListaAnios);
    PanelListaAnios->hide();
    // Mouse presses on an item view reach its viewport and not the view itself, so a filter on the
    // grid would miss them.
    qvDBGridListaAnios->viewport()->installEventFilter(this);
}

// The hidden contract search.
void TCabeceraContrato::ConstruirBuscarContrato() {
    // Never shown as a field: BotonBuscarContratoClick opens its search list directly, and the
    // choice comes back through OnConfirmarCambios.
    qvDBEditLookupBuscarContrato = BusquedaContratos(this);
    qvDBEditLookupBuscarContrato->hide();
}

// ---------------------------------------------------------------- bindings

void TCabeceraContrato::EnlazarDatos() {
    // Without the shared data the controls are still built, but remain unbound.
    if (!DatosComunes) return;
    TDatosComunes &d = D();
    db::DataSource *c = &d.dsContratosCabecera;
    // The period buttons act only on a contract in modification: they look it.
    const auto enModificacion = [&d] { return d.tContratosCabecera.state() == db::State::Edit; };
    // The condition only governs how the two buttons look and respond; their click handlers test
    // the same Edit state again before touching a period.
    ActivoEnEdicion(BotonAnioNuevo, c, enModificacion, TextoSoloEnModificacion());
    ActivoEnEdicion(BotonAnioBorrar, c, enModificacion, TextoSoloEnModificacion());
    qvDBEditLookupTipoContrato->SetDataSource(c);
    qvDBEditLookupTipoContrato->SetDataField(QStringLiteral("CODIGOTIPOCONTRATO"));
    DBTextTipoContrato->setDataSource(c);
    DBTextTipoContrato->setDataField(QStringLiteral("NOMBRETIPOCONTRATO"));
    qvDBEditCodigo->setDataSource(c);
    qvDBEditCodigo->setDataField(QStringLiteral("CODIGO"));
    qvDBEditNombreContrato->setDataSource(c);
    qvDBEditNombreContrato->setDataField(QStringLiteral("NOMBRE"));
    qvDBEditLookupCliente->SetDataSource(c);
    qvDBEditLookupCliente->SetDataField(QStringLiteral("CODIGOCLIENTE"));
    DBTextClienteNombre->setDataSource(c);
    DBTextClienteNombre->setDataField(QStringLiteral("NOMBRECLIENTE"));
    qvDBEditLookupLineaProducto->SetDataSource(c);
    qvDBEditLookupLineaProducto->SetDataField(QStringLiteral("CODIGOLINEAPRODUCTO"));
    DBTextLineaProducto->setDataSource(c);
    DBTextLineaProducto->setDataField(QStringLiteral("NOMBRELINEAPRODUCTO"));
    DBText3->setDataSource(c);
    DBText3->setDataField(QStringLiteral("FECHAFIRMA"));
    DBTextCancelado->setDataSource(c);
    DBTextCancelado->setDataField(QStringLiteral("CANCELADO"));
    DBText4->setDataSource(c);
    DBText4->setDataField(QStringLiteral("FECHACANCELACION"));
    // This ANIO comes from the cancelled period's own source. The control named ANIO, bound below,
    // shows the field of the same name in the current period, and the two can differ.
    DBTextPeriodoCancelado->setDataSource(&d.dsPeriodoCancelado);
    DBTextPeriodoCancelado->setDataField(QStringLiteral("ANIO"));
    ANIO->setDataSource(&d.dsContratosFicha);
    ANIO->setDataField(QStringLiteral("ANIO"));
    qvDBGridListaAnios->setDataSource(&d.dsListaAnios);
}

// ---------------------------------------------------------------- handlers' connections

// The lookups' entering, double click, choice and leaving, and the edits' focus.
void TCabeceraContrato::ConectarBusquedas() {
    auto entrar = [this](QObject *s) { v_.CambioControl(s); };
    qvDBEditLookupTipoContrato->OnEnter = [this](QObject *s) {
        // Set on each entry, before the window is told, so that the search is limited to the
        // company active at that moment and not to the one active when the panel was built.
        qvDBEditLookupTipoContrato->ValorGrupoEmpresas = EmpresaActiva;
        v_.CambioControl(s);
    };
    qvDBEditLookupLineaProducto->OnEnter = [this](QObject *s) {
        qvDBEditLookupLineaProducto->ValorGrupoEmpresas = EmpresaActiva;
        v_.CambioControl(s);
    };
    // The customers' search is created without the company filter, so entering it has no company
    // to set.
    qvDBEditLookupCliente->OnEnter = entrar;
    // The lambda copies the pointer l, because the loop variable is gone by the time of the double
    // click. A read-only lookup ignores the double click, so no search can change a record that is
    // not being edited.
    for (TqvDBEditLookup *l : {qvDBEditLookupTipoContrato, qvDBEditLookupCliente, qvDBEditLookupLineaProducto})
        l->OnDblClick = [l](QObject *) {
            if (!l->isReadOnly()) l->AbrirScan(0);
        };
    qvDBEditLookupTipoContrato->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupTipoContratoConfirmarCambios();
    };
    qvDBEditLookupCliente->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupClienteConfirmarCambios(); };
    qvDBEditLookupLineaProducto->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupLineaProductoConfirmarCambios();
    };
    // Leaving the field is watched for the product line alone, because it is the one lookup here
    // that the user may empty; confirming a row cannot express that.
    qvDBEditLookupLineaProducto->OnExit = [this](QObject *) { qvDBEditLookupLineaProductoExit(); };
    qvDBEditLookupBuscarContrato->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupBuscarContratoConfirmarCambios();
    };
    // ANIO already has this filter from its construction. Qt moves a filter installed twice by the
    // same object instead of adding it again, so its events still arrive once.
    for (TqvDBEdit *e : {qvDBEditCodigo, qvDBEditNombreContrato, ANIO}) e->installEventFilter(this);
}

// The buttons, the cancellation mark and the period list.
void TCabeceraContrato::ConectarBotones() {
    connect(BotonBuscarContrato, &TqvBoton::clicked, this, [this] { ui::guard([&] { BotonBuscarContratoClick(); }); });
    connect(qvBotonListaAnios, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonListaAniosClick(); }); });
    connect(qvBoton1, &QToolButton::clicked, this, [this] { ui::guard([&] { qvBoton1Click(); }); });
    connect(BotonAnioNuevo, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonAnioNuevoClick(); }); });
    connect(BotonAnioBorrar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonAnioBorrarClick(); }); });
    connect(BotonVerDatos, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonVerDatosClick(); }); });
    connect(BotonVerVencimientos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { BotonVerVencimientosClick(); }); });
    DBTextCancelado->alPulsar = [this] { BotonVerDatosClick(); };
    connect(qvDBGridListaAnios, &QAbstractItemView::doubleClicked, this, [this] { OcultarListaAnios(); });
}

TCabeceraContrato::~TCabeceraContrato() {
    // The grid belongs to PanelListaAnios, a child of the window, so it is not destroyed along
    // with this panel. It is detached here so that it does not remain bound to dsListaAnios after
    // the header has gone.
    if (qvDBGridListaAnios) qvDBGridListaAnios->setDataSource(nullptr);
}

bool TCabeceraContrato::eventFilter(QObject *o, QEvent *e) {
    // The lookups report their focus through OnEnter; these three edits do it here. The event is
    // not consumed, so the control still receives its focus normally.
    if (e->type() == QEvent::FocusIn && (o == qvDBEditCodigo || o == qvDBEditNombreContrato || o == ANIO)) {
        ui::guard([&] { v_.CambioControl(o); });
    } else if (o == ANIO && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        bool usada = false;
        ui::guard([&] { usada = ANIOKeyDown(k->key(), k->modifiers()); });
        // Returning true stops the key before the edit sees it. Keys that ANIOKeyDown does not
        // recognise fall through to the normal handling.
        if (usada) return true;
    } else if (qvDBGridListaAnios && o == qvDBGridListaAnios->viewport() && e->type() == QEvent::MouseButtonPress) {
        // After the grid has moved to the row pressed.
        QTimer::singleShot(0, this, [this] { OcultarListaAnios(); });
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- type, customer, product line

void TCabeceraContrato::qvDBEditLookupTipoContratoConfirmarCambios() {
    // Cleared whatever the header's state, so a confirmation outside an insertion leaves no series
    // behind. The rest of DefectosTipo is replaced only in the insertion branch.
    DefectosTipo.IdSerieAlbaran = 0;
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    auto fila = [&](const char *n) { return ValorBusqueda(qvDBEditLookupTipoContrato, QLatin1String(n)); };
    // An empty column gives 0 here and an empty text below. IdONulo later turns those zeros back
    // into null for the ids.
    auto entero = [&](const char *n) { return fila(n).toInt(); };
    auto texto = [&](const char *n) { return fila(n).toString(); };
    // Only a new contract takes the type's forms and defaults. In an existing one the change of
    // type writes just the id, code and name at the end, and its form values and period are left
    // alone.
    if (c.state() == db::State::Insert) {
        // Compared before the new id is written at the end of the method; afterwards the two would
        // always be equal. A different type empties the contract code, while confirming the same
        // type again keeps it.
        if (fila("IDCONTRATOSTIPOS") != c.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).value())
            c.fieldByName(QStringLiteral("CODIGO")).clear();
        // The type's allowed contract forms go with it, so that the form tab follows.
        for (const char *n :
             {"INTEGRAL_SN", "PORHORAS_SN", "PORCASOS_SN", "PORCOBERTURA_SN", "MIXTO_SN", "PORHORAS_VALORES",
              "PORCASOS_VALORES", "PORCOBERTURA_VALORES_HO", "PORCOBERTURA_VALORES_DE", "PORCOBERTURA_VALORES_DI",
              "PORCOBERTURA_VALORES_MA", "MIXTO_VALORES_HORAS", "MIXTO_VALORES_CASOS", "SOLOVALORESPERMITIDOS_SN"})
            Poner(c, n, fila(n));
        // Kept in memory and not written to the period yet: GrabarCabeceraNueva passes them on
        // through PrimerPeriodoDesdeTipo once the header is stored.
        DefectosTipo.IdSerieAlbaran = entero("IDSERIEALBARAN");
        DefectosTipo.CodigoSerie = texto("CODIGOSERIE");
        DefectosTipo.NombreSerie = texto("NOMBRESERIE");
        DefectosTipo.IdAlmacenFicha = entero("IDALMACENFICHA");
        DefectosTipo.IdArticuloPrincipal = entero("IDARTICULOPRINCIPAL");
        DefectosTipo.TextoFactura = texto("TEXTOFACTURA");
        DefectosTipo.ReferenciaAlbaran = texto("REFERENCIAALBARAN");
        DefectosTipo.TipoVencimientos = entero("TIPOVENCIMIENTOS");
        DefectosTipo.TotalPorVencimientosSN = entero("TOTALPORVENCIMIENTOSN");
        DefectosTipo.DetallarAlbaranSN = entero("DETALLARALBARANSN");
        DefectosTipo.CodigoArticuloDefecto = texto("CODIGOARTICULODEFECTO");
        DefectosTipo.NombreArticuloPrincipal = texto("NOMBREARTICULOPRINCIPAL");
        DefectosTipo.CodigoAlmacen = texto("CODIGOALMACEN");
        DefectosTipo.NombreAlmacen = texto("NOMBREALMACEN");
        DefectosTipo.AvisarPorcenConsumido = fila("AVISAR_PORCEN_CONSUMIDO").toDouble();
    } else if (c.state() != db::State::Edit) {
        // In any other state, such as browsing, the header cannot be written, so the choice has no
        // effect on it.
        return;
    }
    c.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).setValue(fila("IDCONTRATOSTIPOS"));
    c.fieldByName(QStringLiteral("CODIGOTIPOCONTRATO")).setValue(fila("CODIGO"));
    c.fieldByName(QStringLiteral("NOMBRETIPOCONTRATO")).setValue(fila("NOMBRE"));
}

void TCabeceraContrato::PrimerPeriodoDesdeTipo() {
    // Runs from GrabarCabeceraNueva when the period is still being inserted. It overwrites the
    // listed fields with the defaults kept from the type, so anything entered in them before the
    // header was stored is replaced.
    db::DataSet &f = D().tContratosFicha;
    const TDefectosTipo &t = DefectosTipo;
    // An id the type leaves empty stays empty: 0 names no series, article or warehouse.
    Poner(f, "IDSERIE", IdONulo(t.IdSerieAlbaran));
    Poner(f, "CODIGOSERIE", t.CodigoSerie);
    Poner(f, "NOMBRESERIE", t.NombreSerie);
    Poner(f, "IDALMACENFICHA", IdONulo(t.IdAlmacenFicha));
    Poner(f, "CODIGOALMACEN", t.CodigoAlmacen);
    Poner(f, "NOMBREALMACEN", t.NombreAlmacen);
    Poner(f, "IDARTICULOPRINCIPAL", IdONulo(t.IdArticuloPrincipal));
    Poner(f, "CODIGOARTICULOPRINCIPAL", t.CodigoArticuloDefecto);
    Poner(f, "NOMBREARTICULOPRINCIPAL", t.NombreArticuloPrincipal);
    Poner(f, "TEXTOFACTURA", t.TextoFactura);
    Poner(f, "REFERENCIAALBARAN", t.ReferenciaAlbaran);
    Poner(f, "TIPOVENCIMIENTOS", t.TipoVencimientos);
    Poner(f, "AVISAR_PORCEN_CONSUMIDO", t.AvisarPorcenConsumido);
    Poner(f, "DETALLARALBARANSN", t.DetallarAlbaranSN);
    Poner(f, "TOTALPORVENCIMIENTOSN", t.TotalPorVencimientosSN);
    // The form of the contract and its hours, cases and coverages start at zero instead of null;
    // they do not come from the type's defaults.
    for (const char *n : {"FORMACONTRATO", "HORAS_CONTRATADAS", "HORAS_BONOEQUIVALE", "HORAS_COBRARMATERIALES",
                          "CASOS_NUMERO", "CASOS_COBRARMATERIALES", "COBERTURA_MANOOBRA", "COBERTURA_DESPLAZAMIENTO",
                          "COBERTURA_DIETAS", "COBERTURA_MATERIALES"})
        Poner(f, n, 0);
    // The end date is derived from the start date the period already holds and the type's due-date
    // kind. Without a valid start, FECHAFIN is left as it was.
    const QDate inicio = f.fieldByName(QStringLiteral("FECHAINICIO")).asDate();
    if (inicio.isValid()) Poner(f, "FECHAFIN", QDateTime(FinPrimerPeriodo(t.TipoVencimientos, inicio), QTime(0, 0)));
}

void TCabeceraContrato::qvDBEditLookupClienteConfirmarCambios() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    auto fila = [&](const char *n) { return ValorBusqueda(qvDBEditLookupCliente, QLatin1String(n)); };
    // A destructor does the focusing so that it happens on each way out of the method, the early
    // returns and exceptions included. Setting its pointer to null calls it off. The catch inside
    // is needed because an exception leaving a destructor would end the program.
    struct AlFinal {
        TCabeceraContrato *c;
        ~AlFinal() {
            try {
                if (c && c->v_.TabSheetDatos) c->v_.TabSheetDatos->EnfocarSerieAlbaran();
            } catch (...) {
                // Only the focus: the customer's fields are set whatever happens to it.
            }
        }
    } alFinal{this};
    // With no customer chosen, or a header not being edited, nothing is copied; the focus still
    // moves on to the series.
    if (fila("IDCLIENTES").isNull() || !EnEdicionOInsercion(c)) return;
    // The data tab is brought forward first, since the series that receives the focus at the end
    // is on it.
    v_.SeleccionarPestanaDatos(v_.TabSheetDatos);
    // Pairs of header field and lookup column, in that order. The names differ, so both are
    // needed: TELEFONOCLIENTE, for example, takes TELEFONO1.
    const std::pair<const char *, const char *> copias[] = {{"IDCLIENTE", "IDCLIENTES"},
                                                            {"NOMBRECLIENTE", "NOMBRE"},
                                                            {"RAZONSOCIALCLIENTE", "RAZONSOCIAL"},
                                                            {"DIRECCIONCLIENTE", "DIRECCION"},
                                                            {"LOCALIDADCLIENTE", "LOCALIDAD"},
                                                            {"PROVINCIACLIENTE", "PROVINCIA"},
                                                            {"CODIGOPOSTALCLIENTE", "CODIGOPOSTAL"},
                                                            {"NIFCLIENTES", "NIF"},
                                                            {"TELEFONOCLIENTE", "TELEFONO1"},
                                                            {"REGIMENIVA", "REGIMENIVA"}};
    for (const auto &[destino, origen] : copias) Poner(c, destino, fila(origen));

    // A new header is stored as soon as it has its customer. GrabarCabeceraNueva then fills the
    // period itself, which is why this branch returns without reaching PeriodoDesdeCliente below.
    if (c.state() == db::State::Insert) {
        // A header that cannot be stored has said why once: the focus stays, so
        // that entering the series does not try (and tell) it again.
        if (!GrabarCabeceraNueva(AvisoCabecera::AlElegirCliente)) alFinal.c = nullptr;
        return;
    }
    // An existing contract is not posted here: only its open period takes the new customer's
    // payment data.
    PeriodoDesdeCliente();
}

bool TCabeceraContrato::GrabarCabeceraNueva(AvisoCabecera Aviso) {
    // Posts the header, reopens it for editing and fills the first period; the answer tells
    // whether the header was stored. Both callers reach it only in Insert state. On failure it
    // returns before anything is written to the period, so the header can be completed and tried
    // again.
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    try {
        c.post();
    } catch (const ui::SilentAbort &) {
        // A silent abort asks for no further message, so the caller just learns that the header
        // was not stored.
        return false;
    } catch (...) {
        // The way of telling depends on the caller: entering the series reports the error as a
        // save would, while choosing the customer shows the longer text below, which also suggests
        // what to look at.
        if (Aviso == AvisoCabecera::AlGrabar) {
            TDatosComunes::InformarSinAbortar(std::current_exception());
            return false;
        }
        MostrarDialogo(QStringLiteral("Error"),
                       QStringLiteral("Error al confirmar la cabecera, asegurese de que los campos no esten vacios y "
                                      "de que el numero de contrato no este repetido. Error: ") +
                           qv::TextoError(std::current_exception()),
                       3, 1);
        return false;
    }
    // Stored before the contract's "Grabar": what stays of it if the contract is dropped.
    ContratoNuevoGrabado = c.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value();
    // Posting takes the header out of insertion. It is put back in edit so that the user can go
    // on, since the other handlers here ignore a header that is in neither state.
    c.edit();
    // A period that is not being inserted already has its own data and does not take the type's
    // defaults.
    if (d.tContratosFicha.state() == db::State::Insert) PrimerPeriodoDesdeTipo();
    // The customer chosen before, when its row is still the one the header holds.
    if (ValorBusqueda(qvDBEditLookupCliente, QStringLiteral("IDCLIENTES")) ==
        c.fieldByName(QStringLiteral("IDCLIENTE")).value())
        PeriodoDesdeCliente();
    return true;
}

void TCabeceraContrato::PeriodoDesdeCliente() {
    db::DataSet &f = D().tContratosFicha;
    // A period that is only being browsed is left untouched, so a change of customer does not
    // reach stored periods.
    if (!EnEdicionOInsercion(f)) return;
    auto fila = [&](const char *n) { return ValorBusqueda(qvDBEditLookupCliente, QLatin1String(n)); };
    // The customer's payment method, portfolio and agent; the rest of the period stays.
    for (const char *n : {"IDFORMAPAGO", "CODIGOFORMAPAGO", "NOMBREFORMAPAGO", "IDCARTERA", "CODIGOCARTERA",
                          "NOMBRECARTERA", "IDAGENTESVENTA", "CODIGOAGENTESVENTA", "NOMBREAGENTESVENTA"})
        Poner(f, n, fila(n));
}

void TCabeceraContrato::qvDBEditLookupSerieAlbaranEnter() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    // Once the header is stored its state is Edit, so later visits to the series return here and
    // do not post again.
    if (c.state() != db::State::Insert) return;
    // Covers the user who reaches the series without the header having been stored by the choice
    // of a customer. Success needs nothing more; failure goes on to send the focus back.
    if (GrabarCabeceraNueva(AvisoCabecera::AlGrabar)) return;
    try {
        // Told above; the user goes back to the header to complete it.
        qvDBEditLookupTipoContrato->setFocus();
    } catch (...) {
        // Only the focus, after the failure was told.
    }
}

void TCabeceraContrato::qvDBEditLookupLineaProductoConfirmarCambios() {
    db::DataSet &c = D().tContratosCabecera;
    const QVariant id = ValorBusqueda(qvDBEditLookupLineaProducto, QStringLiteral("IDCONTRATOSLINEAPRODUCTO"));
    // A missing id means that no row was chosen. Clearing the product line is left to
    // qvDBEditLookupLineaProductoExit.
    if (id.isNull() || !EnEdicionOInsercion(c)) return;
    Poner(c, "IDCONTRATOSLINEAPRODUCTO", id);
    Poner(c, "CODIGOLINEAPRODUCTO", ValorBusqueda(qvDBEditLookupLineaProducto, QStringLiteral("CODIGO")));
    Poner(c, "NOMBRELINEAPRODUCTO", ValorBusqueda(qvDBEditLookupLineaProducto, QStringLiteral("NOMBRE")));
}

void TCabeceraContrato::qvDBEditLookupLineaProductoExit() {
    db::DataSet &c = D().tContratosCabecera;
    // Acts only when the text was emptied. Id, code and name are then set to null together,
    // because clearing just the visible code would leave the contract linked to the old product
    // line.
    if (!qvDBEditLookupLineaProducto->text().isEmpty() || !EnEdicionOInsercion(c)) return;
    Poner(c, "IDCONTRATOSLINEAPRODUCTO", QVariant());
    Poner(c, "CODIGOLINEAPRODUCTO", QVariant());
    Poner(c, "NOMBRELINEAPRODUCTO", QVariant());
}

// ---------------------------------------------------------------- contract search

void TCabeceraContrato::BotonBuscarContratoClick() {
    // The search ends by moving RxContratosCabecera to another contract, which must not happen
    // while that data set holds an unfinished edit or insertion.
    if (EnEdicionOInsercion(D().RxContratosCabecera)) return;
    // Removes the previous search's text, so that each search starts from an empty one.
    qvDBEditLookupBuscarContrato->clear();
    if (db::Param *p = qvDBEditLookupBuscarContrato->ParamByName(QStringLiteral("EMPRESA")))
        p->setAsInteger(EmpresaActiva);
    // A search on a hidden edit is opened directly.
    qvDBEditLookupBuscarContrato->AbrirScan(0);
}

void TCabeceraContrato::qvDBEditLookupBuscarContratoConfirmarCambios() {
    db::DataSet &rx = D().RxContratosCabecera;
    // Tested again because the search list was open in between, and the move below depends on the
    // state at this moment.
    if (EnEdicionOInsercion(rx)) return;
    const QVariant id = ValorBusqueda(qvDBEditLookupBuscarContrato, QStringLiteral("IDCONTRATOSCABECERA"));
    // The chosen contract is not opened here: the list's cursor moves to it by id. With no choice,
    // or with the list closed, the cursor stays where it is.
    if (!id.isNull() && rx.active()) rx.locate(QStringLiteral("IDCONTRATOSCABECERA"), id);
}

// ---------------------------------------------------------------- periods

void TCabeceraContrato::qvBotonListaAniosClick() {
    // The same button opens and closes the list.
    if (PanelListaAnios->isVisible()) {
        PanelListaAnios->hide();
        return;
    }
    db::DataSet &l = D().qListaAnios;
    // A closed list counts as empty and is still shown, with the height of one row.
    const int n = l.active() ? l.recordCount() : 0;
    // The panel holds at most ten rows, so the bar is needed from the eleventh. It is forced on or
    // off, never left automatic, so that its width can be counted below.
    const bool barra = n >= 11;
    qvDBGridListaAnios->setVerticalScrollBarPolicy(barra ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The design's widths, or more where the grid's indicator and its column ask
    // for it: a period reads whole ("2026", not "202").
    const QHeaderView *vertical = qvDBGridListaAnios->verticalHeader();
    const int titulo = QFontMetrics(qvDBGridListaAnios->titleFont()).horizontalAdvance(QStringLiteral("Periodo")) + 8;
    // Adds what takes up width inside the panel: the column or its title, whichever is wider, the
    // row indicator if shown, both frame edges and the scroll bar if there is one.
    const int columnas = std::max(qvDBGridListaAnios->horizontalHeader()->length(), titulo) +
                         (vertical->isHidden() ? 0 : vertical->sizeHint().width()) +
                         2 * qvDBGridListaAnios->frameWidth() + 2 +
                         (barra ? qvDBGridListaAnios->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    PanelListaAnios->setFixedWidth(std::max(barra ? 86 : 66, columnas));
    const int fila = qvDBGridListaAnios->verticalHeader()->defaultSectionSize();
    // The row count is held between 1 and 10: no periods give one row, 4 give four, and 25 give
    // ten with the rest reached by scrolling.
    const int alto =
        qvDBGridListaAnios->horizontalHeader()->sizeHint().height() + fila * std::min(std::max(n, 1), 10) + 6;
    PanelListaAnios->setFixedHeight(alto);
    // The point just below the period's left corner, translated to the window because the panel is
    // the window's child.
    const QPoint p = ANIO->mapTo(&v_, QPoint(0, ANIO->height()));
    PanelListaAnios->move(p);
    PanelListaAnios->show();
    // Brought to the front, since sibling widgets created later would otherwise cover it.
    PanelListaAnios->raise();
}

void TCabeceraContrato::OcultarListaAnios() { PanelListaAnios->hide(); }

bool TCabeceraContrato::ANIOKeyDown(int Tecla, Qt::KeyboardModifiers Modificadores) {
    // Both modifiers are required, so Ctrl with the keypad's plus or minus is accepted, and the
    // same signs on the main keyboard return false and go on to the edit.
    if (!(Modificadores & Qt::ControlModifier) || !(Modificadores & Qt::KeypadModifier)) return false;
    if (Tecla != Qt::Key_Plus && Tecla != Qt::Key_Minus) return false;
    TDatosComunes &d = D();
    // The key was recognised, so it is consumed even though the record is not being edited and the
    // period stays the same. The check on the period below does likewise.
    if (!EnEdicionOInsercion(d.tContratosCabecera)) return true;
    db::DataSet &f = d.tContratosFicha;
    if (!EnEdicionOInsercion(f)) return true;
    db::Field &anio = f.fieldByName(QStringLiteral("ANIO"));
    // Ctrl and plus take 2026 to 2027, Ctrl and minus to 2025. Only the record being edited
    // changes; nothing is posted here.
    anio.setValue(anio.asInteger() + (Tecla == Qt::Key_Plus ? 1 : -1));
    return true;
}

void TCabeceraContrato::BotonAnioNuevoClick() {
    TDatosComunes &d = D();
    // A contract still being inserted is refused as well, since Insert is not Edit.
    if (d.tContratosCabecera.state() != db::State::Edit) return;
    db::DataSet &f = d.tContratosFicha;
    // A period edit that cannot be stored is told and kept: no new period then.
    if (f.state() == db::State::Edit && !d.GrabarPeriodo()) return;
    // Stops if the period is still open at this point, for instance in an insertion not yet
    // finished, because appending another would start on top of it.
    if (EnEdicionOInsercion(f)) return;
    try {
        qvDBEditLookupTipoContrato->setFocus();
    } catch (...) {
        // Only the focus: the new period does not depend on it.
    }
    v_.SeleccionarPestanaDatos(v_.TabSheetDatos);
    try {
        if (!f.active()) f.open();
        // Nothing is filled in between append and post, so the values of the new period have to
        // come from the data set's own handling of a new record.
        f.append();
        f.post();
        // The period list is a separate query and would not show the new period until it is opened
        // again.
        d.qListaAnios.close();
        d.qListaAnios.open();
    } catch (const ui::SilentAbort &) {
        try {
            // Left pending, the refused insertion would make the check above stop every later
            // attempt at a new period.
            if (EnEdicionOInsercion(f)) f.cancel();
        } catch (...) {
            // Leaving a refused new period, told by whoever refused it.
        }
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("Error"), QStringLiteral("Error al crear un nuevo periodo. Error: ") +
                                                       qv::TextoError(std::current_exception()));
        try {
            if (EnEdicionOInsercion(f)) f.cancel();
        } catch (...) {
            // Leaving a new period whose failure is told above.
        }
    }
}

void TCabeceraContrato::BotonAnioBorrarClick() {
    TDatosComunes &d = D();
    // Only a contract in modification can lose a period. The checks that follow go from the
    // general confirmation to the particular reasons against it, and any of them ends the action
    // with nothing deleted.
    if (d.tContratosCabecera.state() != db::State::Edit) return;
    if (!MostrarDialogo(QStringLiteral("   Aviso se borrará el Año seleccionado"),
                        PreguntaNombrada(QStringLiteral("¿Desea Eliminar el periodo%1?"),
                                         DescribirRegistro(d.tContratosFicha, {"ANIO"})) +
                            QStringLiteral("  Si existen vencimientos facturados no debería de borrarlo "),
                        2, 2))
        return;
    db::DataSet &f = d.tContratosFicha;
    // With no current period there is nothing to delete, and its id could not be read below.
    if (!f.active() || f.isEmpty()) return;
    const QVariant contrato = d.tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value();
    const QVariant periodo = f.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    // A contract keeps at least one period: with two, one may be deleted; with one, the user is
    // told to delete the contract instead.
    if (d.PeriodosContrato(contrato) <= 1) {
        MostrarErrorAviso(QStringLiteral("Último periodo"),
                          QStringLiteral("No se puede borrar este Año por ser el último del contrato, tendría que "
                                         "borrar el contrato"));
        return;
    }
    // The second question is asked only if the period has billed due dates; with a count of 0 the
    // dialog is not evaluated and the deletion goes on.
    if (d.VencimientosFacturadosPeriodo(periodo) > 0 &&
        !MostrarDialogo(
            QStringLiteral("Borrar"),
            QStringLiteral("Existen vencimientos que ya estan facturados y que se borrarán ¿Desea continuar "
                           "de todas formas?"),
            3, 2))
        return;
    // The period alone: its due dates, lines and addresses go with it by the
    // tables' cascades, in the one statement, so that a failure leaves them all.
    db::ControlsDisabled apagados(f);
    try {
        // Unsaved changes to the period are dropped first, so that the deletion starts from the
        // stored row instead of an open edit.
        if (f.state() == db::State::Edit) f.cancel();
        f.remove();
        // Opened again so that the list no longer offers the deleted period. A failed deletion
        // jumps past this and leaves the list as it was.
        d.qListaAnios.close();
        d.qListaAnios.open();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarErrorAviso(
            QStringLiteral("Error al borrar el periodo"),
            QStringLiteral("Se produjo un error probablemente ya tenga vencimientos generados borre estos "
                           "primero. Error: ") +
                qv::TextoError(std::current_exception()));
        // A period left open in edit or insertion by the failure is closed after the message, so
        // that the data set is not stuck in that state.
        try {
            if (EnEdicionOInsercion(f)) f.cancel();
        } catch (...) {
            // Leaving an edit whose failure is told above.
        }
    }
}

void TCabeceraContrato::qvBoton1Click() {
    MostrarMensaje(QStringLiteral("Incrementar o Decrementar el Periodo del Contrato"),
                   QStringLiteral("\n\n1) Pulsar en el Periodo y para Incrementar Ctrl + \n\n2) Pulsar en el Periodo y "
                                  "para Decrementar Ctrl - "));
}

void TCabeceraContrato::BotonVerDatosClick() {
    ui::Modal<TFormMostrarDatos> dialogoModal(&v_);
    TFormMostrarDatos &dialogo = *dialogoModal;
    EjecutarDialogoContratos(dialogo);
    // Done however the dialog was closed, so that the header follows a change of the cancellation
    // made while it was open. The due-date history below is shown without this step.
    MostrarPeriodoCancelado();
}

void TCabeceraContrato::BotonVerVencimientosClick() {
    ui::Modal<TFormMostrarExtractoVencimientos> dialogoModal(&v_);
    TFormMostrarExtractoVencimientos &dialogo = *dialogoModal;
    EjecutarDialogoContratos(dialogo);
}

void TCabeceraContrato::MostrarPeriodoCancelado() {
    // Opens the cancelled period's data and learns from the same call whether there is one. The
    // caption and its value follow that one answer, so neither appears without the other.
    const bool cancelado = D().AbrirPeriodoCancelado();
    LabelCanceladoPeriodo->setVisible(cancelado);
    DBTextPeriodoCancelado->setVisible(cancelado);
}

// ---------------------------------------------------------------- what the window asks of the header

QWidget *TCabeceraContrato::PrimerControl() const { return qvDBEditLookupTipoContrato; }

void TCabeceraContrato::EnfocarTipo() { qvDBEditLookupTipoContrato->setFocus(); }

// Compares identity, not class: the other lookups have the same type and must answer false.
bool TCabeceraContrato::EsTipo(const QObject *Control) const { return Control == qvDBEditLookupTipoContrato; }

// True for the customer's lookup alone; the type and the product line, though lookups too, answer
// false.
bool TCabeceraContrato::BuscaPorNombre(const QObject *Control) const { return Control == qvDBEditLookupCliente; }
