/*
 * A combo box that offers each key first to the shared Enter-as-Tab helper, passes on what the
 * helper declines, and switches its label highlight before the base class handles a focus change.
 */
#include "qvlib/qvDBComboBox.h"

#include "plataforma/ui/silentabort.h"

#include <QKeyEvent>

TqvDBComboBox::TqvDBComboBox(QWidget *parent)
    : ui::DBComboBox(parent), qv::ConEtiquetas(qv::EtiquetasResaltadas::Modo::ColorYEstilo) {
    NombrarPorEtiqueta(link_);
}

void TqvDBComboBox::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        if (!qv::TeclaEnterComoTab(*this, e, EnterToTab, OnKeyDown)) ui::DBComboBox::keyPressEvent(e);
    });
}

void TqvDBComboBox::focusInEvent(QFocusEvent *e) {
    etiquetas_.Entrar();
    ui::DBComboBox::focusInEvent(e);
}

void TqvDBComboBox::focusOutEvent(QFocusEvent *e) {
    etiquetas_.Salir();
    ui::DBComboBox::focusOutEvent(e);
}
