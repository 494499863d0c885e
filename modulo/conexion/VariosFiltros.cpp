// The filter and column-choice actions of the lists: they fill the filter dialog and
// the column chooser (installed by the windows' unit) and move the result into the
// list's query and grid.
#include "modulo/conexion/Varios.h"

#include "modulo/conexion/Mensajes.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QRegularExpression>

namespace {

// Being local to the function, the hook is built on first use, whatever the order in which units
// initialize. It stays empty until EstablecerDialogoFiltrar is called, and callers test for that.
TDialogoFiltrarHook &dialogoFiltrar() {
    static TDialogoFiltrarHook d;
    return d;
}

TSeleccionColumnasHook &seleccionColumnas() {
    static TSeleccionColumnasHook d;
    return d;
}

// A column definition is one tab-separated line with the field name in the first part and the
// title in the third: "CODIGO\t10\tCódigo" gives CODIGO here and Código below. A missing part
// gives an empty string.
QString campoDefinicion(const QString &linea) { return linea.section(u'\t', 0, 0); }
QString tituloDefinicion(const QString &linea) { return linea.section(u'\t', 2, 2); }

// Controls come back on every way out.
class ControlesApagados {
public:
    explicit ControlesApagados(db::DataSet &ds) : ds_(ds) { ds_.disableControls(); }
    ~ControlesApagados() { ds_.enableControls(); }
    ControlesApagados(const ControlesApagados &) = delete;
    ControlesApagados &operator=(const ControlesApagados &) = delete;

private:
    // Held by reference, so the dataset must outlive this object.
    db::DataSet &ds_;
};

bool esCasilla(TqvDBGrid *rejilla, const db::Field *campo) {
    if (!rejilla || !campo) return false;
    const int i = rejilla->columnOf(campo->fieldName());
    // The index is tested first because a field may have no column in the grid; such a field is
    // not treated as a check box.
    return i >= 0 && rejilla->columns().at(i).checkBox;
}

// Rethrows the stored exception so that its real type picks the way it is reported. It must be
// given a captured exception, never a null pointer.
void informarError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const ui::SilentAbort &) {
        // already reported by whoever raised it
    } catch (const fb::Error &err) {
        try {
            TratarErrorBaseDatos(err);
        } catch (const ui::SilentAbort &) {
            // The silent abort ends the action without a message: nothing to report.
        }
    } catch (const std::exception &err) {
        MostrarMensaje(QStringLiteral("Error"), QString::fromUtf8(err.what()));
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error"), QStringLiteral("Error desconocido"));
    }
}

// A field's origin names its table; a list that gives the table an alias must be
// filtered through the alias, or the condition names an unknown column.
QString origenEnConsulta(const QString &origen, const QString &texto) {
    const QString tabla = origen.section(u'.', 0, 0);
    const QString columna = origen.section(u'.', 1);
    // An origin without both a table and a column cannot be rewritten, so it goes back unchanged.
    if (tabla.isEmpty() || columna.isEmpty()) return origen;
    static const QStringList reservadas{QStringLiteral("WHERE"), QStringLiteral("INNER"), QStringLiteral("LEFT"),
                                        QStringLiteral("RIGHT"), QStringLiteral("JOIN"),  QStringLiteral("ON"),
                                        QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("FULL"),
                                        QStringLiteral("CROSS"), QStringLiteral("OUTER")};
    // For origin "CLIENTES.NOMBRE", both "FROM CLIENTES C" and "JOIN CLIENTES AS C" give
    // "C.NOMBRE". In "FROM CLIENTES WHERE" the captured word is WHERE, which the reserved list
    // rejects, so the origin stays as it is. Only the first match counts: a table joined twice is
    // filtered through its first alias.
    const QRegularExpression re(QStringLiteral("\\b(?:FROM|JOIN)\\s+") + QRegularExpression::escape(tabla) +
                                    QStringLiteral("(?:\\s+AS)?\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(texto);
    if (!m.hasMatch() || reservadas.contains(m.captured(1).toUpper())) return origen;
    return m.captured(1) + u'.' + columna;
}

}  // namespace

void EstablecerDialogoFiltrar(TDialogoFiltrarHook Dialogo) { dialogoFiltrar() = std::move(Dialogo); }
void EstablecerSeleccionColumnas(TSeleccionColumnasHook Dialogo) { seleccionColumnas() = std::move(Dialogo); }

// Chooses the dialog page by data type: 0 for text, 1 for a numeric range, 2 for a date range and
// 3 for a check box. The negative results mean that there is no page: -1 without a field, -2 for a
// type not handled here.
int PaginaFiltroCampo(TqvDBGrid *Rejilla, const db::Field *Campo) {
    if (!Campo) return -1;
    switch (Campo->dataType()) {
        case db::FieldType::String:
        case db::FieldType::Memo:
            return 0;
        case db::FieldType::SmallInt:
            // A SmallInt can stand for a yes/no value, and only the grid column tells: shown as a
            // check box it gets page 3, otherwise it is filtered as a number.
            return esCasilla(Rejilla, Campo) ? 3 : 1;
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Float:
        case db::FieldType::Currency:
        case db::FieldType::BCD:
            return 1;
        case db::FieldType::Date:
        case db::FieldType::DateTime:
            return 2;
        default:
            return -2;
    }
}

// Quotes inside the value are doubled so that they do not end the literal: ab"c becomes "ab""c"
// with its outer quotes. The delimiter is the double quote, so the result suits only a connection
// that reads it as a string delimiter.
QString LiteralTextoSQL(const QString &Valor) {
    QString v = Valor;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Collects the grid's columns and the current cell into a TDatosFiltro, lets the dialog edit it,
// then rebuilds and reopens the query. LineasWhere and LineasFiltro carry the filter between
// calls: they go in as the last one applied and come out as the new one, empty if it failed, or
// untouched if the action ends early.
void FiltrarRejilla(TqvDBGrid *Grid, const QString &NombreParametro, int ValorParametro, QStringList &LineasWhere,
                    QStringList &LineasFiltro) {
    if (!Grid) return;
    auto *q = dynamic_cast<TqvIBQuery *>(Grid->dataSet());
    if (!q) return;
    db::Field *campo = Grid->currentColumn() >= 0 ? Grid->columnField(Grid->currentColumn()) : nullptr;
    if (!campo || campo->origin().isEmpty()) {
        MostrarAviso(QStringLiteral("Imposible Filtrar por este Campo"));
        return;
    }
    if (!dialogoFiltrar()) return;
    // Must come before the loop below, which reads the list it loads.
    Grid->CargarListaInicial();

    TDatosFiltro datos;
    datos.Rejilla = Grid;
    datos.LineasFiltro = LineasFiltro;
    datos.LineasWhere = LineasWhere;
    // Titulos, Campos and Origenes run in parallel, one entry per definition. A field that is
    // missing or has no origin still adds an empty string, or the later indexes would shift.
    for (const QString &def : Grid->ListaInicialColumnas()) {
        const QString nombre = campoDefinicion(def);
        datos.Titulos << tituloDefinicion(def);
        datos.Campos << nombre;
        const db::Field *f = q->findField(nombre);
        datos.Origenes << (f && !f->origin().isEmpty() ? origenEnConsulta(f->origin(), q->sql().text()) : QString());
    }
    if (!campo->displayLabel().isEmpty()) {
        // The index is -1 when the current field is not among the initial columns.
        datos.Actual = static_cast<int>(datos.Campos.indexOf(campo->fieldName()));
        datos.TipoCampo = static_cast<int>(campo->dataType());
        datos.Pagina = PaginaFiltroCampo(Grid, campo);
        switch (datos.Pagina) {
            case 0:
                datos.Texto = campo->dataType() == db::FieldType::Memo ? campo->asString() : campo->text();
                break;
            case 1:
                // The range opens on the current cell alone: on a cell showing 25 it runs from 25
                // to 25, and the user widens it from there.
                datos.Desde = datos.Hasta = campo->text();
                break;
            case 2:
                datos.FechaDesde = datos.FechaHasta = campo->asDateTime();
                break;
            default:
                break;
        }
    }

    // Up to here the query has not been touched, so cancelling leaves the list open as it was.
    if (!dialogoFiltrar()(datos)) return;

    ControlesApagados controles(*q);
    // The list opens once, with the new filter: not unfiltered first.
    QuitarFiltroConsulta(q);
    try {
        // The lines are read after QuitarFiltroConsulta, so the new conditions are inserted into
        // the text which that call leaves, not into the text still seen when the dialog opened.
        QStringList lineas = q->sql().lines();
        InsertarLineasFiltro(lineas, datos.LineasWhere.join(u'\n'));
        q->sql().setLines(lineas);
        // The caller's state is stored before the query opens; if a later step fails, the catch
        // block empties it again.
        LineasFiltro = datos.LineasFiltro;
        LineasWhere = datos.LineasWhere;
        if (!NombreParametro.isEmpty()) q->paramByName(NombreParametro).setAsInteger(ValorParametro);
        q->PrepararQuery();
        {
            // The server sorts the whole list before its first row: the window keeps
            // painting meanwhile, and takes no clicks.
            const TqvEnSegundoPlano segundoPlano;
            q->open();
        }
        // Runs once the inner block has ended the background mode. Without columns chosen in the
        // dialog, the grid returns to its initial ones.
        Grid->setSelected(datos.ColumnasFiltro.isEmpty() ? Grid->ListaInicialColumnas() : datos.ColumnasFiltro);
    } catch (...) {
        informarError(std::current_exception());
        // The list falls back to its unfiltered rows, and so does the caller's state.
        LineasFiltro.clear();
        LineasWhere.clear();
        // This stands outside the try block, so an error here reaches the caller; controles still
        // turns the controls back on as it unwinds.
        InicializarFiltro(q, NombreParametro, ValorParametro);
    }
}

// Titulos is what the chooser shows and Textos the full definitions behind it, in the same order,
// so the chosen entries can go straight to setSelected.
void SeleccionarColumnas(const QStringList &Lista, TqvDBGrid *Grid) {
    if (!Grid || !seleccionColumnas()) return;
    Grid->CargarListaInicial();
    TDatosColumnas datos;
    datos.Titulo = QStringLiteral("Seleccione Columnas de Visualización");
    datos.Etiqueta = QStringLiteral("Columnas a Visualizar");
    for (const QString &def : Lista) {
        datos.Titulos << tituloDefinicion(def);
        datos.Textos << def;
    }
    seleccionColumnas()(datos);
    if (datos.Resultado == TResultadoColumnas::Cancelar) return;
    const bool elegidas = datos.Resultado == TResultadoColumnas::Aceptar && !datos.Elegidas.isEmpty();
    // Accepting with nothing chosen would leave a grid without columns, so that case shows the
    // whole of Lista, as does any other result that is not a cancel.
    Grid->setSelected(elegidas ? datos.Elegidas : Lista);
    // Comes after the line above so that asking for the defaults wins over the chosen columns. The
    // save below then stores whichever of the two was applied last.
    if (datos.ValoresPorDefectoSN) Grid->setSelected(Grid->ListaInicialColumnas());
    Grid->GuardarListaColumnas();
}

// Differs from SeleccionarColumnas in that the entries are bare field names and the choice goes to
// Resultado, not to the grid. Grid may be null, which only skips the handling of default columns.
void SeleccionarOrdenColumnas(const QStringList &Lista, QStringList &Resultado, TqvDBGrid *Grid) {
    if (!seleccionColumnas()) return;
    if (Grid) Grid->CargarListaInicial();
    TDatosColumnas datos;
    datos.Titulo = QStringLiteral("Seleccione Orden de Columnas");
    datos.Etiqueta = QStringLiteral("Ordenado por");
    for (const QString &def : Lista) {
        datos.Titulos << tituloDefinicion(def);
        datos.Textos << campoDefinicion(def);
    }
    seleccionColumnas()(datos);
    if (datos.Resultado == TResultadoColumnas::Cancelar) return;
    // An accepted but empty choice keeps the previous order in Resultado.
    if (datos.Resultado == TResultadoColumnas::Aceptar && !datos.Elegidas.isEmpty()) Resultado = datos.Elegidas;
    // Going back to the default columns changes and saves the grid's columns; Resultado keeps what
    // the line above left in it.
    if (datos.ValoresPorDefectoSN && Grid) {
        Grid->setSelected(Grid->ListaInicialColumnas());
        Grid->GuardarListaColumnas();
    }
}
