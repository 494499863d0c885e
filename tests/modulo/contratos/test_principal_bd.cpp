// The main window over a fresh demo database: the start-up's connection and
// caption, and the administrator gate of the administrator-only items.
#include "plataforma/sistema/version.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/modulo/contratos/ventanas_prueba.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

using ui::DialogService;

namespace {

// Fixture for the tests below. The database, the data modules and principal_ come from
// PrincipalPrueba; this class adds a window size. The window is not started here: each test does
// it through arrancar or FormCreate, so that it can choose the user, the connection and the
// database path.
class PrincipalBDTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        // The item test compares window geometry with the container's rectangle, so the container
        // needs a fixed size that leaves room around a centred window.
        principal_->resize(1000, 700);
    }
};

}  // namespace

TEST_F(PrincipalBDTest, TheStartConnectsAndSetsTheCaptionAndTheWorkingContext) {
    ASSERT_TRUE(arrancar(1, QStringLiteral("SYSDBA")));
    // The recorded dialogs are streamed after the check so that a failure prints what the program
    // told the user; GoogleTest builds that text when the check fails.
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_TRUE(DatosSesion->BaseDatosKelvo.isConnected());
    // The company name is read from the open query instead of being spelled out, so the caption
    // check follows the demo data. The check for an empty name keeps a caption without a company
    // from passing.
    const QString empresa = DatosComunes->qEmpresas.fieldByName(QStringLiteral("NOMBRE")).asString();
    EXPECT_FALSE(empresa.isEmpty());
    const sys::VersionInfo &v = sys::versionInfo();
    // The spacing is part of the expectation: two spaces before "Tarvo", three after it, and four
    // before "Usuario:" and before "Versión:". The version part comes from the same versionInfo
    // that is read here, so a new version number needs no change in the test.
    EXPECT_EQ(principal_->windowTitle(), QStringLiteral("  Tarvo   ") + empresa +
                                             QStringLiteral("    Usuario: SYSDBA") + QStringLiteral("    Versión: ") +
                                             v.fileVersion + QStringLiteral(" - ") + v.comments);
    EXPECT_EQ(EmpresaActiva, 1);
    EXPECT_EQ(UsuarioActivo, 1);
    EXPECT_EQ(ContratoInicial, 0);
    EXPECT_TRUE(PasswordSYSDBA.isEmpty());
    // The default warehouse is checked as non-zero and not as a given id, so the demo data may
    // number its warehouses freely.
    EXPECT_NE(ContextoDeLaSesion().AlmacenDefecto, 0);
    EXPECT_TRUE(DatosComunes->qUsuarios.active());
}

TEST_F(PrincipalBDTest, AnUnreachableDatabaseGivesOneNoticeAndTheCaptionStays) {
    QStringList p = parametros(1, QStringLiteral("SYSDBA"));
    // Element 2 of the parameters is the database path. The other elements stay as for a good
    // start, so opening the file is what fails.
    p[2] = home() + QStringLiteral("/no/existe.fdb");
    // FormCreate still returns true: a failed connection is told by a dialog, not by the return
    // value.
    ASSERT_TRUE(principal_->FormCreate(p));
    ASSERT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
    // Just the beginning is compared, because the text after the line break is the detail of the
    // error. Line breaks are normalised first so that the "\n" of the expected text matches.
    EXPECT_TRUE(
        ui::normalizeLineBreaks(dialogos().first())
            .startsWith(QStringLiteral("Aviso | Error al Abrir las Tablas y cargar el Almacen por defecto:\n")));
    // The detail of a connection error could carry the connection's parameters, so the password
    // must not appear in the notice.
    EXPECT_FALSE(dialogos().first().contains(QLatin1String(tarvo::test::kPassword)));
    // The caption keeps its short form, without company, user or version, since those are added by
    // a start that connects.
    EXPECT_EQ(principal_->windowTitle(), QStringLiteral("Tarvo"));
}

// Runs five starts with different pairs of user id and connection user. Each opens an ordinary
// window first and then triggers the two administrator items, so that one pass shows both whether
// the items run and what happens to the windows already open.
TEST_F(PrincipalBDTest, TheAdministratorGateWantsSysdbaAsTheUserAndAsTheConnectionsUser) {
    // Id 90 differs from the real administrator in the case of the name alone. Its refusal shows
    // that the user's name is compared with case.
    db().executeImmediate(
        QStringLiteral("INSERT INTO USUARIOS (IDUSUARIOS, USUARIO, NOMBRE, GRUPOUSUARIOS, "
                       "EMPRESADEFECTO, BLOQUEADO) VALUES (90, 'sysdba', 'minúsculas', 1, 1, 0)"));
    // A recorded dialog reads as caption, " | " and text, so this one string checks both parts.
    const QString sinAcceso = QStringLiteral(
        "El usuario no tiene acceso | Para ejecutar esta opción debe de entrar como el usuario \"SYSDBA\"");
    const QString noExiste = QStringLiteral(
        "El usuario no existe | No se puede localizar el usuario con el entró al programa, vuelva a entrar de nuevo");
    struct Caso {
        // The user id given to the start. The gate looks up this id's name, while the next member
        // is the name the connection is made with; the two are varied separately.
        int usuario;
        const char *conexion;
        QString refusal;  // empty: the window opens
    } casos[] = {
        {1, "SYSDBA", {}},         {90, "SYSDBA", sinAcceso},  // the same name in lower case
        {2, "SYSDBA", sinAcceso},                              // another user of the host
        {1, "MGARCIA", sinAcceso},                             // the host says SYSDBA, the connection is someone else
        {999, "SYSDBA", noExiste},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.usuario).arg(QLatin1String(c.conexion)).toStdString());
        // A new start over the same data modules, as a second run would make.
        principal_.reset();
        // The order matters: the old window goes first, then the tables close, and then the new
        // window is made over data modules that have outlived the old one.
        comunes_->CerrarTablas();
        principal_ = std::make_unique<TFormPrincipalFacturacion>();
        // The registry is a single instance that outlives the main window. Emptying it drops the
        // factories of the pass before, which refer to locals of that pass.
        RegistroVentanas::instancia().Vaciar();
        // Null in two situations: the factory was not run, or the window it made has been
        // destroyed. The refusal branch relies on the first.
        QPointer<QWidget> borrar;
        RegistroVentanas::instancia().Registrar(clases::BorrarContratos, [&borrar](QWidget *padre) {
            borrar = new VentanaPrueba(QStringLiteral("Borrar Contratos"), padre);
            return borrar.data();
        });
        // An item open to any of the users in the table. Its window is there to show whether the
        // administrator items close what was open.
        RegistroVentanas::instancia().Registrar(clases::ConsultasConceptosClientes, [](QWidget *padre) {
            return new VentanaPrueba(QStringLiteral("Conceptos"), padre);
        });
        int traspasos = 0;
        RegistroVentanas::instancia().Registrar(clases::Traspasos, [&traspasos](QWidget *) {
            ++traspasos;
            auto *d = new QDialog;
            // The rejection is queued, so it is delivered once the dialog's own event loop is
            // running. Without it the modal dialog would wait for a user and the test would hang.
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            return d;
        });
        // The start succeeds in all five cases, even for user 999, whom the gate then reports as
        // missing. The check is thus made when an item is triggered, not at the start.
        ASSERT_TRUE(principal_->FormCreate(parametros(c.usuario, QString::fromLatin1(c.conexion))));
        principal_->AccionMenu(QStringLiteral("Consultas/Conceptos"))->trigger();
        QPointer<QWidget> abierta = principal_->FormContainer()->ActiveForm();
        ASSERT_TRUE(abierta);
        // From here the record holds just what the two administrator items say, which lets the
        // refusals be compared as a complete list.
        DialogService::instance().clearRecord();
        principal_->AccionMenu(QStringLiteral("Utilidades/Borrar Contratos"))->trigger();
        principal_->AccionMenu(QStringLiteral("Utilidades/Traspaso de Contratos"))->trigger();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(abierta.isNull());  // all windows closed first
            EXPECT_EQ(traspasos, 1);
        } else {
            // Two equal entries, one for each item: both give the same refusal, and neither adds a
            // dialog of its own.
            EXPECT_EQ(dialogos(), (QStringList{c.refusal, c.refusal}));
            EXPECT_TRUE(abierta);  // no window is closed for a refusal
            EXPECT_EQ(principal_->FormContainer()->ActiveForm(), abierta);
            // Together with the zero below, this shows that the gate refuses before a window is
            // made, and not after making and discarding it.
            EXPECT_TRUE(borrar.isNull());
            EXPECT_EQ(traspasos, 0);
        }
    }
}

// Every item of the menus and of the side bar, each with a stand-in window of
// its class, over a started main window: what opens, where, with what values,
// and the lists each one reopens for real.
TEST_F(PrincipalBDTest, EveryItemOpensItsWindowInTheContainerAsDescribed) {
    ASSERT_TRUE(principal_->FormCreate(parametros(1, QStringLiteral("SYSDBA"))));
    // A child widget counts as visible when its ancestors are shown too, so the isVisible checks
    // below need the main window on screen.
    principal_->show();
    ASSERT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    RegistroVentanas &r = RegistroVentanas::instancia();
    // creadas counts the runs of each class's factory and ultimas holds the last window each one
    // made. The QPointer turns null when that window is destroyed, which is how a closed window is
    // told from a live one.
    QMap<QString, int> creadas;
    QMap<QString, QPointer<QWidget>> ultimas;
    // Wraps a factory with the counting. The class and the factory are copied into the lambda
    // because it runs long after this call returns; the two maps are taken by reference and must
    // outlive the registrations' use. The transfer dialog and the launcher are registered
    // directly, so they do not enter the counts.
    auto registrar = [&](const QString &clase, std::function<QWidget *(QWidget *)> hacer) {
        r.Registrar(clase, [&creadas, &ultimas, clase, hacer](QWidget *padre) {
            ++creadas[clase];
            QWidget *w = hacer(padre);
            ultimas[clase] = w;
            return w;
        });
    };
    const QString simples[] = {clases::MantenimientoTiposContratos,
                               clases::MantenimientoFormaDistribucion,
                               clases::CategoriasEstadisticas,
                               clases::MantenimientoGenerarAlbaranes,
                               clases::ConsultasGeneracionAlbaranesIPC,
                               clases::ConsultasClientesGeneral,
                               clases::ConsultasClientesConceptos,
                               clases::ConsultasClientesVencimientos,
                               clases::ConsultasConceptosClientes,
                               clases::ConsultasVencimientosClientes,
                               clases::ConsultasVencimientosPlanning,
                               clases::ConsultasDistribucion,
                               clases::ConsultasDistribucionOrden,
                               clases::MantenimientoFiltrosBusquedas,
                               clases::BorrarContratos,
                               clases::IncongruenciasCancelacion};
    for (const QString &c : simples) registrar(c, [c](QWidget *padre) { return new VentanaPrueba(c.mid(1), padre); });
    // Contract maintenance places itself centred when shown again; the items fill.
    registrar(clases::MantenimientoContratos,
              [](QWidget *padre) { return new MantenimientoPrueba(QStringLiteral("Contratos"), 2, padre); });
    for (const QString &c : {clases::ConsultasRenovacion, clases::ConsultasIncrementoIPC})
        registrar(c, [](QWidget *padre) { return new ConsultaIPCPrueba(padre); });
    for (const QString &c : {clases::MantenimientoListados, clases::MantenimientoFormularios})
        registrar(c, [c](QWidget *padre) { return new PlantillasPrueba(c.mid(1), padre); });
    int traspasos = 0;
    r.Registrar(clases::Traspasos, [&traspasos](QWidget *) {
        ++traspasos;
        auto *d = new QDialog;
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        return d;
    });
    // Captured by reference: the factory reads it when the launcher is made, so each launch below
    // can set its answer just before the click.
    LanzadorPrueba::Respuesta respuesta;
    r.Registrar(clases::VentanaRenovacionEIPC, [&respuesta](QWidget *) { return new LanzadorPrueba(respuesta); });

    // The order of the rows matters. The two that close all windows come last; placed earlier,
    // they would destroy windows that a later side-bar row must find alive, and the class would be
    // created twice. Each row fills either menu or lateral, and the empty one selects the route.
    struct Caso {
        QString menu;     // path in the main menu, or
        QString lateral;  // caption of the side-bar item
        QString clase;
        // 3 means the window fills the container; 2 means it keeps a size of its own and is
        // centred. The geometry checks in the loop apply these two meanings.
        int alineacion;
        bool cierraTodas;  // the container holds this window alone afterwards
    } casos[] = {
        {QStringLiteral("Contratos/Contratos"), {}, clases::MantenimientoContratos, 3, false},
        {{}, QStringLiteral("Contratos"), clases::MantenimientoContratos, 3, false},
        {QStringLiteral("Contratos/Tipos Contratos"), {}, clases::MantenimientoTiposContratos, 3, false},
        {QStringLiteral("Contratos/Formas Distribución"), {}, clases::MantenimientoFormaDistribucion, 2, false},
        {QStringLiteral("Contratos/Categorías Estadisticas"), {}, clases::CategoriasEstadisticas, 2, false},
        {QStringLiteral("Facturación/Facturación"), {}, clases::MantenimientoGenerarAlbaranes, 3, false},
        {{}, QStringLiteral("Facturar"), clases::MantenimientoGenerarAlbaranes, 3, false},
        {QStringLiteral("Facturación/Generar Albaranes Pte. IPC"),
         {},
         clases::ConsultasGeneracionAlbaranesIPC,
         3,
         false},
        {QStringLiteral("Consultas/Clientes/Clientes General"), {}, clases::ConsultasClientesGeneral, 3, false},
        {QStringLiteral("Consultas/Clientes/Clientes y Conceptos"), {}, clases::ConsultasClientesConceptos, 3, false},
        {QStringLiteral("Consultas/Clientes/Clientes y Vencimientos"),
         {},
         clases::ConsultasClientesVencimientos,
         3,
         false},
        {QStringLiteral("Consultas/Conceptos"), {}, clases::ConsultasConceptosClientes, 3, false},
        {QStringLiteral("Consultas/Vencimientos/Vencimientos General"),
         {},
         clases::ConsultasVencimientosClientes,
         3,
         false},
        {{}, QStringLiteral("Vencimientos"), clases::ConsultasVencimientosClientes, 3, false},
        {QStringLiteral("Consultas/Vencimientos/Planning Anual"), {}, clases::ConsultasVencimientosPlanning, 3, false},
        {QStringLiteral("Consultas/Direcciones Envio"), {}, clases::ConsultasDistribucion, 3, false},
        {{}, QStringLiteral("Etiquetas"), clases::ConsultasDistribucion, 3, false},
        {QStringLiteral("Consultas/Configurar e Imprimir Distribución"),
         {},
         clases::ConsultasDistribucionOrden,
         3,
         false},
        {{}, QStringLiteral("Distribución"), clases::ConsultasDistribucionOrden, 3, false},
        {QStringLiteral("Utilidades/Mantenimiento Filtros Busqueda"),
         {},
         clases::MantenimientoFiltrosBusquedas,
         3,
         false},
        {QStringLiteral("Utilidades/Mantenimiento Formularios"), {}, clases::MantenimientoFormularios, 3, false},
        {QStringLiteral("Utilidades/Mantenimiento Listados"), {}, clases::MantenimientoListados, 3, false},
        {QStringLiteral("Utilidades/Detectar incongruencias en la cancelación"),
         {},
         clases::IncongruenciasCancelacion,
         2,
         false},
        {QStringLiteral("Consultas/No Renovados"), {}, clases::ConsultasRenovacion, 3, true},
        {QStringLiteral("Utilidades/Borrar Contratos"), {}, clases::BorrarContratos, 3, true},
    };
    for (const Caso &c : casos) {
        const QString nombre = c.menu.isEmpty() ? QStringLiteral("lateral ") + c.lateral : c.menu;
        SCOPED_TRACE(nombre.toStdString());
        if (c.menu.isEmpty()) {
            QAbstractButton *b = principal_->BotonLateral(c.lateral);
            ASSERT_NE(b, nullptr);
            // Clicking a disabled button does nothing, as does triggering a disabled action.
            // Checking first makes the failure point at the item instead of at a window that did
            // not come.
            ASSERT_TRUE(b->isEnabled());
            b->click();
        } else {
            QAction *a = principal_->AccionMenu(c.menu);
            ASSERT_NE(a, nullptr);
            ASSERT_TRUE(a->isEnabled());
            a->trigger();
        }
        EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
        DialogService::instance().clearRecord();
        QWidget *w = principal_->FormContainer()->ActiveForm();
        ASSERT_NE(w, nullptr);
        // For a side-bar row this is the window its menu twin already made, so a second instance
        // would also show up here.
        EXPECT_EQ(w, ultimas.value(c.clase).data());
        // The registry's slot for the class must hold the same window, since that is where a later
        // item looks for the live instance.
        EXPECT_EQ(r.Ranura(c.clase), w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->parentWidget(), principal_->FormContainer());
        // The active window is the last in the container's order.
        EXPECT_EQ(principal_->FormContainer()->FormsOrder().last(), w);
        // An item may show a wait cursor while it opens its window; none may be left once it is
        // done.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        const QRect area = principal_->FormContainer()->rect();
        if (c.alineacion == 3) {
            EXPECT_EQ(w->geometry(), area);
        } else {
            // A different size from the container's shows that the window was not stretched; the
            // next check then places it.
            EXPECT_NE(w->size(), area.size());
            // Halving odd sizes rounds to whole pixels, so each axis may be off by one: 1 + 1
            // gives the allowed 2.
            EXPECT_LE((w->geometry().center() - area.center()).manhattanLength(), 2);
        }
        if (c.cierraTodas) {
            EXPECT_EQ(principal_->FormContainer()->FormCount(), 1);
        }
    }
    // One instance per class, the side bar's included.
    for (auto it = creadas.cbegin(); it != creadas.cend(); ++it) {
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    }
    // Worked out: the table has 25 rows, of which 5 are side-bar items repeating a class of the
    // menu, which leaves 20. The registered classes are 21, as ConsultasIncrementoIPC is not
    // opened until the launcher part.
    EXPECT_EQ(creadas.size(), 20);                                     // every class opened by an item above
    EXPECT_TRUE(ultimas.value(clases::ConsultasRenovacion).isNull());  // "Borrar Contratos" closed all first

    // "Traspaso de Contratos": all windows closed, then the modal dialog; nothing in the container.
    principal_->AccionMenu(QStringLiteral("Contratos/Contratos"))->trigger();
    // The contract window opened just before gives this item something to close, so the zero below
    // is not true by default.
    principal_->AccionMenu(QStringLiteral("Utilidades/Traspaso de Contratos"))->trigger();
    EXPECT_EQ(traspasos, 1);
    EXPECT_EQ(principal_->FormContainer()->FormCount(), 0);
    // A transfer dialog that cannot be made: the administrator items' own error text.
    r.Registrar(clases::Traspasos, [](QWidget *) -> QWidget * { throw std::runtime_error(" sin módulo"); });
    // The later registration replaces the earlier one. The item catches the exception and appends
    // its text to "Error", which is why the thrown message starts with a space.
    principal_->AccionMenu(QStringLiteral("Utilidades/Traspaso de Contratos"))->trigger();
    EXPECT_EQ(dialogos(),
              QStringList{QStringLiteral("Error al abrir | Error al abrir la opción, asegurese de que entro "
                                         "como usuario \"SYSDBA\". Error sin módulo")});
    // The launches below expect an empty record, so the error just provoked has to go.
    DialogService::instance().clearRecord();

    // The side bar's "Renovación e IPC", for each of its two proposals.
    struct Lanzamiento {
        LanzadorPrueba::Respuesta respuesta;
        QString clase;
        // The year expected in the query window. The renewal answer holds 2027 and its window gets
        // 2027; the IPC answer holds 2026 and its window gets 2025, one year less.
        int anio, tipo;
        QString valor;
        // Like tipo and valor, compared for the IPC query alone; the -1 of the first row is a
        // filler that is not checked.
        int modo;
    } lanzamientos[] = {
        {{1, false, 2027, 0, 0, 0, {}, false}, clases::ConsultasRenovacion, 2027, 0, {}, -1},
        {{2, false, 0, 2026, 1, 1, QStringLiteral("12,50"), false},
         clases::ConsultasIncrementoIPC,
         2025,
         1,
         QStringLiteral("12,50"),
         1},
    };
    for (const Lanzamiento &l : lanzamientos) {
        SCOPED_TRACE(l.clase.toStdString());
        // Leaves a window open before the launcher runs, so the count of 1 further down shows that
        // the launch closed it.
        principal_->AccionMenu(QStringLiteral("Consultas/Conceptos"))->trigger();
        // Has to be set before the click, because the launcher is made with it during the click.
        respuesta = l.respuesta;
        principal_->BotonLateral(QStringLiteral("Renovación e IPC"))->click();
        EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
        // The cast gives null when another class of window is in front, which the assertion
        // reports before the values are read.
        auto *q = qobject_cast<ConsultaIPCPrueba *>(principal_->FormContainer()->ActiveForm());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(r.Ranura(l.clase), q);
        EXPECT_EQ(principal_->FormContainer()->FormCount(), 1);
        EXPECT_EQ(q->geometry(), principal_->FormContainer()->rect());
        EXPECT_EQ(q->Anio(), l.anio);
        if (l.clase == clases::ConsultasIncrementoIPC) {
            EXPECT_EQ(q->Tipo(), l.tipo);
            EXPECT_EQ(q->Valor(), l.valor);
            EXPECT_EQ(q->ModoIPC, l.modo);
        }
    }
    // The menu's "No Renovados" keeps the year chosen in the launcher.
    principal_->AccionMenu(QStringLiteral("Consultas/No Renovados"))->trigger();
    auto *q = qobject_cast<ConsultaIPCPrueba *>(principal_->FormContainer()->ActiveForm());
    ASSERT_NE(q, nullptr);
    // The second launch closed the renewal window, so this is a new one and the year was kept
    // outside it. The 2025 given to the IPC query in between must not have replaced it.
    EXPECT_EQ(q->Anio(), 2027);
}
