/*
 * Runs the selection dialog's reload against a database and measures it. The session and the data
 * module are locals published through global pointers, so they must outlive the dialog and the
 * grid's load, and the pointers are cleared before the locals go. The grid takes the facts through
 * the dialog's callback. Once that session is closed, a connection of its own counts the rows left
 * in the table.
 */
#include "tests/analitica/recarga_medida.h"

#include "analitica/ConfiguracionPivotes.h"
#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/pivote/grid.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

using tarvo::test::Control;

namespace tarvo::test {

namespace {

double ahoraMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

long long contarHechos(const QString &Ruta) {
    fb::Database db;
    db.setPath(Ruta);
    db.attach(QLatin1String(kUser), QLatin1String(kPassword));
    long long n = 0;
    {
        // The statement and the transaction live in this block so that both are gone before the
        // detach.
        fb::Transaction tr(&db);
        tr.start();
        fb::Statement st(&db, &tr);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS"));
        st.open();
        if (st.fetch()) n = st.value(0).toLongLong();
        st.close();
        tr.commit();
    }
    db.detach();
    return n;
}

}  // namespace

TRecargaHechos RecargarHechosComoElUsuario(const QString &Ruta) {
    TRecargaHechos r;
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    ui::DialogService::instance().setScript({});
    {
        analitica::TDatosSesion sesion;
        analitica::DatosSesion = &sesion;
        if (!sesion.AbrirBaseDeDatos(Ruta, QLatin1String(kUser), false, QLatin1String(kPassword))) {
            // The global must not be left pointing at a local about to be destroyed; the result
            // goes back with Abierta false and zero figures.
            analitica::DatosSesion = nullptr;
            return r;
        }
        r.Abierta = true;
        analitica::TDatos datos(sesion);
        analitica::Datos = &datos;
        pivot::PivotGrid grid;
        analitica::ConfigurarPivoteConceptos(grid);
        grid.resize(1600, 900);
        grid.show();
        QElapsedTimer latido, reloj;
        QTimer tic;
        QObject::connect(&tic, &QTimer::timeout, [&] {
            // Each tick measures the time since the previous one, so a free thread shows about 10
            // ms and a blocked one the length of the block.
            r.HuecoMs = std::max(r.HuecoMs, ahoraMs(latido));
            latido.restart();
        });
        {
            analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos dialogo(1);
            Control<QCheckBox>(dialogo, "CheckBoxActualizarDatosTablaIntermedia")->setChecked(true);
            // Every state: all the facts of the company.
            Control<QCheckBox>(dialogo, "CheckBoxCanceladoTodos")->setChecked(true);
            dialogo.AlCargarHechos = [&grid](std::shared_ptr<pivot::ColumnStore> h) { grid.setStore(std::move(h)); };
            dialogo.show();
            // Lets the dialog's pending events run before the clocks start, to keep them out of
            // the measure.
            QCoreApplication::processEvents();
            latido.start();
            tic.start(10);
            reloj.start();
            dialogo.AplicarSeleccion();
            r.Ms = ahoraMs(reloj);
            tic.stop();
            // Counts the stretch after the last tick too. If the call never turned the event loop,
            // no tick fired and this is the whole wait.
            r.HuecoMs = std::max(r.HuecoMs, ahoraMs(latido));
        }
        r.Filas = grid.result() ? grid.result()->rows().lines.size() : std::size_t(0);
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) r.Dialogos << d.text;
        analitica::Datos = nullptr;
        analitica::DatosSesion = nullptr;
    }
    r.Hechos = contarHechos(Ruta);
    return r;
}

}  // namespace tarvo::test
