/*
 * Runs a search window over a designed SELECT: the clerk types a text, the list shows or moves to
 * the rows that match, and the first column of the chosen row is left in ValorResultado.
 * Inicializar comes before the window is shown and splits the SELECT into table, columns, order
 * and grouping. From these ConstruirConsulta builds the count and the list each time MostrarDatos
 * runs. FTipoOrdenacion (0 code, 1 name, 2 text within the name) drives the caption, the condition
 * and the column used for positioning.
 */
#include "qvlib/qvScan.h"

#include "plataforma/fb/fb.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/ui/typeahead.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvScanComun.h"
#include "qvlib/qvServicios.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A local static is made on first use, so an executor can be installed at any moment, even while
// other globals are being set up.
EjecutorVentanaScan &ejecutor() {
    static EjecutorVentanaScan e;
    return e;
}

// Names of the bound values of the search condition; no designed SELECT uses them.
const QString kPatron1 = QStringLiteral("QVSCANPATRON1");
const QString kPatron2 = QStringLiteral("QVSCANPATRON2");
const QString kPatron3 = QStringLiteral("QVSCANPATRON3");
const QString kRef1 = QStringLiteral("QVSCANREF1");
const QString kRef2 = QStringLiteral("QVSCANREF2");
const QString kRef3 = QStringLiteral("QVSCANREF3");
const QString kEmpresa = QStringLiteral("QVSCANEMPRESA");

const QColor kColorTitulo(239, 235, 222);

}  // namespace

void InstalarEjecutorScan(EjecutorVentanaScan e) { ejecutor() = std::move(e); }

int EjecutarVentanaScan(QDialog &Ventana) {
    // What the clerk typed on while the window prepared its list is meant for it.
    ui::TypeAhead adelantadas;
    adelantadas.collect();
    adelantadas.deliverTo(&Ventana);
    // An installed executor takes the place of the modal loop, and its result is returned as it
    // comes.
    if (ejecutor()) return ejecutor()(Ventana);
    return Ventana.exec();
}

// ================================================================ SQL pieces

namespace qvsql {

// Only Texto is put in capitals; Que has to arrive in capitals already.
bool ContieneMay(const QString &Texto, const QString &Que) { return Texto.toUpper().contains(Que); }

// Reads the first line that contains "FROM " and expects it to begin with that word, as five
// characters are cut off its start. "FROM ARTICULOS A" gives the table "ARTICULOS" and the short
// name " A"; without a short name both get the table. When no line matches, both stay empty.
void ExtraerTabla(const QStringList &Sql, QString &Tabla, QString &Abreviatura) {
    Tabla.clear();
    Abreviatura.clear();
    for (const QString &l : Sql) {
        if (!ContieneMay(l, QStringLiteral("FROM "))) continue;
        const QString resto = l.mid(5);
        const int blanco = resto.indexOf(QLatin1Char(' '));
        if (blanco < 0) {
            Tabla = resto;
            Abreviatura = resto;
        } else {
            Tabla = resto.left(blanco);
            // The blank in front stays in the short name; Cualificar trims it before use.
            Abreviatura = resto.mid(blanco);
        }
        return;
    }
}

// "FormasPago" and "FORMAS_PAGO" both give "Formas Pago". Underscores and blanks separate words
// and are dropped, and several in a row leave no empty word.
QString NombreLegible(const QString &Tabla) {
    // Words where the name changes from lower to upper case; each word with its
    // first letter in upper case and the rest in lower.
    QStringList palabras;
    QString palabra;
    for (int i = 0; i < Tabla.size(); ++i) {
        const QChar c = Tabla[i];
        if (c == QLatin1Char('_') || c.isSpace()) {
            if (!palabra.isEmpty()) palabras << palabra;
            palabra.clear();
            continue;
        }
        // The previous letter must be lower case, so a name all in capitals stays one word:
        // "FORMASPAGO" gives "Formaspago".
        if (c.isUpper() && i > 0 && Tabla[i - 1].isLower() && !palabra.isEmpty()) {
            palabras << palabra;
            palabra.clear();
        }
        palabra += c;
    }
    if (!palabra.isEmpty()) palabras << palabra;
    for (QString &p : palabras) p = p.left(1).toUpper() + p.mid(1).toLower();
    return palabras.join(QLatin1Char(' '));
}

QString ExtraerCampoCodigo(const QString &PrimeraLinea, bool SaltarFirst) {
    QString s = PrimeraLinea;
    const int sel = s.toUpper().indexOf(QLatin1String("SELECT "));
    if (sel >= 0) s = s.mid(sel + 7);
    if (SaltarFirst) {
        const QString t = s.trimmed();
        if (t.toUpper().startsWith(QLatin1String("FIRST "))) {
            // "FIRST n " and the count.
            QString r = t.mid(6).trimmed();
            const int b = r.indexOf(QLatin1Char(' '));
            // A line that ends after the count holds no column, and the result is empty.
            s = b >= 0 ? r.mid(b + 1) : QString();
        }
    }
    const int coma = s.indexOf(QLatin1Char(','));
    if (coma >= 0) s = s.left(coma);
    const int as = s.toUpper().indexOf(QLatin1String(" AS "));
    if (as >= 0) s = s.left(as);
    return s.trimmed();
}

// Collects letters, points and underscores, passes over blanks and stops at the first other
// character, normally the comma that ends the column: "  A.NOMBRE, " gives "A.NOMBRE".
QString ExtraerCampoNombre(const QString &SegundaLinea) {
    QString s = SegundaLinea;
    const int as = s.toUpper().indexOf(QLatin1String(" AS "));
    if (as >= 0) s = s.left(as);
    QString r;
    for (QChar c : s) {
        if (c.isLetter() || c == QLatin1Char('.') || c == QLatin1Char('_'))
            r.append(c);
        else if (c == QLatin1Char(' '))
            continue;
        else
            break;
    }
    return r;
}

// The cast gives the parameter a type and a length of its own. Inside functions such as UPPER or
// REPLACE there is no column from which the engine could take them.
QString Patron(const QString &Parametro) {
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(Parametro).arg(kLargoPatron);
}

namespace {

// Each accented letter, small and capital, and the plain capital it stands for.
const QList<QPair<QChar, QChar>> &LetrasPlegadas() {
    // Built once and kept. The groups hold 48 letters in all, and Plegado wraps one REPLACE round
    // the expression for each, so every letter added here lengthens the SQL of each folded search.
    // The literals are read as UTF-8, so this source must be saved in that encoding.
    static const QList<QPair<QChar, QChar>> letras = [] {
        const struct {
            const char *letras;
            char base;
        } grupos[] = {{"áàâäãÁÀÂÄÃ", 'A'}, {"éèêëÉÈÊË", 'E'}, {"íìîïÍÌÎÏ", 'I'}, {"óòôöõÓÒÔÖÕ", 'O'},
                      {"úùûüÚÙÛÜ", 'U'},   {"ñÑ", 'N'},       {"çÇ", 'C'}};
        QList<QPair<QChar, QChar>> r;
        for (const auto &g : grupos)
            for (QChar c : QString::fromUtf8(g.letras)) r.append({c, QLatin1Char(g.base)});
        return r;
    }();
    return letras;
}

}  // namespace

// Makes the SQL expression that compares without accents or case. UPPER may leave accented small
// letters untouched, which is why the table lists both cases of each letter.
QString Plegado(const QString &Expresion) {
    // "|| ''" makes text of a number or a date in the connection's character set:
    // folded as it is, the engine would make it plain ASCII and refuse the accented
    // letters of the replacements ("Malformed string").
    QString r = QStringLiteral("UPPER(%1 || '')").arg(Expresion);
    for (const auto &[letra, base] : LetrasPlegadas())
        r = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(r, QString(letra), QString(base));
    return r;
}

// Does in the program what Plegado does in the engine, and the two must stay in step. "Peñíscola"
// first becomes "PEñíSCOLA", as only a to z are raised, and the table then makes it "PENISCOLA".
QString TextoPlegado(const QString &Texto) {
    // As UPPER on text without a character set: a to z only, then the table.
    QString r = Texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
    for (const auto &[letra, base] : LetrasPlegadas()) r.replace(letra, base);
    return r;
}

// Column and parameter are folded alike, so "peniscola" finds "PEÑÍSCOLA". CONTAINING looks for
// the text anywhere in the column and has no wildcards: a percent sign is an ordinary character to
// it.
QString ContienePlegado(const QString &Columna, const QString &Parametro) {
    return QStringLiteral("%1 CONTAINING %2").arg(Plegado(Columna), Plegado(Patron(Parametro)));
}

// With the short name " A", "CODIGO" becomes "A.CODIGO", while "B.CODIGO" already names its table
// and stays. An empty short name leaves the column alone too.
QString Cualificar(const QString &Columna, const QString &Abreviatura) {
    const QString alias = Abreviatura.trimmed();
    if (Columna.contains(QLatin1Char('.')) || alias.isEmpty()) return Columna;
    return alias + QLatin1Char('.') + Columna;
}

namespace {

// The dollar sign is part of names in Firebird, as in RDB$DATABASE.
bool esDeNombre(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Whether the word Que (capitals) stands at position i of Texto on its own.
bool PalabraEn(const QString &Texto, qsizetype i, QLatin1String Que) {
    if (i + Que.size() > Texto.size()) return false;
    // A name character on either side means that the word belongs to a longer name: FROM is not
    // found in DATE_FROM or in FROMAGE.
    if (i > 0 && esDeNombre(Texto[i - 1])) return false;
    if (i + Que.size() < Texto.size() && esDeNombre(Texto[i + Que.size()])) return false;
    return Texto.mid(i, Que.size()).compare(Que, Qt::CaseInsensitive) == 0;
}

// The pieces of Texto between its commas outside parentheses and quotes, up to the
// first FROM on that level; Fin gets where that FROM starts (or the end).
QStringList PartesHastaFrom(const QString &Texto, qsizetype Desde) {
    // From the text after SELECT in "SELECT COD, COALESCE(N, '') NOM FROM T" come the pieces "
    // COD" and " COALESCE(N, '') NOM "; the comma inside the parentheses does not split. The
    // pieces keep their blanks, and the caller trims them.
    QStringList partes;
    int nivel = 0;
    QChar comilla;
    qsizetype inicio = Desde;
    for (qsizetype i = Desde; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        // Inside quotes everything but the closing quote is passed over. A doubled quote closes
        // the text and opens it again at the next character, so it needs no case of its own.
        if (!comilla.isNull()) {
            if (c == comilla) comilla = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            comilla = c;
        else if (c == QLatin1Char('('))
            ++nivel;
        else if (c == QLatin1Char(')'))
            --nivel;
        else if (nivel == 0 && c == QLatin1Char(',')) {
            partes << Texto.mid(inicio, i - inicio);
            inicio = i + 1;
        } else if (nivel == 0 && PalabraEn(Texto, i, QLatin1String("FROM"))) {
            // A FROM inside a subselect stands in parentheses, at a level above zero, and does not
            // end the list.
            partes << Texto.mid(inicio, i - inicio);
            return partes;
        }
    }
    partes << Texto.mid(inicio);
    return partes;
}

// The last word of a column outside parentheses and quotes, with where it starts.
qsizetype InicioUltimaPalabra(const QString &Columna) {
    // When the column ends in something else, as "MAX(X)" does, the result is the column's size,
    // which the caller reads as having no last word.
    qsizetype i = Columna.size();
    while (i > 0 && esDeNombre(Columna[i - 1])) --i;
    return i;
}

}  // namespace

// Maps each listed column's name, in capitals, to the expression that yields it, because a
// condition cannot use the alias. "SELECT FIRST 10 A.COD, UPPER(A.NOM) AS NOMBRE FROM T A" gives
// COD with A.COD and NOMBRE with UPPER(A.NOM). A column whose name cannot be told is left out, and
// ColumnaDeBusqueda then falls back on the listed name.
QHash<QString, QString> OrigenesColumnas(const QStringList &Sql) {
    QHash<QString, QString> r;
    // Joined first, since a column's expression may run over several lines.
    const QString texto = Sql.join(QLatin1Char('\n'));
    qsizetype desde = -1;
    for (qsizetype i = 0; i < texto.size(); ++i)
        if (PalabraEn(texto, i, QLatin1String("SELECT"))) {
            desde = i + 6;
            break;
        }
    if (desde < 0) return r;
    QStringList partes = PartesHastaFrom(texto, desde);
    // "FIRST n", "SKIP n" and DISTINCT go before the first column.
    if (!partes.isEmpty()) {
        QStringList palabras = partes[0].simplified().split(QLatin1Char(' '));
        // At least one word is kept, so a piece made of these words alone does not end up as an
        // empty list.
        while (palabras.size() > 1) {
            const QString p = palabras[0].toUpper();
            if (p == QLatin1String("FIRST") || p == QLatin1String("SKIP"))
                palabras.remove(0, std::min<qsizetype>(2, palabras.size() - 1));
            else if (p == QLatin1String("DISTINCT") || p == QLatin1String("ALL"))
                palabras.removeFirst();
            else
                break;
        }
        partes[0] = palabras.join(QLatin1Char(' '));
    }
    for (QString parte : partes) {
        // Line breaks and runs of blanks become single blanks, which the tests for an alias below
        // count on.
        parte = parte.simplified();
        if (parte.isEmpty()) continue;
        QString nombre, origen = parte;
        // "expression AS NAME" or "expression NAME"; a quoted name keeps its case.
        qsizetype ultima = InicioUltimaPalabra(parte);
        if (parte.endsWith(QLatin1Char('"')) && parte.size() > 1) {
            // Finds the opening quote of a quoted alias, which may contain blanks: in A.X "Mi
            // Nombre" the last word starts at that quote.
            const qsizetype abre = parte.lastIndexOf(QLatin1Char('"'), parte.size() - 2);
            if (abre > 0) ultima = abre;
        }
        if (ultima > 0 && ultima < parte.size()) {
            const QString antes = parte.left(ultima).trimmed();
            if (antes.endsWith(QLatin1String(" AS"), Qt::CaseInsensitive) ||
                antes.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                nombre = parte.mid(ultima);
                // Takes the two letters of AS off the end, leaving the expression.
                origen = antes.left(antes.size() - 2).trimmed();
            } else if (parte[ultima - 1] == QLatin1Char(' ') && !antes.isEmpty() &&
                       (esDeNombre(antes.back()) || antes.back() == QLatin1Char(')') ||
                        antes.back() == QLatin1Char('\''))) {
                // An alias without AS must follow a name, a closing parenthesis or a closing
                // quote. In "A.X + B" the last word follows an operator, so it is an operand and
                // not a name.
                nombre = parte.mid(ultima);
                origen = antes;
            }
        }
        if (nombre.isEmpty()) {
            // A plain column is named after itself, without its table.
            const qsizetype p = ultima;
            if (p < parte.size() && (p == 0 || parte[p - 1] == QLatin1Char('.'))) nombre = parte.mid(p);
        }
        nombre.remove(QLatin1Char('"'));
        // The first column of a name wins: with A.COD and B.COD both listed, COD stands for A.COD.
        if (!nombre.isEmpty() && !origen.isEmpty() && !r.contains(nombre.toUpper())) r.insert(nombre.toUpper(), origen);
    }
    return r;
}

// With NOMBRE mapped to UPPER(A.NOM), the field "nombre" gives that expression. A field that is
// not in the map is used by its own name, with the table's short name in front.
QString ColumnaDeBusqueda(const QHash<QString, QString> &Origenes, const QString &Campo, const QString &Abreviatura) {
    const QString origen = Origenes.value(Campo.trimmed().toUpper());
    return origen.isEmpty() ? Cualificar(Campo, Abreviatura) : origen;
}

}  // namespace qvsql

// ================================================================ window

TqvScan::TqvScan(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("qvScan"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    // Customized hints with a title and no close button: the window is left through its own
    // buttons or keys.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(600, 460);
    // The controls must exist before the next two steps, which bind the grid to its data source
    // and connect the buttons, the menu and the timer.
    ConstruirDisposicion();
    EnlazarDatos();
    ConectarEventos();
    // Keys are seen by the window first, whichever of its controls has the focus.
    qApp->installEventFilter(this);
    ColocarControles();
}

// ---------------------------------------------------------------- layout

// Top to bottom, in the order of the focus: the title strip, the list, the
// buttons' strip; then the floating search panel, the title menu and the timer.
void TqvScan::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The window's width comes from its columns, not from what its controls would like.
    raiz->setSizeConstraint(QLayout::SetNoConstraint);
    raiz->addWidget(ConstruirTitulo());
    raiz->addWidget(ConstruirRejilla(), 1);
    raiz->addWidget(ConstruirBarra());
    ConstruirPanelBuscar();
    ConstruirMenuOrden();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
}

// The beige strip: the search text, the mode buttons and the choices beside them.
// ColocarControles() places them.
QWidget *TqvScan::ConstruirTitulo() {
    PanelTitulo = new QWidget(this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setFixedHeight(81);
    PanelTitulo->setAutoFillBackground(true);
    QPalette p = PanelTitulo->palette();
    p.setColor(QPalette::Window, kColorTitulo);
    PanelTitulo->setPalette(p);
    LabelCadenaBuscar = new QLabel(QStringLiteral("Cadena a Buscar"), PanelTitulo);
    LabelCadenaBuscar->setObjectName(QStringLiteral("LabelCadenaBuscar"));
    wwIncrementalSearchScan = new QLineEdit(PanelTitulo);
    wwIncrementalSearchScan->setObjectName(QStringLiteral("wwIncrementalSearchScan"));
    wwIncrementalSearchScan->setToolTip(QStringLiteral("Posiciona palabra en la lista de abajo."));
    QPalette pt = wwIncrementalSearchScan->palette();
    pt.setColor(QPalette::Text, Qt::blue);
    wwIncrementalSearchScan->setPalette(pt);
    ConstruirBotonesModo();
    CheckBoxDescatalogados = new QCheckBox(QStringLiteral("Ver Descatalogados"), PanelTitulo);
    CheckBoxDescatalogados->setObjectName(QStringLiteral("CheckBoxDescatalogados"));
    // Stays hidden unless FormShow finds a list of articles.
    CheckBoxDescatalogados->hide();
    chkDesactivarAutoscan = new QCheckBox(QStringLiteral("Desactivar autoscan"), PanelTitulo);
    chkDesactivarAutoscan->setObjectName(QStringLiteral("chkDesactivarAutoscan"));
    chkDesactivarAutoscan->setToolTip(
        QStringLiteral("Desactiva la búsqueda automática de la información al teclear para bsucar."));
    ConstruirTarifas();
    LabelAlmacenStock = new QLabel(QStringLiteral("Almacén: "), PanelTitulo);
    LabelAlmacenStock->setObjectName(QStringLiteral("LabelAlmacenStock"));
    ConstruirOtrasBusquedas();
    return PanelTitulo;
}

// F2, F4 and F5 are flat buttons with their caption on a label over them.
void TqvScan::ConstruirBotonesModo() {
    auto boton = [this](const char *nombre) {
        auto *b = new QToolButton(PanelTitulo);
        b->setObjectName(QLatin1String(nombre));
        b->setAutoRaise(true);
        b->setFixedSize(49, 35);
        return b;
    };
    SBF2 = boton("SBF2");
    SBF4 = boton("SBF4");
    SBF5 = boton("SBF5");
    auto etiqueta = [this](const char *nombre, const QString &t) {
        auto *l = new QLabel(t, PanelTitulo);
        l->setObjectName(QLatin1String(nombre));
        // The label covers its button; this lets the click through to it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->resize(45, 32);
        return l;
    };
    LabelF2 = etiqueta("LabelF2", QStringLiteral("   F2"));
    LabelF4 = etiqueta("LabelF4", QStringLiteral("   F4"));
    LabelF5 = etiqueta("LabelF5", QStringLiteral("   F5\nScan"));
}

void TqvScan::ConstruirTarifas() {
    // Both radio buttons have the group box as parent, and Qt makes buttons with the same parent
    // exclude each other.
    RGTarifaVentas = new QGroupBox(QStringLiteral(" Tarifa Ventas "), PanelTitulo);
    RGTarifaVentas->setObjectName(QStringLiteral("RGTarifaVentas"));
    RGTarifaDefecto = new QRadioButton(QStringLiteral("Defecto"), RGTarifaVentas);
    RGTarifaDefecto->setObjectName(QStringLiteral("RGTarifaDefecto"));
    RGTarifaCliente = new QRadioButton(QStringLiteral("Cliente"), RGTarifaVentas);
    RGTarifaCliente->setObjectName(QStringLiteral("RGTarifaCliente"));
    auto *l = new QVBoxLayout(RGTarifaVentas);
    l->setContentsMargins(4, 2, 4, 2);
    l->addWidget(RGTarifaDefecto);
    l->addWidget(RGTarifaCliente);
}

void TqvScan::ConstruirOtrasBusquedas() {
    BevelOtrasBusquedas = new QFrame(PanelTitulo);
    BevelOtrasBusquedas->setObjectName(QStringLiteral("BevelOtrasBusquedas"));
    BevelOtrasBusquedas->setFrameShape(QFrame::StyledPanel);
    LabelOtrasBusquedas = new QLabel(QStringLiteral("Otras Búsquedas por Scan"), BevelOtrasBusquedas);
    LabelOtrasBusquedas->setObjectName(QStringLiteral("LabelOtrasBusquedas"));
    ComboBoxOtrasBusquedas = new QComboBox(BevelOtrasBusquedas);
    ComboBoxOtrasBusquedas->setObjectName(QStringLiteral("ComboBoxOtrasBusquedas"));
    auto *l = new QVBoxLayout(BevelOtrasBusquedas);
    l->setContentsMargins(6, 4, 6, 4);
    l->addWidget(LabelOtrasBusquedas);
    l->addWidget(ComboBoxOtrasBusquedas);
}

// The list reads only: Return and double click pick, they never edit.
QWidget *TqvScan::ConstruirRejilla() {
    PanelCentral = new QWidget(this);
    PanelCentral->setObjectName(QStringLiteral("PanelCentral"));
    auto *l = new QVBoxLayout(PanelCentral);
    l->setContentsMargins(2, 2, 2, 2);
    qvDBGridScan = new TqvDBGrid(PanelCentral);
    qvDBGridScan->setObjectName(QStringLiteral("qvDBGridScan"));
    l->addWidget(qvDBGridScan);
    qvDBGridScan->titleButtons = true;
    qvDBGridScan->setRowHeightPercent(130);
    qvDBGridScan->setTitleColor(QColor(226, 219, 194));
    qvDBGridScan->setToolTip(QStringLiteral("Pulse Return o Doble-click\npara seleccionar elemento."));
    qvDBGridScan->EnterToTab = true;
    qvDBGridScan->MoveByRow = true;
    qvDBGridScan->FiltrarRejillas = true;
    qvDBGridScan->GuardarColumnas = false;
    qvDBGridScan->gridReadOnly = true;
    qvDBGridScan->allowInsert = false;
    qvDBGridScan->allowDelete = false;
    return PanelCentral;
}

QWidget *TqvScan::ConstruirBarra() {
    PanelBotones = new QWidget(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    PanelBotones->setFixedHeight(32);
    auto *l = new QHBoxLayout(PanelBotones);
    l->setContentsMargins(4, 2, 4, 2);
    BotonF6 = new QPushButton(PanelBotones);
    BotonF6->setObjectName(QStringLiteral("BotonF6"));
    BotonF6->setFlat(true);
    QPalette p = BotonF6->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    BotonF6->setPalette(p);
    BotonF6->hide();
    StaticTextNumeroRegistros = new QLabel(QStringLiteral("Nº Reg: "), PanelBotones);
    StaticTextNumeroRegistros->setObjectName(QStringLiteral("StaticTextNumeroRegistros"));
    StaticTextNumeroRegistros->setToolTip(QStringLiteral("Total de registros del scan."));
    LabelComodin = new QLabel(QStringLiteral("El carácter comodín es % (similar a *)\nEjemplo: %Castellana%10%ofic"),
                              PanelBotones);
    LabelComodin->setObjectName(QStringLiteral("LabelComodin"));
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), PanelBotones);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setToolTip(QStringLiteral("Acepta el valor de la lista."));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), PanelBotones);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setToolTip(QStringLiteral("Sale del Scan sin efecto."));
    l->addWidget(BotonF6);
    l->addWidget(StaticTextNumeroRegistros);
    l->addWidget(LabelComodin);
    l->addStretch(1);
    l->addWidget(BitBtnAceptar);
    l->addWidget(BitBtnCancelar);
    // The wildcard help has two lines: the strip is as tall as they are.
    PanelBotones->setFixedHeight(std::max(32, LabelComodin->sizeHint().height() + 6));
    return PanelBotones;
}

// The dark blue panel of another search, hidden until a choice of the combo shows it.
void TqvScan::ConstruirPanelBuscar() {
    PanelScanBuscar = new QFrame(this);
    PanelScanBuscar->setObjectName(QStringLiteral("PanelScanBuscar"));
    PanelScanBuscar->setFrameShape(QFrame::Box);
    PanelScanBuscar->setAutoFillBackground(true);
    PanelScanBuscar->resize(279, 138);
    QPalette p = PanelScanBuscar->palette();
    p.setColor(QPalette::Window, QColor(0, 64, 128));
    PanelScanBuscar->setPalette(p);
    LabelBuscarPor = new QLabel(PanelScanBuscar);
    LabelBuscarPor->setObjectName(QStringLiteral("LabelBuscarPor"));
    QPalette pl = LabelBuscarPor->palette();
    pl.setColor(QPalette::WindowText, Qt::white);
    LabelBuscarPor->setPalette(pl);
    auto *cerrar = new QToolButton(PanelScanBuscar);
    cerrar->setText(QStringLiteral("x"));
    cerrar->setAutoRaise(true);
    auto *cadena = new QLabel(QStringLiteral("Cadena a Buscar"), PanelScanBuscar);
    cadena->setPalette(pl);
    EditBuscarScan = new QLineEdit(PanelScanBuscar);
    EditBuscarScan->setObjectName(QStringLiteral("EditBuscarScan"));
    btnAceptarBuscarScan = new QPushButton(QStringLiteral("Aceptar"), PanelScanBuscar);
    btnAceptarBuscarScan->setObjectName(QStringLiteral("btnAceptarBuscarScan"));
    btnCancelarBuscarScan = new QPushButton(QStringLiteral("Cancelar"), PanelScanBuscar);
    btnCancelarBuscarScan->setObjectName(QStringLiteral("btnCancelarBuscarScan"));
    // This panel has no layout: the places below are fixed for its size of 279 by 138.
    LabelBuscarPor->setGeometry(10, 8, 230, 20);
    cerrar->setGeometry(252, 6, 20, 20);
    cadena->setGeometry(10, 38, 200, 18);
    EditBuscarScan->setGeometry(10, 58, 259, 24);
    btnAceptarBuscarScan->setGeometry(60, 98, 95, 28);
    btnCancelarBuscarScan->setGeometry(165, 98, 95, 28);
    // The unnamed close box only hides the panel it belongs to.
    connect(cerrar, &QToolButton::clicked, PanelScanBuscar, &QWidget::hide);
    PanelScanBuscar->hide();
}

// The column title's menu; its captions name the column when it pops up.
void TqvScan::ConstruirMenuOrden() {
    PopupMenuScan = new QMenu(this);
    PopupMenuScan->setObjectName(QStringLiteral("PopupMenuScan"));
    OrdenarelCampoAscendente = PopupMenuScan->addAction(QString());
    OrdenarelCampoAscendente->setObjectName(QStringLiteral("OrdenarelCampoAscendente"));
    PopupMenuScan->addSeparator();
    OrdenarelCampoDescendente = PopupMenuScan->addAction(QString());
    OrdenarelCampoDescendente->setObjectName(QStringLiteral("OrdenarelCampoDescendente"));
}

// ---------------------------------------------------------------- bindings

// The list reads through dsqScan in chunks, never edits; the count reads forward only.
void TqvScan::EnlazarDatos() {
    qvQueryScan.setName(QStringLiteral("qvQueryScan"));
    qvQueryScan.setBufferChunks(100);
    dsqScan.setDataSet(&qvQueryScan);
    dsqScan.setAutoEdit(false);
    qvQueryScanCount.setName(QStringLiteral("qvQueryScanCount"));
    qvQueryScanCount.setUnidirectional(true);
    qvDBGridScan->setDataSource(&dsqScan);
}

// ---------------------------------------------------------------- handlers' connections

void TqvScan::ConectarEventos() {
    qvDBGridScan->onCalcCellColors = [this](ui::DBGrid &, db::Field *f, int row, bool hl, ui::CellStyle &st) {
        ColoresCelda(f, row, hl, st);
    };
    // Shortly after it is shown, TarvoModulo's window widens once by two pixels.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (ensanchado_) return;
        ensanchado_ = true;
        resize(width() + 2, height());
    });
    qvscan::ConectarComunes(this);
    ConectarBusquedas();
    ConectarOrden();
}

void TqvScan::ConectarBusquedas() {
    // textEdited comes from the keyboard and not from setText, so MostrarDatos, FormShow and
    // AceptarBuscarScan can fill the box without starting a search.
    connect(wwIncrementalSearchScan, &QLineEdit::textEdited, this,
            [this](const QString &t) { ui::guard([&] { TecladoBusqueda(t); }); });
    connect(chkDesactivarAutoscan, &QCheckBox::clicked, this, [this](bool marcado) { AutoScan = !marcado; });
    connect(btnAceptarBuscarScan, &QPushButton::clicked, this, [this] { ui::guard([&] { AceptarBuscarScan(); }); });
    connect(btnCancelarBuscarScan, &QPushButton::clicked, this, [this] { CancelarBuscarScan(); });
}

// A column title sorts by its column; the tariff chosen lists its prices.
void TqvScan::ConectarOrden() {
    connect(qvDBGridScan, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { TituloPulsado(campo); }); });
    // FieldName is the column whose title was pressed last; TituloPulsado sets it before the menu
    // opens.
    connect(OrdenarelCampoAscendente, &QAction::triggered, this,
            [this] { ui::guard([&] { OrdenarConsulta(&qvQueryScan, FieldName, QStringLiteral(" ASC")); }); });
    connect(OrdenarelCampoDescendente, &QAction::triggered, this,
            [this] { ui::guard([&] { OrdenarConsulta(&qvQueryScan, FieldName, QStringLiteral(" DESC")); }); });
    connect(RGTarifaDefecto, &QRadioButton::clicked, this, [this] { ui::guard([&] { ElegirTarifa(); }); });
    connect(RGTarifaCliente, &QRadioButton::clicked, this, [this] { ui::guard([&] { ElegirTarifa(); }); });
}

TqvScan::~TqvScan() {
    // Taken off before anything else is undone, so that no key reaches TeclaVentana while the
    // window is being destroyed.
    qApp->removeEventFilter(this);
    // The data source and the queries are members and are destroyed before the child widgets,
    // which go with the base class. The grid has to let go of them here.
    qvDBGridScan->setDataSource(nullptr);
    try {
        qvQueryScan.close();
        qvQueryScanCount.close();
    } catch (...) {
        // A destructor must not throw; the queries die with the dialog.
    }
}

// Counts 6 pixels per character and keeps the result within limits. A Long of 60 makes 360 and
// gives 450, or 753 with tariffs; 120 gives 720 without tariffs and 753 with them; 200 makes 1200
// and gives 1000.
int TqvScan::AnchoPorColumnas(int Long, bool ConTarifas) {
    const int w = 6 * Long;
    int r;
    if (w < 753 && ConTarifas)
        r = 753;
    else if (w < 450)
        r = 450;
    else if (w > 1000)
        r = 1000;
    else
        r = w;
    // TarvoAnalitica's window is never narrower than 600 pixels.
    if (qv::EsAnalitica() && r < 600) r = 600;
    return r;
}

// Takes in what the caller asks for and must run before the window is shown, because FormShow and
// MostrarDatos work from the members filled here. TextoSQL is the caller's own list: its order and
// grouping are taken out for the copies made here and appended again near the end.
void TqvScan::Inicializar(const qvscan::Inicio &Inicio, QStringList &TextoSQL) {
    // 1. The search text, with the ignored leading characters as "_" wildcards.
    FCaptionInicial = Inicio.CaptionVentana;
    FTextoScan = Inicio.TextoScan;
    // A negative count is taken as zero.
    FNumero_Caract_Ignorar_Codigo = std::max(0, Inicio.Caract_Ignorar_Codigo);
    FCaract_Ignorar_Codigo = qvscan::ConIgnorados(QString(), Inicio.Caract_Ignorar_Codigo);
    FTextoScan = FCaract_Ignorar_Codigo + FTextoScan;
    // 2.
    FInicio = Inicio;
    FFormatoCamposOriginal.clear();
    FFormatoCamposQuery.clear();
    FOrigenFormatoCamposQuery.clear();
    ComboBoxOtrasBusquedas->clear();
    Long_ = 0;
    // 3. Column formats: field @ width @ title.
    for (const QString &linea : Inicio.FormatoCampos) {
        FFormatoCamposOriginal.append(linea);
        const qvscan::FormatoColumna c = qvscan::LeerFormato(linea);
        Long_ += qvscan::AnchoEnTotal(c);
        FFormatoCamposQuery.append(qvscan::LineaRejilla(linea));
        // The combo's positions are later used as positions in FFormatoCamposQuery, so the columns
        // marked Separada must come before the unmarked ones.
        if (c.Separada) ComboBoxOtrasBusquedas->addItem(c.Titulo);
    }
    // 4.
    Usar_OrigenFormatoCampos = !Inicio.OrigenFormatoCampos.isEmpty();
    FOrigenFormatoCamposQuery = Usar_OrigenFormatoCampos ? Inicio.OrigenFormatoCampos : FFormatoCamposQuery;
    // 5. The designed ORDER and GROUP lines are kept apart.
    FDataBase = Inicio.DataBase;
    qvQueryScan.setDatabase(Inicio.DataBase);
    // Done before the copies below, which must not contain the order or the grouping:
    // ConstruirConsulta adds its conditions to FCampoScan and puts those two after them.
    qvscan::SepararOrdenYGrupo(TextoSQL, OrderBy, GroupBy);
    FCampoScan = TextoSQL;
    qvQueryScan.sql() = TextoSQL;
    FTextoSQL = TextoSQL;
    // 6. Own copy of the parameters.
    qvscan::CopiarDisenados(Inicio.Parametros, FParametrosQuery);
    qvQueryScanCount.setDatabase(Inicio.DataBase);
    FTipoOrdenacion = Inicio.TipoOrdenacion;
    // 7.
    qvsql::ExtraerTabla(FTextoSQL, FTabla, FAbreviaturaTabla);
    origenes_ = qvsql::OrigenesColumnas(FTextoSQL);
    // The designed SELECT must keep its layout: the code column on the first line and the name on
    // the second. value() gives an empty text for a line that is not there, so a shorter SELECT
    // does not fail here.
    FScanCampoCodigo = qvsql::ExtraerCampoCodigo(FTextoSQL.value(0));
    FScanCampoNombre = qvsql::ExtraerCampoNombre(FTextoSQL.value(1));
    // 8.
    LabelF2->setText(QStringLiteral("   F2\n") + ComboBoxOtrasBusquedas->itemText(0).left(7));
    // Seven letters fit under the key's name: "Descripción" shows as "Descrip". With fewer than
    // two entries in the combo the text is empty.
    LabelF4->setText(QStringLiteral("   F4\n") + ComboBoxOtrasBusquedas->itemText(1).left(7));
    // 9.
    AjustarTamano();
    // 10.
    setWindowTitle(FInicio.CaptionVentana);
    // The caller gets the order before the grouping, each appended as an item of its own even when
    // empty.
    TextoSQL.append(OrderBy);
    TextoSQL.append(GroupBy);
    // 11.
    if (FInicio.ControlEnRejilla)
        qvDBGridScan->setFocus();
    else
        wwIncrementalSearchScan->setFocus();
    // 12. Tariffs and warehouse.
    if (FInicio.UsarDatosAuxiliares) {
        FCodTarifa = Inicio.CodTarifa;
        FCodTarifaCli = Inicio.CodTarifaCli;
        LabelAlmacenStock->setText(QStringLiteral("Almacén: ") + Inicio.CodAlmacen + QLatin1Char(' ') +
                                   Inicio.NombAlmacen);
        RGTarifaDefecto->setText(QStringLiteral("   Defecto ") + Inicio.CodTarifa + QLatin1Char(' ') +
                                 Inicio.NombTarifa);
        RGTarifaCliente->setText(QStringLiteral("   Cliente   ") + Inicio.CodTarifaCli + QLatin1Char(' ') +
                                 Inicio.NombTarifaCli);
        // Checking the button from code does not emit clicked, so ElegirTarifa does not run and no
        // list is read yet.
        RGTarifaDefecto->setChecked(true);
        LabelAlmacenStock->show();
        RGTarifaVentas->show();
    } else {
        LabelAlmacenStock->hide();
        RGTarifaVentas->hide();
    }
}

// Decides what becomes of the initial text. The large window keeps it in FTextoScan as a
// condition. The small one moves it to Auxtecleado and lists everything, and MostrarDatos then
// positions on it. A small window with Funcionamiento_Grande keeps it as a condition too.
void TqvScan::AjustarTamano() {
    BevelOtrasBusquedas->setVisible(FInicio.VerGrande);
    LabelOtrasBusquedas->setVisible(FInicio.VerGrande);
    ComboBoxOtrasBusquedas->setVisible(FInicio.VerGrande);
    LabelComodin->setVisible(FInicio.VerGrande);
    if (FInicio.VerGrande) {
        Auxtecleado.clear();
    } else if (!FInicio.Funcionamiento_Grande) {
        // The small window lists every row first and then positions on the text.
        Auxtecleado = FTextoScan;
        FTextoScan.clear();
    }
    ColocarControles();
    wwIncrementalSearchScan->clear();
}

// Places the title strip's controls by hand and can be called as often as needed: from the
// constructor, from AjustarTamano and on each resize. It reads only the current sizes and FInicio,
// so repeated calls give the same result.
void TqvScan::ColocarControles() {
    const int x2 = FInicio.VerGrande ? 241 : 190, x4 = FInicio.VerGrande ? 291 : 240,
              x5 = FInicio.VerGrande ? 341 : 290;
    const int l2 = FInicio.VerGrande ? 249 : 198, l4 = FInicio.VerGrande ? 297 : 246,
              l5 = FInicio.VerGrande ? 353 : 302;
    // Captions take the room their text needs in the font in use.
    auto alto = [](QWidget *w, int minimo) { return std::max(minimo, w->sizeHint().height()); };
    LabelCadenaBuscar->setGeometry(8, 4, std::max(200, LabelCadenaBuscar->sizeHint().width()),
                                   alto(LabelCadenaBuscar, 16));
    // Ends 8 pixels before the F2 button: in the large window it covers 8 to 233 and the button
    // starts at 241.
    wwIncrementalSearchScan->setGeometry(8, 22, x2 - 16, 24);
    SBF2->move(x2, 20);
    SBF4->move(x4, 20);
    SBF5->move(x5, 20);
    LabelF2->move(l2, 22);
    LabelF4->move(l4, 22);
    LabelF5->move(l5, 22);
    for (QLabel *l : {LabelF2, LabelF4, LabelF5})
        l->resize(std::max(45, l->sizeHint().width()), std::max(32, l->sizeHint().height()));
    // The captions must lie above the buttons, or the buttons would paint over them.
    LabelF2->raise();
    LabelF4->raise();
    LabelF5->raise();
    const int autoscan = std::max(160, chkDesactivarAutoscan->sizeHint().width());
    chkDesactivarAutoscan->setGeometry(8, 56, autoscan, alto(chkDesactivarAutoscan, 20));
    CheckBoxDescatalogados->setGeometry(std::max(170, 8 + autoscan + 4), 56,
                                        std::max(150, CheckBoxDescatalogados->sizeHint().width()),
                                        alto(CheckBoxDescatalogados, 20));
    RGTarifaVentas->setGeometry(400, 2, 200, 56);
    LabelAlmacenStock->setGeometry(400, 60, 250, 18);
    // Right-aligned, but never over the mode buttons of a narrow window; as wide
    // as its caption asks.
    const int w = PanelTitulo->width() > 0 ? PanelTitulo->width() : width();
    const int bevel = std::max(204, BevelOtrasBusquedas->sizeHint().width());
    // The strip's controls stand where they are put: the window is never narrower than they need.
    PanelTitulo->setMinimumWidth(x5 + 57 + bevel + 8);
    // In the large window x5 + 57 is 398, and a box of 204 makes the minimum width 610; at that
    // width both terms give 398. A strip of 800 puts the box at 588.
    const int x = std::max(w - bevel - 8, x5 + 57);
    BevelOtrasBusquedas->setGeometry(x, 6, std::max(60, std::min(bevel, w - x - 8)), 68);
}

void TqvScan::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    ColocarControles();
}

void TqvScan::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (qvscan::PrimeraMuestra(e, mostrado_)) ui::guard([&] { FormShow(); });
}

// Finishes the window once its size and contents matter. The mode is set before the first list
// because ConstruirConsulta takes its column and condition from it, and the width is settled
// before the window is centred.
void TqvScan::FormShow() {
    // 1. Width by the columns, never below what the captions and buttons need.
    resize(std::max(AnchoPorColumnas(Long_, RGTarifaVentas->isVisibleTo(this)), minimumSizeHint().width()), height());
    // 2. The F6 button by the kind of list.
    qvscan::MostrarBotonF6(BotonF6, FInicio.Articulos, FInicio.Compras, FInicio.Clientes);
    if (FInicio.Articulos) {
        CheckBoxDescatalogados->show();
        if (!qv::EsAnalitica()) resize(width(), 600);
    } else if (FInicio.Clientes) {
        CheckBoxDescatalogados->hide();
    }
    // 3. The mode.
    auto campoColumna = [this](int i) { return ui::GridColumn::fromLine(FFormatoCamposQuery.value(i)).fieldName; };
    // campoBusqueda_ is the grid's field in which typed text is looked for: the first column for
    // codes, the second for names, or the first again when the format has a single column.
    // FCampoOrdenacion holds the SQL expression of the same choice, which ColoresCelda uses.
    switch (FTipoOrdenacion) {
        case 0:
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Código"));
            setWindowTitle(TituloModo(QStringLiteral("Búsqueda por Código")));
            FCampoOrdenacion = FScanCampoCodigo;
            campoBusqueda_ = campoColumna(0);
            break;
        case 1:
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Nombre"));
            setWindowTitle(TituloModo(QStringLiteral("Búsqueda por Nombre")));
            FCampoOrdenacion = FScanCampoNombre;
            campoBusqueda_ = campoColumna(FFormatoCamposQuery.size() > 1 ? 1 : 0);
            break;
        default:
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Scan por Nombre"));
            setWindowTitle(TituloModo(QStringLiteral("Scan por Nombre")));
            FCampoOrdenacion = FScanCampoNombre;
            campoBusqueda_ = campoColumna(FFormatoCamposQuery.size() > 1 ? 1 : 0);
            break;
    }
    // 4. The first list.
    FCargandoSN = true;
    // The flag set around this call tells MostrarDatos that nobody has searched yet; a large list
    // of articles or customers without a text then stays closed.
    MostrarDatos();
    FCargandoSN = false;
    // Done after the list, since MostrarDatos may have put the typed text of Auxtecleado back into
    // FTextoScan.
    wwIncrementalSearchScan->setText(FTextoScan);
    // Queued, so that it runs after the show event has been dealt with rather than in the middle
    // of it.
    QMetaObject::invokeMethod(
        this, [this] { SeleccionarTrasIgnorados(); }, Qt::QueuedConnection);
    // 5. Placement.
    PanelScanBuscar->move((width() - PanelScanBuscar->width()) / 2, (height() - PanelScanBuscar->height()) / 2 - 20);
    if (!qv::EsAnalitica()) {
        if (QScreen *s = screen()) {
            const QRect r = s->availableGeometry();
            int x = r.x() + (r.width() - width()) / 2;
            int y = r.y() + (r.height() - height()) / 2;
            // This caption gets a window 40 pixels shorter, 80 below the middle. On 1000 available
            // pixels a height of 600 becomes 560 and the top goes to 220 + 80 = 300.
            if (FCaptionInicial == QLatin1String("TPV")) {
                resize(width(), height() - 40);
                y = r.y() + (r.height() - height()) / 2 + 80;
            }
            move(x, y);
        }
    }
    // 6.
    PanelScanBuscar->hide();
    BitBtnAceptar->setDefault(true);
    if (!qv::EsAnalitica()) Timer1->start();
}

void TqvScan::SeleccionarTrasIgnorados() {
    // Pending events are handled first, so that a focus change still waiting does not undo the
    // selection made next.
    QCoreApplication::processEvents();
    qvscan::SeleccionarTrasIgnorados(wwIncrementalSearchScan, FNumero_Caract_Ignorar_Codigo);
}

// Writes the SQL of the count and of the list and opens neither. It starts each time from a copy
// of FCampoScan, the SELECT as designed, so conditions of an earlier search are not carried along.
void TqvScan::ConstruirConsulta() {
    // 1.
    qvQueryScan.close();
    QStringList lineas = FCampoScan;
    // 2. Distinct codes unless repeated values are asked for.
    if (!FInicio.Repetidos) qvscan::InsertarDistinct(lineas, FScanCampoCodigo);
    // 3. A designed WHERE clause moves to the condition lines.
    const QString texto = condiciones_.Empezar(lineas.join(QLatin1Char('\n')));
    // 4. The search condition; the text goes as bound values only.
    const QString T = FTextoScan;
    // Mode 0 compares the code. Modes 1 and 2 compare FScanCampoNombre, which another search may
    // have changed to a different column.
    const QString columna = FTipoOrdenacion == 0 ? FScanCampoCodigo : FScanCampoNombre;
    // The wildcard in front makes mode 2 find the text within the name; the other modes have none
    // there.
    const QString antes = FTipoOrdenacion == 2 ? QStringLiteral("%") : QString();
    // The condition comes with its opening parenthesis still unclosed, so that alternatives can be
    // joined to it with OR. The parenthesis is closed after the block below.
    QString cond = qvscan::CondicionParecido(columna, kPatron1, kPatron2, kPatron3);
    if (FTipoOrdenacion == 0 && FInicio.Compras && qvscan::LeeReferenciaProveedor(FCampoScan)) {
        if (qv::EsAnalitica()) {
            const QString ref = FCampoScan.join(QLatin1Char('\n')).contains(QLatin1String("REFERENCIA_PROVEEDOR"))
                                    ? QStringLiteral("AP.REFERENCIA_PROVEEDOR")
                                    : QStringLiteral("A.REFERENCIAPROVEEDOR");
            // mid(1) drops the second condition's own opening parenthesis, as both share the first
            // one.
            cond += QStringLiteral(" OR ") + qvscan::CondicionParecido(ref, kRef1, kRef2, kRef3).mid(1);
            condiciones_.Patrones(kRef1, kRef2, kRef3, QString(), T);
        } else {
            // The other program lets in the rows that have no code instead of comparing the
            // supplier's reference.
            cond += QStringLiteral(" OR %1 IS NULL").arg(columna);
        }
    }
    cond += QLatin1Char(')');
    // SQL does not allow an aggregate in a WHERE clause, so a code column made with MIN or MAX
    // gets no text condition. Its patterns are left unset too, since no parameter would take them.
    if (!qvsql::ContieneMay(FScanCampoCodigo, QStringLiteral("MIN(")) &&
        !qvsql::ContieneMay(FScanCampoCodigo, QStringLiteral("MAX("))) {
        condiciones_.Condicion(cond);
        condiciones_.Patrones(kPatron1, kPatron2, kPatron3, antes, T);
    }
    // 5. Company, company group, discontinued articles.
    if (FInicio.UsarEmpresa)
        condiciones_.Empresa(QStringLiteral("EMPRESA"), FAbreviaturaTabla, kEmpresa, FInicio.GrupoEmpresas);
    if (FInicio.UsarGrupoEmpresas)
        condiciones_.Empresa(QStringLiteral("GRUPOEMPRESAS"), FAbreviaturaTabla, kEmpresa, FInicio.GrupoEmpresas);
    // Relies on the designed SELECT calling the articles table A.
    if (FInicio.Articulos && !CheckBoxDescatalogados->isChecked())
        condiciones_.Condicion(QStringLiteral("(A.DESCATALOGADO = 0)"));
    // 6. The count.
    qvQueryScanCount.close();
    // Built from the same conditions as the list, so that the number shown agrees with the rows.
    qvQueryScanCount.sql() = condiciones_.Cuenta(texto);
    // 7. The list.
    qvQueryScan.sql() =
        condiciones_.Lista(texto, GroupBy, !OrderBy.isEmpty() ? OrderBy : QStringLiteral("ORDER BY ") + columna);
    // 8.
    try {
        qvDBGridScan->setSelected(FFormatoCamposQuery);
    } catch (...) {
        qv::MostrarMensajeSimple(QStringLiteral("Error formateando Campos\n") +
                                 qv::TextoError(std::current_exception()));
    }
}

// Rebuilds the SQL, shows the count, opens the list and formats it. When a large article or
// customer window is first shown without a text, the statements are prepared but the list stays
// closed and is not counted. Errors are reported here and do not reach the caller, except a silent
// abort, which is passed on.
void TqvScan::MostrarDatos() {
    // The count and the sorted list of a large table keep the server busy: the
    // window keeps painting meanwhile, and takes no keys or clicks until the rows
    // are there.
    const TqvEnSegundoPlano segundoPlano;
    try {
        // 1. A large article or customer list waits for a search.
        const bool abrir =
            !(FInicio.VerGrande && (FInicio.Articulos || FInicio.Clientes) && FCargandoSN && FTextoScan.isEmpty());
        // 2.
        ConstruirConsulta();
        if (qvQueryScanCount.params().count() > 0) condiciones_.Copiar(qvQueryScanCount, FParametrosQuery);
        // 3.
        qvscan::MostrarCuenta(qvQueryScanCount, StaticTextNumeroRegistros, FInicio.ContarRegistros && abrir);
        // 4.
        try {
            if (qvDBGridScan->dataSource() != &dsqScan) qvDBGridScan->setDataSource(&dsqScan);
            if (dsqScan.dataSet() != &qvQueryScan) dsqScan.setDataSet(&qvQueryScan);
            // Values go in after ConstruirConsulta has set the new SQL and before the open. They
            // come from the window's own copy, where ElegirTarifa changes the tariff.
            condiciones_.Copiar(qvQueryScan, FParametrosQuery);
            if (abrir) qvQueryScan.open();
            FormatearCampos();
        } catch (const ui::SilentAbort &) {
            throw;
        } catch (...) {
            qvscan::AvisarError(qvQueryScan, std::current_exception(), QStringLiteral("Error en SCAN: "));
            return;
        }
        // 5. Check boxes for yes/no columns.
        if (qvQueryScan.active()) {
            // Boolean and small-integer columns are shown as boxes, with 1 for checked and 0 for
            // unchecked: a field ACTIVO gives "ACTIVO;CheckBox;1;0".
            QStringList marcas;
            for (db::Field *f : qvQueryScan.fields())
                if (f->dataType() == db::FieldType::Boolean || f->dataType() == db::FieldType::SmallInt)
                    marcas.append(f->fieldName() + QStringLiteral(";CheckBox;1;0"));
            qvDBGridScan->setControlType(marcas);
        }
        // 6. The small window positions on what was typed.
        if (!Auxtecleado.isEmpty()) {
            // The box is filled before positioning, because PosicionarBusqueda reads the text from
            // it and not from FTextoScan.
            FTextoScan = Auxtecleado;
            wwIncrementalSearchScan->setText(Auxtecleado);
            PosicionarBusqueda();
        }
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (const fb::Error &) {
        qvscan::AvisarError(qvQueryScan, std::current_exception());
    } catch (...) {
        AvisarErrorScan(QStringLiteral("Error NO base datos: ") + qv::TextoError(std::current_exception()));
    }
}

void TqvScan::AvisarErrorScan(const QString &Texto) { qvscan::AvisarError(qvQueryScan, Texto); }

// The columns can be set while the query is closed, so the list has its titles before a search.
// The origins and the presentation need the query's fields and wait until it is open.
void TqvScan::FormatearCampos() {
    try {
        qvDBGridScan->setSelected(FFormatoCamposQuery);
    } catch (...) {
        qv::MostrarMensajeSimple(QStringLiteral("Error formateando Campos\n") +
                                 qv::TextoError(std::current_exception()));
    }
    if (!qvQueryScan.active()) return;
    // Each listed column's field gets the expression it comes from in the designed SELECT.
    for (const QString &fmt : FFormatoCamposQuery) {
        const QString nombre = ui::GridColumn::fromLine(fmt).fieldName;
        const QString origen = origenes_.value(nombre.toUpper());
        if (origen.isEmpty()) continue;
        if (db::Field *campo = qvQueryScan.findField(nombre)) campo->setOrigin(origen);
    }
    qvscan::FormatosPresentacion(qvQueryScan);
}

// Moves through the rows already listed and reads nothing new into the condition. The match
// ignores case and accepts the start of a value, so "cas" stops at "Castellana". The search is
// only started here: finish() must be called before the current row is taken as its result.
void TqvScan::PosicionarBusqueda() {
    const QString t = wwIncrementalSearchScan->text();
    if (t.isEmpty() || !qvQueryScan.active() || campoBusqueda_.isEmpty()) return;
    if (!qvQueryScan.findField(campoBusqueda_)) return;
    db::LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    busqueda_.start(campoBusqueda_, t, o);
}

// A large window with Funcionamiento_Grande just moves through its list. Elsewhere the fifth
// character starts a new query, and so does each later edit that leaves more than four, unless
// autoscan is off; up to four characters only the row moves.
void TqvScan::TecladoBusqueda(const QString &texto) {
    if (!(FInicio.VerGrande && FInicio.Funcionamiento_Grande)) {
        Auxtecleado = texto;
        if (texto.length() > 4 && AutoScan) CambiarTipoOrdenacion(FTipoOrdenacion);
    }
    PosicionarBusqueda();
}

// Also used with the mode unchanged, to run the search again with the text now in the box. The
// text goes to FTextoScan before MostrarDatos, which builds its condition from it.
void TqvScan::CambiarTipoOrdenacion(int TipoOrdenacion) {
    try {
        FTipoOrdenacion = TipoOrdenacion;
        setWindowTitle(TituloModo(TipoOrdenacion == 0   ? QStringLiteral("Búsqueda por Código")
                                  : TipoOrdenacion == 1 ? QStringLiteral("Búsqueda por Nombre")
                                                        : QStringLiteral("Scan por Nombre")));
        FCampoOrdenacion = TipoOrdenacion == 0 ? FScanCampoCodigo : FScanCampoNombre;
        // A format with one column has no second one to search, so names are looked for in the
        // first.
        const int col = TipoOrdenacion == 0 ? 0 : (FFormatoCamposQuery.size() > 1 ? 1 : 0);
        campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(col)).fieldName;
        FTextoScan = wwIncrementalSearchScan->text();
        PosicionarBusqueda();
        MostrarDatos();
        wwIncrementalSearchScan->setFocus();
    } catch (...) {
        // A mode switch never ends the window.
    }
}

// An origin given by the caller goes first: "NOMBRE" with the short name " A" gives "A.NOMBRE". A
// blank or missing origin falls back on the expression found in the SELECT for the listed column.
QString TqvScan::ColumnaOtraBusqueda(int Posicion) const {
    if (Usar_OrigenFormatoCampos && !FOrigenFormatoCamposQuery.value(Posicion).trimmed().isEmpty())
        return qvsql::Cualificar(FOrigenFormatoCamposQuery.value(Posicion).trimmed(), FAbreviaturaTabla);
    // The listed name may be an alias, or a column of a joined table.
    return qvsql::ColumnaDeBusqueda(origenes_, ui::GridColumn::fromLine(FFormatoCamposQuery.value(Posicion)).fieldName,
                                    FAbreviaturaTabla);
}

QString TqvScan::TituloFormato(int Posicion) const { return ComboBoxOtrasBusquedas->itemText(Posicion); }

// "Seleccione una Ruta" gives "Seleccione una Ruta Búsqueda por Código"; without a caption, the
// table FORMAS_PAGO gives "Búsqueda por Código de Formas Pago".
QString TqvScan::TituloModo(const QString &Modo) const {
    // The caption says what is searched ("Seleccione una Ruta"); without one, the
    // table read, in words rather than as the database spells it.
    const QString caption = FInicio.CaptionVentana.trimmed();
    if (!caption.isEmpty()) return caption + QLatin1Char(' ') + Modo;
    return Modo + QStringLiteral(" de ") + qvsql::NombreLegible(FTabla);
}

// Positions 0 and 1 are the search modes of the same number and use the text already there. Higher
// ones search within their column and ask for a text first. A negative position means that the
// combo has no choice.
void TqvScan::ElegirOtraBusqueda(int Posicion) {
    if (Posicion < 0) return;
    const QString columna = ColumnaOtraBusqueda(Posicion);
    const QString titulo = TituloFormato(Posicion);
    campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(Posicion)).fieldName;
    if (Posicion <= 1) {
        FTipoOrdenacion = Posicion;
        setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Búsqueda por ") + titulo);
        // The chosen column takes the place of the name column, so later searches by name go on
        // using it.
        FScanCampoNombre = columna;
        FCampoOrdenacion = FScanCampoNombre;
        if (!FTextoScan.isEmpty()) {
            MostrarDatos();
            wwIncrementalSearchScan->setFocus();
        }
        return;
    }
    FTipoOrdenacion = 2;
    setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por ") + titulo);
    if (qv::EsAnalitica()) {
        // TarvoAnalitica asks for the text in a standard input box.
        ui::DialogRequest r;
        r.kind = ui::DialogKind::TextRequest;
        r.title = QStringLiteral("Scan por ") + titulo.toUpper();
        r.text = QStringLiteral("Cadena a Buscar");
        r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
        const ui::DialogResult res = ui::DialogService::instance().show(r);
        if (res.answer != ui::Answer::OK) return;
        // The answer is put in the panel's own edit, because AceptarBuscarScan reads it there;
        // both programs then follow the same path.
        EditBuscarScan->setText(res.text);
        AceptarBuscarScan();
        return;
    }
    MostrarPanelScan(titulo);
}

void TqvScan::MostrarPanelScan(const QString &Titulo) {
    LabelBuscarPor->setText(QStringLiteral("Scan por ") + Titulo.toUpper());
    EditBuscarScan->clear();
    PanelScanBuscar->show();
    PanelScanBuscar->raise();
    EditBuscarScan->setFocus();
    // The panel's button becomes the default while it is up; CancelarBuscarScan gives the role
    // back to the window's Aceptar.
    BitBtnAceptar->setDefault(false);
    btnAceptarBuscarScan->setDefault(true);
}

// Takes the column from the combo's current entry, so the combo must still show the search for
// which the panel was opened. An empty text changes the column but leaves the list as it is.
void TqvScan::AceptarBuscarScan() {
    const int pos = ComboBoxOtrasBusquedas->currentIndex();
    const QString columna = ColumnaOtraBusqueda(pos);
    campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(pos)).fieldName;
    FTextoScan = EditBuscarScan->text();
    wwIncrementalSearchScan->setText(FTextoScan);
    FScanCampoNombre = columna;
    FCampoOrdenacion = FScanCampoNombre;
    if (!FTextoScan.isEmpty()) MostrarDatos();
    // Only hides the panel and gives back the default button, so it closes an accepted search as
    // well.
    CancelarBuscarScan();
}

void TqvScan::CancelarBuscarScan() {
    PanelScanBuscar->hide();
    btnAceptarBuscarScan->setDefault(false);
    BitBtnAceptar->setDefault(true);
}

// Changes the tariff in the window's own parameters, from which MostrarDatos fills the query. A
// SELECT without that parameter is simply listed again.
void TqvScan::ElegirTarifa() {
    if (!FInicio.UsarDatosAuxiliares) return;
    if (db::Param *p = FParametrosQuery.findParam(QStringLiteral("ParCodigoTarifa")))
        p->setValue(RGTarifaCliente->isChecked() ? FCodTarifaCli : FCodTarifa);
    MostrarDatos();
}

void TqvScan::EjecutarF6() { qvscan::EjecutarF6(FOnF6Click, wwIncrementalSearchScan, qvQueryScan); }

// Prepares the sort menu for the pressed column. A field that is not among the grid's columns is
// named by itself instead of by its title. With MostrarMenu false everything is prepared but
// nothing pops up.
void TqvScan::TituloPulsado(const QString &Campo, bool MostrarMenu) {
    const int col = qvDBGridScan->columnOf(Campo);
    if (col >= 0) qvDBGridScan->setCurrentColumn(col);
    FieldName = Campo;
    OrdenarPorCampo = col >= 0 ? qvDBGridScan->columns().at(col).title : Campo;
    FormatearCampos();
    OrdenarelCampoAscendente->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") + OrdenarPorCampo);
    OrdenarelCampoDescendente->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") + OrdenarPorCampo);
    // popup() returns at once; the sort chosen arrives later through the actions' triggered
    // signals, which read FieldName.
    if (MostrarMenu) PopupMenuScan->popup(QCursor::pos());
}

// Sorts the list without rebuilding its conditions. The order lasts until MostrarDatos next runs,
// as ConstruirConsulta goes back to the designed order. A dataset of another class, or a field for
// which OrdenPorCampo gives no order, leaves the list untouched.
void TqvScan::OrdenarConsulta(db::DataSet *DataSet, const QString &Campo, const QString &Direccion) {
    QString orden;
    if (!qvscan::OrdenPorCampo(Campo, Direccion, orden)) return;
    auto *q = dynamic_cast<TqvIBQuery *>(DataSet);
    if (!q) return;
    qvscan::Reordenar(*q, orden, [&] {
        // The query must be prepared before its parameters are filled again for the changed SQL.
        if (!q->prepared()) q->prepare();
        condiciones_.Copiar(*q, FParametrosQuery);
    });
    FormatearCampos();
}

void TqvScan::ColoresCelda(db::Field *field, int row, bool highlight, ui::CellStyle &st) {
    if (!field) return;
    // A column listed under an alias is ordered by the expression it comes from.
    const QString listada = origenes_.key(FCampoOrdenacion);
    qvscan::ColorOrden(field, listada.isEmpty() ? FCampoOrdenacion : listada, highlight, st);
    // Comes last, so that the current row's colours are laid over those of the ordered column.
    qvscan::ColorFilaActual(*qvDBGridScan, row, st);
}

// Returns true when the key has been dealt with and must go no further. The window sees a key
// before the box does, so the text read here does not yet include the character being typed.
bool TqvScan::TeclaVentana(QObject *o, QKeyEvent *k) {
    FTextoScan = wwIncrementalSearchScan->text();
    const bool panel = PanelScanBuscar->isVisible();
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // What Enter takes is the row the typed text was looking for.
            busqueda_.finish();
            ValorResultado = qvscan::PrimeraColumna(qvQueryScan);
            if (panel) {
                // Enter in the panel's edit is the panel's Aceptar, and goes no further.
                if (o == EditBuscarScan) {
                    AceptarBuscarScan();
                    return true;
                }
                // With the panel up, Enter on another control is left to that control.
                return false;
            }
            // Goes through the button, so that Enter and the mouse follow the same path; the key
            // stops here and cannot press it twice.
            BitBtnAceptar->click();
            return true;
        case Qt::Key_Escape:
            if (panel) {
                // The first Escape closes the panel and the next one the window.
                CancelarBuscarScan();
                return true;
            }
            reject();
            return true;
        default:
            // No value from TeclaComun means that it does not know the key, which then goes on to
            // the focused control.
            return qvscan::TeclaComun(*this, o, k->key(), AutoScan).value_or(false);
    }
}

bool TqvScan::eventFilter(QObject *o, QEvent *e) {
    // The filter sits on the application and sees the events of all its objects; FiltrarTecla
    // passes on to TeclaVentana the keys meant for this window.
    if (qvscan::FiltrarTecla(this, o, e, [this](QObject *w, QKeyEvent *k) { return TeclaVentana(w, k); })) return true;
    return QDialog::eventFilter(o, e);
}

// Accept and reject both end here, so this is where a search still under way is settled. It must
// be finished before the first column is read, or the value would be that of the row where the
// list stood before.
void TqvScan::done(int r) {
    // The row taken is the one the typed text was looking for; a cancel takes none.
    if (r == QDialog::Accepted)
        busqueda_.finish();
    else
        busqueda_.cancel();
    // TarvoAnalitica keeps only what Enter chose.
    if (!qv::EsAnalitica()) {
        // Read whatever the result is, so the caller tells a cancel by the dialog's result and not
        // by an empty value.
        try {
            ValorResultado = qvscan::PrimeraColumna(qvQueryScan);
        } catch (...) {
            // An empty result leaves no value to return: the caller sees none.
        }
    }
    // Last, because it hides the window and ends the modal loop, after which the caller reads
    // ValorResultado.
    QDialog::done(r);
}
