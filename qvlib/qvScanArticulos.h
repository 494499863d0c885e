// TqvScanArticulo: the article search window of the lookup edit's article mode.
// Beside the search window's list it browses the activities (or family groups)
// and their families in a tree, chooses a family, a warehouse and a sales
// tariff, searches every main article column at once, and remembers its sizes
// and its order in "KL_BUSQUEDAS_SCAN.ini".
//
// The designed SELECT names the articles table ARTICULOS on one line with its
// alias and joins activities as AC, family groups as GRF, families as FA,
// ranges as GAMA, brands as MARCA, manufacturers as FABRIC and usual suppliers
// as PVH; a stock list also reads ARTICULOSALMACEN and takes the parameters
// ParAlmacen and ParCodigoTarifa. Typed text reaches the SQL as bound values only.
#pragma once

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/params.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvScan.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TqvScanArticulo : public QDialog {
    Q_OBJECT
public:
    explicit TqvScanArticulo(QWidget *parent = nullptr);
    ~TqvScanArticulo() override;

    // The search window's initialisation (Es_FichaArticulo counts here).
    void Inicializar(const qvscan::Inicio &Inicio, QStringList &TextoSQL);

    QVariant ValorResultado;
    TOnF6BotonEventoScan FOnF6Click;

    TqvIBQuery qvQueryScan;
    db::DataSource dsqScan;
    TqvIBQuery qvQueryScanCount;
    TqvIBQuery qConsultas;

    // Left pane.
    QSplitter *JvNetscapeSplitterHorizontal;
    QSplitter *JvNetscapeSplitterVertical;
    QWidget *PanelFondoIzquieda;
    QWidget *PanelFondoActFamilia;
    QTabBar *TabControlaActGrp;
    QToolButton *ImagePlegar, *ImageDesplegar;
    QTreeWidget *HTMLTreeListBalance;
    QWidget *PanelFondoAlmacen;
    QComboBox *ComboBoxAlmacenes;
    QWidget *PanelFondoTarifa;
    QComboBox *ComboBoxTarifas;
    QCheckBox *CheckBoxTarifaCliente;
    // Title area, grid and bottom bar.
    QToolButton *SBF2, *SBF4, *SBF5;
    QLabel *LabelF2, *LabelF4, *LabelF5;
    QComboBox *ComboBoxFamilia;
    QLineEdit *wwIncrementalSearchScan;
    QCheckBox *CheckBoxDescatalogados;
    QLabel *LabelOtrasBusquedas;
    QComboBox *ComboBoxOtrasBusquedas;
    TqvDBGrid *qvDBGridScan;
    QPushButton *qvBotonInfoCosteVarios;
    QLabel *StaticTextNumeroRegistros;
    QPushButton *BotonF6;
    QPushButton *BitBtn1;
    QMenu *PopupMenuOpciones;
    QPushButton *BitBtnAceptar;
    QPushButton *BitBtnCancelar;
    QPushButton *qvBoton1;
    QAction *FichaComprasVentas1, *FichaCompraVenta1;

    // Operations.
    void CargarArbol();
    void MostrarDatos();
    void ConstruirConsulta();
    void CambiarTipoOrdenacion(int TipoOrdenacion);
    void OrdenarConsulta(const QString &Campo, const QString &Direccion);
    void FormatearCampos();
    void EjecutarF6();
    void ElegirOtraBusqueda(int Posicion);
    void PulsarNodo(QTreeWidgetItem *Nodo);
    void ElegirFamilia(int Posicion);
    void ElegirAlmacen(int Posicion);
    void ElegirTarifa(int Posicion);
    void VerTarifaCliente(bool Marcado);
    void MostrarAyuda();
    // The column chooser ("  Columnas") and the stored preferences.
    void ElegirColumnas();
    void GuardarPreferencias(bool TodosLosPropositos, const QStringList &Visibles);
    void GuardarPreferencia(int Numero, const QStringList &Lista);
    // The catalogue of the chooser: format lines field@width@title and source columns.
    static QStringList TitulosCatalogo();
    static QStringList FormatosCatalogo();
    static QStringList OrigenesCatalogo();
    const QString &Proposito() const { return FProposito; }
    const QStringList &TitulosVisibles() const { return FTitulosVisibles; }
    bool GuardarRejillaAlCerrar() const { return FGuardarRejilla; }

    int TipoOrdenacion() const { return FTipoOrdenacion; }
    const QString &OrdenActual() const { return FOrden; }
    const QString &AbreviaturaArticulos() const { return FAbreviaturaArticulos; }
    const QString &NombreRejilla() const { return FNombreRejilla; }
    bool ConStock() const { return FConStock; }
    // The help's text, line by line.
    static QStringList TextoAyuda();

    static QString FicheroIni();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

public slots:
    void done(int r) override;

private:
    // The constructor's steps: the layout part by part, the data, the handlers.
    void ConstruirDisposicion();
    void ConstruirPanelIzquierdo();
    void ConstruirArbol();
    void ConstruirAlmacenTarifa();
    void ConstruirListado();
    QWidget *ConstruirTitulo(QWidget *derecha);
    void ConstruirBotonesModo(QWidget *titulo);
    void ConstruirRejilla(QWidget *derecha);
    QWidget *ConstruirBarra();
    void ConstruirMenuOpciones();
    void EnlazarDatos();
    void ConectarEventos();
    void ConectarMenuOpciones();
    void ConectarElecciones();
    void ConectarArbol();
    void ConectarRejilla();
    void MenuOrdenTitulo(const QString &campo);
    QAction *RestaurarAlturaFilas1 = nullptr;

    void FormShow();
    bool TeclaVentana(QObject *o, QKeyEvent *k);
    void ColoresCelda(db::Field *field, int row, bool highlight, ui::CellStyle &st);

    qvscan::Inicio FInicio;
    int FTipoOrdenacion = 0;
    QString FTextoScan;
    int FNumeroIgnorar = 0;
    QStringList FCampoScan, FTextoSQL, FFormatoCamposQuery;
    QString OrderBy, GroupBy;
    QString FCodigoDisenado, FNombreDisenado;
    QString FScanCampoCodigo, FScanCampoNombre, FCampoOrdenacion, campoBusqueda_;
    QString FTabla, FAbreviaturaTabla, FAbreviaturaArticulos;
    QString FFamilia = QStringLiteral("Todas"), FNodo;
    QString FOrden = QStringLiteral("A.CODIGO ASC;"), FOrdenAlMostrar;
    int FAlturaAlMostrar = 140;
    QString FNombreRejilla;
    QList<int> FIdsAlmacenes;
    QStringList FCodigosTarifas;
    QString FCodTarifa, FCodTarifaCli;
    int FIdEmpresa = 1, FIdGrupoEmpresa = 1, FIdUsuario = 1;
    bool FTamanosCambiados = false;
    bool FConStock = false;
    bool AutoScan = false;
    int FAlturaFilas = 140;
    QString FieldName, FTituloPulsado;
    db::Params FParametrosQuery;
    qvscan::Condiciones condiciones_;  // of the current list, with their bound values
    QString FProposito = QStringLiteral("Ventas");
    QStringList FTitulosVisibles;
    bool FGuardarRejilla = false;
    bool mostrado_ = false;
};
