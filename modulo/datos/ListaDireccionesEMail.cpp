/*
 * Reads and writes the report preview's settings in one ini file, and uses them to send a report
 * by e-mail. The path, the reader and the writers share one section, and no settings are cached:
 * each call opens the file again. What a print dialog stores through EscribirSalidaEMail is what
 * EnviarInformePorEMail later picks up as attachment and subject. Sending runs in a fixed order:
 * rights, attachment, check on disk, record in the ini, start of the mail program. A failed step
 * throws, so later ones don't run.
 */
#include "modulo/datos/ListaDireccionesEMail.h"

#include "modulo/datos/ModuloDatosInformes.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "qvlib/qvServicios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

const QString kSeccion = QStringLiteral("Configuracion");

// toStdString encodes as UTF-8, so whoever shows what() must decode it as UTF-8 to keep the
// accents.
[[noreturn]] void Fallo(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

}  // namespace

QString RutaListaDireccionesEMail() { return sys::installFile(QStringLiteral("ListaDireccionesEMail.ini")); }

TPreferenciasPrevisualizacion LeerPreferenciasPrevisualizacion() {
    TPreferenciasPrevisualizacion p;
    const sys::IniFile ini(RutaListaDireccionesEMail());
    // Each default passed is the member's own initial value, so the struct is the one place to
    // change it: without this key the index stays 1.
    p.IndiceFiltroQRDefecto =
        ini.readInteger(kSeccion, QStringLiteral("IndiceFiltroQRDefecto"), p.IndiceFiltroQRDefecto);
    p.NombreArchivo = ini.readString(kSeccion, QStringLiteral("NombreArchivo"));
    p.PuedeImprimir = ini.readBool(kSeccion, QStringLiteral("PuedeImprimir"), p.PuedeImprimir);
    p.PuedeGuardar = ini.readBool(kSeccion, QStringLiteral("PuedeGuardar"), p.PuedeGuardar);
    p.GestionDocumental = ini.readInteger(kSeccion, QStringLiteral("GestionDocumental"), p.GestionDocumental);
    p.AjustarPantalla = ini.readInteger(kSeccion, QStringLiteral("AjustarPantalla"), p.AjustarPantalla);
    p.MostrarImprimir = ini.readInteger(kSeccion, QStringLiteral("MostrarImprimir"), p.MostrarImprimir);
    // Tells a missing file from one that merely lacks keys, which the reads above can't
    // distinguish.
    p.Existe = QFileInfo(ini.fileName()).isFile();
    return p;
}

rpt::PreviewRights DerechosPrevisualizacion() {
    const TPreferenciasPrevisualizacion p = LeerPreferenciasPrevisualizacion();
    rpt::PreviewRights r;
    r.canPrint = p.Existe && p.PuedeImprimir;
    r.canSave = p.PuedeGuardar;
    r.canSend = p.Existe && p.PuedeGuardar;
    return r;
}

QString ExtensionIndiceExportacion(int Indice) {
    static const char *const ext[] = {".QRP", ".htm", ".pdf", ".rtf", ".xls", ".txt",
                                      ".gif", ".jpg", ".bmp", ".emf", ".wmf"};
    // Index 2 gives ".pdf" from the table; -1 and 11 fall outside its eleven entries and take the
    // fallback.
    if (Indice >= 0 && Indice < int(std::size(ext))) return QString::fromLatin1(ext[Indice]);
    return QStringLiteral(".pdf");
}

void EscribirSalidaPantalla(int Indice) {
    sys::IniFile ini(RutaListaDireccionesEMail(), sys::IniFile::Mode::Buffered);
    ini.writeInteger(kSeccion, QStringLiteral("IndiceFiltroQRDefecto"), Indice);
    qv::GuardarConfiguracion(ini, QStringLiteral("la salida elegida para el informe"));
}

void EscribirSalidaEMail(const QString &NombreArchivo, int Indice) {
    sys::IniFile ini(RutaListaDireccionesEMail(), sys::IniFile::Mode::Buffered);
    ini.writeString(kSeccion, QStringLiteral("NombreArchivo"), NombreArchivo);
    // Clears any earlier subject, so that the send falls back to the attachment's base name.
    ini.writeString(kSeccion, QStringLiteral("AsuntoEMail"), QString());
    ini.writeInteger(kSeccion, QStringLiteral("IndiceFiltroQRDefecto"), Indice);
    qv::GuardarConfiguracion(ini, QStringLiteral("el fichero y la salida por correo elegidos para el informe"));
}

QString FicheroAdjuntoEMail(const QString &NombreDocumento) {
    return QDir(sys::installFolder()).filePath(NombreFicheroPlantilla(NombreDocumento) + QStringLiteral(".pdf"));
}

QString TextoSinPermisoGuardar() {
    return QStringLiteral(
        "No tiene permisos para guardar/enviar el informe.\nConsulte con su Administrador de Kelvo SQL");
}

namespace {

// The settings' attachment written afresh as a PDF (any other extension replaced).
QString EscribirAdjuntoPdf(QString ruta, const std::function<void(const QString &Ruta)> &EscribirPdf) {
    // Taken from the path as given, before it is changed: "ventas.enero.xls" becomes
    // "ventas.enero.pdf", since only the last suffix is dropped, while "ventas.PDF" stays as it
    // is.
    const QFileInfo fi(ruta);
    if (fi.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        ruta = QDir(fi.path()).filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    // An old file of the same name is never sent in place of this report.
    if (QFile::exists(ruta) && !QFile::remove(ruta))
        Fallo(QStringLiteral("No se puede borrar el fichero anterior \"%1\".").arg(QDir::toNativeSeparators(ruta)));
    // The writer reports nothing back here; the caller finds out by looking at the file.
    EscribirPdf(ruta);
    return ruta;
}

}  // namespace

QString EnviarInformePorEMail(const std::function<void(const QString &Ruta)> &EscribirPdf,
                              const std::function<QString()> &Elegir, const QString &Guardado) {
    if (!DerechosPrevisualizacion().canSend) Fallo(TextoSinPermisoGuardar());
    const TPreferenciasPrevisualizacion p = LeerPreferenciasPrevisualizacion();
    // A path of blanks counts as none, and the next source is tried.
    QString ruta = Guardado.trimmed();
    if (ruta.isEmpty() && !p.NombreArchivo.trimmed().isEmpty())
        ruta = EscribirAdjuntoPdf(p.NombreArchivo.trimmed(), EscribirPdf);
    if (ruta.isEmpty()) {
        if (!Elegir) Fallo(QStringLiteral("No se ha indicado el fichero que se adjunta al correo."));
        // "Guardar" asks for the file and writes it; nothing chosen, nothing sent.
        ruta = Elegir().trimmed();
        if (ruta.isEmpty()) return {};
    }
    // Built only after the file has been written, because QFileInfo may cache what it first sees.
    const QFileInfo fi(ruta);
    if (!fi.isFile() || fi.size() == 0)
        Fallo(QStringLiteral("No se ha podido escribir el fichero \"%1\" que se adjunta al correo.")
                  .arg(QDir::toNativeSeparators(ruta)));
    // Recorded before the program starts, so a failed start leaves RutaAdjunto already updated.
    sys::IniFile ini(RutaListaDireccionesEMail());
    if (!ini.writeString(kSeccion, QStringLiteral("RutaAdjunto"), ruta))
        Fallo(QStringLiteral("No se puede escribir \"%1\".").arg(QDir::toNativeSeparators(ini.fileName())));
    const QString asunto = ini.readString(kSeccion, QStringLiteral("AsuntoEMail"));
    const sys::MailCommand c =
        sys::mailProgramCommand(asunto.isEmpty() ? fi.completeBaseName() : asunto, ruta, sys::installFolder());
    // Must precede the start below, which takes the first item as the program and the rest as its
    // arguments.
    if (c.arguments.isEmpty())
        Fallo(QStringLiteral("No hay ningún programa de correo configurado ([Correo] Programa de Tarvo.ini)."));
    // Success means the program was launched, not that the message went out.
    const sys::StartResult r = sys::startDetached(c.arguments.first(), c.arguments.mid(1), c.workingDir);
    if (!r.started)
        Fallo(QStringLiteral("No se ha podido iniciar el programa de correo \"%1\".").arg(c.arguments.first()));
    return ruta;
}
