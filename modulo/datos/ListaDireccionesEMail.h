// The settings of the report preview and of sending a report by e-mail:
// "ListaDireccionesEMail.ini" in the installation folder, section
// [Configuracion]. The print dialogs write the file to attach; the keys that
// grant rights and modes are kept outside the system, which only reads them.
//
// One reading everywhere: every key that is absent, also when the file itself
// is missing, takes its default (the rights granted, no document management,
// no fitting, the progress shown). The preview prints and sends only once the
// file is there: until the administrator has made it, both are refused, while
// saving takes the defaults.
#pragma once

#include "plataforma/informes/preview.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TPreferenciasPrevisualizacion {
    int IndiceFiltroQRDefecto = 1;
    QString NombreArchivo;
    bool PuedeImprimir = true;
    bool PuedeGuardar = true;
    int GestionDocumental = 0;
    int AjustarPantalla = 0;
    int MostrarImprimir = 1;
    bool Existe = false;  // the file was there when read
};

QString RutaListaDireccionesEMail();
TPreferenciasPrevisualizacion LeerPreferenciasPrevisualizacion();

// The preview's rights, read from the file now: printing when the file grants
// it, saving with the defaults, sending when the file grants saving.
rpt::PreviewRights DerechosPrevisualizacion();

// The extension that belongs to an export index (".QRP" for 0, ".pdf" for an
// index the table does not hold).
QString ExtensionIndiceExportacion(int Indice);

// Output "Pantalla" of a print dialog: IndiceFiltroQRDefecto := Indice.
void EscribirSalidaPantalla(int Indice);
// Output "E-Mail": NombreArchivo, an empty AsuntoEMail and IndiceFiltroQRDefecto.
void EscribirSalidaEMail(const QString &NombreArchivo, int Indice);

// The file a print dialog's e-mail output attaches: the installation folder,
// the document's name made a plain file name, and ".pdf" (an attachment is
// always a PDF, whatever the export index says).
QString FicheroAdjuntoEMail(const QString &NombreDocumento);

// Sends a report by e-mail. The attachment is, first found: Guardado, a file
// the preview has just written through "Guardar" (sent as it is); the one the
// settings name (NombreArchivo with ".pdf" for any other extension), removed
// when it exists and written by EscribirPdf; else the file that Elegir writes
// and answers (the preview's "Guardar": the user chooses it; an empty answer
// sends nothing and gives an empty result). The attachment is checked to be
// there and not empty, recorded as RutaAdjunto, and only then the mail program
// is started with it (sys::mailProgramCommand).
// Raises std::runtime_error with a Spanish message when the rights refuse it
// (DerechosPrevisualizacion), the file cannot be written or the program cannot
// be started; nothing is started then. Returns the attachment sent.
QString EnviarInformePorEMail(const std::function<void(const QString &Ruta)> &EscribirPdf,
                              const std::function<QString()> &Elegir = {}, const QString &Guardado = {});

QString TextoSinPermisoGuardar();
