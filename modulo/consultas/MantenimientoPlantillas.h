// The two template maintenance windows share this base: "Editor de Listados"
// (the listing templates of the working company group) and "Editor de
// Formularios" (the printed-form templates of the working company). Templates
// are grouped by type in tabs; the window names them, gives each one a printer
// of its own, and creates, edits, previews, imports, exports, copies, deletes
// and exports them all at once through DatosInformes.
//
// The lists show only the templates the window can edit (those of the working
// company group, or company): every action works on the highlighted template,
// and the actions stay disabled while no template of the list is the edited one.
#pragma once

#include "modulo/conexion/VentanasHijas.h"
#include "modulo/datos/ExportacionPlantillas.h"
#include "plataforma/datos/datasource.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRxMemoryData.h"

#include <QList>
#include <QString>
#include <memory>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TqvDBEdit;
class TqvDBGrid;
class TqvIBDataSet;

namespace ui {
class TabPages;
}

namespace db {
class Field;
}

// What tells the two windows apart.
struct TClasePlantillas {
    bool Listados = true;
    QString Tabla, Clave, CampoTipo, CampoBlob;
    QString CampoRestriccion;   // GRUPOEMPRESAS or EMPRESA
    QString Singular;           // "listado", "formulario"
    QString CampoNombreTipo;    // NombreTipoListado, NombreTipoDocumento
    QString Titulo;             // "Editor de Listados"
    QString ColumnaTipos;       // the column of the type grids
    QString ColumnaPlantillas;  // the column of the template grid
    QString TextoTipo;          // "Listados del tipo: "
    QString PistaNombre;
    QString TextoTipoDesconocido;
    // The global export.
    QString CampoNombreTipoExportacion;  // NombreTipoListado, NombreTipoFormulario
    QString TituloPanelExportacion, TituloTipoExportacion, TituloNombreExportacion;
    QString NombreIndice;  // "Listados.QRX"
    QString TextoSinCarpeta;
};

class TFormMantenimientoPlantillas : public QWidget, public IMantenimientoPlantillas, public IMantenimientoFacturacion {
    Q_OBJECT
public:
    ~TFormMantenimientoPlantillas() override;

    // The action numbers of EjecutarAccion.
    enum Accion { Crear = 1, Editar = 2, Ver = 3, Importar = 5, Exportar = 6, Copiar = 7 };

    // ---- IMantenimientoPlantillas / IMantenimientoFacturacion
    int Alineacion() const override { return 3; }
    void EstablecerPlantillaInicial(int Tipo, int Id) override;
    // Stores the template being edited (as "&Aceptar" does); raises when it
    // cannot be stored, leaving it pending.
    void GrabarRegistro(bool Grabar) override;
    bool RegistroPendiente() const override;
    void DescartarRegistro() override;
    // The template being edited was changed, or deleted, by another user since
    // it was read: closing asks before it is stored over that (or anew).
    bool CambiadoPorOtroUsuario() const override;
    bool BorradoPorOtroUsuario() const override;
    // Something typed in the template being edited: the main window asks
    // before it gives way to another window or closes.
    bool CambiosPorConfirmar() override;
    bool GrabarRecreaBorrado() const override { return true; }
    void AyudaFicha() override;

    int TipoInicial = 0;
    int IdInicial = 0;

    // Prepares the designer for the type (a type the registry does not name is
    // said and the action runs with the previous preparation) and runs the
    // action on the template blob of the edited row.
    void EjecutarAccion(int Accion, int Tipo);
    // The type of the edited row, 0 when it cannot be read.
    int TipoActual() const;
    // The type of the current row of the type list; with none, the tab's first type.
    int TipoSeleccionado() const;

    // Loads the types of a tab (and makes it the active one), then the templates
    // of the current type.
    void CargarTipos(int CodigoPestana);
    void AbrirPlantillasTipo(int Tipo);
    // The edited dataset follows the highlighted template.
    void SeguirLista();

    // ---- buttons
    void EditarPlantillaClick();
    void VerPlantillaClick();
    void ExportarClick();
    void ImportarClick();
    void NuevoClick();
    void BorrarClick();
    void AceptarClick();
    void CancelarClick();
    void SalirClick();
    void ImpresoraCerrada(int Indice);
    void ObservacionesTecla();
    // The global export: the folder, then the panel to choose the templates.
    void ExportacionGlobalClick();
    void ExportacionSeleccionarTodos(bool Marcar);
    void ExportacionAceptar();
    void ExportacionSalir();

protected:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- controls (the design's names)
    ui::TabPages *PageControl = nullptr;
    QList<TqvDBGrid *> RejillasTipos;
    QLabel *LabelTipo = nullptr;
    TqvDBGrid *RejillaPlantillas = nullptr;
    TqvDBEdit *qvDBEditNombre = nullptr;
    TqvDBEdit *qvDBEditObservaciones = nullptr;
    QComboBox *ComboBoxImpresora = nullptr;
    QPushButton *BotonEditar = nullptr, *BotonVer = nullptr, *BotonExportar = nullptr, *BotonImportar = nullptr,
                *BotonNuevo = nullptr, *BotonBorrar = nullptr, *BotonExportacionGlobal = nullptr,
                *BitBtnAceptar = nullptr, *BitBtnCancelar = nullptr, *BitBtnSalir = nullptr, *BotonAyuda = nullptr;
    QFrame *PanelExportacion = nullptr;
    TqvDBGrid *RejillaExportacion = nullptr;

public:
    // ---- datasets of the window
    TqvIBQuery qTipos;
    db::DataSource dsTipos;
    TqvIBQuery qPlantillas;
    db::DataSource dsPlantillas;
    TqvRxMemoryData RxExportacionGlobal;
    db::DataSource dsExportacionGlobal;
    QString CarpetaExportacion;

    const TClasePlantillas &Clase() const { return clase_; }
    // The name the window shows for a type.
    QString TextoDelTipo(int Tipo) const { return NombreTipo(Tipo); }
    TqvIBDataSet &Plantillas() const;
    db::DataSource &FuentePlantillas() const;

protected:
    TFormMantenimientoPlantillas(QWidget *parent, const TClasePlantillas &Clase);
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    // What the two windows do their own way.
    virtual QString CondicionPestana(int Codigo) const = 0;
    virtual QList<std::pair<int, QString>> PestanasVentana() const = 0;  // code, caption, in order
    virtual QString NombreTipo(int Tipo) const = 0;
    virtual int PestanaInicial(int Tipo) const = 0;
    virtual bool Preparar(int Tipo) = 0;
    virtual void Operacion(int Accion, db::Field &Blob, int Tipo) = 0;
    virtual void Borrar() = 0;
    virtual bool ConfirmarCancelacion() = 0;
    virtual bool RecordarPlantillaAlRecargar() const = 0;
    virtual bool AceptarTrasImportarExportar() const = 0;
    virtual QString TextoSinPlantillaCorto() const = 0;
    virtual QString TextoSinPlantillaLargo() const = 0;
    virtual int PrimerTipoPestana(int Codigo) const = 0;
    virtual bool TipoEnPestana(int Tipo, int Codigo) const = 0;
    // The names the export file gives the type.
    virtual void DatosExportacion(int Tipo, QString &NombreTipo, QString &Menu, QString &DataSet) const = 0;

    int PestanaActiva() const;
    int IdLista() const;
    void ActivarAcciones();
    void MostrarImpresora();
    void ColocarPanelExportacion();
    // The tab that holds the type, PorDefecto when none does.
    int PestanaDeTipo(int Tipo, int PorDefecto) const;
    // The window's own error report for a failed step.
    void Informar(std::exception_ptr e);

    // The controls; the derived window's creation calls it, once its own part is there.
    void Construir();

private:
    void ConstruirPanelExportacion();
    void RellenarImpresoras();
    TClasePlantillas clase_;
    std::unique_ptr<db::DataLink> enlace_;
    QList<TPlantillaExportacion> filasExportacion_;
    bool recargaSuspendida_ = false;
    bool mostrada_ = false;
    bool plantillaEncontrada_ = false;
};
