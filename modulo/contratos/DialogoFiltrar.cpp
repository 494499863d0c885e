/*
 * Lets the user build a filter for a grid as a list of SQL conditions, and store it, reload it or
 * edit it as text. Choosing a column shows the value page for its type; adding turns the page's
 * values into a condition, which starts a line or joins the last line on that column. LineasWhere
 * holds the SQL and ListBoxFiltro what the user reads, while condiciones_ ties the rows of one to
 * the lines of the other, so a change to either list has to keep it in step. The last function
 * installs this dialog and the column chooser for the rest of the program.
 */
#include "modulo/contratos/DialogoFiltrar.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/InsertarFiltroQuery.h"
#include "modulo/contratos/Mantenimiento.h"
#include "modulo/contratos/SeleccionColumnas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvScan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QChar q = u'"';

// Splits stored or typed text into lines, accepting both kinds of line ending. Blank lines at the
// end are dropped and those in the middle are kept, so an empty text gives an empty list and not a
// list with one empty line.
QStringList lineasDe(const QString &texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList l = t.split(u'\n');
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// The reverse of lineasDe. The last line gets its line ending too, and lineasDe drops the empty
// piece that this leaves, so a list without trailing blanks comes back unchanged: a and b become
// "a\r\nb\r\n" and then a and b again.
QString textoDe(const QStringList &lineas) {
    QString t;
    for (const QString &l : lineas) t += l + QStringLiteral("\r\n");
    return t;
}

// Accepts an optional minus, digits and at most one decimal point, with digits on at least one
// side of it: "12", "12.", "-3.5" and ".5" pass, while "1.2.3", "-" and an empty text do not.
// There is no exponent and no plus sign. It expects text already converted by NormalizarNumero.
bool esNumero(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re.match(s).hasMatch();
}

// Whether a condition line filters Columna: every line the dialog writes opens
// with "AND", an optional "NOT" and its parentheses, then the column, so typed
// values and columns whose name starts another's never decide whose line it is.
bool LineaDeColumna(const QString &Linea, const QString &Columna) {
    // The look-ahead takes NOT as a word only if a space or a parenthesis follows it. Without it,
    // a column called NOTAS would lose its first three letters and never be recognised. For " AND
    // ( (C.NOMBRE like" the match ends just before C.NOMBRE.
    static const QRegularExpression inicio(QStringLiteral("^\\s*AND\\s*(?:NOT(?=[\\s(]))?[\\s(]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = inicio.match(Linea);
    // An empty column is refused explicitly, because every text starts with an empty one and any
    // line would then belong to it.
    if (!m.hasMatch() || Columna.isEmpty()) return false;
    const QStringView resto = QStringView(Linea).mid(m.capturedEnd());
    if (!resto.startsWith(Columna, Qt::CaseInsensitive)) return false;
    if (resto.size() == Columna.size()) return true;
    // The name has to end here. For the column C.NOMBRE, a line on C.NOMBRE2 continues with a
    // digit and is rejected, while one that continues with a space or an equals sign is accepted.
    const QChar sigue = resto.at(Columna.size());
    return !(sigue.isLetterOrNumber() || sigue == u'_' || sigue == u'$');
}

// A further alternative of a column's line: the group's closing parenthesis gives way to it.
QString UnirCondicion(QString Linea, const QString &Union) {
    // The last parenthesis of a line closes its whole group, and the piece added brings its own. "
    // AND ( (X IS NULL ) ) " joined with "OR (X >= 5 )  ) " becomes, apart from spacing, AND ( (X
    // IS NULL ) OR (X >= 5 ) ), still balanced.
    const auto cierre = Linea.lastIndexOf(u')');
    if (cierre >= 0) Linea[cierre] = u' ';
    return Linea + Union;
}

// Month first, without leading zeros and whatever the regional settings: the fifth of March starts
// with 3/5.
QString fechaMDA(const QDate &d) { return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()); }

// A memo of 600 x 400 pixels; the lines back on OK.
bool editarMemo(QWidget *padre, const QString &titulo, QStringList &lineas) {
    QDialog d(padre);
    d.setObjectName(QStringLiteral("FormMemo"));
    d.setWindowTitle(titulo);
    d.resize(600, 400);
    auto *memo = new QPlainTextEdit(&d);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setPlainText(lineas.join(u'\n'));
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BotonAceptar"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BotonCancelar"));
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto *l = new QVBoxLayout(&d);
    l->addWidget(memo);
    l->addWidget(botones);
    // The caller's list is left untouched unless the user accepts, so callers can pass it in and
    // ignore it when this returns false.
    if (d.exec() != QDialog::Accepted) return false;
    lineas = lineasDe(memo->toPlainText());
    return true;
}

// Enter is the dialog's own (eventFilter): no button takes it as the default.
QPushButton *Boton(QWidget *Padre, const char *Nombre, const QString &Texto, const QString &Consejo) {
    auto *b = new QPushButton(Texto, Padre);
    b->setObjectName(QLatin1String(Nombre));
    b->setToolTip(Consejo);
    b->setAutoDefault(false);
    return b;
}

void cuadro(ui::DialogKind tipo, const QString &texto) {
    ui::DialogRequest r;
    r.kind = tipo;
    r.title = QApplication::applicationDisplayName();
    r.text = texto;
    r.icon = tipo == ui::DialogKind::Error ? ui::DialogIcon::Error : ui::DialogIcon::Information;
    ui::DialogService::instance().show(r);
}

}  // namespace

// Turns the wildcards the user types into those of SQL LIKE: "Per*" becomes "Per%" and "P?rez"
// becomes "P_rez". A double quote also becomes "_", so it matches any one character in that
// position.
QString ConvertirComodines(const QString &Texto) {
    QString v = Texto;
    v.replace(u'*', u'%').replace(u'?', u'_').replace(u'"', u'_');
    return v;
}

// From the Spanish way of writing a number to the SQL one: "1.234,5" becomes "1234.5". The
// thousands points have to go before the comma becomes the decimal point, or that point would be
// removed with them. A percent sign becomes a space, which disappears only at the ends of the
// text.
QString NormalizarNumero(const QString &Texto) {
    QString v = Texto;
    v.replace(u'%', u' ').remove(u'.').replace(u',', u'.');
    return v.trimmed();
}

TFormDialogoFiltrar::TFormDialogoFiltrar(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDialogoFiltrar"));
    setWindowTitle(QStringLiteral("Filtrar Información"));
    // The parts are built without a place, joined by Componer and connected last, because the
    // connections use the pointers the earlier steps fill in. Their order also decides the order
    // in which the controls join the dialog.
    QHBoxLayout *titulo = ConstruirTitulo();
    QVBoxLayout *izquierda = ConstruirCampos();
    QVBoxLayout *centro = ConstruirCentro();
    QVBoxLayout *derecha = ConstruirLineas();
    QHBoxLayout *abajo = ConstruirBotones();
    Componer(titulo, izquierda, centro, derecha, abajo);
    EnlazarDatos();
    ConectarBusqueda();
    ConectarBotones();
    ConectarTeclas();
}

// ---------------------------------------------------------------- layout

// The filter's name and the button that loads a stored one.
QHBoxLayout *TFormDialogoFiltrar::ConstruirTitulo() {
    qvDBEditLookupNombreFiltro = new TqvDBEditLookup;
    qvDBEditLookupNombreFiltro->setObjectName(QStringLiteral("qvDBEditLookupNombreFiltro"));
    qvDBEditLookupNombreFiltro->Caption_Ventana = QStringLiteral("Seleccione un Filtro");
    SpeedButtonCargarFiltro = Boton(this, "SpeedButtonCargarFiltro", QStringLiteral("Seleccionar &Filtro"),
                                    QStringLiteral("Recuperar Filtro Almacenado"));
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("Filtro Actual: ")));
    titulo->addWidget(qvDBEditLookupNombreFiltro);
    titulo->addWidget(SpeedButtonCargarFiltro);
    return titulo;
}

// Left: the grid's columns.
QVBoxLayout *TFormDialogoFiltrar::ConstruirCampos() {
    ListBoxOrigenCampos = new QListWidget;
    ListBoxOrigenCampos->setObjectName(QStringLiteral("ListBoxOrigenCampos"));
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(new QLabel(QStringLiteral("Campos Disponibles")));
    izquierda->addWidget(ListBoxOrigenCampos);
    return izquierda;
}

// Centre: the column chosen, the value to look for by its kind, and the buttons that change the filter.
QVBoxLayout *TFormDialogoFiltrar::ConstruirCentro() {
    // The pages place controls that ConstruirValores makes, so the two calls cannot be swapped.
    ConstruirValores();
    ConstruirPaginas();
    SpeedButtonIncluirAlFiltro = Boton(this, "SpeedButtonIncluirAlFiltro", QStringLiteral(">"),
                                       QStringLiteral("Aplicar Campo Seleccionado al Filtro"));
    SpeedButtonBorrarLineaFiltro =
        Boton(this, "SpeedButtonBorrarLineaFiltro", QStringLiteral("Borrar Campo del Filtro Seleccionado"), {});
    SpeedButtonBorrarFiltro = Boton(this, "SpeedButtonBorrarFiltro", QStringLiteral("Borrar Todo el Filtro"), {});
    auto *centro = new QVBoxLayout;
    centro->addWidget(new QLabel(QStringLiteral("Campo seleccionado")));
    centro->addWidget(EditCampo);
    centro->addWidget(PageControlInformacion);
    centro->addWidget(SpeedButtonIncluirAlFiltro);
    centro->addWidget(SpeedButtonBorrarLineaFiltro);
    centro->addWidget(SpeedButtonBorrarFiltro);
    return centro;
}

// The value controls, made before the pages that hold them.
void TFormDialogoFiltrar::ConstruirValores() {
    EditCampo = new QLineEdit;
    EditCampo->setObjectName(QStringLiteral("EditCampo"));
    EditCampo->setReadOnly(true);
    PageControlInformacion = new QTabWidget;
    PageControlInformacion->setObjectName(QStringLiteral("PageControlInformacion"));
    EditInformacion = new QLineEdit;
    EditInformacion->setObjectName(QStringLiteral("EditInformacion"));
    RadioIgual = new QRadioButton(QStringLiteral("Igual"));
    RadioIgual->setObjectName(QStringLiteral("RadioIgual"));
    RadioDistinto = new QRadioButton(QStringLiteral("Distinto"));
    RadioDistinto->setObjectName(QStringLiteral("RadioDistinto"));
    // Looking for equality is the starting choice. Both radio buttons later go into the same group
    // box, which makes them exclude each other.
    RadioIgual->setChecked(true);
    EditDesde = new QLineEdit;
    EditDesde->setObjectName(QStringLiteral("EditDesde"));
    EditHasta = new QLineEdit;
    EditHasta->setObjectName(QStringLiteral("EditHasta"));
    DateTimePickerDesde = new ui::DateEdit(QDate::currentDate());
    DateTimePickerDesde->setObjectName(QStringLiteral("DateTimePickerDesde"));
    DateTimePickerHasta = new ui::DateEdit(QDate::currentDate());
    DateTimePickerHasta->setObjectName(QStringLiteral("DateTimePickerHasta"));
    for (QDateEdit *d : {DateTimePickerDesde, DateTimePickerHasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    wwDBComboBoxLogico = new QComboBox;
    wwDBComboBoxLogico->setObjectName(QStringLiteral("wwDBComboBoxLogico"));
    // The data behind the two texts is the number that CondicionLogico writes into the SQL, so the
    // texts can change but 1 and 0 cannot.
    wwDBComboBoxLogico->addItem(QStringLiteral("Verdadero"), 1);
    wwDBComboBoxLogico->addItem(QStringLiteral("Falso"), 0);
}

// One page per kind of column: text, number, date, true/false.
void TFormDialogoFiltrar::ConstruirPaginas() {
    QWidget *texto = PaginaTexto();
    QWidget *numeros = PaginaNumeros();
    QWidget *fechas = PaginaFechas();
    QWidget *logico = PaginaLogico();
    // The order of these tabs is a contract. Page numbers 0 text, 1 numbers, 2 dates and 3
    // true/false are used as they are by MostrarPaginas, Cargar, ListBoxOrigenCamposClick,
    // PaginaDeCampo and CondicionDePagina, so inserting or moving a tab means changing them all.
    PageControlInformacion->addTab(texto, QStringLiteral("Texto"));
    PageControlInformacion->addTab(numeros, QStringLiteral("Numéricos"));
    PageControlInformacion->addTab(fechas, QStringLiteral("Fechas"));
    PageControlInformacion->addTab(logico, QStringLiteral("Lógico"));
}

// A page's own "Añadir al Filtro", shown by none: the centre's ">" adds.
QPushButton *TFormDialogoFiltrar::BotonAnadir(const char *Nombre, QGridLayout *Rejilla, int Fila) {
    QPushButton *b = Boton(this, Nombre, QStringLiteral("Añadir al Filtro"), {});
    // Hidden explicitly, so it does not appear when its page is shown. It is still connected to
    // the same handler as the centre's button.
    b->setVisible(false);
    Rejilla->addWidget(b, Fila, 0);
    return b;
}

QWidget *TFormDialogoFiltrar::PaginaTexto() {
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheetTexto"));
    auto *g = new QGridLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Información a Buscar")), 0, 0);
    g->addWidget(EditInformacion, 1, 0, 1, 2);
    SpeedButtonLimpiarInformacion =
        Boton(this, "SpeedButtonLimpiarInformacion", QStringLiteral("Limpiar Información a Buscar"),
              QStringLiteral("Limpiar Información a Buscar"));
    g->addWidget(SpeedButtonLimpiarInformacion, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Comodines:  *  Cualquier Letra    ?  Una Letra")), 2, 0, 1, 3);
    auto *igualDistinto = new QGroupBox;
    igualDistinto->setObjectName(QStringLiteral("RadioGroupIgualDistinto"));
    auto *gi = new QHBoxLayout(igualDistinto);
    gi->addWidget(RadioIgual);
    gi->addWidget(RadioDistinto);
    g->addWidget(igualDistinto, 3, 0, 1, 2);
    SpeedButtonSeleccionarTxt = BotonAnadir("SpeedButtonSeleccionarTxt", g, 4);
    return p;
}

QWidget *TFormDialogoFiltrar::PaginaNumeros() {
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheetNumericos"));
    auto *g = new QGridLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Desde Valor:")), 0, 0);
    g->addWidget(EditDesde, 0, 1);
    SpeedButtonLimpiarDesde = Boton(this, "SpeedButtonLimpiarDesde", QStringLiteral("Limpiar Valor Desde"),
                                    QStringLiteral("Limpiar Valor Desde"));
    g->addWidget(SpeedButtonLimpiarDesde, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Hasta Valor:")), 1, 0);
    g->addWidget(EditHasta, 1, 1);
    SpeedButtonLimpiarHasta = Boton(this, "SpeedButtonLimpiarHasta", QStringLiteral("Limpiar Valor Hasta"),
                                    QStringLiteral("Limpiar Valor Hasta"));
    g->addWidget(SpeedButtonLimpiarHasta, 1, 2);
    SpeedButtonSeleccionarNum = BotonAnadir("SpeedButtonSeleccionarNum", g, 2);
    return p;
}

QWidget *TFormDialogoFiltrar::PaginaFechas() {
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheetFechas"));
    auto *g = new QGridLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Desde Fecha:")), 0, 0);
    g->addWidget(DateTimePickerDesde, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Hasta Fecha:")), 1, 0);
    g->addWidget(DateTimePickerHasta, 1, 1);
    SpeedButtonSeleccionarFecha = BotonAnadir("SpeedButtonSeleccionarFecha", g, 2);
    return p;
}

QWidget *TFormDialogoFiltrar::PaginaLogico() {
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheetLogico"));
    auto *g = new QGridLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Seleccione valor:")), 0, 0);
    g->addWidget(wwDBComboBoxLogico, 0, 1);
    SpeedButtonSeleccionarLogico = BotonAnadir("SpeedButtonSeleccionarLogico", g, 1);
    return p;
}

// Right: the filter's lines, expert mode and saving.
QVBoxLayout *TFormDialogoFiltrar::ConstruirLineas() {
    ListBoxFiltro = new QListWidget;
    ListBoxFiltro->setObjectName(QStringLiteral("ListBoxFiltro"));
    ListBoxFiltro->setToolTip(QStringLiteral("Composición del Filtro Actual"));
    btnModoExperto =
        Boton(this, "btnModoExperto", QStringLiteral("Modo Experto"), QStringLiteral("Modifica la Claúsula Where"));
    SpeedButtonGuardarFiltro = Boton(this, "SpeedButtonGuardarFiltro", QStringLiteral("Guardar"),
                                     QStringLiteral("Almacena las modificaciones del filtro"));
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(new QLabel(QStringLiteral("Líneas del Filtro Actual")));
    derecha->addWidget(ListBoxFiltro);
    derecha->addWidget(btnModoExperto);
    derecha->addWidget(SpeedButtonGuardarFiltro);
    return derecha;
}

QHBoxLayout *TFormDialogoFiltrar::ConstruirBotones() {
    qvBotonObservacionesModificarfiltro =
        Boton(this, "qvBotonObservacionesModificarfiltro", QStringLiteral("Modificar Observaciones"), {});
    BotonCancelar = Boton(this, "BotonCancelar", QStringLiteral("&Cancelar"), {});
    BotonAceptar = Boton(this, "BotonAceptar", QStringLiteral("&Aceptar"), {});
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(qvBotonObservacionesModificarfiltro);
    abajo->addStretch();
    abajo->addWidget(BotonCancelar);
    abajo->addWidget(BotonAceptar);
    return abajo;
}

// The parts in their places. The controls made without a parent join the
// dialog here, in the layout's order, after the buttons made on it: that is
// the tab order.
void TFormDialogoFiltrar::Componer(QHBoxLayout *Titulo, QVBoxLayout *Izquierda, QVBoxLayout *Centro,
                                   QVBoxLayout *Derecha, QHBoxLayout *Abajo) {
    auto *medio = new QHBoxLayout;
    medio->addLayout(Izquierda);
    medio->addLayout(Centro);
    medio->addLayout(Derecha);
    auto *todo = new QVBoxLayout(this);
    todo->addLayout(Titulo);
    todo->addLayout(medio, 1);
    todo->addLayout(Abajo);
    // The lists hold column titles and whole conditions: at the dialog's own
    // size they show them uncut, a dozen rows at a time.
    const QFontMetrics fm = fontMetrics();
    // The sizes are measured in characters and lines of the dialog's font, so they grow with it.
    // They are set before the resize below, which takes them into account through the size hint.
    ListBoxOrigenCampos->setMinimumSize(fm.averageCharWidth() * 28, fm.lineSpacing() * 14);
    ListBoxFiltro->setMinimumSize(fm.averageCharWidth() * 40, fm.lineSpacing() * 14);
    resize(sizeHint());
}

// ---------------------------------------------------------------- bindings

// The stored filters of the list being filtered: the public ones and the user's own.
void TFormDialogoFiltrar::EnlazarDatos() {
    // The two parameters are given their values by qvDBEditLookupNombreFiltroEnter, which has to
    // run before the query is opened. The columns that are not displayed are needed as well:
    // qvDBEditLookupNombreFiltroConfirmarCambios reads the filter's contents from the row chosen.
    qvDBEditLookupNombreFiltro->SetSQL(
        {QStringLiteral("SELECT FB.NOMBREFILTRO AS Filtro, FB.NOMBREQUERY, FB.IDFILTROSBUSQUEDAS,"),
         QStringLiteral("  FB.CAMPOSSELECCIONADOS, FB.CLAUSULAWHERE, FB.COLUMNASGRIDVISUALIZAR, FB.CAMPOSORDENACION,"),
         QStringLiteral("  FB.PRIVADO, FB.FILTRODEFECTO, FB.OBSERVACIONES, FB.USUARIOALTA"),
         QStringLiteral("FROM FILTROSBUSQUEDAS FB"),
         QStringLiteral(
             "WHERE FB.NOMBREQUERY = :ParNombreQuery AND (FB.PRIVADO = 0 OR FB.USUARIOALTA = :ParUsuarioAlta)"),
         QStringLiteral("ORDER BY FB.NOMBREFILTRO")});
    qvDBEditLookupNombreFiltro->SetFormatoCampos({QStringLiteral("FILTRO@35@Filtro")});
}

// ---------------------------------------------------------------- handlers' connections

void TFormDialogoFiltrar::ConectarBusqueda() {
    qvDBEditLookupNombreFiltro->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupNombreFiltroConfirmarCambios();
    };
    qvDBEditLookupNombreFiltro->OnEnter = [this](QObject *) { qvDBEditLookupNombreFiltroEnter(); };
}

void TFormDialogoFiltrar::ConectarBotones() {
    // One handler serves the four pages and the centre's button, since it finds out the page from
    // the column chosen and not from the button pressed.
    for (QPushButton *b : {SpeedButtonSeleccionarTxt, SpeedButtonSeleccionarNum, SpeedButtonSeleccionarFecha,
                           SpeedButtonSeleccionarLogico})
        connect(b, &QPushButton::clicked, this, &TFormDialogoFiltrar::SpeedButtonSeleccionarTxtClick);
    const std::pair<QPushButton *, QLineEdit *> limpiar[] = {{SpeedButtonLimpiarInformacion, EditInformacion},
                                                             {SpeedButtonLimpiarDesde, EditDesde},
                                                             {SpeedButtonLimpiarHasta, EditHasta}};
    for (const auto &[b, e] : limpiar)
        connect(b, &QPushButton::clicked, this, [e] {
            // The focus goes to the emptied box so the user can type the new value straight away.
            // An empty box has a meaning of its own when the condition is added: no limit, or a
            // search for null values.
            e->clear();
            e->setFocus();
        });
    // Connected to the click and not to the change of row, so that choosing or clearing the row
    // from code, as Cargar and LimpiarCampoElegido do, does not run the handler.
    connect(ListBoxOrigenCampos, &QListWidget::itemClicked, this, [this] { ListBoxOrigenCamposClick(); });
    connect(SpeedButtonIncluirAlFiltro, &QPushButton::clicked, this,
            &TFormDialogoFiltrar::SpeedButtonSeleccionarTxtClick);
    connect(SpeedButtonBorrarLineaFiltro, &QPushButton::clicked, this,
            &TFormDialogoFiltrar::SpeedButtonBorrarLineaFiltroClick);
    connect(SpeedButtonBorrarFiltro, &QPushButton::clicked, this, &TFormDialogoFiltrar::SpeedButtonBorrarFiltroClick);
    connect(ListBoxFiltro, &QListWidget::itemDoubleClicked, this, [this] { ListBoxFiltroDblClick(); });
    connect(btnModoExperto, &QPushButton::clicked, this, &TFormDialogoFiltrar::btnModoExpertoClick);
    connect(SpeedButtonGuardarFiltro, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonGuardarFiltroClick(); }); });
    connect(SpeedButtonCargarFiltro, &QPushButton::clicked, this, &TFormDialogoFiltrar::SpeedButtonCargarFiltroClick);
    connect(qvBotonObservacionesModificarfiltro, &QPushButton::clicked, this,
            &TFormDialogoFiltrar::qvBotonObservacionesModificarfiltroClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
}

// Escape, Enter from one value to the next or to the filter, and entering the name (eventFilter).
void TFormDialogoFiltrar::ConectarTeclas() {
    // Only these controls pass their events through eventFilter. A new value control has to be
    // added here for Escape and Enter to work in it.
    for (QWidget *w :
         std::initializer_list<QWidget *>{EditInformacion, EditDesde, EditHasta, DateTimePickerDesde,
                                          DateTimePickerHasta, wwDBComboBoxLogico, qvDBEditLookupNombreFiltro})
        w->installEventFilter(this);
}

TFormDialogoFiltrar::~TFormDialogoFiltrar() = default;

// The data set's name identifies the list that a stored filter belongs to. It is saved in
// NOMBREQUERY and compared when a filter is loaded, so renaming a data set separates it from its
// stored filters. Without a grid or a data set it is empty.
QString TFormDialogoFiltrar::NombreLista() const {
    db::DataSet *ds = Rejilla ? Rejilla->dataSet() : nullptr;
    return ds ? ds->name() : QString();
}

QStringList TFormDialogoFiltrar::TitulosColumnas() const {
    QStringList t;
    for (int i = 0; i < ListBoxOrigenCampos->count(); ++i) t << ListBoxOrigenCampos->item(i)->text();
    return t;
}

void TFormDialogoFiltrar::MostrarPaginas(int Pagina) {
    // Three kinds of value: -2 shows all the pages, -1 hides the whole control, and 0 or more
    // leaves just that page and brings it to the front.
    for (int i = 0; i < PageControlInformacion->count(); ++i)
        PageControlInformacion->setTabVisible(i, Pagina == -2 || i == Pagina);
    if (Pagina >= 0) PageControlInformacion->setCurrentIndex(Pagina);
    PageControlInformacion->setVisible(Pagina != -1);
}

void TFormDialogoFiltrar::Cargar(const TDatosFiltro &Datos) {
    Rejilla = Datos.Rejilla;
    ListBoxOrigenCampos->clear();
    ListBoxOrigenCampos->addItems(Datos.Titulos);
    CamposRejilla = Datos.Campos;
    OrigenesCampos = Datos.Origenes;
    ListBoxFiltro->clear();
    ListBoxFiltro->addItems(Datos.LineasFiltro);
    LineasWhere = Datos.LineasWhere;
    // Both lists have to be filled by now, because the pairing is made from their contents.
    EmparejarPorPosicion();
    TipoCampo = Datos.TipoCampo;
    // A negative value means that no column is chosen beforehand, and the list stays without a
    // current row.
    if (Datos.Actual >= 0) {
        ListBoxOrigenCampos->setCurrentRow(Datos.Actual);
        EditCampo->setText(Datos.Titulos.value(Datos.Actual));
    }
    // With -2 there is no page to prepare, so the tabs and the values stay as the constructor left
    // them.
    if (Datos.Pagina == -2) return;
    MostrarPaginas(Datos.Pagina);
    switch (Datos.Pagina) {
        case 0:
            EditInformacion->setText(Datos.Texto);
            break;
        case 1:
            EditDesde->setText(Datos.Desde);
            EditHasta->setText(Datos.Hasta);
            break;
        case 2:
            DateTimePickerDesde->setDate(Datos.FechaDesde.date());
            DateTimePickerHasta->setDate(Datos.FechaHasta.date());
            break;
        case 3:
            wwDBComboBoxLogico->setCurrentIndex(0);
            break;
        default:
            break;
    }
}

// Hands the result back to the caller: the SQL lines, the lines as displayed and the columns of
// the filter loaded. ColumnasFiltro is taken from a stored filter, so adding conditions by hand
// does not change it.
void TFormDialogoFiltrar::Leer(TDatosFiltro &Datos) const {
    Datos.LineasWhere = LineasWhere;
    Datos.LineasFiltro.clear();
    for (int i = 0; i < ListBoxFiltro->count(); ++i) Datos.LineasFiltro << ListBoxFiltro->item(i)->text();
    Datos.ColumnasFiltro = ColumnasFiltro;
}

void TFormDialogoFiltrar::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // A dialog receives this event again if it is hidden and shown. FormShow must not be repeated
    // then, because it would forget which stored filter is loaded.
    if (!mostrado_) {
        mostrado_ = true;
        ui::guard([this] { FormShow(); });
    }
}

void TFormDialogoFiltrar::FormShow() {
    if (DatosComunes && !DatosComunes->tFiltrosBusquedas.active()) DatosComunes->tFiltrosBusquedas.open();
    const QString nombre = NombreLista();
    // The first and last letters of the data set's name are dropped and an "s" is added back:
    // "tContratos" gives "Contrato" and the title ends in "Contratos.". Names of two letters or
    // fewer give no name at all.
    setWindowTitle(QStringLiteral("Filtrar Información de: ") +
                   (nombre.size() > 2 ? nombre.mid(1, nombre.size() - 2) : QString()) + QStringLiteral("s."));
    // The columns as the grid shows them at this moment, kept as text to be offered when a filter
    // is saved.
    ColumnasRejilla = Rejilla ? textoDe(Rejilla->selected()) : QString();
    qvDBEditLookupNombreFiltro->setText(QStringLiteral("Nuevo Filtro"));
    // The dialog starts with no stored filter loaded, so saving inserts a new one until
    // qvDBEditLookupNombreFiltroConfirmarCambios finds a stored record.
    FiltroNuevo = true;
    IdFiltroCargado = -1;
    SpeedButtonGuardarFiltro->setText(QStringLiteral("Guardar"));
}

void TFormDialogoFiltrar::done(int r) {
    // Accepting, cancelling and closing the window all end here in a QDialog, so this is the one
    // place where an edit of the stored filters left unfinished is cancelled. Otherwise the shared
    // table would stay in edit after the dialog has gone.
    FormClose();
    QDialog::done(r);
}

void TFormDialogoFiltrar::FormClose() {
    if (DatosComunes && DatosComunes->tFiltrosBusquedas.isEditing()) DatosComunes->tFiltrosBusquedas.cancel();
}

void TFormDialogoFiltrar::ListBoxOrigenCamposClick() {
    // Prepares the value page for the column clicked and proposes the value of the grid's current
    // record, so filtering by what is on screen takes one more click.
    const int i = ListBoxOrigenCampos->currentRow();
    if (i < 0) return;
    // All pages are shown first. They stay so if the field cannot be found or has no page of its
    // own, as the two returns further down do not change them.
    MostrarPaginas(-2);
    EditCampo->setEnabled(true);
    // A column without an origin has no expression to put in a WHERE clause. The selection is
    // undone, so that the add button finds no row and does nothing.
    if (OrigenesCampos.value(i).isEmpty()) {
        MostrarMensaje(QStringLiteral("Campo no Válido"),
                       QStringLiteral("No se puede Filtrar por el campo: ") + CamposRejilla.value(i));
        ListBoxOrigenCampos->clearSelection();
        ListBoxOrigenCampos->setCurrentRow(-1);
        MostrarPaginas(-1);
        return;
    }
    EditCampo->setText(ListBoxOrigenCampos->item(i)->text());
    db::Field *campo = nullptr;
    if (Rejilla) {
        // The grid's column is preferred and also becomes its current one. If the grid does not
        // show the field, it is looked for in the data set instead.
        const int col = Rejilla->columnOf(CamposRejilla.value(i));
        if (col >= 0) {
            Rejilla->setCurrentColumn(col);
            campo = Rejilla->columnField(col);
        }
        if (!campo && Rejilla->dataSet()) campo = Rejilla->dataSet()->findField(CamposRejilla.value(i));
    }
    if (!campo) return;
    // Remembered for PaginaDeCampo, which falls back on it when the data set no longer gives the
    // field.
    TipoCampo = static_cast<int>(campo->dataType());
    const int pagina = PaginaFiltroCampo(Rejilla, campo);
    if (pagina < 0) return;
    MostrarPaginas(pagina);
    switch (pagina) {
        case 0:
            EditInformacion->setText(campo->isNull() ? QString() : campo->asString());
            EditInformacion->setFocus();
            break;
        case 1:
            EditDesde->setText(campo->isNull() ? QString() : campo->asString());
            // Both limits receive the same value, so adding without typing looks for exactly that
            // number. To get a range, the user changes one of them.
            EditHasta->setText(EditDesde->text());
            EditDesde->setFocus();
            break;
        case 2:
            DateTimePickerDesde->setDate(campo->asDate());
            DateTimePickerHasta->setDate(campo->asDate());
            DateTimePickerDesde->setFocus();
            break;
        case 3:
            wwDBComboBoxLogico->setCurrentIndex(0);
            break;
        default:
            break;
    }
}

void TFormDialogoFiltrar::SpeedButtonSeleccionarTxtClick() {
    const int i = ListBoxOrigenCampos->currentRow();
    // Nothing is added without a column chosen or for one that has no origin, whichever way this
    // handler is reached: the centre's button, a page's button or Enter.
    if (i < 0 || OrigenesCampos.value(i).isEmpty()) return;
    const QString O = OrigenesCampos.at(i);
    const QString titulo = ListBoxOrigenCampos->item(i)->text();
    // Looked up before the condition is added, while the lines are still those of the earlier
    // conditions.
    const int existente = UltimaLineaDeColumna(O);
    // The page comes from the column's type and not from the tab in view, since several tabs may
    // be visible at once. With no condition to build, the return below leaves the column and what
    // was typed in place for the user to correct.
    const std::optional<TCondicionFiltro> condicion = CondicionDePagina(PaginaDeCampo(i), O);
    if (!condicion) return;
    AnadirCondicion(*condicion, existente, titulo);
    // Leaves the dialog ready for another column and prevents a second press from adding the same
    // condition twice.
    LimpiarCampoElegido();
}

// The last WHERE line on the column, -1 when none is.
int TFormDialogoFiltrar::UltimaLineaDeColumna(const QString &Origen) const {
    // Searched from the end because a column can have several lines, such as those of true/false
    // conditions or those written in expert mode.
    for (int k = static_cast<int>(LineasWhere.size()) - 1; k >= 0; --k)
        if (LineaDeColumna(LineasWhere.at(k), Origen)) return k;
    return -1;
}

// The value page of the field in the list's row Fila; without the grid's field, by the type last shown.
int TFormDialogoFiltrar::PaginaDeCampo(int Fila) const {
    db::Field *f = Rejilla && Rejilla->dataSet() ? Rejilla->dataSet()->findField(CamposRejilla.value(Fila)) : nullptr;
    if (f) return PaginaFiltroCampo(Rejilla, f);
    // Without a field only the type number remains. None of these types leads to page 3, since
    // telling a true/false column needs the field and the grid. A type that is not listed gives
    // -1, and no condition is added.
    switch (static_cast<db::FieldType>(TipoCampo)) {
        case db::FieldType::String:
        case db::FieldType::Memo:
            return 0;
        case db::FieldType::Date:
        case db::FieldType::DateTime:
            return 2;
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Float:
        case db::FieldType::Currency:
        case db::FieldType::BCD:
            return 1;
        default:
            return -1;
    }
}

// Nothing for a page without values or numbers that are not numbers.
std::optional<TFormDialogoFiltrar::TCondicionFiltro> TFormDialogoFiltrar::CondicionDePagina(int Pagina,
                                                                                            const QString &O) const {
    switch (Pagina) {
        case 0:
            return CondicionTexto(O);
        case 1:
            return CondicionNumeros(O);
        case 2:
            return CondicionFechas(O);
        case 3:
            return CondicionLogico(O);
        default:
            return std::nullopt;
    }
}

// Produces the condition in two forms. The first is a whole line that starts with AND and has
// balanced parentheses. The second starts with OR and has one closing parenthesis too many, which
// takes the place of the one UnirCondicion removes from the line it joins. Any change to the
// parentheses of one form has to respect this.
TFormDialogoFiltrar::TCondicionFiltro TFormDialogoFiltrar::CondicionTexto(const QString &O) const {
    TCondicionFiltro c;
    const QString tecleado = EditInformacion->text();
    // An empty box looks for records without a value, which in a text column may be null or an
    // empty text, so both are accepted. This case returns before the choice between equal and
    // different is read.
    if (tecleado.isEmpty()) {
        const QString vacio = LiteralTextoSQL(QString());
        c.nueva = QStringLiteral(" AND ( (") + O + QStringLiteral(" IS NULL) ") + QStringLiteral(" OR (") + O +
                  QStringLiteral("= ") + vacio + QStringLiteral(") )");
        c.unida = QStringLiteral("OR (") + O + QStringLiteral(" IS NULL) ") + QStringLiteral(" OR (") + O +
                  QStringLiteral("= ") + vacio + QStringLiteral(") )");
        c.mostrar = QStringLiteral("Valor Nulo");
        return c;
    }
    // The wildcards are converted before the text is folded, so both comparisons below use the
    // same pattern.
    const QString v = ConvertirComodines(tecleado);
    // As typed, or without regard to case or accents (UPPER alone misses "ñ" and
    // "á" on the host's text): the column folded and the value folded alike.
    const QString A = O + QStringLiteral(" like ") + LiteralTextoSQL(v) + QStringLiteral(" ) ") +
                      QStringLiteral(" OR (") + qvsql::Plegado(O) + QStringLiteral(" like ") +
                      LiteralTextoSQL(qvsql::TextoPlegado(v)) + QStringLiteral(" ) ");
    // The displayed text shows what the user typed, with its own wildcards, and marks the negation
    // with "(no)". The SQL form of the value is not shown.
    if (RadioDistinto->isChecked()) {
        c.nueva = QStringLiteral(" AND NOT( (") + A + QStringLiteral(" ) ");
        c.unida = QStringLiteral("OR NOT(") + QStringLiteral(" (") + A + QStringLiteral(" ) ") + QStringLiteral(" ) ");
        c.mostrar = QStringLiteral("(no)") + tecleado;
    } else {
        // For "Per*" on X this gives AND ( (X like 'Per%' ) OR (the folded X like the folded
        // pattern ) ). The plain column comes first, and LineaDeColumna depends on that to
        // recognise whose line it is.
        c.nueva = QStringLiteral(" AND ( (") + A + QStringLiteral(" ) ");
        c.unida = QStringLiteral("OR (") + A + QStringLiteral(" ) ");
        c.mostrar = tecleado;
    }
    return c;
}

std::optional<TFormDialogoFiltrar::TCondicionFiltro> TFormDialogoFiltrar::CondicionNumeros(const QString &O) const {
    const QString desde = EditDesde->text(), hasta = EditHasta->text();
    // The converted texts go into the SQL and the typed ones are displayed, so the user sees the
    // numbers as they were written.
    const QString nd = NormalizarNumero(desde), nh = NormalizarNumero(hasta);
    // Numbers are written into the SQL without quotes, so this test is what keeps anything but
    // digits, a minus and a point out of it. One wrong limit refuses the whole condition. A box
    // with nothing but spaces is not empty and is refused too.
    if ((!desde.isEmpty() && !esNumero(nd)) || (!hasta.isEmpty() && !esNumero(nh))) return std::nullopt;
    TCondicionFiltro c;
    if (desde.isEmpty() && hasta.isEmpty()) {
        // A number is never an empty text: comparing it with one would fail the whole list.
        c.nueva = QStringLiteral(" AND ( (") + O + QStringLiteral(" IS NULL ) ) ");
        c.unida = QStringLiteral("OR (") + O + QStringLiteral(" IS NULL ) ) ");
        c.mostrar = QStringLiteral("Valor Nulo");
        return c;
    }
    QString r;
    // From "1.000" to "2.000,50" gives X >= 1000 and X <= 2000.50, both limits included. When this
    // joins another condition with OR, the two comparisons stay together without further
    // parentheses, because AND binds tighter than OR in SQL.
    if (!desde.isEmpty() && !hasta.isEmpty()) {
        r = O + QStringLiteral(" >= ") + nd + QStringLiteral(" ) ") + QStringLiteral(" AND (") + O +
            QStringLiteral(" <= ") + nh + QStringLiteral(" ) ") + QStringLiteral(" ) ");
        c.mostrar = QStringLiteral(">= ") + desde + QStringLiteral(" y <=") + hasta;
    } else if (!hasta.isEmpty()) {
        r = O + QStringLiteral(" <= ") + nh + QStringLiteral(" ) ") + QStringLiteral(" ) ");
        c.mostrar = QStringLiteral("<= ") + hasta;
    } else {
        r = O + QStringLiteral(" >= ") + nd + QStringLiteral(" ) ") + QStringLiteral(" ) ");
        c.mostrar = QStringLiteral(">= ") + desde;
    }
    // The text built above lacks its opening parentheses. Here two are added for a line of its
    // own, or OR and one for a condition that joins an existing line.
    c.nueva = QStringLiteral(" AND ( (") + r;
    c.unida = QStringLiteral("OR (") + r;
    return c;
}

TFormDialogoFiltrar::TCondicionFiltro TFormDialogoFiltrar::CondicionFechas(const QString &O) const {
    const QString D = fechaMDA(DateTimePickerDesde->date()), H = fechaMDA(DateTimePickerHasta->date());
    // The columns can hold a time as well as a date, so the range runs from the start of the first
    // day to 23:59:59 of the last. With the date alone as the upper limit, records from later on
    // the last day would be left out.
    const QString r = O + QStringLiteral(" >= ") + LiteralTextoSQL(D + QStringLiteral(" 00:00:00")) +
                      QStringLiteral(" ) ") + QStringLiteral(" AND (") + O + QStringLiteral(" <= ") +
                      LiteralTextoSQL(H + QStringLiteral(" 23:59:59")) + QStringLiteral(" ) ") + QStringLiteral(" ) ");
    TCondicionFiltro c;
    c.nueva = QStringLiteral(" AND ( (") + r;
    c.unida = QStringLiteral("OR (") + r;
    c.mostrar = QStringLiteral(">= ") + D + QStringLiteral(" y <=") + H;
    return c;
}

// A yes/no condition is a line of its own, never merged into its column's.
TFormDialogoFiltrar::TCondicionFiltro TFormDialogoFiltrar::CondicionLogico(const QString &O) const {
    const int v = wwDBComboBoxLogico->currentData().toInt();
    TCondicionFiltro c;
    // The second form is left empty, which is why the flag below is needed: AnadirCondicion must
    // not try to join it to a line.
    c.nueva = QStringLiteral(" AND ( ") + O + QStringLiteral(" = ") + QString::number(v) + QStringLiteral(" ) ");
    c.siempreNueva = true;
    c.mostrar = v == 0 ? QStringLiteral("Falso") : QStringLiteral("Verdadero");
    return c;
}

// Into the column's last line (Existente) when it has one, else a line of its own; and its display line.
void TFormDialogoFiltrar::AnadirCondicion(const TCondicionFiltro &Nueva, int Existente, const QString &Titulo) {
    // The lists may have been changed since the last pairing. Adding on top of an outdated one
    // would tie the new row to the wrong line.
    AsegurarEmparejado();
    // Starts as if the condition were going to be a new line at the end, whose index is the
    // present size. The index is corrected below when it joins an existing line. Both forms are
    // kept because BorrarLinea needs them to write the line again.
    Condicion c{static_cast<int>(LineasWhere.size()), Nueva.nueva, Nueva.unida};
    if (Existente >= 0 && !Nueva.siempreNueva) {
        LineasWhere[Existente] = UnirCondicion(LineasWhere.at(Existente), Nueva.unida);
        c.linea = Existente;
    } else {
        LineasWhere.append(Nueva.nueva);
    }
    // The copy follows this change, so that AsegurarEmparejado does not take it for one made
    // elsewhere and lose the pairing. The condition and its displayed row are then added together,
    // so the two lists keep the same indexes.
    lineasConocidas_ = LineasWhere;
    condiciones_.append(c);
    ListBoxFiltro->addItem(Titulo + QStringLiteral(" (") + Nueva.mostrar + QStringLiteral(") "));
}

void TFormDialogoFiltrar::LimpiarCampoElegido() {
    ListBoxOrigenCampos->clearSelection();
    // With no current row, the add button and Enter do nothing until another column is chosen.
    ListBoxOrigenCampos->setCurrentRow(-1);
    MostrarPaginas(-1);
    EditCampo->clear();
    EditCampo->setEnabled(false);
}

void TFormDialogoFiltrar::EmparejarPorPosicion() {
    condiciones_.clear();
    for (int i = 0; i < ListBoxFiltro->count(); ++i)
        condiciones_.append(i < LineasWhere.size() ? Condicion{i, LineasWhere.at(i), {}} : Condicion{});
    lineasConocidas_ = LineasWhere;
}

void TFormDialogoFiltrar::AsegurarEmparejado() {
    // Pairing by position loses the knowledge of which conditions were joined into one line, so it
    // is repeated only when the lines or the number of rows no longer match what was last
    // recorded.
    if (LineasWhere != lineasConocidas_ || condiciones_.size() != ListBoxFiltro->count()) EmparejarPorPosicion();
}

void TFormDialogoFiltrar::BorrarLinea(int Fila) {
    // Covers having no row selected, when the list gives -1.
    if (Fila < 0 || Fila >= ListBoxFiltro->count()) return;
    AsegurarEmparejado();
    const int linea = condiciones_.at(Fila).linea;
    QList<int> resto;  // the other conditions of the same WHERE line, in order
    for (int i = 0; i < condiciones_.size(); ++i)
        if (i != Fila && linea >= 0 && condiciones_.at(i).linea == linea) resto.append(i);
    if (linea >= 0 && linea < LineasWhere.size()) {
        // Other conditions share the SQL line, so it cannot simply be removed. The first that
        // stays provides the start of the line with its AND form and the rest join it with their
        // OR forms. With A, B and C in one line, deleting A writes the line again as B's whole
        // condition followed by C's alternative.
        if (!resto.isEmpty()) {
            // The line again, from the conditions that stay.
            QString texto = condiciones_.at(resto.first()).propia;
            for (int k = 1; k < resto.size(); ++k) texto = UnirCondicion(texto, condiciones_.at(resto.at(k)).unida);
            LineasWhere[linea] = texto;
        } else {
            LineasWhere.removeAt(linea);
            for (Condicion &c : condiciones_)
                if (c.linea > linea) --c.linea;
        }
    }
    // Removed from both lists at the same position and after the indexes have been used. Taking an
    // item out of a QListWidget hands over its ownership, so it has to be deleted here.
    condiciones_.removeAt(Fila);
    delete ListBoxFiltro->takeItem(Fila);
    lineasConocidas_ = LineasWhere;
}

void TFormDialogoFiltrar::SpeedButtonBorrarLineaFiltroClick() { BorrarLinea(ListBoxFiltro->currentRow()); }

void TFormDialogoFiltrar::ListBoxFiltroDblClick() {
    if (ConfirmarProceso(QStringLiteral("Confirmación"), QStringLiteral("\n\r    ¿Desea Borrar este Filtro?")))
        BorrarLinea(ListBoxFiltro->currentRow());
}

void TFormDialogoFiltrar::SpeedButtonBorrarFiltroClick() {
    // The whole filter: lines added in expert mode, which have no display line, too.
    LineasWhere.clear();
    ListBoxFiltro->clear();
    // With both lists empty this also empties the pairing and its copy of the lines.
    EmparejarPorPosicion();
}

void TFormDialogoFiltrar::btnModoExpertoClick() {
    // The user edits a copy, so cancelling leaves the filter as it was. After accepting, the lines
    // can be in any number and order, so the earlier pairing no longer holds and is made again by
    // position.
    QStringList lineas = LineasWhere;
    if (editarMemo(this, QStringLiteral("Modifique la Claúsula \"Where\""), lineas)) {
        LineasWhere = lineas;
        EmparejarPorPosicion();
    }
}

void TFormDialogoFiltrar::qvDBEditLookupNombreFiltroEnter() {
    // Gives the query its user, its list and its database before it is used. It runs each time the
    // control gets the focus, so the values are those of that moment. The database is set just
    // once, if the control has none yet.
    if (db::Param *p = qvDBEditLookupNombreFiltro->ParamByName(QStringLiteral("ParUsuarioAlta")))
        p->setValue(UsuarioActivo);
    if (db::Param *p = qvDBEditLookupNombreFiltro->ParamByName(QStringLiteral("ParNombreQuery")))
        p->setValue(NombreLista());
    if (DatosSesion && !qvDBEditLookupNombreFiltro->DataBase())
        qvDBEditLookupNombreFiltro->SetDataBase(&DatosSesion->BaseDatosKelvo);
}

void TFormDialogoFiltrar::SpeedButtonCargarFiltroClick() {
    // The focus may never have been in the control, so its parameters are set here before the
    // search is asked for. The key is then sent as if the user had pressed F2 there. The event can
    // live on the stack because sendEvent delivers it before returning.
    qvDBEditLookupNombreFiltroEnter();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(qvDBEditLookupNombreFiltro, &f2);
}

void TFormDialogoFiltrar::qvDBEditLookupNombreFiltroConfirmarCambios() {
    // The filter counts as new until its record is found in the table at the end, so each earlier
    // return leaves saving as an insertion.
    FiltroNuevo = true;
    TqvRxMemoryData &fila = qvDBEditLookupNombreFiltro->DataSetResultado();
    // The conditions name the columns of one particular query, so a filter stored for another list
    // is refused before anything of the present filter is replaced.
    if (fila.fieldByName(QStringLiteral("NOMBREQUERY")).asString() != NombreLista()) {
        cuadro(ui::DialogKind::Message, QStringLiteral("El formato no era el esperado"));
        SpeedButtonGuardarFiltro->setText(QStringLiteral("Guardar"));
        return;
    }
    ColumnasFiltro = lineasDe(fila.fieldByName(QStringLiteral("COLUMNASGRIDVISUALIZAR")).asString());
    // The displayed lines and the SQL lines were saved separately. Both are loaded before pairing
    // them, and they replace whatever the user had built.
    ListBoxFiltro->clear();
    ListBoxFiltro->addItems(lineasDe(fila.fieldByName(QStringLiteral("CAMPOSSELECCIONADOS")).asString()));
    LineasWhere = lineasDe(fila.fieldByName(QStringLiteral("CLAUSULAWHERE")).asString());
    EmparejarPorPosicion();
    IdFiltroCargado = fila.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
    if (!DatosComunes) return;
    TqvIBDataSet &t = DatosComunes->tFiltrosBusquedas;
    // An unfinished edit is cancelled before closing, and reopening brings in filters stored since
    // the table was last read. The filter changes from new to stored only if its record is found
    // there.
    if (t.isEditing()) t.cancel();
    t.close();
    t.open();
    if (t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltroCargado)) {
        FiltroNuevo = false;
        SpeedButtonGuardarFiltro->setText(QStringLiteral("Cambiar"));
    }
}

void TFormDialogoFiltrar::SpeedButtonGuardarFiltroClick() {
    // It is the displayed rows that are counted here, not the SQL lines.
    if (ListBoxFiltro->count() == 0) {
        cuadro(ui::DialogKind::Message, QStringLiteral("No se puede almacenar el filtro vacio."));
        return;
    }
    if (FiltroNuevo)
        GuardarFiltroNuevo();
    else
        GuardarFiltroModificado();
}

void TFormDialogoFiltrar::GuardarFiltroNuevo() {
    // Asks for the name, marks, notes, order and columns in a second dialog, and writes nothing
    // unless it is accepted. The order and the filter's own columns start empty, as there is no
    // stored record to take them from.
    TFormInsertarFiltro dialogo(this);
    dialogo.PrepararDialogo(TitulosColumnas().join(u'\n'), ColumnasRejilla, QString(), QString());
    dialogo.MostrarFiltro(qvDBEditLookupNombreFiltro->text(), false, false, QStringLiteral("Modulo Tarvo"));
    dialogo.FiltroNuevo = true;
    if (dialogo.exec() == QDialog::Accepted)
        InsertarFiltroBD(dialogo.Nombre(), dialogo.CamposElegidosOrden, dialogo.Privado(), dialogo.Activo(),
                         dialogo.Observaciones(), dialogo.ColumnasVisualizarFiltro);
    else
        MostrarAviso(QStringLiteral("No se guardó el filtro de busqueda."));
}

void TFormDialogoFiltrar::GuardarFiltroModificado() {
    if (!DatosComunes) return;
    TqvIBDataSet &t = DatosComunes->tFiltrosBusquedas;
    if (!t.active()) t.open();
    // Another user may have deleted the filter since it was loaded. The search also makes its
    // record the current one, which the dialog below reads and EscribirFiltroBD then edits.
    if (!t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltroCargado)) {
        cuadro(ui::DialogKind::Error, QStringLiteral("Error al localizar el filtro."));
        return;
    }
    TFormInsertarFiltro dialogo(this);
    dialogo.PrepararDialogo(TitulosColumnas().join(u'\n'), ColumnasRejilla,
                            t.fieldByName(QStringLiteral("CAMPOSORDENACION")).asString(),
                            t.fieldByName(QStringLiteral("COLUMNASGRIDVISUALIZAR")).asString());
    // The stored notes as they are: no default text added on each change.
    dialogo.MostrarFiltro(qvDBEditLookupNombreFiltro->text(), t.fieldByName(QStringLiteral("PRIVADO")).asInteger() == 1,
                          t.fieldByName(QStringLiteral("FILTRODEFECTO")).asInteger() == 1,
                          t.fieldByName(QStringLiteral("OBSERVACIONES")).asString());
    dialogo.FiltroNuevo = false;
    // The lookup also offers public filters that belong to other users, so the user who loads one
    // is not necessarily its owner.
    if (t.fieldByName(QStringLiteral("USUARIOALTA")).asInteger() != UsuarioActivo) dialogo.FijarMarcas();
    if (dialogo.exec() == QDialog::Accepted) {
        qvDBEditLookupNombreFiltro->setText(dialogo.Nombre());
        if (ModificarFiltroBD(dialogo.Nombre(), dialogo.CamposElegidosOrden, dialogo.Privado(), dialogo.Activo(),
                              dialogo.Observaciones(), dialogo.ColumnasVisualizarFiltro)) {
            // Reopened after a successful write, so that the table shows the record as stored.
            t.close();
            t.open();
        }
    } else {
        MostrarAviso(QStringLiteral("No se guardó el filtro de busqueda."));
    }
}

bool TFormDialogoFiltrar::InsertarFiltroBD(const QString &Nombre, const QStringList &Orden, bool Privado, bool Activo,
                                           const QString &Observaciones, const QString &Columnas) {
    return EscribirFiltroBD(true, Nombre, Orden, Privado, Activo, Observaciones, Columnas);
}

bool TFormDialogoFiltrar::ModificarFiltroBD(const QString &Nombre, const QStringList &Orden, bool Privado, bool Activo,
                                            const QString &Observaciones, const QString &Columnas) {
    return EscribirFiltroBD(false, Nombre, Orden, Privado, Activo, Observaciones, Columnas);
}

bool TFormDialogoFiltrar::EscribirFiltroBD(bool Nuevo, const QString &Nombre, const QStringList &Orden, bool Privado,
                                           bool Activo, const QString &Observaciones, const QString &Columnas) {
    // Common to inserting and modifying. It returns true only after the record has been posted; on
    // any failure the user is told here, except for a silent abort, and the caller just gets
    // false.
    if (!DatosComunes) return false;
    TqvIBDataSet &t = DatosComunes->tFiltrosBusquedas;
    try {
        EditarFiltroBD(t, Nuevo);
        // The error is kept and handled after the inner catch has ended: the record is cancelled
        // first and the error then goes on to the outer handlers, which choose the message.
        std::exception_ptr errorCampos;
        try {
            PonerCamposFiltro(t, Nuevo, Nombre, Orden, Privado, Activo, Observaciones, Columnas);
        } catch (...) {
            errorCampos = std::current_exception();
        }
        // A value refused (a name longer than the column) leaves no filter half
        // written: nothing is stored and the reason is told.
        if (errorCampos) {
            t.cancel();
            std::rethrow_exception(errorCampos);
        }
        t.post();
        return true;
    } catch (const ui::SilentAbort &) {
        return false;
    } catch (const fb::Error &e) {
        // The routine that reports database errors may itself end with a silent abort. It is
        // caught here because an exception thrown inside a handler is not seen by the other
        // handlers of the same try.
        try {
            TratarErrorBaseDatos(e);
        } catch (const ui::SilentAbort &) {
            // The silent abort ends the action without a message: nothing to report.
        }
    } catch (...) {
        MostrarAviso(
            (Nuevo ? QStringLiteral("Error al insertar el Filtro") : QStringLiteral("Error al modificar el Filtro")) +
            QStringLiteral("\n") + ui::exceptionText(std::current_exception()));
    }
    return false;
}

// The stored filters' table open, on a new record or on the current one.
void TFormDialogoFiltrar::EditarFiltroBD(TqvIBDataSet &t, bool Nuevo) {
    if (!t.active()) t.open();
    if (!t.isEditing()) {
        if (Nuevo)
            t.append();
        else
            t.edit();
    }
}

void TFormDialogoFiltrar::PonerCamposFiltro(TqvIBDataSet &t, bool Nuevo, const QString &Nombre,
                                            const QStringList &Orden, bool Privado, bool Activo,
                                            const QString &Observaciones, const QString &Columnas) const {
    auto poner = [&t](const char *campo, const QVariant &v) { t.fieldByName(QLatin1String(campo)).setValue(v); };
    poner("NOMBREFILTRO", Nombre);
    poner("NOMBREQUERY", NombreLista());
    // The rows are saved as they are displayed, in a list apart from the SQL. When the filter is
    // loaded they are paired by position, so both have to be written in the same operation.
    poner("CAMPOSSELECCIONADOS", [this] {
        QStringList l;
        for (int i = 0; i < ListBoxFiltro->count(); ++i) l << ListBoxFiltro->item(i)->text();
        return textoDe(l);
    }());
    // Taken from LineasWhere, so it includes what was written in expert mode even if no displayed
    // row stands for it.
    poner("CLAUSULAWHERE", textoDe(LineasWhere));
    poner("CAMPOSORDENACION", textoDe(Orden));
    poner("PRIVADO", Privado ? 1 : 0);
    poner("FILTRODEFECTO", Activo ? 1 : 0);
    poner("OBSERVACIONES", Observaciones);
    poner("COLUMNASGRIDVISUALIZAR", Columnas);
    // The creation stamp is written once and a change fills in its own pair of fields. USUARIOALTA
    // must stay as it was, because the lookup uses it to decide who sees a private filter.
    if (Nuevo) {
        poner("FECHAALTA", QDateTime::currentDateTime());
        poner("USUARIOALTA", UsuarioActivo);
    } else {
        poner("FECHAMODIFICACION", QDateTime::currentDateTime());
        poner("USUARIOMODIFICACION", UsuarioActivo);
    }
}

void TFormDialogoFiltrar::qvBotonObservacionesModificarfiltroClick() {
    if (!DatosComunes) return;
    TqvIBDataSet &t = DatosComunes->tFiltrosBusquedas;
    // There has to be a stored filter to take the notes from. They are those of the table's
    // current record.
    if (!t.active() || t.recordCount() == 0) return;
    QStringList lineas = lineasDe(t.fieldByName(QStringLiteral("OBSERVACIONES")).asString());
    if (editarMemo(this, QStringLiteral("Modifique las observaciones"), lineas)) {
        // The record is put in edit and the text set, but not posted here. FormClose cancels an
        // edit that is still pending when the dialog closes.
        if (!t.isEditing()) t.edit();
        t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(lineas.join(QStringLiteral("\r\n")));
    }
}

bool TFormDialogoFiltrar::eventFilter(QObject *o, QEvent *e) {
    // The event goes on to the control afterwards; this just makes sure that the query has its
    // parameters when the user arrives by keyboard or mouse.
    if (e->type() == QEvent::FocusIn && o == qvDBEditLookupNombreFiltro) qvDBEditLookupNombreFiltroEnter();
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Escape) {
            // Goes through the Cancel button, so Escape from a value box ends the dialog in the
            // same way as a click does.
            BotonCancelar->click();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // From a lower limit Enter moves on to the upper one, and from the last box of a page
            // it adds the condition. The true/false list and the filter's name are not in the
            // chain and receive Enter as usual. In the other cases the key is consumed, so it does
            // not reach the dialog.
            if (o == EditDesde)
                EditHasta->setFocus();
            else if (o == DateTimePickerDesde)
                DateTimePickerHasta->setFocus();
            else if (o == EditInformacion || o == EditHasta || o == DateTimePickerHasta)
                SpeedButtonSeleccionarTxtClick();
            else
                return QDialog::eventFilter(o, e);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- the hooks

void InstalarDialogosFiltro() {
    // Registers the functions through which other code opens these dialogs, so it has to run
    // before the first filter or column choice is asked for. The lambdas capture nothing and make
    // a new dialog for each call.
    EstablecerDialogoFiltrar([](TDatosFiltro &Datos) {
        TFormDialogoFiltrar dialogo(ui::dialogOwner());
        dialogo.Cargar(Datos);
        // When the user cancels, the caller's data stays as it was, since Leer runs only after
        // accepting.
        if (dialogo.exec() != QDialog::Accepted) return false;
        dialogo.Leer(Datos);
        return true;
    });
    EstablecerSeleccionColumnas([](TDatosColumnas &Datos) {
        TFormSeleccionColumnas dialogo(ui::dialogOwner());
        dialogo.setWindowTitle(Datos.Titulo);
        dialogo.OfrecerColumnas(Datos.Etiqueta, Datos.Titulos);
        dialogo.ColumnasDisponibles = Datos.Textos;
        const int r = dialogo.exec();
        // The choice is copied back whatever the result, so the caller has to look at Resultado
        // before using it. The dialog can end in a third way, its own code for the default
        // columns, and any code other than these two counts as cancelled.
        Datos.Elegidas = dialogo.ColumnasElegidas;
        Datos.ValoresPorDefectoSN = dialogo.ValoresPorDefectoSN;
        Datos.Resultado = r == QDialog::Accepted                             ? TResultadoColumnas::Aceptar
                          : r == TFormSeleccionColumnas::ResultadoPorDefecto ? TResultadoColumnas::PorDefecto
                                                                             : TResultadoColumnas::Cancelar;
    });

    // The maintenance windows reach the same routines through their base form.
    TRutinasListasMantenimiento &rutinas = RutinasListasMantenimiento();
    rutinas.FiltrarRejilla = [](TqvDBGrid *Rejilla, const QString &ParametroMaestro, int ValorMaestro) {
        // The base form wants the filter as one text, so the lines are joined here, each with its
        // line ending. The displayed lines are needed for the call and then dropped. Without
        // conditions the text is empty.
        QStringList where, lineas;
        FiltrarRejilla(Rejilla, ParametroMaestro, ValorMaestro, where, lineas);
        QString texto;
        for (const QString &l : where) texto += l + QStringLiteral("\r\n");
        return texto;
    };
    rutinas.SeleccionarColumnas = [](TqvDBGrid *Rejilla, const QStringList &ListaInicial) {
        // The routine takes the initial list first and the grid second, the other way round from
        // this hook.
        SeleccionarColumnas(ListaInicial, Rejilla);
    };
    rutinas.SeleccionarOrdenColumnas = [](TqvDBGrid *Rejilla, const QStringList &ListaInicial) {
        QStringList resultado;
        SeleccionarOrdenColumnas(ListaInicial, resultado, Rejilla);
        return resultado;
    };
}
