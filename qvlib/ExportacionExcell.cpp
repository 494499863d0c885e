/*
 * Lets the user choose and order the columns of a data source and writes them to an Excel
 * workbook, with column sets kept as ini files. An Inicializar overload binds the hidden grid.
 * Showing the window lists that grid's columns, the buttons move titles between the two lists, and
 * accepting hands the chosen titles to exportarA, which reads the remaining rows and runs the
 * export behind a progress box. Those titles are display labels, and the same texts go into a
 * saved set. Inicializar_Con_Nombre bypasses the lists and exports as soon as a file has been
 * picked.
 */
#include "plataforma/ui/modal.h"
#include "qvlib/ExportacionExcell.h"

#include "plataforma/datos/query.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// These names are the layout of the saved sets: GuardarColumnas writes them and CargarColumnas
// looks them up. Changing one makes the sets already on disk load with that part empty.
const QString kSeccionFichero = QStringLiteral("FicheroExportacion");
const QString kClaveFichero = QStringLiteral("NombreFichero");
const QString kSeccionSeleccionados = QStringLiteral("ListBoxSeleccionados");
const QString kSeccionTotal = QStringLiteral("ListBoxTotal");

// "Description|*.ext|Other|*.*" as the platform dialog writes its filters.
QString filtroQt(const QString &filtro) {
    // "Excel|*.xls;*.xlsx" splits into a description and its patterns and comes out as "Excel
    // (*.xls *.xlsx)", the form Qt reads.
    const QStringList partes = filtro.split(u'|');
    QStringList salida;
    // The parts are taken in pairs, so a last description without patterns is left out, and an
    // empty filter gives an empty string.
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        QString descripcion = partes[i];
        const QString patrones = QString(partes[i + 1]).replace(u';', u' ');
        // Qt takes the patterns from the parentheses, so a description that already has them is
        // kept as it is and must name its own patterns there.
        if (!descripcion.contains(u'(')) descripcion += QStringLiteral(" (%1)").arg(patrones);
        salida << descripcion;
    }
    return salida.join(QStringLiteral(";;"));
}

// A column set's name becomes part of a file name in the installation folder:
// it must stay a plain name there.
bool esNombrePlano(const QString &nombre) {
    const QString n = nombre.trimmed();
    if (n.isEmpty() || n == u'.' || n == QStringLiteral("..")) return false;
    for (const QChar c : n) {
        // Besides control characters this refuses the separators, which would lead to another
        // folder, and the characters Windows does not accept in a file name.
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c)) return false;
    }
    return true;
}

// Reads from top to bottom, so the order on screen is the order that is exported and saved.
QStringList titulos(const QListWidget *lista) {
    QStringList t;
    for (int i = 0; i < lista->count(); ++i) t << lista->item(i)->text();
    return t;
}

// A cancel also empties Texto, so a caller that looks only at the text, as GuardarColumnas does,
// treats it like a blank answer.
bool pedirTextoPorDefecto(const QString &Titulo, const QString &Mensaje, QString &Texto) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = Titulo;
    r.text = Mensaje;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    Texto = res.answer == ui::Answer::OK ? res.text : QString();
    return res.answer == ui::Answer::OK;
}

void abrirPorDefecto(const QString &Fichero) {
    sys::startDocumentAndWait(Fichero, [] { TDistractBar::BombearEventos(); });
}

// While an export runs only its progress box takes input: a click, a key or a
// close that reaches any other window (a second "Aceptar", the list's window
// closing its query) is dropped. What the window system holds back meanwhile
// comes after the export.
class TBloqueoEntrada : public QObject {
public:
    // A filter on the application object sees an event before its receiver does, so the lock
    // covers the windows without touching them one by one. It lasts exactly as long as this
    // object.
    explicit TBloqueoEntrada(QWidget *Permitida) : permitida_(Permitida) { qApp->installEventFilter(this); }
    ~TBloqueoEntrada() override { qApp->removeEventFilter(this); }
    TBloqueoEntrada(const TBloqueoEntrada &) = delete;
    TBloqueoEntrada &operator=(const TBloqueoEntrada &) = delete;

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Close:
                break;
            default:
                // Painting, timers and the rest go through, which lets the progress box redraw
                // while input is held.
                return false;
        }
        auto *w = qobject_cast<QWidget *>(o);
        // The permitted widget and its descendants keep their events. An object that is not a
        // widget leaves w null and goes on to the drop below.
        if (w && permitida_ && (w == permitida_ || permitida_->isAncestorOf(w))) return false;
        // A close event starts out accepted, so swallowing it alone would still let the window
        // close; ignoring it is what refuses the close.
        e->ignore();
        return true;
    }

private:
    // Not owned: the widget has to outlive the lock.
    QWidget *permitida_;
};

}  // namespace

// ---------------------------------------------------------------- file picker

namespace {

// The common body of the save and open pickers. The request carries the filter in its text and the
// starting path in initialText, and present turns it into a file dialog. The result is an empty
// string on cancel or on a blank name.
QString pedirFichero(QWidget *Padre, const QString &Titulo, const QString &Filtro, const QString &ExtensionDefecto,
                     const QString &Inicial, bool Abrir) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = Titulo;
    r.text = Filtro;
    r.initialText = Inicial;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    // The captures are copies, so the function does not depend on this call's parameters; the
    // title, filter and starting path are read from the request it receives.
    r.present = [Padre, ExtensionDefecto, Abrir](const ui::DialogRequest &q) {
        ui::Modal<QFileDialog> dlgModal(Padre, q.title, q.initialText);
        QFileDialog &dlg = *dlgModal;
        dlg.setAcceptMode(Abrir ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // Only opening demands a file that exists; saving has to accept a new name.
        if (Abrir) dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilter(filtroQt(q.text));
        dlg.setDefaultSuffix(ExtensionDefecto);
        ui::DialogResult res;
        if (dlgModal.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            res.answer = ui::Answer::OK;
            res.text = dlg.selectedFiles().constFirst();
        } else {
            res.answer = ui::Answer::Cancel;
        }
        return res;
    };
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    if (res.answer != ui::Answer::OK) return {};
    QString nombre = res.text.trimmed();
    if (nombre.isEmpty()) return {};
    // A name without a suffix gets the default one: with "xlsx", "lista" becomes "lista.xlsx",
    // while "lista.v2" already counts "v2" as its suffix and stays unchanged.
    if (!ExtensionDefecto.isEmpty() && QFileInfo(nombre).suffix().isEmpty()) nombre += u'.' + ExtensionDefecto;
    return nombre;
}

}  // namespace

QString PedirFicheroGuardar(QWidget *Padre, const QString &Titulo, const QString &Filtro,
                            const QString &ExtensionDefecto, const QString &Inicial) {
    return pedirFichero(Padre, Titulo, Filtro, ExtensionDefecto, Inicial, false);
}

QString PedirFicheroAbrir(QWidget *Padre, const QString &Titulo, const QString &Filtro, const QString &ExtensionDefecto,
                          const QString &Inicial) {
    return pedirFichero(Padre, Titulo, Filtro, ExtensionDefecto, Inicial, true);
}

TqvSelectorFichero::TqvSelectorFichero(QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), boton_(new QToolButton(this)) {
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edit_, 1);
    l->addWidget(boton_);
    boton_->setText(QStringLiteral("..."));
    connect(boton_, &QToolButton::clicked, this, [this] { ui::guard([this] { Ejecutar(); }); });
}

QString TqvSelectorFichero::FileName() const { return edit_->text(); }

// Does not emit FicheroElegido, so whoever sets the name from code must also update the fields
// that follow that signal, as CargarColumnas does.
void TqvSelectorFichero::SetFileName(const QString &nombre) { edit_->setText(nombre); }

// A cancel returns false and leaves the earlier name in place. The text is set before the signal
// goes out, so a receiver that calls FileName() already gets the new name.
bool TqvSelectorFichero::Ejecutar() {
    const QString nombre = PedirFicheroGuardar(this, DialogTitle, Filter, DefaultExt, edit_->text());
    if (nombre.isEmpty()) return false;
    edit_->setText(nombre);
    emit FicheroElegido(nombre);
    return true;
}

// ---------------------------------------------------------------- window

TFormExportacionExcell::TFormExportacionExcell(QWidget *parent)
    : QDialog(parent), PedirTexto(pedirTextoPorDefecto), AbrirYEsperar(abrirPorDefecto) {
    setObjectName(QStringLiteral("FormExportacionExcell"));
    setWindowTitle(QStringLiteral("   Selección de Columnas"));
    setModal(true);
    // Has to come first: the next two steps use the widgets it creates.
    ConstruirDisposicion();
    EnlazarDatos();
    ConectarEventos();
}

// ---------------------------------------------------------------- layout

// Made in the order of the focus; Disponer() then places them.
void TFormExportacionExcell::ConstruirDisposicion() {
    ConstruirListas();
    ConstruirBotones();
    ConstruirConjuntos();
    ConstruirProgreso();
    // Comes last because it places the widgets that the four steps before it create.
    Disponer();
    resize(560, 420);
}

// The hidden grid the export reads, the title, the two lists and the buttons
// that move and order their titles.
void TFormExportacionExcell::ConstruirListas() {
    DBGridExcell = new ui::DBGrid(this);
    DBGridExcell->setObjectName(QStringLiteral("DBGridExcell"));
    DBGridExcell->hide();

    lblTitulo = new QLabel(QStringLiteral("Seleccionar Columnas a Exportar"), this);
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblTitulo->setFont(f);

    ListBoxTotal = new QListWidget(this);
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxSeleccionados = new QListWidget(this);
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));

    auto boton = [this](const QString &texto, const QString &nombre) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        // Push buttons in a dialog are auto-default, so Enter would press the one with the focus.
        // Turning that off here and on the other buttons leaves Enter to "Aceptar".
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        return b;
    };
    ButtonPasaraVisualizar = boton(QStringLiteral(">"), QStringLiteral("ButtonPasaraVisualizar"));
    ButtonPasaraVisualizarTodas = boton(QStringLiteral(">>"), QStringLiteral("ButtonPasaraVisualizarTodas"));
    ButtonPasaraDefecto = boton(QStringLiteral("<"), QStringLiteral("ButtonPasaraDefecto"));
    ButtonPasaraDefectoTodas = boton(QStringLiteral("<<"), QStringLiteral("ButtonPasaraDefectoTodas"));

    SpeedButtonArriba = new QToolButton(this);
    SpeedButtonArriba->setObjectName(QStringLiteral("SpeedButtonArriba"));
    SpeedButtonArriba->setArrowType(Qt::UpArrow);
    SpeedButtonArriba->setToolTip(QStringLiteral("Ordena las columnas"));
    SpeedButtonAbajo = new QToolButton(this);
    SpeedButtonAbajo->setObjectName(QStringLiteral("SpeedButtonAbajo"));
    SpeedButtonAbajo->setArrowType(Qt::DownArrow);
    SpeedButtonAbajo->setToolTip(QStringLiteral("Ordena las columnas"));
}

void TFormExportacionExcell::ConstruirBotones() {
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    btnGuardar = new QPushButton(QStringLiteral("Guardar columnas"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setAutoDefault(false);
    btnCargar = new QPushButton(QStringLiteral("Cargar columnas"), this);
    btnCargar->setObjectName(QStringLiteral("btnCargar"));
    btnCargar->setAutoDefault(false);
}

// The saved column sets and the file to write, shown only with a prefix.
void TFormExportacionExcell::ConstruirConjuntos() {
    cbbFicherosINI = new QComboBox(this);
    cbbFicherosINI->setObjectName(QStringLiteral("cbbFicherosINI"));
    cbbFicherosINI->setEditable(true);
    // A typed name does not become an entry by itself; the entries come from ListarFicherosINI and
    // so stand for files in the folder.
    cbbFicherosINI->setInsertPolicy(QComboBox::NoInsert);
    lblFicherosINI = new QLabel(QStringLiteral("Columnas guardadas"), this);
    lblFicherosINI->setBuddy(cbbFicherosINI);

    // This is the field btnAceptarClick takes the file name from. A pick in the selector beside it
    // is copied here through FicheroElegido.
    edtFicheroExcel = new QLineEdit(this);
    edtFicheroExcel->setObjectName(QStringLiteral("edtFicheroExcel"));
    JvFileNameEdtFicheroExcel = new TqvSelectorFichero(this);
    JvFileNameEdtFicheroExcel->setObjectName(QStringLiteral("JvFileNameEdtFicheroExcel"));
    lblFicheroExportacion = new QLabel(QStringLiteral("Fichero Excel"), this);
}

void TFormExportacionExcell::ConstruirProgreso() {
    JvProgressComponent1 = new QProgressDialog(this);
    JvProgressComponent1->setObjectName(QStringLiteral("JvProgressComponent1"));
    // Without a cancel button the box offers no way to stop an export halfway.
    JvProgressComponent1->setCancelButton(nullptr);
    // Auto-close and auto-reset would end the box as soon as its value reached the maximum;
    // exportarA hides it itself once the export has returned.
    JvProgressComponent1->setAutoClose(false);
    JvProgressComponent1->setAutoReset(false);
    JvProgressComponent1->setMinimumDuration(0);
    JvProgressComponent1->setLabelText(Exportar.Caption);
    JvProgressComponent1->setWindowTitle(Exportar.Caption);
    // It shows when an export starts, not by its own timer over the chooser.
    JvProgressComponent1->reset();
    JvProgressComponent1->hide();
}

// The two lists with the move buttons between them and the order buttons beside
// the chosen list; the column sets and the file below.
void TFormExportacionExcell::Disponer() {
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(lblTitulo);
    auto *listas = new QGridLayout;
    // Grid columns: 0 holds the available titles, 1 the move buttons, 2 the chosen titles and 3
    // the order buttons. Row 0 has the headings and row 1 the lists.
    listas->addWidget(new QLabel(QStringLiteral("Columnas Disponibles"), this), 0, 0);
    listas->addWidget(new QLabel(QStringLiteral("Columnas a Visualizar"), this), 0, 2);
    listas->addWidget(ListBoxTotal, 1, 0);
    auto *mover = new QVBoxLayout;
    mover->addStretch();
    mover->addWidget(ButtonPasaraVisualizar);
    mover->addWidget(ButtonPasaraVisualizarTodas);
    mover->addWidget(ButtonPasaraDefecto);
    mover->addWidget(ButtonPasaraDefectoTodas);
    mover->addStretch();
    listas->addLayout(mover, 1, 1);
    listas->addWidget(ListBoxSeleccionados, 1, 2);
    auto *orden = new QVBoxLayout;
    orden->addStretch();
    orden->addWidget(SpeedButtonArriba);
    orden->addWidget(SpeedButtonAbajo);
    orden->addStretch();
    listas->addLayout(orden, 1, 3);
    // The stretch factor gives the extra height of a larger window to the lists.
    principal->addLayout(listas, 1);

    auto *conjuntos = new QHBoxLayout;
    conjuntos->addWidget(lblFicherosINI);
    conjuntos->addWidget(cbbFicherosINI, 1);
    conjuntos->addWidget(btnCargar);
    conjuntos->addWidget(btnGuardar);
    principal->addLayout(conjuntos);
    auto *fichero = new QHBoxLayout;
    fichero->addWidget(lblFicheroExportacion);
    fichero->addWidget(edtFicheroExcel, 1);
    fichero->addWidget(JvFileNameEdtFicheroExcel, 1);
    principal->addLayout(fichero);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    principal->addLayout(botones);
}

// ---------------------------------------------------------------- bindings

// The export reads the hidden grid, whichever data source it is given later.
void TFormExportacionExcell::EnlazarDatos() { Exportar.Grid = DBGridExcell; }

// ---------------------------------------------------------------- handlers' connections

void TFormExportacionExcell::ConectarEventos() {
    // Ties a signal to a handler without parameters. The inner lambda takes no arguments, so Qt
    // drops those of the signal, and the same helper serves clicked(bool) and
    // itemDoubleClicked(item). With this window as context, the connection ends when the window is
    // destroyed.
    auto enlazar = [this](auto *emisor, auto senal, void (TFormExportacionExcell::*manejador)()) {
        connect(emisor, senal, this, [this, manejador] { ui::guard([this, manejador] { (this->*manejador)(); }); });
    };
    enlazar(ButtonPasaraVisualizar, &QPushButton::clicked, &TFormExportacionExcell::ButtonPasaraVisualizarClick);
    enlazar(ButtonPasaraVisualizarTodas, &QPushButton::clicked,
            &TFormExportacionExcell::ButtonPasaraVisualizarTodasClick);
    enlazar(ButtonPasaraDefecto, &QPushButton::clicked, &TFormExportacionExcell::ButtonPasaraDefectoClick);
    enlazar(ButtonPasaraDefectoTodas, &QPushButton::clicked, &TFormExportacionExcell::ButtonPasaraDefectoTodasClick);
    enlazar(SpeedButtonArriba, &QToolButton::clicked, &TFormExportacionExcell::SpeedButtonArribaClick);
    enlazar(SpeedButtonAbajo, &QToolButton::clicked, &TFormExportacionExcell::SpeedButtonAbajoClick);
    enlazar(ListBoxTotal, &QListWidget::itemDoubleClicked, &TFormExportacionExcell::ButtonPasaraVisualizarClick);
    enlazar(ListBoxSeleccionados, &QListWidget::itemDoubleClicked, &TFormExportacionExcell::ButtonPasaraDefectoClick);
    enlazar(btnAceptar, &QPushButton::clicked, &TFormExportacionExcell::btnAceptarClick);
    enlazar(btnGuardar, &QPushButton::clicked, &TFormExportacionExcell::btnGuardarClick);
    enlazar(btnCargar, &QPushButton::clicked, &TFormExportacionExcell::btnCargarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Picking an entry from the combo's list loads it.
    connect(cbbFicherosINI, &QComboBox::activated, this, [this](int) { ui::guard([this] { CargarColumnas(); }); });
    // The copy goes one way only: text typed into edtFicheroExcel does not reach the selector.
    connect(JvFileNameEdtFicheroExcel, &TqvSelectorFichero::FicheroElegido, edtFicheroExcel, &QLineEdit::setText);

    // Called back by the export with the rows done so far. The value is held at the maximum, so
    // 501 rows against a maximum of 500 show as 500. Pumping events here keeps the box painted,
    // and TBloqueoEntrada, active during the export, stops a click from starting a second one
    // meanwhile.
    Exportar.OnProgress = [this](int hechos) {
        JvProgressComponent1->setValue(std::min(hechos, JvProgressComponent1->maximum()));
        TDistractBar::BombearEventos();
    };
}

// Qt deletes the child widgets in the base class destructor, after the members of this class have
// been destroyed. A grid still bound at that point could refer to a data source that is already
// gone.
TFormExportacionExcell::~TFormExportacionExcell() {
    // The grid must let go of the caller's data source before this window's
    // members go.
    DBGridExcell->setDataSource(nullptr);
}

void TFormExportacionExcell::enlazarGrid(db::DataSource *fuente) {
    DBGridExcell->setDataSource(fuente);
    // Default columns are made only from active data; with an inactive source the grid keeps the
    // columns it had.
    if (DBGridExcell->dataActive()) DBGridExcell->setDefaultColumns();
}

// Reads what is left of the data and then uses the row count as the range of the progress box, so
// it must run before the export begins to report progress.
void TFormExportacionExcell::traerTodasLasFilas() {
    db::DataSource *fuente = DBGridExcell->dataSource();
    db::DataSet *ds = fuente ? fuente->dataSet() : nullptr;
    int filas = 0;
    if (ds && ds->active()) {
        // A query's rows not read yet come a batch at a time, so that the
        // progress box stays alive while a long list arrives: a thousand rows
        // of a wide list took some 100 ms.
        constexpr int kFilasPorTanda = 200;
        // Only this kind of data set is read in batches here; any other is counted as it stands.
        if (auto *q = dynamic_cast<db::SqlDataSet *>(ds)) {
            while (!q->allRowsFetched()) {
                const int leidas = ds->cachedCount();
                // Rows count from 0, so the target is the last row of the next batch: with none
                // read it asks for row 199, with 200 read for row 399. The callback is empty
                // because the read is wanted only for filling the cache.
                ds->readRow(leidas + kFilasPorTanda - 1, [] {});
                TDistractBar::BombearEventos();
                // If a batch adds no row the loop must end, or it would go on forever waiting for
                // allRowsFetched.
                if (ds->cachedCount() == leidas) break;
            }
        }
        filas = ds->recordCount();
    }
    // A negative count is raised to 0. Qt shows a range from 0 to 0 as a busy indicator without a
    // percentage.
    JvProgressComponent1->setRange(0, std::max(filas, 0));
}

// The prefix starts the file name of each saved set. An empty one hides the set controls and the
// file fields, and btnAceptarClick then has to ask for the file.
void TFormExportacionExcell::Inicializar(const QString &PrefijoFicheroINI) {
    prefijo_ = PrefijoFicheroINI;
    const bool conConjuntos = !prefijo_.isEmpty();
    for (QWidget *w :
         {static_cast<QWidget *>(btnGuardar), static_cast<QWidget *>(btnCargar), static_cast<QWidget *>(cbbFicherosINI),
          static_cast<QWidget *>(edtFicheroExcel), static_cast<QWidget *>(lblFicherosINI),
          static_cast<QWidget *>(lblFicheroExportacion), static_cast<QWidget *>(JvFileNameEdtFicheroExcel)})
        w->setVisible(conConjuntos);
    enlazarGrid(&dsGrid);
}

// The first call hides the set controls but also binds dsGrid, so the caller's source has to be
// bound after it.
void TFormExportacionExcell::Inicializar(db::DataSource *Fuente) {
    Inicializar(QString());
    enlazarGrid(Fuente);
}

void TFormExportacionExcell::Inicializar(ui::DBGrid *Rejilla, const QString &Hoja) {
    Inicializar(QString());
    // Bound directly rather than through enlazarGrid, since the columns are built below and the
    // default ones are not wanted.
    DBGridExcell->setDataSource(Rejilla->dataSource());
    // The grid's columns, not every field of its query (ids and the like stay out),
    // each titled as the chooser lists it, which is how the export finds it. A
    // field its window hid for this export (a restricted company's) stays out too.
    const db::DataSet *ds = Rejilla->dataSet();
    QList<ui::GridColumn> columnas;
    // Each column is a copy, so the new title does not alter the caller's grid.
    for (ui::GridColumn c : Rejilla->columns()) {
        const db::Field *f = ds ? ds->findField(c.fieldName) : nullptr;
        // A column whose field is not found is left out too; without a data set that means all of
        // them, and the chooser comes up empty.
        if (!f || !f->visible()) continue;
        c.title = f->displayLabel();
        // The hidden grid is only read, so the copy does not keep the original's editor.
        c.editor = nullptr;
        columnas << c;
    }
    DBGridExcell->setColumns(columnas);
    Exportar.Hoja = Hoja;
}

// The file is asked for first, so a cancel returns before the grid is rebound. The export receives
// the column choice Exportar already holds, not the titles in the lists, and the result is that of
// exportarA.
bool TFormExportacionExcell::Inicializar_Con_Nombre(db::DataSource *DSource) {
    if (!JvFileNameEdtFicheroExcel->Ejecutar()) return false;
    enlazarGrid(DSource);
    return exportarA(JvFileNameEdtFicheroExcel->FileName(), Exportar.ColumnasVisualizar());
}

// The lists are rebuilt at each show, with every title in the available list and none chosen. The
// grid must therefore be bound before the window is shown.
void TFormExportacionExcell::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    ui::guard([this] {
        ListarFicherosINI();
        ListBoxTotal->clear();
        ListBoxSeleccionados->clear();
        for (const ui::GridColumn &c : DBGridExcell->columns()) {
            const db::Field *f = DBGridExcell->dataSet() ? DBGridExcell->dataSet()->findField(c.fieldName) : nullptr;
            ListBoxTotal->addItem(f ? f->displayLabel() : c.title);
        }
        ListBoxTotal->setFocus();
        // Making a row current also selects it, so the ">" button works at once.
        if (ListBoxTotal->count() > 0) ListBoxTotal->setCurrentRow(0);
    });
}

// ---------------------------------------------------------------- moving titles

void TFormExportacionExcell::moverSeleccionado(QListWidget *desde, QListWidget *hacia, bool mantenerPosicion) {
    const int fila = desde->currentRow();
    // A row can be current without being selected; only a selected one is moved.
    if (fila < 0 || !desde->currentItem() || !desde->currentItem()->isSelected()) return;
    // takeItem gives up ownership of the item and addItem takes it over, so nothing is copied or
    // deleted. The title goes to the end of the other list.
    hacia->addItem(desde->takeItem(fila));
    // Keeps the selection in place so that repeated clicks move one title after another. Taking
    // row 4 out of rows 0 to 4 leaves four, and min(4, 3) selects row 3, the new last one.
    if (mantenerPosicion && desde->count() > 0) desde->setCurrentRow(std::min(fila, desde->count() - 1));
}

// Taking row 0 each time keeps the titles in order, behind those already in the other list.
void TFormExportacionExcell::moverTodos(QListWidget *desde, QListWidget *hacia) {
    while (desde->count() > 0) hacia->addItem(desde->takeItem(0));
}

void TFormExportacionExcell::ButtonPasaraVisualizarClick() {
    moverSeleccionado(ListBoxTotal, ListBoxSeleccionados, true);
}

void TFormExportacionExcell::ButtonPasaraVisualizarTodasClick() { moverTodos(ListBoxTotal, ListBoxSeleccionados); }

void TFormExportacionExcell::ButtonPasaraDefectoClick() {
    moverSeleccionado(ListBoxSeleccionados, ListBoxTotal, false);
}

void TFormExportacionExcell::ButtonPasaraDefectoTodasClick() { moverTodos(ListBoxSeleccionados, ListBoxTotal); }

void TFormExportacionExcell::desplazar(int paso) {
    const int fila = ListBoxSeleccionados->currentRow();
    if (fila < 0 || !ListBoxSeleccionados->currentItem()->isSelected()) return;
    const int destino = fila + paso;
    // The first title cannot go up nor the last one down; the list stays as it is.
    if (destino < 0 || destino >= ListBoxSeleccionados->count()) return;
    QListWidgetItem *item = ListBoxSeleccionados->takeItem(fila);
    // The target needs no correction for the removed row: with A, B, C, moving A by 1 leaves B, C,
    // and inserting at 1 gives B, A, C.
    ListBoxSeleccionados->insertItem(destino, item);
    // The selection follows the title, so pressing again moves the same one further.
    ListBoxSeleccionados->setCurrentRow(destino);
}

void TFormExportacionExcell::SpeedButtonArribaClick() { desplazar(-1); }

void TFormExportacionExcell::SpeedButtonAbajoClick() { desplazar(1); }

QStringList TFormExportacionExcell::TitulosSeleccionados() const { return titulos(ListBoxSeleccionados); }

QStringList TFormExportacionExcell::TitulosDisponibles() const { return titulos(ListBoxTotal); }

// ---------------------------------------------------------------- export

bool TFormExportacionExcell::exportarA(const QString &fichero, const QStringList &columnas) {
    // The file and the columns must be set before Exportar runs, since the call itself takes no
    // arguments. The outcome is returned and also kept in exportacionCorrecta_.
    Exportar.FileName = fichero;
    Exportar.SetColumnasVisualizar(columnas);
    JvProgressComponent1->setLabelText(Exportar.Caption);
    {
        // The lock spans the reading and the writing, both of which pump events. It must be gone
        // before the message below, which could not be answered while input was being dropped; the
        // destructor also lifts it if an exception leaves the block.
        const TBloqueoEntrada bloqueo(JvProgressComponent1);
        // Until the rows are all read the box shows that it works, without a count.
        JvProgressComponent1->setRange(0, 0);
        JvProgressComponent1->show();
        TDistractBar::BombearEventos();
        // Replaces the busy range with the real number of rows, which the progress callback needs
        // as its maximum.
        traerTodasLasFilas();
        JvProgressComponent1->setValue(0);
        exportacionCorrecta_ = Exportar.Exportar();
        JvProgressComponent1->hide();
    }
    if (!exportacionCorrecta_) {
        // The user must not believe the workbook is there.
        qv::MostrarMensajeSimple(
            QStringLiteral("No se ha podido guardar el fichero excel %1.\r\n%2")
                .arg(QDir::toNativeSeparators(NombreFicheroExcel(fichero)), Exportar.UltimoError()));
    }
    return exportacionCorrecta_;
}

void TFormExportacionExcell::btnAceptarClick() {
    // Cleared first, so that leaving without a file does not keep the result of an earlier export.
    exportacionCorrecta_ = false;
    // The selector's signal fills edtFicheroExcel before Ejecutar returns, which is why the name
    // is read from that field further down. A cancel leaves it empty.
    if (edtFicheroExcel->text().trimmed().isEmpty()) JvFileNameEdtFicheroExcel->Ejecutar();
    // With a name in the combo the set is saved before the export, replacing one of the same name.
    // Its result is not consulted: the export goes ahead even if the saving failed.
    if (!prefijo_.isEmpty() && !cbbFicherosINI->currentText().trimmed().isEmpty())
        GuardarColumnas(cbbFicherosINI->currentText().trimmed());
    const QString fichero = edtFicheroExcel->text().trimmed();
    if (!fichero.isEmpty() && exportarA(fichero, TitulosSeleccionados())) {
        if (qv::PreguntarSiNo(
                QStringLiteral("Se ha guardado el fichero excel correctamente.\r\n¿Desea abrir el fichero?")) &&
            AbrirYEsperar)
            AbrirYEsperar(Exportar.FileName);
    }
    // The window closes as accepted whether or not a workbook was written; exportacionCorrecta_
    // tells the two apart.
    accept();
}

// ---------------------------------------------------------------- column sets

QString TFormExportacionExcell::FicheroColumnas(const QString &Nombre) const {
    // With prefix "Ventas_" and name "Mensual" this gives "Ventas_Mensual.ini" in the installation
    // folder.
    return QDir(sys::installFolder()).filePath(prefijo_ + Nombre + QStringLiteral(".ini"));
}

void TFormExportacionExcell::ListarFicherosINI() {
    cbbFicherosINI->clear();
    if (prefijo_.isEmpty()) return;
    const QDir carpeta(sys::installFolder());
    const QStringList ficheros = carpeta.entryList({prefijo_ + QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden,
                                                   QDir::Name | QDir::IgnoreCase);
    for (const QString &f : ficheros) {
        // The filter ignores case; the prefix must still begin the name.
        if (!f.startsWith(prefijo_, Qt::CaseInsensitive) || !f.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
            continue;
        // Removes the prefix and the four characters of ".ini": "Ventas_Mensual.ini" has 18
        // characters and the prefix 7, so 7 are taken from position 7, "Mensual".
        cbbFicherosINI->addItem(f.mid(prefijo_.size(), f.size() - prefijo_.size() - 4));
    }
    // A combo makes its first added entry current. Left like that, "Aceptar" would find a name in
    // it and save over that set, so the selection and the text are both cleared.
    cbbFicherosINI->setCurrentIndex(-1);
    cbbFicherosINI->setEditText(QString());
}

// Saves both lists and the file name as one set, asking for a name if none is given. It returns
// true only once the file is in place; a cancelled or blank name returns false without a message.
bool TFormExportacionExcell::GuardarColumnas(const QString &Nombre) {
    if (prefijo_.isEmpty()) return false;
    QString nombre = Nombre.trimmed();
    if (nombre.isEmpty()) {
        QString texto;
        if (PedirTexto)
            PedirTexto(QStringLiteral("Guardar columnas para exportación Excel"),
                       QStringLiteral("Escriba una descripción para el fichero ini donde se guardarán las columnas a "
                                      "exportar en excel"),
                       texto);
        nombre = texto.trimmed();
    }
    if (nombre.isEmpty()) return false;
    if (!esNombrePlano(nombre)) {
        qv::MostrarMensajeSimple(
            QStringLiteral("La descripción \"%1\" no sirve como nombre de fichero: no puede contener ninguno de "
                           "estos caracteres: \\ / : * ? \" < > |")
                .arg(nombre));
        return false;
    }

    // Written aside and then put in place: a failed write keeps the old set.
    const QString destino = FicheroColumnas(nombre);
    // The random number is written as eight hexadecimal digits, so 255 gives ".000000ff.tmp". The
    // file sits beside its target, which keeps the rename within one folder, and its ending keeps
    // it out of ListarFicherosINI.
    const QString temporal =
        destino + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    // Declared outside the block so that the result survives it, while the ini object is destroyed
    // before its file is renamed.
    bool escrito = false;
    {
        QFile::remove(temporal);
        sys::IniFile ini(temporal, sys::IniFile::Mode::Buffered);
        ini.writeString(kSeccionFichero, kClaveFichero, edtFicheroExcel->text());
        const QStringList seleccionados = TitulosSeleccionados();
        // The keys run 0, 1, 2 without gaps, because CargarColumnas stops at the first one
        // missing.
        for (int i = 0; i < seleccionados.size(); ++i)
            ini.writeString(kSeccionSeleccionados, QString::number(i), seleccionados[i]);
        const QStringList total = TitulosDisponibles();
        for (int i = 0; i < total.size(); ++i) ini.writeString(kSeccionTotal, QString::number(i), total[i]);
        escrito = ini.updateFile();
    }
    // With an error code the rename reports a failure instead of throwing, so the temporary file
    // can still be removed below. A set already saved under that name is replaced.
    std::error_code ec;
    if (escrito)
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporal).toStdString()),
                                std::filesystem::path(QFile::encodeName(destino).toStdString()), ec);
    if (!escrito || ec) {
        QFile::remove(temporal);
        qv::MostrarMensajeSimple(
            QStringLiteral("No se han podido guardar las columnas en %1").arg(QDir::toNativeSeparators(destino)));
        return false;
    }
    // Brings the new set into the combo; it also clears the name typed there.
    ListarFicherosINI();
    return true;
}

bool TFormExportacionExcell::CargarColumnas() {
    if (prefijo_.isEmpty()) return false;
    // The match ignores case. The entry's own spelling is used from here on, since that is how the
    // file was listed.
    const int indice = cbbFicherosINI->findText(cbbFicherosINI->currentText(), Qt::MatchFixedString);
    // A name that matches no entry leaves the lists and the file fields untouched.
    if (indice < 0) return false;
    const QString nombre = cbbFicherosINI->itemText(indice);
    const sys::IniFile ini(FicheroColumnas(nombre));
    auto leer = [&ini](const QString &seccion, QListWidget *lista) {
        lista->clear();
        for (int i = 0; i < MaximoTitulosLeidos; ++i) {
            const QString clave = QString::number(i);
            // The first missing number ends the list, so a section that is absent leaves it empty.
            // MaximoTitulosLeidos bounds the reading of a very long one.
            if (!ini.valueExists(seccion, clave)) break;
            lista->addItem(ini.readString(seccion, clave));
        }
    };
    leer(kSeccionSeleccionados, ListBoxSeleccionados);
    leer(kSeccionTotal, ListBoxTotal);
    const QString fichero = ini.readString(kSeccionFichero, kClaveFichero);
    // Both fields are set by hand because SetFileName sends no signal to carry the name across.
    edtFicheroExcel->setText(fichero);
    JvFileNameEdtFicheroExcel->SetFileName(fichero);
    return true;
}
