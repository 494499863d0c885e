// "Cancelar Contrato": the date and cause of a cancellation, for a contract
// (ModoCancelacion 1) or for one concept line (2). The caller reads
// FechaCancelacionElegida and CausaCancelacion after it closes.
#pragma once

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class TqvRadioGroup;

class TFormCancelarContratosFechas : public QDialog {
    Q_OBJECT
public:
    explicit TFormCancelarContratosFechas(QWidget *parent = nullptr);

    QString TituloVentana;
    int ModoCancelacion = 1;
    QDateTime FechaCancelacionElegida;
    QString CausaCancelacion;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelTitulo = nullptr;
    TqvRadioGroup *RadioGroupFecha = nullptr;
    QDateEdit *DateTimePickerFecha = nullptr;
    TqvRadioGroup *RadioGroupCausa = nullptr;
    QPlainTextEdit *MemoCausa = nullptr;
    QTextBrowser *RichEditAyuda = nullptr;
    QPushButton *BotonCancelar = nullptr;
    QPushButton *BotonSalir = nullptr;

public:
    void BotonCancelarClick();
    void RadioGroupClick();

protected:
    void showEvent(QShowEvent *e) override;
};
