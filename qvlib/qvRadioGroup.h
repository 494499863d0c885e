// TqvRadioGroup: a radio group not bound to data, in a rounded frame of its
// own colour, left alone by the main window's skin (Tag 9999).
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

class TqvRadioGroup : public ui::DBRadioGroup {
    Q_OBJECT
public:
    explicit TqvRadioGroup(const QString &title = {}, QWidget *parent = nullptr);

    QColor BorderColor() const { return borde_; }
    void SetBorderColor(const QColor &c);
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor borde_;
};
