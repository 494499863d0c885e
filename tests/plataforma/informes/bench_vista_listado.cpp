/*
 * Times the due-date window's listing preview against the report engine alone, over the same query
 * text and database. Each round renews the window's selection, drives the print dialog to the
 * preview, then prepares the demo template on a plain query. Both sides work through the global
 * session and data module pointers, which must be set before the window is created. The result
 * keeps each side's best time with the database pages read in that round, and the median of the
 * rounds' ratios.
 */
#include "tests/plataforma/informes/bench_vista_listado.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "plataforma/datos/query.h"
#include "plataforma/informes/informes.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/contexto_prueba.h"
#include "tests/modulo/consultas/vencimientos_masa.h"
#include "tests/fixture/controles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

using tarvo::test::Control;

namespace {

// "Listado" of the window to the preview, driven as a user would: the print
// dialog set to "Pantalla" and accepted; ms until the preview has drawn its page.
double VistaPrevia(TFormConsultasVencimientosClientes &Ventana, int &Paginas) {
    QElapsedTimer t;
    double ms = -1;
    // The hook captures this function's locals by reference, so the previous hook has to be back
    // before returning.
    const rpt::PreviewHook anterior = rpt::setPreviewHook([&](rpt::PreviewWindow &w) {
        // Grabbing forces the window to paint, so the time taken next includes drawing the page.
        w.grab();
        ms = double(t.nsecsElapsed()) / 1e6;
        Paginas = w.document().pageCount();
        w.close();
    });
    bool aceptado = false;
    QTimer sondeo;
    sondeo.setInterval(1);
    // The click below does not return while the modal dialog is open, so the dialog is answered
    // from this timer, which fires inside the dialog's own event loop.
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFormImprimirListado *>(QApplication::activeModalWidget());
        // Ticks come every millisecond; the flag lets only one of them accept the dialog.
        if (!d || aceptado) return;
        aceptado = true;
        Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(0);
        Control<QPushButton>(d, "BitBtnAceptar")->click();
    });
    sondeo.start();
    t.start();
    Control<QToolButton>(Ventana, "SpeedButtonListadoConsulta")->click();
    sondeo.stop();
    rpt::setPreviewHook(anterior);
    QApplication::processEvents();
    // ms is still -1 when the hook never ran.
    if (ms < 0) throw std::runtime_error("la vista previa no se mostró");
    return ms;
}

// The same template over the same rows, on a plain query: the engine alone.
double Motor(const TqvIBQuery &Consulta, const rpt::Report &Plantilla) {
    db::Query q;
    q.setName(QStringLiteral("qConsultasVencimientos"));
    q.setDatabase(&DatosSesion->BaseDatosKelvo);
    q.setTransaction(&DatosSesion->IBTransaccion);
    q.sql().setText(Consulta.sql().text());
    q.paramByName(QStringLiteral("EMPRESA")).setValue(EmpresaActiva);
    rpt::Bindings b;
    // The shared company table comes from DatosComunes, so its tables must already be open.
    b.add(QStringLiteral("qEmpresas"), &DatosComunes->qEmpresas);
    b.setMain(QStringLiteral("qConsultasVencimientos"), &q);
    rpt::PrintContext c;
    c.user = NombreUsuario;
    // Open as the window's "Selección" leaves its own: the rows are read by the walk.
    q.open();
    QElapsedTimer t;
    // Started after the open: the time covers preparing the document and the rows fetched by it,
    // not executing the query.
    t.start();
    const auto doc = rpt::prepare(Plantilla, b, c);
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

MedidaVistaListado MedirVistaListado(int Vencimientos, int Repeticiones) {
    // Order matters here: the database is created and filled first, then the test context is
    // pointed at its path, and only then is the session built.
    tarvo::test::FreshDatabase base(true);
    tarvo::test::CrearVencimientosEnMasa(base.path(), Vencimientos);
    tarvo::test::FijarContextoPrueba(base.path());
    ui::DialogService::instance().setScript({});
    MedidaVistaListado m;
    TDatosSesion sesion;
    sesion.TerminarPrograma = [] {};
    // The globals point at objects on this stack. The nested scopes destroy the window first, then
    // the data modules, then the session, so each goes before what it relies on.
    DatosSesion = &sesion;
    {
        TDatosComunes comunes;
        DatosComunes = &comunes;
        TDatosInformes informes;
        DatosInformes = &informes;
        comunes.AbrirTablasComunes();
        CrearPlantillasDemo(comunes);
        const rpt::Report plantilla = PlantillaDemoListado(6080);
        {
            TFormConsultasVencimientosClientes ventana;
            ventana.resize(1280, 860);
            ventana.show();
            QApplication::processEvents();
            std::vector<double> vista, motor;
            // Larger than any real time, so the first counted round always sets both bests.
            m.vista = m.motor = 1e300;
            // The first of each pays for fonts and caches: not counted.
            for (int r = 0; r <= Repeticiones; ++r) {
                // A fresh "Selección" each time: the preview reads the rows as a user's first one does.
                ventana.SpeedButtonSeleccionConsultaClick();
                // Read after the selection, so p1 - p0 holds the preview's pages alone. The
                // engine's p2 - p1 does include opening its query, which its time leaves out.
                const long long p0 = tarvo::test::PaginasLeidas(sesion.BaseDatosKelvo);
                const double v = VistaPrevia(ventana, m.paginas);
                const long long p1 = tarvo::test::PaginasLeidas(sesion.BaseDatosKelvo);
                m.filas = comunes.ConsultaVentana(TVentanaConsulta::VencimientosClientes).Consulta.recordCount();
                const double e =
                    Motor(comunes.ConsultaVentana(TVentanaConsulta::VencimientosClientes).Consulta, plantilla);
                const long long p2 = tarvo::test::PaginasLeidas(sesion.BaseDatosKelvo);
                // With 9 repetitions the loop runs 10 rounds and keeps 9.
                if (r == 0) continue;
                vista.push_back(v);
                motor.push_back(e);
                // The page count follows the fastest round; it is not a minimum of its own.
                if (v < m.vista) m.vista = v, m.paginasLeidasVista = p1 - p0;
                if (e < m.motor) m.motor = e, m.paginasLeidasMotor = p2 - p1;
            }
            std::vector<double> proporciones;
            // Both vectors grow together, so index i is the same round in each.
            for (size_t i = 0; i < vista.size(); ++i)
                if (motor[i] > 0) proporciones.push_back(vista[i] / motor[i]);
            if (!proporciones.empty()) {
                // Only the middle element needs its sorted place: of 9 ratios, index 4, the fifth
                // smallest. An even count takes the upper of the two middle ones, index 2 of 4.
                std::nth_element(proporciones.begin(), proporciones.begin() + proporciones.size() / 2,
                                 proporciones.end());
                m.proporcionMediana = proporciones[proporciones.size() / 2];
            }
        }
        comunes.CerrarTablas();
        // Cleared while the modules still exist, so the pointers never refer to destroyed objects
        // on this path.
        DatosInformes = nullptr;
        DatosComunes = nullptr;
    }
    DatosSesion = nullptr;
    return m;
}
