// The report-template store DatosInformes: listings and printed forms are
// report templates that users design themselves, kept as blobs (LISTADO of
// LISTADOS per company group, FORMULARIO of FORMULARIOS per company). This
// module creates, imports, exports, edits, previews, prints and copies the
// template held in such a blob. The callers (the template windows and the
// print dialogs) prepare the designer for the template's type first
// (TiposListado.h), which sets the datasets the report reads.
//
// Every operation reports its own errors: a database error through the shared
// database-error report, any other one as a notice with the operation's text
// and the error's message; then it ends the caller's action with the silent
// abort. An empty blob where a template is needed shows "No existe plantilla
// asociada ..." and does nothing else. A template the blob holds in another
// generator's format is refused with a message and never overwritten unasked.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace rpt {
class Document;
struct Report;
struct ProgressOptions;
}  // namespace rpt

// The end-user designer of one kind of template: the datasets it offers.
struct TGeneradorInformes {
    QStringList AvailableDatasetNames;
};

class TDatosInformes {
public:
    TDatosInformes();
    ~TDatosInformes();
    TDatosInformes(const TDatosInformes &) = delete;
    TDatosInformes &operator=(const TDatosInformes &) = delete;

    TGeneradorInformes GeneradorFormularios;
    TGeneradorInformes GeneradorListados;

    // ---- public fields, set by the callers
    int Copias = 1;
    // Printer to print on: its position in the installed printers' list, -1 the default one.
    int IndiceImpresora = -1;
    db::DataSet *DataSetFormulario = nullptr;
    bool ExportarFormularioSN = false;
    bool ImportarFormularioSN = false;
    // Set by every form edit, preview and print: a loaded form is prepared and
    // its pages kept in the temporary copy.
    bool PrepararFotocopiaSN = false;
    QString NombreFicheroFormulario;
    db::DataSet *DataSetListado = nullptr;
    bool ExportarListadoSN = false;
    bool ImportarListadoSN = false;
    QString NombreFicheroListado;

    // ---- listings
    // Puts the row in edit; when the blob is empty or the user agrees to replace
    // it, imports a file into it.
    void CrearPlantillaListado(db::Field &Blob, int Tipo);
    // A file chosen to open: the designer opens with it loaded, and what the user
    // saves there becomes the blob. A cancelled choice changes nothing.
    void ImportarListado(db::Field &Blob, int Tipo);
    // The stored template written to a chosen file; the designer opens then.
    void ExportarListado(db::Field &Blob, int Tipo);
    // The designer "Edición Listado" on the blob (with a file to import or to
    // export to, by the flags); a saved report is written back into the blob
    // and the row is left in edit for the caller to store.
    void EditarListado(db::Field &Blob, bool Importar, bool Exportar);
    // The template prepared over DataSetListado and shown in the preview.
    void PrevisualizarListado(const db::Field &Blob);
    // Printed with Copias copies on printer IndiceImpresora.
    void ImprimirPlantillaListado(const db::Field &Blob);
    // Copies the template of another listing of the type, chosen in the copy
    // dialog, into the current row of tListados and posts it.
    void CopiarDeOtroListado(int Tipo);
    // Proposes the type's file name and asks for the file to import or export
    // (by ImportarListadoSN); the chosen name goes to NombreFicheroListado,
    // emptied when cancelled.
    void ElegirFicheroListado(int Tipo);

    // ---- printed forms
    void CrearPlantillaFormulario(db::Field &Blob, int Tipo);
    void ImportarFormulario(db::Field &Blob, int Tipo);
    void ExportarFormulario(db::Field &Blob, int Tipo);
    void EditarFormulario(db::Field &Blob, bool Importar, bool Exportar);
    void PrevisualizarFormulario(const db::Field &Blob);
    void ImprimirPlantillaFormulario(const db::Field &Blob);
    // A change typed into the form's dataset and not stored: the user is asked
    // whether to store it before the form is printed from it (the contract's
    // period: the whole contract). Declined, or not stored (told), the print is
    // abandoned and the edit kept (silent abort).
    void GrabarPendienteFormulario(db::DataSet &DataSet);
    void CopiarDeOtroFormulario(int Tipo);
    void ElegirFicheroFormulario(int Tipo);

    // The file proposed for a type; Anterior is kept for a type the table does
    // not name (and for any type but 0 and 6000 of the forms).
    static QString FicheroDefectoListado(int Tipo, const QString &Anterior);
    static QString FicheroDefectoFormulario(int Tipo, const QString &Anterior);
    // The filter of the import and export dialogs.
    static QString FiltroFicheros();

    // Where the file dialogs and the designer are anchored (may be null).
    QWidget *VentanaPadre = nullptr;
    // Ms of preparation before the progress window of a report shows.
    int EsperaVentanaProgreso = 250;

private:
    // Both with the progress window unless the settings switch it off; null
    // when the user cancelled it.
    std::shared_ptr<rpt::Document> PrepararListado(const rpt::Report &Report);
    // Stores a pending edit of DataSetFormulario first; keeps the pages in the
    // temporary copy while PrepararFotocopiaSN is set.
    std::shared_ptr<rpt::Document> PrepararFormulario(const rpt::Report &Report);
    // The blob's form prepared; null for an empty blob (already told) or a cancel.
    std::shared_ptr<rpt::Document> CargarFormulario(const db::Field &Blob);
    rpt::ProgressOptions OpcionesProgreso() const;
    void Mostrar(std::shared_ptr<rpt::Document> Documento);
    void Imprimir(std::shared_ptr<rpt::Document> Documento);
    // The designer on the blob's report (or the imported file's); exports it
    // first when asked. True when the user saved: the blob holds it then.
    bool EjecutarDisenador(db::Field &Blob, bool Formulario, bool Importar, bool Exportar);
};

extern TDatosInformes *DatosInformes;

// A plain file name from a template name: "/" and "\" become "-", control
// characters go, leading dots and blanks go, and an empty result is
// "Plantilla". The extension is not added.
QString NombreFicheroPlantilla(const QString &Nombre);
