/*
 * Runs the print dialogs from opening to output. A common base builds the controls, opens the
 * template query at the first showing and selects its first row; the listing dialog supplies the
 * SQL, the remarks and the output itself. Accepting puts the query on the chosen row, hands that
 * row's template to the report module and then closes the dialog. The report module's printer
 * index is shared state: the dialog changes it while open and puts it back on closing.
 * ImprimirListadoTipo() ties it together and must set the types before the dialog is shown,
 * because the query is built from them then.
 */
#include "modulo/datos/ImprimirListado.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ListaDireccionesEMail.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/sistema/printers.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The three outputs, "Impresora" chosen, or "Pantalla" on a machine without a
// printer; each button named for the window script.
void RellenarSalidas(TqvRadioGroup &Grupo) {
    // The order is a contract with Salida(), whose switch takes the item index: 0 screen, 1
    // printer, 2 e-mail. The object names below follow the same order.
    Grupo.setItems({QStringLiteral("Pantalla"), QStringLiteral("Impresora"), QStringLiteral("E-Mail")});
    const char *nombres[] = {"RadioPantalla", "RadioImpresora", "RadioEMail"};
    for (int i = 0; i < 3; ++i)
        if (QRadioButton *b = Grupo.button(i)) b->setObjectName(QLatin1String(nombres[i]));
    Grupo.setItemIndex(sys::printerNames().isEmpty() ? 0 : 1);
}

}  // namespace

// One object for the whole program, created at the first call, so routines installed once are
// found by each later dialog.
TRutinasImpresion &RutinasImpresion() {
    static TRutinasImpresion r;
    return r;
}

// Any index outside the list, -1 included, gives an empty name. The list is read again at each
// call, so an index holds only while the installed printers stay the same.
QString NombreImpresora(int Indice) {
    const QStringList nombres = sys::printerNames();
    if (Indice >= 0 && Indice < nombres.size()) return nombres.at(Indice);
    return {};
}

// An empty name and an unknown one both give -1; a caller that must tell them apart has to look at
// the name too, as ElegirImpresoraYCopias() does.
int IndiceDeImpresora(const QString &Nombre) {
    if (Nombre.trimmed().isEmpty()) return -1;
    const QStringList nombres = sys::printerNames();
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres.at(i).compare(Nombre.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The window and a script both answer with one text, "name;copies", which is checked below in a
// single place. "Almacén;3" means that printer and three copies; ";1" means the default printer
// and one copy. The two references are written only after the printer has been accepted.
bool ElegirImpresoraYCopias(QWidget *Padre, int &Indice, int &Copias) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = QStringLiteral("Opciones de impresión");
    r.text = QStringLiteral("Impresora y número de copias");
    r.initialText = QStringLiteral("%1;%2").arg(NombreImpresora(Indice)).arg(Copias);
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    // Captured by value: the window works on copies, so cancelling leaves the caller's variables
    // untouched.
    r.present = [Padre, Indice, Copias](const ui::DialogRequest &q) {
        ui::Modal<QDialog> dModal(Padre);
        QDialog &d = *dModal;
        d.setWindowTitle(q.title);
        auto *forma = new QFormLayout(&d);
        auto *impresoras = new QComboBox(&d);
        impresoras->addItem(QStringLiteral("Predeterminada del sistema"), QString());
        for (const QString &n : sys::printerNames()) impresoras->addItem(n, n);
        // Row 0 is the system default, which moves each printer down by one: index -1 selects row
        // 0 and index 2 selects row 3.
        impresoras->setCurrentIndex(Indice + 1);
        auto *copias = new QSpinBox(&d);
        copias->setRange(1, 999);
        copias->setValue(Copias);
        forma->addRow(QStringLiteral("Impresora"), impresoras);
        forma->addRow(QStringLiteral("Nº Copias"), copias);
        auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        forma->addRow(b);
        ui::DialogResult res;
        res.answer = dModal.exec() == QDialog::Accepted ? ui::Answer::OK : ui::Answer::Cancel;
        // The item's data is taken, not its label: the default row carries an empty string, so its
        // caption is never looked up as a printer name.
        res.text = impresoras->currentData().toString() + QStringLiteral(";") + QString::number(copias->value());
        return res;
    };
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    if (res.answer != ui::Answer::OK) return false;
    const QStringList partes = res.text.split(QLatin1Char(';'));
    const QString nombre = partes.value(0).trimmed();
    const int indice = IndiceDeImpresora(nombre);
    // An empty name is a valid choice of the default printer, although its index is -1 as well;
    // only a name that was given and not found is refused.
    if (!nombre.isEmpty() && indice < 0) {
        MostrarAviso(QStringLiteral("La impresora \"%1\" no está instalada.").arg(nombre));
        return false;
    }
    Indice = indice;
    bool ok = false;
    const int n = partes.value(1).trimmed().toInt(&ok);
    // Missing, non-numeric, zero or negative copies keep the caller's number, while the printer
    // still changes: "Almacén;0" with 2 copies before leaves 2.
    if (ok && n > 0) Copias = n;
    return true;
}

// ---------------------------------------------------------------------------

TFormImprimirPlantilla::TFormImprimirPlantilla(QWidget *parent, bool Listado)
    : QDialog(parent),
      consulta_(std::make_unique<TqvIBQuery>()),
      fuente_(std::make_unique<db::DataSource>()),
      listado_(Listado) {
    setWindowTitle(Listado ? QStringLiteral("Imprimir Listado") : QStringLiteral("Imprimir Formulario"));
    // With CustomizeWindowHint only the hints listed here apply, so the title bar has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    consulta_->setName(Listado ? QStringLiteral("qListados") : QStringLiteral("qFormularios"));
    if (DatosSesion) {
        consulta_->setDatabase(&DatosSesion->BaseDatosKelvo);
        consulta_->setTransaction(&DatosSesion->IBTransaccion);
    }
    fuente_->setDataSet(consulta_.get());
    // Kept for two uses: the fallback for a template without an installed printer of its own, and
    // the value done() restores.
    ImpresoraInicial = DatosInformes ? DatosInformes->IndiceImpresora : -1;
    ImpresoraSeleccionada = -1;

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 14, 16, 12);
    raiz->setSpacing(10);
    ConstruirEleccion(raiz, Listado);
    ConstruirSalida(raiz, Listado);
    // Comes last because it connects widgets the two builders create. The query is not opened
    // here: AbrirPlantillas() is pure virtual at this point and the caller has not set the types
    // yet, so showEvent() does it.
    Conectar();
}

// The template, the printer and the copies.
void TFormImprimirPlantilla::ConstruirEleccion(QVBoxLayout *raiz, bool Listado) {
    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(10);
    rejilla->addWidget(new QLabel(Listado ? QStringLiteral("Listado") : QStringLiteral("Formulario"), this), 0, 0);
    combo_ = new TqvDBLookupCombo(this);
    combo_->setObjectName(Listado ? QStringLiteral("qvDBLookupComboListado")
                                  : QStringLiteral("qvDBLookupComboFormulario"));
    combo_->setMinimumWidth(Listado ? 340 : 260);
    combo_->setLookupDataSet(consulta_.get());
    // This key field is also read back through lookupField() in showEvent() and
    // IrMantenimientoClick(), so the template query must select it.
    combo_->setLookupField(Listado ? QStringLiteral("IDLISTADOS") : QStringLiteral("IDFORMULARIOS"));
    combo_->setListField(QStringLiteral("NOMBRE"));
    rejilla->addWidget(combo_, 0, 1, 1, 2);
    qvBotonOpcionesImpresora = new QPushButton(QStringLiteral("Opciones"), this);
    qvBotonOpcionesImpresora->setObjectName(QStringLiteral("qvBotonOpcionesImpresora"));
    // Push buttons in a QDialog are auto-default; without this, Enter could press this button when
    // it has the focus.
    qvBotonOpcionesImpresora->setAutoDefault(false);
    rejilla->addWidget(qvBotonOpcionesImpresora, 0, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("Impresora: "), this), 1, 0);
    LabelImpresoraSeleccionada = new QLabel(QStringLiteral("Predeterminada de windows"), this);
    LabelImpresoraSeleccionada->setObjectName(QStringLiteral("LabelImpresoraSeleccionada"));
    QFont negrita = LabelImpresoraSeleccionada->font();
    negrita.setBold(true);
    LabelImpresoraSeleccionada->setFont(negrita);
    rejilla->addWidget(LabelImpresoraSeleccionada, 1, 1, 1, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("Nº Copias"), this), 2, 0);
    RxSpinEditCopias = new QSpinBox(this);
    RxSpinEditCopias->setObjectName(QStringLiteral("RxSpinEditCopias"));
    RxSpinEditCopias->setRange(1, 999);
    RxSpinEditCopias->setValue(1);
    rejilla->addWidget(RxSpinEditCopias, 2, 1);
    BotonIrMantenimiento =
        new QPushButton(Listado ? QStringLiteral(" Editar Listado") : QStringLiteral(" Editar Formulario"), this);
    BotonIrMantenimiento->setObjectName(QStringLiteral("BotonIrMantenimiento"));
    BotonIrMantenimiento->setAutoDefault(false);
    rejilla->addWidget(BotonIrMantenimiento, 2, 3);
    rejilla->setColumnStretch(2, 1);
    raiz->addLayout(rejilla);
}

// Where the report goes, a listing's remarks and the two buttons.
void TFormImprimirPlantilla::ConstruirSalida(QVBoxLayout *raiz, bool Listado) {
    RadioGroupSalida = new TqvRadioGroup(QStringLiteral("  Tipo de Salida  "), this);
    RadioGroupSalida->setObjectName(QStringLiteral("RadioGroupSalida"));
    RellenarSalidas(*RadioGroupSalida);
    RadioGroupSalida->setColumns(3);
    raiz->addWidget(RadioGroupSalida);
    if (Listado) {
        raiz->addWidget(new QLabel(QStringLiteral("Observaciones: "), this));
        // Created for listings only; for forms memo_ stays null.
        memo_ = new QPlainTextEdit(this);
        memo_->setObjectName(QStringLiteral("MemoObservaciones"));
        memo_->setReadOnly(true);
        memo_->setMaximumHeight(70);
        raiz->addWidget(memo_);
    }
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, true);
}

// The handlers that do work run inside ui::guard, since an exception must not escape from a slot
// into Qt's event loop.
void TFormImprimirPlantilla::Conectar() {
    connect(qvBotonOpcionesImpresora, &QPushButton::clicked, this, [this] { ui::guard([this] { OpcionesClick(); }); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { AceptarClick(); }); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotonIrMantenimiento, &QPushButton::clicked, this,
            [this] { ui::guard([this] { IrMantenimientoClick(); }); });
    connect(combo_, &ui::DBLookupCombo::keyChosen, this, [this] { ui::guard([this] { PlantillaElegida(); }); });
}

// The combo is a child widget, destroyed by the QWidget base after this class's members, the query
// among them. It is detached first so that it never holds a query already gone.
TFormImprimirPlantilla::~TFormImprimirPlantilla() {
    combo_->setLookupDataSet(nullptr);
    consulta_->close();
}

TqvIBQuery &TFormImprimirPlantilla::Plantillas() const { return *consulta_; }

// Reads the query's current row, so the query must be open and standing on the chosen template;
// AceptarClick() sees to that before calling Salida().
db::Field &TFormImprimirPlantilla::Blob() const {
    return consulta_->fieldByName(listado_ ? QStringLiteral("LISTADO") : QStringLiteral("FORMULARIO"));
}

QString TFormImprimirPlantilla::NombrePlantilla() const {
    return consulta_->active() && !consulta_->isEmpty() ? consulta_->fieldByName(QStringLiteral("NOMBRE")).asString()
                                                        : QString();
}

void TFormImprimirPlantilla::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // A dialog can receive more than one show event; opening the templates again would discard the
    // user's choice.
    if (abierta_) return;
    abierta_ = true;
    bool hay = false;
    const bool ok = ui::guard([&] {
        if (DatosSesion) DatosSesion->ConfirmarCambios(false);
        // Filled again so that the preselected output follows the printers installed at the first
        // showing, not at construction.
        RellenarSalidas(*RadioGroupSalida);
        try {
            hay = AbrirPlantillas();
        } catch (const ui::SilentAbort &) {
            // Must precede the general handler, which would otherwise show a message for an abort
            // meant to be silent.
            throw;
        } catch (const fb::Error &) {
            TratarErrorBaseDatos(std::current_exception());
        } catch (...) {
            MostrarAviso((listado_ ? QStringLiteral("Error en la apertura de las plantillas de listados ...\n")
                                   : QStringLiteral("Error en la apertura de las plantillas de formularios ...\n")) +
                         qv::TextoError(std::current_exception()));
            throw ui::SilentAbort();
        }
        combo_->reload();
        if (hay) {
            // AbrirPlantillas() leaves the query on its first row, and that template becomes the
            // initial choice.
            combo_->setCurrentKey(consulta_->fieldByName(combo_->lookupField()).value());
            PlantillaElegida();
        }
    });
    // No template, or one that could not be read: the dialog closes by itself.
    if (!ok || !hay) QTimer::singleShot(0, this, [this] { reject(); });
}

// Runs each time a template is chosen, so it replaces a printer picked earlier through "Opciones".
// A template naming the printer at index 2 gives 2; one with no name or an uninstalled printer
// falls back to ImpresoraInicial, which may itself be -1, the system default.
void TFormImprimirPlantilla::ElegirImpresoraPlantilla() {
    int indice = -1;
    if (consulta_->active() && !consulta_->isEmpty())
        indice = IndiceDeImpresora(consulta_->fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).asString());
    if (indice < 0) indice = ImpresoraInicial;
    ImpresoraSeleccionada = indice;
    if (DatosInformes) DatosInformes->IndiceImpresora = indice;
    MostrarImpresora();
}

// Index -1 has no name in the list, so the system default's name is shown instead; if that is
// empty too, the label says no printer is installed.
void TFormImprimirPlantilla::MostrarImpresora() {
    QString nombre = NombreImpresora(ImpresoraSeleccionada);
    if (nombre.isEmpty()) nombre = sys::defaultPrinterName();
    LabelImpresoraSeleccionada->setText(nombre.isEmpty() ? QStringLiteral("Ninguna impresora instalada") : nombre);
}

void TFormImprimirPlantilla::OpcionesClick() {
    int indice = ImpresoraSeleccionada;
    int copias = RxSpinEditCopias->value();
    if (!ElegirImpresoraYCopias(this, indice, copias)) return;
    ImpresoraSeleccionada = indice;
    RxSpinEditCopias->setValue(copias);
    if (DatosInformes) DatosInformes->IndiceImpresora = indice;
    MostrarImpresora();
}

void TFormImprimirPlantilla::AceptarClick() {
    // A disabled button marks an output in progress, so a second call made meanwhile does nothing.
    if (!BitBtnAceptar->isEnabled()) return;
    RadioGroupSalida->setFocus();
    BitBtnAceptar->setEnabled(false);
    // One output per opening: whatever happens, the dialog closes afterwards.
    struct AlFinal {
        TFormImprimirPlantilla *d;
        // A destructor does this so that it also happens when Salida() throws. It has to come
        // after the output, because accept() reaches done(), which resets the printer index.
        ~AlFinal() {
            d->BitBtnAceptar->setEnabled(true);
            d->accept();
        }
    } alFinal{this};
    combo_->setCurrentKey(combo_->currentKey());  // the query on the chosen row
    Salida(RadioGroupSalida->itemIndex());
}

// Both values are read while the query stands on the template, and stay 0 when there is none. The
// dialog closes before the template window opens; the object still exists for the virtual call,
// because exec() returns only after this handler has ended.
void TFormImprimirPlantilla::IrMantenimientoClick() {
    int tipo = 0, id = 0;
    if (consulta_->active() && !consulta_->isEmpty()) {
        tipo = consulta_->fieldByName(listado_ ? QStringLiteral("TIPOLISTADO") : QStringLiteral("TIPOFORMULARIO"))
                   .asInteger();
        id = consulta_->fieldByName(combo_->lookupField()).asInteger();
    }
    reject();
    AbrirMantenimiento(tipo, id);
}

// QDialog's accept() and reject() both end here, so one override covers accepting, cancelling and
// the dialog closing by itself.
void TFormImprimirPlantilla::done(int r) {
    // A printer chosen here does not stay chosen for the rest of the program.
    if (DatosInformes) DatosInformes->IndiceImpresora = ImpresoraInicial;
    QDialog::done(r);
}

// ---------------------------------------------------------------------------

TFormImprimirListado::TFormImprimirListado(QWidget *parent) : TFormImprimirPlantilla(parent, true) {
    setObjectName(QStringLiteral("FormImprimirListado"));
}

bool TFormImprimirListado::AbrirPlantillas() {
    TqvIBQuery &q = Plantillas();
    // Type 6030 with an upper limit of 0 selects BETWEEN 6030 AND 6030, that type alone.
    const int hasta = TipoListadoHasta == 0 ? TipoListado : TipoListadoHasta;
    q.close();
    // The base class and PlantillaElegida() read these columns by name: LISTADO in Blob(),
    // TIPOLISTADO for the maintenance window, IMPRESORA_DEFECTO for the printer, OBSERVACIONES for
    // the remarks. Dropping one breaks its reader, not this query.
    q.sql().setText(QStringList{
        QStringLiteral(
            "SELECT IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, OBSERVACIONES, IMPRESORA_DEFECTO FROM Listados"),
        QStringLiteral("WHERE ((TipoListado BETWEEN %1 AND ").arg(TipoListado), QString::number(hasta),
        QStringLiteral(") AND (GrupoEmpresas = %1))").arg(GrupoEmpresasActivo),
        QStringLiteral("ORDER BY TIPOLISTADO, NOMBRE")}
                        .join(QLatin1Char('\n')));
    q.open();
    q.first();
    if (q.isEmpty() || q.fieldByName(QStringLiteral("IDLISTADOS")).isNull()) {
        MostrarMensaje(QStringLiteral("Imprimir Listado"), QStringLiteral("No existen listados definidos ..."));
        return false;
    }
    return true;
}

void TFormImprimirListado::PlantillaElegida() {
    // Cleared first, because appendPlainText() would add to the remarks of the template chosen
    // before.
    memo_->clear();
    memo_->appendPlainText(Plantillas().fieldByName(QStringLiteral("OBSERVACIONES")).asString());
    ElegirImpresoraPlantilla();
}

void TFormImprimirListado::Salida(int Indice) {
    // Dereferenced without a test: ImprimirListadoTipo() has checked it before creating the
    // dialog.
    TDatosInformes &i = *DatosInformes;
    // The dialog's parent, not the dialog, which closes as soon as the output returns.
    i.VentanaPadre = parentWidget();
    switch (Indice) {
        case 0:
            // Errors of the screen output are handled on the spot; those of the printer and e-mail
            // outputs go up to the guard around AceptarClick().
            try {
                EscribirSalidaPantalla(IndiceFiltroExportacion);
                i.PrevisualizarListado(Blob());
            } catch (...) {
                TratarExcepcion(std::current_exception());
            }
            break;
        case 1:
            i.IndiceImpresora = ImpresoraSeleccionada;
            i.Copias = RxSpinEditCopias->value();
            i.ImprimirPlantillaListado(Blob());
            break;
        case 2:
            // E-mail uses the same preview call as the screen; what differs is the output set up
            // beforehand with the attachment's name, so that step must come first.
            NombreArchivo = FicheroAdjuntoEMail(NombrePlantilla());
            EscribirSalidaEMail(NombreArchivo, IndiceFiltroExportacion);
            i.PrevisualizarListado(Blob());
            break;
        default:
            break;
    }
}

void TFormImprimirListado::AbrirMantenimiento(int Tipo, int Id) {
    // Tested first because calling an empty std::function throws std::bad_function_call.
    if (RutinasImpresion().AbrirMantenimientoListados) RutinasImpresion().AbrirMantenimientoListados(Tipo, Id);
}

void ImprimirListadoTipo(int TipoListado, int TipoListadoHasta, QWidget *Padre) {
    ui::guard([&] {
        if (!DatosComunes || !DatosInformes) throw std::runtime_error("No se ha creado el módulo de informes.");
        // An unknown type gives null, hence no main dataset, and the function returns without a
        // message just as it does for a closed one.
        const TTipoListado *t = BuscarTipoListado(TipoListado);
        db::DataSet *principal = t ? DataSetPorNombre(*DatosComunes, t->DataSetPrincipal) : nullptr;
        // The window's own list must be there: nothing is printed from a closed one.
        if (!principal || !principal->active()) return;
        PrepararDisenadorListado(*DatosComunes, *DatosInformes, TipoListado);
        ui::Modal<TFormImprimirListado> dialogoModal(Padre);
        TFormImprimirListado &dialogo = *dialogoModal;
        dialogo.TipoListado = TipoListado;
        dialogo.TipoListadoHasta = TipoListadoHasta;
        dialogoModal.exec();
    });
}
