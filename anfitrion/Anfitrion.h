// The host ERP's side of the database, which no machine here has: its schema,
// the postal-codes database beside it and a demo company group.
#pragma once

#include <QString>
#include <QStringList>

namespace anfitrion {

// File name of the postal-codes database, always in the folder of the host database.
inline constexpr const char *kNombreCodigosPostales = "CODIGOS_POSTALES.FDB";

// The postal-codes database that belongs to a host database path (same folder).
QString rutaCodigosPostales(const QString &rutaHost);

// The host's SQL scripts, by name ("01_dominios.sql", ...), in order of application.
QStringList scriptsEsquema();  // host database schema
QStringList scriptsEsquemaCodigosPostales();
QStringList scriptsDemo();  // demo data of the host database
QStringList scriptsDemoCodigosPostales();
QString textoScript(const QString &nombre);

// Creates an empty host database at ruta (dialect 1) and the postal-codes database
// beside it. Fails when either file exists already.
void crearBaseDatos(const QString &ruta, const QString &usuario, const QString &clave);

// Fills an existing, empty host database (and its postal-codes database) with the
// demo company group.
void cargarDemo(const QString &ruta, const QString &usuario, const QString &clave);

}  // namespace anfitrion
