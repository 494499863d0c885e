// The cancelled contracts that still have periods after the one in which they
// were cancelled. Only a list: the periods are removed in contract maintenance.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvRxMemoryData.h"

#include <QWidget>

class QPushButton;
class QPlainTextEdit;
class QVBoxLayout;
class TqvDBGrid;

class TFormIncongruenciasCancelacion : public QWidget {
    Q_OBJECT
public:
    explicit TFormIncongruenciasCancelacion(QWidget *parent = nullptr);
    ~TFormIncongruenciasCancelacion() override;

    // Rebuilds the list from qIncongruenciasCancelacion, from its current row on.
    void FormShow();
    void BotonSalirClick();

    TqvRxMemoryData rxIncongruenciasCancelacion;
    db::DataSource dsIncongruenciasCancelacion;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridIncongruencias = nullptr;
    QPushButton *BotonSalir = nullptr;
    QPlainTextEdit *MemoExplicacion = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void DefinirLista();
    void ConstruirCabecera(QVBoxLayout *raiz);
    void ConstruirRejilla(QVBoxLayout *raiz);
};

// Registers the window under its class name, so that the main window's item opens it.
void RegistrarIncongruenciasCancelacion();
