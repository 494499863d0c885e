// kelvo: the host ERP's side of a Tarvo installation on a machine without the host.
//   kelvo crear RUTA              empty host database at RUTA and CODIGOS_POSTALES.FDB beside it
//   kelvo demo RUTA               the same, filled with a demo company group, the module and sample contracts,
//                                 and the analytics with their facts
//   kelvo lanzar RUTA [IDCONTRATO] starts TarvoModulo as the host does, with its nine parameters
#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "anfitrion/Anfitrion.h"
#include "anfitrion/Lanzador.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/facturacion/DemoContratosHistoria.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace {

int uso() {
    std::fprintf(stderr,
                 "Uso:\n"
                 "  kelvo crear RUTA                crea una base de datos de Kelvo vacía\n"
                 "  kelvo demo RUTA                 crea una base de datos con una empresa de demostración\n"
                 "  kelvo lanzar RUTA [IDCONTRATO]  arranca TarvoModulo sobre la base de datos\n");
    return 2;
}

// Brings the module's schema up with its own upgrade, under a one-off
// administrator password answered through the dialog script, then makes the
// sample contracts through the contract data model.
int contratosDemo(const QString &ruta, const anfitrion::Credenciales &cred) {
    const QString clave = QString::number(QRandomGenerator::system()->generate64(), 36);
    auto &dialogos = ui::DialogService::instance();
    QList<ui::ScriptedAnswer> respuestas;
    for (int i = 0; i < 5; ++i) respuestas << ui::ScriptedAnswer::typed(clave);
    dialogos.setScript(respuestas);
    PasswordSYSDBA = clave;
    const auto terminar = [] { throw fb::Error(QStringLiteral("La actualización del módulo se ha detenido")); };
    {
        TDatosSesion actualizacion;
        actualizacion.TerminarPrograma = terminar;
        actualizacion.AbrirBaseDeDatos(ruta, cred.usuario, cred.clave);
        // The log of the error every new database meets says nothing; any other stays.
        for (const TResultadoLote &lote : actualizacion.ResultadoActualizacion())
            if (!lote.Incompleto && !lote.FicheroLog.isEmpty()) QFile::remove(lote.FicheroLog);
    }
    dialogos.setScript({});
    EmpresaActiva = 1;
    GrupoEmpresasActivo = 1;
    UsuarioActivo = 2;
    RutaBaseDatos = ruta;
    NombreUsuario = cred.usuario;
    Password = cred.clave;
    TDatosSesion sesion;
    sesion.TerminarPrograma = terminar;
    DatosSesion = &sesion;
    int hechos = 0;
    {
        TDatosComunes comunes;
        DatosComunes = &comunes;
        try {
            comunes.AbrirTablasComunes();
            hechos = CrearContratosDemo(comunes);
            hechos += CrearContratosDemoHistoria(comunes);
            std::printf("Plantillas de demostración: %d\n", CrearPlantillasDemo(comunes));
        } catch (...) {
            DatosComunes = nullptr;
            DatosSesion = nullptr;
            throw;
        }
        DatosComunes = nullptr;
    }
    DatosSesion = nullptr;
    return hechos;
}

// The analytics schema and the facts of every year, as TarvoAnalitica's first
// start and its reload would leave them: a new user's concept analysis shows
// the demo contracts at once.
int hechosDemo(const QString &ruta, const anfitrion::Credenciales &cred) {
    const qv::PerfilPrograma perfil = qv::PerfilActual();
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    int hechos = 0;
    try {
        analitica::TDatosSesion sesion;
        sesion.CarpetaRegistros = QFileInfo(ruta).absolutePath();
        if (!sesion.AbrirBaseDeDatos(ruta, cred.usuario, false, cred.clave))
            throw fb::Error(QStringLiteral("No se puede abrir la base de datos para las analíticas"));
        sesion.ActualizarBD();
        if (!sesion.ErroresActualizacion().isEmpty())
            throw fb::Error(QStringLiteral("No se han podido crear las analíticas: ") +
                            sesion.ErroresActualizacion().first());
        fb::Transaction tr(&sesion.BaseDeDatos);
        tr.start();
        analitica::TDatos::CargarHechos(sesion.BaseDeDatos, tr, 1980, 2050);
        fb::Statement cuenta(&sesion.BaseDeDatos, &tr);
        cuenta.prepare(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS"));
        cuenta.open();
        if (cuenta.fetch()) hechos = cuenta.value(0).toInt();
        cuenta.close();
        tr.commit();
    } catch (...) {
        qv::EstablecerPerfilPrograma(perfil);
        throw;
    }
    qv::EstablecerPerfilPrograma(perfil);
    return hechos;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return uso();
    const QString orden = args.at(1);
    QString ruta = args.at(2);
    if (!ruta.contains(QLatin1Char(':'))) ruta = QFileInfo(ruta).absoluteFilePath();
    const anfitrion::Credenciales cred = anfitrion::credencialesInstalacion();
    try {
        if (orden == QLatin1String("crear") || orden == QLatin1String("demo")) {
            if (args.size() != 3) return uso();
            if (!ruta.contains(QLatin1Char(':'))) QDir().mkpath(QFileInfo(ruta).absolutePath());
            anfitrion::crearBaseDatos(ruta, cred.usuario, cred.clave);
            if (orden == QLatin1String("demo")) {
                anfitrion::cargarDemo(ruta, cred.usuario, cred.clave);
                std::printf("Contratos de demostración: %d\n", contratosDemo(ruta, cred));
                std::printf("Hechos de las analíticas: %d\n", hechosDemo(ruta, cred));
            }
            std::printf("Base de datos creada: %s\n", qPrintable(ruta));
            return 0;
        }
        if (orden == QLatin1String("lanzar")) {
            if (args.size() > 4) return uso();
            bool ok = true;
            const int contrato = args.size() == 4 ? args.at(3).toInt(&ok) : 0;
            if (!ok || contrato < 0) {
                std::fprintf(stderr, "El identificador de contrato no es un número: %s\n", qPrintable(args.at(3)));
                return 2;
            }
            const QString programa = QCoreApplication::applicationDirPath() + QStringLiteral("/TarvoModulo");
            return anfitrion::lanzarTarvoModulo(programa, ruta, cred, contrato);
        }
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(e.message()));
        // A tool of the installer's: the failed statement is its log.
        if (!e.sql().isEmpty()) std::fprintf(stderr, "Sentencia: %s\n", qPrintable(e.sql().left(500)));
        return 1;
    }
    return uso();
}
