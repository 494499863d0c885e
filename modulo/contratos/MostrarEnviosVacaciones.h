// "Datos  Vacaciones": the vacation address of the shipping address shown,
// with the copy of one of the customer's ship-to addresses.
#pragma once

#include <QDialog>

class QPushButton;
class TqvDBEditLookup;

class TFormMostrarEnviosVacaciones : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarEnviosVacaciones(QWidget *parent = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QPushButton *BotonCopiarDireccion = nullptr;
    QPushButton *BotonCerrar = nullptr;
    TqvDBEditLookup *qvDBEditLookupDireccionVacaciones = nullptr;  // hidden: the copy's search

    void BotonCopiarDireccionClick();

public:
    void qvDBEditLookupDireccionVacacionesConfirmarCambios();
};
