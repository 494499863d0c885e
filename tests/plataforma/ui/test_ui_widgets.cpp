// The data-aware widget layer over in-memory datasets: what a control lets the
// user change in each dataset state, what it writes, the grid's check-box
// column, the tab pages' veto, the folding splitter and the key texts.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/keys.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "tests/fixture/aspecto.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QToolButton>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

namespace {

// Three rows known to the tests: ID 1 to 3, NOMBRE "Fila 1" to "Fila 3", IMPORTE 1.5, 3 and 4.5,
// MARCA 0 and TIPO 12, with FECHA left null. The source takes the dataset's address, so it is
// declared after it and destroyed before it.
struct Tabla {
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    Tabla() {
        ds.addField("ID", db::FieldType::Integer);
        ds.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
        ds.addField("IMPORTE", db::FieldType::Float);
        ds.addField("MARCA", db::FieldType::Integer);
        ds.addField("FECHA", db::FieldType::DateTime);
        ds.addField("TIPO", db::FieldType::Integer);
        ds.open();
        for (int i = 1; i <= 3; ++i) {
            ds.append();
            ds.fieldByName("ID").setAsInteger(i);
            ds.fieldByName("NOMBRE").setAsString(QString("Fila %1").arg(i));
            ds.fieldByName("IMPORTE").setAsFloat(i * 1.5);
            ds.fieldByName("MARCA").setAsInteger(0);
            ds.fieldByName("TIPO").setAsInteger(12);
            ds.post();
        }
        // Appending leaves the cursor on the third row; the tests count on starting from the
        // first.
        ds.first();
    }
};

// A window shown and active, so that focus and key events behave as for a user.
struct Ventana {
    // The window must be declared before its layout, which is built on it. Widgets added to the
    // layout become children of the window, so the tests create them with new and do not delete
    // them.
    QWidget w;
    QVBoxLayout *lay = new QVBoxLayout(&w);
    void mostrar() {
        w.resize(500, 400);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

}  // namespace

// Each case types over the whole text and then leaves the edit, because leaving it is what writes
// the field. Typing is taken if the dataset is already in edit or if the source may put it there
// by itself; otherwise both the field and the shown text end as they were.
TEST(CamposEnlazados, LaEdicionSeRechazaEnConsultaYSeAceptaConAutoEdit) {
    struct Caso {
        bool autoEdit;
        bool edita;  // the dataset is put into edit before typing
        bool acepta;
    };
    // In order: browse without AutoEdit refuses, browse with AutoEdit enters edit by itself, and a
    // dataset already in edit accepts even without AutoEdit.
    const Caso casos[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "autoEdit " << c.autoEdit << " edita " << c.edita);
        Tabla t;
        t.src.setAutoEdit(c.autoEdit);
        Ventana v;
        auto *e = new ui::DBLineEdit;
        auto *otro = new QLineEdit;
        v.lay->addWidget(e);
        v.lay->addWidget(otro);
        e->setDataSource(&t.src);
        e->setDataField("NOMBRE");
        v.mostrar();
        EXPECT_EQ(e->text(), "Fila 1");
        if (c.edita) t.ds.edit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, "Otra");
        otro->setFocus();
        if (c.acepta) {
            EXPECT_EQ(t.ds.state(), db::State::Edit);
            EXPECT_EQ(t.ds.fieldByName("NOMBRE").asString(), "Otra");
        } else {
            EXPECT_EQ(t.ds.state(), db::State::Browse);
            EXPECT_EQ(e->text(), "Fila 1");
            EXPECT_EQ(t.ds.fieldByName("NOMBRE").asString(), "Fila 1");
        }
    }
}

TEST(CamposEnlazados, ElControlSigueAlConjuntoYAlCampoCambiadoPorCodigo) {
    // No focus or key is involved here: the control must follow the dataset's own notices when the
    // row moves, a field is set by code, the edit is cancelled or the dataset closes.
    Tabla t;
    ui::DBLineEdit e;
    e.setDataSource(&t.src);
    e.setDataField("NOMBRE");
    t.ds.next();
    EXPECT_EQ(e.text(), "Fila 2");
    t.ds.edit();
    t.ds.fieldByName("NOMBRE").setAsString("Cambiado");
    EXPECT_EQ(e.text(), "Cambiado");
    // Cancelling puts back the stored value, and the control has to read it again or it would go
    // on showing "Cambiado".
    t.ds.cancel();
    EXPECT_EQ(e.text(), "Fila 2");
    t.ds.close();
    EXPECT_EQ(e.text(), "");
    // Unbound it is a plain edit.
    ui::DBLineEdit libre;
    QTest::keyClicks(&libre, "abc");
    EXPECT_EQ(libre.text(), "abc");
}

TEST(CamposEnlazados, LoTecleadoNoPasaDeLaLongitudDelCampo) {
    // NOMBRE holds 20 characters: an edit, an editable combo and a memo over it stop there.
    Tabla t;
    // Entering edit first makes the controls accept typing whatever the source's AutoEdit is, so
    // that only the length can stop it.
    t.ds.edit();
    ui::DBLineEdit e;
    e.setDataSource(&t.src);
    e.setDataField("NOMBRE");
    ui::DBComboBox c;
    c.setEditable(true);
    c.setDataSource(&t.src);
    c.setDataField("NOMBRE");
    ui::DBMemo m;
    m.setDataSource(&t.src);
    m.setDataField("NOMBRE");
    const QString largo = QString(25, QLatin1Char('x'));
    e.selectAll();
    QTest::keyClicks(&e, largo);
    EXPECT_EQ(e.text(), QString(20, QLatin1Char('x')));
    // The combo's limit is read from its inner line edit instead of being typed against.
    EXPECT_EQ(c.lineEdit()->maxLength(), 20);
    m.selectAll();
    QTest::keyClicks(&m, largo);
    EXPECT_EQ(m.toPlainText(), QString(20, QLatin1Char('x')));
    // Pasted in the middle: what does not fit goes, what stood there stays.
    m.setPlainText(QStringLiteral("abcdefghij"));
    QTextCursor cur = m.textCursor();
    // The memo holds 10 of its 20 characters, so there is room for 10 of the 25 pasted ones. They
    // go in at position 5, giving "abcde", ten x and "fghij".
    cur.setPosition(5);
    m.setTextCursor(cur);
    m.insertPlainText(largo);
    EXPECT_EQ(m.toPlainText(), QStringLiteral("abcde") + QString(10, QLatin1Char('x')) + QStringLiteral("fghij"));
}

TEST(CamposEnlazados, UnValorQueElCampoRechazaSeInformaYNoSeEscribe) {
    Tabla t;
    // The one scripted answer closes the expected error message; the record is emptied so that its
    // size counts this test's dialogs alone.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    ui::DBLineEdit e;
    e.setDataSource(&t.src);
    e.setDataField("FECHA");
    t.ds.edit();
    e.setText("99/99/9999x");
    // The text was set by code and not typed, so the link is told by hand that there is something
    // to write.
    e.fieldLink().setModified();
    EXPECT_FALSE(e.commit());
    EXPECT_TRUE(t.ds.fieldByName("FECHA").isNull());
    EXPECT_EQ(ui::DialogService::instance().record().size(), 1);
    ui::DialogService::instance().clearScript();
}

// A refused value names the field as the clerk sees it, by the label beside
// the edit, whether written on leaving it or by the post that writes it first.
TEST(CamposEnlazados, UnValorRechazadoNombraLaEtiquetaDelControl) {
    // The refusal comes out by a different way in each pass: commit() returns false and shows a
    // dialog, while post() throws a db::Error. Both texts end in visto and must pass the same
    // check.
    for (const bool alGrabar : {false, true}) {
        SCOPED_TRACE(alGrabar ? "al grabar" : "al salir");
        Tabla t;
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        Ventana v;
        auto *etiqueta = new QLabel(QStringLiteral("&Importe:"));
        auto *e = new ui::DBLineEdit;
        // The buddy link is what ties the label to the edit. The message is expected to say
        // 'Importe', which is "&Importe:" without its shortcut mark and colon, and not the field's
        // name, IMPORTE.
        etiqueta->setBuddy(e);
        v.lay->addWidget(etiqueta);
        v.lay->addWidget(e);
        e->setDataSource(&t.src);
        e->setDataField("IMPORTE");
        t.ds.edit();
        e->setText("0,00-2");
        e->fieldLink().setModified();
        QString visto;
        if (alGrabar) {
            try {
                t.ds.post();
            } catch (const db::Error &x) {
                visto = QString::fromUtf8(x.what());
            }
        } else {
            EXPECT_FALSE(e->commit());
            const auto &r = ui::DialogService::instance().record();
            if (!r.isEmpty()) visto = r.first().text;
        }
        // If no error came out at all, visto is still empty and the check fails too.
        EXPECT_TRUE(visto.contains(QStringLiteral("'Importe'"))) << visto.toStdString();
        ui::DialogService::instance().clearScript();
    }
}

// An edit the window made read-only stays so when the dataset goes into edit.
TEST(CamposEnlazados, UnControlDeSoloLecturaSigueAsiEnEdicion) {
    Tabla t;
    ui::DBLineEdit e;
    ui::DBMemo m;
    // Both controls are bound through their common base, which carries the data source and the
    // field.
    for (auto *c : std::initializer_list<ui::DataControl *>{&e, &m}) {
        c->setDataSource(&t.src);
        c->setDataField("NOMBRE");
    }
    e.setReadOnly(true);
    m.setReadOnly(true);
    t.ds.edit();
    EXPECT_TRUE(e.isReadOnly());
    EXPECT_TRUE(m.isReadOnly());
    t.ds.cancel();
    // Once the window lifts its own restriction, the next edit makes the control writable, so the
    // earlier refusal leaves no trace.
    e.setReadOnly(false);
    t.ds.edit();
    EXPECT_FALSE(e.isReadOnly());
}

// Each control shows one thing and stores another: a box stores 1 or 0, a combo the number paired
// with its text, a radio group the value at the chosen position. The posts between them return the
// dataset to browse, so the next control has to start its own edit through AutoEdit.
TEST(CamposEnlazados, CasillaComboGrupoYSelectorEscribenSusCodigos) {
    Tabla t;
    t.src.setAutoEdit(true);
    ui::DBCheckBox caja("Marca");
    caja.setDataSource(&t.src);
    caja.setDataField("MARCA");
    EXPECT_FALSE(caja.isChecked());
    caja.click();
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 1);
    caja.click();
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 0);
    t.ds.post();

    ui::DBComboBox combo;
    combo.setCodedItems({{"Mensual", 12}, {"Bimensual", 6}, {"Anual", 1}});
    combo.setDataSource(&t.src);
    combo.setDataField("TIPO");
    EXPECT_EQ(combo.currentText(), "Mensual");
    // Qt emits activated only for a user's choice, so it is emitted here in place of one. Item 2
    // is "Anual", whose code is 1.
    emit combo.activated(2);
    EXPECT_EQ(t.ds.fieldByName("TIPO").asInteger(), 1);
    t.ds.post();

    ui::DBRadioGroup grupo("Modo");
    grupo.setItems({"Agrupar", "Detallar", "Oculta"});
    grupo.setValues({"0", "1", "2"});
    grupo.setDataSource(&t.src);
    grupo.setDataField("MARCA");
    EXPECT_EQ(grupo.itemIndex(), 0);
    grupo.button(2)->click();
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 2);
    // MARCA was posted as 0 before the group was bound, so cancelling takes it from 2 back to 0
    // and the group back to its first button.
    t.ds.cancel();
    EXPECT_EQ(grupo.itemIndex(), 0);

    // Browsing without AutoEdit: clicks change nothing.
    t.src.setAutoEdit(false);
    // A check box toggles itself when clicked, before the dataset has its say; the control must
    // end up showing the field's 0 again, and the radio group likewise.
    caja.click();
    grupo.button(1)->click();
    EXPECT_FALSE(caja.isChecked());
    EXPECT_EQ(grupo.itemIndex(), 0);
    EXPECT_EQ(t.ds.state(), db::State::Browse);
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 0);
}

TEST(CamposEnlazados, ElSelectorDeFechaGuardaLaHoraYAdmiteLaFechaCero) {
    ui::DBDateTimePicker p;
    p.setValue(QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
    // Changing the day alone keeps the time 19:02:13 that the display does not show; a date chosen
    // in the calendar below must keep it as well.
    p.setDate(QDate(2024, 4, 1));
    EXPECT_EQ(p.value(), QDateTime(QDate(2024, 4, 1), QTime(19, 2, 13)));
    p.showCalendar();
    ASSERT_TRUE(p.calendarVisible());
    emit p.calendar()->clicked(QDate(2023, 12, 31));
    EXPECT_FALSE(p.calendarVisible());
    EXPECT_EQ(p.value(), QDateTime(QDate(2023, 12, 31), QTime(19, 2, 13)));
    // 30/12/1899 counts as a real value with a text of its own, unlike the blank state set next,
    // whose value is an invalid QDateTime.
    p.setValue(ui::DBDateTimePicker::zeroDate());
    EXPECT_EQ(p.value(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(p.text(), "30/12/1899");
    p.setBlank();
    EXPECT_FALSE(p.value().isValid());

    Tabla t;
    t.ds.edit();
    t.ds.fieldByName("FECHA").setAsDateTime(QDateTime(QDate(2020, 2, 29), QTime(8, 30)));
    // The picker is blank when it is bound, so the text that follows can only have come from the
    // field.
    p.setDataSource(&t.src);
    p.setDataField("FECHA");
    EXPECT_EQ(p.text(), "29/02/2020");
    p.setDate(QDate(2021, 3, 1));
    // The picker never has the focus here, so the write that leaving it would cause is asked of
    // the link directly. The field's 8:30 must survive the new date.
    p.fieldLink().commit();
    EXPECT_EQ(t.ds.fieldByName("FECHA").asDateTime(), QDateTime(QDate(2021, 3, 1), QTime(8, 30)));
    t.ds.fieldByName("FECHA").clear();
    // Clearing the field by code turns the bound picker blank without any call on the picker.
    EXPECT_TRUE(p.isBlank());
}

TEST(Rejilla, UnaColumnaDeCasillaSeAlternaConUnClic) {
    Tabla t;
    Ventana v;
    auto *g = new ui::DBGrid;
    v.lay->addWidget(g);
    g->setDataSource(&t.src);
    // Each line holds, split by tabs, the field, the width in characters, the title and T or F for
    // read-only.
    g->setSelected({"ID\t4\tId\tT", "MARCA\t6\tMarca\tF", "NOMBRE\t20\tNombre\tF"});
    // The field, the kind of control, then the value for a checked box and the one for an
    // unchecked box.
    g->setControlType({"MARCA;CheckBox;1;0"});
    v.mostrar();
    // The row is made current first, so this click only toggles; the case in which the click must
    // also move comes further down.
    t.ds.next();
    const QRect celda = g->visualRect(g->model()->index(1, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda.center());
    EXPECT_EQ(t.ds.recNo(), 2);
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda.center());
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 0);
    // A click on another row's box moves there first and toggles it.
    const QRect otra = g->visualRect(g->model()->index(2, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, otra.center());
    EXPECT_EQ(t.ds.recNo(), 3);
    // Back on row 2, whose mark was left at 0: the click on row 3 must not have written here.
    t.ds.first();
    t.ds.next();
    EXPECT_EQ(t.ds.fieldByName("MARCA").asInteger(), 0);
}

TEST(Rejilla, ListaDeColumnasTitulosYPieDeTotales) {
    Tabla t;
    ui::DBGrid g;
    g.setDataSource(&t.src);
    // The '~' in a title becomes a line break in the header, and the optional fifth piece must
    // come back unchanged from selected().
    const QStringList lineas{"ID\t4\tCod~Id\tT\tDatos", "NOMBRE\t20\tNombre\tF\tDatos", "IMPORTE\t10\tImporte\tF"};
    g.setSelected(lineas);
    EXPECT_EQ(g.selected(), lineas);
    EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), "Cod\nId");
    // The third row holds 3 * 1.5 = 4.5, shown with a decimal comma.
    EXPECT_EQ(g.model()->data(g.model()->index(2, 2)).toString(), "4,5");
    EXPECT_TRUE(g.columns().at(0).readOnly);
    EXPECT_FALSE(g.cellEditable(0));
    EXPECT_TRUE(g.cellEditable(1));
    g.setShowFooter(true);
    int veces = 0;
    // The handler walks the same dataset that the grid shows. Disabling the controls keeps the
    // grid from following the walk, and the bookmark returns to the user's row before they are
    // enabled again; without it the cursor would be left at the end. The total is 1.5 + 3 + 4.5 =
    // 9.
    g.onUpdateFooter = [&](ui::DBGrid &grid) {
        ++veces;
        double total = 0;
        grid.dataSet()->disableControls();
        auto marca = grid.dataSet()->getBookmark();
        for (grid.dataSet()->first(); !grid.dataSet()->eof(); grid.dataSet()->next())
            total += grid.dataSet()->fieldByName("IMPORTE").asFloat();
        grid.dataSet()->gotoBookmark(marca);
        grid.dataSet()->enableControls();
        grid.setFooterText("IMPORTE", QString::number(total));
    };
    g.updateFooter();
    EXPECT_EQ(g.footerText("IMPORTE"), "9");
    // Only a minimum is asked, as the grid may also refresh its footer on its own.
    EXPECT_GE(veces, 1);
    // Colours per cell, asked with the row as record.
    g.onCalcCellColors = [](ui::DBGrid &, db::Field *f, int, bool, ui::CellStyle &st) {
        if (f->fieldName() == "IMPORTE" && f->asFloat() > 3) st.foreground = Qt::red;
    };
    EXPECT_EQ(g.model()->data(g.model()->index(2, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // The first row's 1.5 is not above 3, so the handler sets no colour and the model must return
    // an invalid value, which leaves the view its default.
    EXPECT_FALSE(g.model()->data(g.model()->index(0, 2), Qt::ForegroundRole).isValid());
}

// A dataset closed while its controls are disabled (a list reopened with
// another filter, the server's call in the background while the window
// repaints): its grid paints empty rows, reads nothing of it and says nothing.
TEST(Rejilla, UnConjuntoCerradoConLosControlesApagadosNoSeLee) {
    Tabla t;
    Ventana v;
    auto *g = new ui::DBGrid(&v.w);
    v.lay->addWidget(g);
    g->setDataSource(&t.src);
    v.mostrar();
    // No column list was given, so the columns follow the fields and column 1 is NOMBRE. This also
    // proves that the grid had rows before the close.
    ASSERT_EQ(g->model()->data(g->model()->index(0, 1)).toString(), "Fila 1");
    ui::DialogService::instance().setScript({});
    ui::DialogService::instance().clearRecord();
    t.ds.disableControls();
    // With the controls disabled the grid is not told of the close, so it can still be asked about
    // rows that the dataset no longer has.
    t.ds.close();
    // repaint() paints at once, while the dataset is still closed; update() would only queue the
    // painting until after it is open again.
    g->viewport()->repaint();
    EXPECT_FALSE(g->model()->data(g->model()->index(0, 1)).isValid());
    EXPECT_FALSE(g->model()->canFetchMore({}));
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty())
        << ui::DialogService::instance().record().value(0).text.toStdString();
    t.ds.open();
    t.ds.enableControls();
    ui::DialogService::instance().clearRecord();
}

// A narrow column is as wide as its title needs, within the title lines and in
// the title font; what it needs follows each of them on the same grid, as a
// grid made afresh with them measures it.
TEST(Rejilla, ElAnchoDelTituloSigueASusLineasSuLetraYSuTexto) {
    Tabla t;
    struct Caso {
        const char *titulo;
        int lineas;
        int puntos;
    };
    // Each case changes one thing from the one before: the lines, then the lines and the font
    // size, then the text. The last repeats the first, so a width kept from an earlier, wider
    // title would show.
    const Caso casos[] = {{"Importe Total Facturado", 1, 9},
                          {"Importe Total Facturado", 3, 9},
                          {"Importe Total Facturado", 1, 14},
                          {"Importe", 1, 14},
                          {"Importe Total Facturado", 1, 9}};
    ui::DBGrid misma;
    misma.setDataSource(&t.src);
    int anterior = -1;
    bool cambio = false;
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.titulo << " " << c.lineas << " " << c.puntos);
        QFont letra = misma.font();
        letra.setPointSize(c.puntos);
        const QString columna = QString("IMPORTE\t2\t%1\tF").arg(QLatin1String(c.titulo));
        misma.setTitleLines(c.lineas);
        misma.setTitleFont(letra);
        misma.setSelected({columna});
        // A new grid with the same settings has no past, so its width is the measure for the
        // reused one.
        ui::DBGrid nueva;
        nueva.setDataSource(&t.src);
        nueva.setTitleLines(c.lineas);
        nueva.setTitleFont(letra);
        nueva.setSelected({columna});
        EXPECT_EQ(misma.horizontalHeader()->sectionSize(0), nueva.horizontalHeader()->sectionSize(0));
        // The column is designed for two characters, so a section wider than that shows that the
        // title decided the width.
        EXPECT_GT(misma.horizontalHeader()->sectionSize(0), misma.charsToPixels(2));
        if (anterior >= 0 && anterior != misma.horizontalHeader()->sectionSize(0)) cambio = true;
        anterior = misma.horizontalHeader()->sectionSize(0);
    }
    // Without this, two grids that both ignored the settings would agree on every case and pass.
    EXPECT_TRUE(cambio);
}

// A date or date-time column shows its whole value whatever width in
// characters it was designed with, and a handler that passes the field's own
// text through (as the access levels' one does) changes nothing of it; a
// width already enough stays as designed.
TEST(Rejilla, UnaColumnaDeFechaMuestraEnteroSuValor) {
    Tabla t;
    t.ds.edit();
    t.ds.fieldByName("FECHA").setAsDateTime(QDateTime(QDate(2026, 8, 28), QTime(20, 48, 58)));
    t.ds.post();
    const QString fecha = "28/08/2026", fechaHora = "28/08/2026 20:48:58";
    struct Caso {
        int ancho;
        bool manejadorPropio;
        QString muestra;
    };
    // Designed widths of 10 and 12 show the date alone, while 14 and more show the time too,
    // although the full text has 19 characters. At 14 the column must therefore grow beyond its
    // design.
    const Caso casos[] = {
        {10, false, fecha},     {10, true, fecha},     {12, true, fecha},
        {14, false, fechaHora}, {14, true, fechaHora}, {30, true, fechaHora},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ancho << (c.manejadorPropio ? " con manejador" : ""));
        db::Field &f = t.ds.fieldByName("FECHA");
        // The dataset is shared by all the cases, so a handler left by the one before has to be
        // removed.
        f.onGetText = nullptr;
        if (c.manejadorPropio)
            f.onGetText = [](db::Field &campo, QString &texto, bool d) { texto = campo.defaultText(d); };
        ui::DBGrid g;
        g.setDataSource(&t.src);
        g.setSelected({QString("FECHA\t%1\tFecha\tF").arg(c.ancho)});
        EXPECT_EQ(g.model()->data(g.model()->index(0, 0)).toString().toStdString(), c.muestra.toStdString());
        // Item views leave this space at each side of the text, so it is taken off twice before
        // comparing the section with the text's width.
        const int margen = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
        EXPECT_GE(g.horizontalHeader()->sectionSize(0) - 2 * margen, g.fontMetrics().horizontalAdvance(c.muestra));
        EXPECT_GE(g.horizontalHeader()->sectionSize(0), g.charsToPixels(c.ancho));
        // Thirty characters already hold the 19 of the value, so the section must be exactly the
        // designed width.
        if (c.ancho == 30) {
            EXPECT_EQ(g.horizontalHeader()->sectionSize(0), g.charsToPixels(c.ancho));
        }
    }
    // A handler of its own keeps its text.
    t.ds.fieldByName("FECHA").onGetText = [](db::Field &, QString &texto, bool) { texto = "sin cerrar"; };
    ui::DBGrid g;
    g.setDataSource(&t.src);
    g.setSelected({"FECHA\t10\tFecha\tF"});
    EXPECT_EQ(g.model()->data(g.model()->index(0, 0)).toString(), "sin cerrar");
}

TEST(Rejilla, LasTeclasPasanPorElGanchoAntesQueLaRejilla) {
    Tabla t;
    ui::DBGrid g;
    g.setDataSource(&t.src);
    QList<int> vistas;
    // The key comes by reference, and setting it to 0 keeps it from the grid. It is noted before
    // that, so the held back key also appears in vistas.
    g.onKeyDown = [&](ui::DBGrid &, int &key, Qt::KeyboardModifiers) {
        vistas.append(key);
        if (key == Qt::Key_Down) key = 0;  // held back
    };
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(t.ds.recNo(), 1);
    QTest::keyClick(&g, Qt::Key_PageDown);
    // With only three rows, a page down from the first ends on the last.
    EXPECT_EQ(t.ds.recNo(), 3);
    EXPECT_EQ(vistas, (QList<int>{Qt::Key_Down, Qt::Key_PageDown}));
}

TEST(Rejilla, TecleandoSeAbreElEditorDeCeldaYEscribeElCampo) {
    Tabla t;
    Ventana v;
    auto *g = new ui::DBGrid;
    v.lay->addWidget(g);
    g->setDataSource(&t.src);
    g->setSelected({"ID\t4\tId\tT", "NOMBRE\t20\tNombre\tF"});
    v.mostrar();
    g->setFocus();
    g->setCurrentColumn(1);
    // The key that opens the editor is also its first character and replaces the old text: "X"
    // followed by "yz" gives "Xyz", with nothing left of "Fila 1".
    QTest::keyClicks(g, "X");
    ASSERT_TRUE(g->editorOpen());
    // The editor takes the focus on opening, and the keys that follow must go to it and not to the
    // grid.
    QWidget *ed = QApplication::focusWidget();
    ASSERT_NE(dynamic_cast<ui::DBLineEdit *>(ed), nullptr);
    QTest::keyClicks(ed, "yz");
    // Down closes the editor, writes the field and moves to the next row, so the test goes back to
    // the first row to read what was written.
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_FALSE(g->editorOpen());
    EXPECT_EQ(t.ds.recNo(), 2);
    t.ds.first();
    EXPECT_EQ(t.ds.fieldByName("NOMBRE").asString(), "Xyz");
    // A read-only column opens no editor.
    g->setCurrentColumn(0);
    QTest::keyClicks(g, "5");
    EXPECT_FALSE(g->editorOpen());
}

TEST(Paginas, ElGanchoPuedeRehusarYDistingueUsuarioDeCodigo) {
    ui::TabPages p;
    p.addTab(new QWidget, " &Lista");
    p.addTab(new QWidget, " &Ficha");
    p.resize(300, 200);
    p.show();
    struct Llamada {
        int desde, hasta;
        bool usuario;
    };
    QList<Llamada> llamadas;
    bool permitir = false;
    // The hook is asked before the page changes, and returning false keeps the current one.
    p.beforeChange = [&](int desde, int hasta, bool usuario) {
        llamadas.append({desde, hasta, usuario});
        return permitir;
    };
    QList<bool> cambios;
    QObject::connect(&p, &ui::TabPages::pageChanged, [&](int, bool usuario) { cambios.append(usuario); });
    const QPoint pestana = p.tabBar()->tabRect(1).center();
    QTest::mouseClick(p.tabBar(), Qt::LeftButton, {}, pestana);
    EXPECT_EQ(p.currentIndex(), 0);
    permitir = true;
    QTest::mouseClick(p.tabBar(), Qt::LeftButton, {}, pestana);
    EXPECT_EQ(p.currentIndex(), 1);
    // A change made by code asks the hook too, but with usuario false, so a window can tell it
    // from a click.
    EXPECT_TRUE(p.setActivePage(0));
    ASSERT_EQ(llamadas.size(), 3);
    EXPECT_TRUE(llamadas[0].usuario);
    EXPECT_TRUE(llamadas[1].usuario);
    EXPECT_FALSE(llamadas[2].usuario);
    EXPECT_EQ(llamadas[2].desde, 1);
    EXPECT_EQ(llamadas[2].hasta, 0);
    // The hook was asked three times but only two changes are announced: the refused click gives
    // no signal.
    EXPECT_EQ(cambios, (QList<bool>{true, false}));
    permitir = false;
    // A refusal reaches the calling code as a false result, and the page stays.
    EXPECT_FALSE(p.setActivePage(1));
    EXPECT_EQ(p.currentIndex(), 0);
}

TEST(Separador, UnClicPliegaYOtroDevuelveElPanel) {
    ui::ClickSplitter s(Qt::Horizontal);
    s.addWidget(new QWidget);
    s.addWidget(new QWidget);
    s.resize(400, 200);
    s.show();
    s.setSizes({150, 242});
    // The sizes are read back because the splitter may adjust the ones it was given; unfolding
    // must restore these.
    const QList<int> antes = s.sizes();
    QSplitterHandle *h = s.handle(1);
    // Pressing and releasing at the same point is a click, not a drag: the first folds the left
    // panel to 0 and the second brings it back.
    QTest::mouseClick(h, Qt::LeftButton, {}, h->rect().center());
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(s.sizes().at(0), 0);
    QTest::mouseClick(h, Qt::LeftButton, {}, h->rect().center());
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.sizes(), antes);
}

TEST(Teclas, LosTextosDeTeclaSeLeenYLleganAlControl) {
    struct Caso {
        const char *texto;
        int tecla;
        Qt::KeyboardModifiers mods;
    };
    // A '+' before a key means Shift. Shift with Tab is expected as Key_Backtab, the key Qt itself
    // reports for that combination.
    const Caso casos[] = {{"{TAB}", Qt::Key_Tab, {}}, {"+{TAB}", Qt::Key_Backtab, Qt::ShiftModifier},
                          {"{F2}", Qt::Key_F2, {}},   {"{F4}", Qt::Key_F4, {}},
                          {"{F8}", Qt::Key_F8, {}},   {"{ENTER}", Qt::Key_Return, {}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto s = ui::parseKeys(c.texto);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].key, c.tecla);
        EXPECT_EQ(s[0].modifiers, c.mods);
    }
    // An unknown name is refused with an exception and not skipped, so a misspelt key text does
    // not pass unnoticed.
    EXPECT_THROW(ui::parseKeys("{NOEXISTE}"), std::invalid_argument);

    // Delivered to that control: an F2 reaches its key handling, a Tab moves the focus on.
    Ventana v;
    auto *a = new QLineEdit;
    auto *b = new QLineEdit;
    v.lay->addWidget(a);
    v.lay->addWidget(b);
    v.mostrar();
    a->setFocus();
    ui::sendKeys(a, "{TAB}");
    EXPECT_TRUE(b->hasFocus());
    ui::sendKeys(b, "+{TAB}");
    EXPECT_TRUE(a->hasFocus());
    // The filter only notes the keys and returns false, so they still reach the edit.
    struct Espia : QObject {
        QList<int> teclas;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::KeyPress) teclas.append(static_cast<QKeyEvent *>(e)->key());
            return false;
        }
    } espia;
    b->installEventFilter(&espia);
    ui::sendKeys(b, "{F2}{F8}");
    EXPECT_EQ(espia.teclas, (QList<int>{Qt::Key_F2, Qt::Key_F8}));
    EXPECT_TRUE(a->hasFocus());  // delivered to b, not to the focused control
}

TEST(Navegador, LasAccionesSePuedenVetarYAmpliar) {
    Tabla t;
    ui::DBNavigator n;
    n.setDataSource(&t.src);
    EXPECT_FALSE(n.button(ui::DBNavigator::Prior)->isEnabled());
    EXPECT_TRUE(n.button(ui::DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(n.button(ui::DBNavigator::Post)->isEnabled());
    QList<ui::DBNavigator::Button> vistas;
    // The hook runs before the button's own action, and setting handled stops that action.
    n.beforeAction = [&](ui::DBNavigator::Button b, bool &handled) {
        vistas.append(b);
        if (b == ui::DBNavigator::Delete) handled = true;  // the window deletes its own way
    };
    n.button(ui::DBNavigator::Next)->click();
    EXPECT_EQ(t.ds.recNo(), 2);
    n.button(ui::DBNavigator::Delete)->click();
    // The vetoed delete leaves all three records in place.
    EXPECT_EQ(t.ds.recordCount(), 3);
    n.button(ui::DBNavigator::Edit)->click();
    EXPECT_EQ(t.ds.state(), db::State::Edit);
    EXPECT_TRUE(n.button(ui::DBNavigator::Post)->isEnabled());
    // Next, Delete and Edit: the vetoed action was announced as well.
    EXPECT_EQ(vistas.size(), 3);
    int extra = 0;
    QToolButton *b = n.addCustomButton("Ayuda", "Ayuda", {}, [&] { ++extra; });
    b->click();
    EXPECT_EQ(extra, 1);
}

// A figure wider than its column is never shown in part: each cell is painted
// with its whole figure or "###" (its tip says the figure), whatever the
// column's width; the footer's total widens its column to be read whole.
TEST(Rejilla, UnaCifraQueNoCabeNoSePintaCortada) {
    Tabla t;
    const double importes[] = {8559356.42, -729389.90, 8491.32};
    // With this format the first amount reads 8.559.356,42, twelve characters long. The widths
    // tried below run from far too few characters for it to more than enough.
    t.ds.fieldByName("IMPORTE").setDisplayFormat("#,##0.00");
    int i = 0;
    for (t.ds.first(); !t.ds.eof(); t.ds.next()) {
        t.ds.edit();
        t.ds.fieldByName("IMPORTE").setAsFloat(importes[i++]);
        t.ds.post();
    }
    t.ds.first();
    Ventana v;
    auto *g = new ui::DBGrid;
    v.lay->addWidget(g);
    g->setDataSource(&t.src);
    v.mostrar();
    auto *delegado = static_cast<ui::GridDelegate *>(g->itemDelegate());
    for (int ancho : {3, 6, 9, 14}) {
        SCOPED_TRACE(testing::Message() << ancho << " caracteres");
        g->setSelected({QString("IMPORTE\t%1\tImporte\tF").arg(ancho), "NOMBRE\t10\tNombre\tF"});
        // The new column widths must be laid out and painted before the cells are examined.
        QApplication::processEvents();
        const QStringList fallos = aspecto::CifrasMalPintadas(g, QStringLiteral("rejilla"));
        EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
        // The delegate decides from the cell's font and rectangle whether the figure fits, so the
        // option is filled by hand with those of the cell on screen.
        QStyleOptionViewItem op;
        op.initFrom(g);
        op.font = g->font();
        op.rect = g->visualRect(g->model()->index(0, 0));
        const QString visto = delegado->shownText(op, g->model()->index(0, 0));
        // Either the whole figure or nothing but '#' is accepted; a figure with digits missing
        // matches neither.
        EXPECT_TRUE(visto == "8.559.356,42" || QRegularExpression("^#+$").match(visto).hasMatch())
            << visto.toStdString();
    }
    // The total of the footer in a column of three characters.
    g->setSelected({"IMPORTE\t3\tImporte\tF"});
    g->setShowFooter(true);
    // This is the sum of the three amounts: 8559356.42 - 729389.90 + 8491.32 = 7838457.84. Unlike
    // a cell, the footer may not fall back on "###", so a column designed for three characters has
    // to widen.
    g->setFooterText("IMPORTE", "7.838.457,84");
    const int margen = 8;
    EXPECT_GE(g->horizontalHeader()->sectionSize(0), g->fontMetrics().horizontalAdvance("7.838.457,84") + margen);
}
