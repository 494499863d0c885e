/*
 * Lets the user choose between two yearly jobs on maintenance contracts, renewal or a CPI
 * increase, and gathers what each needs; the jobs themselves are not started here. The launcher
 * records the choice in eleccion_, which counts as cancelled from each showing until one of the
 * two accepting buttons clears that mark. Renewal needs only a year. The increase has a fixed
 * order: a small dialog checks the value, which unlocks the two modes, and choosing a mode unlocks
 * the button that ends the window. The last function registers the launcher so that it can be
 * opened by its key.
 */
#include "modulo/facturacion/VentanaRenovacionEIPC.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/IncrementoIPC.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvButton.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The range has to come before any setValue: a new QSpinBox goes from 0 to 99 and would clamp 2024
// to 99. Callers still set the year they want.
QSpinBox *Anio(QWidget *padre) {
    auto *s = new QSpinBox(padre);
    s->setObjectName(QStringLiteral("RxSpinAnioActual"));
    s->setRange(1900, 2999);
    return s;
}

// Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would press
// one. With that off, typing a value and pressing Enter neither accepts nor closes the window.
QPushButton *Boton(QWidget *padre, const char *nombre, const QString &texto) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(false);
    return b;
}

void Colorear(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

void TextoRojo(QWidget *w, bool rojo) {
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, rojo ? Qt::red : Qt::black);
    w->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------- the CPI value

TFormIndicarIncrementoIPC::TFormIndicarIncrementoIPC(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormIndicarIncrementoIPC"));
    setWindowTitle(QStringLiteral("  Incremento I.P.C."));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral(" Incremento I.P.C."), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Incrementar IPC a los Contratos del Año  "), this), 0, 0);
    RxSpinAnioActual = Anio(this);
    g->addWidget(RxSpinAnioActual, 0, 1);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(Label1, 1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Incremento del IPC"), this), 2, 0);
    ComboBoxTipoIPC = new QComboBox(this);
    ComboBoxTipoIPC->setObjectName(QStringLiteral("ComboBoxTipoIPC"));
    // The order matters: the index is what TipoIPC returns, and ValorIndicado reads 0 as a
    // percentage and anything else as an amount.
    ComboBoxTipoIPC->addItems({QStringLiteral("PORCENTAJE"), QStringLiteral("IMPORTE")});
    g->addWidget(ComboBoxTipoIPC, 2, 1);
    qvDBEditIPC = new QLineEdit(this);
    qvDBEditIPC->setObjectName(QStringLiteral("qvDBEditIPC"));
    qvDBEditIPC->setAlignment(Qt::AlignRight);
    g->addWidget(qvDBEditIPC, 2, 2);
    raiz->addLayout(g);
    raiz->addWidget(
        new QLabel(QStringLiteral("  \n  \n    Nota:\n  \n        1º Se hace la Renovación y luego el "
                                  "Incremento del IPC. \n  \n        El IPC se suele conocer el 15 de ENERO "
                                  "y quizá haga haya hecha ya la \n        renovación por eso se hace en 2 "
                                  "fases."),
                   this));
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    btnRenovar = Boton(this, "btnRenovar", QStringLiteral("   Aceptar"));
    btnCerrar = Boton(this, "btnCerrar", QStringLiteral("  Cerrar"));
    botones->addWidget(btnRenovar);
    botones->addWidget(btnCerrar);
    raiz->addLayout(botones);

    connect(RxSpinAnioActual, &QSpinBox::valueChanged, this,
            [this] { ui::guard([this] { RxSpinAnioActualChange(); }); });
    connect(btnRenovar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnRenovarClick(); }); });
    connect(btnCerrar, &QPushButton::clicked, this, [this] { ui::guard([this] { btnCerrarClick(); }); });
    // Sets the starting values once, here, after the signals are connected; showEvent does not
    // repeat it, so values set between construction and showing are kept.
    FormShow();
}

void TFormIndicarIncrementoIPC::showEvent(QShowEvent *e) { QDialog::showEvent(e); }

void TFormIndicarIncrementoIPC::FormShow() {
    RxSpinAnioActual->setValue(QDate::currentDate().year());
    // setValue emits valueChanged only when the number changes, so the label is also written here
    // in case the spin already held the current year.
    RxSpinAnioActualChange();
    qvDBEditIPC->setText(QStringLiteral("0"));
    ComboBoxTipoIPC->setCurrentIndex(0);
    // Closing with Esc goes straight to reject without btnCerrarClick, and relies on this value to
    // count as not accepted.
    Aceptado = false;
}

// With 2025 chosen, %1 becomes 2024 and %2 becomes 2025. arg fills the lowest marker first, so
// swapping the two calls would swap the years in the text.
void TFormIndicarIncrementoIPC::RxSpinAnioActualChange() {
    const int z = RxSpinAnioActual->value();
    Label1->setText(
        QStringLiteral("(Solo los que existan en %1 que han sido renovados)\n Deben estan YA Renovados en %2")
            .arg(z - 1)
            .arg(z));
}

void TFormIndicarIncrementoIPC::btnRenovarClick() {
    // A value that is not a number would stop the proposal at its first contract,
    // and a negative one would lower the fees that the run is meant to raise.
    if (const QString motivo = MotivoValorIPCNoValido(qvDBEditIPC->text()); !motivo.isEmpty()) {
        // A non-empty motivo is the reason for refusing the value. The dialog stays open with the
        // focus back on the field, and Aceptado remains false.
        MostrarDialogo(QStringLiteral("Incremento I.P.C."), motivo, 4, 1);
        qvDBEditIPC->setFocus();
        return;
    }
    Aceptado = true;
    accept();
}

void TFormIndicarIncrementoIPC::btnCerrarClick() {
    Aceptado = false;
    reject();
}

// ---------------------------------------------------------------- the launcher

TFormVentanaRenovacionEIPC::TFormVentanaRenovacionEIPC(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormVentanaRenovacionEIPC"));
    setWindowTitle(QStringLiteral("  Renovación e Incremento I.P.C."));
    setModal(true);
    ConstruirDisposicion();
    ConectarEventos();
}

// The choice on the left, its page on the right.
void TFormVentanaRenovacionEIPC::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Renovación e Incremento I.P.C."), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(14);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    auto *cuerpo = new QHBoxLayout;
    auto *izquierda = new QVBoxLayout;
    BotonRenovacion = Boton(this, "BotonRenovacion", QStringLiteral("Renovación"));
    BotonIncremento = Boton(this, "BotonIncremento", QStringLiteral("Incremento I.P.C."));
    qvButton2 = Boton(this, "qvButton2", QStringLiteral("Manual Usuario Renovación e I.P.C."));
    izquierda->addWidget(BotonRenovacion);
    izquierda->addWidget(BotonIncremento);
    izquierda->addStretch();
    izquierda->addWidget(qvButton2);
    cuerpo->addLayout(izquierda);

    auto *derecha = new QVBoxLayout;
    LabelIncrementoIPC = new QLabel(this);
    LabelIncrementoIPC->setObjectName(QStringLiteral("LabelIncrementoIPC"));
    derecha->addWidget(LabelIncrementoIPC);
    Paginas = new QStackedWidget(this);
    Paginas->setObjectName(QStringLiteral("JvPageControl"));
    derecha->addWidget(Paginas, 1);
    cuerpo->addLayout(derecha, 1);
    raiz->addLayout(cuerpo, 1);

    // The order fixes the page numbers used by setCurrentIndex: 0 is the renewal, 1 the CPI
    // increase. Paginas must already exist, as both builders take it as parent.
    Paginas->addWidget(CrearPaginaRenovacion());
    Paginas->addWidget(CrearPaginaIPC());
}

QWidget *TFormVentanaRenovacionEIPC::CrearPaginaRenovacion() {
    auto *renovacion = new QWidget(Paginas);
    renovacion->setObjectName(QStringLiteral("TabSheetRenovacion"));
    auto *v = new QVBoxLayout(renovacion);
    v->addWidget(new QLabel(QStringLiteral("  \n\n      Renovaremos todos los Contratos de Mantenimiento "
                                           "seleccionados al año posterior pudiendo:\n\n            1.   Cambiar la "
                                           "Serie de Facturación.\n\n            2.   Cambiar la Referencia de "
                                           "Albarán de Venta."),
                            renovacion));
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Año a RENOVAR "), renovacion));
    RxSpinAnioActual = Anio(renovacion);
    h->addWidget(RxSpinAnioActual);
    h->addStretch();
    v->addLayout(h);
    btnRenovar = Boton(renovacion, "btnRenovar", QStringLiteral("   Vista PREVIA con PROPUESTA de RENOVACIÓN"));
    v->addWidget(btnRenovar);
    v->addStretch();
    return renovacion;
}

// The CPI page, in two steps.
QWidget *TFormVentanaRenovacionEIPC::CrearPaginaIPC() {
    auto *ipc = new QWidget(Paginas);
    ipc->setObjectName(QStringLiteral("TabSheetIPC"));
    auto *v = new QVBoxLayout(ipc);
    v->addWidget(CrearPanelIndicarIPC(ipc));
    v->addWidget(CrearPanelIndicarModo(ipc));
    BitBtnIniciarIPC = Boton(ipc, "BitBtnIniciarIPC", QStringLiteral("   Vista PREVIA con PROPUESTA de CAMBIO"));
    // Stays off until Modo runs, and the mode buttons are themselves off until a value is
    // accepted, so the user cannot end the window as an increase without both.
    BitBtnIniciarIPC->setEnabled(false);
    v->addWidget(BitBtnIniciarIPC);
    v->addStretch();
    return ipc;
}

QFrame *TFormVentanaRenovacionEIPC::CrearPanelIndicarIPC(QWidget *ipc) {
    PanelIndicarIPC = new QFrame(ipc);
    PanelIndicarIPC->setObjectName(QStringLiteral("PanelIndicarIPC"));
    auto *h = new QHBoxLayout(PanelIndicarIPC);
    h->addWidget(new QLabel(QStringLiteral("1"), PanelIndicarIPC));
    h->addWidget(new QLabel(QStringLiteral("Indicar el I.P.C."), PanelIndicarIPC));
    qvButton1 = Boton(PanelIndicarIPC, "qvButton1", QStringLiteral("> VER"));
    h->addWidget(qvButton1);
    LabelIncrementoIPCIndicado = new QLabel(QStringLiteral("Incremento de IPC"), PanelIndicarIPC);
    LabelIncrementoIPCIndicado->setObjectName(QStringLiteral("LabelIncrementoIPCIndicado"));
    LabelIncrementoIPCIndicado->setVisible(false);
    h->addWidget(LabelIncrementoIPCIndicado);
    ImageOKIncrementoIPC = new QLabel(QStringLiteral("✔"), PanelIndicarIPC);
    ImageOKIncrementoIPC->setObjectName(QStringLiteral("ImageOKIncrementoIPC"));
    ImageOKIncrementoIPC->setVisible(false);
    h->addWidget(ImageOKIncrementoIPC);
    h->addStretch();
    return PanelIndicarIPC;
}

// Both mode buttons start off, to be enabled by ValorIndicado. By the labels' wording, lines of
// 100 and 300 with a 10% increase would go to 110 and 330 in mode 1, and to 120 and 320 in mode 2,
// which shares the total of 40 equally.
QFrame *TFormVentanaRenovacionEIPC::CrearPanelIndicarModo(QWidget *ipc) {
    PanelIndicarModo = new QFrame(ipc);
    PanelIndicarModo->setObjectName(QStringLiteral("PanelIndicarModo"));
    auto *g = new QGridLayout(PanelIndicarModo);
    g->addWidget(new QLabel(QStringLiteral("2"), PanelIndicarModo), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Modo de Aplicar el % Incremento"), PanelIndicarModo), 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Modo 1.   Incrementar el % a cada línea de concepto (Norma "
                                           "General)."),
                            PanelIndicarModo),
                 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Modo 2.   Repartir la cantidad total del incremento del Contrato "
                                           "en partes iguales a cada concepto."),
                            PanelIndicarModo),
                 2, 1, 1, 3);
    qvButtonModo1 = new TqvButton(QStringLiteral("Modo 1"), PanelIndicarModo);
    qvButtonModo1->setObjectName(QStringLiteral("qvButtonModo1"));
    qvButtonModo1->setEnabled(false);
    qvButtonModo2 = new TqvButton(QStringLiteral("Modo 2"), PanelIndicarModo);
    qvButtonModo2->setObjectName(QStringLiteral("qvButtonModo2"));
    qvButtonModo2->setEnabled(false);
    ImageModo1 = new QLabel(QStringLiteral("✔"), PanelIndicarModo);
    ImageModo1->setObjectName(QStringLiteral("ImageModo1"));
    ImageModo1->setVisible(false);
    ImageModo2 = new QLabel(QStringLiteral("✔"), PanelIndicarModo);
    ImageModo2->setObjectName(QStringLiteral("ImageModo2"));
    ImageModo2->setVisible(false);
    g->addWidget(qvButtonModo1, 3, 1);
    g->addWidget(ImageModo1, 3, 2);
    g->addWidget(qvButtonModo2, 4, 1);
    g->addWidget(ImageModo2, 4, 2);
    return PanelIndicarModo;
}

void TFormVentanaRenovacionEIPC::ConectarEventos() {
    // Binds a button to a member function through ui::guard, as the other handlers are. The slot
    // copies f because it outlives this call; a reference to it would dangle.
    const auto enlazar = [this](QPushButton *b, void (TFormVentanaRenovacionEIPC::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { ui::guard([this, f] { (this->*f)(); }); });
    };
    enlazar(BotonRenovacion, &TFormVentanaRenovacionEIPC::BotonRenovacionClick);
    enlazar(BotonIncremento, &TFormVentanaRenovacionEIPC::BotonIncrementoClick);
    enlazar(btnRenovar, &TFormVentanaRenovacionEIPC::btnRenovarClick);
    enlazar(qvButton1, &TFormVentanaRenovacionEIPC::qvButton1Click);
    enlazar(qvButtonModo1, &TFormVentanaRenovacionEIPC::qvButtonModo1Click);
    enlazar(qvButtonModo2, &TFormVentanaRenovacionEIPC::qvButtonModo2Click);
    enlazar(BitBtnIniciarIPC, &TFormVentanaRenovacionEIPC::BitBtnIniciarIPCClick);
    enlazar(qvButton2, &TFormVentanaRenovacionEIPC::qvButton2Click);
}

void TFormVentanaRenovacionEIPC::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { FormShow(); });
}

// Runs at every showing. It marks the choice as cancelled, so closing by Esc or the title bar
// needs no handler of its own; only the two buttons that accept turn the mark off.
void TFormVentanaRenovacionEIPC::FormShow() {
    Paginas->setCurrentIndex(0);
    RxSpinAnioActual->setValue(QDate::currentDate().year());
    eleccion_.Cancelado = true;
}

void TFormVentanaRenovacionEIPC::BotonRenovacionClick() {
    LabelIncrementoIPC->setText(QStringLiteral("Renovación de los Contratos de Mantenimiento"));
    Paginas->setCurrentIndex(0);
}

void TFormVentanaRenovacionEIPC::BotonIncrementoClick() {
    LabelIncrementoIPC->setText(QStringLiteral("Incremento del I.P.C. de los Contratos de Mantenimiento"));
    Paginas->setCurrentIndex(1);
}

int TFormIndicarIncrementoIPC::AnioIPC() const { return RxSpinAnioActual->value(); }

int TFormIndicarIncrementoIPC::TipoIPC() const { return ComboBoxTipoIPC->currentIndex(); }

// The text as typed, not converted. It has passed the check only if Aceptado is true, so read that
// first.
QString TFormIndicarIncrementoIPC::ValorIPC() const { return qvDBEditIPC->text(); }

// Needs no check on the year, since the spin box keeps it between 1900 and 2999. Resultado 1 tells
// the renewal from the increase, which is 2; the fields are filled before accept closes the
// window.
void TFormVentanaRenovacionEIPC::btnRenovarClick() {
    eleccion_.Resultado = 1;
    eleccion_.AnioRenovacion = RxSpinAnioActual->value();
    eleccion_.Cancelado = false;
    accept();
}

// Each click opens a new dialog with its default values, not the ones given before. If it is
// closed without accepting, the earlier value and its label stay as they were.
void TFormVentanaRenovacionEIPC::qvButton1Click() {
    ui::Modal<TFormIndicarIncrementoIPC> dModal(this);
    TFormIndicarIncrementoIPC &d = *dModal;
    dModal.exec();
    if (d.Aceptado) ValorIndicado(d.AnioIPC(), d.TipoIPC(), d.ValorIPC());
}

// Records the value and unlocks step 2. Tipo 0 with "3,5" reads PORCENTAJE 3,5 %, and Tipo 1 with
// "10" reads IMPORTE 10 €. Called again after a mode is chosen, it replaces the value and leaves
// the mode as it is.
void TFormVentanaRenovacionEIPC::ValorIndicado(int Anio, int Tipo, const QString &Valor) {
    eleccion_.AnioIPC = Anio;
    eleccion_.TipoIPC = Tipo;
    eleccion_.ValorIPC = Valor;
    LabelIncrementoIPCIndicado->setText(Tipo == 0 ? QStringLiteral("PORCENTAJE ") + Valor + QStringLiteral(" %")
                                                  : QStringLiteral("IMPORTE ") + Valor + QStringLiteral(" €"));
    LabelIncrementoIPCIndicado->setVisible(true);
    ImageOKIncrementoIPC->setVisible(true);
    qvButtonModo1->setEnabled(true);
    qvButtonModo2->setEnabled(true);
    Colorear(PanelIndicarIPC, QColor(206, 255, 157));
}

// m counts from 0, so the button labelled Modo 2 passes 1: its tick appears and its text turns red
// while the first loses both. Pass only 0 or 1; another number would unmark both and still be
// stored.
void TFormVentanaRenovacionEIPC::Modo(int m) {
    ImageModo1->setVisible(m == 0);
    ImageModo2->setVisible(m == 1);
    TextoRojo(qvButtonModo1, m == 0);
    TextoRojo(qvButtonModo2, m == 1);
    BitBtnIniciarIPC->setEnabled(true);
    eleccion_.ModoIPC = m;
    Colorear(PanelIndicarModo, QColor(206, 255, 157));
}

void TFormVentanaRenovacionEIPC::qvButtonModo1Click() { Modo(0); }
void TFormVentanaRenovacionEIPC::qvButtonModo2Click() { Modo(1); }

// The year, type, value and mode are in eleccion_ by now, put there by ValorIndicado and Modo, so
// only the outcome is left to set.
void TFormVentanaRenovacionEIPC::BitBtnIniciarIPCClick() {
    eleccion_.Resultado = 2;
    eleccion_.Cancelado = false;
    accept();
}

void TFormVentanaRenovacionEIPC::qvButton2Click() {
    AbrirManualPDF(QStringLiteral("RenovacionIncrementoIPC"),
                   QStringLiteral("Manuales\\M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"));
}

// Has to run before the window is asked for by its key. The factory makes a new launcher on each
// call, with padre as its parent; with a null padre, no parent will delete it.
void RegistrarVentanaRenovacionEIPC() {
    RegistroVentanas::instancia().Registrar(clases::VentanaRenovacionEIPC,
                                            [](QWidget *padre) { return new TFormVentanaRenovacionEIPC(padre); });
}
