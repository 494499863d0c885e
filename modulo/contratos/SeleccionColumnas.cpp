/*
 * Moves entries between a list of available items and a list of chosen ones, and reorders the
 * chosen ones. TParListas does the moves on two list widgets and two parallel text lists, keeping
 * row n of a widget matched with text n. The dialog builds the controls, wires its buttons and
 * double clicks to one TParListas, and leaves the result in ColumnasElegidas. The caller offers
 * the columns first and reads the text lists afterwards.
 */
#include "modulo/contratos/SeleccionColumnas.h"

#include "modulo/conexion/DialogosBase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Only the pointers are kept: the widgets and text lists belong to the caller and must outlive
// this object.
TParListas::TParListas(QListWidget *Izquierda, QStringList *TextosIzquierda, QListWidget *Derecha,
                       QStringList *TextosDerecha)
    : izq_(Izquierda), der_(Derecha), tIzq_(TextosIzquierda), tDer_(TextosDerecha) {}

namespace {

// Selects the nearest valid row. After taking row 2 of three items, two remain and the selection
// falls on row 1. The empty case must leave first, since clamp requires its upper bound not to be
// below the lower one.
void seleccionar(QListWidget *l, int fila) {
    if (l->count() == 0) return;
    l->setCurrentRow(std::clamp(fila, 0, l->count() - 1));
}

// Takes the item at fila of one list (and its text) to the end of the other.
void pasar(QListWidget *de, QStringList *tDe, QListWidget *a, QStringList *tA, int fila) {
    // A new item is made from the caption alone; other data set on the old item does not travel
    // with it.
    a->addItem(de->item(fila)->text());
    if (fila < tDe->size()) tA->append(tDe->takeAt(fila));
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete de->takeItem(fila);
}

}  // namespace

// Without a current row nothing moves. Selecting the same row number again brings up the next
// item: with A, B, C and B current, B goes to the end of the right list and C becomes current, so
// repeated clicks move successive items.
void TParListas::Llevar() {
    const int fila = izq_->currentRow();
    if (fila < 0 || !izq_->item(fila)) return;
    pasar(izq_, tIzq_, der_, tDer_, fila);
    izq_->setFocus();
    seleccionar(izq_, fila);
}

void TParListas::Sacar() {
    const int fila = der_->currentRow();
    if (fila < 0 || !der_->item(fila)) return;
    pasar(der_, tDer_, izq_, tIzq_, fila);
    der_->setFocus();
    seleccionar(der_, fila);
}

// Taking row 0 each time keeps the order, appended after what the right list already held. Focus
// goes to the receiving list, unlike in Llevar.
void TParListas::LlevarTodas() {
    while (izq_->count() > 0) pasar(izq_, tIzq_, der_, tDer_, 0);
    der_->setFocus();
    seleccionar(der_, 0);
}

void TParListas::SacarTodas() {
    while (der_->count() > 0) pasar(der_, tDer_, izq_, tIzq_, 0);
    izq_->setFocus();
    seleccionar(izq_, 0);
}

// The destination is the final position, counted after the item has been taken out, which is also
// how QStringList::move counts. With A, B, C, row 2 and d = -1, the result is A, C, B in both
// lists. The test on fila is needed apart from the one on destino: no selection (-1) moved down
// would give a destination of 0.
void TParListas::Mover(int d) {
    const int fila = der_->currentRow();
    const int destino = fila + d;
    if (fila < 0 || destino < 0 || destino >= der_->count()) return;
    QListWidgetItem *item = der_->takeItem(fila);
    der_->insertItem(destino, item);
    if (fila < tDer_->size() && destino < tDer_->size()) tDer_->move(fila, destino);
    der_->setCurrentRow(destino);
}

void TParListas::Subir() { Mover(-1); }
void TParListas::Bajar() { Mover(1); }

// ---------------------------------------------------------------- column chooser

TFormSeleccionColumnas::TFormSeleccionColumnas(QWidget *parent)
    : QDialog(parent),
      LabelColVisualizar(new QLabel(QStringLiteral("Columnas a Visualizar"))),
      ListBoxTotal(new QListWidget),
      ListBoxSeleccionados(new QListWidget),
      Par(ListBoxTotal, &ColumnasDisponibles, ListBoxSeleccionados, &ColumnasElegidas) {
    // Par already holds the pointers to both lists here; it is declared after them in the class,
    // so they were created first.
    setWindowTitle(QStringLiteral("Seleccionar Columnas"));
    setObjectName(QStringLiteral("FormSeleccionColumnas"));
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));
    LabelColVisualizar->setObjectName(QStringLiteral("LabelColVisualizar"));
    Construir();
    Conectar();
}

// The two lists side by side, the moving buttons between them and the order buttons beside.
void TFormSeleccionColumnas::Construir() {
    auto boton = [this](const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nombre));
        // Dialog buttons are auto-default unless told otherwise, and Enter could then press one of
        // these.
        b->setAutoDefault(false);
        return b;
    };
    BotonLlevarTodas = boton("BotonLlevarTodas", QStringLiteral(">>"));
    BotonLlevar = boton("BotonLlevar", QStringLiteral(">"));
    BotonSacarTodas = boton("BotonSacarTodas", QStringLiteral("<<"));
    BotonSacar = boton("BotonSacar", QStringLiteral("<"));
    BotonSubir = boton("BotonSubir", QStringLiteral("▲"));
    BotonBajar = boton("BotonBajar", QStringLiteral("▼"));
    BotonPorDefecto = boton("BotonPorDefecto", QStringLiteral("Valores Por Defecto"));
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(BotonPorDefecto);
    // Installed once it holds everything: the lists join the dialog after the
    // buttons, as they always did (the order of the focus).
    auto *todo = new QVBoxLayout;
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.CancelarPrimero = true;
    botones.Fila = abajo;
    BotonesAceptarCancelar(this, todo, BotonAceptar, BotonCancelar, botones);

    auto *rejilla = new QGridLayout;
    rejilla->addWidget(new QLabel(QStringLiteral("Columnas Disponibles")), 0, 0);
    rejilla->addWidget(LabelColVisualizar, 0, 2);
    rejilla->addWidget(ListBoxTotal, 1, 0);
    auto *centro = new QVBoxLayout;
    for (QPushButton *b : {BotonLlevarTodas, BotonLlevar, BotonSacarTodas, BotonSacar}) centro->addWidget(b);
    centro->addStretch();
    rejilla->addLayout(centro, 1, 1);
    rejilla->addWidget(ListBoxSeleccionados, 1, 2);
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(BotonSubir);
    derecha->addWidget(BotonBajar);
    derecha->addStretch();
    rejilla->addLayout(derecha, 1, 3);
    // Position 0 puts the lists above the button row.
    todo->insertLayout(0, rejilla);
    // The lists and labels were created without a parent; setting the layout makes them children
    // of the dialog, which then deletes them.
    setLayout(todo);
}

void TFormSeleccionColumnas::Conectar() {
    connect(BotonLlevarTodas, &QPushButton::clicked, this, [this] { Par.LlevarTodas(); });
    connect(BotonLlevar, &QPushButton::clicked, this, [this] { Par.Llevar(); });
    connect(BotonSacarTodas, &QPushButton::clicked, this, [this] { Par.SacarTodas(); });
    connect(BotonSacar, &QPushButton::clicked, this, [this] { Par.Sacar(); });
    connect(BotonSubir, &QPushButton::clicked, this, [this] { Par.Subir(); });
    connect(BotonBajar, &QPushButton::clicked, this, [this] { Par.Bajar(); });
    connect(ListBoxTotal, &QListWidget::itemDoubleClicked, this, [this] { Par.Llevar(); });
    connect(ListBoxSeleccionados, &QListWidget::itemDoubleClicked, this, [this] { Par.Sacar(); });
    // Closes with its own result, 2, so the caller can tell it from accepting (1) and rejecting
    // (0). The lists stay as they were.
    connect(BotonPorDefecto, &QPushButton::clicked, this, [this] {
        ValoresPorDefectoSN = true;
        done(ResultadoPorDefecto);
    });
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormSeleccionColumnas::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ListBoxTotal->setFocus();
    if (ListBoxTotal->count() > 0) ListBoxTotal->setCurrentRow(0);
}

// Adds to the rows already present and does not fill ColumnasDisponibles; the caller must fill
// that in the same order as the titles.
void TFormSeleccionColumnas::OfrecerColumnas(const QString &Etiqueta, const QStringList &Titulos) {
    LabelColVisualizar->setText(Etiqueta);
    ListBoxTotal->addItems(Titulos);
}
