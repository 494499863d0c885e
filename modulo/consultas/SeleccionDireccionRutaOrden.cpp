#include "modulo/consultas/SeleccionDireccionRutaOrden.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/consultas/ConsultaBase.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }

}  // namespace

// Copies the filter field by field, so a field added to TSeleccionDistribucion has to be added
// here, in FijarSeleccionDistribucion, in Cargar and in btnRenovarClick, or it silently keeps its
// default on the way through. DatosComunes must already exist when this is called. The result is a
// copy: changing it leaves the filter as it was until it is passed back.
TSeleccionDistribucion SeleccionDistribucionActual() {
    TSeleccionDistribucion s;
    s.ClienteDesde = Filtro().ClienteDesde;
    s.ClienteHasta = Filtro().ClienteHasta;
    s.ZonaDesde = Filtro().ZonaDesde;
    s.ZonaHasta = Filtro().ZonaHasta;
    s.TipoDesde = Filtro().TipoDesde;
    s.TipoHasta = Filtro().TipoHasta;
    s.CodPostalDesde = Filtro().CodPostalDesde;
    s.CodPostalHasta = Filtro().CodPostalHasta;
    s.ProvinciaDesde = Filtro().ProvinciaDesde;
    s.ProvinciaHasta = Filtro().ProvinciaHasta;
    s.ZonaDirDesde = Filtro().ZonaDirDesde;
    s.ZonaDirHasta = Filtro().ZonaDirHasta;
    s.TipoDistribucion = Filtro().TipoDistribucion;
    s.ClientesTodos = Filtro().ClientesTodos;
    s.ZonasTodos = Filtro().ZonasTodos;
    s.TiposTodos = Filtro().TiposTodos;
    s.CodPostalesTodos = Filtro().CodPostalesTodos;
    s.ProvinciasTodos = Filtro().ProvinciasTodos;
    s.ZonasDirTodos = Filtro().ZonasDirTodos;
    s.TiposDistribucionTodos = Filtro().TiposDistribucionTodos;
    s.IdFormaDistribucion = Filtro().IdFormaDistribucion;
    return s;
}

void FijarSeleccionDistribucion(const TSeleccionDistribucion &s) {
    Filtro().ClienteDesde = s.ClienteDesde;
    Filtro().ClienteHasta = s.ClienteHasta;
    Filtro().ZonaDesde = s.ZonaDesde;
    Filtro().ZonaHasta = s.ZonaHasta;
    Filtro().TipoDesde = s.TipoDesde;
    Filtro().TipoHasta = s.TipoHasta;
    Filtro().CodPostalDesde = s.CodPostalDesde;
    Filtro().CodPostalHasta = s.CodPostalHasta;
    Filtro().ProvinciaDesde = s.ProvinciaDesde;
    Filtro().ProvinciaHasta = s.ProvinciaHasta;
    Filtro().ZonaDirDesde = s.ZonaDirDesde;
    Filtro().ZonaDirHasta = s.ZonaDirHasta;
    Filtro().TipoDistribucion = s.TipoDistribucion;
    Filtro().ClientesTodos = s.ClientesTodos;
    Filtro().ZonasTodos = s.ZonasTodos;
    Filtro().TiposTodos = s.TiposTodos;
    Filtro().CodPostalesTodos = s.CodPostalesTodos;
    Filtro().ProvinciasTodos = s.ProvinciasTodos;
    Filtro().ZonasDirTodos = s.ZonasDirTodos;
    Filtro().TiposDistribucionTodos = s.TiposDistribucionTodos;
    Filtro().IdFormaDistribucion = s.IdFormaDistribucion;
}

namespace {

QLabel *Titulo(const QString &Texto, QWidget *Padre) {
    auto *l = new QLabel(Texto, Padre);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

TqvDBDateTimePicker *Selector(QWidget *Padre, const char *Nombre) {
    auto *d = new TqvDBDateTimePicker(Padre);
    d->setObjectName(QLatin1String(Nombre));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// A range's "Todos" box.
QCheckBox *CasillaTodos(QWidget *Padre, const char *Nombre) {
    auto *c = new QCheckBox(QStringLiteral("Todos"), Padre);
    c->setObjectName(QLatin1String(Nombre));
    return c;
}

// A search over the queries' own lists, searched only when asked.
TqvDBEditLookup *BusquedaConsulta(QWidget *Padre, const char *Nombre, TBusquedaConsulta Tipo) {
    auto *e = new TqvDBEditLookup(Padre);
    e->setObjectName(QLatin1String(Nombre));
    e->AutoScan = false;
    ConfigurarBusquedaConsulta(e, Tipo);
    return e;
}

}  // namespace

// The grid's rows: section titles and ranges, one below the other.
struct TFormSeleccionDireccionRutaOrden::TFilasRango {
    // The row counter is shared by the steps that fill the grid, so their call order is the order
    // on screen. Starting at 0, the "Desde"/"Hasta" headings take row 0, the contract title row 1
    // and its ranges 2 to 4, the address title row 5 and its ranges 6 to 8, and the distribution
    // title and panel rows 9 and 10.
    QGridLayout *rejilla;
    QWidget *padre;
    int fila = 0;

    void Seccion(const QString &Texto) { rejilla->addWidget(Titulo(Texto, padre), fila++, 0, 1, 4); }
    // The counter moves on only after the four widgets are placed, so that they share one row.
    void Rango(const QString &Texto, QLineEdit *Desde, QLineEdit *Hasta, QCheckBox *Todos) {
        rejilla->addWidget(new QLabel(Texto, padre), fila, 0);
        rejilla->addWidget(Desde, fila, 1);
        rejilla->addWidget(Hasta, fila, 2);
        rejilla->addWidget(Todos, fila, 3);
        ++fila;
    }
};

// The order matters: ConstruirDisposicion creates the controls, and until then the pointers that
// PrepararRangos, ConectarBusquedas and the two connections use are null.
TFormSeleccionDireccionRutaOrden::TFormSeleccionDireccionRutaOrden(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionDireccionRutaOrden"));
    setWindowTitle(QStringLiteral("  Selección Direcciones Envío"));
    setModal(true);
    // With these flags the window has a title but no close button. It is left through its two
    // buttons or with Escape, which QDialog turns into reject just as "Cancelar" does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    ConstruirDisposicion();
    PrepararRangos();
    ConectarBusquedas();
    connect(btnRenovar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnRenovarClick(); }); });
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSeleccionDireccionRutaOrden::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    auto *cabecera = Titulo(QStringLiteral("Selección Direcciones Envío"), this);
    QFont fc = cabecera->font();
    fc.setPointSize(fc.pointSize() + 4);
    cabecera->setFont(fc);
    raiz->addWidget(cabecera);

    auto *rejilla = new QGridLayout;
    raiz->addLayout(rejilla);
    // The counter begins at its default of 0 and is passed by reference from step to step, so each
    // section continues below the last one.
    TFilasRango filas{rejilla, this};
    rejilla->addWidget(new QLabel(QStringLiteral("  Desde  "), this), filas.fila, 1, Qt::AlignCenter);
    rejilla->addWidget(new QLabel(QStringLiteral("  Hasta  "), this), filas.fila, 2, Qt::AlignCenter);
    ++filas.fila;
    CrearRangosContrato(filas);
    CrearRangosDireccion(filas);
    // This step gets the bare counter instead of the helper, because its panel is one widget
    // across the row and not a range of two edits.
    CrearPanelDistribucion(rejilla, filas.fila);
    raiz->addWidget(CrearGrupoFechas());
    raiz->addLayout(CrearBotones());
}

void TFormSeleccionDireccionRutaOrden::CrearRangosContrato(TFilasRango &filas) {
    filas.Seccion(QStringLiteral("Clientes y Contratos"));
    qvDBEditLookupClienteDesde =
        BusquedaConsulta(this, "qvDBEditLookupClienteDesde", TBusquedaConsulta::ClientesPorCodigo);
    qvDBEditLookupClienteHasta =
        BusquedaConsulta(this, "qvDBEditLookupClienteHasta", TBusquedaConsulta::ClientesPorCodigo);
    // Both bounds search with the company group option; setting it on one alone would let the two
    // edits offer different customers.
    for (TqvDBEditLookup *e : {qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta})
        e->SetOpcionesBusqueda({Filtrar_por_Grupo_de_Empresas});
    CheckBoxClientesTodos = CasillaTodos(this, "CheckBoxClientesTodos");
    filas.Rango(QStringLiteral("Clientes"), qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta,
                CheckBoxClientesTodos);
    qvDBEditLookupZonaDesde =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupZonaDesde"), TBusquedaDistribucion::Zonas);
    qvDBEditLookupZonaHasta =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupZonaHasta"), TBusquedaDistribucion::Zonas);
    CheckBoxZonasTodos = CasillaTodos(this, "CheckBoxZonasTodos");
    filas.Rango(QStringLiteral("Zonas"), qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta, CheckBoxZonasTodos);
    qvDBEditLookupTipoDesde = BusquedaConsulta(this, "qvDBEditLookupTipoDesde", TBusquedaConsulta::TiposContrato);
    qvDBEditLookupTipoHasta = BusquedaConsulta(this, "qvDBEditLookupTipoHasta", TBusquedaConsulta::TiposContrato);
    CheckBoxTiposTodos = CasillaTodos(this, "CheckBoxTiposTodos");
    filas.Rango(QStringLiteral("Tipo Contrato"), qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta, CheckBoxTiposTodos);
}

// These ranges look at the shipping address, whereas those of CrearRangosContrato look at the
// customer and contract. Both sections have a row captioned "Zonas": the one here fills
// ZonaDirDesde and ZonaDirHasta, the other ZonaDesde and ZonaHasta.
void TFormSeleccionDireccionRutaOrden::CrearRangosDireccion(TFilasRango &filas) {
    filas.Seccion(QStringLiteral("Dirección de Envío"));
    // Postal codes are free text in plain edits with no search behind them, which is why
    // ConectarBusquedas has no pair for them and the upper bound is not filled from the lower one.
    EditCodPostalDesde = new QLineEdit(this);
    EditCodPostalDesde->setObjectName(QStringLiteral("EditCodPostalDesde"));
    EditCodPostalHasta = new QLineEdit(this);
    EditCodPostalHasta->setObjectName(QStringLiteral("EditCodPostalHasta"));
    CheckBoxCodPostalesTodos = CasillaTodos(this, "CheckBoxCodPostalesTodos");
    filas.Rango(QStringLiteral("Cód. Postal"), EditCodPostalDesde, EditCodPostalHasta, CheckBoxCodPostalesTodos);
    qvDBEditLookupProvinciaDesde = NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupProvinciaDesde"),
                                                             TBusquedaDistribucion::Provincias);
    qvDBEditLookupProvinciaHasta = NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupProvinciaHasta"),
                                                             TBusquedaDistribucion::Provincias);
    CheckBoxProvinciasTodos = CasillaTodos(this, "CheckBoxProvinciasTodos");
    filas.Rango(QStringLiteral("Provincia"), qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta,
                CheckBoxProvinciasTodos);
    qvDBEditLookupZonaDirDesde =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupZonaDirDesde"), TBusquedaDistribucion::Zonas);
    qvDBEditLookupZonaDirHasta =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupZonaDirHasta"), TBusquedaDistribucion::Zonas);
    CheckBoxZonasDirTodos = CasillaTodos(this, "CheckBoxZonasDirTodos");
    filas.Rango(QStringLiteral("Zonas"), qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta, CheckBoxZonasDirTodos);
}

// Everything except the title is a child of PanelDistribucion, so that SoloRangos can hide it in
// one call; the title sits directly in the grid and has to be hidden separately.
void TFormSeleccionDireccionRutaOrden::CrearPanelDistribucion(QGridLayout *rejilla, int &fila) {
    LabelTituloDistribucion = Titulo(QStringLiteral("Distribución"), this);
    LabelTituloDistribucion->setObjectName(QStringLiteral("LabelTituloDistribucion"));
    rejilla->addWidget(LabelTituloDistribucion, fila++, 0, 1, 4);
    PanelDistribucion = new QWidget(this);
    PanelDistribucion->setObjectName(QStringLiteral("PanelDistribucion"));
    auto *h = new QHBoxLayout(PanelDistribucion);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("Forma Distribución"), PanelDistribucion));
    qvDBEditLookupTipoDistribucion = NuevaBusquedaDistribucion(
        PanelDistribucion, QStringLiteral("qvDBEditLookupTipoDistribucion"), TBusquedaDistribucion::FormasDistribucion);
    h->addWidget(qvDBEditLookupTipoDistribucion, 1);
    CheckBoxTiposDistribucionTodos = new QCheckBox(QStringLiteral("Todos"), PanelDistribucion);
    CheckBoxTiposDistribucionTodos->setObjectName(QStringLiteral("CheckBoxTiposDistribucionTodos"));
    // The user never sees this box, so its state is whatever Cargar put there, and btnRenovarClick
    // hands it back unchanged. The flag thus survives a pass through the dialog.
    CheckBoxTiposDistribucionTodos->setVisible(false);
    h->addWidget(CheckBoxTiposDistribucionTodos);
    rejilla->addWidget(PanelDistribucion, fila++, 0, 1, 4);
}

QGroupBox *TFormSeleccionDireccionRutaOrden::CrearGrupoFechas() {
    suiGroupBoxFechas = new QGroupBox(QStringLiteral(" Contratos Con Fecha De ( Inicio - Fin )"), this);
    // A group box may be laid out narrower than its title, which would then be cut; the minimum is
    // the title's measured width plus 24 pixels.
    suiGroupBoxFechas->setMinimumWidth(suiGroupBoxFechas->fontMetrics().horizontalAdvance(suiGroupBoxFechas->title()) +
                                       24);
    suiGroupBoxFechas->setObjectName(QStringLiteral("suiGroupBoxFechas"));
    auto *g = new QGridLayout(suiGroupBoxFechas);
    suiRadioButtonConsultaDia = new QRadioButton(QStringLiteral(" Dia"), suiGroupBoxFechas);
    suiRadioButtonConsultaDia->setObjectName(QStringLiteral("suiRadioButtonConsultaDia"));
    // The two radio buttons share a parent, so Qt keeps them exclusive and ticking one clears the
    // other. One is checked from the start, hence btnRenovarClick needs to test only this one. The
    // pickers of the option not chosen stay enabled, but their dates are ignored.
    suiRadioButtonConsultaDia->setChecked(true);
    suiRadioButtonConsultaDesde = new QRadioButton(QStringLiteral("Otros"), suiGroupBoxFechas);
    suiRadioButtonConsultaDesde->setObjectName(QStringLiteral("suiRadioButtonConsultaDesde"));
    DateTimePickerDiaImpresion = Selector(suiGroupBoxFechas, "DateTimePickerDiaImpresion");
    DateTimePickerConsultaDesde = Selector(suiGroupBoxFechas, "DateTimePickerConsultaDesde");
    DateTimePickerConsultaHasta = Selector(suiGroupBoxFechas, "DateTimePickerConsultaHasta");
    g->addWidget(suiRadioButtonConsultaDia, 0, 0);
    g->addWidget(DateTimePickerDiaImpresion, 0, 1);
    g->addWidget(suiRadioButtonConsultaDesde, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Desde"), suiGroupBoxFechas), 1, 1);
    g->addWidget(DateTimePickerConsultaDesde, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Hasta"), suiGroupBoxFechas), 2, 1);
    g->addWidget(DateTimePickerConsultaHasta, 2, 2);
    return suiGroupBoxFechas;
}

// The row is returned without a parent; adding it to the main layout in ConstruirDisposicion gives
// it its owner. The buttons already belong to the dialog.
QHBoxLayout *TFormSeleccionDireccionRutaOrden::CrearBotones() {
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    // A QDialog's buttons are auto-default and would take the Enter key on getting the focus.
    // Turning it off here leaves Enter to "   Previsualizar", the default button.
    BotonCancelar->setAutoDefault(false);
    btnRenovar = new QPushButton(QStringLiteral("   Previsualizar"), this);
    btnRenovar->setObjectName(QStringLiteral("btnRenovar"));
    btnRenovar->setDefault(true);
    botones->addWidget(BotonCancelar);
    botones->addWidget(btnRenovar);
    return botones;
}

// Every range starts at "Todos", its edits disabled.
void TFormSeleccionDireccionRutaOrden::PrepararRangos() {
    // The lookups are listed as plain QLineEdit pointers, so that one loop serves them and the
    // postal code edits alike. The distribution form is not here because it has a single edit and
    // no upper bound.
    const struct {
        QCheckBox *todos;
        QLineEdit *desde, *hasta;
    } rangos[] = {{CheckBoxClientesTodos, qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta},
                  {CheckBoxZonasTodos, qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta},
                  {CheckBoxTiposTodos, qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta},
                  {CheckBoxCodPostalesTodos, EditCodPostalDesde, EditCodPostalHasta},
                  {CheckBoxProvinciasTodos, qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta},
                  {CheckBoxZonasDirTodos, qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta}};
    for (const auto &r : rangos) {
        r.todos->setChecked(true);
        // Ticking the box from code does not emit clicked, so the edits have to be brought into
        // line by hand.
        MarcarRango(r.todos, r.desde, r.hasta);
        // The signal is clicked and not toggled, so only the user's clicks run the handler. Cargar
        // relies on this: it sets the box, applies the state itself and then writes the texts,
        // with no handler emptying them afterwards. The lambda copies r because the array is gone
        // once this method returns.
        connect(r.todos, &QCheckBox::clicked, this,
                [this, r] { ui::guard([&] { MarcarRango(r.todos, r.desde, r.hasta); }); });
    }
}

void TFormSeleccionDireccionRutaOrden::ConectarBusquedas() {
    // A single value is chosen with one search: the lower bound's choice fills the upper one.
    for (const auto &[desde, hasta] : {std::pair{qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta},
                                       std::pair{qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta},
                                       std::pair{qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta},
                                       std::pair{qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta},
                                       std::pair{qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta}}) {
        // Named copies are needed because a C++17 lambda cannot capture structured bindings.
        TqvDBEditLookup *d = desde, *h = hasta;
        // Confirming a lower bound always replaces the upper one. Choosing "10" gives the range
        // "10" to "10"; for "10" to "20" the upper bound is chosen second, and confirming the
        // lower one again sets it back.
        d->OnConfirmarCambios = [d, h](QObject *) { h->setText(d->text()); };
    }
    qvDBEditLookupTipoDistribucion->OnConfirmarCambios = [this](QObject *) {
        // The number is what counts as the choice. If the search yields no value the conversion
        // gives 0, which means no form and makes btnRenovarClick refuse to go on.
        IdFormaDistribucion = CampoElegido(qvDBEditLookupTipoDistribucion, "IDCONTRATOSFORMADISTRIBUCION").toInt();
        // The edit is left showing the form's name, which btnRenovarClick later returns as
        // TipoDistribucion.
        qvDBEditLookupTipoDistribucion->setText(CampoElegido(qvDBEditLookupTipoDistribucion, "NOMBRE").toString());
    };
    // An emptied form edit names no form.
    qvDBEditLookupTipoDistribucion->OnExit = [this](QObject *) {
        // Without this, a form chosen earlier, say number 4, would still be in IdFormaDistribucion
        // after its name was deleted, and the dialog would accept it. Text made only of spaces
        // counts as empty.
        if (qvDBEditLookupTipoDistribucion->text().trimmed().isEmpty()) IdFormaDistribucion = 0;
    };
}

void TFormSeleccionDireccionRutaOrden::MarcarRango(QCheckBox *Todos, QLineEdit *Desde, QLineEdit *Hasta) {
    // Ticked: red caption, both edits disabled and emptied; cleared: both enabled.
    MarcarTodos(Todos, Desde, Hasta);
}

// Puts a selection into the controls; btnRenovarClick is its mirror and reads the same fields
// back. The dates are not part of a selection: showEvent sets them.
void TFormSeleccionDireccionRutaOrden::Cargar(const TSeleccionDistribucion &s) {
    const struct {
        QCheckBox *todos;
        QLineEdit *desde, *hasta;
        bool marcado;
        // These refer to the texts inside s instead of copying them, which holds because the table
        // lives no longer than this call.
        const QString &textoDesde, &textoHasta;
    } rangos[] = {
        {CheckBoxClientesTodos, qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta, s.ClientesTodos, s.ClienteDesde,
         s.ClienteHasta},
        {CheckBoxZonasTodos, qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta, s.ZonasTodos, s.ZonaDesde, s.ZonaHasta},
        {CheckBoxTiposTodos, qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta, s.TiposTodos, s.TipoDesde, s.TipoHasta},
        {CheckBoxCodPostalesTodos, EditCodPostalDesde, EditCodPostalHasta, s.CodPostalesTodos, s.CodPostalDesde,
         s.CodPostalHasta},
        {CheckBoxProvinciasTodos, qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta, s.ProvinciasTodos,
         s.ProvinciaDesde, s.ProvinciaHasta},
        {CheckBoxZonasDirTodos, qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta, s.ZonasDirTodos, s.ZonaDirDesde,
         s.ZonaDirHasta}};
    for (const auto &r : rangos) {
        r.todos->setChecked(r.marcado);
        // This must come before the two setText calls. For a ticked range it empties the edits, so
        // in the opposite order the bounds of the selection would be lost instead of shown in the
        // disabled edits.
        MarcarRango(r.todos, r.desde, r.hasta);
        r.desde->setText(r.textoDesde);
        r.hasta->setText(r.textoHasta);
    }
    qvDBEditLookupTipoDistribucion->setText(s.TipoDistribucion);
    CheckBoxTiposDistribucionTodos->setChecked(s.TiposDistribucionTodos);
    // The name set above is only for display. A selection with a name but with number 0 still
    // counts as having no form when the user goes on.
    IdFormaDistribucion = s.IdFormaDistribucion;
}

// Call it before showing the dialog. Hiding the form panel and dropping the requirement go
// together: with the panel hidden the user could not pick a form, and a selection with form 0
// could never be accepted. The hidden form keeps the values given to Cargar, which come back in
// Resultado.
void TFormSeleccionDireccionRutaOrden::SoloRangos() {
    FormaDistribucionObligatoria = false;
    suiGroupBoxFechas->setVisible(false);
    PanelDistribucion->setVisible(false);
    LabelTituloDistribucion->setVisible(false);
}

void TFormSeleccionDireccionRutaOrden::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Qt can deliver further show events to the same object, for instance after it was hidden.
    // Only the first one sets the dates, so later ones do not overwrite what the user picked.
    if (FMostrado) return;
    FMostrado = true;
    ui::guard([this] {
        // Each time the dialog opens its dates show now, whatever was chosen before.
        const QDateTime ahora = QDateTime::currentDateTime();
        // All three pickers get the one instant read above, so they cannot fall on different days
        // if midnight passes between two assignments.
        for (TqvDBDateTimePicker *d :
             {DateTimePickerDiaImpresion, DateTimePickerConsultaDesde, DateTimePickerConsultaHasta})
            d->setValue(ahora);
        PrepararBusquedas(this);
    });
}

// Runs in three steps: check the form, copy the controls into FResultado, then work out the date
// window. The result members are written nowhere else in the dialog, so after "Cancelar"
// FResultado still has its defaults and not what Cargar was given.
void TFormSeleccionDireccionRutaOrden::btnRenovarClick() {
    // The return leaves the dialog open with Cancelado still true and FResultado untouched, so the
    // user can choose a form and try again.
    if (FormaDistribucionObligatoria && IdFormaDistribucion == 0) {
        MostrarDialogo(QStringLiteral("Seleccionar Forma Distribución"),
                       QStringLiteral(" Tienes que Indicar una Forma de Distribución"), 4, 1);
        return;
    }
    TSeleccionDistribucion &r = FResultado;
    r.ClienteDesde = qvDBEditLookupClienteDesde->text();
    r.ClienteHasta = qvDBEditLookupClienteHasta->text();
    r.ZonaDesde = qvDBEditLookupZonaDesde->text();
    r.ZonaHasta = qvDBEditLookupZonaHasta->text();
    r.TipoDesde = qvDBEditLookupTipoDesde->text();
    r.TipoHasta = qvDBEditLookupTipoHasta->text();
    r.CodPostalDesde = EditCodPostalDesde->text();
    r.CodPostalHasta = EditCodPostalHasta->text();
    r.ProvinciaDesde = qvDBEditLookupProvinciaDesde->text();
    r.ProvinciaHasta = qvDBEditLookupProvinciaHasta->text();
    r.ZonaDirDesde = qvDBEditLookupZonaDirDesde->text();
    r.ZonaDirHasta = qvDBEditLookupZonaDirHasta->text();
    r.TipoDistribucion = qvDBEditLookupTipoDistribucion->text();
    r.ClientesTodos = CheckBoxClientesTodos->isChecked();
    r.ZonasTodos = CheckBoxZonasTodos->isChecked();
    r.TiposTodos = CheckBoxTiposTodos->isChecked();
    r.CodPostalesTodos = CheckBoxCodPostalesTodos->isChecked();
    r.ProvinciasTodos = CheckBoxProvinciasTodos->isChecked();
    r.ZonasDirTodos = CheckBoxZonasDirTodos->isChecked();
    r.TiposDistribucionTodos = CheckBoxTiposDistribucionTodos->isChecked();
    r.IdFormaDistribucion = IdFormaDistribucion;
    PorDia = suiRadioButtonConsultaDia->isChecked();
    if (PorDia) {
        // A single day is given as a window whose two ends are equal, so callers can use
        // FechaInicio and FechaFin the same way in both cases; PorDia tells them apart.
        FechaInicio = FechaFin = DateTimePickerDiaImpresion->value();
    } else {
        FechaInicio = DateTimePickerConsultaDesde->value();
        FechaFin = DateTimePickerConsultaHasta->value();
    }
    // Cleared only here, after every result is in place. Callers test this flag, and every other
    // way out leaves it true.
    Cancelado = false;
    accept();
}
