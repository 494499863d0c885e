/*
 * Shows the due dates of the current contract in a read-only grid, under its type, code and
 * customer. The constructor reruns the shared qListaVencimientos query and then attaches the grid;
 * the destructor undoes both in reverse order. The query belongs to the data module, so it is open
 * only for the life of this window.
 */
#include "modulo/contratos/MostrarExtractoVencimientos.h"

#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormMostrarExtractoVencimientos::TFormMostrarExtractoVencimientos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarExtractoVencimientos"));
    setWindowTitle(QStringLiteral("Extracto Vencimientos"));
    resize(880, 520);
    auto *raiz = new QVBoxLayout(this);
    // The heading edits are read-only and follow the contract header; without a data module they
    // have no source.
    db::DataSource *c = DatosComunes ? &DatosComunes->dsContratosCabecera : nullptr;
    auto *g = new QGridLayout;
    CampoEnRejilla(g, QStringLiteral("Tipo:"), 0, 0, c, QStringLiteral("CODIGOTIPOCONTRATO"), true);
    CampoEnRejilla(g, QString(), 0, 1, c, QStringLiteral("NOMBRETIPOCONTRATO"), true);
    CampoEnRejilla(g, QStringLiteral("Contrato: "), 1, 0, c, QStringLiteral("CODIGO"), true);
    CampoEnRejilla(g, QString(), 1, 1, c, QStringLiteral("NOMBRE"), true);
    CampoEnRejilla(g, QStringLiteral("Cliente:"), 2, 0, c, QStringLiteral("CODIGOCLIENTE"), true);
    CampoEnRejilla(g, QString(), 2, 1, c, QStringLiteral("NOMBRECLIENTE"), true);
    g->setColumnStretch(2, 1);
    raiz->addLayout(g);
    auto *titulo = new QLabel(QStringLiteral("Lista de Todos los Vencimientos del Contrato"), this);
    titulo->setObjectName(QStringLiteral("LabelTitulo"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    raiz->addWidget(titulo);
    qvDBGridVencimientos = new TqvDBGrid(this);
    qvDBGridVencimientos->setObjectName(QStringLiteral("qvDBGridVencimientos"));
    qvDBGridVencimientos->gridReadOnly = true;
    qvDBGridVencimientos->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each column is given as tab-separated parts, beginning with field, width and title: ANIO is
    // 7 wide and headed Periodo.
    ColumnasRejilla(qvDBGridVencimientos,
                    {QStringLiteral("ANIO\t7\tPeriodo\tT"), QStringLiteral("FACTURADO\t10\tAlbaranado\tT"),
                     QStringLiteral("IMPORTE\t10\tImporte\tT"), QStringLiteral("FECHAVENCIMIENTO\t10\tFecha\tT"),
                     QStringLiteral("MesVencimiento\t10\tMes\tT"),
                     QStringLiteral("ESTADOALBARAN\t25\tEstado Albarán\tT"), QStringLiteral("ALBARAN\t10\tAlbarán\tT"),
                     QStringLiteral("IMPORTEALBARAN\t6\tImporte Alb\tT"), QStringLiteral("FACTURA\t20\tFactura\tT")});
    // FACTURADO is drawn as a check box, with 1 and 0 as its two values.
    qvDBGridVencimientos->setControlType({QStringLiteral("FACTURADO;CheckBox;1;0")});
    raiz->addWidget(qvDBGridVencimientos, 1);
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // With no data module the grid simply stays empty.
    if (DatosComunes) {
        ui::guard([&] {
            // Closing first forces the query to run again, so the list reflects the current
            // contract even if the dataset had been left open.
            DatosComunes->qListaVencimientos.close();
            DatosComunes->qListaVencimientos.open();
        });
        qvDBGridVencimientos->setDataSource(&DatosComunes->dsListaVencimientos);
    }
}

// The grid is still alive here, as Qt deletes child widgets after this body. It is detached before
// the query closes, so it does not react to a dataset that is shutting down or keep a link to it.
TFormMostrarExtractoVencimientos::~TFormMostrarExtractoVencimientos() {
    qvDBGridVencimientos->setDataSource(nullptr);
    if (DatosComunes) ui::guard([&] { DatosComunes->qListaVencimientos.close(); });
}
