// The concept grid of "Mantenimiento de Contratos" under a clerk's hands, at
// the firms' screen sizes: whatever the clerk does (a click on a cell of
// another row, F2, Enter, Tab and the arrows across rows, a line added or
// deleted, ✔ and ✗), the row the grid shows as current is the dataset's
// current record, and an edit reaches the line it was typed into.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvScan.h"
#include "tests/modulo/contratos/pantalla_prueba.h"
#include "tests/fixture/controles.h"

using tarvo::test::Control;

namespace {

class RejillaContratosTest : public PantallaContratosPrueba {
protected:
    TqvDBGrid *rejilla() { return Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato"); }
    // DEMO-005 in modification, its two concept lines in the grid.
    TqvDBGrid *editarConDosLineas() {
        abrirContratos();
        irAContrato(QStringLiteral("DEMO-005"));
        navegador(ui::DBNavigator::Edit);
        TqvDBGrid *g = rejilla();
        esperar([&] { return g->model()->rowCount() == 2; });
        return g;
    }
    // The stored lines of the period shown: (article code, quantity), in line order.
    QList<QPair<QString, double>> lineasGuardadas() {
        QList<QPair<QString, double>> out;
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const int n = contar(
            QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(periodo));
        for (int i = 1; i <= n; ++i) {
            const QString donde = QStringLiteral(
                                      "FROM CONTRATOSLINEASALBARAN L JOIN ARTICULOS A ON A.IDARTICULOS = "
                                      "L.IDARTICULO WHERE L.IDCONTRATOSFICHA = %1 AND L.NUMEROLINEA = %2")
                                      .arg(periodo)
                                      .arg(i);
            out << qMakePair(valor(QStringLiteral("SELECT A.CODIGO ") + donde).toString().trimmed(),
                             valor(QStringLiteral("SELECT L.CANTIDAD ") + donde).toDouble());
        }
        return out;
    }
};

}  // namespace

// DEMO-005 in edit, a click on the "Código" cell of its second line: the grid
// and the dataset are on the second line, its editor shows its own article,
// F2 opens the search there, and a quantity typed in that row changes that
// line only.
TEST_P(RejillaContratosTest, UnClicEnOtraFilaEditaEsaFila) {
    ui::DialogService::instance().setScript({});
    abrirContratos();
    irAContrato(QStringLiteral("DEMO-005"));
    navegador(ui::DBNavigator::Edit);
    ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit) << dialogosVistos().toStdString();
    TqvDBGrid *g = rejilla();
    ASSERT_TRUE(esperar([&] { return g->model()->rowCount() == 2; }));
    const auto antes = lineasGuardadas();
    ASSERT_EQ(antes.size(), 2);
    clicCelda(g, 1, QStringLiteral("CODIGOARTICULO"));
    ASSERT_EQ(g->currentIndex().row(), 1);
    coinciden(g, "el clic en el código de la fila 2");
    EXPECT_EQ(lin("CODIGOARTICULO").asString().trimmed(), antes.at(1).first);
    // F2 in that cell opens the article search on that line.
    alAbrirseLaBusqueda([](TqvScan &s) { QTest::keyClick(s.focusWidget() ? s.focusWidget() : &s, Qt::Key_Escape); });
    tecla(Qt::Key_F2);
    EXPECT_EQ(abiertas_, 1) << "F2 en la celda del código no abre la búsqueda";
    coinciden(g, "F2 y Esc en la búsqueda");
    // The quantity of that row, typed there.
    clicCelda(g, 1, QStringLiteral("CANTIDAD"));
    coinciden(g, "el clic en la cantidad de la fila 2");
    ASSERT_TRUE(g->editorOpen());
    // The cell's text selected from the keyboard (Ctrl+A adds a record in this window).
    tecla(Qt::Key_End);
    tecla(Qt::Key_Home, Qt::ShiftModifier);
    escribir(QStringLiteral("5"));
    tecla(Qt::Key_Tab);
    coinciden(g, "la cantidad tecleada y Tab");
    navegador(ui::DBNavigator::Post);
    ASSERT_TRUE(esperar([&] { return comunes_->tContratosCabecera.state() == db::State::Browse; }))
        << dialogosVistos().toStdString();
    const auto despues = lineasGuardadas();
    ASSERT_EQ(despues.size(), 2);
    EXPECT_EQ(despues.at(0), antes.at(0)) << "la primera línea cambió";
    EXPECT_EQ(despues.at(1).first, antes.at(1).first);
    EXPECT_EQ(despues.at(1).second, 5.0) << "la cantidad no llegó a la segunda línea";
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

// A click on a cell that the grid had to scroll to (the last columns of a
// line): the cell clicked is the one that takes the typing, on every column.
TEST_P(RejillaContratosTest, UnClicEnUnaCeldaDesplazadaEntraEnEsaCelda) {
    ui::DialogService::instance().setScript({});
    TqvDBGrid *g = editarConDosLineas();
    ASSERT_EQ(g->model()->rowCount(), 2);
    for (const QString &campo : {QStringLiteral("OBSERVACIONES"), QStringLiteral("PRECIO"),
                                 QStringLiteral("CODIGOARTICULO"), QStringLiteral("OBSERVACIONES")}) {
        clicCelda(g, 0, campo);
        ASSERT_TRUE(g->currentIndex().isValid());
        EXPECT_EQ(g->columns().value(g->currentIndex().column()).fieldName, campo)
            << "el clic en " << campo.toStdString() << " entró en otra columna";
        coinciden(g, "el clic en una celda desplazada");
    }
    navegador(ui::DBNavigator::Cancel);
}

// A price the field refuses, typed in its cell: it is told once when the cell
// is left and once more at ✔, which stores nothing, never the same notice
// over and over for one press.
TEST_P(RejillaContratosTest, UnValorRechazadoEnUnaCeldaSeAvisaUnaVezPorPulsacion) {
    ui::DialogService::instance().setScript(QList<ui::ScriptedAnswer>(8, ui::Answer::OK));
    TqvDBGrid *g = editarConDosLineas();
    ASSERT_EQ(g->model()->rowCount(), 2);
    const auto antes = lineasGuardadas();
    clicCelda(g, 0, QStringLiteral("PRECIO"));
    ASSERT_TRUE(g->editorOpen());
    tecla(Qt::Key_End);
    tecla(Qt::Key_Home, Qt::ShiftModifier);
    escribir(QStringLiteral("e5"));
    tecla(Qt::Key_Tab);
    EXPECT_LE(ui::DialogService::instance().record().size(), 1) << dialogosVistos().toStdString();
    ui::DialogService::instance().clearRecord();
    navegador(ui::DBNavigator::Post);
    EXPECT_EQ(ui::DialogService::instance().record().size(), 1) << dialogosVistos().toStdString();
    EXPECT_EQ(lineasGuardadas(), antes);
    coinciden(g, "el precio rechazado y ✔");
}

namespace {

// How the clerk answers the search window.
enum class Respuesta { Teclado, Raton };
struct CasoCancelar {
    const char *nombre;
    Respuesta respuesta;
};

class CancelarTrasBusquedaTest : public RejillaContratosTest {};

}  // namespace

// A new contract, a concept line whose code "SEG" is completed in the search
// window (Down and Enter, or a click on the row and "Aceptar"), and ✗ of the
// navigator with the code cell still open: the line goes with the cancel,
// without a word about its code, and the program goes on answering.
TEST_P(CancelarTrasBusquedaTest, ElAspaCancelaSinAvisoNiCierre) {
    const CasoCancelar casos[] = {{"teclado", Respuesta::Teclado}, {"ratón", Respuesta::Raton}};
    for (const CasoCancelar &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        if (!ventana_) abrirContratos();
        navegador(ui::DBNavigator::Insert);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert) << dialogosVistos().toStdString();
        teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupTipoContrato"), QStringLiteral("SEGU"));
        teclear(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo"), QStringLiteral("CAN-%1").arg(int(c.respuesta)));
        teclear(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"), QStringLiteral("Cancelado tras una busqueda"));
        teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupCliente"), QStringLiteral("00002"));
        ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Insert) << dialogosVistos().toStdString();
        TqvDBGrid *g = rejilla();
        clic(g->viewport());
        ASSERT_TRUE(esperar([&] { return g->hasFocus() || g->editorOpen(); })) << "la rejilla no toma el foco";
        if (!g->editorOpen()) tecla(Qt::Key_Insert);
        ASSERT_EQ(comunes_->tLineasAlbaran.state(), db::State::Insert) << dialogosVistos().toStdString();
        ASSERT_TRUE(esperar([&] { return g->model()->rowCount() > 0; }));
        clicCelda(g, 0, QStringLiteral("CODIGOARTICULO"));
        if (!g->editorOpen()) tecla(Qt::Key_F2);
        ASSERT_TRUE(g->editorOpen()) << "la celda del código no abre su editor";
        escribir(QStringLiteral("SEG"));
        alAbrirseLaBusqueda([&](TqvScan &s) {
            if (c.respuesta == Respuesta::Teclado) {
                QTest::keyClick(s.focusWidget(), Qt::Key_Down);
                QTest::keyClick(s.focusWidget(), Qt::Key_Return);
            } else {
                int n = 0;
                for (int i = 0; i < s.qvDBGridScan->model()->rowCount(); ++i)
                    if (s.qvDBGridScan->model()->index(i, 0).data().toString().trimmed() == QLatin1String("SEG-CCTV"))
                        n = i;
                const QModelIndex fila = s.qvDBGridScan->model()->index(n, 0);
                QTest::mouseClick(s.qvDBGridScan->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  s.qvDBGridScan->visualRect(fila).center());
                clic(Control<QAbstractButton>(s, "BitBtnAceptar"));
            }
        });
        tecla(Qt::Key_F2);
        ASSERT_EQ(abiertas_, 1) << "F2 no abre la búsqueda";
        ASSERT_EQ(lin("CODIGOARTICULO").asString().trimmed(), QStringLiteral("SEG-CCTV"))
            << dialogosVistos().toStdString();
        ASSERT_TRUE(g->editorOpen()) << "la celda del código ya no está abierta";
        coinciden(g, "la elección en la búsqueda");
        navegador(ui::DBNavigator::Cancel);
        ASSERT_TRUE(esperar([&] { return comunes_->tContratosCabecera.state() == db::State::Browse; }))
            << "el aspa no cancela: " << dialogosVistos().toStdString();
        EXPECT_FALSE(dialogosVistos().contains(QStringLiteral("no existe"))) << dialogosVistos().toStdString();
        EXPECT_EQ(comunes_->tLineasAlbaran.state(), db::State::Browse);
        // Still answering: a click and a key reach the window.
        QApplication::processEvents();
        coinciden(g, "el aspa");
        clic(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"));
        EXPECT_TRUE(esperar([&] { return Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato")->hasFocus(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Pantallas, CancelarTrasBusquedaTest, testing::Values(Tamano{1024, 720}, Tamano{1366, 768}),
                         NombreTamano);

namespace {

// A pick in the search window opened from the code cell of a line already there.
struct CasoElegir {
    const char *nombre;
    int fila;              // the line, from 0
    const char *tecleado;  // typed in the cell over its code
    Qt::Key tecla;         // F2 by code, F4 by name
    Respuesta respuesta;   // Enter in the list, or "Aceptar"
    const char *codigo;    // the article the line ends with
    bool adelantadas;      // Down and Enter typed while the window opens
};

class ElegirEnLineaTest : public RejillaContratosTest {};

}  // namespace

// DEMO-005 in edit: a line's article changed through the search window opened
// from its code cell. The line, and no other, becomes the article picked, with
// its price, on screen and once ✔ stores it; also when the clerk types the keys
// of the pick (Down, Enter) before the window is up.
TEST_P(ElegirEnLineaTest, LaLineaTomaElArticuloElegido) {
    const CasoElegir casos[] = {
        {"LIMP-CRIS a MANT-CAL con Intro", 1, "MANT-C", Qt::Key_F2, Respuesta::Teclado, "MANT-CAL", false},
        {"LIMP-CRIS a MANT-EXT con Aceptar", 1, "MANT-E", Qt::Key_F2, Respuesta::Raton, "MANT-EXT", false},
        {"LIMP-OFI a HORA-TEC por nombre", 0, "Hora de", Qt::Key_F4, Respuesta::Teclado, "HORA-TEC", false},
        {"LIMP-CRIS a SEG-CCTV con las teclas adelantadas", 1, "SEG", Qt::Key_F2, Respuesta::Teclado, "SEG-CCTV", true},
    };
    ui::DialogService::instance().setScript({});
    abrirContratos();
    for (const CasoElegir &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        irAContrato(QStringLiteral("DEMO-005"));
        navegador(ui::DBNavigator::Edit);
        TqvDBGrid *g = rejilla();
        ASSERT_TRUE(esperar([&] { return g->model()->rowCount() == 2; }));
        const auto antes = lineasGuardadas();
        const QString codigo = QString::fromUtf8(c.codigo);
        const int id =
            valor(QStringLiteral("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = '%1'").arg(codigo)).toInt();
        clicCelda(g, c.fila, QStringLiteral("CODIGOARTICULO"));
        ASSERT_TRUE(g->editorOpen()) << "la celda del código no abre su editor";
        coinciden(g, "el clic en el código");
        tecla(Qt::Key_End);
        tecla(Qt::Key_Home, Qt::ShiftModifier);
        escribir(QString::fromUtf8(c.tecleado));
        if (c.adelantadas) {
            // Typed on while the window prepares its list: the keys wait in the queue.
            alAbrirseLaBusqueda({});
            for (Qt::Key k : {Qt::Key_Down, Qt::Key_Return}) {
                QCoreApplication::postEvent(foco(), new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
                QCoreApplication::postEvent(foco(), new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier));
            }
        } else {
            alAbrirseLaBusqueda([&](TqvScan &s) {
                int n = -1;
                for (int i = 0; i < s.qvDBGridScan->model()->rowCount(); ++i)
                    if (s.qvDBGridScan->model()->index(i, 0).data().toString().trimmed() == codigo) n = i;
                ASSERT_GE(n, 0) << "la búsqueda no lista " << c.codigo;
                const QModelIndex fila = s.qvDBGridScan->model()->index(n, 0);
                QTest::mouseClick(s.qvDBGridScan->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  s.qvDBGridScan->visualRect(fila).center());
                if (c.respuesta == Respuesta::Teclado)
                    QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
                else
                    clic(Control<QAbstractButton>(s, "BitBtnAceptar"));
            });
        }
        tecla(c.tecla);
        ASSERT_TRUE(esperar([&] { return !QApplication::activeModalWidget(); })) << "la búsqueda sigue abierta";
        EXPECT_EQ(g->model()->rowCount(), 2) << "la elección hizo una línea nueva";
        EXPECT_NE(comunes_->tLineasAlbaran.state(), db::State::Insert) << "la elección hizo una línea nueva";
        EXPECT_EQ(comunes_->tLineasAlbaran.activeIndex(), c.fila);
        EXPECT_EQ(lin("CODIGOARTICULO").asString().trimmed(), codigo) << dialogosVistos().toStdString();
        EXPECT_EQ(lin("IDARTICULO").asInteger(), id);
        EXPECT_DOUBLE_EQ(
            lin("IMPORTELINEA").asFloat(),
            ImporteLineaConcepto(lin("PRECIO").asFloat(), lin("CANTIDAD").asFloat(), lin("DESCUENTO").asFloat()));
        coinciden(g, "la elección");
        navegador(ui::DBNavigator::Post);
        ASSERT_TRUE(esperar([&] { return comunes_->tContratosCabecera.state() == db::State::Browse; }))
            << dialogosVistos().toStdString();
        const auto despues = lineasGuardadas();
        ASSERT_EQ(despues.size(), antes.size());
        for (int i = 0; i < antes.size(); ++i) {
            if (i == c.fila)
                EXPECT_EQ(despues.at(i).first, codigo) << "línea " << i + 1;
            else
                EXPECT_EQ(despues.at(i), antes.at(i)) << "línea " << i + 1;
        }
        coinciden(g, "✔");
        EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pantallas, ElegirEnLineaTest, testing::Values(Tamano{1024, 720}, Tamano{1366, 768}),
                         NombreTamano);

// A line added under the last one with Down, its article typed and ✔: the
// grid shows the line as the database holds it, its warehouse (which the
// line takes from the period) included, without opening the contract again.
TEST_P(RejillaContratosTest, UnaLineaNuevaSeVeComoQuedaGuardada) {
    ui::DialogService::instance().setScript({});
    TqvDBGrid *g = editarConDosLineas();
    ASSERT_EQ(g->model()->rowCount(), 2);
    clicCelda(g, 1, QStringLiteral("NOMBREARTICULO"));
    if (g->editorOpen()) tecla(Qt::Key_Escape);
    tecla(Qt::Key_Down);
    ASSERT_EQ(comunes_->tLineasAlbaran.state(), db::State::Insert) << dialogosVistos().toStdString();
    coinciden(g, "Down en la última línea");
    clicCelda(g, 2, QStringLiteral("CODIGOARTICULO"));
    ASSERT_TRUE(g->editorOpen());
    escribir(QStringLiteral("MANT-CAL"));
    tecla(Qt::Key_Tab);
    coinciden(g, "el código tecleado y Tab");
    navegador(ui::DBNavigator::Post);
    ASSERT_TRUE(esperar([&] { return comunes_->tContratosCabecera.state() == db::State::Browse; }))
        << dialogosVistos().toStdString();
    coinciden(g, "✔");
    const int periodo = per("IDCONTRATOSFICHA").asInteger();
    const QString almacen = valor(QStringLiteral("SELECT AL.CODIGO FROM CONTRATOSLINEASALBARAN L JOIN ALMACENES AL ON "
                                                 "AL.IDALMACENES = L.IDALMACENLINEA WHERE L.IDCONTRATOSFICHA = %1 AND "
                                                 "L.NUMEROLINEA = 3")
                                      .arg(periodo))
                                .toString()
                                .trimmed();
    ASSERT_FALSE(almacen.isEmpty()) << "la línea nueva no está guardada con su almacén";
    ASSERT_EQ(g->model()->rowCount(), 3);
    const QModelIndex celda = g->model()->index(2, g->columnOf(QStringLiteral("CODIGOALMACEN")));
    EXPECT_EQ(celda.data().toString().trimmed(), almacen);
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pantallas, RejillaContratosTest, testing::Values(Tamano{1024, 720}, Tamano{1366, 768}),
                         NombreTamano);
