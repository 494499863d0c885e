#include "modulo/facturacion/ListaVencimientosFacturar.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/facturacion/DialogoDatosPresentadorRemesa.h"
#include "modulo/contratos/ContratosComun.h"
#include "plataforma/datos/query.h"
#include "plataforma/sistema/format.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvPanelEspera.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool EnEdicion(const db::DataSet &d) { return d.state() == db::State::Edit || d.state() == db::State::Insert; }

// Writes the warnings file of a run (when it has any) and opens it; why not, when it could not.
QString GuardarIncidencias(TDatosComunes &d, const QStringList &Incidencias) {
    if (Incidencias.isEmpty()) return {};
    try {
        TDatosComunes::EscribirFicheroIncidencias(Incidencias);
        if (d.AbrirFicheroIncidencias) d.AbrirFicheroIncidencias(TDatosComunes::RutaFicheroIncidencias());
    } catch (...) {
        return ui::exceptionText(std::current_exception());
    }
    return {};
}

// The warnings that could not be saved are shown instead, so that none is lost.
void AvisarIncidenciasNoGuardadas(const QString &Error, const QStringList &Incidencias) {
    MostrarErrorAviso(QStringLiteral("No se ha podido guardar el fichero de incidencias de la facturación."),
                      Error +
                          QStringLiteral("\r\n\r\nLos albaranes generados quedan guardados. Estas son las "
                                         "incidencias que no se han podido guardar:\r\n") +
                          Incidencias.join(QStringLiteral("\r\n")));
}

// A due date as the warnings file names it.
QString DescripcionVencimiento(const TVencimientoFacturar &v) {
    return QStringLiteral("Vto.: ") + sys::formatDate(v.Fecha) + QStringLiteral(" Importe: ") +
           sys::formatFloat(QStringLiteral("#,##0.00"), v.Importe) + QStringLiteral(" Contrato.: ") + v.CodigoContrato +
           QStringLiteral("  - ") + v.NombreContrato;
}

// The closing message: how the run ended and, unless it billed every marked
// due date, how many it billed, failed, found billed by another user and did
// not reach.
QString TextoFinGeneracion(const TResultadoGeneracion &r, int Marcados) {
    QString texto = r.ConexionPerdida
                        ? TextoProcesoDetenido(TParadaProceso::ConexionPerdida, QStringLiteral("facturación")) +
                              QStringLiteral("\r\n\r\n") + r.EnVuelo
                    : r.DiscoLleno ? TextoProcesoDetenido(TParadaProceso::DiscoLleno, QStringLiteral("facturación"))
                    : r.Abortado   ? QStringLiteral("Proceso abortado por el usuario")
                                   : QStringLiteral("Proceso de facturación terminado");
    if (r.Facturados != Marcados) {
        texto += QStringLiteral("\r\n\r\nEste proceso ha facturado %1 de %2 vencimiento(s) marcado(s).")
                     .arg(r.Facturados)
                     .arg(Marcados);
        if (r.Fallidos > 0)
            texto += QStringLiteral(
                         "\r\nNo se han facturado %1 de %2 vencimiento(s): el fichero de incidencias "
                         "dice por qué.")
                         .arg(r.Fallidos)
                         .arg(r.Intentados);
        if (r.YaFacturados > 0)
            texto += QStringLiteral(
                         "\r\n%1 ya los había facturado otro usuario: el fichero de incidencias los "
                         "lista aparte.")
                         .arg(r.YaFacturados);
        if (r.SinContrato > 0)
            texto += QStringLiteral(
                         "\r\nNo se han facturado %1 vencimiento(s) cuyo contrato se ha borrado, cancelado "
                         "o cambiado de empresa desde que se cargó la lista: el fichero de incidencias "
                         "los lista aparte.")
                         .arg(r.SinContrato);
        if (r.NoIntentados > 0)
            texto += QStringLiteral("\r\nNo se han intentado %1 vencimiento(s) marcado(s).").arg(r.NoIntentados);
    }
    if (r.ImportesCambiados > 0)
        texto += QStringLiteral(
                     "\r\n\r\nEl importe de %1 vencimiento(s) había cambiado desde que se cargó la lista: "
                     "se han facturado con su importe actual y el fichero de incidencias los lista aparte.")
                     .arg(r.ImportesCambiados);
    return texto;
}

// The last line of a warnings file of a run that stopped before its end.
QString LineaNoIntentados(const TResultadoGeneracion &r) {
    return QStringLiteral("-- %1: %2 VENCIMIENTO(S) MARCADO(S) SIN INTENTAR --")
        .arg(r.ConexionPerdida ? QStringLiteral("PROCESO DETENIDO AL PERDERSE LA CONEXIÓN CON LA BASE DE DATOS")
             : r.DiscoLleno    ? QStringLiteral("PROCESO DETENIDO AL LLENARSE EL DISCO DE LA BASE DE DATOS")
                               : QStringLiteral("PROCESO ABORTADO POR EL USUARIO"))
        .arg(r.NoIntentados);
}

// Every row marked (1) or unmarked (0), the cursor left on the last row. The
// mark is written in place in one pass, without an edit and a post of each row
// (the list in memory has nothing to run on them), and the grid follows once at
// the end: on a list of hundreds of thousands of due dates either would hold
// the window.
void MarcarFilas(db::DataSet &rx, int Valor) {
    if (!rx.active()) return;
    db::ControlsDisabled sin(rx);
    if (EnEdicion(rx)) rx.cancel();
    db::Field &marca = rx.fieldByName(QStringLiteral("SELECCIONADO"));
    const QVariant valor(Valor);
    for (int i = 0; i < rx.cachedCount(); ++i) rx.readRow(i, [&] { marca.setRawValue(valor); });
    rx.last();
}

}  // namespace

QString LineaIncidenciaFallo(const TVencimientoFacturar &v, const QString &Error) {
    QString motivo = Error;
    motivo.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("NO FACTURADO -- ") + DescripcionVencimiento(v) + QStringLiteral(" Error: ") + motivo;
}

QString LineaIncidenciaOtroUsuario(const TVencimientoFacturar &v, const QString &Albaran) {
    return QStringLiteral("YA FACTURADO -- ") + DescripcionVencimiento(v) +
           (Albaran.isEmpty() ? QString() : QStringLiteral(" Alb.: ") + Albaran);
}

QString LineaIncidenciaSinContrato(const TVencimientoFacturar &v, const QString &Motivo) {
    return QStringLiteral("NO FACTURADO -- ") + DescripcionVencimiento(v) + QStringLiteral(" ") + Motivo;
}

QString LineaIncidenciaImporteCambiado(const TVencimientoFacturar &v, const TResultadoFacturacion &r) {
    const QString mascara = QStringLiteral("#,##0.00");
    return QStringLiteral("IMPORTE CAMBIADO -- Vto.: ") + sys::formatDate(r.Fecha.isValid() ? r.Fecha : v.Fecha) +
           QStringLiteral(" Importe en la lista: ") + sys::formatFloat(mascara, v.Importe) +
           QStringLiteral(" Importe facturado: ") + sys::formatFloat(mascara, r.Importe) +
           QStringLiteral(" Contrato.: ") + v.CodigoContrato + QStringLiteral("  - ") + v.NombreContrato +
           (r.Albaran.isEmpty() ? QString() : QStringLiteral(" Alb.: ") + r.Albaran);
}

QString CabeceraIncidenciasImporteCambiado() {
    return QStringLiteral(
        "-- VENCIMIENTOS CUYO IMPORTE HA CAMBIADO DESDE QUE SE CARGÓ LA LISTA (FACTURADOS CON SU "
        "IMPORTE ACTUAL) --");
}

QString CabeceraIncidenciasFallos() { return QStringLiteral("-- VENCIMIENTOS NO FACTURADOS --"); }

QString CabeceraIncidenciasConexionPerdida() {
    return QStringLiteral("-- VENCIMIENTO QUE SE ESTABA FACTURANDO AL PERDERSE LA CONEXIÓN CON LA BASE DE DATOS --");
}

QString CabeceraIncidenciasOtroUsuario() {
    return QStringLiteral("-- VENCIMIENTOS QUE YA HABÍA FACTURADO OTRO USUARIO (ESTE PROCESO NO LOS HA FACTURADO) --");
}

QString CabeceraIncidenciasSinContrato() {
    return QStringLiteral(
        "-- VENCIMIENTOS CUYO CONTRATO SE HA BORRADO, CANCELADO O CAMBIADO DE EMPRESA DESDE QUE SE "
        "CARGÓ LA LISTA (NO FACTURADOS) --");
}

QString TextoErrorVencimiento(const TVencimientoFacturar &v, const QString &Error) {
    return QStringLiteral("En el vencimiento con fecha: ") + sys::formatDate(v.Fecha) + QStringLiteral(" e importe: ") +
           sys::formatFloat(QString(), v.Importe) + QStringLiteral(". Del Contrato: ") + v.CodigoContrato +
           QStringLiteral("  ") + v.NombreContrato + QStringLiteral(" ") + Error + QStringLiteral("¿Desea Continuar? ");
}

TFormListaFacturarVencimientos::TFormListaFacturarVencimientos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormListaFacturarVencimientos"));
    setWindowTitle(QStringLiteral("Lista de Vencimientos a Facturar"));
    setModal(true);
    // Its design size, within the window it stands over (maximised, the screen).
    QSize tam(1100, 650);
    if (parent && parent->window()) tam = tam.boundedTo(parent->window()->size());
    resize(tam);
    ConstruirVentana();
    EnlazarDatos();
    // FormCreate.
    DateTimePickerVenciDia->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    ConectarBotones();
}

// ---------------------------------------------------------------- layout

// Top to bottom, in tab order.
void TFormListaFacturarVencimientos::ConstruirVentana() {
    auto *raiz = new QVBoxLayout(this);
    ConstruirCabecera(raiz);
    ConstruirRejilla(raiz);
    ConstruirMarcas(raiz);
    ConstruirPanelTraspasando(raiz);
    ConstruirPie(raiz);
}

// The title, its hint and the help button.
void TFormListaFacturarVencimientos::ConstruirCabecera(QVBoxLayout *raiz) {
    auto *arriba = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("Lista de Vencimientos a Albaranar"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(14);
    titulo->setFont(f);
    textos->addWidget(titulo);
    textos->addWidget(new QLabel(QStringLiteral("Desmarque los vencimientos que no desee albaranar"), this));
    arriba->addLayout(textos);
    arriba->addStretch();
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->SetCaption(QStringLiteral("?"));
    qvBotonAyuda->setFixedSize(24, 24);
    arriba->addWidget(qvBotonAyuda);
    raiz->addLayout(arriba);
}

// The due dates, the mark the only column the user writes, the total in the footer.
void TFormListaFacturarVencimientos::ConstruirRejilla(QVBoxLayout *raiz) {
    qvDBGridConsulta = new TqvDBGrid(this);
    qvDBGridConsulta->setObjectName(QStringLiteral("qvDBGridConsulta"));
    qvDBGridConsulta->setTitleLines(2);
    qvDBGridConsulta->allowInsert = false;
    qvDBGridConsulta->allowDelete = false;
    const auto col = [](const char *campo, int ancho, const char *titulo) {
        return ColumnaSoloLectura(campo, ancho, titulo);
    };
    ui::GridColumn marca = col("SELECCIONADO", 7, "Selección");
    marca.readOnly = false;
    marca.checkBox = true;
    qvDBGridConsulta->setColumns({marca, col("CODIGOCONTRATO", 11, "Cod Contra"),
                                  col("NOMBRECONTRATO", 35, "Nombre Contrato"), col("PERIODOCONTRATO", 7, "Periodo"),
                                  col("CONFIRMADO", 10, "Confirmado"), col("FECHAVENCIMIENTO", 10, "Fecha Vencimiento"),
                                  col("ANIOVENCIMIENTO", 10, "Anio Venci"), col("MesVencimiento", 13, "Mes Venci"),
                                  col("IMPORTE", 10, "Importe"), col("FACTURADO", 10, "Facturado"),
                                  col("CODIGOCLIENTE", 7, "Cod Cliente"), col("NOMBRECLIENTE", 35, "Nombre Cliente"),
                                  col("TextoTipoFacturacion", 32, "Tipo de Facturacion")});
    qvDBGridConsulta->setShowFooter(true);
    raiz->addWidget(qvDBGridConsulta, 1);
}

void TFormListaFacturarVencimientos::ConstruirMarcas(QVBoxLayout *raiz) {
    auto *marcas = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Marcar Todos"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Desmarcar Todos"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    marcas->addWidget(SpeedButton1);
    marcas->addWidget(SpeedButton2);
    marcas->addStretch();
    raiz->addLayout(marcas);
}

// The run's progress, hidden until a run starts.
void TFormListaFacturarVencimientos::ConstruirPanelTraspasando(QVBoxLayout *raiz) {
    PanelTraspasando = new QFrame(this);
    PanelTraspasando->setObjectName(QStringLiteral("PanelTraspasando"));
    PanelTraspasando->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(PanelTraspasando);
    BarraDeProgreso = new TDistractBar(PanelTraspasando);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    BarraDeProgreso->SetBarCount(28);
    BarraDeProgreso->SetInterval(200);
    BarraDeProgreso->SetProcess(apFillLeft);
    BarraDeProgreso->setMinimumHeight(18);
    v->addWidget(BarraDeProgreso);
    auto *h = new QHBoxLayout;
    LabelTablaTraspaso = new QLabel(QStringLiteral("Generando Albaranes ..."), PanelTraspasando);
    LabelTablaTraspaso->setObjectName(QStringLiteral("LabelTablaTraspaso"));
    LabelContador = new QLabel(QStringLiteral("0"), PanelTraspasando);
    LabelContador->setObjectName(QStringLiteral("LabelContador"));
    LabelTotalTraspaso = new QLabel(QStringLiteral("0"), PanelTraspasando);
    LabelTotalTraspaso->setObjectName(QStringLiteral("LabelTotalTraspaso"));
    h->addWidget(LabelTablaTraspaso);
    h->addWidget(new QLabel(QStringLiteral(" Generados"), PanelTraspasando));
    h->addWidget(LabelContador);
    h->addWidget(new QLabel(QStringLiteral("de"), PanelTraspasando));
    h->addWidget(LabelTotalTraspaso);
    h->addStretch();
    v->addLayout(h);
    PanelTraspasando->setVisible(false);
    raiz->addWidget(PanelTraspasando);
}

// The notes' date, then the window's buttons.
void TFormListaFacturarVencimientos::ConstruirPie(QVBoxLayout *raiz) {
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(ConstruirFechaAlbaranes());
    abajo->addStretch();
    BotonCancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonCancelar->setAutoDefault(false);
    BitBtnAceptar = new TqvButton(QStringLiteral("Generar Albaranes"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BotonGenerarRemesa = new TqvButton(QStringLiteral("Generar Remesa"), this);
    BotonGenerarRemesa->setObjectName(QStringLiteral("BotonGenerarRemesa"));
    BotonGenerarRemesa->setToolTip(
        QStringLiteral("No genera Albaranes, sólo genera un fichero para remesar recibos (no SEPA)"));
    BotonGenerarRemesa->setEnabled(false);
    abajo->addWidget(BotonCancelar);
    abajo->addWidget(BitBtnAceptar);
    abajo->addWidget(BotonGenerarRemesa);
    raiz->addLayout(abajo);
}

QGroupBox *TFormListaFacturarVencimientos::ConstruirFechaAlbaranes() {
    auto *fecha = new QGroupBox(QStringLiteral("Al Generar el Albarán  "), this);
    auto *v = new QVBoxLayout(fecha);
    RadioButton1 = new QRadioButton(QStringLiteral("Mantener la fecha del Vencimiento en el Albarán"), fecha);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    rbCambiarFecha = new QRadioButton(QStringLiteral("Cambiar la fecha de todos los Albaranes por:"), fecha);
    rbCambiarFecha->setObjectName(QStringLiteral("rbCambiarFecha"));
    DateTimePickerVenciDia = new TqvDBDateTimePicker(fecha);
    DateTimePickerVenciDia->setObjectName(QStringLiteral("DateTimePickerVenciDia"));
    DateTimePickerVenciDia->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    v->addWidget(RadioButton1);
    auto *h = new QHBoxLayout;
    h->addWidget(rbCambiarFecha);
    h->addWidget(DateTimePickerVenciDia);
    v->addLayout(h);
    return fecha;
}

// ---------------------------------------------------------------- bindings

void TFormListaFacturarVencimientos::EnlazarDatos() {
    // The footer's handler before the data source: binding the grid shows its first total.
    qvDBGridConsulta->onUpdateFooter = [this](ui::DBGrid &) { qvDBGridConsultaUpdateFooter(); };
    if (!DatosComunes) return;
    DatosComunes->RxVencimientosFacturar.fieldByName(QStringLiteral("FECHAVENCIMIENTO"))
        .setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    qvDBGridConsulta->setDataSource(&DatosComunes->dsRxVencimientosFacturar);
}

// ---------------------------------------------------------------- handlers' connections

void TFormListaFacturarVencimientos::ConectarBotones() {
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guard([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ui::guard([this] { SpeedButton2Click(); }); });
    connect(qvBotonAyuda, &TqvBoton::clicked, this, [this] { ui::guard([this] { qvBotonAyudaClick(); }); });
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtnAceptarClick(); }); });
    connect(BotonGenerarRemesa, &QPushButton::clicked, this,
            [this] { ui::guard([this] { BotonGenerarRemesaClick(); }); });
}

TFormListaFacturarVencimientos::~TFormListaFacturarVencimientos() {
    BarraDeProgreso->SetAnimated(false);
    qvDBGridConsulta->setDataSource(nullptr);
}

void TFormListaFacturarVencimientos::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Its frame within the window it stands over too.
    if (parentWidget() && parentWidget()->window()) {
        const QSize marco = frameGeometry().size() - size();
        const QSize tope = parentWidget()->window()->size() - marco;
        if (width() > tope.width() || height() > tope.height()) resize(size().boundedTo(tope));
    }
    ui::guard([this] { FormShow(); });
}

void TFormListaFacturarVencimientos::FormShow() {
    // The total waits until the window has painted with its rows.
    QTimer::singleShot(0, this, [this] {
        ui::guard([this] {
            puedeTotalizar_ = true;
            CalcularTotal();
            qvDBGridConsultaUpdateFooter();
        });
    });
}

void TFormListaFacturarVencimientos::CalcularTotal() {
    if (!puedeTotalizar_ || !DatosComunes) return;
    db::DataSet &rx = DatosComunes->RxVencimientosFacturar;
    total_ = 0;
    if (!rx.active()) return;
    db::ControlsDisabled sin(rx);
    if (EnEdicion(rx)) rx.cancel();
    // Every row counts, marked or not.
    for (rx.first(); !rx.eof(); rx.next()) total_ += rx.fieldByName(QStringLiteral("IMPORTE")).asFloat();
    rx.first();
}

void TFormListaFacturarVencimientos::qvDBGridConsultaUpdateFooter() {
    qvDBGridConsulta->setFooterText(QStringLiteral("IMPORTE"), sys::formatFloat(QStringLiteral("#,##0.00"), total_));
}

void TFormListaFacturarVencimientos::BotonGenerarRemesaClick() { GenerarRemesa(); }

void TFormListaFacturarVencimientos::SpeedButton1Click() { MarcarFilas(DatosComunes->RxVencimientosFacturar, 1); }

void TFormListaFacturarVencimientos::SpeedButton2Click() { MarcarFilas(DatosComunes->RxVencimientosFacturar, 0); }

void TFormListaFacturarVencimientos::qvBotonAyudaClick() {
    MostrarAyuda(QStringLiteral("segundopasomarcarsololosdeseados.htm"));
}

void TFormListaFacturarVencimientos::BitBtnAceptarClick() {
    if (generando_) return;
    // Nothing marked: the list stays open, so that the user can mark what to bill.
    // Otherwise the window closes once the run has returned, whatever its outcome.
    bool sinMarcar = false;
    ui::guard([this, &sinMarcar] { sinMarcar = !GenerarAlbaranes(); });
    if (sinMarcar) return;
    accept();
}

void TFormListaFacturarVencimientos::reject() {
    // A run in progress cannot be left halfway by closing the window.
    if (generando_) return;
    QDialog::reject();
}

void TFormListaFacturarVencimientos::closeEvent(QCloseEvent *e) {
    if (generando_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

bool TFormListaFacturarVencimientos::GenerarAlbaranes() {
    TDatosComunes &d = *DatosComunes;
    db::DataSet &rx = d.RxVencimientosFacturar;
    if (!rx.active() || generando_) return true;
    resultado_ = TResultadoGeneracion{};

    // The marked rows, read once: the run bills from these values. A long list
    // takes a while to read; the window repaints meanwhile (no input yet).
    std::vector<TVencimientoFacturar> marcados;
    {
        db::ControlsDisabled sin(rx);
        if (EnEdicion(rx)) rx.post();
        const db::Field &seleccionado = rx.fieldByName(QStringLiteral("SELECCIONADO"));
        // Counted first, so that the values are not moved as the vector grows.
        size_t cuantos = 0;
        for (rx.first(); !rx.eof(); rx.next())
            if (seleccionado.asInteger() == 1) ++cuantos;
        marcados.reserve(cuantos);
        for (rx.first(); !rx.eof(); rx.next()) {
            if (seleccionado.asInteger() == 1) marcados.push_back(d.VencimientoDeLista());
            TDistractBar::BombearEventos();
        }
        rx.first();
    }
    // A run over nothing would only show a count of none billed.
    if (marcados.empty()) {
        MostrarDialogo(QStringLiteral("Generar Albaranes"),
                       QStringLiteral("No hay ningún vencimiento marcado: no se ha generado ningún albarán.\r\n\r\n"
                                      "Marque los vencimientos que desea facturar."),
                       4, 1);
        return false;
    }
    TOpcionesFacturacion opciones;
    opciones.CambiarFecha = rbCambiarFecha->isChecked();
    opciones.Fecha = DateTimePickerVenciDia->value().date();
    // Until the run has ended, the session's transaction holds back no old row versions.
    const TSesionSoloLectura sesion(DatosSesion);

    generando_ = true;
    BitBtnAceptar->setEnabled(false);
    BotonCancelar->setEnabled(false);
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    qvDBGridConsulta->setEnabled(false);
    LabelTotalTraspaso->setText(QString::number(rx.recordCount()));
    LabelContador->setText(QStringLiteral("0"));
    LabelTablaTraspaso->setText(QStringLiteral("Traspasando Contratos ..."));
    PanelTraspasando->setVisible(true);
    PanelTraspasando->raise();
    BarraDeProgreso->SetAnimated(true);

    // Whatever way the run ends: the panel goes, the query is closed and the
    // warnings of what was billed and what was not are written and shown.
    bool incidenciasGuardadas = false;
    struct TFinal {
        TFormListaFacturarVencimientos &w;
        TDatosComunes &d;
        bool &guardadas;
        ~TFinal() {
            w.BarraDeProgreso->SetAnimated(false);
            w.PanelTraspasando->setVisible(false);
            w.generando_ = false;
            w.BotonCancelar->setEnabled(true);
            w.SpeedButton1->setEnabled(true);
            w.SpeedButton2->setEnabled(true);
            w.qvDBGridConsulta->setEnabled(true);
            w.BitBtnAceptar->setEnabled(true);
            try {
                d.CerrarVencimientosAFacturar();
            } catch (...) {
                // Only read lists, closed at the end of the run.
            }
            d.Motor().Olvidar();
            // A run that ended early has not written its warnings yet.
            if (guardadas) return;
            w.ComponerIncidencias();
            const QString error = GuardarIncidencias(d, w.resultado_.Incidencias);
            if (!error.isEmpty()) ui::guard([&] { AvisarIncidenciasNoGuardadas(error, w.resultado_.Incidencias); });
        }
    } final{*this, d, incidenciasGuardadas};
    ajustes_.clear();
    cambiados_.clear();
    fallos_.clear();
    sinConfirmar_.clear();
    deOtros_.clear();
    sinContrato_.clear();

    // The failed due dates, to be looked at again once the run is over.
    std::vector<const TVencimientoFacturar *> fallidos;
    // The due date the connection went with, and what the engine knew of it.
    const TVencimientoFacturar *enVuelo = nullptr;
    TResultadoFacturacion perdido;
    // Each note touches the database only: it is made on a worker thread while
    // the window repaints (its page writes can take a while), one at a time.
    const TqvEnSegundoPlano enSegundoPlano;
    for (const TVencimientoFacturar &v : marcados) {
        ++resultado_.Intentados;
        LabelContador->setText(QString::number(resultado_.Intentados));
        TResultadoFacturacion r;
        db::runLongCall([&] { r = d.FacturarVencimiento(v, opciones); });
        if (r.ConexionPerdida) {
            // Nothing more can be billed: no question per due date left.
            enVuelo = &v;
            perdido = r;
            break;
        }
        TDistractBar::BombearEventos();
        if (r.Facturado) {
            ++resultado_.Facturados;
            if (!r.AvisoAjuste.isEmpty()) ajustes_ << r.AvisoAjuste;
            if (r.ImporteCambiado) cambiados_ << LineaIncidenciaImporteCambiado(v, r);
        } else if (r.YaFacturado) {
            deOtros_ << LineaIncidenciaOtroUsuario(v, r.AlbaranOtro);
        } else if (r.ContratoNoVigente) {
            // Nothing to undo and nothing the user can do here: no question, the run goes on.
            sinContrato_ << LineaIncidenciaSinContrato(v, r.Error);
        } else {
            // The due date went back whole; the user chooses whether the run goes on.
            fallos_ << LineaIncidenciaFallo(v, r.Error);
            fallidos.push_back(&v);
            if (!r.DiscoLleno &&
                !MostrarDialogo(QStringLiteral("Error al crear el albarán"), TextoErrorVencimiento(v, r.Error), 2, 2)) {
                resultado_.Abortado = true;
                break;
            }
        }
        if (r.DiscoLleno) {
            // No due date after it can be stored either: the run stops, said once at its end.
            resultado_.DiscoLleno = true;
            break;
        }
    }
    resultado_.NoIntentados = static_cast<int>(marcados.size()) - resultado_.Intentados;

    // What stands is read on the session's connection, or on one of its own
    // once that was lost (none when the database cannot be reached).
    std::unique_ptr<fb::Database> aparte;
    TLectorEstado leer;
    if (enVuelo) {
        resultado_.ConexionPerdida = true;
        // The engine's own words are for the log; the user reads the loss in Spanish.
        sys::appendToProgramLog(QStringLiteral("Facturación detenida al perderse la conexión: ") + perdido.Error);
        try {
            aparte = DatosSesion->ConectarAparte();
            leer = [&aparte](int Id) { return LeerEstadoVencimiento(*aparte, Id); };
        } catch (const ui::SilentAbort &) {
            throw;
        } catch (...) {
            // Without a second connection the failed due dates are reported as not confirmed.
        }
        ResolverSinConfirmar(*enVuelo, perdido, leer);
    } else {
        leer = [&d](int Id) { return d.Motor().EstadoVencimiento(Id); };
    }
    ReclasificarFallidos(fallidos, leer);
    if (aparte) {
        try {
            aparte->detach();
        } catch (...) {
            // The run is over; a failing detach loses nothing.
        }
    }
    resultado_.YaFacturados = deOtros_.size();
    resultado_.SinContrato = sinContrato_.size();
    resultado_.ImportesCambiados = cambiados_.size();
    resultado_.Fallidos = fallos_.size();

    // The warnings are saved before the run says how it ended, so that a file that
    // could not be written is told instead of a clean end.
    ComponerIncidencias();
    incidenciasGuardadas = true;
    const QString errorIncidencias = GuardarIncidencias(d, resultado_.Incidencias);
    BarraDeProgreso->SetAnimated(false);
    if (!errorIncidencias.isEmpty()) {
        AvisarIncidenciasNoGuardadas(errorIncidencias, resultado_.Incidencias);
        return true;
    }
    const QString texto = TextoFinGeneracion(resultado_, static_cast<int>(marcados.size()));
    MostrarDialogo(QStringLiteral("Proceso Terminado"), texto,
                   resultado_.Abortado || resultado_.ConexionPerdida || resultado_.DiscoLleno ? 3 : 4, 1);
    return true;
}

void TFormListaFacturarVencimientos::ComponerIncidencias() {
    QStringList &incidencias = resultado_.Incidencias;
    incidencias.clear();
    const auto seccion = [&](const QString &Cabecera, const QStringList &Lineas) {
        if (!Lineas.isEmpty()) incidencias << Cabecera << Lineas;
    };
    seccion(TDatosComunes::PrimeraLineaIncidencias(), ajustes_);
    seccion(CabeceraIncidenciasImporteCambiado(), cambiados_);
    seccion(CabeceraIncidenciasFallos(), fallos_);
    seccion(CabeceraIncidenciasConexionPerdida(), sinConfirmar_);
    seccion(CabeceraIncidenciasOtroUsuario(), deOtros_);
    seccion(CabeceraIncidenciasSinContrato(), sinContrato_);
    if (!incidencias.isEmpty() && resultado_.NoIntentados > 0) incidencias << LineaNoIntentados(resultado_);
}

void TFormListaFacturarVencimientos::ResolverSinConfirmar(const TVencimientoFacturar &v, const TResultadoFacturacion &r,
                                                          const TLectorEstado &Leer) {
    const QString vencimiento = DescripcionVencimiento(v);
    TEstadoVencimiento e;
    bool leido = false;
    if (Leer) {
        try {
            e = Leer(v.IdVencimiento);
            leido = true;
        } catch (const ui::SilentAbort &) {
            throw;
        } catch (...) {
            // Unread, the due date is reported as not confirmed.
        }
    }
    if (!leido) {
        sinConfirmar_ << QStringLiteral("SIN CONFIRMAR -- ") + vencimiento +
                             QStringLiteral(
                                 " No se ha podido volver a leer la base de datos: no se sabe si quedó "
                                 "facturado.");
        resultado_.EnVuelo = QStringLiteral("El vencimiento que se estaba facturando (") + vencimiento +
                             QStringLiteral(
                                 ") queda sin confirmar: no se sabe si quedó facturado. Compruébelo "
                                 "cuando la base de datos vuelva a estar disponible.");
    } else if (e.Facturado && r.AlbaranSinConfirmar != 0 && e.IdAlbaran == r.AlbaranSinConfirmar) {
        // Its commit reached the database: billed by this run, whatever the answer that was lost.
        ++resultado_.Facturados;
        sinConfirmar_ << QStringLiteral("FACTURADO -- ") + vencimiento + QStringLiteral(" Alb.: ") + e.Albaran +
                             QStringLiteral(" (leído de nuevo tras perderse la conexión)");
        resultado_.EnVuelo = QStringLiteral("El vencimiento que se estaba facturando (") + vencimiento +
                             QStringLiteral(") quedó facturado en el albarán ") + e.Albaran + QStringLiteral(".");
    } else if (e.Facturado) {
        deOtros_ << LineaIncidenciaOtroUsuario(v, e.Albaran);
        resultado_.EnVuelo = QStringLiteral("El vencimiento que se estaba facturando (") + vencimiento +
                             QStringLiteral(") lo había facturado otro usuario.");
    } else {
        sinConfirmar_ << QStringLiteral("NO FACTURADO -- ") + vencimiento +
                             QStringLiteral(" Leído de nuevo tras perderse la conexión: no quedó facturado.");
        resultado_.EnVuelo = QStringLiteral("El vencimiento que se estaba facturando (") + vencimiento +
                             QStringLiteral(") no quedó facturado.");
    }
}

void TFormListaFacturarVencimientos::ReclasificarFallidos(const std::vector<const TVencimientoFacturar *> &Fallidos,
                                                          const TLectorEstado &Leer) {
    // A due date that failed because another user's run held it, and that
    // run billed it: it is theirs, listed apart, and no longer a failure here.
    QStringList siguen;
    for (size_t i = 0; i < Fallidos.size(); ++i) {
        const TVencimientoFacturar &v = *Fallidos[i];
        TEstadoVencimiento e;
        if (Leer) {
            try {
                e = Leer(v.IdVencimiento);
            } catch (const ui::SilentAbort &) {
                throw;
            } catch (...) {
                // Not known now: it stays a failure, as it was met.
            }
        }
        if (e.Facturado)
            deOtros_ << LineaIncidenciaOtroUsuario(v, e.Albaran);
        else
            siguen << fallos_[static_cast<qsizetype>(i)];
    }
    fallos_ = siguen;
}
