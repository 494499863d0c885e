/*
 * Builds and runs a tab of the contract window where the due dates of the period shown are listed,
 * generated, checked against the period's total, deleted and billed. The constructor lays out the
 * controls, binds them to the shared data module and then connects the handlers, in that order.
 * The handlers work on that module's tContratosFicha (the period), tVencimientos (its due dates)
 * and tContratosCabecera (the contract). The grid's footer, a deletion and the correction button
 * all lead to the same totals check, which a flag keeps from re-entering itself.
 */
#include "modulo/contratos/ContratosVencimientos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/FacturarVencimiento.h"
#include "modulo/contratos/VerAlbaranVenta.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvServicios.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The product is rounded and not truncated because a binary double can fall just short of the
// whole cent: 0.29 * 100.0 gives 28.999999999999996, which a cast would turn into 28 and llround
// turns into 29.
long long CentimosDe(double Importe) { return std::llround(Redondear(2, Importe) * 100.0); }

namespace {

// Dereferences the global pointer without testing it. The steps that run while the tab is being
// built test DatosComunes first, since the tab can be made before the data module exists.
TDatosComunes &D() { return *DatosComunes; }

}  // namespace

TPestanaVencimientos::TPestanaVencimientos(TFormMantenimientoContratos &Ventana, QWidget *Padre)
    : QWidget(Padre), v_(Ventana) {
    // The order below matters: the bindings and the connections use the controls through their
    // pointers, so the layout has to be complete before them. The last call gives the billing
    // buttons their first text, colour and enabled state, without waiting for a change in the
    // data.
    setObjectName(QStringLiteral("TabSheetVencimientos"));
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    ConstruirRejilla(raiz);
    ConstruirLado(raiz);
    EnlazarDatos();
    ConectarEventos();
    qvDBEditVenciChangeChange();
}

// ---------------------------------------------------------------- layout

// The due dates, with the sum of their amounts in the footer.
void TPestanaVencimientos::ConstruirRejilla(QHBoxLayout *raiz) {
    qvDBGridVencimientosFicha = new TqvDBGrid(this);
    qvDBGridVencimientosFicha->setObjectName(QStringLiteral("qvDBGridVencimientosFicha"));
    qvDBGridVencimientosFicha->setTitleLines(1);
    qvDBGridVencimientosFicha->setShowFooter(true);
    qvDBGridVencimientosFicha->allowInsert = true;
    qvDBGridVencimientosFicha->confirmDelete = true;
    // The fields of an entry are separated by tabs: field name, width in characters, title and a
    // flag. The leading and trailing spaces in some titles are part of the text shown.
    ColumnasRejilla(
        qvDBGridVencimientosFicha,
        {QStringLiteral("IMPORTE\t15\tImporte\tF"), QStringLiteral("FECHAVENCIMIENTO\t10\tFecha\tF"),
         QStringLiteral("MesVencimiento\t9\tMes\tT"), QStringLiteral("FACTURADO\t6\t Albaranado \tT"),
         QStringLiteral("ALBARAN\t7\tAlbarán\tT"), QStringLiteral("IMPORTEALBARAN\t10\tTotal Alb\tT"),
         QStringLiteral("ESTADOALBARAN\t25\tEstado Albaran\tT"), QStringLiteral("FACTURA\t7\tFactura\tT"),
         QStringLiteral("CONFIRMADO\t10\t Confirmado \tF"), QStringLiteral("DEVUELTO\t10\tDevuelto\tF"),
         QStringLiteral("OBSERVACIONES\t75\tObservaciones\tF"), QStringLiteral("FECHAALTA\t18\tFecha Alta\tT"),
         QStringLiteral("FECHAMODIFICACION\t18\tFecha Modificacion\tT"),
         QStringLiteral("USUARIOALTA\t11\tUsuario Alta\tT"),
         QStringLiteral("USUARIOMODIFICACION\t15\tUsuario Modificacion\tT")});
    // These three fields hold 1 or 0, and the handlers test FACTURADO as a number in the same way.
    qvDBGridVencimientosFicha->setControlType({QStringLiteral("FACTURADO;CheckBox;1;0"),
                                               QStringLiteral("CONFIRMADO;CheckBox;1;0"),
                                               QStringLiteral("DEVUELTO;CheckBox;1;0")});
    // The month takes what room is left when an amount would otherwise show cut at the grid's edge.
    qvDBGridVencimientosFicha->setFillColumn(QStringLiteral("MesVencimiento"), 9);
    raiz->addWidget(qvDBGridVencimientosFicha, 1);
}

// The side panel: the period's total and periodicity, then the actions.
void TPestanaVencimientos::ConstruirLado(QHBoxLayout *raiz) {
    auto *lado = new QWidget(this);
    lado->setObjectName(QStringLiteral("PanelVencimientosLado"));
    auto *g = new QGridLayout(lado);
    g->setContentsMargins(2, 0, 0, 0);
    ConstruirDatosPeriodo(lado, g);
    ConstruirBotones(lado, g);
    // The controls end at row 7. The empty row 8 takes the spare height, so that they stay
    // together at the top instead of spreading down the panel.
    g->setRowStretch(8, 1);
    raiz->addWidget(lado);
}

// Rows 0 to 3: total, periodicity, number of due dates and the price per receipt.
void TPestanaVencimientos::ConstruirDatosPeriodo(QWidget *lado, QGridLayout *g) {
    qvDBEditTotalVencimientos = new TqvDBEdit(lado);
    qvDBEditTotalVencimientos->setObjectName(QStringLiteral("qvDBEditTotalVencimientos"));
    qvDBEditTotalVencimientos->setReadOnly(true);
    qvDBEditTotalVencimientos->SetAlignment(Qt::AlignRight);
    qvDBEditTotalVencimientos->SetEtiqueta1(Etiqueta(g, QStringLiteral("Total:"), 0, 0, qvDBEditTotalVencimientos));
    g->addWidget(qvDBEditTotalVencimientos, 0, 1);
    qvDBComboBoxPeriodicidadVenci = new TqvDBComboBox(lado);
    qvDBComboBoxPeriodicidadVenci->setObjectName(QStringLiteral("qvDBComboBoxPeriodicidadVenci"));
    // The number is what TIPOVENCIMIENTOS stores. Up to 12 it is the number of receipts in a year
    // (12 monthly, 4 quarterly, 1 yearly). Intervals that are not a whole number of times a year
    // have codes from 102 up, which are plain identifiers and must not be used as a divisor. All
    // codes are above zero, because the generator takes zero or less as no periodicity.
    qvDBComboBoxPeriodicidadVenci->setCodedItems({{QStringLiteral("Mensual"), 12},
                                                  {QStringLiteral("Bimensual"), 6},
                                                  {QStringLiteral("Trimestral"), 4},
                                                  {QStringLiteral("Cuatrimestral"), 3},
                                                  {QStringLiteral("Semestral"), 2},
                                                  {QStringLiteral("Ocho meses"), 105},
                                                  {QStringLiteral("Anual"), 1},
                                                  {QStringLiteral("Año y medio"), 104},
                                                  {QStringLiteral("Bienal"), 102},
                                                  {QStringLiteral("Trienal"), 103},
                                                  {QStringLiteral("Cuatrienal"), 106},
                                                  {QStringLiteral("Quinquenal"), 107}});
    qvDBComboBoxPeriodicidadVenci->setToolTip(QStringLiteral("Intervalo entre vencimientos"));
    qvDBComboBoxPeriodicidadVenci->SetEtiqueta1(
        Etiqueta(g, QStringLiteral("Periodicidad Recibo:"), 1, 0, qvDBComboBoxPeriodicidadVenci));
    g->addWidget(qvDBComboBoxPeriodicidadVenci, 1, 1);
    // A plain edit bound to no field: the count is worked out by ComprobarTotalesVencimientos and
    // emptied by LimpiarTotales.
    EditNumeroVencimientos = new QLineEdit(lado);
    EditNumeroVencimientos->setObjectName(QStringLiteral("EditNumeroVencimientos"));
    EditNumeroVencimientos->setReadOnly(true);
    EditNumeroVencimientos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Etiqueta(g, QStringLiteral("Nº Vencimientos:"), 2, 0, EditNumeroVencimientos);
    g->addWidget(EditNumeroVencimientos, 2, 1);
    auto *filaPrecio = new QHBoxLayout;
    qvDBCheckBoxPrecioReciboVenci = new ui::DBCheckBox(QStringLiteral(" Precio por Recibo"), lado);
    qvDBCheckBoxPrecioReciboVenci->setObjectName(QStringLiteral("qvDBCheckBoxPrecioReciboVenci"));
    qvDBCheckBoxPrecioReciboVenci->setToolTip(QStringLiteral("Se le asigna a cada vencimiento el Total Recibo"));
    filaPrecio->addWidget(qvDBCheckBoxPrecioReciboVenci);
    BotonAyudaTotalAlbaran = BotonAyudaPequeno(lado, QStringLiteral("BotonAyudaTotalAlbaran"));
    filaPrecio->addWidget(BotonAyudaTotalAlbaran);
    filaPrecio->addStretch();
    g->addLayout(filaPrecio, 3, 0, 1, 2);
}

// Rows 4 to 7: the actions on the due dates.
void TPestanaVencimientos::ConstruirBotones(QWidget *lado, QGridLayout *g) {
    BotonCrearVencimientos = new QPushButton(QStringLiteral("Crear Vencimientos Automaticamente"), lado);
    BotonCrearVencimientos->setObjectName(QStringLiteral("BotonCrearVencimientos"));
    BotonCrearVencimientos->setToolTip(QStringLiteral("Calcula los vencimientos de forma automatica."));
    g->addWidget(BotonCrearVencimientos, 4, 0, 1, 2);
    btnRecalcularDiferencia = new QPushButton(QStringLiteral("Recalcular Diferencia"), lado);
    btnRecalcularDiferencia->setObjectName(QStringLiteral("btnRecalcularDiferencia"));
    // Starts hidden. ComprobarTotalesVencimientos shows it when it finds a difference that can be
    // corrected.
    btnRecalcularDiferencia->hide();
    g->addWidget(btnRecalcularDiferencia, 5, 0, 1, 2);
    BotonFacturarVenci = new QPushButton(QStringLiteral("Facturar Vencimiento"), lado);
    BotonFacturarVenci->setObjectName(QStringLiteral("BotonFacturarVenci"));
    BotonFacturarVenci->setToolTip(QStringLiteral("Cambiar el estado del vencimiento"));
    g->addWidget(BotonFacturarVenci, 6, 0, 1, 2);
    BotonVerAlbaran = new QPushButton(QStringLiteral("Ver Albarán"), lado);
    BotonVerAlbaran->setObjectName(QStringLiteral("BotonVerAlbaran"));
    BotonVerAlbaran->setToolTip(QStringLiteral("Muestra el albarán de Kelvo SQL generado por el vencimiento"));
    g->addWidget(BotonVerAlbaran, 7, 0, 1, 2);
}

// ---------------------------------------------------------------- bindings

void TPestanaVencimientos::EnlazarDatos() {
    // Without the data module the controls stay unbound, and the tab can still be built.
    if (!DatosComunes) return;
    TDatosComunes &d = D();
    qvDBGridVencimientosFicha->setDataSource(&d.dsVencimientos);
    // Generating and billing act only on a period in modification: they look it.
    const auto enModificacion = [&d] { return d.tContratosFicha.state() == db::State::Edit; };
    // A period being inserted does not count as in modification. BotonVencimientosClick and
    // BotonFacturarVenciClick test the same state again, so they stay correct when called without
    // going through the buttons.
    ActivoEnEdicion(BotonCrearVencimientos, &d.dsContratosFicha, enModificacion, TextoSoloEnModificacion());
    ActivoEnEdicion(BotonFacturarVenci, &d.dsContratosFicha, enModificacion, TextoSoloEnModificacion());
    qvDBEditTotalVencimientos->setDataSource(&d.dsContratosFicha);
    qvDBEditTotalVencimientos->setDataField(QStringLiteral("TOTALALBARAN"));
    qvDBComboBoxPeriodicidadVenci->setDataSource(&d.dsContratosFicha);
    qvDBComboBoxPeriodicidadVenci->setDataField(QStringLiteral("TIPOVENCIMIENTOS"));
    qvDBCheckBoxPrecioReciboVenci->setDataSource(&d.dsContratosFicha);
    qvDBCheckBoxPrecioReciboVenci->setDataField(QStringLiteral("TOTALPORVENCIMIENTOSN"));
}

// ---------------------------------------------------------------- handlers' connections

// The due date shown and its billed mark, the grid's footer and keys, and the buttons.
void TPestanaVencimientos::ConectarEventos() {
    if (DatosComunes) {
        TDatosComunes &d = D();
        // Two fields are watched because either can change alone: moving to another due date
        // changes the identifier, possibly between two with the same mark, while billing the
        // current one changes FACTURADO and keeps the identifier.
        vigiaId_.Vigilar(&d.dsVencimientos, QStringLiteral("IDCONTRATOSVENCIMIENTOS"),
                         [this] { qvDBEditVenciChangeChange(); });
        vigiaFacturado_.Vigilar(&d.dsVencimientos, QStringLiteral("FACTURADO"),
                                [this] { qvDBEditVenciChangeChange(); });
    }
    // The check writes the footer text itself, so an update that arrives while it runs is ignored.
    // Updates are also ignored until the window has finished its own initialisation.
    qvDBGridVencimientosFicha->onUpdateFooter = [this](ui::DBGrid &) {
        if (!comprobando_ && v_.Inicializada()) ui::guard([&] { ComprobarTotalesVencimientos(false, false); });
    };
    qvDBGridVencimientosFicha->onKeyDown = [this](ui::DBGrid &, int &tecla, Qt::KeyboardModifiers m) {
        // F8 with Ctrl is left alone, and so is F8 while the contract is only being looked at.
        // Setting the key to 0 marks it as handled, and this is done before the confirmation
        // dialog opens.
        if (tecla == Qt::Key_F8 && !(m & Qt::ControlModifier) && EnEdicionOInsercion(D().tContratosCabecera)) {
            tecla = 0;
            ui::guard([&] { EliminarVencimiento(); });
        }
    };
    qvDBGridVencimientosFicha->installEventFilter(this);
    connect(BotonCrearVencimientos, &QPushButton::clicked, this,
            [this] { ui::guard([&] { BotonVencimientosClick(); }); });
    connect(btnRecalcularDiferencia, &QPushButton::clicked, this,
            [this] { ui::guard([&] { btnRecalcularDiferenciaClick(); }); });
    connect(BotonAyudaTotalAlbaran, &QToolButton::clicked, this,
            [this] { ui::guard([&] { BotonAyudaTotalAlbaranClick(); }); });
    connect(BotonFacturarVenci, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonFacturarVenciClick(); }); });
    connect(BotonVerAlbaran, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonVerAlbaranClick(); }); });
}

// The data sets belong to the shared module and not to this tab. The watchers are released and the
// grid is detached first, so that a later change in the data cannot call into buttons or a grid
// that are being destroyed.
TPestanaVencimientos::~TPestanaVencimientos() {
    vigiaId_.Soltar();
    vigiaFacturado_.Soltar();
    qvDBGridVencimientosFicha->setDataSource(nullptr);
}

bool TPestanaVencimientos::eventFilter(QObject *o, QEvent *e) {
    // Tells the window which control has the focus. The event is not consumed, so the grid still
    // receives it.
    if (o == qvDBGridVencimientosFicha && e->type() == QEvent::FocusIn) ui::guard([&] { v_.CambioControl(o); });
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- generation

void TPestanaVencimientos::BotonVencimientosClick() {
    // Replaces the period's due dates with a newly calculated plan. The tests run from the
    // cheapest to the one that needs the whole calculation, and the stored due dates are touched
    // after all of them have passed.
    TDatosComunes &d = D();
    db::DataSet &p = d.tContratosFicha;
    if (p.state() != db::State::Edit) return;
    auto campo = [&](const char *n) -> db::Field & { return p.fieldByName(QLatin1String(n)); };
    const double total = campo("TOTALALBARAN").asFloat();
    // The test is made in whole cents, so an amount that rounds to nothing is refused as well:
    // 0.004 gives 0 cents. Written this way it also refuses negative totals.
    if (!(CentimosDe(total) > 0)) {
        MostrarDialogo(QStringLiteral("Valor Cero"), QStringLiteral("El total Albarán no puede ser cero"), 4, 1);
        return;
    }
    db::DataSet &v = d.tVencimientos;
    if (!v.active()) v.open();
    // One billed due date is enough to stop, and the loop ends at the first. Replacing it would
    // lose the mark and its link to a delivery note.
    bool facturado = false;
    for (int i = 0; i < v.recordCount() && !facturado; ++i)
        v.readRow(i, [&] { facturado = v.fieldByName(QStringLiteral("FACTURADO")).asInteger() == 1; });
    if (facturado) {
        MostrarDialogo(
            QStringLiteral("Borrar"),
            QStringLiteral("Existen vencimientos que ya estan facturados primero debe de desfacturarlos para "
                           "realizar el recalculo automatico."),
            3, 2);
        return;
    }
    // Nothing is deleted until the new due dates are known: a period without
    // a periodicity, or one that no due date fits, keeps the ones it has.
    const int tipo = campo("TIPOVENCIMIENTOS").asInteger();
    if (tipo <= 0) {
        MostrarDialogo(QStringLiteral("Periodicidad"),
                       QStringLiteral("El periodo no tiene una periodicidad de recibos válida. Elija la periodicidad "
                                      "antes de crear los vencimientos."),
                       4, 1);
        return;
    }
    // The period's own total, flag and dates go in, and the new due dates come back in memory.
    // Nothing has been written at this point, so returning with an empty plan leaves the stored
    // ones as they were.
    const std::vector<TVencimientoRenovacion> plan =
        CalcularVencimientosRenovacion(tipo, campo("TOTALPORVENCIMIENTOSN").asInteger(), total,
                                       campo("FECHAINICIO").asDate(), campo("FECHAFIN").asDate(), DecimalesPrecio);
    if (plan.empty()) {
        MostrarDialogo(QStringLiteral("Sin vencimientos"),
                       QStringLiteral("Ningún vencimiento cae entre la fecha de inicio y la de fin del periodo."), 4,
                       1);
        return;
    }
    try {
        // The error message below tells the user that the due dates have not changed. That holds
        // only if this call replaces them all or none, so it has to stay a single operation.
        d.SustituirVencimientosPeriodo(plan);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("Error al crear los vencimientos"),
                          QStringLiteral("No se han cambiado los vencimientos del periodo. Error: ") +
                              qv::TextoError(std::current_exception()));
    }
    // Reopened after a success and after a failure alike, so that the grid shows what is stored
    // and not what was read before the attempt.
    v.close();
    v.open();
}

// ---------------------------------------------------------------- totals

void TPestanaVencimientos::ComprobarTotalesVencimientos(bool Preguntar, bool Corregir) {
    // Recalculates the sum and count of the period's due dates, shows them and compares the sum
    // with the total. Preguntar asks the user whether to go and see the difference; Corregir adds
    // it to a due date. With both false, as the footer calls it, it just refreshes the figures and
    // the correction button.
    TDatosComunes &d = D();
    db::DataSet &p = d.tContratosFicha;
    // Becomes 0 when there is no period to read. A period whose identifier is not above zero is
    // treated in the same way: the figures are emptied and nothing is compared.
    const int periodo = p.active() && !p.isEmpty() ? p.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).asInteger() : 0;
    if (periodo <= 0) {
        LimpiarTotales();
        return;
    }
    if (comprobando_) return;
    comprobando_ = true;
    // Clears the flag on every way out, including the early returns below and an exception. If it
    // stayed set, the totals would never be checked again while the tab lives.
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{comprobando_};
    // Hidden before the comparison, so that the returns below leave it hidden and only a real
    // difference brings it back.
    btnRecalcularDiferencia->hide();
    // The figures come from the module by period identifier and not from the rows of the grid.
    const auto [suma, numero] = d.TotalesVencimientosPeriodo(periodo);
    const QString sumaTexto = FormatearPrecio(suma);
    qvDBGridVencimientosFicha->setFooterText(QStringLiteral("IMPORTE"), sumaTexto);
    if (v_.TabSheetDatos) v_.TabSheetDatos->MostrarSumaVencimientos(sumaTexto);
    EditNumeroVencimientos->setText(QString::number(numero));

    // A period priced per receipt bills the whole total on every due date: its
    // due dates never add up to the total, and there is no difference to offer.
    if (p.fieldByName(QStringLiteral("TOTALPORVENCIMIENTOSN")).asInteger() == 1) return;
    db::DataSet &c = d.tContratosCabecera;
    // A cancelled contract's due dates were prorated on purpose.
    const bool cancelado = c.active() && !c.isEmpty() && c.fieldByName(QStringLiteral("CANCELADO")).asInteger() == 1;
    // Positive when the due dates fall short of the total. With a total of 100.00 and due dates
    // adding up to 99.99 it is 10000 - 9999 = 1, which becomes 0.01 below. Subtracting the doubles
    // directly could leave a tiny remainder that never equals zero.
    const long long diferencia = CentimosDe(p.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat()) - CentimosDe(suma);
    if (diferencia == 0 || cancelado) return;
    const double dif = double(diferencia) / 100.0;
    // Shown before the question, so it remains available when the user answers no.
    btnRecalcularDiferencia->show();
    if (Preguntar) {
        const QString texto = QStringLiteral("En el Contrato: ") + c.fieldByName(QStringLiteral("CODIGO")).asString() +
                              QStringLiteral(" / ") + c.fieldByName(QStringLiteral("NOMBRE")).asString() +
                              QStringLiteral("\n\nSe ha detectado que la suma de los vencimientos (") + sumaTexto +
                              QStringLiteral(")\nno coincide con el total del albarán (") +
                              p.fieldByName(QStringLiteral("TOTALALBARAN")).displayText() +
                              QStringLiteral(")\n\n¿Desea ver/corregir esta diferencia de ") +
                              sys::formatFloat(QStringLiteral("#,##0.00"), dif) + QStringLiteral("€?");
        if (MostrarDialogoBotones(QStringLiteral("No coinciden los totales del contrato con los vencimientos"), texto,
                                  2, 2, QStringLiteral("Si"), QStringLiteral("No"))) {
            // Answering yes takes the user to the data tab and changes no amount. Correcting is
            // the work of Corregir alone.
            v_.SeleccionarPestanaDatos(this);
            v_.RefrescarPestanaDatos();
        }
    }
    if (Corregir) {
        // Returns false when the period has no unbilled due date to take the difference, and then
        // the user is told that nothing was corrected.
        if (!d.SumarImporteUltimoVencimiento(periodo, dif))
            MostrarDialogo(
                QStringLiteral("Aviso"),
                QStringLiteral("No se ha corregido la diferencia: el periodo no tiene ningún vencimiento sin "
                               "facturar."),
                4, 1);
        // The flag is still set during this reread, so the footer handler ignores it. The figures
        // on screen remain the earlier ones until the next check, which is why
        // btnRecalcularDiferenciaClick makes a second one.
        RefrescarVencimientos();
    }
}

// Empties the three places that show the totals: the footer, the data tab (when it exists) and the
// count. Figures of the period shown before would otherwise stay on screen.
void TPestanaVencimientos::LimpiarTotales() {
    btnRecalcularDiferencia->hide();
    qvDBGridVencimientosFicha->setFooterText(QStringLiteral("IMPORTE"), QString());
    if (v_.TabSheetDatos) v_.TabSheetDatos->MostrarSumaVencimientos(QString());
    EditNumeroVencimientos->clear();
}

void TPestanaVencimientos::btnRecalcularDiferenciaClick() {
    // The first pass corrects, the second measures again. With a total of 100.00 and a sum of
    // 99.99, the first adds 0.01 to a due date and the second finds no difference and leaves the
    // button hidden. If nothing could be corrected, the second pass shows the button again.
    ComprobarTotalesVencimientos(false, true);
    // The button stays only while a difference is left.
    ComprobarTotalesVencimientos(false, false);
}

void TPestanaVencimientos::EliminarVencimiento() {
    TDatosComunes &d = D();
    db::DataSet &v = d.tVencimientos;
    // The same condition as in the grid's F8 handler, repeated because this method is public and
    // can be called from elsewhere.
    if (!EnEdicionOInsercion(d.tContratosCabecera) || !v.active() || v.isEmpty()) return;
    // The date and the amount of the due date go into the question, so the user can see which row
    // is about to disappear.
    if (!MostrarDialogo(QStringLiteral("Borrar Linea"),
                        PreguntaNombrada(QStringLiteral("¿Desea Borrar el Vencimiento%1?"),
                                         DescribirRegistro(v, {"FECHAVENCIMIENTO", "IMPORTE"})),
                        2, 2))
        return;
    if (!EnEdicionOInsercion(v)) v.edit();
    v.remove();
    // A deletion usually leaves the sum short, so this check asks: with four due dates of 25.00
    // for a total of 100.00, removing one leaves 75.00 and a difference of 25.00 to offer.
    ComprobarTotalesVencimientos(true, false);
}

void TPestanaVencimientos::BotonAyudaTotalAlbaranClick() {
    MostrarDialogo(
        QStringLiteral("Nota"),
        QStringLiteral("Si esta marcado \"Precio por Recibo\" a cada vencimiento se le asignará el total del "
                       "recibo. En caso contrario el total se dividirá entre el numero de vencimientos, "
                       "sumandole al importe del último vencimiento el resto de la división."),
        4, 1);
}

// ---------------------------------------------------------------- billing one due date

void TPestanaVencimientos::qvDBEditVenciChangeChange() {
    // Brings the billing button and the delivery note button into line with the current due date.
    // It also runs from the constructor, so it has to work without the data module.
    db::DataSet *v = DatosComunes ? &D().tVencimientos : nullptr;
    // A due date still being inserted counts as none: the billing button keeps its plain text and
    // the delivery note button is disabled. The tests go from left to right, so the fields are not
    // read through a null pointer.
    const bool hay = v && v->active() && !v->isEmpty() && v->state() != db::State::Insert;
    const bool facturado = hay && v->fieldByName(QStringLiteral("FACTURADO")).asInteger() != 0;
    BotonFacturarVenci->setText(facturado ? QStringLiteral("Desfacturar Vencimiento")
                                          : QStringLiteral("Facturar Vencimiento"));
    BotonFacturarVenci->setStyleSheet(facturado ? QStringLiteral("color: rgb(255, 0, 0);")
                                                : QStringLiteral("color: rgb(0, 128, 128);"));
    // This depends on the link and not on the billed mark, because a due date can be marked as
    // billed without having a delivery note.
    BotonVerAlbaran->setEnabled(hay && !v->fieldByName(QStringLiteral("IDALBARAN")).isNull());
}

void TPestanaVencimientos::RefrescarVencimientos() {
    db::DataSet &v = D().tVencimientos;
    // Reopening puts the list back at its start, so the identifier is kept to return to the same
    // due date. It is null when the list is closed or empty, and then nothing is looked for. If
    // the row no longer exists, the search finds nothing.
    const QVariant id =
        v.active() && !v.isEmpty() ? v.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).value() : QVariant();
    v.close();
    v.open();
    if (!id.isNull()) v.locate(QStringLiteral("IDCONTRATOSVENCIMIENTOS"), id);
}

void TPestanaVencimientos::BotonFacturarVenciClick() {
    TDatosComunes &d = D();
    db::DataSet &v = d.tVencimientos;
    // Rereads the list when the method ends, by whichever return, including a cancelled dialog. A
    // destructor must not let an exception out, hence the guard inside it.
    struct Refrescar {
        TPestanaVencimientos *p;
        ~Refrescar() {
            ui::guard([&] { p->RefrescarVencimientos(); });
        }
    } refrescar{this};
    if (d.tContratosFicha.state() != db::State::Edit || !v.active() || v.isEmpty()) return;
    // Changes still being typed in the row are stored first, so that the billing works on the
    // values the user sees.
    if (EnEdicionOInsercion(v)) v.post();
    // Both values are taken before any dialog opens. The link goes along with the identifier when
    // marking, so that the module can tell whether the due date is still as it was read here.
    const QVariant id = v.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).value();
    const QVariant albaran = v.fieldByName(QStringLiteral("IDALBARAN")).value();
    auto marcar = [&](int valor) {
        // The list is read again on the way out: it shows what that user left.
        if (!d.MarcarVencimientoFacturado(id, valor != 0, albaran))
            MostrarDialogo(QStringLiteral("Aviso"),
                           QStringLiteral("Otro usuario ha facturado, desfacturado o borrado el vencimiento desde que "
                                          "se leyó: no se ha cambiado."),
                           4, 1);
    };
    if (v.fieldByName(QStringLiteral("FACTURADO")).asInteger() != 0) {
        // Unmarking a due date that has a delivery note does not remove the note, so in that case
        // the question warns about it.
        const QString texto =
            albaran.isNull()
                ? QStringLiteral("¿Desea marcar el vencimiento como no facturado?")
                : QStringLiteral(
                      "El vencimiento ya tiene un Albarán asociado y no se debería de desfacturar sin borrar "
                      "primero dicho Albarán ¿Desea marcar de todas formas el vencimiento como no facturado?");
        if (MostrarDialogo(QStringLiteral("Desfacturar"), texto, 2, 2)) marcar(0);
        return;
    }
    TFormFacturarVencimiento dialogo(nullptr);
    dialogo.EstablecerFecha(d.Hoy());
    // A due date still linked to its delivery note must not get a second one:
    // it can only be marked billed again.
    if (!albaran.isNull() && d.AlbaranExiste(albaran.toInt())) dialogo.SoloMarcar();
    if (EjecutarDialogoContratos(dialogo) != QDialog::Accepted) return;
    // The user chose the mark without a new delivery note. The due date keeps the link it had,
    // since marcar passes on the value read above.
    if (dialogo.SoloMarcarFacturado()) {
        marcar(1);
        return;
    }
    // Receives just the date choice and no identifier, unlike the marking above. Nothing between
    // the first checks and this call should move the list to another due date.
    d.FacturarVencimientoContrato(dialogo.CambiarFecha(), dialogo.Fecha());
}

void TPestanaVencimientos::BotonVerAlbaranClick() {
    TDatosComunes &d = D();
    db::DataSet &v = d.tVencimientos;
    // The button is disabled when there is no link, but this public method tests it again and
    // explains the reason to the user.
    const QVariant albaran =
        v.active() && !v.isEmpty() ? v.fieldByName(QStringLiteral("IDALBARAN")).value() : QVariant();
    if (albaran.isNull()) {
        MostrarDialogo(
            QStringLiteral("No hay Albaran"),
            QStringLiteral("El vencimiento no tiene un Albarán asignado, el Albarán a sido borrado ó no se ha "
                           "generado."),
            4, 1);
        return;
    }
    // Declared before the note is opened, so the note is closed even if opening it or showing the
    // dialog throws. The dialog is declared later and so destroyed earlier: its controls go before
    // the data behind them is closed.
    struct Cerrar {
        TDatosComunes &d;
        ~Cerrar() {
            ui::guard([&] { d.CerrarAlbaranVenta(); });
        }
    } cerrar{d};
    d.AbrirAlbaranVenta(albaran);
    TFormVerAlbaran dialogo(nullptr);
    EjecutarDialogoContratos(dialogo);
}

// Compares addresses and does not use the object, so a null pointer simply gives false.
bool TPestanaVencimientos::BorraLineaConF8(const QObject *Control) const {
    return Control == qvDBGridVencimientosFicha;
}
