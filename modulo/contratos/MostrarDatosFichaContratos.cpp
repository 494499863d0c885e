/*
 * Builds the dialog that shows the billing and CPI data of the current contract period and lets it
 * be edited through the shared tContratosFicha dataset. The constructor first creates the
 * controls, then binds them to dsContratosFicha, then attaches the handlers; the later steps
 * dereference pointers that the earlier ones fill, so the order matters. A choice in a lookup goes
 * to a ConfirmarCambios handler, which copies id, code and name from the chosen row into the
 * period's fields. Those writes happen only while the dataset is in edit or insert, and nothing
 * here posts or cancels: closing just accepts the dialog.
 */
#include "modulo/contratos/MostrarDatosFichaContratos.h"

#include "modulo/conexion/Varios.h"
#include "modulo/contratos/AyudaRapida.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBImage.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/wwRichEditForm.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shortcut to the period's dataset. It goes through DatosComunes without a check, so it may be
// called only while the data module exists.
db::DataSet &Ficha() { return DatosComunes->tContratosFicha; }

// Writes one field of the period by name and does nothing if the dataset has no such field. The
// caller must check first that the dataset is being edited, as this function does not.
void Poner(const char *campo, const QVariant &valor) {
    if (db::Field *f = Ficha().findField(QLatin1String(campo))) f->setValue(valor);
}

// A lookup of the invoice data with its caption, in column 1 of the row.
void NuevaBusqueda(QWidget *padre, QGridLayout *g, TqvDBEditLookup *&l, const char *nombre, const QStringList &sql,
                   const QStringList &columnas, const char *ventana, const char *etiqueta, int fila) {
    // The pointer is taken by reference, so this line fills the dialog's own member; before it
    // runs the member is still null. Window titles and captions are read as UTF-8 so that they can
    // hold accents, the object name as Latin-1.
    l = CrearBusqueda(padre, QLatin1String(nombre), sql, columnas, QString::fromUtf8(ventana));
    l->setMaximumWidth(110);
    // The caption is created in column 0 and also handed to the lookup, which keeps the two tied
    // together.
    l->SetEtiqueta1(Etiqueta(g, QString::fromUtf8(etiqueta), fila, 0, l));
    g->addWidget(l, fila, 1);
}

}  // namespace

// The controls are kept in plain pointers and are not deleted by hand: they have Qt parents and go
// with the dialog.
TFormMostrarDatosFicha::TFormMostrarDatosFicha(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarDatosFicha"));
    setWindowTitle(QStringLiteral("Datos Ficha Periodo"));
    resize(820, 620);
    auto *raiz = new QVBoxLayout(this);
    ConstruirFactura(raiz);
    ConstruirIPC(raiz);
    ConstruirBotonCerrar(raiz);
    EnlazarDatos();
    ConectarBusquedas();
    ConectarBotones();
}

// ---------------------------------------------------------------- layout

// "Datos de la Factura": the lookups with their names, the logo, the remarks and the technical notes.
void TFormMostrarDatosFicha::ConstruirFactura(QVBoxLayout *raiz) {
    // The box is added with stretch 1 and the CPI box with none, so extra height in the window
    // goes to the invoice data and its notes.
    auto *factura = new TqvGroupBox(QStringLiteral("  Datos de la Factura  "), this);
    auto *g = new QGridLayout(factura);
    ConstruirBusquedas(factura, g);
    ConstruirNotas(factura, g);
    // Column 2 holds names, the longest texts, so it takes the spare width while the lookups stay
    // at 110 pixels or less.
    g->setColumnStretch(2, 1);
    raiz->addWidget(factura, 1);
}

// Rows 0 to 5: bank, payment method, agent, warehouse and who is in charge. The
// edits take their field here and their data source with the other bindings.
void TFormMostrarDatosFicha::ConstruirBusquedas(QWidget *factura, QGridLayout *g) {
    // Each column of the search list is written as field, width and title parted by @, so
    // NOMBRE@20@Nombre is NOMBRE, 20 wide, under the title Nombre. IDDOMICILIOSCOBRO is selected
    // but not listed, because BancoConfirmarCambios needs it for IDBANCO; dropping it from the
    // query would leave that handler without the id. PARCLIENTE has no value yet:
    // ConectarBusquedas supplies it before a search.
    NuevaBusqueda(factura, g, qvDBEditLookupBanco, "qvDBEditLookupBanco",
                  {QStringLiteral("SELECT DC.CODIGOBANCO,"),
                   QStringLiteral("DC.NOMBRE, DC.DOMICILIOPRINCIPAL, DC.CODIGOSUCURSAL, DC.DC, DC.NUMEROCUENTA, "
                                  "DC.IDDOMICILIOSCOBRO"),
                   QStringLiteral("FROM DOMICILIOSCOBRO DC"), QStringLiteral("WHERE DC.CLIENTE = :PARCLIENTE"),
                   QStringLiteral("ORDER BY DC.CODIGOBANCO")},
                  {QStringLiteral("DOMICILIOPRINCIPAL@5@Principal"), QStringLiteral("NOMBRE@20@Nombre"),
                   QStringLiteral("CODIGOBANCO@4@Banco"), QStringLiteral("CODIGOSUCURSAL@4@Sucursal"),
                   QStringLiteral("DC@2@DC"), QStringLiteral("NUMEROCUENTA@10@Numero Cta")},
                  "Seleccionar Banco", "Banco:", 0);
    CampoEnRejilla(g, QString(), 0, 1, nullptr, QStringLiteral("BancoNombre"), true, 2);
    CampoEnRejilla(g, QStringLiteral("Cuenta:"), 1, 0, nullptr, QStringLiteral("BancoCuenta"), true, 3);
    NuevaBusqueda(factura, g, qvDBEditLookupFormaPago, "qvDBEditLookupFormaPago", busquedas::SqlFormasPago(),
                  {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Forma Pago",
                  "Forma Pago: ", 2);
    // FormaPagoConfirmarCambios tests this mark: with 10 it writes the payment method as well as
    // the portfolio fields.
    qvDBEditLookupFormaPago->Tag = 10;
    CampoEnRejilla(g, QString(), 2, 1, nullptr, QStringLiteral("NOMBREFORMAPAGO"), true);
    CampoEnRejilla(g, QString(), 2, 2, nullptr, QStringLiteral("NOMBRECARTERA"), true);
    NuevaBusqueda(factura, g, qvDBEditLookupAgente, "qvDBEditLookupAgente", busquedas::SqlAgentes(),
                  {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Agente",
                  "Agente:", 3);
    CampoEnRejilla(g, QString(), 3, 1, nullptr, QStringLiteral("NOMBREAGENTESVENTA"), true, 2);
    NuevaBusqueda(factura, g, qvDBEditLookupAlmacen, "qvDBEditLookupAlmacen", busquedas::SqlAlmacenes(false),
                  {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Agente",
                  "Almacen:", 4);
    CampoEnRejilla(g, QString(), 4, 1, nullptr, QStringLiteral("NOMBREALMACEN"), true, 2);
    // The person in charge is picked from the same agents query as the sales agent; only the
    // period fields that receive the choice differ.
    NuevaBusqueda(factura, g, qvDBEditLookupResponsable, "qvDBEditLookupResponsable", busquedas::SqlAgentes(),
                  {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")}, "Seleccionar Agente",
                  "Responsable Contrato:", 5);
    CampoEnRejilla(g, QString(), 5, 1, nullptr, QStringLiteral("NOMBRERESPONSABLEAGENTESVENTA"), true, 2);
}

// The logo beside the lookups, then rows 6 to 8: remarks and technical notes.
void TFormMostrarDatosFicha::ConstruirNotas(QWidget *factura, QGridLayout *g) {
    auto *etLogo = new QLabel(QStringLiteral("Logotipo"), factura);
    g->addWidget(etLogo, 0, 4);
    qvDBImageLogotipo = new TqvDBImage(factura);
    qvDBImageLogotipo->setObjectName(QStringLiteral("qvDBImageLogotipo"));
    qvDBImageLogotipo->setMinimumSize(160, 110);
    qvDBImageLogotipo->stretch = true;
    // Starts at row 1 and spans 5 rows, so the picture fills rows 1 to 5 of column 4, under its
    // caption in row 0 and level with the last lookup. A new lookup row would need this span, and
    // the row numbers below, moved along.
    g->addWidget(qvDBImageLogotipo, 1, 4, 5, 1);
    Etiqueta(g, QStringLiteral("Observaciones:"), 6, 0);
    MemoObservaciones = new ui::DBMemo(factura);
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    MemoObservaciones->setMaximumHeight(70);
    g->addWidget(MemoObservaciones, 6, 1, 1, 4);
    auto *filaNotas = new QHBoxLayout;
    filaNotas->addWidget(new QLabel(QStringLiteral("Notas Técnicas"), factura));
    // The text has to be an anchor for QLabel to emit linkActivated. Its target is a dummy: the
    // label does not open links by itself, and ConectarBotones attaches the editor to the signal.
    LabelEditarRTF = new QLabel(QStringLiteral("<a href=\"#\">Editar RTF</a>"), factura);
    LabelEditarRTF->setObjectName(QStringLiteral("LabelEditarRTF"));
    filaNotas->addWidget(LabelEditarRTF);
    filaNotas->addStretch();
    g->addLayout(filaNotas, 7, 0, 1, 5);
    RichEditNotasTecnicas = new TDBRichEdit(factura);
    RichEditNotasTecnicas->setObjectName(QStringLiteral("RichEditNotasTecnicas"));
    g->addWidget(RichEditNotasTecnicas, 8, 0, 1, 5);
}

// "I.P.C.": whether it was applied, its increase and what is left to collect.
void TFormMostrarDatosFicha::ConstruirIPC(QVBoxLayout *raiz) {
    auto *ipc = new TqvGroupBox(QStringLiteral("  I.P.C.  "), this);
    auto *gi = new QGridLayout(ipc);
    CheckBoxIPCAplicado = new ui::DBCheckBox(QStringLiteral("Aplicado:"), ipc);
    CheckBoxIPCAplicado->setObjectName(QStringLiteral("CheckBoxIPCAplicado"));
    // Reversing the direction puts the caption to the left of the box, in line with the other
    // captions.
    CheckBoxIPCAplicado->setLayoutDirection(Qt::RightToLeft);
    gi->addWidget(CheckBoxIPCAplicado, 0, 0, 1, 2);
    CampoEnRejilla(gi, QStringLiteral("Fecha:"), 0, 2, nullptr, QStringLiteral("IPC_FECHAAPLICADO"), true);
    CampoEnRejilla(gi, QStringLiteral("Incremento IPC:"), 1, 0, nullptr, QStringLiteral("IPC_INCREMENTOPORCENTAJE"),
                   true);
    gi->addWidget(new QLabel(QStringLiteral("%"), ipc), 1, 2);
    CampoEnRejilla(gi, QString(), 1, 2, nullptr, QStringLiteral("IPC_INCREMENTOIMPORTE"), true);
    CampoEnRejilla(gi, QStringLiteral("Importe Pte. Cobrar:"), 2, 0, nullptr, QStringLiteral("IPC_IMPORTEPENDIENTE"),
                   true);
    CampoEnRejilla(gi, QStringLiteral("Importe Cobrado:"), 2, 2, nullptr, QStringLiteral("IPC_IMPORTEPENDIENTECOBRADO"),
                   true);
    qvDBComboBoxOpcionCobro = new TqvDBComboBox(ipc);
    qvDBComboBoxOpcionCobro->setObjectName(QStringLiteral("qvDBComboBoxOpcionCobro"));
    // The number in the caption is one more than the code stored: choosing "2 - SI Cobrar" stores
    // 1 in IPC_OPCIONCOBROPENDIENTE. Changing a code changes the meaning of periods already saved,
    // and the captions are repeated in AyudaOpcionCobro, so keep both lists in step.
    qvDBComboBoxOpcionCobro->setCodedItems({{QStringLiteral("1 - NO Cobrar"), 0},
                                            {QStringLiteral("2 - SI Cobrar"), 1},
                                            {QStringLiteral("3 - Generar Alb. IPC"), 2}});
    qvDBComboBoxOpcionCobro->SetEtiqueta1(
        Etiqueta(gi, QStringLiteral("Opción de Cobro:"), 3, 0, qvDBComboBoxOpcionCobro));
    gi->addWidget(qvDBComboBoxOpcionCobro, 3, 1);
    BotonAyudaOpcionCobro = BotonAyudaPequeno(ipc, QStringLiteral("BotonAyudaOpcionCobro"));
    gi->addWidget(BotonAyudaOpcionCobro, 3, 2, Qt::AlignLeft);
    raiz->addWidget(ipc);
}

// The stretch before the button pushes it to the right edge. ConectarBotones gives it its action.
void TFormMostrarDatosFicha::ConstruirBotonCerrar(QVBoxLayout *raiz) {
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
}

// ---------------------------------------------------------------- bindings

// Every control on the period shown, in the order of the layout.
void TFormMostrarDatosFicha::EnlazarDatos() {
    // Without the data module the controls stay unbound, but the window can still be built.
    if (!DatosComunes) return;
    db::DataSource *f = &DatosComunes->dsContratosFicha;
    // A lookup is bound to the code field, the one the user sees and types. The matching id, such
    // as IDBANCO, has no control and is written by the handlers below.
    auto busqueda = [&](TqvDBEditLookup *l, const char *campo) {
        l->SetDataSource(f);
        l->SetDataField(QLatin1String(campo));
    };
    busqueda(qvDBEditLookupBanco, "BancoCodigo");
    // The edits were created with their field but no data source; here they receive it, picked out
    // by field name. A field added to the layout must be named in one of these lists too.
    EnlazarCampos(this, f, {"BancoNombre", "BancoCuenta"});
    busqueda(qvDBEditLookupFormaPago, "CODIGOFORMAPAGO");
    EnlazarCampos(this, f, {"NOMBREFORMAPAGO", "NOMBRECARTERA"});
    busqueda(qvDBEditLookupAgente, "CODIGOAGENTESVENTA");
    EnlazarCampos(this, f, {"NOMBREAGENTESVENTA"});
    busqueda(qvDBEditLookupAlmacen, "CODIGOALMACEN");
    EnlazarCampos(this, f, {"NOMBREALMACEN"});
    busqueda(qvDBEditLookupResponsable, "CODIGORESPONSABLEAGENTESVENTA");
    EnlazarCampos(this, f, {"NOMBRERESPONSABLEAGENTESVENTA"});
    qvDBImageLogotipo->setDataSource(f);
    qvDBImageLogotipo->setDataField(QStringLiteral("LOGOTIPOCONTRATO"));
    MemoObservaciones->setDataSource(f);
    MemoObservaciones->setDataField(QStringLiteral("OBSERVACIONES"));
    RichEditNotasTecnicas->setDataSource(f);
    RichEditNotasTecnicas->setDataField(QStringLiteral("NOTASTECNICAS_RTF"));
    CheckBoxIPCAplicado->setDataSource(f);
    CheckBoxIPCAplicado->setDataField(QStringLiteral("IPC_APLICADOSN"));
    EnlazarCampos(this, f,
                  {"IPC_FECHAAPLICADO", "IPC_INCREMENTOPORCENTAJE", "IPC_INCREMENTOIMPORTE", "IPC_IMPORTEPENDIENTE",
                   "IPC_IMPORTEPENDIENTECOBRADO"});
    qvDBComboBoxOpcionCobro->setDataSource(f);
    qvDBComboBoxOpcionCobro->setDataField(QStringLiteral("IPC_OPCIONCOBROPENDIENTE"));
}

// ---------------------------------------------------------------- handlers' connections

// The lookups' entering, choice and leaving.
void TFormMostrarDatosFicha::ConectarBusquedas() {
    // The bank list is limited to the customer of the contract header. The parameter is set again
    // at each entry, since the header may have moved to another contract while the dialog lived.
    qvDBEditLookupBanco->OnEnter = [this](QObject *) {
        if (db::Param *p = qvDBEditLookupBanco->ParamByName(QStringLiteral("PARCLIENTE")))
            p->setValue(DatosComunes->tContratosCabecera.fieldByName(QStringLiteral("IDCLIENTE")).value());
    };
    // This copies the handler as it stands now, so it must come after the assignment to OnEnter.
    // The button needs the parameter too, because it can be pressed without entering the edit
    // first.
    qvDBEditLookupBanco->OnButtonClick = qvDBEditLookupBanco->OnEnter;
    // Sets the customer before opening the search, as the query would otherwise run with an old or
    // empty parameter.
    qvDBEditLookupBanco->OnDblClick = [this](QObject *s) {
        qvDBEditLookupBanco->OnEnter(s);
        qvDBEditLookupBanco->AbrirScan(0);
    };
    qvDBEditLookupBanco->OnConfirmarCambios = [this](QObject *) { BancoConfirmarCambios(); };
    qvDBEditLookupBanco->OnExit = [this](QObject *) { BancoSalir(); };
    // The two agent lookups share AgenteConfirmarCambios and AgenteSalir and differ just in the
    // three period fields passed: id, code and name. The choice and leaving handlers of one lookup
    // must be given the same three, or clearing would empty other fields than choosing filled.
    qvDBEditLookupAgente->OnConfirmarCambios = [this](QObject *) {
        AgenteConfirmarCambios(qvDBEditLookupAgente, "IDAGENTESVENTA", "CODIGOAGENTESVENTA", "NOMBREAGENTESVENTA");
    };
    qvDBEditLookupAgente->OnExit = [this](QObject *) {
        AgenteSalir(qvDBEditLookupAgente, "IDAGENTESVENTA", "CODIGOAGENTESVENTA", "NOMBREAGENTESVENTA");
    };
    qvDBEditLookupResponsable->OnConfirmarCambios = [this](QObject *) {
        AgenteConfirmarCambios(qvDBEditLookupResponsable, "IDAGENTESVENTARESPONSABLECNT",
                               "CODIGORESPONSABLEAGENTESVENTA", "NOMBRERESPONSABLEAGENTESVENTA");
    };
    qvDBEditLookupResponsable->OnExit = [this](QObject *) {
        AgenteSalir(qvDBEditLookupResponsable, "IDAGENTESVENTARESPONSABLECNT", "CODIGORESPONSABLEAGENTESVENTA",
                    "NOMBRERESPONSABLEAGENTESVENTA");
    };
    qvDBEditLookupAlmacen->OnConfirmarCambios = [this](QObject *) { AlmacenConfirmarCambios(); };
    qvDBEditLookupFormaPago->OnConfirmarCambios = [this](QObject *) { FormaPagoConfirmarCambios(); };
}

// The logo's menu, the help, the notes' editor and closing.
void TFormMostrarDatosFicha::ConectarBotones() {
    // Routes the logo's events through eventFilter, which decides whether its context menu may
    // open.
    qvDBImageLogotipo->installEventFilter(this);
    connect(BotonAyudaOpcionCobro, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaOpcionCobro(); }); });
    connect(LabelEditarRTF, &QLabel::linkActivated, this,
            [this](const QString &) { ui::guard([&] { EditarNotas(); }); });
    // Accepting only closes the window; the changes stay pending in the dataset.
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TFormMostrarDatosFicha::~TFormMostrarDatosFicha() = default;

// The company group is passed to the warehouse query on showing rather than on building, so a
// group changed in between is picked up.
void TFormMostrarDatosFicha::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and need no new parameter.
    if (e->spontaneous()) return;
    if (db::Param *p = qvDBEditLookupAlmacen->ParamByName(QStringLiteral("ParGrupoEmpresas")))
        p->setAsInteger(GrupoEmpresasActivo);
}

// Returning true swallows the event, so the menu never opens; what is not stopped here goes on to
// the base class.
bool TFormMostrarDatosFicha::eventFilter(QObject *o, QEvent *e) {
    // The picture's menu serves only while the period is being edited.
    if (o == qvDBImageLogotipo && e->type() == QEvent::ContextMenu && !EnEdicionOInsercion(Ficha())) return true;
    return QDialog::eventFilter(o, e);
}

// Copies the chosen bank into the period. A choice made while the period is only being browsed
// changes nothing.
void TFormMostrarDatosFicha::BancoConfirmarCambios() {
    if (!EnEdicionOInsercion(Ficha())) return;
    auto v = [&](const char *n) { return ValorBusqueda(qvDBEditLookupBanco, QLatin1String(n)); };
    Poner("IDBANCO", v("IDDOMICILIOSCOBRO"));
    Poner("BancoCodigo", v("CODIGOBANCO"));
    Poner("BancoNombre", v("NOMBRE"));
    // The account is shown as one text made of bank, branch, check digits and number: 1234, 5678,
    // 90 and 0123456789 give "1234 5678 90 0123456789". An empty part still leaves its separating
    // space.
    Poner("BancoCuenta", QStringList{v("CODIGOBANCO").toString(), v("CODIGOSUCURSAL").toString(), v("DC").toString(),
                                     v("NUMEROCUENTA").toString()}
                             .join(QLatin1Char(' ')));
}

// Leaving the edit blank means no bank, so the id and the texts derived from it are emptied. With
// any text left in the edit the stored bank stays as it was.
void TFormMostrarDatosFicha::BancoSalir() {
    if (!qvDBEditLookupBanco->text().isEmpty() || !EnEdicionOInsercion(Ficha())) return;
    Poner("IDBANCO", QVariant());
    Poner("BancoNombre", QVariant());
    Poner("BancoCuenta", QVariant());
}

// The source columns are the same for both agent lookups, and only the targets vary. For the
// person in charge, IDAGENTESVENTA of the chosen row ends in IDAGENTESVENTARESPONSABLECNT.
void TFormMostrarDatosFicha::AgenteConfirmarCambios(TqvDBEditLookup *Busqueda, const char *Id, const char *Codigo,
                                                    const char *Nombre) {
    if (!EnEdicionOInsercion(Ficha())) return;
    Poner(Id, ValorBusqueda(Busqueda, QStringLiteral("IDAGENTESVENTA")));
    Poner(Codigo, ValorBusqueda(Busqueda, QStringLiteral("CODIGO")));
    Poner(Nombre, ValorBusqueda(Busqueda, QStringLiteral("NOMBRE")));
}

// Counterpart of AgenteConfirmarCambios: an edit left blank empties the same three fields, so no
// id remains behind a blank code.
void TFormMostrarDatosFicha::AgenteSalir(TqvDBEditLookup *Busqueda, const char *Id, const char *Codigo,
                                         const char *Nombre) {
    if (!Busqueda->text().isEmpty() || !EnEdicionOInsercion(Ficha())) return;
    for (const char *n : {Id, Codigo, Nombre}) Poner(n, QVariant());
}

// The row's key IDALMACENES is stored in the period under another name, IDALMACENFICHA; code and
// name are copied along so that the display follows at once.
void TFormMostrarDatosFicha::AlmacenConfirmarCambios() {
    if (!EnEdicionOInsercion(Ficha())) return;
    Poner("IDALMACENFICHA", ValorBusqueda(qvDBEditLookupAlmacen, QStringLiteral("IDALMACENES")));
    Poner("CODIGOALMACEN", ValorBusqueda(qvDBEditLookupAlmacen, QStringLiteral("CODIGO")));
    Poner("NOMBREALMACEN", ValorBusqueda(qvDBEditLookupAlmacen, QStringLiteral("NOMBRE")));
}

// One row of the payment search carries both the method and its portfolio, so a single choice can
// fill two groups of fields.
void TFormMostrarDatosFicha::FormaPagoConfirmarCambios() {
    if (!EnEdicionOInsercion(Ficha())) return;
    TqvDBEditLookup *b = qvDBEditLookupFormaPago;
    // True with the mark set in ConstruirBusquedas. Under another mark the method would stay and
    // only its portfolio be replaced.
    if (b->Tag == 10) {
        Poner("NOMBREFORMAPAGO", ValorBusqueda(b, QStringLiteral("NOMBRE")));
        Poner("CODIGOFORMAPAGO", ValorBusqueda(b, QStringLiteral("CODIGO")));
        Poner("IDFORMAPAGO", ValorBusqueda(b, QStringLiteral("IDFORMASPAGO")));
    }
    // The portfolio always follows the chosen row, which overwrites one that the period had
    // before.
    Poner("IDCARTERA", ValorBusqueda(b, QStringLiteral("IDCARTERAS")));
    Poner("CODIGOCARTERA", ValorBusqueda(b, QStringLiteral("CODIGOCARTERA")));
    Poner("NOMBRECARTERA", ValorBusqueda(b, QStringLiteral("NOMBRECARTERA")));
}

// Fills a quick-help window line by line and then shows it; the calls without text make the blank
// lines. It touches no data, so it also works while browsing.
void TFormMostrarDatosFicha::AyudaOpcionCobro() {
    ui::Modal<TFormAyudaRapida> ayudaModal(this);
    TFormAyudaRapida &ayuda = *ayudaModal;
    ayuda.EstablecerTitulo(QStringLiteral("Importe Pendiente Cobro IPC"));
    ayuda.resize(700, 400);
    ayuda.EstiloTexto(Qt::black);
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    ayuda.AnadirLinea(
        QStringLiteral("Determinar que queremos hacer con el IPC NO Aplicado a los Vencimientos "
                       "Facturados del Año"));
    ayuda.AnadirLinea();
    ayuda.AnadirLinea(QStringLiteral("Tenemos 3 opciones:"));
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    // Heading and explanation pairs for the options of qvDBComboBoxOpcionCobro. They are narrow
    // literals with accents, hence the UTF-8 conversion in the loop.
    const std::pair<const char *, const char *> bloques[] = {
        {"1 - NO Cobrar:", "  No Cobraremos el IPC y perderemos el Importe del IPC NO Aplicado"},
        {"2 - SI Cobrar:", "  Marcar para cobrar en el siguiente recibo"},
        {"3 - Generar Alb. IPC:", "  Generar un Albarán Independiente con el IPC no Aplicado"}};
    for (const auto &[titulo, texto] : bloques) {
        ayuda.AnadirEncabezado(QString::fromUtf8(titulo));
        ayuda.AnadirLinea();
        ayuda.AnadirLinea(QString::fromUtf8(texto));
        ayuda.AnadirLinea();
        ayuda.AnadirLinea();
    }
    // A replacement, if set, receives the finished window and no modal loop is started here. The
    // test is needed because calling an empty std::function throws.
    if (mostrarAyudaRapida)
        mostrarAyudaRapida(ayuda);
    else
        EjecutarDialogoContratos(ayuda);
}

// Opens the technical notes in the full editor and stores the result in the period, still
// unposted.
void TFormMostrarDatosFicha::EditarNotas() {
    db::DataSet &f = Ficha();
    // Needs an open dataset with a current row in edit or insert. The cheaper checks come first,
    // so the state is asked only of a dataset that has a row.
    if (!f.active() || f.isEmpty() || !EnEdicionOInsercion(f)) return;
    ui::Modal<TwwRichEditForm> editorModal(this);
    TwwRichEditForm &editor = *editorModal;
    editor.setObjectName(QStringLiteral("wwRichEditForm"));
    db::Field &campo = f.fieldByName(QStringLiteral("NOTASTECNICAS_RTF"));
    editor.EstablecerRTF(campo.asBytes());
    // The field is written only if the editor was accepted; any other way of closing it leaves the
    // notes as they were.
    if (EjecutarDialogoContratos(editor) == QDialog::Accepted) {
        campo.setValue(editor.RTF());
        // Has the notes control on this dialog show the text just stored.
        RichEditNotasTecnicas->mostrar();
    }
}
