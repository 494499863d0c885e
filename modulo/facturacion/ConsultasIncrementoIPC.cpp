#include "modulo/facturacion/ConsultasIncrementoIPC.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/AyudaRapida.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

const char *const kOpciones[] = {"1 - NO Cobrar", "2 - SI Cobrar", "3 - Generar Alb. IPC"};

QString Euros(double v) { return sys::formatFloat(QStringLiteral("#,##0.00"), v) + QStringLiteral(" €"); }

bool EnEdicion(const db::DataSet &d) { return d.isEditing(); }

// A batch of row changes: the sums are made once, after it.
struct TLote {
    bool &b;
    explicit TLote(bool &x) : b(x) { b = true; }
    ~TLote() { b = false; }
};

QToolButton *Boton(QWidget *padre, const char *nombre, const QString &texto) {
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(24);
    return b;
}

QLineEdit *Importe(QWidget *padre, const char *nombre) {
    auto *e = new QLineEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMinimumWidth(110);
    return e;
}

ui::GridColumn Columna(const char *campo, int ancho, const char *titulo, const char *grupo = nullptr) {
    return ColumnaRejilla(campo, ancho, titulo, false, grupo);
}

// The amounts of a row that the user may type, and what each of them is.
const std::pair<const char *, TDatoPropuestaIPC> kImportesTecleables[] = {
    {"TOTALALBARAN", TDatoPropuestaIPC::Total},
    {"PORCENTAJEINCIPC", TDatoPropuestaIPC::Porcentaje},
    {"TOTALINCREMENTOIPC", TDatoPropuestaIPC::Incremento},
    {"TOTALALBARANNUEVO", TDatoPropuestaIPC::TotalNuevo},
    {"TOTALPENDIENTEIPC", TDatoPropuestaIPC::Pendiente}};

// A row's proposal as it stands in the memory table, and back.
TPropuestaIPC LeerPropuesta(const db::DataSet &rx) {
    TPropuestaIPC p;
    p.Total = rx.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat();
    p.TotalNuevo = rx.fieldByName(QStringLiteral("TOTALALBARANNUEVO")).asFloat();
    p.Porcentaje = rx.fieldByName(QStringLiteral("PORCENTAJEINCIPC")).asFloat();
    p.Incremento = rx.fieldByName(QStringLiteral("TOTALINCREMENTOIPC")).asFloat();
    p.Pendiente = rx.fieldByName(QStringLiteral("TOTALPENDIENTEIPC")).asFloat();
    p.PorVencimiento = rx.fieldByName(QStringLiteral("SUMAIPCVENCIMIENTO")).asFloat();
    return p;
}

// Every amount but Tecleado, the one the user typed, which stays as typed.
void EscribirPropuesta(db::DataSet &rx, const TPropuestaIPC &p, const db::Field *Tecleado = nullptr) {
    const std::pair<const char *, double> valores[] = {
        {"TOTALALBARAN", p.Total},          {"TOTALALBARANNUEVO", p.TotalNuevo},
        {"PORCENTAJEINCIPC", p.Porcentaje}, {"TOTALINCREMENTOIPC", p.Incremento},
        {"TOTALPENDIENTEIPC", p.Pendiente}, {"SUMAIPCVENCIMIENTO", p.PorVencimiento}};
    for (const auto &[campo, valor] : valores) {
        db::Field &f = rx.fieldByName(QLatin1String(campo));
        if (&f != Tecleado) f.setValue(valor);
    }
}

// The periodicities offered, with their codes.
const std::pair<const char *, int> kPeriodicidades[] = {{"Todos", 0},        {"Mensual", 12},      {"Bimensual", 6},
                                                        {"Trimestral", 4},   {"Cuatrimestral", 3}, {"Semestral", 2},
                                                        {"Ocho meses", 105}, {"Anual", 1},         {"Año y medio", 104},
                                                        {"Bienal", 102},     {"Trienal", 103}};

}  // namespace

TFormConsultasIncrementoIPC::TFormConsultasIncrementoIPC(QWidget *parent)
    : TFormConsultaBase(parent, QStringLiteral("TFormConsultasIncrementoIPC"),
                        QStringLiteral("Consultas Incremento IPC"), QStringLiteral("Incremento I.P.C"),
                        DatosComunes->ConsultaVentana(TVentanaConsulta::IncrementoIPC),
                        QStringLiteral("consultadenorenovados.htm"), false) {
    ConstruirDisposicion();
    EnlazarDatos(DatosComunes->RxConsultasIncrementoIPC);
    ConectarEventos();

    // FormCreate.
    DatosComunes->FiltroOpcionPendienteIPC = -1;
    ComboBoxTipoVecimientos->setCurrentIndex(0);
}

void TFormConsultasIncrementoIPC::ConstruirDisposicion() {
    SpeedButtonSeleccionConsulta->setText(QStringLiteral("Aplicar Selección"));
    SpeedButtonListadoConsulta->setVisible(false);
    CrearEntradasOcultas();
    CrearBarraIPC();
    CrearSeleccion();
    PrepararRejilla();
    // The selection pane takes what its groups need; the grid, all the rest.
    Separador->setStretchFactor(1, 0);

    // Under the grid: the option filter, the marks; then the sums and the actions.
    auto *raiz = static_cast<QVBoxLayout *>(layout());
    raiz->addLayout(CrearFiltros());
    // The sums in one column beside the already-billed box, the actions on a row
    // of their own: side by side they would need far more than the window's
    // starting width.
    auto *inferior = new QHBoxLayout;
    inferior->addLayout(CrearSumas());
    inferior->addWidget(CrearCajaFacturadas());
    inferior->addStretch(1);
    raiz->addLayout(inferior);
    raiz->addLayout(CrearAcciones());
}

void TFormConsultasIncrementoIPC::CrearEntradasOcultas() {
    RxSpinAnioActual = new QSpinBox(this);
    RxSpinAnioActual->setObjectName(QStringLiteral("RxSpinAnioActual"));
    RxSpinAnioActual->setRange(0, 9999);
    RxSpinAnioActual->setValue(QDate::currentDate().year() - 1);
    RxSpinAnioActual->setVisible(false);
    ComboBoxTipoIPC = new QComboBox(this);
    ComboBoxTipoIPC->setObjectName(QStringLiteral("ComboBoxTipoIPC"));
    ComboBoxTipoIPC->addItems({QStringLiteral("PORCENTAJE"), QStringLiteral("IMPORTE")});
    ComboBoxTipoIPC->setVisible(false);
    qvDBEditIPC = new QLineEdit(this);
    qvDBEditIPC->setObjectName(QStringLiteral("qvDBEditIPC"));
    qvDBEditIPC->setVisible(false);
}

// The CPI and its year, in bold on the upper bar.
void TFormConsultasIncrementoIPC::CrearBarraIPC() {
    LabelIncrementoIPC = new QLabel(PanelSuperiorConsulta);
    LabelIncrementoIPC->setObjectName(QStringLiteral("LabelIncrementoIPC"));
    LabelIncrementoIPC->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrita = LabelIncrementoIPC->font();
    negrita.setBold(true);
    LabelIncrementoIPC->setFont(negrita);
    AgregarABarra(LabelIncrementoIPC);
    AgregarABarra(new QLabel(QStringLiteral("Año: "), PanelSuperiorConsulta));
    LabelIncrementoAnio = new QLabel(PanelSuperiorConsulta);
    LabelIncrementoAnio->setObjectName(QStringLiteral("LabelIncrementoAnio"));
    LabelIncrementoAnio->setFont(negrita);
    AgregarABarra(LabelIncrementoAnio);
}

void TFormConsultasIncrementoIPC::CrearSeleccion() {
    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    Tipos = GrupoTiposContrato(sel);
    Contratos = GrupoContratos(sel);
    Firma = GrupoFirma(sel);
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    QGroupBox *g = NuevoGrupo(sel, QStringLiteral("Periodicidad"));
    auto *v = new QVBoxLayout(g);
    ComboBoxTipoVecimientos = new QComboBox(g);
    ComboBoxTipoVecimientos->setObjectName(QStringLiteral("ComboBoxTipoVecimientos"));
    ComboBoxTipoVecimientos->setToolTip(QStringLiteral("Intervalo entre vencimientos"));
    for (const auto &[texto, codigo] : kPeriodicidades)
        ComboBoxTipoVecimientos->addItem(QString::fromUtf8(texto), codigo);
    v->addWidget(ComboBoxTipoVecimientos);
    CheckBoxVencimientoYaFacturado = new QCheckBox(QStringLiteral("Con Vencimiento Ya Facturado "), g);
    CheckBoxVencimientoYaFacturado->setObjectName(QStringLiteral("CheckBoxVencimientoYaFacturado"));
    CheckBoxVencimientoYaFacturado->setVisible(false);
    v->addWidget(CheckBoxVencimientoYaFacturado);
    // The periodicity under the order, beside the other groups: the selection
    // is one band, and the proposal's grid keeps the height for its rows.
    auto *rejilla = static_cast<QGridLayout *>(sel->layout());
    const QList<QGroupBox *> grupos = sel->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < grupos.size(); ++i) {
        rejilla->removeWidget(grupos[i]);
        if (i < 3)
            rejilla->addWidget(grupos[i], 0, i, 2, 1, Qt::AlignTop);
        else
            rejilla->addWidget(grupos[i], i - 3, 3, Qt::AlignTop);
    }
    rejilla->setRowStretch(1, 1);
}

// The grid: every column takes typing; what is typed stays in the proposal
// and is what the application writes.
void TFormConsultasIncrementoIPC::PrepararRejilla() {
    const ui::GridColumn marca = PrepararListaMarcas(130, 4);
    ui::GridColumn opcion = Columna("OPCIONPENDIENTEIPC", 20, "Qué hacer", "CUOTAS YA FACTURADAS");
    opcion.editor = [this](QWidget *padre) -> QWidget * {
        auto *c = new TqvDBComboBox(padre);
        c->setObjectName(QStringLiteral("qvDBComboBoxOpcionIPC"));
        for (int i = 0; i < 3; ++i) c->addCodedItem(QString::fromUtf8(kOpciones[i]), i);
        // The row is stored once the choice is made, so that the sums follow it.
        c->OnCloseUp = [this](TqvDBComboBox &, bool) { GuardarFilaLuego(); };
        return c;
    };
    QList<ui::GridColumn> columnas = {marca,
                                      Columna("NOMBRECLIENTE", 24, "Cliente"),
                                      Columna("CODIGO", 11, "Nº Contrato"),
                                      Columna("NOMBRE", 24, "Descripción Contrato"),
                                      Columna("TOTALALBARAN", 11, "Mant. Viejo"),
                                      Columna("PORCENTAJEINCIPC", 7, "%", "Incremento"),
                                      Columna("TOTALINCREMENTOIPC", 11, "Neto", "Incremento"),
                                      Columna("TOTALALBARANNUEVO", 11, "Mant. Nuevo"),
                                      Columna("VACIO", 4, ""),
                                      Columna("TOTALPENDIENTEIPC", 12, "Importe", "CUOTAS YA FACTURADAS"),
                                      opcion};
    qvDBGridConsulta->setColumns(columnas);
    qvDBGridConsulta->setShowFooter(true);
    qvDBGridConsulta->onUpdateFooter = [this](ui::DBGrid &g) {
        g.setFooterText(QStringLiteral("TOTALPENDIENTEIPC"),
                        sys::formatFloat(QStringLiteral("#,##0.00"), SumaPendienteIPC));
    };
    qvDBGridConsulta->onCalcCellColors = [](ui::DBGrid &, db::Field *f, int, bool, ui::CellStyle &s) {
        if (!f) return;
        const db::DataSet &rx = DatosComunes->RxConsultasIncrementoIPC;
        s.foreground = rx.fieldByName(QStringLiteral("SELECCIONAR")).asInteger() == 1 ? Qt::black : Qt::gray;
        const QString n = f->fieldName();
        if (n == QLatin1String("TOTALPENDIENTEIPC")) {
            s.foreground = Qt::red;
            s.font.setBold(true);
        } else if (n == QLatin1String("TOTALINCREMENTOIPC")) {
            s.font.setBold(true);
        } else if (n == QLatin1String("TOTALALBARANNUEVO")) {
            s.foreground = Qt::blue;
            s.font.setBold(true);
        }
    };
    // The titles under "CUOTAS YA FACTURADAS" in red.
    qvDBGridConsulta->onCalcTitleAttributes = [](ui::DBGrid &, const QString &campo, ui::CellStyle &s) {
        const bool facturadas =
            campo == QLatin1String("TOTALPENDIENTEIPC") || campo == QLatin1String("OPCIONPENDIENTEIPC");
        s.foreground = facturadas ? Qt::red : Qt::black;
    };
}

// The option filter's buttons, the help and the marks.
QHBoxLayout *TFormConsultasIncrementoIPC::CrearFiltros() {
    auto *filtros = new QHBoxLayout;
    auto *grupoFiltro = new QButtonGroup(this);
    grupoFiltro->setExclusive(true);
    for (auto [boton, nombre, texto] :
         {std::tuple{&fcShapeBtnTodos, "fcShapeBtnTodos", "Ver Todos"},
          std::tuple{&fcShapeBtn1, "fcShapeBtn1", kOpciones[0]}, std::tuple{&fcShapeBtn2, "fcShapeBtn2", kOpciones[1]},
          std::tuple{&fcShapeBtn3, "fcShapeBtn3", "   3 - Generar Alb. IPC"}}) {
        *boton = Boton(this, nombre, QString::fromUtf8(texto));
        (*boton)->setCheckable(true);
        grupoFiltro->addButton(*boton);
        filtros->addWidget(*boton);
    }
    fcShapeBtnTodos->setChecked(true);
    qvBoton1 = new TqvBoton(this);
    qvBoton1->setObjectName(QStringLiteral("qvBoton1"));
    qvBoton1->SetCaption(QStringLiteral("?"));
    qvBoton1->setFixedSize(24, 24);
    filtros->addWidget(qvBoton1);
    filtros->addStretch(1);
    SpeedButton2 = Boton(this, "SpeedButton2", QStringLiteral("Marcar Todos"));
    SpeedButton3 = Boton(this, "SpeedButton3", QStringLiteral("Desmarcar Todos"));
    filtros->addWidget(SpeedButton2);
    filtros->addWidget(SpeedButton3);
    return filtros;
}

QGridLayout *TFormConsultasIncrementoIPC::CrearSumas() {
    auto *g = new QGridLayout;
    const auto fila = [&](int f, const char *texto, const char *nombre) {
        g->addWidget(new QLabel(QString::fromUtf8(texto), this), f, 0);
        QLineEdit *importe = Importe(this, nombre);
        g->addWidget(importe, f, 1);
        return importe;
    };
    qvDBEditTotalIncIPC = fila(0, "Total Previsto a Incrementar", "qvDBEditTotalIncIPC");
    qvDBEditTotalContratos = fila(1, "Nº Contratos", "qvDBEditTotalContratos");
    g->setRowMinimumHeight(2, 8);
    qvDBEditImpInc = fila(3, "Importe Incrementado", "qvDBEditImpInc");
    qvDBEditSinInc = fila(4, "Cuatos Ya Facturadas", "qvDBEditSinInc");
    qvDBEditTotalIncIPC1 = fila(5, "Total", "qvDBEditTotalIncIPC1");
    g->setRowStretch(6, 1);
    return g;
}

// The owed part by option, and the option for all of it at once.
QGroupBox *TFormConsultasIncrementoIPC::CrearCajaFacturadas() {
    auto *caja = new QGroupBox(QStringLiteral("Sobre Cuotas Ya Facturadas"), this);
    auto *g = new QGridLayout(caja);
    qvDBEditSinInc1 = new QLabel(caja);
    qvDBEditSinInc1->setObjectName(QStringLiteral("qvDBEditSinInc1"));
    qvDBEditSinInc1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(qvDBEditSinInc1, 0, 0, 1, 2);
    LabelNoCobrar = new QLabel(QStringLiteral("No Cobrar"), caja);
    LabelNoCobrar->setObjectName(QStringLiteral("LabelNoCobrar"));
    LabelSiCobrar = new QLabel(QStringLiteral("Si Cobrar (Siguiente Recibo)"), caja);
    LabelSiCobrar->setObjectName(QStringLiteral("LabelSiCobrar"));
    LabelGAlb = new QLabel(QStringLiteral("Si Cobrar (Generar Albarán IPC)"), caja);
    LabelGAlb->setObjectName(QStringLiteral("LabelGAlb"));
    qvDBEditNoCobrar = Importe(caja, "qvDBEditNoCobrar");
    qvDBEditSiCobrar = Importe(caja, "qvDBEditSiCobrar");
    qvDBEditGAlb = Importe(caja, "qvDBEditGAlb");
    g->addWidget(LabelNoCobrar, 1, 0);
    g->addWidget(qvDBEditNoCobrar, 1, 1);
    g->addWidget(LabelSiCobrar, 2, 0);
    g->addWidget(qvDBEditSiCobrar, 2, 1);
    g->addWidget(LabelGAlb, 3, 0);
    g->addWidget(qvDBEditGAlb, 3, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("A todas las Cuotas Ya Facturadas"), caja));
    qvDBComboBoxOpcionAplicarTodos = new QComboBox(caja);
    qvDBComboBoxOpcionAplicarTodos->setObjectName(QStringLiteral("qvDBComboBoxOpcionAplicarTodos"));
    for (const char *o : kOpciones) qvDBComboBoxOpcionAplicarTodos->addItem(QString::fromUtf8(o));
    h->addWidget(qvDBComboBoxOpcionAplicarTodos);
    SpeedButton4 = Boton(caja, "SpeedButton4", QStringLiteral("Aplicar"));
    h->addWidget(SpeedButton4);
    g->addLayout(h, 4, 0, 1, 2);
    return caja;
}

QHBoxLayout *TFormConsultasIncrementoIPC::CrearAcciones() {
    auto *h = new QHBoxLayout;
    CheckBoxNoAplicarContratosNuevos = new QCheckBox(this);
    CheckBoxNoAplicarContratosNuevos->setObjectName(QStringLiteral("CheckBoxNoAplicarContratosNuevos"));
    h->addWidget(CheckBoxNoAplicarContratosNuevos);
    qvBoton2 = new TqvBoton(this);
    qvBoton2->setObjectName(QStringLiteral("qvBoton2"));
    qvBoton2->SetCaption(QStringLiteral("?"));
    qvBoton2->setFixedSize(24, 24);
    h->addWidget(qvBoton2);
    h->addStretch(1);
    SpeedButtonRenovar = Boton(this, "SpeedButtonRenovar", QStringLiteral("Generar Incremento IPC"));
    SpeedButtonRenovar->setMinimumHeight(36);
    h->addWidget(SpeedButtonRenovar);
    return h;
}

// The proposal's own listeners on the data module's list: they end with the window.
void TFormConsultasIncrementoIPC::EnlazarDatos(db::DataSet &rx) {
    // The option shows as its text.
    escuchas_ +=
        rx.fieldByName(QStringLiteral("OPCIONPENDIENTEIPC")).onGetText.connect([](db::Field &f, QString &t, bool) {
            const int o = f.isNull() ? -1 : f.asInteger();
            t = o >= 0 && o < 3 ? QString::fromUtf8(kOpciones[o]) : f.asString();
        });
    // A typed amount: the rest of its row follows it.
    for (const auto &[campo, dato] : kImportesTecleables)
        escuchas_ += rx.fieldByName(QLatin1String(campo)).onValidate.connect([this, dato = dato](db::Field &Campo) {
            CorregirFila(Campo, dato);
        });
    escuchas_ += rx.afterPost.connect([this](db::DataSet &) {
        if (!enLote_) ui::guard([this] { ActualizarSumas(); });
    });
}

void TFormConsultasIncrementoIPC::ConectarEventos() {
    // The filter's buttons, in order: every row, then options 0, 1 and 2.
    int filtro = -1;
    for (QToolButton *boton : {fcShapeBtnTodos, fcShapeBtn1, fcShapeBtn2, fcShapeBtn3}) {
        const int f = filtro++;
        connect(boton, &QToolButton::clicked, this, [this, f] { ui::guard([this, f] { fcShapeBtnTodosClick(f); }); });
    }
    const auto enlazar = [this](QAbstractButton *b, void (TFormConsultasIncrementoIPC::*f)()) {
        connect(b, &QAbstractButton::clicked, this, [this, f] { ui::guard([this, f] { (this->*f)(); }); });
    };
    enlazar(SpeedButton2, &TFormConsultasIncrementoIPC::SpeedButton2Click);
    enlazar(SpeedButton3, &TFormConsultasIncrementoIPC::SpeedButton3Click);
    enlazar(SpeedButton4, &TFormConsultasIncrementoIPC::SpeedButton4Click);
    enlazar(SpeedButtonRenovar, &TFormConsultasIncrementoIPC::SpeedButtonRenovarClick);
    connect(qvBoton1, &TqvBoton::clicked, this, [this] { ui::guard([this] { qvBoton1Click(); }); });
    connect(qvBoton2, &TqvBoton::clicked, this, [this] { ui::guard([this] { qvBoton2Click(); }); });
    connect(ComboBoxTipoVecimientos, &QComboBox::currentIndexChanged, this,
            [this] { ui::guard([this] { ComboBoxTipoVecimientosCloseUp(); }); });
}

void TFormConsultasIncrementoIPC::CorregirFila(db::Field &Campo, TDatoPropuestaIPC Dato) {
    // The load and the batches write whole rows of their own.
    if (enLote_ || corrigiendo_) return;
    if (Campo.isNull())
        throw std::runtime_error(QStringLiteral("Indique un valor para \"%1\": no puede quedar vacío.")
                                     .arg(Campo.displayLabel())
                                     .toStdString());
    db::DataSet &rx = DatosComunes->RxConsultasIncrementoIPC;
    const auto facturados = facturados_.find(rx.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger());
    const TPropuestaIPC p =
        CorregirPropuestaIPC(LeerPropuesta(rx), rx.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).asInteger(),
                             facturados == facturados_.end() ? 0 : facturados->second,
                             ComboBoxTipoIPC->currentIndex() == 0, Dato, Campo.asFloat());
    // The increase raises the fees: a value that would lower them is refused.
    if (p.Incremento + p.Pendiente < 0)
        throw std::runtime_error(QStringLiteral("\"%1\": el incremento del IPC no puede ser negativo; con ese valor el "
                                                "contrato bajaría de %2 a %3.")
                                     .arg(Campo.displayLabel(), Euros(p.Total), Euros(p.TotalNuevo))
                                     .toStdString());
    corrigiendo_ = true;
    struct TFin {
        bool &b;
        ~TFin() { b = false; }
    } fin{corrigiendo_};
    EscribirPropuesta(rx, p, &Campo);
    GuardarFilaLuego();
}

void TFormConsultasIncrementoIPC::GuardarFilaLuego() {
    // Stored once the event that changed it is over (not under the editor that
    // is writing it), so that the sums follow it.
    QTimer::singleShot(0, this, [this] {
        ui::guard([] {
            db::DataSet &rx = DatosComunes->RxConsultasIncrementoIPC;
            if (rx.active() && EnEdicion(rx)) rx.post();
        });
    });
}

void TFormConsultasIncrementoIPC::EstablecerIPC(int AnioActual, int TipoIPC, const QString &ValorIPC, int Modo) {
    RxSpinAnioActual->setValue(AnioActual);
    ComboBoxTipoIPC->setCurrentIndex(TipoIPC == 1 ? 1 : 0);
    qvDBEditIPC->setText(ValorIPC);
    ModoIPC = Modo;
}

int TFormConsultasIncrementoIPC::Anio() const { return RxSpinAnioActual->value() + 1; }

void TFormConsultasIncrementoIPC::showEvent(QShowEvent *e) {
    TFormConsultaBase::showEvent(e);
    // Every showing reloads: the marks and options set before are dropped.
    if (!aplicando_) ui::guard([this] { FormShow(); });
}

void TFormConsultasIncrementoIPC::FormShow() {
    qvDBComboBoxOpcionAplicarTodos->setCurrentIndex(0);
    const int y = Anio();
    FechaInicioIPC = QDateTime(QDate(y, 1, 1), QTime(0, 0));
    FechaFinIPC = QDateTime(QDate(y, 12, 31), QTime(23, 59, 59, 999));
    SpeedButtonSeleccionConsultaClick();
    LabelIncrementoAnio->setText(QString::number(y));
    LabelIncrementoIPC->setText(ComboBoxTipoIPC->currentIndex() == 0
                                    ? QStringLiteral("PORCENTAJE ") + qvDBEditIPC->text() + QStringLiteral(" %")
                                    : QStringLiteral("IMPORTE ") + qvDBEditIPC->text() + QStringLiteral(" €"));
    CheckBoxNoAplicarContratosNuevos->setText(
        QStringLiteral(" No Aplicar IPC al Año %1 que empiezen en el Año %1").arg(y - 1));
}

void TFormConsultasIncrementoIPC::ComboBoxTipoVecimientosCloseUp() {
    const bool anual = ComboBoxTipoVecimientos->currentData().toInt() == 1;
    CheckBoxVencimientoYaFacturado->setVisible(anual);
    if (!anual) CheckBoxVencimientoYaFacturado->setChecked(false);
}

void TFormConsultasIncrementoIPC::ConstruirSQL(TConstructorSQL &B) {
    TSeleccionIncrementoIPC s;
    s.Anio = Anio();
    const auto rango = [](const TGrupoCodigos *g) {
        return TSeleccionVencimientos::TRango{g->Todos->isChecked(), g->Desde->text(), g->Hasta->text()};
    };
    s.Tipos = rango(Tipos);
    s.Contratos = rango(Contratos);
    s.TodasFirmas = Firma->Todas->isChecked();
    s.FirmaDesde = Firma->Desde->date();
    s.FirmaHasta = Firma->Hasta->date();
    s.Periodicidad = ComboBoxTipoVecimientos->currentData().toInt();
    s.ConVencimientoFacturado = CheckBoxVencimientoYaFacturado->isChecked();
    s.OrdenarPorNombre = RadioButtonOrdenarNombre->isChecked();
    const TConsultaVencimientos c = ConsultaIncrementoIPC(s);
    B.Texto = c.Lineas;
    for (const auto &[nombre, valor] : c.Parametros) B.Parametros.append({nombre, valor});
}

void TFormConsultasIncrementoIPC::SpeedButtonSeleccionConsultaClick() {
    if (aplicando_) return;
    TDatosComunes &d = *DatosComunes;
    TqvIBQuery &q = Consulta();
    const bool porcentaje = ComboBoxTipoIPC->currentIndex() == 0;
    // The value comes from the launcher, which refuses these already.
    if (const QString motivo = MotivoValorIPCNoValido(qvDBEditIPC->text()); !motivo.isEmpty()) {
        MostrarDialogo(QStringLiteral("Incremento I.P.C."),
                       motivo + QStringLiteral(" Indíquelo en \"Renovación e IPC\"."), 4, 1);
        return;
    }
    const std::optional<double> valor = LeerValorIPC(qvDBEditIPC->text());
    TConstructorSQL b;
    ConstruirSQL(b);
    // One wait panel for the open and the load of the proposal.
    TqvEsperando espera(*PanelEspera);
    AbrirConsulta(b);
    // A failed open has said so: the proposal keeps its rows.
    if (!q.active()) return;

    db::DataSet &rx = d.RxConsultasIncrementoIPC;
    TLote lote(enLote_);
    db::ControlsDisabled sin(rx);
    facturados_.clear();
    CargarListaMarcas(rx, q, [&] {
        const int facturados = q.fieldByName(QStringLiteral("FACTURADOSANIO")).asInteger();
        const TPropuestaIPC p = CalcularPropuestaIPC(q.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat(),
                                                     q.fieldByName(QStringLiteral("TOTALPORVENCIMIENTOSN")).asInteger(),
                                                     q.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).asInteger(),
                                                     porcentaje, *valor, facturados);
        EscribirPropuesta(rx, p);
        rx.fieldByName(QStringLiteral("OPCIONPENDIENTEIPC")).setValue(0);
        facturados_[rx.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger()] = facturados;
    });
    lote.b = false;
    ActualizarSumas();
}

void TFormConsultasIncrementoIPC::ActualizarSumas() {
    db::DataSet &rx = DatosComunes->RxConsultasIncrementoIPC;
    SumaIncrementoIPC = SumaPendienteIPC = 0;
    int numero[3] = {0, 0, 0};
    double importe[3] = {0, 0, 0};
    int filas = 0;
    if (rx.active()) {
        db::ControlsDisabled sin(rx);
        const db::Bookmark aqui = rx.getBookmark();
        const bool filtrado = rx.filtered();
        // Every row counts, also those the option filter hides.
        if (filtrado) rx.setFiltered(false);
        for (rx.first(); !rx.eof(); rx.next()) {
            ++filas;
            const double pendiente = rx.fieldByName(QStringLiteral("TOTALPENDIENTEIPC")).asFloat();
            SumaIncrementoIPC += rx.fieldByName(QStringLiteral("TOTALINCREMENTOIPC")).asFloat();
            SumaPendienteIPC += pendiente;
            const int o = std::clamp(rx.fieldByName(QStringLiteral("OPCIONPENDIENTEIPC")).asInteger(), 0, 2);
            ++numero[o];
            importe[o] += pendiente;
        }
        if (filtrado) rx.setFiltered(true);
        if (rx.bookmarkValid(aqui))
            rx.gotoBookmark(aqui);
        else
            rx.first();
    }
    NumeroNoCobrar = numero[0];
    NumeroSiCobrar = numero[1];
    NumeroGenerarAlbaran = numero[2];
    ImporteNoCobrar = importe[0];
    ImporteSiCobrar = importe[1];
    ImporteGenerarAlbaran = importe[2];
    qvDBEditImpInc->setText(Euros(SumaIncrementoIPC));
    qvDBEditSinInc->setText(Euros(SumaPendienteIPC));
    qvDBEditSinInc1->setText(Euros(SumaPendienteIPC));
    qvDBEditTotalContratos->setText(QString::number(filas));
    qvDBEditTotalIncIPC->setText(Euros(SumaIncrementoIPC + SumaPendienteIPC));
    qvDBEditTotalIncIPC1->setText(Euros(SumaIncrementoIPC + SumaPendienteIPC));
    LabelNoCobrar->setText(QStringLiteral("No Cobrar (%1)").arg(NumeroNoCobrar));
    LabelSiCobrar->setText(QStringLiteral("Si Cobrar (Siguiente Recibo) (%1)").arg(NumeroSiCobrar));
    LabelGAlb->setText(QStringLiteral("Si Cobrar (Generar Albarán IPC) (%1)").arg(NumeroGenerarAlbaran));
    qvDBEditNoCobrar->setText(Euros(ImporteNoCobrar));
    qvDBEditSiCobrar->setText(Euros(ImporteSiCobrar));
    qvDBEditGAlb->setText(Euros(ImporteGenerarAlbaran));
    qvDBGridConsulta->updateFooter();
}

void TFormConsultasIncrementoIPC::fcShapeBtnTodosClick(int Filtro) {
    TDatosComunes &d = *DatosComunes;
    db::DataSet &rx = d.RxConsultasIncrementoIPC;
    if (rx.active() && EnEdicion(rx)) rx.post();
    DatosComunes->FiltroOpcionPendienteIPC = Filtro;
    // Off and on again, so that the view follows the new value.
    rx.setFiltered(false);
    if (Filtro != -1) rx.setFiltered(true);
}

void TFormConsultasIncrementoIPC::PonerEnLote(const std::function<void(db::DataSet &)> &Fila) {
    db::DataSet &rx = DatosComunes->RxConsultasIncrementoIPC;
    if (!rx.active()) return;
    {
        TLote lote(enLote_);
        // Only the rows shown: the option filter applies.
        EnCadaFila(rx, Fila);
    }
    ActualizarSumas();
}

void TFormConsultasIncrementoIPC::SpeedButton2Click() {
    PonerEnLote([](db::DataSet &rx) { rx.fieldByName(QStringLiteral("SELECCIONAR")).setValue(1); });
}

void TFormConsultasIncrementoIPC::SpeedButton3Click() {
    PonerEnLote([](db::DataSet &rx) { rx.fieldByName(QStringLiteral("SELECCIONAR")).setValue(0); });
}

void TFormConsultasIncrementoIPC::SpeedButton4Click() {
    const int opcion = qvDBComboBoxOpcionAplicarTodos->currentIndex();
    if (opcion < 0) return;
    PonerEnLote([opcion](db::DataSet &rx) { rx.fieldByName(QStringLiteral("OPCIONPENDIENTEIPC")).setValue(opcion); });
}

void TFormConsultasIncrementoIPC::Habilitar(bool Activo) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             SpeedButtonSeleccionConsulta, SpeedButtonCerrar, SpeedButton1, qvBotonAyuda, qvDBGridConsulta,
             PageControlModoConsultaInferior, fcShapeBtnTodos, fcShapeBtn1, fcShapeBtn2, fcShapeBtn3, qvBoton1,
             qvBoton2, SpeedButton2, SpeedButton3, SpeedButton4, qvDBComboBoxOpcionAplicarTodos,
             CheckBoxNoAplicarContratosNuevos, SpeedButtonRenovar})
        w->setEnabled(Activo);
}

void TFormConsultasIncrementoIPC::SpeedButtonRenovarClick() {
    if (aplicando_) return;
    if (!MostrarDialogo(
            QStringLiteral("  Atención Iniciar Incremento IPC."),
            QStringLiteral("Atención. Se van a INCREMENTAR el IPC a los contratos.\n\r¿ Iniciar Incremento IPC ?"), 2,
            2))
        return;
    const TResultadoIPC r = AplicarIncrementoIPC(FechaInicioIPC);
    MostrarDialogo(QStringLiteral("Proceso Incremento IPC Finalizado"), TextoFinIncrementoIPC(r, Anio()),
                   r.ConexionPerdida || r.DiscoLleno ? 3 : 4, 4);
    // The proposal is spent: the next load lists only what is still to raise.
    DatosComunes->RxConsultasIncrementoIPC.close();
    ActualizarSumas();
}

TResultadoIPC TFormConsultasIncrementoIPC::AplicarIncrementoIPC(const QDateTime &Inicio) {
    TDatosComunes &d = *DatosComunes;
    db::DataSet &rx = d.RxConsultasIncrementoIPC;
    if (aplicando_ || !rx.active()) return {};
    // The rows of the current view that are marked, read once.
    std::vector<TContratoIPC> contratos;
    {
        db::ControlsDisabled sin(rx);
        if (EnEdicion(rx)) rx.post();
        for (rx.first(); !rx.eof(); rx.next()) {
            if (rx.fieldByName(QStringLiteral("SELECCIONAR")).asInteger() != 1) continue;
            TContratoIPC c;
            c.IdContrato = rx.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger();
            c.Codigo = rx.fieldByName(QStringLiteral("CODIGO")).asString();
            c.Nombre = rx.fieldByName(QStringLiteral("NOMBRE")).asString();
            c.Propuesta = LeerPropuesta(rx);
            c.OpcionPendiente = rx.fieldByName(QStringLiteral("OPCIONPENDIENTEIPC")).asInteger();
            contratos.push_back(std::move(c));
        }
        rx.first();
    }
    TOpcionesIPC o;
    o.Anio = Inicio.date().year();
    o.EsPorcentaje = ComboBoxTipoIPC->currentIndex() == 0;
    o.Modo = ModoIPC;
    o.NoAplicarContratosNuevos = CheckBoxNoAplicarContratosNuevos->isChecked();

    // Nothing of the window can be used while the run goes on.
    aplicando_ = true;
    Habilitar(false);
    struct TFin {
        TFormConsultasIncrementoIPC &w;
        ~TFin() {
            w.aplicando_ = false;
            w.Habilitar(true);
        }
    } fin{*this};
    // The busy bar with how far the run is; each contract's statements run
    // in the background meanwhile.
    const int total = static_cast<int>(contratos.size());
    int hechos = 0;
    PanelEspera->PonerCuenta(0, total);
    TqvEsperando espera(*PanelEspera, QStringLiteral("Incrementando IPC ..."));
    TAplicacionIPC aplicacion(DatosSesion->BaseDatosKelvo);
    aplicacion.ConectarAparte = [] { return DatosSesion->ConectarAparte(); };
    aplicacion.DespuesDeCadaContrato = [&] {
        PanelEspera->PonerCuenta(++hechos, total);
        TqvPanelEspera::Bombear();
    };
    return aplicacion.Aplicar(contratos, o);
}

void TFormConsultasIncrementoIPC::qvBoton1Click() {
    const int y = Anio();
    ui::Modal<TFormAyudaRapida> aModal(this);
    TFormAyudaRapida &a = *aModal;
    a.EstablecerTitulo(QStringLiteral("Importe Pendiente Cobro IPC"));
    a.resize(700, 400);
    a.AnadirLinea();
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("Determinar que queremos hacer con el IPC NO Aplicado a los Vencimientos Facturados "
                                 "del Año %1")
                      .arg(y));
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("Tenemos 3 opciones:"));
    a.AnadirLinea();
    a.AnadirLinea();
    a.AnadirEncabezado(QStringLiteral("1 - NO Cobrar:"));
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("  Se pierde el Incremento"));
    a.AnadirLinea();
    a.AnadirLinea();
    a.AnadirEncabezado(QStringLiteral("2 - SI Cobrar:"));
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("  Cobrarlo en el siguiente recibo como concepto \"IPC atrasado\""));
    a.AnadirLinea();
    a.AnadirLinea();
    a.AnadirEncabezado(QStringLiteral("3 - Generar Alb. IPC:"));
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("  Generar un Albarán solo con el IPC de las Cuotas ya Facturadas"));
    a.AnadirLinea(QStringLiteral("  (Opción)"));
    a.AnadirLinea();
    aModal.exec();
}

void TFormConsultasIncrementoIPC::qvBoton2Click() {
    const int y = Anio();
    ui::Modal<TFormAyudaRapida> aModal(this);
    TFormAyudaRapida &a = *aModal;
    const QString titulo = QStringLiteral("No Aplicar IPC al Año %1 que empiezen en el Año %1").arg(y - 1);
    a.EstablecerTitulo(titulo);
    a.setWindowTitle(QLatin1Char(' ') + titulo);
    a.resize(550, 400);
    a.AnadirLinea();
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("Determinar que queremos hacer con el IPC del Año %1").arg(y - 1));
    a.AnadirLinea(QStringLiteral("cuyos Contratos de Mantenimiento empiezen en el Año %1").arg(y - 1));
    a.AnadirLinea();
    a.AnadirEncabezado(QStringLiteral("Ejemplo:"));
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("  En el Año %1 tenemos Vencimientos del Año %2").arg(y - 1).arg(y));
    a.AnadirLinea(QStringLiteral("  y el %1 es el primer Año del Contrato de Mantenimiento.").arg(y - 1));
    a.AnadirLinea();
    aModal.exec();
}

void RegistrarConsultasIncrementoIPC() {
    RegistroVentanas::instancia().Registrar(clases::ConsultasIncrementoIPC,
                                            [](QWidget *padre) { return new TFormConsultasIncrementoIPC(padre); });
}
