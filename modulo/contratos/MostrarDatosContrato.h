// "Datos Cabecera Contrato": the customer's data, the signature date and
// remarks of the contract shown, and its cancellation: cancelling it (date,
// cause, the proration of the unbilled due dates, the mark of the period that
// holds the date) or withdrawing the cancellation.
#pragma once

#include <QDateTime>
#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;
class TqvButton;
class TDBText;

class TFormMostrarDatos : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarDatos(QWidget *parent = nullptr);
    ~TFormMostrarDatos() override;

    TqvButton *BotonCancelar = nullptr;
    QPushButton *BotonCerrar = nullptr;
    QWidget *PanelCancelado = nullptr;

    void BotonCancelarClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void MostrarEstado(bool Cancelado);
    void Cancelar();
    void DesCancelar();
    // The period of the contract that holds the day (both ends included):
    // its id and label, 0 and 0 when none does.
    std::pair<int, int> PeriodoDeFecha(const QDate &Fecha);
    void MarcarPeriodo(int IdPeriodo, bool Cancelado, const QVariant &Fecha, const QString &Causa);
};
