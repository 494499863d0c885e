/*
 * Offers the form templates of one type in a dialog and sends the chosen one to the screen, the
 * printer or an e-mail. Choosing a template sets its printer and links the dataset of its report;
 * the output then runs for each id of a list, or once for the current record when there is none.
 * ImprimirFormularioContrato shows the order needed: open the data, store what is pending, prepare
 * the designer, give the dialog its type and list, and only then run it.
 */
#include "modulo/datos/ImprimirFormulario.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ListaDireccionesEMail.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBQuery.h"

#include <QSpinBox>

TFormImprimirFormulario::TFormImprimirFormulario(QWidget *parent) : TFormImprimirPlantilla(parent, false) {
    setObjectName(QStringLiteral("FormImprimirFormulario"));
}

// Keeps the pointers, not copies, so the source and the id list must live until the dialog has
// finished its output.
void TFormImprimirFormulario::PrepararImpresionLista(db::DataSource *Fuente, const QStringList *Ids,
                                                     const QString &CampoClave) {
    fuente_ = Fuente;
    ids_ = Ids;
    clave_ = CampoClave;
}

bool TFormImprimirFormulario::AbrirPlantillas() {
    TqvIBQuery &q = Plantillas();
    q.close();
    // Each %1 is filled on its own with the same type, so 6000 gives BETWEEN 6000 AND 6000: only
    // the templates of that very type.
    q.sql().setText(QStringList{
        QStringLiteral("SELECT IDFORMULARIOS, NOMBRE, FORMULARIO, TIPOFORMULARIO, IMPRESORA_DEFECTO FROM Formularios"),
        QStringLiteral("WHERE (TipoFormulario BETWEEN %1 AND ").arg(TipoFormulario),
        QStringLiteral("%1)").arg(TipoFormulario), QStringLiteral("ORDER BY TIPOFORMULARIO, NOMBRE")}
                        .join(QLatin1Char('\n')));
    q.open();
    q.first();
    if (q.isEmpty() || q.fieldByName(QStringLiteral("IDFORMULARIOS")).isNull()) {
        MostrarAviso(QStringLiteral("No existen formularios para este tipo de documento ..."));
        return false;
    }
    return true;
}

// Only type 6000 sets a dataset; for any other, DataSetFormulario keeps what it had. Salida calls
// it again, so that the link holds when the report runs.
void TFormImprimirFormulario::EnlazarPlantilla() {
    TqvIBQuery &q = Plantillas();
    if (DatosComunes && DatosInformes && q.active() && !q.isEmpty() &&
        q.fieldByName(QStringLiteral("TIPOFORMULARIO")).asInteger() == 6000)
        DatosInformes->DataSetFormulario = &DatosComunes->tContratosFicha;
}

void TFormImprimirFormulario::PlantillaElegida() {
    // The template chosen rules: its printer and the dataset of its report.
    ElegirImpresoraPlantilla();
    EnlazarPlantilla();
}

// Without a source, a dataset or ids, the output runs once on the record as it stands. With ids,
// one that is not found is skipped and a repeated one is put out again.
void TFormImprimirFormulario::PorCadaDocumento(const std::function<void()> &Salida) {
    db::DataSet *d = fuente_ ? fuente_->dataSet() : nullptr;
    if (!d || !ids_ || ids_->isEmpty()) {
        Salida();
        return;
    }
    for (const QString &id : *ids_) {
        // The inner block ends before the output, so the controls are held only during the search
        // and work again while the report runs.
        bool hallado = false;
        {
            db::ControlsDisabled sin(*d);
            hallado = d->locate(clave_, id.toInt());
        }
        if (hallado) Salida();
    }
}

void TFormImprimirFormulario::Salida(int Indice) {
    TDatosInformes &i = *DatosInformes;
    i.VentanaPadre = parentWidget();
    EnlazarPlantilla();
    switch (Indice) {
        case 0:
            EscribirSalidaPantalla(IndiceFiltroExportacion);
            i.Copias = RxSpinEditCopias->value();
            i.IndiceImpresora = ImpresoraSeleccionada;
            PorCadaDocumento([&] { i.PrevisualizarFormulario(Blob()); });
            break;
        case 1:
            i.Copias = RxSpinEditCopias->value();
            i.IndiceImpresora = ImpresoraSeleccionada;
            PorCadaDocumento([&] { i.ImprimirPlantillaFormulario(Blob()); });
            break;
        case 2:
            // The attachment takes the chosen template's name.
            NombreArchivo = FicheroAdjuntoEMail(NombrePlantilla());
            // The e-mail runs once for the current record and does not go through the id list,
            // unlike the other two outputs.
            EscribirSalidaEMail(NombreArchivo, IndiceFiltroExportacion);
            i.PrevisualizarFormulario(Blob());
            break;
        default:
            break;
    }
}

void TFormImprimirFormulario::AbrirMantenimiento(int Tipo, int Id) {
    // The maintenance window is reached through a function set elsewhere; while none is set,
    // nothing happens.
    if (RutinasImpresion().AbrirMantenimientoFormularios) RutinasImpresion().AbrirMantenimientoFormularios(Tipo, Id);
}

void ImprimirFormularioContrato(QWidget *Padre) {
    ui::guard([&] {
        if (!DatosComunes || !DatosInformes) throw std::runtime_error("No se ha creado el módulo de informes.");
        TDatosComunes &d = *DatosComunes;
        if (!d.tContratosCabecera.active()) d.tContratosCabecera.open();
        if (!d.tContratosFicha.active()) d.tContratosFicha.open();
        // The form prints the stored contract: a change not stored yet is stored first when the
        // user says so, else nothing is printed; never dropped.
        DatosInformes->GrabarPendienteFormulario(d.tContratosFicha);
        PrepararDisenadorFormulario(d, *DatosInformes, 6000);
        // Stays empty, so PorCadaDocumento prints just the current contract. It is declared before
        // the dialog, which holds its address, and so is destroyed after it.
        QStringList ids;
        ui::Modal<TFormImprimirFormulario> dialogoModal(Padre);
        TFormImprimirFormulario &dialogo = *dialogoModal;
        dialogo.TipoFormulario = 6000;
        dialogo.PrepararImpresionLista(&d.dsContratosCabecera, &ids, QStringLiteral("IDCONTRATOSCABECERA"));
        dialogoModal.exec();
    });
}
