// "Datos de Envío": e-mail, logo and remarks of the shipping address shown,
// edited in place.
#pragma once

#include <QDialog>

class QPushButton;
class TqvDBImage;

class TFormMostrarEnviosDatos : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarEnviosDatos(QWidget *parent = nullptr);
    TqvDBImage *qvDBImageLogotipo = nullptr;
    QPushButton *BotonCerrar = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
