// "  Mover Linea a Posición": asks for the position a line of the route list
// moves to. The caller reads and checks the typed text after "&Aceptar".
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormVentanaMoverLineaaPosicion : public QDialog {
    Q_OBJECT
public:
    explicit TFormVentanaMoverLineaaPosicion(QWidget *parent = nullptr);

    // The position typed.
    QString NumeroLinea() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLineEdit *EditNumeroLinea = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnCancelar = nullptr;
};
