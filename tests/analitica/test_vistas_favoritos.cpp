// Saved analysis views: stored per analysis code, read back into a pivot
// arrangement, default view, rename and delete, with their menu entries.
#include "analitica/VistasFavoritos.h"
#include "plataforma/sistema/codepage.h"
#include "tests/analitica/analitica_prueba.h"

#include <QAction>
#include <QMenu>

#include <functional>

#include <gtest/gtest.h>

namespace {

using analitica::TCampoVista;

// A pivot arrangement standing in for an analysis window's grid.
class PivotePrueba : public analitica::IVistaPivote {
public:
    // Tests write this list directly and AplicarCampo changes it in place. It plays both roles of
    // a grid: what a save reads through CamposVista, and what loading a view leaves behind.
    QList<TCampoVista> campos;
    // Filled by AplicarCampo for data fields alone, and just when the caller passes OcultarDatos;
    // true means hidden. An empty map after a load therefore shows that no data field was asked to
    // hide.
    QMap<QString, bool> datosOcultos;
    // This width ends up as LONGITUD in each row of a saved view, which is where the 120 in the
    // first test comes from.
    int ancho = 120;
    QString titulo;

    QList<TCampoVista> CamposVista() const override { return campos; }
    // Returning false for a name that is not in campos tells the caller that a stored row matches
    // no field here. Such a row leaves the arrangement as it was.
    bool AplicarCampo(const QString &Nombre, int Area, int AreaIndex, bool Visible, bool OcultarDatos) override {
        for (TCampoVista &c : campos) {
            if (c.Nombre != Nombre) continue;
            // Area 0 means "leave the field where it is"; the index and the visibility are still
            // taken from the call.
            if (Area) c.Area = Area;
            c.AreaIndex = AreaIndex;
            c.Visible = Visible;
            // The area is tested after the assignment above, so a field being moved into the data
            // area by this same call counts as a data field.
            if (c.Area == analitica::AreaDatos && OcultarDatos) datosOcultos[Nombre] = !Visible;
            return true;
        }
        return false;
    }
    int AnchoTotalFilas() const override { return ancho; }
    void EstablecerAnchoTotalFilas(int Ancho) override { ancho = Ancho; }
    void MostrarTitulo(const QString &Titulo) override { titulo = Titulo; }
};

// Five fields, so one saved view of this layout makes five rows; the row counts of 5 and 10 in the
// tests come from here. The tests also rely on the order: index 0 is pivCliente in the rows, index
// 2 is pivAnio, and index 3 is pivImporte, the single data field.
QList<TCampoVista> disenoInicial() {
    return {{QStringLiteral("pivCliente"), analitica::AreaFila, 0, true},
            {QStringLiteral("pivConcepto"), analitica::AreaFila, 1, true},
            {QStringLiteral("pivAnio"), analitica::AreaColumna, 0, true},
            {QStringLiteral("pivImporte"), analitica::AreaDatos, 0, true},
            {QStringLiteral("pivZona"), analitica::AreaFiltro, 0, false}};
}

// Runs TVistasFavoritos for analysis code 6041 against a real database, with PivotePrueba in place
// of the grid and three plain menus in place of the window's. Triggering an entry of mis1_ loads
// its view and makes it the current one; entries of mis2_ carry the tick of the default view.
class VistasFavoritosTest : public AnaliticaPrueba {
protected:
    bool conEsquema() const override { return false; }
    // The base SetUp has to run first because datos_ is dereferenced to build vistas_. The menus
    // are handed over as pointers to members of this fixture, so they outlive vistas_.
    void SetUp() override {
        AnaliticaPrueba::SetUp();
        pivote_.campos = disenoInicial();
        vistas_ = std::make_unique<analitica::TVistasFavoritos>(*datos_, 6041, pivote_);
        vistas_->MisFavoritos1 = &mis1_;
        vistas_->InformePredeterminado1 = &informe_;
        vistas_->MisFavoritos2 = &mis2_;
    }
    // vistas_ was built on datos_, so it is destroyed before the base class takes its own part
    // down.
    void TearDown() override {
        vistas_.reset();
        AnaliticaPrueba::TearDown();
    }
    // Texts come in menu order, so comparing the list checks the order of the entries as well as
    // their names.
    QStringList textos(const QMenu &m) const {
        QStringList t;
        for (QAction *a : m.actions()) t << a->text();
        return t;
    }

    PivotePrueba pivote_;
    QMenu mis1_, informe_, mis2_;
    std::unique_ptr<analitica::TVistasFavoritos> vistas_;
};

TEST_F(VistasFavoritosTest, GuardarEscribeUnaFilaPorCampoYLaPosicionCuentaAmbosAnalisis) {
    const int p1 = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Por cliente"));
    ASSERT_GT(p1, 0);
    const auto filasVista = filas(
        QStringLiteral("SELECT NOMBREMENU, CAMPOFILTRO, AREA, AREAINDEX, VISIBLE, POSICION, LONGITUD, TIPOLISTADO "
                       "FROM ESTADISTICACLIENTEMESVISTAFAV ORDER BY IDESTADCLIMES"));
    // Ordering by IDESTADCLIMES gives the rows in the order they were inserted, which is the order
    // of the fields. That is what lets row i be compared with field i of the initial layout below.
    ASSERT_EQ(filasVista.size(), 5);
    const auto diseno = disenoInicial();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(filasVista[i][0].toString(), QStringLiteral("Por cliente"));
        EXPECT_EQ(filasVista[i][1].toString(), diseno[i].Nombre);
        EXPECT_EQ(filasVista[i][2].toInt(), diseno[i].Area);
        EXPECT_EQ(filasVista[i][3].toInt(), diseno[i].AreaIndex);
        EXPECT_EQ(filasVista[i][4].toInt(), diseno[i].Visible ? 1 : 0);
        EXPECT_EQ(filasVista[i][5].toInt(), p1);
        EXPECT_EQ(filasVista[i][6].toInt(), 120);
        EXPECT_EQ(filasVista[i][7].toInt(), 6041);
    }
    EXPECT_EQ(textos(mis1_), QStringList{QStringLiteral("Por cliente")});
    EXPECT_EQ(textos(mis2_), QStringList{QStringLiteral("Por cliente")});

    // Positions come from the key generator: the other analysis takes a later one, and sees only its own view.
    PivotePrueba otroPivote;
    // A single field, so this view adds one row: the 1 in the 5 + 1 + 5 totals further down.
    otroPivote.campos = {{QStringLiteral("pivMes"), analitica::AreaColumna, 0, true}};
    // This object gets code 6040 and no menus, so its view "Meses" must not turn up in mis1_,
    // which is checked again near the end of the test.
    analitica::TVistasFavoritos clientes(*datos_, 6040, otroPivote);
    const int p2 = clientes.GuardarVistaActualEnFavoritos(QStringLiteral("Meses"));
    const int p3 = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Otra"));
    // Positions need not be consecutive, just increasing; the test asks for nothing more than p1 <
    // p2 < p3.
    EXPECT_GT(p2, p1);
    EXPECT_GT(p3, p2);
    const auto de6041 = analitica::LeerVistasFavoritos(*datos_, 6041);
    ASSERT_EQ(de6041.size(), 2);
    EXPECT_EQ(de6041[0].Posicion, p1);
    EXPECT_EQ(de6041[1].Posicion, p3);
    const auto de6040 = analitica::LeerVistasFavoritos(*datos_, 6040);
    ASSERT_EQ(de6040.size(), 1);
    EXPECT_EQ(de6040[0].NombreMenu, QStringLiteral("Meses"));

    // An empty title stores nothing; one longer than the column holds is refused
    // naming the field (saved or renamed), and nothing is stored cut.
    EXPECT_EQ(vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("  ")), 0);
    const QString largo = QStringLiteral("Ventas por cliente y concepto del segundo semestre");
    // Pins the length that the expected message quotes: 50 characters against the 35 that the
    // field admits.
    ASSERT_EQ(largo.size(), 50);
    const QString rechazo = QString::fromUtf8("«Nombre Vista» admite 35 caracteres y el texto tiene 50");
    try {
        vistas_->GuardarVistaActualEnFavoritos(largo);
        ADD_FAILURE() << "stored";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith(rechazo)) << e.message().toStdString();
    }
    // A rename acts on the current view, so "Por cliente" is loaded first. Without this the call
    // would change nothing and the refusal would not be reached.
    mis1_.actions()[0]->trigger();
    // PedirTitulo takes the place of the title dialog: it writes the new title into its first
    // argument and returns true to accept it.
    vistas_->PedirTitulo = [&](QString &Titulo, const QString &) {
        Titulo = largo;
        return true;
    };
    try {
        vistas_->ModificarTituloFavoritos();
        ADD_FAILURE() << "renamed";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith(rechazo)) << e.message().toStdString();
    }
    // 11 is the length of "Por cliente", the longest of the three titles stored. A cut copy of the
    // long title would raise the maximum to 35.
    EXPECT_EQ(valor(QStringLiteral("SELECT MAX(CHAR_LENGTH(NOMBREMENU)) FROM ESTADISTICACLIENTEMESVISTAFAV")).toInt(),
              11);
    // Rows of "Por cliente", "Meses" and "Otra" in that order: 11 in total, unchanged by the
    // refused save and the refused rename.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 5 + 1 + 5);
    EXPECT_EQ(textos(mis1_), (QStringList{QStringLiteral("Por cliente"), QStringLiteral("Otra")}));

    // A row that fails leaves none of the view behind.
    pivote_.campos[2].Nombre = QString(60, QLatin1Char('z'));
    // The bad name is in the third of five fields, so two good rows come before it. If each row
    // were kept on its own, those two would remain under "Rota"; the whole view has to be undone
    // together.
    EXPECT_ANY_THROW(vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Rota")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Rota'")),
              0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 5 + 1 + 5);
    // The failed save must not add a menu entry either, or the menu would offer a view that has no
    // rows.
    EXPECT_EQ(textos(mis1_).size(), 2);
}

// A title with a character the database's code page lacks is refused naming it:
// saved or renamed, nothing is stored as "?" and the menus keep what they had.
TEST_F(VistasFavoritosTest, UnTituloConUnCaracterQueLaBaseNoAdmiteSeRechaza) {
    const int p = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Buena"));
    // Makes "Buena" the current view, which the rename case needs in order to have something to
    // rename.
    mis1_.actions()[0]->trigger();
    // Each case holds its action as a function so that it runs inside the try of the loop. The
    // second title has two characters outside the code page, and the message is expected to name
    // the first of them, U+6F22.
    const struct {
        const char *nombre;
        std::function<void()> accion;
        QString malo;
    } casos[] = {
        {"guardar", [this] { vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Vista Ω")); },
         QStringLiteral("«Ω» (U+03A9)")},
        {"renombrar",
         [this] {
             vistas_->PedirTitulo = [](QString &Titulo, const QString &) {
                 Titulo = QStringLiteral("Prueba 漢字");
                 return true;
             };
             vistas_->ModificarTituloFavoritos();
         },
         QStringLiteral("«漢» (U+6F22)")},
    };
    // The state is checked after each case, under its own trace, so a save that left rows behind
    // is not blamed on the rename. The type caught is fb::Error, whereas the too-long title above
    // is caught as db::Error.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            c.accion();
            ADD_FAILURE() << "stored";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Valor no admitido en el parámetro NOMBREMENU")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.malo)) << e.message().toStdString();
        }
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 5);
        // All five rows must still carry the old title and position. The total above would not
        // notice a rename that had reached some of them.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Buena' "
                                        "AND POSICION = %1")
                             .arg(p)),
                  5);
        EXPECT_EQ(textos(mis1_), QStringList{QStringLiteral("Buena")});
        EXPECT_EQ(vistas_->NombreListadoActual, QStringLiteral("Buena"));
    }
}

// A title with letters that Windows-1252 holds and ISO-8859-1 does not: stored
// in the bytes TarvoModulo stores, and a title written that way reads back whole.
TEST_F(VistasFavoritosTest, UnTituloEnWindows1252VaYVuelveComoEnTarvoModulo) {
    // The euro sign and the dash are 0x80 and 0x96 in Windows-1252 and do not exist in ISO-8859-1;
    // Ñ is 0xD1 in both. The title thus fails with the narrower code page.
    const QString titulo = QStringLiteral("Vista 5€ – Ñ");
    const int p = vistas_->GuardarVistaActualEnFavoritos(titulo);
    ASSERT_GT(p, 0);
    EXPECT_EQ(textos(mis1_), QStringList{titulo});
    const QString porPosicion = QStringLiteral(" FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1").arg(p);
    EXPECT_EQ(valor(QStringLiteral("SELECT FIRST 1 NOMBREMENU") + porPosicion).toString(), titulo);
    // The cast to OCTETS returns the stored bytes with no character set conversion. The 12
    // characters must be 12 bytes; in UTF-8 they would be 17. Reading the title as text, as above,
    // could hide a wrong encoding that is undone on the way back.
    EXPECT_EQ(valor(QStringLiteral("SELECT FIRST 1 CAST(NOMBREMENU AS VARCHAR(35) CHARACTER SET OCTETS)") + porPosicion)
                  .toByteArray(),
              sys::toWindows1252(titulo));
    // Renamed by another user of TarvoModulo's connection: a fresh menu shows it.
    ejecutar(
        QStringLiteral("UPDATE ESTADISTICACLIENTEMESVISTAFAV SET NOMBREMENU = 'Hotel 5€ – Œste' WHERE POSICION = %1")
            .arg(p));
    // New menus and a new object, so the title can come from nowhere but the table; mis1_ still
    // has the text it got at the save.
    QMenu mis1, informe, mis2;
    analitica::TVistasFavoritos otras(*datos_, 6041, pivote_);
    otras.MisFavoritos1 = &mis1;
    otras.InformePredeterminado1 = &informe;
    otras.MisFavoritos2 = &mis2;
    otras.CargarMenusFavoritos(0);
    EXPECT_EQ(textos(mis1), QStringList{QStringLiteral("Hotel 5€ – Œste")});
    mis1.actions()[0]->trigger();
    EXPECT_EQ(otras.NombreListadoActual, QStringLiteral("Hotel 5€ – Œste"));
}

TEST_F(VistasFavoritosTest, CargarVistaRestauraLaDisposicion) {
    pivote_.campos[3].Visible = false;  // the data field stored hidden
    // Area, visibility and width are all moved away from the initial layout before saving, so that
    // each one restored later can be told from a value that was simply never touched.
    pivote_.campos[0].Area = analitica::AreaColumna;
    pivote_.ancho = 77;
    const int p = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("&Guardada"));
    ASSERT_GT(p, 0);
    // A row naming no field of the window is skipped.
    ejecutar(
        QStringLiteral("INSERT INTO ESTADISTICACLIENTEMESVISTAFAV (IDESTADCLIMES, NOMBREMENU, CAMPOFILTRO, AREA, "
                       "AREAINDEX, VISIBLE, POSICION, LONGITUD, TIPOLISTADO) VALUES (GEN_ID(GENIDESTADISCLIMESVF, 1), "
                       "'&Guardada', 'pivQuitado', 4, 9, 1, %1, 77, 6041)")
            .arg(p));

    // Back to the initial layout and to a width that was not saved. What the checks find after the
    // trigger must have come from the stored rows.
    pivote_.campos = disenoInicial();
    pivote_.ancho = 10;
    mis1_.actions().first()->trigger();
    EXPECT_EQ(pivote_.campos[0].Area, analitica::AreaColumna);
    EXPECT_FALSE(pivote_.campos[3].Visible);
    // Loading from the menu passes OcultarDatos, so a data field stored as not visible is also
    // recorded here as hidden. Compare the default-view load below.
    EXPECT_TRUE(pivote_.datosOcultos.value(QStringLiteral("pivImporte")));
    EXPECT_EQ(pivote_.ancho, 77);
    // The title drops the "&" of the name and gets three leading spaces, while NombreListadoActual
    // keeps the name exactly as stored.
    EXPECT_EQ(pivote_.titulo, QStringLiteral("   Guardada"));
    EXPECT_EQ(vistas_->PosicionListadoActual, p);
    EXPECT_EQ(vistas_->NombreListadoActual, QStringLiteral("&Guardada"));

    // As the default view, data fields are not hidden on their own, and the current view stays.
    analitica::TVistasFavoritos otra(*datos_, 6041, pivote_);
    pivote_.campos = disenoInicial();
    // Cleared because the load from the menu left an entry for pivImporte, which would make the
    // emptiness check below fail.
    pivote_.datosOcultos.clear();
    // Loads straight from a position and an analysis code, with no menu involved.
    otra.CargarMenuFavorito(p, 6041);
    EXPECT_FALSE(pivote_.campos[3].Visible);
    EXPECT_TRUE(pivote_.datosOcultos.isEmpty());
    EXPECT_EQ(otra.PosicionListadoActual, 0);
    EXPECT_TRUE(otra.NombreListadoActual.isEmpty());
    // A default position that names no view changes nothing.
    pivote_.campos = disenoInicial();
    otra.CargarMenuFavorito(p + 1000, 6041);
    EXPECT_EQ(pivote_.campos[3].Visible, true);
    // Nor does the other analysis code.
    otra.CargarMenuFavorito(p, 6040);
    // The stored view has pivCliente in the columns. Finding it still in the rows shows that
    // neither the unknown position nor the other code applied anything, as the layout was last
    // reset before both calls.
    EXPECT_EQ(pivote_.campos[0].Area, analitica::AreaFila);
}

TEST_F(VistasFavoritosTest, PredeterminadoSeMarcaYSeDesmarca) {
    // The default position is known before the views exist: the generator's next values.
    const int siguiente = valor(QStringLiteral("SELECT GEN_ID(GENIDESTADISCLIMESVF, 0) FROM RDB$DATABASE")).toInt();
    // A save takes one value of the generator for the position and then one for each of its rows.
    // If the generator stands at 0, "Uno" gets position 1 and row keys 2 to 6, so "Dos" gets
    // position 7 = 0 + 1 + 5 + 1. A change in the number of fields or in the order of the draws
    // breaks this sum.
    vistas_->MenuFavorito = QString::number(siguiente + 1 + 5 + 1);
    const int uno = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Uno"));
    const int dos = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Dos"));
    // Confirms the prediction before the ticks are looked at; if it were off, the checks below
    // would fail for a misleading reason.
    ASSERT_EQ(QString::number(dos), vistas_->MenuFavorito);
    ASSERT_EQ(mis2_.actions().size(), 2);
    EXPECT_FALSE(mis2_.actions()[0]->isChecked());
    EXPECT_TRUE(mis2_.actions()[1]->isChecked());

    // The tick is exclusive: choosing "Uno" takes it away from "Dos", and MenuFavorito follows
    // with the position as text.
    mis2_.actions()[0]->trigger();
    EXPECT_TRUE(mis2_.actions()[0]->isChecked());
    EXPECT_FALSE(mis2_.actions()[1]->isChecked());
    EXPECT_EQ(vistas_->MenuFavorito, QString::number(uno));
    // Clicking the ticked entry again removes its tick and mark; the position stays.
    mis2_.actions()[0]->trigger();
    EXPECT_FALSE(mis2_.actions()[0]->isChecked());
    EXPECT_FALSE(analitica::TVistasFavoritos::EsPredeterminado(mis2_.actions()[0]));
    EXPECT_EQ(vistas_->MenuFavorito, QString::number(uno));

    // Rebuilt from the table, only this analysis's views appear.
    QMenu otro1, otro2;
    analitica::TVistasFavoritos nuevas(*datos_, 6041, pivote_);
    nuevas.MisFavoritos1 = &otro1;
    nuevas.MisFavoritos2 = &otro2;
    // Set before the menus are loaded, since the entry is ticked while the menu is built by
    // comparing its position with this text.
    nuevas.MenuFavorito = QString::number(uno);
    nuevas.CargarMenusFavoritos(0);
    EXPECT_EQ(textos(otro1), (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos")}));
    EXPECT_TRUE(otro2.actions()[0]->isChecked());
    // The entry's data holds the view's position, which identifies a view where its title may
    // change.
    EXPECT_EQ(otro1.actions()[1]->data().toInt(), dos);
    EXPECT_NE(otro1.actions()[0]->objectName(), otro1.actions()[1]->objectName());
}

TEST_F(VistasFavoritosTest, RenombrarYEliminar) {
    const int primera = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Primera"));
    const int segunda = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Segunda"));
    // Keeps the title that was passed to PedirTitulo as the current one, to check which view the
    // rename believed it was working on.
    QString preguntado;
    vistas_->PedirTitulo = [&preguntado](QString &Titulo, const QString &Actual) {
        preguntado = Actual;
        Titulo = QStringLiteral("Renombrada");
        return true;
    };
    // Without a view loaded no row and no entry changes.
    vistas_->ModificarTituloFavoritos();
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Renombrada'")),
        0);
    // The title was supplied and accepted, so it is the lack of a loaded view that stops the
    // rename.
    EXPECT_EQ(textos(mis1_), (QStringList{QStringLiteral("Primera"), QStringLiteral("Segunda")}));

    // Deleting with no view loaded: the notice, and nothing deleted.
    ui::DialogService::instance().clearRecord();
    vistas_->EliminarDeFavoritos();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    const ui::ShownDialog aviso = ui::DialogService::instance().record().first();
    EXPECT_EQ(aviso.title + aviso.text + aviso.details,
              QStringLiteral("AvisoAvisoTienes que indicar primero que Listado de Favoritos quieres eliminar."));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 10);

    mis1_.actions()[1]->trigger();
    vistas_->ModificarTituloFavoritos();
    EXPECT_EQ(preguntado, QStringLiteral("Segunda"));
    // The title is repeated in each row of a view, so a rename has to change all five rows of that
    // position and none of the other view's.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Renombrada' "
                              "AND POSICION = %1")
                   .arg(segunda)),
        5);
    EXPECT_EQ(textos(mis1_), (QStringList{QStringLiteral("Primera"), QStringLiteral("Renombrada")}));
    // mis2_ keeps the text it had; the rename is expected to reach the entry in mis1_.
    EXPECT_EQ(textos(mis2_), (QStringList{QStringLiteral("Primera"), QStringLiteral("Segunda")}));
    // The current view follows the rename, title label included, so a second rename finds its entry.
    EXPECT_EQ(vistas_->NombreListadoActual, QStringLiteral("Renombrada"));
    EXPECT_EQ(vistas_->PosicionListadoActual, segunda);
    EXPECT_EQ(pivote_.titulo, QStringLiteral("   Renombrada"));
    vistas_->PedirTitulo = [&preguntado](QString &Titulo, const QString &Actual) {
        preguntado = Actual;
        Titulo = QStringLiteral("Otra vez");
        return true;
    };
    vistas_->ModificarTituloFavoritos();
    // The old title offered is now "Renombrada", though no entry was triggered in between: the
    // current name was updated by the rename itself.
    EXPECT_EQ(preguntado, QStringLiteral("Renombrada"));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Otra vez' "
                                    "AND POSICION = %1")
                         .arg(segunda)),
              5);
    EXPECT_EQ(textos(mis1_), (QStringList{QStringLiteral("Primera"), QStringLiteral("Otra vez")}));
    EXPECT_EQ(vistas_->NombreListadoActual, QStringLiteral("Otra vez"));

    // A cancelled confirmation deletes nothing; OK deletes the view's rows only.
    ui::DialogService::instance().setScript({ui::Answer::Cancel, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    // Loads "Primera" once for both attempts. The cancelled one must leave it current, or the
    // second would give the notice about choosing a view instead of asking.
    mis1_.actions()[0]->trigger();
    vistas_->EliminarDeFavoritos();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 10);
    vistas_->EliminarDeFavoritos();
    // One confirmation for each call, answered Cancel and then OK in the order of the script, and
    // no further notice after the deletion.
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_EQ(ui::DialogService::instance().record()[1].text, QStringLiteral("¿ Eliminar Primera de Favoritos ?"));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1").arg(primera)),
        0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 5);
    EXPECT_EQ(textos(mis1_), QStringList{QStringLiteral("Otra vez")});
    EXPECT_EQ(mis2_.actions().size(), 2);
}

}  // namespace

namespace {

// The menus were filled; then another user renamed one view and deleted the
// other. Renaming the first and deleting the second touch nothing of theirs:
// each says so, and the deleted one's entries go.
TEST_F(VistasFavoritosTest, RenombrarOEliminarLoQueOtroUsuarioCambioNoLoPisa) {
    const int primera = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Primera"));
    const int segunda = vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Segunda"));
    // A second connection to the same database plays the other user. The menus of vistas_ are not
    // rebuilt after its changes, so they go on showing the old titles.
    std::unique_ptr<fb::Database> otro = fresh().attach();
    otro->executeImmediate(
        QStringLiteral("UPDATE ESTADISTICACLIENTEMESVISTAFAV SET NOMBREMENU = 'Suya' WHERE POSICION = %1")
            .arg(primera));
    otro->executeImmediate(
        QStringLiteral("DELETE FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1").arg(segunda));
    vistas_->PedirTitulo = [](QString &Titulo, const QString &) {
        Titulo = QStringLiteral("Nuestra");
        return true;
    };
    const QString aviso = QStringLiteral(
        "ya no está en Favoritos con ese título: otro usuario la ha eliminado o le ha "
        "cambiado el título. No se ha cambiado nada.");
    // The entry still reads "Primera" while its rows now say "Suya". The position alone would find
    // them; the rename is refused because the title no longer matches.
    mis1_.actions()[0]->trigger();
    ui::DialogService::instance().clearRecord();
    vistas_->ModificarTituloFavoritos();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Suya'")),
              5);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Nuestra'")),
              0);
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    // The notice may be in the text or in the details of the dialog; either place is accepted.
    EXPECT_TRUE(ui::DialogService::instance().record()[0].text.contains(aviso) ||
                ui::DialogService::instance().record()[0].details.contains(aviso));

    mis1_.actions()[1]->trigger();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    vistas_->EliminarDeFavoritos();
    // The entry of the deleted view can still be made current, so the confirmation comes first and
    // takes the scripted OK; the notice is the second dialog, once no rows are found to delete.
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_TRUE(ui::DialogService::instance().record()[1].text.contains(aviso) ||
                ui::DialogService::instance().record()[1].details.contains(aviso));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV")), 5);
    // The entry of the view that is gone is removed, while the renamed one keeps its old text:
    // five rows and one entry remain.
    EXPECT_EQ(textos(mis1_), QStringList{QStringLiteral("Primera")});
    otro->detach();
}

TEST_F(VistasFavoritosTest, UnaVistaEditadaNoPisaLoQueOtroUsuarioCambio) {
    // The first value of the generator in a fresh database, so the saved view gets position 1.
    ASSERT_EQ(vistas_->GuardarVistaActualEnFavoritos(QStringLiteral("Por cliente")), 1);
    TqvIBDataSet &t = datos_->tVistaFavoritos;
    // Closed and opened again so that the dataset reads the rows just saved. The copy it takes
    // here is what the later changes of the other user are set against.
    t.close();
    t.open();
    ASSERT_FALSE(t.isEmpty());
    const int id = t.fieldByName(QStringLiteral("IDESTADCLIMES")).asInteger();
    std::unique_ptr<fb::Database> otro = fresh().attach();
    const QString fila = QStringLiteral(" FROM ESTADISTICACLIENTEMESVISTAFAV WHERE IDESTADCLIMES = %1").arg(id);
    // Another column: both changes stay.
    otro->executeImmediate(
        QStringLiteral("UPDATE ESTADISTICACLIENTEMESVISTAFAV SET LONGITUD = 77 WHERE IDESTADCLIMES = %1").arg(id));
    t.edit();
    t.fieldByName(QStringLiteral("NOMBREMENU")).setValue(QStringLiteral("Nuestra"));
    t.post();
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBREMENU") + fila).toString(), QStringLiteral("Nuestra"));
    // The dataset had read LONGITUD as 120. Finding 77 shows that the post did not write back a
    // column the user had not touched.
    EXPECT_EQ(valor(QStringLiteral("SELECT LONGITUD") + fila).toInt(), 77);
    // The same column: refused, and the record under the edit is read again.
    otro->executeImmediate(
        QStringLiteral("UPDATE ESTADISTICACLIENTEMESVISTAFAV SET NOMBREMENU = 'Suya' WHERE IDESTADCLIMES = %1")
            .arg(id));
    // The dataset last knew the title as "Nuestra", its own post, but the row now says "Suya".
    // That difference in the very column being edited is what makes the post throw.
    t.edit();
    t.fieldByName(QStringLiteral("NOMBREMENU")).setValue(QStringLiteral("Otra nuestra"));
    EXPECT_THROW(t.post(), db::RecordChangedError);
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBREMENU") + fila).toString(), QStringLiteral("Suya"));
    // What was typed stays in edit until the user gives it up.
    EXPECT_TRUE(t.isEditing());
    EXPECT_EQ(t.fieldByName(QStringLiteral("NOMBREMENU")).asString(), QStringLiteral("Otra nuestra"));
    // Giving up the edit drops the typed title. The row is then located by its key, and it shows
    // the other user's title without the dataset being reopened.
    t.cancel();
    ASSERT_TRUE(t.locate(QStringLiteral("IDESTADCLIMES"), id));
    EXPECT_EQ(t.fieldByName(QStringLiteral("NOMBREMENU")).asString(), QStringLiteral("Suya"));
    otro->detach();
}

}  // namespace
