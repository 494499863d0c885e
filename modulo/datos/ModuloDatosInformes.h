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

class QWidget;

namespace db {
class DataSet;
class Field;
}  // namespace db

// The end-user designer of one kind of template: the datasets it offers.
struct TGeneradorInformes {
    QStringList AvailableDatasetNames;
};

// Value of GENERADOR for a template written in this system's format.
inline constexpr int kGeneradorTarvo = 2;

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
    // Copies the template of another listing of the type, chosen in the copy
    // dialog, into the current row of tListados and posts it.
    void CopiarDeOtroListado(int Tipo);
    // Proposes the type's file name and asks for the file to import or export
    // (by ImportarListadoSN); the chosen name goes to NombreFicheroListado,
    // emptied when cancelled.
    void ElegirFicheroListado(int Tipo);

    // ---- printed forms
    void CopiarDeOtroFormulario(int Tipo);
    void ElegirFicheroFormulario(int Tipo);

    // The file proposed for a type; Anterior is kept for a type the table does
    // not name (and for any type but 0 and 6000 of the forms).
    static QString FicheroDefectoListado(int Tipo, const QString &Anterior);
    static QString FicheroDefectoFormulario(int Tipo, const QString &Anterior);
    // The filter of the import and export dialogs.
    static QString FiltroFicheros();

    // Where the file dialogs are anchored (may be null).
    QWidget *VentanaPadre = nullptr;
};

extern TDatosInformes *DatosInformes;

// A plain file name from a template name: "/" and "\" become "-", control
// characters go, leading dots and blanks go, and an empty result is
// "Plantilla". The extension is not added.
QString NombreFicheroPlantilla(const QString &Nombre);
