/*
 * Shows which form a contract period takes (five radio buttons, codes 0 to 4) and the quantities
 * that go with it, and stores the user's choices in the period's dataset. The type of contract
 * decides which forms are enabled and which values the lists offer; the period's record decides
 * which panel is shown. A mouse click runs through the event filter: the press is refused outside
 * edit, the click stores the code, and the release, handled later, changes the panel. The forms
 * share dataset columns, so several controls can show the same value.
 */
#include "modulo/contratos/ContratosFormaCobertura.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/contratos/AyudaRapida.h"
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Splits a list at "|" and drops blank pieces: "10| 20||30 " gives "10", "20", "30". Order and
// duplicates are kept, and an empty text gives an empty list, since its single piece is blank.
QStringList ValoresPermitidos(const QString &Lista) {
    QStringList r;
    for (const QString &v : Lista.split(QLatin1Char('|')))
        if (!v.trimmed().isEmpty()) r << v.trimmed();
    return r;
}

namespace {

// Dereferences the pointer without a test, so the data module must exist before any call.
// EnlazarDatos tests it first; the handlers and the two methods that read the record rely on it.
TDatosComunes &D() { return *DatosComunes; }

// Works on a copy of the widget's own font, so that only the weight changes and the size and
// family stay.
void Negrita(QWidget *w, bool b) {
    QFont f = w->font();
    f.setBold(b);
    w->setFont(f);
}

// A panel of one form among those on the right, with its grid of quantities.
QGridLayout *NuevoPanel(QWidget *padre, QVBoxLayout *paneles, QWidget *&p, const char *nombre, const char *titulo) {
    auto *gb = new QGroupBox(QString::fromUtf8(titulo), padre);
    gb->setObjectName(QLatin1String(nombre));
    p = gb;
    paneles->addWidget(gb);
    auto *l = new QGridLayout(gb);
    // Columns 0 to 2 take the caption, the quantity and the list or hint; the empty column 3 takes
    // the spare width, so the controls stay together on the left.
    l->setColumnStretch(3, 1);
    return l;
}

// A quantity with its caption, in column 1 of the panel's row.
void NuevaCantidad(QGridLayout *l, TqvDBEdit *&e, const char *nombre, QLabel **etiqueta, const char *texto, int fila) {
    // The layout was made on the group box, so parentWidget() is the panel: the panel owns the
    // control, and hiding the panel hides it too.
    e = new TqvDBEdit(l->parentWidget());
    e->setObjectName(QLatin1String(nombre));
    e->setMaximumWidth(100);
    QLabel *et = Etiqueta(l, QString::fromUtf8(texto), fila, 0, e);
    e->SetEtiqueta1(et);
    // Only captions whose words change later are handed back; a caller with a fixed caption passes
    // nullptr.
    if (etiqueta) *etiqueta = et;
    l->addWidget(e, fila, 1);
}

// The list of the type's permitted values beside a quantity.
void NuevosValores(QGridLayout *l, QComboBox *&c, const char *nombre, int fila) {
    c = new QComboBox(l->parentWidget());
    c->setObjectName(QLatin1String(nombre));
    // Being editable also gives the combo its line edit, which ConectarEventos connects to;
    // without it lineEdit() would be null there.
    c->setEditable(true);
    c->setMinimumWidth(90);
    c->setToolTip(QStringLiteral("Valores permitidos por el tipo de contrato"));
    l->addWidget(c, fila, 2);
}

// Spans columns 1 and 2, under the quantity and its list, because the box carries its own text and
// needs no caption in column 0.
void NuevoCobrar(QGridLayout *l, ui::DBCheckBox *&c, const char *nombre, int fila) {
    c = new ui::DBCheckBox(QStringLiteral("Cobrar Materiales"), l->parentWidget());
    c->setObjectName(QLatin1String(nombre));
    l->addWidget(c, fila, 1, 1, 2);
}

}  // namespace

TPestanaFormaCobertura::TPestanaFormaCobertura(TFormMantenimientoContratos &Ventana, QWidget *Padre)
    : QWidget(Padre), v_(Ventana) {
    setObjectName(QStringLiteral("TabSheetForma"));
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    // The order matters: the builders create the controls that EnlazarDatos and ConectarEventos
    // then dereference. Connecting before the hours combo is filled would run its change handler
    // while the labels of the hours panel do not exist yet. Hiding comes last, as it touches
    // controls of both sides.
    ConstruirFormaContrato(raiz);
    ConstruirPaneles(raiz);
    EnlazarDatos();
    ConectarEventos();
    OcultarPaneles();
}

// ---------------------------------------------------------------- layout

// The left side: the forms the period may take and the consumption warning.
void TPestanaFormaCobertura::ConstruirFormaContrato(QHBoxLayout *raiz) {
    PanelFormaContrato = new QGroupBox(QStringLiteral("  Forma del Contrato "), this);
    PanelFormaContrato->setObjectName(QStringLiteral("PanelFormaContrato"));
    // A plain group box takes no focus by default. The event filter sends the focus here when a
    // quantity may not be typed, so the panel has to accept it.
    PanelFormaContrato->setFocusPolicy(Qt::StrongFocus);
    auto *g = new QGridLayout(PanelFormaContrato);
    auto radio = [&](QRadioButton *&r, const char *nombre, const char *texto, int tag) {
        r = new QRadioButton(QString::fromUtf8(texto), PanelFormaContrato);
        r->setObjectName(QLatin1String(nombre));
        // The tag is the code stored in FORMACONTRATO. The connections and the event filter read
        // it back from the button, and it must agree with the cases in Radio and MostrarPanel.
        r->setProperty("tag", tag);
    };
    // All five buttons have the same parent, which makes them exclusive: checking one unchecks the
    // others, even though rbPorHoras sits in a nested layout.
    radio(rbIntegral, "rbIntegral", "Integral", 0);
    // No text of its own: the combo placed beside it says whether the period goes by hours or by
    // bonos.
    radio(rbPorHoras, "rbPorHoras", "", 1);
    radio(rbPorCasos, "rbPorCasos", "Por Casos", 2);
    radio(rbPorCobertura, "rbPorCobertura", "Cobertura", 3);
    radio(rbMixto, "rbMixto", "Mixto", 4);
    g->addWidget(rbIntegral, 0, 0);
    CheckBoxCobrarMateriales = new ui::DBCheckBox(QStringLiteral("Cobrar Materiales"), PanelFormaContrato);
    CheckBoxCobrarMateriales->setObjectName(QStringLiteral("CheckBoxCobrarMateriales"));
    g->addWidget(CheckBoxCobrarMateriales, 0, 1);
    auto *filaHoras = new QHBoxLayout;
    filaHoras->addWidget(rbPorHoras);
    ComboBoxPorHoras = new TqvDBComboBox(PanelFormaContrato);
    ComboBoxPorHoras->setObjectName(QStringLiteral("ComboBoxPorHoras"));
    // The codes 0 and 1 match the positions in the list. The rest of the code tests currentIndex()
    // == 1 for bonos, so a new or reordered item must keep position and code equal.
    ComboBoxPorHoras->setCodedItems({{QStringLiteral("Por Horas"), 0}, {QStringLiteral("Por Bonos/Puntos"), 1}});
    filaHoras->addWidget(ComboBoxPorHoras);
    filaHoras->addStretch();
    g->addLayout(filaHoras, 1, 0, 1, 2);
    g->addWidget(rbPorCasos, 2, 0);
    g->addWidget(rbPorCobertura, 3, 0);
    g->addWidget(rbMixto, 4, 0);
    g->addWidget(new QLabel(QStringLiteral("Avisar en el SAT cuando"), PanelFormaContrato), 5, 0, 1, 2);
    auto *filaAviso = new QHBoxLayout;
    qvDBEditAvisarConsumido = new TqvDBEdit(PanelFormaContrato);
    qvDBEditAvisarConsumido->setObjectName(QStringLiteral("qvDBEditAvisarConsumido"));
    qvDBEditAvisarConsumido->setMaximumWidth(70);
    auto *etiquetaAviso = new QLabel(QStringLiteral("quede por Consumir %"), PanelFormaContrato);
    etiquetaAviso->setBuddy(qvDBEditAvisarConsumido);
    filaAviso->addWidget(etiquetaAviso);
    filaAviso->addWidget(qvDBEditAvisarConsumido);
    filaAviso->addStretch();
    g->addLayout(filaAviso, 6, 0, 1, 2);
    qvBoton4 = BotonAyudaPequeno(PanelFormaContrato, QStringLiteral("qvBoton4"));
    g->addWidget(qvBoton4, 7, 0, Qt::AlignLeft);
    g->setRowStretch(8, 1);
    raiz->addWidget(PanelFormaContrato);
}

// The right side: one panel per form, only that of the form chosen shown.
void TPestanaFormaCobertura::ConstruirPaneles(QHBoxLayout *raiz) {
    auto *paneles = new QVBoxLayout;
    raiz->addLayout(paneles, 1);
    ConstruirPanelHoras(paneles);
    ConstruirPanelCasos(paneles);
    ConstruirPanelCobertura(paneles);
    ConstruirPanelMixto(paneles);
    // Hidden panels take up no room in the layout, so the one shown moves to the top and this
    // stretch fills the space below it.
    paneles->addStretch();
}

// The three captions are kept in members because MostrarHorasOBonos changes or hides them
// according to the kind of hours.
void TPestanaFormaCobertura::ConstruirPanelHoras(QVBoxLayout *paneles) {
    QGridLayout *lh = NuevoPanel(this, paneles, PanelPorHoras, "PanelPorHoras", "  Por Horas / Bonos  ");
    NuevaCantidad(lh, qvDBEditHorasContratadas, "qvDBEditHorasContratadas", &LabelHorasContratadas, "Horas Contratadas",
                  0);
    NuevosValores(lh, ComboBoxHorasContratadas, "ComboBoxHorasContratadas", 0);
    NuevaCantidad(lh, qvDBEditBonoEquivale, "qvDBEditBonoEquivale", &LabelBonoEquivale, "Bono Equivale", 1);
    // A fixed example of the equivalence; it is not worked out from the value in the field beside
    // it.
    LabelEjemploBono = new QLabel(QStringLiteral("1 Bono = 2 Horas"), PanelPorHoras);
    LabelEjemploBono->setObjectName(QStringLiteral("LabelEjemploBono"));
    lh->addWidget(LabelEjemploBono, 1, 2);
    NuevaCantidad(lh, qvDBEditHorasConsumidas, "qvDBEditHorasConsumidas", &LabelHorasConsumidas, "Horas Consumidas", 2);
    NuevoCobrar(lh, CheckBoxCobrarMaterialesHoras, "CheckBoxCobrarMaterialesHoras", 3);
}

void TPestanaFormaCobertura::ConstruirPanelCasos(QVBoxLayout *paneles) {
    QGridLayout *lc = NuevoPanel(this, paneles, PanelPorCasos, "PanelPorCasos", "  Por Casos  ");
    NuevaCantidad(lc, qvDBEditCasosContratados, "qvDBEditCasosContratados", nullptr, "Casos Contratados", 0);
    NuevosValores(lc, ComboBoxCasosContratados, "ComboBoxCasosContratados", 0);
    NuevaCantidad(lc, qvDBEditCasosConsumidos, "qvDBEditCasosConsumidos", nullptr, "Nº Casos Consumidos", 1);
    NuevoCobrar(lc, CheckBoxCobrarMaterialesCasos, "CheckBoxCobrarMaterialesCasos", 2);
}

// Each row pairs one percentage with its own list of values, and each list is filled from a
// different column of the type.
void TPestanaFormaCobertura::ConstruirPanelCobertura(QVBoxLayout *paneles) {
    QGridLayout *lv = NuevoPanel(this, paneles, PanelPorCobertura, "PanelPorCobertura", "  Cobertura  ");
    NuevaCantidad(lv, qvDBEditCoberturaHO, "qvDBEditCoberturaHO", nullptr, "% Mano de Obra", 0);
    NuevosValores(lv, ComboBoxCoberturaHO, "ComboBoxCoberturaHO", 0);
    NuevaCantidad(lv, qvDBEditCoberturaDE, "qvDBEditCoberturaDE", nullptr, "% Desplazamiento", 1);
    NuevosValores(lv, ComboBoxCoberturaDE, "ComboBoxCoberturaDE", 1);
    NuevaCantidad(lv, qvDBEditCoberturaDI, "qvDBEditCoberturaDI", nullptr, "% Dietas", 2);
    NuevosValores(lv, ComboBoxCoberturaDI, "ComboBoxCoberturaDI", 2);
    NuevaCantidad(lv, qvDBEditCoberturaMA, "qvDBEditCoberturaMA", nullptr, "% Materiales", 3);
    NuevosValores(lv, ComboBoxCoberturaMA, "ComboBoxCoberturaMA", 3);
}

// The controls ending in 1 are second views of the columns used by the hours and cases panels, not
// separate quantities. Here the captions say bonos in every case, since MostrarHorasOBonos does
// not touch this panel.
void TPestanaFormaCobertura::ConstruirPanelMixto(QVBoxLayout *paneles) {
    QGridLayout *lm = NuevoPanel(this, paneles, PanelMixto, "PanelMixto", "  Mixto (lo que antes ocurra)  ");
    NuevaCantidad(lm, qvDBEditHorasContratadas1, "qvDBEditHorasContratadas1", nullptr, "Bonos Contratados", 0);
    NuevosValores(lm, ComboBoxHorasContratadas1, "ComboBoxHorasContratadas1", 0);
    NuevaCantidad(lm, qvDBEditBonoEquivale1, "qvDBEditBonoEquivale1", nullptr, "Bono Equivale", 1);
    lm->addWidget(new QLabel(QStringLiteral("1 Bono = 2 Horas"), PanelMixto), 1, 2);
    NuevaCantidad(lm, qvDBEditHorasConsumidas1, "qvDBEditHorasConsumidas1", nullptr, "Bonos Consumidos", 2);
    NuevoCobrar(lm, CheckBoxCobrarMaterialesMixto, "CheckBoxCobrarMaterialesMixto", 3);
    NuevaCantidad(lm, qvDBEditCasosContratados1, "qvDBEditCasosContratados1", nullptr, "Nº Casos Contratados", 4);
    NuevosValores(lm, ComboBoxCasosContratados1, "ComboBoxCasosContratados1", 4);
    NuevaCantidad(lm, qvDBEditCasosConsumidos1, "qvDBEditCasosConsumidos1", nullptr, "Nº Casos Consumidos", 5);
}

// ---------------------------------------------------------------- bindings

// The panels' quantities in the order of the layout, then the form's own fields.
void TPestanaFormaCobertura::EnlazarDatos() {
    // Without the data module the tab is still built, only with its controls unbound.
    if (!DatosComunes) return;
    db::DataSource *f = &D().dsContratosFicha;
    // Columns such as HORAS_CONTRATADAS and CASOS_NUMERO appear twice, once for their own panel
    // and once for the mixed one. A value entered under one form is therefore still there when the
    // period changes to the other.
    const std::pair<ui::DataControl *, const char *> campos[] = {
        {qvDBEditHorasContratadas, "HORAS_CONTRATADAS"},
        {qvDBEditBonoEquivale, "HORAS_BONOEQUIVALE"},
        {qvDBEditHorasConsumidas, "HORAS_CONSUMIDAS"},
        {CheckBoxCobrarMaterialesHoras, "HORAS_COBRARMATERIALES"},
        {qvDBEditCasosContratados, "CASOS_NUMERO"},
        {qvDBEditCasosConsumidos, "CASOS_CONSUMIDOS"},
        {CheckBoxCobrarMaterialesCasos, "CASOS_COBRARMATERIALES"},
        {qvDBEditCoberturaHO, "COBERTURA_MANOOBRA"},
        {qvDBEditCoberturaDE, "COBERTURA_DESPLAZAMIENTO"},
        {qvDBEditCoberturaDI, "COBERTURA_DIETAS"},
        {qvDBEditCoberturaMA, "COBERTURA_MATERIALES"},
        {qvDBEditHorasContratadas1, "HORAS_CONTRATADAS"},
        {qvDBEditBonoEquivale1, "HORAS_BONOEQUIVALE"},
        {qvDBEditHorasConsumidas1, "HORAS_CONSUMIDAS"},
        {CheckBoxCobrarMaterialesMixto, "HORAS_COBRARMATERIALES"},
        {qvDBEditCasosContratados1, "CASOS_NUMERO"},
        {qvDBEditCasosConsumidos1, "CASOS_CONSUMIDOS"},
    };
    for (const auto &[c, campo] : campos) {
        c->setDataSource(f);
        c->setDataField(QLatin1String(campo));
    }
    // This box, shown for form 0, shares its column with the boxes of the hours and mixed panels;
    // only the cases panel has a column of its own for materials.
    CheckBoxCobrarMateriales->setDataSource(f);
    CheckBoxCobrarMateriales->setDataField(QStringLiteral("HORAS_COBRARMATERIALES"));
    ComboBoxPorHoras->setDataSource(f);
    ComboBoxPorHoras->setDataField(QStringLiteral("HORAS_TIPOCONTRATO"));
    qvDBEditAvisarConsumido->setDataSource(f);
    qvDBEditAvisarConsumido->setDataField(QStringLiteral("AVISAR_PORCEN_CONSUMIDO"));
}

// ---------------------------------------------------------------- handlers' connections

// The forms' mouse and click, the value lists' choice, the quantities' focus,
// the kind of hours and the help.
void TPestanaFormaCobertura::ConectarEventos() {
    for (QRadioButton *r : {rbIntegral, rbPorHoras, rbPorCasos, rbPorCobertura, rbMixto}) {
        const int tag = r->property("tag").toInt();
        r->installEventFilter(this);
        // clicked comes from the user's action and not from setChecked, so showing a record in
        // MostrarFormaContrato does not write to the dataset.
        connect(r, &QRadioButton::clicked, this, [this, tag] { ui::guard([&] { rbClick(tag); }); });
    }
    for (QComboBox *c :
         {ComboBoxHorasContratadas, ComboBoxCasosContratados, ComboBoxCoberturaHO, ComboBoxCoberturaDE,
          ComboBoxCoberturaDI, ComboBoxCoberturaMA, ComboBoxHorasContratadas1, ComboBoxCasosContratados1}) {
        // activated is sent only for a choice made by the user, so filling the lists stores
        // nothing.
        connect(c, &QComboBox::activated, this, [this, c](int) { ui::guard([&] { ValorElegido(c); }); });
        // Covers typed values, on Enter or on leaving the box. One choice may reach ValorElegido
        // through both signals; the second call finds the value already stored and writes nothing.
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { ui::guard([&] { ValorElegido(c); }); });
    }
    for (TqvDBEdit *e : EditsCantidad()) e->installEventFilter(this);
    // Unlike activated, this also fires when the index is changed by code, so the captions follow
    // the combo whoever moves it.
    connect(ComboBoxPorHoras, &QComboBox::currentIndexChanged, this,
            [this](int) { ui::guard([&] { ComboBoxPorHorasChange(); }); });
    ComboBoxPorHoras->OnCloseUp = [this](TqvDBComboBox &, bool) { ComboBoxPorHorasCloseUp(); };
    connect(qvBoton4, &QToolButton::clicked, this, [this] { ui::guard([&] { qvBoton4Click(); }); });
}

// The quantities that have a list of permitted values beside them, one edit for each list. The
// consumed quantities and the bono equivalence are left out, so they can still be typed in when
// the type admits only listed values.
QList<TqvDBEdit *> TPestanaFormaCobertura::EditsCantidad() const {
    return {qvDBEditHorasContratadas, qvDBEditHorasContratadas1, qvDBEditCasosContratados, qvDBEditCasosContratados1,
            qvDBEditCoberturaHO,      qvDBEditCoberturaDE,       qvDBEditCoberturaDI,      qvDBEditCoberturaMA};
}

// Gives nullptr for a code outside 0 to 4; callers must test the result before using it.
QRadioButton *TPestanaFormaCobertura::Radio(int Forma) const {
    switch (Forma) {
        case 0:
            return rbIntegral;
        case 1:
            return rbPorHoras;
        case 2:
            return rbPorCasos;
        case 3:
            return rbPorCobertura;
        case 4:
            return rbMixto;
        default:
            return nullptr;
    }
}

// Watches two kinds of object, told apart by the cast: the form buttons for the mouse, and the
// quantities for the focus. Anything else installed on this filter would be treated as a quantity.
bool TPestanaFormaCobertura::eventFilter(QObject *o, QEvent *e) {
    if (auto *r = qobject_cast<QRadioButton *>(o)) {
        const int forma = r->property("tag").toInt();
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            bool seguir = true;
            ui::guard([&] { seguir = rbIntegralMouseDown(forma); });
            // Swallowing the press keeps the button from going down, so the release that follows
            // produces no click and the mark stays on the stored form.
            if (!seguir) return true;
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // After the button has taken the click.
            QMetaObject::invokeMethod(
                this, [this, forma] { ui::guard([&] { rbIntegralMouseUp(forma); }); }, Qt::QueuedConnection);
        }
    } else if (e->type() == QEvent::FocusIn) {
        // The cast serves only to compare pointers with the list; the object is not used through
        // it.
        if (soloPermitidos_ && EditsCantidad().contains(static_cast<TqvDBEdit *>(o))) {
            // Only the value lists give these quantities.
            PanelFormaContrato->setFocus();
            // The edit does not get to handle this focus event, and the window is not told of a
            // change of control.
            return true;
        }
        ui::guard([&] { v_.CambioControl(o); });
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- the type's configuration

void TPestanaFormaCobertura::ConfigurarFormaContrato() {
    db::DataSet &c = D().tContratosCabecera;
    if (!c.active() || c.isEmpty()) return;
    const QString tipo = c.fieldByName(QStringLiteral("CODIGOTIPOCONTRATO")).asString();
    // Nothing to do while the type is the one last applied. This method only reads
    // UltimoTipoContrato, so the caller has to update it after this call; set beforehand, it would
    // make the new type's settings be skipped.
    if (tipo == v_.Cabecera->UltimoTipoContrato) return;
    // Only the value 1 counts as yes; any other number leaves the option off.
    auto flag = [&](const char *n) { return c.fieldByName(QLatin1String(n)).asInteger() == 1; };
    for (QRadioButton *r : {rbIntegral, rbPorHoras, rbPorCasos, rbPorCobertura, rbMixto}) r->setEnabled(false);
    ComboBoxPorHoras->setEnabled(false);
    rbIntegral->setEnabled(flag("INTEGRAL_SN"));
    rbPorHoras->setEnabled(flag("PORHORAS_SN"));
    // The combo is the visible half of the hours option, so it follows the same flag as its
    // button.
    ComboBoxPorHoras->setEnabled(flag("PORHORAS_SN"));
    rbPorCasos->setEnabled(flag("PORCASOS_SN"));
    rbPorCobertura->setEnabled(flag("PORCOBERTURA_SN"));
    rbMixto->setEnabled(flag("MIXTO_SN"));
    soloPermitidos_ = flag("SOLOVALORESPERMITIDOS_SN");
    const std::pair<QComboBox *, const char *> listas[] = {
        {ComboBoxHorasContratadas, "PORHORAS_VALORES"},     {ComboBoxCasosContratados, "PORCASOS_VALORES"},
        {ComboBoxCoberturaHO, "PORCOBERTURA_VALORES_HO"},   {ComboBoxCoberturaDE, "PORCOBERTURA_VALORES_DE"},
        {ComboBoxCoberturaDI, "PORCOBERTURA_VALORES_DI"},   {ComboBoxCoberturaMA, "PORCOBERTURA_VALORES_MA"},
        {ComboBoxHorasContratadas1, "MIXTO_VALORES_HORAS"}, {ComboBoxCasosContratados1, "MIXTO_VALORES_CASOS"}};
    for (const auto &[combo, campo] : listas) {
        const QSignalBlocker b(combo);
        combo->clear();
        combo->addItems(ValoresPermitidos(c.fieldByName(QLatin1String(campo)).asString()));
        // Adding items to an empty combo selects the first one. Clearing the selection leaves the
        // box blank; otherwise the first permitted value would look chosen, and could be stored on
        // leaving the box.
        combo->setCurrentIndex(-1);
    }
}

// ---------------------------------------------------------------- the period's form

void TPestanaFormaCobertura::OcultarPaneles() {
    CheckBoxCobrarMateriales->hide();
    for (QWidget *p : {PanelPorHoras, PanelPorCasos, PanelPorCobertura, PanelMixto}) p->hide();
    // The list type is written out because buttons and a combo are mixed, and the compiler cannot
    // deduce a common pointer type.
    for (QWidget *r : std::initializer_list<QWidget *>{rbIntegral, rbPorHoras, rbPorCasos, rbPorCobertura, rbMixto,
                                                       ComboBoxPorHoras})
        Negrita(r, false);
}

// Changes only the contents of the hours panel. Making a child visible does not bring up a hidden
// panel, so this can be called whatever form the period has.
void TPestanaFormaCobertura::MostrarHorasOBonos(bool Bonos) {
    LabelBonoEquivale->setVisible(Bonos);
    qvDBEditBonoEquivale->setVisible(Bonos);
    LabelEjemploBono->setVisible(Bonos);
    LabelHorasContratadas->setText(Bonos ? QStringLiteral("Bonos Contratados") : QStringLiteral("Horas Contratadas"));
    LabelHorasConsumidas->setText(Bonos ? QStringLiteral("Bonos Consumidos") : QStringLiteral("Horas Consumidas"));
}

// Changes the screen alone and stores nothing. For example, form 1 with TipoHoras 1 shows the
// hours panel, puts the combo in bold and titles the quantity "Bonos Contratados"; form 3 shows
// just the coverage panel. An unknown code leaves everything hidden.
void TPestanaFormaCobertura::MostrarPanel(int Forma, int TipoHoras) {
    OcultarPaneles();
    switch (Forma) {
        case 0:
            CheckBoxCobrarMateriales->show();
            break;
        case 1:
            PanelPorHoras->show();
            // The hours button has no text, so the bold that marks the chosen form has to go on
            // the combo.
            Negrita(ComboBoxPorHoras, true);
            MostrarHorasOBonos(TipoHoras != 0);
            break;
        case 2:
            PanelPorCasos->show();
            break;
        case 3:
            PanelPorCobertura->show();
            break;
        case 4:
            PanelMixto->show();
            break;
        default:
            break;
    }
    if (QRadioButton *r = Radio(Forma)) Negrita(r, true);
}

// Brings the tab into line with the period's record. Call it when the current period changes; with
// no period open it leaves just the list of forms, without a panel.
void TPestanaFormaCobertura::MostrarFormaContrato() {
    db::DataSet &f = D().tContratosFicha;
    if (!f.active() || f.isEmpty()) {
        OcultarPaneles();
        return;
    }
    const int forma = f.fieldByName(QStringLiteral("FORMACONTRATO")).asInteger();
    if (QRadioButton *r = Radio(forma)) r->setChecked(true);
    // Here the kind of hours comes from the record, whereas rbIntegralMouseUp takes it from the
    // combo.
    MostrarPanel(forma, f.fieldByName(QStringLiteral("HORAS_TIPOCONTRATO")).asInteger());
}

// Decides whether a press may go on. The form pressed does not matter, only whether the period is
// being edited or inserted; the event filter acts on the result.
bool TPestanaFormaCobertura::rbIntegralMouseDown(int) {
    if (EnEdicionOInsercion(D().tContratosFicha)) return true;
    MostrarMensaje(QStringLiteral("Aviso"),
                   QStringLiteral("Para Guardar los Datos la Ficha tiene que estar en Estado de Edición"));
    return false;
}

void TPestanaFormaCobertura::rbClick(int Forma) {
    db::DataSet &f = D().tContratosFicha;
    // A click can also come from the keyboard, which the filter on mouse presses does not see, so
    // the state is tested again before writing.
    if (!EnEdicionOInsercion(f)) return;
    f.fieldByName(QStringLiteral("FORMACONTRATO")).setValue(Forma);
}

void TPestanaFormaCobertura::rbIntegralMouseUp(int Forma) {
    // The screen follows what is stored: a click outside edit stored nothing.
    if (!EnEdicionOInsercion(D().tContratosFicha)) return;
    // The combo may have no selection (index -1); that counts as plain hours, the same as index 0.
    MostrarPanel(Forma, ComboBoxPorHoras->currentIndex() == 1 ? 1 : 0);
}

void TPestanaFormaCobertura::ComboBoxPorHorasChange() { MostrarHorasOBonos(ComboBoxPorHoras->currentIndex() == 1); }

void TPestanaFormaCobertura::ComboBoxPorHorasCloseUp() {
    ComboBoxPorHorasChange();
    db::DataSet &f = D().tContratosFicha;
    // Plain hours have no bono, so the equivalence goes back to 1: a period with 2 hours per bono
    // that changes to hours ends with 1. The test for form 1 protects the mixed form, which keeps
    // its own equivalence in the same column.
    if (ComboBoxPorHoras->currentIndex() == 0 && EnEdicionOInsercion(f) &&
        f.fieldByName(QStringLiteral("FORMACONTRATO")).asInteger() == 1)
        f.fieldByName(QStringLiteral("HORAS_BONOEQUIVALE")).setValue(1);
}

// Passes a value from one of the lists to its quantity's column. The bound edits show it from
// there, so the combo never writes to an edit directly.
void TPestanaFormaCobertura::ValorElegido(QComboBox *Combo) {
    db::DataSet &f = D().tContratosFicha;
    if (!EnEdicionOInsercion(f)) return;
    const QString texto = Combo->currentText().trimmed();
    // A blank box means no choice, not zero: the stored quantity stays as it was.
    if (texto.isEmpty()) return;
    const char *campo = nullptr;
    // The hours and mixed lists lead to one column, as do the two lists of cases, in agreement
    // with the bindings in EnlazarDatos.
    if (Combo == ComboBoxHorasContratadas || Combo == ComboBoxHorasContratadas1)
        campo = "HORAS_CONTRATADAS";
    else if (Combo == ComboBoxCasosContratados || Combo == ComboBoxCasosContratados1)
        campo = "CASOS_NUMERO";
    else if (Combo == ComboBoxCoberturaHO)
        campo = "COBERTURA_MANOOBRA";
    else if (Combo == ComboBoxCoberturaDE)
        campo = "COBERTURA_DESPLAZAMIENTO";
    else if (Combo == ComboBoxCoberturaDI)
        campo = "COBERTURA_DIETAS";
    else if (Combo == ComboBoxCoberturaMA)
        campo = "COBERTURA_MATERIALES";
    if (!campo) return;
    bool ok = false;
    // Accepts a decimal comma: "12,5" becomes "12.5" and then 12.5. Thousands separators are not
    // understood: "1.234,5" becomes "1.234.5", fails to convert and brings up the message. The
    // replacement works on a copy so that the message shows the text as typed.
    const double valor = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) {
        MostrarAviso(QStringLiteral("\"") + texto + QStringLiteral("\" no es un número válido."));
        return;
    }
    db::Field &c = f.fieldByName(QLatin1String(campo));
    // The null test comes first so that a chosen 0 is stored in an empty field, whatever number a
    // null would read as. An equal value is not written again, which spares the record a needless
    // change.
    if (c.isNull() || c.asFloat() != valor) c.setValue(valor);
}

// Fills the help form line by line and then shows it. The text is built in the order it is read,
// so the calls cannot be rearranged.
void TPestanaFormaCobertura::qvBoton4Click() {
    ui::Modal<TFormAyudaRapida> ayudaModal(&v_);
    TFormAyudaRapida &ayuda = *ayudaModal;
    ayuda.EstablecerTitulo(QStringLiteral("Forma del Contrato"));
    ayuda.resize(850, 600);
    auto linea = [&](const char *t) { ayuda.AnadirLinea(QString::fromUtf8(t)); };
    // Writes one section: the heading, a blank line, the given lines, and then as many blank lines
    // as vacias says to part it from the next.
    auto bloque = [&](const char *encabezado, std::initializer_list<const char *> lineas, int vacias) {
        ayuda.AnadirEncabezado(QString::fromUtf8(encabezado));
        ayuda.AnadirLinea();
        for (const char *l : lineas) linea(l);
        for (int i = 0; i < vacias; ++i) ayuda.AnadirLinea();
    };
    ayuda.EstiloTexto(Qt::black);
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    linea("Se detallara la Cobertura que tiene el Cliente con respecto a las Órdenes de Trabajo");
    ayuda.AnadirLinea();
    linea("Tenemos 5 opciones:");
    ayuda.AnadirLinea();
    ayuda.AnadirLinea();
    bloque("1 - Integral:", {"  Por Defecto la Orden de Trabajo NO se Factura."}, 2);
    bloque("2 - Por Horas y 3 - Por Casos:",
           {"  Por Defecto la Orden de Trabajo SI se Factura en el CASO:",
            "    1. Si Cobramos los Materiales. (Las Horas NO se Facturan SI NO hemos superado los BONOS/PUNTOS o "
            "CASOS Contratados).",
            "    2. Si NO Cobramos los Materiales y SI hemos superado los BONOS/PUNTOS o CASOS Contratados.", "",
            "  Indicar Cobrar Materiales estamos Indicando que NO Facutraremos los Manteriales hasta que no supere lo "
            "Contratado."},
           1);
    bloque("4 - Cobertura:",
           {"  Por Defecto la Orden de Trabajo SI se Factura y solo vamos a Cobrar el % que no tenemos de Cobertura."},
           2);
    bloque("5 - Mixto (El que antes se Cumpla):",
           {"  Por Defecto la Orden de Trabajo SI se Factura en el CASO:",
            "    1. Si Cobramos los Materiales. (Las Horas SE FACTURAN SI hemos superado una de los 2 Opciones "
            "(BONOS/PUNTOS o CASOS).",
            "    2. Si NO Cobramos los Materiales y SI hemos superado una de los 2 Opciones (BONOS/PUNTOS o CASOS)"},
           1);
    // When mostrarAyudaRapida is set, it receives the finished form and the dialog is not run
    // here; otherwise the form opens as a dialog in the usual way.
    if (mostrarAyudaRapida)
        mostrarAyudaRapida(ayuda);
    else
        EjecutarDialogoContratos(ayuda);
}
