// What the selection dialogs of both analyses share: the ranges they offer
// ("Desde", "Hasta", "Todos", a lookup pair on a host table or two plain
// edits), the year check of a period bound, and the load under the wait panel
// whose error keeps the dialog open.
#pragma once

#include "analitica/TrabajoAnalitica.h"
#include "qvlib/qvPanelEspera.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QVariant>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class TqvButton;
class TqvIBQuery;

namespace pivot {
class ColumnStore;
}

namespace analitica {

class TDatos;

// One range of a selection dialog: a range ("Desde", "Hasta"), or one text that
// the column must contain.
struct TFiltroSeleccion {
    QString Nombre;        // control names: qvDBEditLookup<Nombre>Desde, CheckBox<Nombre>Todos...
    QString Etiqueta;      // row label
    QString Grupo;         // the group box it stands in
    QString Columna;       // the column the range applies to
    bool Rango = true;     // false: one text the column contains
    bool Busqueda = true;  // a lookup pair (false: plain edits)
    QStringList SQL;       // the lookup's select
    QStringList Columnas;  // the search window's columns ("CAMPO@ancho@Título")
    QString Caption;       // the search window's caption
    QString Casilla;       // the "Todos" box's name when it is not CheckBox<Nombre>Todos
};

// A filter from its parts; a lookup pair when it has a select, plain edits otherwise.
TFiltroSeleccion FiltroSeleccion(const char *Nombre, const char *Etiqueta, const char *Grupo, const char *Columna,
                                 const QStringList &SQL, const QStringList &Columnas, const char *Caption);

// The lookup select of a host table's code and name, ordered by code.
QStringList SqlCodigoNombre(const QString &Tabla, const QString &Alias = QStringLiteral("T"));
// The lookup selects of the company's contract types (with their delivery-note
// series) and of its contracts not deleted, both on the parameter EMPRESA.
QStringList SqlTiposContrato();
QStringList SqlContratos();
// The search window's columns "Código" and a name.
QStringList ColumnasCodigoNombre(int AnchoCodigo = 8, int AnchoNombre = 35,
                                 const QString &TituloNombre = QStringLiteral("Nombre"));

// A period bound as a year; raises std::invalid_argument with a Spanish message
// naming the bound (Cual: "Desde" or "Hasta") when it is not one.
int AnioSeleccion(const QString &Texto, const char *Cual);

// One edit of a range row: a lookup edit on the filter's select (its company
// parameter set on entering) or a plain edit, named after the filter and the side.
QLineEdit *CrearEditFiltro(QWidget *Padre, const TFiltroSeleccion &f, const QString &Lado, int Empresa);
// What the "Desde" of a lookup pair gets, its "Hasta" gets too (one code is a
// range of one); a plain "Desde" fills an empty "Hasta" when it is left.
void EnlazarDesdeHasta(QLineEdit *Desde, QLineEdit *Hasta, bool Busqueda);

// A range row's controls.
struct TFilaSeleccion {
    QCheckBox *Todos = nullptr;
    QLineEdit *Desde = nullptr, *Hasta = nullptr;
};

// The main layout of a selection dialog, opened by its heading: its title and "Selección de datos".
QVBoxLayout *CrearCabeceraSeleccion(QWidget *Dialogo, const QString &Titulo);
// A group box of range rows, with the "Desde" and "Hasta" captions, added to Destino.
QGridLayout *CrearGrupoRangos(QWidget *Dialogo, const QString &Titulo, QBoxLayout *Destino);
// One range row at the next row of the group: its label, its "Todos" box
// (named CheckBox<Nombre>Todos unless the filter names it; ticked, its edits
// empty and disabled) and its edits, "Desde" linked to "Hasta".
TFilaSeleccion CrearFilaSeleccion(QWidget *Dialogo, QGridLayout *Grupo, const TFiltroSeleccion &f, int Empresa);

// A choice as every filter starts: "Todos" ticked, its texts empty (two for a
// range, one for a text the column contains).
void IniciarSeleccion(const std::vector<TFiltroSeleccion> &Filtros, QList<bool> &Todos, QStringList &Textos);
// The rows as a choice: each row's "Todos", and its "Desde" and (for a range) "Hasta".
void LeerFilas(const QList<TFilaSeleccion> &Filas, QList<bool> &Todos, QStringList &Textos);

// The state of the period: "Todos" (clear) and "Activos" (chosen) or "Cancelados".
struct TEstadoSeleccion {
    QCheckBox *Todos = nullptr;
    QRadioButton *NoCancelados = nullptr, *SoloCancelados = nullptr;
    // At the next row of the group; ActivosPrimero places "Activos" before "Cancelados".
    void Crear(QWidget *Dialogo, QGridLayout *Grupo, bool ActivosPrimero);
};

// The foot of a selection dialog: Izquierda (when given), then "  OBTENER
// ESTADISTICA" (returned; the caller connects it) and "Cerrar", which closes the dialog.
TqvButton *CrearPieSeleccion(QDialog *Dialogo, QBoxLayout *Raiz, QWidget *Izquierda = nullptr);

// The data module of the run; raises when there is none.
TDatos &DatosConectados();

// A statement and its parameters (name, value) set on a closed query.
void PonerSentencia(TqvIBQuery &Consulta, const QString &Sql, const QList<QPair<QString, QVariant>> &Parametros);

// The wait panel of a selection dialog: "Cargando Datos..." over the busy bar,
// and the work it waits for, on a thread of its own.
struct TPanelEspera {
    TqvPanelEspera *Panel = nullptr;
    TTrabajoAnalitica Trabajo;
    void Crear(QWidget *Dialogo);
    void Mostrar();
    void Ocultar();
};

// What both selection dialogs are: closing one while its load runs cancels the
// load (nothing of it is kept) and closes it.
class TDialogoSeleccion : public QDialog {
public:
    explicit TDialogoSeleccion(QWidget *parent = nullptr) : QDialog(parent) {}
    void reject() override;
    TPanelEspera Espera;
};

// The load of a selection dialog: the wait panel shown, the dialog's controls
// disabled, while Cargar runs, then the dialog accepted; an error hides the
// panel, is told as "Error en la consulta" and leaves the dialog open with its
// options. A cancelled load only hides the panel.
void CargarSeleccion(TDialogoSeleccion &Dialogo, const std::function<void()> &Cargar);

// The worker's step that reads the rows of an analysis statement (its parameters
// bound by name) into the pivot's column store.
TTrabajoAnalitica::Paso PasoLeerHechos(const QString &Sql, const QList<QPair<QString, QVariant>> &Parametros,
                                       std::shared_ptr<pivot::ColumnStore> &Destino);
// What a dialog's load hands to its window: the rows read.
using TAlCargarHechos = std::function<void(std::shared_ptr<pivot::ColumnStore> Hechos)>;

}  // namespace analitica
