// The main window without a database: child windows, the windows menu,
// close-all, help, the launcher, the skin and the start of TarvoAnalitica.
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/programa/principal.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvFormContainer.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/contratos/ventanas_prueba.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ui::Answer;
using ui::DialogService;

namespace {

// Exercises the main window with no database. Windows are registered under class names as
// factories of simple test widgets, and the tests open them through menu paths, side bar captions
// or direct calls. Dialogs are answered from a script and read back from the record of
// `DialogService`, while help pages and documents are noted in lists instead of being opened. Many
// checks look at the same three things after an action: the forms the container holds, the
// registry slot of the class, and whether the override cursor was given back. Other tests run a
// fake TarvoAnalitica, a shell script, and read the file it writes.
class PrincipalTest : public tarvo::test::TarvoTest {
protected:
    // The registry is emptied before the main window is built, so its items begin with no window
    // behind them. The help and document hooks are in place before `show()`, and no test can start
    // an outside viewer through them.
    void SetUp() override {
        tarvo::test::TarvoTest::SetUp();
        ReiniciarContexto();
        RegistroVentanas::instancia().Vaciar();
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
        principal_ = std::make_unique<TFormPrincipalFacturacion>();
        principal_->mostrarAyuda = [this](const QString &p) { paginas_ << p; };
        principal_->abrirDocumento = [this](const QString &f) { documentos_ << f; };
        principal_->resize(1000, 700);
        principal_->show();
    }
    // The main window goes first, together with the child windows it holds. The registry is
    // emptied next because its factories capture this fixture and must not outlive it.
    void TearDown() override {
        principal_.reset();
        RegistroVentanas::instancia().Vaciar();
        DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::TarvoTest::TearDown();
    }

    TFormPrincipalFacturacion &p() { return *principal_; }
    TqvFormContainer &contenedor() { return *principal_->FormContainer(); }
    // Null when the container holds no form. Tests that expect the window to be destroyed keep the
    // result in a QPointer, which turns null by itself.
    QWidget *actual() { return contenedor().ActiveForm(); }

    // A plain window class; `reabrir` counts the reopen routine's runs.
    void registrar(const QString &clase, const QString &titulo, bool conReabrir = false) {
        // The counters tell a new window from one brought back: `creadas_` rises only when the
        // factory runs, and `reaperturas_` only when the reopen routine does. Without `conReabrir`
        // an empty routine is registered.
        RegistroVentanas::instancia().Registrar(
            clase,
            [this, clase, titulo](QWidget *padre) {
                ++creadas_[clase];
                return new VentanaPrueba(titulo, padre);
            },
            conReabrir ? RegistroVentanas::Rutina([this, clase] { ++reaperturas_[clase]; })
                       : RegistroVentanas::Rutina{});
    }
    // Keeps a plain pointer to the last window built, so a test can set its pending state and its
    // store failures. The pointer is not cleared when that window is destroyed, so a test that
    // closes the window copies it into a QPointer first.
    void registrarMantenimiento(const QString &clase, const QString &titulo, int alineacion) {
        RegistroVentanas::instancia().Registrar(clase, [this, titulo, alineacion](QWidget *padre) {
            ultimoMantenimiento_ = new MantenimientoPrueba(titulo, alineacion, padre);
            return ultimoMantenimiento_;
        });
    }
    // A missing or disabled entry is a failure, so the class behind it has to be registered
    // beforehand. The fatal checks return only from this helper; the calling test goes on.
    void elegir(const QString &ruta) {
        QAction *a = p().AccionMenu(ruta);
        ASSERT_NE(a, nullptr) << ruta.toStdString();
        ASSERT_TRUE(a->isEnabled()) << ruta.toStdString();
        a->trigger();
    }
    // Gives each recorded dialog as "title | text", the form in which the tests write their
    // expected strings.
    static QStringList dialogos() {
        QStringList r;
        for (const ui::ShownDialog &d : DialogService::instance().record())
            r << d.title + QStringLiteral(" | ") + d.text;
        return r;
    }

    std::unique_ptr<TFormPrincipalFacturacion> principal_;
    QMap<QString, int> creadas_, reaperturas_;
    QStringList paginas_, documentos_;
    MantenimientoPrueba *ultimoMantenimiento_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- command line

TEST(ParametrosArranque, TheHostsNineParametersInTheirPositions) {
    // The eighth value, the start contract, may be absent or empty and then reads as 0, and the
    // blanks around " 7 " are ignored. The ninth, the SYSDBA password, is empty when absent. The
    // seventh may be filled or empty without changing what is checked here.
    struct Caso {
        QStringList p;
        int contrato;
        QString sysdba;
    } casos[] = {
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "x", "libre"}, 0, {}},
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "x", "", "15"}, 15, {}},
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "x", "", "15", ""}, 15, {}},
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "x", "", "", "adm"}, 0, QStringLiteral("adm")},
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "x", "", " 7 ", "adm"}, 7, QStringLiteral("adm")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.p.join(QLatin1Char(',')).toStdString());
        const ParametrosArranque a = LeerParametros(c.p);
        EXPECT_EQ(a.empresaActiva, 1);
        EXPECT_EQ(a.grupoEmpresasActivo, 2);
        EXPECT_EQ(a.rutaBaseDatos, QStringLiteral("/d/h.fdb"));
        EXPECT_EQ(a.usuarioActivo, 4);
        EXPECT_EQ(a.nombreUsuario, QStringLiteral("PEPE"));
        EXPECT_EQ(a.password, QStringLiteral("x"));
        EXPECT_EQ(a.contratoInicial, c.contrato);
        // Qt treats a null and an empty QString as equal, so `{}` in the table covers both a ninth
        // value left out and one given as an empty text.
        EXPECT_EQ(a.passwordSYSDBA, c.sysdba);
    }
}

// An empty text is refused in position 2, although in position 8 it means no start contract. The
// values "4x" and "8.5" show that the whole text has to be an integer: a number at its front is
// not enough.
TEST(ParametrosArranque, ANonIntegerIsRefusedNamingItsPositionButNeverAPassword) {
    struct Caso {
        QStringList p;
        const char *nombrado;
    } casos[] = {
        {{"uno", "2", "/d/h.fdb", "4", "PEPE", "secreta", ""}, "El parámetro 1 ('uno')"},
        {{"1", "", "/d/h.fdb", "4", "PEPE", "secreta", ""}, "El parámetro 2 ('')"},
        {{"1", "2", "/d/h.fdb", "4x", "PEPE", "secreta", ""}, "El parámetro 4 ('4x')"},
        {{"1", "2", "/d/h.fdb", "4", "PEPE", "secreta", "", "8.5", "clave9"}, "El parámetro 8 ('8.5')"},
    };
    for (const Caso &c : casos) {
        try {
            LeerParametros(c.p);
            // Reached only when nothing was thrown; without it a parser that accepted the value
            // would pass the case unnoticed.
            ADD_FAILURE() << c.nombrado;
        } catch (const std::invalid_argument &e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.startsWith(QString::fromUtf8(c.nombrado))) << texto.toStdString();
            // These are the sixth and ninth values of the cases above. Neither may appear in the
            // message, even though the refused value stands in another position.
            EXPECT_FALSE(texto.contains(QStringLiteral("secreta")) || texto.contains(QStringLiteral("clave9")));
        }
    }
}

// ---------------------------------------------------------------- child windows

TEST_F(PrincipalTest, OneInstancePerClassAndTheReopenRunsEvenWhenItIsOnTop) {
    registrar(clases::MantenimientoContratos, QStringLiteral("Contratos"), true);
    elegir(QStringLiteral("Contratos/Contratos"));
    QWidget *primera = actual();
    ASSERT_NE(primera, nullptr);
    elegir(QStringLiteral("Contratos/Contratos"));
    p().BotonLateral(QStringLiteral("Contratos"))->click();
    // Three requests reach the class, two from the menu and one from the side bar. The factory
    // runs once, while the reopen routine runs for each request, the one that creates the window
    // included.
    EXPECT_EQ(creadas_[clases::MantenimientoContratos], 1);
    EXPECT_EQ(reaperturas_[clases::MantenimientoContratos], 3);
    EXPECT_EQ(actual(), primera);
    EXPECT_EQ(contenedor().FormCount(), 1);
    EXPECT_EQ(RegistroVentanas::instancia().Ranura(clases::MantenimientoContratos), primera);
    EXPECT_EQ(primera->geometry(), contenedor().rect());  // alignment 3: it fills the container
    // An override cursor applies to the whole application and stays until it is restored, so none
    // may remain once the window is open.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The window that loses the front is hidden, not destroyed, and its item later brings back the
// same object. `FormsOrder` runs from the form shown longest ago to the latest, so after
// Contratos, Tipos, Contratos it reads Tipos, Contratos.
TEST_F(PrincipalTest, AnotherClassComesToTheFrontAndTheFirstStaysAlive) {
    registrar(clases::MantenimientoContratos, QStringLiteral("Contratos"));
    registrar(clases::MantenimientoTiposContratos, QStringLiteral("Tipos"));
    elegir(QStringLiteral("Contratos/Contratos"));
    QPointer<QWidget> contratos = actual();
    elegir(QStringLiteral("Contratos/Tipos Contratos"));
    QPointer<QWidget> tipos = actual();
    ASSERT_TRUE(contratos && tipos);
    EXPECT_NE(contratos, tipos);
    EXPECT_FALSE(contratos->isVisible());
    elegir(QStringLiteral("Contratos/Contratos"));
    EXPECT_EQ(actual(), contratos);
    EXPECT_EQ(creadas_[clases::MantenimientoContratos], 1);
    EXPECT_EQ(contenedor().FormsOrder(), (QList<QWidget *>{tipos, contratos}));
}

// The registry slot alone does not decide whether a window exists; the container has to hold it
// too. First the widget is deleted directly, and the next request must build a second one. Then
// the slot is pointed by hand at a widget outside the container: a third window is built and the
// outsider is destroyed.
TEST_F(PrincipalTest, AStaleSlotLeadsToANewWindow) {
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    elegir(QStringLiteral("Consultas/Conceptos"));
    QPointer<QWidget> primera = actual();
    delete primera.data();  // destroyed some other way
    elegir(QStringLiteral("Consultas/Conceptos"));
    EXPECT_EQ(creadas_[clases::ConsultasConceptosClientes], 2);
    ASSERT_NE(actual(), nullptr);

    // A slot that still refers to a window the container does not hold.
    auto *fuera = new VentanaPrueba(QStringLiteral("Fuera"));
    QPointer<QWidget> vigilada = fuera;
    // The second window is taken down through the container, so no live form of the class is left
    // when the slot is overwritten.
    QPointer<QWidget> segunda = actual();
    contenedor().DestroyForm(segunda);
    RegistroVentanas::instancia().Ranura(clases::ConsultasConceptosClientes) = fuera;
    elegir(QStringLiteral("Consultas/Conceptos"));
    EXPECT_EQ(creadas_[clases::ConsultasConceptosClientes], 3);
    EXPECT_NE(actual(), fuera);
    EXPECT_TRUE(contenedor().Holds(actual()));
    // Deferred deletions run only when their events are delivered. They are sent by hand here, so
    // the outsider is gone before its pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigilada.isNull());
}

// Each factory throws the same message, so the differences in text belong to the entries: some
// join "Error" and the message with nothing between them, others show just "Error". Apart from
// that single dialog nothing may remain: no form in the container, an empty slot and no override
// cursor.
TEST_F(PrincipalTest, AWindowThatCannotBeCreatedShowsTheItemsErrorTextAndNothingElse) {
    struct Caso {
        QString clase, ruta, texto;
    } casos[] = {
        {clases::MantenimientoContratos, QStringLiteral("Contratos/Contratos"), QStringLiteral("ErrorSin memoria")},
        {clases::MantenimientoGenerarAlbaranes, QStringLiteral("Facturación/Facturación"),
         QStringLiteral("ErrorSin memoria")},
        {clases::IncongruenciasCancelacion, QStringLiteral("Utilidades/Detectar incongruencias en la cancelación"),
         QStringLiteral("ErrorSin memoria")},
        {clases::ConsultasClientesGeneral, QStringLiteral("Consultas/Clientes/Clientes General"),
         QStringLiteral("Error")},
        {clases::ConsultasClientesVencimientos, QStringLiteral("Consultas/Clientes/Clientes y Vencimientos"),
         QStringLiteral("ErrorSin memoria")},
        {clases::ConsultasVencimientosPlanning, QStringLiteral("Consultas/Vencimientos/Planning Anual"),
         QStringLiteral("Error")},
        {clases::MantenimientoListados, QStringLiteral("Utilidades/Mantenimiento Listados"), QStringLiteral("Error")},
        {clases::MantenimientoTiposContratos, QStringLiteral("Contratos/Tipos Contratos"),
         QStringLiteral("ErrorSin memoria")},
        {clases::MantenimientoFormaDistribucion, QStringLiteral("Contratos/Formas Distribución"),
         QStringLiteral("ErrorSin memoria")},
        {clases::CategoriasEstadisticas, QStringLiteral("Contratos/Categorías Estadisticas"),
         QStringLiteral("ErrorSin memoria")},
        {clases::ConsultasGeneracionAlbaranesIPC, QStringLiteral("Facturación/Generar Albaranes Pte. IPC"),
         QStringLiteral("ErrorSin memoria")},
        {clases::ConsultasClientesConceptos, QStringLiteral("Consultas/Clientes/Clientes y Conceptos"),
         QStringLiteral("Error")},
        {clases::ConsultasConceptosClientes, QStringLiteral("Consultas/Conceptos"), QStringLiteral("Error")},
        {clases::ConsultasVencimientosClientes, QStringLiteral("Consultas/Vencimientos/Vencimientos General"),
         QStringLiteral("Error")},
        {clases::ConsultasRenovacion, QStringLiteral("Consultas/No Renovados"), QStringLiteral("Error")},
        {clases::ConsultasDistribucion, QStringLiteral("Consultas/Direcciones Envio"), QStringLiteral("Error")},
        {clases::ConsultasDistribucionOrden, QStringLiteral("Consultas/Configurar e Imprimir Distribución"),
         QStringLiteral("Error")},
        {clases::MantenimientoFiltrosBusquedas, QStringLiteral("Utilidades/Mantenimiento Filtros Busqueda"),
         QStringLiteral("Error")},
        {clases::MantenimientoFormularios, QStringLiteral("Utilidades/Mantenimiento Formularios"),
         QStringLiteral("Error")},
        // The side bar's items, by their captions.
        {clases::MantenimientoContratos, QStringLiteral("lateral:Contratos"), QStringLiteral("ErrorSin memoria")},
        {clases::MantenimientoGenerarAlbaranes, QStringLiteral("lateral:Facturar"), QStringLiteral("ErrorSin memoria")},
        {clases::ConsultasDistribucion, QStringLiteral("lateral:Etiquetas"), QStringLiteral("Error")},
        {clases::ConsultasVencimientosClientes, QStringLiteral("lateral:Vencimientos"), QStringLiteral("Error")},
        {clases::ConsultasDistribucionOrden, QStringLiteral("lateral:Distribución"), QStringLiteral("Error")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        // Registered before the item is used, because an item whose class has no window is
        // disabled. The return type has to be written out: a lambda that only throws would be
        // deduced as returning void and would not fit the factory.
        RegistroVentanas::instancia().Registrar(
            c.clase, [](QWidget *) -> QWidget * { throw std::runtime_error("Sin memoria"); });
        DialogService::instance().clearRecord();
        // The prefix "lateral:" is eight characters long, so `mid(8)` leaves the caption of the
        // side bar button.
        if (c.ruta.startsWith(QLatin1String("lateral:")))
            p().BotonLateral(c.ruta.mid(8))->click();
        else
            elegir(c.ruta);
        // A fatal check, because `first()` below needs an element.
        ASSERT_EQ(DialogService::instance().record().size(), 1);
        const ui::ShownDialog &d = DialogService::instance().record().first();
        EXPECT_EQ(d.kind, ui::DialogKind::Error);
        EXPECT_EQ(d.text, c.texto);
        EXPECT_EQ(contenedor().FormCount(), 0);
        EXPECT_TRUE(RegistroVentanas::instancia().Ranura(c.clase).isNull());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Registering a class enables its menu entry and its side bar button on a main window that is
// already shown, with no refresh call from the test. Entries of classes still unregistered stay
// disabled.
TEST_F(PrincipalTest, ItemsStayDisabledUntilTheirWindowIsRegistered) {
    const QString rutas[] = {QStringLiteral("Contratos/Contratos"), QStringLiteral("Consultas/Conceptos"),
                             QStringLiteral("Consultas/No Renovados"), QStringLiteral("Utilidades/Borrar Contratos")};
    for (const QString &r : rutas) EXPECT_FALSE(p().AccionMenu(r)->isEnabled()) << r.toStdString();
    EXPECT_FALSE(p().BotonLateral(QStringLiteral("Contratos"))->isEnabled());
    EXPECT_FALSE(p().BotonLateral(QStringLiteral("Renovación e IPC"))->isEnabled());
    registrar(clases::MantenimientoContratos, QStringLiteral("Contratos"));
    registrar(clases::VentanaRenovacionEIPC, QStringLiteral("Lanzador"));
    EXPECT_TRUE(p().AccionMenu(QStringLiteral("Contratos/Contratos"))->isEnabled());
    EXPECT_TRUE(p().BotonLateral(QStringLiteral("Contratos"))->isEnabled());
    EXPECT_TRUE(p().BotonLateral(QStringLiteral("Renovación e IPC"))->isEnabled());
    EXPECT_FALSE(p().AccionMenu(QStringLiteral("Consultas/Conceptos"))->isEnabled());
    // What needs no window of another unit is always there.
    for (const char *r : {"Ver/Ayuda", "Ver/Manual", "Salir", "Ventanas"})
        EXPECT_TRUE(p().AccionMenu(QString::fromUtf8(r))->isEnabled()) << r;
    EXPECT_TRUE(p().BotonLateral(QStringLiteral("Analítica Contratos"))->isEnabled());
}

// ---------------------------------------------------------------- renewal and CPI launcher

TEST_F(PrincipalTest, TheLauncherOpensWhatItsResultAsksForWithItsYearAndValues) {
    // The factory of the launcher captures `respuesta` by reference, so a single registration
    // serves all the cases and each one only changes the variable. Where no class is expected, the
    // contract window opened beforehand must stay in front. Otherwise it must be destroyed first,
    // and the query must then be the only form, holding the values of the answer.
    registrar(clases::MantenimientoContratos, QStringLiteral("Contratos"));
    QPointer<ConsultaIPCPrueba> consulta;
    // Both query classes share this factory. `consulta` follows the last window built and turns
    // null when that window is destroyed.
    for (const QString &clase : {clases::ConsultasRenovacion, clases::ConsultasIncrementoIPC})
        RegistroVentanas::instancia().Registrar(clase, [&consulta](QWidget *padre) {
            consulta = new ConsultaIPCPrueba(padre);
            return consulta.data();
        });
    LanzadorPrueba::Respuesta respuesta;
    RegistroVentanas::instancia().Registrar(clases::VentanaRenovacionEIPC,
                                            [&respuesta](QWidget *) { return new LanzadorPrueba(respuesta); });
    // In the IPC case the launcher answers 2025 and the query has to open on 2024, the year
    // before, while the renewal year 2023 is passed on unchanged. The type, value and mode of a
    // row are compared only for the IPC class, so the -1 in the renewal row is never read.
    struct Caso {
        const char *nombre;
        LanzadorPrueba::Respuesta r;
        QString abre;  // class expected on top, empty: nothing opens
        int anio, tipo;
        QString valor;
        int modo;
    } casos[] = {
        {"renovación", {1, false, 2023, 0, 0, 0, {}, false}, clases::ConsultasRenovacion, 2023, 0, {}, -1},
        {"renovación cancelada", {1, true, 2023, 0, 0, 0, {}, false}, {}, 0, 0, {}, 0},
        {"IPC",
         {2, false, 0, 2025, 1, 1, QStringLiteral("3,5"), false},
         clases::ConsultasIncrementoIPC,
         2024,
         1,
         QStringLiteral("3,5"),
         1},
        {"IPC cancelado", {2, true, 0, 2025, 1, 1, QStringLiteral("3,5"), false}, {}, 0, 0, {}, 0},
        {"cerrado sin elegir", {0, false, 0, 0, 0, 0, {}, false}, {}, 0, 0, {}, 0},
        {"no se pudo mostrar", {1, false, 2023, 0, 0, 0, {}, true}, {}, 0, 0, {}, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case begins with one known window. Whether it survives tells if the launcher went
        // as far as closing everything.
        p().CerrarVentanas();
        elegir(QStringLiteral("Contratos/Contratos"));
        QPointer<QWidget> previa = actual();
        respuesta = c.r;
        DialogService::instance().clearRecord();
        p().BotonLateral(QStringLiteral("Renovación e IPC"))->click();
        // Closed windows may still be waiting for deferred deletion, and until it runs the
        // QPointer to them would not be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.abre.isEmpty()) {
            EXPECT_EQ(actual(), previa);
            // Needed besides the comparison above: with nothing open, `actual()` and a cleared
            // pointer would both be null and compare as equal.
            EXPECT_TRUE(previa);
            EXPECT_EQ(contenedor().FormCount(), 1);
            continue;
        }
        // All windows were closed first.
        EXPECT_TRUE(previa.isNull());
        ASSERT_TRUE(consulta);
        EXPECT_EQ(actual(), consulta);
        EXPECT_EQ(RegistroVentanas::instancia().Ranura(c.abre), consulta);
        EXPECT_EQ(contenedor().FormCount(), 1);
        EXPECT_EQ(consulta->Anio(), c.anio);
        if (c.abre == clases::ConsultasIncrementoIPC) {
            EXPECT_EQ(consulta->Tipo(), c.tipo);
            EXPECT_EQ(consulta->Valor(), c.valor);
            EXPECT_EQ(consulta->ModoIPC, c.modo);
        }
    }
    // The renewal year chosen last is kept for the menu's "No Renovados".
    p().CerrarVentanas();
    elegir(QStringLiteral("Consultas/No Renovados"));
    ASSERT_TRUE(consulta);
    EXPECT_EQ(consulta->Anio(), 2023);
}

// The fixture builds a new main window for each test, so no renewal year has been chosen yet and
// the entry falls back to the current one.
TEST_F(PrincipalTest, NoRenovadosBeforeAnyLauncherOpensOnTheCurrentYear) {
    QPointer<ConsultaIPCPrueba> consulta;
    RegistroVentanas::instancia().Registrar(clases::ConsultasRenovacion, [&consulta](QWidget *padre) {
        consulta = new ConsultaIPCPrueba(padre);
        return consulta.data();
    });
    elegir(QStringLiteral("Consultas/No Renovados"));
    ASSERT_TRUE(consulta);
    EXPECT_EQ(consulta->Anio(), QDate::currentDate().year());
}

// ---------------------------------------------------------------- closing all windows

// What was typed is stored or dropped only on the user's word; a store that
// fails is told and asked about again; an edit with nothing typed goes unasked.
TEST_F(PrincipalTest, CloseAllAsksAboutPendingRecordsAndAgainWhenOneCannotBeStored) {
    // `pendiente` puts a record in edit, `tecleado` says that something was typed in it, and
    // `fallos` is how many store attempts fail. In the last row one attempt fails: the first Yes
    // tries to store, the failure comes back as a second question, and the second Yes stores the
    // record. That makes two dialogs, nothing discarded and a closed window.
    struct Caso {
        const char *nombre;
        bool pendiente, tecleado;
        int fallos;
        QList<ui::ScriptedAnswer> respuestas;
        bool cierra;
        int dialogos, descartados;
    } casos[] = {
        {"nada pendiente", false, false, 0, {}, true, 0, 0},
        {"en edición sin nada tecleado", true, false, 0, {}, true, 0, 1},
        {"tecleado: Sí lo graba", true, true, 0, {Answer::Yes}, true, 1, 0},
        {"tecleado: No lo descarta", true, true, 0, {Answer::No}, true, 1, 1},
        {"tecleado: Cancelar", true, true, 0, {Answer::Cancel}, false, 1, 0},
        {"tecleado: sin respuesta", true, true, 0, {}, false, 1, 0},
        // The question, then the store's failure told in the question after it.
        {"no se graba: cancelar", true, true, 5, {Answer::Yes, Answer::Cancel}, false, 2, 0},
        {"no se graba: descartar", true, true, 5, {Answer::Yes, Answer::No}, true, 2, 1},
        {"se graba al reintentar", true, true, 1, {Answer::Yes, Answer::Yes}, true, 2, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        RegistroVentanas::instancia().Vaciar();
        registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
        registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
        elegir(QStringLiteral("Contratos/Contratos"));
        // A QPointer, because a close that goes through destroys this window, and the checks below
        // tell the outcomes apart by whether it is null.
        QPointer<MantenimientoPrueba> m = ultimoMantenimiento_;
        // Opened last, so the maintenance window is behind it. When the close is refused, the
        // window with the pending record has to be brought to the front, which `actual()` shows
        // below.
        elegir(QStringLiteral("Consultas/Conceptos"));
        QPointer<QWidget> otra = actual();
        m->pendiente = c.pendiente;
        m->tecleado = c.tecleado;
        m->fallosAlGrabar = c.fallos;
        DialogService::instance().setScript(c.respuestas);
        DialogService::instance().clearRecord();
        EXPECT_EQ(p().CerrarVentanas(), c.cierra);
        EXPECT_EQ(DialogService::instance().record().size(), c.dialogos) << dialogos().join('\n').toStdString();
        if (c.cierra) {
            EXPECT_TRUE(m.isNull());
            EXPECT_TRUE(otra.isNull());
            EXPECT_EQ(contenedor().FormCount(), 0);
        } else {
            ASSERT_TRUE(m && otra);
            EXPECT_TRUE(m->pendiente);
            EXPECT_EQ(actual(), m);  // the window at stake is in front
            EXPECT_EQ(contenedor().FormCount(), 2);
        }
        if (m) {
            EXPECT_EQ(m->descartados, c.descartados);
        }
        // With no pending record the clean-up close has nothing to ask, and the next row starts
        // from an empty container.
        if (m) m->pendiente = false;
        p().CerrarVentanas();
    }
}

// The route window's own changes: every way of closing it asks it first, and
// its "Cancelar" keeps it (and the program) open; with nothing changed no way asks.
TEST_F(PrincipalTest, EveryWayOfClosingAWindowWithChangesOfItsOwnAsksItFirst) {
    // `cambios` says that the window has changes of its own, `sale` is the reply it gives when
    // asked to close, and `preguntas` counts how often it was asked. The three ways of closing are
    // crossed with both flags.
    QPointer<CambiosPrueba> ruta;
    RegistroVentanas::instancia().Registrar(clases::ConsultasDistribucionOrden, [&](QWidget *padre) {
        ruta = new CambiosPrueba(QStringLiteral("Distribución"), padre);
        return ruta.data();
    });
    const struct {
        const char *nombre;
        std::function<void()> cerrar;
        bool cierraPrograma;
    } caminos[] = {
        {"Ctrl+F4",
         [&] {
             // The key goes to the widget that has the focus, as a real key press would, and to
             // the main window when no widget has it.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p(), Qt::Key_F4,
                             Qt::ControlModifier);
         },
         false},
        {"Cerrar Ventanas Abiertas", [&] { p().CerrarVentanas(); }, false},
        {"Salir", [&] { p().BotonLateral(QStringLiteral("Salir"))->click(); }, true},
    };
    for (const auto &c : caminos) {
        for (const bool cambios : {false, true}) {
            for (const bool sale : {false, true}) {
                // Without changes no question is asked, so a reply of "stay" would never be used
                // and the combination is skipped.
                if (!cambios && !sale) continue;
                SCOPED_TRACE(testing::Message() << c.nombre << (cambios ? ", con cambios" : ", sin cambios")
                                                << (sale ? ", sale" : ", se queda"));
                // The "Salir" way leaves the main window hidden, so it is shown and activated
                // again for each case. The wait matters because window shortcuts respond only in
                // an active window.
                p().show();
                p().activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&p()));
                p().BotonLateral(QStringLiteral("Distribución"))->click();
                ASSERT_TRUE(ruta);
                ASSERT_EQ(actual(), ruta.data());
                ruta->cambios = cambios;
                ruta->sale = sale;
                c.cerrar();
                QApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (!sale) {
                    ASSERT_TRUE(ruta);
                    EXPECT_EQ(ruta->preguntas, 1);
                    EXPECT_EQ(actual(), ruta.data());
                    EXPECT_TRUE(p().isVisible());
                    // Without changes the next close goes through unasked, so the following case
                    // does not find this window still open.
                    ruta->cambios = false;
                    p().CerrarVentanas();
                } else {
                    if (ruta) {
                        EXPECT_EQ(ruta->preguntas, cambios ? 1 : 0);
                    }
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    // The window counts as closed when it is destroyed or at least no longer the
                    // active form. The main window itself may be hidden only by "Salir".
                    EXPECT_TRUE(ruta.isNull() || actual() != ruta.data());
                    EXPECT_EQ(p().isVisible(), !c.cierraPrograma);
                }
            }
        }
    }
}

// Cancelling the question must stop the whole exit, not only the closing of the child window. Once
// the record is no longer pending, "Salir" leaves at once, and the empty record shows that it asks
// for no confirmation of its own.
TEST_F(PrincipalTest, SalirAsksNothingAndCancellingAPendingRecordKeepsTheWindowOpen) {
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    elegir(QStringLiteral("Contratos/Contratos"));
    ultimoMantenimiento_->pendiente = true;
    ultimoMantenimiento_->fallosAlGrabar = 9;
    DialogService::instance().setScript({Answer::Cancel});
    p().AccionMenu(QStringLiteral("Salir"))->trigger();
    EXPECT_TRUE(p().isVisible());
    ultimoMantenimiento_->pendiente = false;
    DialogService::instance().clearRecord();
    p().BotonLateral(QStringLiteral("Salir"))->click();
    EXPECT_FALSE(p().isVisible());
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- windows menu

TEST_F(PrincipalTest, TheWindowsMenuListsTheWindowsInTheOrderLastShownWithTheirAccelerators) {
    // The menu lists the windows from the one shown longest ago to the latest: after Contratos,
    // Tipos, Conceptos and Tipos again, it reads Contratos, Conceptos, Tipos de Contrato. The
    // entries carry the window titles, which differ from the menu paths, and the number in front
    // is the accelerator.
    registrar(clases::MantenimientoTiposContratos, QStringLiteral("Tipos de Contrato"));
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    elegir(QStringLiteral("Contratos/Contratos"));
    QWidget *contratos = actual();
    elegir(QStringLiteral("Contratos/Tipos Contratos"));
    elegir(QStringLiteral("Consultas/Conceptos"));
    elegir(QStringLiteral("Contratos/Tipos Contratos"));
    p().ConstruirMenuVentanas();
    QStringList textos;
    // Separators are written as "-", so their place in the menu is compared as well.
    for (QAction *a : p().PopupMenuVentanas()->actions())
        textos << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(textos, (QStringList{"&0 Contratos", "&1 Conceptos", "&2 Tipos de Contrato", "-", "Cerrar la Actual",
                                   "Cerrar Ventanas Abiertas"}));
    // The three windows take indexes 0 to 2 and the separator takes 3, so 4 is "Cerrar la Actual"
    // and 5 closes them all.
    EXPECT_EQ(p().PopupMenuVentanas()->actions().at(4)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));

    // Choosing a window brings it back exactly as it was when another took its
    // place: contract maintenance fills, as the menu item opened it, although
    // its own placement is centred (placed anew it moved and lost its bottom).
    p().PopupMenuVentanas()->actions().at(0)->trigger();
    EXPECT_EQ(actual(), contratos);
    EXPECT_EQ(contratos->geometry(), contenedor().rect());
    // The menu is rebuilt from the container every time.
    p().ConstruirMenuVentanas();
    // Contratos was at index 0 until it was chosen; now it is the latest one shown and comes last
    // of the three.
    EXPECT_EQ(p().PopupMenuVentanas()->actions().at(2)->text(), QStringLiteral("&2 Contratos"));
    p().PopupMenuVentanas()->actions().at(5)->trigger();  // "Cerrar Ventanas Abiertas"
    EXPECT_EQ(contenedor().FormCount(), 0);
    p().ConstruirMenuVentanas();
    // With no window left, the separator and the two closing entries remain.
    EXPECT_EQ(p().PopupMenuVentanas()->actions().size(), 3);
}

// Just one store attempt fails, so the first close is refused with an error and leaves the window
// in front, and the second goes through. Each successful close brings back the window shown
// before, filling the container again, until none is left.
TEST_F(PrincipalTest, CloseCurrentKeepsAMaintenanceWindowWhoseRecordCannotBePosted) {
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    elegir(QStringLiteral("Consultas/Conceptos"));
    QPointer<QWidget> conceptos = actual();
    elegir(QStringLiteral("Contratos/Contratos"));
    QPointer<MantenimientoPrueba> m = ultimoMantenimiento_;
    m->pendiente = true;
    m->fallosAlGrabar = 1;
    // "Sí" to storing what was typed; the store fails and says so.
    DialogService::instance().setScript({Answer::Yes, Answer::OK});
    p().CerrarVentanaActual();
    ASSERT_TRUE(m);
    EXPECT_EQ(actual(), m);
    EXPECT_TRUE(dialogos().contains(
        QStringLiteral("Error | El formulario no puede cerrarse sin confirmar o rechazar los cambios ...")))
        << dialogos().join('\n').toStdString();
    // Posted the second time: it closes and the window shown before comes back.
    DialogService::instance().setScript({Answer::Yes});
    p().CerrarVentanaActual();
    // Sets an empty script and clears the record, so that the last check covers only the closes
    // that follow, none of which may show a dialog.
    DialogService::instance().setScript({});
    DialogService::instance().clearRecord();
    EXPECT_TRUE(m.isNull());
    EXPECT_EQ(actual(), conceptos);
    EXPECT_EQ(conceptos->geometry(), contenedor().rect());
    p().CerrarVentanaActual();
    EXPECT_TRUE(conceptos.isNull());
    EXPECT_EQ(actual(), nullptr);
    p().CerrarVentanaActual();  // nothing left: nothing happens
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- help

TEST_F(PrincipalTest, F1OpensDefaultHelpTheRecordHelpOrTheWindowsHelpButtons) {
    // F1 depends on what is in front. With no window it asks for default.htm, with an ordinary
    // window it clicks the help buttons found in it, and with a maintenance window it calls that
    // window's own help. The counters after each step show that the other two did not run.
    QAction *ayuda = p().AccionMenu(QStringLiteral("Ver/Ayuda"));
    EXPECT_EQ(ayuda->shortcut(), QKeySequence(Qt::Key_F1));
    ayuda->trigger();
    EXPECT_EQ(paginas_, QStringList{QStringLiteral("default.htm")});

    QList<QSignalSpy *> espias;
    QPushButton *impostor = nullptr;
    RegistroVentanas::instancia().Registrar(clases::ConsultasConceptosClientes, [&](QWidget *padre) {
        auto *w = new VentanaPrueba(QStringLiteral("Conceptos"), padre);
        // Both buttons with the help name must be clicked. The other `TqvBoton` has a different
        // name, and the plain `QPushButton` has the right name but the wrong type, so neither may
        // react: type and name have to match together.
        for (int i = 0; i < 2; ++i) {
            auto *b = new TqvBoton(w);
            b->setObjectName(QStringLiteral("qvBotonAyuda"));
            espias << new QSignalSpy(b, &TqvBoton::clicked);
        }
        auto *otro = new TqvBoton(w);
        otro->setObjectName(QStringLiteral("qvBotonSalir"));
        espias << new QSignalSpy(otro, &TqvBoton::clicked);
        impostor = new QPushButton(w);
        impostor->setObjectName(QStringLiteral("qvBotonAyuda"));
        return w;
    });
    elegir(QStringLiteral("Consultas/Conceptos"));
    QSignalSpy impostorPulsado(impostor, &QPushButton::clicked);
    ayuda->trigger();
    ASSERT_EQ(espias.size(), 3);
    EXPECT_EQ(espias[0]->count(), 1);
    EXPECT_EQ(espias[1]->count(), 1);
    EXPECT_EQ(espias[2]->count(), 0);
    EXPECT_EQ(impostorPulsado.count(), 0);

    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    elegir(QStringLiteral("Contratos/Contratos"));
    ayuda->trigger();
    EXPECT_EQ(ultimoMantenimiento_->ayudas, 1);
    // Unchanged: with a maintenance window in front, neither the buttons of the window behind it
    // nor the default page is used.
    EXPECT_EQ(espias[0]->count(), 1);
    EXPECT_EQ(paginas_.size(), 1);
    // The spies were created without a parent, so nothing else deletes them.
    qDeleteAll(espias);

    // No manual installed: nothing is opened and the user learns which file is missing.
    const QString manual = sys::installFile(QLatin1String(RutaManualTarvo));
    DialogService::instance().clearRecord();
    p().AccionMenu(QStringLiteral("Ver/Manual"))->trigger();
    EXPECT_TRUE(documentos_.isEmpty());
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    // The path is compared with native separators, the way the dialog shows it to the user.
    EXPECT_TRUE(DialogService::instance().record()[0].details.contains(QDir::toNativeSeparators(manual)))
        << DialogService::instance().record()[0].details.toStdString();
    // Installed, it is handed to the system.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(manual).absolutePath()));
    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content hardly matters, because `abrirDocumento` only notes the path it is given; what
    // counts is that the file exists.
    f.write("%PDF-1.4\n");
    f.close();
    DialogService::instance().clearRecord();
    p().AccionMenu(QStringLiteral("Ver/Manual"))->trigger();
    ASSERT_EQ(documentos_.size(), 1);
    EXPECT_TRUE(documentos_[0].endsWith(QStringLiteral("/Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf")))
        << documentos_[0].toStdString();
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// The caption has to follow the state of the bar at the moment the "Ver" menu is about to show, so
// that signal is emitted by hand in place of opening the menu. The action is looked up once and
// kept, because its text changes during the test.
TEST_F(PrincipalTest, TheVerMenuNamesTheStatusBarEntryByItsState) {
    QAction *entrada = p().AccionMenu(QStringLiteral("Ver/Ocultar barra de estado"));
    ASSERT_NE(entrada, nullptr);
    entrada->trigger();
    EXPECT_FALSE(p().statusBar()->isVisible());
    emit p().AccionMenu(QStringLiteral("Ver"))->menu()->aboutToShow();
    EXPECT_EQ(entrada->text(), QStringLiteral("Ver barra de estado"));
    entrada->trigger();
    emit p().AccionMenu(QStringLiteral("Ver"))->menu()->aboutToShow();
    EXPECT_TRUE(p().statusBar()->isVisible());
    EXPECT_EQ(entrada->text(), QStringLiteral("Ocultar barra de estado"));
}

// ---------------------------------------------------------------- skin

// Also the controls polished while the window is made, before they are in it
// (a page built apart, a size asked for): each is painted with the skin.
TEST_F(PrincipalTest, TheSkinReachesEveryShownWindowButLeavesTaggedControlsAlone) {
    QPushButton *skin = nullptr, *propio = nullptr, *aparte = nullptr, *pulido = nullptr;
    RegistroVentanas::instancia().Registrar(clases::ConsultasConceptosClientes, [&](QWidget *padre) {
        auto *w = new VentanaPrueba(QStringLiteral("Conceptos"), padre);
        skin = new QPushButton(QStringLiteral("Uno"), w);
        skin->setGeometry(10, 10, 120, 30);
        propio = new QPushButton(QStringLiteral("Dos"), w);
        propio->setGeometry(10, 60, 120, 30);
        // The tag is set while the window is being made, so it is already there when the skin
        // first meets the button.
        propio->setProperty("tag", kTagSinSkin);
        // This page has no parent yet, and `sizeHint()` polishes its button while it is still
        // outside any window. The attribute check confirms that this state was really reached
        // before the page joins the window; otherwise the later checks would prove nothing about
        // it.
        auto *pagina = new QWidget;
        aparte = new QPushButton(QStringLiteral("Tres"), pagina);
        aparte->setGeometry(0, 0, 120, 30);
        (void)aparte->sizeHint();
        EXPECT_TRUE(aparte->testAttribute(Qt::WA_WState_Polished));
        pagina->setParent(w);
        pagina->setGeometry(10, 110, 130, 40);
        pulido = new QPushButton(QStringLiteral("Cuatro"), w);
        pulido->setGeometry(10, 160, 120, 30);
        pulido->ensurePolished();
        return w;
    });
    elegir(QStringLiteral("Consultas/Conceptos"));
    EXPECT_TRUE(skin->property(kPropiedadSkin).toBool());
    EXPECT_FALSE(propio->property(kPropiedadSkin).toBool());
    // The point (6, 15) lies near the left edge at half the height of a 30 pixel button, away from
    // the centred caption, so it gives the background colour. The four buttons have the same size,
    // which lets the same point be compared on each of them.
    const QColor pintado = skin->grab().toImage().pixelColor(6, 15);
    const QColor sinSkin = propio->grab().toImage().pixelColor(6, 15);
    EXPECT_EQ(pintado, QColor(0xd3, 0xe4, 0xf0));
    EXPECT_NE(sinSkin, pintado);
    for (QPushButton *b : {aparte, pulido}) {
        EXPECT_TRUE(b->property(kPropiedadSkin).toBool()) << b->text().toStdString();
        EXPECT_EQ(b->grab().toImage().pixelColor(6, 15), pintado) << b->text().toStdString();
    }
    // The side bar keeps its own look.
    for (QWidget *w : p().PanelLateral()->findChildren<QWidget *>())
        EXPECT_FALSE(w->property(kPropiedadSkin).toBool()) << w->objectName().toStdString();
}

// ---------------------------------------------------------------- TarvoAnalitica

namespace {

// A stand-in TarvoAnalitica that writes its argument vector, the environment's
// password and its working folder to the file TARVO_PRUEBA_SALIDA names.
QString CrearAnaliticaFalsa(const QString &carpeta) {
    QDir().mkpath(carpeta);
    const QString programa = carpeta + QStringLiteral("/TarvoAnalitica");
    QFile f(programa);
    f.open(QIODevice::WriteOnly);
    // The script writes to a temporary name and renames it at the end, so the output file is
    // complete as soon as it exists, and its existence is all that `EsperarSalida` waits for. Each
    // value is printed in brackets, which keeps empty arguments and blanks visible.
    f.write(
        "#!/bin/sh\n"
        "out=\"$TARVO_PRUEBA_SALIDA\"\n"
        "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
        "  printf 'clave=[%s]\\n' \"$TARVO_CLAVE_CONEXION\"; printf 'dir=[%s]\\n' \"$(pwd)\"; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
    f.close();
    // The owner's execute right is needed to start the script as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return programa;
}

// Waits up to 15 seconds, in steps of 50 ms that keep the event loop running, for the file to
// appear. If it never does, the open fails and an empty list comes back, which the callers' checks
// turn into a failure. Empty lines are dropped from the result.
QStringList EsperarSalida(const QString &fichero) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(fichero) && t.elapsed() < 15000) QTest::qWait(50);
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Blanks, double quotes, an accented letter and shell characters would be split or changed if the
// values passed through a command line, so each one has to arrive whole. The program is started
// from the menu and from two entries of the popup, and only the analysis code may differ between
// them.
TEST_F(PrincipalTest, TarvoAnaliticaGetsAnIntactArgumentVectorAndThePasswordOnlyThroughTheEnvironment) {
    const QString carpeta = home() + QStringLiteral("/programas con blancos");
    CrearAnaliticaFalsa(carpeta);
    EmpresaActiva = 3;
    GrupoEmpresasActivo = 2;
    RutaBaseDatos = home() + QStringLiteral("/datos de Kelvo/host \"uno\".fdb");
    UsuarioActivo = 7;
    NombreUsuario = QStringLiteral("JUAN PÉREZ");
    Password = QStringLiteral("cla ve; $(rm -rf x)");
    p().EstablecerCarpetaPrograma(carpeta);
    struct Caso {
        QString accion;
        QString codigo;
    } casos[] = {
        {QStringLiteral("menu"), QStringLiteral("6040")},
        {QStringLiteral("popup2"), QStringLiteral("6041")},
        {QStringLiteral("popup1"), QStringLiteral("6040")},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.accion.toStdString());
        // Each case has its own file, so the output of an earlier run cannot satisfy the wait.
        const QString salida = home() + QStringLiteral("/salida%1.txt").arg(n++);
        // The child process inherits the variable, which is how the script learns where to write.
        qputenv("TARVO_PRUEBA_SALIDA", salida.toLocal8Bit());
        // Entry 0 of the popup must send code 6040, like the menu entry, and entry 2 must send
        // 6041.
        const QList<QAction *> emergente = p().PopupMenuAnaliticasContratos()->actions();
        if (c.accion == QLatin1String("menu"))
            p().AccionMenu(QStringLiteral("Consultas/Analíticas Mantenimientos/Analítica Contratos de Mantenimiento "
                                          "Clientes"))
                ->trigger();
        else
            emergente.at(c.accion == QLatin1String("popup1") ? 0 : 2)->trigger();
        const QStringList lineas = EsperarSalida(salida);
        // The first line is the argument count, 7: company, group, database path, user, name, an
        // empty sixth argument and the code. The password shows up only on the "clave=" line,
        // which the script takes from its environment, and the last line proves that the working
        // folder is the program's own.
        EXPECT_EQ(lineas, (QStringList{QStringLiteral("7"), QStringLiteral("[3]"), QStringLiteral("[2]"),
                                       QLatin1Char('[') + RutaBaseDatos + QLatin1Char(']'), QStringLiteral("[7]"),
                                       QStringLiteral("[JUAN PÉREZ]"), QStringLiteral("[]"),
                                       QLatin1Char('[') + c.codigo + QLatin1Char(']'),
                                       QStringLiteral("clave=[cla ve; $(rm -rf x)]"),
                                       QStringLiteral("dir=[") + carpeta + QLatin1Char(']')}));
    }
    qunsetenv("TARVO_PRUEBA_SALIDA");
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
    // A missing program is not reported.
    p().EstablecerCarpetaPrograma(home() + QStringLiteral("/no existe"));
    p().IniciarAnalitica(QStringLiteral("6040"));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// Driven without a person, TarvoModulo keeps its window script, dialog answers
// and window capture: TarvoAnalitica started from it gets those named for it,
// or none (an empty variable is none to it).
TEST_F(PrincipalTest, TarvoAnaliticaTakesItsOwnScriptsNeverThoseOfTarvoModulo) {
    const QString carpeta = home() + QStringLiteral("/programas");
    QDir().mkpath(carpeta);
    QFile f(carpeta + QStringLiteral("/TarvoAnalitica"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The shell prints "[]" for an unset variable as well as for an empty one, so the first case
    // accepts either.
    f.write(
        "#!/bin/sh\n"
        "{ printf 'guion=[%s]\\n' \"$TARVO_UI_SCRIPT\"; printf 'respuestas=[%s]\\n' \"$TARVO_DIALOG_SCRIPT\";\n"
        "  printf 'captura=[%s]\\n' \"$TARVO_CAPTURA_VENTANA\"; } > \"$TARVO_PRUEBA_SALIDA.tmp\"\n"
        "mv \"$TARVO_PRUEBA_SALIDA.tmp\" \"$TARVO_PRUEBA_SALIDA\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    p().EstablecerCarpetaPrograma(carpeta);
    // These three are set for the test process itself. None of their values may reach the child,
    // although the names it reads are the same.
    qputenv("TARVO_UI_SCRIPT", "/guiones/modulo.txt");
    qputenv("TARVO_DIALOG_SCRIPT", "/guiones/respuestas-modulo.txt");
    qputenv("TARVO_CAPTURA_VENTANA", "/guiones/modulo.png");
    struct Caso {
        const char *nombre;
        // A variable with the suffix _ANALITICA is handed over under the name without it: the
        // value of TARVO_UI_SCRIPT_ANALITICA has to arrive as TARVO_UI_SCRIPT.
        QList<QPair<const char *, const char *>> propias;
        QStringList lineas;
    } casos[] = {
        {"sin guiones propios", {}, {"guion=[]", "respuestas=[]", "captura=[]"}},
        {"con los suyos",
         {{"TARVO_UI_SCRIPT_ANALITICA", "/guiones/analitica.txt"},
          {"TARVO_DIALOG_SCRIPT_ANALITICA", "/guiones/respuestas-analitica.txt"},
          {"TARVO_CAPTURA_VENTANA_ANALITICA", "/guiones/analitica.png"}},
         {"guion=[/guiones/analitica.txt]", "respuestas=[/guiones/respuestas-analitica.txt]",
          "captura=[/guiones/analitica.png]"}},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // These variables stay set until the clean-up after the loop, so the case without any has
        // to come first.
        for (const auto &[variable, valor] : c.propias) qputenv(variable, valor);
        const QString salida = home() + QStringLiteral("/entorno%1.txt").arg(n++);
        qputenv("TARVO_PRUEBA_SALIDA", salida.toLocal8Bit());
        p().IniciarAnalitica(QStringLiteral("6040"));
        EXPECT_EQ(EsperarSalida(salida).join(QLatin1Char('\n')).toStdString(),
                  c.lineas.join(QLatin1Char('\n')).toStdString());
    }
    for (const char *v :
         {"TARVO_PRUEBA_SALIDA", "TARVO_UI_SCRIPT", "TARVO_DIALOG_SCRIPT", "TARVO_CAPTURA_VENTANA",
          "TARVO_UI_SCRIPT_ANALITICA", "TARVO_DIALOG_SCRIPT_ANALITICA", "TARVO_CAPTURA_VENTANA_ANALITICA"})
        qunsetenv(v);
}

// Started from a TarvoModulo that the host gave its passwords in the
// environment too: TarvoAnalitica's environment holds its own connection's
// password and no other of ours (what it writes of its environment shows).
TEST_F(PrincipalTest, TarvoAnaliticaGetsItsOwnConnectionsPasswordAndNoOther) {
    const QString carpeta = home() + QStringLiteral("/programas");
    QDir().mkpath(carpeta);
    QFile f(carpeta + QStringLiteral("/TarvoAnalitica"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // `env` lists everything the child received, so a password passed under an unexpected name is
    // seen too.
    f.write(
        "#!/bin/sh\nenv > \"$TARVO_PRUEBA_SALIDA.tmp\"\nmv \"$TARVO_PRUEBA_SALIDA.tmp\" \"$TARVO_PRUEBA_SALIDA\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    p().EstablecerCarpetaPrograma(carpeta);
    Password = QStringLiteral("clave de la conexión");
    PasswordSYSDBA = QStringLiteral("clave del administrador");
    qputenv("KELVO_CLAVE", "clave del anfitrión");
    qputenv("KELVO_CLAVE_ADMINISTRADOR", "clave del administrador");
    // A value already present under the name meant for the child has to be replaced by the
    // password of the current connection, not passed on.
    qputenv("TARVO_CLAVE_CONEXION", "una anterior");
    const QString salida = home() + QStringLiteral("/entorno.txt");
    qputenv("TARVO_PRUEBA_SALIDA", salida.toLocal8Bit());
    p().IniciarAnalitica(QStringLiteral("6041"));
    const QStringList lineas = EsperarSalida(salida);
    // Removed before the first fatal check, so that an early end of the test does not leave them
    // set for the tests that follow.
    for (const char *v : {"TARVO_PRUEBA_SALIDA", "KELVO_CLAVE", "KELVO_CLAVE_ADMINISTRADOR", "TARVO_CLAVE_CONEXION"})
        qunsetenv(v);
    PasswordSYSDBA.clear();
    ASSERT_FALSE(lineas.isEmpty());
    // Collects the variables with either prefix; exactly one may remain. TARVO_PRUEBA_SALIDA also
    // reaches the child but is not collected, because the second prefix is the longer TARVO_CLAVE.
    QStringList nuestras;
    for (const QString &l : lineas)
        if (l.startsWith(QLatin1String("KELVO_")) || l.startsWith(QLatin1String("TARVO_CLAVE"))) nuestras << l;
    EXPECT_EQ(nuestras.join(QLatin1Char(' ')).toStdString(), "TARVO_CLAVE_CONEXION=clave de la conexión");
    // The administrator's password is looked for in each line, whatever the variable that might
    // carry it.
    for (const QString &l : lineas)
        EXPECT_FALSE(l.contains(QLatin1String("clave del administrador"))) << l.toStdString();
}

// The splitter is a toggle: the first click hides the panel and the second shows it again.
// `isVisible()` can tell the two apart only because the fixture has already shown the main window;
// a child of a hidden window is never visible.
TEST_F(PrincipalTest, TheSidePanelHidesAndShowsWithTheSplitterAndHoldsItsItems) {
    for (const char *t : {"Contratos", "Facturar", "Renovación e IPC", "Etiquetas", "Vencimientos", "Distribución",
                          "Analítica Contratos", "Ventanas", "Salir"})
        EXPECT_NE(p().BotonLateral(QString::fromUtf8(t)), nullptr) << t;
    EXPECT_EQ(p().PanelLateral()->width(), 189);
    auto *divisor = p().findChild<QToolButton *>(QStringLiteral("Divisor"));
    ASSERT_NE(divisor, nullptr);
    EXPECT_EQ(divisor->toolTip(), QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    divisor->click();
    EXPECT_FALSE(p().PanelLateral()->isVisible());
    divisor->click();
    EXPECT_TRUE(p().PanelLateral()->isVisible());
    EXPECT_EQ(p().menuBar()->actions().first()->text(), QStringLiteral("  "));
}

// ---------------------------------------------------------------- start contract

TEST_F(PrincipalTest, TheStartContractOpensContractMaintenanceOnceFillingTheContainer) {
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    // A second main window is needed, because the fixture's own was shown during setup, before the
    // contract number was set. The number is used up by the first show: it goes back to 0, so
    // hiding and showing the window again opens nothing more.
    TFormPrincipalFacturacion segunda;
    segunda.resize(900, 600);
    ContratoInicial = 42;
    segunda.show();
    QWidget *m = segunda.FormContainer()->ActiveForm();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, ultimoMantenimiento_);
    // The test window asks for alignment 2, yet it has to fill the container here.
    EXPECT_EQ(m->geometry(), segunda.FormContainer()->rect());
    EXPECT_EQ(ContratoInicial, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    segunda.hide();
    segunda.show();  // consumed: a second show opens nothing more
    EXPECT_EQ(segunda.FormContainer()->FormCount(), 1);
}

// The exception must not escape from `show()`, and the number is used up even though nothing
// opened, so a later show has no start contract to try. The message begins with a blank, which is
// what separates it from "Error" in the expected text.
TEST_F(PrincipalTest, AStartContractWhoseWindowCannotBeCreatedIsReportedAndTheShowGoesOn) {
    RegistroVentanas::instancia().Registrar(clases::MantenimientoContratos,
                                            [](QWidget *) -> QWidget * { throw std::runtime_error(" sin conexión"); });
    TFormPrincipalFacturacion segunda;
    ContratoInicial = 42;
    segunda.show();
    EXPECT_TRUE(segunda.isVisible());
    EXPECT_EQ(ContratoInicial, 0);
    EXPECT_EQ(segunda.FormContainer()->FormCount(), 0);
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().text, QStringLiteral("Error sin conexión"));
}

// ---------------------------------------------------------------- template maintenance from a print dialog

TEST_F(PrincipalTest, TemplateMaintenanceTakesTheStartingTemplateOnlyWhenItIsNew) {
    // The template type and id are handed over only when the window is built: 6000 and 17 must
    // stay although later calls pass other values. `inicializaciones` therefore remains at 1, and
    // `creadas` shows that no second window was built in between.
    int creadas = 0;
    QPointer<PlantillasPrueba> listados;
    RegistroVentanas::instancia().Registrar(clases::MantenimientoListados, [&](QWidget *padre) {
        ++creadas;
        listados = new PlantillasPrueba(QStringLiteral("Listados"), padre);
        return listados.data();
    });
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    p().AbrirMantenimientoListados(6000, 17);
    // A fatal check, as the lines below read members through this pointer.
    ASSERT_TRUE(listados);
    EXPECT_EQ(actual(), listados);
    EXPECT_EQ(RegistroVentanas::instancia().Ranura(clases::MantenimientoListados), listados);
    EXPECT_EQ(listados->tipoInicial, 6000);
    EXPECT_EQ(listados->idInicial, 17);
    elegir(QStringLiteral("Consultas/Conceptos"));
    p().AbrirMantenimientoListados(6010, 99);  // exists: shown unchanged
    EXPECT_EQ(actual(), listados);
    EXPECT_EQ(creadas, 1);
    EXPECT_EQ(listados->inicializaciones, 1);
    EXPECT_EQ(listados->idInicial, 17);
    EXPECT_EQ(listados->geometry(), contenedor().rect());
    // Already on top: nothing at all happens, not even the reopen.
    p().AbrirMantenimientoListados(6020, 5);
    EXPECT_EQ(listados->inicializaciones, 1);
    // Shown again after another window: back as it was, whatever its own placement says now.
    elegir(QStringLiteral("Consultas/Conceptos"));
    listados->alineacion = 2;
    p().AbrirMantenimientoListados(0, 0);
    EXPECT_EQ(actual(), listados);
    EXPECT_EQ(listados->geometry(), contenedor().rect());

    // Here the text is a fixed "Error General" and the exception's message goes into `details`,
    // unlike the menu entries, which join it to the text or show just "Error". The window that was
    // in front stays there.
    RegistroVentanas::instancia().Registrar(clases::MantenimientoFormularios,
                                            [](QWidget *) -> QWidget * { throw std::runtime_error("Sin plantillas"); });
    DialogService::instance().clearRecord();
    p().AbrirMantenimientoFormularios(1, 2);
    EXPECT_EQ(actual(), listados);
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    const ui::ShownDialog &d = DialogService::instance().record().first();
    EXPECT_EQ(d.text, QStringLiteral("Error General"));
    EXPECT_EQ(d.details, QStringLiteral("Sin plantillas"));
}

TEST_F(PrincipalTest, TheBackgroundPictureIsStretchedOverTheContainerAndAMissingOneIsSilent) {
    // Saved before `conFondo` is built, so that the new main window finds it. The format is named
    // explicitly to match the extension of the file.
    QImage rojo(40, 30, QImage::Format_RGB32);
    rojo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(rojo.save(home() + QStringLiteral("/Tarvo.jpg"), "JPG"));
    TFormPrincipalFacturacion conFondo;
    conFondo.resize(900, 600);
    conFondo.show();
    const QImage conImagen = conFondo.FormContainer()->grab().toImage();
    const QColor centro = conImagen.pixelColor(conImagen.width() / 2, conImagen.height() / 2);
    // JPEG compression shifts colours a little, so the centre is checked against limits and not
    // against the exact (200, 30, 30). The container's own colour fails both limits, with red 44
    // and blue 200.
    EXPECT_GT(centro.red(), 150);
    EXPECT_LT(centro.blue(), 80);
    // Without the picture: the container's own colour, and nothing is said.
    const QImage sinImagen = p().FormContainer()->grab().toImage();
    // The fixture's main window was built during setup, before the picture existed, so it serves
    // as the case without one.
    EXPECT_EQ(sinImagen.pixelColor(sinImagen.width() / 2, sinImagen.height() / 2), QColor(44, 150, 200));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- reopen routines, order, values

TEST(ReabrirDeClase, EachWindowReopensItsOwnListAndTheOthersNone) {
    // Only the member function pointers are compared: no routine is run, and so no database is
    // needed. A null pointer means that the class has no list to reopen.
    struct Caso {
        QString clase;
        RutinaReabrir rutina;
    } casos[] = {
        {clases::MantenimientoContratos, &TDatosComunes::ReabrirContratos},
        {clases::MantenimientoTiposContratos, &TDatosComunes::ReabrirTiposContratos},
        {clases::MantenimientoFormaDistribucion, &TDatosComunes::ReabrirFormasDistribucion},
        {clases::CategoriasEstadisticas, &TDatosComunes::ReabrirLineasProducto},
        {clases::MantenimientoFiltrosBusquedas, &TDatosComunes::ReabrirFiltrosBusquedas},
        {clases::MantenimientoFormularios, &TDatosComunes::ReabrirFormularios},
        {clases::MantenimientoListados, &TDatosComunes::ReabrirListados},
        {clases::IncongruenciasCancelacion, &TDatosComunes::ReabrirIncongruenciasCancelacion},
        {clases::MantenimientoGenerarAlbaranes, nullptr},
        {clases::ConsultasGeneracionAlbaranesIPC, nullptr},
        {clases::ConsultasClientesGeneral, nullptr},
        {clases::ConsultasVencimientosClientes, nullptr},
        {clases::ConsultasRenovacion, nullptr},
        {clases::ConsultasIncrementoIPC, nullptr},
        {clases::ConsultasDistribucion, nullptr},
        {clases::ConsultasDistribucionOrden, nullptr},
        {clases::BorrarContratos, nullptr},
    };
    for (const Caso &c : casos) EXPECT_TRUE(ReabrirDeClase(c.clase) == c.rutina) << c.clase.toStdString();
}

// `IndiceFormulario` and `FormsOrder` measure different things. The index is the place of the
// current form in the container, 0 for A and 1 for B, while the order runs from the form shown
// longest ago to the latest. After A, B, A the index is 0 again but the order is B, A.
TEST_F(PrincipalTest, ShowingABAOrdersBThenAAndClosingTheCurrentBringsBBack) {
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("A"));
    registrar(clases::ConsultasVencimientosPlanning, QStringLiteral("B"));
    elegir(QStringLiteral("Consultas/Conceptos"));
    QPointer<QWidget> a = actual();
    EXPECT_EQ(p().IndiceFormulario, 0);
    elegir(QStringLiteral("Consultas/Vencimientos/Planning Anual"));
    QPointer<QWidget> b = actual();
    EXPECT_EQ(p().IndiceFormulario, 1);
    elegir(QStringLiteral("Consultas/Conceptos"));
    EXPECT_EQ(p().IndiceFormulario, 0);  // its place in the container, not in the order
    EXPECT_EQ(contenedor().FormsOrder(), (QList<QWidget *>{b, a}));
    EXPECT_EQ(contenedor().LastForm(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());

    // Closes A, the latest shown, and the order then says which form returns: B, the only one left
    // in it.
    p().CerrarVentanaActual();
    EXPECT_TRUE(a.isNull());
    ASSERT_TRUE(b);
    EXPECT_EQ(actual(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), contenedor().rect());
    EXPECT_EQ(contenedor().FormsOrder(), (QList<QWidget *>{b}));
    // The class of the destroyed window gets a new one next time.
    elegir(QStringLiteral("Consultas/Conceptos"));
    // A second creation shows that the slot was emptied along with the window, so the entry did
    // not try to bring back the old one.
    EXPECT_EQ(creadas_[clases::ConsultasConceptosClientes], 2);
    EXPECT_EQ(contenedor().FormsOrder(), (QList<QWidget *>{b, actual()}));
}

// The windows registered here are plain `VentanaPrueba` objects, which cannot take a year, an IPC
// value or a starting template. Building them works, so the opener has to undo it when the values
// cannot be handed over: the form leaves the container, the slot is emptied, the cursor is given
// back and one error is shown.
TEST_F(PrincipalTest, AWindowThatCannotTakeItsValuesIsReportedAndNotKept) {
    struct Caso {
        const char *nombre;
        QString clase;
        std::function<void(TFormPrincipalFacturacion &)> abrir;
        QString titulo, texto;
    } casos[] = {
        {"No Renovados",
         clases::ConsultasRenovacion,
         [](TFormPrincipalFacturacion &f) { f.AccionMenu(QStringLiteral("Consultas/No Renovados"))->trigger(); },
         {},
         QStringLiteral("Error")},
        {"Incremento IPC",
         clases::ConsultasIncrementoIPC,
         [](TFormPrincipalFacturacion &f) { f.AbrirConsultasIncrementoIPC(); },
         {},
         QStringLiteral("Error")},
        {"Listados",
         clases::MantenimientoListados,
         [](TFormPrincipalFacturacion &f) { f.AbrirMantenimientoListados(6000, 1); },
         {},
         QStringLiteral("Error General")},
        {"Formularios",
         clases::MantenimientoFormularios,
         [](TFormPrincipalFacturacion &f) { f.AbrirMantenimientoFormularios(6000, 1); },
         {},
         QStringLiteral("Error General")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        registrar(c.clase, QStringLiteral("Sin interfaz"));
        DialogService::instance().clearRecord();
        // Each opener is called on the same main window, which the checks below find empty after
        // every case.
        c.abrir(p());
        ASSERT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_EQ(DialogService::instance().record().first().text, c.texto);
        EXPECT_EQ(contenedor().FormCount(), 0);
        EXPECT_TRUE(RegistroVentanas::instancia().Ranura(c.clase).isNull());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The launcher closes the open windows before it builds the query, so when that factory throws the
// container ends up empty and the earlier window does not come back.
TEST_F(PrincipalTest, TheLauncherWithoutTheQueryItAsksForGivesTheErrorAfterClosingTheWindows) {
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    LanzadorPrueba::Respuesta respuesta{2, false, 0, 2026, 0, 0, QStringLiteral("2,1"), false};
    RegistroVentanas::instancia().Registrar(clases::VentanaRenovacionEIPC,
                                            [&respuesta](QWidget *) { return new LanzadorPrueba(respuesta); });
    RegistroVentanas::instancia().Registrar(clases::ConsultasIncrementoIPC,
                                            [](QWidget *) -> QWidget * { throw std::runtime_error("sin datos"); });
    elegir(QStringLiteral("Consultas/Conceptos"));
    p().BotonLateral(QStringLiteral("Renovación e IPC"))->click();
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("%1 | Error").arg(QCoreApplication::applicationName())});
    EXPECT_EQ(contenedor().FormCount(), 0);
    // The values are kept for the run all the same.
    EXPECT_EQ(p().AnioIPC, 2026);
    EXPECT_EQ(p().ValorIPC, QStringLiteral("2,1"));
}

// A presenter function answers here in place of the script, which lets the test see the whole
// request: its buttons, their captions, the default and the text.
TEST_F(PrincipalTest, ARecordThatCannotBeStoredAsksGrabarDescartarOrCancelar) {
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    elegir(QStringLiteral("Contratos/Contratos"));
    QPointer<MantenimientoPrueba> m = ultimoMantenimiento_;
    m->pendiente = true;
    m->fallosAlGrabar = 9;
    QList<ui::DialogRequest> preguntas;
    // The script is removed and interactive mode is allowed without a screen, so that the requests
    // reach the presenter installed next.
    DialogService::instance().clearScript();
    DialogService::instance().setInteractiveWithoutScreen(true);
    // "Sí" to storing what was typed; then the question that tells the failure.
    DialogService::instance().setPresenter([&preguntas](const ui::DialogRequest &r) {
        preguntas << r;
        // The first question gets Yes, which tries to store the record and fails; the one that
        // follows gets No, which discards it.
        return ui::DialogResult{preguntas.size() == 1 ? Answer::Yes : Answer::No, {}};
    });
    p().close();  // "Salir" by the frame
    // Restored before the fatal check below. The service is shared between tests, and the
    // presenter refers to the local `preguntas`, which ends with this one.
    DialogService::instance().resetPresenter();
    DialogService::instance().setInteractiveWithoutScreen(false);
    DialogService::instance().setScript({});
    ASSERT_EQ(preguntas.size(), 2);
    EXPECT_TRUE(preguntas.first().text.contains(QStringLiteral("Hay cambios sin grabar")))
        << preguntas.first().text.toStdString();
    const ui::DialogRequest &q = preguntas.last();
    EXPECT_EQ(q.buttons, (QList<Answer>{Answer::Yes, Answer::No, Answer::Cancel}));
    EXPECT_EQ(q.buttonTexts,
              (QStringList{QStringLiteral("Grabar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")}));
    // With Cancel as the default button, pressing Enter without reading neither discards the
    // record nor tries to store it again.
    EXPECT_EQ(q.defaultButton, Answer::Cancel);
    EXPECT_TRUE(q.text.contains(QStringLiteral("El campo NOMBRE es obligatorio."))) << q.text.toStdString();
    EXPECT_TRUE(m.isNull());  // discarded, then the window went
    EXPECT_FALSE(p().isVisible());
}

// Real key events are sent instead of triggering the actions, so this also covers the shortcuts
// themselves. The main window has to be active for them to respond.
TEST_F(PrincipalTest, F1AndCtrlF4WorkAsKeysOfTheMainWindow) {
    p().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p()));
    QTest::keyClick(&p(), Qt::Key_F1);
    EXPECT_EQ(paginas_, QStringList{QStringLiteral("default.htm")});
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    registrar(clases::ConsultasVencimientosPlanning, QStringLiteral("Planning"));
    elegir(QStringLiteral("Consultas/Conceptos"));
    QPointer<QWidget> conceptos = actual();
    elegir(QStringLiteral("Consultas/Vencimientos/Planning Anual"));
    QPointer<QWidget> planning = actual();
    // The focus may be inside the child window. The key is sent there and still has to reach the
    // shortcut of the main window, which closes the child in front and shows the earlier one.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(planning.isNull());
    EXPECT_EQ(actual(), conceptos);
}

// Three ways open the same popup: the side bar button, `MostrarMenuVentanas()` and the "Ventanas"
// menu entry. It is hidden and cleared between them, so finding it visible and complete again
// shows that each way rebuilds it before showing it.
TEST_F(PrincipalTest, TheWindowsMenuPopsUpRebuiltFromTheSideBarAndFromTheNavigatorsRoutine) {
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    elegir(QStringLiteral("Consultas/Conceptos"));
    QMenu *menu = p().PopupMenuVentanas();
    auto textos = [menu] {
        QStringList t;
        for (QAction *a : menu->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    const QStringList esperado{QStringLiteral("&0 Conceptos"), QStringLiteral("-"), QStringLiteral("Cerrar la Actual"),
                               QStringLiteral("Cerrar Ventanas Abiertas")};
    p().BotonLateral(QStringLiteral("Ventanas"))->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(textos(), esperado);
    menu->hide();
    menu->clear();
    MostrarMenuVentanas();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(textos(), esperado);
    menu->hide();
    menu->clear();
    p().AccionMenu(QStringLiteral("Ventanas"))->trigger();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(textos(), esperado);
    menu->hide();
}

// Going back from a window brings forward the one shown before it. When there is none, as in the
// second call, the window given is destroyed and the container is left empty, without a dialog.
TEST_F(PrincipalTest, GoingBackToAMaintenanceWindowBringsItBackAsItWas) {
    registrarMantenimiento(clases::MantenimientoContratos, QStringLiteral("Contratos"), 2);
    registrar(clases::ConsultasConceptosClientes, QStringLiteral("Conceptos"));
    elegir(QStringLiteral("Contratos/Contratos"));
    QPointer<QWidget> contratos = actual();
    EXPECT_EQ(contratos->geometry(), contenedor().rect());  // the item fills
    elegir(QStringLiteral("Consultas/Conceptos"));
    VolverFormularioAnterior(actual());
    ASSERT_TRUE(contratos);
    EXPECT_EQ(actual(), contratos);
    // Where and as large as it was, not placed anew by its own (centred) placement.
    EXPECT_EQ(contratos->geometry(), contenedor().rect());
    VolverFormularioAnterior(contratos);
    EXPECT_TRUE(contratos.isNull());
    EXPECT_EQ(actual(), nullptr);
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}
