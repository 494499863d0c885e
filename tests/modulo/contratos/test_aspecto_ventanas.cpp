// What a user sees: every registered window, opened from its menu over a fresh
// demo database offscreen, in the container of a main window of 1024 x 720 (its
// starting size) and of 1366 x 768. Nothing it shows may be cut: no label,
// button, tab or grid title wider than its room, no window smaller than its
// content, no long text of an edit shown by its end; every button lies where it
// can be reached without scrolling sideways, and draws its icon whole. Each
// window (and each of its tabs) leaves a picture of what the container shows
// under build/capturas/<width>x<height>.
#include "modulo/conexion/Mensajes.h"
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/consultas/SeleccionarDirectorio.h"
#include "modulo/contratos/SeleccionColumnas.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "qvlib/qvButton.h"
#include "plataforma/informes/informes.h"
#include "qvlib/qvServicios.h"
#include "modulo/consultas/MantenimientoListados.h"
#include "modulo/consultas/ConsultasDistribucion.h"
#include "modulo/facturacion/ConsultasRenovacion.h"
#include "modulo/facturacion/ConsultasGeneracionAlbaranesIPC.h"
#include "modulo/facturacion/ConsultasIncrementoIPC.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "modulo/contratos/BorrarContratos.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/contratos/IncongruenciasCancelacion.h"
#include "modulo/contratos/MantenimientoCategoriasEstadisticas.h"
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBRadioGroup.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/contratos/MantenimientoFiltrosBusquedas.h"
#include "modulo/contratos/MantenimientoFormaDistribucion.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvScan.h"
#include "tests/fixture/aspecto.h"
#include "tests/fixture/nombres.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QFileDialog>
#include <QGraphicsView>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::Control;

using aspecto::CarpetaCapturas;
using aspecto::Revisar;
using aspecto::RevisarVentana;
using ui::DialogService;

namespace {

// The label of w's that reads texto.
QLabel *Rotulo(QWidget *w, const QString &texto) {
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->text() == texto) return l;
    return nullptr;
}

// Whether w is in sight whole with the record at its top: within the record's
// scrolled view, and cut by none of the widgets it lies in.
void EnteroALaVista(QWidget *w, QScrollArea *ficha) {
    ASSERT_NE(w, nullptr);
    ASSERT_NE(ficha, nullptr);
    ficha->verticalScrollBar()->setValue(0);
    ficha->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    const std::string nombre = (w->objectName() + QLatin1Char(' ') + w->property("text").toString()).toStdString();
    ASSERT_TRUE(w->isVisible()) << nombre;
    const QRect r(w->mapTo(ficha->viewport(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(ficha->viewport()->rect().contains(r))
        << nombre << " en " << r.y() << ".." << r.bottom() << ", vista hasta " << ficha->viewport()->height();
    EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << nombre;
}

class AspectoVentanasTest : public PrincipalPrueba, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!aspecto::EnPantallaDe(GetParam())) GTEST_SKIP() << aspecto::kOtraPantalla;
        PrincipalPrueba::SetUp();
        arrancarConContratosDemo();
        AuditarTipoDemo();
        // As the program starts: its dialogs, and the fields' texts as users see them ("1.210,00").
        InstalarDialogos();
        principal_->resize(GetParam());
        QApplication::processEvents();
        capturas_ = CarpetaCapturas(GetParam());
    }
    void TearDown() override {
        if (!aspecto::EnPantallaDe(GetParam())) return;
        DialogService::instance().resetPresenter();
        qv::RestablecerServicios();
        qv::InstalarTextoCampo({});
        PrincipalPrueba::TearDown();
    }
    // Runs abrir, which shows a modal window; once it is up, checks it as a
    // window of its own on the screen of the test's size, and closes it.
    void RevisarModal(const QString &nombre, const std::function<void()> &abrir,
                      const std::function<void(QWidget *)> &ademas = {}) {
        bool vista = false;
        QTimer reloj;
        reloj.setInterval(50);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || vista) return;
            vista = true;
            reloj.stop();
            QApplication::processEvents();
            RevisarVentana(m, GetParam(), capturas_, nombre);
            if (ademas) ademas(m);
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        });
        reloj.start();
        abrir();
        EXPECT_TRUE(vista) << nombre.toStdString();
    }
    // The billing window from its menu, with every due date selected.
    TFormMantenimientoGenerarAlbaranes *AbrirFacturacionConTodas() {
        QAction *a = principal_->AccionMenu(QStringLiteral("Facturación/Facturación"));
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->trigger();
        QApplication::processEvents();
        auto *w = qobject_cast<TFormMantenimientoGenerarAlbaranes *>(principal_->FormContainer()->ActiveForm());
        if (!w) return nullptr;
        Control<QCheckBox>(w, "CheckBoxFechasVenciTodas")->click();
        Control<QPushButton>(w, "SpeedButtonSeleccionConsulta")->click();
        QApplication::processEvents();
        return w;
    }
    // The contract window from its menu, once it has read its contracts (in the
    // background: the bound only keeps a stuck window from holding the run).
    TFormMantenimientoContratos *AbrirContratos() {
        QAction *a = principal_->AccionMenu(QStringLiteral("Contratos/Contratos"));
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->trigger();
        QApplication::processEvents();
        auto *w = qobject_cast<TFormMantenimientoContratos *>(principal_->FormContainer()->ActiveForm());
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        QElapsedTimer reloj;
        reloj.start();
        while (!w->Inicializada() && reloj.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(w->Inicializada());
        return w->Inicializada() ? w : nullptr;
    }
    // A demo contract type made and then changed, at a time of day, by the
    // user of the longest name (ten letters): its list shows every column filled.
    void AuditarTipoDemo() {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(
            QStringLiteral("UPDATE CONTRATOSTIPOS SET USUARIOALTA = 5, FECHAALTA = '28.08.2026 09:48:58',\n"
                           "  USUARIOMODIFICACION = 5, FECHAMODIFICACION = '28.08.2026 20:48:58'\n"
                           "WHERE CODIGO = 'MANT'"));
        s.execute();
        t.commit();
    }
    // Every period of the demo billed through the contract series and paid by
    // direct debit: the delivery-note group shows the names a firm's periods
    // have, longer than the codes beside them.
    void DarSerieYFormaPagoDemo() {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(QStringLiteral("UPDATE CONTRATOSFICHA SET IDSERIE = 2, IDFORMAPAGO = 2, IDCARTERA = 1"));
        s.execute();
        t.commit();
    }
    // Every window of the menus, with the template windows' data module.
    void registrarVentanas() override {
        crearInformes();
        RegistrarMantenimientoFiltrosBusquedas();
        RegistrarBorrarContratos();
        RegistrarIncongruenciasCancelacion();
        RegistrarMantenimientoTiposContratos();
        RegistrarMantenimientoFormaDistribucion();
        RegistrarCategoriasEstadisticas();
        RegistrarMantenimientoContratos();
        RegistrarConsultas();
        RegistrarMantenimientoPlantillas();
    }

    // Opens each window from its menu and checks it.
    void RevisarMenus(const QStringList &menus) {
        for (const QString &menu : menus) {
            SCOPED_TRACE(menu.toStdString());
            QAction *a = principal_->AccionMenu(menu);
            ASSERT_NE(a, nullptr);
            RevisarAccion(a);
        }
    }

    // Opens the window of the action and checks each of its tabs in turn, the
    // first one first, leaving a picture of each.
    void RevisarAccion(QAction *a) {
        a->trigger();
        QApplication::processEvents();
        QWidget *w = principal_->FormContainer()->ActiveForm();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(DialogService::instance().record().isEmpty());
        DialogService::instance().clearRecord();
        const QStringList sinNombre = tarvo::test::ControlesSinNombre(*w);
        EXPECT_TRUE(sinNombre.isEmpty()) << "sin nombre para el empleado: " << sinNombre.join(", ").toStdString();
        // Each tab of the window in turn, the list first.
        QList<QTabWidget *> pestanas = w->findChildren<QTabWidget *>();
        QTabWidget *paginas = pestanas.isEmpty() ? nullptr : pestanas.first();
        const int n = paginas ? paginas->count() : 1;
        for (int i = 0; i < n; ++i) {
            if (paginas) {
                if (!paginas->isTabEnabled(i)) continue;
                // Pages that prepare themselves on a change (a list refreshed
                // on leaving the record) change as the window changes them.
                if (auto *p = qobject_cast<ui::TabPages *>(paginas))
                    p->setActivePage(i);
                else
                    paginas->setCurrentIndex(i);
                QApplication::processEvents();
            }
            const QString nombre = w->objectName() + (paginas ? QStringLiteral("_%1").arg(i + 1) : QString());
            Revisar(w, principal_->FormContainer(), capturas_, nombre);
        }
        if (paginas) paginas->setCurrentIndex(0);
    }

    QString capturas_;
};

TEST_P(AspectoVentanasTest, CadaVentanaMuestraEnteroLoQueTiene) {
    RevisarMenus({
        QStringLiteral("Contratos/Tipos Contratos"),
        QStringLiteral("Contratos/Formas Distribución"),
        QStringLiteral("Contratos/Categorías Estadisticas"),
        QStringLiteral("Utilidades/Mantenimiento Filtros Busqueda"),
        QStringLiteral("Utilidades/Detectar incongruencias en la cancelación"),
        QStringLiteral("Utilidades/Borrar Contratos"),
        QStringLiteral("Utilidades/Mantenimiento Listados"),
        QStringLiteral("Utilidades/Mantenimiento Formularios"),
        QStringLiteral("Consultas/Clientes/Clientes General"),
        QStringLiteral("Consultas/Clientes/Clientes y Conceptos"),
        QStringLiteral("Consultas/Clientes/Clientes y Vencimientos"),
        QStringLiteral("Consultas/Conceptos"),
        QStringLiteral("Consultas/Vencimientos/Vencimientos General"),
        QStringLiteral("Consultas/Vencimientos/Planning Anual"),
    });
}

// The contract types' list, reached from the record as a user reaches it,
// shows the audited type's users and dates whole.
TEST_P(AspectoVentanasTest, LaListaDeTiposDeContratosMuestraEnterosUsuariosYFechas) {
    QAction *a = principal_->AccionMenu(QStringLiteral("Contratos/Tipos Contratos"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    QApplication::processEvents();
    auto *w = qobject_cast<TFormMantenimientoTiposContratos *>(principal_->FormContainer()->ActiveForm());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetFicha")));
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    QApplication::processEvents();
    TqvDBGrid *g = Control<TqvDBGrid>(w, "qvDBGridLista");
    QAbstractItemModel *m = g->model();
    ASSERT_EQ(m->rowCount(), 3);
    int fila = -1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, g->columnOf(QStringLiteral("CODIGO"))).data().toString() == QLatin1String("MANT")) fila = r;
    ASSERT_GE(fila, 0);
    auto texto = [&](const char *campo) {
        return m->index(fila, g->columnOf(QLatin1String(campo))).data().toString().toStdString();
    };
    EXPECT_EQ(texto("USUARIOALTA"), "PFERNANDEZ");
    EXPECT_EQ(texto("FECHAALTA"), "28/08/2026");
    EXPECT_EQ(texto("USUARIOMODIFICACION"), "PFERNANDEZ");
    EXPECT_EQ(texto("FECHAMODIFICACION"), "28/08/2026 20:48:58");
    Revisar(w, principal_->FormContainer(), capturas_, QStringLiteral("FormMantenimientoTiposContratos_lista"));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// The billing, renewal and distribution windows, each from its menu.
TEST_P(AspectoVentanasTest, LasVentanasDeFacturacionYDistribucionMuestranEnteroLoQueTienen) {
    RegistrarMantenimientoGenerarAlbaranes();
    RegistrarConsultasGeneracionAlbaranesIPC();
    RegistrarConsultasRenovacion();
    RegistrarDistribucion();
    RevisarMenus({
        QStringLiteral("Facturación/Facturación"),
        QStringLiteral("Facturación/Generar Albaranes Pte. IPC"),
        QStringLiteral("Consultas/No Renovados"),
        QStringLiteral("Consultas/Direcciones Envio"),
        QStringLiteral("Consultas/Configurar e Imprimir Distribución"),
    });
}

// The contract window comes back from a query or the billing exactly as it was:
// in its place and at its size, nothing of it cut.
TEST_P(AspectoVentanasTest, LaVentanaDeContratosVuelveComoEstabaTrasUnaConsultaOLaFacturacion) {
    RegistrarMantenimientoGenerarAlbaranes();
    TFormMantenimientoContratos *w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = AbrirContratos());
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    const QRect antes = w->geometry();
    const QSize contenedor = principal_->FormContainer()->size();
    for (const char *lateral : {"Vencimientos", "Facturar"}) {
        SCOPED_TRACE(lateral);
        QAbstractButton *b = principal_->BotonLateral(QString::fromUtf8(lateral));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        QWidget *otra = principal_->FormContainer()->ActiveForm();
        ASSERT_NE(otra, nullptr);
        ASSERT_NE(otra, w);
        auto *cerrar = otra->findChild<QAbstractButton *>(QStringLiteral("SpeedButtonCerrar"));
        ASSERT_NE(cerrar, nullptr);
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(principal_->FormContainer()->ActiveForm(), static_cast<QWidget *>(w), 10000);
        QApplication::processEvents();
        EXPECT_EQ(principal_->FormContainer()->size(), contenedor);
        EXPECT_EQ(w->geometry(), antes);
        Revisar(w, principal_->FormContainer(), capturas_,
                QStringLiteral("FormMantenimientoContratos_vuelta_") + QString::fromUtf8(lateral));
    }
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}

// The CPI proposal, opened as the launcher opens it once the increment is given.
TEST_P(AspectoVentanasTest, LaPropuestaDeIPCMuestraEnteroLoQueTiene) {
    RegistrarConsultasIncrementoIPC();
    principal_->AnioIPC = QDate::currentDate().year();
    principal_->TipoIPC = 0;
    principal_->ValorIPC = QStringLiteral("3");
    principal_->ModoIPC = 1;
    QAction *a = principal_->findChild<QAction *>(QStringLiteral("ActionConsultaIncrementoIPC"));
    ASSERT_NE(a, nullptr);
    RevisarAccion(a);
    // The proposal's own figures are read without scrolling sideways: the old
    // amount, the increment (% and net) and the new amount lie whole in the
    // grid's view; on the larger screen the grid holds more than 8 rows.
    QWidget *w = principal_->FormContainer()->ActiveForm();
    ASSERT_NE(w, nullptr);
    auto *rejilla = w->findChild<TqvDBGrid *>(QStringLiteral("qvDBGridConsulta"));
    ASSERT_NE(rejilla, nullptr);
    EXPECT_EQ(rejilla->horizontalScrollBar()->value(), 0);
    for (const char *campo : {"TOTALALBARAN", "PORCENTAJEINCIPC", "TOTALINCREMENTOIPC", "TOTALALBARANNUEVO"}) {
        SCOPED_TRACE(campo);
        const int col = rejilla->columnOf(QLatin1String(campo));
        ASSERT_GE(col, 0);
        EXPECT_LE(rejilla->columnViewportPosition(col) + rejilla->horizontalHeader()->sectionSize(col),
                  rejilla->viewport()->width());
    }
    const int filas = rejilla->viewport()->height() / rejilla->verticalHeader()->defaultSectionSize();
    if (GetParam().height() >= 768)
        EXPECT_GT(filas, 8);
    else
        EXPECT_GE(filas, 5);
}

// The filter dialog and the search window (over the demo's customers, as the
// query windows open it), at their own size, cut nothing either.
TEST_P(AspectoVentanasTest, LosDialogosDeFiltroYBusquedaMuestranEnteroLoQueTienen) {
    auto revisar = [&](QDialog &d) {
        SCOPED_TRACE(d.objectName().toStdString());
        d.show();
        QApplication::processEvents();
        // Shown from the main window, a dialog wears its skin.
        EXPECT_TRUE(d.property(kPropiedadSkin).toBool());
        Revisar(&d, &d, capturas_, d.objectName());
        d.hide();
    };
    TFormDialogoFiltrar filtro(principal_.get());
    revisar(filtro);

    int vistas = 0;
    InstalarEjecutorScan([&](QDialog &d) {
        ++vistas;
        d.setObjectName(QStringLiteral("qvScan"));
        revisar(d);
        return int(QDialog::Rejected);
    });
    TqvDBEditLookup edit(principal_.get());
    ConfigurarBusquedaConsulta(&edit, TBusquedaConsulta::Clientes);
    edit.SetDataBase(&DatosSesion->BaseDatosKelvo);
    edit.AbrirScan(0);
    InstalarEjecutorScan({});
    EXPECT_EQ(vistas, 1);
}

// The contract window from its menu, on a demo contract: the list, the header
// with each of its data tabs, and the shipping list, each a picture of its own.
TEST_P(AspectoVentanasTest, LaVentanaDeContratosMuestraEnteraCadaPestana) {
    TFormMantenimientoContratos *w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = AbrirContratos());
    ASSERT_NE(w, nullptr);
    QVariant id;
    {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-003'"));
        s.open();
        if (s.fetch()) id = s.value(0);
        s.close();
        t.commit();
    }
    ASSERT_FALSE(id.isNull());
    ASSERT_TRUE(comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
    QApplication::processEvents();
    EXPECT_TRUE(DialogService::instance().record().isEmpty());

    auto revisar = [&](const QString &nombre) {
        Revisar(w, principal_->FormContainer(), capturas_, QStringLiteral("FormMantenimientoContratos_") + nombre);
    };
    Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista"));
    revisar(QStringLiteral("lista"));
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetFicha")));
    const char *nombres[] = {"datos", "forma", "vencimientos", "direcciones"};
    ASSERT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->count(), 4);
    for (int i = 0; i < Control<ui::TabPages>(w, "PageControlDatos")->count(); ++i) {
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControlDatos")->setActivePage(i));
        revisar(QLatin1String(nombres[i]));
    }
    // At the start size too, the shipping card's remarks are read with their
    // captions, without scrolling the record.
    {
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControlDatos")->setActivePage(3));
        QApplication::processEvents();
        auto *ficha = w->findChild<QScrollArea *>(QStringLiteral("ScrollFicha"));
        for (const char *rotulo : {"Observaciones Internas:", "Observaciones Etiqueta:"})
            EnteroALaVista(
                Rotulo(Control<TPestanaDireccionesEnvio>(w, "TabSheetDirecciones"), QString::fromUtf8(rotulo)), ficha);
        EnteroALaVista(Control<ui::DBMemo>(w, "TabSheetDirecciones/MemoTextoDirObsNormales"), ficha);
        EnteroALaVista(Control<ui::DBMemo>(w, "TabSheetDirecciones/MemoTextoDirObsEtiqueta"), ficha);
    }
    // The period list, open over the record: each period whole in its column.
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetFicha")));
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvBotonListaAniosClick();
    QApplication::processEvents();
    {
        TqvDBGrid *anios = Control<TqvDBGrid>(w, "qvDBGridListaAnios");
        const int col = anios->columnOf(QStringLiteral("ANIO"));
        ASSERT_GE(col, 0);
        const int sitio = std::min(anios->horizontalHeader()->sectionSize(col),
                                   anios->viewport()->width() - anios->columnViewportPosition(col));
        EXPECT_GE(sitio, QFontMetrics(anios->titleFont()).horizontalAdvance(QStringLiteral("Periodo")) + 4);
        EXPECT_TRUE(principal_->FormContainer()->grab().save(
            capturas_ + QStringLiteral("/FormMantenimientoContratos_periodos.png")));
    }
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvBotonListaAniosClick();
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios")));
    revisar(QStringLiteral("envios"));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// The billing round as a user goes through it: the selection applied, its
// detail with every due date found, and the list of due dates to bill that
// "Vista Previa - Facturación" shows, a window of its own on the screen.
TEST_P(AspectoVentanasTest, LaFacturacionMuestraEnteraLaSeleccionElDetalleYLaLista) {
    RegistrarMantenimientoGenerarAlbaranes();
    TFormMantenimientoGenerarAlbaranes *w = AbrirFacturacionConTodas();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Control<QAbstractButton>(w, "BotonExportar")->isVisible());
    for (int i = 0; i < Control<ui::TabPages>(w, "JvPageControl")->count(); ++i) {
        Control<ui::TabPages>(w, "JvPageControl")->setActivePage(i);
        QApplication::processEvents();
        Revisar(w, principal_->FormContainer(), capturas_,
                QStringLiteral("FormMantenimientoGenerarAlbaranes_seleccion_%1").arg(i + 1));
    }
    RevisarModal(QStringLiteral("FormListaFacturarVencimientos"),
                 [&] { Control<QAbstractButton>(w, "BotonExportar")->click(); });
}

// Every code of the column in sight whole: as wide as its text and the
// cell's margins.
void CodigosEnteros(ui::DBGrid *g, const char *campo) {
    ASSERT_NE(g, nullptr);
    const int col = g->columnOf(QLatin1String(campo));
    ASSERT_GE(col, 0) << campo;
    ASSERT_GT(g->model()->rowCount(), 0) << campo;
    for (int fila = 0; fila < g->model()->rowCount(); ++fila) {
        const QString codigo = g->model()->index(fila, col).data().toString();
        EXPECT_EQ(codigo.size(), 10) << codigo.toStdString();
        EXPECT_LE(g->fontMetrics().horizontalAdvance(codigo) + 6, g->horizontalHeader()->sectionSize(col))
            << campo << " " << codigo.toStdString();
    }
}

// Contract codes as long as they may be (ten characters): the billing's list
// of due dates and the list of contracts not renewed show them whole.
TEST_P(AspectoVentanasTest, LosCodigosDeContratoMasLargosSeLeenEnterosEnLasListas) {
    {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(QStringLiteral("UPDATE CONTRATOSCABECERA SET CODIGO = '0001-' || LPAD(IDCONTRATOSCABECERA, 5, '0')"));
        s.execute();
        t.commit();
    }
    RegistrarMantenimientoGenerarAlbaranes();
    RegistrarConsultasRenovacion();
    TFormMantenimientoGenerarAlbaranes *w = AbrirFacturacionConTodas();
    ASSERT_NE(w, nullptr);
    RevisarModal(
        QStringLiteral("FormListaFacturarVencimientos_codigos"),
        [&] { Control<QAbstractButton>(w, "BotonExportar")->click(); },
        [](QWidget *lista) {
            CodigosEnteros(lista->findChild<TqvDBGrid *>(QStringLiteral("qvDBGridConsulta")), "CODIGOCONTRATO");
        });

    QAction *b = principal_->AccionMenu(QStringLiteral("Consultas/No Renovados"));
    ASSERT_NE(b, nullptr);
    b->trigger();
    QApplication::processEvents();
    QWidget *r = principal_->FormContainer()->ActiveForm();
    ASSERT_NE(r, nullptr);
    // The demo's contracts, of this year, are not renewed for the next one yet.
    auto *anio = r->findChild<QSpinBox *>(QStringLiteral("RxSpinAnioActual"));
    ASSERT_NE(anio, nullptr);
    anio->setValue(QDate::currentDate().year() + 1);
    QApplication::processEvents();
    CodigosEnteros(r->findChild<TqvDBGrid *>(QStringLiteral("qvDBGridConsulta")), "CODIGO");
    Revisar(r, principal_->FormContainer(), capturas_, QStringLiteral("FormConsultasRenovacion_codigos"));
}

// The contract window on a demo contract of each billing mode, each reached
// as a user reaches it, from its row of the list while another data tab shows:
// the window shows that contract (its code, its period's mode, its lines) and
// its data tab whole (the names of its series, payment and portfolio too),
// with the concept grid in sight and its quantities, prices and amounts in
// sight beside the names; in the hidden mode (DEMO-005) with the side list of
// the lines shown on the invoice.
TEST_P(AspectoVentanasTest, LaVentanaDeContratosMuestraEnteroCadaModoDeFacturacion) {
    DarSerieYFormaPagoDemo();
    TFormMantenimientoContratos *w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = AbrirContratos());
    ASSERT_NE(w, nullptr);
    struct Modo {
        const char *codigo;
        int modo;
        int lineas;
        const char *nombre;
    };
    // DEMO-005 last: the window opens on it, the first of the list by type.
    const Modo modos[] = {{"DEMO-001", 0, 2, "global"}, {"DEMO-003", 1, 2, "detallada"}, {"DEMO-005", 2, 2, "oculta"}};
    for (const Modo &m : modos) {
        SCOPED_TRACE(m.codigo);
        // Its row of the list, double-clicked, while the record showed its due
        // dates: the data tab, opened then, shows the contract's own mode.
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControlDatos")->setActivePage(2));
        QApplication::processEvents();
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
        QApplication::processEvents();
        db::DataSet &lista = comunes_->qContratosCabecera;
        ASSERT_TRUE(lista.active());
        ASSERT_TRUE(lista.locate(QStringLiteral("CODIGO"), QString::fromLatin1(m.codigo)));
        QApplication::processEvents();
        emit Control<TqvDBGrid>(w, "qvDBGridLista")
            ->doubleClicked(Control<TqvDBGrid>(w, "qvDBGridLista")->currentIndex());
        QApplication::processEvents();
        ASSERT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControlDatos")->setActivePage(0));
        QApplication::processEvents();
        // The contract of the row, in the window's edits and its data.
        EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditCodigo")->text().toStdString(), m.codigo);
        EXPECT_EQ(comunes_->tContratosCabecera.fieldByName(QStringLiteral("CODIGO")).asString().toStdString(),
                  m.codigo);
        EXPECT_EQ(comunes_->tContratosFicha.fieldByName(QStringLiteral("DETALLARALBARANSN")).asInteger(), m.modo);
        EXPECT_EQ(Control<TqvDBRadioGroup>(w, "TabSheetDatos/RadioGroupAlFacturar")->itemIndex(), m.modo);
        EXPECT_EQ(Control<QWidget>(w, "TabSheetDatos/PanelOculto")->isVisible(), m.modo == 2);
        // In the hidden mode, the side list is of its lines: what it shows and what it leaves.
        if (m.modo == 2) {
            EXPECT_EQ(Control<QTableWidget>(w, "TabSheetDatos/PanelRellenarConceptos")->rowCount(), m.lineas);
            EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelMostrado")->text().toStdString(), "850,00");
            EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelResto")->text().toStdString(), "360,00");
            // Both sums in sight with their captions, wherever the side list stands.
            auto *ficha = w->findChild<QScrollArea *>(QStringLiteral("ScrollFicha"));
            for (QWidget *suma : {static_cast<QWidget *>(Control<QLabel>(w, "TabSheetDatos/LabelMostrado")),
                                  static_cast<QWidget *>(Control<QLabel>(w, "TabSheetDatos/LabelResto")),
                                  static_cast<QWidget *>(Rotulo(Control<TPestanaConceptos>(w, "TabSheetDatos"),
                                                                QStringLiteral("Mostrado:"))),
                                  static_cast<QWidget *>(Rotulo(Control<TPestanaConceptos>(w, "TabSheetDatos"),
                                                                QStringLiteral("Resto:")))})
                EnteroALaVista(suma, ficha);
        }
        TqvDBGrid *conceptos = Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato");
        EXPECT_EQ(conceptos->model()->rowCount(), m.lineas);
        // The mark of the lines shown on the invoice is a check box, whatever contract came before.
        const int marca = conceptos->columnOf(QStringLiteral("DETALLARENFACTURASN"));
        EXPECT_EQ(marca >= 0, m.modo == 2);
        if (marca >= 0) {
            EXPECT_TRUE(conceptos->columns().at(marca).checkBox);
        }
        EXPECT_EQ(Control<TqvDBEdit>(w, "TabSheetDatos/qvDBEditNombreFormaPago")->text().toStdString(),
                  "Recibo domiciliado 30 días");
        Revisar(w, principal_->FormContainer(), capturas_,
                QStringLiteral("FormMantenimientoContratos_datos_") + QLatin1String(m.nombre));
        // Without scrolling sideways: a price off the grid's right edge is not read.
        for (const char *campo : {"CANTIDAD", "PRECIO", "DESCUENTO", "IMPORTELINEA"}) {
            const int c = conceptos->columnOf(QLatin1String(campo));
            ASSERT_GE(c, 0) << campo;
            const int desde = conceptos->columnViewportPosition(c);
            EXPECT_GE(desde, 0) << campo;
            EXPECT_LE(desde + conceptos->horizontalHeader()->sectionSize(c), conceptos->viewport()->width()) << campo;
        }
    }
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

// The windows a user meets on the way to a print: the listing print dialog,
// the preview of a listing, the designer, the file dialogs, the column
// chooser and the folder picker, each at the screen's size.
TEST_P(AspectoVentanasTest, LosDialogosDeImpresionVistaDisenadorYFicherosMuestranEnteroLoQueTienen) {
    ASSERT_GT(CrearPlantillasDemo(*comunes_), 0);
    DatosSesion->IBTransaccion.commitRetaining();
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, 6000));
    comunes_->qContratosCabecera.close();
    comunes_->qContratosCabecera.open();
    RevisarModal(QStringLiteral("FormImprimirListado"), [&] {
        TFormImprimirListado d(principal_.get());
        d.TipoListado = 6000;
        d.exec();
    });

    // The preview and the designer, maximised on the screen as they open.
    const rpt::Report plantilla = PlantillaDemoListado(6000);
    rpt::Bindings b;
    b.setMain(QStringLiteral("qContratosCabecera"), &comunes_->qContratosCabecera);
    std::shared_ptr<rpt::Document> doc = rpt::prepare(plantilla, b, {});
    {
        rpt::PreviewWindow vista(doc, {});
        vista.showNormal();
        vista.resize(GetParam() - (vista.frameGeometry().size() - vista.size()));
        QApplication::processEvents();
        RevisarVentana(&vista, GetParam(), capturas_, QStringLiteral("VistaPrevia"));
        vista.close();
    }
    {
        rpt::DesignerOptions o;
        o.caption = QStringLiteral("Edición Listado");
        o.bindings = b;
        rpt::DesignerWindow disenador(plantilla, o);
        // As a window manager maximises it: shown at its own size first, then
        // made as large as the screen once it is up.
        disenador.show();
        QApplication::processEvents();
        disenador.resize(GetParam() - (disenador.frameGeometry().size() - disenador.size()));
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        RevisarVentana(&disenador, GetParam(), capturas_, QStringLiteral("Disenador"));
        // The page whole across its view.
        auto *vista = disenador.findChild<QGraphicsView *>(QStringLiteral("Diseno"));
        ASSERT_NE(vista, nullptr);
        const QRect pagina = vista->mapFromScene(vista->sceneRect()).boundingRect();
        EXPECT_LE(pagina.width(), vista->viewport()->width()) << "la página no cabe a lo ancho";
        // The properties one row after another from the top, not spread over the panel.
        auto *propiedades = disenador.findChild<QScrollArea *>(QStringLiteral("Propiedades"));
        ASSERT_NE(propiedades, nullptr);
        ASSERT_NE(propiedades->widget(), nullptr);
        int abajo = 0;
        QList<QWidget *> filas;
        for (QWidget *h : propiedades->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (h->isVisible()) filas << h;
        std::sort(filas.begin(), filas.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        for (QWidget *h : filas) {
            EXPECT_LE(h->y() - abajo, 24) << "hueco sobre " << h->metaObject()->className() << " a " << h->y();
            abajo = std::max(abajo, h->geometry().bottom());
        }
        disenador.reject();
    }

    // The file dialogs Qt draws, as the template store opens them.
    for (const bool guardar : {false, true}) {
        QFileDialog f(principal_.get(),
                      guardar ? QStringLiteral("Exportar un Listado") : QStringLiteral("Importar un Listado"));
        f.setOption(QFileDialog::DontUseNativeDialog);
        f.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        f.setNameFilters({QStringLiteral("Plantillas de informe (*.QR2 *.qr2)")});
        f.setDirectory(QDir::homePath());
        f.show();
        QApplication::processEvents();
        QStringList textos;
        for (QLabel *l : f.findChildren<QLabel *>()) textos << l->text();
        for (QAbstractButton *bt : f.findChildren<QAbstractButton *>()) textos << bt->text();
        for (const char *ingles : {"Look in:", "File &name:", "Files of type:", "&Save", "&Open", "Cancel"})
            EXPECT_FALSE(textos.contains(QLatin1String(ingles))) << ingles;
        RevisarVentana(&f, GetParam(), capturas_,
                       guardar ? QStringLiteral("DialogoGuardar") : QStringLiteral("DialogoAbrir"));
        f.reject();
    }

    {
        TFormSeleccionColumnas c(principal_.get());
        c.setWindowTitle(QStringLiteral("Columnas a Visualizar"));
        Control<QListWidget>(c, "ListBoxTotal")
            ->addItems({QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Cliente")});
        c.show();
        RevisarVentana(&c, GetParam(), capturas_, QStringLiteral("FormSeleccionColumnas"));
        c.reject();
    }
    {
        TFormSeleccionarDirectorio d(principal_.get());
        d.show();
        RevisarVentana(&d, GetParam(), capturas_, QStringLiteral("FormSeleccionarDirectorio"));
        d.reject();
    }
}

// The layout check sees a lookup's name, a read-only edit and a combo box's
// choice that their room cuts, and leaves alone an edit the user types in,
// which shows its beginning and scrolls.
TEST(AspectoRevision, VeNombresYCombosCortados) {
    struct Caso {
        const char *nombre;
        enum { Combo, NombreDeBusqueda, SoloLectura, Escribible } control;
        int ancho;
        bool cortado;
    };
    const Caso casos[] = {
        {"combo estrecho", Caso::Combo, 50, true},
        {"combo ancho", Caso::Combo, 200, false},
        {"nombre de búsqueda estrecho", Caso::NombreDeBusqueda, 50, true},
        {"nombre de búsqueda ancho", Caso::NombreDeBusqueda, 200, false},
        {"edit de solo lectura estrecho", Caso::SoloLectura, 50, true},
        {"edit que se escribe estrecho", Caso::Escribible, 50, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QWidget ventana;
        ventana.resize(400, 60);
        QWidget *control = nullptr;
        if (c.control == Caso::Combo) {
            auto *combo = new QComboBox(&ventana);
            combo->addItems({QStringLiteral("Trimestral"), QStringLiteral("Mensual")});
            control = combo;
        } else {
            auto *busqueda = new TqvDBEditLookup(&ventana);
            busqueda->setGeometry(0, 10, 80, 24);
            busqueda->setVisible(c.control == Caso::NombreDeBusqueda);
            auto *e = new QLineEdit(QStringLiteral("Albaranes de venta"), &ventana);
            e->setReadOnly(c.control == Caso::SoloLectura);
            e->setCursorPosition(0);
            control = e;
        }
        control->setGeometry(84, 10, c.ancho, 24);
        ventana.show();
        QApplication::processEvents();
        QStringList nombres;
        for (const QString &f : aspecto::Cortados(&ventana))
            if (f.startsWith(QLatin1String("combo ")) || f.startsWith(QLatin1String("nombre "))) nombres << f;
        EXPECT_EQ(nombres.size(), c.cortado ? 1 : 0) << nombres.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Tamanos, AspectoVentanasTest, ::testing::Values(QSize(1024, 720), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize> &i) {
                             return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
