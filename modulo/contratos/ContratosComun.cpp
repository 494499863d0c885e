/*
 * Gives the contract windows their shared parts: two data-bound widgets, factories for lookups,
 * labels, edits and grid columns, the SQL of the searches, and helpers that depend on a data set's
 * state. The widgets and the button follower each hold a field link, whose callbacks refresh them
 * and which is detached in the destructor. Code that writes to a field first checks that the data
 * is being edited, so a call at the wrong moment changes nothing. Dialogs run through one
 * replaceable executor, with exec() as the fallback.
 */
#include "modulo/contratos/ContratosComun.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/ModuloSesion.h"
#include "plataforma/sistema/rtf.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"
#include "plataforma/ui/dbgrid.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

// Returned by reference: assigning to it replaces the way later dialogs are run, for the whole
// process. It starts empty, which means a plain exec().
std::function<int(QDialog &)> &EjecutorDialogosContratos() {
    static std::function<int(QDialog &)> ejecutor;
    return ejecutor;
}

// The executor is looked up when the dialog runs, so a replacement counts from the next dialog on.
// It must return QDialog result codes, since EditarMemoCampo compares the result with
// QDialog::Accepted.
int EjecutarDialogoContratos(QDialog &Dialogo) {
    return ui::execGuarded(Dialogo, [](QDialog &d) {
        if (auto &e = EjecutorDialogosContratos()) return e(d);
        return d.exec();
    });
}

// A null data set counts as not being edited, so callers need no check of their own.
bool EnEdicionOInsercion(const db::DataSet *d) { return d && EnEdicionOInsercion(*d); }

// SetKey counts as well as Edit and Insert; a browsing or closed data set does not.
bool EnEdicionOInsercion(const db::DataSet &d) {
    return d.state() == db::State::Edit || d.state() == db::State::Insert || d.state() == db::State::SetKey;
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(QWidget *parent) : QLabel(parent) {
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Both events are needed: one follows the field's data, the other the opening and closing of
    // the data set, when the text must appear or go blank.
    link_.onDataChange = [this] { mostrar(); };
    link_.onActiveChange = [this] { mostrar(); };
}

// The callbacks capture this, so the link lets go of its source before the members and the QLabel
// base are destroyed.
TDBText::~TDBText() { link_.setDataSource(nullptr); }

// Source and field may be set in either order: until both are there, mostrar finds no usable field
// and shows an empty text.
void TDBText::setDataSource(db::DataSource *s) {
    link_.setDataSource(s);
    mostrar();
}

void TDBText::setDataField(const QString &campo) {
    link_.setFieldName(campo);
    mostrar();
}

// The text starts empty, so a missing field or a closed data set blanks the label instead of
// leaving the previous record's text on it.
void TDBText::mostrar() {
    QString t;
    ui::guard([&] {
        if (db::Field *f = link_.field(); f && link_.active()) t = f->displayText();
    });
    setText(t);
}

// Only the left button triggers alPulsar, and a label without that handler ignores the click.
void TDBText::mouseReleaseEvent(QMouseEvent *e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && alPulsar) ui::guard([&] { alPulsar(); });
}

// ---------------------------------------------------------------- TDBRichEdit

TDBRichEdit::TDBRichEdit(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    link_.onDataChange = [this] { mostrar(); };
    link_.onActiveChange = [this] { mostrar(); };
    // Lets the link collect text that is still only in the editor, through the same grabar that
    // runs on losing focus.
    link_.onUpdateData = [this] { grabar(); };
    // textChanged also fires when mostrar loads a record. Without the mostrando_ test, merely
    // showing a record would mark it as modified.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (mostrando_) return;
        cambiado_ = true;
        link_.setModified();
    });
}

TDBRichEdit::~TDBRichEdit() { link_.setDataSource(nullptr); }

void TDBRichEdit::setDataSource(db::DataSource *s) {
    link_.setDataSource(s);
    mostrar();
}

void TDBRichEdit::setDataField(const QString &campo) {
    link_.setFieldName(campo);
    mostrar();
}

// mostrando_ stays up for the whole load because filling or clearing the document emits
// textChanged. cambiado_ is lowered at the end: the editor now matches the field, and typed text
// that had not been stored is gone.
void TDBRichEdit::mostrar() {
    mostrando_ = true;
    ui::guard([&] {
        db::Field *f = link_.field();
        if (f && link_.active() && !f->isNull())
            sys::rtfToDocument(f->asBytes(), *document());
        else
            clear();
    });
    mostrando_ = false;
    cambiado_ = false;
}

// Stores the document only if the user changed it and the link is editing. When it is not editing,
// cambiado_ stays up, so the text remains pending for a later call.
void TDBRichEdit::grabar() {
    if (!cambiado_) return;
    db::Field *f = link_.field();
    if (!f || !link_.editing()) return;
    // Lowered before setValue, so that a call coming back in during the store finds nothing left
    // to do.
    cambiado_ = false;
    // An empty document is stored as null, not as an RTF shell without text; mostrar turns that
    // null back into a cleared editor.
    f->setValue(document()->isEmpty() ? QVariant() : QVariant(sys::documentToRtf(*document())));
}

void TDBRichEdit::focusInEvent(QFocusEvent *e) {
    QTextEdit::focusInEvent(e);
    if (alEntrar) ui::guard([&] { alEntrar(); });
}

void TDBRichEdit::focusOutEvent(QFocusEvent *e) {
    QTextEdit::focusOutEvent(e);
    // Switching to another window or opening a popup menu is not leaving the field: the text stays
    // pending and alSalir does not run.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    // Stored before alSalir, so that the handler can already read the new value from the field.
    ui::guard([&] { grabar(); });
    if (alSalir) ui::guard([&] { alSalir(); });
}

void TDBRichEdit::keyPressEvent(QKeyEvent *e) {
    // Typing needs the period in edit: nothing is kept that cannot be stored.
    if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        // If the link cannot be put in edit, the key is dropped before QTextEdit sees it. Arrow
        // keys carry no text, so they skip this test and move the cursor without starting an edit.
        if (!link_.editing() && !link_.edit()) return;
    }
    QTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- searches

TqvDBEditLookup *CrearBusqueda(QWidget *Padre, const QString &Nombre, const QStringList &Sql,
                               const QStringList &Columnas, const QString &Caption, TConjuntoOpciones Opciones,
                               bool Grande) {
    auto *b = new TqvDBEditLookup(Padre);
    b->setObjectName(Nombre);
    b->SetSQL(Sql);
    b->SetFormatoCampos(Columnas);
    b->Caption_Ventana = Caption;
    b->SetOpcionesBusqueda(Opciones);
    b->Ventana_Scan_Grande = Grande;
    // Without a session module the lookup is still built, but no database is assigned to it here.
    if (DatosSesion) b->SetDataBase(&DatosSesion->BaseDatosKelvo);
    return b;
}

// Reads a column from the lookup's result set. A null lookup, a closed result and an unknown
// column all give an invalid QVariant, whose isNull() is true, so one test covers them together
// with an empty column.
QVariant ValorBusqueda(TCustomQvDBEditLookup *Busqueda, const QString &Columna) {
    if (!Busqueda) return {};
    db::DataSet &r = Busqueda->DataSetResultado();
    if (!r.active()) return {};
    const db::Field *f = r.findField(Columna);
    return f ? f->value() : QVariant();
}

namespace busquedas {

QStringList SqlSeries() {
    return {QStringLiteral("SELECT S.CODIGO,"), QStringLiteral("S.NOMBRE, S.IDSERIESDOCUMENTOS"),
            QStringLiteral("FROM SERIESDOCUMENTOS S"), QStringLiteral("WHERE S.ALBARANVENTASN = 1"),
            QStringLiteral("ORDER BY S.CODIGO")};
}

// The sale conditions belong in the join, not in a WHERE. A variant whose article has BLOQUEADO =
// 1 still gives a row, with null supplier reference, part number and IDIVA, and therefore a null
// PORCENTAJEIVA; in a WHERE the variant would vanish from the list.
QStringList SqlArticulos() {
    // Every variant is listed; the article's data only where it is for sale.
    return {QStringLiteral("SELECT C.CODIGOARTICULO,"),
            QStringLiteral("C.NOMBREARTICULO, C.CODIGOEAN, A.REFERENCIAPROVEEDOR, A.PARTNUMBER, "
                           "C.IDCARACTERISTICASARTICULO, A.IVA AS IDIVA, I.PORCENTAJEIVA"),
            QStringLiteral("FROM CARACTERISTICASARTICULO C"),
            QStringLiteral("LEFT JOIN ARTICULOS A ON A.IDARTICULOS = C.ARTICULO AND A.USOVENTA = 1 AND "
                           "A.BLOQUEADO = 0 AND A.DESCATALOGADO = 0"),
            QStringLiteral("LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA"),
            QStringLiteral("ORDER BY C.CODIGOARTICULO")};
}

// Each entry is field, width and title, separated by @. The field names must match the columns of
// SqlArticulos, which also selects the id and VAT columns that are not listed here.
QStringList ColumnasArticulos() {
    return {QStringLiteral("CODIGOARTICULO@18@Código"), QStringLiteral("NOMBREARTICULO@50@Nombre"),
            QStringLiteral("CODIGOEAN@18@EAN"), QStringLiteral("REFERENCIAPROVEEDOR@35@Ref. Proveedor"),
            QStringLiteral("PARTNUMBER@9@Part.Number")};
}

// The two filters exclude each other. Only the second has a parameter: with SoloStockDisponible
// false, ParGrupoEmpresas needs a value before the query is opened.
QStringList SqlAlmacenes(bool SoloStockDisponible) {
    QStringList l{QStringLiteral("SELECT AL.CODIGO,"), QStringLiteral("AL.NOMBRE, AL.IDALMACENES"),
                  QStringLiteral("FROM ALMACENES AL")};
    if (SoloStockDisponible)
        l << QStringLiteral("WHERE AL.STOCKDISPONIBLE = 1");
    else
        l << QStringLiteral("WHERE AL.GRUPOEMPRESAS = :ParGrupoEmpresas");
    l << QStringLiteral("ORDER BY AL.CODIGO");
    return l;
}

// The left join keeps payment methods that have no portfolio, with null portfolio columns. The
// portfolio's code and name get aliases because FORMASPAGO has columns of the same names.
QStringList SqlFormasPago() {
    return {QStringLiteral("SELECT FP.CODIGO,"),
            QStringLiteral("FP.NOMBRE, FP.IDFORMASPAGO, CA.IDCARTERAS, CA.CODIGO AS CODIGOCARTERA, "
                           "CA.NOMBRE AS NOMBRECARTERA"),
            QStringLiteral("FROM FORMASPAGO FP"),
            QStringLiteral("LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = FP.CARTERA"),
            QStringLiteral("WHERE FP.COMPRASSN <> 0"),
            QStringLiteral("ORDER BY FP.CODIGO")};
}

QStringList SqlAgentes() {
    return {QStringLiteral("SELECT AG.CODIGO,"), QStringLiteral("AG.NOMBRE, AG.IDAGENTESVENTA"),
            QStringLiteral("FROM AGENTESVENTA AG"), QStringLiteral("ORDER BY AG.CODIGO")};
}

// PARCLIENTE must hold the customer's id; a null there matches no row. IDDIRECCIONESENVIO is not
// among the displayed columns, but CopiarDireccionCliente needs it to tell whether an address was
// chosen.
QStringList SqlDireccionesEnvioCliente() {
    return {QStringLiteral("SELECT D.NOMBRE,"),
            QStringLiteral("D.DIRECCION, D.LOCALIDAD, D.CODIGOPOSTAL, D.PROVINCIA, D.PAIS, D.TELEFONO1, D.EMAIL1, "
                           "D.IDDIRECCIONESENVIO"),
            QStringLiteral("FROM DIRECCIONESENVIO D"), QStringLiteral("WHERE D.CLIENTE = :PARCLIENTE"),
            QStringLiteral("ORDER BY D.NOMBRE")};
}

QStringList ColumnasDireccionesEnvioCliente() {
    return {QStringLiteral("NOMBRE@35@Nombre"),       QStringLiteral("DIRECCION@50@Dirección"),
            QStringLiteral("LOCALIDAD@15@Localidad"), QStringLiteral("CODIGOPOSTAL@6@C.P"),
            QStringLiteral("PROVINCIA@15@Provincia"), QStringLiteral("PAIS@7@Pais"),
            QStringLiteral("TELEFONO1@10@Telefono"),  QStringLiteral("EMAIL1@30@Email")};
}

}  // namespace busquedas

QToolButton *BotonAyudaPequeno(QWidget *Padre, const QString &Nombre) {
    auto *b = new QToolButton(Padre);
    b->setObjectName(Nombre);
    b->setText(QStringLiteral("?"));
    b->setToolTip(QStringLiteral("Ayuda"));
    b->setAutoRaise(true);
    return b;
}

// The label is created on the widget that owns the grid, so the layout must already be installed
// on one. The buddy lets a mnemonic in Texto, written with &, move the focus to Control.
QLabel *Etiqueta(QGridLayout *Rejilla, const QString &Texto, int Fila, int Columna, QWidget *Control) {
    auto *l = new QLabel(Texto, Rejilla->parentWidget());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (Control) l->setBuddy(Control);
    Rejilla->addWidget(l, Fila, Columna);
    return l;
}

void EditarMemoCampo(QWidget *Padre, const QString &Titulo, db::DataSource *Fuente, const QString &Campo) {
    db::DataSet *d = Fuente ? Fuente->dataSet() : nullptr;
    // Without an open data set there is no field to show, so no dialog appears.
    if (!d || !d->active()) return;
    db::Field &f = d->fieldByName(Campo);
    ui::Modal<QDialog> modal(Padre);
    QDialog &dialogo = *modal;
    dialogo.setObjectName(QStringLiteral("FormMemo"));
    dialogo.setWindowTitle(Titulo);
    dialogo.resize(600, 400);
    auto *memo = new QPlainTextEdit(&dialogo);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setPlainText(f.asString());
    // Decided before the dialog opens. When false the memo can still be read, but accepting it
    // stores nothing.
    const bool editable = EnEdicionOInsercion(d) && !f.readOnly();
    memo->setReadOnly(!editable);
    TOpcionesAceptarCancelar opciones;
    opciones.Prefijo = "Boton";
    opciones.AceptarConEnterAlFoco = true;
    opciones.CancelarConEnterAlFoco = true;
    QPushButton *aceptar = nullptr;
    QPushButton *cancelar = nullptr;
    QDialogButtonBox *botones = CajaAceptarCancelar(&dialogo, aceptar, cancelar, opciones);
    auto *l = new QVBoxLayout(&dialogo);
    l->addWidget(memo);
    l->addWidget(botones);
    // The state is checked again because the data set may have left edit while the dialog was
    // open. The value only goes into the field; posting the record is left to the caller.
    if (EjecutarDialogoContratos(dialogo) == QDialog::Accepted && editable && EnEdicionOInsercion(d))
        f.setValue(memo->toPlainText());
}

// The label goes in Columna and the edit starts one column further, spanning Ancho columns: with
// Columna 2 and Ancho 3, the label is in 2 and the edit in 3 to 5. An empty Texto leaves the
// label's cell free without moving the edit. The object name, qvDBEdit plus the field, is what
// EnlazarCampos searches for.
TqvDBEdit *CampoEnRejilla(QGridLayout *Rejilla, const QString &Texto, int Fila, int Columna, db::DataSource *Fuente,
                          const QString &Campo, bool SoloLectura, int Ancho) {
    auto *e = new TqvDBEdit(Rejilla->parentWidget());
    e->setObjectName(QStringLiteral("qvDBEdit") + Campo);
    e->setReadOnly(SoloLectura);
    if (!Texto.isEmpty()) e->SetEtiqueta1(Etiqueta(Rejilla, Texto, Fila, Columna, e));
    Rejilla->addWidget(e, Fila, Columna + 1, 1, Ancho);
    e->setDataSource(Fuente);
    e->setDataField(Campo);
    return e;
}

// Gives a data source to edits built earlier by CampoEnRejilla, whose field is already set. The
// match is by object name and case-sensitive: CODIGO finds qvDBEditCODIGO. A missing edit stops a
// debug build at the assertion and is skipped in a release build.
void EnlazarCampos(QWidget *Padre, db::DataSource *Fuente, std::initializer_list<const char *> Campos) {
    for (const char *Campo : Campos) {
        auto *e = Padre->findChild<TqvDBEdit *>(QStringLiteral("qvDBEdit") + QLatin1String(Campo));
        Q_ASSERT(e);
        if (e) e->setDataSource(Fuente);
    }
}

// With no address chosen, or Envios not being edited, the address already there is left untouched.
void CopiarDireccionCliente(TCustomQvDBEditLookup *Busqueda, db::DataSet &Envios, const QString &Sufijo) {
    if (ValorBusqueda(Busqueda, QStringLiteral("IDDIRECCIONESENVIO")).isNull() || !EnEdicionOInsercion(Envios)) return;
    const std::pair<const char *, const char *> copias[] = {
        {"DIRECCION", "DIRECCION"}, {"LOCALIDAD", "LOCALIDAD"}, {"CODIGOPOSTAL", "CODIGOPOSTAL"},
        {"PROVINCIA", "PROVINCIA"}, {"PAIS", "PAIS"},           {"TELEFONO", "TELEFONO1"},
        {"EMAIL", "EMAIL1"}};
    // Sufijo is added to the destination only: with the suffix _X, TELEFONO_X takes the value of
    // TELEFONO1. Empty source columns are copied too, so nothing of the previous address remains
    // mixed with the new one.
    for (const auto &[destino, origen] : copias)
        Envios.fieldByName(QLatin1String(destino) + Sufijo).setValue(ValorBusqueda(Busqueda, QLatin1String(origen)));
}

// Titles and groups are read as UTF-8 because they may carry accents, field names as Latin-1. A
// null Grupo leaves the column's group at its default.
ui::GridColumn ColumnaRejilla(const char *Campo, int Ancho, const char *Titulo, bool SoloLectura, const char *Grupo) {
    ui::GridColumn c;
    c.fieldName = QString::fromLatin1(Campo);
    c.width = Ancho;
    c.title = QString::fromUtf8(Titulo);
    c.readOnly = SoloLectura;
    if (Grupo) c.group = QString::fromUtf8(Grupo);
    return c;
}

ui::GridColumn ColumnaSoloLectura(const char *Campo, int Ancho, const char *Titulo) {
    return ColumnaRejilla(Campo, Ancho, Titulo);
}

QLabel *TituloNegrita(const QString &Texto, int Puntos, QWidget *Padre) {
    auto *l = new QLabel(Texto, Padre);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(Puntos);
    l->setFont(f);
    return l;
}

// Each line holds field, width in characters and title, separated by tabs, with ~ breaking the
// title into lines. A column narrower than its longest title line is widened; a wider one keeps
// its width. Lines with fewer than three parts pass unchanged.
void ColumnasRejilla(ui::DBGrid *Rejilla, const QStringList &Lineas) {
    QFont negrita = Rejilla->titleFont();
    negrita.setBold(true);
    const QFontMetrics titulo(negrita);
    // At least 1, because the width calculation below divides by it.
    const int caracter = std::max(1, Rejilla->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    QStringList ajustadas;
    for (const QString &l : Lineas) {
        QStringList partes = l.split(QLatin1Char('\t'));
        if (partes.size() >= 3) {
            int necesario = 0;
            // Pixels become characters, rounded up, with 10 pixels of margin. For a 60-pixel title
            // line and 7-pixel digits, (60 + 10 + 7 - 1) / 7 gives 10, so a width of 8 becomes 10
            // and one of 12 stays.
            for (const QString &linea : partes.at(2).split(QLatin1Char('~')))
                necesario =
                    std::max(necesario, (titulo.horizontalAdvance(linea.trimmed()) + 10 + caracter - 1) / caracter);
            if (partes.at(1).toInt() < necesario) partes[1] = QString::number(necesario);
        }
        ajustadas << partes.join(QLatin1Char('\t'));
    }
    Rejilla->setSelected(ajustadas);
}

// ---------------------------------------------------------------- naming a record, acting in edit

QString DescribirRegistro(const db::DataSet &Datos, std::initializer_list<const char *> Campos) {
    // Joins the fields' displayed texts into a name for the record, empty when there is no record.
    // Unknown and blank fields are left out with their dash: 12, blank and Luz give "12 - Luz".
    if (!Datos.active() || Datos.isEmpty()) return {};
    QStringList partes;
    for (const char *c : Campos) {
        const db::Field *f = Datos.findField(QLatin1String(c));
        const QString t = f ? f->displayText().trimmed() : QString();
        if (!t.isEmpty()) partes << t;
    }
    return partes.join(QStringLiteral(" - "));
}

QString TextoSoloEnModificacion() {
    return QStringLiteral("Sólo con el contrato en modificación: pulse antes ✎ (Modificar registro, Ctrl+M).");
}

// Pregunta must contain %1 right after a word, with no space, because the name brings its own.
// "¿Borrar el periodo%1?" with 2024 gives "¿Borrar el periodo «2024»?", and with an empty name
// "¿Borrar el periodo?".
QString PreguntaNombrada(const QString &Pregunta, const QString &Nombre) {
    return Pregunta.arg(Nombre.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(Nombre));
}

namespace {

// Follows a data source's state for one button: enabled while the action can
// run, its hint saying otherwise what the clerk must do first.
class TActivoEnEdicion : public QObject {
public:
    // The button is the parent, so this object is destroyed with it; whatever Puede captures must
    // live as long. The button's hint is copied here, so a tooltip set later is overwritten at the
    // next state change.
    TActivoEnEdicion(QAbstractButton *Boton, db::DataSource *Fuente, std::function<bool()> Puede, QString Falta)
        : QObject(Boton),
          boton_(Boton),
          puede_(std::move(Puede)),
          falta_(std::move(Falta)),
          consejo_(Boton->toolTip()) {
        // Puede is asked again only when the editing or active state changes, so its answer should
        // depend on those states.
        link_.onEditingChange = [this] { Mirar(); };
        link_.onActiveChange = [this] { Mirar(); };
        link_.setDataSource(Fuente);
        Mirar();
    }
    ~TActivoEnEdicion() override { link_.setDataSource(nullptr); }

private:
    // Starts from false, so the button is enabled only on an explicit yes. While disabled, falta_
    // goes on a second line below the button's own hint, or stands alone if it had none; once
    // enabled, the original hint returns.
    void Mirar() {
        bool puede = false;
        ui::guard([&] { puede = puede_(); });
        boton_->setEnabled(puede);
        boton_->setToolTip(puede || falta_.isEmpty() ? consejo_
                           : consejo_.isEmpty()      ? falta_
                                                     : consejo_ + QLatin1Char('\n') + falta_);
    }
    QAbstractButton *boton_;
    std::function<bool()> puede_;
    QString falta_;
    QString consejo_;
    db::FieldDataLink link_;
};

}  // namespace

void ActivoEnEdicion(QAbstractButton *Boton, db::DataSource *Fuente, std::function<bool()> Puede,
                     const QString &Falta) {
    // The new object is not kept here because the button owns it. With a null button or source
    // nothing is created and the button keeps its state.
    if (Boton && Fuente) new TActivoEnEdicion(Boton, Fuente, std::move(Puede), Falta);
}
