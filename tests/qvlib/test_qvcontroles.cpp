// The qv controls: the grid's keys, the edit's decimal keys, the saved grid
// layouts of "Rejillas.ini", CambioVisor, the button's keys and modal result,
// the picture menu, two-digit years and the rounded frames.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvDBImage.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvGuardadoRejillas.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvRadioGroup.h"
#include "qvlib/qvMemoryTable.h"
#include "qvlib/qvPerfil.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An open in-memory table with its cursor on the first row, in Browse because each append is
// posted. Row i holds A = i, B = "Fila i", C = i * 1.25 and D = 0, so row 2 is 2, "Fila 2", 2.5,
// 0. src is built from the address of ds, so ds must stay declared before it; it is then also
// destroyed after it.
struct Tabla {
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    explicit Tabla(int filas = 3) {
        ds.addField("A", db::FieldType::Integer);
        ds.addField("B", db::FieldType::String, db::FieldKind::Data, 20);
        ds.addField("C", db::FieldType::Float);
        ds.addField("D", db::FieldType::Integer);
        ds.open();
        for (int i = 1; i <= filas; ++i) {
            ds.append();
            ds.fieldByName("A").setAsInteger(i);
            ds.fieldByName("B").setAsString(QString("Fila %1").arg(i));
            ds.fieldByName("C").setAsFloat(i * 1.25);
            ds.fieldByName("D").setAsInteger(0);
            ds.post();
        }
        ds.first();
    }
};

// One string per column, its parts split by tabs: field, width in characters, title and a T or F,
// with an optional group title as a fifth part. The tests compare these strings whole, so a change
// of order or width here changes what several of them expect.
const QStringList kTresColumnas{"A\t4\tA\tF", "B\t20\tB\tF", "C\t8\tC\tF"};
const QStringList kCuatroColumnas{"A\t4\tA\tF", "B\t20\tB\tF", "C\t8\tC\tF", "D\t6\tD\tF"};

// A shown, active window named as a form.
struct Formulario {
    // lay is built on w, so w must be declared first. Controls added to the layout become children
    // of w and die with it, which is why the tests create them with new and do not delete them.
    // The tests also declare the table before the form, so that the controls go before their data
    // source does.
    QWidget w;
    QVBoxLayout *lay = new QVBoxLayout(&w);
    QLineEdit *otro = nullptr;  // the control before the grid, to leave the grid for
    explicit Formulario(const QString &nombre = QStringLiteral("FormPrueba")) { w.setObjectName(nombre); }
    // A grid of that name over the table with those columns, after a plain edit.
    TqvDBGrid *rejilla(const char *nombre, Tabla &t, const QStringList &columnas) {
        // The plain edit goes in above the grid and is kept in otro, so a test can leave the grid
        // by giving it the focus. A second call on the same form would leave otro pointing at the
        // newer edit.
        otro = new QLineEdit;
        auto *g = new TqvDBGrid;
        g->setObjectName(nombre);
        lay->addWidget(otro);
        lay->addWidget(g);
        g->setDataSource(&t.src);
        g->setSelected(columnas);
        return g;
    }
    // Focus events need an active window, so call this before any setFocus whose effect is
    // checked. An ASSERT here ends just this method: if the window does not become active the
    // failure is recorded, but the calling test goes on.
    void mostrar() {
        w.resize(600, 400);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

class Controles : public tarvo::test::TarvoTest {
protected:
    // The profile is shared by the whole program, so it is set again before each test of this
    // class. A test that switches to Analitica and stops at a failed ASSERT therefore does not
    // pass that profile on to the next one.
    void SetUp() override {
        TarvoTest::SetUp();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    }
};

}  // namespace

TEST_F(Controles, TablaDeTeclasDeLaRejilla) {
    struct Caso {
        bool enterToTab, moveByRow;
        int fila, columna;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        int filaFinal, columnaFinal;
    };
    // Qt reports Shift+Tab as the key Backtab with Shift held, hence S on those rows. N is
    // default-built, which in Qt means no modifier.
    const auto S = Qt::ShiftModifier;
    const Qt::KeyboardModifiers N;
    // Rows and columns count from 0, over three rows and three columns. The third case, for
    // example, presses Return on row 0, column 2: there is no column to the right, so the cursor
    // goes to row 1, column 0. With MoveByRow false the same key leaves it at row 0, column 2.
    const Caso casos[] = {
        // Enter as Tab, moving by row.
        {true, true, 0, 0, Qt::Key_Return, N, 0, 1},
        {true, true, 0, 1, Qt::Key_Tab, N, 0, 2},
        {true, true, 0, 2, Qt::Key_Return, N, 1, 0},
        {true, true, 0, 2, Qt::Key_Tab, N, 1, 0},
        {true, true, 1, 1, Qt::Key_Backtab, S, 1, 0},
        {true, true, 1, 0, Qt::Key_Backtab, S, 0, 2},
        {true, true, 0, 1, Qt::Key_Down, N, 1, 1},
        {true, true, 1, 1, Qt::Key_Up, N, 0, 1},
        {true, true, 2, 1, Qt::Key_PageUp, N, 0, 1},
        // Enter as Tab inside the row only: the last (first) column holds, row keys are held back.
        {true, false, 0, 0, Qt::Key_Return, N, 0, 1},
        {true, false, 0, 2, Qt::Key_Return, N, 0, 2},
        {true, false, 0, 2, Qt::Key_Tab, N, 0, 2},
        {true, false, 1, 0, Qt::Key_Backtab, S, 1, 0},
        {true, false, 1, 2, Qt::Key_Backtab, S, 1, 1},
        {true, false, 0, 1, Qt::Key_Down, N, 0, 1},
        {true, false, 1, 1, Qt::Key_Up, N, 1, 1},
        {true, false, 2, 1, Qt::Key_PageUp, N, 2, 1},
        // Without EnterToTab the grid's own handling moves, rows included.
        {false, false, 0, 2, Qt::Key_Tab, N, 1, 0},
        {false, false, 0, 2, Qt::Key_Return, N, 1, 0},
        {false, false, 1, 0, Qt::Key_Backtab, S, 0, 2},
        {false, false, 0, 1, Qt::Key_Down, N, 1, 1},
        {false, true, 2, 0, Qt::Key_PageUp, N, 0, 0},
        {false, true, 1, 0, Qt::Key_Up, N, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "EnterToTab " << c.enterToTab << " MoveByRow " << c.moveByRow << " desde ("
                                        << c.fila << "," << c.columna << ") tecla " << std::hex << c.tecla);
        // Table, window and grid are built anew for each case, so the row, column and event count
        // of one case cannot leak into the next.
        Tabla t;
        Formulario f;
        auto *g = new TqvDBGrid;
        g->setObjectName("qvDBGridTeclas");
        // With column saving off, entering the grid leaves "Rejillas.ini" alone, and the columns
        // stay the three set here.
        g->GuardarColumnas = false;
        f.lay->addWidget(g);
        g->setDataSource(&t.src);
        g->setSelected(kTresColumnas);
        g->EnterToTab = c.enterToTab;
        g->MoveByRow = c.moveByRow;
        f.mostrar();
        g->setFocus();
        // recNo counts from 1 and the cases from 0, hence the + 1 here and the - 1 when the result
        // is read. Row and column are set after the focus, and the column is asserted, so the key
        // is known to start from the cell of the case.
        t.ds.setRecNo(c.fila + 1);
        g->setCurrentColumn(c.columna);
        ASSERT_EQ(g->currentColumn(), c.columna);
        int eventos = 0;
        g->OnKeyDown = [&](QWidget &, int &k, Qt::KeyboardModifiers) {
            if (k == c.tecla) ++eventos;  // the test's key presses the Shift key first
        };
        QTest::keyClick(g, c.tecla, c.mods);
        EXPECT_EQ(t.ds.recNo() - 1, c.filaFinal);
        EXPECT_EQ(g->currentColumn(), c.columnaFinal);
        EXPECT_EQ(t.ds.state(), db::State::Browse);
        // A move inside the row is the grid's alone; every other key reaches the event.
        const bool dentroDeLaFila = c.enterToTab && c.filaFinal == c.fila && c.columnaFinal != c.columna;
        // Return from (0,0) to (0,1) stays in the row and changes column, so 0 events are
        // expected. Return held at (0,2) with MoveByRow false moves nothing, and so counts as 1,
        // like a key that changes row.
        EXPECT_EQ(eventos, dentroDeLaFila ? 0 : 1);
    }
}

TEST_F(Controles, TablaDeTeclasDecimalesDelEdit) {
    struct Caso {
        const char *campo;
        const char *antes;
        char tecla;
        bool enRejilla;
        const char *despues;
    };
    // The field type decides what a key does. In the float field C, '.' and ',' both give one
    // decimal comma, and a second one is dropped: "1,5" stays "1,5". There 'x' also gives a comma,
    // but not when the edit sits in a grid. The integer field A takes no separator, and the text
    // field B keeps '.' as typed.
    const Caso casos[] = {
        {"C", "", '.', false, ","},      {"C", "1", '.', false, "1,"},    {"C", "1", ',', false, "1,"},
        {"C", "1,5", ',', false, "1,5"}, {"C", "1,5", '.', false, "1,5"}, {"C", "1", 'x', false, "1,"},
        {"C", "1,5", 'x', false, "1,5"}, {"C", "1", '7', false, "17"},    {"C", "1", 'x', true, "1"},
        {"C", "1", '.', true, "1,"},     {"A", "1", '.', false, "1"},     {"A", "1", 'x', false, "1"},
        {"B", "ab", '.', false, "ab."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.campo << " '" << c.antes << "' + '" << c.tecla << "' rejilla "
                                        << c.enRejilla);
        Tabla t;
        TqvDBGrid rejilla;
        rejilla.GuardarColumnas = false;
        // Being a child of the grid's viewport is what makes this an edit inside a grid. The grid
        // then owns and deletes it, so propio holds the pointer just for the edit without a
        // parent; holding it in both cases would give it two owners.
        TqvDBEdit *e = c.enRejilla ? new TqvDBEdit(rejilla.viewport()) : new TqvDBEdit;
        std::unique_ptr<TqvDBEdit> propio(c.enRejilla ? nullptr : e);
        e->setDataSource(&t.src);
        e->setDataField(c.campo);
        t.ds.edit();
        e->setText(c.antes);
        // Puts the cursor after the text with nothing selected, so the key is added to what is
        // there: "1" and '7' give "17", not "7".
        e->end(false);
        QTest::keyClick(e, c.tecla);
        EXPECT_EQ(e->text(), QString(c.despues));
    }
}

// The four blocks share one file and must run in this order. The first leaves the layout C, A, B
// with B at 30, the second loads it, the third replaces it with four columns, and the fourth
// checks that those four are still there.
TEST_F(Controles, RejillasIniPrimeraVezColumnaNuevaYRestauracion) {
    const QString fichero = TqvDBGrid::FicheroRejillas();
    // The file has to lie under the test's own home, and must not exist yet, or the first block
    // would load a layout instead of writing the first one.
    ASSERT_TRUE(fichero.startsWith(home()));
    ASSERT_FALSE(QFile::exists(fichero));
    const QString seccion = "FormPruebaqvDBGridLista";
    const QStringList columnas{"A\t4\tCódigo\tT", "B\t20\tNombre~Cliente\tF\tDatos", "C\t8\tImporte\tF\tDatos"};
    {
        // First run: the section is written as soon as the grid is entered.
        Tabla t;
        Formulario f;
        TqvDBGrid *g = f.rejilla("qvDBGridLista", t, columnas);
        QLineEdit *otro = f.otro;
        EXPECT_EQ(g->Seccion(), seccion);
        f.mostrar();
        g->setFocus();
        // Waits for the pending save to end before the file is read; without it the checks below
        // could run ahead of the write.
        TGuardadoRejillas::Instancia().Esperar();
        sys::IniFile ini(fichero);
        EXPECT_EQ(ini.readSection(seccion), (QStringList{"A", "B", "C"}));
        // The key is the field name, and the value holds the other parts of the column string with
        // each tab turned into ";;". "A\t4\tCódigo\tT" is thus stored as A = "4;;Código;;T". The
        // order of the keys in the section is the order of the columns.
        EXPECT_EQ(ini.readString(seccion, "A"), "4;;Código;;T");
        EXPECT_EQ(ini.readString(seccion, "B"), "20;;Nombre~Cliente;;F;;Datos");
        // The user widens B and puts C first; leaving the grid saves it.
        g->horizontalHeader()->resizeSection(1, g->charsToPixels(30));
        // moveSection works with places on screen, not with column numbers: the column in place 2,
        // which is C, goes to place 0, giving C, A, B. Resizing takes the column number instead,
        // so 1 is B.
        g->horizontalHeader()->moveSection(2, 0);
        otro->setFocus();
        TGuardadoRejillas::Instancia().Esperar();
        // The ini object keeps what it read earlier, so it has to be reloaded to see what the grid
        // has just saved.
        ini.reload();
        EXPECT_EQ(ini.readSection(seccion), (QStringList{"C", "A", "B"}));
        EXPECT_EQ(ini.readString(seccion, "B"), "30;;Nombre~Cliente;;F;;Datos");
    }
    {
        // Another window with the same grid: entering it brings the layout back.
        Tabla t;
        Formulario f;
        TqvDBGrid *g = f.rejilla("qvDBGridLista", t, columnas);
        QLineEdit *otro = f.otro;
        // The check box is given while A is still the first column. Loading the layout then moves
        // A to second place, so the later check finds it by name with columnOf and not by a fixed
        // number.
        g->setControlType({"A;CheckBox;1;0"});
        f.mostrar();
        // The focus is put on the plain edit first, so that the next line is a real entry into the
        // grid. setFocus on a control that already has the focus sends no focus event, and nothing
        // would be loaded.
        otro->setFocus();
        g->setFocus();
        EXPECT_EQ(g->selected(),
                  (QStringList{"C\t8\tImporte\tF\tDatos", "A\t4\tCódigo\tT", "B\t30\tNombre~Cliente\tF\tDatos"}));
        EXPECT_EQ(g->horizontalHeader()->sectionSize(g->columnOf("B")), g->charsToPixels(30));
        EXPECT_TRUE(g->columns().at(g->columnOf("A")).checkBox);  // the check box stays with its field
    }
    {
        // A new version adds a column: the stored layout no longer fits and is replaced.
        Tabla t;
        Formulario f;
        auto *g = new TqvDBGrid;
        g->setObjectName("qvDBGridLista");
        f.lay->addWidget(g);
        g->setDataSource(&t.src);
        g->setSelected(kCuatroColumnas);
        f.mostrar();
        g->setFocus();
        TGuardadoRejillas::Instancia().Esperar();
        sys::IniFile ini(fichero);
        // The stored section had three columns and this grid has four, so the grid's own list wins
        // and is written in its place. The widened B is lost with it: its width is 20 again, as in
        // kCuatroColumnas.
        EXPECT_EQ(ini.readSection(seccion), (QStringList{"A", "B", "C", "D"}));
        EXPECT_EQ(g->selected(), kCuatroColumnas);
    }
    {
        // A closed dataset loads and checks nothing.
        Tabla t;
        t.ds.close();
        Formulario f;
        auto *g = new TqvDBGrid;
        g->setObjectName("qvDBGridLista");
        f.lay->addWidget(g);
        g->setDataSource(&t.src);
        g->setSelected({"A\t4\tA\tF"});
        f.mostrar();
        g->setFocus();
        EXPECT_EQ(g->selected(), (QStringList{"A\t4\tA\tF"}));
        sys::IniFile ini(fichero);
        // These are still A, B, C and D from the block before. Had the one-column grid been
        // checked against the file, the section would have been replaced and its size would be 1.
        EXPECT_EQ(ini.readSection(seccion).size(), 4);
    }
}

TEST_F(Controles, CambioVisorParteSiempreDeLaListaInicial) {
    Tabla t;
    TqvDBGrid g;
    g.GuardarColumnas = false;
    g.setDataSource(&t.src);
    g.setSelected(kCuatroColumnas);
    // The numbers are places in the initial list, not in the columns shown at the time. {0, 2}
    // leaves A and C on show, while the initial list keeps its four columns.
    g.CambioVisor(1, {0, 2});
    EXPECT_EQ(g.selected(), (QStringList{kCuatroColumnas[0], kCuatroColumnas[2]}));
    EXPECT_EQ(g.Visor, 1);
    EXPECT_EQ(g.ListaInicialColumnas(), kCuatroColumnas);
    // B and D come back although the call before had dropped them, because the choice is made from
    // the initial list. The result follows the order of that list, not the order of the numbers,
    // and 300, which is past its end, is skipped.
    g.CambioVisor(2, {3, 1, 0, 2, 300});
    EXPECT_EQ(g.selected(), kCuatroColumnas);
    EXPECT_EQ(g.Visor, 2);
    g.CambioVisor(3, {1});
    EXPECT_EQ(g.selected(), (QStringList{kCuatroColumnas[1]}));
    // Changing the columns must leave the dataset's controls enabled, or the grid would stop
    // following its data. With B alone on show it is column 0 of the model, so the first cell
    // reads "Fila 1".
    EXPECT_FALSE(t.ds.controlsDisabled());
    EXPECT_EQ(g.model()->data(g.model()->index(0, 0)).toString(), "Fila 1");
}

TEST_F(Controles, LaFlechaAbajoPulsaElBotonYEnterNo) {
    Formulario f;
    auto *antes = new QLineEdit;
    auto *boton = new TqvButton("Aceptar");
    auto *despues = new QLineEdit;
    f.lay->addWidget(antes);
    f.lay->addWidget(boton);
    f.lay->addWidget(despues);
    int pulsado = 0;
    QObject::connect(boton, &QPushButton::clicked, [&] { ++pulsado; });
    QList<int> teclas;
    // Records the keys in order, to show that the button's event gets Down, Return and Up alike,
    // whether the key then clicks the button or moves the focus.
    boton->OnKeyDown = [&](QWidget &, int &k, Qt::KeyboardModifiers) { teclas.append(k); };
    f.mostrar();
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Down);
    // Down clicks and keeps the focus on the button. Return below moves to the next control
    // without a click, so the count stays at 1 until Space adds the second.
    EXPECT_EQ(pulsado, 1);
    EXPECT_TRUE(boton->hasFocus());
    QTest::keyClick(boton, Qt::Key_Return);
    EXPECT_EQ(pulsado, 1);
    EXPECT_TRUE(despues->hasFocus());
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Up);
    EXPECT_TRUE(antes->hasFocus());
    EXPECT_EQ(teclas, (QList<int>{Qt::Key_Down, Qt::Key_Return, Qt::Key_Up}));
    // Without EnterToTab, Enter and Space click as any push button does.
    boton->EnterToTab = false;
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Space);
    EXPECT_EQ(pulsado, 2);
}

TEST_F(Controles, ElEditMueveElFocoYResaltaSusEtiquetas) {
    Tabla t;
    Formulario f;
    auto *etiqueta = new QLabel("Nombre:");
    auto *e1 = new TqvDBEdit;
    auto *fecha = new TqvDBDateTimePicker;
    auto *e2 = new TqvDBEdit;
    f.lay->addWidget(etiqueta);
    f.lay->addWidget(e1);
    f.lay->addWidget(fecha);
    f.lay->addWidget(e2);
    e1->setDataSource(&t.src);
    e1->setDataField("B");
    // The label and the highlighting are set apart: SetEtiqueta1 gives the edit its label and
    // SetEtiqueta(true) turns the highlighting on. From then on the label is red and bold while
    // the edit has the focus.
    e1->SetEtiqueta1(etiqueta);
    e1->SetEtiqueta(true);
    // Read before the edit gets the focus, as it is the colour the label has to take back when the
    // focus leaves.
    const QColor color = etiqueta->palette().color(QPalette::WindowText);
    f.mostrar();
    e1->setFocus();
    EXPECT_EQ(etiqueta->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(etiqueta->font().bold());
    QTest::keyClick(e1, Qt::Key_Return);
    EXPECT_TRUE(fecha->hasFocus());
    EXPECT_EQ(etiqueta->palette().color(QPalette::WindowText), color);
    EXPECT_FALSE(etiqueta->font().bold());
    // In a plain Qt date edit, Down would lower the selected part of the date. Here it moves to
    // the next control, as Return does from the edit above.
    QTest::keyClick(fecha, Qt::Key_Down);
    EXPECT_TRUE(e2->hasFocus());
    QTest::keyClick(e2, Qt::Key_Up);
    EXPECT_TRUE(fecha->hasFocus());
    // F3 opens the calendar whatever EnterToTab says.
    fecha->EnterToTab = false;
    QTest::keyClick(fecha, Qt::Key_F3);
    EXPECT_TRUE(fecha->calendarVisible());
    // A destroyed label leaves the edit without highlighting.
    delete etiqueta;
    EXPECT_FALSE(e1->Etiqueta());
    EXPECT_EQ(e1->Etiqueta1(), nullptr);
}

TEST_F(Controles, InsertarImagenCargaElFicheroSinTocarElPortapapeles) {
    Tabla t;
    // Tabla has already opened the dataset with four fields. It is closed to add FOTO, and its
    // field definitions are cleared before it is opened again, this time with five fields.
    t.ds.close();
    t.ds.addField("FOTO", db::FieldType::Blob);
    t.ds.clearFieldDefs();
    t.ds.open();
    t.ds.append();
    t.ds.fieldByName("A").setAsInteger(1);
    t.ds.post();
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString fichero = home() + "/foto.png";
    ASSERT_TRUE(img.save(fichero));
    // Text is left on the clipboard as a marker: if the insertion passed the picture through the
    // clipboard, this text would be gone afterwards.
    QApplication::clipboard()->setText("lo que tenía el usuario");

    TqvDBImage imagen;
    imagen.setDataSource(&t.src);
    imagen.setDataField("FOTO");
    QStringList textos;
    // Separators are noted as "-", so one comparison covers the entries, their order and the
    // grouping of the menu.
    for (QAction *a : imagen.Menu()->actions()) textos.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(textos,
              (QStringList{"Insertar Imagen", "Borrar Imagen", "-", "Cortar Imagen", "Copiar Imagen", "Pegar Imagen"}));
    EXPECT_EQ(imagen.Dialogo()->windowTitle(), "Seleccione una Imagen");
    // Takes the place of the user's choice in the file dialog, so InsertarImagen runs to its end
    // without a window waiting for an answer.
    imagen.ElegirFichero = [&] { return fichero; };
    imagen.InsertarImagen();
    // InsertarImagen puts the dataset in Edit by itself and does not post. The change stays
    // pending until the caller posts or cancels it, as the test does further down.
    EXPECT_EQ(t.ds.state(), db::State::Edit);
    EXPECT_FALSE(t.ds.fieldByName("FOTO").isNull());
    EXPECT_EQ(imagen.picture().size(), QSize(40, 30));
    EXPECT_EQ(QApplication::clipboard()->text(), "lo que tenía el usuario");
    t.ds.post();
    // Copying works while browsing and does not edit.
    imagen.CopiarImagen();
    EXPECT_EQ(t.ds.state(), db::State::Browse);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(40, 30));
    imagen.BorrarImagen();
    EXPECT_EQ(t.ds.state(), db::State::Edit);
    EXPECT_TRUE(t.ds.fieldByName("FOTO").isNull());
    // A file that holds no picture changes nothing.
    QFile basura(home() + "/no.png");
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("no es una imagen");
    basura.close();
    // FOTO is null at this point because of BorrarImagen above, so a file wrongly accepted would
    // show as a field that is no longer null.
    imagen.ElegirFichero = [&] { return basura.fileName(); };
    imagen.InsertarImagen();
    EXPECT_TRUE(t.ds.fieldByName("FOTO").isNull());
}

TEST_F(Controles, TablaEnMemoriaCerosYBorradoSeguro) {
    TqvMemoryTable m;
    m.addField("PRECIO", db::FieldType::Float);
    m.addField("UNIDADES", db::FieldType::SmallInt);
    m.addField("NUMERO", db::FieldType::Integer);
    int antesDeAbrir = 0;
    // The field list must already exist when beforeOpen runs, so that a form can set up its fields
    // from that event. Before the first open there is none, and GetqvCampo gives null.
    m.beforeOpen = [&](db::DataSet &) {
        ++antesDeAbrir;
        EXPECT_NE(m.ListaCampos(), nullptr);
    };
    EXPECT_EQ(m.GetqvCampo(m.findField("PRECIO")), nullptr);
    m.open();
    EXPECT_EQ(antesDeAbrir, 1);
    ASSERT_NE(m.GetqvCampo(m.findField("PRECIO")), nullptr);
    m.SetqvCampo(m.findField("PRECIO"), 1, -1, "*", 1, 2, true, "", " €", true);
    EXPECT_EQ(m.GetqvCampo(m.findField("PRECIO"))->MascaraVisualizacion(), "#,##0.00");
    int borrados = 0;
    m.beforeDelete = [&](db::DataSet &) { ++borrados; };
    EXPECT_THROW(m.remove(), db::Error);  // empty: the form's event does not run
    EXPECT_EQ(borrados, 0);
    m.append();
    // A new record starts with PRECIO at 0 and UNIDADES filled in, while NUMERO, a plain Integer,
    // is left null. The field type makes the difference.
    EXPECT_EQ(m.fieldByName("PRECIO").asFloat(), 0.0);
    EXPECT_FALSE(m.fieldByName("UNIDADES").isNull());
    EXPECT_TRUE(m.fieldByName("NUMERO").isNull());
    m.post();
    m.edit();
    m.fieldByName("NUMERO").setAsInteger(5);
    m.remove();  // the pending edit is cancelled first
    EXPECT_EQ(borrados, 1);
    EXPECT_EQ(m.recordCount(), 0);
    // The same pointer is expected after closing and opening again, so what SetqvCampo configured
    // is not thrown away between openings.
    const TqvCampo *antes = m.GetqvCampo(m.findField("PRECIO"));
    m.close();
    m.open();
    EXPECT_EQ(m.GetqvCampo(m.findField("PRECIO")), antes);  // built once
}

TEST_F(Controles, ElBotonDaSuResultadoAlDialogoAntesDeSuClic) {
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *aceptar = new TqvButton("&Aceptar");
    // On a click the button first gives this value to the dialog as its result, and only then do
    // the clicked handlers run. The dialog closes afterwards if the result is still set, so a
    // handler can stop the closing by setting it back to 0.
    aceptar->ModalResult = QDialog::Accepted;
    auto *otro = new TqvButton("Otro");
    lay->addWidget(aceptar);
    lay->addWidget(otro);
    QList<int> vistos;
    bool comprobacionFallida = true;
    QObject::connect(aceptar, &QPushButton::clicked, [&] {
        vistos.append(dlg.result());
        // A check that fails keeps the dialog open, as it does with a form's modal result.
        if (comprobacionFallida) dlg.setResult(0);
    });
    int otros = 0;
    QObject::connect(otro, &QPushButton::clicked, [&] { ++otros; });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    aceptar->click();
    // Lets queued events run before the dialog is looked at. Otherwise a closing that was merely
    // waiting in the queue would pass for a dialog that stays open.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    otro->click();  // no modal result: the dialog stays
    QApplication::processEvents();
    EXPECT_EQ(otros, 1);
    EXPECT_TRUE(dlg.isVisible());
    comprobacionFallida = false;
    aceptar->click();
    QApplication::processEvents();
    // Both clicks saw Accepted inside the handler, the refused one too, which shows that the
    // result is set before the click is announced.
    EXPECT_EQ(vistos, (QList<int>{QDialog::Accepted, QDialog::Accepted}));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(Controles, ElAnioDeDosCifrasTomaSuSigloDeEpoch) {
    struct Caso {
        int epoch;
        const char *tecleado;
        int anio;
    };
    // A two-digit year falls within the hundred years that start at Epoch. With 2150, "50" is 2150
    // itself, but "49" would be 2149, before the start, so it becomes 2249. Four typed digits are
    // taken as they are, even 1999 with Epoch 2015.
    const Caso casos[] = {{2015, "26", 2026}, {2015, "17", 2017},   {2015, "99", 2099},
                          {2150, "49", 2249}, {2150, "50", 2150},   {1950, "49", 2049},
                          {1950, "50", 1950}, {2015, "2031", 2031}, {2015, "1999", 1999}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "Epoch " << c.epoch << " '" << c.tecleado << "'");
        Formulario f;
        auto *fecha = new TqvDBDateTimePicker;
        auto *despues = new QLineEdit;
        f.lay->addWidget(fecha);
        f.lay->addWidget(despues);
        EXPECT_EQ(fecha->Epoch, 2015);
        fecha->Epoch = c.epoch;
        fecha->setValue(QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
        f.mostrar();
        fecha->setFocus();
        // Selected after the focus has arrived, so that the digits go to the year. Day, month and
        // time are not typed and must come out unchanged.
        fecha->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(fecha, c.tecleado);
        // Enter both completes the year typed and moves the focus on, so the value is read after
        // it and not after the last digit.
        QTest::keyClick(fecha, Qt::Key_Return);
        EXPECT_TRUE(despues->hasFocus());
        EXPECT_EQ(fecha->value(), QDateTime(QDate(c.anio, 3, 5), QTime(19, 2, 13)));
    }
}

// A whole date typed from the start of the picker takes its century by Epoch
// too, and Enter moves on from it as from any other date.
TEST_F(Controles, LaFechaTecleadaEnteraTomaSuSigloDeEpoch) {
    struct Caso {
        int epoch;
        const char *tecleado;
        QDate fecha;
    };
    // The date may be typed with slashes, with dashes or with no separators: "010149" is read as
    // 01, 01, 49. With Epoch 2015, "1/1/14" gives 2114, since 2014 lies before the start of the
    // hundred years.
    const Caso casos[] = {{2015, "01012027", QDate(2027, 1, 1)},
                          {2015, "1/1/27", QDate(2027, 1, 1)},
                          {2015, "1/1/14", QDate(2114, 1, 1)},
                          {1950, "010149", QDate(2049, 1, 1)},
                          {1950, "1-1-50", QDate(1950, 1, 1)}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "Epoch " << c.epoch << " '" << c.tecleado << "'");
        Formulario f;
        auto *antes = new QLineEdit;
        auto *fecha = new TqvDBDateTimePicker;
        auto *despues = new QLineEdit;
        f.lay->addWidget(antes);
        f.lay->addWidget(fecha);
        f.lay->addWidget(despues);
        fecha->Epoch = c.epoch;
        fecha->setValue(QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
        f.mostrar();
        antes->setFocus();
        // The picker is entered with Tab, as a user would do it, and not with setFocus, so that
        // the part selected on entry is the one the typing starts from.
        QTest::keyClick(antes, Qt::Key_Tab);
        ASSERT_TRUE(fecha->hasFocus());
        QTest::keyClicks(fecha, QString::fromLatin1(c.tecleado));
        QTest::keyClick(fecha, Qt::Key_Return);
        EXPECT_TRUE(despues->hasFocus());
        EXPECT_EQ(fecha->value(), QDateTime(c.fecha, QTime(19, 2, 13)));
    }
}

TEST_F(Controles, MarcoRedondeadoConYSinTitulo) {
    enum class Clase { Grupo, Opciones, OpcionesDatos };
    struct Caso {
        Clase clase;
        const char *titulo;
        bool derechaAIzquierda;
    };
    const Caso casos[] = {{Clase::Grupo, "", false},         {Clase::Grupo, "Datos del envío", false},
                          {Clase::Opciones, "", false},      {Clase::Opciones, "Salida", true},
                          {Clase::OpcionesDatos, "", false}, {Clase::OpcionesDatos, "Estado", false}};
    const QColor borde(0, 90, 160);
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.clase) << " '" << c.titulo << "' rtl "
                                        << c.derechaAIzquierda);
        // The group has no parent, so this pointer owns it and deletes it at the end of each case.
        // As it holds a QWidget, the calls particular to each class are made before the pointer is
        // handed over.
        std::unique_ptr<QWidget> w;
        switch (c.clase) {
            case Clase::Grupo: {
                auto *g = new TqvGroupBox(c.titulo);
                EXPECT_EQ(g->Tag, 9999);
                g->SetBorderColor(borde);
                w.reset(g);
                break;
            }
            case Clase::Opciones: {
                auto *g = new TqvRadioGroup(c.titulo);
                EXPECT_EQ(g->Tag, 9999);
                g->SetBorderColor(borde);
                w.reset(g);
                break;
            }
            case Clase::OpcionesDatos: {
                auto *g = new TqvDBRadioGroup(c.titulo);
                g->SetBorderColor(borde);
                w.reset(g);
                break;
            }
        }
        QPalette p = w->palette();
        // A white background filled by the widget gives the pixel checks a known colour to set
        // against the border's.
        p.setColor(QPalette::Window, Qt::white);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->setLayoutDirection(c.derechaAIzquierda ? Qt::RightToLeft : Qt::LeftToRight);
        w->resize(240, 100);
        const QImage img = w->grab().toImage();
        // The top line runs through the middle of the caption's height, not along the edge of the
        // widget. With a font 16 pixels high it is expected at 16 / 2 - 1 = 7.
        const int arriba = w->fontMetrics().height() / 2 - 1;
        const int ancho = w->fontMetrics().horizontalAdvance(QString(c.titulo));
        // The border: left edge, bottom edge, the top line away from the caption.
        EXPECT_EQ(img.pixelColor(0, 60), borde);
        EXPECT_EQ(img.pixelColor(239, 60), borde);
        EXPECT_EQ(img.pixelColor(120, 99), borde);
        EXPECT_EQ(img.pixelColor(120, 60), QColor(Qt::white));
        // The caption sits on the left, or on the right in right-to-left layout, so the line is
        // checked near the opposite side: at x = 220, or at 20.
        const int lejos = c.derechaAIzquierda ? 20 : 220;
        EXPECT_EQ(img.pixelColor(lejos, arriba), borde);
        // The caption box, 8 pixels in from its side, covers the line under it.
        const int bajoTitulo = c.derechaAIzquierda ? 240 - 8 - 2 : 8 + 1;
        // Without a title the line must go on unbroken at this point; with one, the caption box
        // must hide it. Both are checked by a single comparison: x = 9 from the left, or 230 in
        // right-to-left.
        EXPECT_EQ(img.pixelColor(bajoTitulo, arriba) == borde, ancho == 0);
        if (ancho > 0) {
            // A few pixels past the caption the line must show again. For a caption 100 pixels
            // wide that is x = 8 + 100 + 4 = 112, or 240 - 8 - 100 - 4 = 128 in right-to-left.
            const int pasado = c.derechaAIzquierda ? 240 - 8 - ancho - 4 : 8 + ancho + 4;
            EXPECT_EQ(img.pixelColor(pasado, arriba), borde);
        }
    }
}

TEST_F(Controles, CortarYPegarImagenEditanAntes) {
    struct Caso {
        const char *accion;
        bool autoEdit;
    };
    for (const Caso &c : {Caso{"Cortar Imagen", false}, Caso{"Pegar Imagen", false}, Caso{"Cortar Imagen", true},
                          Caso{"Pegar Imagen", true}}) {
        SCOPED_TRACE(testing::Message() << c.accion << " AutoEdit " << c.autoEdit);
        Tabla t;
        // With AutoEdit off, a control is not expected to start an edit just because the user
        // changes it. Cutting and pasting from the menu must do so all the same, which is why both
        // values are tried.
        t.src.setAutoEdit(c.autoEdit);
        t.ds.close();
        t.ds.addField("FOTO", db::FieldType::Blob);
        t.ds.clearFieldDefs();
        t.ds.open();
        QImage guardada(20, 10, QImage::Format_RGB32);
        guardada.fill(Qt::red);
        t.ds.append();
        t.ds.fieldByName("A").setAsInteger(1);
        t.ds.post();
        TqvDBImage imagen;
        imagen.setDataSource(&t.src);
        imagen.setDataField("FOTO");
        t.ds.edit();
        // The picture is stored as the bytes of a PNG built in memory. The dataset was put in Edit
        // just before, and the post that follows makes this the value that the final cancel has to
        // bring back.
        ASSERT_TRUE(imagen.setPictureData([&] {
            QByteArray b;
            QBuffer buf(&b);
            buf.open(QIODevice::WriteOnly);
            guardada.save(&buf, "PNG");
            return b;
        }()));
        t.ds.post();
        ASSERT_EQ(imagen.picture().size(), QSize(20, 10));
        // The clipboard picture is 8 by 8 and the stored one 20 by 10, so the size alone tells
        // which of the two is in the field or on the clipboard.
        QImage portapapeles(8, 8, QImage::Format_RGB32);
        portapapeles.fill(Qt::blue);
        QApplication::clipboard()->setImage(portapapeles);
        QAction *a = nullptr;
        for (QAction *x : imagen.Menu()->actions())
            if (x->text() == c.accion) a = x;
        ASSERT_NE(a, nullptr);
        // Runs the menu's own action, found by its text, so the path tested is the one a user
        // takes and not a direct call to the method.
        a->trigger();
        EXPECT_EQ(t.ds.state(), db::State::Edit);
        if (QString(c.accion) == "Cortar Imagen") {
            EXPECT_TRUE(t.ds.fieldByName("FOTO").isNull());
            EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(20, 10));
        } else {
            EXPECT_FALSE(t.ds.fieldByName("FOTO").isNull());
            EXPECT_EQ(imagen.picture().size(), QSize(8, 8));
        }
        // Cut and paste leave their change pending, so cancelling must restore the field, and the
        // control must show the stored picture again.
        t.ds.cancel();
        EXPECT_EQ(imagen.picture().size(), QSize(20, 10));
    }
}

// Every focus change saves the layout, but the file is only written again when
// the layout changed: a grid entered and left as it was costs no write (each
// write of the file puts a new one in its place).
TEST_F(Controles, UnDisenoSinCambiosNoSeEscribeOtraVez) {
    const QString fichero = TqvDBGrid::FicheroRejillas();
    const QString seccion = "FormPruebaqvDBGridSinCambios";
    Tabla t;
    Formulario f;
    TqvDBGrid *g = f.rejilla("qvDBGridSinCambios", t, kTresColumnas);
    QLineEdit *otro = f.otro;
    f.mostrar();
    g->setFocus();
    otro->setFocus();
    TGuardadoRejillas::Instancia().Esperar();
    ASSERT_TRUE(QFile::exists(fichero));
    // Dated long ago: a write would date it now.
    const QDateTime antiguo(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // This f is the file and hides the form of the same name inside the block. The block
        // closes it before its date is read.
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(antiguo, QFileDevice::FileModificationTime));
    }
    const auto fecha = [&] { return QFileInfo(fichero).lastModified(); };
    // Makes sure the old date was really taken; otherwise the later comparison would say nothing
    // about writes.
    ASSERT_EQ(fecha(), antiguo);
    for (int vez = 0; vez < 3; ++vez) {
        g->setFocus();
        otro->setFocus();
    }
    TGuardadoRejillas::Instancia().Esperar();
    EXPECT_EQ(fecha(), antiguo) << "el fichero se ha escrito otra vez sin cambios";
    // A change is written, and read back by the next grid that enters.
    g->setFocus();
    g->horizontalHeader()->resizeSection(0, g->charsToPixels(11));
    otro->setFocus();
    TGuardadoRejillas::Instancia().Esperar();
    sys::IniFile ini(fichero);
    EXPECT_EQ(ini.readString(seccion, "A"), "11;;A;;F");
}

// A layout that cannot be saved is told: TarvoModulo under the usual notice,
// once while the file stays unwritable (each focus change saves), TarvoAnalitica
// by the error that reaches the handler.
TEST_F(Controles, UnDisenoQueNoSePuedeGuardarSeAvisa) {
    // "Rejillas.ini" taken by a folder: every save of the layout fails.
    ASSERT_TRUE(QDir().mkpath(TqvDBGrid::FicheroRejillas()));
    // The folder stays in place for both profiles, so the same failed save is seen first as a
    // notice and then as an error.
    for (const auto perfil : {qv::PerfilPrograma::Modulo, qv::PerfilPrograma::Analitica}) {
        const bool analitica = perfil == qv::PerfilPrograma::Analitica;
        SCOPED_TRACE(analitica ? "TarvoAnalitica" : "TarvoModulo");
        qv::EstablecerPerfilPrograma(perfil);
        ui::DialogService::instance().setScript({});
        // Emptied for each profile, as the service is shared: the single notice expected below
        // must not include what an earlier window showed.
        ui::DialogService::instance().clearRecord();
        Tabla t;
        Formulario f;
        TqvDBGrid *g = f.rejilla("qvDBGridAnalisis", t, kTresColumnas);
        QLineEdit *otro = f.otro;
        f.mostrar();
        // Two rounds make at least two failed saves, enough to see whether the notice is repeated.
        for (int vez = 0; vez < 2; ++vez) {
            g->setFocus();
            otro->setFocus();
        }
        EXPECT_TRUE(otro->hasFocus());  // the focus change itself goes on
        TGuardadoRejillas::Instancia().Esperar();
        const auto &mostrados = ui::DialogService::instance().record();
        if (analitica) {
            ASSERT_FALSE(mostrados.isEmpty());
            EXPECT_EQ(mostrados.last().kind, ui::DialogKind::Error);
            EXPECT_TRUE(mostrados.last().text.contains(TqvDBGrid::FicheroRejillas()))
                << mostrados.last().text.toStdString();
            EXPECT_ANY_THROW(g->GuardarListaColumnas());
        } else {
            ASSERT_EQ(mostrados.size(), 1);
            EXPECT_EQ(mostrados[0].kind, ui::DialogKind::Notice);
            EXPECT_EQ(mostrados[0].title, QStringLiteral("Aviso"));
            EXPECT_TRUE(mostrados[0].text.startsWith(
                QStringLiteral("No se ha podido guardar la disposición de las columnas de la lista.\n")))
                << mostrados[0].text.toStdString();
            EXPECT_TRUE(mostrados[0].text.contains(TqvDBGrid::FicheroRejillas())) << mostrados[0].text.toStdString();
            EXPECT_TRUE(mostrados[0].text.contains(QStringLiteral("en su lugar hay una carpeta")))
                << mostrados[0].text.toStdString();
            // In this profile a direct save that fails does not throw either, and as the file is
            // still blocked it adds no second notice.
            EXPECT_NO_THROW(g->GuardarListaColumnas());
            TGuardadoRejillas::Instancia().Esperar();
            EXPECT_EQ(mostrados.size(), 1);
        }
    }
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    ui::DialogService::instance().clearScript();
}

TEST_F(Controles, CambiarDisplayLabelRenombraYGuarda) {
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    Tabla t;
    TqvDBGrid g;
    g.setObjectName("qvDBGridAnalisis");
    g.setDataSource(&t.src);
    g.setSelected(kTresColumnas);
    g.CambiarDisplayLabel("B", "Cliente");
    EXPECT_EQ(g.selected().at(1), "B\t20\tCliente\tF");
    // The initial list is renamed too, not just the columns on show. CambioVisor builds its
    // columns from that list, so the old title would otherwise come back with the next change of
    // view.
    EXPECT_EQ(g.ListaInicialColumnas(), (QStringList{kTresColumnas[0], "B\t20\tCliente\tF", kTresColumnas[2]}));
    sys::IniFile ini(TqvDBGrid::FicheroRejillas());
    EXPECT_EQ(ini.readString(g.Seccion(), "B"), "20;;Cliente;;F");
    // Without GuardarColumnas the file is left alone.
    g.GuardarColumnas = false;
    g.CambiarDisplayLabel("C", "Importe");
    ini.reload();
    // The grid shows "Importe" while the file keeps "C" from the earlier save: renaming works
    // without GuardarColumnas, but lasts only as long as the grid.
    EXPECT_EQ(ini.readString(g.Seccion(), "C"), "8;;C;;F");
    EXPECT_EQ(g.selected().at(2), "C\t8\tImporte\tF");
    // A field the grid does not show changes nothing.
    g.CambiarDisplayLabel("Z", "Nada");
    EXPECT_EQ(g.selected().size(), 3);
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
}

TEST_F(Controles, SalirDeLaRejillaDesdeSuEditorGuardaElDiseno) {
    const QString seccion = "FormPruebaqvDBGridEditor";
    Tabla t;
    Formulario f;
    TqvDBGrid *g = f.rejilla("qvDBGridEditor", t, kTresColumnas);
    QLineEdit *otro = f.otro;
    f.mostrar();
    g->setFocus();
    g->setCurrentColumn(1);
    // Typing in a cell opens its editor, which takes the focus but is still a child of the grid.
    // The focus therefore does not leave the grid here, though the grid itself no longer has it.
    QTest::keyClicks(g, "x");
    ASSERT_TRUE(g->editorOpen());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(g->isAncestorOf(editor));
    g->horizontalHeader()->resizeSection(0, g->charsToPixels(9));
    // From the cell editor straight to another control: the grid is left.
    otro->setFocus();
    ASSERT_TRUE(otro->hasFocus());
    TGuardadoRejillas::Instancia().Esperar();
    sys::IniFile ini(TqvDBGrid::FicheroRejillas());
    EXPECT_EQ(ini.readString(seccion, "A"), "9;;A;;F");
    // Entered again, it loads what the file holds.
    ini.writeString(seccion, "A", "12;;Código;;F");
    ASSERT_TRUE(ini.updateFile());
    g->setFocus();
    EXPECT_EQ(g->selected().at(0), "A\t12\tCódigo\tF");
}

TEST_F(Controles, LaRejillaQvNoEditaCamposCalculados) {
    for (const bool qvGrid : {true, false}) {
        SCOPED_TRACE(qvGrid ? "TqvDBGrid" : "rejilla base");
        Tabla t;
        t.ds.close();
        t.ds.addField("DOBLE", db::FieldType::Integer, db::FieldKind::Calculated);
        t.ds.clearFieldDefs();
        // DOBLE is worked out from A whenever the dataset calculates its fields: the row added
        // below, with A = 4, gets 8.
        t.ds.onCalcFields = [](db::DataSet &d) {
            d.fieldByName("DOBLE").setAsInteger(d.fieldByName("A").asInteger() * 2);
        };
        t.ds.open();
        t.ds.append();
        t.ds.fieldByName("A").setAsInteger(4);
        t.ds.fieldByName("B").setAsString("Cuatro");
        t.ds.post();
        Formulario f;
        ui::DBGrid *g = nullptr;
        if (qvGrid) {
            auto *q = new TqvDBGrid;
            q->GuardarColumnas = false;
            g = q;
        } else {
            g = new ui::DBGrid;
        }
        f.lay->addWidget(g);
        g->setDataSource(&t.src);
        g->setSelected({"B\t20\tB\tF", "DOBLE\t6\tDoble\tF"});
        f.mostrar();
        g->setFocus();
        g->setCurrentColumn(1);
        // The base grid lets a calculated column be edited and TqvDBGrid does not. The same steps
        // run on both, so the expected answer is simply the opposite of qvGrid.
        EXPECT_EQ(g->cellEditable(1), !qvGrid);
        QTest::keyClicks(g, "7");
        EXPECT_EQ(g->editorOpen(), !qvGrid);
        // Closes the editor of the base grid, and the cancel below drops any edit left pending, so
        // the check of the data column starts alike for both grids.
        if (g->editorOpen()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        t.ds.cancel();
        // A data column edits as ever.
        g->setFocus();
        g->setCurrentColumn(0);
        EXPECT_TRUE(g->cellEditable(0));
        QTest::keyClicks(g, "X");
        EXPECT_TRUE(g->editorOpen());
    }
}

TEST_F(Controles, ElBotonDelAnioDelCalendarioAbreLaListaDeAnios) {
    Formulario f;
    auto *fecha = new TqvDBDateTimePicker;
    f.lay->addWidget(fecha);
    // The popup starts ten years before the current year, so its years are worked out from today's
    // date. In 2030 the first column would run from 2020 to 2029, and 2030 would head the second.
    const int actual = QDate::currentDate().year();
    EXPECT_EQ(fecha->AnioInicialPopup, actual - 10);
    EXPECT_EQ(fecha->AniosPorColumna, 10);
    fecha->setValue(QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
    f.mostrar();
    fecha->setFocus();
    QTest::keyClick(fecha, Qt::Key_F3);
    ASSERT_TRUE(fecha->calendarVisible());
    // This is the name Qt itself gives the year button inside its calendar, so the search depends
    // on Qt keeping it.
    auto *boton = fecha->calendar()->findChild<QToolButton *>("qt_calendar_yearbutton");
    ASSERT_NE(boton, nullptr);
    QTest::mouseClick(boton, Qt::LeftButton);
    QFrame *lista = fecha->PopupAnios();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isVisible());
    // Ten years a column, from ten years back.
    auto *primero = lista->findChild<QToolButton *>(QString("anio%1").arg(actual - 10));
    auto *decimo = lista->findChild<QToolButton *>(QString("anio%1").arg(actual - 1));
    auto *onceavo = lista->findChild<QToolButton *>(QString("anio%1").arg(actual));
    ASSERT_TRUE(primero && decimo && onceavo);
    // The same x means the same column. The first and tenth years share it, with the tenth lower
    // down; the eleventh stands to the right, level with the first.
    EXPECT_EQ(primero->x(), decimo->x());
    EXPECT_LT(primero->y(), decimo->y());
    EXPECT_GT(onceavo->x(), primero->x());
    EXPECT_EQ(onceavo->y(), primero->y());
    EXPECT_EQ(lista->findChild<QToolButton *>(QString("anio%1").arg(actual - 11)), nullptr);
    auto *elegido = lista->findChild<QToolButton *>(QString("anio%1").arg(actual - 3));
    QTest::mouseClick(elegido, Qt::LeftButton);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(fecha->calendar()->yearShown(), actual - 3);
    EXPECT_EQ(fecha->calendar()->monthShown(), 3);
    // Only showing another year: the date is chosen in the calendar as ever.
    EXPECT_EQ(fecha->value(), QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
}

// A label that outlives its edit must not keep a link back into the destroyed edit.
namespace {
// receivers is protected in QObject, so a derived class is needed to count what is connected to
// the label's destroyed signal.
class EtiquetaContada : public QLabel {
public:
    int enlaces() const { return receivers(SIGNAL(destroyed(QObject *))); }
};
}  // namespace

TEST(QvEtiquetas, UnaEtiquetaQueSobreviveASuEditNoLlamaAlEditDestruido) {
    EtiquetaContada etiqueta;
    // Taken as the starting point instead of assuming zero, so links that do not come from the
    // edit do not upset the comparison.
    const int antes = etiqueta.enlaces();
    {
        TqvDBEdit edit;
        edit.SetEtiqueta1(&etiqueta);
        // The same label is given in both places, so the edit must undo its links for each of them
        // when it is destroyed at the end of the block. Undoing just one could leave the count
        // above the starting point.
        edit.SetEtiqueta2(&etiqueta);
        EXPECT_GT(etiqueta.enlaces(), antes);
    }
    EXPECT_EQ(etiqueta.enlaces(), antes);
}
