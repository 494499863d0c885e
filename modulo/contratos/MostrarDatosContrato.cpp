#include "modulo/contratos/MostrarDatosContrato.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/CancelarContrato.h"
#include "modulo/contratos/CancelarContratosFechas.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvServicios.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
TDatosComunes &D() { return *DatosComunes; }
}  // namespace

TFormMostrarDatos::TFormMostrarDatos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarDatos"));
    setWindowTitle(QStringLiteral("Datos Cabecera Contrato"));
    resize(720, 520);
    db::DataSource *c = DatosComunes ? &D().dsContratosCabecera : nullptr;
    auto *raiz = new QVBoxLayout(this);
    CrearCliente(raiz, c);
    CrearContrato(raiz, c);
    CrearCancelacion(raiz, c);
    CrearBotones(raiz);
    ConectarManejadores();
}

void TFormMostrarDatos::CrearCliente(QVBoxLayout *raiz, db::DataSource *c) {
    auto *cliente = new TqvGroupBox(QStringLiteral("  Datos Cliente  "), this);
    auto *g = new QGridLayout(cliente);
    CampoEnRejilla(g, QStringLiteral("Razón Social:"), 0, 0, c, QStringLiteral("RAZONSOCIALCLIENTE"), true, 3);
    CampoEnRejilla(g, QStringLiteral("Dirección:"), 1, 0, c, QStringLiteral("DIRECCIONCLIENTE"), true, 3);
    CampoEnRejilla(g, QStringLiteral("Localidad:"), 2, 0, c, QStringLiteral("LOCALIDADCLIENTE"), true);
    CampoEnRejilla(g, QStringLiteral("Provincia:"), 2, 2, c, QStringLiteral("PROVINCIACLIENTE"), true);
    CampoEnRejilla(g, QStringLiteral("NIF:"), 3, 0, c, QStringLiteral("NIFCLIENTES"), true);
    CampoEnRejilla(g, QStringLiteral("Tefefono:"), 3, 2, c, QStringLiteral("TELEFONOCLIENTE"), true);
    CampoEnRejilla(g, QStringLiteral("Agente:"), 4, 0, c, QStringLiteral("CODIGOAGENTE"), true);
    CampoEnRejilla(g, QString(), 4, 1, c, QStringLiteral("NOMBREAGENTE"), true, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    raiz->addWidget(cliente);
}

void TFormMostrarDatos::CrearContrato(QVBoxLayout *raiz, db::DataSource *c) {
    auto *contrato = new QGridLayout;
    auto *firma = new TqvDBDateTimePicker(this);
    firma->setObjectName(QStringLiteral("qvDBDateTimePickerFechaFirma"));
    firma->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    firma->setDataSource(c);
    firma->setDataField(QStringLiteral("FECHAFIRMA"));
    firma->SetEtiqueta1(Etiqueta(contrato, QStringLiteral("Fecha Firma"), 0, 0, firma));
    contrato->addWidget(firma, 0, 1);
    auto *cancelacion = new TqvDBDateTimePicker(this);
    cancelacion->setObjectName(QStringLiteral("qvDBDateTimePickerFechaCancelacion"));
    cancelacion->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cancelacion->setReadOnly(true);
    cancelacion->setDataSource(c);
    cancelacion->setDataField(QStringLiteral("FECHACANCELACION"));
    Etiqueta(contrato, QStringLiteral("Fecha Cancelacion"), 0, 2, cancelacion);
    contrato->addWidget(cancelacion, 0, 3);
    Etiqueta(contrato, QStringLiteral("Observaciones:"), 1, 0);
    auto *obs = new ui::DBMemo(this);
    obs->setObjectName(QStringLiteral("MemoObservaciones"));
    obs->setDataSource(c);
    obs->setDataField(QStringLiteral("OBSERVACIONES"));
    contrato->addWidget(obs, 1, 1, 1, 3);
    contrato->setColumnStretch(3, 1);
    raiz->addLayout(contrato, 1);
}

// The cancellation: its mark, the period it was cancelled in and why.
void TFormMostrarDatos::CrearCancelacion(QVBoxLayout *raiz, db::DataSource *c) {
    PanelCancelado = new TqvGroupBox(QStringLiteral("  Cancelación  "), this);
    PanelCancelado->setObjectName(QStringLiteral("PanelCancelado"));
    auto *gc = new QGridLayout(PanelCancelado);
    auto *marca = new TDBText(PanelCancelado);
    marca->setObjectName(QStringLiteral("DBTextCancelado"));
    marca->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));
    marca->setDataSource(c);
    marca->setDataField(QStringLiteral("CANCELADO"));
    gc->addWidget(marca, 0, 0);
    gc->addWidget(new QLabel(QStringLiteral("Cancelado en Periodo: "), PanelCancelado), 0, 1);
    auto *periodo = new TDBText(PanelCancelado);
    periodo->setObjectName(QStringLiteral("DBTextPeriodoCancelado"));
    if (DatosComunes) {
        periodo->setDataSource(&D().dsPeriodoCancelado);
        periodo->setDataField(QStringLiteral("ANIO"));
    }
    gc->addWidget(periodo, 0, 2);
    auto *causa = new ui::DBMemo(PanelCancelado);
    causa->setObjectName(QStringLiteral("MemoCausa"));
    causa->setReadOnly(true);
    if (DatosComunes) {
        causa->setDataSource(&D().dsPeriodoCancelado);
        causa->setDataField(QStringLiteral("CANCELADO_CAUSA"));
    }
    gc->addWidget(causa, 1, 0, 1, 4);
    gc->setColumnStretch(3, 1);
    raiz->addWidget(PanelCancelado, 1);
}

void TFormMostrarDatos::CrearBotones(QVBoxLayout *raiz) {
    auto *fila = new QHBoxLayout;
    BotonCancelar = new TqvButton(QStringLiteral("Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    fila->addWidget(BotonCancelar);
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
}

void TFormMostrarDatos::ConectarManejadores() {
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonCancelarClick(); }); });
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TFormMostrarDatos::~TFormMostrarDatos() = default;

void TFormMostrarDatos::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    db::DataSet &c = D().tContratosCabecera;
    ui::guard([&] {
        MostrarEstado(c.active() && !c.isEmpty() && c.fieldByName(QStringLiteral("CANCELADO")).asInteger() == 1);
    });
}

void TFormMostrarDatos::MostrarEstado(bool Cancelado) {
    BotonCancelar->setText(Cancelado ? QStringLiteral("DesCancelar") : QStringLiteral("Cancelar"));
    // Beside "Cerrar" the caption alone reads as closing the dialog: the hint says what it does.
    // It acts only on a contract in modification: it looks it, and its hint says why.
    const bool puede = EnEdicionOInsercion(D().tContratosCabecera);
    BotonCancelar->setEnabled(puede);
    BotonCancelar->setToolTip(
        (Cancelado ? QStringLiteral("Deshacer la cancelación del contrato") : QStringLiteral("Cancelar el contrato")) +
        (puede ? QString() : QLatin1Char('\n') + TextoSoloEnModificacion()));
    PanelCancelado->setVisible(Cancelado);
    if (Cancelado) D().AbrirPeriodoCancelado();
}

std::pair<int, int> TFormMostrarDatos::PeriodoDeFecha(const QDate &Fecha) {
    TDatosComunes &d = D();
    const TDatosComunes::TPeriodoDeFecha p =
        d.PeriodoDeFecha(d.tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value(), Fecha);
    return {p.IdPeriodo, p.Anio};
}

void TFormMostrarDatos::MarcarPeriodo(int IdPeriodo, bool Cancelado, const QVariant &Fecha, const QString &Causa) {
    D().MarcarPeriodoCancelado(IdPeriodo, Cancelado, Fecha, Causa);
}

void TFormMostrarDatos::BotonCancelarClick() {
    db::DataSet &c = D().tContratosCabecera;
    if (!EnEdicionOInsercion(c)) return;
    db::Field &cancelado = c.fieldByName(QStringLiteral("CANCELADO"));
    cancelado.setValue(cancelado.asInteger() == 1 ? 0 : 1);
    if (cancelado.asInteger() == 1)
        Cancelar();
    else
        DesCancelar();
}

void TFormMostrarDatos::Cancelar() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    TFormCancelarContratosFechas fechas(nullptr);
    fechas.TituloVentana = QStringLiteral("Cancelar Contrato");
    fechas.ModoCancelacion = 1;
    const bool aceptado = EjecutarDialogoContratos(fechas) == QDialog::Accepted;
    const QDateTime fecha = fechas.FechaCancelacionElegida;
    const QString causa = fechas.CausaCancelacion;
    if (!aceptado) {
        c.fieldByName(QStringLiteral("CANCELADO")).setValue(0);
        return;
    }
    c.fieldByName(QStringLiteral("CANCELADO")).setValue(1);
    c.fieldByName(QStringLiteral("FECHACANCELACION")).setValue(fecha);

    TFormCancelarContrato recalcular(nullptr);
    if (EjecutarDialogoContratos(recalcular) == QDialog::Accepted) {
        try {
            d.ProrratearCancelacion(recalcular.Observaciones());
        } catch (const ui::SilentAbort &) {
            // The silent abort ends the action without a message: nothing to report.
        } catch (...) {
            MostrarDialogo(QStringLiteral("Error"),
                           QStringLiteral("Se produjo un error en el proceso de prorrateo. Error: ") +
                               qv::TextoError(std::current_exception()),
                           2, 1);
        }
    }
    const auto [periodo, anio] = PeriodoDeFecha(fecha.date());
    if (d.HayPeriodosPosteriores(c.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value(), anio))
        MostrarErrorAviso(QStringLiteral("Incongruencias en la cancelación"),
                          QStringLiteral("\nSe han detectado periodos posteriores al ") + QString::number(anio) +
                              QStringLiteral(".\nDebe revisarlos y eliminarlos manualmente si lo desea."));
    const db::Field &fechaCabecera = c.fieldByName(QStringLiteral("FECHACANCELACION"));
    if (periodo != 0 && !fechaCabecera.isNull() && c.fieldByName(QStringLiteral("CANCELADO")).asInteger() == 1)
        MarcarPeriodo(periodo, true, fechaCabecera.value(), causa);
    MostrarEstado(true);
}

void TFormMostrarDatos::DesCancelar() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    const db::Field &fecha = c.fieldByName(QStringLiteral("FECHACANCELACION"));
    if (!fecha.isNull()) {
        const int periodo = PeriodoDeFecha(fecha.asDate()).first;
        if (periodo != 0) MarcarPeriodo(periodo, false, QVariant(), QString());
    }
    c.fieldByName(QStringLiteral("FECHACANCELACION")).clear();
    c.post();
    // The contract stays in edit, as the record navigator shows it.
    if (EnEdicionOInsercion(d.RxContratosCabecera)) {
        c.edit();
        if (d.tContratosFicha.active() && !EnEdicionOInsercion(d.tContratosFicha)) d.tContratosFicha.edit();
    }
    MostrarEstado(false);
}
