/*
 * Maintains the contract types: their defaults for billing and the coverage forms a contract of
 * the type may take, with the values allowed for them. The constructor builds the controls, binds
 * them to the current type, connects the events, prepares the list and then sets which value edits
 * are enabled. Four coverage forms carry a group number from 1 to 4 that joins a check box, a flag
 * field and its value edits. A group is enabled from the record when the type shown changes, and
 * from the check box when it is clicked. The lookups copy the chosen row's code, name and id into
 * the record being edited.
 */
#include "modulo/contratos/MantenimientoTiposContratos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/AyudaRapida.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace {

// The characters an allowed-value list may hold.
bool CaracterPermitido(const QString &t) {
    // One foreign character rejects the whole text: "10|20" passes and "10;20" fails at the
    // semicolon. An empty text passes.
    if (t.isEmpty()) return true;
    // isDigit() also accepts digits of other scripts, hence the limit to codes below 128.
    // Character 8 is the backspace.
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char(',') && c != QLatin1Char('|') && c != QChar(8))
            return false;
    return true;
}

// Works on a copy of the widget's palette and changes just Base, the colour behind the text of an
// edit; the other colours stay as they were.
void PintarFondo(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// A caption label and its edit on a row of the grid. The label is made before
// its edit: the edit forgets its label when the label goes, so the label must go first.
TqvDBEdit *EditConEtiqueta(QGridLayout *g, QWidget *padre, const char *nombre, const char *etiqueta, int fila,
                           int columna, int ancho = 1) {
    // A null caption gives an edit without a label, for names shown beside a lookup.
    QLabel *l = etiqueta ? new QLabel(QString::fromUtf8(etiqueta), padre) : nullptr;
    auto *e = new TqvDBEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    if (l) {
        e->SetEtiqueta1(l);
        g->addWidget(l, fila, columna);
    }
    // The edit goes one column right of the given one even when there is no label: column 1 with a
    // width of 3 fills columns 2 to 4.
    g->addWidget(e, fila, columna + 1, 1, ancho);
    return e;
}

// The "?" button beside a control, that opens its note.
QToolButton *BotonNota(QWidget *padre, const char *nombre) {
    // The caller places the button; what it opens is connected later, in ConectarEventos.
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QStringLiteral("?"));
    return b;
}

}  // namespace

TFormMantenimientoTiposContratos::TFormMantenimientoTiposContratos(QWidget *parent)
    : TFormMantenimientoFacturacion(parent) {
    setObjectName(QStringLiteral("FormMantenimientoTiposContratos"));
    setWindowTitle(QStringLiteral("Tipos de Contratos"));
    // The order matters: binding, events and list all use controls that the layout creates. The
    // last step is needed when there is no common data, because then no link reports a record and
    // the value edits would stay enabled.
    try {
        ConstruirDisposicion();
        if (DatosComunes) EnlazarDatos(*DatosComunes);
        ConectarEventos();
        PrepararLista();
        ActivarValoresPermitidos();
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Create"), qv::TextoError(std::current_exception()));
    }
}

// The row counter is passed by reference, and each part leaves it on the next free row: the header
// takes rows 0 to 2, the defaults rows 3 to 7, and the coverage group lands on row 8.
void TFormMantenimientoTiposContratos::ConstruirDisposicion() {
    auto *rejilla = new QGridLayout(PanelFicha);
    int fila = 0;
    CrearCabecera(rejilla, fila);
    CrearValoresDefecto(rejilla, fila);
    rejilla->addWidget(CrearFormaContrato(), fila, 0, 1, 5);
    // Codes are short; the room left goes to the names and texts beside them.
    rejilla->setColumnStretch(1, 2);
    rejilla->setColumnStretch(3, 3);
    // The memo grows with the window but asks for three lines only.
    qvDBMemoObservaciones->setMinimumHeight(qvDBMemoObservaciones->fontMetrics().lineSpacing() * 3 + 8);
    // The row before the group, row 7 here, is that of the notes, so it takes the spare height. A
    // row added after the notes would break this count.
    rejilla->setRowStretch(fila - 1, 1);
    // Limits the edit to about 16 average characters plus a margin of 12 pixels, so the column's
    // stretch does not widen it.
    qvDBEditCodigo->setMaximumWidth(qvDBEditCodigo->fontMetrics().averageCharWidth() * 16 + 12);

    LabelTituloLista->setText(QStringLiteral("Tipos Contratos"));
    LabelTituloFicha->setText(QStringLiteral("Tipos Contratos"));
}

// Code, name, period, price per receipt and how the note details the type.
void TFormMantenimientoTiposContratos::CrearCabecera(QGridLayout *rejilla, int &fila) {
    qvDBEditCodigo = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditCodigo", "Código", fila, 0);
    // The code is cut at 10 characters while typing.
    qvDBEditCodigo->setMaxLength(10);
    qvDBEditNombre = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditNombre", "Nombre", fila, 2, 2);
    ++fila;
    auto *etPeriodo = new QLabel(QStringLiteral("Periodicidad"), PanelFicha);
    qvDBComboBoxPeriodicidad = new TqvDBComboBox(PanelFicha);
    qvDBComboBoxPeriodicidad->setObjectName(QStringLiteral("qvDBComboBoxPeriodicidad"));
    // Up to "Anual" the stored number is how many periods fit in a year: 4 for "Trimestral", 1 for
    // "Anual". Periods longer than a year cannot be told that way and are stored as 100 plus their
    // years, 102 and 103, so code that divides by this number must treat them apart.
    qvDBComboBoxPeriodicidad->setCodedItems({{QStringLiteral("Mensual"), 12},
                                             {QStringLiteral("Bimensual"), 6},
                                             {QStringLiteral("Trimestral"), 4},
                                             {QStringLiteral("Cuatrimestral"), 3},
                                             {QStringLiteral("Semestral"), 2},
                                             {QStringLiteral("Anual"), 1},
                                             {QStringLiteral("Bienal"), 102},
                                             {QStringLiteral("Trienal"), 103}});
    qvDBComboBoxPeriodicidad->SetEtiqueta1(etPeriodo);
    rejilla->addWidget(etPeriodo, fila, 0);
    rejilla->addWidget(qvDBComboBoxPeriodicidad, fila, 1);
    qvDBCheckBoxPrecioRecibo = new ui::DBCheckBox(QStringLiteral(" Precio por Recibo"), PanelFicha);
    qvDBCheckBoxPrecioRecibo->setObjectName(QStringLiteral("qvDBCheckBoxPrecioRecibo"));
    rejilla->addWidget(qvDBCheckBoxPrecioRecibo, fila, 2, 1, 2);
    BotonNotaPrecio = BotonNota(PanelFicha, "BotonNotaPrecio");
    rejilla->addWidget(BotonNotaPrecio, fila, 4);
    ++fila;
    qvDBRadioGroupDetallar = new TqvDBRadioGroup(QStringLiteral("  Al Facturar  ...  "), PanelFicha);
    qvDBRadioGroupDetallar->setObjectName(QStringLiteral("qvDBRadioGroupDetallar"));
    qvDBRadioGroupDetallar->setItems({QStringLiteral("Agrupar en un Texto Global"),
                                      QStringLiteral("Detallar Conceptos"),
                                      QStringLiteral("Facturación Oculta (modo mixto)")});
    // Values pair with the captions by position: choosing "Detallar Conceptos", the second, stores
    // "1". Both lists must keep the same length and order.
    qvDBRadioGroupDetallar->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    qvDBRadioGroupDetallar->setColumns(3);
    rejilla->addWidget(qvDBRadioGroupDetallar, fila, 0, 1, 4);
    BotonNotaFacturar = BotonNota(PanelFicha, "BotonNotaFacturar");
    rejilla->addWidget(BotonNotaFacturar, fila, 4);
    ++fila;
}

// The article, series and warehouse that a contract of the type takes, and the notes.
void TFormMantenimientoTiposContratos::CrearValoresDefecto(QGridLayout *rejilla, int &fila) {
    // Makes a lookup with its caption in columns 0 and 1 of the current row and stores it in the
    // member passed by reference. The label is created before the lookup, in the same order as in
    // EditConEtiqueta. The row is not advanced here, so another control can share it.
    auto busqueda = [&](TqvDBEditLookup *&b, const char *nombre, const char *etiqueta, const QStringList &sql,
                        const QStringList &columnas, const char *ventana, TConjuntoOpciones opciones, bool grande) {
        auto *l = new QLabel(QString::fromUtf8(etiqueta), PanelFicha);
        b = CrearBusqueda(PanelFicha, QLatin1String(nombre), sql, columnas, QString::fromUtf8(ventana), opciones,
                          grande);
        b->SetEtiqueta1(l);
        rejilla->addWidget(l, fila, 0);
        rejilla->addWidget(b, fila, 1);
    };
    busqueda(qvDBEditArticulo, "qvDBEditArticulo", "Cod Artículo", busquedas::SqlArticulos(),
             busquedas::ColumnasArticulos(), "Seleccionar Serie Albaran", {}, true);
    // Shares the article's row because choosing an article fills this text with the article's
    // name; it stays open to typing afterwards.
    qvDBEditTexto = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditTexto", "Texto", fila, 2, 2);
    ++fila;
    busqueda(qvDBEditSerie, "qvDBEditSerie", "Serie Albarán", busquedas::SqlSeries(),
             {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Serie Albaran",
             {Filtrar_por_Empresa}, false);
    qvDBEditNombreSerie = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditNombreSerie", nullptr, fila, 1, 3);
    ++fila;
    qvDBEditReferencia = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditReferencia", "Ref Albarán", fila, 0);
    ++fila;
    busqueda(qvDBEditAlmacen, "qvDBEditAlmacen", "Almacén", busquedas::SqlAlmacenes(true),
             {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Agente",
             {Filtrar_por_Grupo_de_Empresas}, false);
    qvDBEditNombreAlmacen = EditConEtiqueta(rejilla, PanelFicha, "qvDBEditNombreAlmacen", nullptr, fila, 1, 3);
    // These two names are written by the confirm handlers of their lookups, so that code, name and
    // id always come from the same chosen row; typing in them would break that.
    for (TqvDBEdit *e : {qvDBEditNombreSerie, qvDBEditNombreAlmacen}) e->setReadOnly(true);
    ++fila;
    auto *observaciones = new QLabel(QStringLiteral("Observaciones"), PanelFicha);
    rejilla->addWidget(observaciones, fila, 0);
    qvDBMemoObservaciones = new ui::DBMemo(PanelFicha);
    qvDBMemoObservaciones->setObjectName(QStringLiteral("qvDBMemoObservaciones"));
    observaciones->setBuddy(qvDBMemoObservaciones);
    rejilla->addWidget(qvDBMemoObservaciones, fila, 1, 1, 4);
    ++fila;
}

// Rows 1 to 5 hold the checks with their value edits, and the last row the two settings that
// belong to no group.
QGroupBox *TFormMantenimientoTiposContratos::CrearFormaContrato() {
    auto *forma = new QGroupBox(QStringLiteral("  Forma de Contrato Permitido "), PanelFicha);
    forma->setObjectName(QStringLiteral("GroupBoxFormaContrato"));
    auto *g = new QGridLayout(forma);
    // The tag is the group number that EditsDeGrupo understands. Tag 0 marks a check with no value
    // edits.
    auto check = [&](ui::DBCheckBox *&c, const char *nombre, const char *texto, int tag, int f, int columnas = 1) {
        c = new ui::DBCheckBox(QString::fromUtf8(texto), forma);
        c->setObjectName(QLatin1String(nombre));
        c->setProperty("tag", tag);
        g->addWidget(c, f, 0, 1, columnas);
        // Checks of a group are watched so that a click can enable or disable their edits at once;
        // tag 0 has nothing to switch.
        if (tag >= 1 && tag <= 4) c->installEventFilter(this);
    };
    // An edit made here gets the key filter, but the filter acts on it only if EditsDeGrupo lists
    // it too. A new value edit needs both.
    auto valores = [&](TqvDBEdit *&e, const char *nombre, const char *etiqueta, int f, int col) {
        e = EditConEtiqueta(g, forma, nombre, etiqueta, f, col);
        e->setMaxLength(200);
        e->installEventFilter(this);
    };
    g->addWidget(new QLabel(QStringLiteral("  Valores Permitidos (Separados por | )"), forma), 0, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Ejemplo: 10|20|30|40|50"), forma), 0, 5);
    // The integral form has no values: it shares the row of the values' heading.
    check(CheckIntegral, "CheckIntegral", "  Integral", 0, 0);
    check(CheckPorHoras, "CheckPorHoras", "  Por Bonos / Puntos", 1, 1);
    valores(EditPorHoras, "EditPorHoras", nullptr, 1, 1);
    // This edit has no label of its own, so its field takes its caption from the check box beside
    // it.
    EditPorHoras->fieldLink().setCaption(ui::captionAsRead(CheckPorHoras->text()));
    check(CheckPorCasos, "CheckPorCasos", "  Por Casos", 2, 2);
    valores(EditPorCasos, "EditPorCasos", nullptr, 2, 1);
    EditPorCasos->fieldLink().setCaption(ui::captionAsRead(CheckPorCasos->text()));
    // Coverage has four value edits over two rows, all switched by this one check.
    check(CheckPorCobertura, "CheckPorCobertura", "  Por Cobertura", 3, 3);
    valores(EditCoberturaHoras, "EditCoberturaHoras", "%Horas", 3, 1);
    valores(EditCoberturaDesplazamiento, "EditCoberturaDesplazamiento", "%Desplazamiento", 3, 3);
    valores(EditCoberturaDietas, "EditCoberturaDietas", "%Dietas", 4, 1);
    valores(EditCoberturaMateriales, "EditCoberturaMateriales", "%Materiales", 4, 3);
    check(CheckMixto, "CheckMixto", "  Por Mixto", 4, 5);
    valores(EditMixtoHoras, "EditMixtoHoras", "Bonos / Puntos", 5, 1);
    valores(EditMixtoCasos, "EditMixtoCasos", "Casos", 5, 3);
    g->addWidget(new QLabel(QStringLiteral("  (Lo que antes ocurra)"), forma), 5, 5);
    // The long caption has the width of the checks, the values' labels and edits.
    check(CheckSoloPermitidos, "CheckSoloPermitidos", "NO Poder Indicar otro Valor a los Valores Permitidos", 0, 6, 3);
    auto *avisar = new QHBoxLayout;
    avisar->addWidget(new QLabel(QStringLiteral("Avisar en el SAT cuando"), forma));
    // Made without the valores helper: it takes no list of values, gets no key filter and belongs
    // to no group, so it stays enabled whatever forms are checked.
    EditAvisarConsumido = new TqvDBEdit(forma);
    EditAvisarConsumido->setObjectName(QStringLiteral("EditAvisarConsumido"));
    EditAvisarConsumido->setMaximumWidth(EditAvisarConsumido->fontMetrics().averageCharWidth() * 8 + 12);
    avisar->addWidget(EditAvisarConsumido);
    auto *porConsumir = new QLabel(QStringLiteral("quede por Consumir %"), forma);
    // The text after the edit acts as its label, as the sentence on screen runs across the edit.
    porConsumir->setBuddy(EditAvisarConsumido);
    avisar->addWidget(porConsumir);
    avisar->addStretch(1);
    g->addLayout(avisar, 6, 3, 1, 3);
    BotonAyudaForma = BotonNota(forma, "BotonAyudaForma");
    g->addWidget(BotonAyudaForma, 0, 6, Qt::AlignRight);
    // The values' edits take the room the group has.
    g->setColumnStretch(2, 2);
    g->setColumnStretch(4, 1);
    return forma;
}

// Needs the controls already built, since the tables below copy their pointers.
void TFormMantenimientoTiposContratos::EnlazarDatos(TDatosComunes &d) {
    db::DataSource *ds = &d.dsTiposContratos;
    const std::pair<ui::DataControl *, const char *> enlaces[] = {
        {qvDBEditCodigo, "CODIGO"},
        {qvDBEditNombre, "NOMBRE"},
        {qvDBComboBoxPeriodicidad, "TIPOVENCIMIENTOS"},
        {qvDBCheckBoxPrecioRecibo, "TOTALPORVENCIMIENTOSN"},
        {qvDBRadioGroupDetallar, "DETALLARALBARANSN"},
        {qvDBEditTexto, "TEXTOFACTURA"},
        {qvDBEditNombreSerie, "NombreSerie"},
        {qvDBEditReferencia, "REFERENCIAALBARAN"},
        {qvDBEditNombreAlmacen, "NOMBREALMACEN"},
        {qvDBMemoObservaciones, "OBSERVACIONES"},
        {CheckIntegral, "INTEGRAL_SN"},
        {CheckPorHoras, "PORHORAS_SN"},
        {CheckPorCasos, "PORCASOS_SN"},
        {CheckPorCobertura, "PORCOBERTURA_SN"},
        {CheckMixto, "MIXTO_SN"},
        {CheckSoloPermitidos, "SOLOVALORESPERMITIDOS_SN"},
        {EditPorHoras, "PORHORAS_VALORES"},
        {EditPorCasos, "PORCASOS_VALORES"},
        {EditCoberturaHoras, "PORCOBERTURA_VALORES_HO"},
        {EditCoberturaDesplazamiento, "PORCOBERTURA_VALORES_DE"},
        {EditCoberturaDietas, "PORCOBERTURA_VALORES_DI"},
        {EditCoberturaMateriales, "PORCOBERTURA_VALORES_MA"},
        {EditMixtoHoras, "MIXTO_VALORES_HORAS"},
        {EditMixtoCasos, "MIXTO_VALORES_CASOS"},
        {EditAvisarConsumido, "AVISAR_PORCEN_CONSUMIDO"},
    };
    for (const auto &[c, campo] : enlaces) {
        c->setDataSource(ds);
        c->setDataField(QLatin1String(campo));
    }
    // Lookups are bound through their own SetDataSource and SetDataField, so they are kept out of
    // the table above.
    const std::pair<TqvDBEditLookup *, const char *> busquedasTipo[] = {{qvDBEditArticulo, "CODIGOARTICULODEFECTO"},
                                                                        {qvDBEditSerie, "CodigoSerie"},
                                                                        {qvDBEditAlmacen, "CODIGOALMACEN"}};
    for (const auto &[b, campo] : busquedasTipo) {
        b->SetDataSource(ds);
        b->SetDataField(QLatin1String(campo));
    }
    // Reports every change of the displayed type.
    enlaceId_.setFieldName(QStringLiteral("IDCONTRATOSTIPOS"));
    // Put in place before the source, so that a change raised while binding is not missed. The key
    // is watched because the enabled groups depend on which type is shown.
    enlaceId_.onDataChange = [this] { ActivarValoresPermitidos(); };
    enlaceId_.setDataSource(ds);

    // The same field serves as key and master, and the parameter is empty: contract types are not
    // the detail of another record.
    CampoClave = QStringLiteral("IDCONTRATOSTIPOS");
    CampoMaestro = QStringLiteral("IDCONTRATOSTIPOS");
    ParametroMaestro.clear();
    DataSetMaestro = &d.tTiposContratos;
    FuenteLista = &d.dsTiposContratosQuery;
    FuenteFicha = ds;
    RefrescarLista = RefrescoListaTiposContratos;
}

// The note buttons come first because they need no data and must work even when the lookups are
// left unconnected.
void TFormMantenimientoTiposContratos::ConectarEventos() {
    connect(BotonNotaPrecio, &QToolButton::clicked, this, [this] { ui::guard([&] { NotaPrecioRecibo(); }); });
    connect(BotonNotaFacturar, &QToolButton::clicked, this, [this] { ui::guard([&] { NotaAlFacturar(); }); });
    connect(BotonAyudaForma, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaFormaContrato(); }); });
    // Without the common data the lookups edit nothing.
    if (!DatosComunes) return;
    // Runs when the user confirms a choice in the lookup; the handler then carries the chosen row
    // into the record.
    qvDBEditSerie->OnConfirmarCambios = [this](QObject *) { qvDBEditSerieConfirmarCambios(); };
    qvDBEditArticulo->OnConfirmarCambios = [this](QObject *) { qvDBEditArticuloConfirmarCambios(); };
    qvDBEditAlmacen->OnConfirmarCambios = [this](QObject *) { qvDBEditAlmacenConfirmarCambios(); };
}

// Runs after the layout because the base form is given qvDBEditCodigo as its first control.
void TFormMantenimientoTiposContratos::PrepararLista() {
    RejillaLista = qvDBGridLista;
    PrimerControl = qvDBEditCodigo;
    AlineacionForm = 0;
    // A user's name runs wider than as many digits: one character more
    // holds a name of ten capitals.
    qvDBGridLista->setSelected(
        {QStringLiteral("CODIGO\t4\tCódigo\tF"), QStringLiteral("NOMBRE\t35\tNombre\tF"),
         QStringLiteral("CODIGOSERIE\t4\tCod Serie\tF"), QStringLiteral("NOMBRESERIE\t35\tNombre Serie\tF"),
         QStringLiteral("USUARIOALTA\t11\tUsuario Alta\tF"), QStringLiteral("FECHAALTA\t10\tFecha Alta\tF"),
         QStringLiteral("USUARIOMODIFICACION\t11\tUsuario Modificación\tF"),
         QStringLiteral("FECHAMODIFICACION\t18\tFecha Modificación\tF")});
    // Choosing an entry of the saved-filter box applies nothing here.
    FiltroAlCerrarCombo = false;
    PaginaAyuda = QStringLiteral("mantenimientodetiposdecontratos.htm");
    AyudaTitulos = [] {
        AbrirManualPDF(QStringLiteral("MantenimientoTiposContratos"), QLatin1String(RutaManualTarvo));
    };
}

// Takes the link off the data module's source while the window is still whole, so later record
// changes do not reach ActivarValoresPermitidos on a destroyed object.
TFormMantenimientoTiposContratos::~TFormMantenimientoTiposContratos() { enlaceId_.setDataSource(nullptr); }

// The lookups are prepared at every show, after the base form's own work, and not once in the
// constructor.
void TFormMantenimientoTiposContratos::FormShow() {
    TFormMantenimientoFacturacion::FormShow();
    PrepararBusquedas(this);
}

// The one place that says which edits belong to a group; both the enabling and the key filter ask
// it. An unknown number gives an empty list, so its callers simply do nothing.
QList<TqvDBEdit *> TFormMantenimientoTiposContratos::EditsDeGrupo(int Grupo) const {
    switch (Grupo) {
        case 1:
            return {EditPorHoras};
        case 2:
            return {EditPorCasos};
        case 3:
            return {EditCoberturaHoras, EditCoberturaDesplazamiento, EditCoberturaDietas, EditCoberturaMateriales};
        case 4:
            return {EditMixtoHoras, EditMixtoCasos};
        default:
            return {};
    }
}

// Switches the edits and their background together: white when the form is checked, the
// application's button colour when not. The texts are left alone, so values typed before survive
// unchecking a form.
void TFormMantenimientoTiposContratos::ActivarGrupo(int Grupo, bool Marcado) {
    const QColor fondo = Marcado ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button);
    for (TqvDBEdit *e : EditsDeGrupo(Grupo)) {
        e->setEnabled(Marcado);
        PintarFondo(e, fondo);
    }
}

// Reads the flags from the record, not from the check boxes. A type with PORHORAS_SN at 1 and the
// other flags at 0 leaves just EditPorHoras enabled. A closed or empty dataset, or a missing
// field, turns the group off.
void TFormMantenimientoTiposContratos::ActivarValoresPermitidos() {
    db::DataSet *t = DataSetFicha();
    // The position gives the group: PORCOBERTURA_SN, at index 2, is group 3. The order must match
    // the tags of the checks and the cases of EditsDeGrupo.
    const char *banderas[] = {"PORHORAS_SN", "PORCASOS_SN", "PORCOBERTURA_SN", "MIXTO_SN"};
    for (int grupo = 1; grupo <= 4; ++grupo) {
        db::Field *f = (t && t->active()) ? t->findField(QLatin1String(banderas[grupo - 1])) : nullptr;
        ActivarGrupo(grupo, f && !t->isEmpty() ? f->asInteger() == 1 : false);
    }
}

// Handles two things: keys typed in the value edits and clicks on the group checks. Returning true
// swallows the event; a key for a value edit is settled here and does not reach the base form's
// filter, while a click is passed on to it.
bool TFormMantenimientoTiposContratos::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        // Looks for the watched object among the edits of the four groups; one that is in none of
        // them falls through to the base form.
        for (int grupo = 1; grupo <= 4; ++grupo)
            if (EditsDeGrupo(grupo).contains(static_cast<TqvDBEdit *>(o))) {
                // "5" and "|" go on to the edit and "a" is swallowed. Arrows have no text, and
                // Ctrl combinations give control characters that are not printable, so they pass.
                auto *k = static_cast<QKeyEvent *>(e);
                if (k->key() == Qt::Key_Backspace) return false;
                // Only digits, commas and bars; navigation and editing keys carry no text.
                if (!k->text().isEmpty() && k->text().at(0).isPrint() && !CaracterPermitido(k->text())) return true;
                return false;
            }
    } else if (e->type() == QEvent::MouseButtonRelease) {
        if (auto *c = qobject_cast<ui::DBCheckBox *>(o)) {
            // A check box without the property reads as 0, which belongs to no group.
            const int grupo = c->property("tag").toInt();
            if (grupo >= 1 && grupo <= 4) {
                // After the box has taken the click.
                QPointer<ui::DBCheckBox> caja(c);
                // The filter sees the release before the box does, so isChecked() would still give
                // the old state: for an unchecked box, false instead of true. Queuing the call
                // lets the box change first. By then the box may be gone, which the guarded
                // pointer shows as null.
                QMetaObject::invokeMethod(
                    this,
                    [this, caja, grupo] {
                        if (caja) ActivarGrupo(grupo, caja->isChecked());
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return TFormMantenimientoFacturacion::eventFilter(o, e);
}

// Outside edit or insert the choice is ignored, since the fields cannot be written then. The id
// goes with the code and the name so that the three always describe one series.
void TFormMantenimientoTiposContratos::qvDBEditSerieConfirmarCambios() {
    db::DataSet *t = DataSetFicha();
    if (!EnEdicionOInsercion(t)) return;
    t->fieldByName(QStringLiteral("NombreSerie")).setValue(ValorBusqueda(qvDBEditSerie, QStringLiteral("NOMBRE")));
    t->fieldByName(QStringLiteral("CodigoSerie")).setValue(ValorBusqueda(qvDBEditSerie, QStringLiteral("CODIGO")));
    t->fieldByName(QStringLiteral("IDSERIEALBARAN"))
        .setValue(ValorBusqueda(qvDBEditSerie, QStringLiteral("IDSERIESDOCUMENTOS")));
}

// Confirming an article replaces TEXTOFACTURA with the article's name, so a text typed earlier is
// lost; one typed afterwards stays until the next confirmation.
void TFormMantenimientoTiposContratos::qvDBEditArticuloConfirmarCambios() {
    db::DataSet *t = DataSetFicha();
    if (!EnEdicionOInsercion(t)) return;
    t->fieldByName(QStringLiteral("CODIGOARTICULODEFECTO"))
        .setValue(ValorBusqueda(qvDBEditArticulo, QStringLiteral("CODIGOARTICULO")));
    t->fieldByName(QStringLiteral("TEXTOFACTURA"))
        .setValue(ValorBusqueda(qvDBEditArticulo, QStringLiteral("NOMBREARTICULO")));
    t->fieldByName(QStringLiteral("IDARTICULOPRINCIPAL"))
        .setValue(ValorBusqueda(qvDBEditArticulo, QStringLiteral("IDCARACTERISTICASARTICULO")));
}

// Works like the series handler; the warehouse's IDALMACENES is stored in the type as
// IDALMACENFICHA.
void TFormMantenimientoTiposContratos::qvDBEditAlmacenConfirmarCambios() {
    db::DataSet *t = DataSetFicha();
    if (!EnEdicionOInsercion(t)) return;
    t->fieldByName(QStringLiteral("CODIGOALMACEN")).setValue(ValorBusqueda(qvDBEditAlmacen, QStringLiteral("CODIGO")));
    t->fieldByName(QStringLiteral("NOMBREALMACEN")).setValue(ValorBusqueda(qvDBEditAlmacen, QStringLiteral("NOMBRE")));
    t->fieldByName(QStringLiteral("IDALMACENFICHA"))
        .setValue(ValorBusqueda(qvDBEditAlmacen, QStringLiteral("IDALMACENES")));
}

// Tells the user in words how the receipt's total is shared among the due dates. It calculates
// nothing, so a change to that rule needs this text changed as well.
void TFormMantenimientoTiposContratos::NotaPrecioRecibo() {
    MostrarDialogo(
        QStringLiteral("Nota"),
        QStringLiteral("Si esta marcado \"Precio por Recibo\" a cada vencimiento se le asignará el total del "
                       "recibo. En caso contrario el total se dividirá entre el numero de vencimientos, "
                       "sumandole al importe del último vencimiento el resto de la división."),
        4, 1);
}

// Explains the choices of the "Al Facturar" group and the line that makes up a difference; like
// the other note, it must follow the billing rule by hand.
void TFormMantenimientoTiposContratos::NotaAlFacturar() {
    MostrarDialogo(
        QStringLiteral("Nota"),
        QStringLiteral("Si no se detalla el albarán aparecerá una linea con este artículo y con el total del "
                       "albarán. Si se detalla el albaran y existiera alguna diferencia entre la suma de las "
                       "lineas y el total del vencimientos se incluirá una linea con dicha diferencia y este "
                       "artículo."),
        4, 1);
}

// Writes the help line by line into a quick-help dialog and shows it when complete. The numbered
// options follow the order of the check boxes in the group.
void TFormMantenimientoTiposContratos::AyudaFormaContrato() {
    ui::Modal<TFormAyudaRapida> ayudaModal(this);
    // A reference into the modal holder, good just while ayudaModal lives, that is, until this
    // method returns.
    TFormAyudaRapida &ayuda = *ayudaModal;
    ayuda.EstablecerTitulo(QStringLiteral("Forma del Contrato"));
    ayuda.resize(850, 700);
    auto linea = [&](const char *t) { ayuda.AnadirLinea(QString::fromUtf8(t)); };
    // A block is a heading, a blank line, its lines and two blank lines, so the sections stay
    // evenly spaced.
    auto bloque = [&](const char *encabezado, std::initializer_list<const char *> lineas) {
        ayuda.AnadirEncabezado(QString::fromUtf8(encabezado));
        ayuda.AnadirLinea();
        for (const char *l : lineas) linea(l);
        ayuda.AnadirLinea();
        ayuda.AnadirLinea();
    };
    ayuda.EstiloTexto(Qt::black);
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    linea("Se detallara la Cobertura que tiene el Cliente con respecto a las Órdenes de Trabajo");
    ayuda.AnadirLinea();
    linea("Tenemos 5 opciones:");
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    bloque("1 - Integral:", {"  Por Defecto la Orden de Trabajo NO se Factura."});
    bloque("2 - Por Horas y 3 - Por Casos:",
           {"  Por Defecto la Orden de Trabajo SI se Factura en el CASO:",
            "    1. Si Cobramos los Materiales. (Las Horas NO se Facturan SI NO hemos superado los BONOS/PUNTOS o "
            "CASOS Contratados).",
            "    2. Si NO Cobramos los Materiales y SI hemos superado los BONOS/PUNTOS o CASOS Contratados."});
    bloque("4 - Cobertura:",
           {"  Por Defecto la Orden de Trabajo SI se Factura y solo vamos a Cobrar el % que no tenemos de Cobertura."});
    bloque("5 - Mixto (El que antes se Cumpla):",
           {"  Por Defecto la Orden de Trabajo SI se Factura en el CASO:",
            "    1. Si Cobramos los Materiales. (Las Horas SE FACTURAN SI hemos superado una de los 2 Opciones "
            "(BONOS/PUNTOS o CASOS).",
            "    2. Si NO Cobramos los Materiales y SI hemos superado una de los 2 Opciones (BONOS/PUNTOS o CASOS)"});
    bloque("Valores Permitidos (Separados por Barra Recta (|))",
           {"  Indicamos los Valores que vamos a Permitir ha asignar al Contrato de Mantenimiento",
            "  Cada Valor Tiene que ir Separado de | (Barra Recta)"});
    bloque("Poder Indicar otro Valor a los Valores Permitidos",
           {"  En el Contrato de Mantenimiento poder Indicar otro Valor distinto a los Indicados."});
    // When this hook is set it receives the finished dialog in place of exec(), so the content can
    // be used without the modal loop.
    if (mostrarAyudaRapida)
        mostrarAyudaRapida(ayuda);
    else
        ayudaModal.exec();
}

// Registers how to make the window, not a window: each call of the function creates a new one
// under the given parent.
void RegistrarMantenimientoTiposContratos() {
    RegistroVentanas::instancia().Registrar(clases::MantenimientoTiposContratos, [](QWidget *padre) -> QWidget * {
        return new TFormMantenimientoTiposContratos(padre);
    });
}
