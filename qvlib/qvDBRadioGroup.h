// TqvDBRadioGroup: the data-aware radio group of the forms, in a rounded frame
// of its own colour; Enter on it hands a Tab to its parent, which moves the
// focus on.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class TqvDBRadioGroup : public ui::DBRadioGroup {
    Q_OBJECT
public:
    explicit TqvDBRadioGroup(const QString &title = {}, QWidget *parent = nullptr);

    bool EnterToTab = true;
    QColor BorderColor() const { return borde_; }
    void SetBorderColor(const QColor &c);
    TqvEventoTecla OnKeyDown;

protected:
    void paintEvent(QPaintEvent *e) override;
    void childEvent(QChildEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QColor borde_;
};
