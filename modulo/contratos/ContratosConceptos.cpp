/*
 * Builds and runs the concepts tab of the contract window: the period's dates, billing mode and
 * delivery-note fields above, the grid of concept lines and the technical notes below. The
 * constructor lays out the controls, binds them to the shared data module's datasets and then
 * connects the handlers. Edits travel through those datasets: a confirmed lookup copies its row
 * into the record, and a changed quantity, price or discount rewrites the line's amount. Hidden
 * billing (DETALLARALBARANSN = 2) adds a list of the lines shown on the invoice, kept up to date
 * by two data sources of the tab's own. AcomodarGrupos receives the width that decides how the
 * groups and that list are arranged.
 */
#include "modulo/contratos/ContratosConceptos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/CancelarContratosFechas.h"
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/contratos/MostrarDatosFichaContratos.h"
#include "modulo/contratos/MostrarTextoFactura.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvServicios.h"
#include "qvlib/wwRichEditForm.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The discount is a percentage taken off the gross amount: price 10, quantity 3 and discount 5
// give 30 - 5 * 0.3 = 28.5. Nothing is rounded or limited here, so a negative quantity gives a
// negative amount and a discount over 100 changes the sign.
double ImporteLineaConcepto(double Precio, double Cantidad, double Descuento) {
    return Precio * Cantidad - Descuento * (Precio * Cantidad / 100.0);
}

namespace {

// Dereferences the global data module without testing it, so the module must exist before a
// handler that calls this one runs. EnlazarDatos tests the pointer itself before it binds
// anything.
TDatosComunes &D() { return *DatosComunes; }

// The least the concept grid's name column gives way to, in characters.
constexpr int kLetrasNombre = 24;

// The columns of the concept grid, in the order the hidden-billing display
// counts them.
const QStringList &ColumnasConceptos() {
    // The positions count: MostrarFacturacionOculta picks columns by index, 0 to 13, and leaves
    // out index 1, DETALLARENFACTURASN, unless the billing is hidden. A column inserted among the
    // first fourteen shifts that choice. The last two, at 14 and 15, are outside the set it passes
    // to the grid.
    static const QStringList c = {QStringLiteral("NUMEROLINEA\t3\t \tF"),
                                  QStringLiteral("DETALLARENFACTURASN\t10\tMostrar~en Factura\tF"),
                                  QStringLiteral("CODIGOARTICULO\t15\tCódigo\tF"),
                                  QStringLiteral("NOMBREARTICULO\t67\tNombre\tF"),
                                  QStringLiteral("CANTIDAD\t10\tCant\tF"),
                                  QStringLiteral("PRECIO\t10\tPrecio\tF"),
                                  QStringLiteral("DESCUENTO\t6\t% Des\tF"),
                                  QStringLiteral("IMPORTELINEA\t10\tImporte\tT"),
                                  QStringLiteral("CODIGOALMACEN\t8\tAlmacen\tF"),
                                  QStringLiteral("OBSERVACIONES\t30\tObservaciones\tF"),
                                  QStringLiteral("CODIGOESTADISTICA1\t18\tClasif. Estadística 1\tF"),
                                  QStringLiteral("CODIGOESTADISTICA2\t18\tClasif. Estadística 2\tF"),
                                  QStringLiteral("USUARIOALTA\t11\tUsuario Alta\tT"),
                                  QStringLiteral("FECHAALTA\t18\tFecha Alta\tT"),
                                  QStringLiteral("USUARIOMODIFICACION\t11\tUsuario~Modificación\tT"),
                                  QStringLiteral("FECHAMODIFICACION\t18\tFecha~Modificación\tT")};
    return c;
}

// Writes the field if the dataset has it and otherwise does nothing, so a record without one of
// the copied columns is no error. It doesn't look at the dataset's state: the callers make sure
// first that it is being edited or inserted.
void Poner(db::DataSet &d, const char *campo, const QVariant &valor) {
    if (db::Field *f = d.findField(QLatin1String(campo))) f->setValue(valor);
}

// The edit comes back named but unbound; EnlazarFicha gives it its data source and field once the
// whole layout stands.
TqvDBEdit *EditDe(QWidget *padre, const char *nombre, bool soloLectura = false) {
    auto *e = new TqvDBEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    e->setReadOnly(soloLectura);
    // Bound, the edit follows its link: a total or a looked-up name stays read-only there too.
    e->fieldLink().setReadOnly(soloLectura);
    return e;
}

// The date formats of a period's lines on the note, for both of its combos.
const QList<QPair<QString, QVariant>> &FormatosFecha() {
    // Both combos write the same field, TIPOFORMATOFECHA, so they share one list and can't
    // disagree. The codes 1 to 4 are what the record stores, and AyudaFormatoFecha numbers its
    // explanations the same way.
    static const QList<QPair<QString, QVariant>> f = {{QStringLiteral("Detallado"), 1},
                                                      {QStringLiteral("Detallado MES"), 2},
                                                      {QStringLiteral("Solo MES"), 3},
                                                      {QStringLiteral("Sin Detallado"), 4}};
    return f;
}

// A lookup edit as the grid's in-cell editor: drawn within its cell.
void EnRejilla(TqvDBEditLookup *l) {
    l->Control_En_Rejilla = true;
    l->setFrame(false);
}

// The editor of one of the two statistic classification columns.
TqvDBEditLookup *EditorEstadistica(QWidget *padre, int n) {
    // The number completes every name: with n = 1 the field is CODIGOESTADISTICA1, the table
    // CONTRATOS_CESTADISTICA1 and its key IDCESTADISTICA1. One function serves both columns as
    // long as tables and fields keep this numbering.
    const QString campo = QStringLiteral("CODIGOESTADISTICA%1").arg(n);
    const QString tabla = QStringLiteral("CONTRATOS_CESTADISTICA%1").arg(n);
    const QString clave = QStringLiteral("IDCESTADISTICA%1").arg(n);
    TqvDBEditLookup *l =
        CrearBusqueda(padre, QStringLiteral("qvDBEditLookupCodigoEstadistica%1").arg(n),
                      {QStringLiteral("SELECT CE.CODIGO,"), QStringLiteral("CE.NOMBRE, CE.") + clave,
                       QStringLiteral("FROM ") + tabla + QStringLiteral(" CE"), QStringLiteral("ORDER BY CE.CODIGO")},
                      {QStringLiteral("CODIGO@18@Código"), QStringLiteral("NOMBRE@45@Nombre")},
                      QStringLiteral("Seleccionar Categoría Estadística %1").arg(n), {Filtrar_por_Empresa});
    l->ValorGrupoEmpresas = EmpresaActiva;
    EnRejilla(l);
    l->SetDataSource(&D().dsLineasAlbaran);
    l->SetDataField(campo);
    // The line keeps the category twice: its key in CESTADISTICA1 or 2, and the code that the grid
    // shows in CODIGOESTADISTICA1 or 2. Both are written together so that they name the same
    // category. The captures are copies because the handler outlives this function's variables.
    l->OnConfirmarCambios = [l, n, clave](QObject *) {
        db::DataSet &t = D().tLineasAlbaran;
        if (!EnEdicionOInsercion(t)) return;
        t.fieldByName(QStringLiteral("CESTADISTICA%1").arg(n)).setValue(ValorBusqueda(l, clave));
        t.fieldByName(QStringLiteral("CODIGOESTADISTICA%1").arg(n))
            .setValue(ValorBusqueda(l, QStringLiteral("CODIGO")));
    };
    return l;
}

}  // namespace

// The order of the calls counts. ConstruirFacturacion makes FilaGrupos, to which ConstruirAlbaran
// adds its group; ConstruirPaginas makes the grid that the menu, the bindings and the editors then
// use; EnlazarDatos needs all the period's controls. The last call sets the panels for the mode
// the radio group starts with, as nobody has chosen an item yet.
TPestanaConceptos::TPestanaConceptos(TFormMantenimientoContratos &Ventana, QWidget *Padre)
    : QWidget(Padre), v_(Ventana) {
    setObjectName(QStringLiteral("TabSheetDatos"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    auto *arriba = new QHBoxLayout;
    raiz->addLayout(arriba);
    ConstruirPeriodo(arriba);
    ConstruirFacturacion(arriba);
    ConstruirAlbaran();
    ConstruirPaginas(raiz);
    ConstruirMenuConceptos();
    EnlazarDatos();
    ConstruirEditoresRejilla();
    ConectarRejilla();
    ConectarControles();
    RadioGroupAlFacturarChange();
}

// ---------------------------------------------------------------- layout

void TPestanaConceptos::ConstruirPeriodo(QHBoxLayout *Arriba) {
    auto *grupoPeriodo = new QGroupBox(QStringLiteral("Periodo"), this);
    grupoPeriodo->setObjectName(QStringLiteral("GroupBoxPeriodo"));
    auto *gp = new QGridLayout(grupoPeriodo);
    ConstruirFechasPeriodo(grupoPeriodo, gp);
    ConstruirIpcPeriodo(grupoPeriodo, gp);
    // The controls fill rows 0 to 8; the stretch on the empty row 9 takes the spare height, so
    // that they stay together at the top.
    gp->setRowStretch(9, 1);
    Arriba->addWidget(grupoPeriodo);
}

// Rows 0 to 5: the dates, the periodicity, the price per due date and the hours.
void TPestanaConceptos::ConstruirFechasPeriodo(QWidget *Grupo, QGridLayout *gp) {
    // Takes the member pointer by reference: it creates the picker and leaves it in the member, so
    // the members can't be used before these two calls.
    auto fecha = [&](TqvDBDateTimePicker *&p, const char *nombre, const char *pista) {
        p = new TqvDBDateTimePicker(Grupo);
        p->setObjectName(QLatin1String(nombre));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setToolTip(QString::fromUtf8(pista));
    };
    fecha(DateTimePickerFechaInicio, "DateTimePickerFechaInicio", "Inicio del periodo");
    fecha(DateTimePickerFechaFin, "DateTimePickerFechaFin", "Fin del periodo");
    DateTimePickerFechaInicio->SetEtiqueta1(
        Etiqueta(gp, QStringLiteral("Fecha Inicio:"), 0, 0, DateTimePickerFechaInicio));
    gp->addWidget(DateTimePickerFechaInicio, 0, 1);
    DateTimePickerFechaFin->SetEtiqueta1(Etiqueta(gp, QStringLiteral("Fecha Fin:"), 1, 0, DateTimePickerFechaFin));
    gp->addWidget(DateTimePickerFechaFin, 1, 1);
    qvDBComboBoxPeriodicidad = new TqvDBComboBox(Grupo);
    qvDBComboBoxPeriodicidad->setObjectName(QStringLiteral("qvDBComboBoxPeriodicidad"));
    qvDBComboBoxPeriodicidad->setToolTip(QStringLiteral("Intervalo entre vencimientos"));
    // The codes from 1 to 12 are receipts in a year: Trimestral is 4 because 12 months / 3 = 4.
    // The intervals that don't divide the year evenly, or are longer than it, have codes from 102
    // to 107, which are plain identifiers. Arithmetic that takes the code as a count is wrong for
    // those.
    qvDBComboBoxPeriodicidad->setCodedItems({{QStringLiteral("Mensual"), 12},
                                             {QStringLiteral("Bimensual"), 6},
                                             {QStringLiteral("Trimestral"), 4},
                                             {QStringLiteral("Cuatrimestral"), 3},
                                             {QStringLiteral("Semestral"), 2},
                                             {QStringLiteral("Ocho meses"), 105},
                                             {QStringLiteral("Anual"), 1},
                                             {QStringLiteral("Año y medio"), 104},
                                             {QStringLiteral("Bienal"), 102},
                                             {QStringLiteral("Trienal"), 103},
                                             {QStringLiteral("Cuatrienal"), 106},
                                             {QStringLiteral("Quinquenal"), 107}});
    qvDBComboBoxPeriodicidad->SetEtiqueta1(
        Etiqueta(gp, QStringLiteral("Periodicidad Recibo:"), 2, 0, qvDBComboBoxPeriodicidad));
    gp->addWidget(qvDBComboBoxPeriodicidad, 2, 1);
    qvDBCheckBoxPrecioRecibo = new ui::DBCheckBox(QStringLiteral("  Precio por Recibo"), Grupo);
    qvDBCheckBoxPrecioRecibo->setObjectName(QStringLiteral("qvDBCheckBoxPrecioRecibo"));
    qvDBCheckBoxPrecioRecibo->setToolTip(QStringLiteral("Se le asigna a cada vencimiento el Total Recibo"));
    gp->addWidget(qvDBCheckBoxPrecioRecibo, 3, 1);
    qvDBEditHorasContratadas = EditDe(Grupo, "qvDBEditHorasContratadas");
    qvDBEditHorasContratadas->SetEtiqueta1(
        Etiqueta(gp, QStringLiteral("Horas Contratadas:"), 4, 0, qvDBEditHorasContratadas));
    gp->addWidget(qvDBEditHorasContratadas, 4, 1);
    qvDBEditHorasConsumidas = EditDe(Grupo, "qvDBEditHorasConsumidas");
    qvDBEditHorasConsumidas->SetEtiqueta1(
        Etiqueta(gp, QStringLiteral("Horas Consumidas:"), 5, 0, qvDBEditHorasConsumidas));
    gp->addWidget(qvDBEditHorasConsumidas, 5, 1);
}

// Rows 6 to 8: the CPI, its exemption and the way to the period's other data.
void TPestanaConceptos::ConstruirIpcPeriodo(QWidget *Grupo, QGridLayout *gp) {
    auto *filaIpc = new QHBoxLayout;
    DBTextIPC = new TDBText(Grupo);
    DBTextIPC->setObjectName(QStringLiteral("DBTextIPC"));
    filaIpc->addWidget(DBTextIPC);
    filaIpc->addWidget(new QLabel(QStringLiteral("%"), Grupo));
    filaIpc->addStretch();
    Etiqueta(gp, QStringLiteral("I.P.C.:"), 6, 0);
    gp->addLayout(filaIpc, 6, 1);
    qvDBCheckBoxNoAplicarIPC = new ui::DBCheckBox(QStringLiteral("  NO Aplicar I.PC."), Grupo);
    qvDBCheckBoxNoAplicarIPC->setObjectName(QStringLiteral("qvDBCheckBoxNoAplicarIPC"));
    gp->addWidget(qvDBCheckBoxNoAplicarIPC, 7, 1);
    auto *filaMas = new QHBoxLayout;
    Label18 = new QLabel(QStringLiteral("Ver >"), Grupo);
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setCursor(Qt::PointingHandCursor);
    // A plain label has no click signal, so eventFilter catches the mouse release on it and opens
    // the same dialog as the button beside it.
    Label18->installEventFilter(this);
    BotonMasDatosFicha = new QPushButton(QStringLiteral("Mas Datos"), Grupo);
    BotonMasDatosFicha->setObjectName(QStringLiteral("BotonMasDatosFicha"));
    filaMas->addWidget(Label18);
    filaMas->addWidget(BotonMasDatosFicha);
    filaMas->addStretch();
    gp->addLayout(filaMas, 8, 0, 1, 2);
}

// The totals and the billing mode, then the panel of each mode; the group
// opens the row of groups that AcomodarGrupos turns.
void TPestanaConceptos::ConstruirFacturacion(QHBoxLayout *Arriba) {
    auto *grupoFacturar = new QGroupBox(QStringLiteral("Facturación"), this);
    grupoFacturar->setObjectName(QStringLiteral("GroupBoxFacturacion"));
    auto *gf = new QGridLayout(grupoFacturar);
    qvDBEditTotalAlbaran = EditDe(grupoFacturar, "qvDBEditTotalAlbaran", true);
    qvDBEditTotalAlbaran->setToolTip(QStringLiteral("Suma de los conceptos"));
    qvDBEditTotalAlbaran->SetAlignment(Qt::AlignRight);
    qvDBEditTotalAlbaran->SetEtiqueta1(Etiqueta(gf, QStringLiteral("Total Recibo: "), 0, 0, qvDBEditTotalAlbaran));
    gf->addWidget(qvDBEditTotalAlbaran, 0, 1);
    // An ordinary line edit, bound to no field: its text arrives from outside through
    // MostrarSumaVencimientos and isn't worked out in this tab.
    SumaVenciDatos = new QLineEdit(grupoFacturar);
    SumaVenciDatos->setObjectName(QStringLiteral("SumaVenciDatos"));
    SumaVenciDatos->setReadOnly(true);
    SumaVenciDatos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SumaVenciDatos->setToolTip(QStringLiteral("Suma de todos los vencimientos"));
    Etiqueta(gf, QStringLiteral(" Venci: "), 0, 2, SumaVenciDatos);
    gf->addWidget(SumaVenciDatos, 0, 3);
    RadioGroupAlFacturar = new TqvDBRadioGroup(QStringLiteral("  Al Facturar  ...  "), grupoFacturar);
    RadioGroupAlFacturar->setObjectName(QStringLiteral("RadioGroupAlFacturar"));
    RadioGroupAlFacturar->setItems({QStringLiteral("Agrupar en un Texto Global"), QStringLiteral("Detallar Conceptos"),
                                    QStringLiteral("Facturación Oculta (modo mixto)")});
    // The stored values run in step with the items' positions. RadioGroupAlFacturarChange tests
    // the position, while the hidden-billing methods test the field for 2, so a new item must keep
    // both numberings equal.
    RadioGroupAlFacturar->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    RadioGroupAlFacturar->setToolTip(QStringLiteral("Indica si se insertarán los conceptos en el albarán"));
    gf->addWidget(RadioGroupAlFacturar, 1, 0, 1, 4);
    qvBotonAyudaConfirmacion = BotonAyudaPequeno(grupoFacturar, QStringLiteral("qvBotonAyudaConfirmacion"));
    gf->addWidget(qvBotonAyudaConfirmacion, 1, 4, Qt::AlignTop);
    // The two panels take rows 2 and 3 of the group, and RadioGroupAlFacturarChange leaves one of
    // them visible at a time. Row 4 is empty and takes the remaining height.
    ConstruirDetallarConcepto(grupoFacturar, gf);
    ConstruirArticuloPrincipal(grupoFacturar, gf);
    gf->setRowStretch(4, 1);
    // Starts as a row because AcomodarGrupos measures the groups in that arrangement first, and
    // turns it into a column when the width falls short.
    FilaGrupos = new QBoxLayout(QBoxLayout::LeftToRight);
    Arriba->addLayout(FilaGrupos, 1);
    // Side by side, the billing group's names take more than the delivery note's.
    FilaGrupos->addWidget(grupoFacturar, 6);
}

// Row 2 of the billing group, shown when every concept is detailed.
void TPestanaConceptos::ConstruirDetallarConcepto(QWidget *Grupo, QGridLayout *gf) {
    PanelDetallarConcepto = new QWidget(Grupo);
    PanelDetallarConcepto->setObjectName(QStringLiteral("PanelDetallarConcepto"));
    auto *gd = new QGridLayout(PanelDetallarConcepto);
    gd->setContentsMargins(0, 0, 0, 0);
    qvDBComboBoxProrrateo = new TqvDBComboBox(PanelDetallarConcepto);
    qvDBComboBoxProrrateo->setObjectName(QStringLiteral("qvDBComboBoxProrrateo"));
    // AyudaProrrateo explains these two to the user in the same order, numbered 1 and 2 there but
    // stored as 0 and 1.
    qvDBComboBoxProrrateo->setCodedItems(
        {{QStringLiteral("Total Vencimientos"), 0}, {QStringLiteral("Periodicidad"), 1}});
    qvDBComboBoxProrrateo->SetEtiqueta1(
        Etiqueta(gd, QStringLiteral("Tipo Prorrateo Precio:"), 0, 0, qvDBComboBoxProrrateo));
    gd->addWidget(qvDBComboBoxProrrateo, 0, 1);
    qvBoton3 = BotonAyudaPequeno(PanelDetallarConcepto, QStringLiteral("qvBoton3"));
    gd->addWidget(qvBoton3, 0, 2);
    qvDBComboBoxFormatoFecha = new TqvDBComboBox(PanelDetallarConcepto);
    qvDBComboBoxFormatoFecha->setObjectName(QStringLiteral("qvDBComboBoxFormatoFecha"));
    qvDBComboBoxFormatoFecha->setCodedItems(FormatosFecha());
    qvDBComboBoxFormatoFecha->SetEtiqueta1(
        Etiqueta(gd, QStringLiteral("Formato Fecha:"), 1, 0, qvDBComboBoxFormatoFecha));
    gd->addWidget(qvDBComboBoxFormatoFecha, 1, 1);
    qvBoton2 = BotonAyudaPequeno(PanelDetallarConcepto, QStringLiteral("qvBoton2"));
    gd->addWidget(qvBoton2, 1, 2);
    gf->addWidget(PanelDetallarConcepto, 2, 0, 1, 5);
}

// Row 3 of the billing group, shown when the concepts go as one text.
void TPestanaConceptos::ConstruirArticuloPrincipal(QWidget *Grupo, QGridLayout *gf) {
    PanelArticuloPrincipal = new QWidget(Grupo);
    PanelArticuloPrincipal->setObjectName(QStringLiteral("PanelArticuloPrincipal"));
    auto *ga = new QGridLayout(PanelArticuloPrincipal);
    ga->setContentsMargins(0, 0, 0, 0);
    qvDBEditLookupArticuloPrincipal = CrearBusqueda(
        PanelArticuloPrincipal, QStringLiteral("qvDBEditLookupArticuloPrincipal"), busquedas::SqlArticulos(),
        busquedas::ColumnasArticulos(), QStringLiteral("Seleccionar Artículo"), {}, true);
    qvDBEditLookupArticuloPrincipal->setMaximumWidth(120);
    qvDBEditLookupArticuloPrincipal->SetEtiqueta1(
        Etiqueta(ga, QStringLiteral("Cód. Facturación:"), 0, 0, qvDBEditLookupArticuloPrincipal));
    ga->addWidget(qvDBEditLookupArticuloPrincipal, 0, 1);
    qvDBEditNombreArticuloPrincipal = EditDe(PanelArticuloPrincipal, "qvDBEditNombreArticuloPrincipal", true);
    ga->addWidget(qvDBEditNombreArticuloPrincipal, 0, 2, 1, 2);
    qvDBEditTextoFactura = EditDe(PanelArticuloPrincipal, "qvDBEditTextoFactura");
    qvDBEditTextoFactura->SetEtiqueta1(Etiqueta(ga, QStringLiteral("Texto Factura:"), 1, 0, qvDBEditTextoFactura));
    ga->addWidget(qvDBEditTextoFactura, 1, 1, 1, 2);
    BotonTextoFactura = new QPushButton(QStringLiteral("..."), PanelArticuloPrincipal);
    BotonTextoFactura->setObjectName(QStringLiteral("BotonTextoFactura"));
    BotonTextoFactura->setToolTip(QStringLiteral("Texto para la Factura"));
    BotonTextoFactura->setMaximumWidth(32);
    ga->addWidget(BotonTextoFactura, 1, 3);
    // A second combo over the field of qvDBComboBoxFormatoFecha: that one sits in the panel hidden
    // in this mode, and the date format is needed in both.
    qvDBComboBoxFormatoFecha2 = new TqvDBComboBox(PanelArticuloPrincipal);
    qvDBComboBoxFormatoFecha2->setObjectName(QStringLiteral("qvDBComboBoxFormatoFecha2"));
    qvDBComboBoxFormatoFecha2->setCodedItems(FormatosFecha());
    qvDBComboBoxFormatoFecha2->SetEtiqueta1(
        Etiqueta(ga, QStringLiteral("Formato Fecha:"), 2, 0, qvDBComboBoxFormatoFecha2));
    ga->addWidget(qvDBComboBoxFormatoFecha2, 2, 1);
    qvBoton5 = BotonAyudaPequeno(PanelArticuloPrincipal, QStringLiteral("qvBoton5"));
    ga->addWidget(qvBoton5, 2, 2, Qt::AlignLeft);
    ga->setColumnStretch(2, 1);
    gf->addWidget(PanelArticuloPrincipal, 3, 0, 1, 5);
}

// The reference, series, payment and portfolio of the notes billed; ColocarAlbaran places them.
void TPestanaConceptos::ConstruirAlbaran() {
    auto *grupoAlbaran = new QGroupBox(QStringLiteral("Albarán"), this);
    grupoAlbaran->setObjectName(QStringLiteral("GroupBoxAlbaran"));
    RejillaAlbaran = new QGridLayout(grupoAlbaran);
    QGridLayout *gb = RejillaAlbaran;
    qvDBEditReferencia = EditDe(grupoAlbaran, "qvDBEditReferencia");
    EtiquetasAlbaran[0] = Etiqueta(gb, QStringLiteral("Ref Albarán:"), 0, 0, qvDBEditReferencia);
    qvDBEditReferencia->SetEtiqueta1(EtiquetasAlbaran[0]);
    qvDBEditLookupSerieAlbaran =
        CrearBusqueda(grupoAlbaran, QStringLiteral("qvDBEditLookupSerieAlbaran"), busquedas::SqlSeries(),
                      {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")},
                      QStringLiteral("Seleccionar Serie Albaran"), {Filtrar_por_Empresa});
    qvDBEditLookupSerieAlbaran->setMaximumWidth(80);
    EtiquetasAlbaran[1] = Etiqueta(gb, QStringLiteral("Serie Albarán:"), 1, 0, qvDBEditLookupSerieAlbaran);
    qvDBEditLookupSerieAlbaran->SetEtiqueta1(EtiquetasAlbaran[1]);
    qvDBEditNombreSerie = EditDe(grupoAlbaran, "qvDBEditNombreSerie", true);
    qvDBEditLookupFormaPago =
        CrearBusqueda(grupoAlbaran, QStringLiteral("qvDBEditLookupFormaPago"), busquedas::SqlFormasPago(),
                      {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")},
                      QStringLiteral("Seleccionar Forma Pago"));
    // The tag tells qvDBEditLookupFormaPagoConfirmarCambios to copy the payment method itself as
    // well as its portfolio; with another tag it would copy just the portfolio.
    qvDBEditLookupFormaPago->Tag = 10;
    qvDBEditLookupFormaPago->setMaximumWidth(80);
    EtiquetasAlbaran[2] = Etiqueta(gb, QStringLiteral("Forma Pago: "), 2, 0, qvDBEditLookupFormaPago);
    qvDBEditLookupFormaPago->SetEtiqueta1(EtiquetasAlbaran[2]);
    qvDBEditNombreFormaPago = EditDe(grupoAlbaran, "qvDBEditNombreFormaPago", true);
    qvDBEditNombreCartera = EditDe(grupoAlbaran, "qvDBEditNombreCartera", true);
    EtiquetasAlbaran[3] = Etiqueta(gb, QStringLiteral("Cartera:"), 3, 0, qvDBEditNombreCartera);
    // Has to come after all ten pieces have been created, since it hands each of them to the grid.
    // The three name edits have no cell until then; the captions are placed by Etiqueta and moved
    // here if need be.
    ColocarAlbaran(false);
    // Stretch 5 against the billing group's 6: side by side they share the width at about that
    // ratio.
    FilaGrupos->addWidget(grupoAlbaran, 5);
}

// The tabs under the groups: the concepts, with the hidden billing's panel beside them, and the notes.
void TPestanaConceptos::ConstruirPaginas(QVBoxLayout *Raiz) {
    PageControlConceptos = new ui::TabPages(this);
    PageControlConceptos->setObjectName(QStringLiteral("PageControlConceptos"));
    Raiz->addWidget(PageControlConceptos, 1);
    auto *conceptos = new QWidget;
    conceptos->setObjectName(QStringLiteral("TabSheetConceptos"));
    auto *lc = new QVBoxLayout(conceptos);
    lc->setContentsMargins(2, 2, 2, 2);
    // Beside the tabs, where it takes no line of the grid's room; the hidden
    // billing's sums stand there too when its list goes under the grid.
    auto *esquina = new QWidget(PageControlConceptos);
    esquina->setObjectName(QStringLiteral("EsquinaConceptos"));
    EsquinaConceptos = new QHBoxLayout(esquina);
    EsquinaConceptos->setContentsMargins(0, 0, 0, 0);
    EsquinaConceptos->setSpacing(24);
    auto *precios = new QLabel(QStringLiteral("Precios sin IVA  "), esquina);
    precios->setObjectName(QStringLiteral("LabelPreciosSinIva"));
    precios->setToolTip(QStringLiteral("Los precios aquí reflejados estan sin IVA"));
    EsquinaConceptos->addWidget(precios);
    PageControlConceptos->setCornerWidget(esquina, Qt::TopRightCorner);
    FilaConceptos = new QBoxLayout(QBoxLayout::LeftToRight);
    lc->addLayout(FilaConceptos, 1);
    // The grid goes before the hidden-billing panel, for the panel's list copies its row height
    // from the grid. Adding them in this order to FilaConceptos also puts the grid on the left, or
    // on top when the row is turned.
    ConstruirRejillaConceptos(conceptos);
    ConstruirPanelOculto(conceptos);
    PageControlConceptos->addTab(conceptos, QStringLiteral(" Conceptos "));
    ConstruirNotasTecnicas();
}

void TPestanaConceptos::ConstruirRejillaConceptos(QWidget *Pagina) {
    qvDBGridLineasContrato = new TqvDBGrid(Pagina);
    qvDBGridLineasContrato->setObjectName(QStringLiteral("qvDBGridLineasContrato"));
    qvDBGridLineasContrato->setToolTip(QStringLiteral("Botón derecho. Subir, bajar o eliminar linea."));
    qvDBGridLineasContrato->setTitleLines(2);
    qvDBGridLineasContrato->allowInsert = true;
    qvDBGridLineasContrato->confirmDelete = true;
    ColumnasRejilla(qvDBGridLineasContrato, ColumnasConceptos());
    // The mark is stored as 1 or 0; RellenarPanelOculto tests for 1, so the values given here and
    // that test must change together.
    qvDBGridLineasContrato->setControlType({QStringLiteral("DETALLARENFACTURASN;CheckBox;1;0")});
    // The name gives way, so that quantities, prices and amounts show whole beside it.
    qvDBGridLineasContrato->setFillColumn(QStringLiteral("NOMBREARTICULO"), kLetrasNombre, ColumnaVistaTrasNombre);
    // Its titles and three rows above its scroll bar, however short the tab.
    qvDBGridLineasContrato->setMinimumHeight(qvDBGridLineasContrato->horizontalHeader()->sizeHint().height() +
                                             3 * qvDBGridLineasContrato->verticalHeader()->defaultSectionSize() +
                                             qvDBGridLineasContrato->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                             2 * qvDBGridLineasContrato->frameWidth());
    FilaConceptos->addWidget(qvDBGridLineasContrato, 1);
}

// Beside the grid in the hidden billing: which lines the invoice shows, and the sums of both parts.
void TPestanaConceptos::ConstruirPanelOculto(QWidget *Pagina) {
    PanelOculto = new QWidget(Pagina);
    PanelOculto->setObjectName(QStringLiteral("PanelOculto"));
    // The parts go in as caption, list, sums and closing stretch. ColocarPanelOculto reaches the
    // list by position 1 and puts the sums back at position 2, so a part added between them would
    // upset both.
    CapaPanelOculto = new QBoxLayout(QBoxLayout::TopToBottom, PanelOculto);
    QBoxLayout *lo = CapaPanelOculto;
    lo->setContentsMargins(0, 0, 0, 0);
    LabelMostrarAlFacturar = new QLabel(QStringLiteral("Mostrar al Facturar"), PanelOculto);
    LabelMostrarAlFacturar->setObjectName(QStringLiteral("LabelMostrarAlFacturar"));
    lo->addWidget(LabelMostrarAlFacturar);
    PanelRellenarConceptos = new QTableWidget(0, 2, PanelOculto);
    PanelRellenarConceptos->setObjectName(QStringLiteral("PanelRellenarConceptos"));
    PanelRellenarConceptos->setHorizontalHeaderLabels({QStringLiteral("Imprimir"), QStringLiteral("Importe")});
    PanelRellenarConceptos->verticalHeader()->hide();
    // The list mirrors the grid and is rebuilt whole by RellenarPanelOculto. Anything typed in it
    // would be lost and would reach no field, so it takes neither edits nor a selection; the marks
    // are changed in the grid.
    PanelRellenarConceptos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PanelRellenarConceptos->setSelectionMode(QAbstractItemView::NoSelection);
    PanelRellenarConceptos->horizontalHeader()->setStretchLastSection(true);
    PanelRellenarConceptos->setMinimumWidth(170);
    // A row of the list for each line of the grid, as tall.
    PanelRellenarConceptos->verticalHeader()->setDefaultSectionSize(
        qvDBGridLineasContrato->verticalHeader()->defaultSectionSize());
    lo->addWidget(PanelRellenarConceptos, 1);
    TotalesPanelOculto = new QWidget(PanelOculto);
    TotalesPanelOculto->setObjectName(QStringLiteral("TotalesPanelOculto"));
    auto *totales = new QGridLayout(TotalesPanelOculto);
    totales->setContentsMargins(0, 0, 0, 0);
    LabelMostrado = new QLabel(TotalesPanelOculto);
    LabelMostrado->setObjectName(QStringLiteral("LabelMostrado"));
    LabelResto = new QLabel(TotalesPanelOculto);
    LabelResto->setObjectName(QStringLiteral("LabelResto"));
    for (QLabel *l : {LabelMostrado, LabelResto}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EtiquetasTotalesOculto[0] = new QLabel(QStringLiteral("Mostrado:"), TotalesPanelOculto);
    EtiquetasTotalesOculto[1] = new QLabel(QStringLiteral("Resto:"), TotalesPanelOculto);
    // Needs the four labels and the grid layout of TotalesPanelOculto, all made just above. It
    // starts in two lines, the form that goes with the list beside the grid.
    ColocarTotalesOculto(false);
    lo->addWidget(TotalesPanelOculto);
    lo->addStretch(0);  // under the grid, what is left of the line
    FilaConceptos->addWidget(PanelOculto);
}

void TPestanaConceptos::ConstruirNotasTecnicas() {
    auto *notas = new QWidget;
    notas->setObjectName(QStringLiteral("TabSheetNotasTecnicas"));
    auto *ln = new QVBoxLayout(notas);
    // The address in the link leads nowhere; it makes the text clickable, and its activation runs
    // Label19Click, which opens the notes in a larger editor.
    Label19 = new QLabel(QStringLiteral("<a href=\"#\">Editar RTF</a>"), notas);
    Label19->setObjectName(QStringLiteral("Label19"));
    ln->addWidget(Label19, 0, Qt::AlignLeft);
    wwDBRichEdit1 = new TDBRichEdit(notas);
    wwDBRichEdit1->setObjectName(QStringLiteral("wwDBRichEdit1"));
    ln->addWidget(wwDBRichEdit1, 1);
    PageControlConceptos->addTab(notas, QStringLiteral("  Notas Técnicas  "));
}

// The grid's menu and its actions' handlers.
void TPestanaConceptos::ConstruirMenuConceptos() {
    PopupMenuConceptos = new QMenu(this);
    PopupMenuConceptos->setObjectName(QStringLiteral("PopupMenuConceptos"));
    SubirLineaConcepto = PopupMenuConceptos->addAction(QStringLiteral("&Subir línea"));
    // F7 moves the line down and Ctrl+F7 moves it up. qvDBGridLineasContratoKeyDown handles the
    // same keys on its own, so a shortcut changed here and not there would show a key that does
    // something else.
    SubirLineaConcepto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F7));
    BajarLineaConcepto = PopupMenuConceptos->addAction(QStringLiteral("&Bajar línea"));
    BajarLineaConcepto->setShortcut(QKeySequence(Qt::Key_F7));
    EliminarLineaConcepto = PopupMenuConceptos->addAction(QStringLiteral("&Eliminar línea"));
    EliminarLineaConcepto->setShortcut(QKeySequence(Qt::Key_F8));
    PopupMenuConceptos->addSeparator();
    MenuCancelarConcepto = PopupMenuConceptos->addAction(QStringLiteral("&Cancelar Concepto"));
    MenuCancelarConcepto->setToolTip(QStringLiteral("Cancelar el concepto"));
    // The keys are the grid's own (below); the menu shows them.
    for (QAction *a : PopupMenuConceptos->actions()) a->setShortcutContext(Qt::WidgetShortcut);
    connect(SubirLineaConcepto, &QAction::triggered, this, [this] { ui::guard([&] { SubirConcepto(); }); });
    connect(BajarLineaConcepto, &QAction::triggered, this, [this] { ui::guard([&] { BajarConcepto(); }); });
    connect(EliminarLineaConcepto, &QAction::triggered, this, [this] { ui::guard([&] { EliminarConcepto(); }); });
    connect(MenuCancelarConcepto, &QAction::triggered, this,
            [this] { ui::guard([&] { MenuCancelarConceptoClick(); }); });
    connect(PopupMenuConceptos, &QMenu::aboutToShow, this, [this] { ui::guard([&] { PopupMenuConceptosPopup(); }); });
    qvDBGridLineasContrato->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling widget Qt gives this point in the viewport's coordinates, so the viewport
    // maps it to the screen. Mapped from the grid itself, the menu would open displaced by the
    // height and width of the headers.
    connect(qvDBGridLineasContrato, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuConceptos->popup(qvDBGridLineasContrato->viewport()->mapToGlobal(p)); });
}

// ---------------------------------------------------------------- bindings

void TPestanaConceptos::EnlazarDatos() {
    // Without a data module the tab is still laid out, with its controls unbound. The handlers
    // that reach for D() must not run in that case.
    if (!DatosComunes) return;
    EnlazarFicha();
    EnlazarLineas();
}

// The period's fields.
void TPestanaConceptos::EnlazarFicha() {
    db::DataSource *f = &D().dsContratosFicha;
    // The table holds the controls that share the DataControl interface. The lookups are bound
    // apart through their own SetDataSource and SetDataField, and so are the text label and the
    // notes box, which are a QLabel and a QTextEdit with a link inside. A control added to the tab
    // must be bound in one of the two places.
    const std::pair<ui::DataControl *, const char *> enlaces[] = {
        {DateTimePickerFechaInicio, "FECHAINICIO"},
        {DateTimePickerFechaFin, "FECHAFIN"},
        {qvDBComboBoxPeriodicidad, "TIPOVENCIMIENTOS"},
        {qvDBCheckBoxPrecioRecibo, "TOTALPORVENCIMIENTOSN"},
        {qvDBEditHorasContratadas, "HORAS_CONTRATADAS"},
        {qvDBEditHorasConsumidas, "HORAS_CONSUMIDAS"},
        {qvDBCheckBoxNoAplicarIPC, "IPC_NOAPLICARLOSN"},
        {qvDBEditTotalAlbaran, "TOTALALBARAN"},
        {RadioGroupAlFacturar, "DETALLARALBARANSN"},
        {qvDBComboBoxProrrateo, "TIPODEPRORRATEO"},
        {qvDBComboBoxFormatoFecha, "TIPOFORMATOFECHA"},
        {qvDBComboBoxFormatoFecha2, "TIPOFORMATOFECHA"},
        {qvDBEditNombreArticuloPrincipal, "NOMBREARTICULOPRINCIPAL"},
        {qvDBEditTextoFactura, "TEXTOFACTURA"},
        {qvDBEditReferencia, "REFERENCIAALBARAN"},
        {qvDBEditNombreSerie, "NOMBRESERIE"},
        {qvDBEditNombreFormaPago, "NOMBREFORMAPAGO"},
        {qvDBEditNombreCartera, "NOMBRECARTERA"},
    };
    for (const auto &[c, campo] : enlaces) {
        c->setDataSource(f);
        c->setDataField(QLatin1String(campo));
    }
    DBTextIPC->setDataSource(f);
    DBTextIPC->setDataField(QStringLiteral("IPC_INCREMENTOPORCENTAJE"));
    qvDBEditLookupArticuloPrincipal->SetDataSource(f);
    qvDBEditLookupArticuloPrincipal->SetDataField(QStringLiteral("CODIGOARTICULOPRINCIPAL"));
    qvDBEditLookupSerieAlbaran->SetDataSource(f);
    qvDBEditLookupSerieAlbaran->SetDataField(QStringLiteral("CODIGOSERIE"));
    qvDBEditLookupFormaPago->SetDataSource(f);
    qvDBEditLookupFormaPago->SetDataField(QStringLiteral("CODIGOFORMAPAGO"));
    wwDBRichEdit1->setDataSource(f);
    wwDBRichEdit1->setDataField(QStringLiteral("NOTASTECNICAS_RTF"));
}

// The concept lines: the grid, the hidden billing's sums and each line's amount.
void TPestanaConceptos::EnlazarLineas() {
    TDatosComunes &d = D();
    qvDBGridLineasContrato->setDataSource(&d.dsLineasAlbaran);
    // A source of the tab's own over the same lines, so that its callbacks don't take the place of
    // those of the shared source the grid uses. Auto-edit is off because it just listens and
    // should not put the lines into editing.
    dsLineasAlbaranOculto.setDataSet(&d.tLineasAlbaran);
    dsLineasAlbaranOculto.setAutoEdit(false);
    // Posting, cancelling, opening or closing the lines can change which of them add to the shown
    // part, so the sums are worked out again at each change of state. In the other billing modes
    // nobody sees the sums, and the work is left out.
    dsLineasAlbaranOculto.onStateChange = [this](db::DataSource &) {
        ui::guard([&] {
            db::DataSet &p = D().tContratosFicha;
            if (p.active() && !p.isEmpty() && p.fieldByName(QStringLiteral("DETALLARALBARANSN")).asInteger() == 2)
                CalcularImportesFacturacionOculta();
        });
    };
    dsLineasAlbaranOculto.onDataChange = [this](db::DataSource &, db::Field *) {
        ui::guard([&] { RellenarPanelOculto(); });
    };
    dsFichaOculto.setDataSet(&d.tContratosFicha);
    dsFichaOculto.setAutoEdit(false);
    // Listens to TOTALALBARAN alone, from which CalcularImportesFacturacionOculta takes the rest.
    // A notice that names no field is ignored, and so is one that comes while the panel is hidden:
    // MostrarFacturacionOculta works out both sums when it shows the panel.
    dsFichaOculto.onDataChange = [this](db::DataSource &, db::Field *campo) {
        if (!campo || campo->fieldName() != QLatin1String("TOTALALBARAN") || !PanelOculto->isVisibleTo(this)) return;
        ui::guard([&] { CalcularImportesFacturacionOculta(); });
    };
    // The line amount whenever its quantity, price or discount is written.
    for (const char *n : {"CANTIDAD", "PRECIO", "DESCUENTO"})
        if (db::Field *c = d.tLineasAlbaran.findField(QLatin1String(n)))
            escuchas_ += c->onChange.connect([this](db::Field &) {
                // Only what the user types here: the data module's own copies keep their amounts.
                if (v_.Inicializada() && v_.isVisible()) ui::guard([&] { qvDBEditCantidadExit(); });
            });
}

// ---------------------------------------------------------------- the in-cell editors

void TPestanaConceptos::ConstruirEditoresRejilla() {
    // The grid receives functions that make an editor, not the editors themselves, so an editor
    // exists just when the grid has asked for one. Code that uses qvDBEditLookupCodigoArticulo or
    // qvDBEditLookupCodigoAlmacen must allow for null.
    qvDBGridLineasContrato->setColumnEditor(QStringLiteral("CODIGOARTICULO"),
                                            [this](QWidget *padre) { return EditorArticulo(padre); });
    qvDBGridLineasContrato->setColumnEditor(QStringLiteral("CODIGOALMACEN"),
                                            [this](QWidget *padre) { return EditorAlmacen(padre); });
    for (int n : {1, 2})
        qvDBGridLineasContrato->setColumnEditor(QStringLiteral("CODIGOESTADISTICA%1").arg(n),
                                                [n](QWidget *padre) { return EditorEstadistica(padre, n); });
    const std::pair<const char *, const char *> edits[] = {{"NOMBREARTICULO", "qvDBEditNombreArticulo"},
                                                           {"CANTIDAD", "qvDBEditCantidad"},
                                                           {"PRECIO", "qvDBEditPrecio"},
                                                           {"DESCUENTO", "qvDBEditDescuento"}};
    for (const auto &[campo, nombre] : edits) {
        // Copied into a string that the function below captures by value, because that function is
        // called after this loop's variables are gone. These plain edits are returned without a
        // data source, unlike the lookups, which bind themselves.
        const QString n = QLatin1String(nombre);
        qvDBGridLineasContrato->setColumnEditor(QLatin1String(campo), [n](QWidget *padre) {
            auto *e = new TqvDBEdit(padre);
            e->setObjectName(n);
            e->setFrame(false);
            return e;
        });
    }
}

TqvDBEditLookup *TPestanaConceptos::EditorArticulo(QWidget *Padre) {
    TqvDBEditLookup *l =
        CrearBusqueda(Padre, QStringLiteral("qvDBEditLookupCodigoArticulo"), busquedas::SqlArticulos(),
                      busquedas::ColumnasArticulos(), QStringLiteral("Seleccionar Artículo"), {}, true);
    EnRejilla(l);
    l->SetDataSource(&D().dsLineasAlbaran);
    l->SetDataField(QStringLiteral("CODIGOARTICULO"));
    // Two separate moments: confirming a row copies the article into the line, while leaving the
    // editor checks that the typed code led to an article. The lookup itself is passed on, since
    // the member may already point to a newer editor.
    l->OnConfirmarCambios = [this, l](QObject *) { qvDBEditLookupCodigoArticuloConfirmarCambios(l); };
    l->OnExit = [this, l](QObject *) { qvDBEditLookupCodigoArticuloExit(l); };
    qvDBEditLookupCodigoArticulo = l;
    // Clears the member when its editor dies, so that it doesn't dangle. The comparison matters if
    // the grid makes a new editor before it destroys the old one: the old one's end must not wipe
    // the pointer to the new.
    connect(l, &QObject::destroyed, this, [this, l] {
        if (qvDBEditLookupCodigoArticulo == l) qvDBEditLookupCodigoArticulo = nullptr;
    });
    return l;
}

TqvDBEditLookup *TPestanaConceptos::EditorAlmacen(QWidget *Padre) {
    TqvDBEditLookup *l = CrearBusqueda(
        Padre, QStringLiteral("qvDBEditLookupCodigoAlmacen"), busquedas::SqlAlmacenes(false),
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, QStringLiteral("Seleccionar Almacen"));
    EnRejilla(l);
    // The warehouse search is limited by the parameter ParGrupoEmpresas, which has to carry the
    // active group before the lookup runs its query. The test lets a query without the parameter
    // pass.
    if (db::Param *p = l->ParamByName(QStringLiteral("ParGrupoEmpresas"))) p->setAsInteger(GrupoEmpresasActivo);
    l->SetDataSource(&D().dsLineasAlbaran);
    l->SetDataField(QStringLiteral("CODIGOALMACEN"));
    // The edit is bound to the code alone, so the warehouse's key has to be copied here; otherwise
    // the line would show the new code and still hold the key of the former warehouse.
    l->OnConfirmarCambios = [l](QObject *) {
        db::DataSet &t = D().tLineasAlbaran;
        if (!EnEdicionOInsercion(t)) return;
        Poner(t, "IDALMACENLINEA", ValorBusqueda(l, QStringLiteral("IDALMACENES")));
        Poner(t, "CODIGOALMACEN", ValorBusqueda(l, QStringLiteral("CODIGO")));
    };
    qvDBEditLookupCodigoAlmacen = l;
    connect(l, &QObject::destroyed, this, [this, l] {
        if (qvDBEditLookupCodigoAlmacen == l) qvDBEditLookupCodigoAlmacen = nullptr;
    });
    return l;
}

// ---------------------------------------------------------------- handlers

// The grid's columns, keys and colours.
void TPestanaConceptos::ConectarRejilla() {
    qvDBGridLineasContrato->onColEnter = [this](ui::DBGrid &, int c) {
        ui::guard([&] { qvDBGridLineasContratoColEnter(c); });
    };
    // The key comes by reference and is set to zero once it has been used, so that the grid
    // doesn't act on it as well. The flag starts false: if the handler fails halfway, the key is
    // left as it came.
    qvDBGridLineasContrato->onKeyDown = [this](ui::DBGrid &, int &tecla, Qt::KeyboardModifiers m) {
        bool usada = false;
        ui::guard([&] { usada = qvDBGridLineasContratoKeyDown(tecla, m); });
        if (usada) tecla = 0;
    };
    qvDBGridLineasContrato->onCalcCellColors = [this](ui::DBGrid &g, db::Field *f, int fila, bool r, ui::CellStyle &e) {
        PintarCelda(g, f, fila, r, e);
    };
    // The filter serves two ends for the grid: a resize chooses again which columns stay in sight
    // after the name, and the arrival of the focus tells the window that the grid is the current
    // control.
    qvDBGridLineasContrato->installEventFilter(this);
}

void TPestanaConceptos::ConectarControles() {
    // Choosing an item swaps the two panels of the billing group at once. The list of the hidden
    // billing and the grid's columns are not touched here; they change in
    // MostrarFacturacionOculta, which goes by the field's value.
    connect(RadioGroupAlFacturar, &ui::DBRadioGroup::itemChosen, this,
            [this](int) { ui::guard([&] { RadioGroupAlFacturarChange(); }); });
    ConectarBusquedas();
    // Every field's focus tells the window which control is current.
    for (QWidget *w : std::initializer_list<QWidget *>{
             DateTimePickerFechaInicio, DateTimePickerFechaFin, qvDBComboBoxPeriodicidad, qvDBCheckBoxPrecioRecibo,
             qvDBEditHorasContratadas, qvDBEditHorasConsumidas, qvDBEditTextoFactura, qvDBEditReferencia,
             RadioGroupAlFacturar, qvDBComboBoxProrrateo, qvDBComboBoxFormatoFecha, qvDBComboBoxFormatoFecha2,
             qvDBCheckBoxNoAplicarIPC})
        w->installEventFilter(this);
    ConectarBotones();
}

void TPestanaConceptos::ConectarBusquedas() {
    qvDBEditLookupArticuloPrincipal->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupArticuloPrincipalConfirmarCambios();
    };
    qvDBEditLookupSerieAlbaran->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupSerieAlbaranConfirmarCambios();
    };
    qvDBEditLookupFormaPago->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupFormaPagoConfirmarCambios(qvDBEditLookupFormaPago);
    };
    qvDBEditLookupFormaPago->OnExit = [this](QObject *) { qvDBEditLookupFormaPagoExit(); };
    // The series search is filtered by company, and the active one is taken at each entry instead
    // of once at construction, so the lookup follows a change of company. The header's own entry
    // handler runs first, which requires v_.Cabecera to exist by the time the focus arrives.
    qvDBEditLookupSerieAlbaran->OnEnter = [this](QObject *s) {
        v_.Cabecera->qvDBEditLookupSerieAlbaranEnter();
        qvDBEditLookupSerieAlbaran->ValorGrupoEmpresas = EmpresaActiva;
        v_.CambioControl(s);
    };
    // The lookups report their focus through OnEnter, the other controls through the event filter.
    // The series lookup stays out of this loop because its OnEnter does more, and a second
    // assignment here would replace that one.
    for (TqvDBEditLookup *l : {qvDBEditLookupArticuloPrincipal, qvDBEditLookupFormaPago}) {
        l->OnEnter = [this](QObject *s) { v_.CambioControl(s); };
        l->OnDblClick = [l](QObject *) { l->AbrirScan(0); };
    }
}

// The buttons, the help buttons and the technical notes.
void TPestanaConceptos::ConectarBotones() {
    connect(BotonTextoFactura, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonTextoFacturaClick(); }); });
    connect(BotonMasDatosFicha, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonMasDatosFichaClick(); }); });
    connect(qvBotonAyudaConfirmacion, &QToolButton::clicked, this,
            [this] { ui::guard([&] { AyudaModosFacturacion(); }); });
    connect(qvBoton2, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaFormatoFecha(); }); });
    connect(qvBoton5, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaFormatoFecha(); }); });
    connect(qvBoton3, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaProrrateo(); }); });
    connect(Label19, &QLabel::linkActivated, this, [this](const QString &) { ui::guard([&] { Label19Click(); }); });
    // The two calls go in pairs: entering the box may put the period into editing, and leaving it
    // posts the period if it was the entry that did so.
    wwDBRichEdit1->alEntrar = [this] { wwDBRichEdit1Enter(); };
    wwDBRichEdit1->alSalir = [this] { wwDBRichEdit1Exit(); };
}

// Decides from the tab's width in pixels whether the billing and delivery-note groups stand side
// by side or one under the other. The width is kept in AnchoFicha, and the hidden billing's list
// is placed before the early returns, because it depends on the width even when the groups stay as
// they are.
void TPestanaConceptos::AcomodarGrupos(int Ancho) {
    AnchoFicha = Ancho;
    AcomodarPanelOculto();
    if (!FilaGrupos || FilaGrupos->count() < 2) return;
    // In a row the groups take their row layout: their widths then count.
    if (FilaGrupos->direction() == QBoxLayout::LeftToRight || AnchoGruposEnFila == 0) {
        // Once stacked, the groups have another layout and so another minimum width. The one
        // measured in a row is therefore kept and used until they are in a row again; measuring
        // the stacked form would compare with the wrong limit and could turn the groups back and
        // forth near it.
        AnchoGruposEnFila = 0;
        for (const char *g : {"GroupBoxFacturacion", "GroupBoxAlbaran"})
            if (auto *w = findChild<QWidget *>(QLatin1String(g))) AnchoGruposEnFila += w->minimumSizeHint().width();
    }
    int enFila = AnchoGruposEnFila;
    if (auto *w = findChild<QWidget *>(QStringLiteral("GroupBoxPeriodo"))) enFila += w->minimumSizeHint().width();
    const QMargins m = layout()->contentsMargins();
    // Adds the tab's margins, the two gaps between the three groups and 12 for the page's frame.
    // With groups of 300, 350 and 250, margins of 4 and gaps of 6 the limit is 900 + 8 + 12 + 12 =
    // 932: a width of 932 keeps the row, 931 stacks them. An unset spacing is negative and counts
    // as 0.
    enFila += m.left() + m.right() + 2 * std::max(0, FilaGrupos->spacing()) + 12;
    const auto sentido = Ancho >= enFila ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (FilaGrupos->direction() == sentido) return;
    FilaGrupos->setDirection(sentido);
    const bool compacto = sentido == QBoxLayout::TopToBottom;
    // Under the billing group, the delivery note's fields take three lines
    // instead of four and the billing modes two columns: the group as tall as
    // before, the concept grid stays in sight.
    RadioGroupAlFacturar->setColumns(compacto ? 2 : 1);
    ColocarAlbaran(compacto);
}

// Lays the delivery note's ten pieces out in four lines or in three. It can be called again at
// will: each call takes them all out and puts them back, without creating or destroying a control.
void TPestanaConceptos::ColocarAlbaran(bool Compacto) {
    struct Sitio {
        int fila, columna, columnas;
    };
    // Each piece carries its place, as row, column and columns spanned, for both forms. The
    // portfolio's caption, for instance, goes from row 3, column 0 in four lines to row 0, column
    // 3 in three, beside the reference; that is the line saved.
    struct Pieza {
        QWidget *control;
        Sitio enCuatro, enTres;
    };
    // In three lines the names take the whole width under the reference and the portfolio.
    const Pieza piezas[] = {
        {EtiquetasAlbaran[0], {0, 0, 1}, {0, 0, 1}},     {qvDBEditReferencia, {0, 1, 2}, {0, 1, 2}},
        {EtiquetasAlbaran[1], {1, 0, 1}, {1, 0, 1}},     {qvDBEditLookupSerieAlbaran, {1, 1, 1}, {1, 1, 1}},
        {qvDBEditNombreSerie, {1, 2, 1}, {1, 2, 3}},     {EtiquetasAlbaran[2], {2, 0, 1}, {2, 0, 1}},
        {qvDBEditLookupFormaPago, {2, 1, 1}, {2, 1, 1}}, {qvDBEditNombreFormaPago, {2, 2, 1}, {2, 2, 3}},
        {EtiquetasAlbaran[3], {3, 0, 1}, {0, 3, 1}},     {qvDBEditNombreCartera, {3, 1, 2}, {0, 4, 1}},
    };
    // All the pieces leave the grid before the first one goes back, so no cell holds two of them
    // on the way. Taking out a piece that was not in the grid yet, as happens with the names the
    // first time, does nothing.
    for (const Pieza &p : piezas) RejillaAlbaran->removeWidget(p.control);
    for (const Pieza &p : piezas) {
        const Sitio &s = Compacto ? p.enTres : p.enCuatro;
        RejillaAlbaran->addWidget(p.control, s.fila, s.columna, 1, s.columnas);
    }
    // The portfolio's name takes more of the first line than the reference.
    for (int c = 0; c < 5; ++c) RejillaAlbaran->setColumnStretch(c, c == 2 ? 1 : Compacto && c == 4 ? 3 : 0);
    // The spare height goes to the first row without controls: row 3 in the three-line form, row 4
    // in the other. All the rows are set, zeros included, so that no stretch of the former
    // arrangement remains.
    for (int f = 0; f < 5; ++f) RejillaAlbaran->setRowStretch(f, f == (Compacto ? 3 : 4) ? 1 : 0);
}

// ---------------------------------------------------------------- the concept grid's room

void TPestanaConceptos::AcomodarPanelOculto() {
    // There is nothing to decide until AcomodarGrupos has given a width.
    if (AnchoFicha <= 0) return;
    const TqvDBGrid *g = qvDBGridLineasContrato;
    // What the grid takes to show its columns as far as the amount without scrolling, the list
    // beside it included. With columns of 700, frame 2, row header 20, scroll bar 16, gap 6, list
    // 170, margins 8 and the page's 12, it asks for 934: from 934 up the list stands beside the
    // grid, at 933 it goes under it.
    int pide = AnchoColumnasHasta(QStringLiteral("IMPORTELINEA")) + 2 * g->frameWidth() +
               g->verticalHeader()->sizeHint().width() + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pide += FilaConceptos->spacing() + PanelRellenarConceptos->sizeHint().width();
    const QMargins m = layout()->contentsMargins();
    // The tab page's frame and margins, as AcomodarGrupos counts them.
    pide += m.left() + m.right() + 12;
    ColocarPanelOculto(AnchoFicha < pide);
}

// Moves the hidden billing's panel beside the grid or under it. It returns at once if the panel is
// already there, so calling it at each change of width costs nothing. PanelOcultoDebajo is also
// what MostrarFacturacionOculta goes by to know whether the sums are outside the panel.
void TPestanaConceptos::ColocarPanelOculto(bool Debajo) {
    if (Debajo == PanelOcultoDebajo) return;
    PanelOcultoDebajo = Debajo;
    FilaConceptos->setDirection(Debajo ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Beside the grid its parts stand one under another and the list takes the
    // height; under it they stand in a line, the list three rows tall.
    CapaPanelOculto->setDirection(Debajo ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    CapaPanelOculto->setStretch(1, Debajo ? 0 : 1);
    CapaPanelOculto->setStretch(3, Debajo ? 1 : 0);
    CapaPanelOculto->setAlignment(LabelMostrarAlFacturar, Debajo ? Qt::AlignTop : Qt::Alignment());
    // Under the grid the list takes lines the record may not have in sight:
    // the sums go on the tabs' line, in a row, where they are read at once.
    if (Debajo) {
        CapaPanelOculto->removeWidget(TotalesPanelOculto);
        // The sums change parent as well as layout: in the corner they belong to the corner's
        // widget, so hiding PanelOculto no longer hides them, and other methods have to show and
        // hide them apart.
        TotalesPanelOculto->setParent(EsquinaConceptos->parentWidget());
        EsquinaConceptos->insertWidget(0, TotalesPanelOculto);
    } else {
        EsquinaConceptos->removeWidget(TotalesPanelOculto);
        TotalesPanelOculto->setParent(PanelOculto);
        // Position 2 puts the sums back between the list, at 1, and the closing stretch.
        CapaPanelOculto->insertWidget(2, TotalesPanelOculto);
    }
    ColocarTotalesOculto(Debajo);
    // In Qt, setParent leaves a widget hidden, so the visibility has to be given back after the
    // move. Beside the grid the sums can simply be visible, as they follow the panel that holds
    // them; in the corner they are shown just while that panel would be.
    TotalesPanelOculto->setVisible(!Debajo || PanelOculto->isVisibleTo(this));
    // Header, three rows and both edges of the frame: with a header of 24, rows of 22 and a frame
    // of 1 that is 24 + 66 + 2 = 92 pixels. Beside the grid the limit is lifted, or the list would
    // stay short after coming back from below.
    const int alto = PanelRellenarConceptos->horizontalHeader()->sizeHint().height() +
                     3 * PanelRellenarConceptos->verticalHeader()->defaultSectionSize() +
                     2 * PanelRellenarConceptos->frameWidth();
    PanelRellenarConceptos->setMaximumHeight(Debajo ? alto : QWIDGETSIZE_MAX);
}

// Arranges the four labels in one line or in two lines of caption and value. The cast relies on
// ConstruirPanelOculto having given TotalesPanelOculto a QGridLayout.
void TPestanaConceptos::ColocarTotalesOculto(bool EnFila) {
    auto *g = static_cast<QGridLayout *>(TotalesPanelOculto->layout());
    QWidget *piezas[] = {EtiquetasTotalesOculto[0], LabelMostrado, EtiquetasTotalesOculto[1], LabelResto};
    for (QWidget *w : piezas) g->removeWidget(w);
    // The array alternates caption and value, so the index gives the cell: i = 2, "Resto:", goes
    // to row 0, column 2 in a single line and to row 2 / 2 = 1, column 2 % 2 = 0 in two.
    for (int i = 0; i < 4; ++i) g->addWidget(piezas[i], EnFila ? 0 : i / 2, EnFila ? i : i % 2);
    // A spacing of -1 returns the choice to the widget style, which undoes the 6 pixels of the
    // single line.
    g->setHorizontalSpacing(EnFila ? 6 : -1);
    g->setColumnMinimumWidth(2, EnFila ? 12 : 0);
}

// Adds up the visible columns in their order on screen, not in that of the list, up to Campo and
// with it included. The name counts with its least width, 24 characters, instead of the present
// one, since it is the column that gives way. If Campo is hidden or missing, the loop never stops
// early and the sum covers all the visible columns.
int TPestanaConceptos::AnchoColumnasHasta(const QString &Campo) const {
    const TqvDBGrid *g = qvDBGridLineasContrato;
    const QHeaderView *h = g->horizontalHeader();
    int ancho = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int i = h->logicalIndex(v);
        if (h->isSectionHidden(i)) continue;
        const QString &campo = g->columns().at(i).fieldName;
        ancho += campo.compare(QLatin1String("NOMBREARTICULO"), Qt::CaseInsensitive) == 0
                     ? g->charsToPixels(kLetrasNombre)
                     : g->columnPixels(i);
        if (campo.compare(Campo, Qt::CaseInsensitive) == 0) break;
    }
    return ancho;
}

// Chooses how far the columns must stay in sight once the name has shrunk: up to the warehouse if
// there is room, otherwise up to the amount. If the columns as far as CODIGOALMACEN need 820
// pixels, a Sitio of 820 chooses the warehouse and 819 the amount.
void TPestanaConceptos::AjustarColumnaNombre(int Sitio) {
    const QString hasta = Sitio >= AnchoColumnasHasta(QStringLiteral("CODIGOALMACEN")) ? QStringLiteral("CODIGOALMACEN")
                                                                                       : QStringLiteral("IMPORTELINEA");
    // With the same choice as before the grid isn't set up again, so a run of resize events costs
    // one comparison each until the limit is crossed.
    if (hasta == ColumnaVistaTrasNombre) return;
    ColumnaVistaTrasNombre = hasta;
    qvDBGridLineasContrato->setFillColumn(QStringLiteral("NOMBREARTICULO"), kLetrasNombre, hasta);
}

TPestanaConceptos::~TPestanaConceptos() {
    // The hidden source is the tab's own: silent before it lets its lines go.
    dsLineasAlbaranOculto.onStateChange = nullptr;
    dsLineasAlbaranOculto.onDataChange = nullptr;
    dsLineasAlbaranOculto.setDataSet(nullptr);
    // The grid is a child widget, destroyed by the QWidget base after this body and the tab's
    // members are gone. Unbound here, it no longer follows the shared lines in between.
    qvDBGridLineasContrato->setDataSource(nullptr);
}

bool TPestanaConceptos::eventFilter(QObject *o, QEvent *e) {
    if (o == qvDBGridLineasContrato && e->type() == QEvent::Resize) {
        // The grid's own frame, indicator and scroll bar stay as they are: the rest is the columns'.
        const int borde = qvDBGridLineasContrato->width() - qvDBGridLineasContrato->viewport()->width();
        ui::guard([&] { AjustarColumnaNombre(static_cast<QResizeEvent *>(e)->size().width() - borde); });
    } else if (e->type() == QEvent::FocusIn) {
        ui::guard([&] { v_.CambioControl(o); });
    } else if (o == Label18 && e->type() == QEvent::MouseButtonRelease) {
        ui::guard([&] { BotonMasDatosFichaClick(); });
        // The click ends here. The resize and focus events go on to their own widgets, which still
        // need them.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- billing modes

void TPestanaConceptos::RadioGroupAlFacturarChange() {
    // Item 1 bills every concept on its own and needs the proration and the date format. The
    // others, 0 and 2, both produce a grouped line, so they share the panel with the billing code
    // and the invoice text. Any position other than 1 falls on that second panel.
    const int item = RadioGroupAlFacturar->itemIndex();
    PanelArticuloPrincipal->setVisible(item != 1);
    PanelDetallarConcepto->setVisible(item == 1);
}

// Puts the tab in the billing mode of the current period: columns of the grid, list and sums of
// the hidden billing, and the panels. It has to be called when the period or its mode changes, and
// does nothing before the window is initialised. A closed or empty period counts as not hidden.
void TPestanaConceptos::MostrarFacturacionOculta() {
    if (!v_.Inicializada()) return;
    PanelOculto->hide();
    // With the list under the grid, the sums live in the corner of the tabs and wouldn't disappear
    // with the panel.
    if (PanelOcultoDebajo) TotalesPanelOculto->hide();
    db::DataSet &p = D().tContratosFicha;
    const bool oculta =
        p.active() && !p.isEmpty() && p.fieldByName(QStringLiteral("DETALLARALBARANSN")).asInteger() == 2;
    QSet<int> columnas;
    // Gives indexes 0 to 13 in hidden billing, and the same without 1, the mark's column, in the
    // other modes: fourteen columns or thirteen.
    for (int i = 0; i <= 13; ++i)
        if (oculta || i != 1) columnas.insert(i);
    qvDBGridLineasContrato->CambioVisor(0, columnas);
    // The mark's column of the hidden billing changes what the grid asks for.
    AjustarColumnaNombre(qvDBGridLineasContrato->viewport()->width());
    AcomodarPanelOculto();
    if (oculta) {
        // The panel is shown after AcomodarPanelOculto has settled its place, since moving the
        // sums leaves them hidden, and before RellenarPanelOculto, which returns without filling
        // the list while the panel is hidden.
        PanelOculto->show();
        TotalesPanelOculto->show();
        CalcularImportesFacturacionOculta();
        RellenarPanelOculto();
    }
    RadioGroupAlFacturarChange();
}

void TPestanaConceptos::CalcularImportesFacturacionOculta() {
    db::DataSet &p = D().tContratosFicha;
    if (!p.active() || p.isEmpty()) {
        // No period: no sums of another one's.
        LabelMostrado->clear();
        LabelResto->clear();
        PanelRellenarConceptos->setRowCount(0);
        return;
    }
    // The data module adds up the detailed lines of this period, and the rest is the period's
    // total less that sum: with a total of 100 and 30 detailed, 30 is shown and 70 remains. If the
    // detailed lines exceed the total, the rest comes out negative.
    const double suma = D().SumaLineasDetalladas(p.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
    const double total = p.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat();
    LabelMostrado->setText(sys::formatFloat(QStringLiteral("#,##0.00"), suma));
    LabelResto->setText(sys::formatFloat(QStringLiteral("#,##0.00"), total - suma));
}

// Rebuilds the list from the lines in the dataset, one row for each. While the panel is hidden it
// does nothing; isVisibleTo also lets it work when the panel would be visible but the tab itself
// is not on screen, so that the list is ready when the tab comes up.
void TPestanaConceptos::RellenarPanelOculto() {
    if (!PanelOculto->isVisible() && !PanelOculto->isVisibleTo(this)) return;
    db::DataSet &l = D().tLineasAlbaran;
    // Emptied before the test below, so that a closed or empty dataset leaves no rows of another
    // period.
    PanelRellenarConceptos->setRowCount(0);
    if (!l.active() || l.isEmpty()) return;
    const int n = l.cachedCount();
    PanelRellenarConceptos->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        // Row i of the dataset becomes row i of the list, with its fields read inside the
        // callback, while that row is the one being read. An unmarked line still gets its row,
        // with blank cells; without it the following amounts would stand beside the wrong lines of
        // the grid. The table takes ownership of the items.
        l.readRow(i, [&] {
            const bool marcada = l.fieldByName(QStringLiteral("DETALLARENFACTURASN")).asInteger() == 1;
            auto *si = new QTableWidgetItem(marcada ? QStringLiteral("SI") : QString());
            si->setTextAlignment(Qt::AlignCenter);
            auto *importe =
                new QTableWidgetItem(marcada ? l.fieldByName(QStringLiteral("IMPORTELINEA")).displayText() : QString());
            importe->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (marcada) {
                si->setBackground(QColor(192, 220, 192));
                importe->setBackground(QColor(192, 220, 192));
            }
            PanelRellenarConceptos->setItem(i, 0, si);
            PanelRellenarConceptos->setItem(i, 1, importe);
        });
    }
}

// ---------------------------------------------------------------- the grid

void TPestanaConceptos::PintarCelda(ui::DBGrid &g, db::Field *, int fila, bool, ui::CellStyle &e) {
    // The colour starts from black for each cell. The cancelled mark is read from the dataset and
    // not by the row number, so this relies on the grid having the dataset on the row it paints. A
    // dataset without CANCELADOSN is drawn without the strike-out.
    e.foreground = Qt::black;
    db::DataSet *d = g.dataSet();
    if (d) {
        if (const db::Field *c = d->findField(QStringLiteral("CANCELADOSN")); c && c->asInteger() == 1)
            e.font.setStrikeOut(true);
    }
    // Goes last so that white on dark blue replaces the black set above, while the strike-out of a
    // cancelled line remains. Without the focus, the current row looks like the rest.
    if (fila == g.currentRow() && g.hasFocus()) {
        e.background = QColor(0, 0, 128);
        e.foreground = Qt::white;
        e.font.setBold(true);
    }
}

// While the period is being edited, entering one of these five columns opens its editor straight
// away. The name is not among them: F3 opens it in a larger box.
void TPestanaConceptos::qvDBGridLineasContratoColEnter(int Columna) {
    if (!EnEdicionOInsercion(D().tContratosFicha)) return;
    // For an index out of range value() gives an empty column, whose name matches none of those
    // below, so no test of the index is needed.
    const QString campo = qvDBGridLineasContrato->columns().value(Columna).fieldName.toUpper();
    if (campo == QLatin1String("CODIGOARTICULO") || campo == QLatin1String("CANTIDAD") ||
        campo == QLatin1String("PRECIO") || campo == QLatin1String("DESCUENTO") ||
        campo == QLatin1String("CODIGOALMACEN"))
        qvDBGridLineasContrato->showEditor();
}

// Returns whether the key was used, and ConectarRejilla then withholds it from the grid. Outside
// an edit of the contract's header no key is taken. F7 and F8 count as used even when the action
// itself declines, for example F8 without lines or after a "no" to the question.
bool TPestanaConceptos::qvDBGridLineasContratoKeyDown(int Tecla, Qt::KeyboardModifiers Modificadores) {
    if (!EnEdicionOInsercion(D().tContratosCabecera)) return false;
    const bool ctrl = Modificadores & Qt::ControlModifier;
    if (Tecla == Qt::Key_F3 && !ctrl &&
        qvDBGridLineasContrato->currentFieldName().compare(QLatin1String("NOMBREARTICULO"), Qt::CaseInsensitive) == 0) {
        EditarNombreArticulo();
        return true;
    }
    if (Tecla == Qt::Key_F8 && !ctrl) {
        EliminarConcepto();
        return true;
    }
    if (Tecla == Qt::Key_F7) {
        if (ctrl)
            SubirConcepto();
        else
            BajarConcepto();
        return true;
    }
    return false;
}

void TPestanaConceptos::EditarNombreArticulo() {
    EditarMemoCampo(&v_, QStringLiteral("Nombre del Producto"), &D().dsLineasAlbaran, QStringLiteral("NOMBREARTICULO"));
}

// ---------------------------------------------------------------- article and price

void TPestanaConceptos::qvDBEditLookupCodigoArticuloConfirmarCambios(TqvDBEditLookup *Busqueda) {
    // The amount is worked out again just if the data module accepted the article for the line; if
    // it refused, the line keeps what it had.
    if (!D().CambiarArticuloLinea(ValorBusqueda(Busqueda, QStringLiteral("IDCARACTERISTICASARTICULO")),
                                  ValorBusqueda(Busqueda, QStringLiteral("CODIGOARTICULO")),
                                  ValorBusqueda(Busqueda, QStringLiteral("NOMBREARTICULO"))))
        return;
    qvDBEditCantidadExit();
}

// Leaving the article's editor has three outcomes. With no text, the whole line being edited is
// cancelled, not just its code. With text and an IDARTICULO in the line, the article was found and
// nothing happens. With text but no IDARTICULO, the code matches no article, and the user is told
// and brought back to the editor.
void TPestanaConceptos::qvDBEditLookupCodigoArticuloExit(TqvDBEditLookup *Busqueda) {
    db::DataSet &l = D().tLineasAlbaran;
    const QString texto = Busqueda->text();
    if (texto.isEmpty() && EnEdicionOInsercion(l)) {
        l.cancel();
        return;
    }
    if (!l.active() || texto.isEmpty() || !l.fieldByName(QStringLiteral("IDARTICULO")).isNull()) return;
    MostrarDialogo(
        QStringLiteral("Aviso"),
        QStringLiteral("El código del artículo o EAN del artículo: ") + texto + QStringLiteral("\n no existe."), 4, 1);
    Busqueda->clear();
    // The focus is still moving when this runs, so the return to the editor waits for the next
    // turn of the event loop. The grid may have destroyed the editor by then, which the guarded
    // pointer detects.
    QPointer<TqvDBEditLookup> b(Busqueda);
    QTimer::singleShot(0, this, [b] {
        if (b) b->setFocus();
    });
    // Breaks off whatever was leaving the cell, such as a move to another column. The user has
    // already read the message, hence an abort that carries no text.
    throw ui::SilentAbort();
}

// Works out the line's amount from price, quantity and discount. It runs when one of those fields
// changes and after a change of article; with the line not being edited it does nothing.
void TPestanaConceptos::qvDBEditCantidadExit() {
    db::DataSet &l = D().tLineasAlbaran;
    if (!EnEdicionOInsercion(l)) return;
    auto v = [&](const char *n) { return l.fieldByName(QLatin1String(n)).asFloat(); };
    db::Field &importe = l.fieldByName(QStringLiteral("IMPORTELINEA"));
    const double nuevo = ImporteLineaConcepto(v("PRECIO"), v("CANTIDAD"), v("DESCUENTO"));
    // Written just when it differs, to avoid a needless change of the field. The test for null
    // lets an amount of 0 be stored in a new line, whose empty amount could otherwise pass for 0.
    // The field written is none of the three that set this off, so it doesn't call itself again.
    if (importe.isNull() || importe.asFloat() != nuevo) importe.setValue(nuevo);
}

// ---------------------------------------------------------------- moving, deleting, cancelling

void TPestanaConceptos::MoverConcepto(bool Subir) {
    // Outside a modification of the contract the request is dropped here, so the menu and the keys
    // need no test of their own.
    if (D().ContratoEnModificacion()) D().MoverLineaConcepto(Subir);
}

void TPestanaConceptos::SubirConcepto() { MoverConcepto(true); }
void TPestanaConceptos::BajarConcepto() { MoverConcepto(false); }

void TPestanaConceptos::EliminarConcepto() {
    TDatosComunes &d = D();
    db::DataSet &l = d.tLineasAlbaran;
    // Lines can be deleted just while the contract's header is being edited or inserted, and if
    // there is a line to delete. Otherwise it leaves without asking anything.
    if (!EnEdicionOInsercion(d.RxContratosCabecera) || !l.active() || l.isEmpty()) return;
    // The question names the line: the grid's current row may not be the one the clerk looks at.
    if (!MostrarDialogo(QStringLiteral("Borrar Linea"),
                        PreguntaNombrada(QStringLiteral("¿Desea Borrar el Concepto%1?"),
                                         DescribirRegistro(l, {"CODIGOARTICULO", "NOMBREARTICULO"})),
                        2, 2))
        return;
    if (!EnEdicionOInsercion(l)) l.edit();
    l.remove();
    // Closing and opening reads the lines again, so that the grid shows them as they stand after
    // the deletion. The position isn't kept: the current line is the one the dataset opens on.
    l.close();
    l.open();
}

// One action both cancels and restores, so its text is set each time the menu opens, from the
// current line. It takes any mark other than 0 as cancelled, the same test as in
// MenuCancelarConceptoClick; both must agree or the menu would announce the opposite of what it
// does. Without lines it reads "Cancelar".
void TPestanaConceptos::PopupMenuConceptosPopup() {
    db::DataSet &l = D().tLineasAlbaran;
    const bool cancelado = l.active() && !l.isEmpty() && l.fieldByName(QStringLiteral("CANCELADOSN")).asInteger() != 0;
    MenuCancelarConcepto->setText(cancelado ? QStringLiteral("Descancelar") : QStringLiteral("Cancelar"));
}

void TPestanaConceptos::MenuCancelarConceptoClick() {
    TDatosComunes &d = D();
    db::DataSet &l = d.tLineasAlbaran;
    db::DataSet &f = d.tContratosFicha;
    if (!EnEdicionOInsercion(d.RxContratosCabecera) || !l.active() || l.isEmpty()) return;
    // Puts the period and then the line into editing, each if it isn't already. It is called after
    // the dialog has been accepted, so backing out of the dialog leaves both as they were.
    auto editar = [&] {
        if (!EnEdicionOInsercion(f)) f.edit();
        if (!EnEdicionOInsercion(l)) l.edit();
    };
    // Restoring takes back the three things that cancelling writes: mark, date and cause. A field
    // added to one branch needs its counterpart in the other. Restoring asks for nothing, while
    // cancelling goes through the dialog.
    if (l.fieldByName(QStringLiteral("CANCELADOSN")).asInteger() != 0) {
        editar();
        l.fieldByName(QStringLiteral("CANCELADOSN")).setValue(0);
        l.fieldByName(QStringLiteral("FECHACANCELACION")).clear();
        l.fieldByName(QStringLiteral("CANCELADO_CAUSA")).setValue(QString());
    } else {
        TFormCancelarContratosFechas dialogo(nullptr);
        dialogo.TituloVentana = QStringLiteral("Cancelar Concepto");
        dialogo.ModoCancelacion = 2;
        if (EjecutarDialogoContratos(dialogo) != QDialog::Accepted) return;
        editar();
        // The cause first: a text longer than its column is refused before the line is marked.
        l.fieldByName(QStringLiteral("CANCELADO_CAUSA")).setValue(dialogo.CausaCancelacion);
        l.fieldByName(QStringLiteral("CANCELADOSN")).setValue(1);
        l.fieldByName(QStringLiteral("FECHACANCELACION")).setValue(dialogo.FechaCancelacionElegida);
    }
    // The line is posted first and its period after it. The period is posted even if it was
    // already being edited before the click, so its other pending changes are saved at the same
    // time.
    l.post();
    if (EnEdicionOInsercion(f)) f.post();
}

// ---------------------------------------------------------------- period lookups and dialogs

void TPestanaConceptos::qvDBEditLookupArticuloPrincipalConfirmarCambios() {
    db::DataSet &f = D().tContratosFicha;
    if (!EnEdicionOInsercion(f)) return;
    const QVariant nombre = ValorBusqueda(qvDBEditLookupArticuloPrincipal, QStringLiteral("NOMBREARTICULO"));
    Poner(f, "NOMBREARTICULOPRINCIPAL", nombre);
    // The article's name also becomes the text for the invoice, so a text typed earlier is
    // replaced when another article is confirmed.
    Poner(f, "TEXTOFACTURA", nombre);
    Poner(f, "IDARTICULOPRINCIPAL",
          ValorBusqueda(qvDBEditLookupArticuloPrincipal, QStringLiteral("IDCARACTERISTICASARTICULO")));
}

// The edit is bound to the code alone. The key and the name are copied here from the same row;
// without that, the record would show the new code beside the name and key of the former series.
void TPestanaConceptos::qvDBEditLookupSerieAlbaranConfirmarCambios() {
    db::DataSet &f = D().tContratosFicha;
    if (!EnEdicionOInsercion(f)) return;
    Poner(f, "NOMBRESERIE", ValorBusqueda(qvDBEditLookupSerieAlbaran, QStringLiteral("NOMBRE")));
    Poner(f, "CODIGOSERIE", ValorBusqueda(qvDBEditLookupSerieAlbaran, QStringLiteral("CODIGO")));
    Poner(f, "IDSERIE", ValorBusqueda(qvDBEditLookupSerieAlbaran, QStringLiteral("IDSERIESDOCUMENTOS")));
}

void TPestanaConceptos::qvDBEditLookupFormaPagoConfirmarCambios(TqvDBEditLookup *Busqueda) {
    db::DataSet &f = D().tContratosFicha;
    if (!EnEdicionOInsercion(f)) return;
    if (Busqueda->Tag == 10) {
        Poner(f, "NOMBREFORMAPAGO", ValorBusqueda(Busqueda, QStringLiteral("NOMBRE")));
        Poner(f, "CODIGOFORMAPAGO", ValorBusqueda(Busqueda, QStringLiteral("CODIGO")));
        Poner(f, "IDFORMAPAGO", ValorBusqueda(Busqueda, QStringLiteral("IDFORMASPAGO")));
    }
    // The portfolio comes in the row of the payment method and is replaced along with it, so the
    // period doesn't keep the portfolio of the former method. A column missing from the search
    // comes back as null.
    Poner(f, "IDCARTERA", ValorBusqueda(Busqueda, QStringLiteral("IDCARTERAS")));
    Poner(f, "CODIGOCARTERA", ValorBusqueda(Busqueda, QStringLiteral("CODIGOCARTERA")));
    Poner(f, "NOMBRECARTERA", ValorBusqueda(Busqueda, QStringLiteral("NOMBRECARTERA")));
}

// While a period is being inserted, leaving the payment method leads on to the concept grid. In an
// existing one the focus stays where the user sends it.
void TPestanaConceptos::qvDBEditLookupFormaPagoExit() {
    if (D().tContratosFicha.state() != db::State::Insert) return;
    try {
        qvDBGridLineasContrato->setFocus();
    } catch (...) {
        // Only the focus: the payment fields are set already.
    }
}

void TPestanaConceptos::BotonTextoFacturaClick() {
    TFormMostrarTextoFactura dialogo(nullptr);
    EjecutarDialogoContratos(dialogo);
}

void TPestanaConceptos::BotonMasDatosFichaClick() {
    ui::Modal<TFormMostrarDatosFicha> dialogoModal(&v_);
    TFormMostrarDatosFicha &dialogo = *dialogoModal;
    EjecutarDialogoContratos(dialogo);
}

void TPestanaConceptos::AyudaModosFacturacion() {
    // The explanations are numbered from 1 in the order of the radio group's items, so the hidden
    // billing is 3 for the user and 2 in the field and in the code.
    MostrarMensaje(
        QStringLiteral("Información sobre los tipos de facturación"),
        QStringLiteral("\n\n1) Agrupar en un Texto Global\n"
                       "   - Agrupa los conceptos en una única línea de venta con el\n"
                       "     código de facturación y el texto para la factura.\n\n"
                       "2) Detallar Conceptos\n"
                       "   - Detalla todos los conceptos facturados en el albarán y en la factura.\n\n"
                       "3) Facturación Oculta (modo mixto)\n"
                       "   - Detalla únicamente los conceptos seleccionados y agrupa el resto de conceptos\n"
                       "     en una línea de venta con el código de facturación y el texto para la factura."));
}

void TPestanaConceptos::AyudaFormatoFecha() {
    MostrarMensaje(QStringLiteral("Información sobre el tipo Formato fecha"),
                   QStringLiteral("\n\nSe detallara el formato que tendra el periodo en la línea del albarán\n\n"
                                  "1) Detallado\n   - Formato: 12/05/2015 al 12/06/2015\n\n"
                                  "2) Detallado MES\n   - Formato: 12 MAYO 2015 al 12 JUNIO 2015\n\n"
                                  "3) Solo MES\n   - Formato: MAYO a JUNIO\n\n"
                                  "4) Sin Detallado\n   - NO se indicará ninguna fecha"));
}

void TPestanaConceptos::AyudaProrrateo() {
    // By this text, a price of 1200 in a period with 6 due dates gives 200 for each by the first
    // type, and 1200 / 12 = 100 by the second if the periodicity is monthly.
    MostrarMensaje(QStringLiteral("Información sobre los Tipos de Prorrateo de Precios de los Conceptos"),
                   QStringLiteral("\n\nA la hora de Generar las Líneas del Albarán de Venta al Facturar\n"
                                  "Detallando los Conceptos el Precio se Prorratea: \n\n"
                                  " 1) Total de Vencimientos\n   - (PRECIO / EL Nº DE VENCIMIENTOS)\n\n"
                                  " 2) Periodicidad\n   - (PRECIO / PRERIODICIDAD), es decir, \n"
                                  "   PRERIODICIDAD = MENSUAL, entonces sería, PRECIO / 12"));
}

// ---------------------------------------------------------------- technical notes

void TPestanaConceptos::wwDBRichEdit1Enter() {
    // NotasEnEdicion remembers whether entering the box was what started the editing. If the
    // period was already being edited, the notes are saved together with the rest and leaving the
    // box must not post it early. With no period there is nothing to edit.
    db::DataSet &f = D().tContratosFicha;
    if (!f.active() || f.isEmpty()) return;
    if (EnEdicionOInsercion(f)) {
        NotasEnEdicion = false;
    } else {
        NotasEnEdicion = true;
        f.edit();
    }
}

void TPestanaConceptos::wwDBRichEdit1Exit() {
    if (!NotasEnEdicion) return;
    // Cleared before posting, so that if the post fails the flag doesn't stay set and post an edit
    // started by other means on a later exit.
    NotasEnEdicion = false;
    db::DataSet &f = D().tContratosFicha;
    if (EnEdicionOInsercion(f)) f.post();
}

// Opens the notes in the larger editor. The period is put into editing first and remains so
// afterwards, whatever the answer: nothing is posted here, and the new text is saved when the
// period is.
void TPestanaConceptos::Label19Click() {
    db::DataSet &f = D().tContratosFicha;
    if (!f.active() || f.isEmpty()) return;
    if (!EnEdicionOInsercion(f)) f.edit();
    ui::Modal<TwwRichEditForm> editorModal(&v_);
    TwwRichEditForm &editor = *editorModal;
    editor.setObjectName(QStringLiteral("wwRichEditForm"));
    db::Field &campo = f.fieldByName(QStringLiteral("NOTASTECNICAS_RTF"));
    editor.EstablecerRTF(campo.asBytes());
    // The state is tested again because the window stays open while events go on being handled,
    // and the period may have left editing meanwhile; writing the field would then be an error.
    if (EjecutarDialogoContratos(editor) == QDialog::Accepted && EnEdicionOInsercion(f)) {
        campo.setValue(editor.RTF());
        // The box reads the field again, or it would go on showing the text from before the editor
        // was opened.
        wwDBRichEdit1->mostrar();
    }
}

// ---------------------------------------------------------------- what the window asks of the tab

void TPestanaConceptos::MostrarSumaVencimientos(const QString &Texto) { SumaVenciDatos->setText(Texto); }

void TPestanaConceptos::EnfocarSerieAlbaran() { qvDBEditLookupSerieAlbaran->setFocus(); }

bool TPestanaConceptos::BuscaPorNombre(const QObject *Control) const {
    // Compares pointers without using the object, so a null control or one from another tab simply
    // gives false. The lookups inside the grid's cells are not included.
    return Control == qvDBEditLookupArticuloPrincipal || Control == qvDBEditLookupSerieAlbaran ||
           Control == qvDBEditLookupFormaPago;
}

// True for the grid itself alone; an editor open in one of its cells is another object and gives
// false.
bool TPestanaConceptos::BorraLineaConF8(const QObject *Control) const { return Control == qvDBGridLineasContrato; }
