/*
 * Shows a delivery note in a read-only dialog: header fields, a grid of lines, a row of totals and
 * a close button. The constructor calls one builder per block, all adding to the same vertical
 * layout. Header and totals share the header data source, while the grid has the lines source.
 * Both sources belong to DatosComunes, so the destructor detaches the controls from them.
 */
#include "modulo/contratos/VerAlbaranVenta.h"

#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormVerAlbaran::TFormVerAlbaran(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVerAlbaran"));
    setWindowTitle(QStringLiteral("Albaran de Venta"));
    resize(900, 560);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Albarán de Ventas"), this);
    titulo->setObjectName(QStringLiteral("LabelTitulo"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    raiz->addWidget(titulo);
    // Stays null when there is no data module; the header and totals builders then receive that
    // null source.
    db::DataSource *c = DatosComunes ? &DatosComunes->dsCabeceraAlbaranVenta : nullptr;
    // The order of these four calls is the order of the blocks from top to bottom.
    ConstruirCabecera(raiz, c);
    ConstruirLineas(raiz);
    ConstruirTotales(raiz, c);
    ConstruirBotones(raiz);
}

// The note's header fields, read only.
void TFormVerAlbaran::ConstruirCabecera(QVBoxLayout *raiz, db::DataSource *c) {
    auto *cabecera = new QGroupBox(this);
    auto *g = new QGridLayout(cabecera);
    // The two numbers are the grid row and column. A code and its name form a pair: the name has
    // no caption of its own and is placed one column further, as with the customer at 2,0 and 2,1.
    CampoEnRejilla(g, QStringLiteral("Serie:"), 0, 0, c, QStringLiteral("CODIGOSERIE"), true);
    CampoEnRejilla(g, QStringLiteral("Nº Albarán:"), 0, 2, c, QStringLiteral("NUMERO"), true);
    CampoEnRejilla(g, QStringLiteral("Fecha y Hora:"), 0, 4, c, QStringLiteral("FECHAALBARAN"), true);
    CampoEnRejilla(g, QStringLiteral("Ref. Albarán:"), 1, 0, c, QStringLiteral("REFERENCIAALBARAN"), true, 3);
    CampoEnRejilla(g, QStringLiteral("Estado:"), 1, 4, c, QStringLiteral("ESTADO"), true);
    CampoEnRejilla(g, QStringLiteral("Cliente:"), 2, 0, c, QStringLiteral("CODIGOCLIENTE"), true);
    CampoEnRejilla(g, QString(), 2, 1, c, QStringLiteral("NOMBRECLIENTE"), true, 2);
    CampoEnRejilla(g, QStringLiteral("NIF:"), 2, 4, c, QStringLiteral("NIFCLIENTE"), true);
    CampoEnRejilla(g, QStringLiteral("F. Pago:"), 3, 0, c, QStringLiteral("CODIGOFORMAPAGO"), true);
    CampoEnRejilla(g, QString(), 3, 1, c, QStringLiteral("NOMBREFORMAPAGO"), true, 2);
    CampoEnRejilla(g, QStringLiteral("Cartera:"), 4, 0, c, QStringLiteral("CODIGOCARTERA"), true);
    CampoEnRejilla(g, QString(), 4, 1, c, QStringLiteral("NOMBRECARTERA"), true, 2);
    // This pair is stacked instead of side by side: the code at row 3 and its name at row 4, both
    // at column 4.
    CampoEnRejilla(g, QStringLiteral("Reg. IVA:"), 3, 4, c, QStringLiteral("CODIGOREGIMENIVA"), true);
    CampoEnRejilla(g, QString(), 4, 4, c, QStringLiteral("NOMBREREGIMENIVA"), true);
    CampoEnRejilla(g, QStringLiteral("Agente:"), 5, 0, c, QStringLiteral("CODIGOAGENTE"), true);
    CampoEnRejilla(g, QString(), 5, 1, c, QStringLiteral("NOMBREAGENTE"), true, 2);
    // Column 3 is the only one with a stretch factor, so it takes the spare width when the dialog
    // grows.
    g->setColumnStretch(3, 1);
    raiz->addWidget(cabecera);
}

void TFormVerAlbaran::ConstruirLineas(QVBoxLayout *raiz) {
    qvDBGridLineas = new TqvDBGrid(this);
    qvDBGridLineas->setObjectName(QStringLiteral("qvDBGridLineas"));
    qvDBGridLineas->gridReadOnly = true;
    // Each entry holds four parts separated by tabs: the field name, a number, the heading and a
    // final T. The line number has a single space as its heading. Fields must match the columns of
    // the lines query.
    ColumnasRejilla(qvDBGridLineas,
                    {QStringLiteral("NUMEROLINEA\t3\t \tT"), QStringLiteral("CODIGOARTICULO\t15\tCodigo\tT"),
                     QStringLiteral("NOMBREARTICULO\t30\tNombre\tT"), QStringLiteral("CANTIDADSTOCK1\t11\tCantidad\tT"),
                     QStringLiteral("PRECIO\t13\tPrecio\tT"), QStringLiteral("DESCUENTO1\t10\t% Dto.\tT"),
                     QStringLiteral("PORCENTAJEIVA\t7\t% IVA\tT"), QStringLiteral("IMPORTELINEA\t10\tImporte\tT")});
    if (DatosComunes) qvDBGridLineas->setDataSource(&DatosComunes->dsLineasAlbaranVenta);
    // The grid is the only block with a stretch factor, so extra height goes to the lines.
    raiz->addWidget(qvDBGridLineas, 1);
}

// One row of captions over the note's totals.
void TFormVerAlbaran::ConstruirTotales(QVBoxLayout *raiz, db::DataSource *c) {
    auto *totales = new QGridLayout;
    // Each pair is a caption and the header field under it; their order here is their order on
    // screen. A new total needs only a new pair.
    const std::pair<const char *, const char *> t[] = {
        {"Importe Bruto", "ImporteLineas"}, {"Comisiones", "IMPORTECOMISIONES"}, {"Descuentos", "IMPORTEDESCUENTOS"},
        {"Gastos", "IMPORTEGASTOS"},        {"IVA", "TotalIVAconRecargo"},       {"IRPF", "IMPORTERETENCIONIRPF"},
        {"TOTAL", "IMPORTEALBARAN"}};
    int col = 0;
    for (const auto &[texto, campo] : t) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        l->setAlignment(Qt::AlignCenter);
        totales->addWidget(l, 0, col);
        auto *e = new TqvDBEdit(this);
        // The object name comes from the field, for example qvDBEditIMPORTEGASTOS, so renaming a
        // field here also changes the name by which the control is found.
        e->setObjectName(QStringLiteral("qvDBEdit") + QLatin1String(campo));
        e->setReadOnly(true);
        e->SetAlignment(Qt::AlignRight);
        e->setDataSource(c);
        e->setDataField(QLatin1String(campo));
        // The column advances only after the edit is placed, so caption and edit share it: the
        // first pair uses column 0, the seventh column 6.
        totales->addWidget(e, 1, col++);
    }
    raiz->addLayout(totales);
}

void TFormVerAlbaran::ConstruirBotones(QVBoxLayout *raiz) {
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
    // There is nothing to save, so closing simply accepts.
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // With the focus here the keyboard can close the dialog straight away.
    BotonCerrar->setFocus();
}

// Child controls are destroyed after this body, by the base class, so their links to the shared
// data sources are cut while they still exist. findChildren searches at every depth, so it also
// reaches edits nested in the header's group box.
TFormVerAlbaran::~TFormVerAlbaran() {
    qvDBGridLineas->setDataSource(nullptr);
    for (TqvDBEdit *e : findChildren<TqvDBEdit *>()) e->setDataSource(nullptr);
}
