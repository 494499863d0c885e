/*
 * Edits the invoice text of one period record through a memo bound to TEXTOFACTURA, and can
 * replace it with a text composed from the contract and its lines. Showing the dialog remembers
 * the field's current value, generating overwrites the field, and cancelling writes the remembered
 * value back; accepting commits the memo. Generating and cancelling change the field only while
 * the dataset is in edit or insert state. The records are the shared ones in DatosComunes, not
 * copies.
 */
#include "modulo/contratos/MostrarTextoFactura.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/silentabort.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// With code C1, name Luz and one line (2, Cuota) the text reads "C1 . Luz  ", "-  -", "Compuesto
// por: ", " 2  Cuota", a blank line and the period.
QString TextoFacturaAutomatico(const QString &Codigo, const QString &Nombre,
                               const QList<QPair<QString, QString>> &Lineas, const QString &Inicio,
                               const QString &Fin) {
    // Windows line breaks: carriage return, then line feed.
    const QString salto = QStringLiteral("\r\n");
    QString t = Codigo + QStringLiteral(" . ") + Nombre + QStringLiteral("  ") + salto + QStringLiteral("-  -") + salto;
    if (!Lineas.isEmpty()) t += QStringLiteral("Compuesto por: ");
    for (const auto &[cantidad, nombre] : Lineas)
        t += salto + QLatin1Char(' ') + cantidad + QStringLiteral("  ") + nombre;
    // Two breaks leave one blank line after the last concept. Without concepts the text already
    // ends in a break, so two blank lines appear.
    t += salto + salto + QStringLiteral(" - Periodo: Del ") + Inicio + QStringLiteral(" al ") + Fin;
    return t;
}

TFormMostrarTextoFactura::TFormMostrarTextoFactura(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarTextoFactura"));
    setWindowTitle(QStringLiteral("Texto para la Factura"));
    resize(560, 340);
    auto *raiz = new QVBoxLayout(this);
    MemoTextoFactura = new ui::DBMemo(this);
    MemoTextoFactura->setObjectName(QStringLiteral("MemoTextoFactura"));
    raiz->addWidget(MemoTextoFactura, 1);
    auto *fila = new QHBoxLayout;
    BotonGenerarTexto = new QPushButton(QStringLiteral("Generar Texto Automaticamente"), this);
    BotonGenerarTexto->setObjectName(QStringLiteral("BotonGenerarTexto"));
    fila->addWidget(BotonGenerarTexto);
    TOpcionesAceptarCancelar botones;
    botones.AceptarPorDefecto = true;
    botones.CancelarConEnterAlFoco = true;
    botones.Prefijo = "Boton";
    botones.Fila = fila;
    // This call receives BotonAceptar and BotonCancelar to fill in, so it must run before the
    // connections below use them.
    BotonesAceptarCancelar(this, raiz, BotonAceptar, BotonCancelar, botones);
    if (DatosComunes) {
        MemoTextoFactura->setDataSource(&DatosComunes->dsContratosFicha);
        MemoTextoFactura->setDataField(QStringLiteral("TEXTOFACTURA"));
    }
    connect(BotonGenerarTexto, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonGenerarTextoClick(); }); });
    connect(BotonAceptar, &QPushButton::clicked, this, [this] {
        ui::guard([&] { MemoTextoFactura->commit(); });
        accept();
    });
    connect(BotonCancelar, &QPushButton::clicked, this, [this] {
        ui::guard([&] { BotonCancelarClick(); });
        reject();
    });
}

// The memo is a child widget, destroyed after this body by the base class, so it is detached from
// the shared data source while it still exists.
TFormMostrarTextoFactura::~TFormMostrarTextoFactura() { MemoTextoFactura->setDataSource(nullptr); }

void TFormMostrarTextoFactura::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Taking
    // the value again then would replace the original with text already edited.
    if (!e->spontaneous() && DatosComunes && DatosComunes->tContratosFicha.active())
        TextoFacturaInicial = DatosComunes->tContratosFicha.fieldByName(QStringLiteral("TEXTOFACTURA")).asString();
}

void TFormMostrarTextoFactura::BotonCancelarClick() {
    db::DataSet &f = DatosComunes->tContratosFicha;
    if (EnEdicionOInsercion(f)) f.fieldByName(QStringLiteral("TEXTOFACTURA")).setValue(TextoFacturaInicial);
}

void TFormMostrarTextoFactura::BotonGenerarTextoClick() {
    TDatosComunes &d = *DatosComunes;
    db::DataSet &f = d.tContratosFicha;
    if (!EnEdicionOInsercion(f)) return;
    QList<QPair<QString, QString>> lineas;
    for (const TDatosComunes::TLineaTextoFactura &l :
         d.LineasTextoFactura(f.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value()))
        lineas.append({sys::formatFloat(QStringLiteral("0.########"), l.Cantidad), l.Nombre});
    db::DataSet &c = d.tContratosCabecera;
    db::Field &texto = f.fieldByName(QStringLiteral("TEXTOFACTURA"));
    // Code and name come from the contract header, the dates from the period record. The cut below
    // keeps the beginning, so a text that is too long loses its period line first.
    QString propuesto = TextoFacturaAutomatico(c.fieldByName(QStringLiteral("CODIGO")).asString(),
                                               c.fieldByName(QStringLiteral("NOMBRE")).asString(), lineas,
                                               sys::formatDate(f.fieldByName(QStringLiteral("FECHAINICIO")).asDate()),
                                               sys::formatDate(f.fieldByName(QStringLiteral("FECHAFIN")).asDate()));
    // A proposal to edit in the memo, made of the lines' names, each as long as the column
    // itself: it takes what the column holds.
    if (texto.size() > 0) propuesto.truncate(texto.size());
    texto.setValue(QString());
    texto.setValue(propuesto);
}
