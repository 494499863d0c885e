/*
 * Joins the lookup combo to the shared label highlighting and Enter-as-Tab rule.
 */
#include "qvlib/qvDBLookupCombo.h"

#include "plataforma/ui/silentabort.h"

#include <QKeyEvent>

TqvDBLookupCombo::TqvDBLookupCombo(QWidget *parent)
    : ui::DBLookupCombo(parent), qv::ConEtiquetas(qv::EtiquetasResaltadas::Modo::ColorYEstilo) {
    NombrarPorEtiqueta(link_);
}

void TqvDBLookupCombo::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        // The inherited handling runs only for keys the rule did not consume; an Enter that moved
        // the focus does not reach the combo as well.
        if (!qv::TeclaEnterComoTab(*this, e, EnterToTab, OnKeyDown)) ui::DBLookupCombo::keyPressEvent(e);
    });
}

void TqvDBLookupCombo::focusInEvent(QFocusEvent *e) {
    etiquetas_.Entrar();
    ui::DBLookupCombo::focusInEvent(e);
}

void TqvDBLookupCombo::focusOutEvent(QFocusEvent *e) {
    etiquetas_.Salir();
    ui::DBLookupCombo::focusOutEvent(e);
}
