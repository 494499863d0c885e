/*
 * A data-aware edit that adapts typed characters to floating-point fields, turns Enter and the
 * arrows into focus moves and highlights its labels while focused. Inside a grid it differs in two
 * ways: a refused character stays refused, and the text is selected on entry. Key handling runs
 * inside ui::guard.
 */
#include "qvlib/qvDBEdit.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QKeyEvent>

TqvDBEdit::TqvDBEdit(QWidget *parent)
    : ui::DBLineEdit(parent), qv::ConEtiquetas(qv::EtiquetasResaltadas::Modo::ColorYEstilo) {
    NombrarPorEtiqueta(link_);
}

bool TqvDBEdit::DentroDeRejilla() const {
    // The whole parent chain is walked, since the grid need not be the direct parent.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<TqvDBGrid *>(p)) return true;
    return false;
}

QChar TqvDBEdit::filterChar(QChar c) const {
    QChar r = ui::DBLineEdit::filterChar(c);
    db::Field *f = field();
    if (!f || f->dataType() != db::FieldType::Float) return r;
    const QChar sep = ui::decimalSeparator();
    // A key the edit refuses types the separator, except as a grid's cell editor.
    if (r.isNull() && !DentroDeRejilla()) r = sep;
    // With a comma as separator, a point typed after "3" becomes a comma; typed after "3,5" it
    // becomes a second comma and is refused as a null character.
    if (r == QLatin1Char('.') && sep != QLatin1Char('.')) r = sep;
    if (r == QLatin1Char(',') && sep != QLatin1Char(',')) r = sep;
    if (r == sep && text().contains(sep)) r = QChar();
    return r;
}

void TqvDBEdit::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (EnterToTab && (enter || key == Qt::Key_Down || key == Qt::Key_Up)) {
            // Only the event; the edit's own handling of these keys is skipped.
            const bool back = key == Qt::Key_Up;
            if (OnKeyDown) OnKeyDown(*this, key, mods);
            e->accept();
            ui::focusNext(this, !back);
            return;
        }
        if (OnKeyDown) OnKeyDown(*this, key, mods);
        // A handler that sets the key to 0 keeps it from the edit.
        if (key == 0) return;
        ui::DBLineEdit::keyPressEvent(e);
    });
}

void TqvDBEdit::focusInEvent(QFocusEvent *e) {
    etiquetas_.Entrar();
    ui::DBLineEdit::focusInEvent(e);
    if (DentroDeRejilla()) selectAll();
}

void TqvDBEdit::focusOutEvent(QFocusEvent *e) {
    etiquetas_.Salir();
    ui::DBLineEdit::focusOutEvent(e);
}
