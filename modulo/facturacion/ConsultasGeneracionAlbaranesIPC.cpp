/*
 * Lists the contracts with a CPI increase still owed, lets the user mark them and makes one
 * delivery note per marked period. The last step of the constructor sets the hidden year, and that
 * change runs the first load: ConstruirSQL writes the query, AbrirConsulta opens it and
 * CargarListaMarcas fills the shared list RxConsultasGeneracionAlbaranesIPC while the footer total
 * is added up. SpeedButtonRenovarClick asks for confirmation, GenerarAlbaranes hands the marked
 * period ids to TAlbaranesIPC, and the outcome is shown before the list is loaded again. While
 * notes are being made, generando_ turns away both a load and a second run.
 */
#include "modulo/facturacion/ConsultasGeneracionAlbaranesIPC.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so callers keep the pointer but must not delete it. The name is read
// as Latin-1, so it has to stay plain ASCII.
QToolButton *Boton(QWidget *padre, const char *nombre, const QString &texto, const QString &ayuda = {}) {
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolTip(ayuda);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(70, 26);
    return b;
}

}  // namespace

// The order of these calls matters. ConectarManejadores must be last because it starts the first
// load from inside the constructor, and that load already reads the filters made by CrearSeleccion
// and refreshes the footer set up by PrepararRejilla.
TFormConsultasGeneracionAlbaranesIPC::TFormConsultasGeneracionAlbaranesIPC(QWidget *parent)
    : TFormConsultaBase(parent, QStringLiteral("TFormConsultasGeneracionAlbaranesIPC"),
                        QStringLiteral("Albaranes con el I.P.C"), QStringLiteral("Albaranes con el I.P.C"),
                        DatosComunes->ConsultaVentana(TVentanaConsulta::GeneracionAlbaranesIPC),
                        QStringLiteral("consultadenorenovados.htm"), false) {
    CrearBotones();
    PrepararRejilla();
    CrearMarcas();
    CrearSeleccion();
    ConectarManejadores();
}

// "Generar Albaranes" in the bar, the explanation under it, and the hidden year.
void TFormConsultasGeneracionAlbaranesIPC::CrearBotones() {
    SpeedButtonListadoConsulta->setVisible(false);
    SpeedButtonRenovar = Boton(PanelSuperiorConsulta, "SpeedButtonRenovar", QStringLiteral("Generar Albaranes"));
    AgregarABarra(SpeedButtonRenovar);
    auto *explicacion =
        new QLabel(QStringLiteral("Generamos los Albaranes de Venta Independientes de cada Contrato con "
                                  "el IPC pendiente de Cobro"),
                   this);
    explicacion->setObjectName(QStringLiteral("LabelExplicacion"));
    // The cast holds only while the top layout of the base window is a QVBoxLayout. Position 1
    // puts the text straight after the first item.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, explicacion);
    // Only serves the first load; no year limits the list.
    RxSpinAnioActual = new QSpinBox(this);
    RxSpinAnioActual->setObjectName(QStringLiteral("RxSpinAnioActual"));
    // A spin box stops at 99 by default, so a year such as 2024 would be cut to 99 without this
    // range. It also leaves the starting value at 0, which differs from the current year, so that
    // the later setValue does emit valueChanged.
    RxSpinAnioActual->setRange(0, 9999);
    RxSpinAnioActual->setVisible(false);
}

void TFormConsultasGeneracionAlbaranesIPC::PrepararRejilla() {
    // Only the mark takes typing: what is billed comes from the database.
    const ui::GridColumn marca = PrepararListaMarcas(120, 5);
    // The query keeps only contracts with CANCELADO = 0, so a freshly loaded list has no ticked
    // box in this column.
    ui::GridColumn cancelado = ColumnaConsulta("CANCELADO", 6, "Cancelado");
    cancelado.checkBox = true;
    // The field names are the aliases given in ConstruirSQL, so renaming one there means renaming
    // it here. CODIGO and NOMBRE belong to the contract; the customer's name comes as
    // NOMBRECLIENTE.
    qvDBGridConsulta->setColumns({marca,
                                  ColumnaConsulta("NOMBRECLIENTE", 30, "Cliente"),
                                  ColumnaConsulta("CODIGO", 6, "Codigo"),
                                  ColumnaConsulta("NOMBRE", 35, "Nombre"),
                                  ColumnaConsulta("IPC_IMPORTEPENDIENTE", 10, "IPC Pte. Cobro"),
                                  ColumnaConsulta("CODIGOTIPOCONTRATO", 6, "Cod Tipo"),
                                  ColumnaConsulta("NOMBRETIPOCONTRATO", 25, "Tipo"),
                                  ColumnaConsulta("FECHAFIRMA", 15, "Fecha Firma"),
                                  ColumnaConsulta("FECHACANCELACION", 15, "Fecha Cancel"),
                                  cancelado,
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
    qvDBGridConsulta->setShowFooter(true);
    // The handler reads SumaPendienteCobro each time it is called, so a load only has to change
    // the sum and ask for a refresh. The figure covers the whole loaded list, not just the marked
    // rows.
    qvDBGridConsulta->onUpdateFooter = [this](ui::DBGrid &g) {
        g.setFooterText(QStringLiteral("IPC_IMPORTEPENDIENTE"),
                        sys::formatFloat(QStringLiteral("#,##0.00"), SumaPendienteCobro));
    };
    // The colour depends on the column alone, not on the amount: the query already leaves out zero
    // amounts, so what is shown here is pending. The test on f comes first because the next call
    // goes through it.
    qvDBGridConsulta->onCalcCellColors = [](ui::DBGrid &, db::Field *f, int, bool, ui::CellStyle &s) {
        if (f && f->fieldName() == QLatin1String("IPC_IMPORTEPENDIENTE")) {
            s.foreground = Qt::red;
            s.font.setBold(true);
        }
    };
}

void TFormConsultasGeneracionAlbaranesIPC::CrearMarcas() {
    auto *marcas = new QHBoxLayout;
    SpeedButton2 = Boton(this, "SpeedButton2", QStringLiteral("Marcar Todos"));
    SpeedButton3 = Boton(this, "SpeedButton3", QStringLiteral("Desmarcar Todos"));
    marcas->addWidget(SpeedButton2);
    marcas->addWidget(SpeedButton3);
    marcas->addStretch(1);
    // Right under the grid, above the selection panel.
    auto *raiz = static_cast<QVBoxLayout *>(layout());
    // With four items in the layout, count() - 1 is 3: the row takes place 3 and the item that was
    // last moves to 4. This needs the selection panel to be the last item when the call is made.
    raiz->insertLayout(raiz->count() - 1, marcas);
}

// ConstruirSQL uses the three filter groups and the name radio button without testing them for
// null, so all of them have to exist before any load.
void TFormConsultasGeneracionAlbaranesIPC::CrearSeleccion() {
    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    Tipos = GrupoTiposContrato(sel);
    Contratos = GrupoContratos(sel);
    Firma = GrupoFirma(sel);
}

// Each handler runs inside ui::guard because Qt does not support an exception that leaves a slot
// and passes through its event loop.
void TFormConsultasGeneracionAlbaranesIPC::ConectarManejadores() {
    connect(SpeedButtonRenovar, &QToolButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonRenovarClick(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton3Click(); }); });
    // FormCreate: the year's change makes the first load.
    connect(RxSpinAnioActual, &QSpinBox::valueChanged, this,
            [this] { ui::guard([this] { SpeedButtonSeleccionConsultaClick(); }); });
    // The signal is emitted during this call, so the list is loaded before the constructor
    // returns. Setting the year before the connect above would leave the window without its first
    // load.
    RxSpinAnioActual->setValue(QDate::currentDate().year());
}

// One row comes out per CONTRATOSFICHA record, so a contract with two periods owing appears twice
// and each is marked and billed on its own. The inner joins drop a contract whose customer, type,
// main article or VAT row is missing. The amount test is "<> 0", so a negative amount is listed
// too, while a NULL amount is not.
void TFormConsultasGeneracionAlbaranesIPC::ConstruirSQL(TConstructorSQL &B) {
    B.Lineas({"SELECT T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO,",
              "  CC.IDCONTRATOSCABECERA, CC.IDCONTRATOSTIPOS, CC.IDCLIENTE, CC.CODIGO, CC.NOMBRE, CC.FECHAFIRMA,",
              "  CC.FECHACANCELACION, CC.CANCELADO, CC.BORRADO, CC.OBSERVACIONES, CC.FECHAALTA, CC.FECHAMODIFICACION,",
              "  CC.USUARIOALTA, CC.USUARIOMODIFICACION,",
              "  CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE, CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE,",
              "  CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE,",
              "  CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, CL.PROVINCIA AS PROVINCIACLIENTE,",
              "  CL.TELEFONO1 AS TELEFONOCLIENTE, CL.NIF AS NIFCLIENTES, CL.REGIMENIVA,",
              "  T.IDARTICULOPRINCIPAL AS CODIGOTIPOIDARTICULO, T.IDALMACENFICHA AS CODIGOTIPOIDALMACEN,",
              "  A.IVA AS IVA_ID, I.PORCENTAJEIVA AS IVA_PORCENTAJEIVA, I.PORCENTAJERECARGO AS IVA_PORCENTAJERECARGO,",
              "  F.IDCONTRATOSFICHA, F.TOTALALBARAN, F.IPC_IMPORTEPENDIENTE, F.IPC_FECHAAPLICADO, F.IDALMACENFICHA,",
              "  F.IDSERIE, F.IDFORMAPAGO, F.IDCARTERA, F.IDAGENTESVENTA",
              "FROM CONTRATOSCABECERA CC",
              "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = CC.IDCLIENTE",
              "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = CC.IDCONTRATOSTIPOS",
              "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = CC.IDCONTRATOSCABECERA",
              "  INNER JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL",
              "  INNER JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA",
              "WHERE (T.EMPRESA = :EMPRESA) AND (CC.BORRADO = 0)",
              "  AND (F.IPC_IMPORTEPENDIENTE <> 0) AND (F.IPC_OPCIONCOBROPENDIENTE = 2)"});
    // The fixed text ends inside the WHERE clause, so the conditions from the selection panel have
    // to be added here, ahead of ORDER BY.
    CondicionCodigos(B, *Tipos, QStringLiteral("T.CODIGO"), QStringLiteral("PARTIPO"));
    CondicionCodigos(B, *Contratos, QStringLiteral("CC.CODIGO"), QStringLiteral("PARCONTRATO"));
    CondicionFechas(B, *Firma, QStringLiteral("CC.FECHAFIRMA"), QStringLiteral("PARFIRMA"));
    B.Linea(QStringLiteral("AND(CC.CANCELADO = 0)"));
    // Both orders begin with the type code, so name or code only sorts within a type: contract
    // "Zeta" of type 1 comes before "Alfa" of type 2.
    B.Linea(RadioButtonOrdenarNombre->isChecked() ? QStringLiteral("ORDER BY T.CODIGO,CC.NOMBRE")
                                                  : QStringLiteral("ORDER BY T.CODIGO,CC.CODIGO"));
}

void TFormConsultasGeneracionAlbaranesIPC::SpeedButtonSeleccionConsultaClick() {
    // Events are handled between notes during a run, so a load could be asked for while periods
    // are still being billed.
    if (generando_) return;
    TDatosComunes &d = *DatosComunes;
    TqvIBQuery &q = Consulta();
    TConstructorSQL b;
    ConstruirSQL(b);
    // One wait panel for the open and the load of the list.
    TqvEsperando espera(*PanelEspera);
    AbrirConsulta(b);
    // A failed open has said so: the list stays as it was.
    if (!q.active()) return;
    // Cleared only once the query is open, so after a failed open the total still matches the old
    // rows. Without the reset a second load would add to the first: 42.50 would become 85.00.
    SumaPendienteCobro = 0;
    // The function reads the query at its current row as the list is filled, so rows of 12.50 and
    // 30.00 leave 42.50 in the sum without a second pass.
    CargarListaMarcas(d.RxConsultasGeneracionAlbaranesIPC, q, [this, &q] {
        SumaPendienteCobro += q.fieldByName(QStringLiteral("IPC_IMPORTEPENDIENTE")).asFloat();
    });
    qvDBGridConsulta->updateFooter();
}

// Writes the mark on every row of the list, or does nothing when the list is not open.
// PeriodosMarcados takes only the value 1 as marked.
void TFormConsultasGeneracionAlbaranesIPC::Marcar(int Valor) {
    db::DataSet &rx = DatosComunes->RxConsultasGeneracionAlbaranesIPC;
    if (!rx.active()) return;
    EnCadaFila(rx, [Valor](db::DataSet &r) { r.fieldByName(QStringLiteral("SELECCIONAR")).setValue(Valor); });
}

void TFormConsultasGeneracionAlbaranesIPC::SpeedButton2Click() { Marcar(1); }
void TFormConsultasGeneracionAlbaranesIPC::SpeedButton3Click() { Marcar(0); }

// Disabled widgets take no mouse or keyboard input, which keeps the user from closing the window
// or changing marks during a run. A new control that acts on the list or the window belongs in
// this set. Enabling is unconditional: it does not bring back an earlier disabled state.
void TFormConsultasGeneracionAlbaranesIPC::Habilitar(bool Activo) {
    for (QWidget *w : std::initializer_list<QWidget *>{SpeedButtonSeleccionConsulta, SpeedButtonRenovar, SpeedButton1,
                                                       SpeedButtonCerrar, qvBotonAyuda, SpeedButton2, SpeedButton3,
                                                       qvDBGridConsulta, PageControlModoConsultaInferior})
        w->setEnabled(Activo);
}

// Returns the ids in list order, or an empty vector when the list is closed. Grid updates are held
// back during the walk, and the cursor ends on the first row rather than where the user had it.
std::vector<int> TFormConsultasGeneracionAlbaranesIPC::PeriodosMarcados() {
    db::DataSet &rx = DatosComunes->RxConsultasGeneracionAlbaranesIPC;
    std::vector<int> periodos;
    if (!rx.active()) return periodos;
    db::ControlsDisabled sin(rx);
    // A mark just ticked may still be in an unposted edit, so it is posted before the rows are
    // read.
    if (rx.isEditing()) rx.post();
    for (rx.first(); !rx.eof(); rx.next())
        if (rx.fieldByName(QStringLiteral("SELECCIONAR")).asInteger() == 1)
            periodos.push_back(rx.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).asInteger());
    rx.first();
    return periodos;
}

// Returns an empty result when a run is already going or the list is closed. The ids are copied
// out first, so the run no longer depends on the list or its cursor.
TResultadoAlbaranesIPC TFormConsultasGeneracionAlbaranesIPC::GenerarAlbaranes() {
    TDatosComunes &d = *DatosComunes;
    db::DataSet &rx = d.RxConsultasGeneracionAlbaranesIPC;
    if (generando_ || !rx.active()) return {};
    const std::vector<int> periodos = PeriodosMarcados();
    // A second start during the run would bill the same amounts again.
    generando_ = true;
    Habilitar(false);
    // The destructor undoes the lock on every way out, also when Generar throws; otherwise the
    // window would stay disabled and refuse further loads. Being declared before the wait panel
    // object, it is destroyed after it. As generando_ is already false on return, the caller's
    // reload is not turned away.
    struct TFin {
        TFormConsultasGeneracionAlbaranesIPC &w;
        ~TFin() {
            w.generando_ = false;
            w.Habilitar(true);
        }
    } fin{*this};
    // The busy bar with how far the run is; each note is made in the background meanwhile.
    const int total = static_cast<int>(periodos.size());
    int hechos = 0;
    // The count is set before the panel is shown, so with three periods it opens at 0 of 3 and
    // each callback moves it on by one.
    PanelEspera->PonerCuenta(0, total);
    TqvEsperando espera(*PanelEspera, QStringLiteral("Generando Albaranes IPC ..."));
    TAlbaranesIPC albaranes(d.Motor());
    albaranes.ConectarAparte = [] { return DatosSesion->ConectarAparte(); };
    // Capturing by reference holds because Generar is called below, while these locals still
    // exist. Handling events here keeps the bar moving, but it also lets clicks through, which is
    // why the controls are disabled and generando_ is set.
    albaranes.DespuesDeCadaAlbaran = [&] {
        PanelEspera->PonerCuenta(++hechos, total);
        TqvPanelEspera::Bombear();
    };
    return albaranes.Generar(periodos);
}

// The marks are read twice: here to skip the question when there are none, and again in
// GenerarAlbaranes after the user accepts. The closing reload takes the billed periods out of the
// list, since their owed amount has been cleared.
void TFormConsultasGeneracionAlbaranesIPC::SpeedButtonRenovarClick() {
    if (generando_) return;
    // Nothing to bill: no question and no run that would only say it has ended.
    if (DatosComunes->RxConsultasGeneracionAlbaranesIPC.active() && PeriodosMarcados().empty()) {
        MostrarDialogo(QStringLiteral("Generar los Albaranes de Venta IPC"),
                       QStringLiteral("No hay ningún contrato marcado: no se ha generado ningún albarán.\n\r\n\r"
                                      "Marque los contratos cuyo IPC pendiente desea facturar."),
                       4, 4);
        return;
    }
    if (!ConfirmarProcesoBotones(QStringLiteral("Generar los Albaranes de Venta IPC"),
                                 QStringLiteral("\n\r\n\r¿Seguro que desea Generar los Albaranes de Venta IPC?"),
                                 QStringLiteral("Aceptar"), QStringLiteral("Cancelar"), 2))
        return;
    const TResultadoAlbaranesIPC r = GenerarAlbaranes();
    const QString salto = QStringLiteral("\n\r");
    // The message grows by parts, each added only when it applies. With five marked, three billed,
    // one billed by another user and one failed, a run that ends normally shows the closing text,
    // the count of one and the failure with its reason; the three billed are counted only when the
    // run was stopped.
    QString texto = salto + (r.Parada == TParadaProceso::Ninguna
                                 ? QStringLiteral("Proceso Generación Albaranes Finalizado")
                                 : TextoProcesoDetenido(r.Parada, QStringLiteral("generación de albaranes del IPC")));
    if (!r.EnVuelo.isEmpty()) texto += salto + salto + r.EnVuelo;
    if (r.Parada != TParadaProceso::Ninguna)
        texto += salto + salto + QStringLiteral("Este proceso ha generado %1 albarán(es).").arg(r.Facturados);
    // Those another user billed first are no failure: counted, not listed.
    if (!r.DeOtroUsuario.isEmpty())
        texto += QStringLiteral(
                     "\n\r\n\rEl IPC pendiente de %1 periodo(s) ya lo había facturado otro usuario; no se "
                     "ha facturado otra vez.")
                     .arg(r.DeOtroUsuario.size());
    // The reasons are joined on after arg has filled in the count, so a "%1" inside an error text
    // is left as it is.
    if (!r.Fallos.isEmpty())
        texto += QStringLiteral("\n\r\n\rNo se han generado %1 albarán(es); sus importes siguen pendientes:\n\r")
                     .arg(r.Fallos.size()) +
                 r.Fallos.join(QStringLiteral("\n\r"));
    if (r.NoIntentados > 0)
        texto += salto + salto + QStringLiteral("No se han intentado %1 periodo(s) marcado(s).").arg(r.NoIntentados);
    // Single failures do not change the kind of dialog; only a run that was stopped passes 3
    // instead of 4.
    MostrarDialogo(QStringLiteral("Proceso Generación Albaranes Finalizado"), texto,
                   r.Parada == TParadaProceso::Ninguna ? 4 : 3, 4);
    // Without the connection a new load would only fail again, with a message of its own.
    if (r.Parada != TParadaProceso::ConexionPerdida) SpeedButtonSeleccionConsultaClick();
}

// Registers how to build the window, not a window: the function creates one under the given parent
// each time it is called. It captures nothing, so it can be kept after this call ends.
void RegistrarConsultasGeneracionAlbaranesIPC() {
    RegistroVentanas::instancia().Registrar(clases::ConsultasGeneracionAlbaranesIPC, [](QWidget *padre) {
        return new TFormConsultasGeneracionAlbaranesIPC(padre);
    });
}
