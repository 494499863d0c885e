/*
 * Chooses template files for import or export, and copies a template from one row to another, for
 * listings and printed forms alike. The choosing methods take a default name for the type, let the
 * import flag pick an open or a save dialog, and leave the answer in a public field, so the caller
 * sets the flag and VentanaPadre beforehand. The copying methods hand their table and column names
 * to one shared routine, which runs the dialog, reads the chosen row and posts its template into
 * the current row of the DatosComunes dataset. Errors are thrown on to the caller.
 */
#include "modulo/datos/ModuloDatosInformes.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/CopiarPlantilla.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/datos/dataset.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/ExportacionExcell.h"

#include <QApplication>
#include <QCursor>

#include <memory>

TDatosInformes *DatosInformes = nullptr;

namespace {

// The hourglass while it lives; a dialog shown meanwhile brings the normal cursor back itself.
class Reloj {
public:
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop. That is why
    // copying is deleted: a copy would pop a second time and remove someone else's cursor.
    Reloj() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Reloj() { QApplication::restoreOverrideCursor(); }
    Reloj(const Reloj &) = delete;
    Reloj &operator=(const Reloj &) = delete;
};

// The normal cursor while a dialog shows under the hourglass.
class CursorNormal {
public:
    CursorNormal() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~CursorNormal() { QApplication::restoreOverrideCursor(); }
    CursorNormal(const CursorNormal &) = delete;
    CursorNormal &operator=(const CursorNormal &) = delete;
};

// A row already in edit is left as it is, with its unsaved changes.
void EditarSiNoEdita(db::DataSet &d) {
    if (!d.isEditing()) d.edit();
}

// The template blob of a row of Tabla, read with a statement of its own on the
// default transaction, with its generator.
struct TPlantillaLeida {
    QByteArray Contenido;
    QVariant Generador;
};

// Table and column names cannot be bound as parameters, so they are pasted into the text and must
// be fixed identifiers; only Id is bound. For listings it reads SELECT LISTADO, GENERADOR FROM
// LISTADOS WHERE IDLISTADOS = :ID. With no such row, both members come back empty.
TPlantillaLeida LeerPlantilla(const QString &Tabla, const QString &Clave, const QString &CampoBlob, int Id) {
    if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
    fb::Transaction &tr = DatosSesion->IBTransaccion;
    // The transaction is the session's shared one: it is started if needed, and neither committed
    // nor rolled back here.
    tr.ensureStarted();
    fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
    s.prepare(QStringLiteral("SELECT %1, GENERADOR FROM %2 WHERE %3 = :ID").arg(CampoBlob, Tabla, Clave));
    s.setParam(QStringLiteral("ID"), Id);
    s.open();
    TPlantillaLeida p;
    if (s.fetch()) {
        p.Contenido = s.value(0).toByteArray();
        p.Generador = s.value(1);
    }
    s.close();
    return p;
}

// Copy from another template of the type (the copy dialogs catch nothing: the
// caller gets every error, the dialog is freed in any case).
void CopiarDeOtra(TFormCopiarPlantillaBase &Dialogo, db::DataSet &Plantillas, const QString &Tabla,
                  const QString &Clave, const QString &CampoBlob, int Tipo) {
    // IdPlantilla goes both ways: it carries the current row's id into the dialog and the chosen
    // id out of it, with 0 meaning no choice.
    Dialogo.TipoPlantilla = Tipo;
    db::Field *id = Plantillas.active() ? Plantillas.findField(Clave) : nullptr;
    if (id && !id->isNull()) Dialogo.IdPlantilla = id->asInteger();
    if (ui::execGuarded(Dialogo) != QDialog::Accepted || Dialogo.IdPlantilla == 0) return;
    db::Field &blob = Plantillas.fieldByName(CampoBlob);
    // Only a blob with content is worth a question; a null or empty one is filled without asking.
    if (!blob.isNull() && !blob.asBytes().isEmpty() &&
        !ConfirmarProceso(QStringLiteral("Aviso"), QStringLiteral("¿ Sobreescribir la plantilla actual ?")))
        return;
    // Read before the row is put in edit, so a failed read leaves the row's state untouched.
    const TPlantillaLeida origen = LeerPlantilla(Tabla, Clave, CampoBlob, Dialogo.IdPlantilla);
    EditarSiNoEdita(Plantillas);
    blob.setValue(origen.Contenido);
    // GENERADOR travels with the blob because it belongs to the copied content; the old value
    // could describe another format. A dataset without that field is accepted.
    if (db::Field *g = Plantillas.findField(QStringLiteral("GENERADOR"))) g->setValue(origen.Generador);
    Plantillas.post();
}

}  // namespace

TDatosInformes::TDatosInformes() = default;
TDatosInformes::~TDatosInformes() = default;

QString TDatosInformes::FiltroFicheros() { return QStringLiteral("Plantillas de informe (*.QR2 *.qr2)|*.QR2;*.qr2"); }

QString TDatosInformes::FicheroDefectoListado(int Tipo, const QString &Anterior) {
    if (const TTipoListado *t = BuscarTipoListado(Tipo)) return t->FicheroDefecto;
    return Anterior;
}

QString TDatosInformes::FicheroDefectoFormulario(int Tipo, const QString &Anterior) {
    if (const TTipoFormulario *t = BuscarTipoFormulario(Tipo)) return t->FicheroDefecto;
    return Anterior;
}

void TDatosInformes::ElegirFicheroListado(int Tipo) {
    // The field is both proposal and result. A type missing from the table proposes the previous
    // name, which is empty after a cancelled dialog.
    NombreFicheroListado = FicheroDefectoListado(Tipo, NombreFicheroListado);
    const QString titulo =
        ImportarListadoSN ? QStringLiteral("Importar un Listado") : QStringLiteral("Exportar un Listado");
    NombreFicheroListado =
        ImportarListadoSN
            ? PedirFicheroAbrir(VentanaPadre, titulo, FiltroFicheros(), QStringLiteral("QR2"), NombreFicheroListado)
            : PedirFicheroGuardar(VentanaPadre, titulo, FiltroFicheros(), QStringLiteral("QR2"), NombreFicheroListado);
}

void TDatosInformes::ElegirFicheroFormulario(int Tipo) {
    Reloj reloj;
    NombreFicheroFormulario = FicheroDefectoFormulario(Tipo, NombreFicheroFormulario);
    const QString titulo =
        ImportarFormularioSN ? QStringLiteral("Importar un Informe") : QStringLiteral("Exportar un Informe");
    // Declared after the hourglass, so it is destroyed first: the arrow is popped, then the
    // hourglass, as the cursor stack requires.
    CursorNormal normal;
    // A cancelled dialog leaves no name, so that the import or export stops as
    // the listing ones do.
    NombreFicheroFormulario =
        ImportarFormularioSN
            ? PedirFicheroAbrir(VentanaPadre, titulo, FiltroFicheros(), QStringLiteral("QR2"), NombreFicheroFormulario)
            : PedirFicheroGuardar(VentanaPadre, titulo, FiltroFicheros(), QStringLiteral("QR2"),
                                  NombreFicheroFormulario);
}

void TDatosInformes::CopiarDeOtroListado(int Tipo) {
    if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
    ui::Modal<TFormCopiarPlantillaListado> dialogoModal(VentanaPadre);
    TFormCopiarPlantillaListado &dialogo = *dialogoModal;
    // The key and blob names serve twice, as fields of the open dataset and as columns of the
    // SELECT, so they must match in both.
    CopiarDeOtra(dialogo, DatosComunes->tListados, QStringLiteral("LISTADOS"), QStringLiteral("IDLISTADOS"),
                 QStringLiteral("LISTADO"), Tipo);
}

void TDatosInformes::CopiarDeOtroFormulario(int Tipo) {
    if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
    ui::Modal<TFormCopiarPlantilla> dialogoModal(VentanaPadre);
    TFormCopiarPlantilla &dialogo = *dialogoModal;
    CopiarDeOtra(dialogo, DatosComunes->tFormularios, QStringLiteral("FORMULARIOS"), QStringLiteral("IDFORMULARIOS"),
                 QStringLiteral("FORMULARIO"), Tipo);
}

// For example, "../Factura 1/2" becomes "..-Factura 1-2" in the loop and "-Factura 1-2" once the
// leading dots go. Invisible format characters are dropped along with the control ones.
QString NombreFicheroPlantilla(const QString &Nombre) {
    QString s;
    s.reserve(Nombre.size());
    for (QChar c : Nombre) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            s += QLatin1Char('-');
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        else
            s += c;
    }
    // Dots and blanks are skipped in one loop because they may alternate: ". .Mes " gives "Mes",
    // with trimmed() removing the final blank. A name of dots alone ends up empty and takes the
    // fallback.
    int i = 0;
    while (i < s.size() && (s.at(i) == QLatin1Char('.') || s.at(i).isSpace())) ++i;
    s = s.mid(i).trimmed();
    if (s.isEmpty()) s = QStringLiteral("Plantilla");
    return s;
}
