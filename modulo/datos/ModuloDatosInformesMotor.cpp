// The operations of DatosInformes that run the report layer: the designer, the
// preview, the printer, the import and export files and the temporary copy of
// the last printed form.
#include "modulo/datos/ModuloDatosInformes.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ListaDireccionesEMail.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/datos/dataset.h"
#include "plataforma/fb/fb.h"
#include "plataforma/informes/designer.h"
#include "plataforma/informes/informes.h"
#include "plataforma/ui/silentabort.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSinPlantilla = QStringLiteral("No existe plantilla asociada ...");

// Runs one operation, or one step of it: a database error goes to the shared
// report, any other to a notice with the step's text and the reason; both end
// the caller's action. A step inside an operation tells its own failure, the
// operation's text is for what no step tells.
template <class F>
auto Proteger(const QString &Texto, F &&Cuerpo) -> decltype(Cuerpo()) {
    try {
        return Cuerpo();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (const fb::Error &) {
        TratarErrorBaseDatos(std::current_exception());
    } catch (...) {
        MostrarAviso(Texto + QStringLiteral("\n") + qv::TextoError(std::current_exception()));
        throw ui::SilentAbort();
    }
}

bool Vacia(const db::Field &Blob) { return Blob.isNull() || rpt::isEmptyTemplate(Blob.asBytes()); }

void EditarSiNoEdita(db::DataSet &d) {
    if (!d.isEditing()) d.edit();
}

// The datasets the designer offers, by the registry's names, and the main one.
rpt::Bindings Enlaces(const QStringList &Nombres, db::DataSet *Principal, bool Formulario) {
    rpt::Bindings b;
    if (!DatosComunes) return b;
    QString principal;
    for (const QString &n : Nombres) {
        db::DataSet *d = DataSetPorNombre(*DatosComunes, n);
        if (!d) continue;
        b.add(n, d);
        if (d == Principal) principal = n;
    }
    if (Principal) {
        if (principal.isEmpty()) principal = Principal->name();
        b.setMain(principal, Principal);
    }
    if (Formulario) b.setMainRows(rpt::Bindings::MainRows::Current);
    return b;
}

rpt::PrintContext Contexto() {
    rpt::PrintContext c;
    if (DatosComunes && DatosComunes->qEmpresas.active() && !DatosComunes->qEmpresas.isEmpty())
        c.company = DatosComunes->qEmpresas.fieldByName(QStringLiteral("NOMBRE")).asString();
    c.user = NombreUsuario;
    return c;
}

rpt::PreviewOptions OpcionesVista(const TDatosInformes &Informes) {
    const TPreferenciasPrevisualizacion p = LeerPreferenciasPrevisualizacion();
    rpt::PreviewOptions o;
    // The rights are read again before every print, save and send.
    o.rights = DerechosPrevisualizacion;
    o.sendMail = [](rpt::PreviewWindow &w) {
        try {
            // The PDF of a long report takes seconds: written off the window's thread, as its saves are.
            EnviarInformePorEMail(
                [&w](const QString &ruta) {
                    w.runBusy(QStringLiteral("Preparando el correo..."), [&] { rpt::writePdf(w.document(), ruta); });
                },
                [&w] { return w.saveAs(); }, w.savedFile());
        } catch (const rpt::Error &) {
            throw;
        } catch (const std::exception &e) {
            throw rpt::Error(QString::fromUtf8(e.what()));
        }
    };
    o.saveFormatIndex = p.IndiceFiltroQRDefecto;
    o.fileName = p.NombreArchivo;
    o.documentManagement = p.GestionDocumental == 1 && !p.NombreArchivo.isEmpty();
    o.fitOnActivate = p.AjustarPantalla == 1;
    o.showProgress = p.MostrarImprimir == 1;
    o.printer = NombreImpresora(Informes.IndiceImpresora);
    o.copies = Informes.Copias;
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

namespace {

// The report of a blob for the preview and the printer; an empty blob says so
// and gives nothing.
std::optional<rpt::Report> Cargar(const db::Field &Blob) {
    if (Vacia(Blob)) {
        MostrarAviso(kSinPlantilla);
        return std::nullopt;
    }
    return rpt::loadReport(Blob.asBytes());
}

}  // namespace

void TDatosInformes::GrabarPendienteFormulario(db::DataSet &DataSet) {
    // The form prints what is stored: a change not stored yet is stored first or
    // nothing is printed, as the user says. The contract's period goes with its
    // contract, stored whole as its window's "Grabar" stores it.
    TDatosComunes *comunes = DatosComunes;
    const bool contrato = comunes && &DataSet == &comunes->tContratosFicha;
    if (!(contrato ? comunes->CambiosContratoSinGrabar() : TDatosComunes::CambiosSinGrabar(DataSet))) return;
    QString texto = contrato ? QStringLiteral("El contrato tiene cambios sin grabar.")
                             : QStringLiteral("El registro tiene cambios sin grabar.");
    if (contrato ? comunes->ContratoCambiadoPorOtroUsuario() : DataSet.changedByAnother())
        texto += QLatin1Char('\n') + TDatosComunes::TextoCambiadoPorOtroUsuario();
    texto += QStringLiteral("\n¿Desea grabarlos antes de imprimir?");
    if (!MostrarDialogo(contrato ? QStringLiteral("Imprimir Contrato") : QStringLiteral("Imprimir"), texto, 2, 2))
        throw ui::SilentAbort();
    if (contrato) {
        comunes->GrabarContrato();  // a failure has been told and keeps the edit
        return;
    }
    try {
        DataSet.post();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        MostrarAviso(QStringLiteral("No se puede imprimir: los cambios del registro que se está editando no se han "
                                    "podido grabar.\n") +
                     qv::TextoError(std::current_exception()));
        throw ui::SilentAbort();
    }
}

rpt::ProgressOptions TDatosInformes::OpcionesProgreso() const {
    rpt::ProgressOptions o;
    o.show = LeerPreferenciasPrevisualizacion().MostrarImprimir == 1;
    o.parent = VentanaPadre;
    o.showAfterMs = EsperaVentanaProgreso;
    return o;
}

std::shared_ptr<rpt::Document> TDatosInformes::PrepararListado(const rpt::Report &Report) {
    return rpt::prepareWithProgress(Report, Enlaces(GeneradorListados.AvailableDatasetNames, DataSetListado, false),
                                    Contexto(), OpcionesProgreso());
}

std::shared_ptr<rpt::Document> TDatosInformes::PrepararFormulario(const rpt::Report &Report) {
    if (DataSetFormulario) GrabarPendienteFormulario(*DataSetFormulario);
    auto doc =
        rpt::prepareWithProgress(Report, Enlaces(GeneradorFormularios.AvailableDatasetNames, DataSetFormulario, true),
                                 Contexto(), OpcionesProgreso());
    if (!doc) return doc;  // cancelled: not even the copy of the pages is written
    if (PrepararFotocopiaSN) {
        // The pages of the last printed form, for whoever needs them again.
        const QString copia = RutaFotocopiaTemporal();
        if (QFile::exists(copia) && !QFile::remove(copia))
            throw std::runtime_error(QStringLiteral("No se puede borrar \"%1\".").arg(copia).toStdString());
        doc->save(copia);
    }
    return doc;
}

// ---------------------------------------------------------------------------
// Designer

bool TDatosInformes::EjecutarDisenador(db::Field &Blob, bool Formulario, bool Importar, bool Exportar) {
    const QString fichero = Formulario ? NombreFicheroFormulario : NombreFicheroListado;
    rpt::Report report;
    if (!Importar) report = rpt::loadReport(Blob.asBytes());
    // Once loaded: the file the user chose is read in, or written out.
    if (Importar || Exportar)
        Proteger(Formulario ? QStringLiteral("Error en la carga del formulario ...")
                            : QStringLiteral("Error en la carga del listado ..."),
                 [&] {
                     if (Importar)
                         report = rpt::readReportFile(fichero);
                     else
                         rpt::writeReportFile(fichero, report);
                 });
    report.kind = Formulario ? rpt::ReportKind::Form : rpt::ReportKind::Listing;
    rpt::DesignerOptions o;
    o.caption = Formulario ? QStringLiteral("Edición Formulario") : QStringLiteral("Edición Listado");
    o.bindings = Formulario ? Enlaces(GeneradorFormularios.AvailableDatasetNames, DataSetFormulario, true)
                            : Enlaces(GeneradorListados.AvailableDatasetNames, DataSetListado, false);
    o.context = Contexto();
    o.preview = OpcionesVista(*this);
    o.parent = VentanaPadre;
    db::DataSet &fila = *Blob.dataSet();
    EditarSiNoEdita(fila);
    // The designer, and the template it saved: one the store could not open
    // again is refused, the row keeps the one it had.
    const std::optional<QByteArray> guardada =
        Proteger(Formulario ? QStringLiteral("Error al editar el Formulario ... ")
                            : QStringLiteral("Error al editar el Listado ... "),
                 [&]() -> std::optional<QByteArray> {
                     if (!rpt::editReport(report, o)) return std::nullopt;
                     QByteArray b = rpt::saveReport(report);
                     rpt::loadReport(b);
                     return b;
                 });
    if (!guardada) return false;
    Blob.setValue(*guardada);
    if (db::Field *g = fila.findField(QStringLiteral("GENERADOR"))) g->setValue(rpt::kGeneratorId);
    return true;
}

void TDatosInformes::EditarListado(db::Field &Blob, bool Importar, bool Exportar) {
    Proteger(QStringLiteral("Error en la edición del listado ..."), [&] {
        if (Vacia(Blob) && !Importar) {
            MostrarAviso(kSinPlantilla);
            return;
        }
        ImportarListadoSN = Importar;
        ExportarListadoSN = Exportar;
        EjecutarDisenador(Blob, false, Importar, Exportar);
    });
}

void TDatosInformes::EditarFormulario(db::Field &Blob, bool Importar, bool Exportar) {
    PrepararFotocopiaSN = true;
    // Any error here is shown with its own message and the operation ends normally.
    try {
        if (Vacia(Blob) && !Importar) {
            MostrarAviso(kSinPlantilla);
            return;
        }
        ImportarFormularioSN = Importar;
        ExportarFormularioSN = Exportar;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        EjecutarDisenador(Blob, true, Importar, Exportar);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarAviso(qv::TextoError(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------
// Create, import, export

void TDatosInformes::CrearPlantillaListado(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error en la creación del listado ..."), [&] {
        EditarSiNoEdita(*Blob.dataSet());
        if (!Vacia(Blob) &&
            !ConfirmarProceso(
                QStringLiteral("Aviso"),
                QStringLiteral("El listado ya tiene una plantilla asociada,\n\r¿ desea sobreescribirla ?")))
            return;
        ImportarListado(Blob, Tipo);
    });
}

void TDatosInformes::CrearPlantillaFormulario(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error en la creación del formulario ..."), [&] {
        EditarSiNoEdita(*Blob.dataSet());
        if (!Vacia(Blob) && !ConfirmarProceso(QStringLiteral("Aviso"),
                                              QStringLiteral("El formulario ya tiene una plantilla asociada,\n\r¿ "
                                                             "desea sobreescribirla ?")))
            return;
        ImportarFormulario(Blob, Tipo);
    });
}

void TDatosInformes::ImportarListado(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error en la carga del listado ..."), [&] {
        ImportarListadoSN = true;
        ExportarListadoSN = false;
        ElegirFicheroListado(Tipo);
        if (NombreFicheroListado.isEmpty()) return;
        EditarListado(Blob, true, false);
    });
}

void TDatosInformes::ImportarFormulario(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error al cargar el formulario ..."), [&] {
        ImportarFormularioSN = true;
        ExportarFormularioSN = false;
        ElegirFicheroFormulario(Tipo);
        // A cancelled file dialog stops the import, as the listing one does.
        if (NombreFicheroFormulario.isEmpty()) return;
        EditarFormulario(Blob, true, false);
    });
}

void TDatosInformes::ExportarListado(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error en la grabación del listado ..."), [&] {
        if (Vacia(Blob)) {
            MostrarAviso(kSinPlantilla);
            return;
        }
        ImportarListadoSN = false;
        ExportarListadoSN = true;
        ElegirFicheroListado(Tipo);
        if (NombreFicheroListado.isEmpty()) return;
        EditarListado(Blob, false, true);
    });
}

void TDatosInformes::ExportarFormulario(db::Field &Blob, int Tipo) {
    Proteger(QStringLiteral("Error en la grabación del formulario ..."), [&] {
        if (Vacia(Blob)) {
            MostrarAviso(kSinPlantilla);
            return;
        }
        ImportarFormularioSN = false;
        ExportarFormularioSN = true;
        ElegirFicheroFormulario(Tipo);
        if (NombreFicheroFormulario.isEmpty()) return;
        EditarFormulario(Blob, false, true);
    });
}

// ---------------------------------------------------------------------------
// Preview and print

// A cancelled preparation (no document) shows and prints nothing.
void TDatosInformes::Mostrar(std::shared_ptr<rpt::Document> Documento) {
    if (Documento) rpt::showPreview(std::move(Documento), OpcionesVista(*this));
}

void TDatosInformes::Imprimir(std::shared_ptr<rpt::Document> Documento) {
    if (Documento) rpt::printDocument(*Documento, {NombreImpresora(IndiceImpresora), Copias});
}

void TDatosInformes::PrevisualizarListado(const db::Field &Blob) {
    Proteger(QStringLiteral("Error en la previsualización del listado ..."), [&] {
        const std::optional<rpt::Report> r = Cargar(Blob);
        if (!r) return;
        Mostrar(PrepararListado(*r));
    });
}

void TDatosInformes::ImprimirPlantillaListado(const db::Field &Blob) {
    Proteger(QStringLiteral("Error en la impresión del listado ..."), [&] {
        const std::optional<rpt::Report> r = Cargar(Blob);
        if (!r) return;
        std::shared_ptr<rpt::Document> d = PrepararListado(*r);
        Proteger(QStringLiteral("Error al imprimir el Listado ... "), [&] { Imprimir(std::move(d)); });
    });
}

// A form read from its blob and prepared over its record: its load.
std::shared_ptr<rpt::Document> TDatosInformes::CargarFormulario(const db::Field &Blob) {
    return Proteger(QStringLiteral("Error en la carga del formulario ..."), [&]() -> std::shared_ptr<rpt::Document> {
        const std::optional<rpt::Report> r = Cargar(Blob);
        if (!r) return nullptr;
        return PrepararFormulario(*r);
    });
}

void TDatosInformes::PrevisualizarFormulario(const db::Field &Blob) {
    PrepararFotocopiaSN = true;
    Proteger(QStringLiteral("Error en la previsualización del formulario ..."), [&] {
        std::shared_ptr<rpt::Document> d = CargarFormulario(Blob);
        Proteger(QStringLiteral("Error al previsualizar el Formulario ... "), [&] { Mostrar(std::move(d)); });
    });
}

void TDatosInformes::ImprimirPlantillaFormulario(const db::Field &Blob) {
    PrepararFotocopiaSN = true;
    Proteger(QStringLiteral("Error en la impresión del formulario ..."), [&] {
        std::shared_ptr<rpt::Document> d = CargarFormulario(Blob);
        Proteger(QStringLiteral("Error al imprimir el Formulario ... "), [&] { Imprimir(std::move(d)); });
    });
}
