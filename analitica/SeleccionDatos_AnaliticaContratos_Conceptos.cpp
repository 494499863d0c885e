/*
 * Builds the SQL for the invoiced concepts of contracts from a filter choice, and runs the dialog
 * that collects it, with an optional reload of the fact data before the read. A filter table sets
 * the rows, the conditions and the layout of the texts, in which a range takes two places and a
 * single-value filter one, so the texts must be walked in table order. On confirming, the years
 * are converted and the statement is built first, and then the reload, if ticked, and the read go
 * to the worker as one list of steps. Changing the table's order affects code that relies on
 * Periodo being first and on FormaPago closing the contract filters.
 */
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"

#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvScan.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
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

namespace {

QStringList tabla(const QString &t, const QString &alias = QStringLiteral("T")) { return SqlCodigoNombre(t, alias); }
QStringList cols(int a = 8, int b = 35, const QString &t2 = QStringLiteral("Nombre")) {
    return ColumnasCodigoNombre(a, b, t2);
}

// Empty columns are replaced by the default code and name pair, so passing {} gives the 8 and 35
// layout of cols(). That lets a call set its caption without spelling out the columns.
TFiltroConceptos rango(const char *n, const char *e, const char *g, const char *c, QStringList sql = {},
                       QStringList columnas = {}, const char *caption = "Seleccione una Gama") {
    return FiltroSeleccion(n, e, g, c, sql, columnas.isEmpty() ? cols() : columnas, caption);
}

std::vector<TFiltroConceptos> crearFiltros() {
    const QStringList agentes = tabla(QStringLiteral("AGENTESVENTA"), QStringLiteral("AV"));
    const QStringList clientes = {
        QStringLiteral("SELECT C.CODIGO,"),
        QStringLiteral("C.NOMBRE, C.NIF, C.RAZONSOCIAL, C.TELEFONO1, C.DIRECCION, C.IDCLIENTES"),
        QStringLiteral("FROM CLIENTES C"), QStringLiteral("ORDER BY C.CODIGO")};
    const QStringList tipos = SqlTiposContrato(), contratos = SqlContratos();
    const QStringList familia15 = cols(15, 35, QStringLiteral("Familia"));
    const QStringList familia8 = cols(8, 35, QStringLiteral("Familia"));
    std::vector<TFiltroConceptos> v;
    // Must stay first: AniosRecarga reads flag 0 and texts 0 and 1 as the period, and the dialog
    // ties the reload caption to row 0.
    TFiltroConceptos periodo = rango("Periodo", "Periodo", "Periodo", "TIEMPO_PERIODO_ANIO");
    v.push_back(periodo);
    v.push_back(rango("Cliente", "Cliente", "Cliente", "CLIENTE_CODIGO", clientes,
                      {QStringLiteral("CODIGO@12@Código"), QStringLiteral("NOMBRE@35@Nombre"),
                       QStringLiteral("NIF@12@N.I.F."), QStringLiteral("RAZONSOCIAL@35@Razón Social"),
                       QStringLiteral("TELEFONO1@15@Teléfono"), QStringLiteral("DIRECCION@35@Dirección")},
                      "Seleccione un Cliente"));
    TFiltroConceptos pais = rango("Pais", "Pais", "Cliente", "GEOGRAFIA_PAIS");
    // A single value takes one text instead of two, which shifts all that follow. Periodo uses
    // texts 0 and 1, Cliente 2 and 3, Pais 4, Provincia 5, so CodPostal, at index 4, has texts 6
    // and 7 and not 8 and 9.
    pais.Rango = false;
    v.push_back(pais);
    TFiltroConceptos provincia = rango("Provincia", "Provincia", "Cliente", "GEOGRAFIA_PROVINCIA");
    provincia.Rango = false;
    v.push_back(provincia);
    v.push_back(rango("CodPostal", "Cód. Postal", "Cliente", "GEOGRAFIA_CODPOSTAL"));
    v.push_back(
        rango("Zona", "Zona", "Cliente", "GEOGRAFIA_ZONA_COD", tabla(QStringLiteral("ZONAS"), QStringLiteral("Z"))));
    v.push_back(rango("ClienteResponsable", "Responsable", "Cliente", "CLIENTE_RESPONSABLE_COD", agentes));
    v.push_back(rango("ClienteAgenteVenta", "Agente Venta", "Cliente", "CLIENTE_AGENTEVENTA_COD", agentes));
    v.push_back(rango("GrupoCliente", "Grupo Cliente", "Cliente", "CLIENTE_GRUPO_COD",
                      tabla(QStringLiteral("GRUPOSCLIENTES"))));
    v.push_back(rango("SubGrupoCliente", "SubGrupo Cliente", "Cliente", "CLIENTE_SUBGRUPO_COD",
                      tabla(QStringLiteral("SUBGRUPOSCLIENTES"))));
    v.push_back(
        rango("TipoCliente", "Tipo Cliente", "Cliente", "CLIENTE_TIPO_COD", tabla(QStringLiteral("TIPOSCLIENTES"))));
    v.push_back(rango("TipoContrato", "Tipo Contrato", "Contratos", "CONTRATO_TIPO_COD", tipos, cols(15, 35),
                      "Seleccione un Tipo de Contrato"));
    v.push_back(
        rango("Contrato", "Contrato", "Contratos", "CONTRATO_CODIGO", contratos, familia15, "Seleccione un Contrato"));
    v.push_back(rango("LineaProducto", "Líneas Producto", "Contratos", "CONTRATO_LINPRODUCTO_COD",
                      tabla(QStringLiteral("CONTRATOSLINEAPRODUCTO")), familia15, "Seleccione una Línea de Producto"));
    v.push_back(rango("ContratoResponsable", "Responsable", "Contratos", "CONTRATO_RESPONSABLE_COD", agentes, familia8,
                      "Seleccione un Tipo de Contrato"));
    v.push_back(rango("ContratoAgenteVenta", "Agente Venta", "Contratos", "CONTRATO_AGENTEVENTA_COD", agentes, familia8,
                      "Seleccione un Contrato"));
    // The name FormaPago is tested in the statement builder and in the dialog to place the state
    // filter. Renaming or removing this entry would drop the state condition and leave its boxes
    // uncreated.
    v.push_back(rango("FormaPago", "Forma Pago", "Contratos", "CONTRATO_FORMAPAGO_COD",
                      tabla(QStringLiteral("FORMASPAGO"), QStringLiteral("FP")), familia8,
                      "Seleccione una Línea de Producto"));
    v.push_back(rango("Concepto", "Concepto", "Concepto", "CONCEPTO_CODIGO",
                      tabla(QStringLiteral("ARTICULOS"), QStringLiteral("A")), cols(20, 60), "Seleccione un Concepto"));
    v.push_back(rango("Actividad", "Actividad", "Concepto", "CONCEPTO_ACTIVIDAD_COD",
                      tabla(QStringLiteral("ACTIVIDADESARTICULOS")), {}, "Seleccione una Actividad"));
    v.push_back(rango("GrupoFamilia", "Grupo Familia", "Concepto", "CONCEPTO_GRUPO_COD",
                      tabla(QStringLiteral("GRUPOSFAMILIAS")), {}, "Seleccione un Grupo de Familia"));
    v.push_back(rango("Familia", "Familia", "Concepto", "CONCEPTO_FAMILIA_COD",
                      tabla(QStringLiteral("FAMILIASARTICULOS")), {}, "Seleccione una Familia"));
    v.push_back(rango("Gama", "Gama", "Concepto", "CONCEPTO_GAMA_COD", tabla(QStringLiteral("GAMAS"))));
    v.push_back(rango("Marca", "Marca", "Concepto", "CONCEPTO_MARCA_COD", tabla(QStringLiteral("MARCAS"))));
    return v;
}

int anio(const QString &t, const char *cual) { return AnioSeleccion(t, cual); }

}  // namespace

// The table is built on first use and then shared, so the dialog and the builder see the same
// order and the references they take stay valid.
const std::vector<TFiltroConceptos> &FiltrosConceptos() {
    static const std::vector<TFiltroConceptos> v = crearFiltros();
    return v;
}

TSeleccionConceptos TSeleccionConceptos::Inicial() {
    TSeleccionConceptos s;
    IniciarSeleccion(FiltrosConceptos(), s.Todos, s.Textos);
    return s;
}

// Postal codes are compared as text, where "28013" sorts after "28", so a bare prefix as the upper
// bound would leave out its own codes. Filling up to ten characters turns "28" into "2899999999",
// which takes them in. Empty text and text of ten or more characters come back unchanged.
QString CodPostalHasta(const QString &t) {
    if (t.isEmpty() || t.size() >= 10) return t;
    return t.leftJustified(10, QLatin1Char('9'));
}

// Gives the years for the reload. With the period open, or its flag missing, it uses the fixed
// span 1980 to 2050; otherwise it converts the two typed years and lets a conversion error reach
// the caller.
void AniosRecarga(const TSeleccionConceptos &s, int &Desde, int &Hasta) {
    if (s.Todos.value(0, true)) {
        Desde = 1980;
        Hasta = 2050;
        return;
    }
    Desde = anio(s.Textos.value(0), "Desde");
    Hasta = anio(s.Textos.value(1), "Hasta");
}

QString SqlAnaliticaConceptos(const TSeleccionConceptos &s, int Empresa, QList<QPair<QString, QVariant>> &Parametros) {
    // Earlier contents are discarded, so the list matches this statement alone once the function
    // returns.
    Parametros.clear();
    QStringList sql{TDatos::TextoAnaliticaConceptos()};
    Parametros.append({QStringLiteral("CONTRATO_IDEMPRESA"), Empresa});
    const auto &filtros = FiltrosConceptos();
    // Position in Textos, kept apart from the filter index because single-value filters take one
    // place and ranges two.
    int t = 0;
    for (size_t i = 0; i < filtros.size(); ++i) {
        const TFiltroConceptos &f = filtros[i];
        const QString desde = s.Textos.value(t), hasta = f.Rango ? s.Textos.value(t + 1) : QString();
        // Advances before the flag is looked at, because an open filter still owns its places.
        // Moving this below the continue would make the filters after it read the wrong texts.
        t += f.Rango ? 2 : 1;
        // With the payment form open its own condition is skipped, but the state condition has to
        // be added before continuing, or it would depend on whether a payment form was chosen.
        if (s.Todos.value(int(i), true)) {
            // The state filter stands between the contract filters and the concept ones.
            if (f.Nombre == QLatin1String("FormaPago") && !s.EstadoTodos)
                sql << (s.SoloCancelados ? QStringLiteral("AND (CONTRATO_CANCELADO = 1)")
                                         : QStringLiteral("AND (CONTRATO_CANCELADO = 0)"));
            continue;
        }
        const QString p = f.Nombre.toUpper();
        // The years are compared as numbers and bound as integers, so they stay out of the UPPER
        // comparison used for text codes.
        if (f.Nombre == QLatin1String("Periodo")) {
            sql << QStringLiteral("AND (TIEMPO_PERIODO_ANIO BETWEEN :PERIODODESDE AND :PERIODOHASTA)");
            Parametros.append({QStringLiteral("PERIODODESDE"), anio(desde, "Desde")});
            Parametros.append({QStringLiteral("PERIODOHASTA"), anio(hasta, "Hasta")});
        } else if (!f.Rango) {
            // Without regard to case or accents, which UPPER alone misses on the host's text.
            sql << QStringLiteral("AND (%1)").arg(qvsql::ContienePlegado(f.Columna, p));
            Parametros.append({p, desde});
        } else {
            // Upper-casing the column and both bounds makes the range ignore case. Zona gives
            // UPPER(GEOGRAFIA_ZONA_COD) BETWEEN UPPER(:ZONADESDE) AND UPPER(:ZONAHASTA).
            sql << QStringLiteral("AND (UPPER(%1) BETWEEN UPPER(:%2DESDE) AND UPPER(:%2HASTA))").arg(f.Columna, p);
            Parametros.append({p + QStringLiteral("DESDE"), desde});
            Parametros.append(
                {p + QStringLiteral("HASTA"), f.Nombre == QLatin1String("CodPostal") ? CodPostalHasta(hasta) : hasta});
        }
        // The same state condition for a payment form that was chosen. The open case has already
        // left through the continue, so the condition is added once at most.
        if (f.Nombre == QLatin1String("FormaPago") && !s.EstadoTodos)
            sql << (s.SoloCancelados ? QStringLiteral("AND (CONTRATO_CANCELADO = 1)")
                                     : QStringLiteral("AND (CONTRATO_CANCELADO = 0)"));
    }
    // Has to be last, after the conditions the loop has added.
    sql << QStringLiteral("ORDER BY TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, CONTRATO_CODIGO ASC");
    return sql.join(QLatin1Char('\n'));
}

// ================================================================ dialog

TFormSeleccionDatos_AnaliticaContratos_Conceptos::TFormSeleccionDatos_AnaliticaContratos_Conceptos(int Empresa,
                                                                                                   QWidget *parent)
    : TDialogoSeleccion(parent), empresa_(Empresa) {
    setObjectName(QStringLiteral("FormSeleccionDatos_AnaliticaContratos_Conceptos"));
    setWindowTitle(QStringLiteral("  ANALITICA OLAP CONTRATOS  Facturación Conceptos"));
    QVBoxLayout *raiz = CrearCabeceraSeleccion(this, QStringLiteral("ANALITICA OLAP CONTRATOS  Facturación Conceptos"));

    auto *columnas = new QHBoxLayout;
    QMap<QString, QGridLayout *> grupos;
    QVBoxLayout *izquierda = new QVBoxLayout, *derecha = new QVBoxLayout;
    columnas->addLayout(izquierda);
    columnas->addLayout(derecha);
    const auto &filtros = FiltrosConceptos();
    for (size_t i = 0; i < filtros.size(); ++i) {
        const TFiltroConceptos &f = filtros[i];
        // The reference lets the first filter of a group store its new grid in the map, and later
        // filters of that group find it there. Periodo and Cliente go to the left column, the
        // other groups to the right.
        QGridLayout *&l = grupos[f.Grupo];
        if (!l)
            l = CrearGrupoRangos(
                this, f.Grupo,
                f.Grupo == QLatin1String("Periodo") || f.Grupo == QLatin1String("Cliente") ? izquierda : derecha);
        // Rows are added in table order, which is what LeerFilas, PonerSeleccion and the uses of
        // Filas[0] depend on.
        const Fila fila = CrearFilaSeleccion(this, l, f, empresa_);
        Filas << fila;
        // Row 0 is the period. Finishing an edit of either year rewrites the reload caption to
        // show the years a reload would cover.
        if (i == 0) {
            connect(fila.Desde, &QLineEdit::editingFinished, this, [this] { RotuloRecarga(); });
            connect(fila.Hasta, &QLineEdit::editingFinished, this, [this] { RotuloRecarga(); });
        }
        // The state filter after the payment form.
        if (f.Nombre == QLatin1String("FormaPago")) {
            // The state boxes share the payment form's grid, just below its row. Their pointers
            // are set here and nowhere else, and Seleccion() reads them, so the table must contain
            // FormaPago.
            TEstadoSeleccion estado;
            estado.Crear(this, l, false);
            CheckBoxCanceladoTodos = estado.Todos;
            RadioButtonSoloCancelados = estado.SoloCancelados;
            RadioButtonNoCancelados = estado.NoCancelados;
        }
    }
    // Releasing the mouse on the period's "Todos" while ticked gives back the caption for every period.
    connect(Filas[0].Todos, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            CheckBoxActualizarDatosTablaIntermedia->setText(
                QStringLiteral("  Actualizar los Datos TODOS los Periodos"));
    });
    raiz->addLayout(columnas);

    // Starts unticked, so by default confirming just reads the data already there.
    CheckBoxActualizarDatosTablaIntermedia =
        new QCheckBox(QStringLiteral("  Actualizar los Datos TODOS los Periodos"), this);
    CheckBoxActualizarDatosTablaIntermedia->setObjectName(QStringLiteral("CheckBoxActualizarDatosTablaIntermedia"));
    BotonConfirmar = CrearPieSeleccion(this, raiz, CheckBoxActualizarDatosTablaIntermedia);
    connect(BotonConfirmar, &TqvButton::clicked, this, [this] { AplicarSeleccion(); });
    Espera.Crear(this);
}

// Shows the texts as typed, without checking them: 2020 and 2023 give "Actualizar los Datos
// Periodos Desde 2020 Hasta 2023". The years are converted only on confirming.
void TFormSeleccionDatos_AnaliticaContratos_Conceptos::RotuloRecarga() {
    CheckBoxActualizarDatosTablaIntermedia->setText(QStringLiteral("  Actualizar los Datos Periodos Desde ") +
                                                    Filas[0].Desde->text() + QStringLiteral(" Hasta ") +
                                                    Filas[0].Hasta->text());
}

// Reads the rows in the layout SqlAnaliticaConceptos expects, with one text for a single-value
// filter and two for a range.
TSeleccionConceptos TFormSeleccionDatos_AnaliticaContratos_Conceptos::Seleccion() const {
    TSeleccionConceptos s;
    LeerFilas(Filas, s.Todos, s.Textos);
    s.EstadoTodos = CheckBoxCanceladoTodos->isChecked();
    s.SoloCancelados = RadioButtonSoloCancelados->isChecked();
    return s;
}

void TFormSeleccionDatos_AnaliticaContratos_Conceptos::PonerSeleccion(const TSeleccionConceptos &s) {
    // The texts first, then the boxes: a ticked box empties its controls.
    int t = 0;
    // Walks the texts as the builder does: a row without a Hasta control takes one place, so the
    // counter stays in step with the table.
    for (const Fila &f : Filas) {
        f.Desde->setText(s.Textos.value(t++));
        if (f.Hasta) f.Hasta->setText(s.Textos.value(t++));
    }
    for (int i = 0; i < Filas.size(); ++i) {
        // A flag missing from the list leaves the row open. MarcarTodos is called directly because
        // setChecked emits no toggled signal when the box already has that state.
        Filas[i].Todos->setChecked(s.Todos.value(i, true));
        MarcarTodos(Filas[i].Todos, Filas[i].Desde, Filas[i].Hasta);
    }
}

// If a year can't be converted, the exception leaves before PonerSentencia, and the query keeps
// its earlier statement.
QString TFormSeleccionDatos_AnaliticaContratos_Conceptos::CambiarSql(QList<QPair<QString, QVariant>> &parametros) {
    const QString sql = SqlAnaliticaConceptos(Seleccion(), empresa_, parametros);
    PonerSentencia(DatosConectados().qAnaliticaContratos_Conceptos, sql, parametros);
    return sql;
}

void TFormSeleccionDatos_AnaliticaContratos_Conceptos::AplicarSeleccion() {
    CargarSeleccion(*this, [this] {
        // The steps run in the order they are added: the reload goes first so that the read finds
        // the refreshed data.
        std::vector<TTrabajoAnalitica::Paso> pasos;
        // The years are checked before anything runs.
        if (CheckBoxActualizarDatosTablaIntermedia->isChecked()) {
            int desde = 0, hasta = 0;
            AniosRecarga(Seleccion(), desde, hasta);
            // The years are captured by value because the variables go out of scope with this
            // block, before the steps are run.
            pasos.push_back(
                [desde, hasta](fb::Database &b, fb::Transaction &t) { TDatos::CargarHechos(b, t, desde, hasta); });
        }
        QList<QPair<QString, QVariant>> parametros;
        // Built before anything is sent to the worker, so a wrong filter stops the reload as well
        // as the read.
        const QString sql = CambiarSql(parametros);
        std::shared_ptr<pivot::ColumnStore> hechos;
        pasos.push_back(PasoLeerHechos(sql, parametros, hechos));
        Espera.Trabajo.Ejecutar(*DatosSesion, pasos);
        // The callback may be unset. It gets the rows after every step has finished, since the
        // last step is the one that fills hechos.
        if (AlCargarHechos) AlCargarHechos(hechos);
    });
}

}  // namespace analitica
