/*
 * A line edit that checks a typed code against a SELECT and can open a search window to pick one.
 * When the focus leaves, ComprobarTexto calls ConfirmarCambios, which runs the query and copies a
 * matching row into FDataSetResultado. A row picked in a window goes through the same copy and is
 * confirmed at once. Confirming writes the text to the linked field if its dataset is being
 * edited, fires OnConfirmarCambios while the row is open, and closes the row. FDataSetCargado says
 * that the current text already has its row; FUsosResultado keeps a row from being replaced while
 * it is read.
 */
#include "qvlib/qvDBEditLookupSrc.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/ui/uiscript.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvScanArticulos.h"
#include "qvlib/qvServicios.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// Longest text a result column keeps.
constexpr int kMaxTextoResultado = 8190;

// Parameters that the check adds to the SELECT: the text as typed, in upper case and in lower
// case, each followed by a % sign.
const QString kPatron1 = QStringLiteral("QVEDITPATRON1");
const QString kPatron2 = QStringLiteral("QVEDITPATRON2");
const QString kPatron3 = QStringLiteral("QVEDITPATRON3");
const QString kEmpresa = QStringLiteral("QVEDITEMPRESA");

// The sought text must be given in upper case, since only the other one is converted.
bool contieneMay(const QString &texto, const QString &que) { return texto.toUpper().contains(que); }

// Works only inside a catch block, because it reads the exception being handled.
QString textoError() { return qv::TextoError(std::current_exception()); }

bool esTeclaFuncion(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F12; }

// CompletarAutoScan counts one typed character per key release. Shift+A releases two keys but
// types one character, so the release of a modifier must not count.
bool esModificador(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

}  // namespace

class TCustomQvDBEditLookup::Enlace : public db::FieldDataLink {
public:
    // Writes the edit's pending text into the field.
    void actualizar() { updateData(); }
};

// ================================================================ construction

TCustomQvDBEditLookup::TCustomQvDBEditLookup(QWidget *parent)
    : QLineEdit(parent), FDataLink(std::make_unique<Enlace>()), FParametrosSQL(std::make_unique<db::Params>()) {
    // A script types the code and leaves the edit, so that the code is checked as a user's is.
    setProperty(ui::kUiScriptLeaveAfterTyping, true);
    // An exception during the setup is shown and goes no further, so the edit exists even when
    // part of its setup failed.
    try {
        FButton = new QToolButton(this);
        FButton->setObjectName(QStringLiteral("FButton"));
        // A button that took the focus would make the edit lose it on each click, and DoExit would
        // check a half-typed code before the search opened.
        FButton->setFocusPolicy(Qt::NoFocus);
        FButton->setAutoRaise(false);
        FButton->setCursor(cursor());
        const QPixmap icono = IconoBoton(true);
        if (icono.isNull())
            Mostrar(QStringLiteral("Icono del boton inacesible"));
        else
            FButton->setIcon(icono);
        connect(FButton, &QToolButton::clicked, this, [this] { BotonClick(); });

        FDataLink->onDataChange = [this] { MostrarCampo(); };
        FDataLink->onUpdateData = [this] { EscribirCampo(); };
        FConsulta.setName(QStringLiteral("Q_") + objectName());
        FDataSetResultado.setName(QStringLiteral("DataSetResultado"));
        FDataSetResultado.clearFields();
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (OnChange) ui::guard([&] { OnChange(this); });
        });
        // The row a search window returned stands for the text it wrote: once the user
        // types over it (the focus never left the edit, so no entry cleared the flag),
        // the typed code is the one to check on leaving.
        connect(this, &QLineEdit::textEdited, this, [this] { FDataSetCargado = false; });
        ColocarBoton();
    } catch (...) {
        Mostrar(QStringLiteral("Error en Create\n") + textoError());
    }
}

TCustomQvDBEditLookup::~TCustomQvDBEditLookup() {
    try {
        // Unlinked first: a data change signalled after this finds Enlazado false and leaves the
        // text alone.
        FDataLink->setDataSource(nullptr);
        if (FConsulta.active()) FConsulta.close();
        if (FDataSetResultado.active()) FDataSetResultado.close();
    } catch (...) {
        Mostrar(QStringLiteral("Error en Destroy\n") + textoError());
    }
}

void TCustomQvDBEditLookup::Mostrar(const QString &texto) const {
    try {
        qv::MostrarMensajeSimple(texto);
    } catch (...) {
        // A message that cannot be shown must not break the field's check.
    }
}

QPixmap TCustomQvDBEditLookup::IconoBoton(bool Encendido) {
    // A small magnifying glass; the switched-off one is grey.
    QPixmap p(12, 12);
    // A new pixmap has undefined content until it is filled.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor color = Encendido ? QColor(0, 64, 160) : QColor(160, 160, 160);
    g.setPen(QPen(color, 1.6));
    g.drawEllipse(QRectF(1, 1, 7, 7));
    g.setPen(QPen(color, 2.2));
    g.drawLine(QPointF(7.5, 7.5), QPointF(11, 11));
    return p;
}

// ================================================================ properties

void TCustomQvDBEditLookup::SetSQL(const QStringList &Lineas) {
    try {
        // Setting the same text again returns here, so the query stays open and its parameters are
        // untouched.
        if (Lineas.join(QLatin1Char('\n')) == FSQL.join(QLatin1Char('\n'))) return;
        FSQL = Lineas;
        // Each parameter that the SELECT names gets its entry (values already there stay).
        const QStringList nombres = fb::parseNamedParams(FSQL.join(QLatin1Char('\n'))).names;
        for (const QString &n : nombres)
            if (!FParametrosSQL->findParam(n)) FParametrosSQL->add(n);
        // The query gets its new text while closed, and then the values that FParametrosSQL holds
        // under the names it uses. A name that the new SELECT no longer has stays in
        // FParametrosSQL, is skipped here, and is used again if a later SELECT names it.
        FConsulta.close();
        FConsulta.sql() = FSQL;
        for (int i = 0; i < FParametrosSQL->count(); ++i)
            if (db::Param *p = FConsulta.params().findParam((*FParametrosSQL)[i].name()))
                p->setValue((*FParametrosSQL)[i].value());
    } catch (...) {
        Mostrar(QStringLiteral("Error en SetSQL\n") + textoError());
    }
}

void TCustomQvDBEditLookup::SetParametrosSQL(const db::Params &Parametros) {
    try {
        *FParametrosSQL = Parametros;
        // The set has been replaced whole, not merged: an entry that is not in Parametros is gone.
        // Names that the SELECT does not use are skipped.
        for (int i = 0; i < FParametrosSQL->count(); ++i)
            if (db::Param *p = FConsulta.params().findParam((*FParametrosSQL)[i].name()))
                p->setValue((*FParametrosSQL)[i].value());
    } catch (...) {
        Mostrar(QStringLiteral("Error en SetParams\n") + textoError());
    }
}

void TCustomQvDBEditLookup::SetFormatoCampos(const QStringList &Lineas) {
    try {
        FFormatoCampos = Lineas;
    } catch (...) {
        Mostrar(QStringLiteral("Error en SetFormatoCampos\n") + textoError());
    }
}

void TCustomQvDBEditLookup::SetOrigenFormatoCampos(const QStringList &Lineas) {
    try {
        FOrigenFormatoCampos = Lineas;
    } catch (...) {
        Mostrar(QStringLiteral("Error en SetOrigenFormatoCampos\n") + textoError());
    }
}

// Both company filters are compared with the one value ValorGrupoEmpresas through the one
// parameter QVEDITEMPRESA, so they cannot apply together. Given Es_Compras, Filtrar_por_Empresa
// and Filtrar_por_Grupo_de_Empresas, the result holds Es_Compras alone: a contradictory pair drops
// both of its members instead of choosing one.
void TCustomQvDBEditLookup::SetOpcionesBusqueda(TConjuntoOpciones Opciones) {
    TConjuntoOpciones r;
    for (TOpciones o : {Incluir_Valores_Repetidos, Es_Compras, Usar_Datos_Auxiliares})
        if (Opciones.contiene(o)) r.incluir(o);
    // Of each pair a member stays only without the other one.
    auto par = [&](TOpciones a, TOpciones b) {
        if (Opciones.contiene(a) && !Opciones.contiene(b)) r.incluir(a);
        if (Opciones.contiene(b) && !Opciones.contiene(a)) r.incluir(b);
    };
    par(Es_Tabla_Articulos, Es_Tabla_Clientes);
    par(Filtrar_por_Grupo_de_Empresas, Filtrar_por_Empresa);
    FOpcionesBusqueda = r;
}

// The pointer refers to an entry of FParametrosSQL, so do not keep it across SetParametrosSQL. A
// failed lookup shows a message and gives nullptr, which the caller must test for.
db::Param *TCustomQvDBEditLookup::ParamByName(const QString &Valor) {
    try {
        return &FParametrosSQL->paramByName(Valor);
    } catch (...) {
        Mostrar(QStringLiteral("Error en ParamByName\n") + textoError());
        return nullptr;
    }
}

// The label is not owned. The old label's destroyed signal is disconnected before the new one's is
// connected, and that signal clears the pointer when a label dies before the edit.
void TCustomQvDBEditLookup::SetEtiqueta1(QLabel *l) {
    if (FEtiqueta1) disconnect(FEtiqueta1, &QObject::destroyed, this, nullptr);
    FEtiqueta1 = l;
    if (l) connect(l, &QObject::destroyed, this, [this, l] { EtiquetaDestruida(l); });
}

void TCustomQvDBEditLookup::SetEtiqueta2(QLabel *l) {
    if (FEtiqueta2) disconnect(FEtiqueta2, &QObject::destroyed, this, nullptr);
    FEtiqueta2 = l;
    if (l) connect(l, &QObject::destroyed, this, [this, l] { EtiquetaDestruida(l); });
}

// The label's own destructor has already run when this arrives, so the pointer is compared and
// never used as a label. The highlight is switched off once neither label is left.
void TCustomQvDBEditLookup::EtiquetaDestruida(QObject *l) {
    if (FEtiqueta1 == l) FEtiqueta1 = nullptr;
    if (FEtiqueta2 == l) FEtiqueta2 = nullptr;
    if (!FEtiqueta1 && !FEtiqueta2) FEtiqueta = false;
}

void TCustomQvDBEditLookup::SetDataSource(db::DataSource *s) { FDataLink->setDataSource(s); }
db::DataSource *TCustomQvDBEditLookup::DataSource() const { return FDataLink->dataSource(); }
void TCustomQvDBEditLookup::SetDataField(const QString &f) { FDataLink->setFieldName(f); }
db::Field *TCustomQvDBEditLookup::Field() const { return FDataLink->field(); }

void TCustomQvDBEditLookup::SetEnabled(bool b) { setEnabled(b); }

void TCustomQvDBEditLookup::SetWidthButton(int w) {
    // A width outside 1 to 74 is ignored and the button keeps the one it had.
    if (w < 1 || w > 74) return;
    FWidthButton = w;
    ColocarBoton();
}

void TCustomQvDBEditLookup::SetVisibleButton(bool b) {
    FVisibleButton = b;
    // An invisible button is one pixel wide rather than hidden. Making it visible sets 16 pixels,
    // whatever SetWidthButton had set before.
    FWidthButton = b ? 16 : 1;
    ColocarBoton();
}

// ================================================================ layout

void TCustomQvDBEditLookup::ColocarBoton() {
    // The button leaves two pixels free at the edge, and the text margin keeps the text from
    // running under it. In an edit 100 pixels wide, a button of 16 on the right starts at 82 and
    // the text stops 18 pixels before the edge. The height never falls below 1, however low the
    // edit is.
    if (!FButton) return;
    const int alto = std::max(1, height() - 4);
    if (FSide == sbRight) {
        FButton->setGeometry(width() - FWidthButton - 2, 2, FWidthButton, alto);
        setTextMargins(1, 0, FWidthButton + 2, 0);
    } else {
        FButton->setGeometry(2, 2, FWidthButton, alto);
        setTextMargins(FWidthButton + 2, 0, 1, 0);
    }
}

void TCustomQvDBEditLookup::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    ColocarBoton();
}

void TCustomQvDBEditLookup::changeEvent(QEvent *e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && FButton) {
        // An image of the application's own stays; the built-in magnifying glass changes between
        // its blue and grey forms.
        if (!FImagenPropia) FButton->setIcon(IconoBoton(isEnabled()));
        FButton->setEnabled(isEnabled());
        Contador_AutoScan = 0;
    }
}

// ================================================================ the linked field

bool TCustomQvDBEditLookup::Enlazado() const { return FDataLink->dataSource() && !FDataLink->fieldName().isEmpty(); }

// Needs a connected database and a SELECT that is not blank. It also decides whether keyPressEvent
// treats Enter, Escape, the arrows and the search keys in its special way.
bool TCustomQvDBEditLookup::PuedeBuscar() const {
    return FDataBase && !FSQL.join(QString()).trimmed().isEmpty() && FDataBase->isConnected();
}

void TCustomQvDBEditLookup::MostrarCampo() {
    // An edit without a link keeps its own text; a linked one whose field cannot be found is
    // emptied.
    if (!Enlazado()) return;
    db::Field *f = FDataLink->field();
    if (!f) {
        setText(QString());
        return;
    }
    // A typed code no longer than the field it is written to.
    if (f->dataType() == db::FieldType::String && f->size() > 0) setMaxLength(f->size());
    // The field's editing text is shown while the user can change it here, its formatted text
    // otherwise.
    if (hasFocus() && FDataLink->canModify())
        setText(f->text());
    else
        setText(f->displayText());
    // A code longer than the edit is read from its start while it is not being typed in.
    if (!hasFocus()) setCursorPosition(0);
}

void TCustomQvDBEditLookup::EscribirCampo() {
    db::Field *f = FDataLink->field();
    // An empty text is never written: clearing the edit leaves the field as it was.
    if (f && !text().isEmpty()) f->setText(text());
}

// ================================================================ checks and copies

void TCustomQvDBEditLookup::CargarDataSetResultadoSinVentana(const QString &TextoBusqueda,
                                                             bool Ejecutar_ConfirmarCambios, bool Primero,
                                                             bool Ultimo) {
    // Without a connection, or while the row is being read, nothing changes, not even
    // FNoEncontrado. Otherwise the SELECT gets a condition on its code column, is opened, and the
    // code is located among the rows it brings. A row that is found is copied into
    // FDataSetResultado, and FConsulta gets its designed text back at the end.
    if (!FDataBase || !FDataBase->isConnected()) return;
    if (ResultadoEnUso()) return;
    // Runs before FSQL and the options are read, so what it changes in them counts for this check.
    if (AjustarBusqueda) AjustarBusqueda(*this);
    const QStringList disenado = FSQL;
    FNoEncontrado = false;
    try {
        // 1.
        FDataSetCargado = false;
        FConsulta.close();
        FConsulta.setDatabase(FDataBase);
        FConsulta.setTransaction(db::defaultTransaction(FDataBase));
        // 2.
        QStringList l = FSQL;
        // The code column is taken from the first line of the SELECT alone, so it must stand
        // there.
        const QString clave = qvsql::ExtraerCampoCodigo(l.value(0), false);
        QString tabla, abreviatura;
        qvsql::ExtraerTabla(l, tabla, abreviatura);
        const QString alias = abreviatura.trimmed();
        // 3.
        QString patron = TextoBusqueda;
        // The pattern loses the first double quote, but the locate below uses the text as typed:
        // 12" is queried as 12% and then sought as 12".
        const int comilla = patron.indexOf(QLatin1Char('"'));
        if (comilla >= 0) patron.remove(comilla, 1);
        // 4.
        QString grupo, orden;
        // The GROUP and ORDER lines are taken out so that the condition can go before them, and
        // they return at the end in that order. The whole line moves, so each clause needs a line
        // of its own.
        for (QString &linea : l)
            if (contieneMay(linea, QStringLiteral("GROUP "))) {
                grupo = linea;
                linea.clear();
                break;
            }
        for (QString &linea : l)
            if (contieneMay(linea, QStringLiteral("ORDER "))) {
                orden = linea;
                linea.clear();
                break;
            }
        // Primero and Ultimo take the first and the last row, which means something only in a
        // known order.
        if (orden.isEmpty()) orden = QStringLiteral("ORDER BY ") + clave;
        // 5. The condition, with the text and the id as bound values.
        QList<QPair<QString, QVariant>> valores;
        // An aggregate cannot stand in a WHERE clause, so a code column built with MIN or MAX gets
        // no condition, and the company filters are left out with it.
        if (!contieneMay(clave, QStringLiteral("MIN(")) && !contieneMay(clave, QStringLiteral("MAX("))) {
            QString c = contieneMay(l.join(QLatin1Char('\n')), QStringLiteral("WHERE")) ? QStringLiteral("AND ")
                                                                                        : QStringLiteral("WHERE ");
            // The parenthesis opened here and closed below holds the OR alternatives together, so
            // that the AND filters after it apply to them all. Typing Ab1 seeks Ab1%, AB1% on the
            // upper-cased column, and ab1%.
            c += QStringLiteral("(%1 LIKE %2 OR UPPER(%1) LIKE %3 OR %1 LIKE %4")
                     .arg(clave, qvsql::Patron(kPatron1), qvsql::Patron(kPatron2), qvsql::Patron(kPatron3));
            const QString texto = FSQL.join(QLatin1Char('\n'));
            if (!qv::EsAnalitica() && FOpcionesBusqueda.contiene(Es_Compras) &&
                (texto.contains(QLatin1String("REFERENCIA_PROVEEDOR")) ||
                 texto.contains(QLatin1String("REFERENCIAPROVEEDOR"))))
                c += QStringLiteral(" OR %1 IS NULL").arg(clave);
            c += QLatin1Char(')');
            valores.append({kPatron1, patron + QLatin1Char('%')});
            valores.append({kPatron2, patron.toUpper() + QLatin1Char('%')});
            valores.append({kPatron3, patron.toLower() + QLatin1Char('%')});
            if (FOpcionesBusqueda.contiene(Filtrar_por_Empresa)) {
                c += QStringLiteral(" AND %1 = :%2").arg(qvsql::Cualificar(QStringLiteral("EMPRESA"), alias), kEmpresa);
                valores.append({kEmpresa, ValorGrupoEmpresas});
            }
            if (FOpcionesBusqueda.contiene(Filtrar_por_Grupo_de_Empresas)) {
                c += QStringLiteral(" AND %1 = :%2")
                         .arg(qvsql::Cualificar(QStringLiteral("GRUPOEMPRESAS"), alias), kEmpresa);
                valores.append({kEmpresa, ValorGrupoEmpresas});
            }
            l.append(c);
        }
        // 6.
        l.append(grupo);
        l.append(orden);
        FConsulta.sql() = l;
        // Keeps the SELECT as it was run, with parameter names in place of the values.
        FUltimaComprobacion = l;
        for (int i = 0; i < FParametrosSQL->count(); ++i)
            if (db::Param *p = FConsulta.params().findParam((*FParametrosSQL)[i].name()))
                p->setValue((*FParametrosSQL)[i].value());
        // Bound after the SELECT's own parameters, so these values win if a name is in both lists.
        for (const auto &v : valores)
            if (db::Param *p = FConsulta.params().findParam(v.first))
                p->setValue(v.second.typeId() == QMetaType::QString
                                ? QVariant(v.second.toString().left(qvsql::kLargoPatron))
                                : v.second);
        // 7.
        FConsulta.open();
        QString buscar = TextoBusqueda;
        if (Primero && !FConsulta.isEmpty()) {
            FConsulta.first();
            buscar = FConsulta.field(0)->asString();
        }
        // When Primero is given too, this block runs later and the last row wins.
        if (Ultimo && !FConsulta.isEmpty()) {
            FConsulta.last();
            buscar = FConsulta.field(0)->asString();
        }
        // 8.
        const bool hallado =
            FConsulta.fieldCount() > 0 && FConsulta.locate(FConsulta.field(0)->fieldName(), buscar, FOpciones_Locate);
        // The query brings the codes that begin with the text: 12 may bring 12, 120 and 125. Rows
        // alone are therefore no match; the locate decides.
        FNoEncontrado = !hallado;
        if (hallado) {
            CargarDataSetResultado(FConsulta);
            // With this flag the event fires here and the row is closed again. Without it the row
            // stays open for the caller, as ConfirmarCambios and CompletarAutoScan need.
            if (Ejecutar_ConfirmarCambios) {
                DispararConfirmarCambios();
                FDataSetResultado.close();
                FDataSetCargado = false;
            }
        }
        // 9.
        FConsulta.close();
        FConsulta.sql() = disenado;
    } catch (const ui::SilentAbort &) {
        FConsulta.sql() = disenado;
    } catch (...) {
        // A query that fails before the locate leaves FNoEncontrado false, so ComprobarTexto does
        // not tell the user that the code does not exist.
        const QString t = textoError();
        try {
            FConsulta.close();
        } catch (...) {
            // The query's own error is reported below; closing is best effort.
        }
        FConsulta.sql() = disenado;
        Mostrar(QStringLiteral("Error al Cargar el DataSet Resultado \"Sin Ventana\":\n") + objectName() +
                QLatin1Char('\n') + t);
    }
}

// Above zero while a row is being copied or OnConfirmarCambios is running. The loading and
// confirming methods return at once in that state.
bool TCustomQvDBEditLookup::ResultadoEnUso() const { return FUsosResultado > 0; }

void TCustomQvDBEditLookup::DispararConfirmarCambios() {
    if (!OnConfirmarCambios) return;
    const EnUso uso(FUsosResultado);
    OnConfirmarCambios(this);
}

void TCustomQvDBEditLookup::CargarDataSetResultado(db::DataSet &Consulta) {
    // The row being read (by OnConfirmarCambios, or by this very copy) stays: a copy
    // started from inside it, by a focus change or a message's event loop, would free
    // the fields under the code that reads them.
    if (ResultadoEnUso()) return;
    try {
        CopiarFila(Consulta);
        // 6. A row from a search window is written back at once.
        if (&Consulta != &FConsulta) ConfirmarCambios();
    } catch (...) {
        // The text counts as unchecked after a failed copy, so the next confirmation looks it up
        // again.
        FDataSetCargado = false;
    }
}

// Copies the current row of the query into FDataSetResultado, rebuilding its columns each time, so
// that the row can be read after the query or the search window has closed. The first column must
// be the code, because it becomes the text of the edit.
void TCustomQvDBEditLookup::CopiarFila(db::DataSet &Consulta) {
    const EnUso uso(FUsosResultado);
    // 1. The structure of the query, long texts cut.
    FDataSetResultado.close();
    FDataSetResultado.emptyTable();
    FDataSetResultado.clearFields();
    FDataSetResultado.clearFieldDefs();
    for (db::Field *f : Consulta.fields()) {
        // Calculated and other non-data fields get no column, and the copy of the values below
        // skips them for that reason.
        if (f->fieldKind() != db::FieldKind::Data) continue;
        const int tam = f->size() > kMaxTextoResultado ? kMaxTextoResultado : f->size();
        db::Field *n = FDataSetResultado.addField(f->fieldName(), f->dataType(), db::FieldKind::Data, tam);
        n->setScale(f->scale());
    }
    // 2.
    try {
        FDataSetResultado.open();
    } catch (...) {
        Mostrar(textoError());
    }
    // 3. TarvoModulo goes back to the row the window returned; a check of a
    // code typed later is the row that code found, never the earlier pick.
    if (!qv::EsAnalitica() && &Consulta != &FConsulta && !FValorScan.isNull() && Consulta.fieldCount() > 0 &&
        FValorScan != Consulta.field(0)->value())
        Consulta.locate(Consulta.field(0)->fieldName(), FValorScan);
    // 4.
    FDataSetResultado.append();
    for (db::Field *f : Consulta.fields()) {
        db::Field *d = FDataSetResultado.findField(f->fieldName());
        if (!d) continue;
        QVariant v = f->value();
        // The value is cut to the same limit as the column, so that a long text still fits.
        if (db::isTextType(d->dataType()) && v.typeId() == QMetaType::QString &&
            v.toString().size() > kMaxTextoResultado)
            v = v.toString().left(kMaxTextoResultado);
        d->setValue(v);
    }
    FDataSetResultado.post();
    // setText emits textChanged but not textEdited, so writing the code below does not clear this
    // flag.
    FDataSetCargado = true;
    // 5. The code becomes the text.
    const QString codigo = FDataSetResultado.fieldCount() > 0 ? FDataSetResultado.field(0)->asString() : QString();
    if (Enlazado()) {
        // A linked edit takes the code only if its dataset can be put into editing; otherwise it
        // goes on showing what it had.
        if (!FDataLink->editing()) FDataLink->edit();
        if (FDataLink->editing()) setText(codigo);
    } else {
        setText(codigo);
    }
}

void TCustomQvDBEditLookup::ConfirmarCambios() {
    // Run from inside OnConfirmarCambios (the focus moved on meanwhile): the run that
    // fired it writes the field and closes the row when it is done.
    if (ResultadoEnUso()) return;
    try {
        // 1.
        if (!FDataSetCargado) CargarDataSetResultadoSinVentana(text(), false, false, false);
        // 2.
        if (Enlazado()) {
            // The text is written even when no row was found, and ComprobarTexto gives its notice
            // afterwards. The dataset must already be in one of these states: a code that was not
            // found does not put a browsing dataset into editing, while a found one did so in
            // CopiarFila.
            db::DataSet *ds = FDataLink->dataSet();
            db::Field *f = FDataLink->field();
            const db::State st = ds ? ds->state() : db::State::Inactive;
            if ((st == db::State::Edit || st == db::State::Insert || st == db::State::SetKey) && f && !f->readOnly()) {
                FDataLink->setModified();
                if (FDataLink->editing()) FDataLink->actualizar();
            }
            // The event needs a loaded row, and a read-only field gets none.
            if (FDataSetCargado && !(f && f->readOnly())) DispararConfirmarCambios();
        } else if (FDataSetCargado) {
            DispararConfirmarCambios();
        }
        // 3.
        if (FDataSetResultado.active()) FDataSetResultado.close();
        if (FConsulta.active()) FConsulta.close();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        Mostrar(QStringLiteral("Error en ConfirmarCambios\n") + textoError());
    }
}

qvscan::Inicio TCustomQvDBEditLookup::InicioScan(int TipoOrdenacion) {
    if (AjustarBusqueda) AjustarBusqueda(*this);
    // Read after AjustarBusqueda, so that the options it changes reach the window.
    const TConjuntoOpciones o = FOpcionesBusqueda;
    qvscan::Inicio i;
    i.Compras = o.contiene(Es_Compras);
    i.Articulos = o.contiene(Es_Tabla_Articulos);
    i.Es_FichaArticulo = Es_FichaArticulo;
    i.Clientes = o.contiene(Es_Tabla_Clientes);
    i.Repetidos = o.contiene(Incluir_Valores_Repetidos);
    i.UsarEmpresa = o.contiene(Filtrar_por_Empresa);
    i.UsarGrupoEmpresas = o.contiene(Filtrar_por_Grupo_de_Empresas);
    i.GrupoEmpresas = ValorGrupoEmpresas;
    i.TipoOrdenacion = TipoOrdenacion;
    i.FormatoCampos = FFormatoCampos;
    i.OrigenFormatoCampos = FOrigenFormatoCampos;
    i.TextoScan = text();
    i.CaptionVentana = Caption_Ventana;
    i.DataBase = FDataBase;
    i.Parametros = *FParametrosSQL;
    i.VerGrande = Ventana_Scan_Grande;
    i.Funcionamiento_Grande = Funcionamiento_Grande;
    i.ControlEnRejilla = Control_En_Rejilla;
    i.ContarRegistros = Contar_Registros_Seleccion;
    i.UsarDatosAuxiliares = o.contiene(Usar_Datos_Auxiliares);
    i.CodTarifa = FDatosAuxiliares.CodigoTarifaVentas();
    i.NombTarifa = FDatosAuxiliares.NombreTarifaVentas();
    i.CodTarifaCli = FDatosAuxiliares.CodigoTarifaCliente();
    i.NombTarifaCli = FDatosAuxiliares.NombreTarifaCliente();
    i.CodAlmacen = FDatosAuxiliares.CodigoAlmacen();
    i.NombAlmacen = FDatosAuxiliares.NombreAlmacen();
    i.Caract_Ignorar_Codigo = Caracteres_Ignorar_Busqueda_F2;
    return i;
}

int TCustomQvDBEditLookup::EjecutarVentana(QDialog &Ventana) {
    // The window runs an event loop of its own: whatever frees this edit meanwhile
    // (the grid it edits a cell of, its window) leaves nothing to copy the row into.
    QPointer<TCustomQvDBEditLookup> vivo(this);
    const int r = EjecutarVentanaScan(Ventana);
    // The abort is an exception, so the callers' remaining steps, which use this edit, are
    // skipped, while their window on the stack is still destroyed.
    if (!vivo) ui::abortSilently();
    return r;
}

void TCustomQvDBEditLookup::AbrirScanArticulos(int TipoOrdenacion) {
    const sys::IniFile ini(TqvScanArticulo::FicheroIni());
    const QString seccion = QStringLiteral("qvScanArticulos");
    const int alto = ini.readInteger(seccion, QStringLiteral("AltoVenta"), 702);
    const int ancho = ini.readInteger(seccion, QStringLiteral("AnchoVenta"), 1153);
    TqvScanArticulo dlg;
    dlg.resize(ancho, alto);
    QStringList texto = FSQL;
    dlg.Inicializar(InicioScan(TipoOrdenacion), texto);
    if (OnBotonF6Click) dlg.FOnF6Click = OnBotonF6Click;
    const int r = EjecutarVentana(dlg);
    try {
        if (r == QDialog::Accepted) {
            // Set before the copy, because CopiarFila uses it to return the query to the chosen
            // row.
            FValorScan = dlg.ValorResultado;
            if (dlg.qvQueryScan.active() && !dlg.qvQueryScan.isEmpty()) CargarDataSetResultado(dlg.qvQueryScan);
        }
    } catch (...) {
        // The window's query is closed on this path too, before the window itself is destroyed.
        dlg.qvQueryScan.close();
        throw;
    }
    dlg.qvQueryScan.close();
    // The window's size is kept for the next search when the user changed it.
    if (dlg.height() != alto || dlg.width() != ancho) {
        // Read afresh: the window has just written its own settings in the same file.
        sys::IniFile tamano(TqvScanArticulo::FicheroIni(), sys::IniFile::Mode::Buffered);
        tamano.writeInteger(seccion, QStringLiteral("AltoVenta"), dlg.height());
        tamano.writeInteger(seccion, QStringLiteral("AnchoVenta"), dlg.width());
        qv::GuardarConfiguracion(tamano, QStringLiteral("el tamaño de la ventana de artículos"));
    }
}

void TCustomQvDBEditLookup::AbrirScan(int TipoOrdenacion) {
    // A read-only edit opens no search, whichever key or click asked for it.
    if (isReadOnly()) return;
    // TarvoAnalitica has no article mode.
    if (SuperBusqueda_Articulos && !qv::EsAnalitica()) {
        AbrirScanArticulos(TipoOrdenacion);
        return;
    }
    TqvScan dlg;
    // The window moves the ORDER and GROUP lines of the text it gets: it works on a copy.
    QStringList texto = FSQL;
    dlg.Inicializar(InicioScan(TipoOrdenacion), texto);
    if (OnBotonF6Click) dlg.FOnF6Click = OnBotonF6Click;
    const int r = EjecutarVentana(dlg);
    try {
        if (r == QDialog::Accepted) {
            // CopiarFila ignores this value in TarvoAnalitica, so it is not kept there.
            if (!qv::EsAnalitica()) FValorScan = dlg.ValorResultado;
            if (dlg.qvQueryScan.active() && !dlg.qvQueryScan.isEmpty()) CargarDataSetResultado(dlg.qvQueryScan);
        }
    } catch (...) {
        dlg.qvQueryScan.close();
        throw;
    }
    dlg.qvQueryScan.close();
}

void TCustomQvDBEditLookup::BotonClick() {
    try {
        // Entering first lets DoEnter clear the earlier check before the search begins. The focus
        // is set again further down because the search or the handler may have moved it.
        if (!hasFocus()) setFocus();
        // Article mode opens with the order that F5 uses, 2; otherwise it is the order of F2, 0.
        if (PuedeBuscar()) AbrirScan(SuperBusqueda_Articulos && !qv::EsAnalitica() ? 2 : 0);
        if (OnButtonClick) OnButtonClick(FButton);
        setFocus();
        FButton->update();
    } catch (...) {
        // The button never reports; an edit gone with its search has nothing more to do.
    }
}

// Completes the code while it is typed. With A typed in an empty edit, the counter becomes 1, the
// partial search finds ABC1, the text becomes A + BC1 and BC1 is selected. Typing B replaces the
// selection, the counter becomes 2 and C1 is proposed again.
void TCustomQvDBEditLookup::CompletarAutoScan() {
    if (!AutoScan) return;
    FOpciones_Locate.partialKey = true;
    // Kept because the copy of the row writes the whole code over the text, and what the user
    // typed must stay as typed.
    const QString recordado = text();
    ++Contador_AutoScan;
    CargarDataSetResultadoSinVentana(text(), false, false, false);
    if (FDataSetCargado && FDataSetResultado.active() && FDataSetResultado.fieldCount() > 0) {
        const QString codigo = FDataSetResultado.field(0)->asString();
        setText(recordado + codigo.mid(Contador_AutoScan));
        const int n = int(text().length()) - Contador_AutoScan;
        setSelection(Contador_AutoScan, std::max(0, n));
        // The completion is a proposal: with the flag cleared, leaving the edit still checks the
        // full code, and then without partialKey.
        FDataSetCargado = false;
    }
    FOpciones_Locate.partialKey = false;
}

// ================================================================ focus and keys

void TCustomQvDBEditLookup::Resaltar(bool entrar) {
    // Entry saves each label's font and palette and exit puts them back, so the two calls must
    // alternate. A second entry without an exit would save the red and bold look as the normal
    // one.
    QLabel *ls[2] = {FEtiqueta1, FEtiqueta2};
    QFont *fs[2] = {&StyleAnterior1, &StyleAnterior2};
    QPalette *ps[2] = {&ColorAnterior1, &ColorAnterior2};
    for (int i = 0; i < 2; ++i) {
        QLabel *l = ls[i];
        if (!l) continue;
        if (entrar) {
            *fs[i] = l->font();
            *ps[i] = l->palette();
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(p);
        } else {
            l->setFont(*fs[i]);
            l->setPalette(*ps[i]);
        }
    }
}

void TCustomQvDBEditLookup::DoEnter() {
    descartado_ = false;
    // The completion goes on from the end of the text already there.
    Contador_AutoScan = int(text().length());
    FDataSetCargado = false;
    FButton->update();
    if (FEtiqueta) Resaltar(true);
    // Remembers what was done on entry, since FEtiqueta may change before the exit.
    etiquetasResaltadas_ = FEtiqueta;
    update();
    if (OnEnter) OnEnter(this);
}

void TCustomQvDBEditLookup::DoExit() {
    Contador_AutoScan = 0;
    // The labels are restored before the check, because an unknown code can end it with a silent
    // abort that skips the rest, OnExit included.
    if (etiquetasResaltadas_) Resaltar(false);
    etiquetasResaltadas_ = false;
    if (descartado_) return;
    ComprobarTexto();
    if (OnExit) OnExit(this);
}

void TCustomQvDBEditLookup::writePendingEntry() {
    // There is no guard here: the silent abort of an unknown code goes on to the caller and stops
    // what it was about to do.
    if (!descartado_) ComprobarTexto();
}

void TCustomQvDBEditLookup::discardPendingEntry() {
    // Stays set until the next entry, so that leaving the edit neither checks the discarded text
    // nor fires OnExit.
    descartado_ = true;
    FDataSetCargado = false;
    MostrarCampo();
}

void TCustomQvDBEditLookup::ComprobarTexto() {
    if (FDataSetCargado || text().isEmpty()) return;
    // Cleared here because the check can return before it sets the flag, for example without a
    // connection, and an old result would then be reported for this text.
    FNoEncontrado = false;
    ConfirmarCambios();
    if (FNoEncontrado && !AvisoNoExiste.isEmpty()) AvisarNoExiste();
}

void TCustomQvDBEditLookup::AvisarNoExiste() {
    qv::MostrarAviso(AvisoNoExiste.arg(text()));
    // The clerk corrects the code where it was typed; the move that left the edit ends here.
    QPointer<TCustomQvDBEditLookup> yo(this);
    // Queued, so that the focus comes back after the change in progress has finished; setting it
    // at once would interfere with that change.
    QMetaObject::invokeMethod(
        this,
        [yo] {
            if (yo && yo->isVisible() && yo->isEnabled()) {
                yo->setFocus();
                yo->selectAll();
            }
        },
        Qt::QueuedConnection);
    ui::abortSilently();
}

void TCustomQvDBEditLookup::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    // Coming back from another window (a search, a message) is no entry.
    if (fueraDeVentana_) {
        fueraDeVentana_ = false;
        return;
    }
    ui::guard([&] { DoEnter(); });
}

void TCustomQvDBEditLookup::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // Another window taking the focus is no exit: the edit gets it back on return.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
        // The next focusInEvent clears this and skips DoEnter, so the completion counter, the
        // checked row and the highlighted labels carry on as they were.
        fueraDeVentana_ = true;
        return;
    }
    ui::guard([&] { DoExit(); });
}

void TCustomQvDBEditLookup::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        int key = e->key();
        const Qt::KeyboardModifiers mods = e->modifiers();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (PuedeBuscar()) {
            if (enter) {
                // The focus moves on as a typed Tab would move it.
                QPointer<QWidget> destino = this;
                // Queued, so that OnKeyDown sees the key before the focus leaves and the check
                // starts.
                QMetaObject::invokeMethod(
                    this,
                    [destino] {
                        if (destino) ui::focusNext(destino, true);
                    },
                    Qt::QueuedConnection);
            } else if ((key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down) && parentWidget()) {
                QWidget *padre = parentWidget();
                // Moving the focus runs DoExit first; the key then reaches the parent as a new
                // event, which the event queue owns and deletes. OnKeyDown is not called for these
                // keys.
                padre->setFocus();
                QCoreApplication::postEvent(padre, new QKeyEvent(QEvent::KeyPress, key, mods));
                e->accept();
                return;
            } else if (key == Qt::Key_F2) {
                // The number is the order in which the window opens: 0 for F2, 1 for F4 and 2 for
                // F5. The key still goes on to OnKeyDown afterwards.
                AbrirScan(0);
            } else if (key == Qt::Key_F4) {
                AbrirScan(1);
            } else if (key == Qt::Key_F5) {
                AbrirScan(2);
            }
        }
        // A handler that sets the key to 0 keeps it from the text.
        if (OnKeyDown) OnKeyDown(*this, key, mods);
        if (FButton) FButton->update();
        // Enter never reaches the text.
        if (key == 0 || enter) {
            e->accept();
            return;
        }
        // A typed character can be changed, or dropped, by OnKeyPress before it is written.
        if (OnKeyPress && !e->text().isEmpty() && e->text().at(0).isPrint()) {
            QChar c = e->text().at(0);
            OnKeyPress(this, c);
            if (c.isNull()) {
                e->accept();
                return;
            }
            if (c != e->text().at(0)) {
                // The changed character travels in a new event with the same key and modifiers, as
                // when a handler turns a point into a comma.
                QKeyEvent cambiado(e->type(), e->key(), e->modifiers(), QString(c));
                QLineEdit::keyPressEvent(&cambiado);
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    });
}

void TCustomQvDBEditLookup::keyReleaseEvent(QKeyEvent *e) {
    ui::guard([&] {
        int key = e->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            // Deleting starts no completion, which would bring the deleted end straight back. The
            // next typed character is counted from the cursor.
            Contador_AutoScan = cursorPosition();
        } else if (AutoScan && !esModificador(key)) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                DoExit();
            else if (!esTeclaFuncion(key))
                CompletarAutoScan();
        }
        if (OnKeyUp) OnKeyUp(*this, key, e->modifiers());
        QLineEdit::keyReleaseEvent(e);
    });
}

void TCustomQvDBEditLookup::mousePressEvent(QMouseEvent *e) {
    QLineEdit::mousePressEvent(e);
    // The line edit has placed its cursor before the handler runs.
    if (OnClick) ui::guard([&] { OnClick(this); });
}

void TCustomQvDBEditLookup::mouseDoubleClickEvent(QMouseEvent *e) {
    QLineEdit::mouseDoubleClickEvent(e);
    // If the edit is destroyed while its search is open, the silent abort ends this block and
    // OnDblClick is not called.
    ui::guard([&] {
        // A double click searches by code, as the button does.
        if (PuedeBuscar()) AbrirScan(0);
        if (OnDblClick) OnDblClick(this);
    });
}
