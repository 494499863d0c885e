/*
 * Shows a modal dialog that gathers what a receipts remittance needs and hands it, as one
 * TDatosPresentadorRemesa, to GenerarRemesaConDatos. GenerarRemesa asks through the replaceable
 * function PedirDatosRemesa, which by default runs the dialog. Inside the dialog, the confirm
 * handlers of the lookups keep the chosen ids in members, where zero means nothing chosen. The
 * accept button refuses to close while one of those ids is zero or the fixed amount cannot be
 * read, so Datos is meant to be called after an accepted exec. Showing the dialog resets the ids,
 * the dates and the fixed amount, so choices have to be made after it appears.
 */
#include "modulo/facturacion/DialogoDatosPresentadorRemesa.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "plataforma/ui/silentabort.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Line break for the message texts below; putting it first leaves a gap above the first sentence.
const QString kLfCr = QStringLiteral("\n\r");

QString campo(TqvDBEditLookup *e, const char *nombre) {
    db::Field *f = e->DataSetResultado().findField(QLatin1String(nombre));
    return f && !f->isNull() ? f->asString() : QString();
}

// No exception may cross a Qt frame: report it and go on.
template <typename F>
void protegido(F &&f) {
    try {
        f();
    } catch (...) {
        // std::current_exception only holds the exception while its handler is running, so it has
        // to be taken here inside the catch.
        ui::reportException(std::current_exception());
    }
}
}  // namespace

// The order matters: the Crear methods allocate the controls, ConstruirDisposicion places them and
// gives them their parent, and ConectarEventos comes last because it dereferences nearly all of
// them.
TFormDialogoDatosPresentadorRemesa::TFormDialogoDatosPresentadorRemesa(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoDatosPresentadorRemesa"));
    setWindowTitle(QStringLiteral("  Datos para Generar la Remesa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    CrearFormato();
    CrearBusquedas();
    CrearDatosSoporte();
    CrearRutaYBotones();
    ConstruirDisposicion();
    // Without a session the dialog is still built, but its lookups are given no database.
    if (DatosSesion)
        for (TqvDBEditLookup *l : {qvDBEditLookupBancoDestino, qvDBEditLookupCartera, qvDBEditLookupIva})
            l->SetDataBase(&DatosSesion->BaseDatosKelvo);
    ConectarEventos();
}

// Each pair of radio buttons lives in its own group box. Qt makes radio buttons exclusive among
// siblings of the same parent, so with one shared parent choosing a type would uncheck the format.
void TFormDialogoDatosPresentadorRemesa::CrearFormato() {
    RadioGroupFormato = new QGroupBox;
    RadioGroupFormato->setObjectName(QStringLiteral("RadioGroupFormato"));
    RadioDescuento = new QRadioButton(QStringLiteral("Remesa al Descuento  (58)"));
    RadioDescuento->setObjectName(QStringLiteral("RadioDescuento"));
    RadioIngreso = new QRadioButton(QStringLiteral("Remesa al Ingreso      (19)"));
    RadioIngreso->setObjectName(QStringLiteral("RadioIngreso"));
    RadioIngreso->setChecked(true);
    auto *lf = new QVBoxLayout(RadioGroupFormato);
    lf->addWidget(RadioDescuento);
    lf->addWidget(RadioIngreso);
    RadioGroupTipoFormato = new QGroupBox;
    RadioGroupTipoFormato->setObjectName(QStringLiteral("RadioGroupTipoFormato"));
    RadioEstandar = new QRadioButton(QStringLiteral("Estandar"));
    RadioEstandar->setObjectName(QStringLiteral("RadioEstandar"));
    RadioBBV = new QRadioButton(QStringLiteral("BBV"));
    RadioBBV->setObjectName(QStringLiteral("RadioBBV"));
    RadioEstandar->setChecked(true);
    auto *lt = new QHBoxLayout(RadioGroupTipoFormato);  // two columns
    lt->addWidget(RadioEstandar);
    lt->addWidget(RadioBBV);
}

// The bank, the portfolio and the VAT, each with what its choice shows beside it.
void TFormDialogoDatosPresentadorRemesa::CrearBusquedas() {
    // Builds a box that only displays text: it cannot be edited, and NoFocus keeps it out of the
    // tab order and stops a click from moving the focus into it.
    auto soloLectura = [](const char *nombre) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    qvDBEditLookupBancoDestino = new TqvDBEditLookup;
    qvDBEditLookupBancoDestino->setObjectName(QStringLiteral("qvDBEditLookupBancoDestino"));
    qvDBEditLookupBancoDestino->Caption_Ventana = QStringLiteral("Seleccione un Banco");
    // The aliases are what the confirm handler looks up by name, so renaming one here would
    // silently leave its box empty. COALESCE is needed because joining text with a NULL gives
    // NULL, and one missing part would blank the whole account. With parts 1234, NULL, 12 and 345
    // the result is "1234 /  / 12 / 345".
    qvDBEditLookupBancoDestino->SetSQL(
        {QStringLiteral("SELECT B.CODIGO AS CODIGO,"),
         QStringLiteral("B.NOMBRE AS BANCO, COALESCE(B.CODIGOBANCO, '') || ' / ' || COALESCE(B.CODIGOSUCURSAL, '') || "
                        "' / ' || COALESCE(B.DC, '') || ' / ' || COALESCE(B.NUMEROCUENTA, '') AS CUENTABANCOREMESA, "
                        "B.IDBANCOS"),
         QStringLiteral("FROM BANCOS B"), QStringLiteral("ORDER BY B.CODIGO")});
    // The account and IDBANCOS have no entry here, but they must stay in the query because the
    // confirm handler reads them from the result.
    qvDBEditLookupBancoDestino->SetFormatoCampos({QStringLiteral("CODIGO@4@Código"), QStringLiteral("BANCO@35@Banco")});
    EditNombreBanco = soloLectura("EditNombreBanco");
    EditCuentaBanco = soloLectura("EditCuentaBanco");

    qvDBEditLookupCartera = new TqvDBEditLookup;
    qvDBEditLookupCartera->setObjectName(QStringLiteral("qvDBEditLookupCartera"));
    qvDBEditLookupCartera->Caption_Ventana = QStringLiteral("Seleccione una Cartera");
    qvDBEditLookupCartera->SetSQL({QStringLiteral("SELECT C.CODIGO AS CODIGO,"),
                                   QStringLiteral("C.NOMBRE AS NOMBRE, C.IDCARTERAS"),
                                   QStringLiteral("FROM CARTERAS C"), QStringLiteral("ORDER BY C.CODIGO")});
    qvDBEditLookupCartera->SetFormatoCampos({QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Cartera")});
    EditNombreCartera = soloLectura("EditNombreCartera");

    qvDBEditLookupIva = new TqvDBEditLookup;
    qvDBEditLookupIva->setObjectName(QStringLiteral("qvDBEditLookupIva"));
    qvDBEditLookupIva->Caption_Ventana = QStringLiteral("Seleccione un Tipo de IVA");
    // PORCENTAJEIVA is used twice on confirming, as the rate kept for the remittance and as text
    // beside the lookup; IDTABLAIVA is the id that the accept button requires.
    qvDBEditLookupIva->SetSQL({QStringLiteral("SELECT I.CODIGO AS CODIGO,"),
                               QStringLiteral("I.NOMBRE AS NOMBRE, I.PORCENTAJEIVA, I.IDTABLAIVA"),
                               QStringLiteral("FROM TABLAIVA I"), QStringLiteral("ORDER BY I.CODIGO")});
    qvDBEditLookupIva->SetFormatoCampos({QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre"),
                                         QStringLiteral("PORCENTAJEIVA@8@% Iva")});
    EditIva = soloLectura("EditIva");
}

// The dates, the presenter's codes and the fixed receipt.
void TFormDialogoDatosPresentadorRemesa::CrearDatosSoporte() {
    qvDBDateTimePickerFechaSoporte = new TqvDBDateTimePicker;
    qvDBDateTimePickerFechaSoporte->setObjectName(QStringLiteral("qvDBDateTimePickerFechaSoporte"));
    qvDBDateTimePickerFechaCargo = new TqvDBDateTimePicker;
    qvDBDateTimePickerFechaCargo->setObjectName(QStringLiteral("qvDBDateTimePickerFechaCargo"));
    // Both dates start at the present moment, and FormShow sets them again when the dialog
    // appears.
    for (TqvDBDateTimePicker *d : {qvDBDateTimePickerFechaSoporte, qvDBDateTimePickerFechaCargo}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDateTime(QDateTime::currentDateTime());
    }
    MaskEditCodigoIne = new QLineEdit(QStringLiteral("000000000"));
    MaskEditCodigoIne->setObjectName(QStringLiteral("MaskEditCodigoIne"));
    MaskEditCodigoIne->setMaxLength(9);
    MaskEditSufijo = new QLineEdit(QStringLiteral("000"));
    MaskEditSufijo->setObjectName(QStringLiteral("MaskEditSufijo"));
    MaskEditSufijo->setMaxLength(3);

    CheckBoxAplicarImporteFijo = new QCheckBox(QStringLiteral(" Aplicar Recibo Fijo"));
    CheckBoxAplicarImporteFijo->setObjectName(QStringLiteral("CheckBoxAplicarImporteFijo"));
    // The starting text uses the decimal comma that BotonAceptarClick expects, so ticking the box
    // without typing gives an amount of 0. The limit of nine characters counts the comma:
    // "123456,78" just fits.
    EditImporteFijo = new QLineEdit(QStringLiteral("0,0"));
    EditImporteFijo->setObjectName(QStringLiteral("EditImporteFijo"));
    EditImporteFijo->setMaxLength(9);
    BotonAyudaAnios = new QPushButton(QStringLiteral("?"));
    BotonAyudaAnios->setObjectName(QStringLiteral("BotonAyudaAnios"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could press this one. With
    // it and the cancel button opted out, Enter goes to BotonAceptar.
    BotonAyudaAnios->setAutoDefault(false);
}

void TFormDialogoDatosPresentadorRemesa::CrearRutaYBotones() {
    FilenameEditRuta = new QLineEdit(QStringLiteral("A:\\RECIBO00.DSK"));
    FilenameEditRuta->setObjectName(QStringLiteral("FilenameEditRuta"));
    FilenameEditRuta->setToolTip(QStringLiteral("Seleccione Unidad y Nombre de Fichero.\nCon F2 muestra dialogo."));
    // Sends the key presses of this box through eventFilter first, which is how F2 opens the file
    // dialog.
    FilenameEditRuta->installEventFilter(this);
    BotonElegirRuta = new QToolButton;
    BotonElegirRuta->setObjectName(QStringLiteral("BotonElegirRuta"));
    BotonElegirRuta->setText(QStringLiteral("..."));

    BotonAceptar = new QPushButton(QStringLiteral("Crear Remesa"));
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setAutoDefault(false);
}

// The controls join the dialog in the grid's order, which is their tab order.
void TFormDialogoDatosPresentadorRemesa::ConstruirDisposicion() {
    // The grid has four columns and f is the current row. The f++ sits on the last widget of each
    // row, so a control added to a row must go before it; for example, the bank row fills columns
    // 0 to 3 and only the account box moves on to the next row.
    auto *g = new QGridLayout;
    int f = 0;
    g->addWidget(RadioGroupFormato, f, 0, 1, 2);
    g->addWidget(RadioGroupTipoFormato, f++, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Banco Receptor")), f, 0);
    g->addWidget(qvDBEditLookupBancoDestino, f, 1);
    g->addWidget(EditNombreBanco, f, 2);
    g->addWidget(EditCuentaBanco, f++, 3);
    g->addWidget(new QLabel(QStringLiteral("Cartera")), f, 0);
    g->addWidget(qvDBEditLookupCartera, f, 1);
    g->addWidget(EditNombreCartera, f++, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Iva a Aplicar ")), f, 0);
    g->addWidget(qvDBEditLookupIva, f, 1);
    g->addWidget(EditIva, f, 2);
    g->addWidget(new QLabel(QStringLiteral("(IMPORTE IVA INCLUIDO )")), f++, 3);
    g->addWidget(new QLabel(QStringLiteral("Fecha Soporte")), f, 0);
    g->addWidget(qvDBDateTimePickerFechaSoporte, f, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha Cargo")), f, 2);
    g->addWidget(qvDBDateTimePickerFechaCargo, f++, 3);
    g->addWidget(new QLabel(QStringLiteral("Código I.N.E.")), f, 0);
    g->addWidget(MaskEditCodigoIne, f, 1);
    g->addWidget(new QLabel(QStringLiteral("Sufijo")), f, 2);
    g->addWidget(MaskEditSufijo, f++, 3);
    auto *fijo = new QHBoxLayout;
    fijo->addWidget(CheckBoxAplicarImporteFijo);
    fijo->addWidget(EditImporteFijo);
    fijo->addWidget(BotonAyudaAnios);
    g->addLayout(fijo, f++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Dirección del Archivo")), f, 0);
    auto *ruta = new QHBoxLayout;
    ruta->addWidget(FilenameEditRuta);
    ruta->addWidget(BotonElegirRuta);
    g->addLayout(ruta, f++, 1, 1, 3);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BotonAceptar);
    botones->addWidget(BitBtnCancelar);
    // Until here the controls have no parent. Installing this layout on the dialog and adding the
    // others to it makes them the dialog's children, so Qt deletes them with it.
    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(botones);
}

void TFormDialogoDatosPresentadorRemesa::ConectarEventos() {
    // clicked comes from the user's action and not from setChecked, so code that changes the
    // format must call RadioGroupFormatoClick itself, as FormShow does. It also fires on a button
    // that is already checked: with the discount format and BBV chosen, clicking the discount
    // again puts the type back to Estandar.
    for (QRadioButton *r : {RadioDescuento, RadioIngreso})
        connect(r, &QRadioButton::clicked, this, [this] { protegido([this] { RadioGroupFormatoClick(); }); });
    qvDBEditLookupBancoDestino->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupBancoDestinoConfirmarCambios();
    };
    qvDBEditLookupCartera->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupCarteraConfirmarCambios(); };
    qvDBEditLookupIva->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupIvaConfirmarCambios(); };
    connect(BotonAyudaAnios, &QPushButton::clicked, this, [this] { protegido([this] { BotonAyudaAniosClick(); }); });
    connect(BotonElegirRuta, &QToolButton::clicked, this, [this] { protegido([this] { ElegirFichero(); }); });
    connect(BotonAceptar, &QPushButton::clicked, this, [this] { protegido([this] { BotonAceptarClick(); }); });
    // Rejecting makes exec return something other than Accepted, so PedirDatosRemesaDialogo
    // returns false without calling Datos.
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormDialogoDatosPresentadorRemesa::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    protegido([this] { FormShow(); });
    // Centres the window by placing its corner at the screen's centre less the window's own. On a
    // free area of 1920 by 1080 starting at 0,0, a dialog of 600 by 400 goes to 959 - 299 = 660
    // and 539 - 199 = 340.
    if (QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Returning true consumes F2 so the line edit never receives it; other events take the normal
// path.
bool TFormDialogoDatosPresentadorRemesa::eventFilter(QObject *o, QEvent *e) {
    if (o == FilenameEditRuta && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        protegido([this] { ElegirFichero(); });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFormDialogoDatosPresentadorRemesa::FormShow() {
    // Brings the type group into line with the checked format; with the initial choice of Ingreso
    // it becomes disabled.
    RadioGroupFormatoClick();
    qvDBDateTimePickerFechaSoporte->setDateTime(QDateTime::currentDateTime());
    qvDBDateTimePickerFechaCargo->setDateTime(QDateTime::currentDateTime());
    // BotonAceptarClick relies on these zeros to notice a lookup that was never confirmed.
    IdBancoSeleccionado = IdCarteraSeleccionada = IdIvaSeleccionado = 0;
    ImporteFijo = 0;
    AplicarImporteFijo = false;
    // Banks belong to a company, portfolios to the company group.
    qvDBEditLookupBancoDestino->ValorGrupoEmpresas = EmpresaActiva;
    // ValorGrupoEmpresas carries a company id here and a group id for the portfolios; the search
    // option tells the lookup which of the two filters to apply, so value and option must be
    // changed together.
    qvDBEditLookupBancoDestino->SetOpcionesBusqueda(TConjuntoOpciones{Filtrar_por_Empresa});
    qvDBEditLookupCartera->ValorGrupoEmpresas = GrupoEmpresasActivo;
    qvDBEditLookupCartera->SetOpcionesBusqueda(TConjuntoOpciones{Filtrar_por_Grupo_de_Empresas});
    qvDBEditLookupIva->ValorGrupoEmpresas = GrupoEmpresasActivo;
}

// The type can be chosen only for the discount format. Resetting to Estandar before disabling the
// group keeps a BBV choice from surviving, unseen, into an Ingreso remittance.
void TFormDialogoDatosPresentadorRemesa::RadioGroupFormatoClick() {
    RadioEstandar->setChecked(true);
    RadioGroupTipoFormato->setEnabled(!RadioIngreso->isChecked());
}

void TFormDialogoDatosPresentadorRemesa::qvDBEditLookupBancoDestinoConfirmarCambios() {
    // The id is taken from the confirmed row, not from the typed code, so typing a code without
    // confirming it leaves the bank unselected.
    IdBancoSeleccionado = campo(qvDBEditLookupBancoDestino, "IDBANCOS").toInt();
    qvDBEditLookupBancoDestino->setText(campo(qvDBEditLookupBancoDestino, "CODIGO"));
    EditNombreBanco->setText(campo(qvDBEditLookupBancoDestino, "BANCO"));
    EditCuentaBanco->setText(campo(qvDBEditLookupBancoDestino, "CUENTABANCOREMESA"));
}

void TFormDialogoDatosPresentadorRemesa::qvDBEditLookupCarteraConfirmarCambios() {
    IdCarteraSeleccionada = campo(qvDBEditLookupCartera, "IDCARTERAS").toInt();
    qvDBEditLookupCartera->setText(campo(qvDBEditLookupCartera, "CODIGO"));
    EditNombreCartera->setText(campo(qvDBEditLookupCartera, "NOMBRE"));
}

void TFormDialogoDatosPresentadorRemesa::qvDBEditLookupIvaConfirmarCambios() {
    IdIvaSeleccionado = campo(qvDBEditLookupIva, "IDTABLAIVA").toInt();
    PorcentajeIva = campo(qvDBEditLookupIva, "PORCENTAJEIVA").toDouble();
    qvDBEditLookupIva->setText(campo(qvDBEditLookupIva, "CODIGO"));
    // A rate with the text 21 and the name General is shown as "21%  General".
    EditIva->setText(campo(qvDBEditLookupIva, "PORCENTAJEIVA") + QStringLiteral("%  ") +
                     campo(qvDBEditLookupIva, "NOMBRE"));
}

void TFormDialogoDatosPresentadorRemesa::BotonAyudaAniosClick() {
    MostrarDialogo(QStringLiteral(" Ayuda"),
                   QStringLiteral("  Si se marca esta opción se le asignará a todos") + kLfCr +
                       QStringLiteral("  los recibos este importe con IVA INCLUIDO. ") + kLfCr +
                       QStringLiteral("  El mismo para todos. El total de la Remesa ") + kLfCr +
                       QStringLiteral("  será este importe multiplicado por el número ") + kLfCr +
                       QStringLiteral("  de recibos."),
                   4, 1);
}

// Checks in order and stops at the first failure with one message. Each early return skips accept,
// so the dialog stays open with what the user has entered.
void TFormDialogoDatosPresentadorRemesa::BotonAceptarClick() {
    if (IdBancoSeleccionado == 0) {
        MostrarMensaje(QStringLiteral("  Falta el Banco"), kLfCr + QStringLiteral("  Debe de seleccionar un Banco"));
        return;
    }
    if (IdCarteraSeleccionada == 0) {
        MostrarMensaje(QStringLiteral("  Falta la Cartera"),
                       kLfCr + QStringLiteral("  Debe de seleccionar una Cartera"));
        return;
    }
    if (IdIvaSeleccionado == 0) {
        MostrarMensaje(QStringLiteral("  Falta el Iva"),
                       kLfCr + QStringLiteral("  Debe de seleccionar el Iva que se le va a aplicar a los precios"));
        return;
    }
    AplicarImporteFijo = CheckBoxAplicarImporteFijo->isChecked();
    if (AplicarImporteFijo) {
        QString t = EditImporteFijo->text().trimmed();
        // A dot is refused outright, since after the comma is replaced "1.234" would be read as
        // 1.234 instead of as a thousand and more. "12,50" becomes "12.50" and gives 12.5;
        // "1,234,5" becomes "1.234.5" and fails the conversion, as does an empty box.
        bool ok = !t.contains(QLatin1Char('.'));
        double v = 0;
        if (ok) v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) {
            MostrarMensaje(QStringLiteral(" Importe Fijo"),
                           kLfCr +
                               QStringLiteral("  Importe Fijo Incorrecto, debe de introducir un importe correcto.") +
                               kLfCr + QStringLiteral("  El separador decimal es la coma \",\""));
            return;
        }
        // Stored only when the box is ticked and the text is valid; otherwise the 0 set by
        // FormShow remains.
        ImporteFijo = v;
    }
    accept();
}

void TFormDialogoDatosPresentadorRemesa::ElegirFichero() {
    const QString f =
        QFileDialog::getSaveFileName(this, QStringLiteral("Seleccione ubicación para guardar el archivo de Remesa"),
                                     FilenameEditRuta->text(), QStringLiteral("Archivos DSK (*.DSK)"));
    // An empty name means the user cancelled, so the path already in the box is kept.
    if (f.isEmpty()) return;
    // Adds the extension unless it is there in any case: "REM1" becomes "REM1.DSK", "rem1.dsk" is
    // left alone and "rem1.txt" becomes "rem1.txt.DSK". A path typed straight into the box does
    // not pass through here.
    FilenameEditRuta->setText(f.endsWith(QLatin1String(".DSK"), Qt::CaseInsensitive) ? f : f + QStringLiteral(".DSK"));
}

// Copies the choices out so the caller needs nothing from the dialog afterwards. The ids, the rate
// and the fixed amount come from members filled by the handlers; the rest is read from the
// controls at the time of the call.
TDatosPresentadorRemesa TFormDialogoDatosPresentadorRemesa::Datos() const {
    TDatosPresentadorRemesa d;
    // 1 is Ingreso and 0 is the discount, the reverse of the order of the buttons on screen.
    d.Formato = RadioIngreso->isChecked() ? 1 : 0;
    d.TipoFormato = RadioBBV->isChecked() ? 1 : 0;
    d.IdBancoSeleccionado = IdBancoSeleccionado;
    d.IdCarteraSeleccionada = IdCarteraSeleccionada;
    d.IdIvaSeleccionado = IdIvaSeleccionado;
    d.PorcentajeIva = PorcentajeIva;
    d.AplicarImporteFijo = AplicarImporteFijo;
    d.ImporteFijo = ImporteFijo;
    d.FechaSoporte = qvDBDateTimePickerFechaSoporte->dateTime();
    d.FechaCargo = qvDBDateTimePickerFechaCargo->dateTime();
    d.CodigoIne = MaskEditCodigoIne->text();
    d.Sufijo = MaskEditSufijo->text();
    d.Fichero = FilenameEditRuta->text();
    return d;
}

// The dialog is local, so its data must be copied before returning. On cancelling, Datos is left
// as the caller passed it.
bool PedirDatosRemesaDialogo(TDatosPresentadorRemesa &Datos) {
    TFormDialogoDatosPresentadorRemesa dialogo;
    if (dialogo.exec() != QDialog::Accepted) return false;
    Datos = dialogo.Datos();
    return true;
}

// Replacing this function lets GenerarRemesa obtain its data without opening the window. A
// replacement must return true only once it has filled Datos.
std::function<bool(TDatosPresentadorRemesa &Datos)> PedirDatosRemesa = PedirDatosRemesaDialogo;

bool GenerarRemesa() {
    TDatosPresentadorRemesa datos;
    // The first test comes before the call because invoking an empty std::function throws; having
    // no function set is handled like a cancelled dialog.
    if (!PedirDatosRemesa || !PedirDatosRemesa(datos)) {
        MostrarMensaje(QStringLiteral("Aviso"), QStringLiteral("La Remesa no fue generada."));
        return false;
    }
    return GenerarRemesaConDatos(datos);
}
