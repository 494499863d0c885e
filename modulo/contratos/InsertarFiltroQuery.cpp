/*
 * Gathers what a saved filter consists of: its name, remarks and two marks, the columns to show
 * and the fields to order by. Each of the two list pages pairs two list widgets with two string
 * lists, and a TParListas works on all four. PrepararDialogo has to be called before the dialog is
 * shown, because showEvent builds the lists from the texts it kept. Accepting joins the chosen
 * columns into ColumnasVisualizarFiltro; the name, remarks and marks are read through the getters.
 */
#include "modulo/contratos/InsertarFiltroQuery.h"

#include "modulo/conexion/DialogosBase.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Splits a text into lines, taking both kinds of line end. Empty lines at the end are dropped but
// inner ones stay, because titles and definitions are matched by position: "a\r\n\r\nb\r\n" gives
// "a", "" and "b". An empty text gives an empty list, not a list with one empty line.
QStringList lineasDe(const QString &texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList l = t.split(u'\n');
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

QPushButton *boton(QWidget *padre, const QString &nombre, const QString &texto, const QString &consejo) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setToolTip(consejo);
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of these and move a
    // column.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// C++ initialises members in the order the class declares them, not in the order written here. The
// four list widgets therefore have to be declared before ParColumnas and ParOrden, which receive
// their pointers. The widgets start without a parent and get one from the page layouts.
TFormInsertarFiltro::TFormInsertarFiltro(QWidget *parent)
    : QDialog(parent),
      ListBoxTotal(new QListWidget),
      ListBoxSeleccionados(new QListWidget),
      ListBoxTotalOrden(new QListWidget),
      ListBoxSeleccionadosOrden(new QListWidget),
      ParColumnas(ListBoxTotal, &ColumnasDisponibles, ListBoxSeleccionados, &ColumnasElegidas),
      ParOrden(ListBoxTotalOrden, &CamposDisponiblesOrden, ListBoxSeleccionadosOrden, &CamposElegidosOrden) {
    setWindowTitle(QStringLiteral("Insertar Filtro Actual"));
    setObjectName(QStringLiteral("FormInsertarFiltro"));
    ConstruirPaginas();
    ConstruirBotones();
    // The button sets are filled by PaginaListas, so the connections can only be made once
    // ConstruirPaginas has run.
    ConectarPar(botonesColumnas_, ParColumnas, ListBoxTotal, ListBoxSeleccionados);
    ConectarPar(botonesOrden_, ParOrden, ListBoxTotalOrden, ListBoxSeleccionadosOrden);
    ConectarBotones();
}

// ---------------------------------------------------------------- layout

void TFormInsertarFiltro::ConstruirPaginas() {
    // Paginas has no parent until ConstruirBotones inserts it in the dialog's layout, so that call
    // has to follow this one.
    Paginas = new QTabWidget;
    Paginas->setObjectName(QStringLiteral("PageControl"));
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));
    ListBoxTotalOrden->setObjectName(QStringLiteral("ListBoxTotalOrden"));
    ListBoxSeleccionadosOrden->setObjectName(QStringLiteral("ListBoxSeleccionadosOrden"));
    Paginas->addTab(PaginaDatos(), QStringLiteral("&1 Datos Principales"));
    Paginas->addTab(PaginaListas(QStringLiteral("TabSheetColumnas"), QString(), ListBoxTotal, ListBoxSeleccionados,
                                 QStringLiteral("Columnas a Visualizar"), botonesColumnas_, true),
                    QStringLiteral("&2 Columnas Filtro"));
    Paginas->addTab(PaginaListas(QStringLiteral("TabSheetOrden"), QStringLiteral("Orden"), ListBoxTotalOrden,
                                 ListBoxSeleccionadosOrden, QStringLiteral("Orden de Columnas"), botonesOrden_, false),
                    QStringLiteral("&3 Orden de Campos"));
}

// The filter's name, remarks and marks.
QWidget *TFormInsertarFiltro::PaginaDatos() {
    auto *datos = new QWidget;
    datos->setObjectName(QStringLiteral("TabSheetDatos"));
    auto *fd = new QGridLayout(datos);
    qvDBEditNombre = new QLineEdit;
    qvDBEditNombre->setObjectName(QStringLiteral("qvDBEditNombre"));
    // The limit also applies to setText: a longer name passed to MostrarFiltro is cut to 50
    // characters.
    qvDBEditNombre->setMaxLength(50);
    MemoObservaciones = new QPlainTextEdit;
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    CheckBoxPrivado = new QCheckBox(QStringLiteral(" Filtro Privado"));
    CheckBoxPrivado->setObjectName(QStringLiteral("CheckBoxPrivado"));
    CheckBoxActivo = new QCheckBox(QStringLiteral(" Filtro Activo"));
    CheckBoxActivo->setObjectName(QStringLiteral("CheckBoxActivo"));
    fd->addWidget(new QLabel(QStringLiteral("Nombre")), 0, 0);
    fd->addWidget(qvDBEditNombre, 0, 1);
    fd->addWidget(new QLabel(QStringLiteral("Observaciones")), 1, 0);
    fd->addWidget(MemoObservaciones, 1, 1);
    fd->addWidget(CheckBoxPrivado, 2, 1);
    fd->addWidget(CheckBoxActivo, 3, 1);
    return datos;
}

// The buttons of a page take its suffix: both pages have ">", "<", up and down.
QWidget *TFormInsertarFiltro::PaginaListas(const QString &nombre, const QString &sufijo, QListWidget *izq,
                                           QListWidget *der, const QString &tituloDer, TBotonesPar &b, bool todas) {
    auto *w = new QWidget;
    w->setObjectName(nombre);
    // The suffix keeps object names distinct across the dialog: with "Orden", the root
    // "BotonLlevar" becomes "BotonLlevarOrden".
    auto nombreBoton = [&sufijo](const char *raiz) { return QLatin1String(raiz) + sufijo; };
    auto *g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Columnas Disponibles")), 0, 0);
    g->addWidget(new QLabel(tituloDer), 0, 2);
    g->addWidget(izq, 1, 0);
    g->addWidget(der, 1, 2);
    auto *c = new QVBoxLayout;
    b.Llevar =
        boton(this, nombreBoton("BotonLlevar"), QStringLiteral(">"), QStringLiteral("Llevar columna a visualizar"));
    c->addWidget(b.Llevar);
    // Without todas, LlevarTodas and SacarTodas are left untouched in b. TBotonesPar has to start
    // them as null, since ConectarPar tests them before connecting.
    if (todas) {
        b.LlevarTodas = boton(this, nombreBoton("BotonLlevarTodas"), QStringLiteral(">>"),
                              QStringLiteral("Lleva todas las columnas para visualizar"));
        c->addWidget(b.LlevarTodas);
    }
    b.Sacar = boton(this, nombreBoton("BotonSacar"), QStringLiteral("<"),
                    QStringLiteral("Sacar columna de la visualización"));
    c->addWidget(b.Sacar);
    if (todas) {
        b.SacarTodas = boton(this, nombreBoton("BotonSacarTodas"), QStringLiteral("<<"),
                             QStringLiteral("Sacar todas la columnas de la visualización"));
        c->addWidget(b.SacarTodas);
    }
    c->addStretch();
    g->addLayout(c, 1, 1);
    auto *d = new QVBoxLayout;
    b.Subir = boton(this, nombreBoton("BotonSubir"), QStringLiteral("▲"), QStringLiteral("Ordena las columnas"));
    b.Bajar = boton(this, nombreBoton("BotonBajar"), QStringLiteral("▼"), QStringLiteral("Ordena las columnas"));
    d->addWidget(b.Subir);
    d->addWidget(b.Bajar);
    d->addStretch();
    g->addLayout(d, 1, 3);
    return w;
}

void TFormInsertarFiltro::ConstruirBotones() {
    auto *todo = new QVBoxLayout(this);
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    // BotonAceptar and BotonCancelar get their buttons here, so ConectarBotones has to run later.
    BotonesAceptarCancelar(this, todo, BotonAceptar, BotonCancelar, botones);
    // The pages go above the buttons but join the dialog after them, as they
    // always did: the order of the focus.
    todo->insertWidget(0, Paginas);
}

// ---------------------------------------------------------------- handlers' connections

// A page's buttons and double clicks move the columns of its pair of lists.
void TFormInsertarFiltro::ConectarPar(const TBotonesPar &b, TParListas &par, QListWidget *izq, QListWidget *der) {
    // The lambdas keep this pointer after the call has returned, so par has to live as long as the
    // dialog. The constructor passes its own members.
    TParListas *p = &par;
    connect(b.Llevar, &QPushButton::clicked, this, [p] { p->Llevar(); });
    if (b.LlevarTodas) connect(b.LlevarTodas, &QPushButton::clicked, this, [p] { p->LlevarTodas(); });
    connect(b.Sacar, &QPushButton::clicked, this, [p] { p->Sacar(); });
    if (b.SacarTodas) connect(b.SacarTodas, &QPushButton::clicked, this, [p] { p->SacarTodas(); });
    connect(b.Subir, &QPushButton::clicked, this, [p] { p->Subir(); });
    connect(b.Bajar, &QPushButton::clicked, this, [p] { p->Bajar(); });
    // The item in the signal is ignored: the double click has already made it the current one, and
    // PrepararOrden likewise sets the current item before calling Llevar.
    connect(izq, &QListWidget::itemDoubleClicked, this, [p] { p->Llevar(); });
    connect(der, &QListWidget::itemDoubleClicked, this, [p] { p->Sacar(); });
}

void TFormInsertarFiltro::ConectarBotones() {
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormInsertarFiltro::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Only these four controls send their events through eventFilter, so its handling of Escape
    // and of lost focus covers them alone.
    for (QWidget *w :
         std::initializer_list<QWidget *>{qvDBEditNombre, MemoObservaciones, CheckBoxPrivado, CheckBoxActivo})
        w->installEventFilter(this);
}

void TFormInsertarFiltro::PrepararDialogo(const QString &Titulos, const QString &Definiciones, const QString &Orden,
                                          const QString &Columnas) {
    // The texts are only kept here; showEvent puts them in the lists. Titulos and Definiciones
    // need one line per column in the same order, Orden has one field name per line, and Columnas
    // has one definition per line, its parts separated by tabs.
    TitulosColumnas = Titulos;
    DefinicionesColumnas = Definiciones;
    CamposGuardadosOrden = lineasDe(Orden);
    ColumnasGuardadas = lineasDe(Columnas);
}

void TFormInsertarFiltro::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The lists are rebuilt from the kept texts each time, so columns moved in an earlier showing
    // do not carry over. Line i of the definitions and line i of the titles stand for the same
    // column.
    ColumnasDisponibles = lineasDe(DefinicionesColumnas);
    ColumnasElegidas.clear();
    CamposElegidosOrden.clear();
    ListBoxTotal->clear();
    ListBoxSeleccionados->clear();
    ListBoxTotalOrden->clear();
    ListBoxSeleccionadosOrden->clear();
    const QStringList titulos = lineasDe(TitulosColumnas);
    ListBoxTotal->addItems(titulos);
    ListBoxTotalOrden->addItems(titulos);
    if (!titulos.isEmpty()) {
        ListBoxTotal->setCurrentRow(0);
        ListBoxTotalOrden->setCurrentRow(0);
    }
    // PrepararOrden reads the whole of ColumnasDisponibles, so it has to run before ParColumnas
    // starts moving columns.
    PrepararOrden();
    // A new filter starts with every column chosen, a stored one with just the columns it was
    // saved with.
    if (FiltroNuevo)
        ParColumnas.LlevarTodas();
    else
        RestaurarColumnas();
}

void TFormInsertarFiltro::PrepararOrden() {
    CamposDisponiblesOrden.clear();
    QStringList titulos;
    for (const QString &def : ColumnasDisponibles) {
        // The first tab-separated part of a definition is the field name and the third its title:
        // "CODIGO\t12\tContrato" gives "CODIGO" and "Contrato".
        CamposDisponiblesOrden << def.section(u'\t', 0, 0);
        titulos << def.section(u'\t', 2, 2);
    }
    QStringList elegidos;
    // The stored order drives the outer loop, so the titles come out in that order: with fields A,
    // B and C available and C, A stored, the result is the title of C and then that of A. A stored
    // field that no longer exists adds nothing. The titles are gathered before any move, while
    // positions in both lists still agree.
    for (const QString &campo : CamposGuardadosOrden)
        for (int i = 0; i < CamposDisponiblesOrden.size(); ++i)
            if (CamposDisponiblesOrden.at(i) == campo) elegidos << titulos.value(i);
    for (const QString &titulo : elegidos) {
        // The search runs on what the list still shows, so a title that is not there is skipped.
        // The title from the definition has to equal the one from TitulosColumnas exactly.
        const auto encontrados = ListBoxTotalOrden->findItems(titulo, Qt::MatchExactly);
        if (encontrados.isEmpty()) continue;
        ListBoxTotalOrden->setCurrentItem(encontrados.first());
        ParOrden.Llevar();
        if (ListBoxTotalOrden->count() > 0) ListBoxTotalOrden->setCurrentRow(0);
    }
}

void TFormInsertarFiltro::RestaurarColumnas() {
    // A stored line gives only its title and its turn; the line itself is not handed to
    // ParColumnas, which works on the definitions in ColumnasDisponibles. Columns that are no
    // longer offered are skipped, and the rest are chosen in the order they were saved.
    for (const QString &def : ColumnasGuardadas) {
        const QString titulo = def.section(u'\t', 2, 2);
        const auto encontrados = ListBoxTotal->findItems(titulo, Qt::MatchExactly);
        if (encontrados.isEmpty()) continue;
        ListBoxTotal->setCurrentItem(encontrados.first());
        ParColumnas.Llevar();
        if (ListBoxTotal->count() > 0) ListBoxTotal->setCurrentRow(0);
    }
}

void TFormInsertarFiltro::CheckBoxActivoExit() {
    // An active filter is made private too. Clearing the active mark leaves the private one as it
    // is.
    if (CheckBoxActivo->isChecked()) CheckBoxPrivado->setChecked(true);
}

void TFormInsertarFiltro::BotonAceptarClick() {
    ColumnasVisualizarFiltro.clear();
    // Every line ends in "\r\n", the last included, and lineasDe drops the empty piece that this
    // leaves when the text is read back. The result is only written on accepting, and before
    // accept() closes the dialog; cancelling leaves it alone.
    for (const QString &l : ColumnasElegidas) ColumnasVisualizarFiltro += l + QStringLiteral("\r\n");
    accept();
}

bool TFormInsertarFiltro::eventFilter(QObject *o, QEvent *e) {
    // Escape in one of the watched controls acts as a click on BotonCancelar, and returning true
    // keeps the key from reaching the control.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        BotonCancelar->click();
        return true;
    }
    // The rule is applied when the box loses the focus, not at each tick, and the event still goes
    // on to the box.
    if (o == CheckBoxActivo && e->type() == QEvent::FocusOut) CheckBoxActivoExit();
    return QDialog::eventFilter(o, e);
}

void TFormInsertarFiltro::MostrarFiltro(const QString &Nombre, bool Privado, bool Activo,
                                        const QString &Observaciones) {
    // The marks are shown as given: setChecked causes no loss of focus, so CheckBoxActivoExit does
    // not step in. showEvent leaves these four controls alone, so the values survive the dialog
    // being shown.
    MemoObservaciones->setPlainText(Observaciones);
    qvDBEditNombre->setText(Nombre);
    CheckBoxPrivado->setChecked(Privado);
    CheckBoxActivo->setChecked(Activo);
}

QString TFormInsertarFiltro::Nombre() const { return qvDBEditNombre->text(); }

bool TFormInsertarFiltro::Privado() const { return CheckBoxPrivado->isChecked(); }

bool TFormInsertarFiltro::Activo() const { return CheckBoxActivo->isChecked(); }

QString TFormInsertarFiltro::Observaciones() const { return MemoObservaciones->toPlainText(); }

void TFormInsertarFiltro::FijarMarcas() {
    // Disabled boxes keep their state, so Privado() and Activo() go on returning what
    // MostrarFiltro set.
    CheckBoxPrivado->setEnabled(false);
    CheckBoxActivo->setEnabled(false);
}
