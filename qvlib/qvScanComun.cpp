/*
 * Turns the designed SELECT of a search window into the list and count it shows, and handles the
 * errors, colours and keys around them. SepararOrdenYGrupo first takes the ordering and grouping
 * lines out, then Condiciones::Empezar splits off a designed WHERE and further conditions are
 * added with their values. Cuenta and Lista write two statements from the same condition lines,
 * and Copiar binds the values once a query holds its text. Reordenar later changes just the
 * ordering line of that list. Failures end in AvisarError, which shows the reason and closes the
 * list.
 */
#include "qvlib/qvScanComun.h"

#include "plataforma/datos/refusals.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvScan.h"
#include "qvlib/qvServicios.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

namespace qvscan {

// A const at namespace level is private to its file by default; the extern declaration in the
// header is what lets other files share this one.
const QColor kColorFila(0, 128, 192);

// Missing parts read as empty: "CODIGO" alone gives the field, no title, width 0 and both flags
// false. "CODIGO@x@Código" keeps its title but leaves AnchoNumerico false, so AnchoEnTotal counts
// nothing for it.
FormatoColumna LeerFormato(const QString &Linea) {
    FormatoColumna c;
    const QStringList p = Linea.split(QLatin1Char('@'));
    c.Separada = p.size() > 1;
    c.Campo = p.value(0).trimmed();
    c.Ancho = p.value(1).trimmed().toInt(&c.AnchoNumerico);
    // A title may hold an "@" of its own.
    c.Titulo = p.size() > 2 ? p.mid(2).join(QLatin1Char('@')) : QString();
    return c;
}

// A title needs its length plus one. "Código" has 6 letters: width 4 is below 7 and gives 12,
// while width 7 is kept as 7.
int AnchoEnTotal(const FormatoColumna &Columna) {
    if (!Columna.AnchoNumerico) return 0;
    return Columna.Ancho < Columna.Titulo.length() + 1 ? Columna.Titulo.length() + 6 : Columna.Ancho;
}

QString LineaRejilla(const QString &Linea) {
    QString l = Linea;
    return l.replace(QLatin1Char('@'), QLatin1Char('\t'));
}

// Searches from the bottom so that the last matching line wins, and blanks it instead of removing
// it so that the other lines keep their positions. The whole line is taken, so each clause needs a
// line to itself. Without a match the output is left empty.
void SepararOrdenYGrupo(QStringList &Sql, QString &OrderBy, QString &GroupBy) {
    auto separar = [&Sql](const QString &clave, QString &linea) {
        linea.clear();
        for (int i = int(Sql.size()) - 1; i >= 0; --i)
            if (qvsql::ContieneMay(Sql[i], clave)) {
                linea = Sql[i];
                Sql[i].clear();
                return;
            }
    };
    separar(QStringLiteral("ORDER "), OrderBy);
    separar(QStringLiteral("GROUP "), GroupBy);
}

void CopiarDisenados(const db::Params &Origen, db::Params &Copia) {
    Copia.clear();
    for (int i = 0; i < Origen.count(); ++i)
        Copia.add(Origen[i].name(), Origen[i].dataType()).setValue(Origen[i].value());
}

// In LIKE each "_" stands for exactly one character: "15" with 2 ignored becomes "__15", which
// matches codes with any two characters before 15.
QString ConIgnorados(const QString &Texto, int Ignorar) {
    return Ignorar > 0 ? QString(Ignorar, QLatin1Char('_')) + Texto : Texto;
}

// The line is put in capitals for the search but CampoCodigo is not, so it must arrive in
// capitals. If it is empty or absent from the first line, the SELECT stays as it was.
void InsertarDistinct(QStringList &Lineas, const QString &CampoCodigo) {
    if (Lineas.isEmpty() || qvsql::ContieneMay(Lineas[0], QStringLiteral("DISTINCT"))) return;
    const int pos = CampoCodigo.isEmpty() ? -1 : Lineas[0].toUpper().indexOf(CampoCodigo);
    if (pos >= 0) Lineas[0].insert(pos, QStringLiteral(" DISTINCT "));
}

bool LeeReferenciaProveedor(const QStringList &Sql) {
    const QString texto = Sql.join(QLatin1Char('\n'));
    return texto.contains(QLatin1String("REFERENCIA_PROVEEDOR")) ||
           texto.contains(QLatin1String("REFERENCIAPROVEEDOR"));
}

// The five texts go in with a single arg call, so a "%" followed by a digit inside one of them is
// not taken for another place to fill.
QString CondicionParecido(const QString &Columna, const QString &P1, const QString &P2, const QString &P3) {
    // The second pattern is folded (see Patrones): UPPER alone misses "ñ" and "á" on the host's text.
    return QStringLiteral("(%1 LIKE %2 OR %3 LIKE %4 OR %1 LIKE %5")
        .arg(Columna, qvsql::Patron(P1), qvsql::Plegado(Columna), qvsql::Patron(P2), qvsql::Patron(P3));
}

// ---------------------------------------------------------------- conditions

QString Condiciones::Empezar(const QString &Texto) {
    // Everything of the previous search goes, values included, so one object can serve search
    // after search.
    lineas_.clear();
    nombres_.clear();
    valores_.clear();
    conector_ = QStringLiteral("WHERE");
    const int w = Texto.toUpper().indexOf(QLatin1String("WHERE "));
    if (w < 0) return Texto;
    // The clause is taken up to the end of the text, so ordering and grouping must be out already
    // or later conditions would land behind them. "SELECT X FROM T WHERE X = 1" returns "SELECT X
    // FROM T ", and the next condition joins with AND.
    lineas_.append(Texto.mid(w));
    conector_ = QStringLiteral("AND");
    return Texto.left(w);
}

void Condiciones::Condicion(const QString &Condicion) {
    lineas_.append(conector_ + QLatin1Char(' ') + Condicion);
    conector_ = QStringLiteral("AND");
}

// Names and values are parallel lists: Copiar pairs them by position, so both must grow together.
void Condiciones::Valor(const QString &Nombre, const QVariant &Valor) {
    nombres_.append(Nombre);
    valores_.append(Valor.typeId() == QMetaType::QString ? QVariant(Valor.toString().left(qvsql::kLargoPatron))
                                                         : Valor);
}

// P1, P2 and P3 must be the names given to CondicionParecido, in the same order, since the folded
// pattern is compared with the folded column. With "%" as Antes, "Mesa" is bound as "%Mesa%" to P1
// and "%mesa%" to P3.
void Condiciones::Patrones(const QString &P1, const QString &P2, const QString &P3, const QString &Antes,
                           const QString &Texto) {
    Valor(P1, Antes + Texto + QLatin1Char('%'));
    Valor(P2, Antes + qvsql::TextoPlegado(Texto) + QLatin1Char('%'));
    Valor(P3, Antes + Texto.toLower() + QLatin1Char('%'));
}

void Condiciones::Empresa(const QString &Columna, const QString &Abreviatura, const QString &Nombre,
                          const QVariant &Valor) {
    Condicion(QStringLiteral("(%1 = :%2)").arg(qvsql::Cualificar(Columna, Abreviatura), Nombre));
    // The parameter Valor hides the method of that name, hence the explicit this.
    this->Valor(Nombre, Valor);
}

// The column list before the first FROM is replaced by the count. The conditions are the list's
// own, so the values given by Copiar fit both statements.
QStringList Condiciones::Cuenta(const QString &Texto) const {
    const int desde = Texto.toUpper().indexOf(QLatin1String("FROM"));
    QStringList r{QStringLiteral("Select count(*) as contador ") + (desde >= 0 ? Texto.mid(desde) : QString())};
    return r + lineas_;
}

// The order line goes last even when it is blank, as SQL wants it after GROUP BY; Reordenar looks
// for it from the end.
QStringList Condiciones::Lista(const QString &Texto, const QString &GroupBy, const QString &LineaOrden) const {
    QStringList r{Texto};
    r += lineas_;
    if (!GroupBy.isEmpty()) r.append(GroupBy);
    r.append(LineaOrden);
    return r;
}

// Call it after the query has its SQL, because names are looked up among that query's parameters
// and unknown ones are skipped. Condition values are written second, so they win over a designed
// parameter of the same name.
void Condiciones::Copiar(TqvIBQuery &q, const db::Params &Disenados) const {
    for (int i = 0; i < Disenados.count(); ++i)
        if (db::Param *p = q.params().findParam(Disenados[i].name())) p->setValue(Disenados[i].value());
    for (int i = 0; i < nombres_.size(); ++i)
        if (db::Param *p = q.params().findParam(nombres_[i])) p->setValue(valores_[i]);
}

// ---------------------------------------------------------------- the list

void MostrarCuenta(TqvIBQuery &Cuenta, QLabel *Etiqueta, bool Contar) {
    if (!Contar) {
        Etiqueta->setText(QStringLiteral("Nº Reg: ¿?"));
        return;
    }
    // CONTADOR is the alias Condiciones::Cuenta gives to count(*). The query is closed after
    // reading, ready for the next count.
    Cuenta.open();
    Etiqueta->setText(QStringLiteral("Nº Reg: ") + Cuenta.fieldByName(QStringLiteral("CONTADOR")).asString());
    Cuenta.close();
}

void AvisarError(TqvIBQuery &Lista, const QString &Texto) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Error;
    r.title = QStringLiteral("Error");
    r.text = QStringLiteral("Error en el Scan, detalles:\n") + Texto;
    r.icon = ui::DialogIcon::Error;
    r.buttons = {ui::Answer::OK};
    try {
        ui::DialogService::instance().show(r);
    } catch (...) {
        // The error came first: a message that cannot be shown must not hide it.
    }
    // Closing has its own try so that it also happens when the dialog could not be shown.
    try {
        Lista.close();
    } catch (...) {
        // The list is closed so that it is not shown half read; a failing close loses nothing.
    }
}

// Rethrowing is how the type behind the pointer is found. A database error gives its refusal text,
// or the general sentence when there is none; other errors, and a null pointer, go to
// qv::TextoError.
QString MotivoError(std::exception_ptr Error) {
    try {
        if (Error) std::rethrow_exception(Error);
    } catch (const fb::Error &e) {
        // A search names its own columns: one the database lacks is the
        // search's fault, told as any other and left in the log.
        const QString rechazo = db::isUnknownObject(e) ? QString() : db::refusalText(e);
        if (!rechazo.isEmpty()) return rechazo;
        return QStringLiteral(
            "La base de datos no ha podido hacer la búsqueda; el motivo queda anotado en el "
            "registro del programa.");
    } catch (...) {
    }
    return qv::TextoError(Error);
}

// Just database errors are logged, before the dialog opens; other kinds reach the user alone.
void AvisarError(TqvIBQuery &Lista, std::exception_ptr Error, const QString &Antes) {
    try {
        if (Error) std::rethrow_exception(Error);
    } catch (const fb::Error &e) {
        QString anotado = QStringLiteral("Error en el Scan de %1: %2").arg(Lista.name(), e.details());
        if (!e.sql().isEmpty()) anotado += QLatin1Char('\n') + e.sql();
        sys::appendToProgramLog(anotado);
    } catch (...) {
    }
    AvisarError(Lista, Antes + MotivoError(Error));
}

// SmallInt fields keep their own format. The formats are set on the fields the list has at the
// time of the call.
void FormatosPresentacion(TqvIBQuery &Lista) {
    for (db::Field *f : Lista.fields()) {
        if (db::isNumericType(f->dataType()) && f->dataType() != db::FieldType::SmallInt)
            f->setDisplayFormat(QStringLiteral("#,##0.##"));
        else if (f->dataType() == db::FieldType::DateTime || f->dataType() == db::FieldType::Date)
            f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
}

QVariant PrimeraColumna(TqvIBQuery &Lista) {
    if (!Lista.active() || Lista.fieldCount() == 0 || Lista.isEmpty()) return {};
    return Lista.field(0)->value();
}

// An unset event is skipped because calling an empty std::function throws. With a closed list the
// event still runs, with an empty code.
void EjecutarF6(const TOnF6BotonEventoScan &Evento, QObject *Sender, TqvIBQuery &Lista) {
    if (!Evento) return;
    QString codigo;
    if (Lista.active() && Lista.fieldCount() > 0) codigo = Lista.field(0)->asString();
    Evento(Sender, codigo);
}

void MostrarBotonF6(QPushButton *Boton, bool Articulos, bool Compras, bool Clientes) {
    Boton->setVisible(Articulos || Clientes);
    if (Articulos)
        Boton->setText(Compras ? QStringLiteral("F6   Alta Rápida") : QStringLiteral("F6   Ver Stocks"));
    else if (Clientes)
        Boton->setText(QStringLiteral("F6   Alta Rápida"));
}

// With 2 ignored, "__ABC" gets "ABC" selected, so typing replaces it and keeps the wildcards.
void SeleccionarTrasIgnorados(QLineEdit *Edit, int Ignorar) {
    if (Ignorar > 0) Edit->setSelection(Ignorar, int(Edit->text().size()) - Ignorar);
}

bool OrdenPorCampo(const QString &Campo, const QString &Direccion, QString &Orden) {
    if (Campo.isEmpty()) {
        qv::MostrarMensajeSimple(QStringLiteral("Error, Imposible Ordenar por este Campo"));
        return false;
    }
    // Direccion must bring its own leading space: "A.NOMBRE,A.CODIGO" with " DESC" gives "A.NOMBRE
    // DESC,A.CODIGO DESC;". Each comma counts as a separator, so Campo cannot hold a function call
    // with several arguments.
    QString campos = Campo;
    campos.replace(QLatin1Char(','), Direccion + QLatin1Char(','));
    Orden = campos + Direccion + QLatin1Char(';');
    return true;
}

void Reordenar(TqvIBQuery &Lista, const QString &Orden, const std::function<void()> &Parametros) {
    Lista.disableControls();
    try {
        Lista.close();
        for (int i = Lista.sql().count() - 1; i >= 1; --i)
            if (qvsql::ContieneMay(Lista.sql().at(i), QStringLiteral("ORDER"))) {
                Lista.sql().replace(i, QStringLiteral("ORDER BY ") + Orden);
                break;
            }
        Parametros();
        Lista.open();
    } catch (...) {
        // Controls are enabled again on both ways out; otherwise a failed open would leave the
        // grid disconnected from its list.
        Lista.enableControls();
        throw;
    }
    Lista.enableControls();
}

void ColorOrden(db::Field *Campo, const QString &CampoOrdenacion, bool Resaltado, ui::CellStyle &Estilo) {
    // Drops the table alias: "A.CODIGO" becomes "CODIGO". Without a dot lastIndexOf gives -1, so
    // the name is taken from position 0, whole.
    const QString orden = CampoOrdenacion.mid(CampoOrdenacion.lastIndexOf(QLatin1Char('.')) + 1);
    if (Campo->fieldName().compare(orden, Qt::CaseInsensitive) != 0) return;
    if (!Resaltado) {
        Estilo.foreground = QColor(0, 0, 128);
        return;
    }
    // White goes with the highlight it is written on: the current row of a list
    // without the focus (the search box has it) is drawn on the list's own white.
    Estilo.foreground = Qt::white;
    Estilo.background = kColorFila;
}

void ColorFilaActual(const TqvDBGrid &Rejilla, int Fila, ui::CellStyle &Estilo) {
    if (!Rejilla.hasFocus() || Fila != Rejilla.currentRow()) return;
    Estilo.font.setBold(true);
    Estilo.foreground = Qt::white;
    Estilo.background = kColorFila;
}

// ---------------------------------------------------------------- the window

bool PrimeraMuestra(QShowEvent *e, bool &Mostrado) {
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not use up the first time.
    if (Mostrado || e->spontaneous()) return false;
    Mostrado = true;
    return true;
}

bool FiltrarTecla(QWidget *Ventana, QObject *o, QEvent *e, const std::function<bool(QObject *, QKeyEvent *)> &Tecla) {
    if (e->type() != QEvent::KeyPress || !Ventana->isVisible()) return false;
    auto *w = qobject_cast<QWidget *>(o);
    // Keys for a dialog or popup opened over the window belong to another top-level widget and
    // pass untouched.
    if (!w || w->window() != Ventana) return false;
    bool usada = false;
    ui::guard([&] { usada = Tecla(o, static_cast<QKeyEvent *>(e)); });
    return usada;
}

}  // namespace qvscan
