#include "anfitrion/Lanzador.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/termination.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>

namespace anfitrion {

namespace {
// The forced end's status, and how long the program has to reach it.
constexpr int kEstadoFinPorSenal = 3;
constexpr int kEsperaFinPorSenalMs = 10000;
}  // namespace

Credenciales credencialesInstalacion() {
    Credenciales c;
    c.usuario = QString::fromLocal8Bit(qgetenv("KELVO_USUARIO"));
    if (c.usuario.isEmpty()) c.usuario = QStringLiteral("SYSDBA");
    c.clave = QString::fromLocal8Bit(qgetenv("KELVO_CLAVE"));
    c.claveAdministrador = QString::fromLocal8Bit(qgetenv("KELVO_CLAVE_ADMINISTRADOR"));
    return c;
}

ContextoArranque contextoArranque(const QString &ruta, const Credenciales &cred) {
    fb::Database db;
    db.setPath(ruta);
    db.attach(cred.usuario, cred.clave);
    fb::Transaction tr(&db);
    ContextoArranque ctx;
    {
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT FIRST 1 IDEMPRESAS, GRUPOEMPRESAS FROM EMPRESAS ORDER BY IDEMPRESAS"));
        q.open();
        if (!q.fetch()) throw fb::Error(QStringLiteral("La base de datos no tiene ninguna empresa."));
        ctx.empresa = q.value(0).toInt();
        ctx.grupoEmpresas = q.value(1).toInt();
    }
    {
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT IDUSUARIOS, USUARIO FROM USUARIOS WHERE UPPER(USUARIO) = UPPER(:U)"));
        q.setParam(QStringLiteral("U"), cred.usuario);
        q.open();
        if (!q.fetch())
            throw fb::Error(
                QStringLiteral("El usuario %1 no está dado de alta en la base de datos.").arg(cred.usuario));
        ctx.usuario = q.value(0).toInt();
        ctx.nombreUsuario = q.value(1).toString();
    }
    tr.commit();
    db.detach();
    return ctx;
}

QStringList parametrosTarvoModulo(const ContextoArranque &ctx, const QString &ruta, const Credenciales &cred,
                                  int idContrato) {
    return {QString::number(ctx.empresa),
            QString::number(ctx.grupoEmpresas),
            ruta,
            QString::number(ctx.usuario),
            ctx.nombreUsuario,
            cred.clave,
            QStringLiteral("0"),  // reserved by the host
            idContrato > 0 ? QString::number(idContrato) : QString(),
            cred.claveAdministrador};
}

int lanzarTarvoModulo(const QString &programa, const QString &ruta, const Credenciales &cred, int idContrato) {
    if (!QFileInfo(programa).isExecutable())
        throw fb::Error(QStringLiteral("No se encuentra el programa %1.").arg(programa));
    const ContextoArranque ctx = contextoArranque(ruta, cred);
    // An argument vector, no shell: paths with blanks arrive intact.
    QProcess p;
    // Its passwords go on its command line, as the host speaks it: the environment
    // keeps none of them, nor passes them on to what the module starts.
    p.setProcessEnvironment(sys::childEnvironment());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(programa, parametrosTarvoModulo(ctx, ruta, cred, idContrato));
    if (!p.waitForStarted()) throw fb::Error(QStringLiteral("No se puede arrancar %1.").arg(programa));
    if (!QCoreApplication::instance()) {
        p.waitForFinished(-1);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
    }
    // A signal to the launcher goes on to the program, which ends as a forced end
    // does; one that does not end in time is killed. Either way the status is 3.
    int senal = 0;
    sys::watchTerminationSignals([&p, &senal](int s) {
        senal = s;
        if (p.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(p.processId()), s);
        QTimer::singleShot(kEsperaFinPorSenalMs, &p, [&p] { p.kill(); });
    });
    fb::setAttachHook(sys::reassertTerminationSignals);
    QEventLoop bucle;
    QObject::connect(&p, &QProcess::finished, &bucle, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning) bucle.exec();
    if (senal) return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : kEstadoFinPorSenal;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
}

}  // namespace anfitrion
