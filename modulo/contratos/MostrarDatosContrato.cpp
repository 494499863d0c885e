/*
 * Builds a dialog whose controls are bound to the current contract header in the shared data
 * module, and switches that contract between cancelled and not cancelled. Showing the dialog sets
 * the button and the cancellation panel from the CANCELADO field and reads the periods' marks. A
 * click flips CANCELADO and, by its new value, runs Cancelar or DesCancelar, which hand the marks
 * to the data module, so the marks must be read before either runs. Both end by dropping the marks
 * once the data module has been called, so the next click starts from a new reading.
 */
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
    // Without the data module the source is null and the controls are laid out with no data behind
    // them. Showing the dialog does need the module, since showEvent goes through D() without this
    // test.
    db::DataSource *c = DatosComunes ? &D().dsContratosCabecera : nullptr;
    auto *raiz = new QVBoxLayout(this);
    // The order of these calls is the order from top to bottom in the window. ConectarManejadores
    // comes last because it uses the button pointers that CrearBotones fills.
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
    // Columns 1 and 3 share the spare width equally, while columns 0 and 2 keep the width their
    // contents need.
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
    // The date can't be typed here: it is chosen in the dialog that Cancelar opens, and goes to
    // the data module together with the cause and the proration.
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
    // The same stretch factor as the cancellation panel, so both share the spare height. While
    // that panel is hidden, this part takes all of it.
    raiz->addLayout(contrato, 1);
}

// The cancellation: its mark, the period it was cancelled in and why.
void TFormMostrarDatos::CrearCancelacion(QVBoxLayout *raiz, db::DataSource *c) {
    // Kept in a member because MostrarEstado shows it for a cancelled contract and hides it for
    // the others.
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
    // The year and the cause come from the cancelled period's own query, not from the contract
    // header in c, so the source is taken from the module here and needs its own null test.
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
    // The empty fourth column takes the spare width, which keeps the mark, the label and the year
    // together on the left. The cause below spans all four columns.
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
    // Qt does not support exceptions that leave a slot, so the click's work runs inside ui::guard.
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonCancelarClick(); }); });
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TFormMostrarDatos::~TFormMostrarDatos() = default;

void TFormMostrarDatos::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps the marks as they were when the program showed the dialog,
    // instead of silently taking in later changes by others.
    if (e->spontaneous()) return;
    db::DataSet &c = D().tContratosCabecera;
    ui::guard([&] {
        // The field is read only when there is a current record; a closed or empty table is shown
        // as not cancelled.
        MostrarEstado(c.active() && !c.isEmpty() && c.fieldByName(QStringLiteral("CANCELADO")).asInteger() == 1);
        if (c.active() && !c.isEmpty()) LeerMarcas();
    });
}

void TFormMostrarDatos::LeerMarcas() {
    // The flag is set after the reading, so if the first reading throws it stays false and the
    // next click tries again.
    marcas_ = D().LeerMarcasPeriodos();
    marcasLeidas_ = true;
}

void TFormMostrarDatos::MostrarEstado(bool Cancelado, bool Releer) {
    BotonCancelar->setText(Cancelado ? QStringLiteral("DesCancelar") : QStringLiteral("Cancelar"));
    // Beside "Cerrar" the caption alone reads as closing the dialog: the hint says what it does.
    // It acts only on a contract in modification: it looks it, and its hint says why.
    const bool puede = EnEdicionOInsercion(D().tContratosCabecera);
    // Depends on the table's state at this moment: callers that put the contract back in edit must
    // do so before calling MostrarEstado.
    BotonCancelar->setEnabled(puede);
    BotonCancelar->setToolTip(
        (Cancelado ? QStringLiteral("Deshacer la cancelación del contrato") : QStringLiteral("Cancelar el contrato")) +
        (puede ? QString() : QLatin1Char('\n') + TextoSoloEnModificacion()));
    PanelCancelado->setVisible(Cancelado);
    if (Cancelado && Releer) D().AbrirPeriodoCancelado();
}

void TFormMostrarDatos::BotonCancelarClick() {
    db::DataSet &c = D().tContratosCabecera;
    // Repeats the test that disables the button, because this method is public and can be called
    // without a click.
    if (!EnEdicionOInsercion(c)) return;
    // Another user may cancel the contract while the dialogs are open: what they stored is not written over.
    if (!marcasLeidas_) LeerMarcas();
    db::Field &cancelado = c.fieldByName(QStringLiteral("CANCELADO"));
    // The field is flipped first and then decides the path: 0 becomes 1 and runs Cancelar, 1
    // becomes 0 and runs DesCancelar. Cancelar relies on this when it sets the field back to 0.
    cancelado.setValue(cancelado.asInteger() == 1 ? 0 : 1);
    if (cancelado.asInteger() == 1)
        Cancelar();
    else
        DesCancelar();
}

namespace {

// A cancellation or its withdrawal that stored nothing: why, once.
void AvisarSinGuardar(const QString &Que, std::exception_ptr Error) {
    // Rethrowing is the way to learn the type held by an exception_ptr. The pointer must not be
    // null, so callers pass current_exception() from inside a catch block.
    try {
        std::rethrow_exception(Error);
    } catch (const ui::SilentAbort &) {
        // Told already.
        return;
    } catch (...) {
    }
    MostrarDialogo(QStringLiteral("Error"),
                   Que + QStringLiteral(": no se ha guardado nada de ello.\n") + qv::TextoError(Error), 2, 1);
}

}  // namespace

void TFormMostrarDatos::Cancelar() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    TFormCancelarContratosFechas fechas(nullptr);
    fechas.TituloVentana = QStringLiteral("Cancelar Contrato");
    fechas.ModoCancelacion = 1;
    const bool aceptado = EjecutarDialogoContratos(fechas) == QDialog::Accepted;
    if (!aceptado) {
        // Undoes the flip made by BotonCancelarClick. Nothing was sent to the data module, so the
        // marks stay valid and the panel needs no change.
        c.fieldByName(QStringLiteral("CANCELADO")).setValue(0);
        return;
    }
    TDatosComunes::TCancelacion cancelacion;
    cancelacion.Fecha = fechas.FechaCancelacionElegida;
    cancelacion.Causa = fechas.CausaCancelacion;
    TFormCancelarContrato recalcular(nullptr);
    // Rejecting this second dialog does not stop the cancellation: it goes on without proration,
    // and the remarks are taken in either case.
    cancelacion.Prorratear = EjecutarDialogoContratos(recalcular) == QDialog::Accepted;
    cancelacion.Observaciones = recalcular.Observaciones();
    TDatosComunes::TPeriodoCancelacion periodo;
    try {
        periodo = d.CancelarContratoEnFecha(cancelacion, marcas_);
    } catch (...) {
        AvisarSinGuardar(QStringLiteral("No se ha cancelado el contrato"), std::current_exception());
        MostrarEstado(false);
        // Told what another user did, the user goes on from what is stored now.
        marcasLeidas_ = false;
        return;
    }
    marcasLeidas_ = false;
    // The cancellation has already gone through at this point; this is only a warning. With Anio
    // 2023 it speaks of periods later than 2023 and leaves them as they are.
    if (periodo.Posteriores)
        MostrarErrorAviso(QStringLiteral("Incongruencias en la cancelación"),
                          QStringLiteral("\nSe han detectado periodos posteriores al ") +
                              QString::number(periodo.Anio) +
                              QStringLiteral(".\nDebe revisarlos y eliminarlos manualmente si lo desea."));
    MostrarEstado(true);
}

void TFormMostrarDatos::DesCancelar() {
    TDatosComunes &d = D();
    db::DataSet &c = d.tContratosCabecera;
    try {
        d.DescancelarContrato(marcas_);
    } catch (...) {
        AvisarSinGuardar(QStringLiteral("No se ha deshecho la cancelación del contrato"), std::current_exception());
        // The panel keeps the mark it shows: it is still stored.
        MostrarEstado(true, false);
        marcasLeidas_ = false;
        return;
    }
    marcasLeidas_ = false;
    // The contract stays in edit, as the record navigator shows it.
    if (EnEdicionOInsercion(d.RxContratosCabecera)) {
        // Done before the last MostrarEstado, which would otherwise find the table out of edit and
        // disable the button. The contract's other table follows only if it is open and not being
        // edited already.
        c.edit();
        if (d.tContratosFicha.active() && !EnEdicionOInsercion(d.tContratosFicha)) d.tContratosFicha.edit();
    }
    MostrarEstado(false);
}
