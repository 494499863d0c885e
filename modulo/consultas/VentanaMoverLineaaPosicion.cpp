/*
 * Builds a small modal dialog that explains a line can be moved upwards and takes the target
 * position as free text. It validates nothing: the two buttons just end the dialog as accepted or
 * rejected, and NumeroLinea hands over whatever the edit holds.
 */
#include "modulo/consultas/VentanaMoverLineaaPosicion.h"

#include "modulo/conexion/DialogosBase.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormVentanaMoverLineaaPosicion::TFormVentanaMoverLineaaPosicion(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVentanaMoverLineaaPosicion"));
    setWindowTitle(QStringLiteral("  Mover Linea a Posición"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Mover a la Línea ..."), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    raiz->addWidget(
        new QLabel(QStringLiteral("Puede mover una línea a la posición que desee.\nSiempre hacia arriba"), this));
    EditNumeroLinea = new QLineEdit(this);
    EditNumeroLinea->setObjectName(QStringLiteral("EditNumeroLinea"));
    raiz->addWidget(EditNumeroLinea);
    // Fills both button pointers, which are null until this call, so the connections have to come
    // after it.
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, true);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the raw text, so an untouched edit gives an empty string.
QString TFormVentanaMoverLineaaPosicion::NumeroLinea() const { return EditNumeroLinea->text(); }
