/*
 * Builds a two-field dialog and, on insert, appends its code and name as a row of one of three
 * shared tables. The caller sets TituloAlta and TipoCategoria after construction and before
 * showing, because showEvent applies them to the title and the code's length, and the insert picks
 * its table by the same number. A failed insert undoes the pending row and leaves the dialog open;
 * a successful one accepts it.
 */
#include "modulo/contratos/AltaRapidaCatEstadisticas.h"

#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormAltaRapidaCatEstadisticas::TFormAltaRapidaCatEstadisticas(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAltaRapidaCatEstadisticas"));
    setWindowTitle(QStringLiteral("Alta rápida Categorías Estadísticas"));
    auto *raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(QStringLiteral("Alta Rápida de Categorías Estadísticas"), this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    raiz->addWidget(LabelTitulo);
    auto *g = new QGridLayout;
    // Takes the member pointer by reference, so each call creates the edit and stores it in the
    // class along with its label and grid row.
    auto edit = [&](TqvDBEdit *&e, const char *nombre, const char *etiqueta, int fila, int largo) {
        auto *l = new QLabel(QString::fromUtf8(etiqueta), this);
        e = new TqvDBEdit(this);
        e->setObjectName(QLatin1String(nombre));
        e->setMaxLength(largo);
        e->SetEtiqueta1(l);
        g->addWidget(l, fila, 0);
        g->addWidget(e, fila, 1);
    };
    edit(EditCodigo, "EditCodigo", "Código:", 0, 18);
    edit(EditNombre, "EditNombre", "Nombre:", 1, 50);
    EditCodigo->setMaximumWidth(160);
    EditNombre->setMinimumWidth(320);
    raiz->addLayout(g);
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonInsertar = new QPushButton(QStringLiteral("&Insertar"), this);
    BotonInsertar->setObjectName(QStringLiteral("BotonInsertar"));
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    fila->addWidget(BotonInsertar);
    fila->addWidget(BotonCancelar);
    raiz->addLayout(fila);
    // BotonInsertarClick rethrows what the table refuses, so the slot runs it inside the guard
    // instead of letting the exception into Qt's event loop.
    connect(BotonInsertar, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonInsertarClick(); }); });
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAltaRapidaCatEstadisticas::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // needs no new title. An empty TituloAlta keeps the constructor's text.
    if (!e->spontaneous() && !TituloAlta.isEmpty()) LabelTitulo->setText(TituloAlta);
    // The product lines' codes are shorter.
    EditCodigo->setMaxLength(TipoCategoria == 1 ? 10 : 18);
}

void TFormAltaRapidaCatEstadisticas::BotonInsertarClick() {
    TDatosComunes &d = *DatosComunes;
    db::DataSet *t = TipoCategoria == 1   ? static_cast<db::DataSet *>(&d.tLineasProductoCat)
                     : TipoCategoria == 2 ? static_cast<db::DataSet *>(&d.tCEstadistica1)
                     : TipoCategoria == 3 ? static_cast<db::DataSet *>(&d.tCEstadistica2)
                                          : nullptr;
    // With any other TipoCategoria, including its default 0, the dialog ends as accepted without
    // writing a row.
    if (!t) {
        accept();
        return;
    }
    t->close();
    t->open();
    t->append();
    try {
        // The edits take more than some lists' columns hold: such a text is refused with them.
        t->fieldByName(QStringLiteral("CODIGO")).setValue(EditCodigo->text().trimmed());
        // The name is stored as typed, while the code loses its outer spaces first.
        t->fieldByName(QStringLiteral("NOMBRE")).setValue(EditNombre->text());
        t->post();
    } catch (...) {
        // A refused code or name keeps the dialog open for another one.
        if (t->isEditing()) t->cancel();
        // Passes the error on to the guard of the click and skips the accept below.
        throw;
    }
    accept();
}
