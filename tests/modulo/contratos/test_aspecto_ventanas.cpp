// What a user sees: every registered window, opened from its menu over a fresh
// demo database offscreen, in the container of a main window of 1024 x 720 (its
// starting size) and of 1366 x 768. Nothing it shows may be cut: no label,
// button, tab or grid title wider than its room, no window smaller than its
// content, no long text of an edit shown by its end; every button lies where it
// can be reached without scrolling sideways, and draws its icon whole. Each
// window (and each of its tabs) leaves a picture of what the container shows
// under build/capturas/<width>x<height>.
#include "modulo/consultas/ConsultasVentanas.h"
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
#include "tests/modulo/contratos/principal_prueba.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using ui::DialogService;

namespace {

QString SinAtajo(QString t) {
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t;
}

QString Ruta(const QWidget *w, const QWidget *ventana) {
    QStringList r;
    for (const QWidget *p = w; p && p != ventana; p = p->parentWidget())
        r.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return r.join(QLatin1Char('/'));
}

// Whether the column is meant to show the value whole: a date, time or
// date-time always, any other value no longer than the characters the column
// was designed for (a longer free text may end cut, as in any grid).
bool ValorDeSuAncho(ui::DBGrid *g, int columna, const QString &texto) {
    const db::Field *f = g->columnField(columna);
    if (!f) return false;
    const db::FieldType t = f->dataType();
    if (t == db::FieldType::Date || t == db::FieldType::Time || t == db::FieldType::DateTime) return true;
    return texto.size() <= g->columns().at(columna).width;
}

// Every value of the grid's fetched rows that its column cuts, of those meant
// to show whole: the text as the cell shows it, in the cell's font, against the
// room the style leaves it.
QStringList ValoresCortados(ui::DBGrid *g, const QString &donde) {
    QStringList fallos;
    QAbstractItemModel *m = g->model();
    QHeaderView *h = g->horizontalHeader();
    for (int i = 0; i < m->columnCount(); ++i) {
        if (h->isSectionHidden(i) || g->columns().at(i).checkBox) continue;
        for (int fila = 0; fila < m->rowCount(); ++fila) {
            const QModelIndex idx = m->index(fila, i);
            const QString texto = idx.data(Qt::DisplayRole).toString();
            if (texto.isEmpty() || !ValorDeSuAncho(g, i, texto)) continue;
            const QVariant fuente = idx.data(Qt::FontRole);
            const QFontMetrics fm(fuente.isValid() ? fuente.value<QFont>() : g->font());
            // The item view's text keeps the focus frame's margin and one pixel from each side.
            const int margen = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
            const int sitio = h->sectionSize(i) - 2 * margen;
            const int ancho = fm.horizontalAdvance(texto);
            if (ancho > sitio) {
                fallos << QStringLiteral("valor %1 \"%2\" de \"%3\": %4 > %5")
                              .arg(donde, texto, g->columns().at(i).title)
                              .arg(ancho)
                              .arg(sitio);
                break;  // one value tells the column
            }
        }
    }
    return fallos;
}

// Every shown text of the window that does not fit where it stands.
QStringList Cortados(QWidget *ventana) {
    QStringList fallos;
    const QList<QWidget *> hijos = ventana->findChildren<QWidget *>();
    for (QWidget *w : hijos) {
        if (!w->isVisibleTo(ventana) || w->width() <= 0) continue;
        const QString donde = Ruta(w, ventana);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
            QString texto = SinAtajo(l->text());
            if (Qt::mightBeRichText(texto)) {
                QTextDocument d;
                d.setDefaultFont(l->font());
                d.setHtml(texto);
                texto = d.toPlainText();
            }
            int ancho = 0;
            for (const QString &linea : texto.split(QLatin1Char('\n')))
                ancho = std::max(ancho, l->fontMetrics().horizontalAdvance(linea));
            if (ancho > l->contentsRect().width() - 2 * l->margin())
                fallos << QStringLiteral("etiqueta %1 \"%2\": %3 > %4").arg(donde, texto).arg(ancho).arg(l->contentsRect().width());
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->text().isEmpty() || qobject_cast<QTabBar *>(w->parentWidget())) continue;
            // A check box or radio button asks for its mark and its text; any
            // other button for its text and icon inside its frame.
            const bool marca = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
            const QString texto = SinAtajo(b->text());
            const int pide = marca ? b->sizeHint().width()
                                   : b->fontMetrics().horizontalAdvance(texto) +
                                         (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 6;
            if (pide > b->width())
                fallos << QStringLiteral("botón %1 \"%2\": %3 > %4").arg(donde, SinAtajo(b->text())).arg(pide).arg(b->width());
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                const QString texto = SinAtajo(t->tabText(i));
                const int ancho = t->fontMetrics().horizontalAdvance(texto);
                if (t->isTabVisible(i) && ancho > t->tabRect(i).width())
                    fallos << QStringLiteral("pestaña %1 \"%2\": %3 > %4").arg(donde, texto).arg(ancho).arg(t->tabRect(i).width());
            }
        } else if (auto *g = qobject_cast<ui::DBGrid *>(w)) {
            QHeaderView *h = g->horizontalHeader();
            const QFontMetrics fm(g->titleFont());
            for (int i = 0; i < g->columns().size(); ++i) {
                if (h->isSectionHidden(i)) continue;
                // The title wraps at its words within the grid's title lines.
                QString titulo = g->columns().at(i).title;
                titulo.replace(QLatin1Char('~'), QLatin1Char('\n'));
                const int sitio = h->sectionSize(i) - 4;
                const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, sitio), 10000), Qt::TextWordWrap, titulo);
                if (r.width() > sitio || r.height() > g->titleLines() * fm.height())
                    fallos << QStringLiteral("título %1 \"%2\": %3 x %4 en %5 x %6")
                                  .arg(donde, titulo)
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(sitio)
                                  .arg(g->titleLines() * fm.height());
            }
            fallos += ValoresCortados(g, donde);
        }
    }
    // The window holds its content: never below what its layout needs.
    const QSize minimo = ventana->layout() ? ventana->layout()->totalMinimumSize() : ventana->minimumSizeHint();
    if (ventana->width() < minimo.width() || ventana->height() < minimo.height())
        fallos << QStringLiteral("ventana %1: %2 x %3 < %4 x %5")
                      .arg(ventana->objectName())
                      .arg(ventana->width())
                      .arg(ventana->height())
                      .arg(minimo.width())
                      .arg(minimo.height());
    return fallos;
}

// The rectangle of w, in the coordinates of vista, that a user can bring into
// sight without scrolling sideways: every ancestor up to vista clips it, but a
// viewport that scrolls up and down only clips it sideways.
bool AlAlcance(QWidget *w, QWidget *vista) {
    QRect r(w->mapTo(vista, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect area = p == vista ? p->rect() : QRect(p->mapTo(vista, QPoint(0, 0)), p->size());
        auto *desplazable = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (desplazable && desplazable->viewport() == p &&
            desplazable->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            // Up and down it comes into view by scrolling: it stands for the viewport's height.
            r.setTop(area.top());
            r.setHeight(std::min(r.height(), area.height()));
        }
        if (r.left() < area.left() || r.right() > area.right() || r.top() < area.top() || r.bottom() > area.bottom())
            return false;
        if (p == vista) break;
    }
    return true;
}

// The pixels the icon of b changes when b paints itself, against those its
// pixmap at the size b asks for covers: drawn whole, the first are at least
// nearly all of the second; squeezed by the frame or the padding, far fewer.
bool DibujaSuIcono(QAbstractButton *b) {
    const QIcon icono = b->icon();
    const QSize tam = icono.actualSize(b->iconSize());
    const QImage propio = icono.pixmap(tam).toImage().convertToFormat(QImage::Format_ARGB32);
    int cubre = 0;
    for (int y = 0; y < propio.height(); ++y)
        for (int x = 0; x < propio.width(); ++x)
            if (qAlpha(propio.pixel(x, y)) >= 128) ++cubre;
    if (cubre == 0) return true;
    auto pinta = [b] {
        QImage img(b->size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        b->render(&img);
        return img;
    };
    const QImage con = pinta();
    b->setIcon(QIcon());
    const QImage sin = pinta();
    b->setIcon(icono);
    int cambia = 0;
    for (int y = 0; y < con.height(); ++y)
        for (int x = 0; x < con.width(); ++x)
            if (con.pixel(x, y) != sin.pixel(x, y)) ++cambia;
    return cambia * 10 >= cubre * 9;
}

// The room a line edit gives its text, as it lays it out when it paints.
int SitioTexto(QLineEdit *e) {
    QStyleOptionFrame op;
    op.initFrom(e);
    op.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &op, e) : 0;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &op, e);
    r = r.marginsRemoved(e->textMargins());
    return r.width() - 4;  // the edit's own margin of 2 on each side
}

// Every button of the window that a user cannot reach where it stands or whose
// icon is not drawn whole, and every edit whose long text shows its end.
QStringList FueraDeAlcance(QWidget *ventana, QWidget *vista) {
    QStringList fallos;
    const QList<QWidget *> hijos = ventana->findChildren<QWidget *>();
    for (QWidget *w : hijos) {
        if (!w->isVisibleTo(ventana)) continue;
        auto *b = qobject_cast<QAbstractButton *>(w);
        auto *q = qobject_cast<TqvBoton *>(w);
        if ((b || q) && !qobject_cast<QTabBar *>(w->parentWidget())) {
            const QString donde = Ruta(w, ventana);
            const QString texto = b ? SinAtajo(b->text()) : SinAtajo(q->Caption());
            if (w->width() <= 0 || w->height() <= 0 || !AlAlcance(w, vista))
                fallos << QStringLiteral("fuera de alcance %1 \"%2\"").arg(donde, texto);
            const bool marca = qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w);
            auto *t = qobject_cast<QToolButton *>(w);
            if (b && !marca && !b->icon().isNull() && !(t && t->toolButtonStyle() == Qt::ToolButtonTextOnly) &&
                !DibujaSuIcono(b))
                fallos << QStringLiteral("icono sin dibujar %1 \"%2\"").arg(donde, texto);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->hasFocus() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) continue;
            if (e->fontMetrics().horizontalAdvance(e->text()) > SitioTexto(e) && e->cursorPosition() != 0)
                fallos << QStringLiteral("texto por su final %1 \"%2\"").arg(Ruta(w, ventana), e->text());
        }
    }
    return fallos;
}

QString CarpetaCapturas(const QSize &tam) {
    const QString c = QStringLiteral(TARVO_BUILD_DIR "/capturas/%1x%2").arg(tam.width()).arg(tam.height());
    QDir().mkpath(c);
    return c;
}

// What a user sees of the window: the pictures are taken of what shows it, the
// checks made on the window.
void Revisar(QWidget *w, QWidget *vista, const QString &carpeta, const QString &nombre) {
    // Every pending layout pass done, as the user sees the window a moment later:
    // one pass can post another (a scroll area's content that grows), and a
    // window that has just let events run meanwhile has them in another order.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    EXPECT_TRUE(vista->grab().save(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png")));
    QStringList fallos = Cortados(w);
    fallos += FueraDeAlcance(w, vista);
    EXPECT_TRUE(fallos.isEmpty()) << nombre.toStdString() << ":\n" << fallos.join('\n').toStdString();
}

class AspectoVentanasTest : public PrincipalPrueba, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarConContratosDemo();
        AuditarTipoDemo();
        principal_->resize(GetParam());
        QApplication::processEvents();
        capturas_ = CarpetaCapturas(GetParam());
    }
    // A demo contract type made and then changed, at a time of day, by the
    // user of the longest name (ten letters): its list shows every column filled.
    void AuditarTipoDemo() {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(QStringLiteral("UPDATE CONTRATOSTIPOS SET USUARIOALTA = 5, FECHAALTA = '28.08.2026 09:48:58',\n"
                                 "  USUARIOMODIFICACION = 5, FECHAMODIFICACION = '28.08.2026 20:48:58'\n"
                                 "WHERE CODIGO = 'MANT'"));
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
        // Each tab of the window in turn, the list first.
        QList<QTabWidget *> pestanas = w->findChildren<QTabWidget *>();
        QTabWidget *paginas = pestanas.isEmpty() ? nullptr : pestanas.first();
        const int n = paginas ? paginas->count() : 1;
        for (int i = 0; i < n; ++i) {
            if (paginas) {
                if (!paginas->isTabEnabled(i)) continue;
                // Pages that prepare themselves on a change (a list refreshed
                // on leaving the record) change as the window changes them.
                if (auto *p = qobject_cast<ui::TabPages *>(paginas)) p->setActivePage(i);
                else paginas->setCurrentIndex(i);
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
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetFicha));
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetLista));
    QApplication::processEvents();
    TqvDBGrid *g = w->qvDBGridLista;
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
    QAction *a = principal_->AccionMenu(QStringLiteral("Contratos/Contratos"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    QApplication::processEvents();
    auto *w = qobject_cast<TFormMantenimientoContratos *>(principal_->FormContainer()->ActiveForm());
    ASSERT_NE(w, nullptr);
    QElapsedTimer reloj;
    reloj.start();
    while (!w->Inicializada() && reloj.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w->Inicializada());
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
        if (qEnvironmentVariableIsSet("DEPURA")) {
            QApplication::processEvents();
            QWidget *c = w->findChild<QWidget *>("ContenidoFicha");
            QWidget *vp = w->findChild<QWidget *>("qt_scrollarea_viewport");
            fprintf(stderr, "%s win %dx%d cont %dx%d min %dx%d vp %dx%d\n", qPrintable(nombre), w->width(), w->height(), c->width(), c->height(), c->minimumSizeHint().width(), c->minimumSizeHint().height(), vp->width(), vp->height());
            for (QWidget *h : c->findChildren<QWidget *>()) if (h->isVisible() && (h->parentWidget()->objectName()=="PanelCabecera" || h->parentWidget()->objectName()=="PanelPeriodo"|| h->objectName().startsWith("TabSheet")|| h->objectName().startsWith("Group")|| h->objectName().startsWith("Panel"))) fprintf(stderr, "  %s %s min %dx%d size %dx%d\n", h->metaObject()->className(), qPrintable(h->objectName()), h->minimumSizeHint().width(), h->minimumSizeHint().height(), h->width(), h->height());
        }
        Revisar(w, principal_->FormContainer(), capturas_, QStringLiteral("FormMantenimientoContratos_") + nombre);
    };
    w->PageControl->setActivePage(w->TabSheetLista);
    revisar(QStringLiteral("lista"));
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetFicha));
    const char *nombres[] = {"datos", "forma", "vencimientos", "direcciones"};
    ASSERT_EQ(w->PageControlDatos->count(), 4);
    for (int i = 0; i < w->PageControlDatos->count(); ++i) {
        ASSERT_TRUE(w->PageControlDatos->setActivePage(i));
        revisar(QLatin1String(nombres[i]));
    }
    // The period list, open over the record: each period whole in its column.
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetFicha));
    w->Cabecera->qvBotonListaAniosClick();
    QApplication::processEvents();
    {
        TqvDBGrid *anios = w->Cabecera->qvDBGridListaAnios;
        const int col = anios->columnOf(QStringLiteral("ANIO"));
        ASSERT_GE(col, 0);
        const int sitio = std::min(anios->horizontalHeader()->sectionSize(col),
                                   anios->viewport()->width() - anios->columnViewportPosition(col));
        EXPECT_GE(sitio, QFontMetrics(anios->titleFont()).horizontalAdvance(QStringLiteral("Periodo")) + 4);
        EXPECT_TRUE(principal_->FormContainer()->grab().save(capturas_ + QStringLiteral("/FormMantenimientoContratos_periodos.png")));
    }
    w->Cabecera->qvBotonListaAniosClick();
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetEnvios));
    revisar(QStringLiteral("envios"));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tamanos, AspectoVentanasTest,
                         ::testing::Values(QSize(1024, 720), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize> &i) {
                             return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
