// TqvDBComboBox: the data-aware combo box of the forms; Enter moves the focus
// on, and its caption labels light up (red and bold) while it has the focus.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class QLabel;

class TqvDBComboBox : public ui::DBComboBox {
    Q_OBJECT
public:
    explicit TqvDBComboBox(QWidget *parent = nullptr);

    bool EnterToTab = true;
    QLabel *Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel *Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void SetEtiqueta1(QLabel *l) { etiquetas_.SetEtiqueta1(l); }
    void SetEtiqueta2(QLabel *l) { etiquetas_.SetEtiqueta2(l); }
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void SetEtiqueta(bool b) { etiquetas_.SetEtiqueta(b); }
    TqvEventoTecla OnKeyDown;
    // After the list closed (Modified: another item was chosen).
    std::function<void(TqvDBComboBox &Sender, bool Modified)> OnCloseUp;

protected:
    void closeUp(bool modified) override { if (OnCloseUp) OnCloseUp(*this, modified); }
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    qv::EtiquetasResaltadas etiquetas_{qv::EtiquetasResaltadas::Modo::ColorYEstilo};
};
