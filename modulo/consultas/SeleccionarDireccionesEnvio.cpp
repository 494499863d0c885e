/*
 * Lets the user pick addresses from the shared route list to add to a distribution form and route.
 * On first showing it copies the shared rows into a table of its own with a tick column, so
 * ticking, sorting and filtering leave the shared rows as they are. The table's filter, Ofrecida,
 * hides rows already at the destination and those outside the chosen ranges, which "Selección"
 * changes through the ranges dialog. Accepting gathers the ids of the ticked rows in Elegidos for
 * the caller; this dialog does not move any address itself.
 */
#include "modulo/consultas/SeleccionarDireccionesEnvio.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/OrdenRejillaDistribucion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvPanelEspera.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }

// The candidate's columns, as the route list holds them.
const char *const kCampos[] = {"IDCONTRATOSENVIOS",
                               "PERIODO",
                               "CODIGOCLIENTE",
                               "NOMBRECLIENTE",
                               "CODIGOTIPOCONTRATO",
                               "TIPOCONTRATO",
                               "IDZONACLIENTE",
                               "CODIGOZONACLIENTE",
                               "NOMBREZONACLIENTE",
                               "IDFORMADISTRIBUCION",
                               "IDRUTA",
                               "IDZONA",
                               "NOMBREDIRECCION",
                               "DIRECCION",
                               "LOCALIDAD",
                               "CODPOSTAL",
                               "PROVINCIA",
                               "CODIGOZONADIRECCION",
                               "NOMBREZONADIRECCION",
                               "ENVIARSN",
                               "ORDEN",
                               "OBSERVACIONES"};

}  // namespace

// The table is defined first, because the grid is attached to it while being built, and the
// connections come last, once the buttons exist. DatosComunes must be there already: the column
// types are read from its list.
TFormSeleccionarDireccionEnvio::TFormSeleccionarDireccionEnvio(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionarDireccionEnvio"));
    setWindowTitle(QStringLiteral("  Añadir Direcciones de Envío"));
    setModal(true);
    resize(1000, 600);
    DefinirTabla();
    auto *raiz = new QVBoxLayout(this);
    ConstruirCabecera(raiz);
    ConstruirRejilla(raiz);
    ConstruirBotones(raiz);
    Conectar();
}

// The own table: the route list's columns and the tick.
void TFormSeleccionarDireccionEnvio::DefinirTabla() {
    RxDireccionesRutaOrden.setName(QStringLiteral("RxDireccionesRutaOrden"));
    db::DataSet &origen = DatosComunes->RxDireccionesRutaOrden;
    // Type and size are taken from the shared list, so CargarDirecciones can copy values straight
    // across. A column added to kCampos must exist in that list too, since both methods look it up
    // there by name.
    for (const char *n : kCampos) {
        const db::Field &f = origen.fieldByName(QLatin1String(n));
        RxDireccionesRutaOrden.addFieldDef(QLatin1String(n), f.dataType(), f.size());
        RxDireccionesRutaOrden.addField(QLatin1String(n), f.dataType(), db::FieldKind::Data, f.size());
    }
    // The tick exists only in this table: 1 is ticked and 0 is not, and BitBtnAceptarClick accepts
    // nothing but 1.
    RxDireccionesRutaOrden.addFieldDef(QStringLiteral("SELECCIONAR"), db::FieldType::Integer);
    RxDireccionesRutaOrden.addField(QStringLiteral("SELECCIONAR"), db::FieldType::Integer);
    // Ofrecida reads the ranges at the moment it is called, so a change in Rangos shows only when
    // the filter is applied again.
    RxDireccionesRutaOrden.onFilterRecord = [this](db::DataSet &, bool &acepta) { acepta = Ofrecida(); };
    dsRxDireccionesRutaOrden.setDataSet(&RxDireccionesRutaOrden);
    dsRxDireccionesRutaOrden.setAutoEdit(true);
}

// The form and route the addresses go to, and "Selección".
void TFormSeleccionarDireccionEnvio::ConstruirCabecera(QVBoxLayout *raiz) {
    auto *cabecera = new QHBoxLayout;
    const auto negrita = [this](const QString &t) {
        auto *l = new QLabel(t, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    cabecera->addWidget(new QLabel(QStringLiteral("Forma Distribución:"), this));
    // Both destination labels stay empty until the caller uses MostrarDestino.
    LabelFormaDistribucion = negrita(QString());
    LabelFormaDistribucion->setObjectName(QStringLiteral("LabelFormaDistribucion"));
    LabelFormaDistribucion->setMinimumWidth(200);
    cabecera->addWidget(LabelFormaDistribucion);
    cabecera->addSpacing(20);
    cabecera->addWidget(new QLabel(QStringLiteral("Ruta:"), this));
    LabelNombreRuta = negrita(QString());
    LabelNombreRuta->setObjectName(QStringLiteral("LabelNombreRuta"));
    LabelNombreRuta->setMinimumWidth(200);
    cabecera->addWidget(LabelNombreRuta);
    cabecera->addStretch(1);
    SpeedButtonSeleccionConsulta = new QPushButton(QStringLiteral("   Selección"), this);
    SpeedButtonSeleccionConsulta->setObjectName(QStringLiteral("SpeedButtonSeleccionConsulta"));
    SpeedButtonSeleccionConsulta->setToolTip(
        QStringLiteral("Aplicar Selección, Ordenación y Agrupamiento a la Consulta"));
    SpeedButtonSeleccionConsulta->setAutoDefault(false);
    cabecera->addWidget(SpeedButtonSeleccionConsulta);
    raiz->addLayout(cabecera);
}

void TFormSeleccionarDireccionEnvio::ConstruirRejilla(QVBoxLayout *raiz) {
    qvDBGrid1 = new TqvDBGrid(this);
    qvDBGrid1->setObjectName(QStringLiteral("qvDBGrid1"));
    qvDBGrid1->setTitleLines(2);
    // Rows come only from CargarDirecciones, so the user can tick them but not add or remove any.
    qvDBGrid1->allowInsert = false;
    qvDBGrid1->allowDelete = false;
    qvDBGrid1->setColumns(ColumnasListaRuta(QStringLiteral("SELECCIONAR"), QStringLiteral("Seleccionar"), false));
    qvDBGrid1->setDataSource(&dsRxDireccionesRutaOrden);
    raiz->addWidget(qvDBGrid1, 1);
    Orden = new TOrdenRejillaDistribucion(qvDBGrid1, RxDireccionesRutaOrden, false);
}

void TFormSeleccionarDireccionEnvio::ConstruirBotones(QVBoxLayout *raiz) {
    auto *botones = new QHBoxLayout;
    BitBtnMarcarTodos = new QPushButton(QStringLiteral("Marcar Todos"), this);
    BitBtnMarcarTodos->setObjectName(QStringLiteral("BitBtnMarcarTodos"));
    BitBtnDesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), this);
    BitBtnDesmarcarTodos->setObjectName(QStringLiteral("BitBtnDesmarcarTodos"));
    // Neither button takes over the Enter key when it has the focus.
    for (QPushButton *b : {BitBtnMarcarTodos, BitBtnDesmarcarTodos}) b->setAutoDefault(false);
    botones->addWidget(BitBtnMarcarTodos);
    botones->addWidget(BitBtnDesmarcarTodos);
    TOpcionesAceptarCancelar opciones;
    // Passing the row puts accept and cancel beside the two marking buttons. The call supplies
    // BitBtnAceptar and BitBtnCancelar, so it has to come before Conectar.
    opciones.Fila = botones;
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, opciones);
}

void TFormSeleccionarDireccionEnvio::Conectar() {
    connect(SpeedButtonSeleccionConsulta, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonSeleccionConsultaClick(); }); });
    connect(BitBtnMarcarTodos, &QPushButton::clicked, this, [this] { ui::guard([this] { Marcar(true); }); });
    connect(BitBtnDesmarcarTodos, &QPushButton::clicked, this, [this] { ui::guard([this] { Marcar(false); }); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtnAceptarClick(); }); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The table and its data source are members and are destroyed before the grid, a child widget that
// the QWidget base deletes later. Detaching first keeps the grid from holding a source that is
// gone; the filter is dropped because it calls back into this object.
TFormSeleccionarDireccionEnvio::~TFormSeleccionarDireccionEnvio() {
    qvDBGrid1->setDataSource(nullptr);
    RxDireccionesRutaOrden.onFilterRecord = nullptr;
}

void TFormSeleccionarDireccionEnvio::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Loading again on a later show event would replace the table's rows and lose the user's
    // ticks.
    if (FCargada) return;
    FCargada = true;
    ui::guard([this] { CargarDirecciones(); });
}

void TFormSeleccionarDireccionEnvio::CargarDirecciones() {
    db::DataSet &l = DatosComunes->RxDireccionesRutaOrden;
    db::DataSet &p = RxDireccionesRutaOrden;
    // Both grids follow once at the end, not row by row.
    db::ControlsDisabled quietaLista(l);
    db::ControlsDisabled quieta(p);
    if (p.active()) p.close();
    // The filter stays off during the copy, so Ofrecida does not judge rows that are still being
    // filled.
    p.setFiltered(false);
    p.open();
    // If the shared list is not open, the table is still opened and simply offers no rows.
    if (l.active()) {
        // The route list's rows, every one of them (its filter is off meanwhile).
        std::vector<std::pair<db::Field *, db::Field *>> campos;
        for (const char *n : kCampos)
            campos.push_back({&p.fieldByName(QLatin1String(n)), &l.fieldByName(QLatin1String(n))});
        db::Field &seleccionar = p.fieldByName(QStringLiteral("SELECCIONAR"));
        // The shared list's filter setting is remembered, so it can be put back after the loop as
        // the other windows had it.
        const bool filtrada = l.filtered();
        l.setFiltered(false);
        for (l.first(); !l.eof(); l.next()) {
            p.append();
            for (const auto &[mio, suyo] : campos) mio->setValue(suyo->value());
            seleccionar.setValue(0);
            p.post();
            TqvPanelEspera::Bombear();
        }
        l.setFiltered(filtrada);
    }
    p.setFiltered(true);
    p.first();
}

// Decides whether the current row is shown. The destination comes from the shared filter, but the
// ranges come from this dialog's own Rangos. With form 3 and route 7, a row on form 3 and route 7
// is hidden, while form 3 with route 9, or form 5 with route 7, goes on to the ranges. With route
// 0 only the form counts.
bool TFormSeleccionarDireccionEnvio::Ofrecida() {
    db::DataSet &d = RxDireccionesRutaOrden;
    auto texto = [&](const char *n) { return d.fieldByName(QLatin1String(n)).asString(); };
    auto entero = [&](const char *n) { return d.fieldByName(QLatin1String(n)).asInteger(); };
    // Hidden: the rows already on the chosen form and route.
    const bool otraForma =
        Filtro().TiposDistribucionTodos ? false : entero("IDFORMADISTRIBUCION") != Filtro().IdFormaDistribucion;
    const bool otraRuta = Filtro().IdRuta != 0 && entero("IDRUTA") != Filtro().IdRuta;
    if (!otraForma && !otraRuta) return false;
    const TSeleccionDistribucion &r = Rangos;
    return (r.ClientesTodos || EnRangoBytes(texto("CODIGOCLIENTE"), r.ClienteDesde, r.ClienteHasta)) &&
           (r.ZonasTodos || EnRangoBytes(texto("CODIGOZONACLIENTE"), r.ZonaDesde, r.ZonaHasta)) &&
           (r.TiposTodos || EnRangoBytes(texto("CODIGOTIPOCONTRATO"), r.TipoDesde, r.TipoHasta)) &&
           (r.CodPostalesTodos || EnRangoBytes(texto("CODPOSTAL"), r.CodPostalDesde, r.CodPostalHasta)) &&
           (r.ProvinciasTodos || EnRangoBytes(texto("PROVINCIA"), r.ProvinciaDesde, r.ProvinciaHasta)) &&
           (r.ZonasDirTodos || EnRangoBytes(texto("CODIGOZONADIRECCION"), r.ZonaDirDesde, r.ZonaDirHasta));
}

void TFormSeleccionarDireccionEnvio::SpeedButtonSeleccionConsultaClick() {
    ui::Modal<TFormSeleccionDireccionRutaOrden> dModal(this);
    TFormSeleccionDireccionRutaOrden &d = *dModal;
    d.SoloRangos();
    // The dialog works on a copy, so cancelling leaves Rangos as it was.
    TSeleccionDistribucion s = Rangos;
    s.TipoDistribucion = Filtro().TipoDistribucion;
    d.Cargar(s);
    dModal.exec();
    if (!d.Cancelado) {
        const TSeleccionDistribucion &n = d.Resultado();
        // The form name was lent to the dialog from the shared filter, so the one Rangos had
        // before is put back after taking the new ranges.
        const QString forma = Rangos.TipoDistribucion;
        Rangos = n;
        Rangos.TipoDistribucion = forma;
    }
    db::DataSet &p = RxDireccionesRutaOrden;
    // A tick still being edited is stored before the filter moves the current row.
    if (p.isEditing()) p.post();
    db::ControlsDisabled quieta(p);
    // Switching the filter off and on makes it test every row against the new ranges. Ticks on
    // rows that become hidden stay stored and count again if the rows reappear.
    p.setFiltered(false);
    p.setFiltered(true);
    p.first();
}

void TFormSeleccionarDireccionEnvio::Marcar(bool Marca) {
    db::DataSet &p = RxDireccionesRutaOrden;
    // A pending edit can be dropped, since the loop writes the tick of every offered row anyway.
    if (p.isEditing()) p.cancel();
    db::ControlsDisabled quieta(p);
    db::Field &seleccionar = p.fieldByName(QStringLiteral("SELECCIONAR"));
    // Only rows passing the filter are visited: if 10 of 40 are offered, the other 30 keep their
    // ticks. Ofrecida does not look at SELECCIONAR, so changing it never hides the row being
    // visited.
    for (p.first(); !p.eof(); p.next()) {
        p.edit();
        seleccionar.setValue(Marca ? 1 : 0);
        p.post();
        TqvPanelEspera::Bombear();
    }
    p.first();
}

void TFormSeleccionarDireccionEnvio::BitBtnAceptarClick() {
    db::DataSet &p = RxDireccionesRutaOrden;
    // Without this, the last tick made in the grid might not be stored yet when the rows are read.
    if (p.isEditing()) p.post();
    Elegidos.clear();
    {
        // The inner block ends before accept, so the grid is connected again by the time the
        // dialog closes.
        db::ControlsDisabled quieta(p);
        const db::Field &seleccionar = p.fieldByName(QStringLiteral("SELECCIONAR"));
        const db::Field &id = p.fieldByName(QStringLiteral("IDCONTRATOSENVIOS"));
        // The walk follows the filter, so a ticked row that the current ranges hide is not taken.
        // With nothing ticked, Elegidos is empty and the dialog is still accepted.
        for (p.first(); !p.eof(); p.next())
            if (seleccionar.asInteger() == 1) Elegidos << id.asInteger();
    }
    accept();
}

// Changes the captions only; which rows are hidden depends on the shared filter, so the caller has
// to keep the two in agreement.
void TFormSeleccionarDireccionEnvio::MostrarDestino(const QString &FormaDistribucion, const QString &Ruta) {
    LabelFormaDistribucion->setText(FormaDistribucion);
    LabelNombreRuta->setText(Ruta);
}
