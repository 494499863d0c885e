// The renewal's cost per contract on databases of a firm's real size.
//
// For each base given (a copy is made first: the run writes), the renewal of
// the contracts the not-renewed list shows for the year, run in-process as the
// window "Renovación de Contratos" runs it (RenovarContratos over the list's
// ids, in its order), on the first N of them. Printed, one line per base:
//
//   RUTA: N contratos renovados, X ms, P páginas leídas y S sentencias preparadas
//         por contrato (la mejor de R rondas); parada más larga del hilo: M ms
//
// (M: the longest the thread went without processing events, the commits made
// on a worker thread and the events processed after each contract, as the
// run's window does; the longest of all the base's rounds). The bases take
// turns, R rounds (3 unless told), each round on the next N contracts of the
// same copy; each round's line is printed as it ends, each base's best round
// at the close, and, with two bases, the second's cost over the first's (goal: 1.2 at most
// from 20,000 to 100,000 contracts):
//
//   ms por contrato, segunda / primera: R
//
//   build/bin/bench_renovacion [--anio AAAA] [--contratos N] [--rondas R] BASE1 [BASE2]
//
// The year is the current one unless told; N is 300 unless told.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/facturacion/RenovacionContratos.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPanelEspera.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct TMedida {
    int Contratos = 0;
    double Ms = 0;          // per contract
    double Paginas = 0;     // pages read per contract
    double Preparadas = 0;  // statements prepared per contract
    qint64 Parada = 0;      // the longest time the thread went without events, in ms
};

// The ids of the not-renewed list of company 1 for the year, in its order.
std::vector<int> NoRenovados(fb::Database &db, int Anio) {
    TSeleccionRenovacion s;
    s.Anio = Anio;
    const TConsultaVencimientos c = ConsultaRenovacion(s);
    std::vector<int> ids;
    fb::Transaction t(&db);
    t.start();
    {
        fb::Statement q(&db, &t);
        q.prepare(c.Lineas.join(QLatin1Char('\n')));
        q.setParam(QStringLiteral("EMPRESA"), 1);
        for (const auto &[n, v] : c.Parametros) q.setParam(n, v);
        q.open();
        while (q.fetch()) ids.push_back(q.value(QStringLiteral("IDCONTRATOSCABECERA")).toInt());
        q.close();
    }
    t.commit();
    return ids;
}

TMedida Medir(const QString &Ruta, int Anio, int Contratos) {
    ReiniciarContexto();
    AplicarContextoSesion(TContextoSesion{.Empresa = 1, .GrupoEmpresas = 1, .Usuario = 2});
    RutaBaseDatos = Ruta;
    NombreUsuario = QLatin1String(tarvo::test::kUser);
    Password = QLatin1String(tarvo::test::kPassword);
    auto sesion = std::make_unique<TDatosSesion>();
    sesion->TerminarPrograma = [] { throw std::runtime_error("la sesión ha terminado el programa"); };
    DatosSesion = sesion.get();
    TMedida m;
    {
        auto comunes = std::make_unique<TDatosComunes>();
        DatosComunes = comunes.get();
        comunes->AbrirTablasComunes();
        fb::Database &db = sesion->BaseDatosKelvo;
        std::vector<int> ids = NoRenovados(db, Anio);
        if (ids.size() > static_cast<size_t>(Contratos)) ids.resize(Contratos);
        if (ids.empty()) throw std::runtime_error("ningún contrato sin renovar en " + Ruta.toStdString());
        TOpcionesRenovacion o;
        o.Anio = Anio;
        const long long antes = tarvo::test::PaginasLeidas(db);
        const long long preparadasAntes = fb::preparedCount();
        // As the run's window does: the commits on a worker thread, the events
        // processed after each contract; a timer tells the longest stretch
        // without them.
        QElapsedTimer reloj;
        qint64 ultimo = 0, parada = 0;
        QTimer sonda;
        sonda.setInterval(2);
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            const qint64 ahora = reloj.elapsed();
            parada = std::max(parada, ahora - ultimo);
            ultimo = ahora;
        });
        QElapsedTimer t;
        t.start();
        reloj.start();
        sonda.start();
        TResultadoRenovacion r;
        {
            const TqvEnSegundoPlano segundoPlano;
            r = RenovarContratos(ids, o, [](int, const QString &) { QCoreApplication::processEvents(); });
        }
        sonda.stop();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const long long preparadas = fb::preparedCount() - preparadasAntes;
        const long long paginas = tarvo::test::PaginasLeidas(db) - antes;
        if (!r.Incidencias.isEmpty()) std::fprintf(stderr, "incidencias:\n%s\n", qPrintable(r.Incidencias.left(2000)));
        if (r.Renovados == 0) throw std::runtime_error("ningún contrato renovado");
        m = {r.Renovados, ms / r.Renovados, double(paginas) / r.Renovados, double(preparadas) / r.Renovados, parada};
        DatosComunes = nullptr;
    }
    DatosSesion = nullptr;
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTemporaryDir tmp;
    qputenv("TARVO_HOME", QFile::encodeName(tmp.path()));
    fb::setupEmbedded();
    ui::DialogService::instance().setScript({});
    int anio = QDate::currentDate().year();
    int contratos = 300;
    int rondas = 3;
    const auto opcion = [&](const char *Nombre, int &Valor) {
        const int i = args.indexOf(QLatin1String(Nombre));
        if (i < 0 || i + 1 >= args.size()) return;
        Valor = args[i + 1].toInt();
        args.remove(i, 2);
    };
    opcion("--anio", anio);
    opcion("--contratos", contratos);
    opcion("--rondas", rondas);
    if (args.isEmpty() || args.size() > 2 || rondas < 1) {
        std::fputs("Uso: bench_renovacion [--anio AAAA] [--contratos N] [--rondas R] BASE1 [BASE2]\n", stderr);
        return 2;
    }
    try {
        // The bases by turns (first, second, first, second...), each round on
        // the next N contracts of the same copy, each base's best round kept:
        // on a busy machine one run says little.
        std::vector<QString> copias;
        for (int i = 0; i < args.size(); ++i)
            copias.push_back(tarvo::test::CopiarBaseMedida(args[i], tmp.path() + QStringLiteral("/base%1").arg(i)));
        std::vector<TMedida> medidas(args.size());
        for (int ronda = 1; ronda <= rondas; ++ronda) {
            for (int i = 0; i < args.size(); ++i) {
                const TMedida m = Medir(copias[i], anio, contratos);
                std::printf(
                    "ronda %d, %s: %d contratos renovados, %.2f ms, %.0f páginas leídas y %.1f sentencias "
                    "preparadas por contrato; parada más larga del hilo: %lld ms\n",
                    ronda, qPrintable(args[i]), m.Contratos, m.Ms, m.Paginas, m.Preparadas,
                    static_cast<long long>(m.Parada));
                std::fflush(stdout);
                if (ronda == 1 || m.Ms < medidas[i].Ms) {
                    const qint64 parada = std::max(m.Parada, medidas[i].Parada);
                    medidas[i] = m;
                    medidas[i].Parada = parada;
                } else {
                    medidas[i].Parada = std::max(medidas[i].Parada, m.Parada);
                }
            }
        }
        for (int i = 0; i < args.size(); ++i) {
            const TMedida &m = medidas[i];
            std::printf(
                "%s: %d contratos renovados, %.2f ms, %.0f páginas leídas y %.1f sentencias preparadas "
                "por contrato (la mejor de %d rondas); parada más larga del hilo: %lld ms\n",
                qPrintable(args[i]), m.Contratos, m.Ms, m.Paginas, m.Preparadas, rondas,
                static_cast<long long>(m.Parada));
        }
        for (int i = 0; i < args.size(); ++i) QDir(tmp.path() + QStringLiteral("/base%1").arg(i)).removeRecursively();
        if (medidas.size() == 2) {
            std::printf("páginas por contrato, segunda / primera: %.2f\n", medidas[1].Paginas / medidas[0].Paginas);
            std::printf("ms por contrato, segunda / primera: %.2f\n", medidas[1].Ms / medidas[0].Ms);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_renovacion: %s\n", e.what());
        return 1;
    }
    return 0;
}
