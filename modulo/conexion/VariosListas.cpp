// Filtering and ordering of the list queries, and the small helpers of the windows.
#include "modulo/conexion/Varios.h"

#include "modulo/conexion/Mensajes.h"
#include "qvlib/qvIBQuery.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

// ================================================================ list-query text

namespace {

// The match is case-sensitive and needs the blank after the word, so "where X = 1" and a line that
// ends in a bare "WHERE" both fail, and the list then counts as having no place for filters.
bool esLineaWhere(const QString &linea) {
    static const QString palabra = QStringLiteral("WHERE ");
    return linea.startsWith(palabra) || linea.contains(u' ' + palabra);
}

}  // namespace

int BuscarLineaWhere(const QStringList &Lineas) {
    for (int i = 1; i < Lineas.size(); ++i)
        if (esLineaWhere(Lineas.at(i))) return i;
    return -1;
}

bool QuitarLineasFiltro(QStringList &Lineas) {
    const int where = BuscarLineaWhere(Lineas);
    if (where < 0) return false;
    const int ultima = static_cast<int>(Lineas.size()) - 1;
    for (int i = ultima - 1; i > where; --i) Lineas.removeAt(i);
    return true;
}

void InsertarLineasFiltro(QStringList &Lineas, const QString &LineasWhere) {
    if (LineasWhere.isEmpty()) return;
    QString texto = LineasWhere;
    // The pair is replaced before the lone carriage return; the other way round one Windows line
    // break would become two and leave a blank line in the SQL.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (texto.endsWith(u'\n')) texto.chop(1);
    // Position of the ordering line, which moves down as the new lines go in one after another at
    // antes + i. An empty list gives 0 instead of -1.
    const int antes = std::max<int>(0, static_cast<int>(Lineas.size()) - 1);
    const QStringList nuevas = texto.split(u'\n');
    for (int i = 0; i < nuevas.size(); ++i) Lineas.insert(antes + i, nuevas.at(i));
}

bool CambiarLineaOrden(QStringList &Lineas, const QString &Campos, bool Ascendente) {
    const QString sentido = Ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // The search runs from the end so that the closing ORDER BY is met before an earlier one. The
    // whole line is replaced, so the ordering must stand on a line of its own, or whatever shares
    // it is lost.
    for (int i = static_cast<int>(Lineas.size()) - 1; i >= 1; --i) {
        if (Lineas.at(i).toUpper().contains(QLatin1String("ORDER"))) {
            Lineas[i] = QStringLiteral("ORDER BY ") + Campos + u' ' + sentido + u';';
            return true;
        }
    }
    return false;
}

namespace {

// Expects a closed query whose text is already final. An exception from the open passes through to
// the caller.
void reabrir(TqvIBQuery &q, const QString &nombreParametro, int valorParametro) {
    if (!nombreParametro.isEmpty()) q.paramByName(nombreParametro).setAsInteger(valorParametro);
    q.PrepararQuery();
    q.open();
}

}  // namespace

namespace {

// Edits a copy of the lines and writes it back only when something was removed. The query stays
// closed on both paths, including the one that shows the message.
void quitarFiltro(TqvIBQuery &q) {
    q.close();
    QStringList lineas = q.sql().lines();
    if (QuitarLineasFiltro(lineas)) {
        if (lineas != q.sql().lines()) q.sql().setLines(lineas);
    } else {
        MostrarMensaje(QStringLiteral("Error"), QStringLiteral("Imposible Inicializar el Filtro"));
    }
}

}  // namespace

// True means that the dataset was a TqvIBQuery and is now closed, not that a filter was found. A
// null DataSet also fails the cast and gives false.
bool QuitarFiltroConsulta(db::DataSet *DataSet) {
    auto *q = dynamic_cast<TqvIBQuery *>(DataSet);
    if (!q) return false;
    db::ControlsDisabled controles(*q);
    quitarFiltro(*q);
    return true;
}

void InicializarFiltro(db::DataSet *DataSet, const QString &NombreParametro, int ValorParametro) {
    auto *q = dynamic_cast<TqvIBQuery *>(DataSet);
    if (!q) return;
    // The guard lives until the function returns, so it covers both the close and the reopen, and
    // its destructor also runs when the open raises.
    db::ControlsDisabled controles(*q);
    quitarFiltro(*q);
    reabrir(*q, NombreParametro, ValorParametro);
}

void OrdenarConsulta(bool Ascendente, const QString &Campos, db::DataSet *DataSet, int ValorParametro,
                     const QString &NombreParametro) {
    if (Campos.isEmpty()) {
        MostrarMensaje(QStringLiteral("Error"), QStringLiteral("Imposible Ordenar por Este Campo"));
        return;
    }
    auto *q = dynamic_cast<TqvIBQuery *>(DataSet);
    if (!q) return;
    db::ControlsDisabled controles(*q);
    q->close();
    QStringList lineas = q->sql().lines();
    // Without an ORDER line the text stays as it was and the query is still reopened, with no
    // message.
    if (CambiarLineaOrden(lineas, Campos, Ascendente)) q->sql().setLines(lineas);
    reabrir(*q, NombreParametro, ValorParametro);
}

// ================================================================ window helpers

void MostrarMenuEmergente(QMenu *Menu) {
    if (Menu) Menu->popup(QCursor::pos());
}

namespace {

void limpiarTexto(QWidget *w) {
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // An editable combo loses just its typed text and keeps its items; a fixed one has no text
        // of its own, so it is left with no item chosen.
        if (c->isEditable())
            c->clearEditText();
        else
            c->setCurrentIndex(-1);
    } else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->clear();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->clear();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        s->clear();
}

// Three roles are set because the one that draws a button's label depends on the kind of button
// and the style.
void pintarTexto(QAbstractButton *b, const QColor &color) {
    QPalette pal = b->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    pal.setColor(QPalette::Text, color);
    b->setPalette(pal);
}

}  // namespace

void ActivarControl(QWidget *Control, bool Desactivar) {
    if (!Control) return;
    Control->setEnabled(!Desactivar);
    QPalette pal = Control->palette();
    // The Active group is named explicitly because the control may already be disabled here, and
    // the grey wanted is the ordinary button face.
    const QColor fondo = Desactivar ? pal.color(QPalette::Active, QPalette::Button) : QColor(Qt::white);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Base, fondo);
    Control->setPalette(pal);
    // The text is lost for good: enabling the control again does not bring it back.
    if (Desactivar) limpiarTexto(Control);
}

void MarcarTodos(QWidget *Casilla, QWidget *Control1, QWidget *Control2, QWidget *Control3, QWidget *Control4) {
    if (!Casilla) return;
    bool marcada = false;
    bool desactivarMarcada = false;
    if (auto *c = qobject_cast<QCheckBox *>(Casilla)) {
        marcada = c->isChecked();
        desactivarMarcada = true;
    } else if (auto *r = qobject_cast<QRadioButton *>(Casilla)) {
        marcada = r->isChecked();
        desactivarMarcada = false;
    } else {
        return;
    }
    pintarTexto(static_cast<QAbstractButton *>(Casilla), marcada ? QColor(Qt::red) : QColor(Qt::black));
    // A marked check box or an unmarked radio button disables the controls and so clears them; an
    // unmarked check box or a marked radio button enables them.
    const bool desactivar = desactivarMarcada ? marcada : !marcada;
    for (QWidget *w : {Control1, Control2, Control3, Control4})
        if (w) ActivarControl(w, desactivar);
}
