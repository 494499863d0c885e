// A modal dialog of a window whose window is destroyed while the dialog is open
// (the main window closing frees every embedded window): freed once, and the
// routine that showed it ends with the silent abort instead of going on.
#include "plataforma/ui/modal.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A dialog that counts its own destruction.
class Contado : public QDialog {
public:
    Contado(QWidget *parent, int &destruidos) : QDialog(parent), destruidos_(destruidos) { edit = new QLineEdit(this); }
    ~Contado() override { ++destruidos_; }
    QLineEdit *edit;

private:
    int &destruidos_;
};

struct Caso {
    const char *nombre;
    bool destruirPadre;  // while the dialog is open
    bool aceptar;
};

TEST(Modal, TheParentDestroyedWhileTheDialogIsOpenFreesItOnceAndEndsTheRoutine) {
    const Caso casos[] = {
        {"aceptado", false, true},
        {"cancelado", false, false},
        {"ventana destruida", true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        int destruidos = 0;
        auto *ventana = new QWidget;
        QPointer<QWidget> vigia(ventana);
        bool siguio = false;
        int resultado = -1;
        try {
            ui::Modal<Contado> dialogo(ventana, destruidos);
            dialogo->edit->setText(QStringLiteral("texto"));
            QPointer<Contado> abierto(dialogo.get());
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(abierto && abierto->isVisible());
                if (c.destruirPadre)
                    delete ventana;
                else if (c.aceptar)
                    abierto->accept();
                else
                    abierto->reject();
            });
            resultado = dialogo.exec();
            siguio = true;
            EXPECT_EQ(dialogo->edit->text(), QStringLiteral("texto"));
        } catch (const ui::SilentAbort &) {
        }
        EXPECT_EQ(destruidos, 1);
        EXPECT_EQ(siguio, !c.destruirPadre);
        if (!c.destruirPadre) {
            EXPECT_EQ(resultado, c.aceptar ? QDialog::Accepted : QDialog::Rejected);
        }
        EXPECT_EQ(vigia.isNull(), c.destruirPadre);
        delete vigia.data();
    }
}

// The routines that take a dialog by reference (an executor tests replace) learn the same.
TEST(Modal, ADialogShownByReferenceEndsTheRoutineWhenItsParentIsGone) {
    int destruidos = 0;
    auto *ventana = new QWidget;
    ui::Modal<Contado> dialogo(ventana, destruidos);
    QTimer::singleShot(0, [&] { delete ventana; });
    EXPECT_THROW(ui::execGuarded(*dialogo), ui::SilentAbort);
    EXPECT_FALSE(dialogo.alive());
    EXPECT_THROW(dialogo->edit, ui::SilentAbort);
    EXPECT_EQ(destruidos, 1);
}

}  // namespace
