// TqvDBEdit: the data-aware edit of the forms. Enter and the Down arrow move
// the focus on as Tab does, Up moves back; the caption labels light up while it
// has the focus; over a floating-point field both decimal keys type the decimal
// separator, and a second separator is refused.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class QLabel;

class TqvDBEdit : public ui::DBLineEdit, public qv::ConEtiquetas {
    Q_OBJECT
public:
    explicit TqvDBEdit(QWidget *parent = nullptr);

    bool EnterToTab = true;
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }

    TqvEventoTecla OnKeyDown;

    // The edit serves as a cell editor of a qv grid.
    bool DentroDeRejilla() const;

protected:
    QChar filterChar(QChar c) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
};
