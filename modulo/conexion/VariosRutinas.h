// The shared routines of the unit Varios (Varios.h includes this header): rounding
// and formatting, the field-text routine, the registry value of the help browser,
// help pages and the PDF manual, starting programs and documents, ending the run,
// version information, list-query filtering and ordering, and small helpers of the
// windows.
//
// Every message goes through the shared message routines (Mensajes.h).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

class QMenu;
class QWidget;

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace fb {
class Database;
class Transaction;
}  // namespace fb

// ---------------------------------------------------------------- rounding and formatting

// Half away from zero, first to Decimales + 1 decimals and then to Decimales, so that a
// value held as 2.67499999... becomes 2.675 and then 2.68.
double Redondear(int Decimales, double Valor);

// The multiple of Multiplo nearest to Valor (the upper one on a tie); Multiplo 0 gives
// Valor itself.
double RedondearMultiplo(double Multiplo, double Valor);

// d/m/yyyy without leading zeros (5/3/2024). An invalid date gives an empty text.
QString FechaTexto(const QDate &Fecha);
QString FechaTexto(const QDateTime &Fecha);
// dd-mm-yyyy (05-03-2024).
QString FechaTextoGuiones(const QDate &Fecha);
QString FechaTextoGuiones(const QDateTime &Fecha);

// A value that does not fit the width asked for. A fixed-width file (a bank remittance)
// must never carry a cut amount.
class ENumeroNoCabe : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The absolute value with Decimales decimals and the decimal comma, padded on the left
// with "0" to Ancho characters; a negative value carries "-" as its first character.
// Raises ENumeroNoCabe when the text (with the sign of a negative value) is longer than
// Ancho.
QString FormatearNumeroAncho(int Ancho, int Decimales, double Valor);

// A price with thousands separator and DecimalesPrecio decimals. A text is read keeping
// only "-", digits and the decimal comma; an unreadable text or a null value gives 0.
QString FormatearPrecio(const QVariant &Valor);

// The date without its time part.
QDateTime SoloFecha(const QDateTime &Fecha);

// Series code, number and date of a host invoice joined by "-"; Texto is empty when the
// invoice cannot be read.
void SerieNumeroFactura(fb::Database &Base, fb::Transaction &Transaccion, int IdFactura, QString &Texto);

// What the field-text routine needs of a field's display record (the qv datasets keep
// one per field).
struct TRegistroVisualizacion {
    int Tipo = 0;
    int AccesoVisualizacion = 4;
    QString TextoNoAccesoVisualizacion = QStringLiteral("*");
    double CambioMoneda = 0;
    int Decimales = 0;
    QString TextoFijoAnterior;
    QString TextoFijoPosterior;
    QString MascaraVisualizacion;
    bool GetText = false;
};

// Finds the display record of a field of a dataset other than the qv datasets (query,
// editable dataset, memory dataset, memory table), whose records are found directly;
// nullopt when there is none.
using TBuscadorRegistroCampo = std::function<std::optional<TRegistroVisualizacion>(const db::Field &)>;
void EstablecerBuscadorRegistroCampo(TBuscadorRegistroCampo Buscador);

// The user's display level; a field whose level is below it shows its hidden text.
inline constexpr int NivelVisualizacionUsuario = 0;

// The field-text event of the contract data module's fields (the signature of
// db::Field::onGetText): formats by the display record that the field's qv dataset
// keeps; without a record the text is left as it came.
void TextoCampo(db::Field &Field, QString &Text, bool DisplayText);
// The same with the display record given.
void TextoCampo(const TRegistroVisualizacion &Registro, db::Field &Field, QString &Text, bool DisplayText);

// The temporary copy of the last printed-form report, in the installation folder.
QString RutaFotocopiaTemporal();

// ---------------------------------------------------------------- registry (HKEY_LOCAL_MACHINE)

// An integer value gives an int, a string value a QString; missing (or no key): null.
QVariant LeerRegistro(const QString &Clave, const QString &Valor);
// Tipo 3 writes Dato as an integer, Tipo 1 as a string; a key that cannot be opened or
// a value that cannot be written is not reported.
void EscribirRegistro(const QString &Clave, const QString &Valor, const QVariant &Dato, int Tipo);

// The key and value that choose the browser of the help pages.
inline constexpr const char *ClaveKelvoSQL = "\\Software\\Norvane\\Kelvo SQL";
inline constexpr const char *ValorNavegador = "Navegador";

// ---------------------------------------------------------------- help and manual

// Opens Ayuda\Ayuda Tarvo\<Pagina> of the installation folder in the browser that
// "Navegador" chooses (1 "NetScape", anything else "IExplore"); a missing value is
// written as 0 first. A page that is not installed is reported with its path.
void MostrarAyuda(const QString &Pagina);

// The manual that every window opens, relative to the installation folder.
inline constexpr const char *RutaManualTarvo = "Manuales\\M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf";

// Opens the PDF manual (relative to the installation folder) at the named destination.
// Nothing is started when the file does not exist: that is said, with its path.
void AbrirManualPDF(const QString &Destino, const QString &RutaManual);
// Whether a help page or manual exists; when it does not, the user is told
// which file is missing.
bool ExisteFicheroAyuda(const QString &Fichero);

// ---------------------------------------------------------------- processes

// Opens Fichero: a program is started with Parametros as its arguments, a document
// with the program that opens its kind. With Esperar it waits for the end, keeping the
// windows alive meanwhile. Never raises for something that does not start.
void EjecutarYEsperar(const QString &Fichero, const QStringList &Parametros, bool Esperar);

// Runs Programa with its arguments (no command interpreter in between) in Carpeta and
// returns what it wrote on its standard output and error; empty when it did not start.
void EjecutarComando(const QString &Programa, const QStringList &Argumentos, const QString &Carpeta, QString &Salida);

// The exit status of a run ended by TerminarProceso.
inline constexpr int CodigoSalidaTerminarProceso = 3;

// When NombreFichero names the running program (its file name or full path, without
// regard to case, ".exe" optional): ends it with TerminarEstePrograma. Other names end
// nothing and give false. Other instances and other users' processes are never touched.
bool TerminarProceso(const QString &NombreFichero);

// The one way a run is ended before its time (TerminarProceso, the third wrong
// administrator password): the registered cleanups, then the exit with Codigo. Nothing
// of the normal shut-down runs afterwards, so nothing pending is committed.
void TerminarEstePrograma(int Codigo = CodigoSalidaTerminarProceso);

// Cleanups of a forced end, last registered first (the session module registers the
// rollback of its pending work and the close of its databases). A cleanup that raises
// does not keep the others from running. Returns an id.
int RegistrarLimpiezaTerminacion(std::function<void()> Limpieza);
void QuitarLimpiezaTerminacion(int Id);
// Runs the registered cleanups and forgets them, so that each runs once even when the
// exit that follows is replaced (tests).
void EjecutarLimpiezasTerminacion();
// How a forced end leaves the process once the cleanups have run (tests replace it);
// empty: the default, which flushes the standard streams and exits with the status.
void EstablecerSalidaTerminacion(std::function<void(int Codigo)> Salida);
// Only the exit step of a forced end, by the routine above.
void SalirTerminacion(int Codigo);

// Ends the run on SIGTERM, SIGINT and SIGHUP as a forced end does (the registered
// cleanups, then exit status CodigoSalidaTerminarProceso), also against the
// database client's own handlers. Both programs call it first thing.
void TerminarConSenales();

// Gives back memory the program no longer uses.
void LiberarMemoria();

// Version information compiled into the programs ("FileVersion", "Comments", ...). A
// file that is not the running program has none: a message says so (TarvoAnalitica's
// build says nothing) and Valor is empty; so does a key that does not exist.
void LeerInfoVersion(const QString &Fichero, const QString &Clave, QString &Valor);

// ---------------------------------------------------------------- list queries
// The SQL of a list follows one convention: line 0 begins the statement; the first line
// after it that holds the word WHERE (upper case, at the start of the line or with a
// blank before it, and a blank after it) carries the fixed conditions; the lines after
// it and before the last one are the user's filter lines; the last line orders.

// Index of the WHERE line (from line 1 on), or -1.
int BuscarLineaWhere(const QStringList &Lineas);
// Removes the filter lines; false (and nothing changed) without a WHERE line.
bool QuitarLineasFiltro(QStringList &Lineas);
// Puts the filter text (one or more lines) as the lines before the last one.
void InsertarLineasFiltro(QStringList &Lineas, const QString &LineasWhere);
// Rewrites the last line holding ORDER (any case), searching back to line 1, as
// "ORDER BY " + Campos + " ASC;" (or " DESC;"). False when no line holds ORDER.
bool CambiarLineaOrden(QStringList &Lineas, const QString &Campos, bool Ascendente);

// Closes the list's query and removes every filter line of its text, without
// reopening it: for a caller that opens it next with a filter of its own. A query
// without a WHERE line is reported ("Imposible Inicializar el Filtro") and left
// unchanged. False (nothing done) for datasets other than TqvIBQuery.
bool QuitarFiltroConsulta(db::DataSet *DataSet);
// Removes every filter line of the list's query and reopens it, setting the master
// parameter when NombreParametro is given. A query without a WHERE line is reported
// ("Imposible Inicializar el Filtro") and reopened unchanged. Datasets other than
// TqvIBQuery are left alone. Errors of the reopen reach the caller, with the
// dataset's controls enabled again.
void InicializarFiltro(db::DataSet *DataSet, const QString &NombreParametro, int ValorParametro);
// Orders the list's query by Campos (comma-separated origins) and reopens it.
void OrdenarConsulta(bool Ascendente, const QString &Campos, db::DataSet *DataSet, int ValorParametro,
                     const QString &NombreParametro);

// ---------------------------------------------------------------- window helpers

// Pops Menu up where the mouse is.
void MostrarMenuEmergente(QMenu *Menu);
// Enables (white) or disables (button face, text cleared) Control.
void ActivarControl(QWidget *Control, bool Desactivar);
// The click handler of the "Todos" boxes: a check box (red when marked, black
// otherwise) disables the controls when marked; a radio button enables them when marked.
void MarcarTodos(QWidget *Casilla, QWidget *Control1 = nullptr, QWidget *Control2 = nullptr,
                 QWidget *Control3 = nullptr, QWidget *Control4 = nullptr);

// ---------------------------------------------------------------- Excel export

namespace db {
class DataSource;
}  // namespace db
namespace ui {
class DBGrid;
}  // namespace ui

// The column-choosing export window over the data source's dataset, without named
// column sets; shown modally and freed.
void ExportarExcel(db::DataSource *Fuente);
// The same over the grid's data source: only the columns the grid shows are
// offered, by the titles the grid shows (a field without a caption of its own
// takes its column's title), and the sheet is named after Hoja (the query's name).
void ExportarExcel(ui::DBGrid *Rejilla, const QString &Hoja = {});
// The same over a dataset, with the named column sets of the INI files that begin with
// Prefijo (an empty prefix hides them), the sheet named after Hoja.
void ExportarExcel(db::DataSet *DataSet, const QString &Prefijo, const QString &Hoja = {});

// ---------------------------------------------------------------- filter dialog and column choice
// The filter dialog and the column chooser are windows of the contract module; their
// unit installs them here, so these routines reach them without knowing them.

class TqvDBGrid;
namespace db {
class Field;
}  // namespace db

// What FiltrarRejilla hands the filter dialog and reads back from it.
struct TDatosFiltro {
    TqvDBGrid *Rejilla = nullptr;
    QStringList Titulos, Campos, Origenes;  // offered columns, parallel
    int Actual = -1;                        // offered column of the grid's current one; -1 none
    int TipoCampo = -1;                     // db::FieldType of the current column as int; -1 none
    int Pagina = -1;                        // 0 text, 1 numbers, 2 dates, 3 yes/no; -1 all hidden
    QString Texto;                          // page 0: the current value
    QString Desde, Hasta;                   // page 1: the current value
    QDateTime FechaDesde, FechaHasta;       // page 2: the current value
    QStringList LineasWhere, LineasFiltro;  // current filter in, new filter out after OK
    QStringList ColumnasFiltro;             // column lines of a loaded saved filter (out)
};
// Shows the dialog modally; true when it ends with OK.
using TDialogoFiltrarHook = std::function<bool(TDatosFiltro &Datos)>;
void EstablecerDialogoFiltrar(TDialogoFiltrarHook Dialogo);

enum class TResultadoColumnas { Cancelar, Aceptar, PorDefecto };
// What the column chooser is filled with and answers.
struct TDatosColumnas {
    QString Titulo, Etiqueta;          // caption, label over the chosen list
    QStringList Titulos, Textos;       // available titles and the text behind each
    QStringList Elegidas;              // out: the texts chosen, in order
    bool ValoresPorDefectoSN = false;  // out
    TResultadoColumnas Resultado = TResultadoColumnas::Cancelar;
};
using TSeleccionColumnasHook = std::function<void(TDatosColumnas &Datos)>;
void EstablecerSeleccionColumnas(TSeleccionColumnasHook Dialogo);

// The value page that fits the field in that grid (see TDatosFiltro::Pagina).
int PaginaFiltroCampo(TqvDBGrid *Rejilla, const db::Field *Campo);
// A user's value as a string literal of the host dialect: delimited by double quotes,
// an inner double quote doubled, so the value can never end the literal.
QString LiteralTextoSQL(const QString &Valor);

// The filter action of a list: the dialog over the grid's columns; on OK the query
// is reopened with the new filter lines and the filter state is returned.
void FiltrarRejilla(TqvDBGrid *Grid, const QString &NombreParametro, int ValorParametro, QStringList &LineasWhere,
                    QStringList &LineasFiltro);
// Lets the user choose and order the grid's columns out of Lista (column lines).
void SeleccionarColumnas(const QStringList &Lista, TqvDBGrid *Grid);
// Lets the user choose ordering columns out of Lista; Resultado gets their field names.
void SeleccionarOrdenColumnas(const QStringList &Lista, QStringList &Resultado, TqvDBGrid *Grid);
