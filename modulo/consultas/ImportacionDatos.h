// Reader of the tab-separated text files that the older MS-DOS product exports:
// one record a line (CR, LF or CR LF), values separated by TAB, single-byte
// Windows-1252 text. Each record goes to ImportarRegistro of a subclass; the
// message of every record that fails goes to an error log, one line each,
// headed by the record's line number in the file.
//
// A file that is valid UTF-8 and holds non-ASCII text (or starts with the UTF-8
// mark) was saved by another program: it is read as UTF-8. A UTF-16 file (its
// mark, or NUL bytes where the letters of UTF-16 have them) is refused before
// any record is read, and so is a file that is no text at all (NUL bytes
// anywhere else: a binary file given by mistake). The last line is a
// record also without a final line break.
//
// The log is written whole at the end of the file. A log that cannot be written
// (or an old one that cannot be removed) fails the whole import with
// EImportacionNoRealizada: records that failed without a word would pass for a
// clean import. So does a connection to the database lost, or its disk filled,
// in the middle of the file (EBaseNoDisponible): no further record could be
// stored, and the run ends at that record instead of logging every one left as
// failed.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

// The import cannot be trusted and must not be kept: the file was refused whole,
// or the failures of its records could not be written down.
class EImportacionNoRealizada : public std::runtime_error {
public:
    explicit EImportacionNoRealizada(const QString &Mensaje) : std::runtime_error(Mensaje.toStdString()) {}
};

// The connection to the database went, or its disk filled, while a record was
// being stored: nothing of the run can be kept, and the message says why and
// where it stopped.
class EBaseNoDisponible : public EImportacionNoRealizada {
public:
    explicit EBaseNoDisponible(const QString &Mensaje) : EImportacionNoRealizada(Mensaje) {}
};

// One field of the file layout: documents the layout; records are read by position.
struct TCampo {
    QString Nombre;
    int Tipo = 3;  // 1 integer, 2 real number, 3 text, 4 date
    unsigned char Marca = 0;
};

class TImportadorDatos {
public:
    TImportadorDatos();
    virtual ~TImportadorDatos();
    TImportadorDatos(const TImportadorDatos &) = delete;
    TImportadorDatos &operator=(const TImportadorDatos &) = delete;

    void AgregarCampo(const QString &Nombre, int Tipo, unsigned char Marca);
    const std::vector<std::unique_ptr<TCampo>> &Campos() const { return FCampos; }

    // Remembers the log path and reads the data file. Carpeta is not used further.
    void Importar(const QString &Fichero, const QString &Log, const QString &Carpeta);
    // Reads the whole file; a file that cannot be opened raises std::runtime_error.
    void LeerFichero(const QString &Fichero);
    // Cuts the current line at its tabs into Valores; returns how many there are.
    int SepararCampos();
    // Removes the trailing spaces (only spaces) of Texto.
    static QString RecortarCampo(const QString &Texto);

    const QStringList &Valores() const { return FValores; }
    void AsignarLineaActual(const QString &Linea) { FLineaActual = Linea; }
    // Records handed to ImportarRegistro and records that failed in the last run.
    int RegistrosLeidos() const { return FRegistrosLeidos; }
    int RegistrosFallidos() const { return FRegistrosFallidos; }
    // Whether the last file read was taken as UTF-8.
    bool LeidoComoUtf8() const { return FUtf8; }

protected:
    // Called once per record with Valores filled; the base only lets pending
    // window messages run. A subclass stores the record and throws an exception
    // with a readable message when it cannot.
    virtual void ImportarRegistro();
    // The value at Posicion; a missing last value of the layout is empty, a record
    // shorter than that raises an error that names it.
    const QString &Valor(int Posicion) const;
    // Line number (from 1) of the record being imported.
    int NumeroLinea() const { return FNumeroLinea; }
    // Writes a log line about the current record without failing it: a part of
    // the record that was left out, and why.
    void Anotar(const QString &Mensaje);

private:
    void FinRegistro();
    void EscribirLog(const QString &Mensaje);
    void BorrarLogAnterior() const;
    void GuardarLog() const;
    enum class Codificacion { Windows1252, Utf8, Utf16, Binario };
    // How the whole file is written; Marca is the length of its byte-order mark.
    static Codificacion DetectarCodificacion(QFile &Datos, int &Marca);

    std::vector<std::unique_ptr<TCampo>> FCampos;
    QStringList FValores;
    QString FLineaActual;
    QByteArray FBytesLinea;
    QString FRutaLog;
    QString FNombreFichero;
    QStringList FLineasLog;
    int FNumeroLinea = 0;
    int FRegistrosLeidos = 0;
    int FRegistrosFallidos = 0;
    bool FUtf8 = false;
};
