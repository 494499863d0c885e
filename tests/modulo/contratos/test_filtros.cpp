// The filter of a list grid built in the filter dialog and applied to its query (each
// kind of condition, quotes in typed values, a failing filter, cancel), the saved
// search filters (saving, loading, visibility by user, the default mark) and the
// column chooser.
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/contratos/InsertarFiltroQuery.h"
#include "modulo/contratos/SeleccionColumnas.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvScan.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Runs Accion on the first modal dialog that comes up while the caller's exec() runs;
// one left open is closed after a while so that no test waits for ever.
class AlAbrirModal {
public:
    // The watched call blocks in its own event loop, so the steps cannot be written after it. A
    // timer ticking every 5 ms keeps firing inside that loop and finds the dialog there. The
    // object must therefore be built before the blocking call and outlive it.
    explicit AlAbrirModal(std::function<void(QWidget *)> accion) : accion_(std::move(accion)) {
        sondeo_.setInterval(5);
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w) return;
            // After the action has run, each tick that still sees a modal dialog is counted, and
            // from the 401st on it is closed: about 400 x 5 ms, some two seconds. The count covers
            // whichever modal is active then, not just the first one.
            if (hecho_) {
                if (++esperas_ > 400) w->close();
                return;
            }
            // Set before the action runs: the action may open an event loop of its own, where
            // another tick would otherwise start it a second time.
            hecho_ = true;
            accion_(w);
        });
        sondeo_.start();
    }
    // To be asserted once the blocking call returns. The expectations live inside the action, so
    // if no dialog came up they would never have run and the test would pass without checking
    // them.
    bool hecho() const { return hecho_; }

private:
    std::function<void(QWidget *)> accion_;
    // The lambda connected to it captures this without a context object. That holds because the
    // timer is a member: it dies with the object and takes the connection along.
    QTimer sondeo_;
    bool hecho_ = false;
    int esperas_ = 0;
};

// Each entry is tab separated, with the field name first and the title third. The tests address
// entries by position (0 ID, 1 NOMBRE, 2 IMPORTE, 3 FECHA, 4 ACTIVO), so a change of order here
// shifts the expected results of the column tests.
QStringList columnasIniciales() {
    return {"ID\t5\tCódigo\tF", "NOMBRE\t20\tNombre\tF", "IMPORTE\t10\tImporte\tF", "FECHA\t10\tFecha\tF",
            "ACTIVO\t5\tActivo\tF"};
}

TEST(TextosFiltro, ComodinesNumerosYLiterales) {
    // "*" becomes "%" and "?" becomes "_". A double quote also becomes "_", since it would end the
    // literal the pattern is placed in; as a one-character wildcard it still matches a quote in
    // the data.
    EXPECT_EQ(ConvertirComodines("ma*d?i\"d"), "ma%d_i_d");
    // Points are dropped as thousands separators and the comma becomes the decimal point, so
    // "1.234,5" gives 1234.5.
    EXPECT_EQ(NormalizarNumero("1.234,5"), "1234.5");
    // A lone point is a thousands separator too: this is two thousand, not two.
    EXPECT_EQ(NormalizarNumero("2.000"), "2000");
    EXPECT_EQ(NormalizarNumero("-7,25"), "-7.25");
    // The literal is delimited by double quotes, so an apostrophe passes unchanged and an inner
    // double quote is the character that has to be doubled.
    EXPECT_EQ(LiteralTextoSQL("O'Brien"), "\"O'Brien\"");
    EXPECT_EQ(LiteralTextoSQL("a\"b"), "\"a\"\"b\"");
    // Empty text still gives a complete literal, so a comparison built with it stays valid SQL.
    EXPECT_EQ(LiteralTextoSQL(""), "\"\"");
}

// Sets up a small table, a query over it and a grid showing that query. A test installs a scripted
// dialog with guion(), runs it with filtrar() and then looks at where_, lineas_, the query's text
// and ids(). where_ and lineas_ carry the filter from one call to the next, so a test that wants a
// fresh start clears them.
class FiltrosLista : public DatosComunesPrueba {
protected:
    void SetUp() override {
        // The base goes first: the session's database and transaction are used by the statements
        // and the query below.
        DatosComunesPrueba::SetUp();
        ejecutar(
            "CREATE TABLE FILTRO_PRUEBA (ID INTEGER NOT NULL, NOMBRE VARCHAR(30), IMPORTE DOUBLE PRECISION, "
            "FECHA DATE, ACTIVO SMALLINT)");
        // The rows sit on the edges of the conditions: three names starting with "madri" in
        // different case, a NULL name beside an empty one, an apostrophe, amounts equal to the
        // limits used later (999, 1234.5, 2000), and dates late in the evening to tell whole days
        // from midnights.
        const char *filas[] = {
            "1, 'Madrid', 1500.5, '2024-03-07 10:30:00', 1",
            "2, 'MADRIGAL', 2000, '2024-03-09 23:00:00', 0",
            "3, 'madrileno', 999, '2024-03-10', 1",
            "4, 'Barcelona', 1234.5, '2024-03-08', 0",
            "5, NULL, NULL, NULL, 0",
            "6, 'O''Brien', 10, '2024-01-01', 1",
            "7, '', 0, '2024-03-06 23:59:00', 0",
        };
        for (const char *f : filas)
            ejecutar(QStringLiteral("INSERT INTO FILTRO_PRUEBA VALUES (%1)").arg(QLatin1String(f)));
        // Saved filters are stored and looked up under this name (NOMBREQUERY), so the rows
        // inserted by the saved filter tests must carry the same one.
        q_.setName("qContratosCabecera");
        q_.setDatabase(&DatosSesion->BaseDatosKelvo);
        q_.setTransaction(&DatosSesion->IBTransaccion);
        q_.sql().setLines(textoLista_);
        q_.open();
        fuente_.setDataSet(&q_);
        grid_.setDataSource(&fuente_);
        grid_.setControlType({"ACTIVO;CheckBox;1;0"});
        grid_.setSelected(columnasIniciales());
        grid_.CargarListaInicial();
        InstalarDialogosFiltro();
    }
    void TearDown() override {
        // The installed hook may hold references to locals of the test that has just ended, so it
        // is dropped first.
        EstablecerDialogoFiltrar({});
        // The query is closed and the grid detached while the session still exists. As members
        // they are destroyed only after TearDown, when the base has already taken its own part
        // down.
        q_.close();
        grid_.setDataSource(nullptr);
        DatosComunesPrueba::TearDown();
    }
    // Walks the whole query and leaves it at the end, so a test that needs the current row must
    // read it before. The statement orders by ID, which lets callers compare exact lists.
    QList<int> ids() {
        QList<int> r;
        for (q_.first(); !q_.eof(); q_.next()) r << q_.fieldByName("ID").asInteger();
        return r;
    }
    // The filter dialog of FiltrarRejilla, driven by Guion instead of a person.
    void guion(std::function<bool(TFormDialogoFiltrar &)> Guion) {
        // Takes the place of the previous script. Each run builds a new dialog from Datos and
        // calls FormShow by hand, as nothing is shown. A script returning false acts as cancel:
        // Leer is skipped, so what was done in the dialog never reaches Datos. Guion is captured
        // by value because the hook outlives this call.
        EstablecerDialogoFiltrar([Guion](TDatosFiltro &Datos) {
            TFormDialogoFiltrar d;
            d.Cargar(Datos);
            d.FormShow();
            if (!Guion(d)) return false;
            d.Leer(Datos);
            return true;
        });
    }
    static void elegir(TFormDialogoFiltrar &d, const QString &titulo) {
        const auto items = d.ListBoxOrigenCampos->findItems(titulo, Qt::MatchExactly);
        // A failed ASSERT returns from this helper alone; the calling script goes on with whatever
        // column was current.
        ASSERT_EQ(items.size(), 1) << titulo.toStdString();
        d.ListBoxOrigenCampos->setCurrentItem(items.first());
        // Selecting the item in code is not a click, so the handler that reacts to the new column
        // is called directly.
        d.ListBoxOrigenCamposClick();
    }
    // The grid's five columns, as the list hands them to the filter dialog.
    TDatosFiltro datosDeLaRejilla() {
        // The three lists run in parallel: position 2 is the title "Importe", the field IMPORTE
        // and its origin P.IMPORTE. An entry added to one must be added to the others at the same
        // place.
        TDatosFiltro datos;
        datos.Rejilla = &grid_;
        datos.Titulos = QStringList({"Código", "Nombre", "Importe", "Fecha", "Activo"});
        datos.Campos = QStringList({"ID", "NOMBRE", "IMPORTE", "FECHA", "ACTIVO"});
        datos.Origenes = QStringList({"P.ID", "P.NOMBRE", "P.IMPORTE", "P.FECHA", "P.ACTIVO"});
        return datos;
    }
    // where_ and lineas_ go in as the current filter and come back as the accepted one, so a
    // second call opens the dialog with what the first one left.
    void filtrar() { FiltrarRejilla(&grid_, {}, 0, where_, lineas_); }
    // A fresh filter of the name column with the text typed.
    void filtrarNombre(const QString &Tecleado) {
        // Without this the new text would join the condition already held for the name column as
        // one more alternative.
        where_.clear();
        lineas_.clear();
        // Tecleado is captured by reference, which is enough because filtrar() uses the script
        // before this helper returns. A test calling filtrar() again later must install another
        // script first.
        guion([&Tecleado](TFormDialogoFiltrar &d) {
            elegir(d, "Nombre");
            d.EditInformacion->setText(Tecleado);
            d.SpeedButtonSeleccionarTxtClick();
            return true;
        });
        filtrar();
    }

    // Const because tests compare the query with it to see that the unfiltered statement is back.
    // Its own WHERE line lets each condition begin with " AND", and its last line is the ordering,
    // before which the filter is inserted.
    const QStringList textoLista_{"SELECT P.ID, P.NOMBRE, P.IMPORTE, P.FECHA, P.ACTIVO", "FROM FILTRO_PRUEBA P",
                                  "WHERE P.ID > 0", "ORDER BY P.ID;"};
    TqvIBQuery q_;
    db::DataSource fuente_;
    TqvDBGrid grid_;
    // The two lists need not have the same length: where_ has one line per filtered column in the
    // usual case, lineas_ one per condition. Three conditions on the name and one on the code give
    // 2 and 4.
    QStringList where_, lineas_;
};

TEST_F(FiltrosLista, CadaTipoDeCondicionDaSuLineaWhereYSusFilas) {
    struct Caso {
        const char *nombre;
        QString columna;
        // Runs after the column has been chosen and before the condition is added, so it can leave
        // a control at its default, as the case for a ticked box does.
        std::function<void(TFormDialogoFiltrar &)> valores;
        QStringList where;
        QStringList mostrar;
        QList<int> filas;
    };
    const Caso casos[] = {
        {"texto igual con comodín",
         "Nombre",
         [](TFormDialogoFiltrar &d) { d.EditInformacion->setText("madri*"); },
         {" AND ( (P.NOMBRE like \"madri%\" )  OR (" + qvsql::Plegado("P.NOMBRE") + " like \"MADRI%\" )  ) "},
         {"Nombre (madri*) "},
         {1, 2, 3}},
        {"texto distinto",
         "Nombre",
         [](TFormDialogoFiltrar &d) {
             // The NOT wraps both comparisons. Row 5 is not in the result: its name is NULL, so
             // the comparison is unknown, and NOT leaves it unknown.
             d.EditInformacion->setText("madri*");
             d.RadioDistinto->setChecked(true);
         },
         {" AND NOT( (P.NOMBRE like \"madri%\" )  OR (" + qvsql::Plegado("P.NOMBRE") + " like \"MADRI%\" )  ) "},
         {"Nombre ((no)madri*) "},
         {4, 6, 7}},
        {"texto vacío: valor nulo",
         "Nombre",
         [](TFormDialogoFiltrar &d) { d.EditInformacion->clear(); },
         {" AND ( (P.NOMBRE IS NULL)  OR (P.NOMBRE= \"\") )"},
         {"Nombre (Valor Nulo) "},
         {5, 7}},
        {"rango numérico a la española",
         "Importe",
         [](TFormDialogoFiltrar &d) {
             // The SQL gets the normalised numbers while the display line keeps the text as typed.
             // Both limits are inclusive: row 4 holds exactly 1234.5 and row 2 exactly 2000.
             d.EditDesde->setText("1.234,5");
             d.EditHasta->setText("2.000");
         },
         {" AND ( (P.IMPORTE >= 1234.5 )  AND (P.IMPORTE <= 2000 )  ) "},
         {"Importe (>= 1.234,5 y <=2.000) "},
         {1, 2, 4}},
        {"solo hasta",
         "Importe",
         [](TFormDialogoFiltrar &d) {
             // An empty side leaves out its comparison instead of becoming zero. Row 3, at exactly
             // 999, is in; row 5 is out because its amount is NULL.
             d.EditDesde->clear();
             d.EditHasta->setText("999");
         },
         {" AND ( (P.IMPORTE <= 999 )  ) "},
         {"Importe (<= 999) "},
         {3, 6, 7}},
        {"solo desde",
         "Código",
         [](TFormDialogoFiltrar &d) {
             d.EditDesde->setText("6");
             d.EditHasta->clear();
         },
         {" AND ( (P.ID >= 6 )  ) "},
         {"Código (>= 6) "},
         {6, 7}},
        {"rango vacío: valor nulo",
         "Importe",
         [](TFormDialogoFiltrar &d) {
             // With both sides empty the condition turns into IS NULL. Unlike the text column
             // there is no second alternative for an empty value, so row 7, whose amount is 0, is
             // not found.
             d.EditDesde->clear();
             d.EditHasta->clear();
         },
         {" AND ( (P.IMPORTE IS NULL ) ) "},
         {"Importe (Valor Nulo) "},
         {5}},
        {"número que no lo es: nada",
         "Importe",
         [](TFormDialogoFiltrar &d) {
             // One limit that is not a number discards the whole condition, the valid 20 included:
             // no WHERE line, no display line, and all seven rows stay.
             d.EditDesde->setText("12a");
             d.EditHasta->setText("20");
         },
         {},
         {},
         {1, 2, 3, 4, 5, 6, 7}},
        {"fechas, días enteros",
         "Fecha",
         [](TFormDialogoFiltrar &d) {
             // The upper limit runs to 23:59:59 of its day, which brings in row 2 (the 9th at
             // 23:00). Row 7 (the 6th at 23:59) and row 3 (the 10th at midnight) fall just
             // outside. The literals put the month first.
             d.DateTimePickerDesde->setDate(QDate(2024, 3, 7));
             d.DateTimePickerHasta->setDate(QDate(2024, 3, 9));
         },
         {" AND ( (P.FECHA >= \"3/7/2024 00:00:00\" )  AND (P.FECHA <= \"3/9/2024 23:59:59\" )  ) "},
         {"Fecha (>= 3/7/2024 y <=3/9/2024) "},
         {1, 2, 4}},
        {"casilla falso",
         "Activo",
         [](TFormDialogoFiltrar &d) { d.wwDBComboBoxLogico->setCurrentIndex(1); },
         {" AND ( P.ACTIVO = 0 ) "},
         {"Activo (Falso) "},
         {2, 4, 5, 7}},
        {"casilla verdadero",
         "Activo",
         [](TFormDialogoFiltrar &) {},
         {" AND ( P.ACTIVO = 1 ) "},
         {"Activo (Verdadero) "},
         {1, 3, 6}},
    };
    for (const Caso &c : casos) {
        // The cases share the fixture, and a filter left by the previous one would be loaded into
        // the dialog and merged with this one.
        where_.clear();
        lineas_.clear();
        guion([&c](TFormDialogoFiltrar &d) {
            elegir(d, c.columna);
            c.valores(d);
            d.SpeedButtonSeleccionarTxtClick();
            return true;
        });
        filtrar();
        EXPECT_EQ(where_, c.where) << c.nombre;
        EXPECT_EQ(lineas_, c.mostrar) << c.nombre;
        EXPECT_EQ(ids(), c.filas) << c.nombre;
        // Conditions go in before the ordering line; after it the statement would not parse.
        EXPECT_EQ(q_.sql().lines().last(), "ORDER BY P.ID;") << c.nombre;
        // Disabling the controls has to be undone on each path, or the grid would stop following
        // the query.
        EXPECT_FALSE(q_.controlsDisabled()) << c.nombre;
    }
    // No case brings up a message: each statement ran, and the value "12a" is passed over
    // silently.
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// A text finds its rows without regard to case or accents, which UPPER alone
// misses on the host's text without a character set ("ñ", "á").
TEST_F(FiltrosLista, UnTextoNoDistingueMayusculasNiAcentos) {
    // "Espinar" shares only its first three letters with "ESPAÑA", so "esp*" must give both rows
    // and "españa" just row 8. The texts go through fromUtf8 because accented letters take more
    // than one byte in the source.
    for (const char *f : {"8, 'ESPAÑA', 1, '2024-01-01', 1", "9, 'Málaga', 1, '2024-01-01', 1",
                          "10, 'cáceres', 1, '2024-01-01', 1", "11, 'Espinar', 1, '2024-01-01', 1"})
        ejecutar(QStringLiteral("INSERT INTO FILTRO_PRUEBA VALUES (%1)").arg(QString::fromUtf8(f)));
    struct Caso {
        const char *tecleado;
        QList<int> filas;
    };
    // Case and accents are folded on both sides: "malaga" finds "Málaga", and "barcelóna", with an
    // accent the data does not have, finds "Barcelona". The wildcards still work on folded text,
    // as "*CÁCER*" shows with "cáceres".
    const Caso casos[] = {
        {"españa", {8}}, {"ESPAÑA", {8}},   {"Espana", {8}},   {"esp*", {8, 11}},  {"malaga", {9}},
        {"MÁLAGA", {9}}, {"*CÁCER*", {10}}, {"Cáceres", {10}}, {"barcelóna", {4}}, {"sevilla", {}},
    };
    for (const Caso &c : casos) {
        filtrarNombre(QString::fromUtf8(c.tecleado));
        EXPECT_EQ(ids(), c.filas) << c.tecleado;
    }
}

TEST_F(FiltrosLista, ElDialogoSeAbrePreparadoConLaColumnaYElValorActuales) {
    // The row and the column chosen here are what the dialog should start from: row 4 and its
    // amount.
    q_.locate("ID", 4);
    grid_.setCurrentColumn(grid_.columnOf("IMPORTE"));
    TDatosFiltro visto;
    // Copies what the dialog would be given and then cancels, so the query stays as it was for the
    // comparison with its current row below.
    EstablecerDialogoFiltrar([&visto](TDatosFiltro &Datos) {
        visto = Datos;
        return false;
    });
    filtrar();
    EXPECT_EQ(visto.Titulos, QStringList({"Código", "Nombre", "Importe", "Fecha", "Activo"}));
    EXPECT_EQ(visto.Origenes, QStringList({"P.ID", "P.NOMBRE", "P.IMPORTE", "P.FECHA", "P.ACTIVO"}));
    // An index into Titulos, counted from zero: 2 is "Importe".
    EXPECT_EQ(visto.Actual, 2);
    EXPECT_EQ(visto.Pagina, 1);
    EXPECT_EQ(visto.Desde, q_.fieldByName("IMPORTE").text());
    grid_.setCurrentColumn(grid_.columnOf("ACTIVO"));
    filtrar();
    // The column is a SMALLINT, yet it gets the check box page and not page 1, which the amount
    // gets.
    EXPECT_EQ(visto.Pagina, 3);
}

TEST_F(FiltrosLista, UnaComillaTecleadaNoCambiaLaSentencia) {
    struct Caso {
        const char *tecleado;
        QList<int> filas;
    };
    // Typed text has to stay data. The apostrophe is looked for as such and finds row 6; the other
    // two contain pieces of SQL and, compared as plain names, match no row. Had they become part
    // of the condition, rows would come back.
    const Caso casos[] = {
        {"O'Brien", {6}},
        {"x\" OR P.ID > 0 OR P.NOMBRE like \"", {}},
        {"' OR 1=1 --", {}},
    };
    for (const Caso &c : casos) {
        filtrarNombre(QString::fromUtf8(c.tecleado));
        // ASSERT and not EXPECT, since first() on an empty list is not allowed.
        ASSERT_EQ(where_.size(), 1) << c.tecleado;
        // Literals are delimited by double quotes, so an odd number would mean one of them is left
        // open.
        EXPECT_EQ(where_.first().count(u'"') % 2, 0) << c.tecleado;
        // The generated alternatives are joined with "OR (", so this sequence could come only from
        // the typed text copied with its quote intact.
        EXPECT_FALSE(where_.first().contains("\" OR P.ID")) << c.tecleado;
        EXPECT_EQ(ids(), c.filas) << c.tecleado;
    }
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

TEST_F(FiltrosLista, DosValoresDeUnaColumnaSeUnenEnUnaLinea) {
    guion([](TFormDialogoFiltrar &d) {
        // The empty-value test first: the alternatives after it must still close its group.
        elegir(d, "Nombre");
        d.EditInformacion->clear();
        d.SpeedButtonSeleccionarTxtClick();
        elegir(d, "Nombre");
        d.EditInformacion->setText("Barc*");
        d.SpeedButtonSeleccionarTxtClick();
        elegir(d, "Nombre");
        d.EditInformacion->setText("madri*");
        d.SpeedButtonSeleccionarTxtClick();
        elegir(d, "Código");
        d.EditDesde->setText("3");
        d.EditHasta->setText("7");
        d.SpeedButtonSeleccionarTxtClick();
        return true;
    });
    filtrar();
    // Conditions on one column are alternatives and share a line joined by OR; different columns
    // get lines of their own, joined by AND. The three for the name and the one for the code thus
    // make two lines.
    ASSERT_EQ(where_.size(), 2);
    EXPECT_EQ(lineas_.size(), 4);
    EXPECT_EQ(where_[0].count(u'('), where_[0].count(u')'));
    // The name line gives 5 and 7 (no value), 4 ("Barc*") and 1, 2, 3 ("madri*"). Cutting that to
    // codes from 3 to 7 leaves 3, 4, 5 and 7.
    EXPECT_EQ(ids(), QList<int>({3, 4, 5, 7}));

    // Filtering again replaces the first filter; the ordering line stays last.
    guion([](TFormDialogoFiltrar &d) {
        // The new dialog starts from the accepted filter, with its four display lines.
        EXPECT_EQ(d.ListBoxFiltro->count(), 4);
        d.SpeedButtonBorrarFiltroClick();
        elegir(d, "Código");
        d.EditDesde->setText("6");
        d.EditHasta->clear();
        d.SpeedButtonSeleccionarTxtClick();
        return true;
    });
    filtrar();
    EXPECT_EQ(where_, QStringList({" AND ( (P.ID >= 6 )  ) "}));
    // Comparing the full text shows that the two lines of the first filter are gone and not just
    // followed by the new one.
    EXPECT_EQ(q_.sql().lines(),
              QStringList({textoLista_[0], textoLista_[1], textoLista_[2], where_[0], textoLista_[3]}));
    EXPECT_EQ(ids(), QList<int>({6, 7}));
}

// A display line and its condition go together: a condition merged into its
// column's line is taken out of that line, the others stay, and a line of its own
// goes whole, whatever the positions of the two lists.
TEST_F(FiltrosLista, BorrarUnaLineaQuitaSuCondicionYNadaMas) {
    // Gives four display lines (0 no value, 1 "Barc*", 2 "madri*", 3 the code range) over two
    // WHERE lines. The positions in the cases below refer to this order.
    auto componer = [](TFormDialogoFiltrar &d) {
        elegir(d, "Nombre");
        d.EditInformacion->clear();
        d.SpeedButtonSeleccionarTxtClick();
        for (const char *v : {"Barc*", "madri*"}) {
            elegir(d, "Nombre");
            d.EditInformacion->setText(v);
            d.SpeedButtonSeleccionarTxtClick();
        }
        elegir(d, "Código");
        d.EditDesde->setText("3");
        d.EditHasta->setText("7");
        d.SpeedButtonSeleccionarTxtClick();
    };
    struct Caso {
        QList<int> borrar;  // display lines deleted, in turn
        int lineasWhere;
        QStringList quedan;
        QList<int> filas;
    };
    // Positions apply to the list as it stands after the earlier deletions: {0, 0, 0} removes the
    // three name conditions one by one, and with the last the whole name line goes. For {1}, the
    // names left give 1, 2, 3, 5 and 7, and the range from 3 to 7 keeps 3, 5 and 7.
    const Caso casos[] = {
        {{1}, 2, {"Nombre (Valor Nulo) ", "Nombre (madri*) ", "Código (>= 3 y <=7) "}, {3, 5, 7}},
        {{0}, 2, {"Nombre (Barc*) ", "Nombre (madri*) ", "Código (>= 3 y <=7) "}, {3, 4}},
        // "madri*" finds "Madrid" too: the text is compared without regard to case.
        {{3}, 1, {"Nombre (Valor Nulo) ", "Nombre (Barc*) ", "Nombre (madri*) "}, {1, 2, 3, 4, 5, 7}},
        {{2, 1}, 2, {"Nombre (Valor Nulo) ", "Código (>= 3 y <=7) "}, {5, 7}},
        {{0, 0, 0}, 1, {"Código (>= 3 y <=7) "}, {3, 4, 5, 6, 7}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(::testing::PrintToString(c.borrar));
        where_.clear();
        lineas_.clear();
        guion([&](TFormDialogoFiltrar &d) {
            componer(d);
            for (int fila : c.borrar) {
                // The handler works on the current row, so the row is set anew before each
                // deletion.
                d.ListBoxFiltro->setCurrentRow(fila);
                d.SpeedButtonBorrarLineaFiltroClick();
            }
            return true;
        });
        filtrar();
        EXPECT_EQ(where_.size(), c.lineasWhere) << where_.join("|").toStdString();
        EXPECT_EQ(lineas_, c.quedan);
        // Taking out the first, a middle or the last alternative must leave the group closed.
        for (const QString &l : where_) EXPECT_EQ(l.count(u'('), l.count(u')')) << l.toStdString();
        EXPECT_EQ(ids(), c.filas);
    }

    // A line that came with the list stands for its display line: a condition
    // merged into it in the dialog stays when that display line goes.
    where_ = QStringList{" AND ( (P.ID >= 6 )  ) "};
    lineas_ = QStringList{"Código (>= 6) "};
    guion([](TFormDialogoFiltrar &d) {
        elegir(d, "Código");
        d.EditDesde->setText("1");
        d.EditHasta->setText("2");
        d.SpeedButtonSeleccionarTxtClick();
        // Two display lines now stand over one WHERE line: ">= 6" at row 0 and the range from 1 to
        // 2 at row 1. Deleting row 0 must leave only the range.
        EXPECT_EQ(d.LineasWhere.size(), 1);
        d.ListBoxFiltro->setCurrentRow(0);
        d.SpeedButtonBorrarLineaFiltroClick();
        return true;
    });
    filtrar();
    EXPECT_EQ(where_, QStringList{" AND ( (P.ID >= 1 )  AND (P.ID <= 2 )  ) "});
    EXPECT_EQ(lineas_, QStringList{"Código (>= 1 y <=2) "});
    EXPECT_EQ(ids(), QList<int>({1, 2}));

    // "Borrar Todo el Filtro" leaves no line behind, those of expert mode included.
    guion([](TFormDialogoFiltrar &d) {
        // Added straight to the WHERE lines, with no display line to represent it, so clearing by
        // walking the display lines would leave it behind.
        d.LineasWhere.append(" AND (P.ID = 4)");
        d.SpeedButtonBorrarFiltroClick();
        EXPECT_TRUE(d.LineasWhere.isEmpty());
        EXPECT_EQ(d.ListBoxFiltro->count(), 0);
        return true;
    });
    filtrar();
    EXPECT_EQ(ids(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

// A column's line is found by its column: a typed value naming another column,
// or a line of a column whose name starts this one's, never takes the condition
// in as an alternative.
TEST_F(FiltrosLista, LaLineaDeUnaColumnaSeBuscaPorSuColumna) {
    guion([](TFormDialogoFiltrar &d) {
        elegir(d, "Nombre");
        // The typed value puts "P.IMPORTE" inside the name column's line. A search for that text
        // anywhere in the lines would take this one for the amount's and add the next condition to
        // it.
        d.EditInformacion->setText("ver P.IMPORTE");
        d.SpeedButtonSeleccionarTxtClick();
        elegir(d, "Importe");
        d.EditDesde->setText("1000");
        d.EditHasta->clear();
        d.SpeedButtonSeleccionarTxtClick();
        EXPECT_EQ(d.LineasWhere.size(), 2);
        EXPECT_TRUE(d.LineasWhere.value(1).startsWith(" AND ( (P.IMPORTE >= 1000"))
            << d.LineasWhere.join("|").toStdString();
        // The checks are done inside the dialog, so it is cancelled: nothing is run, and the next
        // script starts again with empty lists.
        return false;
    });
    filtrar();
    guion([](TFormDialogoFiltrar &d) {
        // P.NOMBRECORTO begins with P.NOMBRE, so comparing only the start of the name would pick
        // the wrong line. The table has no such column, which does no harm because this dialog is
        // cancelled too.
        d.LineasWhere = QStringList{" AND ( (P.NOMBRECORTO like 'x' )  ) ", " AND NOT( (P.NOMBRE like 'a' )  ) "};
        elegir(d, "Nombre");
        d.EditInformacion->setText("b");
        d.SpeedButtonSeleccionarTxtClick();
        EXPECT_EQ(d.LineasWhere.size(), 2);
        EXPECT_EQ(d.LineasWhere.value(0), " AND ( (P.NOMBRECORTO like 'x' )  ) ");
        // The right line is found even though it is a negated group, and the new value joins it as
        // an alternative.
        EXPECT_TRUE(d.LineasWhere.value(1).contains("OR (P.NOMBRE like \"b\""))
            << d.LineasWhere.join("|").toStdString();
        return false;
    });
    filtrar();
}

TEST_F(FiltrosLista, CancelarNoTocaNadaYUnFiltroQueFallaDejaLaListaSinFiltro) {
    // Set by hand and not applied to the query: this half checks that cancelling returns both
    // lists as they went in, although the script clears the filter in the dialog.
    where_ = QStringList{" AND ( (P.ID >= 6 )  ) "};
    lineas_ = QStringList{"Código (>= 6) "};
    const QStringList antes = q_.sql().lines();
    guion([](TFormDialogoFiltrar &d) {
        d.SpeedButtonBorrarFiltroClick();
        return false;
    });
    filtrar();
    EXPECT_EQ(where_, QStringList{" AND ( (P.ID >= 6 )  ) "});
    EXPECT_EQ(lineas_, QStringList{"Código (>= 6) "});
    EXPECT_EQ(q_.sql().lines(), antes);
    EXPECT_EQ(grid_.selected(), columnasIniciales());

    guion([](TFormDialogoFiltrar &d) {
        // The column does not exist, so the server refuses the statement when the query is opened.
        d.LineasWhere = QStringList{" AND P.NO_EXISTE = 1"};
        d.ListBoxFiltro->addItem("a mano");
        return true;
    });
    // Answers prepared for the messages the failure brings up, as there is no person to close
    // them.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    filtrar();
    EXPECT_FALSE(ui::DialogService::instance().record().isEmpty());
    // After the failure the original statement is back and open. The two lists come back empty as
    // well, so the next dialog does not start from a condition that cannot run.
    EXPECT_EQ(q_.sql().lines(), textoLista_);
    EXPECT_TRUE(q_.active());
    EXPECT_EQ(ids(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(where_.isEmpty());
    EXPECT_TRUE(lineas_.isEmpty());
    EXPECT_FALSE(q_.controlsDisabled());
}

TEST_F(FiltrosLista, AceptarAbreLaListaUnaSolaVezYaConSuFiltro) {
    // A large list costs the server a whole sort per open: the accepted filter
    // opens it once, never unfiltered first.
    QStringList abiertas;
    // Notes the statement at each opening, so both the number of openings and the text used are
    // known.
    q_.afterOpen = [this, &abiertas](db::DataSet &) { abiertas << q_.sql().text(); };
    filtrarNombre("madr*");
    // Unhooked at once: the function refers to a local list, while the query belongs to the
    // fixture and outlives it.
    q_.afterOpen = nullptr;
    ASSERT_EQ(abiertas.size(), 1) << abiertas.join("\n---\n").toStdString();
    EXPECT_TRUE(abiertas.first().contains("P.NOMBRE")) << abiertas.first().toStdString();
    EXPECT_TRUE(q_.active());
    EXPECT_FALSE(q_.controlsDisabled());
    EXPECT_EQ(ids(), QList<int>({1, 2, 3}));
}

TEST_F(FiltrosLista, ColumnaSinOrigenNoSeFiltra) {
    // The statement is replaced with the query closed. DOBLE is computed from an expression, so it
    // has no table column that a WHERE condition could name.
    q_.close();
    q_.sql().setLines({"SELECT P.ID, P.NOMBRE, P.IMPORTE * 2 AS DOBLE, P.FECHA, P.ACTIVO", "FROM FILTRO_PRUEBA P",
                       "WHERE P.ID > 0", "ORDER BY P.ID;"});
    q_.open();
    grid_.setSelected({"ID\t5\tCódigo\tF", "DOBLE\t10\tDoble\tF"});
    grid_.setCurrentColumn(1);
    bool abierto = false;
    // The assignment doubles as the return value: the hook records that it was reached and would
    // accept. The test expects the refusal to come before it.
    EstablecerDialogoFiltrar([&abierto](TDatosFiltro &) { return abierto = true; });
    filtrar();
    EXPECT_FALSE(abierto);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].text, "Imposible Filtrar por este Campo");
}

// ---------------------------------------------------------------- saved filters

// Notes longer than their column: no filter is stored, not even half of one,
// and the message says why.
TEST_F(FiltrosLista, UnasObservacionesQueNoCabenNoGuardanNadaYDicenElMotivo) {
    TFormDialogoFiltrar d;
    const TDatosFiltro datos = datosDeLaRejilla();
    d.Cargar(datos);
    d.FormShow();
    elegir(d, "Importe");
    d.EditDesde->setText("1.000");
    d.EditHasta->setText("2.000");
    d.SpeedButtonSeleccionarTxtClick();
    // Counted beforehand, so the check does not depend on filters the base data may already hold.
    const long long antes = contar("SELECT COUNT(*) FROM FILTROSBUSQUEDAS");
    // Clears earlier messages so that the ones read below belong to this save.
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    // Must exist before the save button's handler is called, because that call does not return
    // until the dialog is closed.
    AlAbrirModal modal([](QWidget *w) {
        auto *f = qobject_cast<TFormInsertarFiltro *>(w);
        ASSERT_NE(f, nullptr);
        Control<QLineEdit>(f, "qvDBEditNombre")->setText("Importes largos");
        // One character over the 1024 that the message gives as the limit.
        Control<QPlainTextEdit>(f, "MemoObservaciones")->setPlainText(QString(1025, QLatin1Char('o')));
        Control<QPushButton>(f, "BotonAceptar")->click();
    });
    d.SpeedButtonGuardarFiltroClick();
    ASSERT_TRUE(modal.hecho());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FILTROSBUSQUEDAS"), antes);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_FALSE(rec.isEmpty());
    EXPECT_TRUE(rec.last().text.startsWith("Error al insertar el Filtro\n")) << rec.last().text.toStdString();
    EXPECT_TRUE(rec.last().text.contains("1024 caracteres")) << rec.last().text.toStdString();
    // The table is shared through DatosComunes; an insert left pending would be met by whoever
    // uses it next.
    EXPECT_FALSE(DatosComunes->tFiltrosBusquedas.isEditing());
}

TEST_F(FiltrosLista, GuardarUnFiltroNuevoYCargarlo) {
    TFormDialogoFiltrar d;
    const TDatosFiltro datos = datosDeLaRejilla();
    d.Cargar(datos);
    d.FormShow();
    EXPECT_EQ(d.windowTitle(), "Filtrar Información de: ContratosCabecers.");
    EXPECT_EQ(d.SpeedButtonGuardarFiltro->text(), "Guardar");

    // An empty filter is not stored.
    d.SpeedButtonGuardarFiltroClick();
    // The refusal is a plain message. The insert dialog has not opened yet, which is why no modal
    // watcher is set up until later.
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    EXPECT_EQ(ui::DialogService::instance().record()[0].text, "No se puede almacenar el filtro vacio.");

    elegir(d, "Importe");
    d.EditDesde->setText("1.000");
    d.EditHasta->setText("2.000");
    d.SpeedButtonSeleccionarTxtClick();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    QStringList elegidas;
    AlAbrirModal modal([&elegidas](QWidget *w) {
        auto *f = qobject_cast<TFormInsertarFiltro *>(w);
        ASSERT_NE(f, nullptr);
        // Read before anything is changed: a new filter starts with all the grid's columns chosen,
        // in the grid's order.
        for (int i = 0; i < Control<QListWidget>(f, "ListBoxSeleccionados")->count(); ++i)
            elegidas << Control<QListWidget>(f, "ListBoxSeleccionados")->item(i)->text();
        EXPECT_EQ(Control<QPlainTextEdit>(f, "MemoObservaciones")->toPlainText(), "Modulo Tarvo");
        Control<QLineEdit>(f, "qvDBEditNombre")->setText("Importes medios");
        Control<QListWidget>(f, "ListBoxTotalOrden")->setCurrentRow(1);  // Nombre
        f->ParOrden.Llevar();
        Control<QCheckBox>(f, "CheckBoxActivo")->setChecked(true);
        // Ticking the box in code does not move the focus, so the exit handler is called by hand.
        // It is what ticks the private box, and the PRIVADO = 1 checked below depends on it.
        f->CheckBoxActivoExit();
        Control<QPushButton>(f, "BotonAceptar")->click();
    });
    d.SpeedButtonGuardarFiltroClick();
    ASSERT_TRUE(modal.hecho());
    EXPECT_EQ(elegidas, QStringList({"Código", "Nombre", "Importe", "Fecha", "Activo"}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FILTROSBUSQUEDAS WHERE NOMBREFILTRO = 'Importes medios' AND "
                     "NOMBREQUERY = 'qContratosCabecera' AND PRIVADO = 1 AND FILTRODEFECTO = 1 AND USUARIOALTA = 2"),
              1);
    // Lists are stored as text with each line ended by "\r\n", the last included. The limits are
    // the normalised 1000 and 2000, while the display line read back later still says 1.000 and
    // 2.000.
    EXPECT_EQ(valor("SELECT CLAUSULAWHERE FROM FILTROSBUSQUEDAS WHERE NOMBREFILTRO = 'Importes medios'").toString(),
              " AND ( (P.IMPORTE >= 1000 )  AND (P.IMPORTE <= 2000 )  ) \r\n");
    EXPECT_EQ(valor("SELECT CAMPOSORDENACION FROM FILTROSBUSQUEDAS WHERE NOMBREFILTRO = 'Importes medios'").toString(),
              "NOMBRE\r\n");
    EXPECT_EQ(
        valor("SELECT COLUMNASGRIDVISUALIZAR FROM FILTROSBUSQUEDAS WHERE NOMBREFILTRO = 'Importes medios'").toString(),
        columnasIniciales().join("\r\n") + "\r\n");

    // Loaded back in a new dialog: the lines, the columns and the "Cambiar" mode.
    TFormDialogoFiltrar otro;
    otro.Cargar(datos);
    otro.FormShow();
    // The lookup's enter handler is called first, as it would be when a person moves into the box
    // before picking a name.
    otro.qvDBEditLookupNombreFiltroEnter();
    otro.qvDBEditLookupNombreFiltro->CargarDataSetResultadoSinVentana("Importes medios", true, true, false);
    // The line comes back without the line ending it was stored with, identical to the one the
    // first dialog built.
    EXPECT_EQ(otro.LineasWhere, QStringList({" AND ( (P.IMPORTE >= 1000 )  AND (P.IMPORTE <= 2000 )  ) "}));
    ASSERT_EQ(otro.ListBoxFiltro->count(), 1);
    EXPECT_EQ(otro.ListBoxFiltro->item(0)->text(), "Importe (>= 1.000 y <=2.000) ");
    EXPECT_EQ(otro.ColumnasFiltro, columnasIniciales());
    EXPECT_FALSE(otro.FiltroNuevo);
    EXPECT_EQ(otro.SpeedButtonGuardarFiltro->text(), "Cambiar");
}

TEST_F(FiltrosLista, SoloSeOfrecenLosPublicosYLosPrivadosPropios) {
    struct Fila {
        int id;
        const char *nombre;
        const char *lista;
        int privado;
        int usuario;
        bool visible;
    };
    // The session's user is number 2. A filter is offered when it belongs to this list and is
    // either public or the user's own; row 104 is public and the user's own, but of another list,
    // so it stays hidden.
    const Fila filas[] = {
        {101, "Publico de otro", "qContratosCabecera", 0, 3, true},
        {102, "Privado de otro", "qContratosCabecera", 1, 3, false},
        {103, "Privado propio", "qContratosCabecera", 1, 2, true},
        {104, "De otra lista", "qTiposContratos", 0, 2, false},
    };
    for (const Fila &f : filas)
        ejecutar(QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, "
                                "CAMPOSSELECCIONADOS, CLAUSULAWHERE, PRIVADO, FILTRODEFECTO, USUARIOALTA) VALUES "
                                "(%1, '%2', '%3', 'Código (>= 6) ', ' AND ( (P.ID >= 6 )  ) ', %4, 0, %5)")
                     .arg(f.id)
                     .arg(QLatin1String(f.nombre), QLatin1String(f.lista))
                     .arg(f.privado)
                     .arg(f.usuario));
    for (const Fila &f : filas) {
        // A new dialog for each row, so that a filter loaded by the previous one cannot pass for
        // this one's.
        TFormDialogoFiltrar d;
        TDatosFiltro datos;
        datos.Rejilla = &grid_;
        d.Cargar(datos);
        d.FormShow();
        d.qvDBEditLookupNombreFiltroEnter();
        ui::DialogService::instance().setScript({});
        d.qvDBEditLookupNombreFiltro->CargarDataSetResultadoSinVentana(QLatin1String(f.nombre), true, true, false);
        // Compares two booleans, which covers both outcomes: a visible filter must load with its
        // own number, and a hidden one must not.
        EXPECT_EQ(d.IdFiltroCargado == f.id, f.visible) << f.nombre;
        EXPECT_EQ(d.LineasWhere.size() == 1, f.visible) << f.nombre;
    }
}

TEST_F(FiltrosLista, CambiarUnFiltroDeOtroUsuarioNoDejaTocarSusCasillas) {
    // The stored columns are IMPORTE, QUITADA and ID, with tabs and line ends written as
    // ASCII_CHAR. QUITADA is not in the grid, and IMPORTE stands before ID, so both the dropping
    // of unknown columns and the stored order are put to the test. The filter belongs to user 3,
    // not to the session's user 2.
    ejecutar(
        "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, CAMPOSSELECCIONADOS, "
        "CLAUSULAWHERE, COLUMNASGRIDVISUALIZAR, CAMPOSORDENACION, PRIVADO, FILTRODEFECTO, OBSERVACIONES, "
        "USUARIOALTA) VALUES (200, 'Comun', 'qContratosCabecera', 'Código (>= 6) ', ' AND ( (P.ID >= 6 )  ) ', "
        "'IMPORTE' || ASCII_CHAR(9) || '10' || ASCII_CHAR(9) || 'Importe' || ASCII_CHAR(9) || 'F' || "
        "ASCII_CHAR(13) || ASCII_CHAR(10) || 'QUITADA' || ASCII_CHAR(9) || '5' || ASCII_CHAR(9) || 'Ya no' || "
        "ASCII_CHAR(13) || ASCII_CHAR(10) || 'ID' || ASCII_CHAR(9) || '5' || ASCII_CHAR(9) || 'Código' || "
        "ASCII_CHAR(9) || 'F', 'FECHA', 0, 0, 'Notas', 3)");
    TFormDialogoFiltrar d;
    TDatosFiltro datos;
    datos.Rejilla = &grid_;
    datos.Titulos = QStringList({"Código", "Nombre", "Importe", "Fecha", "Activo"});
    d.Cargar(datos);
    d.FormShow();
    d.qvDBEditLookupNombreFiltroEnter();
    d.qvDBEditLookupNombreFiltro->CargarDataSetResultadoSinVentana("Comun", true, true, false);
    ASSERT_FALSE(d.FiltroNuevo);
    QStringList elegidas, orden;
    // Both start at the value that fails, so they pass only if the dialog's callback really sets
    // them.
    bool privadoActivo = true, observacionesBien = false;
    AlAbrirModal modal([&](QWidget *w) {
        auto *f = qobject_cast<TFormInsertarFiltro *>(w);
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < Control<QListWidget>(f, "ListBoxSeleccionados")->count(); ++i)
            elegidas << Control<QListWidget>(f, "ListBoxSeleccionados")->item(i)->text();
        for (int i = 0; i < Control<QListWidget>(f, "ListBoxSeleccionadosOrden")->count(); ++i)
            orden << Control<QListWidget>(f, "ListBoxSeleccionadosOrden")->item(i)->text();
        // True if either box can be used, so the expectation of false below needs both to be
        // disabled.
        privadoActivo = Control<QCheckBox>(f, "CheckBoxPrivado")->isEnabled() ||
                        Control<QCheckBox>(f, "CheckBoxActivo")->isEnabled();
        observacionesBien = Control<QPlainTextEdit>(f, "MemoObservaciones")->toPlainText() == "Notas";
        // Cancelling makes the caller report that the filter was not saved, the last message
        // checked at the end.
        Control<QAbstractButton>(f, "BotonCancelar")->click();
    });
    ui::DialogService::instance().setScript({ui::Answer::OK});
    d.SpeedButtonGuardarFiltroClick();
    ASSERT_TRUE(modal.hecho());
    EXPECT_EQ(elegidas, QStringList({"Importe", "Código"}));
    EXPECT_EQ(orden, QStringList({"Fecha"}));
    EXPECT_FALSE(privadoActivo);
    EXPECT_TRUE(observacionesBien);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_FALSE(rec.isEmpty());
    EXPECT_EQ(rec.last().text, "No se guardó el filtro de busqueda.");
}

// ---------------------------------------------------------------- column choice

TEST_F(FiltrosLista, ElegirColumnasOrdenCancelarYValoresPorDefecto) {
    struct Caso {
        const char *nombre;
        std::function<void(TFormSeleccionColumnas &)> accion;
        QStringList esperado;
    };
    const QStringList ini = columnasIniciales();
    const Caso casos[] = {
        {"fecha y luego nombre",
         [](TFormSeleccionColumnas &f) {
             // Row 3 (Fecha) is taken before row 1 (Nombre), so the first move cannot shift the
             // second. The grid must show them in the order chosen, not in that of the list.
             Control<QListWidget>(f, "ListBoxTotal")->setCurrentRow(3);
             Control<QPushButton>(f, "BotonLlevar")->click();
             Control<QListWidget>(f, "ListBoxTotal")->setCurrentRow(1);
             Control<QPushButton>(f, "BotonLlevar")->click();
             Control<QPushButton>(f, "BotonAceptar")->click();
         },
         {ini[3], ini[1]}},
        {"todas y la última subida",
         [](TFormSeleccionColumnas &f) {
             Control<QPushButton>(f, "BotonLlevarTodas")->click();
             // Row 4 is Activo; one step up puts it before Fecha, hence ini[4] and then ini[3] in
             // the expected list.
             Control<QListWidget>(f, "ListBoxSeleccionados")->setCurrentRow(4);
             Control<QPushButton>(f, "BotonSubir")->click();
             Control<QPushButton>(f, "BotonAceptar")->click();
         },
         {ini[0], ini[1], ini[2], ini[4], ini[3]}},
        {"aceptar sin ninguna: todas",
         [](TFormSeleccionColumnas &f) { Control<QPushButton>(f, "BotonAceptar")->click(); }, ini},
        {"cancelar no cambia",
         [](TFormSeleccionColumnas &f) {
             Control<QPushButton>(f, "BotonLlevarTodas")->click();
             Control<QAbstractButton>(f, "BotonCancelar")->click();
         },
         {ini[3], ini[1]}},
        {"valores por defecto",
         [](TFormSeleccionColumnas &f) {
             // One column is moved and accept is never pressed: the default button alone must
             // bring back the full initial set, whatever had been picked.
             Control<QListWidget>(f, "ListBoxTotal")->setCurrentRow(0);
             Control<QPushButton>(f, "BotonLlevar")->click();
             Control<QPushButton>(f, "BotonPorDefecto")->click();
         },
         ini},
    };
    bool primero = true;
    for (const Caso &c : casos) {
        if (primero) {
            primero = false;
        } else if (QString(c.nombre) == "cancelar no cambia") {
            // The case before leaves all the columns in the grid, which is also what accepting
            // would give here. A different selection is set first so that a cancel that did apply
            // its changes would be noticed.
            grid_.setSelected({ini[3], ini[1]});
        }
        QString titulo;
        // Each case needs its own watcher, since one runs its action just once.
        AlAbrirModal modal([&](QWidget *w) {
            auto *f = qobject_cast<TFormSeleccionColumnas *>(w);
            ASSERT_NE(f, nullptr);
            titulo = f->windowTitle();
            c.accion(*f);
        });
        SeleccionarColumnas(ini, &grid_);
        ASSERT_TRUE(modal.hecho()) << c.nombre;
        EXPECT_EQ(titulo, "Seleccione Columnas de Visualización") << c.nombre;
        EXPECT_EQ(grid_.selected(), c.esperado) << c.nombre;
    }

    // A marker value: it tells a result that was never written from one that was written empty.
    QStringList resultado{"SIN_CAMBIO"};
    AlAbrirModal modal([](QWidget *w) {
        auto *f = qobject_cast<TFormSeleccionColumnas *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Control<QLabel>(f, "LabelColVisualizar")->text(), "Ordenado por");
        // The higher row goes first again, so that row 0 is still Código for the second move.
        Control<QListWidget>(f, "ListBoxTotal")->setCurrentRow(2);
        Control<QPushButton>(f, "BotonLlevar")->click();
        Control<QListWidget>(f, "ListBoxTotal")->setCurrentRow(0);
        Control<QPushButton>(f, "BotonLlevar")->click();
        Control<QPushButton>(f, "BotonAceptar")->click();
    });
    SeleccionarOrdenColumnas(ini, resultado, &grid_);
    ASSERT_TRUE(modal.hecho());
    // The ordering comes back as bare field names in the order chosen, not as the full
    // tab-separated entries.
    EXPECT_EQ(resultado, QStringList({"IMPORTE", "ID"}));
}

TEST(DialogoInsertarFiltro, ColumnasGuardadasEnSuOrdenYFiltroActivoMarcaPrivado) {
    TFormInsertarFiltro f;
    const QStringList ini = columnasIniciales();
    // The titles and the grid's columns arrive separated by "\n", the stored order and stored
    // columns by "\r\n", as they are saved. NADA is not among the grid's columns and must be left
    // out.
    f.PrepararDialogo("Código\nNombre\nImporte\nFecha\nActivo", ini.join("\n"), "FECHA\r\nID\r\n",
                      ini[2] + "\r\nNADA\t5\tNo está\tF\r\n" + ini[0] + "\r\n");
    f.FiltroNuevo = false;
    // Shown without exec(), so the call returns at once and the controls can be read directly,
    // with no modal watcher.
    f.show();
    QStringList elegidas, orden;
    for (int i = 0; i < Control<QListWidget>(f, "ListBoxSeleccionados")->count(); ++i)
        elegidas << Control<QListWidget>(f, "ListBoxSeleccionados")->item(i)->text();
    for (int i = 0; i < Control<QListWidget>(f, "ListBoxSeleccionadosOrden")->count(); ++i)
        orden << Control<QListWidget>(f, "ListBoxSeleccionadosOrden")->item(i)->text();
    EXPECT_EQ(elegidas, QStringList({"Importe", "Código"}));
    EXPECT_EQ(orden, QStringList({"Fecha", "Código"}));
    // The list shows titles, but the dialog keeps the field names beside them in the same order.
    EXPECT_EQ(f.CamposElegidosOrden, QStringList({"FECHA", "ID"}));
    f.BotonAceptarClick();
    // Accepting rebuilds the text from the chosen columns: the unknown one is gone, and each entry
    // ends in "\r\n".
    EXPECT_EQ(f.ColumnasVisualizarFiltro, ini[2] + "\r\n" + ini[0] + "\r\n");

    TFormInsertarFiltro g;
    Control<QCheckBox>(g, "CheckBoxActivo")->setChecked(false);
    g.CheckBoxActivoExit();
    EXPECT_FALSE(Control<QCheckBox>(g, "CheckBoxPrivado")->isChecked());
    Control<QCheckBox>(g, "CheckBoxActivo")->setChecked(true);
    g.CheckBoxActivoExit();
    EXPECT_TRUE(Control<QCheckBox>(g, "CheckBoxPrivado")->isChecked());
    // The link works one way: marking the filter as the default makes it private, while removing
    // the mark leaves the private box ticked.
    Control<QCheckBox>(g, "CheckBoxActivo")->setChecked(false);
    g.CheckBoxActivoExit();
    EXPECT_TRUE(Control<QCheckBox>(g, "CheckBoxPrivado")->isChecked());
}

}  // namespace
