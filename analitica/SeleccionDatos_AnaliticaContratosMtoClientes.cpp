/*
 * Turns a choice of customer contract filters into one SQL statement with named parameters, and
 * holds the dialog in which that choice is made. A single filter table, built once, drives both
 * sides: the dialog makes one row per entry, and the statement builder finds its entries by name,
 * so table position links a row, its flag and its pair of texts. On confirming, the controls are
 * read into a TSeleccionClientes, SqlAnaliticaClientes checks it and builds the text, the query
 * receives it, and the wait panel's worker reads the rows. Years, months or dates that don't fit
 * raise an exception before that read starts.
 */
#include "analitica/SeleccionDatos_AnaliticaContratosMtoClientes.h"

#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/ui/datetyping.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace analitica {

// Points to the dialog built last, or null. The constructor overwrites it without looking at the
// old value, so it doesn't own the dialog.
TFormSeleccionDatos_AnaliticaContratosMtoClientes *FormSeleccionDatos_AnaliticaContratosMtoClientes = nullptr;

namespace {

TFiltroSeleccion rango(const char *n, const char *casilla, const char *e, const char *g, const char *c, QStringList sql,
                       QStringList columnas, const char *caption) {
    TFiltroSeleccion f = FiltroSeleccion(n, e, g, c, sql, columnas, caption);
    f.Casilla = QLatin1String(casilla);
    return f;
}

std::vector<TFiltroSeleccion> crearFiltros() {
    // Inside this lookup C is CLIENTES, while in the filter columns below the customer is CL and C
    // is the contract. The left joins keep customers that have no portfolio, payment form or agent
    // in the list.
    const QStringList clientes = {
        QStringLiteral("SELECT C.CODIGO,"),
        QStringLiteral("C.NOMBRE, C.NIF, C.RAZONSOCIAL, C.TELEFONO1, C.DIRECCION, C.IDCLIENTES,"),
        QStringLiteral("CA.CODIGO AS CODIGOCARTERA, CA.NOMBRE AS NOMBRECARTERA, FP.CODIGO AS CODIGOFORMAPAGO,"),
        QStringLiteral("FP.NOMBRE AS NOMBREFORMAPAGO, AV.CODIGO AS CODIGOAGENTE, AV.NOMBRE AS NOMBREAGENTE"),
        QStringLiteral("FROM CLIENTES C"),
        QStringLiteral("LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = C.CARTERA"),
        QStringLiteral("LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = C.FORMAPAGO"),
        QStringLiteral("LEFT JOIN AGENTESVENTA AV ON AV.IDAGENTESVENTA = C.AGENTEVENTA"),
        QStringLiteral("ORDER BY C.CODIGO")};
    const QStringList tipos = SqlTiposContrato(), contratos = SqlContratos();
    const QStringList articulos = {QStringLiteral("SELECT A.CODIGO,"), QStringLiteral("A.NOMBRE, A.IDARTICULOS"),
                                   QStringLiteral("FROM ARTICULOS A"), QStringLiteral("ORDER BY A.CODIGO")};
    const QStringList c15 = ColumnasCodigoNombre(15, 50), c8 = ColumnasCodigoNombre(8, 50);
    // The alias in each column must exist in the text given by TDatos::TextoAnaliticaClientes,
    // because the column goes into the condition unchanged. Periodo has no lookup query or
    // columns: its bounds are years converted from text.
    return {
        rango("Cliente", "CheckBoxClientesTodos", "Clientes", "Contratos", "CL.CODIGO", clientes,
              {QStringLiteral("CODIGO@10@Código"), QStringLiteral("NOMBRE@35@Nombre"), QStringLiteral("NIF@12@N.I.F."),
               QStringLiteral("RAZONSOCIAL@35@Razón Social"), QStringLiteral("TELEFONO1@15@Teléfono"),
               QStringLiteral("DIRECCION@35@Dirección")},
              "Seleccione un Cliente"),
        rango("TipoContrato", "CheckBoxTipoContratoTodos", "Tipo Contrato", "Contratos", "T.CODIGO", tipos, c15,
              "Seleccione un Tipo de Contrato"),
        rango("Contrato", "CheckBoxContratosTodos", "Contratos", "Contratos", "C.CODIGO", contratos, c15,
              "Seleccione un Contrato"),
        rango("LineaProducto", "CheckBoxLineaProductoTodos", "Líneas Producto", "Contratos", "LP.CODIGO",
              SqlCodigoNombre(QStringLiteral("CONTRATOSLINEAPRODUCTO")), c15, "Seleccione una Línea de Producto"),
        rango("Periodo", "CheckBoxPeriodoTodos", "Periodo", "Periodo", "F.ANIO", {}, {}, ""),
        rango("Concepto", "CheckBoxConceptoTodos", "Concepto", "Concepto", "A.CODIGO", articulos,
              ColumnasCodigoNombre(25, 60), "Seleccione un Concepto"),
        rango("Actividad", "CheckBoxActividadTodos", "Actividad", "Concepto", "AC.CODIGO",
              SqlCodigoNombre(QStringLiteral("ACTIVIDADESARTICULOS")), c8, "Seleccione una Actividad"),
        rango("GrupoFamilia", "CheckBoxGrupoFamTodos", "Grupo Familia", "Concepto", "GF.CODIGO",
              SqlCodigoNombre(QStringLiteral("GRUPOSFAMILIAS")), c8, "Seleccione un Grupo de Familia"),
        rango("Familia", "CheckBoxFamiliaTodos", "Familia", "Concepto", "FA.CODIGO",
              SqlCodigoNombre(QStringLiteral("FAMILIASARTICULOS")), c8, "Seleccione una Familia"),
        rango("Gama", "CheckBoxGamaTodos", "Gama", "Concepto", "GA.CODIGO", SqlCodigoNombre(QStringLiteral("GAMAS")),
              c8, "Seleccione una Gama"),
    };
}

int indiceFiltro(const QString &nombre) {
    const auto &v = FiltrosClientes();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].Nombre == nombre) return int(i);
    throw std::logic_error("rango desconocido");
}

// The position is the month number less one, which LeerOpcion relies on when it adds 1 to the
// combo index.
const QStringList &meses() {
    static const QStringList m = {
        QStringLiteral(" Enero"),   QStringLiteral(" Febrero"),   QStringLiteral(" Marzo"),
        QStringLiteral(" Abril"),   QStringLiteral(" Mayo"),      QStringLiteral(" Junio"),
        QStringLiteral(" Julio"),   QStringLiteral(" Agosto"),    QStringLiteral(" Septiembre"),
        QStringLiteral(" Octubre"), QStringLiteral(" Noviembre"), QStringLiteral(" Diciembre")};
    return m;
}

// The period's years, in order.
void aniosPeriodo(const QString &textoDesde, const QString &textoHasta, int &desde, int &hasta) {
    desde = AnioSeleccion(textoDesde, "Desde");
    hasta = AnioSeleccion(textoHasta, "Hasta");
    // Equal years pass, so 2023 to 2023 selects that single year. Both texts have been converted
    // by now, so the comparison is between numbers and not between strings.
    if (hasta < desde)
        throw std::invalid_argument(QStringLiteral("El periodo Hasta (%1) es anterior al periodo Desde (%2).")
                                        .arg(hasta)
                                        .arg(desde)
                                        .toStdString());
}

// The date condition of one option: months of the period's years, or whole days.
void condicionFecha(const TOpcionFechaClientes &o, const QString &columna, const QString &prefijo,
                    const QString &nombre, const TSeleccionClientes &s, QStringList &sql,
                    QList<QPair<QString, QVariant>> &p) {
    // Month mode borrows its years from the Periodo range, so that range limits both F.ANIO and
    // the contract's date.
    if (o.Opcion == TOpcionFechaClientes::Mes) {
        const int fila = indiceFiltro(QStringLiteral("Periodo"));
        // A flag missing from the list counts as ticked, as it does in SqlAnaliticaClientes. With
        // the range open there are no years to put beside the months.
        if (s.Todos.value(fila, true))
            throw std::invalid_argument(
                QStringLiteral("Para elegir la %1 por meses indique los años en el Periodo Desde y Hasta.")
                    .arg(nombre)
                    .toStdString());
        int desde = 0, hasta = 0;
        aniosPeriodo(s.Textos.value(2 * fila), s.Textos.value(2 * fila + 1), desde, hasta);
        // A month not chosen leaves that side open: from January, up to December.
        const int m1 = o.MesDesde >= 1 && o.MesDesde <= 12 ? o.MesDesde : 1;
        // With no first month and March as the last, 0 and 3 become 1 and 3. With May and no last
        // month, 5 and 0 become 5 and 12, which is why the order is checked only after these
        // defaults.
        const int m2 = o.MesHasta >= 1 && o.MesHasta <= 12 ? o.MesHasta : 12;
        if (m2 < m1)
            throw std::invalid_argument(
                QStringLiteral("El mes Hasta de la %1 es anterior al mes Desde.").arg(nombre).toStdString());
        // Year and month are tested apart, so years 2022 to 2023 with months 3 to 5 give March to
        // May of both years, not one run from March 2022 to May 2023. A contract with a null date
        // meets neither condition and drops out.
        sql << QStringLiteral("AND (EXTRACT(YEAR FROM %1) BETWEEN :%2ANIODESDE AND :%2ANIOHASTA)").arg(columna, prefijo)
            << QStringLiteral("AND (EXTRACT(MONTH FROM %1) BETWEEN :%2MESDESDE AND :%2MESHASTA)").arg(columna, prefijo);
        p.append({prefijo + QStringLiteral("ANIODESDE"), desde});
        p.append({prefijo + QStringLiteral("ANIOHASTA"), hasta});
        p.append({prefijo + QStringLiteral("MESDESDE"), m1});
        p.append({prefijo + QStringLiteral("MESHASTA"), m2});
    } else if (o.Opcion == TOpcionFechaClientes::Fechas) {
        // A default QDate is invalid, so a selection prepared in code with mode Fechas but no
        // dates ends here.
        if (!o.Desde.isValid() || !o.Hasta.isValid())
            throw std::invalid_argument(
                QStringLiteral("Indique las fechas Desde y Hasta de la %1.").arg(nombre).toStdString());
        // The same day on both sides is accepted and selects that one day.
        if (o.Hasta < o.Desde)
            throw std::invalid_argument(
                QStringLiteral("La fecha Hasta de la %1 es anterior a la fecha Desde.").arg(nombre).toStdString());
        // The whole last day, whatever time of it the column holds: before the next day's start.
        sql << QStringLiteral("AND (%1 >= :%2DESDE) AND (%1 < :%2HASTA)").arg(columna, prefijo);
        p.append({prefijo + QStringLiteral("DESDE"), o.Desde});
        // The bound is exclusive: for a last day of 31/03/2024 the value sent is 01/04/2024, so a
        // signature stored as 31/03/2024 18:30 is still included.
        p.append({prefijo + QStringLiteral("HASTA"), o.Hasta.addDays(1)});
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so references to the table and its
// entries stay valid.
const std::vector<TFiltroSeleccion> &FiltrosClientes() {
    static const std::vector<TFiltroSeleccion> v = crearFiltros();
    return v;
}

// A selection to be changed with PonerRango has to start here: a bare TSeleccionClientes has empty
// lists, and PonerRango writes into them by index.
TSeleccionClientes TSeleccionClientes::Inicial() {
    TSeleccionClientes s;
    IniciarSeleccion(FiltrosClientes(), s.Todos, s.Textos);
    return s;
}

// Clearing the flag matters as much as storing the texts, since the builder skips a range whose
// flag is set. LineaProducto, index 3, writes Textos[6] and Textos[7]. Nothing is checked here; a
// wrong year shows up only when the statement is built.
void TSeleccionClientes::PonerRango(const QString &Nombre, const QString &Desde, const QString &Hasta) {
    const int i = indiceFiltro(Nombre);
    Todos[i] = false;
    Textos[2 * i] = Desde;
    Textos[2 * i + 1] = Hasta;
}

// The parameter list is emptied first, so whatever the caller had in it is lost. If a check raises
// an exception midway, the list is left partly filled and must not be used.
QString SqlAnaliticaClientes(const TSeleccionClientes &s, int Empresa, QList<QPair<QString, QVariant>> &p) {
    p.clear();
    // What is appended starts with AND, so the base text must end at a point where a condition can
    // continue.
    QStringList sql{TDatos::TextoAnaliticaClientes()};
    p.append({QStringLiteral("EMPRESA"), Empresa});
    // The conditions in their own order, not the dialog's.
    static const char *orden[] = {"Cliente",   "Periodo",      "TipoContrato", "Contrato", "Concepto",
                                  "Actividad", "GrupoFamilia", "Familia",      "Gama",     "LineaProducto"};
    // Each name must match a table entry exactly. A filter added to the table but not to this list
    // would get its row in the dialog and have no effect on the statement.
    for (const char *n : orden) {
        const int i = indiceFiltro(QLatin1String(n));
        if (s.Todos.value(i, true)) continue;
        const TFiltroSeleccion &f = FiltrosClientes()[size_t(i)];
        const QString nombre = f.Nombre.toUpper();
        QVariant desde = s.Textos.value(2 * i), hasta = s.Textos.value(2 * i + 1);
        // The years are bound as integers, while the other ranges are bound as the text that was
        // typed.
        if (f.Nombre == QLatin1String("Periodo")) {
            int a = 0, b = 0;
            aniosPeriodo(desde.toString(), hasta.toString(), a, b);
            desde = a;
            hasta = b;
        }
        // The upper-cased filter name makes the parameter names unique: Familia gives FA.CODIGO
        // BETWEEN :FAMILIADESDE AND :FAMILIAHASTA, with both ends included.
        sql << QStringLiteral("AND (%1 BETWEEN :%2DESDE AND :%2HASTA)").arg(f.Columna, nombre);
        p.append({nombre + QStringLiteral("DESDE"), desde});
        p.append({nombre + QStringLiteral("HASTA"), hasta});
    }
    // SoloCancelados counts only while EstadoTodos is false. A null CANCELACION_EN_PERIODO is
    // treated as not cancelled, and comparing with 0 alone would lose those rows.
    if (!s.EstadoTodos)
        sql << (s.SoloCancelados
                    ? QStringLiteral("AND F.CANCELACION_EN_PERIODO = 1")
                    : QStringLiteral("AND ( F.CANCELACION_EN_PERIODO = 0 OR F.CANCELACION_EN_PERIODO IS NULL )"));
    // Both date options can be active at once, so each has its own prefix; a shared one would give
    // two values to the same parameter name.
    condicionFecha(s.Cancelacion, QStringLiteral("C.FECHACANCELACION"), QStringLiteral("FCANCELACION"),
                   QStringLiteral("Fecha de Cancelación"), s, sql, p);
    condicionFecha(s.Firma, QStringLiteral("C.FECHAFIRMA"), QStringLiteral("FFIRMA"), QStringLiteral("Fecha de Firma"),
                   s, sql, p);
    // The order clause has to come after the last condition, so further conditions belong above
    // this line.
    sql << QStringLiteral(" ORDER BY C.CODIGO, CL.CODIGO ASC");
    return sql.join(QLatin1Char('\n'));
}

// ================================================================ dialog

TFormSeleccionDatos_AnaliticaContratosMtoClientes::TFormSeleccionDatos_AnaliticaContratosMtoClientes(int Empresa,
                                                                                                     QWidget *parent)
    : TDialogoSeleccion(parent), empresa_(Empresa) {
    setObjectName(QStringLiteral("FormSeleccionDatos_AnaliticaContratosMtoClientes"));
    setWindowTitle(QStringLiteral("Seleccionar"));
    FormSeleccionDatos_AnaliticaContratosMtoClientes = this;
    QVBoxLayout *raiz = CrearCabeceraSeleccion(this, QStringLiteral("Analítica Contratos de Mantenimiento Clientes"));
    QMap<QString, QGridLayout *> grupos;
    // Looking up an unknown group inserts a null pointer, and the reference then stores the new
    // grid in the map. Groups are therefore created in the order the table first names them:
    // Contratos, Periodo, Concepto.
    auto grupo = [&](const QString &g) {
        QGridLayout *&l = grupos[g];
        if (!l) l = CrearGrupoRangos(this, g, raiz);
        return l;
    };
    // Filas must keep the table's order, because LeerFilas turns it into the flags and texts that
    // the builder reads by table index.
    for (const TFiltroSeleccion &f : FiltrosClientes()) Filas << CrearFilaSeleccion(this, grupo(f.Grupo), f, empresa_);
    // The state of the period, in the contracts' group.
    TEstadoSeleccion estado;
    // This helper is a local holder; the dialog keeps just the pointers copied from it below.
    estado.Crear(this, grupo(QStringLiteral("Contratos")), true);
    CheckBoxCanceladoTodos = estado.Todos;
    RadioButtonNoCancelados = estado.NoCancelados;
    RadioButtonSoloCancelados = estado.SoloCancelados;

    // The date options, in the period's group.
    QGridLayout *periodo = grupo(QStringLiteral("Periodo"));
    CrearOpcionFecha(FechasCancelacion, periodo, QStringLiteral("Cancelacion"),
                     QStringLiteral("   Fecha de Cancelación   "));
    CrearOpcionFecha(FechasFirma, periodo, QStringLiteral("Firma"), QStringLiteral("   Fecha de Firma   "));

    BotonConfirmar = CrearPieSeleccion(this, raiz);
    connect(BotonConfirmar, &TqvButton::clicked, this, [this] { AplicarSeleccion(); });
    Espera.Crear(this);
}

// A date option of the period: all, months or dates, its controls named after
// Raiz (suiRadioGroupFechasRaiz, suiComboBoxFRaizMesDesde, EditFRaizDesde...).
void TFormSeleccionDatos_AnaliticaContratosMtoClientes::CrearOpcionFecha(OpcionFecha &o, QGridLayout *periodo,
                                                                         const QString &Raiz, const QString &Titulo) {
    const QString grupoNombre = QStringLiteral("suiRadioGroupFechas") + Raiz;
    auto *caja = new QWidget(this);
    auto *capa = new QGridLayout(caja);
    capa->setContentsMargins(0, 4, 0, 0);
    o.Grupo = new TqvRadioGroup(Titulo, caja);
    o.Grupo->setObjectName(grupoNombre);
    // The captions follow the values of TOpcionFechaClientes::Modo (0, 1, 2), since the item index
    // is used directly as the mode. Reordering them would change what each button selects.
    o.Grupo->setItems({QStringLiteral("  Todo"), QStringLiteral("  Mes "), QStringLiteral("  Fechas")});
    o.Grupo->setColumns(3);
    for (int i = 0; i < 3; ++i)
        o.Grupo->button(i)->setObjectName(
            grupoNombre + QStringList{QStringLiteral("Todo"), QStringLiteral("Mes"), QStringLiteral("Fechas")}[i]);
    // Set before the signal is connected, so it can't trigger CambiarOpcionFecha while the other
    // controls don't exist yet.
    o.Grupo->setItemIndex(0);
    capa->addWidget(o.Grupo, 0, 0, 2, 1);
    auto rotulo = [&](const QString &t, int fila, int col) {
        auto *l = new QLabel(t, caja);
        capa->addWidget(l, fila, col);
        o.Rotulos << l;
    };
    o.MesDesde = new QComboBox(caja);
    o.MesHasta = new QComboBox(caja);
    o.MesDesde->setObjectName(QStringLiteral("suiComboBoxF") + Raiz + QStringLiteral("MesDesde"));
    o.MesHasta->setObjectName(QStringLiteral("suiComboBoxF") + Raiz + QStringLiteral("MesHasta"));
    for (QComboBox *c : {o.MesDesde, o.MesHasta}) {
        c->addItems(meses());
        c->setMaxVisibleItems(12);
        // No month is chosen at first; LeerOpcion turns -1 into 0, which the builder reads as an
        // open side.
        c->setCurrentIndex(-1);
    }
    // The month captions must be created before the date ones: CambiarOpcionFecha takes captions 0
    // and 1 as the months' and 2 and 3 as the dates'.
    rotulo(QStringLiteral("Desde"), 0, 1);
    rotulo(QStringLiteral("Hasta"), 1, 1);
    capa->addWidget(o.MesDesde, 0, 2);
    capa->addWidget(o.MesHasta, 1, 2);
    o.Desde = new ui::DateEdit(caja);
    o.Hasta = new ui::DateEdit(caja);
    o.Desde->setObjectName(QStringLiteral("EditF") + Raiz + QStringLiteral("Desde"));
    o.Hasta->setObjectName(QStringLiteral("EditF") + Raiz + QStringLiteral("Hasta"));
    for (QDateEdit *d : {o.Desde, o.Hasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // Starting both at today gives valid dates in order, so choosing "Fechas" without touching
        // them selects the current day.
        d->setDate(QDate::currentDate());
    }
    rotulo(QStringLiteral("Desde"), 0, 3);
    rotulo(QStringLiteral("Hasta"), 1, 3);
    capa->addWidget(o.Desde, 0, 4);
    capa->addWidget(o.Hasta, 1, 4);
    // The box takes the next free row of the period's grid, so calling this twice stacks the two
    // options under the year range.
    periodo->addWidget(caja, periodo->rowCount(), 0, 1, 4);
    // The lambda outlives this call, so it holds a pointer to the dialog's own member. Passing a
    // local OpcionFecha would leave that pointer dangling.
    OpcionFecha *po = &o;
    connect(o.Grupo, &TqvRadioGroup::itemChosen, this, [this, po] { CambiarOpcionFecha(*po); });
    // The first selection was made before the connection, so the month and date controls are
    // hidden by this direct call.
    CambiarOpcionFecha(o);
}

// If a second dialog has replaced this one in the global pointer, destroying this one must leave
// that pointer alone.
TFormSeleccionDatos_AnaliticaContratosMtoClientes::~TFormSeleccionDatos_AnaliticaContratosMtoClientes() {
    if (FormSeleccionDatos_AnaliticaContratosMtoClientes == this)
        FormSeleccionDatos_AnaliticaContratosMtoClientes = nullptr;
}

void TFormSeleccionDatos_AnaliticaContratosMtoClientes::CambiarOpcionFecha(OpcionFecha &o) {
    const int i = o.Grupo->itemIndex();
    for (QWidget *w : std::initializer_list<QWidget *>{o.MesDesde, o.MesHasta, o.Rotulos[0], o.Rotulos[1]})
        w->setVisible(i == TOpcionFechaClientes::Mes);
    for (QWidget *w : std::initializer_list<QWidget *>{o.Desde, o.Hasta, o.Rotulos[2], o.Rotulos[3]})
        w->setVisible(i == TOpcionFechaClientes::Fechas);
}

TOpcionFechaClientes TFormSeleccionDatos_AnaliticaContratosMtoClientes::LeerOpcion(const OpcionFecha &o) {
    TOpcionFechaClientes r;
    r.Opcion = std::max(0, o.Grupo->itemIndex());
    // March is index 2 and gives 3; no choice is -1 and gives 0. Months and dates are read
    // whatever the mode, and condicionFecha uses just those the mode asks for.
    r.MesDesde = o.MesDesde->currentIndex() + 1;
    r.MesHasta = o.MesHasta->currentIndex() + 1;
    r.Desde = o.Desde->date();
    r.Hasta = o.Hasta->date();
    return r;
}

// Takes a copy of the controls without checking it; the checks happen when the statement is built
// from it.
TSeleccionClientes TFormSeleccionDatos_AnaliticaContratosMtoClientes::Seleccion() const {
    TSeleccionClientes s;
    LeerFilas(Filas, s.Todos, s.Textos);
    s.EstadoTodos = CheckBoxCanceladoTodos->isChecked();
    s.SoloCancelados = RadioButtonSoloCancelados->isChecked();
    s.Cancelacion = LeerOpcion(FechasCancelacion);
    s.Firma = LeerOpcion(FechasFirma);
    return s;
}

// The statement is built in full before the query is touched, so a rejected choice leaves the
// query with its previous text.
QString TFormSeleccionDatos_AnaliticaContratosMtoClientes::CambiarSql(QList<QPair<QString, QVariant>> &parametros) {
    const QString sql = SqlAnaliticaClientes(Seleccion(), empresa_, parametros);
    PonerSentencia(DatosConectados().qAnaliticaContratos, sql, parametros);
    return sql;
}

void TFormSeleccionDatos_AnaliticaContratosMtoClientes::AplicarSeleccion() {
    CargarSeleccion(*this, [this] {
        QList<QPair<QString, QVariant>> parametros;
        const QString sql = CambiarSql(parametros);
        std::shared_ptr<pivot::ColumnStore> hechos;
        // The step fills hechos, so the rows can be handed on only after this call returns.
        Espera.Trabajo.Ejecutar(*DatosSesion, {PasoLeerHechos(sql, parametros, hechos)});
        if (AlCargarHechos) AlCargarHechos(hechos);
    });
}

}  // namespace analitica
