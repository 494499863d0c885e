// "Mantenimiento de Contratos" by the keyboard alone and what it says to the
// clerk: the navigator's actions by keys its hints show, the same key meaning
// the same wherever the focus is, the menus and the side bar by Alt; the
// buttons that act only in modification look it; a refused value is told once,
// naming the field as the screen shows it, and a deletion asked about says which.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/MostrarDatosContrato.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/pantalla_prueba.h"
#include "tests/fixture/controles.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using tarvo::test::Control;

namespace {

class TecladoContratosTest : public PantallaContratosPrueba {
protected:
    void SetUp() override {
        PantallaContratosPrueba::SetUp();
        if (HasFatalFailure()) return;
        ui::DialogService::instance().setScript({});
        abrirContratos();
        if (HasFatalFailure()) return;
        irAContrato(QStringLiteral("DEMO-002"));
        ui::DialogService::instance().clearRecord();
    }
    QString nombreGuardado() {
        return valor("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").toString().trimmed();
    }
    // Into the name field with a click, the cursor at its end.
    void alNombre() {
        clic(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"));
        tecla(Qt::Key_End);
    }
    static bool sinAmpersand(const QString &a, const char *b) {
        return QString(a).remove(QLatin1Char('&')) == QString::fromUtf8(b);
    }
};

}  // namespace

// Every button of the navigator says its key; ✎, typing, ✔ and ✗ by those
// keys from inside a text field store and drop as the buttons do, and Ctrl+A
// there starts a new contract as it does in a grid (not selecting the text).
TEST_P(TecladoContratosTest, ElNavegadorPorTeclasQueSusPistasDicen) {
    const std::pair<ui::DBNavigator::Button, const char *> teclas[] = {
        {ui::DBNavigator::First, "Alt+Inicio"}, {ui::DBNavigator::Prior, "Alt+Re Pág"},
        {ui::DBNavigator::Next, "Alt+Av Pág"},  {ui::DBNavigator::Last, "Alt+Fin"},
        {ui::DBNavigator::Insert, "Ctrl+A"},    {ui::DBNavigator::Delete, "Ctrl+E"},
        {ui::DBNavigator::Edit, "Ctrl+M"},      {ui::DBNavigator::Post, "Ctrl+G"},
        {ui::DBNavigator::Cancel, "Ctrl+D"},    {ui::DBNavigator::Refresh, "Ctrl+R"},
    };
    for (const auto &[b, t] : teclas)
        EXPECT_TRUE(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")
                        ->button(b)
                        ->toolTip()
                        .endsWith(QStringLiteral("(%1)").arg(QString::fromUtf8(t))))
            << Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(b)->toolTip().toStdString();

    const QString antes = nombreGuardado();
    struct Paso {
        const char *nombre;
        Qt::Key cierre;  // Ctrl+G stores, Ctrl+D drops
        bool guarda;
    } pasos[] = {{"Ctrl+G", Qt::Key_G, true}, {"Ctrl+D", Qt::Key_D, false}};
    QString esperado = antes;
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.nombre);
        alNombre();
        tecla(Qt::Key_M, Qt::ControlModifier);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit) << dialogosVistos().toStdString();
        tecla(Qt::Key_End);
        escribir(QStringLiteral(" T"));
        tecla(p.cierre, Qt::ControlModifier);
        EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Browse) << dialogosVistos().toStdString();
        if (p.guarda) esperado += QStringLiteral(" T");
        EXPECT_EQ(nombreGuardado(), esperado);
        EXPECT_EQ(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato")->text(), esperado);
    }

    // Ctrl+A in the text field: a new contract, and Ctrl+D drops it.
    alNombre();
    tecla(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Insert) << "Ctrl+A en un campo de texto no añade";
    tecla(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

// On the shipping addresses tab its own keys act on the addresses, from a
// field of the tab as from its grid; nowhere does a key mean two things at once.
TEST_P(TecladoContratosTest, EnLasDireccionesCtrlAAnadeUnaDireccion) {
    tecla(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    ventana_->SeleccionarPestanaDatos(Control<TPestanaDireccionesEnvio>(ventana_, "TabSheetDirecciones"));
    ASSERT_TRUE(
        esperar([&] { return Control<TPestanaDireccionesEnvio>(ventana_, "TabSheetDirecciones")->isVisible(); }));
    clic(Control<TqvDBGrid>(ventana_, "TabSheetDirecciones/qvDBGridEnvioFicha")->viewport());
    tecla(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(comunes_->tEnvios.state(), db::State::Insert) << dialogosVistos().toStdString();
    EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit) << "Ctrl+A en las direcciones añade un contrato";
}

// Alt and a letter open each menu of the bar; Alt and a digit the side bar's
// items, which say their key.
TEST_P(TecladoContratosTest, LosMenusYLaBarraLateralPorAlt) {
    struct Menu {
        Qt::Key letra;
        const char *titulo;
    } menus[] = {{Qt::Key_O, "Contratos"},
                 {Qt::Key_R, "Facturación"},
                 {Qt::Key_N, "Consultas"},
                 {Qt::Key_U, "Utilidades"},
                 {Qt::Key_E, "Ver"}};
    for (const Menu &m : menus) {
        SCOPED_TRACE(m.titulo);
        alNombre();
        tecla(m.letra, Qt::AltModifier);
        QWidget *abierto = nullptr;
        ASSERT_TRUE(esperar([&] { return (abierto = QApplication::activePopupWidget()) != nullptr; }))
            << "Alt+letra no abre el menú";
        auto *menu = qobject_cast<QMenu *>(abierto);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(sinAmpersand(menu->title(), m.titulo)) << menu->title().toStdString();
        QTest::keyClick(menu, Qt::Key_Escape);
        while (QWidget *p = QApplication::activePopupWidget()) p->close();
    }

    QAbstractButton *facturar = principal_->BotonLateral(QStringLiteral("Facturar"));
    ASSERT_NE(facturar, nullptr);
    EXPECT_TRUE(facturar->toolTip().contains(QStringLiteral("Alt+2"))) << facturar->toolTip().toStdString();
    alNombre();
    tecla(Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(esperar([&] {
        QWidget *w = principal_->FormContainer()->ActiveForm();
        return w && w->objectName() == QStringLiteral("FormMantenimientoGenerarAlbaranes");
    })) << "Alt+2 no abre «Facturar»";
}

// Alt alone, pressed and released as the keyboard gives it (through the
// window, to whatever has the focus), puts the keyboard on the menu bar: the
// first menu highlighted, Left and Right go along the bar, Down and Enter open
// the menu, Esc closes it and Esc again gives the focus back where it was.
TEST_P(TecladoContratosTest, AltSoloLlevaALaBarraDeMenus) {
    QMenuBar *barra = principal_->menuBar();
    auto resaltado = [&] {
        return barra->activeAction() ? QString(barra->activeAction()->text()).remove(QLatin1Char('&')) : QString();
    };
    auto teclaVentana = [&](Qt::Key k) {
        QWidget *arriba = QApplication::activePopupWidget();
        QTest::keyClick((arriba ? arriba : principal_.get())->windowHandle(), k);
        QApplication::processEvents();
    };
    const std::pair<const char *, std::function<void()>> desde[] = {
        {"un campo de texto", [&] { alNombre(); }},
        {"la rejilla de conceptos",
         [&] { clic(Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato")->viewport()); }},
    };
    for (const auto &[donde, enfocar] : desde) {
        SCOPED_TRACE(donde);
        enfocar();
        QWidget *antes = QApplication::focusWidget();
        ASSERT_NE(antes, nullptr);
        teclaVentana(Qt::Key_Alt);
        ASSERT_TRUE(esperar([&] { return barra->hasFocus(); })) << "Alt solo no lleva a la barra de menús";
        EXPECT_EQ(resaltado(), QStringLiteral("Contratos"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt solo abre un menú";
        teclaVentana(Qt::Key_Right);
        EXPECT_EQ(resaltado(), QStringLiteral("Facturación"));
        teclaVentana(Qt::Key_Left);
        EXPECT_EQ(resaltado(), QStringLiteral("Contratos"));
        // Left from the first menu goes round to the last entry, past the blank one.
        teclaVentana(Qt::Key_Left);
        EXPECT_EQ(resaltado(), QStringLiteral("Salir"));
        teclaVentana(Qt::Key_Right);
        EXPECT_EQ(resaltado(), QStringLiteral("Contratos"));
        for (Qt::Key abrir : {Qt::Key_Down, Qt::Key_Return}) {
            SCOPED_TRACE(abrir == Qt::Key_Down ? "Abajo" : "Intro");
            teclaVentana(abrir);
            QWidget *abierto = nullptr;
            ASSERT_TRUE(esperar([&] { return (abierto = QApplication::activePopupWidget()) != nullptr; }));
            auto *menu = qobject_cast<QMenu *>(abierto);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(sinAmpersand(menu->title(), "Contratos")) << menu->title().toStdString();
            teclaVentana(Qt::Key_Escape);
            ASSERT_TRUE(esperar([&] { return QApplication::activePopupWidget() == nullptr; }));
            EXPECT_TRUE(barra->hasFocus());
            EXPECT_EQ(resaltado(), QStringLiteral("Contratos"));
        }
        teclaVentana(Qt::Key_Escape);
        EXPECT_TRUE(esperar([&] { return QApplication::focusWidget() == antes; })) << "Esc no deja la barra de menús";
        EXPECT_EQ(barra->activeAction(), nullptr);
    }
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

// Without ✎ the buttons that act only on a contract in modification look
// disabled and their hint says what to press; with ✎ they act.
TEST_P(TecladoContratosTest, LosBotonesQueSoloActuanEnModificacionLoParecen) {
    TPestanaVencimientos *v = Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos");
    QAbstractButton *botones[] = {
        Control<QPushButton>(ventana_, "BotonAnioNuevo"), Control<QPushButton>(ventana_, "BotonAnioBorrar"),
        Control<QPushButton>(v, "BotonCrearVencimientos"), Control<QPushButton>(v, "BotonFacturarVenci")};
    for (QAbstractButton *b : botones) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("pulse antes ✎"))) << b->toolTip().toStdString();
    }
    // "Ver Datos" without ✎: its "Cancelar" (or "DesCancelar") too.
    QString cancelar;
    bool cancelarActivo = true;
    EjecutorDialogosContratos() = [&](QDialog &d) {
        if (auto *m = dynamic_cast<TFormMostrarDatos *>(&d)) {
            // Shown as the clerk sees it, then closed.
            m->show();
            QApplication::processEvents();
            m->hide();
            cancelar = Control<QPushButton>(m, "BotonCancelar")->toolTip();
            cancelarActivo = Control<QPushButton>(m, "BotonCancelar")->isEnabled();
        }
        return int(QDialog::Rejected);
    };
    clic(Control<QPushButton>(ventana_, "BotonVerDatos"));
    EXPECT_FALSE(cancelarActivo);
    EXPECT_TRUE(cancelar.contains(QStringLiteral("pulse antes ✎"))) << cancelar.toStdString();

    navegador(ui::DBNavigator::Edit);
    for (QAbstractButton *b : botones) {
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().contains(QStringLiteral("pulse antes ✎"))) << b->toolTip().toStdString();
    }
    clic(Control<QPushButton>(ventana_, "BotonVerDatos"));
    EXPECT_TRUE(cancelarActivo);
    EjecutorDialogosContratos() = nullptr;
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

// A value a cell refuses is told once, naming the column by its title; the
// date the calendar has not is named with its column too.
TEST_P(TecladoContratosTest, UnValorRechazadoSeDiceUnaVezConElNombreDeLaColumna) {
    navegador(ui::DBNavigator::Edit);
    struct Caso {
        const char *nombre;
        std::function<ui::DBGrid *()> rejilla;
        const char *campo;
        const char *tecleado;
        const char *titulo;
    } casos[] = {
        {"cantidad enorme",
         [&] {
             return static_cast<ui::DBGrid *>(Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato"));
         },
         "CANTIDAD", "99999999999999999999999", "Cant"},
        {"31 de febrero",
         [&] {
             ventana_->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos"));
             return static_cast<ui::DBGrid *>(
                 Control<TqvDBGrid>(ventana_, "TabSheetVencimientos/qvDBGridVencimientosFicha"));
         },
         "FECHAVENCIMIENTO", "31022027", "Fecha"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DBGrid *g = c.rejilla();
        ASSERT_TRUE(esperar([&] { return g->isVisible() && g->model()->rowCount() > 0; }));
        clicCelda(g, 0, QString::fromLatin1(c.campo));
        if (!g->editorOpen()) tecla(Qt::Key_F2);
        ASSERT_TRUE(g->editorOpen());
        // What the cell shows is typed over.
        if (auto *l = qobject_cast<QLineEdit *>(foco())) l->selectAll();
        ui::DialogService::instance().clearRecord();
        escribir(QString::fromLatin1(c.tecleado));
        tecla(Qt::Key_Tab);
        const auto record = ui::DialogService::instance().record();
        ASSERT_GE(record.size(), 1) << "el valor rechazado no se dice";
        EXPECT_EQ(record.size(), 1) << dialogosVistos().toStdString();
        EXPECT_TRUE(record[0].text.contains(QString::fromUtf8(c.titulo))) << record[0].text.toStdString();
        EXPECT_FALSE(record[0].text.contains(QString::fromLatin1(c.campo))) << record[0].text.toStdString();
        tecla(Qt::Key_Escape);
        navegador(ui::DBNavigator::Cancel);
        navegador(ui::DBNavigator::Edit);
    }
}

// A code another contract of the type has, stored with ✔: told once, and the
// database keeps the contract as it was.
TEST_P(TecladoContratosTest, UnCodigoRepetidoSeDiceUnaVez) {
    navegador(ui::DBNavigator::Edit);
    clic(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo"));
    if (auto *l = qobject_cast<QLineEdit *>(foco())) l->selectAll();
    escribir(QStringLiteral("DEMO-001"));
    tecla(Qt::Key_Tab);
    ui::DialogService::instance().clearRecord();
    clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Post));
    const auto record = ui::DialogService::instance().record();
    ASSERT_GE(record.size(), 1) << "el código repetido no se dice";
    EXPECT_EQ(record.size(), 1) << dialogosVistos().toStdString();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").toInt(), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-001'").toInt(), 1);
    navegador(ui::DBNavigator::Cancel);
}

// F8 on a concept line asks naming the line it would delete.
TEST_P(TecladoContratosTest, BorrarUnConceptoDiceCual) {
    navegador(ui::DBNavigator::Edit);
    TqvDBGrid *g = Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato");
    ASSERT_TRUE(esperar([&] { return g->model()->rowCount() > 0; }));
    clicCelda(g, 0, QStringLiteral("NOMBREARTICULO"));
    const QString codigo = lin("CODIGOARTICULO").asString().trimmed();
    ASSERT_FALSE(codigo.isEmpty());
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    ui::DialogService::instance().clearRecord();
    if (g->editorOpen()) tecla(Qt::Key_Escape);
    tecla(Qt::Key_F8);
    const auto record = ui::DialogService::instance().record();
    ASSERT_EQ(record.size(), 1) << dialogosVistos().toStdString();
    EXPECT_TRUE(record[0].text.contains(QStringLiteral("¿Desea Borrar el Concepto «%1").arg(codigo)))
        << record[0].text.toStdString();
    navegador(ui::DBNavigator::Cancel);
}

INSTANTIATE_TEST_SUITE_P(Pantallas, TecladoContratosTest, testing::Values(Tamano{1024, 720}, Tamano{1366, 768}),
                         NombreTamano);
