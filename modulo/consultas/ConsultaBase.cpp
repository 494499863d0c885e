/*
 * Implements the common query window: a bar of commands, a grid over a query that outlives the
 * window, and tabs of selection criteria which derived windows fill with groups. The selection
 * button has ConstruirSQL fill a TConstructorSQL, where the Condicion methods turn the state of
 * the groups into SQL lines and parameters; AbrirConsulta then applies it, opens the query and
 * adds up IMPORTE when the window has a total. The window keeps the groups in its own lists and
 * hands out plain pointers to them. A second path copies a query into a list of markable rows and
 * stores changes row by row.
 */
#include "modulo/consultas/ConsultaBase.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

// ---------------------------------------------------------------- SQL builder

void TConstructorSQL::Lineas(std::initializer_list<const char *> Lineas) {
    for (const char *l : Lineas) Texto << QString::fromUtf8(l);
}

// Linea must name the parameter as :Parametro, because Aplicar later looks up by name the pairs
// recorded here. The value travels as a parameter and not inside the text, so a quote typed in a
// code needs no escaping.
void TConstructorSQL::Condicion(const QString &Linea, const QString &Parametro, const QVariant &Valor) {
    Texto << Linea;
    Parametros.append({Parametro, Valor});
}

// The order matters: the query is closed before its text is replaced, and the parameters are set
// after it, when the names of the new text can be found. The query is left closed for the caller
// to open.
void TConstructorSQL::Aplicar(TqvIBQuery &Consulta) const {
    Consulta.close();
    Consulta.sql().setText(Texto.join(QLatin1Char('\n')));
    for (const auto &[nombre, valor] : Parametros) Consulta.paramByName(nombre).setValue(valor);
}

// ---------------------------------------------------------------- lookups and totals

void ConfigurarBusquedaConsulta(TqvDBEditLookup *Edit, TBusquedaConsulta Tipo) {
    // Neighbouring literals with no comma between them are one string to the compiler, so the list
    // gets one entry per comma, not per source line. A comma added by mistake inside a long column
    // list only moves a line break, but a missing one glues two clauses together without a space.
    auto L = [](std::initializer_list<const char *> l) {
        QStringList r;
        for (const char *s : l) r << QString::fromUtf8(s);
        return r;
    };
    switch (Tipo) {
        case TBusquedaConsulta::Clientes:
        case TBusquedaConsulta::ClientesPorCodigo: {
            QStringList sql =
                L({"SELECT C.Codigo,",
                   "C.Nombre, C.NIF, C.FormaPago, C.Cartera, C.RAZONSOCIAL, C.DIRECCION, C.LOCALIDAD, "
                   "C.PROVINCIA, C.CODIGOPOSTAL, C.REGIMENIVA, C.AplicarDtoSobreIVA, C.APLICARFINCSOBREIVA, "
                   "C.Moneda, C.Ruta, C.Telefono1, C.Telefono2, C.Fax, C.Email1, C.Email2, C.Paginaweb, "
                   "C.observaciones, C.IdClientes, C.ReferenciaBloqueo, C.RiesgoConcedido, C.AgenteVenta, "
                   "CAR.Codigo AS CodigoCartera, CAR.Nombre AS NombreCartera, FP.Codigo AS CodigoFormaPago, "
                   "FP.Nombre AS NombreFormaPago, AGE.Codigo AS CodigoAgente, AGE.Nombre AS NombreAgente",
                   "FROM Clientes C", "LEFT OUTER JOIN CARTERAS CAR ON (C.Cartera = CAR.IDCARTERAS)",
                   "LEFT OUTER JOIN FormasPago FP ON (C.FormaPago = FP.IdFormasPago)",
                   "LEFT OUTER JOIN AGENTESVENTA AGE ON (C.AGENTEVENTA = AGE.IDAGENTESVENTA)"});
            // The two client searches differ only here; without this line the rows come in
            // whatever order the engine gives.
            if (Tipo == TBusquedaConsulta::ClientesPorCodigo) sql << QStringLiteral("ORDER BY C.CODIGO");
            Edit->SetSQL(sql);
            Edit->SetFormatoCampos(
                L({"CODIGO@7@Código", "NOMBRE@35@Nombre", "NIF@12@N.I.F.", "RAZONSOCIAL@35@Razón Social",
                   "TELEFONO1@15@Teléfono", "DIRECCION@35@Dirección"}));
            Edit->Caption_Ventana = QStringLiteral("Seleccione un Cliente");
            Edit->Ventana_Scan_Grande = true;
            break;
        }
        case TBusquedaConsulta::TiposContrato:
            Edit->SetSQL(L({"SELECT ContratosTipos.Codigo,",
                            "ContratosTipos.Nombre, ContratosTipos.IdContratosTipos, ContratosTipos.IdSerieAlbaran, "
                            "SERIESDOCUMENTOS.CODIGO AS CodigoSerie, SERIESDOCUMENTOS.NOMBRE AS NombreSerie",
                            "FROM ContratosTipos",
                            "left OUTER JOIN SERIESDOCUMENTOS ON (SERIESDOCUMENTOS.IDSERIESDOCUMENTOS =  "
                            "CONTRATOSTIPOS.IDSERIEALBARAN)",
                            "Order by ContratosTipos.Codigo"}));
            Edit->SetFormatoCampos(L({"CODIGO@4@Código", "NOMBRE@35@Nombre"}));
            Edit->Caption_Ventana = QStringLiteral("Seleccione un Tipo");
            Edit->SetOpcionesBusqueda({Filtrar_por_Empresa});
            break;
        case TBusquedaConsulta::Contratos:
            Edit->SetSQL(L({"SELECT CONTRATOSCABECERA.CODIGO,", "CONTRATOSCABECERA.NOMBRE", "FROM CONTRATOSCABECERA",
                            "LEFT OUTER JOIN CONTRATOSTIPOS ",
                            "ON (CONTRATOSCABECERA.IDCONTRATOSTIPOS = CONTRATOSTIPOS.IDCONTRATOSTIPOS)",
                            "WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)", "AND (CONTRATOSCABECERA.BORRADO = 0)"}));
            {
                // The SELECT compares EMPRESA with a parameter, so the parameter is declared here
                // with its type. No value is given at this point.
                db::Params p;
                p.add(QStringLiteral("Empresa"), db::FieldType::Integer);
                Edit->SetParametrosSQL(p);
            }
            Edit->SetFormatoCampos(L({"CODIGO@4@Código", "NOMBRE@35@Nombre"}));
            Edit->Caption_Ventana = QStringLiteral("Seleccione un Contrato");
            Edit->Tag = 77;
            break;
        case TBusquedaConsulta::FormasPago:
            // A payment form whose ComprasSN is null is left out too, since a comparison with null
            // is not true in SQL.
            Edit->SetSQL(L({"SELECT FP.CODIGO,",
                            "FP.NOMBRE, FP.IDFORMASPAGO, FP.PORCENTAJEDTOPRONTOPAGO, FP.PORCENTAJEINCFINANCIACION, "
                            "FP.PORCENTAJECOSTEFINANCIERO, CAR.IdCarteras, CAR.Codigo AS CodigoCartera, CAR.Nombre AS "
                            "NombreCartera",
                            "FROM FormasPago FP", "LEFT OUTER JOIN CARTERAS CAR ON (FP.Cartera = CAR.IdCarteras)",
                            "WHERE (FP.ComprasSN != 0)"}));
            Edit->SetFormatoCampos(L({"CODIGO@4@Código", "NOMBRE@35@Nombre"}));
            Edit->Caption_Ventana = QStringLiteral("Seleccione una Forma de Pago");
            break;
        case TBusquedaConsulta::Articulos:
            // The conditions on ARTICULOS stand in the ON of an outer join, not in a WHERE: a row
            // of CARACTERISTICASARTICULO whose article is blocked or discontinued is still listed,
            // with the columns of A and TIVA empty. Moving them to a WHERE would drop those rows.
            Edit->SetSQL(
                L({"SELECT CA.CODIGOARTICULO,",
                   "CA.NOMBREARTICULO, CA.IDCARACTERISTICASARTICULO, A.NombreLargo, A.BLOQUEADO, "
                   "A.MENSAJEBLOQUEADO, A.CODIGOEAN, A.PARTNUMBER, A.REFERENCIAPROVEEDOR, A.LARGO, A.ANCHO, "
                   "A.ALTO, A.UNIDADES, A.UNIDADESCAJA, A.TIPODIMENSIONARTICULO, A.IVA, A.PRECIOMEDIOCOSTE, "
                   "A.PRECIOULTIMACOMPRA, TIVA.CODIGO AS CODIGOIVA, TIVA.NOMBRE AS NOMBREIVA, TIVA.PORCENTAJEIVA, "
                   "TIVA.PORCENTAJERECARGO",
                   "FROM CARACTERISTICASARTICULO CA",
                   "LEFT OUTER JOIN ARTICULOS A ON ( (CA.ARTICULO = A.IDARTICULOS) AND (A.USOVENTA = 1) AND "
                   "(A.BLOQUEADO != 1) AND (A.DESCATALOGADO != 1) )",
                   "LEFT OUTER JOIN TABLAIVA TIVA ON (A.IVA = TIVA.IDTABLAIVA)"}));
            Edit->SetFormatoCampos(L({"CODIGOARTICULO@18@Código", "NOMBREARTICULO@50@Nombre", "CODIGOEAN@18@EAN",
                                      "REFERENCIAPROVEEDOR@35@Ref. Proveedor", "PARTNUMBER@9@Part.Number"}));
            Edit->Caption_Ventana = QStringLiteral("Seleccione un Artículo");
            break;
    }
    if (DatosSesion) Edit->SetDataBase(&DatosSesion->BaseDatosKelvo);
}

namespace {

// The column "TABLA.CAMPO" as the engine describes it; none without a connection.
std::optional<fb::Column> DescribirColumna(const QString &Columna) {
    // The name is split at the dot: CLIENTES.CODIGO gives the table CLIENTES and the column
    // CODIGO. Callers must read an empty result as "not known" and skip their check, because an
    // engine error ends in the same result as a closed connection.
    if (!DatosSesion || !DatosSesion->BaseDatosKelvo.isConnected()) return std::nullopt;
    try {
        return fb::describeColumn(DatosSesion->BaseDatosKelvo, Columna.section(QLatin1Char('.'), 0, 0),
                                  Columna.section(QLatin1Char('.'), 1));
    } catch (const fb::Error &) {
        // Only a check before a query that reads: the query itself says what is wrong.
        return std::nullopt;
    }
}

// The column a code range of that kind compares its codes with.
QString ColumnaCodigos(TBusquedaConsulta Tipo) {
    switch (Tipo) {
        case TBusquedaConsulta::Clientes:
        case TBusquedaConsulta::ClientesPorCodigo:
            return QStringLiteral("CLIENTES.CODIGO");
        case TBusquedaConsulta::TiposContrato:
            return QStringLiteral("CONTRATOSTIPOS.CODIGO");
        case TBusquedaConsulta::Contratos:
            return QStringLiteral("CONTRATOSCABECERA.CODIGO");
        case TBusquedaConsulta::FormasPago:
            return QStringLiteral("FORMASPAGO.CODIGO");
        case TBusquedaConsulta::Articulos:
            return QStringLiteral("ARTICULOS.CODIGO");
    }
    return {};
}

}  // namespace

// True also when the column cannot be described, so this check alone does not hold back a query.
// The right side runs only with a description, and DescribirColumna gives none without a session;
// that is why DatosSesion can be used there untested.
bool TFormConsultaBase::CabeEnColumna(const QString &Columna, const QVariant &Valor) {
    const std::optional<fb::Column> c = DescribirColumna(Columna);
    return !c || fb::whyValueDoesNotFit(DatosSesion->BaseDatosKelvo, *c, Valor).isEmpty();
}

ui::GridColumn ColumnaConsulta(const char *Campo, int Ancho, const char *Titulo) {
    return ColumnaSoloLectura(Campo, Ancho, Titulo);
}

// Sums of doubles carry a tail: 0.1 + 0.2 gives 0.30000000000000004, whose quotient by 0.01 rounds
// to 30, and the text is made from 30 * 0.01. Rounding here, once, keeps that tail out of the
// total shown.
QString TextoTotalImportes(double Suma) {
    // Cents by the quotient rounded to the nearest integer, a tie to the even one.
    const double centimos = std::nearbyint(Suma / 0.01);
    return sys::formatFloat(QString(), centimos * 0.01) + QStringLiteral(" €");
}

// ---------------------------------------------------------------- the window

namespace {
// Only makes the button, owned by Padre: CrearBarra puts it in the layout and ConectarBarra gives
// it its action.
QToolButton *BotonBarra(QWidget *Padre, const char *Nombre, const QString &Texto, const QString &Ayuda) {
    auto *b = new QToolButton(Padre);
    b->setObjectName(QLatin1String(Nombre));
    b->setText(Texto);
    b->setToolTip(Ayuda);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(70, 26);
    return b;
}

// The range a new date group starts with. GrupoFechas passes only the day to its pickers, so the
// time of day plays no part there.
const QDateTime kInicioFechas(QDate(1899, 12, 30), QTime(19, 2, 13));
const QDateTime kFinFechas(QDate(2099, 12, 30), QTime(19, 2, 13));
}  // namespace

// The query and the source given must outlive the window. ConectarBarra runs after CrearBarra
// because it connects the buttons made there. The tabs are still empty when this ends; a derived
// constructor adds them, since its body runs after this one.
TFormConsultaBase::TFormConsultaBase(QWidget *parent, const QString &NombreClase, const QString &Titulo,
                                     const QString &Cabecera, const TConsultaVentana &Consulta,
                                     const QString &PaginaAyuda, bool ConTotal)
    : QWidget(parent),
      FConsulta(Consulta.Consulta),
      FFuente(Consulta.Fuente),
      FPaginaAyuda(PaginaAyuda),
      FConTotal(ConTotal) {
    // Drops the first letter of the class name: TFormConsultaBase becomes FormConsultaBase.
    setObjectName(NombreClase.mid(1));
    setWindowTitle(Titulo);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    CrearBarra(Cabecera);
    raiz->addWidget(PanelSuperiorConsulta);
    CrearRejillaYPestanas();
    raiz->addWidget(Separador, 1);
    // Must exist before the first query runs, since AbrirConsulta and CargarListaMarcas
    // dereference it.
    PanelEspera = new TqvPanelEspera(this);
    ConectarBarra();
}

// The top bar: the commands, the caption and help.
void TFormConsultaBase::CrearBarra(const QString &Cabecera) {
    PanelSuperiorConsulta = new QWidget(this);
    PanelSuperiorConsulta->setObjectName(QStringLiteral("PanelSuperiorConsulta"));
    auto *barra = new QHBoxLayout(PanelSuperiorConsulta);
    barra->setContentsMargins(4, 2, 4, 2);
    FBarra = PanelSuperiorConsulta;
    SpeedButtonSeleccionConsulta =
        BotonBarra(PanelSuperiorConsulta, "SpeedButtonSeleccionConsulta", QStringLiteral("Selección"),
                   QStringLiteral("Aplicar Selección, Ordenación y Agrupamiento a la Consulta"));
    SpeedButtonListadoConsulta = BotonBarra(PanelSuperiorConsulta, "SpeedButtonListadoConsulta",
                                            QStringLiteral("Listado"), QStringLiteral("Imprimir Listado"));
    SpeedButton1 = BotonBarra(PanelSuperiorConsulta, "SpeedButton1", QStringLiteral("Excel"),
                              QStringLiteral("Exportación a Excel"));
    SpeedButtonCerrar = BotonBarra(PanelSuperiorConsulta, "SpeedButtonCerrar", QStringLiteral("Cerrar"),
                                   QStringLiteral("Cerrar Consulta"));
    // These four take positions 0 to 3 of the layout, which AgregarABarra counts on: a button
    // added or removed here changes its starting index too.
    for (QToolButton *b : {SpeedButtonSeleccionConsulta, SpeedButtonListadoConsulta, SpeedButton1, SpeedButtonCerrar})
        barra->addWidget(b);
    LabelTituloConsulta = new QLabel(Cabecera, PanelSuperiorConsulta);
    LabelTituloConsulta->setObjectName(QStringLiteral("LabelTituloConsulta"));
    QFont f = LabelTituloConsulta->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    LabelTituloConsulta->setFont(f);
    // One stretch on each side keeps the caption between the commands and help.
    barra->addStretch(1);
    barra->addWidget(LabelTituloConsulta);
    barra->addStretch(1);
    qvBotonAyuda = new TqvBoton(PanelSuperiorConsulta);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->SetCaption(QStringLiteral("Ayuda"));
    qvBotonAyuda->setMinimumSize(60, 24);
    barra->addWidget(qvBotonAyuda);
}

// The grid over the query above, the selection tabs below (with the total when
// the window has one), split so that the tabs can be folded away.
void TFormConsultaBase::CrearRejillaYPestanas() {
    Separador = new QSplitter(Qt::Vertical, this);
    Separador->setObjectName(QStringLiteral("Separador"));
    qvDBGridConsulta = new TqvDBGrid(Separador);
    qvDBGridConsulta->setObjectName(QStringLiteral("qvDBGridConsulta"));
    // Holds unless PrepararListaMarcas lifts it for a window whose rows can be marked.
    qvDBGridConsulta->gridReadOnly = true;
    qvDBGridConsulta->setDataSource(&FFuente);
    auto *inferior = new QWidget(Separador);
    auto *capaInferior = new QHBoxLayout(inferior);
    capaInferior->setContentsMargins(0, 0, 0, 0);
    PageControlModoConsultaInferior = new QTabWidget(inferior);
    PageControlModoConsultaInferior->setObjectName(QStringLiteral("PageControlModoConsultaInferior"));
    capaInferior->addWidget(PageControlModoConsultaInferior, 1);
    if (FConTotal) CrearTotal(inferior, capaInferior);
    // A click on the handle collapses the selection panel, another one brings it back.
    Separador->setCollapsible(0, false);
    Separador->setCollapsible(1, true);
    // Height gained on resizing is shared 3 to 2: of 100 more pixels, about 60 go to the grid and
    // 40 to the tabs.
    Separador->setStretchFactor(0, 3);
    Separador->setStretchFactor(1, 2);
}

// Runs only for windows created with ConTotal. It sets EditTotalImportes, the pointer
// AbrirConsulta tests to decide whether to walk the whole result and add it up.
void TFormConsultaBase::CrearTotal(QWidget *inferior, QHBoxLayout *capaInferior) {
    auto *totales = new QWidget(inferior);
    auto *capaTotales = new QVBoxLayout(totales);
    capaTotales->addStretch(1);
    capaTotales->addWidget(new QLabel(QStringLiteral("Total Importes"), totales));
    EditTotalImportes = new QLineEdit(totales);
    EditTotalImportes->setObjectName(QStringLiteral("EditTotalImportes"));
    EditTotalImportes->setReadOnly(true);
    EditTotalImportes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditTotalImportes->setMinimumWidth(140);
    capaTotales->addWidget(EditTotalImportes);
    capaInferior->addWidget(totales, 0, Qt::AlignBottom);
}

void TFormConsultaBase::ConectarBarra() {
    // Makes a slot that runs a method of this window inside ui::guard, so the five buttons share
    // one way of handling what is raised. The inner lambda copies m, because the parameter is gone
    // when guardado returns. A virtual method called through the pointer still reaches the
    // override of the derived window.
    auto guardado = [this](void (TFormConsultaBase::*m)()) { return [this, m] { ui::guard([&] { (this->*m)(); }); }; };
    connect(SpeedButtonSeleccionConsulta, &QToolButton::clicked, this,
            guardado(&TFormConsultaBase::SpeedButtonSeleccionConsultaClick));
    connect(SpeedButtonListadoConsulta, &QToolButton::clicked, this,
            guardado(&TFormConsultaBase::SpeedButtonListadoConsultaClick));
    connect(SpeedButton1, &QToolButton::clicked, this, guardado(&TFormConsultaBase::BotonExcelClick));
    connect(SpeedButtonCerrar, &QToolButton::clicked, this, guardado(&TFormConsultaBase::SpeedButtonCerrarClick));
    connect(qvBotonAyuda, &TqvBoton::clicked, this, guardado(&TFormConsultaBase::qvBotonAyudaClick));
}

TFormConsultaBase::~TFormConsultaBase() {
    // The query belongs to the data module and outlives the window: it is closed
    // here unless whoever destroys the window closed it already.
    CerrarConsulta();
}

void TFormConsultaBase::CerrarAntesDeDestruir() {
    // The windows keep repainting meanwhile; no click reaches this one.
    const TqvEnSegundoPlano segundoPlano;
    CerrarConsulta();
}

// Can run twice, from CerrarAntesDeDestruir and again from the destructor; an inactive query is
// left alone the second time. The grid lets go of its source first, so that it does not follow the
// closing. Nothing may escape from here, as an exception leaving a destructor ends the program.
void TFormConsultaBase::CerrarConsulta() {
    qvDBGridConsulta->setDataSource(nullptr);
    try {
        if (FConsulta.active()) FConsulta.close();
    } catch (...) {
        // The window is going, and the query only reads.
    }
}

void TFormConsultaBase::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // A window gets a show event each time it is shown, but its lookups are prepared once. The
    // flag goes up before the call, so neither a show arriving meanwhile nor a failure starts it
    // again. The base constructor would be too early: the derived one has not added its groups
    // yet.
    if (FPreparada) return;
    FPreparada = true;
    ui::guard([this] { PrepararBusquedas(this); });
}

void TFormConsultaBase::AgregarABarra(QWidget *Control) {
    // The cast relies on the layout that CrearBarra installed.
    auto *capa = static_cast<QHBoxLayout *>(FBarra->layout());
    // After the four buttons and the controls added before it, before the title,
    // so that they read in the order the window adds them.
    capa->insertWidget(4 + FAgregadosBarra++, Control);
}

QWidget *TFormConsultaBase::AgregarPestana(const QString &Nombre, const QString &Titulo) {
    auto *desplazable = new QScrollArea(PageControlModoConsultaInferior);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area. This inner
    // page is what the caller gets, not the scroll area: NuevoGrupo needs the grid layout it
    // carries.
    auto *pestana = new QWidget;
    pestana->setObjectName(Nombre);
    auto *rejilla = new QGridLayout(pestana);
    rejilla->setContentsMargins(4, 4, 4, 4);
    rejilla->setSpacing(4);
    desplazable->setWidget(pestana);
    PageControlModoConsultaInferior->addTab(desplazable, Titulo);
    return pestana;
}

QGroupBox *TFormConsultaBase::NuevoGrupo(QWidget *Pestana, const QString &Titulo) {
    // Pestana must come from AgregarPestana: its layout is taken to be a grid without a test.
    auto *rejilla = static_cast<QGridLayout *>(Pestana->layout());
    // The boxes already on the page decide the place of the next one, in rows of four: with five
    // there, n is 5 and the new box goes to row 1, column 1. They are counted before the new box
    // is created, which would otherwise count itself, and boxes nested deeper are left out.
    const int n = Pestana->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly).size();
    auto *g = new QGroupBox(Titulo, Pestana);
    constexpr int kColumnas = 4;
    rejilla->addWidget(g, n / kColumnas, n % kColumnas, Qt::AlignTop);
    return g;
}

// Listens to toggled and not to clicked, so that setChecked from code runs Marcar as well. It
// fires only when the state changes. With the window as context, the connection ends when the
// window does.
void TFormConsultaBase::EnTodos(QCheckBox *Todos, std::function<void()> Marcar) {
    connect(Todos, &QCheckBox::toggled, this, [Marcar = std::move(Marcar)] { ui::guard([&] { Marcar(); }); });
}

TFormConsultaBase::TGrupoCodigos *TFormConsultaBase::GrupoCodigos(QWidget *Pestana, const QString &Titulo,
                                                                  const QString &NombreTodos,
                                                                  const QString &NombreDesde,
                                                                  const QString &NombreHasta, TBusquedaConsulta Tipo) {
    auto g = std::make_unique<TGrupoCodigos>();
    QGroupBox *caja = NuevoGrupo(Pestana, Titulo);
    auto *capa = new QGridLayout(caja);
    g->Todos = new QCheckBox(QStringLiteral("Todos"), caja);
    g->Todos->setObjectName(NombreTodos);
    g->Desde = new TqvDBEditLookup(caja);
    g->Desde->setObjectName(NombreDesde);
    g->Hasta = new TqvDBEditLookup(caja);
    g->Hasta->setObjectName(NombreHasta);
    ConfigurarBusquedaConsulta(g->Desde, Tipo);
    ConfigurarBusquedaConsulta(g->Hasta, Tipo);
    // A code longer than the column it is compared with would only fail the query.
    if (const std::optional<fb::Column> c = DescribirColumna(ColumnaCodigos(Tipo)); c && c->characters > 0) {
        // Typing is not limited when the column could not be described, for example without a
        // connection, or has no length in characters.
        g->Desde->setMaxLength(c->characters);
        g->Hasta->setMaxLength(c->characters);
    }
    capa->addWidget(g->Todos, 0, 0, 1, 2);
    capa->addWidget(new QLabel(QStringLiteral("Desde"), caja), 1, 0);
    capa->addWidget(g->Desde, 1, 1);
    capa->addWidget(new QLabel(QStringLiteral("Hasta"), caja), 2, 0);
    capa->addWidget(g->Hasta, 2, 1);
    // The handlers keep the address of the group itself, not of its place in a list, so it stays
    // valid when g is moved into FCodigos and when that list grows.
    TGrupoCodigos *p = g.get();
    EnTodos(p->Todos, [p] { MarcarTodos(p->Todos, p->Desde, p->Hasta); });
    // A code chosen in Desde selects that one record until Hasta is changed.
    connect(p->Desde, &QLineEdit::textChanged, this, [p](const QString &t) { p->Hasta->setText(t); });
    // Starts ticked, so a group the user never touches adds no condition to the query.
    p->Todos->setChecked(true);
    MarcarTodos(p->Todos, p->Desde, p->Hasta);
    FCodigos.push_back(std::move(g));
    return p;
}

TFormConsultaBase::TGrupoFechas *TFormConsultaBase::GrupoFechas(QWidget *Pestana, const QString &Titulo,
                                                                const QString &NombreTodas, const QString &NombreDesde,
                                                                const QString &NombreHasta) {
    auto g = std::make_unique<TGrupoFechas>();
    QGroupBox *caja = NuevoGrupo(Pestana, Titulo);
    auto *capa = new QGridLayout(caja);
    g->Todas = new QCheckBox(QStringLiteral("Todas"), caja);
    g->Todas->setObjectName(NombreTodas);
    auto fecha = [caja](const QString &nombre, const QDateTime &valor) {
        auto *d = new ui::DateEdit(caja);
        d->setObjectName(nombre);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // Leaves room below the 30/12/1899 that Desde starts with, so an earlier day can still be
        // chosen.
        d->setMinimumDate(QDate(1800, 1, 1));
        d->setDate(valor.date());
        return d;
    };
    g->Desde = fecha(NombreDesde, kInicioFechas);
    g->Hasta = fecha(NombreHasta, kFinFechas);
    capa->addWidget(g->Todas, 0, 0, 1, 2);
    capa->addWidget(new QLabel(QStringLiteral("Desde"), caja), 1, 0);
    capa->addWidget(g->Desde, 1, 1);
    capa->addWidget(new QLabel(QStringLiteral("Hasta"), caja), 2, 0);
    capa->addWidget(g->Hasta, 2, 1);
    TGrupoFechas *p = g.get();
    // The pickers keep their dates while disabled (clearing a date edit would lose them).
    auto marcar = [p] {
        MarcarTodos(p->Todas);
        p->Desde->setEnabled(!p->Todas->isChecked());
        p->Hasta->setEnabled(!p->Todas->isChecked());
    };
    EnTodos(p->Todas, marcar);
    p->Todas->setChecked(true);
    marcar();
    FFechas.push_back(std::move(g));
    return p;
}

TFormConsultaBase::TGrupoNumeros *TFormConsultaBase::GrupoNumeros(QWidget *Pestana, const QString &Titulo,
                                                                  const QString &Nombre, const QString &Desde,
                                                                  const QString &Hasta) {
    auto g = std::make_unique<TGrupoNumeros>();
    // Nombre does three jobs: it forms the object names of the controls, it appears in the error
    // message, and its value "Periodo" makes CondicionNumeros read whole numbers. Changing it
    // changes more than a label.
    g->Nombre = Nombre;
    // Kept as text because CondicionNumeros compares them with what the edit holds to know that a
    // side has no bound.
    g->InicioDesde = Desde;
    g->InicioHasta = Hasta;
    QGroupBox *caja = NuevoGrupo(Pestana, Titulo);
    auto *capa = new QGridLayout(caja);
    g->Todos = new QCheckBox(QStringLiteral("Todos"), caja);
    // The s belongs to the pattern: "Periodo" gives suiCheckBoxPeriodosTodos, while its edits are
    // EditPeriodoDesde and EditPeriodoHasta.
    g->Todos->setObjectName(QStringLiteral("suiCheckBox%1sTodos").arg(Nombre));
    g->Desde = new QLineEdit(caja);
    g->Desde->setObjectName(QStringLiteral("Edit%1Desde").arg(Nombre));
    g->Hasta = new QLineEdit(caja);
    g->Hasta->setObjectName(QStringLiteral("Edit%1Hasta").arg(Nombre));
    capa->addWidget(g->Todos, 0, 0, 1, 2);
    capa->addWidget(new QLabel(QStringLiteral("Desde"), caja), 1, 0);
    capa->addWidget(g->Desde, 1, 1);
    capa->addWidget(new QLabel(QStringLiteral("Hasta"), caja), 2, 0);
    capa->addWidget(g->Hasta, 2, 1);
    TGrupoNumeros *p = g.get();
    EnTodos(p->Todos, [p] { MarcarTodos(p->Todos, p->Desde, p->Hasta); });
    p->Todos->setChecked(true);
    // Goes before the start values are written, not after: ticking the box empties the edits, and
    // the values would be lost.
    MarcarTodos(p->Todos, p->Desde, p->Hasta);
    // The start values stand in the disabled edits until the box is ticked again.
    p->Desde->setText(Desde);
    p->Hasta->setText(Hasta);
    FNumeros.push_back(std::move(g));
    return p;
}

// The two years are start values, not limits: with the box unticked and both left as they are, no
// condition is added and a row of 2150 is found too.
TFormConsultaBase::TGrupoNumeros *TFormConsultaBase::GrupoPeriodos(QWidget *Pestana, const QString &Titulo) {
    return GrupoNumeros(Pestana, Titulo, QStringLiteral("Periodo"), QStringLiteral("1899"), QStringLiteral("2099"));
}

// A 0 left untouched sets no lower bound, so negative amounts are listed as well. Typing 0,00 does
// set one: the text is no longer the start value, it is read as a number, and only amounts from
// zero up remain.
TFormConsultaBase::TGrupoNumeros *TFormConsultaBase::GrupoImportes(QWidget *Pestana, const QString &Titulo) {
    return GrupoNumeros(Pestana, Titulo, QStringLiteral("Importe"), QStringLiteral("0"), QStringLiteral("9999999"));
}

TFormConsultaBase::TGrupoSiNo *TFormConsultaBase::GrupoSiNo(QWidget *Pestana, const QString &Titulo,
                                                            const QString &NombreTodos, const QString &NombrePrimero,
                                                            const QString &TextoPrimero, const QString &NombreSegundo,
                                                            const QString &TextoSegundo, bool SegundoMarcado) {
    auto g = std::make_unique<TGrupoSiNo>();
    QGroupBox *caja = NuevoGrupo(Pestana, Titulo);
    auto *capa = new QVBoxLayout(caja);
    g->Todos = new QCheckBox(QStringLiteral("Todos"), caja);
    g->Todos->setObjectName(NombreTodos);
    // Both buttons share the box as parent, which makes Qt keep them exclusive: checking one
    // unchecks the other.
    g->Primero = new QRadioButton(TextoPrimero, caja);
    g->Primero->setObjectName(NombrePrimero);
    g->Segundo = new QRadioButton(TextoSegundo, caja);
    g->Segundo->setObjectName(NombreSegundo);
    (SegundoMarcado ? g->Segundo : g->Primero)->setChecked(true);
    capa->addWidget(g->Todos);
    capa->addWidget(g->Primero);
    capa->addWidget(g->Segundo);
    TGrupoSiNo *p = g.get();
    // The radio buttons stay enabled: the box only recolours its caption.
    EnTodos(p->Todos, [p] { MarcarTodos(p->Todos); });
    p->Todos->setChecked(true);
    MarcarTodos(p->Todos);
    FSiNo.push_back(std::move(g));
    return p;
}

// The buttons come back in the order of NombresTextos, so callers pick them by index.
QList<QRadioButton *> TFormConsultaBase::GrupoOpciones(QWidget *Pestana, const QString &Titulo,
                                                       const QList<QPair<QString, QString>> &NombresTextos,
                                                       int Marcado) {
    QGroupBox *caja = NuevoGrupo(Pestana, Titulo);
    auto *capa = new QVBoxLayout(caja);
    QList<QRadioButton *> botones;
    for (const auto &[nombre, texto] : NombresTextos) {
        auto *r = new QRadioButton(texto, caja);
        r->setObjectName(nombre);
        capa->addWidget(r);
        botones << r;
    }
    // An index outside the list, such as -1, leaves the group with no button checked.
    if (Marcado >= 0 && Marcado < botones.size()) botones[Marcado]->setChecked(true);
    return botones;
}

void TFormConsultaBase::Columnas(const std::vector<ui::GridColumn> &Columnas) {
    QList<ui::GridColumn> c(Columnas.begin(), Columnas.end());
    // Overrides whatever the caller set, on a copy of its columns. The mark column from
    // PrepararListaMarcas would lose its editing if it were passed through here.
    for (ui::GridColumn &col : c) col.readOnly = true;
    qvDBGridConsulta->setColumns(c);
}

ui::GridColumn TFormConsultaBase::PrepararListaMarcas(int AltoFila, int AnchoMarca) {
    // The grid as a whole becomes editable, so from here on it is the readOnly of each column that
    // protects the data. Rows can be neither added nor deleted. The mark column is returned and
    // not installed: the caller sets it together with its own columns.
    qvDBGridConsulta->gridReadOnly = false;
    qvDBGridConsulta->allowInsert = false;
    qvDBGridConsulta->allowDelete = false;
    qvDBGridConsulta->setTitleLines(2);
    qvDBGridConsulta->setTitleColor(QColor(255, 191, 60));
    qvDBGridConsulta->setAlternateColor(QColor(254, 244, 233));
    qvDBGridConsulta->setRowHeightPercent(AltoFila);
    ui::GridColumn marca = ColumnaConsulta("SELECCIONAR", AnchoMarca, "");
    marca.readOnly = false;
    marca.checkBox = true;
    return marca;
}

void TFormConsultaBase::CargarListaMarcas(db::DataSet &Lista, TqvIBQuery &Consulta,
                                          const std::function<void()> &Completar) {
    TqvEsperando espera(*PanelEspera);
    // Neither data set updates its controls during the copy. The guards end when the method does,
    // after the list is back on its first row.
    db::ControlsDisabled sin(Lista);
    db::ControlsDisabled quieta(Consulta);
    Lista.close();
    Lista.open();
    // Each field of the list with the query's of the same name, found once.
    std::vector<std::pair<db::Field *, db::Field *>> copias;
    // A field of the list with no namesake in the query is skipped, and stays for Completar to
    // fill.
    for (db::Field *f : Lista.fields())
        if (db::Field *o = Consulta.findField(f->fieldName())) copias.emplace_back(f, o);
    db::Field &marca = Lista.fieldByName(QStringLiteral("SELECCIONAR"));
    // The query must already be open. It is walked from its first row and left past its last one.
    for (Consulta.first(); !Consulta.eof(); Consulta.next()) {
        Lista.append();
        for (const auto &[f, o] : copias) f->setValue(o->value());
        // Rows start marked. This follows the copy, so a SELECCIONAR column in the query would not
        // prevail, and precedes Completar, which can still unmark the row before it is posted.
        marca.setValue(1);
        if (Completar) Completar();
        Lista.post();
        TqvPanelEspera::Bombear();
    }
    Lista.first();
}

void TFormConsultaBase::EnCadaFila(db::DataSet &Lista, const std::function<void(db::DataSet &)> &Fila) {
    db::ControlsDisabled sin(Lista);
    // A row being edited is cancelled, not stored, before the cursor moves: what was typed in it
    // is lost.
    if (Lista.isEditing()) Lista.cancel();
    std::vector<db::Bookmark> filas;
    // The rows are noted before the first change, so each one is visited once even if storing it
    // moves it elsewhere in the view.
    for (Lista.first(); !Lista.eof(); Lista.next()) filas.push_back(Lista.getBookmark());
    // The rows keep their places as they are stored: the next one is usually
    // the one after, and a search by bookmark walks the whole view.
    bool primera = true;
    for (db::Bookmark b : filas) {
        if (!primera) Lista.next();
        primera = false;
        // If next() already landed on b, nothing needs searching. Otherwise a row that no longer
        // exists is skipped, and one that has moved is reached by its bookmark. After a skip the
        // cursor may be off by some rows, which this same test puts right on the next turn.
        if (Lista.eof() || Lista.getBookmark() != b) {
            if (!Lista.bookmarkValid(b)) continue;
            Lista.gotoBookmark(b);
        }
        // Fila gets the row in edit state and should only set values, leaving the posting and the
        // moving to this loop.
        Lista.edit();
        Fila(Lista);
        Lista.post();
    }
    Lista.first();
}

// ---------------------------------------------------------------- conditions

void TFormConsultaBase::CondicionCodigos(TConstructorSQL &B, const TGrupoCodigos &G, const QString &Columna,
                                         const QString &Parametro) {
    if (G.Todos->isChecked()) return;
    // Each end counts by itself, so an empty one leaves the range open on that side. With
    // CLIENTES.CODIGO, CLI and 100 in Desde, the line is AND(CLIENTES.CODIGO >= :CLIDESDE) with
    // "100" bound as text. In a character column the comparison is by text, where "9" comes after
    // "10". The line starts with AND, so the SQL before it must already have a WHERE.
    if (!G.Desde->text().isEmpty())
        B.Condicion(QStringLiteral("AND(%1 >= :%2DESDE)").arg(Columna, Parametro), Parametro + QStringLiteral("DESDE"),
                    G.Desde->text());
    if (!G.Hasta->text().isEmpty())
        B.Condicion(QStringLiteral("AND(%1 <= :%2HASTA)").arg(Columna, Parametro), Parametro + QStringLiteral("HASTA"),
                    G.Hasta->text());
}

void TFormConsultaBase::CondicionFechas(TConstructorSQL &B, const TGrupoFechas &G, const QString &Columna,
                                        const QString &Parametro, bool ConNulos) {
    if (G.Todas->isChecked()) return;
    // Whole days: from the first moment of Desde to before the first moment of the day after Hasta.
    const QString desde = Parametro + QStringLiteral("DESDE");
    const QString hasta = Parametro + QStringLiteral("HASTA");
    // Goes into both bounds: a row without a date must pass the two of them, and would be dropped
    // by the one lacking it.
    const QString nulos = ConNulos ? QStringLiteral(" OR (%1 IS NULL)").arg(Columna) : QString();
    B.Condicion(QStringLiteral("AND((%1 >= :%2)%3)").arg(Columna, desde, nulos), desde, G.Desde->date());
    // With Hasta on 31 January the bound is before 1 February, so a row of the 31st at 23:59 is
    // included. A <= with the bare day would stop at its midnight.
    B.Condicion(QStringLiteral("AND((%1 < :%2)%3)").arg(Columna, hasta, nulos), hasta, G.Hasta->date().addDays(1));
}

void TFormConsultaBase::CondicionNumeros(TConstructorSQL &B, const TGrupoNumeros &G, const QString &Columna,
                                         const QString &Parametro) {
    if (G.Todos->isChecked()) return;
    const bool periodo = G.Nombre == QLatin1String("Periodo");
    // Handles one side of the range. Lado is the word the user reads in the message, Sufijo ends
    // the parameter name, and Inicio is the text that stands for no bound.
    auto cota = [&](const QLineEdit *Edit, const QString &Inicio, const char *Operador, const char *Lado,
                    const char *Sufijo) {
        const QString texto = Edit->text().trimmed();
        // Only the start value means no bound: an edit emptied by ticking the
        // box again holds no number, and the user is told so.
        if (texto == Inicio) return;
        QVariant valor;
        if (periodo) {
            bool ok = false;
            // Takes whole numbers only: "2020,5" or an empty text leaves ok false and valor
            // invalid, which leads to the message below.
            const int n = texto.toInt(&ok);
            if (ok) valor = n;
        } else if (const auto v = sys::parseSpanishNumber(texto)) {
            valor = *v;
        }
        // A number the column cannot hold is turned into a wrong entry, so the user is told which
        // field it is instead of getting a failed query.
        if (valor.isValid() && !CabeEnColumna(Columna, valor)) valor = QVariant();
        if (!valor.isValid()) {
            MostrarDialogo(QStringLiteral("Campo Erroneo"),
                           QStringLiteral("El campo %1 %2 es incorrecto").arg(G.Nombre, QLatin1String(Lado)), 4, 1);
            // Leaves only the lambda, not the method: this side adds no condition, while the other
            // one is still examined.
            return;
        }
        const QString nombre = Parametro + QLatin1String(Sufijo);
        B.Condicion(QStringLiteral("AND(%1 %2 :%3)").arg(Columna, QLatin1String(Operador), nombre), nombre, valor);
    };
    cota(G.Desde, G.InicioDesde, ">=", "Desde", "DESDE");
    cota(G.Hasta, G.InicioHasta, "<=", "Hasta", "HASTA");
}

void TFormConsultaBase::CondicionSiNo(TConstructorSQL &B, const TGrupoSiNo &G, const QString &LineaPrimero,
                                      const QString &LineaSegundo) {
    // Without the box, the radio button that is on selects which of the caller's two lines is
    // added as it stands, with no parameter.
    if (G.Todos->isChecked()) return;
    if (G.Primero->isChecked())
        B.Linea(LineaPrimero);
    else if (G.Segundo->isChecked())
        B.Linea(LineaSegundo);
}

// ---------------------------------------------------------------- actions

void TFormConsultaBase::RecorrerConsulta(const std::function<void(db::DataSet &)> &Fila) {
    db::DataSet &q = FConsulta;
    {
        // The grid follows once at the end, not row by row; the rows not read
        // yet are read in the background first.
        db::ControlsDisabled quieta(q);
        db::fetchRemainingRows(q);
        q.first();
        while (!q.eof()) {
            // Fila must leave the cursor where it is, since next() is called right after it;
            // moving it would skip or repeat rows.
            Fila(q);
            q.next();
            TqvPanelEspera::Bombear();
        }
        // The walk ends on the last row, and that is where the grid stands once quieta ends with
        // this block.
        q.last();
    }
}

// Needs an IMPORTE column in the query. The sum is not rounded on the way: three rows of 0.333 add
// up to 0.999 and show as 1.00, while rounding row by row would give 0.99.
double TFormConsultaBase::SumarImportes() {
    double suma = 0;
    RecorrerConsulta([&](db::DataSet &q) { suma += q.fieldByName(QStringLiteral("IMPORTE")).asFloat(); });
    return suma;
}

void TFormConsultaBase::AbrirConsulta(const TConstructorSQL &B) {
    // Cleared before the attempt, so a query that fails does not leave the total of the previous
    // one on view.
    if (EditTotalImportes) EditTotalImportes->clear();
    IntentarOAvisar(QStringLiteral("Error en la consulta"),
                    QStringLiteral("Se produjo un error al realizar la consulta, asegurese de que las opciones son "
                                   "las correctas.Error: "),
                    2, [&] {
                        // Lives inside the attempt, so the waiting state ends as soon as an error
                        // leaves this function, before it can be reported to the user.
                        TqvEsperando espera(*PanelEspera);
                        B.Aplicar(FConsulta);
                        FConsulta.open();
                        // Adding up reads the result to its end, a cost that windows without a
                        // total do not pay.
                        if (EditTotalImportes) EditTotalImportes->setText(TextoTotalImportes(SumarImportes()));
                    });
}

void TFormConsultaBase::SpeedButtonSeleccionConsultaClick() {
    // A new builder on each click, so no condition remains from the previous selection.
    // ConstruirSQL finishes before AbrirConsulta touches the query, which means a message about a
    // wrong number appears while the earlier result is still in the grid.
    TConstructorSQL b;
    ConstruirSQL(b);
    AbrirConsulta(b);
}

void TFormConsultaBase::SpeedButtonListadoConsultaClick() {
    // Before any "Selección" there is nothing to list, and nothing is said.
    if (!FConsulta.active()) return;
    ImprimirListadoTipo(TipoListado(), 0, this);
}

void TFormConsultaBase::BotonExcelClick() { ExportarExcel(qvDBGridConsulta, windowTitle()); }

void TFormConsultaBase::SpeedButtonCerrarClick() { VolverFormularioAnterior(this); }

void TFormConsultaBase::qvBotonAyudaClick() { MostrarAyuda(FPaginaAyuda); }

// The object names are fixed here and in the ready-made groups that follow, so adding the same one
// twice to a window gives two controls with one name.
TFormConsultaBase::TGrupoCodigos *TFormConsultaBase::GrupoTiposContrato(QWidget *Pestana) {
    return GrupoCodigos(Pestana, QStringLiteral(" Tipo Contratos "), QStringLiteral("CheckBoxTiposTodos"),
                        QStringLiteral("qvDBEditLookupTipoDesde"), QStringLiteral("qvDBEditLookupTipoHasta"),
                        TBusquedaConsulta::TiposContrato);
}

// Busqueda only decides whether the search lists clients by code; the length limit comes from
// CLIENTES.CODIGO for both client kinds.
TFormConsultaBase::TGrupoCodigos *TFormConsultaBase::GrupoClientes(QWidget *Pestana, TBusquedaConsulta Busqueda) {
    return GrupoCodigos(Pestana, QStringLiteral(" Clientes "), QStringLiteral("CheckBoxClientesTodos"),
                        QStringLiteral("qvDBEditLookupClienteDesde"), QStringLiteral("qvDBEditLookupClienteHasta"),
                        Busqueda);
}

TFormConsultaBase::TGrupoCodigos *TFormConsultaBase::GrupoContratos(QWidget *Pestana) {
    return GrupoCodigos(Pestana, QStringLiteral(" Contratos "), QStringLiteral("CheckBoxContratosTodos"),
                        QStringLiteral("qvDBEditLookupContratoDesde"), QStringLiteral("qvDBEditLookupContratoHasta"),
                        TBusquedaConsulta::Contratos);
}

TFormConsultaBase::TGrupoFechas *TFormConsultaBase::GrupoFirma(QWidget *Pestana) {
    return GrupoFechas(Pestana, QStringLiteral(" Fecha Firma"), QStringLiteral("CheckBoxFirmaTodas"),
                       QStringLiteral("DateTimePickerFirmaDesde"), QStringLiteral("DateTimePickerFirmaHasta"));
}

TFormConsultaBase::TGrupoFechas *TFormConsultaBase::GrupoCancelacion(QWidget *Pestana) {
    return GrupoFechas(Pestana, QStringLiteral(" Fecha Cancelación"), QStringLiteral("CheckBoxCancelacionTodas"),
                       QStringLiteral("DateTimePickerCancelDesde"), QStringLiteral("DateTimePickerCancelHasta"));
}

// The last argument preselects "No Cancelados", but the group starts with its box ticked, so that
// choice has no effect until the user unticks it.
TFormConsultaBase::TGrupoSiNo *TFormConsultaBase::GrupoCancelados(QWidget *Pestana) {
    return GrupoSiNo(Pestana, QStringLiteral("Cancelados"), QStringLiteral("CheckBoxCanceladosTodos"),
                     QStringLiteral("suiRadioButtonSoloCancelados"), QStringLiteral(" Solo Cancelados"),
                     QStringLiteral("suiRadioButtonNoCancelados"), QStringLiteral(" No Cancelados"), true);
}

void TFormConsultaBase::GrupoOrdenNombreCodigo(QWidget *Pestana, QRadioButton *&PorNombre, QRadioButton *&PorCodigo) {
    const auto orden = GrupoOpciones(Pestana, QStringLiteral(" Ordenar "),
                                     {{QStringLiteral("RadioButtonOrdenarNombre"), QStringLiteral(" Por Nombre")},
                                      {QStringLiteral("RadioButtonOrdenarCodigo"), QStringLiteral(" Por Código")}},
                                     1);
    // These indexes follow the order of the pairs above, as does the 1 that checks "Por Código" at
    // the start: reordering the pairs means changing all three.
    PorNombre = orden[0];
    PorCodigo = orden[1];
}
