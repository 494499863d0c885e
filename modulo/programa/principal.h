// Main window of TarvoModulo: the command line and the connection at creation,
// the side bar, the menus, the form container with the child windows, the
// windows menu, help, the manual and the start of TarvoAnalitica.
#pragma once

#include "modulo/conexion/Navegacion.h"
#include "modulo/conexion/VentanasHijas.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class QWidget;
class TqvFormContainer;
class TDatosComunes;

// The parameters of the host's command line, as read by the main window.
struct ParametrosArranque {
    int empresaActiva = 0;
    int grupoEmpresasActivo = 0;
    QString rutaBaseDatos;
    int usuarioActivo = 0;
    QString nombreUsuario;
    QString password;
    int contratoInicial = 0;
    QString passwordSYSDBA;
};

// Reads the nine positional parameters (the program name excluded). The first
// six must be there and parameters 1, 2, 4 and 8 must be integers (an empty
// eighth reads as 0); raises std::invalid_argument with a Spanish message that
// says what is missing or names the parameter otherwise. The message never
// quotes the sixth or ninth parameter (passwords).
ParametrosArranque LeerParametros(const QStringList &parametros);

// Exit status of a start that the main window refuses (no parameters, missing or
// unreadable ones): nothing was opened, and the host learns that it did not run.
inline constexpr int CodigoSalidaArranqueRechazado = 2;

// The reopen routine of the contract data module that the window of `clase`
// runs every time it is chosen, also when it is on top; null when it has none.
using RutinaReabrir = void (TDatosComunes::*)();
RutinaReabrir ReabrirDeClase(const QString &clase);

// The command line TarvoAnalitica is started with (program name excluded): the
// working context in its positions and the analysis code; the sixth position,
// the password's, stays empty: the password goes in the environment
// (sys::kConnectionPasswordVariable).
QStringList ArgumentosAnalitica(const QString &codigo);
// The PNG that receives the main window once shown, after which the program ends.
inline constexpr const char *kVariableCapturaVentana = "TARVO_CAPTURA_VENTANA";
// Starts TarvoAnalitica from `carpeta` (absolute, no shell, not waited for).
// False when it could not be started; nobody is told (the caller ignores it).
// Our window script, dialog answers and capture stay ours: it gets those named
// by TARVO_UI_SCRIPT_ANALITICA, TARVO_DIALOG_SCRIPT_ANALITICA and
// TARVO_CAPTURA_VENTANA_ANALITICA, or none.
bool IniciarTarvoAnalitica(const QString &carpeta, const QString &codigo);

// The style sheet of the skin, and the property that marks a skinned control.
QString HojaEstiloSkin();
inline constexpr const char *kPropiedadSkin = "skinTarvo";

class TFormPrincipalFacturacion : public QMainWindow, public INavegacion {
    Q_OBJECT
public:
    explicit TFormPrincipalFacturacion(QWidget *parent = nullptr);
    ~TFormPrincipalFacturacion() override;

    // Creation: reads the command line and connects. Returns false when the
    // program must end (no parameters, or parameters that cannot be read).
    bool FormCreate(const QStringList &parametros);
    // First show: the start contract and the background picture.
    void FormShow();

    TqvFormContainer *FormContainer() const { return FormContainer_; }
    QWidget *PanelLateral() const { return PanelLateral_; }
    QMenu *PopupMenuVentanas() const { return PopupMenuVentanas_; }
    QMenu *PopupMenuAnaliticasContratos() const { return PopupMenuAnaliticasContratos_; }
    QLabel *DBImageLogoEmpresa() const { return DBImageLogoEmpresa_; }

    // An item of the main menu by its path ("Consultas/Clientes/Clientes General").
    QAction *AccionMenu(const QString &ruta) const;
    // A side-bar item by its caption ("Contratos", "Salir", "Analítica Contratos").
    QAbstractButton *BotonLateral(const QString &texto) const;

    // Opens the window of `clase` in its slot inside the container: runs the
    // class's reopen routine (asking first about a pending edit of the window,
    // which a reopen would throw away), stops when it is already on top, else finds or
    // creates it, runs `antesDeMostrar`, shows it with `alineacion` and skins
    // it. Returns the window shown (null when nothing was shown).
    QWidget *MostrarVentanaHija(const QString &clase, int alineacion, bool errorConMensaje,
                                const std::function<void(QWidget *)> &antesDeMostrar = {});
    // Destroys every window of the container, newest first, after storing the
    // pending records; false when the user chose to cancel (nothing destroyed).
    bool CerrarVentanas();

    void ConstruirMenuVentanas();
    void VentanaMenuClick(QAction *item);
    void CerrarVentanaActual();
    void DesplegarMenuVentanas();

    void Ayuda();
    void Manual();
    // The side bar's "Renovación e IPC": the launcher, then what it asked for.
    void dxWinXPBarProveedoresClick();
    void AbrirFacturacion();
    void AbrirGeneracionAlbaranesIPC();
    void AbrirConsultasNoRenovados();
    void AbrirConsultasIncrementoIPC();
    void AbrirConsultasDireccionesEnvio();
    void AbrirConsultasDistribucionOrden();
    void BorrarContratos();
    void TraspasodeContratosClick();
    void IniciarAnalitica(const QString &codigo);
    void AbrirMantenimientoListados(int TipoListado, int IdListado) override;
    void AbrirMantenimientoFormularios(int TipoFormulario, int IdFormulario) override;
    // Destroys an embedded window and shows again the one shown before it.
    void VolverFormularioAnterior(QWidget *Formulario) override;
    // The windows menu at the mouse position.
    void MostrarMenuVentanas() override { DesplegarMenuVentanas(); }

    // The administrator check of the administrator-only items: true when the
    // user of the command line is "SYSDBA" and is the connection's user too.
    // Shows the refusal itself.
    bool ComprobarAdministrador();

    // Applies the skin to a window (the main window's own controls included
    // when it is the main window).
    void AplicarSkin(QWidget *ventana);
    // Enables the items whose windows are registered.
    void ActualizarElementos();

    // Where the program's own files are (TarvoAnalitica, Tarvo.jpg): the folder
    // of the running program unless set otherwise (tests).
    QString CarpetaPrograma() const;
    void EstablecerCarpetaPrograma(const QString &carpeta) { carpetaPrograma_ = carpeta; }
    // How a help page and a document are opened; tests replace them.
    std::function<void(const QString &pagina)> mostrarAyuda;
    std::function<void(const QString &fichero)> abrirDocumento;

    // Position in the container of the window shown last by MostrarVentanaHija.
    int IndiceFormulario = -1;

    // Chosen in the renewal and CPI launcher, kept for the whole run.
    int AnioRenovacion = 0;
    int AnioIPC = 0;
    int TipoIPC = 0;
    int ModoIPC = 0;
    QString ValorIPC;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Skins each modal dialog as it is shown, as the embedded windows are.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CrearPanelLateral();
    void AtajosPanelLateral();
    void CrearMenus();
    // Alt alone puts the keyboard on the bar: on its first menu, past the blank entry.
    void BarraPorTeclado(QObject *objeto, QEvent *evento);
    QAction *ElementoVentana(QMenu *menu, const QString &texto, const QString &clase, int alineacion,
                             bool errorConMensaje, const QString &nombre = {});
    QToolButton *Barra(const QString &texto, const QString &nombre);
    void CargarFondo();
    void CargarLogotipo();
    void AbrirContratoInicial();
    void MostrarTitulo(const QString &titulo);
    QWidget *Actual() const;
    bool Contiene(QWidget *w) const;
    void Mostrar(QWidget *w, int alineacion);
    void AbrirPlantillas(const QString &clase, int tipo, int id);
    bool GrabarPendiente(QWidget *w);
    // Before the reopen of a window with a pending edit: "Sí" stores it, "No"
    // drops it, "Cancelar" keeps it and nothing is shown; an edit with nothing
    // typed is kept and the window comes back without its reopen.
    enum class Reapertura { Reabrir, SinReabrir, Quedarse };
    Reapertura ReaperturaPermitida(const QString &clase);
    // Before the current window gives way to Siguiente: what a maintenance window
    // holds typed and not stored is stored or dropped on the user's word. False:
    // the user stays on it.
    bool DejarVentanaActual(QWidget *Siguiente);

    TqvFormContainer *FormContainer_ = nullptr;
    // Windows whose closing is under way (it lets timers run while it waits on the server).
    QSet<QWidget *> cerrandose_;
    QWidget *PanelLateral_ = nullptr;
    QToolButton *Divisor_ = nullptr;
    QLabel *DBImageLogoEmpresa_ = nullptr;
    QMenu *PopupMenuVentanas_ = nullptr;
    QMenu *PopupMenuAnaliticasContratos_ = nullptr;
    QAction *AccionBarraEstado_ = nullptr;
    QAction *AccionCerrarActual_ = nullptr;
    QAction *EntradaEnBlanco_ = nullptr;  // the menu bar's first entry
    // Items that open a registered window: the action (or side-bar button) and its class.
    QList<QPair<QPointer<QObject>, QString>> elementos_;
    QString carpetaPrograma_;
    bool mostrada_ = false;
    // While a window of the container is made: its widgets take the skin's mark
    // as they are first polished, so that the skin does not polish them again.
    int vistiendo_ = 0;
};

extern TFormPrincipalFacturacion *FormPrincipalFacturacion;
