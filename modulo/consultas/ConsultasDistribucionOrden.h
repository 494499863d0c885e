// "Configurar e Imprimir Distribución" (caption "Consultas Direcciones Envio"):
// the shipping addresses of the contract periods in a date window, laid out
// along routes. The window works on the in-memory distribution list of
// DatosComunes (TListaRutaOrden): the selection narrows it, the user orders and
// edits it, "GUARDAR CONFIGURACIÓN" writes the changed rows back in one
// transaction; it prints the route list (listing type 6111) and the labels
// (6120). Every change the user makes marks the list as modified, so that
// leaving, or loading other dates, asks whether to save first.
#pragma once

#include "modulo/conexion/VentanasHijas.h"
#include "plataforma/datos/event.h"

#include <QString>
#include <QWidget>

#include <memory>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TListaRutaOrden;
class TOrdenRejillaDistribucion;
class TqvBoton;
class TqvPanelEspera;
class TqvDBEditLookup;
class TqvDBGrid;

class TFormConsultasDistribucionOrden : public QWidget, public ICambiosSinGuardar {
    Q_OBJECT
public:
    explicit TFormConsultasDistribucionOrden(QWidget *parent = nullptr);
    ~TFormConsultasDistribucionOrden() override;

    // ---- handlers
    void FormShow();
    void Timer1Timer();
    void SpeedButtonSeleccionConsultaClick();
    void qvDBEditLookupRutaConfirmarCambios();
    void qvDBEditLookupRutaExit();
    void SpeedButton6Click();  // "  Añadir Dirección"
    void Button1Click();       // "Mod. Cliente"
    void SpeedButton2Click();  // "Mod. Dirección"
    void SpeedButton5Click();  // "Mover a Posición"
    void SpeedButton3Click();  // "Renumerar Toda la Lista"
    void SpeedButton4Click();  // "GUARDAR CONFIGURACIÓN"
    void SpeedButtonListadoConsultaClick();
    void SpeedButton7Click();  // "  IMPRIMIR ETIQUETAS"
    void BotonExcelClick();
    void SpeedButtonCerrarClick();
    void qvBotonAyudaClick();

    // ---- operations
    void CargarDireccionesRutaOrden();
    int ContarDirecciones();
    // Writes the changed rows; a failure is reported and gives false, the list keeping its changes.
    bool GuardarConfiguracion();

    bool DatosModificadosSN() const;
    bool HayCambiosSinGuardar() const override { return DatosModificadosSN(); }
    // The list's changes before it is closed or loaded again: "Sí" saves them
    // (a failed save keeps the window), "No" lets them go, "Cancelar" stays.
    // True when the window may go on.
    bool ResolverCambiosSinGuardar() override;
    TListaRutaOrden &Lista() const { return *FLista; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- controls
    QToolButton *SpeedButtonSeleccionConsulta = nullptr;
    QToolButton *SpeedButtonListadoConsulta = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *BotonExcel = nullptr;
    QToolButton *SpeedButtonCerrar = nullptr;
    TqvBoton *qvBotonAyuda = nullptr;
    QSpinBox *RxSpinEditEtiquetasCopias = nullptr;
    QLabel *LabelFormaDistribucion = nullptr;
    QLabel *LabelFechaInicio = nullptr;
    QLabel *LabelFechaFin = nullptr;
    TqvDBEditLookup *qvDBEditLookupRuta = nullptr;
    QLineEdit *qvDBEditTotalIncIPC = nullptr;
    TqvDBGrid *qvDBGridConsulta = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QTimer *Timer1 = nullptr;
    TOrdenRejillaDistribucion *Orden = nullptr;
    // The busy bar over the window while the list loads or is saved.
    TqvPanelEspera *PanelEspera = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's steps: the layout, the grid's data, the handlers.
    void ConstruirDisposicion();
    QHBoxLayout *CrearTitulo();
    QHBoxLayout *CrearBarraImpresion();
    QGridLayout *CrearCabecera();
    QGridLayout *CrearBotonesLista();
    void EnlazarDatos();
    void ConectarEventos();

    bool FilaActual(int &IdEnvio) const;
    // Runs a long action of the list with the busy bar showing Texto.
    template <typename F>
    void ConEspera(const QString &Texto, F &&f);
    // Runs a change of the list that is not the user's own (loads, re-reads).
    template <typename F>
    void SinMarcar(F &&f);
    std::unique_ptr<TListaRutaOrden> FLista;
    bool PrimeraVezSN = true;
    bool FSinMarcar = false;
    db::Connections escuchas_;  // on the data module's list of addresses
};
