// The global export of templates: every selected template becomes a ".QR2" file
// in a folder, and one index file ("Listados.QRX" or "Formularios.QRX")
// describes every template of the export list, selected or not, in fixed
// 464-byte records. Nothing in the system reads the index back: it is an
// interchange file, so its layout is kept byte for byte.
//
// Record (strings are a length byte and that many Windows-1252 characters, cut
// to the field's maximum, the rest of the field zero; integers little-endian):
//   0   51  type name (50)        51  51  template name (50)
//   102 101 file name (100)       203 51  main dataset (50)
//   254 101 menu name (100)       355 101 observations (100)
//   456 1   1 when the template file was written in this export, else 0
//   457 3   zero                  460 4   type, signed 32-bit
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One row of the export list.
struct TPlantillaExportacion {
    bool Seleccion = false;
    QString NombreTipo;  // the type's export name
    QString Nombre;      // the template's name as stored
    QString DataSetPrincipal;
    QString NombreMenu;
    QString Observaciones;
    QByteArray Contenido;  // the template blob
    int Tipo = 0;
};

inline constexpr int kLargoRegistroIndice = 464;

// What the export did for one row, in the list's order.
struct TResultadoExportacion {
    QString NombrePlantilla;  // the template name of the record ("/" as "-")
    QString Fichero;          // the file name of the record, without folder
    bool Escrito = false;
};

// The record of one row (exactly 464 bytes).
QByteArray RegistroIndicePlantilla(const TPlantillaExportacion &Fila, const QString &NombrePlantilla,
                                   const QString &Fichero, bool Escrito);

// The export list's order: by type name, descending, without regard to case;
// rows of one type keep their order.
void OrdenarListaExportacion(QList<TPlantillaExportacion> &Lista);

// Exports the list into Carpeta: for each row, the file of its name (cleaned
// into a plain file name; a name that another row of this export already took
// gets " (2)", " (3)"... before ".QR2") is removed when the row has a template,
// and written when the row is selected; then the index NombreIndice is written
// anew, whole or not at all. A file that cannot be removed or written raises
// std::runtime_error with a Spanish message naming it; the files handled
// before it stay, the index is then left as it was.
QList<TResultadoExportacion> ExportarPlantillas(const QString &Carpeta, const QString &NombreIndice,
                                                const QList<TPlantillaExportacion> &Lista);
