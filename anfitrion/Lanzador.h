// How the host starts TarvoModulo: the nine positional parameters of its command line.
#pragma once

#include <QString>
#include <QStringList>

namespace anfitrion {

struct Credenciales {
    QString usuario;             // database user, also the host user who starts the module
    QString clave;               // database password
    QString claveAdministrador;  // the installation's administrator password (may be empty)
};

// The host's settings: KELVO_USUARIO (default "SYSDBA"), KELVO_CLAVE and
// KELVO_CLAVE_ADMINISTRADOR from the environment. Nothing is built in.
Credenciales credencialesInstalacion();

struct ContextoArranque {
    int empresa = 0;
    int grupoEmpresas = 0;
    int usuario = 0;
    QString nombreUsuario;
};

// The company, company group and user the host starts the module with: the user
// named as the database user, and the first company of the database.
ContextoArranque contextoArranque(const QString &ruta, const Credenciales &cred);

// The nine parameters, in their positions.
QStringList parametrosTarvoModulo(const ContextoArranque &ctx, const QString &ruta, const Credenciales &cred,
                                  int idContrato);

// Starts the program, waits for it and returns its exit status. With an
// application object, SIGTERM, SIGINT and SIGHUP to the launcher go on to the
// program, and the launcher ends with it (status 3).
int lanzarTarvoModulo(const QString &programa, const QString &ruta, const Credenciales &cred, int idContrato);

}  // namespace anfitrion
