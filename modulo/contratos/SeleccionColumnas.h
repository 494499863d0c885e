// Two-list choosers: the column chooser TFormSeleccionColumnas and the list moves
// that it shares with the save dialog of the filters. Each visible list carries a
// hidden list of texts, position by position, that moves with it.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// One pair of lists: left (available) and right (chosen), each with its texts.
class TParListas {
public:
    TParListas(QListWidget *Izquierda, QStringList *TextosIzquierda, QListWidget *Derecha, QStringList *TextosDerecha);
    void Llevar();       // ">"
    void Sacar();        // "<"
    void LlevarTodas();  // ">>"
    void SacarTodas();   // "<<"
    void Subir();
    void Bajar();

private:
    void Mover(int Desplazamiento);
    QListWidget *izq_, *der_;
    QStringList *tIzq_, *tDer_;
};

class TFormSeleccionColumnas : public QDialog {
    Q_OBJECT
public:
    // Modal results beside QDialog's Accepted / Rejected.
    static constexpr int ResultadoPorDefecto = 2;

    explicit TFormSeleccionColumnas(QWidget *parent = nullptr);

    // The caption over the lists and the columns offered, by their titles.
    void OfrecerColumnas(const QString &Etiqueta, const QStringList &Titulos);

    QStringList ColumnasDisponibles, ColumnasElegidas;
    bool ValoresPorDefectoSN = false;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelColVisualizar = nullptr;
    QListWidget *ListBoxTotal = nullptr, *ListBoxSeleccionados = nullptr;
    QPushButton *BotonLlevarTodas = nullptr, *BotonLlevar = nullptr, *BotonSacarTodas = nullptr, *BotonSacar = nullptr,
                *BotonSubir = nullptr, *BotonBajar = nullptr, *BotonPorDefecto = nullptr, *BotonCancelar = nullptr,
                *BotonAceptar = nullptr;

public:
    TParListas Par;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Construir();
    void Conectar();
};
