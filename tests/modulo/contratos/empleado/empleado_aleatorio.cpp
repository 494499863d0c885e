// empleado_aleatorio: a clerk that works TarvoModulo's maintenance windows at
// random, from a seed, and says what it found.
//
//   empleado_aleatorio [--ventana NOMBRE|todas] [--semilla N] [--semillas K] [--pasos N]
//                      [--tamano ANCHOxALTO|ambos] [--base RUTA] [--repetir FICHERO]
//                      [--limite SEGUNDOS] [--reducir SEGUNDOS|--sin-reducir] [--carpeta RUTA] [--salida RUTA]
//
// Each run (a window, a size, a seed) works on a fresh copy of the base (by
// default the demo, made once by kelvo in the work folder) in a process of its
// own; a run that fails is shrunk to the fewest steps that still fail, printed
// and written to the output folder as a case for --repetir. With EMPLEADO_TRAZA
// set, the clerk's process writes each step's datasets and focus on its
// standard error (read a case with `--hijo --base COPIA --repetir FICHERO`).
#include "tests/modulo/contratos/empleado/empleado.h"

#include "plataforma/fb/fb.h"
#include "plataforma/ui/application.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Flushes after every line, so that progress shows at once even when the output goes to a pipe or
// a file; stdout would otherwise hold it back while a run takes minutes.
void Decir(const QString &Linea) {
    std::fputs((Linea + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Returns 2, the status main also gives for an unreadable case or a base that cannot be had, so a
// caller can tell it from 1, which means that some run failed. Asking for help ends with 2 as
// well.
int Uso() {
    std::fprintf(stderr,
                 "Uso: empleado_aleatorio [--ventana NOMBRE|todas] [--semilla N] [--semillas K] [--pasos N]\n"
                 "                        [--tamano ANCHOxALTO|ambos] [--base RUTA] [--repetir FICHERO]\n"
                 "                        [--limite SEGUNDOS] [--reducir SEGUNDOS|--sin-reducir] [--carpeta RUTA] "
                 "[--salida RUTA]\n"
                 "Ventanas: %s\n",
                 qPrintable(empleado::NombresVentanas().join(QStringLiteral(", "))));
    return 2;
}

// The signal that ends the clerk's process, on its standard error, for the one who watches it.
extern "C" void AlCaer(int Senal) {
    char texto[64];
    const int n = std::snprintf(texto, sizeof texto, "\nempleado: señal %d\n", Senal);
    if (n > 0) {
        // Goes straight to descriptor 2, past the stdio buffers, because the process is about to
        // die and nothing would flush them.
        const ssize_t escrito = ::write(2, texto, size_t(n));
        (void)escrito;
    }
    // With the default action restored, raising the same signal again really ends the process by
    // it, so the watcher sees a death by signal and not an ordinary exit status.
    std::signal(Senal, SIG_DFL);
    std::raise(Senal);
}

// The value is the argument right after the first appearance of the name. An option that is
// absent, or is the last argument with nothing after it, gives the default: with "--pasos" at the
// very end, the default number of steps is used.
QString Opcion(const QStringList &Args, const QString &Nombre, const QString &PorDefecto = {}) {
    const int i = int(Args.indexOf(Nombre));
    return i >= 0 && i + 1 < Args.size() ? Args.at(i + 1) : PorDefecto;
}

// Needs exactly two whole numbers around a lowercase x: "1366x768" gives 1366 by 768, while "1366"
// or "1366x" gives false. Tamano may already have been overwritten when the second half fails, so
// callers drop it on false.
bool LeerTamano(const QString &Texto, QSize &Tamano) {
    const QStringList wh = Texto.split(QLatin1Char('x'));
    bool a = false, b = false;
    if (wh.size() == 2) Tamano = QSize(wh[0].toInt(&a), wh[1].toInt(&b));
    return a && b;
}

// The clerk's side of the program, entered through --hijo. Its return value is the process status:
// what EjecutarEmpleado gives, or 2 when the case or the size cannot be read.
int Hijo(int argc, char **argv, const QStringList &Args) {
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, AlCaer);
    // The clerk goes with whoever watches it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    fb::setupEmbedded();
    ui::Application app(argc, argv);
    empleado::TOpcionesEmpleado o;
    o.Base = Opcion(Args, QStringLiteral("--base"));
    const QString repetir = Opcion(Args, QStringLiteral("--repetir"));
    // In a replay the window, size and seed come from the case file, and those options on the
    // command line are not looked at.
    if (!repetir.isEmpty()) {
        QString error;
        if (!empleado::LeerFicheroCaso(repetir, o.Caso, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        o.Repetir = true;
    } else {
        o.Caso.Ventana = Opcion(Args, QStringLiteral("--ventana"), QStringLiteral("Contratos"));
        o.Caso.Semilla = Opcion(Args, QStringLiteral("--semilla"), QStringLiteral("1")).toULongLong();
        o.Caso.Pasos = Opcion(Args, QStringLiteral("--pasos"), QStringLiteral("300")).toInt();
        if (!LeerTamano(Opcion(Args, QStringLiteral("--tamano"), QStringLiteral("1024x720")), o.Caso.Tamano))
            return Uso();
    }
    return empleado::EjecutarEmpleado(o);
}

}  // namespace

int main(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Decided before any application object exists: Hijo creates its own ui::Application and Qt
    // allows one per process, so the QCoreApplication below is for the watching side alone. That
    // is also why the arguments are gathered by hand from argv.
    if (args.contains(QStringLiteral("--hijo"))) return Hijo(argc, argv, args);
    if (args.contains(QStringLiteral("--ayuda")) || args.contains(QStringLiteral("-h"))) return Uso();

    QCoreApplication app(argc, argv);
    empleado::TOpcionesRonda o;
    o.Programa = QCoreApplication::applicationFilePath();
    o.LimitePasoSegundos = Opcion(args, QStringLiteral("--limite"), QStringLiteral("180")).toInt();
    const int reducir = Opcion(args, QStringLiteral("--reducir"), QStringLiteral("1200")).toInt();
    // The user's id is part of the default folder name, so two users of one machine do not collide
    // over the same files in the temporary folder.
    o.Carpeta = Opcion(args, QStringLiteral("--carpeta"),
                       QDir::tempPath() + QStringLiteral("/tarvo-empleado-%1").arg(::getuid()));
    const QString salida = Opcion(args, QStringLiteral("--salida"), QDir::currentPath());
    try {
        o.Base = Opcion(args, QStringLiteral("--base"));
        // The demo is only asked for when no --base was given. A failure here ends with status 2
        // before any run, since every run needs a base to copy.
        if (o.Base.isEmpty()) {
            Decir(QStringLiteral("base: la demostración (kelvo demo) en ") + o.Carpeta);
            o.Base = empleado::BaseDemo(o.Carpeta + QStringLiteral("/demo"),
                                        QCoreApplication::applicationDirPath() + QStringLiteral("/kelvo"));
        }
        o.Base = QFileInfo(o.Base).absoluteFilePath();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    QList<empleado::TCaso> casos;
    const QString repetir = Opcion(args, QStringLiteral("--repetir"));
    if (!repetir.isEmpty()) {
        empleado::TCaso c;
        QString error;
        if (!empleado::LeerFicheroCaso(repetir, c, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(repetir), qPrintable(error));
            return 2;
        }
        casos << c;
    } else {
        const QString ventana = Opcion(args, QStringLiteral("--ventana"), QStringLiteral("Contratos"));
        const QStringList ventanas = ventana.compare(QLatin1String("todas"), Qt::CaseInsensitive) == 0
                                         ? empleado::NombresVentanas()
                                         : QStringList{ventana};
        // All names are checked before the first run, whatever their case, so a mistyped one shows
        // the usage at once.
        for (const QString &v : ventanas)
            if (!empleado::NombresVentanas().contains(v, Qt::CaseInsensitive)) return Uso();
        // Without --semilla the clock picks a seed from 0 to 999999. Each run's line prints its
        // seed, so a run started this way can still be asked for again.
        const quint64 primera =
            Opcion(args, QStringLiteral("--semilla"), QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000))
                .toULongLong();
        const int semillas = Opcion(args, QStringLiteral("--semillas"), QStringLiteral("1")).toInt();
        const int pasos = Opcion(args, QStringLiteral("--pasos"), QStringLiteral("1000")).toInt();
        const QString tam = Opcion(args, QStringLiteral("--tamano"), QStringLiteral("1024x720"));
        QList<QSize> tamanos;
        if (tam == QLatin1String("ambos")) {
            tamanos = {QSize(1024, 720), QSize(1366, 768)};
        } else {
            QSize t;
            if (!LeerTamano(tam, t)) return Uso();
            tamanos << t;
        }
        // One case per seed, window and size, with the seed changing slowest. For example,
        // --semilla 17 --semillas 2 --tamano ambos on one window makes four cases: 17 in both
        // sizes, then 18 in both.
        for (int s = 0; s < semillas; ++s)
            for (const QString &v : ventanas)
                for (const QSize &t : tamanos) {
                    empleado::TCaso c;
                    c.Ventana = v;
                    c.Semilla = primera + quint64(s);
                    c.Pasos = pasos;
                    c.Tamano = t;
                    casos << c;
                }
    }

    int fallidas = 0;
    qint64 pasosLimpios = 0;
    QMap<QString, QString> pendientes;  // by their kind (as a shrink compares runs): the first seen
    for (const empleado::TCaso &c : casos) {
        // Cases built from the options have an empty Lista, so their steps are chosen from the
        // seed; one read with its steps is replayed.
        const bool repite = !c.Lista.isEmpty();
        const QString nombre = QStringLiteral("ventana %1, %2x%3, semilla %4")
                                   .arg(c.Ventana)
                                   .arg(c.Tamano.width())
                                   .arg(c.Tamano.height())
                                   .arg(c.Semilla);
        const empleado::TResultadoRonda r = empleado::EjecutarRonda(o, c, repite);
        for (const QString &p : r.Pendientes) {
            // A throwaway result of kind Fallo, made only to get the signature of this text, so
            // that the same known fault met in several runs is kept once.
            empleado::TResultadoRonda tipo;
            tipo.Resultado = empleado::TResultadoRonda::Tipo::Fallo;
            tipo.Motivo = p;
            if (!pendientes.contains(tipo.Firma())) pendientes.insert(tipo.Firma(), nombre + QStringLiteral(": ") + p);
        }
        if (r.Resultado == empleado::TResultadoRonda::Tipo::Limpia) {
            pasosLimpios += r.Hecho.Lista.size();
            Decir(
                QStringLiteral("%1: %2 pasos sin fallos (%3 s)").arg(nombre).arg(r.Hecho.Lista.size()).arg(r.Segundos));
            continue;
        }
        ++fallidas;
        Decir(QStringLiteral("%1: %2 tras %3 pasos (%4 s)\n%5")
                  .arg(nombre, empleado::TextoTipo(r.Resultado))
                  .arg(r.Hecho.Lista.size())
                  .arg(r.Segundos)
                  .arg(r.Motivo));
        if (r.Resultado != empleado::TResultadoRonda::Tipo::Fallo && !r.Errores.isEmpty())
            Decir(QStringLiteral("su salida de errores acaba así:\n") + r.Errores);
        // A fault of the run itself counts as failed, but there is no failure of the window to
        // shrink or write as a case.
        if (r.Resultado == empleado::TResultadoRonda::Tipo::Error) continue;
        // Without shrinking, the case written holds every step done, up to the last begun.
        empleado::TCaso reducido = r.Hecho;
        reducido.Fallo = r.Motivo;
        if (reducir > 0 && !args.contains(QStringLiteral("--sin-reducir"))) {
            Decir(QStringLiteral("reduciendo los %1 pasos…").arg(r.Hecho.Lista.size()));
            reducido = empleado::ReducirCaso(o, r, reducir, [](const QString &l) { Decir(l); });
        }
        const QString fichero = QDir(salida).filePath(QStringLiteral("empleado-%1-%2-%3x%4.txt")
                                                          .arg(c.Ventana)
                                                          .arg(c.Semilla)
                                                          .arg(c.Tamano.width())
                                                          .arg(c.Tamano.height()));
        Decir(QStringLiteral("semilla %1, %2 pasos que fallan:\n").arg(c.Semilla).arg(reducido.Lista.size()) +
              empleado::TextoCaso(reducido));
        // The case was already printed above, so it can be recovered from the output even if the
        // file could not be written.
        if (empleado::EscribirFicheroCaso(fichero, reducido)) Decir(QStringLiteral("escrito en ") + fichero);
    }
    if (!pendientes.isEmpty()) {
        Decir(QStringLiteral("fallos conocidos que se arreglan aparte (no detienen la ronda), %1 clases; el primero de "
                             "cada una:")
                  .arg(pendientes.size()));
        // Only the first line of each, as a failure's text may run over several.
        for (const QString &p : std::as_const(pendientes))
            Decir(QStringLiteral("  ") + p.section(QLatin1Char('\n'), 0, 0));
    }
    Decir(QStringLiteral("%1 rondas, %2 con fallos; %3 pasos en las limpias")
              .arg(casos.size())
              .arg(fallidas)
              .arg(pasosLimpios));
    // Known faults alone leave the status at 0; only runs that did not end clean make it 1.
    return fallidas == 0 ? 0 : 1;
}
