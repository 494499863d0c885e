// The query windows' common base: a top bar ("Selección", "Listado", "Excel",
// "Cerrar", the help button), a read-only grid over one query of the contract
// data module, a collapsible selection panel of tabs with one group box per
// filter, and in some windows a total. Each window only configures its groups,
// writes its SQL through TConstructorSQL and names its listing type.
//
// Every value the user sets reaches the SQL as a bound parameter. Date bounds
// are bound as whole days (column >= Desde and column < Hasta + 1), so both end
// days are included whatever the time of day a date column holds.
#pragma once

#include "modulo/conexion/VentanasHijas.h"
#include "modulo/datos/ConsultaVentana.h"
#include "plataforma/ui/dbgrid.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class TqvBoton;
class TqvDBEditLookup;
class TqvDBGrid;
class TqvIBQuery;
class TqvPanelEspera;

namespace db {
class DataSet;
class DataSource;
}  // namespace db

// The SQL text of a selection, line by line, with the values of its parameters.
class TConstructorSQL {
public:
    void Linea(const QString &Linea) { Texto << Linea; }
    void Lineas(std::initializer_list<const char *> Lineas);
    // A line that carries one bound value.
    void Condicion(const QString &Texto, const QString &Parametro, const QVariant &Valor);
    // Closes Consulta, replaces its text and binds every value.
    void Aplicar(TqvIBQuery &Consulta) const;

    QStringList Texto;
    QList<QPair<QString, QVariant>> Parametros;
};

// What the windows search their code ranges on.
enum class TBusquedaConsulta { Clientes, ClientesPorCodigo, TiposContrato, Contratos, FormasPago, Articulos };

// Prepares a lookup edit for a kind of record: its SQL, search-dialog columns and caption.
void ConfigurarBusquedaConsulta(TqvDBEditLookup *Edit, TBusquedaConsulta Tipo);

// A read-only grid column: field, width in characters, title.
ui::GridColumn ColumnaConsulta(const char *Campo, int Ancho, const char *Titulo);

// The total of the windows that show one: rounded to cents (a tie to the even
// cent), in general format with the decimal comma, then " €".
QString TextoTotalImportes(double Suma);

class TFormConsultaBase : public QWidget, public ICierreAntesDeDestruir {
    Q_OBJECT
public:
    // The window's query of the data module, whose data source feeds the grid;
    // NombreClase is the design's class name.
    TFormConsultaBase(QWidget *parent, const QString &NombreClase, const QString &Titulo, const QString &Cabecera,
                      const TConsultaVentana &Consulta, const QString &PaginaAyuda, bool ConTotal);
    ~TFormConsultaBase() override;
    // The query closed in the background: a cursor on a large sorted result
    // keeps the server dropping it for a while.
    void CerrarAntesDeDestruir() override;

    // ---- the groups of the selection panel
    struct TGrupoCodigos {
        QCheckBox *Todos = nullptr;
        TqvDBEditLookup *Desde = nullptr;
        TqvDBEditLookup *Hasta = nullptr;
    };
    struct TGrupoFechas {
        QCheckBox *Todas = nullptr;
        QDateEdit *Desde = nullptr;
        QDateEdit *Hasta = nullptr;
    };
    struct TGrupoNumeros {
        QCheckBox *Todos = nullptr;
        QLineEdit *Desde = nullptr;
        QLineEdit *Hasta = nullptr;
        QString InicioDesde, InicioHasta, Nombre;  // "Periodo", "Importe"
    };
    struct TGrupoSiNo {
        QCheckBox *Todos = nullptr;
        QRadioButton *Primero = nullptr;
        QRadioButton *Segundo = nullptr;
    };

    // ---- actions (a window that fills a list of its own, or prints through
    // another route, replaces the first two)
    virtual void SpeedButtonSeleccionConsultaClick();
    virtual void SpeedButtonListadoConsultaClick();
    void BotonExcelClick();
    void SpeedButtonCerrarClick();
    void qvBotonAyudaClick();

    TqvIBQuery &Consulta() const { return FConsulta; }

protected:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- controls of the pattern
    QWidget *PanelSuperiorConsulta = nullptr;
    QToolButton *SpeedButtonSeleccionConsulta = nullptr;
    QToolButton *SpeedButtonListadoConsulta = nullptr;
    QToolButton *SpeedButtonCerrar = nullptr;
    QToolButton *SpeedButton1 = nullptr;  // "Excel"
    QLabel *LabelTituloConsulta = nullptr;
    TqvBoton *qvBotonAyuda = nullptr;
    TqvDBGrid *qvDBGridConsulta = nullptr;
    QSplitter *Separador = nullptr;
    QTabWidget *PageControlModoConsultaInferior = nullptr;
    QLineEdit *EditTotalImportes = nullptr;
    // Shown while the selection opens and totals the query.
    TqvPanelEspera *PanelEspera = nullptr;

    // The window's SQL for the current selection.
    virtual void ConstruirSQL(TConstructorSQL &B) = 0;
    // The listing type "Listado" prints, for the current order where it depends on it.
    virtual int TipoListado() const = 0;
    // The sum that "Total Importes" shows: IMPORTE over every row by default.
    virtual double SumarImportes();
    // Fila on every row of the query, first to last, the grid still and the
    // wait panel alive; the last row is current afterwards.
    void RecorrerConsulta(const std::function<void(db::DataSet &)> &Fila);

    void showEvent(QShowEvent *e) override;

    // Builders of the panel; the controls take the given object names.
    QWidget *AgregarPestana(const QString &Nombre, const QString &Titulo);
    TGrupoCodigos *GrupoCodigos(QWidget *Pestana, const QString &Titulo, const QString &NombreTodos,
                                const QString &NombreDesde, const QString &NombreHasta, TBusquedaConsulta Tipo);
    TGrupoFechas *GrupoFechas(QWidget *Pestana, const QString &Titulo, const QString &NombreTodas,
                              const QString &NombreDesde, const QString &NombreHasta);
    TGrupoNumeros *GrupoPeriodos(QWidget *Pestana, const QString &Titulo);
    TGrupoNumeros *GrupoImportes(QWidget *Pestana, const QString &Titulo);
    TGrupoSiNo *GrupoSiNo(QWidget *Pestana, const QString &Titulo, const QString &NombreTodos,
                          const QString &NombrePrimero, const QString &TextoPrimero, const QString &NombreSegundo,
                          const QString &TextoSegundo, bool SegundoMarcado);
    // Radio buttons of a group without a "Todos" box; Marcado is the one checked.
    QList<QRadioButton *> GrupoOpciones(QWidget *Pestana, const QString &Titulo,
                                        const QList<QPair<QString, QString>> &NombresTextos, int Marcado);
    // The contract groups that several windows share, with the same names and captions everywhere.
    TGrupoCodigos *GrupoTiposContrato(QWidget *Pestana);
    TGrupoCodigos *GrupoClientes(QWidget *Pestana, TBusquedaConsulta Busqueda);
    TGrupoCodigos *GrupoContratos(QWidget *Pestana);
    TGrupoFechas *GrupoFirma(QWidget *Pestana);
    TGrupoFechas *GrupoCancelacion(QWidget *Pestana);
    TGrupoSiNo *GrupoCancelados(QWidget *Pestana);
    // " Ordenar " by name or by code, by code checked.
    void GrupoOrdenNombreCodigo(QWidget *Pestana, QRadioButton *&PorNombre, QRadioButton *&PorCodigo);
    void Columnas(const std::vector<ui::GridColumn> &Columnas);

    // ---- a list the user marks, which the window fills from its query
    // The grid takes typing only in the columns that allow it and keeps its
    // rows; two title lines, the colours of the marked lists, rows at AltoFila
    // percent. Answers the mark column (SELECCIONAR, a check box that takes
    // typing) AnchoMarca characters wide.
    ui::GridColumn PrepararListaMarcas(int AltoFila, int AnchoMarca);
    // The query's rows into Lista, opened afresh, each marked and with the
    // fields of the same name copied; Completar finishes a row before it is stored.
    // The wait panel shows meanwhile and the window repaints between rows.
    void CargarListaMarcas(db::DataSet &Lista, TqvIBQuery &Consulta, const std::function<void()> &Completar);
    // Fila on every row of Lista shown (a row being typed is dropped first), then
    // the first row. Rows are reached by bookmark: one that Fila moves out of
    // the view is not skipped over.
    static void EnCadaFila(db::DataSet &Lista, const std::function<void(db::DataSet &)> &Fila);
    // A control of the top bar after the common buttons.
    void AgregarABarra(QWidget *Control);

    // Conditions: nothing while the group's box is checked.
    static void CondicionCodigos(TConstructorSQL &B, const TGrupoCodigos &G, const QString &Columna,
                                 const QString &Parametro);
    // ConNulos keeps the rows whose date is empty.
    static void CondicionFechas(TConstructorSQL &B, const TGrupoFechas &G, const QString &Columna,
                                const QString &Parametro, bool ConNulos = false);
    // "Campo Erroneo" for a text that is not a number, or a number that its column
    // cannot hold (a period past a SMALLINT); that bound is left out.
    static void CondicionNumeros(TConstructorSQL &B, const TGrupoNumeros &G, const QString &Columna,
                                 const QString &Parametro);
    static void CondicionSiNo(TConstructorSQL &B, const TGrupoSiNo &G, const QString &LineaPrimero,
                              const QString &LineaSegundo);
    // Whether the column "TABLA.CAMPO" of the database holds Valor (its range, its
    // scale); true when the column cannot be described.
    static bool CabeEnColumna(const QString &Columna, const QVariant &Valor);

    // Opens the query with the text of B (closed first); a failure shows "Error en la consulta".
    void AbrirConsulta(const TConstructorSQL &B);

    // An empty group box in the next place of the tab.
    QGroupBox *NuevoGrupo(QWidget *Pestana, const QString &Titulo);

private:
    // The layout: the bar, then the grid over the selection tabs; then the bar's handlers.
    void CrearBarra(const QString &Cabecera);
    void CrearRejillaYPestanas();
    void CrearTotal(QWidget *inferior, QHBoxLayout *capaInferior);
    void ConectarBarra();

    void CerrarConsulta();
    TGrupoNumeros *GrupoNumeros(QWidget *Pestana, const QString &Titulo, const QString &Nombre, const QString &Desde,
                                const QString &Hasta);
    void EnTodos(QCheckBox *Todos, std::function<void()> Marcar);

    TqvIBQuery &FConsulta;
    db::DataSource &FFuente;
    QString FPaginaAyuda;
    bool FConTotal = false;
    bool FPreparada = false;
    QWidget *FBarra = nullptr;
    int FAgregadosBarra = 0;  // controls a window added after the four buttons
    std::vector<std::unique_ptr<TGrupoCodigos>> FCodigos;
    std::vector<std::unique_ptr<TGrupoFechas>> FFechas;
    std::vector<std::unique_ptr<TGrupoNumeros>> FNumeros;
    std::vector<std::unique_ptr<TGrupoSiNo>> FSiNo;
};
