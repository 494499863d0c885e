/*
 * Maintains the code and name of the distribution forms, with the list and record handling left to
 * the base form. Everything is done in the constructor: it lays out the two edits, binds them and
 * the base form to the common data when that exists, and sets the list's columns and help.
 */
#include "modulo/contratos/MantenimientoFormaDistribucion.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvServicios.h"

#include <QFormLayout>
#include <QLabel>

TFormMantenimientoFormaDistribucion::TFormMantenimientoFormaDistribucion(QWidget *parent)
    : TFormMantenimientoFacturacion(parent) {
    setObjectName(QStringLiteral("FormMantenimientoFormaDistribucion"));
    setWindowTitle(QStringLiteral("Formas de Distribución"));
    // A failure at any step ends up in a message instead of leaving the constructor, so the window
    // exists but may lack the steps that followed.
    try {
        auto *forma = new QFormLayout(PanelFicha);
        // The caption labels first: an edit forgets its label when the label goes,
        // so the labels must go before the edits.
        auto *etCodigo = new QLabel(QStringLiteral("Código:"), PanelFicha);
        auto *etNombre = new QLabel(QStringLiteral("Nombre:"), PanelFicha);
        qvDBEditCodigo = new TqvDBEdit(PanelFicha);
        qvDBEditCodigo->setObjectName(QStringLiteral("qvDBEditCodigo"));
        qvDBEditNombre = new TqvDBEdit(PanelFicha);
        qvDBEditNombre->setObjectName(QStringLiteral("qvDBEditNombre"));
        // Ties the caption to its edit, which is why both labels had to exist before this point.
        qvDBEditCodigo->SetEtiqueta1(etCodigo);
        qvDBEditNombre->SetEtiqueta1(etNombre);
        forma->addRow(etCodigo, qvDBEditCodigo);
        forma->addRow(etNombre, qvDBEditNombre);
        LabelTituloLista->setText(QStringLiteral("Formas Distribución"));
        LabelTituloFicha->setText(QStringLiteral("Formas Distribución"));

        // When there is no common data the window is still laid out, but its edits and the base
        // form's sources stay unset.
        if (DatosComunes) {
            TDatosComunes &d = *DatosComunes;
            for (auto [e, campo] : {std::pair{qvDBEditCodigo, "CODIGO"}, std::pair{qvDBEditNombre, "NOMBRE"}}) {
                e->setDataSource(&d.dsFormasDistribucion);
                e->setDataField(QLatin1String(campo));
            }
            // The key and the master field are the same and the parameter is empty, so these
            // records hang from no parent record.
            CampoClave = QStringLiteral("IDCONTRATOSFORMADISTRIBUCION");
            CampoMaestro = QStringLiteral("IDCONTRATOSFORMADISTRIBUCION");
            ParametroMaestro.clear();
            DataSetMaestro = &d.tFormasDistribucion;
            // The query source fills the grid, while the edits work on the table's own source.
            FuenteLista = &d.dsFormasDistribucionQuery;
            FuenteFicha = &d.dsFormasDistribucion;
            RefrescarLista = RefrescoListaFormasDistribucion;
        }
        RejillaLista = qvDBGridLista;
        PrimerControl = qvDBEditCodigo;
        AlineacionForm = 0;
        // An entry holds the field, its width and its caption, parted by tabs: CODIGO is 2 wide
        // and NOMBRE 35.
        qvDBGridLista->setSelected({QStringLiteral("CODIGO\t2\tCódigo\tF"), QStringLiteral("NOMBRE\t35\tNombre\tF"),
                                    QStringLiteral("FECHAALTA\t18\tFecha Alta\tF"),
                                    QStringLiteral("FECHAMODIFICACION\t18\tFecha Modificación\tF"),
                                    QStringLiteral("USUARIOALTA\t11\tUsuario Alta\tF"),
                                    QStringLiteral("USUARIOMODIFICACION\t11\tUsuario Modificación\tF")});
        // Choosing an entry of the saved-filter box applies nothing here.
        FiltroAlCerrarCombo = false;
        PaginaAyuda = QStringLiteral("mantenimientodeformasdistribucin.htm");
        // Captures nothing of the window, so the help action does not depend on this object's
        // state.
        AyudaTitulos = [] {
            AbrirManualPDF(QStringLiteral("MantenimientoFormasDistribucion"), QLatin1String(RutaManualTarvo));
        };
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Create"), qv::TextoError(std::current_exception()));
    }
}

// Leaves a factory in the registry under this window's class; a call to it makes a new window with
// the given parent.
void RegistrarMantenimientoFormaDistribucion() {
    RegistroVentanas::instancia().Registrar(clases::MantenimientoFormaDistribucion, [](QWidget *padre) -> QWidget * {
        return new TFormMantenimientoFormaDistribucion(padre);
    });
}
