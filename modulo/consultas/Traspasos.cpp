/*
 * Runs the import of contracts from two text files of a chosen folder, as one dialog from the
 * choices to the report. The start button checks the folder, its files and the contract type,
 * passes the choices to the shared import module and lets it work inside that module's
 * transaction. How the import ends decides what follows: a run declared not done is rolled back,
 * and any other ending is committed, with a warning if it was cut short. Only after the commit is
 * the user told the result and offered the error logs. While the import runs a flag blocks closing
 * the dialog and starting again.
 */
#include "modulo/consultas/Traspasos.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/consultas/ImportacionDatos.h"
#include "modulo/consultas/ModuloTraspasos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvServicios.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Kept in a replaceable function so that the way a log is opened can be changed without touching
// the dialog; by default the system opens it with the program set for its type.
std::function<bool(const QString &)> TFormTraspasos::AbrirDocumento = [](const QString &Ruta) {
    return sys::startDocument(Ruta);
};

// The controls must exist before the lookup gets its database and the events are connected.
// Without a session the dialog is still built, but its lookup is given no database.
TFormTraspasos::TFormTraspasos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormTraspasos"));
    setWindowTitle(QStringLiteral("Traspos de Contratos desde Kelvo MS-DOS"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ConstruirDisposicion();
    if (DatosSesion) qvDBEditLookupTipoContado->SetDataBase(&DatosSesion->BaseDatosKelvo);
    ConectarEventos();
}

// Each part joins the dialog as soon as it is made: the order they join in is
// the order of the focus.
void TFormTraspasos::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    CrearTitulo(raiz);
    CrearTipoContrato(raiz);
    CrearRuta(raiz);
    CrearExiste(raiz);
    CrearNota(raiz);
    CrearProgreso(raiz);
    CrearBotones(raiz);
}

// Title with the help button.
void TFormTraspasos::CrearTitulo(QVBoxLayout *raiz) {
    auto *titulo = new QHBoxLayout;
    auto *labelTitulo = new QLabel(QStringLiteral("Traspaso de Contratos desde Kelvo"));
    QFont f = labelTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    labelTitulo->setFont(f);
    titulo->addWidget(labelTitulo, 1);
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->SetCaption(QStringLiteral("Ayuda"));
    qvBotonAyuda->setMinimumSize(60, 24);
    titulo->addWidget(qvBotonAyuda);
    // The title label was made without a parent; it gets the dialog as parent here, when its row
    // joins the main layout.
    raiz->addLayout(titulo);
}

// Contract type.
void TFormTraspasos::CrearTipoContrato(QVBoxLayout *raiz) {
    auto *marcoTipo = new QGroupBox(QStringLiteral("  Seleccione un Tipo de Contrato para el traspaso:  "));
    auto *capaTipo = new QVBoxLayout(marcoTipo);
    auto *filaTipo = new QHBoxLayout;
    filaTipo->addWidget(new QLabel(QStringLiteral("- Tipo Contrato :")));
    qvDBEditLookupTipoContado = new TqvDBEditLookup;
    qvDBEditLookupTipoContado->setObjectName(QStringLiteral("qvDBEditLookupTipoContado"));
    // The left joins keep a contract type in the list even when it has no main article, warehouse
    // or series. The type's own code and name stay unaliased, because the confirmation handler
    // reads them as CODIGO and NOMBRE, while those of the joined tables get names of their own.
    qvDBEditLookupTipoContado->SetSQL(
        {QStringLiteral("SELECT CT.CODIGO,"),
         QStringLiteral("CT.NOMBRE, CT.IDCONTRATOSTIPOS, CT.IDSERIEALBARAN, CT.IDARTICULOPRINCIPAL, CT.TEXTOFACTURA,"),
         QStringLiteral("CT.IDALMACENFICHA, CT.REFERENCIAALBARAN, CT.TIPOVENCIMIENTOS, CT.TOTALPORVENCIMIENTOSN,"),
         QStringLiteral(
             "CT.DETALLARALBARANSN, A.CODIGO AS CODIGOARTICULODEFECTO, A.NOMBRE AS NOMBREARTICULOPRINCIPAL,"),
         QStringLiteral("AL.CODIGO AS CODIGOALMACEN, AL.NOMBRE AS NOMBREALMACEN, S.CODIGO AS CodigoSerie,"),
         QStringLiteral("S.NOMBRE AS NombreSerie"), QStringLiteral("FROM CONTRATOSTIPOS CT"),
         QStringLiteral("LEFT JOIN ARTICULOS A ON A.IDARTICULOS = CT.IDARTICULOPRINCIPAL"),
         QStringLiteral("LEFT JOIN ALMACENES AL ON AL.IDALMACENES = CT.IDALMACENFICHA"),
         QStringLiteral("LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = CT.IDSERIEALBARAN"),
         QStringLiteral("ORDER BY CT.CODIGO")});
    qvDBEditLookupTipoContado->SetFormatoCampos(
        {QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")});
    qvDBEditLookupTipoContado->Caption_Ventana = QStringLiteral("Seleccionar Tipo de Contrato");
    filaTipo->addWidget(qvDBEditLookupTipoContado);
    LabelNombreTipoContado = new QLabel(QStringLiteral("Nombre Tipo"));
    LabelNombreTipoContado->setObjectName(QStringLiteral("LabelNombreTipoContado"));
    filaTipo->addWidget(LabelNombreTipoContado, 1);
    capaTipo->addLayout(filaTipo);
    capaTipo->addWidget(new QLabel(
        QStringLiteral("Nota: En este Tipo de Contrato se irán insertando todos los contratos del traspaso")));
    raiz->addWidget(marcoTipo);
}

// Folder of the export files.
void TFormTraspasos::CrearRuta(QVBoxLayout *raiz) {
    auto *marcoRuta = new QGroupBox(QStringLiteral("  Ruta de enlace con Kelvo MS-DOS:  "));
    auto *capaRuta = new QVBoxLayout(marcoRuta);
    capaRuta->addWidget(new QLabel(QStringLiteral("- Directorio donde se encuentran los archivos:")));
    auto *filaRuta = new QHBoxLayout;
    DirectoryEditEnlace = new QLineEdit;
    DirectoryEditEnlace->setObjectName(QStringLiteral("DirectoryEditEnlace"));
    DirectoryEditEnlace->setToolTip(QStringLiteral("Ruta de enlace\ncon Kelvo MS-DOS"));
    filaRuta->addWidget(DirectoryEditEnlace, 1);
    BotonDirectorio = new QToolButton;
    BotonDirectorio->setObjectName(QStringLiteral("BotonDirectorio"));
    BotonDirectorio->setText(QStringLiteral("..."));
    BotonDirectorio->setToolTip(QStringLiteral("Pulse aquí para seleccionar la ruta de enlace"));
    filaRuta->addWidget(BotonDirectorio);
    capaRuta->addLayout(filaRuta);
    capaRuta->addWidget(new QLabel(QStringLiteral("XCONTRAT.TXT  y  XLCONTRA.TXT")));
    raiz->addWidget(marcoRuta);
}

// What to do with numbers that exist already.
void TFormTraspasos::CrearExiste(QVBoxLayout *raiz) {
    GroupBoxExiste = new TqvGroupBox(QStringLiteral("  Si ya existe el Numero de Contrato entonces:  "));
    auto *capaExiste = new QVBoxLayout(GroupBoxExiste);
    RadioButtonInsertarFinal = new QRadioButton(
        QStringLiteral("  Insertar al final del Tipo. Se le asigna otro código diferente al que tenía en Cobol"));
    RadioButtonInsertarFinal->setObjectName(QStringLiteral("RadioButtonInsertarFinal"));
    // Adding at the end is the choice unless the user changes it, so existing contracts are not
    // overwritten by default. The two buttons exclude each other because they share the group box
    // as parent.
    RadioButtonInsertarFinal->setChecked(true);
    RadioButtonSobreescribir = new QRadioButton(QStringLiteral("  Sobreescribir datos. Repetir Traspaso"));
    RadioButtonSobreescribir->setObjectName(QStringLiteral("RadioButtonSobreescribir"));
    capaExiste->addWidget(RadioButtonInsertarFinal);
    capaExiste->addWidget(RadioButtonSobreescribir);
    raiz->addWidget(GroupBoxExiste);
}

void TFormTraspasos::CrearNota(QVBoxLayout *raiz) {
    MemoImportante = new QPlainTextEdit;
    MemoImportante->setObjectName(QStringLiteral("MemoImportante"));
    MemoImportante->setReadOnly(true);
    MemoImportante->setPlainText(QStringList{
        QStringLiteral("  Importante: Antes de realizar el traspaso de contratos se debe de realizar el traspaso "),
        QStringLiteral("  de todos los CLIENTES, ARTÍCULOS y SERIES de venta que intervienen en los contratos,"),
        QStringLiteral("  tienen que coincidir los códigos de estos en Kelvo Cobol y en Kelvo SQL."),
        QStringLiteral("  Si lo anterior no se cumple se producirán múltiples fallos.")}
                                     .join(QLatin1Char('\n')));
    MemoImportante->setMaximumHeight(80);
    raiz->addWidget(MemoImportante);
}

// Progress of the run, hidden until it starts.
void TFormTraspasos::CrearProgreso(QVBoxLayout *raiz) {
    PanelTraspasando = new QFrame;
    PanelTraspasando->setObjectName(QStringLiteral("PanelTraspasando"));
    auto *capaProgreso = new QVBoxLayout(PanelTraspasando);
    LabelTablaTraspaso = new QLabel(QStringLiteral("Traspasando Contratos ..."));
    LabelTablaTraspaso->setObjectName(QStringLiteral("LabelTablaTraspaso"));
    capaProgreso->addWidget(LabelTablaTraspaso);
    // The bar has a panel of its own so that it can be hidden at the end of the run while the
    // label above it stays in view.
    PanelBarra = new QWidget;
    PanelBarra->setObjectName(QStringLiteral("PanelBarra"));
    auto *capaBarra = new QHBoxLayout(PanelBarra);
    capaBarra->setContentsMargins(0, 0, 0, 0);
    BarraDeProgreso = new TDistractBar(PanelBarra);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    BarraDeProgreso->SetBarCount(28);
    BarraDeProgreso->SetBarSpacing(0);
    BarraDeProgreso->SetBarColorOn(QColor(255, 183, 111));
    BarraDeProgreso->SetBarColorOnEnd(Qt::blue);
    BarraDeProgreso->SetBarColorOffEnd(Qt::red);
    BarraDeProgreso->SetProcess(apFillLeft);
    BarraDeProgreso->SetInterval(200);
    BarraDeProgreso->SetCaption(QStringLiteral("Abriendo base de datos ..."));
    BarraDeProgreso->setMinimumHeight(20);
    capaBarra->addWidget(BarraDeProgreso);
    capaProgreso->addWidget(PanelBarra);
    // BitBtnAceptarClick shows the panel once the checks have passed and the import is about to
    // start.
    PanelTraspasando->setVisible(false);
    raiz->addWidget(PanelTraspasando);
}

void TFormTraspasos::CrearBotones(QVBoxLayout *raiz) {
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    // Focused, it takes Enter for itself; otherwise Enter is "Iniciar Traspaso".
    BitBtnCancelar->setAutoDefault(true);
    botones->addWidget(BitBtnCancelar);
    BitBtnAceptar = new TqvBoton(this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->SetCaption(QStringLiteral("Iniciar Traspaso"));
    BitBtnAceptar->setMinimumSize(120, 28);
    botones->addWidget(BitBtnAceptar);
    raiz->addLayout(botones);
}

void TFormTraspasos::ConectarEventos() {
    connect(qvBotonAyuda, &TqvBoton::clicked, this, [this] { qvBotonAyudaClick(); });
    // The lookup reports a confirmed choice through a callback member, not a signal, so a later
    // assignment would replace this handler instead of adding to it.
    qvDBEditLookupTipoContado->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupTipoContadoConfirmarCambios(); };
    connect(BotonDirectorio, &QToolButton::clicked, this, [this] { BotonDirectorioClick(); });
    // reject is virtual, so the click reaches the override in this class and is ignored during a
    // run.
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnAceptar, &TqvBoton::clicked, this, [this] { IniciarTraspaso(); });
}

TFormTraspasos::~TFormTraspasos() = default;

// The click runs inside EjecutarConErrorGeneral, so an exception it lets out, such as the one for
// an import module that was not created, is raised within that wrapper and not straight into Qt's
// event handling.
void TFormTraspasos::IniciarTraspaso() {
    EjecutarConErrorGeneral([this] { BitBtnAceptarClick(); });
}

// Makes a plain Enter start the import from wherever the key reaches the dialog, except when an
// enabled Cancel button has the focus. Enter with Ctrl, Shift or Alt, and all other keys, Escape
// among them, go on to QDialog.
void TFormTraspasos::keyPressEvent(QKeyEvent *e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The Enter of the numeric keypad arrives with KeypadModifier set, so that one modifier has to
    // count as none.
    const bool sinModificadores =
        e->modifiers() == Qt::NoModifier || (e->modifiers() == Qt::KeypadModifier && e->key() == Qt::Key_Enter);
    if (enter && sinModificadores && !(BitBtnCancelar->hasFocus() && BitBtnCancelar->isEnabled())) {
        // The drawn button is no push button, so the dialog would not find it as its default.
        e->accept();
        // The key is swallowed even when the button cannot be pressed, so Enter during a run
        // neither starts a second import nor falls through to QDialog.
        if (BitBtnAceptar->isVisible() && BitBtnAceptar->isEnabled() && !FTraspasando) BitBtnAceptar->Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Takes the chosen contract type from the lookup's result row. The id is kept for the import, the
// name goes to the label and the code to the edit box. A row without an id changes nothing, so the
// earlier choice stays.
void TFormTraspasos::qvDBEditLookupTipoContadoConfirmarCambios() {
    auto &r = qvDBEditLookupTipoContado->DataSetResultado();
    db::Field *id = r.findField(QStringLiteral("IDCONTRATOSTIPOS"));
    if (!id || id->isNull()) return;
    IdTipoContado = id->asInteger();
    LabelNombreTipoContado->setText(r.fieldByName(QStringLiteral("NOMBRE")).asString());
    qvDBEditLookupTipoContado->setText(r.fieldByName(QStringLiteral("CODIGO")).asString());
}

void TFormTraspasos::qvBotonAyudaClick() { MostrarAyuda(QStringLiteral("traspasodecontratosdesdekelvo.htm")); }

void TFormTraspasos::BotonDirectorioClick() {
    const QString carpeta = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Seleccione el directorio de enlace con Kelvo"), DirectoryEditEnlace->text());
    // A cancelled folder dialog gives an empty string, and the path already written is then kept.
    if (!carpeta.isEmpty()) DirectoryEditEnlace->setText(carpeta);
}

// Checks the input, runs the import, settles its transaction and reports. A failed check puts the
// focus on the control to correct and returns with the dialog open and nothing started. Once the
// import has been started, the dialog closes whatever the result.
void TFormTraspasos::BitBtnAceptarClick() {
    const QString carpeta = DirectoryEditEnlace->text();
    if (carpeta.isEmpty()) {
        MostrarDialogo(QStringLiteral("Seleccione un directorio"), QStringLiteral("Debe de seleccionar un directorio"),
                       2, 1);
        DirectoryEditEnlace->setFocus();
        return;
    }
    for (const char *nombre : {"XCONTRAT.TXT", "XLCONTRA.TXT"}) {
        // The test is for a regular file, so a folder that happens to bear the name is refused as
        // well. The first missing name is the one the message shows.
        if (!QFileInfo(TDatosTraspasos::RutaEnCarpeta(carpeta, QString::fromLatin1(nombre))).isFile()) {
            MostrarDialogo(QStringLiteral("Seleccione un directorio correcto"),
                           QStringLiteral("En el directorio seleccionado no existe el fichero \"%1\", seleccione un "
                                          "directorio correcto")
                               .arg(QString::fromLatin1(nombre)),
                           2, 1);
            DirectoryEditEnlace->setFocus();
            return;
        }
    }
    if (qvDBEditLookupTipoContado->text().isEmpty()) {
        MostrarDialogo(QStringLiteral("Seleccione un tipo correcto"),
                       QStringLiteral("Seleccione un Tipo de Contrato para los contratos de tipo \"Contado\""), 2, 1);
        qvDBEditLookupTipoContado->setFocus();
        return;
    }

    TDatosTraspasos *datos = DatosTraspasos;
    // Thrown before the buttons are disabled or the flag is set, so the dialog can still be used
    // or closed afterwards.
    if (!datos) throw std::runtime_error("El módulo de traspasos no está creado.");
    // The import takes no arguments: it gets the choices through these members, which must
    // therefore be set before TraspasarContratos is called.
    datos->Sobreescribir = RadioButtonSobreescribir->isChecked();
    datos->RutaEnlace = carpeta;
    datos->IdTipoContado = IdTipoContado;

    PanelTraspasando->setVisible(true);
    LabelTablaTraspaso->setText(QStringLiteral("Traspasando Contratos ..."));
    BarraDeProgreso->SetAnimated(true);
    BitBtnAceptar->setEnabled(false);
    BitBtnCancelar->setEnabled(false);
    // From here until the import returns, reject does nothing and Enter starts nothing. Both catch
    // blocks below swallow the exception, so the line that clears the flag is reached however the
    // import ends.
    FTraspasando = true;
    // These texts also record the outcome. A text in noRealizado means the run is undone; one in
    // incompleto means it is kept and reported as unfinished; with both empty it ended normally.
    QString noRealizado, incompleto;
    try {
        // Nothing is committed or rolled back at this point; that waits until the kind of ending
        // is known.
        datos->TraspasarContratos();
    } catch (const EImportacionNoRealizada &e) {
        // This exception type alone stands for a run that must leave nothing behind, so its
        // handler has to come before the general one, which leads to a commit.
        noRealizado = QString::fromStdString(e.what());
    } catch (...) {
        // A due-date file that cannot be read: what was imported is kept, and that is told.
        incompleto = ui::exceptionText(std::current_exception());
    }
    FTraspasando = false;
    LabelTablaTraspaso->setText(QStringLiteral("¡ TRASPASO COMPLETADO !"));
    BarraDeProgreso->SetAnimated(false);
    PanelBarra->setVisible(false);

    if (!noRealizado.isEmpty()) {
        // The rollback goes before the message, so that the transaction does not stay open while
        // the user reads it.
        DeshacerTraspaso(*datos, carpeta);
        MostrarErrorAviso(QStringLiteral("El traspaso no se ha realizado."),
                          noRealizado + QStringLiteral("\r\n\r\nNo se ha traspasado ningún contrato ni vencimiento: "
                                                       "corrija la causa y repita el traspaso."));
    } else if (ConfirmarTraspaso(*datos)) {
        // The warning says that the contracts are saved, which holds only because the commit in
        // the condition above has already succeeded. If the commit failed, ConfirmarTraspaso has
        // told the user itself and nothing more is shown.
        if (!incompleto.isEmpty())
            MostrarErrorAviso(QStringLiteral("El traspaso no se ha completado."),
                              QStringLiteral("Los contratos traspasados quedan guardados, pero los vencimientos no se "
                                             "han podido traspasar.\r\nError: ") +
                                  incompleto);
        // An unfinished run still goes through here, so that its logs are offered, but the flag
        // keeps back the message of success.
        InformarResultado(carpeta, incompleto.isEmpty());
    }
    // Reached after a run that was undone or could not be committed too, so an accepted dialog
    // means that an import was attempted, not that it succeeded. The buttons are not enabled
    // again: another attempt needs the dialog to be opened anew.
    accept();
}

// Commits the import and returns whether the caller may go on to report it. On failure it rolls
// back, shows the error itself and returns false, so the caller adds no message of its own.
bool TFormTraspasos::ConfirmarTraspaso(TDatosTraspasos &Datos) {
    // The import is made durable before the user is told how it went, so that
    // a failed commit is never followed by a report of success.
    try {
        // With no active transaction there is nothing to commit, and that counts as confirmed.
        if (Datos.IBTransaccionTraspasos.isActive()) Datos.IBTransaccionTraspasos.commit();
        return true;
    } catch (...) {
        // Held in a variable because the error is used twice after the rollback: to recognise a
        // lost connection and to give the text of the message.
        const std::exception_ptr e = std::current_exception();
        // The empty folder asks for the rollback alone: the log files stay where they are.
        DeshacerTraspaso(Datos, QString());
        if (fb::isLostConnection(e)) {
            // The commit may have reached the database while its answer was lost.
            MostrarErrorAviso(QStringLiteral("Error al confirmar el traspaso"),
                              QStringLiteral("Se ha perdido la conexión con la base de datos al confirmar el traspaso: "
                                             "no se puede saber si los contratos traspasados han quedado guardados."
                                             "\r\nCompruébelo en la lista de contratos antes de repetir el traspaso "
                                             "(con «Sobreescribir datos» no se duplican)."));
        } else {
            MostrarErrorAviso(
                QStringLiteral("Error al confirmar el traspaso"),
                QStringLiteral("No se pudieron guardar los contratos traspasados.\r\nError: ") + qv::TextoError(e));
        }
        return false;
    }
}

// Rolls back what is still open and, when a folder is given, deletes both error logs from it. It
// lets no error of the rollback out, so the caller can go on to explain the failure that brought
// it here.
void TFormTraspasos::DeshacerTraspaso(TDatosTraspasos &Datos, const QString &Carpeta) {
    try {
        if (Datos.IBTransaccionTraspasos.isActive()) Datos.IBTransaccionTraspasos.rollback();
    } catch (...) {
        // Undoing after a failure that is told: the engine drops what a failed rollback leaves.
    }
    // Nothing of the run is kept, so no log of it stays to tell of its records.
    if (!Carpeta.isEmpty())
        for (const char *nombre : {"ErrorContratos.Log", "ErrorVtos.Log"})
            QFile::remove(TDatosTraspasos::RutaEnCarpeta(Carpeta, QString::fromLatin1(nombre)));
}

// Judges the run by the log files found in the folder: if either one exists, the user is asked
// whether to see the errors. It has to run after the commit, since its message of success is
// final.
void TFormTraspasos::InformarResultado(const QString &Carpeta, bool Completo) {
    const bool hayLogContratos =
        QFileInfo::exists(TDatosTraspasos::RutaEnCarpeta(Carpeta, QStringLiteral("ErrorContratos.Log")));
    const bool hayLogVtos = QFileInfo::exists(TDatosTraspasos::RutaEnCarpeta(Carpeta, QStringLiteral("ErrorVtos.Log")));
    if (!hayLogContratos && !hayLogVtos) {
        // Without logs and with Completo false nothing is shown, because the caller has already
        // warned that the run was cut short.
        if (Completo)
            MostrarDialogo(QStringLiteral("Terminado"), QStringLiteral("El Traspaso a Terminado Correctamente"), 4, 2);
    } else if (MostrarDialogo(QStringLiteral("Visualizar errores"),
                              QStringLiteral("Se produjeros errrores durante el traspaso de contratos ¿Desea ver el "
                                             "fichero \".txt\" de errores?"),
                              4, 2)) {
        AbrirLogs(Carpeta);
    }
}

// Escape, the Cancel button and the closing of the window all come through here, so this one test
// keeps the dialog open during a run. accept does not pass through it.
void TFormTraspasos::reject() {
    if (!FTraspasando) QDialog::reject();
}

// Opens the logs that exist, the due-date one first. One that cannot be opened is reported with
// its path, and the loop still goes on to the other.
void TFormTraspasos::AbrirLogs(const QString &Carpeta) {
    for (const char *nombre : {"ErrorVtos.Log", "ErrorContratos.Log"}) {
        // The folder may have been typed as a relative path; the absolute one does not depend on
        // the directory in which the opening program looks, and it is also clearer in the error
        // message.
        const QString ruta =
            QFileInfo(TDatosTraspasos::RutaEnCarpeta(Carpeta, QString::fromLatin1(nombre))).absoluteFilePath();
        // The user is asked when at least one log exists, so the other may well be missing.
        if (!QFileInfo::exists(ruta)) continue;
        // An empty function is treated like a failed opening, since calling it would throw.
        if (!AbrirDocumento || !AbrirDocumento(ruta))
            MostrarErrorAviso(QStringLiteral("Error al abrir el archivo"),
                              QStringLiteral("No se pudo abrir el archivo: ") + ruta + QStringLiteral("\r\n") +
                                  QStringLiteral("Error: no hay ningún programa que pueda abrirlo"));
    }
}
