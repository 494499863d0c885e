/*
 * Shows the contracts that have no period yet for the year in the bar and hands that year to the
 * renewal dialog. The constructor builds the bar, the grid and the selection page, then connects
 * the handlers and sets the year, which starts the first load. Seleccion reads the controls afresh
 * into a plain structure, and ConstruirSQL turns that into the query text and its parameters, so
 * the list follows what the controls hold at that moment. After the dialog closes the same
 * selection runs again.
 */
#include "modulo/facturacion/ConsultasRenovacion.h"

#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

TFormConsultasRenovacion::TFormConsultasRenovacion(QWidget *parent)
    : TFormConsultaBase(parent, QStringLiteral("TFormConsultasRenovacion"), QStringLiteral("Consultas No Renovados"),
                        QStringLiteral("Contratos NO Renovados"),
                        DatosComunes->ConsultaVentana(TVentanaConsulta::Renovacion),
                        QStringLiteral("consultadenorenovados.htm"), false) {
    // The handlers come last: connecting them ends by setting the year, and the load this starts
    // reads the selection controls. Run earlier, Seleccion would dereference groups that are still
    // null.
    CrearBotones();
    PrepararRejilla();
    CrearSeleccion();
    ConectarManejadores();
}

// "Renovar" and the year in the bar, the explanation under it.
void TFormConsultasRenovacion::CrearBotones() {
    SpeedButtonRenovar = new QToolButton(PanelSuperiorConsulta);
    SpeedButtonRenovar->setObjectName(QStringLiteral("SpeedButtonRenovar"));
    SpeedButtonRenovar->setText(QStringLiteral("Renovar"));
    SpeedButtonRenovar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButtonRenovar->setMinimumSize(70, 26);
    AgregarABarra(SpeedButtonRenovar);
    AgregarABarra(new QLabel(QStringLiteral("Año: "), PanelSuperiorConsulta));
    RxSpinAnioActual = new QSpinBox(PanelSuperiorConsulta);
    RxSpinAnioActual->setObjectName(QStringLiteral("RxSpinAnioActual"));
    // A new spin box holds 0, so this range moves it to 1900. That happens before the handler is
    // connected and so loads nothing. Later values outside the range are clamped by the spin box.
    RxSpinAnioActual->setRange(1900, 2999);
    RxSpinAnioActual->setAlignment(Qt::AlignCenter);
    RxSpinAnioActual->setMinimumWidth(80);
    AgregarABarra(RxSpinAnioActual);
    auto *explicacion = new QLabel(QStringLiteral("Contratos que existian el año anterior y que aun no han sido "
                                                  "renovados en el año indicado"),
                                   this);
    explicacion->setObjectName(QStringLiteral("LabelExplicacion"));
    // The cast holds only while the window's outer layout is a QVBoxLayout. Position 1 places the
    // label right after the first item of that layout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, explicacion);
}

void TFormConsultasRenovacion::PrepararRejilla() {
    // Kept in a variable because the check box flag has to be set before the column is copied into
    // the list below.
    ui::GridColumn cancelado = ColumnaConsulta("CANCELADO", 6, "Cancelado");
    cancelado.checkBox = true;
    Columnas({ColumnaConsulta("CODIGOTIPOCONTRATO", 6, "Cod Tipo"),
              ColumnaConsulta("NOMBRETIPOCONTRATO", 25, "Tipo"),
              ColumnaConsulta("CODIGO", 11, "Codigo"),
              ColumnaConsulta("NOMBRE", 35, "Nombre"),
              ColumnaConsulta("FECHAFIRMA", 15, "Fecha Firma"),
              ColumnaConsulta("FECHACANCELACION", 15, "Fecha Cancel"),
              cancelado,
              ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 30, "Cliente"),
              ColumnaConsulta("NIFCLIENTES", 10, "Nif"),
              ColumnaConsulta("RAZONSOCIALCLIENTE", 35, "Razon Social"),
              ColumnaConsulta("DIRECCIONCLIENTE", 1024, "Direccion"),
              ColumnaConsulta("LOCALIDADCLIENTE", 35, "Localidad"),
              ColumnaConsulta("CODIGOPOSTALCLIENTE", 10, "C.P"),
              ColumnaConsulta("PROVINCIACLIENTE", 25, "Provincia"),
              ColumnaConsulta("TELEFONOCLIENTE", 15, "Telefono"),
              ColumnaConsulta("OBSERVACIONES", 50, "Observaciones"),
              ColumnaConsulta("FECHAALTA", 10, "Fecha Alta"),
              ColumnaConsulta("FECHAMODIFICACION", 10, "Fecha Modificacion"),
              ColumnaConsulta("USUARIOALTA", 10, "Usuario Alta"),
              ColumnaConsulta("USUARIOMODIFICACION", 10, "Usuario Modificacion")});
    qvDBGridConsulta->setTitleLines(2);
    qvDBGridConsulta->setRowHeightPercent(115);
    qvDBGridConsulta->setAlternateColor(QColor(254, 244, 233));
}

void TFormConsultasRenovacion::CrearSeleccion() {
    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    // Both radio buttons and the groups below end up in members that Seleccion uses without a null
    // check, so a group removed here has to leave Seleccion too.
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    Tipos = GrupoTiposContrato(sel);
    Contratos = GrupoContratos(sel);
    Firma = GrupoFirma(sel);
    Cancelacion = GrupoCancelacion(sel);
    Cancelados = GrupoCancelados(sel);
    // By default only the contracts not cancelled.
    Cancelados->Todos->setChecked(false);
}

void TFormConsultasRenovacion::ConectarManejadores() {
    connect(SpeedButtonRenovar, &QToolButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonRenovarClick(); }); });
    // Every change of the year runs the selection; the window starts on the current year.
    connect(RxSpinAnioActual, &QSpinBox::valueChanged, this,
            [this] { ui::guard([this] { SpeedButtonSeleccionConsultaClick(); }); });
    // The box still stands at 1900, so this is a change of value: valueChanged fires and the first
    // load runs inside this call.
    RxSpinAnioActual->setValue(QDate::currentDate().year());
}

// A different year reloads the list through valueChanged; the year already shown emits no signal
// and leaves the list as it is.
void TFormConsultasRenovacion::EstablecerAnioActual(int Anio) { RxSpinAnioActual->setValue(Anio); }

// Copies the state of the controls without touching them. Dates and codes are copied even when
// their "all" box is checked; the flag beside them travels along so that the query can tell the
// two cases apart.
TSeleccionRenovacion TFormConsultasRenovacion::Seleccion() const {
    TSeleccionRenovacion s;
    s.Anio = RxSpinAnioActual->value();
    // The limits stay text as typed; nothing is converted or checked at this point.
    const auto rango = [](const TGrupoCodigos *g) {
        return TSeleccionVencimientos::TRango{g->Todos->isChecked(), g->Desde->text(), g->Hasta->text()};
    };
    s.Tipos = rango(Tipos);
    s.Contratos = rango(Contratos);
    s.TodasFirmas = Firma->Todas->isChecked();
    s.FirmaDesde = Firma->Desde->date();
    s.FirmaHasta = Firma->Hasta->date();
    s.TodasCancelaciones = Cancelacion->Todas->isChecked();
    s.CancelDesde = Cancelacion->Desde->date();
    s.CancelHasta = Cancelacion->Hasta->date();
    s.TodosCancelados = Cancelados->Todos->isChecked();
    s.SoloCancelados = Cancelados->Primero->isChecked();
    s.OrdenarPorNombre = RadioButtonOrdenarNombre->isChecked();
    return s;
}

void TFormConsultasRenovacion::ConstruirSQL(TConstructorSQL &B) {
    // Text and parameters come from one and the same result, so the names in the text match the
    // values appended below.
    const TConsultaVencimientos c = ConsultaRenovacion(Seleccion());
    B.Texto = c.Lineas;
    for (const auto &[nombre, valor] : c.Parametros) B.Parametros.append({nombre, valor});
}

void TFormConsultasRenovacion::SpeedButtonRenovarClick() {
    // The list is made again whatever the dialog did: the renewed contracts leave it.
    // Not once the connection is lost: the new list would only fail, with a message of its own.
    struct TSeleccionFinal {
        // The dialog runs its own event loop, during which this window may be destroyed; the
        // QPointer then turns null and no reload is tried.
        QPointer<TFormConsultasRenovacion> w;
        TParadaProceso parada = TParadaProceso::Ninguna;
        // Runs on the normal way out and on an exception alike. The guard around the load matters
        // here, because an exception that leaves a destructor ends the program.
        ~TSeleccionFinal() {
            if (w && parada != TParadaProceso::ConexionPerdida)
                ui::guard([this] { w->SpeedButtonSeleccionConsultaClick(); });
        }
    } final{this};
    // Declared after the final object, so it is destroyed first: the list is loaded again once the
    // dialog is gone.
    ui::Modal<TFormRenovacionContratos> dModal(this);
    TFormRenovacionContratos &d = *dModal;
    d.AnioRenovacion = RxSpinAnioActual->value();
    dModal.exec();
    // Copied while the dialog still exists, since the destructor above runs after it. If exec
    // throws, the value stays Ninguna and the list is loaded again.
    final.parada = d.Parada;
}

void RegistrarConsultasRenovacion() {
    RegistroVentanas::instancia().Registrar(clases::ConsultasRenovacion,
                                            [](QWidget *padre) { return new TFormConsultasRenovacion(padre); });
}
