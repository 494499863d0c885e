// The fixed registry of listing types and printed-form types: what ties a
// template (a row of LISTADOS or FORMULARIOS) to the window that prints it, the
// names it is shown and exported under, the datasets of the contract data module
// that its report reads, and the file name proposed when it is imported or
// exported. Type 0 is the free listing; a type the table does not name is free
// too, except that an action on it keeps the designer as the previous one left it.
#pragma once

#include <QString>
#include <QStringList>

class TDatosComunes;
class TDatosInformes;

namespace db {
class DataSet;
}

struct TTipoListado {
    int Tipo = 0;
    QString NombreLista;        // the type grids of the listing maintenance window
    QString NombreRegistro;     // NombreTipoListado of tListados
    QString NombreExportacion;  // the template export file
    QString NombreMenu;
    QString DataSetPrincipal;       // the dataset the report is bound to; empty for none
    QStringList DataSetsDisenador;  // offered to the designer, in this order
    QString FicheroDefecto;         // proposed by the import and export dialogs
};

// Every listing type of the table, 0 first, in ascending order.
const QList<TTipoListado> &TiposListado();
// The type's entry; nullptr for a type the table does not name (0 is named).
const TTipoListado *BuscarTipoListado(int Tipo);
// The entry of a type, the free one (0) for a type the table does not name.
const TTipoListado &TipoListadoOLibre(int Tipo);

// The printed-form types: 0 free and 6000 the contract form.
struct TTipoFormulario {
    int Tipo = 0;
    QString NombreLista;  // "Otros" for a type the table does not name
    QString NombreExportacion;
    QString NombreMenu;
    QString DataSetPrincipal;  // written into the export file
    QStringList DataSetsDisenador;
    QString DataSetFormulario;  // the dataset the report is bound to
    QString FicheroDefecto;
};
const TTipoFormulario *BuscarTipoFormulario(int Tipo);
// NombreLista of the form type: "Libre", "Contratos", or "Otros" for any other.
QString NombreListaTipoFormulario(int Tipo);
// The entry of the type, or the one of "Otros" (free names, no datasets).
TTipoFormulario TipoFormularioUOtros(int Tipo);

// The tabs of the listing maintenance window: code, caption, the types they
// hold (Desde to Hasta, both included) and the condition line of the type query.
struct TPestanaListados {
    int Codigo = 0;
    QString Titulo;
    int Desde = 0;
    int Hasta = 0;
};
// In the window's order: "Contratos" (1), "Listados libres" (0), "Consultas" (2),
// "Facturación" (3).
const QList<TPestanaListados> &PestanasListados();
const TPestanaListados &PestanaListados(int Codigo);
// The tab a maintenance window opens on for a type: "Contratos" (1) when the
// type lies in no range of codes 1 to 3 (0 included).
int PestanaDeTipoListado(int Tipo);

// The tabs of the form maintenance window: "Formularios Libres" (0, type 0) and
// "Tipos de Formularios" (1, 6000 to 6999).
const QList<TPestanaListados> &PestanasFormularios();
const TPestanaListados &PestanaFormularios(int Codigo);

// A dataset of the contract data module by the name the registry gives it;
// nullptr for a name it does not hold.
db::DataSet *DataSetPorNombre(TDatosComunes &Datos, const QString &Nombre);

// Prepares the listing designer of DatosInformes for the type before an action:
// opens qEmpresas and the type's datasets as the type asks, fills the designer's
// list of available datasets and sets DataSetListado. Returns false, changing
// nothing, for a type the table does not name (the caller tells the user and
// runs its action with the previous preparation). Errors reach the caller.
bool PrepararDisenadorListado(TDatosComunes &Datos, TDatosInformes &Informes, int Tipo);
// The same for the printed-form designer and DataSetFormulario: 0 clears, 6000
// opens the contract header and period; false for any other type.
bool PrepararDisenadorFormulario(TDatosComunes &Datos, TDatosInformes &Informes, int Tipo);
