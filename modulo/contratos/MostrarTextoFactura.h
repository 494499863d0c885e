// "Texto para la Factura": the invoice text of the period shown, with its
// automatic text from the contract, its concept lines and its dates.
#pragma once

#include <QDialog>

class QPushButton;
namespace ui {
class DBMemo;
}

// The automatic invoice text: code and name of the contract, the concept
// lines (quantity and name) and the period's dates. Line breaks are CR LF.
QString TextoFacturaAutomatico(const QString &Codigo, const QString &Nombre,
                               const QList<QPair<QString, QString>> &Lineas, const QString &Inicio, const QString &Fin);

class TFormMostrarTextoFactura : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarTextoFactura(QWidget *parent = nullptr);
    ~TFormMostrarTextoFactura() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    ui::DBMemo *MemoTextoFactura = nullptr;
    QPushButton *BotonGenerarTexto = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;

public:
    void BotonGenerarTextoClick();
    void BotonCancelarClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString TextoFacturaInicial;
};
