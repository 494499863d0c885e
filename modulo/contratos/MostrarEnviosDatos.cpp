/*
 * Builds the small dialog for the e-mail, logo and remarks of the current shipping address, bound
 * directly to dsEnvios. Edits go into the shared tEnvios dataset and are not posted here, and an
 * event filter holds back the logo's menu unless that dataset is being edited.
 */
#include "modulo/contratos/MostrarEnviosDatos.h"

#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvDBImage.h"
#include "qvlib/qvGroupBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormMostrarEnviosDatos::TFormMostrarEnviosDatos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarEnviosDatos"));
    setWindowTitle(QStringLiteral("Datos de Envío"));
    resize(560, 400);
    // Null when there is no data module: the controls are then built with no source instead of
    // failing.
    db::DataSource *e = DatosComunes ? &DatosComunes->dsEnvios : nullptr;
    auto *raiz = new QVBoxLayout(this);
    auto *grupo = new TqvGroupBox(QStringLiteral("  Datos de Envio  "), this);
    auto *g = new QGridLayout(grupo);
    CampoEnRejilla(g, QStringLiteral("Email:"), 0, 0, e, QStringLiteral("EMAILNORMAL"), false);
    Etiqueta(g, QStringLiteral("Logotipo:"), 1, 0);
    qvDBImageLogotipo = new TqvDBImage(grupo);
    qvDBImageLogotipo->setObjectName(QStringLiteral("qvDBImageLogotipo"));
    qvDBImageLogotipo->setMinimumSize(160, 110);
    qvDBImageLogotipo->setDataSource(e);
    qvDBImageLogotipo->setDataField(QStringLiteral("LOGOTIPOENVIO"));
    // Must follow the creation of the image, since eventFilter compares against this same pointer.
    qvDBImageLogotipo->installEventFilter(this);
    g->addWidget(qvDBImageLogotipo, 1, 1);
    Etiqueta(g, QStringLiteral("Observaciones:"), 2, 0);
    auto *memo = new ui::DBMemo(grupo);
    memo->setObjectName(QStringLiteral("MemoObservaciones"));
    memo->setDataSource(e);
    memo->setDataField(QStringLiteral("OBSERVACIONES"));
    g->addWidget(memo, 2, 1);
    raiz->addWidget(grupo, 1);
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

// Swallows the logo's context menu while browsing. The dataset is looked at last, so other events
// never reach DatosComunes.
bool TFormMostrarEnviosDatos::eventFilter(QObject *o, QEvent *ev) {
    if (o == qvDBImageLogotipo && ev->type() == QEvent::ContextMenu && !EnEdicionOInsercion(DatosComunes->tEnvios))
        return true;
    return QDialog::eventFilter(o, ev);
}
