// Base of the tests that drive "Mantenimiento de Contratos" as a clerk does, in
// the main window at the sizes of the firms' screens (1024 × 720 and 1366 ×
// 768): the window opened from the side bar, real mouse clicks on the controls
// and on the cells' rectangles, real key presses on the widget that has the
// focus. Every wait is on a condition, with a generous bound.
#pragma once

#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/programa/VentanasPrograma.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvScan.h"
#include "tests/fixture/rejilla.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

struct Tamano {
    int ancho, alto;
};

inline std::string NombreTamano(const testing::TestParamInfo<Tamano> &i) {
    return std::to_string(i.param.ancho) + "x" + std::to_string(i.param.alto);
}

class PantallaContratosPrueba : public PrincipalPrueba, public testing::WithParamInterface<Tamano> {
protected:
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }
    void TearDown() override {
        sondeo_.stop();
        PrincipalPrueba::TearDown();
    }
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarActivaConContratosDemo(GetParam().ancho, GetParam().alto);
    }

    static bool esperar(const std::function<bool()> &condicion, int ms = 20000) {
        return QTest::qWaitFor(condicion, ms);
    }
    // A click in the middle of the control, as the mouse gives it.
    void clic(QWidget *w) {
        activa();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    // Into a field with a click, then typed and left with Tab.
    void teclear(QWidget *w, const QString &texto) {
        clic(w);
        escribir(texto);
        tecla(Qt::Key_Tab);
    }
    // A window that closes gives the focus back to the main window, as the
    // window manager does (the offscreen screen has none).
    void activa() {
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            QApplication::setActiveWindow(principal_.get());
    }
    // What has the keyboard's focus.
    QWidget *foco() {
        activa();
        esperar([] { return QApplication::focusWidget() != nullptr; });
        return QApplication::focusWidget();
    }
    // A key on whatever has the focus, as the keyboard sends it.
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget *w = foco();
        ASSERT_NE(w, nullptr) << "nada tiene el foco";
        QTest::keyClick(w, k, m);
    }
    void escribir(const QString &texto) {
        QWidget *w = foco();
        ASSERT_NE(w, nullptr) << "nada tiene el foco";
        QTest::keyClicks(w, texto);
    }
    // A click on a cell of a grid, on its rectangle as the grid shows it.
    void clicCelda(ui::DBGrid *g, int fila, const QString &campo) {
        const int columna = g->columnOf(campo);
        ASSERT_GE(columna, 0) << "la rejilla no tiene la columna " << campo.toStdString();
        const QModelIndex celda = g->model()->index(fila, columna);
        ASSERT_TRUE(celda.isValid()) << "la rejilla no tiene la fila " << fila + 1;
        g->scrollTo(celda);
        const QRect r = g->visualRect(celda);
        ASSERT_TRUE(r.isValid() && g->viewport()->rect().contains(r.center()))
            << "la celda " << campo.toStdString() << " de la fila " << fila + 1 << " no se ve";
        activa();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QString dialogosVistos() const {
        QStringList out;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) out << d.text;
        return out.join(QLatin1Char('\n'));
    }
    db::Field &cab(const char *campo) { return comunes_->tContratosCabecera.fieldByName(QLatin1String(campo)); }
    db::Field &per(const char *campo) { return comunes_->tContratosFicha.fieldByName(QLatin1String(campo)); }
    db::Field &lin(const char *campo) { return comunes_->tLineasAlbaran.fieldByName(QLatin1String(campo)); }

    // "Contratos" of the side bar, and the window up with its start done.
    void abrirContratos() {
        QAbstractButton *b = principal_->BotonLateral(QStringLiteral("Contratos"));
        ASSERT_NE(b, nullptr) << "la barra lateral no tiene «Contratos»";
        clic(b);
        ASSERT_TRUE(esperar([&] {
            ventana_ = principal_->findChild<TFormMantenimientoContratos *>();
            return ventana_ && ventana_->isVisible() && ventana_->Inicializada();
        })) << "no se abre «Mantenimiento de Contratos»";
    }
    // The contract of that code on screen (the navigation table on it), in browse.
    void irAContrato(const QString &codigo) {
        const QVariant id =
            valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo));
        ASSERT_FALSE(id.isNull()) << codigo.toStdString();
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
        ASSERT_TRUE(esperar([&] { return cab("CODIGO").asString() == codigo; })) << codigo.toStdString();
    }
    // A button of the record navigator, clicked.
    void navegador(ui::DBNavigator::Button b) {
        QToolButton *boton = tarvo::test::Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(b);
        ASSERT_TRUE(boton && boton->isVisible() && boton->isEnabled())
            << "el botón " << (boton ? boton->objectName().toStdString() : std::string("?")) << " no se puede pulsar";
        clic(boton);
    }
    // The grid and its dataset agree; what disagrees otherwise, with the step.
    static void coinciden(const ui::DBGrid *g, const char *tras) {
        const QString d = tarvo::test::DesacuerdoRejilla(*g);
        EXPECT_TRUE(d.isEmpty()) << "tras " << tras << ":\n" << d.toStdString();
    }

    // Once a search window is up and its event loop has run a few rounds, as
    // it does while the clerk reads it, `responder` answers it (with its own
    // keys and clicks); a window still open long after is closed, so that no
    // test waits for ever. abiertas_ counts the windows answered.
    void alAbrirseLaBusqueda(std::function<void(TqvScan &)> responder) {
        responder_ = std::move(responder);
        abiertas_ = 0;
        rondas_ = 0;
        QObject::disconnect(&sondeo_, nullptr, nullptr, nullptr);
        sondeo_.setInterval(5);
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            auto *s = qobject_cast<TqvScan *>(QApplication::activeModalWidget());
            if (!s || !s->isVisible()) {
                rondas_ = 0;
                return;
            }
            if (++rondas_ == 5) {
                ++abiertas_;
                if (responder_) responder_(*s);
            } else if (rondas_ > 2000) {
                s->reject();
            }
        });
        sondeo_.start();
    }
    int abiertas_ = 0;

    QPointer<TFormMantenimientoContratos> ventana_;

private:
    QTimer sondeo_;
    int rondas_ = 0;
    std::function<void(TqvScan &)> responder_;
};
