// The contract window at scale: opening it (navigation list loaded, the first
// contract shown with its periods, lines and due dates) and moving to the next
// contract, on a company with 50,000 contracts against one with 50.
//
// Each company is a fresh demo database whose contracts are written in bulk by
// the server; the window runs offscreen. The last two lines are
//   proporción (50.000 / 50): R
//   siguiente: X ms
// where R is the opening time with 50,000 contracts over the time with 50, and
// X the slowest median time of moving to the next contract in either company.
// The two companies are opened by turns, four rounds, each one's best opening
// counted; each opening's pages read are printed beside its time.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/application.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/contexto_prueba.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The company's contracts, written by the server in one transaction: a type,
// then per contract its header, one period, two concept lines and four due dates.
void CrearContratos(const QString &ruta, int n) {
    fb::Database db;
    db.setPath(ruta);
    db.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    db.executeImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE I INTEGER = 0;\n"
            "DECLARE VARIABLE TIPO INTEGER;\n"
            "DECLARE VARIABLE ALMACEN INTEGER;\n"
            "DECLARE VARIABLE CAB INTEGER;\n"
            "DECLARE VARIABLE FICHA INTEGER;\n"
            "DECLARE VARIABLE K INTEGER;\n"
            "BEGIN\n"
            "  SELECT FIRST 1 IDALMACENES FROM ALMACENES ORDER BY IDALMACENES INTO :ALMACEN;\n"
            "  TIPO = GEN_ID(GENIDCONTRATOSTIPOS, 1);\n"
            "  INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
            "IDARTICULOPRINCIPAL,\n"
            "    IDALMACENFICHA, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, DETALLARALBARANSN)\n"
            "  VALUES (:TIPO, 'MASA', 'Contratos en masa', 1, 1, 3, :ALMACEN, 4, 0, 1);\n"
            "  WHILE (I < %1) DO\n"
            "  BEGIN\n"
            "    CAB = GEN_ID(GENIDCONTRATOSCABECERA, 1);\n"
            "    INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE,\n"
            "      FECHAFIRMA, CANCELADO, BORRADO, USUARIOALTA, FECHAALTA)\n"
            "    VALUES (:CAB, :TIPO, 1 + MOD(:I, 8), LPAD(:I, 8, '0'), 'Contrato ' || :I, '2024-01-01', 0, 0, 2, "
            "'NOW');\n"
            "    FICHA = GEN_ID(GENIDCONTRATOSFICHA, 1);\n"
            "    INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
            "IDSERIE,\n"
            "      TOTALALBARAN, TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS, DETALLARALBARANSN, IDALMACENFICHA,\n"
            "      IDARTICULOPRINCIPAL, REFERENCIAALBARAN, USUARIOALTA, FECHAALTA)\n"
            "    VALUES (:CAB, :FICHA, 2024, '2024-01-01', '2024-12-31', 1, 400, 0, 4, 1, :ALMACEN, 3, 'CONTRATOS', 2, "
            "'NOW');\n"
            "    K = 1;\n"
            "    WHILE (K <= 2) DO\n"
            "    BEGIN\n"
            "      INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO,\n"
            "        NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO, IDALMACENLINEA)\n"
            "      VALUES (GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), :FICHA, 3, 'Concepto ' || :K, :K, 1, 200, 0, 200, "
            "2024,\n"
            "        :ALMACEN);\n"
            "      K = K + 1;\n"
            "    END\n"
            "    K = 0;\n"
            "    WHILE (K < 4) DO\n"
            "    BEGIN\n"
            "      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
            "FECHAVENCIMIENTO,\n"
            "        FACTURADO, ANIO, CONFIRMADO)\n"
            "      VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :FICHA, 100, DATEADD(3 * :K MONTH TO "
            "CAST('2024-01-01' AS TIMESTAMP)), 0,\n"
            "        2024, 0);\n"
            "      K = K + 1;\n"
            "    END\n"
            "    I = I + 1;\n"
            "  END\n"
            "END")
            .arg(n));
    db.detach();
}

struct Medida {
    double abrir = 0;           // ms, the best of the repetitions
    long long paginas = 0;      // pages the best opening read
    std::vector<double> pasos;  // ms of each move to the next contract
};

constexpr int kRondas = 4;

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Medida Medir(const QString &ruta, int repeticiones, int movimientos) {
    tarvo::test::FijarContextoPrueba(ruta);
    ui::DialogService::instance().setScript({});
    // Nothing waits for a person: every dialog of the window is closed at once.
    EjecutorDialogosContratos() = [](QDialog &) { return int(QDialog::Rejected); };
    TDatosSesion sesion;
    sesion.TerminarPrograma = [] {};
    DatosSesion = &sesion;
    Medida m;
    {
        TDatosComunes comunes;
        DatosComunes = &comunes;
        comunes.AbrirTablasComunes();
        m.abrir = 1e300;
        for (int r = 0; r < repeticiones; ++r) {
            comunes.CerrarTablas();
            const long long antes = tarvo::test::PaginasLeidas(sesion.BaseDatosKelvo);
            QElapsedTimer t;
            t.start();
            auto ventana = std::make_unique<TFormMantenimientoContratos>();
            ventana->resize(1280, 860);
            ventana->show();
            while (!ventana->Inicializada()) QApplication::processEvents(QEventLoop::AllEvents, 5);
            QApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (ms < m.abrir) {
                m.abrir = ms;
                m.paginas = tarvo::test::PaginasLeidas(sesion.BaseDatosKelvo) - antes;
            }
            if (r + 1 == repeticiones) {
                for (int i = 0; i < movimientos; ++i) {
                    QElapsedTimer p;
                    p.start();
                    comunes.RxContratosCabecera.next();
                    QApplication::processEvents();
                    m.pasos.push_back(double(p.nsecsElapsed()) / 1e6);
                }
            }
            ventana.reset();
            QApplication::processEvents();
        }
        comunes.CerrarTablas();
        DatosComunes = nullptr;
    }
    DatosSesion = nullptr;
    EjecutorDialogosContratos() = nullptr;
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casa;
    qputenv("TARVO_HOME", QFile::encodeName(casa.path()));
    fb::setupEmbedded();
    ui::Application app(argc, argv);
    InstalarDialogos();
    try {
        tarvo::test::FreshDatabase pocos(true), muchos(true);
        QElapsedTimer t;
        t.start();
        CrearContratos(pocos.path(), 50);
        CrearContratos(muchos.path(), 50000);
        std::printf("contratos escritos en %.1f s\n", double(t.elapsed()) / 1000.0);
        // The first opening of a process pays for fonts and styles: not measured.
        Medir(pocos.path(), 1, 1);
        // The two companies by turns (few, many, few, many...), each one's
        // best opening kept: on a busy machine one run says little.
        Medida a, b;
        a.abrir = b.abrir = 1e300;
        const auto juntar = [](Medida &Total, const Medida &Ronda) {
            if (Ronda.abrir < Total.abrir) Total.abrir = Ronda.abrir, Total.paginas = Ronda.paginas;
            Total.pasos.insert(Total.pasos.end(), Ronda.pasos.begin(), Ronda.pasos.end());
        };
        for (int ronda = 1; ronda <= kRondas; ++ronda) {
            const Medida x = Medir(pocos.path(), 1, 10);
            const Medida y = Medir(muchos.path(), 1, 10);
            std::printf("ronda %d: abrir con 50 %.1f ms (%lld páginas), con 50.000 %.1f ms (%lld páginas)\n", ronda,
                        x.abrir, x.paginas, y.abrir, y.paginas);
            std::fflush(stdout);
            juntar(a, x);
            juntar(b, y);
        }
        std::printf("50 contratos: abrir %.1f ms (%lld páginas), siguiente %.1f ms\n", a.abrir, a.paginas,
                    Mediana(a.pasos));
        std::printf("50.000 contratos: abrir %.1f ms (%lld páginas), siguiente %.1f ms\n", b.abrir, b.paginas,
                    Mediana(b.pasos));
        std::printf("proporción (50.000 / 50): %.2f (la mejor de %d rondas)\n", b.abrir / a.abrir, kRondas);
        std::printf("siguiente: %.1f ms\n", std::max(Mediana(a.pasos), Mediana(b.pasos)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "Error desconocido\n");
        return 1;
    }
    return 0;
}
