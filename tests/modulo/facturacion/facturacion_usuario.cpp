/*
 * Runs one billing pass by calling the window classes' own methods inside the test process, and
 * measures it. A session and then the common data are created and published through the globals
 * DatosSesion and DatosComunes before any window exists. The selection window applies the filter,
 * the common data loads the due dates it leaves, and the list window marks and bills them. The
 * list's result gives the count returned and decides whether the run counts as complete.
 */
#include "tests/fixture/controles.h"
#include "tests/modulo/facturacion/facturacion_usuario.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/modulo/conexion/contexto_prueba.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <memory>
#include <stdexcept>

using tarvo::test::Control;

namespace tarvo::test {

TFacturacionUsuario FacturarComoElUsuario(const QString &Ruta,
                                          const std::function<void(TFormMantenimientoGenerarAlbaranes &)> &Seleccionar,
                                          const std::function<long long()> &PaginasEscritas) {
    FijarContextoPrueba(Ruta);
    auto sesion = std::make_unique<TDatosSesion>();
    // A no-op, so that a request to end the program does not take the test process down with it.
    sesion->TerminarPrograma = [] {};
    DatosSesion = sesion.get();
    sesion->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
    TFacturacionUsuario r;
    {
        auto comunes = std::make_unique<TDatosComunes>();
        DatosComunes = comunes.get();
        comunes->AbrirTablasComunes();
        comunes->AbrirFicheroIncidencias = nullptr;
        // The closing notice.
        ui::DialogService::instance().setScript({ui::Answer::OK});
        {
            TFormMantenimientoGenerarAlbaranes seleccion;
            seleccion.FormShow();
            if (Seleccionar)
                Seleccionar(seleccion);
            else
                Control<QCheckBox>(seleccion, "CheckBoxFechasVenciTodas")->click();
            // Read after the selection is set, so pages written while opening the windows or
            // choosing the filter stay out of the difference. Without a counter Paginas keeps its
            // 0.
            const long long antes = PaginasEscritas ? PaginasEscritas() : 0;
            QElapsedTimer t;
            t.start();
            seleccion.SpeedButtonSeleccionConsultaClick();
            comunes->CargarVencimientosFacturar();
            TFormListaFacturarVencimientos lista;
            lista.SpeedButton1Click();
            lista.GenerarAlbaranes();
            // Nanoseconds to milliseconds with the fraction kept: 2,500,000 ns gives 2.5.
            r.Ms = double(t.nsecsElapsed()) / 1e6;
            if (PaginasEscritas) r.Paginas = PaginasEscritas() - antes;
            r.Facturados = lista.Resultado().Facturados;
            // A partial run would give a time for less work, so it ends in an exception carrying
            // the first incident, or an empty text when there is none.
            if (lista.Resultado().Facturados != lista.Resultado().Intentados)
                throw std::runtime_error("la facturación no facturó todos los vencimientos: " +
                                         lista.Resultado().Incidencias.value(0).toStdString());
        }
        ui::DialogService::instance().clearScript();
        DatosComunes = nullptr;
    }
    // The session goes last, after the windows and the common data of the inner block; DatosSesion
    // points at it until its destruction is over.
    sesion.reset();
    DatosSesion = nullptr;
    return r;
}

}  // namespace tarvo::test
