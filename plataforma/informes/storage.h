// The stored format of templates: UTF-8 XML with our marker and a format
// version, pictures embedded. It is what the template blobs (LISTADOS.LISTADO,
// FORMULARIOS.FORMULARIO) and the exported ".QR2" files hold.
//
//   <informe generador="TarvoInformes" version="1" nombre="…" tipo="listado" datos="qContratosCabecera">
//     <descripcion>…</descripcion>
//     <pagina papel="A4" ancho="210" alto="297" orientacion="vertical" izquierdo="10" …>
//       <columnas numero="3" separacion="2" orden="horizontal" primera="1"/>
//     </pagina>
//     <grupo nombre="Cliente" clave="qX.CLIENTE" nuevaPagina="0" juntos="1" repetirCabecera="1"/>
//     <subdetalle nombre="Lineas" datos="qLineas" maestro="ID" detalle="IDCAB"/>
//     <banda tipo="cabeceraGrupo" grupo="Cliente" alto="8">
//       <elemento tipo="campo" x="0" y="1" ancho="60" alto="5" datos="qX" campo="NOMBRE" negrita="1"/>
//     </banda>
//   </informe>
//
// A blob of the older generator (its designer's component stream) is refused
// (Error::Kind::OldGenerator) and the caller leaves it as it is; anything else
// without the marker is no template at all (Error::Kind::Invalid). A newer format
// version is refused too (NewerVersion); older versions of ours are brought up
// to date when read. Every blob and file is read as untrusted: sizes, counts and
// pictures are limited, no document type definition is accepted.
#pragma once

#include "plataforma/informes/report.h"

#include <QByteArray>
#include <QString>

namespace rpt {

inline constexpr int kFormatVersion = 1;
inline constexpr const char *kGeneratorMark = "TarvoInformes";

struct StorageLimits {
    qint64 maxBytes = 32LL * 1024 * 1024;
    int maxBands = 400;
    int maxElements = 20000;
    int maxGroups = 50;
    int maxTextLength = 2 * 1024 * 1024;
};

QByteArray saveReport(const Report &report);
// Raises Error: OldGenerator, NewerVersion, Invalid or TooLarge.
Report loadReport(const QByteArray &blob, const StorageLimits &limits = {});

// A blob that holds no template at all (null, empty or blanks): the callers'
// "No existe plantilla asociada ...".
bool isEmptyTemplate(const QByteArray &blob);
// Whether the blob carries our marker (it may still be damaged or too new).
bool isOurTemplate(const QByteArray &blob);
// Whether the blob is a template of the older generator.
bool isOlderGeneratorTemplate(const QByteArray &blob);

// ".QR2" files: read as untrusted (limits as above, the file's size first);
// written whole or not at all (a failed write leaves the old file).
Report readReportFile(const QString &path, const StorageLimits &limits = {});
void writeReportFile(const QString &path, const Report &report);

}  // namespace rpt
