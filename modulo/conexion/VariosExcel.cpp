// The Excel export of the lists: the export window with the shared text request
// and the shared way of opening a document and waiting for it.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"
#include "qvlib/ExportacionExcell.h"

#include <QApplication>

namespace {

// Supplies the two services that the export window asks of its surroundings. Each ExportarExcel
// overload calls it before Inicializar, so the window has both from the start.
void prepararVentana(TFormExportacionExcell &Ventana) {
    Ventana.PedirTexto = [](const QString &Titulo, const QString &Mensaje, QString &Texto) {
        return PedirTexto(Titulo, Mensaje, Texto);
    };
    Ventana.AbrirYEsperar = [](const QString &Fichero) { EjecutarYEsperar(Fichero, {}, true); };
}

}  // namespace

// Exports straight from a data source, leaving the field labels as they are.
void ExportarExcel(db::DataSource *Fuente) {
    ui::Modal<TFormExportacionExcell> VentanaModal(ui::dialogOwner());
    TFormExportacionExcell &Ventana = *VentanaModal;
    prepararVentana(Ventana);
    Ventana.Inicializar(Fuente);
    VentanaModal.exec();
}

void ExportarExcel(ui::DBGrid *Rejilla, const QString &Hoja) {
    db::DataSet *datos = Rejilla->dataSet();
    if (datos) {
        for (const ui::GridColumn &c : Rejilla->columns()) {
            db::Field *f = datos->findField(c.fieldName);
            // A label is replaced only while it still equals the field name, so one set on purpose
            // survives, and a blank column title never overwrites anything.
            if (!f || f->displayLabel() != f->fieldName() || c.title.trimmed().isEmpty()) continue;
            QString titulo = c.title;
            titulo.replace(QLatin1Char('~'), QLatin1Char(' '));
            // The tilde in a grid title becomes a space and repeated blanks collapse: "Fecha~
            // Alta" gives "Fecha Alta". The label is written to the dataset's own field and is not
            // restored, so it remains after the export.
            f->setDisplayLabel(titulo.simplified());
        }
    }
    ui::Modal<TFormExportacionExcell> VentanaModal(QApplication::activeWindow());
    TFormExportacionExcell &Ventana = *VentanaModal;
    prepararVentana(Ventana);
    Ventana.Inicializar(Rejilla, Hoja);
    VentanaModal.exec();
}

void ExportarExcel(db::DataSet *DataSet, const QString &Prefijo, const QString &Hoja) {
    ui::Modal<TFormExportacionExcell> VentanaModal(ui::dialogOwner());
    TFormExportacionExcell &Ventana = *VentanaModal;
    prepararVentana(Ventana);
    // The dataset has to be in place before Inicializar, which receives only the prefix in this
    // overload.
    Ventana.dsGrid.setDataSet(DataSet);
    Ventana.Inicializar(Prefijo);
    Ventana.Exportar.Hoja = Hoja;
    VentanaModal.exec();
}
