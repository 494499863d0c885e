/*
 * Writes report templates as files into a folder, together with a binary index of fixed-length
 * records. ExportarPlantillas gives each row of the list a file name of its own, writes or removes
 * the file according to Seleccion, and adds a record made by RegistroIndicePlantilla; the index
 * goes to disk last. Failures are thrown as std::runtime_error. The index follows the order of the
 * list, so a caller that wants it sorted runs OrdenarListaExportacion first.
 */
#include "modulo/datos/ExportacionPlantillas.h"

#include "modulo/datos/ModuloDatosInformes.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/savefile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace {

// A length-prefixed string of at most Maximo characters in a zero-filled field
// of Maximo + 1 bytes.
void EscribirCadena(QByteArray &Registro, int Posicion, int Maximo, const QString &Texto) {
    // Windows-1252 takes one byte per character, so cutting by bytes splits none, and a length of
    // up to 100 fits the prefix byte.
    const QByteArray bytes = sys::toWindows1252(Texto).left(Maximo);
    Registro[Posicion] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) Registro[Posicion + 1 + i] = bytes.at(i);
}

[[noreturn]] void FalloFichero(const QString &Que, const QString &Ruta, const QString &Motivo) {
    throw std::runtime_error(QStringLiteral("No se puede %1 el fichero \"%2\":\n%3")
                                 .arg(Que, QDir::toNativeSeparators(Ruta), Motivo)
                                 .toStdString());
}

void EscribirEntero(const QString &Ruta, const QByteArray &Datos) {
    const sys::WriteResult escrito = sys::writeFileWhole(Ruta, Datos);
    if (!escrito) FalloFichero(QStringLiteral("escribir"), Ruta, escrito.reason);
}

}  // namespace

QByteArray RegistroIndicePlantilla(const TPlantillaExportacion &Fila, const QString &NombrePlantilla,
                                   const QString &Fichero, bool Escrito) {
    QByteArray r(kLargoRegistroIndice, '\0');
    EscribirCadena(r, 0, 50, Fila.NombreTipo);
    EscribirCadena(r, 51, 50, NombrePlantilla);
    EscribirCadena(r, 102, 100, Fichero);
    EscribirCadena(r, 203, 50, Fila.DataSetPrincipal);
    EscribirCadena(r, 254, 100, Fila.NombreMenu);
    EscribirCadena(r, 355, 100, Fila.Observaciones);
    r[456] = Escrito ? char(1) : char(0);
    // The texts end at 455 and the flag is at 456; bytes 457 to 459 stay zero, and the type fills
    // 460 to 463, low byte first on any machine.
    qToLittleEndian<qint32>(Fila.Tipo, r.data() + 460);
    return r;
}

// Descending and without regard to case; rows of the same type keep their order.
void OrdenarListaExportacion(QList<TPlantillaExportacion> &Lista) {
    std::stable_sort(Lista.begin(), Lista.end(), [](const TPlantillaExportacion &a, const TPlantillaExportacion &b) {
        return a.NombreTipo.compare(b.NombreTipo, Qt::CaseInsensitive) > 0;
    });
}

QList<TResultadoExportacion> ExportarPlantillas(const QString &Carpeta, const QString &NombreIndice,
                                                const QList<TPlantillaExportacion> &Lista) {
    const QDir carpeta(Carpeta);
    if (Carpeta.isEmpty() || !carpeta.exists())
        throw std::runtime_error(
            QStringLiteral("No existe la carpeta \"%1\".").arg(QDir::toNativeSeparators(Carpeta)).toStdString());
    QList<TResultadoExportacion> resultado;
    QByteArray indice;
    // Names compare without regard to case: the folder may well be a Windows share.
    QSet<QString> usados;
    for (const TPlantillaExportacion &fila : Lista) {
        TResultadoExportacion r;
        r.NombrePlantilla = NombreFicheroPlantilla(fila.Nombre);
        QString fichero = r.NombrePlantilla + QStringLiteral(".QR2");
        // Three rows with the base name A give A.QR2, A (2).QR2 and A (3).QR2. Unselected rows
        // reserve a name too, so the numbering does not depend on the selection.
        for (int n = 2; usados.contains(fichero.toLower()); ++n)
            fichero = QStringLiteral("%1 (%2).QR2").arg(r.NombrePlantilla).arg(n);
        usados.insert(fichero.toLower());
        r.Fichero = fichero;
        const QString ruta = carpeta.filePath(fichero);
        // A selected template replaces the earlier file whole, so that a failed
        // write keeps it; one not selected takes the earlier file away.
        if (fila.Seleccion) {
            EscribirEntero(ruta, fila.Contenido);
            r.Escrito = true;
        } else if (!fila.Contenido.isEmpty() && QFile::exists(ruta)) {
            QFile viejo(ruta);
            if (!viejo.remove()) FalloFichero(QStringLiteral("borrar"), ruta, viejo.errorString());
        }
        // The record keeps both the unnumbered name and the actual file name.
        indice += RegistroIndicePlantilla(fila, r.NombrePlantilla, r.Fichero, r.Escrito);
        resultado << r;
    }
    // The index is written anew as a whole: no record of an earlier, longer export stays.
    const QString rutaIndice = carpeta.filePath(NombreIndice);
    // Reached only when no template failed; an exception above leaves the earlier index as it was.
    EscribirEntero(rutaIndice, indice);
    return resultado;
}
