// The new-template dialog of the two template windows: a name and remarks for a
// new template of the window's current type, and its report made from another
// template of the type or from an external file.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TqvDBEdit;
class TFormMantenimientoPlantillas;

class TFormNuevo : public QDialog {
    Q_OBJECT
public:
    // The new row is inserted into the window's template dataset when the dialog shows.
    TFormNuevo(TFormMantenimientoPlantillas *Ventana, int Tipo);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelTipo = nullptr;
    QLabel *TextoTipo = nullptr;
    TqvDBEdit *qvDBEditNombre = nullptr;
    TqvDBEdit *qvDBEditObservaciones = nullptr;
    QPushButton *BotonCopiar = nullptr;
    QPushButton *BotonCrear = nullptr;
    QPushButton *BotonCerrar = nullptr;

public:
    // "Copiar desde otro " (7) and "Crear desde fichero externo" (1).
    void CrearClick(int Accion);

protected:
    void showEvent(QShowEvent *e) override;

private:
    TFormMantenimientoPlantillas *ventana_;
    int tipo_;
    bool insertado_ = false;
};
