/*
 * Shows one customer with its zone and writes a change of that zone through DatosComunes. The zone
 * in hand is FIdZona, where 0 stands for none; the lookup's two callbacks update it together with
 * the name label, and FIdZonaInicial keeps what the window opened on. BitBtnAceptarClick compares
 * the two, asks, writes and closes, and a refusal or failure on that path leaves the window open.
 */
#include "modulo/consultas/FichaCliente.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The starting name is kept apart in FNombreInicial, since each choice overwrites LabelNombreZona
// and the question asked on accepting still needs the old name.
TFormFichaCliente::TFormFichaCliente(int IdCliente, const QString &CodigoCliente, const QString &NombreCliente,
                                     int IdZona, const QString &CodigoZona, const QString &NombreZona, QWidget *parent)
    : QDialog(parent),
      FIdCliente(IdCliente),
      FIdZona(IdZona),
      FIdZonaInicial(IdZona),
      FCliente(CodigoCliente + QStringLiteral(" - ") + NombreCliente),
      FNombreInicial(NombreZona) {
    setObjectName(QStringLiteral("FormFichaCliente"));
    setWindowTitle(QStringLiteral(" Ficha Cliente"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    raiz->addLayout(g);
    EditCodigoCliente = new QLineEdit(CodigoCliente, this);
    EditCodigoCliente->setObjectName(QStringLiteral("EditCodigoCliente"));
    EditNombreCliente = new QLineEdit(NombreCliente, this);
    EditNombreCliente->setObjectName(QStringLiteral("EditNombreCliente"));
    EditNombreCliente->setMinimumWidth(280);
    for (QLineEdit *e : {EditCodigoCliente, EditNombreCliente}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    g->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 0, 0);
    g->addWidget(EditCodigoCliente, 0, 1);
    g->addWidget(EditNombreCliente, 0, 2);
    qvDBEditLookupZonaCliente =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupZonaCliente"), TBusquedaDistribucion::Zonas,
                                  QStringLiteral("Seleccinar Zona"));
    // The customer's zone as it stands: Aceptar without a change keeps it.
    qvDBEditLookupZonaCliente->setText(CodigoZona);
    LabelNombreZona = new QLabel(NombreZona, this);
    LabelNombreZona->setObjectName(QStringLiteral("LabelNombreZona"));
    g->addWidget(new QLabel(QStringLiteral("Zona:"), this), 1, 0);
    g->addWidget(qvDBEditLookupZonaCliente, 1, 1);
    g->addWidget(LabelNombreZona, 1, 2);
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, false);

    qvDBEditLookupZonaCliente->OnConfirmarCambios = [this](QObject *) {
        // The text of the edit is replaced by the code of the chosen record, so that CodigoZona
        // can later read it from there.
        FIdZona = CampoElegido(qvDBEditLookupZonaCliente, "IDZONAS").toInt();
        qvDBEditLookupZonaCliente->setText(CampoElegido(qvDBEditLookupZonaCliente, "CODIGO").toString());
        LabelNombreZona->setText(CampoElegido(qvDBEditLookupZonaCliente, "NOMBRE").toString());
    };
    qvDBEditLookupZonaCliente->OnExit = [this](QObject *) {
        // Emptying the edit chooses no record, so the id and the name have to be cleared here.
        if (qvDBEditLookupZonaCliente->text().trimmed().isEmpty()) {
            FIdZona = 0;
            LabelNombreZona->clear();
        }
    };
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtnAceptarClick(); }); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// With id 0 both getters return an empty string, whatever the controls still hold.
QString TFormFichaCliente::CodigoZona() const { return FIdZona ? qvDBEditLookupZonaCliente->text() : QString(); }
QString TFormFichaCliente::NombreZona() const { return FIdZona ? LabelNombreZona->text() : QString(); }

// The searches are prepared at each show, after the base class has handled the event.
void TFormFichaCliente::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { PrepararBusquedas(this); });
}

void TFormFichaCliente::BitBtnAceptarClick() {
    // A typed code not yet checked is checked now, as leaving the edit would.
    if (qvDBEditLookupZonaCliente->hasFocus()) qvDBEditLookupZonaCliente->DoExit();
    // An empty text with id 0 passes as a customer without a zone; a text with id 0, say a typed
    // "99" that matched no record, is refused.
    if (!qvDBEditLookupZonaCliente->text().trimmed().isEmpty() && FIdZona == 0) {
        MostrarDialogo(QStringLiteral("Zona"),
                       QStringLiteral("La zona «%1» no existe.").arg(qvDBEditLookupZonaCliente->text()), 4, 1);
        return;
    }
    // This also covers a customer that had no zone and still has none (0 and 0). FCambiada stays
    // false, so the caller can tell that nothing was written.
    if (FIdZona == FIdZonaInicial) {
        accept();
        return;
    }
    const QString antes = FIdZonaInicial ? FNombreInicial : QStringLiteral("(sin zona)");
    const QString despues = FIdZona ? LabelNombreZona->text() : QStringLiteral("(sin zona)");
    if (!ConfirmarProceso(QStringLiteral("Zona del Cliente"),
                          QStringLiteral("Se cambiará en la ficha del cliente %1 la zona %2 por %3.\n¿Desea continuar?")
                              .arg(FCliente, antes, despues)))
        return;
    bool cambiada = false;
    // Two failures are told apart: an error, reported by IntentarOAvisar, and a false result,
    // which means the stored zone is no longer FIdZonaInicial. If the window opened on zone 3, the
    // user picks 5 and another user has meanwhile stored 4, the change is refused. An id of 0 goes
    // down as a null QVariant.
    if (!IntentarOAvisar(QStringLiteral("Zona del Cliente"),
                         QStringLiteral("No se ha podido cambiar la zona del cliente. Error: "), 3, [&] {
                             cambiada = DatosComunes->CambiarZonaCliente(
                                 FIdCliente, FIdZona ? QVariant(FIdZona) : QVariant(), FIdZonaInicial);
                         }))
        return;
    if (!cambiada) {
        MostrarDialogo(QStringLiteral("Zona del Cliente"),
                       QStringLiteral("Otro usuario ha cambiado la zona del cliente %1 desde que se abrió su ficha: no "
                                      "se ha cambiado.")
                           .arg(FCliente),
                       4, 1);
        return;
    }
    FCambiada = true;
    accept();
}
