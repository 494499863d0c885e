// TqvScan: the modal search window of the lookup edit. It runs the edit's
// designed SELECT with a condition on the text searched for (code begins with
// it, name begins with it, name contains it), lists the rows with the
// designer's columns, lets the user switch mode or search column, sort by a
// column title and pick a row. On OK its list query stays on the chosen row
// and the row's first column is in ValorResultado.
//
// The text typed by the user only ever reaches the SQL as bound parameters.
#pragma once

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/params.h"
#include "plataforma/ui/rowsearch.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvScanComun.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace fb {
class Database;
}

// How the lookup edit runs a search window: modally by default, with the keys
// typed while it was being prepared delivered to it once it is up. Tests install a
// runner of their own, which gets the window (already initialised), drives it
// and returns its result (QDialog::Accepted for OK). An empty runner restores
// the modal one.
using EjecutorVentanaScan = std::function<int(QDialog &Ventana)>;
void InstalarEjecutorScan(EjecutorVentanaScan ejecutor);
int EjecutarVentanaScan(QDialog &Ventana);

// The pieces of a designed SELECT that the search relies on.
namespace qvsql {
// Whether Texto holds Que (given in capitals) in any case.
bool ContieneMay(const QString &Texto, const QString &Que);
// "FROM TABLE ALIAS": the table and the alias from its blank on (blank
// included); without a blank, the whole text for both.
void ExtraerTabla(const QStringList &Sql, QString &Tabla, QString &Abreviatura);
// A table's name in words: "SeriesDocumentos" is "Series Documentos", "RUTAS" "Rutas".
QString NombreLegible(const QString &Tabla);
// The first column: after "SELECT " (and "FIRST n " when SaltarFirst), up to the
// first comma, cut before " AS ".
QString ExtraerCampoCodigo(const QString &PrimeraLinea, bool SaltarFirst = true);
// The second line's leading run of letters, dots, underscores and blanks (blanks
// dropped), cut before " AS ".
QString ExtraerCampoNombre(const QString &SegundaLinea);
// A LIKE pattern as a bound parameter. The server would describe a bare marker
// as the column itself, and a pattern longer than the column would then fail.
inline constexpr int kLargoPatron = 1024;
QString Patron(const QString &Parametro);
// A text expression (a column, a literal, a parameter's CAST) folded so that
// comparing two of them ignores case and accents, also on the host's text without
// a character set (NONE), where UPPER folds only a to z: UPPER, then every
// accented letter of Spanish and its neighbours, small or capital, replaced by
// its plain capital ("Ñ" and "ñ" by "N", "á" and "Á" by "A"). A number or a date
// is folded as its text.
QString Plegado(const QString &Expresion);
// A value folded as Plegado() folds what it is compared with.
QString TextoPlegado(const QString &Texto);
// "Columna contains the bound value of Parametro", without regard to case or accents.
QString ContienePlegado(const QString &Columna, const QString &Parametro);
// The alias-qualified form of a column that has no qualifier.
QString Cualificar(const QString &Columna, const QString &Abreviatura);
// The designed SELECT's columns by the name the list gives them ("C.NOMBRE AS
// NOMBRECONTRATO", "CL.NIF"), in capitals, each with the expression it comes
// from: a search by a listed column compares that expression, since the name
// alone may be an alias or belong to another table of the joins.
QHash<QString, QString> OrigenesColumnas(const QStringList &Sql);
// The expression to search a listed column by: its source in the SELECT, else
// the column qualified by the alias of the FROM line.
QString ColumnaDeBusqueda(const QHash<QString, QString> &Origenes, const QString &Campo, const QString &Abreviatura);
}  // namespace qvsql

class TqvScan : public QDialog {
    Q_OBJECT
public:
    explicit TqvScan(QWidget *parent = nullptr);
    ~TqvScan() override;

    // TextoSQL is the designed SELECT: its ORDER and GROUP lines are taken out
    // (left blank) and added again after its last line.
    void Inicializar(const qvscan::Inicio &Inicio, QStringList &TextoSQL);

    QVariant ValorResultado;
    TOnF6BotonEventoScan FOnF6Click;

    // The list and its count.
    TqvIBQuery qvQueryScan;
    db::DataSource dsqScan;
    TqvIBQuery qvQueryScanCount;

    // Controls, top to bottom.
    QWidget *PanelTitulo;
    QLabel *LabelCadenaBuscar;
    QLineEdit *wwIncrementalSearchScan;
    QToolButton *SBF2, *SBF4, *SBF5;
    QLabel *LabelF2, *LabelF4, *LabelF5;
    QCheckBox *CheckBoxDescatalogados;
    QCheckBox *chkDesactivarAutoscan;
    QGroupBox *RGTarifaVentas;
    QRadioButton *RGTarifaDefecto, *RGTarifaCliente;
    QLabel *LabelAlmacenStock;
    QFrame *BevelOtrasBusquedas;
    QLabel *LabelOtrasBusquedas;
    QComboBox *ComboBoxOtrasBusquedas;
    QWidget *PanelCentral;
    TqvDBGrid *qvDBGridScan;
    QWidget *PanelBotones;
    QPushButton *BotonF6;
    QLabel *StaticTextNumeroRegistros;
    QLabel *LabelComodin;
    QPushButton *BitBtnAceptar;
    QPushButton *BitBtnCancelar;
    QFrame *PanelScanBuscar;
    QLabel *LabelBuscarPor;
    QLineEdit *EditBuscarScan;
    QPushButton *btnAceptarBuscarScan;
    QPushButton *btnCancelarBuscarScan;
    QMenu *PopupMenuScan;
    QAction *OrdenarelCampoAscendente;
    QAction *OrdenarelCampoDescendente;
    QTimer *Timer1;

    // Operations.
    void MostrarDatos();
    void ConstruirConsulta();
    void CambiarTipoOrdenacion(int TipoOrdenacion);
    void AjustarTamano();
    void OrdenarConsulta(db::DataSet *DataSet, const QString &Campo, const QString &Direccion);
    void FormatearCampos();
    void AvisarErrorScan(const QString &Texto);
    void EjecutarF6();
    // A choice in ComboBoxOtrasBusquedas, and the floating panel's two buttons.
    void ElegirOtraBusqueda(int Posicion);
    void AceptarBuscarScan();
    void CancelarBuscarScan();
    // A click on a column title (the menu pops up at the mouse unless told not to).
    void TituloPulsado(const QString &Campo, bool MostrarMenu = true);

    // State read by the lookup edit and by tests.
    int TipoOrdenacion() const { return FTipoOrdenacion; }
    const QString &TextoScan() const { return FTextoScan; }
    const QString &CampoCodigo() const { return FScanCampoCodigo; }
    const QString &CampoNombre() const { return FScanCampoNombre; }
    const QString &CampoOrdenacion() const { return FCampoOrdenacion; }
    const QString &Tabla() const { return FTabla; }
    const QString &AbreviaturaTabla() const { return FAbreviaturaTabla; }
    const QString &CampoBusqueda() const { return campoBusqueda_; }
    const QStringList &FormatoCamposQuery() const { return FFormatoCamposQuery; }
    const QString &OrdenDisenado() const { return OrderBy; }
    const QString &GrupoDisenado() const { return GroupBy; }
    const QString &TextoTecleado() const { return Auxtecleado; }
    int Long() const { return Long_; }
    bool AutoScanActivo() const { return AutoScan; }
    // The window's width by the column total (the tariff box counts).
    static int AnchoPorColumnas(int Long, bool ConTarifas);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

public slots:
    void done(int r) override;

private:
    // The constructor's steps: the layout part by part, the data, the handlers.
    void ConstruirDisposicion();
    QWidget *ConstruirTitulo();
    void ConstruirBotonesModo();
    void ConstruirTarifas();
    void ConstruirOtrasBusquedas();
    QWidget *ConstruirRejilla();
    QWidget *ConstruirBarra();
    void ConstruirPanelBuscar();
    void ConstruirMenuOrden();
    void EnlazarDatos();
    void ConectarEventos();
    void ConectarBusquedas();
    void ConectarOrden();

    void FormShow();
    void SeleccionarTrasIgnorados();
    void PosicionarBusqueda();
    void TecladoBusqueda(const QString &texto);
    bool TeclaVentana(QObject *o, QKeyEvent *k);
    void ElegirTarifa();
    void MostrarPanelScan(const QString &Titulo);
    QString ColumnaOtraBusqueda(int Posicion) const;
    QString TituloFormato(int Posicion) const;
    // The window's caption in a mode ("Búsqueda por Código"): what is searched, and how.
    QString TituloModo(const QString &Modo) const;
    void ColoresCelda(db::Field *field, int row, bool highlight, ui::CellStyle &st);
    void ColocarControles();

    qvscan::Inicio FInicio;
    int FTipoOrdenacion = 0;
    QString FTextoScan;
    QString Auxtecleado;
    int FNumero_Caract_Ignorar_Codigo = 0;
    QString FCaract_Ignorar_Codigo;
    QStringList FCampoScan;
    QStringList FTextoSQL;
    QString OrderBy, GroupBy;
    QString FScanCampoCodigo, FScanCampoNombre;
    QString FCampoOrdenacion;
    QString FTabla, FAbreviaturaTabla;
    QStringList FFormatoCamposOriginal;
    QStringList FFormatoCamposQuery;
    QStringList FOrigenFormatoCamposQuery;
    bool Usar_OrigenFormatoCampos = false;
    int Long_ = 0;
    QString FCaptionInicial;
    QString FCodTarifa, FCodTarifaCli;
    db::Params FParametrosQuery;
    bool FCargandoSN = false;
    bool AutoScan = false;
    QString FieldName, OrdenarPorCampo;
    QString campoBusqueda_;
    QHash<QString, QString> origenes_;  // the listed columns' source expressions
    qvscan::Condiciones condiciones_;   // of the current list, with their bound values
    fb::Database *FDataBase = nullptr;
    bool mostrado_ = false;
    bool ensanchado_ = false;
    // The typed text's row, looked for without holding the window on a long list.
    ui::RowSearch busqueda_{this, [this] { return qvQueryScan.active() ? &qvQueryScan : nullptr; }};
};
