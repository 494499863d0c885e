/*
 * Runs the renewal of the listed contracts behind a modal progress window, and shows the incidents
 * of a run in a second one. The caller fills in the year and options before showing the first
 * window; showing it starts a timer, the timer starts the run, and the run ends by accepting the
 * dialog with its results left in the public fields. The flag renovando_ is shared by the run and
 * by the closing of the window, so that events handled in mid-run can neither start a second run
 * nor close it. The incidents window only displays the text it was given before being shown.
 */
#include "modulo/facturacion/RenovacionesContratos.h"

#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Only builds the controls and the timer; no option is read here, as the caller sets them after
// construction. The timer fires once, 2 seconds after FormShow starts it.
TFormRenovacionesContratos::TFormRenovacionesContratos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormRenovacionesContratos"));
    setWindowTitle(QStringLiteral("Renovación de Contratos"));
    setModal(true);
    resize(520, 180);
    auto *raiz = new QVBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    panel->setPalette(p);
    auto *v = new QVBoxLayout(panel);
    fcLabelTitulo = new QLabel(panel);
    fcLabelTitulo->setObjectName(QStringLiteral("fcLabelTitulo"));
    QFont f = fcLabelTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    fcLabelTitulo->setFont(f);
    v->addWidget(fcLabelTitulo);
    raiz->addWidget(panel);
    LabelCuenta = new QLabel(this);
    LabelCuenta->setObjectName(QStringLiteral("LabelCuenta"));
    LabelCuenta->setVisible(false);
    raiz->addWidget(LabelCuenta);
    BarraProgreso = new QProgressBar(this);
    BarraProgreso->setObjectName(QStringLiteral("QProgressBar"));
    BarraProgreso->setFormat(QStringLiteral("%p%"));
    BarraProgreso->setValue(0);
    raiz->addWidget(BarraProgreso);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
}

void TFormRenovacionesContratos::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { FormShow(); });
}

// Needs AnioRenovacion set already, since the title takes it here. Showing the window again before
// the timer fires restarts the 2 seconds instead of queuing a second run.
void TFormRenovacionesContratos::FormShow() {
    fcLabelTitulo->setText(QStringLiteral("Renovación de Contratos al AÑO %1").arg(AnioRenovacion));
    // The window paints before the work begins.
    Timer1->start();
}

void TFormRenovacionesContratos::Timer1Timer() {
    // Matters when this is called directly, ahead of the timeout: the pending shot would otherwise
    // start another run later.
    Timer1->stop();
    IniciarRenovacion();
}

void TFormRenovacionesContratos::reject() {
    // A run cannot be left halfway by closing the window; closed before it
    // starts, it does not start.
    if (renovando_) return;
    // Without this the pending timer would still fire after closing and renew contracts from a
    // hidden window.
    Timer1->stop();
    QDialog::reject();
}

void TFormRenovacionesContratos::IniciarRenovacion() {
    if (renovando_) return;
    renovando_ = true;
    // Clears the flag on every way out, exceptions included; left set, it would keep reject from
    // ever closing the window.
    struct TFin {
        bool &b;
        ~TFin() { b = false; }
    } fin{renovando_};
    Iniciada = true;
    Incidencias.clear();
    Contratos = Renovados = 0;
    LabelCuenta->setText(QStringLiteral("PREPARANDO LOS CONTRATOS DE MANTENIMIENTO A RENOVAR"));
    LabelCuenta->setVisible(true);
    BarraProgreso->setValue(0);
    BarraProgreso->setVisible(true);
    TDistractBar::BombearEventos();
    try {
        // Each contract's commit waits for the disk on a worker thread; meanwhile the
        // window paints and takes no clicks.
        const TqvEnSegundoPlano segundoPlano;
        // The ids the list shows now, in its order. The list's grid is not moved
        // row by row, and the rows not read yet are read apart: the window makes
        // the list again once the run is over.
        TqvIBQuery &q = DatosComunes->ConsultaVentana(TVentanaConsulta::Renovacion).Consulta;
        if (!q.active()) throw std::runtime_error("La lista de contratos no renovados no está abierta.");
        const std::vector<int> ids = EnterosDeLaConsulta(q, QStringLiteral("IDCONTRATOSCABECERA"));
        // A maximum of 0 over a minimum of 0 makes Qt show a busy bar, so an empty list gets 1.
        // With 12 contracts, a callback with Hechos = 3 reads 25%.
        BarraProgreso->setMaximum(std::max<int>(1, static_cast<int>(ids.size())));
        LabelCuenta->setText(QStringLiteral("Nº Registro:  "));
        TOpcionesRenovacion o;
        o.Anio = AnioRenovacion;
        o.CambiarSerie = CambiarSerie;
        o.IdSerieNueva = IdSerieNueva;
        o.CambiarReferencia = CambiarReferencia;
        o.ReferenciaNueva = ReferenciaNueva;
        Contratos = static_cast<int>(ids.size());
        const TResultadoRenovacion r = RenovarContratos(ids, o, [this](int Hechos, const QString &Nombre) {
            LabelCuenta->setText(QStringLiteral("Renovando el Contrato:  ") + Nombre);
            BarraProgreso->setValue(Hechos);
            TDistractBar::BombearEventos();
        });
        Incidencias = r.Incidencias;
        Renovados = r.Renovados;
        Parada = r.Parada;
        EnVuelo = r.EnVuelo;
        NoIntentados = r.NoIntentados;
    } catch (const ui::SilentAbort &) {
        // Leaves without reaching accept, so this path does not close the window; fin still clears
        // the flag, and reject works again.
        throw;
    } catch (...) {
        // The run stopped: what was renewed stays. A lost connection or a full
        // disk is told once by the closing message; anything else is one more incident.
        Parada = ParadaDe(std::current_exception());
        if (Parada == TParadaProceso::Ninguna)
            Incidencias += QStringLiteral("La renovación se ha detenido: ") +
                           ui::exceptionText(std::current_exception()) + QStringLiteral("\r\n");
    }
    BarraProgreso->setValue(0);
    LabelCuenta->setText(QStringLiteral("PROCESO DE TRASPASO TERMINADO"));
    // Cleared ahead of accept, so the run already counts as over while the dialog closes; fin then
    // sets the same value again.
    renovando_ = false;
    accept();
}

// ---------------------------------------------------------------- incidents

TFormIncidenciasRenovacion::TFormIncidenciasRenovacion(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormIncidenciasRenovacion"));
    setWindowTitle(QStringLiteral("   Incidencias de la Renovación"));
    setModal(true);
    resize(640, 400);
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Hubo incidencias en la Renovación Automatica de Contratos"), this));
    MemoIncidencias = new QPlainTextEdit(this);
    MemoIncidencias->setObjectName(QStringLiteral("MemoIncidencias"));
    MemoIncidencias->setReadOnly(true);
    MemoIncidencias->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoIncidencias->setStyleSheet(QStringLiteral("background: white;"));
    raiz->addWidget(MemoIncidencias, 1);
    BotonCancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    BotonCancelar->setAutoDefault(false);
    raiz->addWidget(BotonCancelar, 0, Qt::AlignRight);
    // Esc closes it as the button does.
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormIncidenciasRenovacion::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { FormShow(); });
}

// Copies the text at each showing, so Incidencias must be filled before the window is shown; a
// later change does not reach the memo until the next showing.
void TFormIncidenciasRenovacion::FormShow() { MemoIncidencias->setPlainText(Incidencias); }
