// "Alta rápida Categorías Estadísticas": adds one element (code and name) to
// the list that TipoCategoria names: 1 product lines, 2 statistics category 1,
// 3 statistics category 2.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TqvDBEdit;

class TFormAltaRapidaCatEstadisticas : public QDialog {
    Q_OBJECT
public:
    explicit TFormAltaRapidaCatEstadisticas(QWidget *parent = nullptr);

    QString TituloAlta;
    int TipoCategoria = 0;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelTitulo = nullptr;
    TqvDBEdit *EditCodigo = nullptr, *EditNombre = nullptr;
    QPushButton *BotonInsertar = nullptr, *BotonCancelar = nullptr;

public:
    void BotonInsertarClick();

protected:
    void showEvent(QShowEvent *e) override;
};
