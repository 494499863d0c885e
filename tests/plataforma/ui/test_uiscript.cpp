// The window script seam over a small window: each command, the modal case, a
// handler that pumps events, and the failure path.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/uiscript.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A button of our own kind: a widget that tells a click by its clicked() signal.
class Pulsable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (rect().contains(e->position().toPoint())) emit clicked();
    }
};

template <class T>
T *add(QWidget *parent, QLayout *lay, const char *name) {
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    lay->addWidget(w);
    return w;
}

// A main window with one control of each kind, a grid over a memory dataset, a
// menu that opens a modal dialog, a side bar and a long run.
struct Ventana {
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    QMainWindow win;
    QLineEdit *plano, *consulta, *siguiente;
    ui::DBLineEdit *nombre;
    QSpinBox *spin;
    QDateEdit *fecha;
    QComboBox *combo;
    QCheckBox *casilla;
    QRadioButton *opcionA, *opcionB;
    QPushButton *boton, *desactivado, *largo, *lateral;
    QLabel *estado;
    Pulsable *propio;
    ui::DBGrid *rejilla;
    ui::TabPages *paginas;
    int pulsaciones = 0;
    int atajos = 0;
    int salidasConsulta = 0;
    int salidas = 0;
    QList<int> teclasRejilla;
    QStringList salida;
    QList<int> fallos;

    Ventana() {
        ds.addField("ID", db::FieldType::Integer);
        ds.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
        ds.addField("MARCA", db::FieldType::Integer);
        ds.addField("FECHA", db::FieldType::Date);
        ds.open();
        for (int i = 1; i <= 4; ++i) {
            ds.append();
            ds.fieldByName("ID").setAsInteger(i);
            ds.fieldByName("NOMBRE").setAsString(QStringLiteral("Fila %1").arg(i));
            ds.fieldByName("MARCA").setAsInteger(0);
            ds.fieldByName("FECHA").setAsDateTime(QDateTime(QDate(2024, 3, i), QTime(0, 0)));
            ds.post();
        }
        ds.first();

        win.setObjectName(QStringLiteral("FormPrueba"));
        auto *central = new QWidget(&win);
        auto *lay = new QVBoxLayout(central);
        plano = add<QLineEdit>(central, lay, "EditPlano");
        consulta = add<QLineEdit>(central, lay, "EditConsulta");
        consulta->setProperty(ui::kUiScriptLeaveAfterTyping, true);
        siguiente = add<QLineEdit>(central, lay, "EditSiguiente");
        nombre = add<ui::DBLineEdit>(central, lay, "EditNombre");
        nombre->setDataSource(&src);
        nombre->setDataField(QStringLiteral("NOMBRE"));
        spin = add<QSpinBox>(central, lay, "SpinCantidad");
        spin->setRange(0, 100);
        fecha = add<QDateEdit>(central, lay, "DateFecha");
        fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        combo = add<QComboBox>(central, lay, "ComboTipo");
        combo->addItems({QStringLiteral("Mensual"), QStringLiteral("Anual")});
        casilla = add<QCheckBox>(central, lay, "CheckBaja");
        opcionA = add<QRadioButton>(central, lay, "RadioA");
        opcionB = add<QRadioButton>(central, lay, "RadioB");
        opcionA->setChecked(true);
        boton = add<QPushButton>(central, lay, "BotonContar");
        desactivado = add<QPushButton>(central, lay, "BotonDesactivado");
        desactivado->setEnabled(false);
        largo = add<QPushButton>(central, lay, "BotonLargo");
        lateral = add<QPushButton>(central, lay, "BarraContratos");
        lateral->setText(QStringLiteral("Contratos"));
        propio = add<Pulsable>(central, lay, "BotonPropio");
        propio->setMinimumSize(40, 20);
        QObject::connect(propio, &Pulsable::clicked, [this] { ++pulsaciones; });
        estado = add<QLabel>(central, lay, "LabelEstado");
        rejilla = add<ui::DBGrid>(central, lay, "Rejilla");
        rejilla->setDataSource(&src);
        rejilla->setControlType({QStringLiteral("MARCA;CheckBox;1;0")});
        // The date column is edited with the date picker, as the forms' grids do.
        rejilla->setColumnEditor(QStringLiteral("FECHA"),
                                 [](QWidget *padre) { return new ui::DBDateTimePicker(padre); });
        // What the grid's own key hook sees: the keys a user gives the grid.
        rejilla->onKeyDown = [this](ui::DBGrid &, int &tecla, Qt::KeyboardModifiers) { teclasRejilla << tecla; };
        paginas = add<ui::TabPages>(central, lay, "Paginas");
        for (const char *p : {"PaginaUno", "PaginaDos", "PaginaVetada"}) {
            auto *w = new QWidget;
            w->setObjectName(QString::fromLatin1(p));
            paginas->addTab(w, QStringLiteral("&") + QString::fromLatin1(p + 6));
        }
        paginas->beforeChange = [](int, int to, bool) { return to != 2; };
        win.setCentralWidget(central);
        QObject::connect(boton, &QPushButton::clicked, [this] { ++pulsaciones; });
        QObject::connect(lateral, &QPushButton::clicked, [this] { estado->setText(QStringLiteral("lateral")); });
        // A long run that pumps events, as a busy bar does.
        QObject::connect(largo, &QPushButton::clicked, [this] {
            estado->setText(QStringLiteral("trabajando"));
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            estado->setText(QStringLiteral("hecho"));
        });
        consulta->installEventFilter(&filtro);
        filtro.alSalir = [this] { ++salidasConsulta; };

        QMenu *archivo = win.menuBar()->addMenu(QStringLiteral("&Archivo"));
        QMenu *sub = archivo->addMenu(QStringLiteral("Más"));
        QObject::connect(sub->addAction(QStringLiteral("&Diálogo")), &QAction::triggered, [this] { abrirDialogo(); });
        QAction *apagada = archivo->addAction(QStringLiteral("Apagada"));
        apagada->setEnabled(false);
        auto *cerrar = new QAction(&win);
        cerrar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
        cerrar->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(cerrar, &QAction::triggered, [this] { ++atajos; });
        win.addAction(cerrar);

        win.resize(600, 800);
        win.show();
        QApplication::setActiveWindow(&win);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&win));
    }

    // A modal dialog; after it closes its text goes to the status label.
    void abrirDialogo() {
        QDialog d(&win);
        d.setObjectName(QStringLiteral("DialogoPrueba"));
        auto *lay = new QVBoxLayout(&d);
        auto *edit = add<QLineEdit>(&d, lay, "EditDialogo");
        auto *ok = add<QPushButton>(&d, lay, "BotonAceptar");
        QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        estado->setText(QStringLiteral("dialogo abierto"));
        const int r = d.exec();
        estado->setText(r == QDialog::Accepted ? edit->text() : QStringLiteral("cancelado"));
        principalVisibleTrasDialogo = win.isVisible();
    }
    bool principalVisibleTrasDialogo = false;

    struct Filtro : QObject {
        std::function<void()> alSalir;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::FocusOut && alSalir) alSalir();
            return false;
        }
    } filtro;

    ui::UiScriptHooks hooks() {
        ui::UiScriptHooks h;
        h.output = [this](const QString &l) { salida << l; };
        // Recorded; a modal window left open is closed, as the end of the run would.
        h.fail = [this](int status) {
            fallos << status;
            if (QWidget *m = QApplication::activeModalWidget()) m->close();
        };
        h.quit = [this] { ++salidas; };
        h.sideBarButton = [this](const QString &t) -> QAbstractButton * {
            return t == lateral->text() ? lateral : nullptr;
        };
        return h;
    }

    // Runs the lines to their end; false when they did not end in time.
    bool correr(ui::UiScript &s, const QStringList &lines) {
        s.setLines(lines);
        s.start();
        return QTest::qWaitFor([&] { return s.isDone(); }, 15000);
    }
};

}  // namespace

TEST(UiScript, LinesAreReadWithTheirCommentsAndArguments) {
    struct Caso {
        const char *line;
        const char *command;
        QStringList args;
    } casos[] = {
        {"   # solo comentario", "", {}},
        {"menu Consultas/Clientes/Clientes General  # abre", "menu", {"Consultas/Clientes/Clientes General"}},
        {"escribe EditCalle Mayor \\#3", "escribe", {"EditCalle", "Mayor #3"}},
        {"escribe EditCalle", "escribe", {"EditCalle", ""}},
        {"espera FormX 2,5", "espera", {"FormX", "2,5"}},
        {"celda Rejilla 2 NOMBRE Juan Pérez", "celda", {"Rejilla", "2", "NOMBRE", "Juan Pérez"}},
        {"valor Rejilla 3 NOMBRE", "valor", {"Rejilla", "3", "NOMBRE"}},
        {"tecla Rejilla Ctrl+F4\r", "tecla", {"Rejilla", "Ctrl+F4"}},
        {"teclea 01012027<Tab>Calle <<3>", "teclea", {"01012027<Tab>Calle <<3>"}},
        {"salir", "salir", {}},
    };
    for (const Caso &c : casos) {
        ui::UiScriptStep s;
        QString why;
        ASSERT_TRUE(ui::UiScript::parseLine(QString::fromUtf8(c.line), 7, s, why)) << c.line << why.toStdString();
        EXPECT_EQ(s.command, QString::fromLatin1(c.command)) << c.line;
        EXPECT_EQ(s.args, c.args) << c.line;
        EXPECT_EQ(s.line, 7);
    }
    for (const char *bad : {"pinta Boton", "marca CheckBaja 2", "fila Rejilla 0", "pulsa", "pulsa A B",
                            "espera X pronto", "valor Rejilla 2", "tecla X NoEsUnaTecla+", "teclea",
                            "teclea abc<NoEsUnaTecla>", "teclea abc<Tab", "teclea <Tab Tab>"}) {
        ui::UiScriptStep s;
        QString why;
        EXPECT_FALSE(ui::UiScript::parseLine(QString::fromLatin1(bad), 1, s, why)) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
}

TEST(UiScript, InertWithoutTheVariable) {
    qunsetenv(ui::kUiScriptVariable);
    QWidget w;
    EXPECT_EQ(ui::startUiScriptFromEnvironment(&w), nullptr);
}

TEST(UiScript, EachCommandActsOnItsControl) {
    Ventana v;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("captura.png"));
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {
                                QStringLiteral("escribe EditPlano hola mundo"),
                                QStringLiteral("tecla EditPlano Backspace"),
                                QStringLiteral("valor EditPlano"),
                                QStringLiteral("escribe EditNombre Nuevo"),
                                QStringLiteral("escribe SpinCantidad 42"),
                                QStringLiteral("escribe DateFecha 05/03/2024"),
                                QStringLiteral("escribe ComboTipo Anual"),
                                QStringLiteral("marca CheckBaja 1"),
                                QStringLiteral("marca RadioB 1"),
                                QStringLiteral("pulsa BotonContar"),
                                QStringLiteral("pulsa BotonPropio"),
                                QStringLiteral("tecla EditPlano Ctrl+F4"),
                                QStringLiteral("lateral Contratos"),
                                QStringLiteral("pulsa PaginaDos"),
                                QStringLiteral("valor Paginas"),
                                QStringLiteral("valor LabelEstado"),
                                QStringLiteral("valor CheckBaja"),
                                QStringLiteral("valor FormPrueba/SpinCantidad"),
                                QStringLiteral("captura ") + png,
                            }));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.plano->text(), QStringLiteral("hola mund"));
    // The data-aware edit wrote its field: the dataset is editing, not posted.
    EXPECT_EQ(v.ds.state(), db::State::Edit);
    EXPECT_EQ(v.ds.fieldByName("NOMBRE").asString(), QStringLiteral("Nuevo"));
    EXPECT_EQ(v.spin->value(), 42);
    EXPECT_EQ(v.fecha->date(), QDate(2024, 3, 5));
    EXPECT_EQ(v.combo->currentText(), QStringLiteral("Anual"));
    EXPECT_TRUE(v.casilla->isChecked());
    EXPECT_TRUE(v.opcionB->isChecked());
    EXPECT_FALSE(v.opcionA->isChecked());
    EXPECT_EQ(v.pulsaciones, 2);
    EXPECT_EQ(v.atajos, 1);  // the window's shortcut saw the key
    EXPECT_EQ(v.salida, (QStringList{QStringLiteral("EditPlano\thola mund"), QStringLiteral("Paginas\tDos"),
                                     QStringLiteral("LabelEstado\tlateral"), QStringLiteral("CheckBaja\t1"),
                                     QStringLiteral("FormPrueba/SpinCantidad\t42")}));
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), v.win.size());
}

TEST(UiScript, ALookupEditIsLeftAfterTheCodeIsTyped) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("escribe EditConsulta 000012")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.consulta->text(), QStringLiteral("000012"));
    EXPECT_EQ(v.salidasConsulta, 1);
    EXPECT_EQ(QApplication::focusWidget(), v.siguiente);  // Tab moved on
}

// A cell is edited as a user edits it: its first key typed on the grid opens
// the editor, Enter writes it, and the grid does what Enter does (a plain grid
// posts the row).
TEST(UiScript, GridRowsAndCells) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {
                                QStringLiteral("fila Rejilla 3"),
                                QStringLiteral("valor Rejilla 2 NOMBRE"),
                                QStringLiteral("celda Rejilla 2 NOMBRE Cambiada"),
                            }));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.salida, QStringList{QStringLiteral("Rejilla\tFila 2")});
    EXPECT_EQ(v.teclasRejilla, (QList<int>{Qt::Key_C, Qt::Key_Return}));
    EXPECT_EQ(v.rejilla->currentRow(), 1);
    EXPECT_EQ(v.ds.state(), db::State::Browse);  // Enter posted it
    EXPECT_EQ(v.ds.fieldByName("NOMBRE").asString(), QStringLiteral("Cambiada"));
    EXPECT_FALSE(v.rejilla->editorOpen());

    // A date typed whole into the cell's date picker; a check box toggled.
    ui::UiScript t(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(t, {QStringLiteral("celda Rejilla 3 FECHA 1/1/27"), QStringLiteral("celda Rejilla 2 MARCA 1"),
                             QStringLiteral("celda Rejilla 4 NOMBRE")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << t.failure().toStdString();
    v.ds.first();
    v.ds.moveBy(2);
    EXPECT_EQ(v.ds.fieldByName("FECHA").asDateTime().date(), QDate(2027, 1, 1));
    v.ds.first();
    v.ds.moveBy(1);
    EXPECT_EQ(v.ds.fieldByName("MARCA").asInteger(), 1);
    v.ds.last();
    EXPECT_EQ(v.ds.fieldByName("NOMBRE").asString(), QString());
}

// A cell whose editor opens as the cell is entered (a new line's first
// column in a form's grid) has the focus in that editor: the whole value goes
// there, its first key included.
TEST(UiScript, ACellThatOpensItsEditorOnEnteringGetsTheWholeValue) {
    Ventana v;
    v.rejilla->onColEnter = [](ui::DBGrid &g, int columna) {
        if (g.columns().value(columna).fieldName == QLatin1String("NOMBRE")) g.showEditor();
    };
    v.ds.first();
    v.ds.moveBy(1);
    v.ds.edit();
    v.ds.fieldByName("NOMBRE").setValue(QString());
    v.ds.post();
    v.rejilla->setCurrentColumn(v.rejilla->columnOf(QStringLiteral("FECHA")));

    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("celda Rejilla 2 NOMBRE Cambiada")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    v.ds.first();
    v.ds.moveBy(1);
    EXPECT_EQ(v.ds.fieldByName("NOMBRE").asString(), QStringLiteral("Cambiada"));
}

// `teclea` types into the control that has the focus, special keys included;
// the focus moves with a Tab and the next keys follow it.
TEST(UiScript, TecleaEscribeDondeEstaElFoco) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {
                                QStringLiteral("escribe EditPlano hola"),
                                QStringLiteral("teclea , y<Tab>dos <<3>"),
                                QStringLiteral("teclea <Shift+Tab><Ctrl+A>nuevo<Backspace>"),
                                QStringLiteral("teclea <Ctrl+F4>"),
                                QStringLiteral("tecla SpinCantidad Tab"),
                                QStringLiteral("teclea 1/1/27<Tab>"),
                            }));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.plano->text(), QStringLiteral("nuev"));
    EXPECT_EQ(v.consulta->text(), QStringLiteral("dos <3>"));
    EXPECT_EQ(v.salidasConsulta, 1);
    EXPECT_EQ(v.atajos, 1);
    EXPECT_EQ(v.fecha->date(), QDate(2027, 1, 1));
}

TEST(UiScript, StepsAfterAModalWindowActInsideIt) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {
                                QStringLiteral("menu Archivo/Más/Diálogo"),
                                QStringLiteral("valor LabelEstado"),
                                QStringLiteral("escribe EditDialogo desde el guion"),
                                QStringLiteral("pulsa BotonAceptar"),
                                // Held until the menu's handler returned from the dialog.
                                QStringLiteral("valor LabelEstado"),
                            }));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.salida, (QStringList{QStringLiteral("LabelEstado\tdialogo abierto"),
                                     QStringLiteral("LabelEstado\tdesde el guion")}));
}

// A modal window opened but not yet active leaves the focus in the window
// under it, which the keyboard cannot reach: `teclea` types into the modal one.
TEST(UiScript, TecleaNoLlegaDetrasDeUnaVentanaModal) {
    Ventana v;
    ui::UiScriptHooks h = v.hooks();
    QStringList pendientes = {QStringLiteral("teclea tras<Tab>"), QStringLiteral("pulsa BotonAceptar")};
    h.more = [&]() -> QStringList {
        if (pendientes.isEmpty()) return {};
        if (QApplication::activeModalWidget()) {
            // The main window keeps the focus, as before the modal one is activated.
            QApplication::setActiveWindow(&v.win);
            v.plano->setFocus();
        }
        return {pendientes.takeFirst()};
    };
    ui::UiScript s(&v.win, h);
    ASSERT_TRUE(v.correr(s, {QStringLiteral("menu Archivo/Más/Diálogo")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(v.plano->text(), QString());
    EXPECT_EQ(v.estado->text(), QStringLiteral("tras"));
}

TEST(UiScript, AHandlerThatPumpsEventsHoldsTheNextStep) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("pulsa BotonLargo"), QStringLiteral("valor LabelEstado")}));
    EXPECT_EQ(v.salida, QStringList{QStringLiteral("LabelEstado\thecho")});
}

TEST(UiScript, AStepThatCannotBeDoneEndsTheRunWithItsLine) {
    struct Caso {
        QStringList lines;
        const char *failure;
    } casos[] = {
        {{"pulsa LabelEstado"}, "TARVO_UI_SCRIPT: line 1: LabelEstado (QLabel) no es un botón"},
        {{"pulsa BotonContar", "pulsa NoExiste", "pulsa BotonContar"},
         "TARVO_UI_SCRIPT: line 2: no hay ningún control NoExiste"},
        {{"# comentario", "pulsa BotonDesactivado"}, "TARVO_UI_SCRIPT: line 2: BotonDesactivado está desactivado"},
        {{"espera NoExiste 0,2"}, "TARVO_UI_SCRIPT: line 1: NoExiste no aparece"},
        {{"escribe SpinCantidad mucho"}, "TARVO_UI_SCRIPT: line 1: «mucho» no es un número entero"},
        {{"escribe ComboTipo Semanal"}, "TARVO_UI_SCRIPT: line 1: ComboTipo no tiene el elemento «Semanal»"},
        {{"menu Archivo/Apagada"}, "TARVO_UI_SCRIPT: line 1: «Apagada» está desactivado"},
        {{"menu Archivo/Nada"}, "TARVO_UI_SCRIPT: line 1: no hay ningún elemento «Archivo/Nada» en el menú"},
        {{"marca RadioA 0"}, "TARVO_UI_SCRIPT: line 1: RadioA se desmarca marcando otra opción"},
        {{"fila Rejilla 9"}, "TARVO_UI_SCRIPT: line 1: Rejilla tiene 4 filas, no 9"},
        {{"celda Rejilla 1 NADA x"}, "TARVO_UI_SCRIPT: line 1: Rejilla no tiene la columna NADA"},
        {{"lateral Facturar"}, "TARVO_UI_SCRIPT: line 1: la barra lateral no tiene «Facturar»"},
        {{"pulsa PaginaVetada"}, "TARVO_UI_SCRIPT: line 1: no se puede pasar a la página PaginaVetada"},
        // A script that is not valid runs no step at all.
        {{"pulsa BotonContar", "", "dibuja algo"}, "TARVO_UI_SCRIPT: line 3: orden desconocida «dibuja»"},
        // Behind a modal window the main window is out of reach.
        {{"menu Archivo/Más/Diálogo", "pulsa BotonContar"},
         "TARVO_UI_SCRIPT: line 2: BotonContar queda detrás de la ventana modal DialogoPrueba"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        ui::UiScript s(&v.win, v.hooks());
        QStringList lines;
        for (const QString &l : c.lines) lines << l;
        ASSERT_TRUE(v.correr(s, lines)) << c.failure;
        EXPECT_TRUE(s.failed()) << c.failure;
        EXPECT_EQ(s.failure(), QString::fromUtf8(c.failure));
        EXPECT_EQ(v.fallos, QList<int>{ui::kUiScriptFailureStatus}) << c.failure;
        EXPECT_LE(v.pulsaciones, 1) << c.failure;  // nothing after the failed step
        if (QString::fromUtf8(c.failure).contains(QStringLiteral("orden desconocida"))) {
            EXPECT_EQ(v.pulsaciones, 0);
        }
    }
}

// `clic` is the mouse: the widget under the pointer gets the press and the
// release, the focus goes where a click takes it, and a grid's cell is clicked
// where the grid shows it. A run given its steps one by one (`more`) and told
// to go on past one it cannot do (`skip`) does both.
TEST(UiScript, ClicIsTheMouseAndARunCanBeFedStepByStep) {
    Ventana v;
    QStringList pendientes = {QStringLiteral("clic EditSiguiente"), QStringLiteral("clic BotonPropio"),
                              QStringLiteral("clic BotonDesactivado"), QStringLiteral("clic Rejilla 3 NOMBRE"),
                              QStringLiteral("clic FormPrueba/CheckBaja")};
    QStringList omitidos;
    QList<QWidget *> focos;
    ui::UiScriptHooks h = v.hooks();
    h.more = [&]() -> QStringList {
        if (pendientes.isEmpty()) return {};
        focos << QApplication::focusWidget();
        return {pendientes.takeFirst()};
    };
    h.skip = [&](const ui::UiScriptStep &paso, const QString &por) {
        omitidos << QStringLiteral("%1: %2").arg(paso.line).arg(por);
        return true;
    };
    ui::UiScript s(&v.win, h);
    ASSERT_TRUE(v.correr(s, {QStringLiteral("clic EditPlano")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    ASSERT_EQ(focos.size(), 5);
    EXPECT_EQ(focos[0], v.plano);
    EXPECT_EQ(focos[1], v.siguiente);
    EXPECT_EQ(v.pulsaciones, 1);
    EXPECT_EQ(omitidos, QStringList{QStringLiteral("4: BotonDesactivado está desactivado")});
    EXPECT_EQ(focos[4], v.rejilla->viewport()->hasFocus() ? static_cast<QWidget *>(v.rejilla->viewport())
                                                          : static_cast<QWidget *>(v.rejilla));
    EXPECT_EQ(v.rejilla->currentIndex().row(), 2);
    EXPECT_EQ(v.rejilla->currentIndex().column(), v.rejilla->columnOf(QStringLiteral("NOMBRE")));
    EXPECT_EQ(v.ds.fieldByName("ID").asInteger(), 3);
    EXPECT_TRUE(v.casilla->isChecked());

    // A line that is not a command ends the run with it.
    Ventana w;
    ui::UiScriptHooks g = w.hooks();
    bool dado = false;
    g.more = [&]() -> QStringList {
        if (dado) return {};
        dado = true;
        return {QStringLiteral("clic Rejilla 2")};
    };
    ui::UiScript t(&w.win, g);
    ASSERT_TRUE(w.correr(t, {}));
    EXPECT_TRUE(t.failed());
    EXPECT_EQ(t.failure(), QStringLiteral("TARVO_UI_SCRIPT: line 1: «clic Rejilla 2» no es una orden del guion"));
}

TEST(UiScript, SalirClosesTheMainWindow) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("salir"), QStringLiteral("pulsa BotonContar")}));
    EXPECT_FALSE(s.failed());
    EXPECT_FALSE(v.win.isVisible());
    EXPECT_EQ(v.salidas, 1);
    EXPECT_EQ(v.pulsaciones, 0);
}

// With a dialog open, `salir` closes it first as a user would: the routine that
// opened it goes on while the program still stands, and only then does the main
// window close.
TEST(UiScript, SalirClosesAnOpenModalWindowFirst) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("menu Archivo/Más/Diálogo"), QStringLiteral("escribe EditDialogo x"),
                             QStringLiteral("salir")}));
    EXPECT_FALSE(s.failed()) << s.failure().toStdString();
    EXPECT_EQ(v.estado->text(), QStringLiteral("cancelado"));
    EXPECT_TRUE(v.principalVisibleTrasDialogo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(v.win.isVisible());
    EXPECT_EQ(v.salidas, 1);
}

// A tab page whose content scrolls is the scroll area: its content's name (the
// page's design name) still reaches its tab, and then the controls on it.
TEST(UiScript, ATabPageInsideAScrollAreaIsReachedByItsName) {
    Ventana v;
    QWidget ventana;
    ventana.setObjectName(QStringLiteral("FormPaginas"));
    auto *lay = new QVBoxLayout(&ventana);
    auto *paginas = add<QTabWidget>(&ventana, lay, "PaginasInferiores");
    QCheckBox *casilla = nullptr;
    const struct {
        const char *pagina, *casilla, *titulo;
    } hojas[] = {{"TabSheetArriba", "CheckArriba", "Arriba"}, {"TabSheetAbajo", "CheckAbajo", "Abajo"}};
    for (const auto &h : hojas) {
        auto *area = new QScrollArea;
        area->setWidgetResizable(true);
        auto *pagina = new QWidget;
        pagina->setObjectName(QString::fromLatin1(h.pagina));
        auto *capa = new QVBoxLayout(pagina);
        casilla = add<QCheckBox>(pagina, capa, h.casilla);
        area->setWidget(pagina);
        paginas->addTab(area, QString::fromLatin1(h.titulo));
    }
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ui::UiScript s(&ventana, v.hooks());
    ASSERT_TRUE(v.correr(s, {QStringLiteral("pulsa TabSheetAbajo"), QStringLiteral("marca CheckAbajo 1"),
                             QStringLiteral("valor PaginasInferiores")}));
    EXPECT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    EXPECT_EQ(paginas->currentIndex(), 1);
    EXPECT_TRUE(casilla->isChecked());
    EXPECT_EQ(v.salida, QStringList{QStringLiteral("PaginasInferiores\tAbajo")});
}

// A program started by one of ours takes its own script and answers, never its
// parent's: those named after it, or none.
TEST(UiScript, AChildProgramGetsItsOwnScriptsOrNone) {
    qputenv("TARVO_UI_SCRIPT", "/tmp/padre.txt");
    qputenv("TARVO_DIALOG_SCRIPT", "/tmp/respuestas-padre.txt");
    qputenv("TARVO_UI_SCRIPT_HIJO", "/tmp/hijo.txt");
    qunsetenv("TARVO_DIALOG_SCRIPT_HIJO");
    const QMap<QString, QString> env = ui::scriptEnvironmentForChild(QStringLiteral("HIJO"));
    EXPECT_EQ(env, (QMap<QString, QString>{{QStringLiteral("TARVO_UI_SCRIPT"), QStringLiteral("/tmp/hijo.txt")},
                                           {QStringLiteral("TARVO_DIALOG_SCRIPT"), QString()}}));
    // An empty variable is no script.
    qputenv("TARVO_UI_SCRIPT", "");
    QWidget w;
    EXPECT_EQ(ui::startUiScriptFromEnvironment(&w), nullptr);
    for (const char *v : {"TARVO_UI_SCRIPT", "TARVO_DIALOG_SCRIPT", "TARVO_UI_SCRIPT_HIJO"}) qunsetenv(v);
}

#include "test_uiscript.moc"
