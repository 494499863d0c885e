/*
 * Keeps and checks the administrator password through a salted digest in an ini file. Setting it
 * draws a salt, derives the digest and writes both with the iteration count; checking reads the
 * three back, derives again from the typed text and compares. ClaveAdministradorCorrecta first
 * looks at the shared PasswordSYSDBA and turns to the stored digest only when that is empty. The
 * command-line option ends in the same storing function, so both ways of setting a password leave
 * the same data.
 */
#include "modulo/conexion/ClaveAdministrador.h"

#include "modulo/conexion/Varios.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <string>

namespace {

// Stored beside each digest and read back when checking, so a new value here affects only
// passwords set afterwards.
constexpr int kIteraciones = 60000;
// In bytes: 32 become 64 hex digits in the file. Changing it makes digests already stored fail the
// size check in ClaveAdministradorConfigurada.
constexpr int kLongitudHuella = 32;
constexpr int kLongitudSal = 16;

const QString kSal = QStringLiteral("Sal");
const QString kIteracionesClave = QStringLiteral("Iteraciones");
const QString kHuella = QStringLiteral("Huella");

QString seccion() { return QString::fromLatin1(kSeccionClaveAdministrador); }

QString fichero() { return sys::installFile(QString::fromLatin1(kFicheroClaveAdministrador)); }

QByteArray huella(const QString &clave, const QByteArray &sal, int iteraciones) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clave.toUtf8(), sal, iteraciones,
                                              kLongitudHuella);
}

// Compares every byte whatever the first difference, so that the time taken
// tells nothing about how much of a guess was right.
bool iguales(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diferencia = 0;
    // Differing bits pile up and are never cleared: 0x41 against 0x43 leaves 0x02, and later equal
    // bytes cannot bring it back to zero.
    for (qsizetype i = 0; i < a.size(); ++i) diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

}  // namespace

bool EstablecerClaveAdministrador(const QString &Clave) {
    if (Clave.isEmpty()) return false;
    QByteArray sal(kLongitudSal, Qt::Uninitialized);
    // The array starts uninitialized, so each byte must be filled; bounded(256) yields 0 to 255.
    for (auto &c : sal) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Salt, count and digest are only valid together, so they are buffered and go to the file in
    // the single updateFile call, whose result is returned.
    sys::IniFile ini(fichero(), sys::IniFile::Mode::Buffered);
    ini.writeString(seccion(), kSal, QString::fromLatin1(sal.toHex()));
    ini.writeInteger(seccion(), kIteracionesClave, kIteraciones);
    ini.writeString(seccion(), kHuella, QString::fromLatin1(huella(Clave, sal, kIteraciones).toHex()));
    return ini.updateFile();
}

bool BorrarClaveAdministrador() {
    sys::IniFile ini(fichero());
    // A section that is already absent counts as success.
    return !ini.sectionExists(seccion()) || ini.eraseSection(seccion());
}

bool HayClaveAdministrador() {
    sys::IniFile ini(fichero());
    // Tests only that both texts are present; their decoding and length are checked when a
    // password is compared.
    return !ini.readString(seccion(), kHuella).isEmpty() && !ini.readString(seccion(), kSal).isEmpty();
}

bool ClaveAdministradorConfigurada(const QString &Clave) {
    if (Clave.isEmpty()) return false;
    sys::IniFile ini(fichero());
    const QByteArray sal = QByteArray::fromHex(ini.readString(seccion(), kSal).toLatin1());
    const QByteArray guardada = QByteArray::fromHex(ini.readString(seccion(), kHuella).toLatin1());
    const int iteraciones = ini.readInteger(seccion(), kIteracionesClave, 0);
    // A missing key reads as empty or 0 and is refused here, before any derivation runs with
    // unusable values.
    if (sal.isEmpty() || guardada.size() != kLongitudHuella || iteraciones <= 0) return false;
    return iguales(huella(Clave, sal, iteraciones), guardada);
}

bool ClaveAdministradorCorrecta(const QString &Clave) {
    // While PasswordSYSDBA has a value the stored digest is not consulted, even if the typed text
    // would match it.
    if (!PasswordSYSDBA.isEmpty()) return iguales(Clave.toUtf8(), PasswordSYSDBA.toUtf8());
    return ClaveAdministradorConfigurada(Clave);
}

int ProcesarOpcionClaveAdministrador(const QStringList &Argumentos, std::FILE *Entrada, std::FILE *Salida) {
    if (!Argumentos.contains(QString::fromLatin1(kOpcionEstablecerClaveAdministrador))) return -1;
    std::string linea;
    // Input that ends without a newline is accepted as a full line; anything after the first
    // newline stays unread.
    for (int c = std::fgetc(Entrada); c != EOF && c != '\n'; c = std::fgetc(Entrada))
        linea.push_back(static_cast<char>(c));
    // A line ending in CR LF would otherwise leave the CR inside the password: "abc\r" becomes
    // "abc". Blanks are kept.
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    const QString clave = QString::fromUtf8(linea.data(), static_cast<qsizetype>(linea.size()));
    if (clave.isEmpty()) {
        std::fputs("No se ha recibido ninguna clave por la entrada estándar.\n", Salida);
        // Exit codes: 2 for an empty line, 1 when the file could not be written, 0 once stored.
        return 2;
    }
    if (!EstablecerClaveAdministrador(clave)) {
        std::fprintf(Salida, "No se ha podido guardar la clave en %s.\n", qPrintable(fichero()));
        return 1;
    }
    std::fprintf(Salida, "Clave de administrador guardada en %s.\n", qPrintable(fichero()));
    return 0;
}
