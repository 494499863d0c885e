// The installation's administrator password: the one the gate of the schema
// upgrade asks for when the host's command line brings none (its ninth
// parameter). It is kept only as a salted PBKDF2-SHA256 digest in "Tarvo.ini" of
// the installation folder:
//   [Administrador]
//   Sal=<salt, hex>
//   Iteraciones=<count>
//   Huella=<digest, hex>
// Nothing is built into the program: without that setting no typed text passes.
// It is set with `TarvoModulo --establecer-clave-administrador`, which reads the
// new password from its standard input (never from its command line), or by
// code through EstablecerClaveAdministrador.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// File, section and keys of the setting.
inline constexpr const char *kFicheroClaveAdministrador = "Tarvo.ini";
inline constexpr const char *kSeccionClaveAdministrador = "Administrador";
// The option of TarvoModulo's command line that sets it.
inline constexpr const char *kOpcionEstablecerClaveAdministrador = "--establecer-clave-administrador";

// Stores the digest of Clave with a new random salt. False when the file could
// not be written or Clave is empty (an empty password is never accepted).
bool EstablecerClaveAdministrador(const QString &Clave);
// Removes the setting.
bool BorrarClaveAdministrador();
bool HayClaveAdministrador();
// True when Clave matches the stored digest (false without a setting).
bool ClaveAdministradorConfigurada(const QString &Clave);

// What the gate compares with: the command line's password exactly and
// case-sensitively when one was given, else the installation's setting.
bool ClaveAdministradorCorrecta(const QString &Clave);

// Handles the option in a program's arguments (the program name excluded):
// reads one line from Entrada, stores it and tells the outcome on Salida.
// Returns -1 when the option is not there (the program goes on), else the exit
// code the program ends with.
int ProcesarOpcionClaveAdministrador(const QStringList &Argumentos, std::FILE *Entrada = stdin,
                                     std::FILE *Salida = stderr);
