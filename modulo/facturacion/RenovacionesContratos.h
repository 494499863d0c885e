// The renewal run's window "Renovación de Contratos" (a title, a counter line
// and a progress bar over RenovarContratos, started by its timer once it has
// painted) and the window of its incidents.
#pragma once

#include "modulo/facturacion/RenovacionContratos.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TFormRenovacionesContratos : public QDialog {
    Q_OBJECT
public:
    explicit TFormRenovacionesContratos(QWidget *parent = nullptr);

    int AnioRenovacion = 0;
    int IdSerieNueva = 0;
    bool CambiarSerie = false;
    QString ReferenciaNueva;
    bool CambiarReferencia = false;
    // What the run hands back: this run's incidents (empty when none), whether
    // it began (the window can be closed while it waits to start), and how
    // many contracts the list held and how many it renewed.
    QString Incidencias;
    bool Iniciada = false;
    int Contratos = 0, Renovados = 0;
    // Why it stopped before its end, and how the contract in flight stands.
    TParadaProceso Parada = TParadaProceso::Ninguna;
    QString EnVuelo;
    int NoIntentados = 0;

    void FormShow();
    void Timer1Timer();
    // Renews every contract of the open not-renewed list, then closes the window.
    void IniciarRenovacion();

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *fcLabelTitulo = nullptr;
    QLabel *LabelCuenta = nullptr;
    QProgressBar *BarraProgreso = nullptr;

public:
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    bool renovando_ = false;
};

class TFormIncidenciasRenovacion : public QDialog {
    Q_OBJECT
public:
    explicit TFormIncidenciasRenovacion(QWidget *parent = nullptr);
    QString Incidencias;
    void FormShow();

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QPlainTextEdit *MemoIncidencias = nullptr;
    QPushButton *BotonCancelar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};
