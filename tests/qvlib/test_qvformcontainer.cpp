/*
 * Checks how a TqvFormContainer embeds windows and shows them one in place of another. CreateForm
 * registers a window without showing it; ShowFormEx places it, hides the one shown before, moves
 * it to the end of the display order and gives it the focus. The tests read that order back as
 * object names, and also destroy windows through the container, directly and by reparenting, to
 * see that no entry stays behind. Placement is checked both as a pure calculation and on live
 * windows, with the fixture's 800 x 600 container as the base of the numbers.
 */
#include "qvlib/qvFormContainer.h"

#include "botones_comun.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A child window with two edits, designed at 300 x 200.
class Ventana : public QWidget {
public:
    // The name doubles as object name, which is what Orden lists and the destruction test records.
    explicit Ventana(const QString &nombre) {
        setObjectName(nombre);
        setWindowTitle(nombre);
        auto *l = new QVBoxLayout(this);
        l->addWidget(new QLabel(nombre));
        l->addWidget(uno = new QLineEdit);
        l->addWidget(dos = new QLineEdit);
        // Centred placements are worked out from this size, so changing it changes the expected
        // rectangles.
        resize(300, 200);
    }
    // The first edit in the focus chain, where the focus lands the first time the window is shown;
    // dos serves to prove that a later focus is remembered.
    QLineEdit *uno;
    QLineEdit *dos;
};

class QvFormContainer : public ::testing::Test {
protected:
    // Lives in the fixture and owns the container and the outside edit as their parent; declared
    // first because both take its address.
    QWidget principal;
    TqvFormContainer *contenedor = new TqvFormContainer(&principal);
    QLineEdit *fuera = new QLineEdit(&principal);  // a control of the main window

    void SetUp() override {
        principal.resize(840, 640);
        contenedor->setGeometry(20, 20, 800, 600);
        // Ends where the container begins, at 20, so the two do not overlap.
        fuera->setGeometry(0, 0, 20, 20);
        principal.show();
        QApplication::setActiveWindow(&principal);
        // Focus checks need an active window; a failure here makes the test framework skip the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
    }
    Ventana *Nueva(const QString &nombre) { return contenedor->CreateForm<Ventana>(nombre); }
    // Names from the window shown longest ago to the latest one; windows never shown are absent.
    QStringList Orden() const {
        QStringList out;
        for (QWidget *w : contenedor->FormsOrder()) out << w->objectName();
        return out;
    }
};

// A window that another one hid comes back exactly where and as large as it
// was, whatever placement it is shown again with; once the container has
// changed size meanwhile, it is placed anew.
TEST_F(QvFormContainer, UnaVentanaOcultaPorOtraVuelveComoEstaba) {
    // Hidden while filling the container, A ignores the request to be centred and returns at 800 x
    // 600. After the resize to 700 x 500 the request counts: x is (700 - 300) / 2 = 200 and y is
    // (500 - 200) / 2 = 150.
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    contenedor->ShowFormEx(a, false, nullptr, nullptr, afCliente);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 800, 600));
    contenedor->ShowFormEx(b, false, nullptr, nullptr, afCliente);
    contenedor->ShowFormEx(a, false, nullptr, nullptr, afCentro);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 800, 600));

    contenedor->ShowFormEx(b, false, nullptr, nullptr, afCliente);
    contenedor->resize(700, 500);
    contenedor->ShowFormEx(a, false, nullptr, nullptr, afCentro);
    EXPECT_EQ(a->geometry(), QRect(200, 150, 300, 200));
}

TEST_F(QvFormContainer, MostrarAByALaDejaUltima) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    // Creating windows is not enough to have a last one; it takes a showing.
    EXPECT_EQ(contenedor->LastForm(), nullptr);
    contenedor->ShowFormEx(a);
    contenedor->ShowFormEx(b);
    contenedor->ShowFormEx(a);
    // Showing A again moves its entry instead of adding a second: A, then A B, then B A.
    EXPECT_EQ(Orden(), (QStringList{"B", "A"}));
    EXPECT_EQ(contenedor->LastForm(), a);
    EXPECT_EQ(contenedor->ActiveForm(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    // Embedded: a frameless child of the container, not a window of its own.
    EXPECT_EQ(a->parentWidget(), contenedor);
    EXPECT_FALSE(a->isWindow());
}

TEST_F(QvFormContainer, DestroyFormDevuelveLaAnterior) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    contenedor->ShowFormEx(a);
    contenedor->ShowFormEx(b);
    // Turns null once the window is deleted, which proves that DestroyForm destroys at once and
    // not in a later event loop pass.
    QPointer<Ventana> vigia(b);
    contenedor->DestroyForm(b);
    EXPECT_TRUE(vigia.isNull());
    EXPECT_EQ(Orden(), QStringList{"A"});
    EXPECT_EQ(contenedor->LastForm(), a);

    // The closing routine: bring back the last one; then nothing is left.
    contenedor->ShowFormEx(contenedor->LastForm());
    EXPECT_TRUE(a->isVisible());
    contenedor->DestroyForm(a);
    EXPECT_EQ(contenedor->LastForm(), nullptr);
    EXPECT_EQ(contenedor->FormCount(), 0);
}

TEST_F(QvFormContainer, UnaVentanaNuncaMostradaSoloSeDestruye) {
    Ventana *a = Nueva("A");
    Ventana *oculta = Nueva("Oculta");
    contenedor->ShowFormEx(a);
    // Destroying a window that was never shown lowers the count from 2 to 1 but must not disturb
    // the visible one.
    contenedor->DestroyForm(oculta);
    EXPECT_EQ(Orden(), QStringList{"A"});
    EXPECT_EQ(contenedor->ActiveForm(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(contenedor->FormCount(), 1);
}

TEST_F(QvFormContainer, DestruidaPorOtroCaminoNoDejaEntrada) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    Ventana *c = Nueva("C");
    contenedor->ShowFormEx(a);
    contenedor->ShowFormEx(b);
    contenedor->ShowFormEx(c);
    QList<QObject *> avisadas;
    // Stores only the pointers for counting; the object may be partly destroyed by then, so it is
    // not used further.
    QObject::connect(contenedor, &TqvFormContainer::formRemoved, [&](QObject *f) { avisadas << f; });

    delete c;  // the current window, not through the container
    EXPECT_EQ(Orden(), (QStringList{"A", "B"}));
    EXPECT_EQ(contenedor->LastForm(), b);
    // No window takes the place of the deleted one by itself: B is the last form, yet nothing is
    // active until it is shown.
    EXPECT_EQ(contenedor->ActiveForm(), nullptr);
    EXPECT_EQ(contenedor->FormCount(), 2);
    EXPECT_EQ(avisadas.size(), 1);

    a->deleteLater();  // an older one, later
    // Carries out the pending deleteLater right here, as no event loop runs in the test to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Orden(), QStringList{"B"});

    // Taken away to another parent: no longer held either.
    b->setParent(nullptr);
    // With A and C gone and B taken out, the order is empty. B now belongs to the test, which
    // deletes it below.
    EXPECT_EQ(contenedor->LastForm(), nullptr);
    EXPECT_FALSE(contenedor->Holds(b));
    EXPECT_THROW(contenedor->IndexOf(b), std::out_of_range);
    delete b;

    // The container goes on working.
    Ventana *d = Nueva("D");
    contenedor->ShowFormEx(d);
    EXPECT_EQ(Orden(), QStringList{"D"});
}

TEST_F(QvFormContainer, DestruirLaActualAlMostrarLaSacaDelOrden) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    contenedor->ShowFormEx(a);
    QPointer<Ventana> vigia(a);
    // The second argument asks for the window being replaced to be destroyed instead of hidden.
    contenedor->ShowFormEx(b, true);
    EXPECT_TRUE(vigia.isNull());
    EXPECT_EQ(Orden(), QStringList{"B"});
}

// Showing B, A, C, A leaves the order B, C, A. Closing walks it backwards, giving A, C, B, and the
// window never shown goes last.
TEST_F(QvFormContainer, CerrarTodasEmpiezaPorLaMasReciente) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    Ventana *c = Nueva("C");
    Ventana *sinMostrar = Nueva("SinMostrar");
    contenedor->ShowFormEx(b);
    contenedor->ShowFormEx(a);
    contenedor->ShowFormEx(c);
    contenedor->ShowFormEx(a);
    QStringList destruidas;
    // The name is copied into the lambda beforehand, because the signal arrives while the window
    // is being destroyed.
    for (Ventana *v : {a, b, c, sinMostrar})
        QObject::connect(v, &QObject::destroyed, [&, n = v->objectName()] { destruidas << n; });
    contenedor->DestroyAll();
    EXPECT_EQ(destruidas, (QStringList{"A", "C", "B", "SinMostrar"}));
    EXPECT_TRUE(contenedor->FormsOrder().isEmpty());
    EXPECT_EQ(contenedor->FormCount(), 0);
}

TEST_F(QvFormContainer, IndexOfYVentanasRetenidas) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    // Indexes follow creation, starting at 0, and need no showing, unlike the display order.
    EXPECT_EQ(contenedor->IndexOf(a), 0);
    EXPECT_EQ(contenedor->IndexOf(b), 1);
    Ventana ajena("Ajena");
    EXPECT_THROW(contenedor->IndexOf(&ajena), std::out_of_range);
    // A window made elsewhere comes in when it is shown.
    auto *suelta = new Ventana("Suelta");
    // Showing it also hands it to the container as parent, hence the allocation with new.
    contenedor->ShowFormEx(suelta);
    EXPECT_EQ(contenedor->IndexOf(suelta), 2);
    EXPECT_EQ(suelta->parentWidget(), contenedor);
}

TEST(QvFormContainerAlineacion, CodigosDeAlineacion) {
    const QSize area(800, 600);
    const QRect propia(0, 0, 300, 200);
    struct Caso {
        int codigo;
        QRect esperada;
    };
    // Code 2 centres: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200. Code 3 fills the area; 0, 1
    // and the unknown 9 keep the own size at the origin.
    for (const Caso &c :
         {Caso{0, QRect(0, 0, 300, 200)}, Caso{1, QRect(0, 0, 300, 200)}, Caso{2, QRect(250, 200, 300, 200)},
          Caso{3, QRect(0, 0, 800, 600)}, Caso{9, QRect(0, 0, 300, 200)}}) {
        EXPECT_EQ(GeometriaEmbebida(AlineacionDeCodigo(c.codigo), area, propia), c.esperada) << c.codigo;
    }
    // Centred in a smaller container, it takes the container's size on the side
    // that does not fit and stays centred on the other: nothing lies out of reach.
    EXPECT_EQ(GeometriaEmbebida(afCentro, QSize(200, 100), propia), QRect(0, 0, 200, 100));
    // The width of 300 is cut to 200 at x = 0, while the height fits and is centred at (600 - 200)
    // / 2 = 200.
    EXPECT_EQ(GeometriaEmbebida(afCentro, QSize(200, 600), propia), QRect(0, 200, 200, 200));
}

TEST_F(QvFormContainer, LaAlineacionSeAplicaYSigueAlContenedor) {
    Ventana *a = Nueva("A");
    contenedor->ShowFormEx(a, false, nullptr, nullptr, 2);
    EXPECT_EQ(a->geometry(), QRect(250, 200, 300, 200));
    contenedor->resize(600, 400);
    EXPECT_EQ(a->geometry(), QRect(150, 100, 300, 200));
    // Asking for another alignment on the window already shown takes effect at once, unlike on one
    // that another window had hidden.
    contenedor->ShowFormEx(a, false, nullptr, nullptr, 3);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 600, 400));
    contenedor->resize(700, 500);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 700, 500));
    // Shown again centred, it takes back its own size.
    contenedor->ShowFormEx(a, false, nullptr, nullptr, 2);
    // The 300 x 200 size survives the time spent filling the container, so the centring starts
    // from it and not from 700 x 500.
    EXPECT_EQ(a->geometry(), QRect(200, 150, 300, 200));
}

TEST_F(QvFormContainer, ElFocoVaALaVentanaMostrada) {
    Ventana *a = Nueva("A");
    Ventana *b = Nueva("B");
    // Starts outside the container, so that the focus found in A was moved there by ShowFormEx.
    fuera->setFocus();
    contenedor->ShowFormEx(a);
    EXPECT_EQ(QApplication::focusWidget(), a->uno);
    a->dos->setFocus();
    contenedor->ShowFormEx(b);
    EXPECT_EQ(QApplication::focusWidget(), b->uno);
    // Back to A: the control it had last.
    contenedor->ShowFormEx(a);
    EXPECT_EQ(QApplication::focusWidget(), a->dos);
    // Already focused inside: left alone.
    contenedor->ShowFormEx(a);
    EXPECT_EQ(QApplication::focusWidget(), a->dos);
    // ShowForm does not focus.
    fuera->setFocus();
    contenedor->ShowForm(b);
    // B still becomes the last form, so the order changes even when the focus does not.
    EXPECT_EQ(QApplication::focusWidget(), fuera);
    EXPECT_EQ(contenedor->LastForm(), b);
}

TEST_F(QvFormContainer, FondoYVentanaEmbebida) {
    QPixmap fondo(40, 30);
    fondo.fill(QColor(44, 150, 200));
    contenedor->SetBackground(fondo);
    Ventana *a = Nueva("Ventana embebida");
    contenedor->ShowFormEx(a, false, nullptr, nullptr, 2);
    const QImage img = botones::Guardar(contenedor, "qvformcontainer");
    // The window covers x from 250 and y from 200, so (5, 5) must show the background, while (400,
    // 300), its centre, must not.
    EXPECT_EQ(img.pixelColor(5, 5), QColor(44, 150, 200));
    EXPECT_NE(img.pixelColor(400, 300), QColor(44, 150, 200));
}

}  // namespace
