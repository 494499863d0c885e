/*
 * Shows the given titles as a checkable list and reads the ticks back in list order, whatever
 * order they were made in. Marcar replaces the whole set of ticks at once; the constructor, the
 * reset to defaults and the clearing button go through it. Accepting and cancelling only close the
 * dialog with a result, and the ticks stay readable through Marcados after either. Saving is left
 * to the OnGuardarPreferencias callback, which receives a flag and not the titles, so its handler
 * has to ask Marcados for them.
 */
#include "qvlib/PrevColsScan.h"

#include "plataforma/ui/silentabort.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFormPrevColsScan::TFormPrevColsScan(const QStringList &Titulos, const QStringList &Marcados, const QString &Proposito,
                                     QWidget *parent)
    : QDialog(parent), marcadosAlAbrir_(Marcados) {
    setObjectName(QStringLiteral("FormPrevColsScan"));
    setWindowTitle(QStringLiteral("Columnas a visualizar"));
    resize(647, 572);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Columnas a visualizar"), this));
    CheckListBox = new QListWidget(this);
    for (const QString &t : Titulos) {
        auto *i = new QListWidgetItem(t, CheckListBox);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        // A list item draws a check box only once it has a check state, so one is set here even
        // though Marcar sets the final ticks later.
        i->setCheckState(Qt::Unchecked);
    }
    l->addWidget(CheckListBox, 1);
    auto *fila = new QHBoxLayout;
    BotonSeleccionarTodos = new QPushButton(QStringLiteral("  Seleccionar Todos"), this);
    BotonEliminarSeleccion = new QPushButton(QStringLiteral("  Eliminar Selección  "), this);
    BotonDefecto = new QPushButton(QStringLiteral("Cargar Valores por Defecto"), this);
    BotonGuardar = new QPushButton(QStringLiteral("Guardar en Preferencias Usuario"), this);
    for (QPushButton *b : {BotonSeleccionarTodos, BotonEliminarSeleccion, BotonDefecto, BotonGuardar})
        fila->addWidget(b);
    l->addLayout(fila);
    auto *fila2 = new QHBoxLayout;
    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    fila2->addStretch(1);
    fila2->addWidget(BotonAceptar);
    fila2->addWidget(BotonCancelar);
    l->addLayout(fila2);

    MenuPreferencias = new QMenu(this);
    FichaComprasVentas1 = MenuPreferencias->addAction(QStringLiteral("Ficha / Compras / Ventas"));
    FichaCompraVenta1 = MenuPreferencias->addAction(Proposito);
    // The callback is looked up when the entry is chosen, so it may be assigned after
    // construction; while it is empty the entry does nothing.
    connect(FichaComprasVentas1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            if (OnGuardarPreferencias) OnGuardarPreferencias(true);
        });
    });
    connect(FichaCompraVenta1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            if (OnGuardarPreferencias) OnGuardarPreferencias(false);
        });
    });

    connect(BotonSeleccionarTodos, &QPushButton::clicked, this, [this] { SeleccionarTodos(); });
    connect(BotonEliminarSeleccion, &QPushButton::clicked, this, [this] { EliminarSeleccion(); });
    connect(BotonDefecto, &QPushButton::clicked, this, [this] { CargarValoresPorDefecto(); });
    // popup returns at once, so the choice arrives later through the two actions' triggered
    // signals.
    connect(BotonGuardar, &QPushButton::clicked, this, [this] { MenuPreferencias->popup(QCursor::pos()); });
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    Marcar(Marcados);
}

// Titles are compared by exact text, case included. With rows A, B and C, Marcar({C, X}) leaves
// only C ticked: A and B lose their ticks and X, having no row, is ignored.
void TFormPrevColsScan::Marcar(const QStringList &Titulos) {
    for (int i = 0; i < CheckListBox->count(); ++i) {
        QListWidgetItem *it = CheckListBox->item(i);
        it->setCheckState(Titulos.contains(it->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TFormPrevColsScan::Marcados() const {
    QStringList r;
    for (int i = 0; i < CheckListBox->count(); ++i)
        if (CheckListBox->item(i)->checkState() == Qt::Checked) r << CheckListBox->item(i)->text();
    return r;
}

void TFormPrevColsScan::SeleccionarTodos() {
    for (int i = 0; i < CheckListBox->count(); ++i) CheckListBox->item(i)->setCheckState(Qt::Checked);
}

// Both titles end up ticked even if the user had unticked them before; one that is not in the list
// is skipped.
void TFormPrevColsScan::EliminarSeleccion() { Marcar({QStringLiteral("Código"), QStringLiteral("Nombre")}); }

// Goes back to the ticks passed to the constructor. That copy is not updated afterwards, so saving
// preferences in between does not change what this restores.
void TFormPrevColsScan::CargarValoresPorDefecto() { Marcar(marcadosAlAbrir_); }
