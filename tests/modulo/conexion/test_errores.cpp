/*
 * Checks how exceptions turn into dialogs and how control leaves the routines that report them. An
 * error handed to TratarErrorBaseDatos or TratarExcepcion becomes one entry in the dialog
 * service's record, and the routine then leaves by throwing ui::SilentAbort, which callers let
 * pass without reporting it again. Confirmations work the other way round: a failure to ask
 * becomes a plain false. The tests share one dialog service, so the fixture sets an empty script
 * and clears the record before each of them.
 */
#include "modulo/conexion/Mensajes.h"
#include "qvlib/qvServicios.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/faults.h"
#include "plataforma/ui/silentabort.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// The error dialogs' details separate their lines with a lone "\r", while the notices in the table
// below use "\r\n".
const QString CR = QStringLiteral("\r");

// Builds the full details expected for a lock conflict: the fixed explanation, a rule, and the
// given reason in parentheses on the last line.
QString textoBloqueo(const QString &mensaje) {
    return "Coincidencia en el uso del registro." + CR + "Otro usuario lo tiene en uso." + CR +
           "Inténtelo de nuevo.    -No es un error-" + CR + "---------------------------------------" + CR +
           "Error InterBase: (" + mensaje + ")";
}

// One row of the classification table: an exception to throw and the single dialog it must
// produce.
struct Caso {
    const char *nombre;
    // Throws instead of returning an exception, so the handler meets it as a live current
    // exception with its real type, including things not derived from std::exception.
    std::function<void()> lanzar;
    ui::DialogKind tipo;
    QString titulo;
    QString texto;     // the short text of an error dialog, or the notice's text
    QString detalles;  // the error dialog's details
};

class ErroresTest : public ::testing::Test {
protected:
    // Tests that need particular answers replace this empty script with their own.
    void SetUp() override {
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        ui::DialogService::instance().clearScript();
        ui::DialogService::instance().clearRecord();
    }
    const QList<ui::ShownDialog> &record() { return ui::DialogService::instance().record(); }

    static QList<Caso> casos() {
        // The message the engine would give. It is thrown but must not turn up in the report,
        // which carries enUso in its place.
        const QString bloqueo = "lock conflict on no wait transaction";
        const QString enUso =
            "Otro usuario está cambiando o ha cambiado el mismo registro: no se ha guardado. "
            "Espere a que termine e inténtelo de nuevo.";
        // Lock and update conflicts share one expected text although their messages differ;
        // another database code gives a notice with the message as it came. Running out of file
        // handles counts as lack of resources, like OutOfResources. That row takes its details
        // from what(), because the wording depends on the standard library. The last row throws an
        // int, which has no message, hence "Error desconocido". The lambdas capture by value since
        // they outlive this function's locals.
        return {
            // The engine's reason in Spanish inside the design's text, never its own words.
            {"bloqueo", [=] { throw fb::Error(bloqueo, {}, {fb::kLockConflict}); }, ui::DialogKind::Error, "Aviso",
             "Aviso", textoBloqueo(enUso)},
            {"conflicto de actualización",
             [] { throw fb::Error("update conflicts with concurrent update", {}, {fb::kUpdateConflict}); },
             ui::DialogKind::Error, "Aviso", "Aviso", textoBloqueo(enUso)},
            {"otro error de base de datos",
             [] { throw fb::Error("Column unknown\nCODIGOX", {}, {335544569L}); },
             ui::DialogKind::Notice,
             "Aviso",
             "Aviso\r\nColumn unknown\nCODIGOX",
             {}},
            {"recursos", [] { throw ui::OutOfResources("sin identificadores de ventana"); }, ui::DialogKind::Error,
             "Aviso", "Error de sistema", "No hay recursos suficientes" + CR + CR + "sin identificadores de ventana"},
            {"ficheros", [] { throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "abrir"); },
             ui::DialogKind::Error, "Aviso", "Error de sistema",
             "No hay recursos suficientes" + CR + CR +
                 QString::fromStdString(
                     std::system_error(std::make_error_code(std::errc::too_many_files_open), "abrir").what())},
            {"memoria", [] { throw std::bad_alloc(); }, ui::DialogKind::Error, "Aviso", "Error de sistema",
             "No hay memoria suficiente" + CR + CR + "std::bad_alloc"},
            {"acceso", [] { throw ui::AccessViolation("lectura de la dirección 0"); }, ui::DialogKind::Error, "Aviso",
             "Error de sistema",
             "Acceso a memoria no permitido." + CR + "Es posible que este utilizando demasiados recuros," + CR +
                 "cierre ventanas que no utilice y reintente la operación." + CR + CR + "lectura de la dirección 0"},
            {"cualquier otro",
             [] { throw std::runtime_error("No existe el contrato"); },
             ui::DialogKind::Notice,
             "Aviso",
             "Aviso\r\nNo existe el contrato",
             {}},
            {"desconocido", [] { throw 3; }, ui::DialogKind::Notice, "Aviso", "Aviso\r\nError desconocido", {}},
        };
    }
};

// Each kind of error: one report, exactly one silent abort, nothing after it.
TEST_F(ErroresTest, ClasificacionYUnSoloAbortoSilencioso) {
    using Rutina = void (*)(std::exception_ptr);
    // The casts pick the overload taking an exception_ptr, as both names also accept a reference.
    // Both routines go through the whole table, so TratarErrorBaseDatos must classify a
    // std::bad_alloc just as TratarExcepcion does.
    for (Rutina rutina : {static_cast<Rutina>(&TratarErrorBaseDatos), static_cast<Rutina>(&TratarExcepcion)}) {
        for (const Caso &c : casos()) {
            SCOPED_TRACE(c.nombre);
            // Cleared for every case, so the size of 1 below counts this report alone.
            ui::DialogService::instance().clearRecord();
            int abortos = 0;
            bool despues = false;
            try {
                // The inner try supplies the current exception; the outer one catches what the
                // routine throws from inside that handler.
                try {
                    c.lanzar();
                } catch (...) {
                    rutina(std::current_exception());
                    // Reached only if the routine returns, which it must not do.
                    despues = true;
                }
            } catch (const ui::SilentAbort &) {
                ++abortos;
            } catch (...) {
                ADD_FAILURE() << "something other than the silent abort came out";
            }
            EXPECT_EQ(abortos, 1);
            EXPECT_FALSE(despues);
            // An ASSERT, because the lines after it read entry 0.
            ASSERT_EQ(record().size(), 1);
            EXPECT_EQ(record()[0].kind, c.tipo);
            EXPECT_EQ(record()[0].title, c.titulo);
            EXPECT_EQ(record()[0].text, c.texto);
            EXPECT_EQ(record()[0].details, c.detalles);
        }
    }
}

// The form callers write most: catch the database error by its type.
TEST_F(ErroresTest, PorReferenciaConservaElTipo) {
    // Uses the overloads that take a reference. The counter and the record run on through both
    // halves, so the second half expects 2 of each.
    int abortos = 0;
    try {
        try {
            throw fb::Error("lock conflict on no wait transaction", {}, {fb::kLockConflict});
        } catch (const fb::Error &e) {
            TratarErrorBaseDatos(e);
        }
    } catch (const ui::SilentAbort &) {
        ++abortos;
    }
    EXPECT_EQ(abortos, 1);
    ASSERT_EQ(record().size(), 1);
    EXPECT_TRUE(record()[0].details.startsWith("Coincidencia en el uso del registro."));

    try {
        try {
            throw std::bad_alloc();
        } catch (const std::exception &e) {
            // Caught as std::exception, yet the report must still be the one for std::bad_alloc:
            // "Error de sistema", not the notice an ordinary exception gets.
            TratarExcepcion(e);
        }
    } catch (const ui::SilentAbort &) {
        ++abortos;
    }
    EXPECT_EQ(abortos, 2);
    ASSERT_EQ(record().size(), 2);
    EXPECT_EQ(record()[1].text, "Error de sistema");
}

// An abort already under way passes through TratarExcepcion: it comes out again once and leaves no
// entry, so nested handlers don't report the same error twice.
TEST_F(ErroresTest, ElAbortoSilenciosoNoSeInforma) {
    int abortos = 0;
    try {
        try {
            ui::abortSilently();
        } catch (...) {
            TratarExcepcion(std::current_exception());
        }
    } catch (const ui::SilentAbort &) {
        ++abortos;
    }
    EXPECT_EQ(abortos, 1);
    EXPECT_TRUE(record().isEmpty());
}

TEST_F(ErroresTest, UnInformeQueFallaTerminaIgualEnElAbortoSilencioso) {
    // The scripted failure hits the report itself. The caller must still get ui::SilentAbort, not
    // the failure that came up while reporting.
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::failure("sin ventanas")});
    EXPECT_THROW(TratarExcepcion(std::make_exception_ptr(std::runtime_error("x"))), ui::SilentAbort);
}

// A confirmation that cannot be asked is no consent: refused and reported.
TEST_F(ErroresTest, ConfirmacionQueNoSePuedeMostrarEsUnaNegativa) {
    struct Intento {
        const char *nombre;
        std::function<bool()> pedir;
    };
    const QList<Intento> intentos{
        {"ConfirmarProceso", [] { return ConfirmarProceso("Facturar", "¿Desea facturar?"); }},
        {"ConfirmarProcesoBotones",
         [] { return ConfirmarProcesoBotones("Remesa", "¿Reajustar?", "Reajustar", "No Tocar", 0); }},
    };
    for (const Intento &i : intentos) {
        SCOPED_TRACE(i.nombre);
        ui::DialogService::instance().clearRecord();
        // The first answer makes the question fail and the second answers the error report that
        // follows. That OK only dismisses the report and must not be taken as a yes to the
        // question.
        ui::DialogService::instance().setScript(
            {ui::ScriptedAnswer::failure("No se puede crear la ventana"), ui::Answer::OK});
        EXPECT_FALSE(i.pedir());
        ASSERT_EQ(record().size(), 1);  // the failure report, answered by the OK
        EXPECT_EQ(record()[0].kind, ui::DialogKind::Error);
        // Both routines report under this same name, ConfirmarProcesoBotones included.
        EXPECT_EQ(record()[0].text, "Error en ConfirmarProceso");
        EXPECT_EQ(record()[0].details, "No se puede crear la ventana");
        // Even when the report cannot be shown either.
        ui::DialogService::instance().setScript(
            {ui::ScriptedAnswer::failure("uno"), ui::ScriptedAnswer::failure("dos")});
        // Here the question and its report both fail, and the result is still false, with no
        // exception reaching the caller.
        EXPECT_FALSE(i.pedir());
    }
}

// MostrarErrorGeneral takes over the object it is given and deletes it, so the caller must not
// delete or use it afterwards.
TEST_F(ErroresTest, ErrorGeneralLiberaElObjeto) {
    ui::DialogService::instance().setScript({ui::Answer::OK});
    // A QPointer turns null when its object is destroyed, which makes the deletion visible. No
    // event loop runs before the check, so the object has to be gone by the time the call returns.
    QPointer<QObject> objeto = new QObject;
    EXPECT_TRUE(MostrarErrorGeneral(std::runtime_error("No se pudo crear la ventana"), objeto.data()));
    EXPECT_TRUE(objeto.isNull());
    ASSERT_EQ(record().size(), 1);
    EXPECT_EQ(record()[0].title, "Aviso");
    EXPECT_EQ(record()[0].text, "Error General");
    EXPECT_EQ(record()[0].details, "No se pudo crear la ventana");
}

}  // namespace

// Once the dialogs are installed, the qv datasets' database errors go through the
// shared routine, and its silent abort stays inside the hook.
TEST_F(ErroresTest, LosConjuntosQvInformanPorLaRutinaCompartida) {
    InstalarDialogos();
    EXPECT_NO_THROW(qv::InformarErrorBaseDatos(
        std::make_exception_ptr(fb::Error("lock conflict on no wait transaction", {}, {fb::kLockConflict}))));
    ASSERT_EQ(record().size(), 1);
    EXPECT_TRUE(record()[0].details.startsWith("Coincidencia en el uso del registro."));
    // This fixture's TearDown restores neither the services nor the presenter, so what
    // InstalarDialogos set up is undone here, before other tests run.
    qv::RestablecerServicios();
    ui::DialogService::instance().resetPresenter();
}
