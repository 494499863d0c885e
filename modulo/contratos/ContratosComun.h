// What the parts of the contract window and its dialogs share: the way their
// modal dialogs are shown, the record-state tests, a data-aware text label, a
// data-aware rich-text box, the lookup edits over the host's coded tables and
// a few layout helpers.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QLabel>
#include <QTextEdit>

#include <functional>

class QAbstractButton;
class QDialog;
class QGridLayout;
class QToolButton;

namespace db {
class DataSet;
}

// Shows a dialog of the contract windows modally and returns its result. By
// default its exec(); tests put their own way in (they set the dialog's
// controls, click its buttons and return the result the dialog was left with).
int EjecutarDialogoContratos(QDialog &Dialogo);
std::function<int(QDialog &)> &EjecutorDialogosContratos();

// The dataset is being edited or inserted (set-key included).
bool EnEdicionOInsercion(const db::DataSet *d);
bool EnEdicionOInsercion(const db::DataSet &d);

// The text of one field, as a grid or a read-only control shows it.
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);
    ~TDBText() override;
    void setDataSource(db::DataSource *s);
    void setDataField(const QString &campo);
    db::Field *field() const { return link_.field(); }
    // Clicks on the text (the cancelled mark opens the contract's data).
    std::function<void()> alPulsar;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void mostrar();
    db::FieldDataLink link_;
};

// A rich-text box over an RTF blob field: shows the field's text, writes it
// back as RTF when the box is left or before the dataset posts.
class TDBRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TDBRichEdit(QWidget *parent = nullptr);
    ~TDBRichEdit() override;
    void setDataSource(db::DataSource *s);
    void setDataField(const QString &campo);
    db::Field *field() const { return link_.field(); }
    // Writes what was typed into the field (the dataset must be editing).
    void grabar();
    // Re-reads the field.
    void mostrar();
    std::function<void()> alEntrar, alSalir;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    db::FieldDataLink link_;
    bool mostrando_ = false;
    bool cambiado_ = false;
};

// A lookup edit on the host connection with its designed search: the lines of
// its SELECT, the columns of the search window and the window's caption.
TqvDBEditLookup *CrearBusqueda(QWidget *Padre, const QString &Nombre, const QStringList &Sql,
                               const QStringList &Columnas, const QString &Caption, TConjuntoOpciones Opciones = {},
                               bool Grande = false);
// The value of a column of the row the lookup has just confirmed (null when
// the column is missing).
QVariant ValorBusqueda(TCustomQvDBEditLookup *Busqueda, const QString &Columna);

// The searches that several windows of the contracts share.
namespace busquedas {
// Delivery-note series of the company ("Seleccionar Serie Albaran").
QStringList SqlSeries();
// Article variants for sale, not blocked nor discontinued, with their article.
QStringList SqlArticulos();
QStringList ColumnasArticulos();
// Warehouses of the company group (ParGrupoEmpresas).
QStringList SqlAlmacenes(bool SoloStockDisponible);
// Payment methods with their portfolio.
QStringList SqlFormasPago();
// Sales agents.
QStringList SqlAgentes();
// A customer's ship-to addresses (PARCLIENTE).
QStringList SqlDireccionesEnvioCliente();
QStringList ColumnasDireccionesEnvioCliente();
}  // namespace busquedas

// A small "?" button.
QToolButton *BotonAyudaPequeno(QWidget *Padre, const QString &Nombre);
// A caption label put in the grid's row and column, buddy of the control.
QLabel *Etiqueta(QGridLayout *Rejilla, const QString &Texto, int Fila, int Columna, QWidget *Control = nullptr);

// The memo dialog of a text field (F3): the field's text in a larger box,
// written back on "Aceptar" when the record is being edited or inserted.
void EditarMemoCampo(QWidget *Padre, const QString &Titulo, db::DataSource *Fuente, const QString &Campo);

// The texts of those fields of the current record joined with " - " (the empty
// ones left out): what a question about the record names it by.
QString DescribirRegistro(const db::DataSet &Datos, std::initializer_list<const char *> Campos);
// The question with " «Nombre»" in place of its %1 (nothing when Nombre is empty).
QString PreguntaNombrada(const QString &Pregunta, const QString &Nombre);
// What a button that acts only on a contract in modification says meanwhile.
QString TextoSoloEnModificacion();
// The button is enabled only while Puede holds, checked whenever Fuente opens,
// closes or changes between browsing and editing; meanwhile its hint adds Falta.
void ActivoEnEdicion(QAbstractButton *Boton, db::DataSource *Fuente, std::function<bool()> Puede, const QString &Falta);

class TqvDBEdit;
// A caption and an edit of one field in the grid's row: the caption in column
// Columna, the edit beside it over Ancho columns; read-only when asked.
TqvDBEdit *CampoEnRejilla(QGridLayout *Rejilla, const QString &Texto, int Fila, int Columna, db::DataSource *Fuente,
                          const QString &Campo, bool SoloLectura, int Ancho = 1);
// The edits that CampoEnRejilla made under Padre for these fields, given their
// data source: a window lays out its edits first and binds them afterwards, in
// the order given.
void EnlazarCampos(QWidget *Padre, db::DataSource *Fuente, std::initializer_list<const char *> Campos);

// Copies the customer ship-to address just chosen in Busqueda into the
// shipping address being edited: its normal address (Sufijo "NORMAL") or its
// vacation address ("VACACIONES"); the name is not copied. Nothing happens
// unless a row was chosen and the address is being edited or inserted.
void CopiarDireccionCliente(TCustomQvDBEditLookup *Busqueda, db::DataSet &Envios, const QString &Sufijo);

namespace ui {
class DBGrid;
struct GridColumn;
}  // namespace ui
// A grid column: field, width in characters, title; read-only unless told
// otherwise, under a group title when one is given.
ui::GridColumn ColumnaRejilla(const char *Campo, int Ancho, const char *Titulo, bool SoloLectura = true,
                              const char *Grupo = nullptr);
// A read-only grid column: field, width in characters, title.
ui::GridColumn ColumnaSoloLectura(const char *Campo, int Ancho, const char *Titulo);
// A bold caption of Puntos points.
QLabel *TituloNegrita(const QString &Texto, int Puntos, QWidget *Padre);
// Gives the grid its columns ("FIELD<TAB>width<TAB>title<TAB>T|F"), each at
// least as wide as its title (every line of it) needs in the grid's title font,
// so that no caption is cut.
void ColumnasRejilla(ui::DBGrid *Rejilla, const QStringList &Lineas);
