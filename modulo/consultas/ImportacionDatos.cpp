#include "modulo/consultas/ImportacionDatos.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

namespace {
constexpr int kTamBloque = 1024;

void DejarPasarMensajes() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

TImportadorDatos::TImportadorDatos() = default;

TImportadorDatos::~TImportadorDatos() {
    while (!FCampos.empty()) FCampos.pop_back();
}

void TImportadorDatos::AgregarCampo(const QString &Nombre, int Tipo, unsigned char Marca) {
    auto c = std::make_unique<TCampo>();
    c->Nombre = Nombre;
    c->Tipo = Tipo;
    c->Marca = Marca;
    FCampos.push_back(std::move(c));
}

void TImportadorDatos::Importar(const QString &Fichero, const QString &Log, const QString &Carpeta) {
    Q_UNUSED(Carpeta);
    FRutaLog = Log;
    LeerFichero(Fichero);
}

void TImportadorDatos::LeerFichero(const QString &Fichero) {
    FBytesLinea.clear();
    FLineaActual.clear();
    FNumeroLinea = 1;
    FRegistrosLeidos = 0;
    FRegistrosFallidos = 0;
    FUtf8 = false;
    FLineasLog.clear();
    FNombreFichero = QFileInfo(Fichero).fileName();
    BorrarLogAnterior();

    QFile datos(Fichero);
    if (!datos.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("No se puede abrir el fichero %1: %2").arg(Fichero, datos.errorString()).toStdString());

    // The code page of the whole file is decided before its first record, so
    // that every record is read the same way.
    int marca = 0;
    const Codificacion codigo = DetectarCodificacion(datos, marca);
    if (codigo == Codificacion::Utf16)
        throw EImportacionNoRealizada(
            QStringLiteral("El fichero %1 está en UTF-16 (Unicode) y no se puede traspasar: guárdelo como texto "
                           "ANSI (Windows-1252) o UTF-8 y repita el traspaso.")
                .arg(QFileInfo(Fichero).fileName()));
    if (codigo == Codificacion::Binario)
        throw EImportacionNoRealizada(
            QStringLiteral("El fichero %1 no es un fichero de texto como los que exporta Kelvo MS-DOS (un registro "
                           "por línea, con sus valores separados por tabuladores): compruebe que es el fichero "
                           "correcto y repita el traspaso.")
                .arg(QFileInfo(Fichero).fileName()));
    FUtf8 = codigo == Codificacion::Utf8;
    if (!datos.seek(marca))
        throw std::runtime_error(
            QStringLiteral("Error al leer el fichero %1: %2").arg(Fichero, datos.errorString()).toStdString());

    char bloque[kTamBloque];
    bool trasCR = false;  // the previous byte (maybe of the previous block) was a CR
    for (;;) {
        DejarPasarMensajes();
        const qint64 leidos = datos.read(bloque, kTamBloque);
        if (leidos < 0)
            throw std::runtime_error(
                QStringLiteral("Error al leer el fichero %1: %2").arg(Fichero, datos.errorString()).toStdString());
        if (leidos == 0) break;
        for (qint64 i = 0; i < leidos; ++i) {
            const char b = bloque[i];
            if (b == '\n' && trasCR) {
                // Second half of a CR LF pair, also when the pair spans two blocks.
                trasCR = false;
                continue;
            }
            trasCR = false;
            if (b == '\r' || b == '\n') {
                FinRegistro();
                trasCR = (b == '\r');
                ++FNumeroLinea;
            } else {
                FBytesLinea.append(b);
            }
        }
    }
    // A last line without its line break is a record all the same: dropping it
    // would lose a contract without a word.
    if (!FBytesLinea.isEmpty()) FinRegistro();
    GuardarLog();
}

void TImportadorDatos::BorrarLogAnterior() const {
    // A log of an earlier run would tell of failures that did not happen now.
    if (!FRutaLog.isEmpty() && QFileInfo::exists(FRutaLog) && !QFile::remove(FRutaLog))
        throw EImportacionNoRealizada(
            QStringLiteral("No se puede borrar el fichero de errores %1 de un traspaso anterior: %2")
                .arg(QDir::toNativeSeparators(FRutaLog),
                     QFileInfo(FRutaLog).isDir() ? sys::systemErrorText(EISDIR) : QFile(FRutaLog).errorString()));
}

void TImportadorDatos::GuardarLog() const {
    if (FRutaLog.isEmpty() || FLineasLog.isEmpty()) return;
    // In the data file's own code page: a UTF-8 file's values (and a character
    // the database refused among them) read back in the log as they were.
    QByteArray bytes;
    for (const QString &l : FLineasLog) bytes += (FUtf8 ? l.toUtf8() : sys::toWindows1252(l)) + "\r\n";
    const sys::WriteResult escrito = sys::writeFileWhole(FRutaLog, bytes);
    if (!escrito)
        throw EImportacionNoRealizada(QStringLiteral("%1 registro(s) han fallado y no se puede guardar por qué. %2")
                                          .arg(FRegistrosFallidos)
                                          .arg(escrito.error));
}

namespace {

// A control character that no text holds: any below the blank but TAB, LF and CR.
bool EsControl(unsigned Codigo) { return Codigo < 0x20 && Codigo != '\t' && Codigo != '\n' && Codigo != '\r'; }

// The NUL bytes of a file, gathered as it is read: no text of one byte a
// character holds one, UTF-16 holds one in the high byte of every Latin letter,
// and binary data anywhere.
struct Nulos {
    qint64 bytes = 0;
    qint64 pares = 0, impares = 0;  // NUL bytes at even and at odd offsets
    // Characters of the file read as UTF-16 that no text holds (NUL included).
    qint64 controlesLE = 0, controlesBE = 0;
    uchar anterior = 0;

    void Anadir(uchar b) {
        const bool impar = bytes % 2 == 1;
        if (b == 0) ++(impar ? impares : pares);
        if (impar) {
            const unsigned le = anterior | (unsigned(b) << 8), be = (unsigned(anterior) << 8) | b;
            controlesLE += le == 0 || EsControl(le);
            controlesBE += be == 0 || EsControl(be);
        }
        anterior = b;
        ++bytes;
    }
    bool Hay() const { return pares + impares > 0; }
    // UTF-16 without its mark: one of the two offsets holds many of the NULs,
    // and read so no character is a control one.
    bool PareceUtf16() const {
        const qint64 caracteres = bytes / 2;
        return caracteres > 0 &&
               ((impares * 4 >= caracteres && controlesLE == 0) || (pares * 4 >= caracteres && controlesBE == 0));
    }
};

}  // namespace

TImportadorDatos::Codificacion TImportadorDatos::DetectarCodificacion(QFile &Datos, int &Marca) {
    Marca = 0;
    bool noAscii = false, utf8 = true, primerBloque = true;
    int faltan = 0;  // continuation bytes still owed by the current sequence
    char32_t codigo = 0, minimo = 0;
    Nulos nulos;
    char bloque[16 * kTamBloque];
    for (;;) {
        const qint64 leidos = Datos.read(bloque, sizeof bloque);
        if (leidos < 0)
            throw std::runtime_error(QStringLiteral("Error al leer el fichero %1: %2")
                                         .arg(Datos.fileName(), Datos.errorString())
                                         .toStdString());
        if (leidos == 0) break;
        const auto byte = [&](int i) { return i < leidos ? uchar(bloque[i]) : 0u; };
        if (primerBloque && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
            return Codificacion::Utf16;
        if (primerBloque && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) Marca = 3;
        primerBloque = false;
        for (qint64 i = 0; i < leidos; ++i) {
            const uchar b = uchar(bloque[i]);
            nulos.Anadir(b);
            if (!utf8) continue;
            if (faltan > 0) {
                codigo = (codigo << 6) | (b & 0x3F);
                // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
                if ((b & 0xC0) != 0x80 ||
                    (--faltan == 0 && (codigo < minimo || codigo > 0x10FFFF || (codigo >= 0xD800 && codigo <= 0xDFFF))))
                    utf8 = false;
                continue;
            }
            if (b < 0x80) continue;
            noAscii = true;
            if ((b & 0xE0) == 0xC0)
                faltan = 1, codigo = b & 0x1F, minimo = 0x80;
            else if ((b & 0xF0) == 0xE0)
                faltan = 2, codigo = b & 0x0F, minimo = 0x800;
            else if ((b & 0xF8) == 0xF0)
                faltan = 3, codigo = b & 0x07, minimo = 0x10000;
            else
                utf8 = false;
        }
    }
    if (nulos.Hay()) return nulos.PareceUtf16() ? Codificacion::Utf16 : Codificacion::Binario;
    return utf8 && faltan == 0 && (noAscii || Marca > 0) ? Codificacion::Utf8 : Codificacion::Windows1252;
}

void TImportadorDatos::FinRegistro() {
    FLineaActual = FUtf8 ? QString::fromUtf8(FBytesLinea) : sys::fromWindows1252(FBytesLinea);
    FBytesLinea.clear();
    if (SepararCampos() > 0) {
        ++FRegistrosLeidos;
        try {
            ImportarRegistro();
        } catch (...) {
            // With the connection gone or the disk full every record left would fail the same way.
            if (fb::stopsEveryRun(std::current_exception()))
                throw EBaseNoDisponible((fb::isDiskFull(std::current_exception())
                                             ? QStringLiteral("El disco de la base de datos está lleno: ")
                                             : QStringLiteral("Se ha perdido la conexión con la base de datos: ")) +
                                        QStringLiteral("el traspaso se ha detenido en la línea %1 del fichero %2.")
                                            .arg(FNumeroLinea)
                                            .arg(FNombreFichero));
            ++FRegistrosFallidos;
            EscribirLog(
                QStringLiteral("Línea %1: %2").arg(FNumeroLinea).arg(ui::exceptionText(std::current_exception())));
        }
    }
    FLineaActual.clear();
}

void TImportadorDatos::Anotar(const QString &Mensaje) {
    EscribirLog(QStringLiteral("Línea %1: %2").arg(FNumeroLinea).arg(Mensaje));
}

void TImportadorDatos::EscribirLog(const QString &Mensaje) {
    QString linea = Mensaje;
    linea.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    FLineasLog << linea;
}

int TImportadorDatos::SepararCampos() {
    FValores.clear();
    if (FLineaActual.isEmpty()) return 0;
    const QStringList trozos = FLineaActual.split(QLatin1Char('\t'));
    // A tab at the very end of the line opens no further value.
    const int n = FLineaActual.endsWith(QLatin1Char('\t')) ? trozos.size() - 1 : trozos.size();
    for (int i = 0; i < n; ++i) FValores.append(RecortarCampo(trozos.at(i)));
    return FValores.size();
}

QString TImportadorDatos::RecortarCampo(const QString &Texto) {
    int fin = Texto.size();
    while (fin > 0 && Texto.at(fin - 1) == QLatin1Char(' ')) --fin;
    return Texto.left(fin);
}

void TImportadorDatos::ImportarRegistro() { DejarPasarMensajes(); }

const QString &TImportadorDatos::Valor(int Posicion) const {
    // An empty last value leaves the record one value short (the tab before it
    // opens none, or the exporter wrote none): it is an empty value. A record
    // short by more is refused.
    static const QString vacio;
    if (Posicion == FValores.size() && Posicion == int(FCampos.size()) - 1) return vacio;
    if (Posicion < 0 || Posicion >= FValores.size())
        throw std::runtime_error(QStringLiteral("Faltan valores en el registro: se esperaba el valor %1 y hay %2")
                                     .arg(Posicion + 1)
                                     .arg(FValores.size())
                                     .toStdString());
    return FValores.at(Posicion);
}
