// The analysis template: the base form of the concept analysis. A pivot grid
// over the analysis query, a choice of facts, the three views under it
// (summary, chart, the rows behind the focused cell), export, printing and the
// saved-view menus.
#pragma once

#include "analitica/RejillaAnalitica.h"
#include "analitica/VistasFavoritos.h"

#include <QComboBox>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QStandardItemModel;
class QVBoxLayout;
class TqvBoton;

namespace analitica {

// A drop-down list of check boxes that shows a fixed text.
class TJvCheckedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TJvCheckedComboBox(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    bool checked(int i) const;
    void setChecked(int i, bool on);
    int checkedCount() const;
    QString text() const { return texto_; }
    void setText(const QString &t);
    void showPopup() override;
    void hidePopup() override;

signals:
    void checksChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QStandardItemModel *modelo_;
    QString texto_;
    bool abierto_ = false;
    bool pulsadoEnLista_ = false;
};

class TFormPlantillaAnalitica : public QWidget {
    Q_OBJECT
public:
    explicit TFormPlantillaAnalitica(int TipoListado, QWidget *parent = nullptr);
    ~TFormPlantillaAnalitica() override;

protected:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- header
    QWidget *PanelFondoCabecera;
    TqvBoton *qvBotonConfigurarPagina, *qvBotonImprimir, *qvBotonExportarOLAP, *qvBotonListadoFavoritos,
        *qvBotonGuardarFavoritos;
    QLabel *fcLabelTitulo, *fcLabelTituloListado;
    // ---- facts
    QWidget *PanelFondoHechosSeleccion;
    TqvBoton *qvBotonPlegar, *qvBotonDesplegar;
    TJvCheckedComboBox *JvCheckedComboBoxHechos;
    TqvBoton *qvBotonAplicarHechos;
    QLabel *LabelTotalRegistros;
    TqvBoton *qvBotonSeleccion, *qvBotonMasCampos, *qvBotonSalir;
    // ---- grid and views
    TDBPivotGrid *DBPivotGrid;
    TSplitterAnalitica *JvOutlookSplitter1;
    TVistasAnalitica *Grid;
    QMenu *PopupMenuExportar;
    QMenu *PopupMenuInformesPredefinidos;
    QMenu *MisFavoritos1, *InformePredeterminado1, *MisFavoritos2;

public:
    QAction *ModificarTitulo1, *EliminarFavoritos1;
    QTimer TimerSeleccion;

    bool CargandoSN = true;
    int CantidadHechos = 0;
    // Saved views: NombreListadoActual, PosicionListadoActual and MenuFavorito live here.
    std::unique_ptr<TVistasFavoritos> Vistas;
    std::unique_ptr<TImpresionRejilla> Impresion;

    virtual void FormCreate();
    virtual void FormShow();
    // The facts chosen applied; the derived form applies its choice first.
    virtual void qvBotonAplicarHechosClick();
    virtual void qvBotonSeleccionClick() {}
    virtual void qvBotonMasCamposClick() {}
    void qvBotonPlegarClick();
    void qvBotonDesplegarClick();
    void qvBotonSalirClick();
    void ExportarClick(int Tag);
    void ExportarResumenDatos();
    // What the exports are named after: the analysis and the view shown.
    QString TituloAnalisis() const;
    void qvBotonGuardarFavoritosClick();
    void JvCheckedComboBoxHechosChange();
    void TimerSeleccionTimer();
    // The template's drawing of data cells, with CantidadHechos.
    void PintarCelda(pivot::CellDraw &c) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool mostrada_ = false;
    int tipoListado_;

private:
    // The layout, top to bottom in tab order, then the menus.
    void ConstruirCabecera(QVBoxLayout *capa);
    void ConstruirHechos(QVBoxLayout *capa);
    void ConstruirRejilla(QVBoxLayout *capa);
    void ConstruirMenuExportar();
    void ConstruirMenuFavoritos();
    // The saved views and the printing, over the grid just built.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarRejilla();
    void ConectarMenus();
    void ConectarBotones();
};

}  // namespace analitica
