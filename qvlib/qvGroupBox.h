// TqvGroupBox: a group box in a rounded frame of its own colour, left alone by
// the main window's skin (Tag 9999).
#pragma once

#include "qvlib/qvEtiquetas.h"

#include <QGroupBox>

class TqvGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TqvGroupBox(const QString &title = {}, QWidget *parent = nullptr);

    QColor BorderColor() const { return borde_; }
    void SetBorderColor(const QColor &c);
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor borde_;
};
