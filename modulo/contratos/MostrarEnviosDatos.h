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

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBImage *qvDBImageLogotipo = nullptr;
    QPushButton *BotonCerrar = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
