/*
 * Finds the delivery addresses of contracts in force on a day or over a range of days, and lists,
 * labels or exports them. The constructor builds the controls first, then connects them, replaces
 * two button handlers and sets the row colours. ConstruirSQL, the colouring and the labels read
 * the same date controls, so the choice between one day and a range governs all three. Labels are
 * generated into DatosComunes before printing, and the Excel export hides fields for one
 * configured NIF and shows them again afterwards.
 */
#include "modulo/consultas/ConsultasDistribucion.h"

#include "modulo/conexion/ClaveAdministrador.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/consultas/ConsultasDistribucionOrden.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

QString NifExcelRestringido() {
    // The file is opened on each call, so a changed value takes effect at the next export. The
    // result is trimmed to match the trimmed NIF in ExcelClick, where an empty text means no
    // restriction.
    const sys::IniFile ini(sys::installFile(QString::fromLatin1(kFicheroClaveAdministrador)));
    return ini.readString(QStringLiteral("Exportacion"), QStringLiteral("NifExcelRestringido")).trimmed();
}

const QStringList &CamposExcelRestringido() {
    // Built once and returned by reference. ExcelClick compares whole names without regard to
    // case, so CODIGOPOSTAL here does not let CODIGOPOSTALNORMAL through.
    static const QStringList c{QStringLiteral("CODIGOCONTRATO"),  QStringLiteral("PERSONACONTACTO"),
                               QStringLiteral("NOMBREDIRECCION"), QStringLiteral("DIRECCIONNORMAL"),
                               QStringLiteral("CODIGOPOSTAL"),    QStringLiteral("LOCALIDADNORMAL"),
                               QStringLiteral("PROVINCIANORMAL")};
    return c;
}

namespace {

// A mark for "no lower limit": ConstruirSQL adds no condition when the picker holds exactly this
// value, time included.
const QDateTime kSinCancelDesde(QDate(1899, 12, 30), QTime(0, 0));
// The matching mark for "no upper limit". The "Hasta" picker starts with it, so that end stays
// open until the user changes it.
const QDateTime kSinCancelHasta(QDate(2099, 12, 30), QTime(0, 0));

// The format shows only the date, but the value may carry a time of day. Code that needs whole
// days has to take date() itself, as ColorearFilas does.
TqvDBDateTimePicker *Selector(QWidget *Padre, const char *Nombre, const QDateTime &Valor) {
    auto *d = new TqvDBDateTimePicker(Padre);
    d->setObjectName(QLatin1String(Nombre));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setValue(Valor);
    return d;
}

QLineEdit *Edicion(QWidget *Padre, const char *Nombre) {
    auto *e = new QLineEdit(Padre);
    e->setObjectName(QLatin1String(Nombre));
    return e;
}

// Radio buttons with the same parent exclude each other in Qt, so Padre decides which options form
// a set.
QRadioButton *Opcion(QWidget *Padre, const char *Nombre, const QString &Texto) {
    auto *r = new QRadioButton(Texto, Padre);
    r->setObjectName(QLatin1String(Nombre));
    return r;
}

// Ends with the joins and without a WHERE, which ConstruirSQL must add next. The form of
// distribution is an outer join so that addresses without one are kept; the test for an empty code
// depends on that. CLIENTES is an inner join, so an address without its client gives no row.
const char *const kSelect[] = {
    "SELECT CONTRATOSENVIOS.APLICARVACACIONESSN, CONTRATOSENVIOS.FECHAALTA, CONTRATOSENVIOS.FECHAFINVACACIONES,",
    "CONTRATOSENVIOS.FECHAINICIOVACACIONES, CONTRATOSENVIOS.FECHAMODIFICACION, CONTRATOSENVIOS.IDCLIENTE,",
    "CONTRATOSENVIOS.IDFORMADISTRIBUCION, CONTRATOSENVIOS.IDCONTRATOSFICHA, CONTRATOSENVIOS.IDENVIOS,",
    "CONTRATOSENVIOS.LOGOTIPOENVIO, CONTRATOSENVIOS.OBSERVACIONES, CONTRATOSENVIOS.USUARIOALTA,",
    "CONTRATOSENVIOS.USUARIOMODIFICACION,",
    "CONTRATOSENVIOS.CODIGOPOSTALNORMAL, CONTRATOSENVIOS.CODIGOPOSTALVACACIONES, CONTRATOSENVIOS.DIRECCIONNORMAL,",
    "CONTRATOSENVIOS.DIRECCIONVACACIONES, CONTRATOSENVIOS.LOCALIDADNORMAL, CONTRATOSENVIOS.LOCALIDADVACACIONES,",
    "CONTRATOSENVIOS.PAISNORMAL, CONTRATOSENVIOS.PAISVACACIONES, CONTRATOSENVIOS.PROVINCIANORMAL,",
    "CONTRATOSENVIOS.PROVINCIAVACACIONES, CONTRATOSENVIOS.TELEFONONORMAL, CONTRATOSENVIOS.TELEFONOVACACIONES,",
    "CONTRATOSENVIOS.EMAILNORMAL, CONTRATOSENVIOS.EMAILVACACIONES,",
    "CONTRATOSENVIOS.NOMBREDIRECCION, CONTRATOSENVIOS.PERSONACONTACTO, CONTRATOSENVIOS.NIFDIRECCION,",
    "CONTRATOSENVIOS.ORDEN, CONTRATOSENVIOS.OBSERVACIONESVACACIONES,",
    "CLIENTES.NOMBRE AS NOMBRECLIENTE, CLIENTES.CODIGO AS CODIGOCLIENTE,",
    "CONTRATOSFORMADISTRIBUCION.NOMBRE AS NOMBREFORMADISTRIBUCION,",
    "CONTRATOSFORMADISTRIBUCION.CODIGO AS CODIGOFORMADISTRIBUCION,",
    "CONTRATOSFICHA.ANIO, CONTRATOSFICHA.FECHAINICIO, CONTRATOSFICHA.FECHAFIN,",
    "CONTRATOSCABECERA.CODIGO AS CODIGOCONTRATO, CONTRATOSCABECERA.IDCONTRATOSCABECERA,",
    "CONTRATOSCABECERA.IDCONTRATOSTIPOS, CONTRATOSCABECERA.NOMBRE AS NOMBRECONTRATO,",
    "CONTRATOSCABECERA.FECHAFIRMA, CONTRATOSCABECERA.FECHACANCELACION",
    "FROM CONTRATOSENVIOS",
    "INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSENVIOS.IDCLIENTE)",
    "LEFT OUTER JOIN CONTRATOSFORMADISTRIBUCION ON (CONTRATOSFORMADISTRIBUCION.IDCONTRATOSFORMADISTRIBUCION = "
    "CONTRATOSENVIOS.IDFORMADISTRIBUCION)",
    "LEFT OUTER JOIN CONTRATOSFICHA ON (CONTRATOSFICHA.IDCONTRATOSFICHA = CONTRATOSENVIOS.IDCONTRATOSFICHA)",
    "LEFT OUTER JOIN CONTRATOSCABECERA ON (CONTRATOSCABECERA.IDCONTRATOSCABECERA = CONTRATOSFICHA.IDCONTRATOSCABECERA)",
    "LEFT OUTER JOIN CONTRATOSTIPOS ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
};

}  // namespace

TFormConsultasDistribucion::TFormConsultasDistribucion(QWidget *parent)
    : TFormConsultaBase(parent, QStringLiteral("TFormConsultasDistribucion"),
                        QStringLiteral("Consultas Direcciones Envio"), QStringLiteral("Consulta Direcciones de Envio"),
                        DatosComunes->ConsultaVentana(TVentanaConsulta::Distribucion),
                        QStringLiteral("consultadelasdireccionesdeenvio.htm"), false) {
    // The order matters: the next steps use the pointers created here, and ConectarCasillasTodos
    // also applies the initial state to them.
    ConstruirDisposicion();
    ConectarCasillasTodos();
    ConectarListadoExcel();
    ColorearFilas();
}

void TFormConsultasDistribucion::ConstruirDisposicion() {
    // Each name must be a field or alias of kSelect. Columns such as CODIGOCONTRATO and
    // NOMBREFORMADISTRIBUCION depend on the aliases there.
    Columnas({ColumnaConsulta("ANIO", 6, "Periodo"),
              ColumnaConsulta("CODIGOFORMADISTRIBUCION", 8, "Cod Distri"),
              ColumnaConsulta("ORDEN", 6, "Orden"),
              ColumnaConsulta("NOMBREDIRECCION", 30, "Nombre Direccion"),
              ColumnaConsulta("NIFDIRECCION", 12, "Nif Direcc"),
              ColumnaConsulta("PERSONACONTACTO", 25, "Persona Contacto"),
              ColumnaConsulta("DIRECCIONNORMAL", 30, "Direccion"),
              ColumnaConsulta("LOCALIDADNORMAL", 18, "Localidad"),
              ColumnaConsulta("PROVINCIANORMAL", 14, "Provincia"),
              ColumnaConsulta("PAISNORMAL", 10, "Pais"),
              ColumnaConsulta("TELEFONONORMAL", 12, "Teléfono"),
              ColumnaConsulta("CODIGOPOSTALNORMAL", 7, "C.P"),
              ColumnaConsulta("EMAILNORMAL", 25, "Email"),
              ColumnaConsulta("CODIGOCLIENTE", 8, "Cod. Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 30, "Cliente"),
              ColumnaConsulta("APLICARVACACIONESSN", 10, "Vacaciones"),
              ColumnaConsulta("FECHAINICIOVACACIONES", 10, "Inicio Vacaciones"),
              ColumnaConsulta("FECHAFINVACACIONES", 10, "Fin Vacaciones"),
              ColumnaConsulta("DIRECCIONVACACIONES", 30, "Direccion Vacaciones"),
              ColumnaConsulta("LOCALIDADVACACIONES", 18, "Localidad Vacaciones"),
              ColumnaConsulta("CODIGOPOSTALVACACIONES", 10, "C.P Vacaciones"),
              ColumnaConsulta("PROVINCIAVACACIONES", 14, "Provincia Vacaciones"),
              ColumnaConsulta("PAISVACACIONES", 10, "Pais Vacaciones"),
              ColumnaConsulta("TELEFONOVACACIONES", 12, "Telefono Vacaciones"),
              ColumnaConsulta("OBSERVACIONESVACACIONES", 30, "Observaciones Vacaciones"),
              ColumnaConsulta("OBSERVACIONES", 30, "Observaciones"),
              ColumnaConsulta("FECHAALTA", 10, "Fecha Alta"),
              ColumnaConsulta("USUARIOALTA", 10, "Usuario Alta"),
              ColumnaConsulta("FECHAMODIFICACION", 12, "Fecha Modificación"),
              ColumnaConsulta("USUARIOMODIFICACION", 12, "Usuario Modificación"),
              ColumnaConsulta("FECHAFIRMA", 10, "Fecha Firma"),
              ColumnaConsulta("FECHACANCELACION", 10, "Fecha Cancelación"),
              ColumnaConsulta("FECHAINICIO", 10, "Inicio Periodo"),
              ColumnaConsulta("FECHAFIN", 10, "Fin Periodo"),
              ColumnaConsulta("CODIGOCONTRATO", 10, "Cod Contrato"),
              ColumnaConsulta("NOMBRECONTRATO", 30, "Nombre Contrato"),
              ColumnaConsulta("EMAILVACACIONES", 25, "Email Vacaciones"),
              ColumnaConsulta("NOMBREFORMADISTRIBUCION", 25, "Nombre Forma Env")});
    qvDBGridConsulta->setTitleLines(2);

    // FormCreate: tomorrow, a month after it for "Hasta"; the pickers keep the time of day.
    const QDateTime manana = QDateTime::currentDateTime().addDays(1);

    QWidget *p =
        AgregarPestana(QStringLiteral("TabSheetSeleccionarDirecciones"), QStringLiteral("Seleccionar Direcciones"));
    CrearGrupoFechas(p, manana);
    CrearGrupoFormas(p);
    CrearGrupoCodPostal(p);
    CrearGrupoTipoListado(p);
    CrearGrupoCancelacion(p, manana);
    // Comes last because it disables tabs by index and counts on the address tab having been added
    // first.
    CrearPestanasFijas();
}

// Opened on 10 March, the window proposes 11 March for the single day and 11 March to 11 April for
// the range.
void TFormConsultasDistribucion::CrearGrupoFechas(QWidget *p, const QDateTime &manana) {
    QGroupBox *g = NuevoGrupo(p, QStringLiteral(" Contratos Con Fecha De ( Inicio - Fin )"));
    // Its title whole, with the room the skin leaves before and after it.
    g->setMinimumWidth(g->fontMetrics().horizontalAdvance(g->title()) + 24);
    auto *l = new QGridLayout(g);
    suiRadioButtonConsultaDia = Opcion(g, "suiRadioButtonConsultaDia", QStringLiteral(" Dia"));
    // One of the two buttons has to be checked from the start, as FechaDesde and FechaHasta only
    // ask whether this one is and otherwise take the range.
    suiRadioButtonConsultaDia->setChecked(true);
    suiRadioButtonConsultaDesde = Opcion(g, "suiRadioButtonConsultaDesde", QStringLiteral("Otros"));
    DateTimePickerDiaImpresion = Selector(g, "DateTimePickerDiaImpresion", manana);
    DateTimePickerConsultaDesde = Selector(g, "DateTimePickerConsultaDesde", manana);
    DateTimePickerConsultaHasta = Selector(g, "DateTimePickerConsultaHasta", manana.addMonths(1));
    l->addWidget(suiRadioButtonConsultaDia, 0, 0);
    l->addWidget(DateTimePickerDiaImpresion, 0, 1, 1, 2);
    l->addWidget(suiRadioButtonConsultaDesde, 1, 0);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 1, 1);
    l->addWidget(DateTimePickerConsultaDesde, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 2, 1);
    l->addWidget(DateTimePickerConsultaHasta, 2, 2);
}

void TFormConsultasDistribucion::CrearGrupoFormas(QWidget *p) {
    QGroupBox *g = NuevoGrupo(p, QStringLiteral(" Formas de Distribución"));
    auto *l = new QGridLayout(g);
    CheckBoxDistribucionTodos = new QCheckBox(QStringLiteral("Todos"), g);
    CheckBoxDistribucionTodos->setObjectName(QStringLiteral("CheckBoxDistribucionTodos"));
    CheckBoxDistribucionTodos->setChecked(true);
    suiRadioButtonDistriDesdeHasta = Opcion(g, "suiRadioButtonDistriDesdeHasta", QStringLiteral("Desde - Hasta"));
    suiRadioButtonDistriTres = Opcion(g, "suiRadioButtonDistriTres", QStringLiteral("Códigos"));
    qvDBEditLookupDistriDesde = NuevaBusquedaDistribucion(g, QStringLiteral("qvDBEditLookupDistriDesde"),
                                                          TBusquedaDistribucion::FormasDistribucion);
    qvDBEditLookupDistriHasta = NuevaBusquedaDistribucion(g, QStringLiteral("qvDBEditLookupDistriHasta"),
                                                          TBusquedaDistribucion::FormasDistribucion);
    EditDistri1 = Edicion(g, "EditDistri1");
    EditDistri2 = Edicion(g, "EditDistri2");
    EditDistri3 = Edicion(g, "EditDistri3");
    l->addWidget(CheckBoxDistribucionTodos, 0, 0, 1, 3);
    l->addWidget(suiRadioButtonDistriDesdeHasta, 1, 0, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 2, 0);
    l->addWidget(qvDBEditLookupDistriDesde, 2, 1, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 3, 0);
    l->addWidget(qvDBEditLookupDistriHasta, 3, 1, 1, 2);
    l->addWidget(suiRadioButtonDistriTres, 4, 0, 1, 3);
    const char *titulos[] = {"Cód. 1º", "Cód. 2º", "Cód. 3º"};
    // Runs parallel to titulos, and the position also counts later: ConstruirSQL names the
    // parameters Par1 to Par3 in this same order.
    QLineEdit *tres[] = {EditDistri1, EditDistri2, EditDistri3};
    for (int i = 0; i < 3; ++i) {
        // Rows 0 to 4 are taken above, so the three codes go in rows 5 to 7.
        l->addWidget(new QLabel(QString::fromUtf8(titulos[i]), g), 5 + i, 0);
        l->addWidget(tres[i], 5 + i, 1, 1, 2);
    }
}

void TFormConsultasDistribucion::CrearGrupoCodPostal(QWidget *p) {
    QGroupBox *g = NuevoGrupo(p, QStringLiteral("C.Postal"));
    auto *l = new QGridLayout(g);
    CheckBoxCodPostalTodos = new QCheckBox(QStringLiteral("Todos"), g);
    CheckBoxCodPostalTodos->setObjectName(QStringLiteral("CheckBoxCodPostalTodos"));
    CheckBoxCodPostalTodos->setChecked(true);
    EditCodPostalDesde = Edicion(g, "EditCodPostalDesde");
    EditCodPostalHasta = Edicion(g, "EditCodPostalHasta");
    l->addWidget(CheckBoxCodPostalTodos, 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 1, 0);
    l->addWidget(EditCodPostalDesde, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 2, 0);
    l->addWidget(EditCodPostalHasta, 2, 1);
}

void TFormConsultasDistribucion::CrearGrupoTipoListado(QWidget *p) {
    QGroupBox *g = NuevoGrupo(p, QStringLiteral("Tipo Listado"));
    auto *l = new QGridLayout(g);
    RadioButtonListadoNormal = Opcion(g, "RadioButtonListadoNormal", QStringLiteral(" Listado Normal"));
    RadioButtonEtiquetas = Opcion(g, "RadioButtonEtiquetas", QStringLiteral(" Etiquetas"));
    // Labels are the default, so TipoListado gives 6120 until the user picks the normal listing.
    RadioButtonEtiquetas->setChecked(true);
    RxSpinEditEtiquetasCopias = new QSpinBox(g);
    RxSpinEditEtiquetasCopias->setObjectName(QStringLiteral("RxSpinEditEtiquetasCopias"));
    // The value reaches GenerarEtiquetasDistribucion as it stands, and 0 is accepted here.
    RxSpinEditEtiquetasCopias->setRange(0, 999);
    RxSpinEditEtiquetasCopias->setValue(1);
    l->addWidget(RadioButtonListadoNormal, 0, 0, 1, 2);
    l->addWidget(RadioButtonEtiquetas, 1, 0);
    l->addWidget(RxSpinEditEtiquetasCopias, 1, 1);
}

void TFormConsultasDistribucion::CrearGrupoCancelacion(QWidget *p, const QDateTime &manana) {
    QGroupBox *g = NuevoGrupo(p, QStringLiteral(" Fecha Cancelación"));
    auto *l = new QGridLayout(g);
    CheckBoxCancelacionTodas = new QCheckBox(QStringLiteral("Todas"), g);
    CheckBoxCancelacionTodas->setObjectName(QStringLiteral("CheckBoxCancelacionTodas"));
    DateTimePickerCancelDesde = Selector(g, "DateTimePickerCancelDesde", manana);
    DateTimePickerCancelHasta = Selector(g, "DateTimePickerCancelHasta", kSinCancelHasta);
    l->addWidget(CheckBoxCancelacionTodas, 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 1, 0);
    l->addWidget(DateTimePickerCancelDesde, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 2, 0);
    l->addWidget(DateTimePickerCancelHasta, 2, 1);
}

// The contract and order tabs hold fixed settings: every contract, by form and postal code.
void TFormConsultasDistribucion::CrearPestanasFijas() {
    QWidget *c = AgregarPestana(QStringLiteral("TabSheetSeleccionarContrato"), QStringLiteral("Seleccionar Contrato"));
    // The groups on this tab are not stored, so nothing chosen in them reaches ConstruirSQL.
    // Making one work takes a member pointer and a condition there, besides enabling the tab.
    GrupoTiposContrato(c);
    GrupoClientes(c, TBusquedaConsulta::Clientes);
    GrupoFirma(c);
    GrupoContratos(c);
    QGroupBox *g = NuevoGrupo(c, QStringLiteral("Vacaciones"));
    {
        auto *l = new QVBoxLayout(g);
        auto *t = new QCheckBox(QStringLiteral("Todos"), g);
        t->setChecked(true);
        l->addWidget(t);
    }
    GrupoCancelados(c);
    QWidget *o = AgregarPestana(QStringLiteral("TabSheetOrdenacion"), QStringLiteral("Ordenación"));
    g = NuevoGrupo(o, QStringLiteral("  Campos Disponibles  "));
    (new QVBoxLayout(g))->addWidget(new QListWidget(g));
    g = NuevoGrupo(o, QStringLiteral("  Ordenado Por  "));
    ListBoxOrdenadoPor = new QListWidget(g);
    ListBoxOrdenadoPor->setObjectName(QStringLiteral("ListBoxOrdenadoPor"));
    // These texts describe the fixed ORDER BY at the end of ConstruirSQL, which does not read the
    // list. A change in one has to be copied to the other by hand.
    ListBoxOrdenadoPor->addItems({QStringLiteral("Codigo F.Distribucion"), QStringLiteral("Codigo Postal")});
    (new QVBoxLayout(g))->addWidget(ListBoxOrdenadoPor);
    GrupoOpciones(o, QStringLiteral(" Orden"),
                  {{QStringLiteral("RadioButtonAsc"), QStringLiteral("Asc")},
                   {QStringLiteral("RadioButtonDesc"), QStringLiteral("Desc")}},
                  0);
    // Indexes 1 and 2 are the contract and order tabs, after the address tab at 0. Adding a tab
    // before them would shift these numbers.
    PageControlModoConsultaInferior->setTabEnabled(1, false);
    PageControlModoConsultaInferior->setTabEnabled(2, false);
}

// The "Todos" boxes: each one's state is applied as soon as it is connected,
// before the next box is.
void TFormConsultasDistribucion::ConectarCasillasTodos() {
    const auto marcarFormas = [this] { ui::guard([this] { MarcarFormas(); }); };
    connect(CheckBoxDistribucionTodos, &QCheckBox::toggled, this, marcarFormas);
    connect(suiRadioButtonDistriDesdeHasta, &QRadioButton::toggled, this,
            [this] { ui::guard([this] { ElegirModoFormas(); }); });
    connect(suiRadioButtonDistriTres, &QRadioButton::toggled, this,
            [this] { ui::guard([this] { ElegirModoFormas(); }); });
    // Setting the state by hand is needed because the box was checked before its signal was
    // connected, so no toggled signal will do it.
    MarcarFormas();
    connect(CheckBoxCodPostalTodos, &QCheckBox::toggled, this, [this] {
        ui::guard([this] { MarcarTodos(CheckBoxCodPostalTodos, EditCodPostalDesde, EditCodPostalHasta); });
    });
    // The same first application for the postal code, whose box also starts checked.
    MarcarTodos(CheckBoxCodPostalTodos, EditCodPostalDesde, EditCodPostalHasta);
    // The pickers keep their dates while disabled.
    const auto marcarCancelacion = [this] {
        // Called without edit controls, since the two pickers are switched on and off just below.
        MarcarTodos(CheckBoxCancelacionTodas);
        DateTimePickerCancelDesde->setEnabled(!CheckBoxCancelacionTodas->isChecked());
        DateTimePickerCancelHasta->setEnabled(!CheckBoxCancelacionTodas->isChecked());
    };
    connect(CheckBoxCancelacionTodas, &QCheckBox::toggled, this, [marcarCancelacion] { ui::guard(marcarCancelacion); });
    marcarCancelacion();
    // A form chosen in "Desde" names that one form until "Hasta" changes.
    connect(qvDBEditLookupDistriDesde, &QLineEdit::textChanged, this,
            [this](const QString &t) { qvDBEditLookupDistriHasta->setText(t); });
}

// This window's own "Listado" and "Excel".
void TFormConsultasDistribucion::ConectarListadoExcel() {
    // Removes every connection from this button to the window. Without it, a handler connected
    // earlier would run on the same click as ListadoClick.
    disconnect(SpeedButtonListadoConsulta, nullptr, this, nullptr);
    disconnect(SpeedButton1, nullptr, this, nullptr);
    // The button is enabled before any query has run, which is why ListadoClick has to check for
    // an active one itself.
    SpeedButtonListadoConsulta->setEnabled(true);
    connect(SpeedButtonListadoConsulta, &QToolButton::clicked, this, [this] { ui::guard([this] { ListadoClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ui::guard([this] { ExcelClick(); }); });
}

// Cancelled contracts in red, addresses on holiday over the window in green.
void TFormConsultasDistribucion::ColorearFilas() {
    // The tests go by priority and each one that applies returns: current row, then cancelled
    // contract, then holiday. A cancelled contract with a holiday is therefore red.
    qvDBGridConsulta->onCalcCellColors = [this](ui::DBGrid &g, db::Field *, int fila, bool resaltada,
                                                ui::CellStyle &e) {
        if (resaltada || (g.hasFocus() && fila == g.currentRow())) {
            e.background = QColor(0xA6, 0xCA, 0xF0);
            return;
        }
        db::DataSet &q = Consulta();
        // A row without an IDENVIOS holds no address and keeps the normal colours.
        if (q.fieldByName(QStringLiteral("IDENVIOS")).isNull()) return;
        // The end of the chosen window: a contract counts as cancelled if its date falls before
        // that end, even when it was still in force at the start.
        const QDateTime referencia = suiRadioButtonConsultaDia->isChecked() ? DateTimePickerDiaImpresion->value()
                                                                            : DateTimePickerConsultaHasta->value();
        const db::Field &cancelacion = q.fieldByName(QStringLiteral("FECHACANCELACION"));
        if (!cancelacion.isNull() && cancelacion.asDateTime() < referencia) {
            e.foreground = QColor(Qt::red);
            e.background = QColor(255, 196, 196);
            return;
        }
        // The holiday dates count only while the flag is 1; dates left in the record with the flag
        // off have no effect.
        if (q.fieldByName(QStringLiteral("APLICARVACACIONESSN")).asInteger() != 1) return;
        // Only the dates are compared from here on, so the time of day kept by the pickers cannot
        // move a limit.
        const QDate vi = q.fieldByName(QStringLiteral("FECHAINICIOVACACIONES")).asDateTime().date();
        const QDate vf = q.fieldByName(QStringLiteral("FECHAFINVACACIONES")).asDateTime().date();
        bool cubre;
        if (suiRadioButtonConsultaDia->isChecked()) {
            const QDate dia = DateTimePickerDiaImpresion->value().date();
            // The holiday still counts on the day after its end. For 11 March, one that ends on 10
            // March is coloured and one that ends on 9 March is not.
            cubre = !(vi > dia) && !(vf < dia.addDays(-1));
        } else {
            const QDate d = DateTimePickerConsultaDesde->value().date(),
                        h = DateTimePickerConsultaHasta->value().date();
            // Three ways to overlap: the holiday starts inside the window, ends inside it, or
            // encloses it. For 1 to 31 March, 10 to 15 March meets the first, 20 February to 5
            // March the second and 1 February to 10 April the third. The day h itself is outside,
            // so a holiday that starts on 31 March is not coloured.
            cubre = (vi >= d && vi < h) || (vf >= d.addDays(-1) && vf < h) || (vi <= d && vf >= h.addDays(-1));
        }
        if (cubre) {
            e.foreground = QColor(0, 98, 0);
            e.background = QColor(192, 220, 192);
        }
    };
}

void TFormConsultasDistribucion::MarcarFormas() {
    const bool todos = CheckBoxDistribucionTodos->isChecked();
    MarcarTodos(CheckBoxDistribucionTodos);
    for (QRadioButton *r : {suiRadioButtonDistriDesdeHasta, suiRadioButtonDistriTres}) {
        r->setEnabled(!todos);
        // Qt does not let the checked button of an exclusive set be unchecked by code. Exclusion
        // is lifted for a moment so that both can end up off, and then restored.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // The casts give the list a single element type, which the range-based loop needs. The five
    // code fields all get true here, as no mode is chosen at this point.
    for (QLineEdit *e : {static_cast<QLineEdit *>(qvDBEditLookupDistriDesde),
                         static_cast<QLineEdit *>(qvDBEditLookupDistriHasta), EditDistri1, EditDistri2, EditDistri3})
        ActivarControl(e, true);
}

void TFormConsultasDistribucion::ElegirModoFormas() {
    // Reads both buttons instead of asking which one fired. Switching modes toggles two buttons
    // and runs this twice, and the last run leaves the right state.
    const bool rango = suiRadioButtonDistriDesdeHasta->isChecked();
    const bool tres = suiRadioButtonDistriTres->isChecked();
    // The second argument is true for the fields of the mode that is not chosen, hence the
    // negations.
    ActivarControl(qvDBEditLookupDistriDesde, !rango);
    ActivarControl(qvDBEditLookupDistriHasta, !rango);
    for (QLineEdit *e : {EditDistri1, EditDistri2, EditDistri3}) ActivarControl(e, !tres);
}

// In day mode this and FechaHasta return the same picker, so the window shrinks to that one value.
QDateTime TFormConsultasDistribucion::FechaDesde() const {
    return suiRadioButtonConsultaDia->isChecked() ? DateTimePickerDiaImpresion->value()
                                                  : DateTimePickerConsultaDesde->value();
}

QDateTime TFormConsultasDistribucion::FechaHasta() const {
    return suiRadioButtonConsultaDia->isChecked() ? DateTimePickerDiaImpresion->value()
                                                  : DateTimePickerConsultaHasta->value();
}

void TFormConsultasDistribucion::ConstruirSQL(TConstructorSQL &B) {
    for (const char *l : kSelect) B.Linea(QString::fromUtf8(l));
    // Has to be the first condition, since everything added later starts with AND.
    B.Condicion(QStringLiteral("WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)"), QStringLiteral("EMPRESA"), EmpresaActiva);
    // The day before the window's start is computed here: the bound then needs no arithmetic in SQL.
    B.Condicion(QStringLiteral("AND (f_striptime(CONTRATOSFICHA.FECHAINICIO) <= :PARFECHAHASTA)"),
                QStringLiteral("PARFECHAHASTA"), FechaHasta());
    // Together with the condition above this keeps the periods that overlap the window: they start
    // no later than its end and finish no earlier than its start. The picker may carry a time, and
    // going back a day keeps a period that ends on the start date. From 11 March at 10:00 the
    // bound is 10 March at 10:00, which an end of 11 March at midnight passes.
    B.Condicion(QStringLiteral("AND (:PARFECHADESDE <= f_striptime(CONTRATOSFICHA.FECHAFIN))"),
                QStringLiteral("PARFECHADESDE"), FechaDesde().addDays(-1));
    B.Linea(QStringLiteral("AND (CONTRATOSCABECERA.BORRADO = 0)"));

    if (!CheckBoxDistribucionTodos->isChecked()) {
        if (suiRadioButtonDistriDesdeHasta->isChecked()) {
            // Each end is optional: with only "Desde" filled the range has no upper limit, and
            // with both empty it adds nothing.
            if (!qvDBEditLookupDistriDesde->text().isEmpty())
                B.Condicion(QStringLiteral("AND (CONTRATOSFORMADISTRIBUCION.CODIGO >= :PARDISTRIDESDE)"),
                            QStringLiteral("PARDISTRIDESDE"), qvDBEditLookupDistriDesde->text());
            if (!qvDBEditLookupDistriHasta->text().isEmpty())
                B.Condicion(QStringLiteral("AND (CONTRATOSFORMADISTRIBUCION.CODIGO <= :PARDISTRIHASTA)"),
                            QStringLiteral("PARDISTRIHASTA"), qvDBEditLookupDistriHasta->text());
        } else if (suiRadioButtonDistriTres->isChecked()) {
            // For the codes A, empty and C the text is AND ((CONTRATOSFORMADISTRIBUCION.CODIGO IN
            // (:Par1, :Par3)) OR (CONTRATOSENVIOS.IDFORMADISTRIBUCION IS NULL)). With three empty
            // codes only the IS NULL part is left.
            QStringList marcas, partes;
            bool vacio = false;
            int n = 0;
            for (QLineEdit *e : {EditDistri1, EditDistri2, EditDistri3}) {
                // Counts empty fields as well, so the parameter number is the position of the
                // field and not the number of codes filled in.
                ++n;
                if (e->text().isEmpty()) {
                    vacio = true;
                    continue;
                }
                marcas << QStringLiteral(":Par%1").arg(n);
                // Added straight to Parametros because the three marks share one IN list. Name and
                // mark must stay equal apart from the colon.
                B.Parametros.append({QStringLiteral("Par%1").arg(n), e->text()});
            }
            if (!marcas.isEmpty())
                partes << QStringLiteral("(CONTRATOSFORMADISTRIBUCION.CODIGO IN (%1))")
                              .arg(marcas.join(QStringLiteral(", ")));
            // A code left empty stands for the addresses without a form.
            if (vacio) partes << QStringLiteral("(CONTRATOSENVIOS.IDFORMADISTRIBUCION IS NULL)");
            // partes cannot be empty here, as each field adds either a mark or the IS NULL part.
            // The outer brackets keep the OR from undoing the conditions before it.
            B.Linea(QStringLiteral("AND (") + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        }
    }
    if (!CheckBoxCodPostalTodos->isChecked()) {
        if (!EditCodPostalDesde->text().isEmpty())
            B.Condicion(QStringLiteral("AND (CONTRATOSENVIOS.CODIGOPOSTALNORMAL >= :PARCPDESDE)"),
                        QStringLiteral("PARCPDESDE"), EditCodPostalDesde->text());
        if (!EditCodPostalHasta->text().isEmpty())
            B.Condicion(QStringLiteral("AND (CONTRATOSENVIOS.CODIGOPOSTALNORMAL <= :PARCPHASTA)"),
                        QStringLiteral("PARCPHASTA"), EditCodPostalHasta->text());
    }
    // Contracts without a cancellation date pass both ends through the OR with IS NULL. A date
    // range here therefore does not limit the result to cancelled contracts.
    if (!CheckBoxCancelacionTodas->isChecked()) {
        if (DateTimePickerCancelDesde->value() != kSinCancelDesde) {
            // Leaves one bracket open, which the IS NULL line right after it closes. The two lines
            // must stay together and in this order, and so must the pair for the upper end.
            B.Condicion(QStringLiteral("AND((CONTRATOSCABECERA.FECHACANCELACION >= :PARCANCELDESDE)"),
                        QStringLiteral("PARCANCELDESDE"), DateTimePickerCancelDesde->value().addDays(-1));
            B.Linea(QStringLiteral("OR(CONTRATOSCABECERA.FECHACANCELACION IS NULL))"));
        }
        if (DateTimePickerCancelHasta->value() != kSinCancelHasta) {
            B.Condicion(QStringLiteral("AND((CONTRATOSCABECERA.FECHACANCELACION <= :PARCANCELHASTA)"),
                        QStringLiteral("PARCANCELHASTA"), DateTimePickerCancelHasta->value());
            B.Linea(QStringLiteral("OR(CONTRATOSCABECERA.FECHACANCELACION IS NULL))"));
        }
    }
    // The result comes out by form and, within it, by postal code, the order announced on the
    // disabled tab.
    B.Linea(QStringLiteral("ORDER BY CONTRATOSFORMADISTRIBUCION.CODIGO,CONTRATOSENVIOS.CODIGOPOSTALNORMAL ASC"));
}

void TFormConsultasDistribucion::ListadoClick() {
    // Nothing to print before the first "Selección".
    if (!Consulta().active()) return;
    if (RadioButtonEtiquetas->isChecked()) {
        // A failure while generating is reported to the user, and the method then returns without
        // printing.
        if (!IntentarOAvisar(QStringLiteral("Error"), QStringLiteral("Error al cargar la RX de etiquetas. Error: "), 2,
                             [this] {
                                 // Lives only inside this lambda, so it is destroyed before any
                                 // notice or listing below.
                                 TqvEsperando espera(*PanelEspera, QStringLiteral("Preparando Etiquetas..."));
                                 // Takes the dates as they stand in the pickers at this moment,
                                 // without time of day; in day mode both are the same.
                                 DatosComunes->GenerarEtiquetasDistribucion(RxSpinEditEtiquetasCopias->value(),
                                                                            FechaDesde().date(), FechaHasta().date());
                             }))
            return;
        // Returns to the first row so that the listing does not start from wherever the query was
        // left.
        Consulta().first();
        // A selection can have rows and still give no labels. The user then gets a notice instead
        // of an empty listing.
        if (DatosComunes->RxEtiquetas.isEmpty()) {
            MostrarAviso(
                QStringLiteral("No hay etiquetas que imprimir: ninguna dirección de la selección tiene a "
                               "dónde enviar."));
            return;
        }
        ImprimirListadoTipo(6120, 0, this);
    } else {
        // 6110 and 6120 are the same numbers that TipoListado returns for these buttons, and they
        // have to be kept equal in both places.
        ImprimirListadoTipo(6110, 0, this);
    }
}

// Works in three steps: decide whether the active company is the restricted one, hide the other
// fields if so, and export. The fields are shown again whether the export succeeds or throws.
void TFormConsultasDistribucion::ExcelClick() {
    const QString nif = NifExcelRestringido();
    db::DataSet &q = Consulta();
    bool restringida = false;
    // Without a configured NIF or an active query the test is skipped and the normal export runs.
    if (!nif.isEmpty() && q.active()) {
        // The company data is opened only when it is needed and stays open afterwards.
        if (!DatosComunes->qEmpresas.active()) DatosComunes->qEmpresas.open();
        restringida = DatosComunes->qEmpresas.fieldByName(QStringLiteral("NIF")).asString().trimmed() == nif;
    }
    if (restringida) {
        // Fields change visibility between disableControls and enableControls, which have to stay
        // paired around the loop.
        q.disableControls();
        for (db::Field *f : q.fields())
            if (!CamposExcelRestringido().contains(f->fieldName(), Qt::CaseInsensitive)) f->setVisible(false);
        q.enableControls();
    }
    const auto mostrarTodos = [&] {
        // Does nothing after a normal export. After a restricted one it makes every field visible,
        // without looking at how each was before.
        if (!restringida) return;
        for (db::Field *f : q.fields()) f->setVisible(true);
    };
    // The query is shared with the grid, so an error must not leave its fields hidden. The catch
    // restores them and passes the same exception on.
    try {
        // The restricted export offers the query's own first fields, the postal
        // code with its "#" among them, which the grid does not show.
        if (restringida)
            ExportarExcel(qvDBGridConsulta->dataSource());
        else
            ExportarExcel(qvDBGridConsulta, windowTitle());
    } catch (...) {
        mostrarTodos();
        throw;
    }
    mostrarTodos();
}

void RegistrarDistribucion() {
    // Stores one creator for each class name and builds no window here. The windows are created
    // later, with the parent given at that time.
    RegistroVentanas &r = RegistroVentanas::instancia();
    r.Registrar(clases::ConsultasDistribucionOrden,
                [](QWidget *padre) { return new TFormConsultasDistribucionOrden(padre); });
    r.Registrar(clases::ConsultasDistribucion, [](QWidget *padre) { return new TFormConsultasDistribucion(padre); });
}

// Any state other than labels counts as the normal listing, the same split that ListadoClick
// makes.
int TFormConsultasDistribucion::TipoListado() const { return RadioButtonEtiquetas->isChecked() ? 6120 : 6110; }
