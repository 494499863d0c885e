#include "modulo/consultas/VentanaMoverLineaaPosicion.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormVentanaMoverLineaaPosicion::TFormVentanaMoverLineaaPosicion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormVentanaMoverLineaaPosicion"));
    setWindowTitle(QStringLiteral("  Mover Linea a Posición"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Mover a la Línea ..."), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    raiz->addWidget(new QLabel(QStringLiteral("Puede mover una línea a la posición que desee.\nSiempre hacia arriba"), this));
    EditNumeroLinea = new QLineEdit(this);
    EditNumeroLinea->setObjectName(QStringLiteral("EditNumeroLinea"));
    raiz->addWidget(EditNumeroLinea);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setAutoDefault(false);
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    raiz->addLayout(botones);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}
