// TFormPrevColsScan: the column chooser of the article search window. It ticks
// the catalogue's columns that the grid shows; Aceptar gives back the ticked
// ones in catalogue order.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;
class QMenu;
class QPushButton;

class TFormPrevColsScan : public QDialog {
    Q_OBJECT
public:
    // Titulos: the catalogue's titles, in order; Marcados: those ticked at opening.
    TFormPrevColsScan(const QStringList &Titulos, const QStringList &Marcados, const QString &Proposito,
                      QWidget *parent = nullptr);

    QStringList Marcados() const;
    void SeleccionarTodos();
    // Unticks all but "Código" and "Nombre", which stay ticked.
    void EliminarSeleccion();
    void CargarValoresPorDefecto();

    QListWidget *CheckListBox;
    QPushButton *BotonSeleccionarTodos, *BotonEliminarSeleccion, *BotonDefecto, *BotonGuardar;
    QPushButton *BotonAceptar, *BotonCancelar;
    QMenu *MenuPreferencias;
    QAction *FichaComprasVentas1, *FichaCompraVenta1;

    // "Guardar en Preferencias Usuario": all three purposes, or only this one's.
    std::function<void(bool TodosLosPropositos)> OnGuardarPreferencias;

private:
    void Marcar(const QStringList &Titulos);
    QStringList marcadosAlAbrir_;
};
