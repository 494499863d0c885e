// The clerk watched from outside: each run in a process of its own on a fresh
// copy of the database, its steps read as it goes, a crash or a step that does
// not end within the bound reported with the steps up to it; and the shrinking
// of a failing run to the fewest steps that still fail the same way.
#include "tests/modulo/contratos/empleado/empleado.h"

#include "tests/fixture/escala.h"
#include "tests/fixture/guion.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace empleado {

QString TextoTipo(TResultadoRonda::Tipo Tipo) {
    switch (Tipo) {
        case TResultadoRonda::Tipo::Limpia:
            return QStringLiteral("limpia");
        case TResultadoRonda::Tipo::Fallo:
            return QStringLiteral("fallo");
        case TResultadoRonda::Tipo::Caida:
            return QStringLiteral("caída");
        case TResultadoRonda::Tipo::Cuelgue:
            return QStringLiteral("cuelgue");
        case TResultadoRonda::Tipo::Error:
            return QStringLiteral("error");
    }
    return {};
}

QString TResultadoRonda::Firma() const {
    if (Resultado != Tipo::Fallo) return TextoTipo(Resultado);
    // The check that failed and what it names (tables, columns, a message's
    // words), without the step, the values and the numbers: a shorter run that
    // fails so fails the same way.
    static const QRegularExpression paso(QStringLiteral("^paso \\d+ «.*?»: "));
    static const QRegularExpression valor(QStringLiteral("«[^»]*»"));
    static const QRegularExpression cifras(QStringLiteral("\\d+"));
    QString f = Motivo.section(QLatin1Char('\n'), 0, 0);
    f.remove(paso);
    f.replace(valor, QStringLiteral("«»"));
    f.replace(cifras, QStringLiteral("#"));
    return TextoTipo(Resultado) + QLatin1Char(' ') + f.left(160);
}

namespace {

QString Fin(const QString &Texto, int Lineas) {
    QStringList l = Texto.split(QLatin1Char('\n'));
    if (l.size() > Lineas) l = l.mid(l.size() - Lineas);
    return l.join(QLatin1Char('\n'));
}

}  // namespace

TResultadoRonda EjecutarRonda(const TOpcionesRonda &Opciones, const TCaso &Caso, bool Repetir) {
    TResultadoRonda r;
    r.Hecho = Caso;
    r.Hecho.Lista.clear();
    r.Hecho.Pasos = 0;
    QDir().mkpath(Opciones.Carpeta);
    QTemporaryDir carpeta(Opciones.Carpeta + QStringLiteral("/ronda-XXXXXX"));
    if (!carpeta.isValid()) {
        r.Motivo = QStringLiteral("no se puede crear una carpeta en ") + Opciones.Carpeta;
        return r;
    }
    QString base;
    try {
        base = tarvo::test::CopiarBaseMedida(Opciones.Base, carpeta.path() + QStringLiteral("/base"));
    } catch (const std::exception &e) {
        r.Motivo = QString::fromUtf8(e.what());
        return r;
    }
    QStringList args{QStringLiteral("--hijo"), QStringLiteral("--base"), base};
    if (Repetir) {
        const QString fichero = carpeta.path() + QStringLiteral("/caso.txt");
        if (!EscribirFicheroCaso(fichero, Caso)) {
            r.Motivo = QStringLiteral("no se puede escribir ") + fichero;
            return r;
        }
        args << QStringLiteral("--repetir") << fichero;
    } else {
        args << QStringLiteral("--ventana") << Caso.Ventana << QStringLiteral("--tamano")
             << QStringLiteral("%1x%2").arg(Caso.Tamano.width()).arg(Caso.Tamano.height())
             << QStringLiteral("--semilla") << QString::number(Caso.Semilla) << QStringLiteral("--pasos")
             << QString::number(Caso.Pasos);
    }
    const QString casa = carpeta.path() + QStringLiteral("/casa");
    QDir().mkpath(casa);
    QProcessEnvironment env = tarvo::test::EntornoPrograma(casa);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // One order of every hash in the program and the clerk, run after run: a
    // replay does what the run did, and says what failed in the same words.
    if (!env.contains(QStringLiteral("QT_HASH_SEED"))) env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(Opciones.Programa);
    p.setArguments(args);
    QElapsedTimer reloj;
    reloj.start();
    p.start();
    if (!p.waitForStarted(60000)) {
        r.Motivo = QStringLiteral("no arranca ") + Opciones.Programa;
        return r;
    }
    QByteArray pendiente;
    QString errores;
    bool fin = false;
    QElapsedTimer desdePaso;
    desdePaso.start();
    auto leer = [&] {
        pendiente += p.readAllStandardOutput();
        errores += QString::fromUtf8(p.readAllStandardError());
        if (errores.size() > 200000) errores = errores.right(100000);
        int salto;
        while ((salto = pendiente.indexOf('\n')) >= 0) {
            const QString linea = QString::fromUtf8(pendiente.left(salto));
            pendiente.remove(0, salto + 1);
            const QStringList c = linea.split(QLatin1Char('\t'));
            if (c.value(0) == QLatin1String("paso") && c.size() >= 3) {
                r.Hecho.Lista << TPaso{c.mid(2).join(QLatin1Char('\t')), {}, {}};
                desdePaso.restart();
            } else if (c.value(0) == QLatin1String("respuesta") && c.size() >= 3 && !r.Hecho.Lista.isEmpty()) {
                r.Hecho.Lista.last().Respuestas << c.value(2);
                r.Hecho.Lista.last().Dialogos << c.value(3);
            } else if (c.value(0) == QLatin1String("fallo")) {
                r.Motivo = c.mid(1).join(QLatin1Char('\t')).replace(QLatin1String("\\n"), QLatin1String("\n"));
            } else if (c.value(0) == QLatin1String("pendiente") && c.size() >= 2) {
                const QString t = c.mid(1).join(QLatin1Char('\t')).replace(QLatin1String("\\n"), QLatin1String("\n"));
                if (!r.Pendientes.contains(t)) r.Pendientes << t;
            } else if (c.value(0) == QLatin1String("fin")) {
                fin = true;
            }
        }
    };
    bool colgado = false;
    while (!p.waitForFinished(250)) {
        leer();
        if (desdePaso.elapsed() > qint64(Opciones.LimitePasoSegundos) * 1000) {
            colgado = true;
            p.kill();
            p.waitForFinished(30000);
            break;
        }
    }
    leer();
    r.Segundos = int(reloj.elapsed() / 1000);
    r.Errores = Fin(errores, 40);
    if (colgado) {
        r.Resultado = TResultadoRonda::Tipo::Cuelgue;
        r.Motivo = QStringLiteral("el paso %1 «%2» no acabó en %3 s")
                       .arg(r.Hecho.Lista.size() - 1)
                       .arg(r.Hecho.Lista.isEmpty() ? QString() : r.Hecho.Lista.last().Orden)
                       .arg(Opciones.LimitePasoSegundos);
    } else if (p.exitStatus() == QProcess::CrashExit) {
        r.Resultado = TResultadoRonda::Tipo::Caida;
        static const QRegularExpression senal(QStringLiteral("señal (\\d+)"));
        const QRegularExpressionMatch m = senal.match(errores);
        r.Motivo = QStringLiteral("el programa cayó en el paso %1 «%2»%3")
                       .arg(r.Hecho.Lista.size() - 1)
                       .arg(r.Hecho.Lista.isEmpty() ? QString() : r.Hecho.Lista.last().Orden)
                       .arg(m.hasMatch() ? QStringLiteral(" (señal %1)").arg(m.captured(1)) : QString());
    } else if (p.exitCode() == kEstadoFallo && !r.Motivo.isEmpty()) {
        r.Resultado = TResultadoRonda::Tipo::Fallo;
    } else if (p.exitCode() == 0 && fin) {
        r.Resultado = TResultadoRonda::Tipo::Limpia;
    } else {
        r.Resultado = TResultadoRonda::Tipo::Error;
        if (r.Motivo.isEmpty()) r.Motivo = QStringLiteral("el programa acabó con el estado %1").arg(p.exitCode());
    }
    return r;
}

QString BaseDemo(const QString &Carpeta, const QString &Kelvo) {
    QDir().mkpath(Carpeta);
    QLockFile cerrojo(Carpeta + QStringLiteral("/.bloqueo"));
    cerrojo.setStaleLockTime(0);
    if (!cerrojo.lock()) throw std::runtime_error("no se puede bloquear " + Carpeta.toStdString());
    const QString ruta = Carpeta + QStringLiteral("/demo/KELVO.FDB");
    const QFileInfo hecha(Carpeta + QStringLiteral("/demo/hecha"));
    // Made again when the program that makes it is newer: a new build may make another demo.
    if (!hecha.exists() || hecha.lastModified() < QFileInfo(Kelvo).lastModified()) {
        const QString obra = Carpeta + QStringLiteral("/obra");
        QDir(obra).removeRecursively();
        QDir().mkpath(obra + QStringLiteral("/casa"));
        const tarvo::test::ResultadoPrograma r =
            tarvo::test::EjecutarConGuion(Kelvo, {QStringLiteral("demo"), obra + QStringLiteral("/KELVO.FDB")},
                                          obra + QStringLiteral("/casa"), {}, {}, {}, 600000);
        if (r.estado != 0) throw std::runtime_error(("kelvo demo: " + r.errores + r.salida).trimmed().toStdString());
        QDir(obra + QStringLiteral("/casa")).removeRecursively();
        QFile marca(obra + QStringLiteral("/hecha"));
        if (!marca.open(QIODevice::WriteOnly))
            throw std::runtime_error("no se puede escribir en " + obra.toStdString());
        marca.close();
        QDir(Carpeta + QStringLiteral("/demo")).removeRecursively();
        if (!QDir().rename(obra, Carpeta + QStringLiteral("/demo")))
            throw std::runtime_error("no se puede dejar la base en " + Carpeta.toStdString());
    }
    return ruta;
}

TCaso ReducirCaso(const TOpcionesRonda &Opciones, const TResultadoRonda &Original, int TopeSegundos,
                  const std::function<void(const QString &)> &Traza) {
    const QString firma = Original.Firma();
    // A candidate that hangs is not the failure sought: it is given up sooner.
    TOpcionesRonda corta = Opciones;
    if (Original.Resultado != TResultadoRonda::Tipo::Cuelgue)
        corta.LimitePasoSegundos = qMin(Opciones.LimitePasoSegundos, 60);
    TCaso mejor = Original.Hecho;
    mejor.Fallo = Original.Motivo;
    QList<TPaso> lista = Original.Hecho.Lista;
    QElapsedTimer reloj;
    reloj.start();
    int pruebas = 0;
    // A candidate still fails as the original did; the steps it got through then are the new list.
    auto falla = [&](const QList<TPaso> &Candidata) {
        TCaso c = Original.Hecho;
        c.Lista = Candidata;
        c.Pasos = 0;
        const TResultadoRonda r = EjecutarRonda(corta, c, true);
        ++pruebas;
        if (r.Firma() != firma) return false;
        // The steps it got through, without the closing one a replay adds of its own.
        lista = r.Hecho.Lista.isEmpty() ? Candidata : r.Hecho.Lista.mid(0, Candidata.size());
        mejor = c;
        mejor.Lista = lista;
        mejor.Fallo = r.Motivo;
        if (Traza)
            Traza(QStringLiteral("  reducido a %1 pasos (%2 pruebas, %3 s)")
                      .arg(lista.size())
                      .arg(pruebas)
                      .arg(reloj.elapsed() / 1000));
        return true;
    };
    // The steps the failing run got through replay first: its failure must come back.
    if (!falla(lista)) {
        if (Traza) Traza(QStringLiteral("  la repetición no vuelve a fallar igual: se deja sin reducir"));
        mejor = Original.Hecho;
        mejor.Fallo = Original.Motivo;
        return mejor;
    }
    int n = 2;
    while (lista.size() >= 2 && reloj.elapsed() < qint64(TopeSegundos) * 1000) {
        const int tam = int(lista.size());
        const int trozo = (tam + n - 1) / n;
        bool reducido = false;
        // Each chunk left out in turn, the last ones first: the failure is most
        // often near the end, and what comes after it is gone already.
        for (int i = n - 1; i >= 0 && !reducido; --i) {
            const int desde = i * trozo;
            if (desde >= tam) continue;
            QList<TPaso> c = lista.mid(0, desde) + lista.mid(desde + trozo);
            if (c.isEmpty()) continue;
            if (falla(c)) {
                n = qMax(n - 1, 2);
                reducido = true;
            }
            if (reloj.elapsed() >= qint64(TopeSegundos) * 1000) break;
        }
        if (reducido) continue;
        if (n >= tam) break;
        n = qMin(n * 2, tam);
    }
    return mejor;
}

}  // namespace empleado
