// The article search window: the tree of activities and families, the family
// combo, the searches of its modes, warehouses and tariffs of a stock list, the
// order kept in "KL_BUSQUEDAS_SCAN.ini", and the lookup edit's article mode.
#include "busquedas_comun.h"

#include "plataforma/sistema/inifile.h"
#include "qvlib/PrevColsScan.h"
#include "qvlib/qvScanArticulos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QListWidget>
#include <QTreeWidget>

using namespace busquedas;

namespace {

// The SELECT is kept line by line because tests edit it by position: the second line holds the
// columns after the code, and the last line must stay free of WHERE so that a join can be added to
// it. CODIGO must stay the first column and NOMBRE the second, since the tests read them as fields
// 0 and 1.
const QStringList kArticulos{"SELECT A.CODIGO,",
                             "A.NOMBRE, A.FAMILIA_NOMBRE",
                             "FROM ARTICULOS A",
                             "LEFT JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = A.FAMILIA",
                             "LEFT JOIN ACTIVIDADESARTICULOS AC ON AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD",
                             "LEFT JOIN GRUPOSFAMILIAS GRF ON GRF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA"};

// Each test creates its own window on the stack and hands it to abrir, so the window is destroyed
// before the fixture it takes its database from.
class ArticulosTest : public BusquedasTest {
protected:
    // Fills the start settings, initialises the window and shows it without a modal loop, so the
    // test goes on driving it by calls and keys. The defaults give a sales list by code (mode 0)
    // with no search text and no parameters.
    void abrir(TqvScanArticulo &s, const QStringList &sql = kArticulos, int modo = 0, const QString &texto = {},
               bool compras = false, bool ficha = false, const db::Params &params = {}) {
        // Inicializar receives a copy, so the constant list shared by the tests stays as it is.
        QStringList t = sql;
        qvscan::Inicio i;
        i.Compras = compras;
        i.Es_FichaArticulo = ficha;
        i.TipoOrdenacion = modo;
        i.FormatoCampos = {"CODIGO@15@Código", "NOMBRE@40@Nombre"};
        i.TextoScan = texto;
        i.CaptionVentana = QStringLiteral("Artículos");
        i.DataBase = &db();
        i.Parametros = params;
        s.Inicializar(i, t);
        s.show();
        // Delivers the pending show events before the test looks at the window or sends it keys.
        QCoreApplication::processEvents();
    }

    // What the database says, as an independent count.
    int contar(const QString &sql) {
        // Runs in the fixture's transaction and takes the first column of the first row. With no
        // row it gives -1, which no COUNT can equal, so the comparison fails.
        fb::Statement st(&db(), &tr());
        st.prepare(sql);
        st.open();
        const int n = st.fetch() ? st.value(0).toInt() : -1;
        st.close();
        return n;
    }

    // Walks the window's own query, so the order of the result is the order of the list. A query
    // that is not active gives an empty list, just as one without rows does.
    static QStringList codigos(TqvScanArticulo &s) {
        QStringList r;
        if (!s.qvQueryScan.active()) return r;
        for (s.qvQueryScan.first(); !s.qvQueryScan.eof(); s.qvQueryScan.next()) r << s.qvQueryScan.field(0)->asString();
        // Walking moves the query's current row; going back to the first one matters to a test
        // that then presses Enter on the list.
        s.qvQueryScan.first();
        return r;
    }
};

}  // namespace

TEST_F(ArticulosTest, InicioPorPropositoYListaDeOtrasBusquedas) {
    // The purpose picks the name of the grid, and only the plain sales list, neither purchases nor
    // article card, offers the customer's tariff.
    struct Caso {
        bool compras, ficha;
        const char *rejilla;
        bool tarifaCliente;
    };
    for (const Caso &c : {Caso{false, false, "qvDBGridScan2", true}, Caso{true, false, "qvDBGridScan1", false},
                          Caso{false, true, "qvDBGridScan", false}}) {
        TqvScanArticulo s;
        abrir(s, kArticulos, 0, {}, c.compras, c.ficha);
        EXPECT_EQ(s.NombreRejilla(), c.rejilla);
        // isHidden tells whether the box itself was hidden, whatever its parents' state; the
        // panels below are asked with isVisibleTo, which also counts hidden parents up to the
        // window.
        EXPECT_EQ(!s.CheckBoxTarifaCliente->isHidden(), c.tarifaCliente);
        EXPECT_EQ(s.AbreviaturaArticulos(), " A");
        ASSERT_EQ(s.ComboBoxOtrasBusquedas->count(), 18);
        EXPECT_EQ(s.ComboBoxOtrasBusquedas->itemText(0), "Todo");
        EXPECT_EQ(s.ComboBoxOtrasBusquedas->itemText(17), "Prov. Habitual");
        EXPECT_EQ(s.windowTitle(), "Artículos Scan por Código");
        EXPECT_EQ(s.qvQueryScan.recordCount(), 22);
        // A list without stock shows neither warehouses nor tariffs.
        EXPECT_FALSE(s.ConStock());
        EXPECT_FALSE(s.PanelFondoAlmacen->isVisibleTo(&s));
        EXPECT_FALSE(s.PanelFondoTarifa->isVisibleTo(&s));
    }
}

// The tree lists each activity (or group) with its families; a click on an
// activity lists its articles, a click on a family the family's.
TEST_F(ArticulosTest, ArbolDeActividadesYFamilias) {
    TqvScanArticulo s;
    abrir(s);
    QTreeWidget *t = s.HTMLTreeListBalance;
    // An ASSERT, because the items read next would be null pointers if the tree were shorter.
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(0), "MAT - Materiales");
    EXPECT_EQ(t->topLevelItem(1)->text(0), "SERV - Servicios");
    ASSERT_GE(t->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(t->topLevelItem(1)->child(0)->text(0), " Horas y desplazamientos");
    EXPECT_TRUE(t->topLevelItem(1)->isExpanded());
    // QPixmap::save does not create folders, so the folder is made first.
    QDir().mkpath(BUSQUEDAS_ARTEFACTOS);
    EXPECT_TRUE(s.grab().save(QString(BUSQUEDAS_ARTEFACTOS) + "/ventana_articulos.png"));

    // A node at the top level lists by activity, which is mode 3; its child below lists by family,
    // mode 4. The window keeps that mode as its current one.
    s.PulsarNodo(t->topLevelItem(1));
    EXPECT_EQ(s.TipoOrdenacion(), 3);
    EXPECT_EQ(s.qvQueryScan.recordCount(),
              contar("SELECT COUNT(*) FROM ARTICULOS A JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = A.FAMILIA "
                     "WHERE FA.ACTIVIDAD = 1"));
    s.PulsarNodo(t->topLevelItem(1)->child(0));
    EXPECT_EQ(s.TipoOrdenacion(), 4);
    const int mant = contar("SELECT COUNT(*) FROM ARTICULOS WHERE FAMILIA = 7");
    // Without this check, an empty list would match a count of zero and the comparison would prove
    // nothing.
    ASSERT_GT(mant, 0);
    EXPECT_EQ(s.qvQueryScan.recordCount(), mant);

    // The "Grupo" tab builds the tree of family groups instead.
    s.TabControlaActGrp->setCurrentIndex(1);
    // The same tree widget is refilled, so items are fetched again by index; pointers taken before
    // the tab change must not be used.
    ASSERT_EQ(t->topLevelItemCount(), 4);
    EXPECT_EQ(t->topLevelItem(0)->text(0), "INF - Informática");
    s.PulsarNodo(t->topLevelItem(0));
    EXPECT_EQ(s.qvQueryScan.recordCount(),
              contar("SELECT COUNT(*) FROM ARTICULOS A JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = A.FAMILIA "
                     "WHERE FA.GRUPOFAMILIA = 2"));
}

// The family combo: "Todas" lists every article and shows "Familias" again.
TEST_F(ArticulosTest, ComboDeFamilias) {
    TqvScanArticulo s;
    abrir(s);
    QComboBox *c = s.ComboBoxFamilia;
    // With index -1 the combo shows its placeholder, so the caption is not an entry that could be
    // chosen.
    EXPECT_EQ(c->currentIndex(), -1);
    EXPECT_EQ(c->placeholderText(), "Familias");
    EXPECT_EQ(c->itemText(0), "Todas");
    const int revi = c->findText("REVI - REVISTAS Y BOLETINES");
    // findText gives -1 when the text is missing, and 0 is "Todas"; only a higher index is a real
    // family.
    ASSERT_GT(revi, 0);
    s.ElegirFamilia(revi);
    EXPECT_EQ(s.qvQueryScan.recordCount(), contar("SELECT COUNT(*) FROM ARTICULOS WHERE FAMILIA = 5"));
    s.ElegirFamilia(0);
    EXPECT_EQ(s.qvQueryScan.recordCount(), 22);
    // Choosing "Todas" does not stay selected: the index returns to -1 and the placeholder shows
    // again.
    EXPECT_EQ(c->currentIndex(), -1);
}

// The code and name searches look for the text anywhere; "Todo" in every main column.
TEST_F(ArticulosTest, ModosDeBusqueda) {
    struct Caso {
        int modo;
        const char *texto;
        QStringList codigos;
    };
    // "soft" finds LIC-SOFT, so case does not count and the match need not be at the start.
    // LIMPIEZA is in neither code found, so that match comes from the name. The text with quotes
    // must be compared as a plain value, which no article has.
    const Caso casos[] = {
        {0, "soft", {"LIC-SOFT", "SOP-SOFT"}},
        {1, "LIMPIEZA", {"LIMP-CRIS", "LIMP-OFI"}},
        {2, "plagas", {"CTRL-PLAGAS"}},
        {0, "' OR ''='", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        TqvScanArticulo s;
        abrir(s, kArticulos, c.modo, c.texto);
        EXPECT_EQ(codigos(s), c.codigos);
    }
    // A query that failed could also leave an empty list; the absence of messages tells that apart
    // from a search that found nothing.
    EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
}

// Another column: "Familia" searches the family's name.
TEST_F(ArticulosTest, OtraBusquedaPorFamilia) {
    TqvScanArticulo s;
    abrir(s);
    s.wwIncrementalSearchScan->setText("revistas");
    // Setting the index from code does not emit the combo's activated signal, so the choice is
    // then made by calling ElegirOtraBusqueda.
    s.ComboBoxOtrasBusquedas->setCurrentIndex(9);
    s.ElegirOtraBusqueda(9);
    EXPECT_EQ(s.windowTitle(), "Artículos Scan por Familia");
    EXPECT_EQ(s.qvQueryScan.recordCount(), contar("SELECT COUNT(*) FROM ARTICULOS WHERE FAMILIA = 5"));
}

// A sort by a column is kept in the INI file when the window closes and used
// from the second listing of the next window on.
TEST_F(ArticulosTest, OrdenGuardadoParaLaProximaVez) {
    {
        // The inner block destroys the first window before the INI file is read and the second
        // window opens.
        TqvScanArticulo s;
        abrir(s);
        EXPECT_EQ(codigos(s).value(0), "BOLETIN");
        s.OrdenarConsulta("NOMBRE", " DESC");
        // The order is kept as field, direction and a closing semicolon, and is written to the
        // file in that same form.
        EXPECT_EQ(s.OrdenActual(), "NOMBRE DESC;");
        EXPECT_EQ(s.qvQueryScan.field(1)->asString(), "Suscripción revista técnica");
        s.done(QDialog::Rejected);
    }
    sys::IniFile ini(TqvScanArticulo::FicheroIni());
    EXPECT_EQ(ini.readString("qvScanArticulos", "CampoOrdenacionPorDefecto"), "NOMBRE DESC;");
    TqvScanArticulo s;
    abrir(s);
    // The first listing is still by code, so BOLETIN leads. Asking for mode 0 again lists a second
    // time, now by NOMBRE DESC, and the subscription comes first.
    EXPECT_EQ(codigos(s).value(0), "BOLETIN");
    s.CambiarTipoOrdenacion(0);
    EXPECT_EQ(s.qvQueryScan.field(1)->asString(), "Suscripción revista técnica");
}

// A stock list offers the warehouses and tariffs, and its choices reach the list.
TEST_F(ArticulosTest, AlmacenesYTarifasDeUnaListaConStock) {
    QStringList sql = kArticulos;
    // The warehouse condition belongs to the join and not to the WHERE, so articles without a row
    // in that warehouse stay in the list; the count of 22 at the end depends on it.
    sql.last() += " LEFT JOIN ARTICULOSALMACEN AA ON AA.ARTICULO = A.IDARTICULOS AND AA.ALMACEN = :ParAlmacen";
    // The condition holds for whatever tariff is set; it serves to bring the parameter into the
    // query without removing rows.
    sql.append("WHERE (CAST(:ParCodigoTarifa AS VARCHAR(10)) IS NOT NULL)");
    db::Params p;
    p.add("ParAlmacen", db::FieldType::Integer).setValue(2);
    p.add("ParCodigoTarifa").setValue("PVP");
    TqvScanArticulo s;
    abrir(s, sql, 0, {}, false, false, p);
    ASSERT_TRUE(s.ConStock());
    EXPECT_TRUE(s.PanelFondoAlmacen->isVisibleTo(&s));
    ASSERT_EQ(s.ComboBoxAlmacenes->count(), 3);
    // In the server's order of names.
    EXPECT_EQ(s.ComboBoxAlmacenes->itemText(0), "Almacén Madrid");
    EXPECT_EQ(s.ComboBoxAlmacenes->itemText(1), "Almacén central Valencia");
    // Parameter value 2 selects the Madrid warehouse, which is entry 0: the position in the combo
    // is not the warehouse's id.
    EXPECT_EQ(s.ComboBoxAlmacenes->currentText(), "Almacén Madrid");
    ASSERT_EQ(s.ComboBoxTarifas->count(), 2);
    EXPECT_EQ(s.ComboBoxTarifas->itemText(0), "(PREF)  Tarifa clientes preferentes");
    EXPECT_EQ(s.ComboBoxTarifas->currentText(), "(PVP)  Tarifa general");
    // Entry 0 is PREF while PVP was current, so the parameter has to change for the next check to
    // pass.
    s.ElegirTarifa(0);
    EXPECT_EQ(s.qvQueryScan.params().findParam("PARCODIGOTARIFA")->value().toString(), "PREF");
    s.ElegirAlmacen(1);
    EXPECT_EQ(s.qvQueryScan.params().findParam("PARALMACEN")->value().toInt(), 1);
    EXPECT_EQ(s.qvQueryScan.recordCount(), 22);
}

// The lookup edit's article mode opens this window, sized from the INI file, and
// keeps the size the user gave it.
TEST_F(ArticulosTest, ModoArticulosDelEdit) {
    edit_->SetSQL(kArticulos);
    edit_->SetFormatoCampos({"CODIGO@15@Código", "NOMBRE@40@Nombre"});
    edit_->SuperBusqueda_Articulos = true;
    QString nombre;
    // The name is copied inside the event because the result row is no longer available once the
    // event is over.
    edit_->OnConfirmarCambios = [&](QObject *) { nombre = edit_->DataSetResultado().fieldByName("NOMBRE").asString(); };
    QSize inicial;
    // The installed function stands in for the modal run of the dialog, and what it returns is
    // taken as the dialog's result.
    InstalarEjecutorScan([&](QDialog &d) {
        // A cast to a reference throws if the edit opened a window of another type, so the test
        // cannot go on with the wrong one.
        auto &s = dynamic_cast<TqvScanArticulo &>(d);
        // Taken before showing and resizing, so it is the size the window was given at the start.
        inicial = s.size();
        s.show();
        QCoreApplication::processEvents();
        s.resize(1000, 650);
        s.qvQueryScan.locate("CODIGO", "HOSTING");
        QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
        const int r = s.result();
        s.hide();
        return r;
    });
    edit_->AbrirScan(0);
    EXPECT_EQ(inicial, QSize(1153, 702));
    EXPECT_EQ(edit_->text(), "HOSTING");
    EXPECT_EQ(nombre, "Alojamiento web y correo");
    sys::IniFile ini(TqvScanArticulo::FicheroIni());
    EXPECT_EQ(ini.readInteger("qvScanArticulos", "AltoVenta"), 650);
    EXPECT_EQ(ini.readInteger("qvScanArticulos", "AnchoVenta"), 1000);
}

// The help text comes from a static method, so this test needs neither the fixture nor a window.
TEST(BusquedasPiezas, AyudaDeLaBusquedaAvanzada) {
    const QStringList t = TqvScanArticulo::TextoAyuda();
    EXPECT_EQ(t.value(0), "#Activar Almacenes y Tarifas");
    EXPECT_TRUE(t.contains("#Para BUSCAR"));
    EXPECT_TRUE(t.contains("         Seleccionando la Actividad o la Familia muestra la lista de los Artículos"));
    EXPECT_TRUE(t.contains("    Stock en negativo."));
    // An empty QString equals both null and empty strings, so this counts the blank lines of the
    // text.
    EXPECT_EQ(t.count(QString()), 12);
}

// The column chooser ticks the grid's columns; Aceptar gives the grid the ticked
// catalogue columns in catalogue order, Cancelar gives back the old ones.
TEST_F(ArticulosTest, ElegirColumnas) {
    TqvScanArticulo s;
    abrir(s);
    struct Caso {
        bool aceptar;
        QStringList campos;
    };
    // Both cases use the same window, and cancelling must come first: it expects the original
    // columns, which accepting then replaces with those of the catalogue.
    for (const Caso &c : {Caso{false, {"CODIGO", "NOMBRE"}},
                          Caso{true, {"CODIGOARTICULO", "NOMBREARTICULO", "CODIGOEAN", "STOCKACTUAL1"}}}) {
        QStringList alAbrir;
        // The function captures locals of this round by reference, so it is installed anew in each
        // round before ElegirColumnas opens the dialog.
        InstalarEjecutorScan([&](QDialog &d) {
            auto &e = dynamic_cast<TFormPrevColsScan &>(d);
            alAbrir = e.Marcados();
            e.SeleccionarTodos();
            EXPECT_EQ(e.Marcados().size(), 28);
            e.EliminarSeleccion();
            // Clearing the selection does not untick everything: Código and Nombre remain out of
            // the 28.
            EXPECT_EQ(e.Marcados(), (QStringList{"Código", "Nombre"}));
            e.SeleccionarTodos();
            e.CargarValoresPorDefecto();
            EXPECT_EQ(e.Marcados(), alAbrir);
            // The columns are found by their text, so the test does not depend on their position;
            // the expected fields show EAN before Stock1, as the catalogue has them.
            for (int i = 0; i < e.CheckListBox->count(); ++i)
                if (e.CheckListBox->item(i)->text() == "Stock1" || e.CheckListBox->item(i)->text() == "EAN")
                    e.CheckListBox->item(i)->setCheckState(Qt::Checked);
            return c.aceptar ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        s.ElegirColumnas();
        QStringList campos;
        for (const ui::GridColumn &col : s.qvDBGridScan->columns()) campos << col.fieldName;
        EXPECT_EQ(campos, c.campos);
        EXPECT_FALSE(s.GuardarRejillaAlCerrar());
    }
    EXPECT_EQ(s.TitulosVisibles(), (QStringList{"Código", "Nombre", "EAN", "Stock1"}));
    EXPECT_EQ(s.qvDBGridScan->columns().at(2).title, "EAN");
}

// Preferences: all three purposes write twelve rows once and update them after;
// one purpose writes its own four.
TEST_F(ArticulosTest, GuardarPreferencias) {
    TqvScanArticulo s;
    abrir(s);
    const QString filas =
        "SELECT COUNT(*) FROM PREFERENCIASUSUARIOS WHERE USUARIO = 1 AND EMPRESA = 1 AND "
        "PREFERENCIAS BETWEEN %1 AND %2";
    s.GuardarPreferencias(false, {"Código", "Nombre"});
    // The range 74 to 85 covers the twelve rows of the three purposes. The second count shows that
    // the four just written are those of this window's own purpose, 78 to 81.
    EXPECT_EQ(contar(filas.arg(74).arg(85)), 4);
    EXPECT_EQ(contar(filas.arg(78).arg(81)), 4);
    // The first round adds the eight rows still missing to the four present; the second finds all
    // twelve and must change them without adding more.
    for (int vez = 0; vez < 2; ++vez) {
        s.GuardarPreferencias(true, vez == 0 ? QStringList{"Código"} : QStringList{"Código", "Nombre", "Marca"});
        EXPECT_EQ(contar(filas.arg(74).arg(85)), 12);
    }
    fb::Statement st(&db(), &tr());
    // The values are checked by position below, so the ORDER BY is needed. The rows asked for lie
    // outside 78 to 81, so they come from the saves for all purposes.
    st.prepare(
        "SELECT PREFERENCIAS, VALOR, GRUPOEMPRESAS FROM PREFERENCIASUSUARIOS WHERE USUARIO = 1 AND EMPRESA = 1 "
        "AND PREFERENCIAS IN (75, 76, 77, 82) ORDER BY PREFERENCIAS");
    st.open();
    QStringList valores;
    while (st.fetch()) {
        valores << st.value(1).toString();
        EXPECT_EQ(st.value(2).toInt(), 1);
    }
    ASSERT_EQ(valores.size(), 4);
    // The second save, with three columns, is the one that remains. Rows 75, 76 and 77 keep the
    // same columns as titles, as grid formats and as SQL expressions, one per line with CR LF
    // between them.
    EXPECT_EQ(valores[0], "Código\r\nNombre\r\nMarca");
    EXPECT_EQ(valores[1], "CODIGOARTICULO@18@Código\r\nNOMBREARTICULO@40@Nombre\r\nNOMBREMARCA@25@Marca");
    EXPECT_EQ(valores[2], "CA.CODIGOARTICULO\r\nCA.NOMBREARTICULO\r\nMARCA.NOMBRE");
    EXPECT_EQ(valores[3].split("\r\n").size(), 25);
}

// A stock list writes the rows of negative stock in red.
TEST_F(ArticulosTest, StockNegativoEnRojo) {
    db().executeImmediate("UPDATE ARTICULOSALMACEN SET STOCKACTUAL1 = -5 WHERE IDARTICULOSALMACEN = 2", tr());
    QStringList sql = kArticulos;
    // The stock goes at the end of the column line, so code and name remain fields 0 and 1.
    sql[1] = "A.NOMBRE, A.FAMILIA_NOMBRE, AA.STOCKACTUAL1";
    sql.last() += " LEFT JOIN ARTICULOSALMACEN AA ON AA.ARTICULO = A.IDARTICULOS AND AA.ALMACEN = :ParAlmacen";
    db::Params p;
    p.add("ParAlmacen", db::FieldType::Integer).setValue(2);
    TqvScanArticulo s;
    abrir(s, sql, 0, {}, false, false, p);
    const QStringList c = codigos(s);
    // The position in the query's order is used as the row number in the grid's model.
    const int negativo = int(c.indexOf("FILTRO-AA"));
    ASSERT_GE(negativo, 0);
    // A cell without a colour of its own gives an invalid QColor, which differs from red.
    auto color = [&](int fila) {
        return s.qvDBGridScan->model()
            ->data(s.qvDBGridScan->model()->index(fila, 1), Qt::ForegroundRole)
            .value<QColor>();
    };
    EXPECT_EQ(color(negativo), QColor(Qt::red));
    // Compares with a neighbouring row: row 0, or row 1 when the negative one is itself row 0.
    EXPECT_NE(color(negativo == 0 ? 1 : 0), QColor(Qt::red));
    // In the other warehouse the stock is positive.
    s.ElegirAlmacen(int(s.ComboBoxAlmacenes->findText("Almacén central Valencia")));
    // The codes are read again because the change of warehouse lists anew and the row may have
    // moved.
    EXPECT_NE(color(int(codigos(s).indexOf("FILTRO-AA"))), QColor(Qt::red));
}

// Enter in the search box is a new search by the chosen column, then the list.
TEST_F(ArticulosTest, IntroEnLaCajaBuscaDeNuevo) {
    TqvScanArticulo s;
    abrir(s);
    EXPECT_EQ(s.qvQueryScan.recordCount(), 22);
    s.wwIncrementalSearchScan->setFocus();
    QTest::keyClicks(s.wwIncrementalSearchScan, "soft");
    QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_Return);
    // Besides checking the result, codigos leaves the query on its first row, which is why the
    // Enter sent to the list below returns LIC-SOFT.
    EXPECT_EQ(codigos(s), (QStringList{"LIC-SOFT", "SOP-SOFT"}));
    // Enter in the box must only search; the window closes with a result when Enter is pressed in
    // the list.
    EXPECT_TRUE(s.isVisible());
    // Enter in the list takes the row.
    QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(s.ValorResultado.toString(), "LIC-SOFT");
}
