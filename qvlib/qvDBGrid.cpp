/*
 * Lays a stored column layout and its own keyboard rules over ui::DBGrid. When the focus comes in,
 * the file's entries are read, turned into GridColumn objects and set on the grid; when it goes,
 * the shown columns travel back through Entradas to guardar. focusInEvent, focusOutEvent and
 * salidaDesdeEditor share focoEnEditor_, so that a trip into a cell editor does not count as
 * leaving. The list taken by CargarListaInicial is the base for CambioVisor, and taking it also
 * changes how later loads treat columns absent from the file.
 */
#include "qvlib/qvDBGrid.h"

#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvGuardadoRejillas.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Values already in the file are split by this text, so with another delimiter they would read
// back as one single piece.
const QString kDelimitador = QStringLiteral(";;");
}

TqvDBGrid::TqvDBGrid(QWidget *parent) : ui::DBGrid(parent) {
    enterToTab = true;
    allowInsert = true;
    allowDelete = false;
    // The grid gets no focusOutEvent when one of its cell editors loses the focus, so it listens
    // to the focus moves of the whole application.
    connect(qApp, &QApplication::focusChanged, this, &TqvDBGrid::salidaDesdeEditor);
    if (!qv::EsAnalitica()) {
        const QColor texto(42, 42, 42);
        setTitleColor(QColor(253, 224, 138));
        setTitleLines(2);
        QFont tf(QStringLiteral("Verdana"), 9);
        tf.setBold(true);
        setTitleFont(tf);
        QFont cf(QStringLiteral("Verdana"), 8);
        setFont(cf);
        QPalette p = palette();
        p.setColor(QPalette::Text, texto);
        p.setColor(QPalette::ButtonText, texto);
        setPalette(p);
        horizontalHeader()->setPalette(p);
        setRowHeightPercent(100);
    }
}

QString TqvDBGrid::FicheroRejillas() { return sys::installFile(QStringLiteral("Rejillas.ini")); }

// Joins the two object names with nothing between: form frmVentas and grid rejLineas give
// frmVentasrejLineas. Renaming either one leads to another section, and a grid without a parent
// goes by its own name alone.
QString TqvDBGrid::Seccion() const {
    // The grid's form: the window it lives in, or the child window of a form container.
    const QWidget *form = nullptr;
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        form = w;
        if (w->isWindow() || qobject_cast<const TqvFormContainer *>(w->parentWidget())) break;
    }
    return (form ? form->objectName() : QString()) + objectName();
}

QString TqvDBGrid::ValorColumna(const ui::GridColumn &c) {
    QStringList v{QString::number(c.width), c.title, c.readOnly ? QStringLiteral("T") : QStringLiteral("F")};
    if (!c.group.isEmpty()) v.append(c.group);
    return v.join(kDelimitador);
}

// Missing pieces get defaults: the title falls back to the field name and read-only to F. For
// field CODIGO the value "80;;Clave" becomes the tab-joined line CODIGO, 80, Clave, F; a group
// follows only when a fourth piece has text.
ui::GridColumn TqvDBGrid::ColumnaDeValor(const QString &campo, const QString &valor) {
    const QStringList v = valor.split(kDelimitador);
    QStringList linea{campo, v.value(0), v.size() > 1 ? v.at(1) : campo, v.value(2, QStringLiteral("F"))};
    if (v.size() > 3 && !v.at(3).isEmpty()) linea.append(v.at(3));
    return ui::GridColumn::fromLine(linea.join('\t'));
}

bool TqvDBGrid::datasetAbierto() const { return dataSource() && dataSet() && dataSet()->active(); }

TEntradasRejilla TqvDBGrid::Entradas() {
    // Has to run before selected() is read. The entries then follow the order of the columns, and
    // loading rebuilds that order from them.
    takeWidths();
    TEntradasRejilla e;
    for (const QString &l : selected()) {
        const ui::GridColumn c = ui::GridColumn::fromLine(l);
        e.append({c.fieldName, ValorColumna(c)});
    }
    return e;
}

void TqvDBGrid::guardar(bool Avisar) {
    TGuardadoRejillas &g = TGuardadoRejillas::Instancia();
    if (Avisar) {
        // Every grid saves on every focus change: the writer's thread puts it in
        // the file, when the file holds another layout, and tells a failure.
        g.Guardar(FicheroRejillas(), Seccion(), Entradas());
        return;
    }
    // The error reaches the caller: written here, after what was handed over before.
    g.Esperar();
    const TEntradasRejilla e = Entradas();
    const QString sec = Seccion();
    if (g.Leer(FicheroRejillas(), sec) == e) return;
    sys::IniFile ini(FicheroRejillas(), sys::IniFile::Mode::Buffered);
    // The whole section goes first; otherwise keys of columns no longer shown would stay and come
    // back at the next load.
    ini.eraseSection(sec);
    for (const auto &[clave, valor] : e) ini.writeString(sec, clave, valor);
    if (!ini.updateFile()) {
        const QString motivo = ini.lastError();
        ini.reload();
        throw std::runtime_error(motivo.toStdString());
    }
}

void TqvDBGrid::GuardarListaColumnas() {
    // TarvoAnalitica lets the error reach its caller; TarvoModulo tells it and goes on.
    guardar(!qv::EsAnalitica());
}

void TqvDBGrid::CargarListaColumnas() {
    if (!datasetAbierto()) return;
    const TEntradasRejilla entradas = TGuardadoRejillas::Instancia().Leer(FicheroRejillas(), Seccion());
    if (entradas.isEmpty()) return;
    QList<ui::GridColumn> cols;
    QSet<QString> listados;
    for (const auto &[k, valor] : entradas) {
        // A stored field that the dataset does not have is skipped, so a layout outlives a changed
        // query.
        if (!dataSet()->findField(k)) continue;
        ui::GridColumn c = ColumnaDeValor(k, valor);
        const int old = columnOf(k);
        if (old >= 0) {
            // The stored value holds only width, title, read-only flag and group. Check box
            // settings, editor and footer are carried over from the column now shown, or
            // setColumns would drop them.
            c.checkBox = columns().at(old).checkBox;
            c.checkedValue = columns().at(old).checkedValue;
            c.uncheckedValue = columns().at(old).uncheckedValue;
            c.editor = columns().at(old).editor;
            c.footer = columns().at(old).footer;
        }
        listados.insert(k.toUpper());
        cols.append(c);
    }
    // Off until CargarListaInicial has run: before that, shown columns the file does not list
    // disappear from the grid on loading.
    if (agregarFaltantes_) {
        // Columns the file does not list are kept, after the listed ones.
        for (const ui::GridColumn &c : columns())
            if (!listados.contains(c.fieldName.toUpper())) cols.append(c);
    }
    // With no usable entry the present columns stay, rather than leaving an empty grid.
    if (cols.isEmpty() || MismasColumnas(cols)) return;
    setColumns(cols);
}

// The layout read is the one shown (the usual case at every focus-in): setting
// it again would rebuild the columns and scroll the grid back under the
// clerk's click, which would then land on another cell.
bool TqvDBGrid::MismasColumnas(const QList<ui::GridColumn> &Cols) const {
    QStringList lineas;
    for (const ui::GridColumn &c : Cols) lineas.append(c.line());
    return lineas == selected();
}

// Compares only the number of columns. If the file holds 5 and the grid shows 3, the grid's layout
// replaces the stored one; with equal numbers nothing is saved, and the stored layout is the one
// that CargarListaColumnas applies.
void TqvDBGrid::Comprobar_rejillas() {
    if (!datasetAbierto()) return;
    if (TGuardadoRejillas::Instancia().Leer(FicheroRejillas(), Seccion()).size() != columns().size())
        GuardarListaColumnas();
}

// Works once: later calls return at PrimeraVez, so the list keeps the columns as they were at the
// first call, whatever is shown afterwards.
void TqvDBGrid::CargarListaInicial() {
    if (!PrimeraVez) return;
    agregarFaltantes_ = true;
    listaInicial_ = selected();
    PrimeraVez = false;
}

void TqvDBGrid::CambioVisor(int NumeroVisor, const QSet<int> &Columnas) {
    CargarListaInicial();
    db::DataSet *ds = dataSet();
    if (ds) ds->disableControls();
    try {
        QStringList nueva;
        // Positions refer to the initial list, not to the columns now shown, so subsets can be
        // changed in any sequence. With A, B, C at the start, the set {0, 2} shows A and C, in the
        // initial order.
        for (int i = 0; i < listaInicial_.size() && i <= 255; ++i)
            if (Columnas.contains(i)) nueva.append(listaInicial_.at(i));
        setSelected(nueva);
    } catch (...) {
        // Pairs with disableControls on the failing path too; Visor then keeps its former number.
        if (ds) ds->enableControls();
        throw;
    }
    if (ds) ds->enableControls();
    Visor = NumeroVisor;
}

void TqvDBGrid::CambiarDisplayLabel(const QString &Columna, const QString &NuevoDisplayLabel) {
    const int i = columnOf(Columna);
    if (i < 0) return;
    column(i).title = NuevoDisplayLabel;
    horizontalHeader()->viewport()->update();
    if (GuardarColumnas) {
        try {
            // Beyond taking the list, the first call turns on agregarFaltantes_, so later loads
            // keep unlisted columns.
            CargarListaInicial();
            GuardarListaColumnas();
        } catch (...) {
            // The caption has changed on screen; a layout file that cannot be written keeps the old one.
        }
    }
}

// Inside the row the move is made here and fireKeyDown is not called. With 4 columns, Enter in
// column 1 goes to 2; in column 3, the last, the key passes to gridKeyDown when MoveByRow is set
// and is held back otherwise. Shift+Enter counts as neither forward nor back and goes to
// gridKeyDown.
void TqvDBGrid::keyDown(QKeyEvent *e) {
    const int key = e->key();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const int col = currentColumn();
    const int ultima = static_cast<int>(columns().size()) - 1;
    bool retenida = false;
    const bool adelante = (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) && !shift;
    const bool atras = key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift);
    if (EnterToTab && adelante) {
        if (col < ultima) {
            moveToColumn(col + 1);
            return;
        }
        if (!MoveByRow) retenida = true;
    } else if (EnterToTab && atras) {
        if (col > 0) {
            moveToColumn(col - 1);
            return;
        }
        if (!MoveByRow) retenida = true;
    } else if (EnterToTab && !MoveByRow &&
               (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down)) {
        retenida = true;
    }
    if (retenida) {
        // A held key still reaches OnKeyDown, but on a copy: whatever the handler puts there,
        // gridKeyDown does not run.
        int k = key;
        fireKeyDown(k, e->modifiers());
        return;
    }
    gridKeyDown(e);
}

void TqvDBGrid::fireKeyDown(int &key, Qt::KeyboardModifiers mods) {
    if (OnKeyDown) OnKeyDown(*this, key, mods);
    // A handler that sets the key to 0 ends the processing here.
    if (key) ui::DBGrid::fireKeyDown(key, mods);
}

void TqvDBGrid::keyPress(QChar &c) {
    db::Field *f = columnField(currentColumn());
    if (f && f->dataType() == db::FieldType::Float) {
        const QChar sep = ui::decimalSeparator();
        // Point and comma both give the decimal separator in use, so the numeric keypad's point
        // works where a comma is expected. The character is replaced before the inherited handling
        // sees it.
        if ((c == QLatin1Char('.') && sep != QLatin1Char('.')) || (c == QLatin1Char(',') && sep != QLatin1Char(',')))
            c = sep;
    }
    ui::DBGrid::keyPress(c);
}

void TqvDBGrid::colEnter(int column) {
    editCalculated = false;
    ui::DBGrid::colEnter(column);
}

void TqvDBGrid::colExit(int column) {
    editCalculated = true;
    ui::DBGrid::colExit(column);
}

QWidget *TqvDBGrid::createDefaultEditor(QWidget *parent, const ui::GridColumn &) {
    auto *e = new TqvDBEdit(parent);
    e->setFrame(false);
    return e;
}

void TqvDBGrid::drawColumnCell(QPainter *, const QRect &rect, db::Field *field, const ui::GridColumn &col,
                               const QStyleOptionViewItem &option) {
    if (OnDrawColumnCell) OnDrawColumnCell(*this, rect, field, col, option.state);
}

TqvDBGrid::~TqvDBGrid() { disconnect(qApp, &QApplication::focusChanged, this, &TqvDBGrid::salidaDesdeEditor); }

void TqvDBGrid::salidaDesdeEditor(QWidget *antes, QWidget *ahora) {
    // In a cell editor the grid has not been left; from there straight to
    // another control, it has been left now.
    if (ahora && isAncestorOf(ahora)) {
        focoEnEditor_ = true;
        return;
    }
    // Goes on only when the focus leaves one of the grid's children for somewhere other than the
    // grid; a return to the grid itself leaves the flag for focusInEvent to clear. A null target,
    // as when the application loses the focus, counts as leaving and saves.
    if (!focoEnEditor_ || !antes || !isAncestorOf(antes) || ahora == this) return;
    focoEnEditor_ = false;
    ui::guard([&] {
        if (GuardarColumnas) GuardarListaColumnas();
    });
}

void TqvDBGrid::focusInEvent(QFocusEvent *e) {
    // Back from the grid's own cell editor: the layout was not left.
    if (focoEnEditor_) {
        focoEnEditor_ = false;
        ui::DBGrid::focusInEvent(e);
        return;
    }
    ui::guard([&] {
        if (GuardarColumnas) {
            // The count check comes before loading, since loading first would already have changed
            // the columns it compares.
            if (FiltrarRejillas) Comprobar_rejillas();
            CargarListaColumnas();
        }
    });
    ui::DBGrid::focusInEvent(e);
}

void TqvDBGrid::focusOutEvent(QFocusEvent *e) {
    // Qt has already set the new focus widget when this event arrives, so an editor opening inside
    // the grid can be told from a real exit.
    QWidget *nuevo = QApplication::focusWidget();
    if (nuevo && isAncestorOf(nuevo)) {
        focoEnEditor_ = true;
        ui::DBGrid::focusOutEvent(e);
        return;
    }
    ui::guard([&] {
        if (GuardarColumnas) GuardarListaColumnas();
    });
    ui::DBGrid::focusOutEvent(e);
}
