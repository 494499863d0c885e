// The Enter-as-Tab members of the qv controls side by side: which keys move the
// focus on or back, which reach the control itself, and how each lights up and
// restores its caption labels.
#include "qvlib/qvButton.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBImage.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvPerfil.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Picks the control that Banco builds. A new value needs a case in the Banco constructor too:
// without one, control stays null and the layout loop hands a null widget to addWidget.
enum class Tipo { Edit, Combo, Lookup, Fecha, Imagen, Boton };

// The class name goes into the trace of each table row, so that a failed check inside the loops
// tells which control it came from.
const char *nombre(Tipo t) {
    switch (t) {
        case Tipo::Edit:
            return "TqvDBEdit";
        case Tipo::Combo:
            return "TqvDBComboBox";
        case Tipo::Lookup:
            return "TqvDBLookupCombo";
        case Tipo::Fecha:
            return "TqvDBDateTimePicker";
        case Tipo::Imagen:
            return "TqvDBImage";
        case Tipo::Boton:
            return "TqvButton";
    }
    return "";
}

// One control of the kind between two plain edits, in a shown window.
struct Banco {
    // Declared first because the layout is built on its address right after. Widgets added to that
    // layout become its children, so they are freed with it when the Banco goes out of scope.
    QWidget w;
    QVBoxLayout *lay = new QVBoxLayout(&w);
    QLabel *etiqueta = new QLabel("Campo:");
    QLabel *etiqueta2 = new QLabel("(opcional)");
    QLineEdit *antes = new QLineEdit;
    // Filled by preparar and held as a plain QWidget, so the loops can focus and type into every
    // kind the same way.
    QWidget *control = nullptr;
    QLineEdit *despues = new QLineEdit;
    // Key codes in the order OnKeyDown received them; a key reported twice would show up as two
    // entries.
    QList<int> teclas;
    // Counts clicks of the button kind only, since no other branch connects anything to it.
    int pulsaciones = 0;

    // The control gets its labels before they are coloured and made bold, so one that saved their
    // look already in SetEtiqueta1 would restore the wrong colour and fail the label test.
    explicit Banco(Tipo t, bool enterToTab) {
        switch (t) {
            case Tipo::Edit:
                preparar(new TqvDBEdit, enterToTab);
                break;
            case Tipo::Combo: {
                auto *c = new TqvDBComboBox;
                c->addItems({"Uno", "Dos", "Tres"});
                preparar(c, enterToTab);
                break;
            }
            case Tipo::Lookup: {
                auto *c = new TqvDBLookupCombo;
                c->addItem("Uno", 1);
                c->addItem("Dos", 2);
                c->addItem("Tres", 3);
                preparar(c, enterToTab);
                break;
            }
            case Tipo::Fecha: {
                auto *c = new TqvDBDateTimePicker;
                c->setValue(QDateTime(QDate(2024, 3, 5), QTime(19, 2, 13)));
                preparar(c, enterToTab);
                break;
            }
            case Tipo::Imagen: {
                auto *c = new TqvDBImage;
                c->setMinimumSize(40, 30);
                preparar(c, enterToTab);
                break;
            }
            case Tipo::Boton: {
                auto *c = new TqvButton("Aceptar");
                preparar(c, enterToTab);
                // The lambda keeps the address of this Banco. That address stays valid because the
                // QWidget member makes the struct impossible to copy or move.
                QObject::connect(c, &QPushButton::clicked, [this] { ++pulsaciones; });
                break;
            }
        }
        QPalette p = etiqueta->palette();
        // The same blue as azul in the label test, which expects it back after the focus leaves;
        // the two values must change together.
        p.setColor(QPalette::WindowText, QColor(0, 0, 160));
        etiqueta->setPalette(p);
        etiqueta2->setPalette(p);
        QFont f = etiqueta2->font();
        // Only the second label starts bold. That tells a control that restores the old font from
        // one that merely removes bold, and the italic shows whether the rest of the font
        // survives.
        f.setBold(true);
        f.setItalic(true);
        etiqueta2->setFont(f);
        // Qt's tab chain follows the order in which widgets join the window, so the control must
        // be added between the two edits for "next" to mean despues and "previous" antes. The
        // casts give the list one common element type.
        for (QWidget *x : {static_cast<QWidget *>(etiqueta), static_cast<QWidget *>(etiqueta2),
                           static_cast<QWidget *>(antes), control, static_cast<QWidget *>(despues)})
            lay->addWidget(x);
    }
    // The members every kind shares: the Enter-as-Tab switch, the key event that
    // records the keys, and the caption labels for those that have them.
    template <class C>
    void preparar(C *c, bool enterToTab) {
        // Set through the concrete type, which is why this is a template: QWidget, the type of
        // control, has no such member.
        c->EnterToTab = enterToTab;
        // The handler receives the key by reference but only records it, leaving the value as the
        // control passed it.
        c->OnKeyDown = [this](QWidget &, int &k, Qt::KeyboardModifiers) { teclas.append(k); };
        // Decided at compile time by SetEtiqueta1 alone; a class that has it must offer
        // SetEtiqueta2 and SetEtiqueta as well, or the branch does not compile.
        if constexpr (requires(C * x, QLabel * l) { x->SetEtiqueta1(l); }) {
            c->SetEtiqueta1(etiqueta);
            c->SetEtiqueta2(etiqueta2);
            c->SetEtiqueta(true);
        }
        control = c;
    }
    // A widget reports hasFocus only in the active window, so a false result, after the wait has
    // timed out, must stop the test before it checks any focus.
    bool mostrar() {
        w.resize(300, 300);
        w.show();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    }
    // Gives -1 for kinds that are not combos, and also for a combo with no current item; the
    // caller then skips the item check.
    int indice() const {
        if (auto *c = qobject_cast<QComboBox *>(control)) return c->currentIndex();
        return -1;
    }
};

class QvTeclas : public tarvo::test::TarvoTest {
protected:
    void SetUp() override {
        TarvoTest::SetUp();
        // Set before the test body runs, so the controls are built under this profile.
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    }
};

// Where the focus must be after the key: still on the control, on despues or on antes.
enum class Foco { Sigue, Siguiente, Anterior };

}  // namespace

TEST_F(QvTeclas, IntroYFlechasSegunElControl) {
    struct Caso {
        Tipo tipo;
        bool enterToTab;
        Qt::Key tecla;
        Foco foco;
        bool cambiaElemento;  // the combo's own handling moved to the next item
        // One only in the button's Down row, where the key clicks the button and keeps the focus,
        // while Enter moves on without a click.
        int pulsaciones;
    };
    // Read the row Combo, true, Key_Down, Sigue, true, 0 as: the focus stays on the combo, its
    // index grows by one, and nothing is clicked.
    const Caso casos[] = {
        {Tipo::Edit, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Edit, true, Qt::Key_Down, Foco::Siguiente, false, 0},
        {Tipo::Edit, true, Qt::Key_Up, Foco::Anterior, false, 0},
        {Tipo::Edit, false, Qt::Key_Return, Foco::Sigue, false, 0},
        {Tipo::Edit, false, Qt::Key_Down, Foco::Sigue, false, 0},
        // The combos move on with Enter only; the arrows change their item.
        {Tipo::Combo, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Combo, true, Qt::Key_Down, Foco::Sigue, true, 0},
        {Tipo::Combo, true, Qt::Key_Up, Foco::Sigue, false, 0},
        {Tipo::Combo, false, Qt::Key_Return, Foco::Sigue, false, 0},
        {Tipo::Lookup, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Lookup, true, Qt::Key_Down, Foco::Sigue, true, 0},
        {Tipo::Lookup, false, Qt::Key_Return, Foco::Sigue, false, 0},
        {Tipo::Fecha, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Fecha, true, Qt::Key_Down, Foco::Siguiente, false, 0},
        {Tipo::Fecha, true, Qt::Key_Up, Foco::Anterior, false, 0},
        {Tipo::Fecha, false, Qt::Key_Return, Foco::Sigue, false, 0},
        {Tipo::Imagen, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Imagen, true, Qt::Key_Down, Foco::Siguiente, false, 0},
        {Tipo::Imagen, true, Qt::Key_Up, Foco::Anterior, false, 0},
        {Tipo::Imagen, false, Qt::Key_Down, Foco::Sigue, false, 0},
        {Tipo::Boton, true, Qt::Key_Return, Foco::Siguiente, false, 0},
        {Tipo::Boton, true, Qt::Key_Down, Foco::Sigue, false, 1},
        {Tipo::Boton, true, Qt::Key_Up, Foco::Anterior, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << nombre(c.tipo) << " EnterToTab " << c.enterToTab << " tecla " << std::hex
                                        << c.tecla);
        // A new window for each row, so no focus, item or recorded key carries over from the row
        // before.
        Banco b(c.tipo, c.enterToTab);
        ASSERT_TRUE(b.mostrar());
        b.control->setFocus();
        ASSERT_TRUE(b.control->hasFocus());
        // The item index before the key, not the edit of the same name in Banco.
        const int antes = b.indice();
        QTest::keyClick(b.control, c.tecla);
        QApplication::processEvents();
        // The three focus checks together pin down one place: a focus lost altogether would fail
        // whichever of them expects true.
        EXPECT_EQ(b.antes->hasFocus(), c.foco == Foco::Anterior);
        EXPECT_EQ(b.despues->hasFocus(), c.foco == Foco::Siguiente);
        EXPECT_EQ(b.control->hasFocus(), c.foco == Foco::Sigue);
        if (antes >= 0) {
            EXPECT_EQ(b.indice(), c.cambiaElemento ? antes + 1 : antes);
        }
        EXPECT_EQ(b.pulsaciones, c.pulsaciones);
        // The control's key event sees every one of these keys.
        EXPECT_EQ(b.teclas, QList<int>{c.tecla});
    }
}

TEST_F(QvTeclas, EtiquetasAlEntrarYAlSalir) {
    struct Caso {
        Tipo tipo;
        bool rojaDentro;           // red while focused (else colour kept)
        bool negritaFueraSegunda;  // the second label, bold before, is bold again after
    };
    const Caso casos[] = {
        {Tipo::Edit, true, true},     {Tipo::Combo, true, true},
        {Tipo::Lookup, true, true},   {Tipo::Fecha, true, false},  // the date picker removes the bold on leaving
        {Tipo::Imagen, false, false},                              // the image only adds and removes bold
    };
    const QColor azul(0, 0, 160);
    for (const Caso &c : casos) {
        SCOPED_TRACE(nombre(c.tipo));
        // EnterToTab plays no part here, because the focus is moved by setFocus and not by keys.
        Banco b(c.tipo, true);
        ASSERT_TRUE(b.mostrar());
        // Puts the focus outside the control first, so that the next setFocus is a real entry and
        // the label's normal weight can be checked beforehand.
        b.antes->setFocus();
        EXPECT_FALSE(b.etiqueta->font().bold());
        b.control->setFocus();
        for (QLabel *l : {b.etiqueta, b.etiqueta2}) {
            EXPECT_TRUE(l->font().bold());
            EXPECT_EQ(l->palette().color(QPalette::WindowText), c.rojaDentro ? QColor(Qt::red) : azul);
        }
        EXPECT_TRUE(b.etiqueta2->font().italic());
        b.despues->setFocus();
        for (QLabel *l : {b.etiqueta, b.etiqueta2}) EXPECT_EQ(l->palette().color(QPalette::WindowText), azul);
        EXPECT_FALSE(b.etiqueta->font().bold());
        // For the date picker the second label goes from bold to bold to plain; for the edit it
        // ends bold again.
        EXPECT_EQ(b.etiqueta2->font().bold(), c.negritaFueraSegunda);
        EXPECT_TRUE(b.etiqueta2->font().italic());
    }
    // Highlighting off: the labels are left alone.
    Banco b(Tipo::Combo, true);
    // The cast holds because Tipo::Combo builds exactly this class; the call undoes the
    // SetEtiqueta(true) made in preparar.
    static_cast<TqvDBComboBox *>(b.control)->SetEtiqueta(false);
    ASSERT_TRUE(b.mostrar());
    b.control->setFocus();
    EXPECT_FALSE(b.etiqueta->font().bold());
    EXPECT_EQ(b.etiqueta->palette().color(QPalette::WindowText), azul);
}
