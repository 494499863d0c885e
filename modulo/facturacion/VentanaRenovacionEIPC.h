// "Renovación e Incremento I.P.C.": the yearly round's entry. The user picks
// the renewal (a year) or the CPI increase (a value from the small dialog,
// then a mode) and starts a preview; the window changes nothing and leaves
// its choice for the main window, which reads it after it closes.
#pragma once

#include "modulo/conexion/VentanasHijas.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TqvButton;

// " Incremento I.P.C.": the CPI year, kind and value. "   Aceptar" takes only
// a value that reads as a number.
class TFormIndicarIncrementoIPC : public QDialog {
    Q_OBJECT
public:
    explicit TFormIndicarIncrementoIPC(QWidget *parent = nullptr);

    void FormShow();
    void RxSpinAnioActualChange();
    void btnRenovarClick();
    void btnCerrarClick();

    bool Aceptado = false;
    // What was accepted: the CPI year, its kind and the value typed.
    int AnioIPC() const;
    int TipoIPC() const;
    QString ValorIPC() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QSpinBox *RxSpinAnioActual = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBoxTipoIPC = nullptr;
    QLineEdit *qvDBEditIPC = nullptr;
    QPushButton *btnRenovar = nullptr;
    QPushButton *btnCerrar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};

class TFormVentanaRenovacionEIPC : public QDialog, public IVentanaRenovacionEIPC {
    Q_OBJECT
public:
    explicit TFormVentanaRenovacionEIPC(QWidget *parent = nullptr);

    EleccionRenovacionEIPC Eleccion() const override { return eleccion_; }

    void FormShow();
    void BotonRenovacionClick();
    void BotonIncrementoClick();
    void btnRenovarClick();
    void qvButton1Click();
    void qvButtonModo1Click();
    void qvButtonModo2Click();
    void BitBtnIniciarIPCClick();
    void qvButton2Click();
    // What "> VER" does once the dialog was accepted (also for scripts and tests).
    void ValorIndicado(int Anio, int Tipo, const QString &Valor);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QPushButton *BotonRenovacion = nullptr;
    QPushButton *BotonIncremento = nullptr;
    QPushButton *qvButton2 = nullptr;
    QLabel *LabelIncrementoIPC = nullptr;
    QStackedWidget *Paginas = nullptr;
    QSpinBox *RxSpinAnioActual = nullptr;
    QPushButton *btnRenovar = nullptr;
    QFrame *PanelIndicarIPC = nullptr;
    QPushButton *qvButton1 = nullptr;
    QLabel *LabelIncrementoIPCIndicado = nullptr;
    QLabel *ImageOKIncrementoIPC = nullptr;
    QFrame *PanelIndicarModo = nullptr;
    TqvButton *qvButtonModo1 = nullptr;
    TqvButton *qvButtonModo2 = nullptr;
    QLabel *ImageModo1 = nullptr;
    QLabel *ImageModo2 = nullptr;
    QPushButton *BitBtnIniciarIPC = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's steps: the layout, page by page, and the handlers.
    void ConstruirDisposicion();
    QWidget *CrearPaginaRenovacion();
    QWidget *CrearPaginaIPC();
    QFrame *CrearPanelIndicarIPC(QWidget *ipc);
    QFrame *CrearPanelIndicarModo(QWidget *ipc);
    void ConectarEventos();

    void Modo(int Modo);
    EleccionRenovacionEIPC eleccion_;
};

void RegistrarVentanaRenovacionEIPC();
