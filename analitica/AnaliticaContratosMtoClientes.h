// The customer analysis (code 6040): the concept lines of the company's
// maintenance contracts chosen in its selection dialog, in a pivot grid with
// the views under it, its own menu bar (export, saved views, settings), the
// label of what the grid shows and the settings of ConfigKelvo_Estadisticas.ini.
#pragma once

#include "analitica/RejillaAnalitica.h"
#include "analitica/VistasFavoritos.h"

#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;
class QVBoxLayout;
class TqvBoton;

namespace analitica {

// The label of what a customer-analysis grid shows, from its visible fields.
QString TextoOrdenadoPorClientes(const pivot::PivotGrid &Rejilla);

class TFormAnaliticaContratosMtoClientes : public QWidget {
    Q_OBJECT
public:
    // Carpeta: where the settings file lives (the installation folder when empty).
    explicit TFormAnaliticaContratosMtoClientes(int Empresa, int TipoListado = 6040, const QString &Carpeta = {},
                                                QWidget *parent = nullptr);
    ~TFormAnaliticaContratosMtoClientes() override;

    // The window's menu bar: the main window takes it as its own.
    QMenuBar *MenuPrincipal() const { return mmMain; }

    // The menu's checks, kept in the settings file.
    QAction *ExportarOpcionesdeFiltros1, *ExportarFiltrosdeColumna1, *ExportarFiltrosdeLinea1, *DatosDesplegados1;
    QAction *PorClienteAnio1, *PorClienteAnio2, *PorClienteAnio3;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- menu bar
    QMenuBar *mmMain;
    QMenu *MisFavoritos1, *InformePredeterminado1, *MisFavoritos2, *EliminardeFavoritos1, *ModificarTitulodeFavoritos1;
    // ---- controls
    QLabel *LabelTitulo, *LabelFiltradoPor;
    TqvBoton *BotonGuardarVista, *qvBotonSeleccionarDatos, *BotonPlegar, *BotonDesplegar, *qvBotonMasCampos;
    QToolButton *BotonConfigurarPagina, *BotonPrevisualizar, *BotonImprimir, *BotonConfigurarImpresion;
    TDBPivotGrid *DBPivotGrid;
    TSplitterAnalitica *JvOutlookSplitter1;
    TVistasAnalitica *Grid;

public:
    QTimer Timer1;

    std::unique_ptr<TVistasFavoritos> Vistas;
    std::unique_ptr<TImpresionRejilla> Impresion;

    // After every data load, in this order (the selection dialog runs them).
    void CargarDatosConfiguracion();
    void CargarMenusFavoritos(int Favorito);
    void BotonDesplegarClick();
    void CambiarLabelOrdenadoPor();

    void BotonPlegarClick();
    void BotonGuardarVistaClick();
    void ExportarClick(int Tag);
    void qvBotonMasCamposClick();
    // The selection dialog, modal.
    void SeleccionarDatos();
    // A field moved by the user: the data area never stays empty.
    void DBPivotGridFieldPosChanged(pivot::Field *Campo);
    void PintarCelda(pivot::CellDraw &c) const;
    // Every key of the settings file from the menu (at destruction, once read).
    void GuardarDatosConfiguracion();
    // The keys of some checks (and FAVORITOS), kept at once when the user changes them.
    void GuardarClaves(const QList<QAction *> &Marcas, bool Favorito);
    QString FicheroConfiguracion() const;
    pivot::PivotGrid *GetPivotGrid() const { return DBPivotGrid; }
    QString MenuFavorito() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The layout, top to bottom, then the menu bar.
    void ConstruirTitulo(QVBoxLayout *capa);
    void ConstruirHerramientas(QVBoxLayout *capa);
    void ConstruirRejilla(QVBoxLayout *capa);
    void ConstruirBarraMenus();
    void ConstruirMenuConfiguracion();
    // The saved views and the printing, over the grid just built.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarRejilla();
    void ConectarMenus();
    void ConectarBotones();

    QMenu *exportar_ = nullptr;
    QAction *seleccionar_ = nullptr, *salir_ = nullptr;
    int empresa_;
    int tipoListado_;
    QString carpeta_;
    bool mostrada_ = false;
    bool configuracionLeida_ = false;
    // The menu bar may go before the window once the main window took it.
    QPointer<QMenuBar> barra_;
};

extern TFormAnaliticaContratosMtoClientes *FormAnaliticaContratosMtoClientes;

}  // namespace analitica
