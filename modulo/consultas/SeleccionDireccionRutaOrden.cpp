#include "modulo/consultas/SeleccionDireccionRutaOrden.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/consultas/ConsultaBase.h"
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

TSeleccionDistribucion SeleccionDistribucionActual()
{
    TSeleccionDistribucion s;
    s.ClienteDesde = DistribucionClienteDesde;
    s.ClienteHasta = DistribucionClienteHasta;
    s.ZonaDesde = DistribucionZonaDesde;
    s.ZonaHasta = DistribucionZonaHasta;
    s.TipoDesde = DistribucionTipoDesde;
    s.TipoHasta = DistribucionTipoHasta;
    s.CodPostalDesde = DistribucionCodPostalDesde;
    s.CodPostalHasta = DistribucionCodPostalHasta;
    s.ProvinciaDesde = DistribucionProvinciaDesde;
    s.ProvinciaHasta = DistribucionProvinciaHasta;
    s.ZonaDirDesde = DistribucionZonaDirDesde;
    s.ZonaDirHasta = DistribucionZonaDirHasta;
    s.TipoDistribucion = DistribucionTipoDistribucion;
    s.ClientesTodos = DistribucionClientesTodos;
    s.ZonasTodos = DistribucionZonasTodos;
    s.TiposTodos = DistribucionTiposTodos;
    s.CodPostalesTodos = DistribucionCodPostalesTodos;
    s.ProvinciasTodos = DistribucionProvinciasTodos;
    s.ZonasDirTodos = DistribucionZonasDirTodos;
    s.TiposDistribucionTodos = DistribucionTiposDistribucionTodos;
    s.IdFormaDistribucion = DistribucionIdFormaDistribucion;
    return s;
}

void FijarSeleccionDistribucion(const TSeleccionDistribucion &s)
{
    DistribucionClienteDesde = s.ClienteDesde;
    DistribucionClienteHasta = s.ClienteHasta;
    DistribucionZonaDesde = s.ZonaDesde;
    DistribucionZonaHasta = s.ZonaHasta;
    DistribucionTipoDesde = s.TipoDesde;
    DistribucionTipoHasta = s.TipoHasta;
    DistribucionCodPostalDesde = s.CodPostalDesde;
    DistribucionCodPostalHasta = s.CodPostalHasta;
    DistribucionProvinciaDesde = s.ProvinciaDesde;
    DistribucionProvinciaHasta = s.ProvinciaHasta;
    DistribucionZonaDirDesde = s.ZonaDirDesde;
    DistribucionZonaDirHasta = s.ZonaDirHasta;
    DistribucionTipoDistribucion = s.TipoDistribucion;
    DistribucionClientesTodos = s.ClientesTodos;
    DistribucionZonasTodos = s.ZonasTodos;
    DistribucionTiposTodos = s.TiposTodos;
    DistribucionCodPostalesTodos = s.CodPostalesTodos;
    DistribucionProvinciasTodos = s.ProvinciasTodos;
    DistribucionZonasDirTodos = s.ZonasDirTodos;
    DistribucionTiposDistribucionTodos = s.TiposDistribucionTodos;
    DistribucionIdFormaDistribucion = s.IdFormaDistribucion;
}

namespace {

QLabel *Titulo(const QString &Texto, QWidget *Padre)
{
    auto *l = new QLabel(Texto, Padre);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

TqvDBDateTimePicker *Selector(QWidget *Padre, const char *Nombre)
{
    auto *d = new TqvDBDateTimePicker(Padre);
    d->setObjectName(QLatin1String(Nombre));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

}  // namespace

TFormSeleccionDireccionRutaOrden::TFormSeleccionDireccionRutaOrden(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSeleccionDireccionRutaOrden"));
    setWindowTitle(QStringLiteral("  Selección Direcciones Envío"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *raiz = new QVBoxLayout(this);
    auto *cabecera = Titulo(QStringLiteral("Selección Direcciones Envío"), this);
    QFont fc = cabecera->font();
    fc.setPointSize(fc.pointSize() + 4);
    cabecera->setFont(fc);
    raiz->addWidget(cabecera);

    auto *rejilla = new QGridLayout;
    raiz->addLayout(rejilla);
    int fila = 0;
    rejilla->addWidget(new QLabel(QStringLiteral("  Desde  "), this), fila, 1, Qt::AlignCenter);
    rejilla->addWidget(new QLabel(QStringLiteral("  Hasta  "), this), fila, 2, Qt::AlignCenter);
    ++fila;
    const auto seccion = [&](const QString &texto) { rejilla->addWidget(Titulo(texto, this), fila++, 0, 1, 4); };
    const auto casilla = [this](const char *nombre) {
        auto *c = new QCheckBox(QStringLiteral("Todos"), this);
        c->setObjectName(QLatin1String(nombre));
        return c;
    };
    const auto rango = [&](const QString &texto, QLineEdit *desde, QLineEdit *hasta, QCheckBox *todos) {
        rejilla->addWidget(new QLabel(texto, this), fila, 0);
        rejilla->addWidget(desde, fila, 1);
        rejilla->addWidget(hasta, fila, 2);
        rejilla->addWidget(todos, fila, 3);
        ++fila;
    };
    const auto busqueda = [this](const char *nombre, TBusquedaDistribucion tipo) {
        return NuevaBusquedaDistribucion(this, QLatin1String(nombre), tipo);
    };
    const auto busquedaConsulta = [this](const char *nombre, TBusquedaConsulta tipo) {
        auto *e = new TqvDBEditLookup(this);
        e->setObjectName(QLatin1String(nombre));
        e->AutoScan = false;
        ConfigurarBusquedaConsulta(e, tipo);
        return e;
    };

    seccion(QStringLiteral("Clientes y Contratos"));
    qvDBEditLookupClienteDesde = busquedaConsulta("qvDBEditLookupClienteDesde", TBusquedaConsulta::ClientesPorCodigo);
    qvDBEditLookupClienteHasta = busquedaConsulta("qvDBEditLookupClienteHasta", TBusquedaConsulta::ClientesPorCodigo);
    for (TqvDBEditLookup *e : {qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta})
        e->SetOpcionesBusqueda({Filtrar_por_Grupo_de_Empresas});
    CheckBoxClientesTodos = casilla("CheckBoxClientesTodos");
    rango(QStringLiteral("Clientes"), qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta, CheckBoxClientesTodos);
    qvDBEditLookupZonaDesde = busqueda("qvDBEditLookupZonaDesde", TBusquedaDistribucion::Zonas);
    qvDBEditLookupZonaHasta = busqueda("qvDBEditLookupZonaHasta", TBusquedaDistribucion::Zonas);
    CheckBoxZonasTodos = casilla("CheckBoxZonasTodos");
    rango(QStringLiteral("Zonas"), qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta, CheckBoxZonasTodos);
    qvDBEditLookupTipoDesde = busquedaConsulta("qvDBEditLookupTipoDesde", TBusquedaConsulta::TiposContrato);
    qvDBEditLookupTipoHasta = busquedaConsulta("qvDBEditLookupTipoHasta", TBusquedaConsulta::TiposContrato);
    CheckBoxTiposTodos = casilla("CheckBoxTiposTodos");
    rango(QStringLiteral("Tipo Contrato"), qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta, CheckBoxTiposTodos);

    seccion(QStringLiteral("Dirección de Envío"));
    EditCodPostalDesde = new QLineEdit(this);
    EditCodPostalDesde->setObjectName(QStringLiteral("EditCodPostalDesde"));
    EditCodPostalHasta = new QLineEdit(this);
    EditCodPostalHasta->setObjectName(QStringLiteral("EditCodPostalHasta"));
    CheckBoxCodPostalesTodos = casilla("CheckBoxCodPostalesTodos");
    rango(QStringLiteral("Cód. Postal"), EditCodPostalDesde, EditCodPostalHasta, CheckBoxCodPostalesTodos);
    qvDBEditLookupProvinciaDesde = busqueda("qvDBEditLookupProvinciaDesde", TBusquedaDistribucion::Provincias);
    qvDBEditLookupProvinciaHasta = busqueda("qvDBEditLookupProvinciaHasta", TBusquedaDistribucion::Provincias);
    CheckBoxProvinciasTodos = casilla("CheckBoxProvinciasTodos");
    rango(QStringLiteral("Provincia"), qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta,
          CheckBoxProvinciasTodos);
    qvDBEditLookupZonaDirDesde = busqueda("qvDBEditLookupZonaDirDesde", TBusquedaDistribucion::Zonas);
    qvDBEditLookupZonaDirHasta = busqueda("qvDBEditLookupZonaDirHasta", TBusquedaDistribucion::Zonas);
    CheckBoxZonasDirTodos = casilla("CheckBoxZonasDirTodos");
    rango(QStringLiteral("Zonas"), qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta, CheckBoxZonasDirTodos);

    LabelTituloDistribucion = Titulo(QStringLiteral("Distribución"), this);
    LabelTituloDistribucion->setObjectName(QStringLiteral("LabelTituloDistribucion"));
    rejilla->addWidget(LabelTituloDistribucion, fila++, 0, 1, 4);
    PanelDistribucion = new QWidget(this);
    PanelDistribucion->setObjectName(QStringLiteral("PanelDistribucion"));
    {
        auto *h = new QHBoxLayout(PanelDistribucion);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Forma Distribución"), PanelDistribucion));
        qvDBEditLookupTipoDistribucion = NuevaBusquedaDistribucion(
            PanelDistribucion, QStringLiteral("qvDBEditLookupTipoDistribucion"), TBusquedaDistribucion::FormasDistribucion);
        h->addWidget(qvDBEditLookupTipoDistribucion, 1);
        CheckBoxTiposDistribucionTodos = new QCheckBox(QStringLiteral("Todos"), PanelDistribucion);
        CheckBoxTiposDistribucionTodos->setObjectName(QStringLiteral("CheckBoxTiposDistribucionTodos"));
        CheckBoxTiposDistribucionTodos->setVisible(false);
        h->addWidget(CheckBoxTiposDistribucionTodos);
    }
    rejilla->addWidget(PanelDistribucion, fila++, 0, 1, 4);

    suiGroupBoxFechas = new QGroupBox(QStringLiteral(" Contratos Con Fecha De ( Inicio - Fin )"), this);
    suiGroupBoxFechas->setMinimumWidth(suiGroupBoxFechas->fontMetrics().horizontalAdvance(suiGroupBoxFechas->title()) + 24);
    suiGroupBoxFechas->setObjectName(QStringLiteral("suiGroupBoxFechas"));
    {
        auto *g = new QGridLayout(suiGroupBoxFechas);
        suiRadioButtonConsultaDia = new QRadioButton(QStringLiteral(" Dia"), suiGroupBoxFechas);
        suiRadioButtonConsultaDia->setObjectName(QStringLiteral("suiRadioButtonConsultaDia"));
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
    }
    raiz->addWidget(suiGroupBoxFechas);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonCancelar->setAutoDefault(false);
    btnRenovar = new QPushButton(QStringLiteral("   Previsualizar"), this);
    btnRenovar->setObjectName(QStringLiteral("btnRenovar"));
    btnRenovar->setDefault(true);
    botones->addWidget(BotonCancelar);
    botones->addWidget(btnRenovar);
    raiz->addLayout(botones);

    // Every range starts at "Todos", its edits disabled.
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
        MarcarRango(r.todos, r.desde, r.hasta);
        connect(r.todos, &QCheckBox::clicked, this, [this, r] { ui::guard([&] { MarcarRango(r.todos, r.desde, r.hasta); }); });
    }
    // A single value is chosen with one search: the lower bound's choice fills the upper one.
    for (const auto &[desde, hasta] :
         {std::pair{qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta},
          std::pair{qvDBEditLookupZonaDesde, qvDBEditLookupZonaHasta}, std::pair{qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta},
          std::pair{qvDBEditLookupProvinciaDesde, qvDBEditLookupProvinciaHasta},
          std::pair{qvDBEditLookupZonaDirDesde, qvDBEditLookupZonaDirHasta}}) {
        TqvDBEditLookup *d = desde, *h = hasta;
        d->OnConfirmarCambios = [d, h](QObject *) { h->setText(d->text()); };
    }
    qvDBEditLookupTipoDistribucion->OnConfirmarCambios = [this](QObject *) {
        IdFormaDistribucion = CampoElegido(qvDBEditLookupTipoDistribucion, "IDCONTRATOSFORMADISTRIBUCION").toInt();
        qvDBEditLookupTipoDistribucion->setText(CampoElegido(qvDBEditLookupTipoDistribucion, "NOMBRE").toString());
    };
    // An emptied form edit names no form.
    qvDBEditLookupTipoDistribucion->OnExit = [this](QObject *) {
        if (qvDBEditLookupTipoDistribucion->text().trimmed().isEmpty()) IdFormaDistribucion = 0;
    };
    connect(btnRenovar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnRenovarClick(); }); });
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSeleccionDireccionRutaOrden::MarcarRango(QCheckBox *Todos, QLineEdit *Desde, QLineEdit *Hasta)
{
    // Ticked: red caption, both edits disabled and emptied; cleared: both enabled.
    MarcarTodos(Todos, Desde, Hasta);
}

void TFormSeleccionDireccionRutaOrden::Cargar(const TSeleccionDistribucion &s)
{
    const struct {
        QCheckBox *todos;
        QLineEdit *desde, *hasta;
        bool marcado;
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
        MarcarRango(r.todos, r.desde, r.hasta);
        r.desde->setText(r.textoDesde);
        r.hasta->setText(r.textoHasta);
    }
    qvDBEditLookupTipoDistribucion->setText(s.TipoDistribucion);
    CheckBoxTiposDistribucionTodos->setChecked(s.TiposDistribucionTodos);
    IdFormaDistribucion = s.IdFormaDistribucion;
}

void TFormSeleccionDireccionRutaOrden::SoloRangos()
{
    FormaDistribucionObligatoria = false;
    suiGroupBoxFechas->setVisible(false);
    PanelDistribucion->setVisible(false);
    LabelTituloDistribucion->setVisible(false);
}

void TFormSeleccionDireccionRutaOrden::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (FMostrado) return;
    FMostrado = true;
    ui::guard([this] {
        // Each time the dialog opens its dates show now, whatever was chosen before.
        const QDateTime ahora = QDateTime::currentDateTime();
        for (TqvDBDateTimePicker *d : {DateTimePickerDiaImpresion, DateTimePickerConsultaDesde, DateTimePickerConsultaHasta})
            d->setValue(ahora);
        PrepararBusquedas(this);
    });
}

void TFormSeleccionDireccionRutaOrden::btnRenovarClick()
{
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
        FechaInicio = FechaFin = DateTimePickerDiaImpresion->value();
    } else {
        FechaInicio = DateTimePickerConsultaDesde->value();
        FechaFin = DateTimePickerConsultaHasta->value();
    }
    Cancelado = false;
    accept();
}
