// What the windows ask of the main window that holds them: going back to the
// window shown before, the windows menu and the template maintenance windows.
// The main window implements it; the windows reach it through Navegacion()
// without knowing the main window, so that every window folder stands below
// the program's entry.
#pragma once

#include <QString>

class QWidget;

class INavegacion {
public:
    virtual ~INavegacion() = default;
    // The close action of an embedded window: destroys it and shows again the
    // window shown before it.
    virtual void VolverFormularioAnterior(QWidget *Formulario) = 0;
    // Pops the windows menu up at the mouse position.
    virtual void MostrarMenuVentanas() = 0;
    // The listing / form template maintenance, on a type and a template.
    virtual void AbrirMantenimientoListados(int TipoListado, int IdListado) = 0;
    virtual void AbrirMantenimientoFormularios(int TipoFormulario, int IdFormulario) = 0;
};

// The main window while it exists; null before and after (tests that build a
// window alone).
INavegacion *Navegacion();
void EstablecerNavegacion(INavegacion *Navegacion);

// Forward to the main window; nothing happens without one.
void VolverFormularioAnterior(QWidget *Formulario);
// VolverFormularioAnterior once the click that asks for it has ended, and never
// in the middle of another run that lets events through (a busy panel, a long
// query): that run goes on with the window it works in, and the window goes after.
void VolverFormularioAnteriorDespues(QWidget *Formulario);
void MostrarMenuVentanas();

// Controls whose dynamic property "tag" is 9999 keep their own look.
inline constexpr int kTagSinSkin = 9999;

// Class names of the windows the main window reaches.
namespace clases {
inline const QString MantenimientoContratos = QStringLiteral("TFormMantenimientoContratos");
inline const QString MantenimientoTiposContratos = QStringLiteral("TFormMantenimientoTiposContratos");
inline const QString MantenimientoFormaDistribucion = QStringLiteral("TFormMantenimientoFormaDistribucion");
inline const QString CategoriasEstadisticas = QStringLiteral("TFormCategoriasEstadisticas");
inline const QString MantenimientoGenerarAlbaranes = QStringLiteral("TFormMantenimientoGenerarAlbaranes");
inline const QString ConsultasGeneracionAlbaranesIPC = QStringLiteral("TFormConsultasGeneracionAlbaranesIPC");
inline const QString ConsultasClientesGeneral = QStringLiteral("TFormConsultasClientesGeneral");
inline const QString ConsultasClientesConceptos = QStringLiteral("TFormConsultasClientesConceptos");
inline const QString ConsultasClientesVencimientos = QStringLiteral("TFormConsultasClientesVencimientos");
inline const QString ConsultasConceptosClientes = QStringLiteral("TFormConsultasConceptosClientes");
inline const QString ConsultasVencimientosClientes = QStringLiteral("TFormConsultasVencimientosClientes");
inline const QString ConsultasVencimientosPlanning = QStringLiteral("TFormConsultasVencimientosPlanning");
inline const QString ConsultasRenovacion = QStringLiteral("TFormConsultasRenovacion");
inline const QString ConsultasDistribucion = QStringLiteral("TFormConsultasDistribucion");
inline const QString ConsultasDistribucionOrden = QStringLiteral("TFormConsultasDistribucionOrden");
inline const QString MantenimientoFiltrosBusquedas = QStringLiteral("TFormMantenimientoFiltrosBusquedas");
inline const QString MantenimientoFormularios = QStringLiteral("TFormMantenimientoFormularios");
inline const QString MantenimientoListados = QStringLiteral("TFormMantenimientoListados");
inline const QString BorrarContratos = QStringLiteral("TFormBorrarContratos");
inline const QString Traspasos = QStringLiteral("TFormTraspasos");
inline const QString IncongruenciasCancelacion = QStringLiteral("TFormIncongruenciasCancelacion");
inline const QString ConsultasIncrementoIPC = QStringLiteral("TFormConsultasIncrementoIPC");
inline const QString VentanaRenovacionEIPC = QStringLiteral("TFormVentanaRenovacionEIPC");
}  // namespace clases
