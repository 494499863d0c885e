/*
 * Builds the databases the host side needs by running SQL scripts held in the Qt resources under
 * ":/anfitrion/sql". A script's first character selects schema or demo data, and
 * "codigos_postales" in its name sends it to the postal-codes database instead of the host one.
 * Creating and filling follow the same path: derive the second database's path from the host's,
 * open one database, run its scripts in name order, detach, then do the same with the other.
 * Creation has to come before the demo load, which attaches to both databases. Failures leave as
 * fb::Error.
 */
#include "anfitrion/Anfitrion.h"

#include "plataforma/fb/fb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace anfitrion {

namespace {

// QDir::Name sorts the list, and that order is the order of execution, so the numbers at the start
// of the file names decide which script runs first.
QStringList scriptsQueEmpiezanPor(const QStringList &prefijos) {
    QStringList out;
    const QStringList todos =
        QDir(QStringLiteral(":/anfitrion/sql")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : todos)
        for (const QString &p : prefijos)
            if (f.startsWith(p)) {
                out << f;
                // A file that matches several prefixes is listed, and so run, only once.
                break;
            }
    return out;
}

void ejecutarScripts(fb::Database &db, const QStringList &scripts) {
    for (const QString &s : scripts) {
        try {
            fb::runScript(db, textoScript(s));
        } catch (const fb::Error &e) {
            // Stops at the first failing script and puts its name before the message; the status
            // vector, codes and SQL are carried over so that callers can still report the
            // statement.
            throw fb::Error(QStringLiteral("%1: %2").arg(s, e.message()), e.statusVector(), e.codes(), e.sqlCode(),
                            e.sql(), e.details());
        }
    }
}

}  // namespace

QString rutaCodigosPostales(const QString &rutaHost) {
    // Keep a server prefix ("host:/ruta/db.fdb") and the folder, change the file name.
    const int barra = std::max(rutaHost.lastIndexOf(QLatin1Char('/')), rutaHost.lastIndexOf(QLatin1Char('\\')));
    if (barra >= 0) return rutaHost.left(barra + 1) + QLatin1String(kNombreCodigosPostales);
    const int dosPuntos = rutaHost.indexOf(QLatin1Char(':'));
    // Reached only without a slash: "host:db.fdb" has its colon at 4 and gives
    // "host:CODIGOS_POSTALES.FDB". A colon at index 1, as after a drive letter, does not count as
    // a server prefix.
    if (dosPuntos > 1) return rutaHost.left(dosPuntos + 1) + QLatin1String(kNombreCodigosPostales);
    return QLatin1String(kNombreCodigosPostales);
}

// Schema scripts: 0x_ (host), 03_codigos_postales (its own database); demo: 1x_.
QStringList scriptsEsquema() {
    QStringList s = scriptsQueEmpiezanPor({QStringLiteral("0")});
    // Complement of the filter in scriptsEsquemaCodigosPostales: each "0" script lands in exactly
    // one of the two lists.
    s.removeIf([](const QString &f) { return f.contains(QLatin1String("codigos_postales")); });
    return s;
}

QStringList scriptsEsquemaCodigosPostales() {
    QStringList s = scriptsQueEmpiezanPor({QStringLiteral("0")});
    s.removeIf([](const QString &f) { return !f.contains(QLatin1String("codigos_postales")); });
    return s;
}

QStringList scriptsDemo() {
    QStringList s = scriptsQueEmpiezanPor({QStringLiteral("1")});
    s.removeIf([](const QString &f) { return f.contains(QLatin1String("codigos_postales")); });
    return s;
}

QStringList scriptsDemoCodigosPostales() {
    QStringList s = scriptsQueEmpiezanPor({QStringLiteral("1")});
    s.removeIf([](const QString &f) { return !f.contains(QLatin1String("codigos_postales")); });
    return s;
}

QString textoScript(const QString &nombre) {
    QFile f(QStringLiteral(":/anfitrion/sql/") + nombre);
    if (!f.open(QIODevice::ReadOnly)) throw fb::Error(QStringLiteral("No se encuentra el script %1.").arg(nombre));
    return QString::fromUtf8(f.readAll());
}

void crearBaseDatos(const QString &ruta, const QString &usuario, const QString &clave) {
    const QString rutaCp = rutaCodigosPostales(ruta);
    // Both paths are checked before either database is created, so an existing postal-codes file
    // stops the work with nothing made. A path with a colon may name a server, whose files
    // QFileInfo cannot look up here, and skips the check.
    for (const QString &r : {ruta, rutaCp})
        if (!r.contains(QLatin1Char(':')) && QFileInfo::exists(r))
            throw fb::Error(QStringLiteral("Ya existe la base de datos %1.").arg(r));
    {
        fb::Database db;
        db.setPath(ruta);
        db.create(usuario, clave);
        ejecutarScripts(db, scriptsEsquema());
        db.detach();
    }
    fb::Database cp;
    cp.setPath(rutaCp);
    cp.create(usuario, clave);
    ejecutarScripts(cp, scriptsEsquemaCodigosPostales());
    cp.detach();
}

void cargarDemo(const QString &ruta, const QString &usuario, const QString &clave) {
    {
        // The block destroys this connection before the postal-codes one is opened; an exception
        // here leaves that second database untouched.
        fb::Database db;
        db.setPath(ruta);
        db.attach(usuario, clave);
        ejecutarScripts(db, scriptsDemo());
        db.detach();
    }
    fb::Database cp;
    cp.setPath(rutaCodigosPostales(ruta));
    cp.attach(usuario, clave);
    ejecutarScripts(cp, scriptsDemoCodigosPostales());
    cp.detach();
}

}  // namespace anfitrion
