// "Extracto Vencimientos": every due date of the contract shown, newest first.
#pragma once

#include <QDialog>

class QPushButton;
class TqvDBGrid;

class TFormMostrarExtractoVencimientos : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarExtractoVencimientos(QWidget *parent = nullptr);
    ~TFormMostrarExtractoVencimientos() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridVencimientos = nullptr;
    QPushButton *BotonCerrar = nullptr;
};
