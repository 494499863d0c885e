#include "analitica/Principal.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/fb/fb.h"

#include <QCoreApplication>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<fb::Database> g_conexion;

int Entero(const QStringList &p, int i) {
    bool ok = false;
    const int v = p.value(i).trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' no es un valor entero válido.").arg(p.value(i)).toStdString());
    return v;
}

}  // namespace

TFormPrincipalTarvoEstadisticas::TFormPrincipalTarvoEstadisticas(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tarvo Estadisticas"));
    auto *contenedor = new QWidget(this);
    contenedor->setObjectName(QStringLiteral("FormContainer"));
    contenedor->setAutoFillBackground(true);
    QPalette pal = contenedor->palette();
    pal.setColor(QPalette::Window, QColor(37, 122, 163));
    contenedor->setPalette(pal);
    setCentralWidget(contenedor);
}

TFormPrincipalTarvoEstadisticas::~TFormPrincipalTarvoEstadisticas() {
    if (g_conexion) {
        try {
            g_conexion->detach();
        } catch (...) {
        }
        g_conexion.reset();
    }
}

bool TFormPrincipalTarvoEstadisticas::FormCreate(const QStringList &p) {
    if (p.isEmpty()) {
        MostrarDialogo(QStringLiteral("TarvoAnalitica"), QStringLiteral("Error, faltan parametros de entrada"), 3, 1);
        return false;
    }
    QString empresa;
    try {
        ctx_.EmpresaActiva = Entero(p, 0);
        ctx_.GrupoEmpresasActivo = Entero(p, 1);
        ctx_.RutaBaseDatos = p.value(2);
        ctx_.UsuarioActivo = Entero(p, 3);
        ctx_.NombreUsuario = p.value(4);
        // TarvoModulo hands the password over in the environment, never on the command line.
        ctx_.Password = p.size() > 5 && !p.value(5).isEmpty() ? p.value(5)
                                                              : QString::fromLocal8Bit(qgetenv("TARVO_CLAVE_CONEXION"));
        g_conexion = std::make_unique<fb::Database>();
        g_conexion->setPath(ctx_.RutaBaseDatos);
        g_conexion->attach(ctx_.NombreUsuario, ctx_.Password);
        ctx_.OpcionAnalitica = Entero(p, 6);
        fb::Transaction tr(g_conexion.get());
        fb::Statement q(g_conexion.get(), &tr);
        q.prepare(QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :EMPRESA"));
        q.setParam(QStringLiteral("EMPRESA"), ctx_.EmpresaActiva);
        q.open();
        if (q.fetch()) empresa = q.value(0).toString();
        q.close();
        tr.commit();
    } catch (const fb::Error &e) {
        MostrarDialogo(QStringLiteral("Error"), e.message(), 2, 1);
    } catch (const std::exception &e) {
        MostrarDialogo(QStringLiteral("Error"), QString::fromStdString(e.what()), 2, 1);
    }
    QString version, comentarios;
    const QString programa = QCoreApplication::applicationFilePath();
    LeerInfoVersion(programa, QStringLiteral("FileVersion"), version);
    LeerInfoVersion(programa, QStringLiteral("Comments"), comentarios);
    setWindowTitle(QStringLiteral("  Tarvo Estadisticas ") + empresa + QStringLiteral("    Usuario: ") +
                   ctx_.NombreUsuario + QStringLiteral("    Versión: ") + version + QStringLiteral(" - ") +
                   comentarios);
    return true;
}
