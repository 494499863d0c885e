// What the search window (TqvScan) and the article search window
// (TqvScanArticulo) do alike: the pieces of their list's SQL and its bound
// values, the count, the error dialog, the display formats, the colours of the
// list, the keys and buttons they share and the F6 event.
#pragma once

#include "plataforma/datos/params.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

class QEvent;
class QKeyEvent;
class QLabel;
class QShowEvent;

// The F6 event of the search window: the sender and the code of the current row.
using TOnF6BotonEventoScan = std::function<void(QObject *Sender, const QString &Codigo)>;

namespace fb {
class Database;
}

namespace qvscan {

// What a search window is opened with, as the lookup edit gives it: the kind
// of list and its company conditions, the mode, the designed columns and
// parameters, the text typed, the size, the focus and the count, and the
// tariffs and the warehouse of the auxiliary data. The window keeps it.
struct Inicio {
    bool Compras = false, Articulos = false, Es_FichaArticulo = false, Clientes = false, Repetidos = false;
    bool UsarEmpresa = false, UsarGrupoEmpresas = false;
    int GrupoEmpresas = 0;
    int TipoOrdenacion = 0;
    QStringList FormatoCampos, OrigenFormatoCampos;
    QString TextoScan, CaptionVentana;
    fb::Database *DataBase = nullptr;
    db::Params Parametros;
    bool VerGrande = true, Funcionamiento_Grande = false, ControlEnRejilla = false, ContarRegistros = true;
    bool UsarDatosAuxiliares = false;
    QString CodTarifa, NombTarifa, CodTarifaCli, NombTarifaCli, CodAlmacen, NombAlmacen;
    int Caract_Ignorar_Codigo = 0;
};

// One column of a search window as the lookup edit's designer gives it: the
// field, "@", the width in characters, "@" and the title ("CODIGO@4@Código").
struct FormatoColumna {
    QString Campo, Titulo;
    int Ancho = 0;
    bool AnchoNumerico = false;  // the width reads as a whole number
    bool Separada = false;       // the line holds an "@" (it names a title for the other searches)
};
FormatoColumna LeerFormato(const QString &Linea);
// The characters the column adds to the window's width: its width, or the title's
// length plus six when the width leaves no room for the title; nothing for a
// width that is not a number.
int AnchoEnTotal(const FormatoColumna &Columna);
// The line as the grid takes it: each "@" a tab.
QString LineaRejilla(const QString &Linea);

// Takes the designed SELECT's last ORDER line and its last GROUP line out of Sql
// (each left blank in its place).
void SepararOrdenYGrupo(QStringList &Sql, QString &OrderBy, QString &GroupBy);

// The window's own copy of the designed parameters.
void CopiarDisenados(const db::Params &Origen, db::Params &Copia);

// The text searched for, with Ignorar leading characters as "_" wildcards.
QString ConIgnorados(const QString &Texto, int Ignorar);

// DISTINCT before the code column on the first line, unless the line has it.
void InsertarDistinct(QStringList &Lineas, const QString &CampoCodigo);

// Whether the designed SELECT reads the supplier's reference of the articles.
bool LeeReferenciaProveedor(const QStringList &Sql);

// "(Columna LIKE p1 OR UPPER(Columna) LIKE p2 OR Columna LIKE p3", its
// parenthesis left open for more alternatives.
QString CondicionParecido(const QString &Columna, const QString &P1, const QString &P2, const QString &P3);

// The condition lines of a list and the values bound to their markers.
class Condiciones {
public:
    // Starts over on the list's text: a designed WHERE clause in it becomes the
    // first condition line. Answers the text before that clause.
    QString Empezar(const QString &Texto);
    // One more condition, joined with WHERE or AND.
    void Condicion(const QString &Condicion);
    // A text value is cut to the length its marker is cast to.
    void Valor(const QString &Nombre, const QVariant &Valor);
    // The three LIKE patterns of CondicionParecido: the text as typed, in
    // capitals and in small letters, Antes before it and "%" after it.
    void Patrones(const QString &P1, const QString &P2, const QString &P3, const QString &Antes, const QString &Texto);
    // The company (or company group) column of the list's table equals Valor.
    void Empresa(const QString &Columna, const QString &Abreviatura, const QString &Nombre, const QVariant &Valor);

    const QStringList &Lineas() const { return lineas_; }
    // The count of the rows of Texto under the conditions.
    QStringList Cuenta(const QString &Texto) const;
    // The list: Texto, the conditions, GroupBy when there is one, and LineaOrden.
    QStringList Lista(const QString &Texto, const QString &GroupBy, const QString &LineaOrden) const;
    // Gives q the designed parameters and the bound values it takes.
    void Copiar(TqvIBQuery &q, const db::Params &Disenados) const;

private:
    QStringList lineas_;
    QStringList nombres_;
    QVariantList valores_;
    QString conector_ = QStringLiteral("WHERE");
};

// Opens the count query (its parameters already set) and shows the count in
// Etiqueta; "Nº Reg: ¿?" when the rows are not counted.
void MostrarCuenta(TqvIBQuery &Cuenta, QLabel *Etiqueta, bool Contar);

// The search error dialog; the list is closed after it.
void AvisarError(TqvIBQuery &Lista, const QString &Texto);
// The same for an exception: the user reads Antes and the reason in Spanish; the
// engine's own words (English) and the statement go to the program's log.
void AvisarError(TqvIBQuery &Lista, std::exception_ptr Error, const QString &Antes = {});
// The reason of a failed search as the user reads it.
QString MotivoError(std::exception_ptr Error);

// Numbers with thousands and two decimals at the most, dates as day/month/year.
void FormatosPresentacion(TqvIBQuery &Lista);

// The first column of the current row (null with no row).
QVariant PrimeraColumna(TqvIBQuery &Lista);

// The F6 event with the code of the current row.
void EjecutarF6(const TOnF6BotonEventoScan &Evento, QObject *Sender, TqvIBQuery &Lista);

// The F6 button by the kind of list: articles (quick addition when buying,
// stocks when selling), customers (quick addition), none for the rest.
void MostrarBotonF6(QPushButton *Boton, bool Articulos, bool Compras, bool Clientes);

// Leaves selected what follows the ignored leading characters.
void SeleccionarTrasIgnorados(QLineEdit *Edit, int Ignorar);

// The order by a clicked column ("A, B": each with the direction), ending in
// ';'. An empty column says it cannot be ordered by and answers false.
bool OrdenPorCampo(const QString &Campo, const QString &Direccion, QString &Orden);
// Reopens the list with its last ORDER line after the first as "ORDER BY " +
// Orden; Parametros sets its parameters before it opens.
void Reordenar(TqvIBQuery &Lista, const QString &Orden, const std::function<void()> &Parametros);

// The ordering column in dark blue; on the current or a selected row, white on
// the current row's blue.
void ColorOrden(db::Field *Campo, const QString &CampoOrdenacion, bool Resaltado, ui::CellStyle &Estilo);
// The current row of a focused list in bold white on blue.
void ColorFilaActual(const TqvDBGrid &Rejilla, int Fila, ui::CellStyle &Estilo);
extern const QColor kColorFila;

// True once: on the first show of the window not caused by the system.
bool PrimeraMuestra(QShowEvent *e, bool &Mostrado);

// Keys reach the window first, whichever of its controls has the focus: Tecla
// answers whether the window used the key, and then it travels on to no parent,
// so no key is seen twice.
bool FiltrarTecla(QWidget *Ventana, QObject *o, QEvent *e, const std::function<bool(QObject *, QKeyEvent *)> &Tecla);

// The keys that mean the same in both windows: F2, F4 and F5 choose the mode,
// F6 runs the F6 event, Down in the search edit goes on to the list and
// Backspace in it stops the automatic search. Answers whether the key goes no
// further; nothing for another key.
template <class Ventana>
std::optional<bool> TeclaComun(Ventana &v, QObject *o, int Tecla, bool &AutoScan) {
    switch (Tecla) {
        case Qt::Key_F2:
            v.CambiarTipoOrdenacion(0);
            return true;
        case Qt::Key_F4:
            v.CambiarTipoOrdenacion(1);
            return true;
        case Qt::Key_F5:
            v.CambiarTipoOrdenacion(2);
            return true;
        case Qt::Key_F6:
            v.EjecutarF6();
            return true;
        case Qt::Key_Down:
            if (o != v.wwIncrementalSearchScan) return false;
            v.qvDBGridScan->setFocus();
            return true;
        case Qt::Key_Backspace:
            if (o == v.wwIncrementalSearchScan) AutoScan = false;
            return false;
        default:
            return std::nullopt;
    }
}

// The buttons and choices both windows wire alike: Aceptar and Cancelar, the
// mode buttons, F6, the other searches and a double click on the list.
template <class Ventana>
void ConectarComunes(Ventana *v) {
    QObject::connect(v->BitBtnAceptar, &QPushButton::clicked, v, &QDialog::accept);
    QObject::connect(v->BitBtnCancelar, &QPushButton::clicked, v, &QDialog::reject);
    const std::pair<QToolButton *, int> modos[] = {{v->SBF2, 0}, {v->SBF4, 1}, {v->SBF5, 2}};
    for (const auto &[boton, modo] : modos)
        QObject::connect(boton, &QToolButton::clicked, v,
                         [v, modo = modo] { ui::guard([&] { v->CambiarTipoOrdenacion(modo); }); });
    QObject::connect(v->BotonF6, &QPushButton::clicked, v, [v] { ui::guard([&] { v->EjecutarF6(); }); });
    QObject::connect(v->ComboBoxOtrasBusquedas, QOverload<int>::of(&QComboBox::activated), v,
                     [v](int i) { ui::guard([&] { v->ElegirOtraBusqueda(i); }); });
    QObject::connect(v->qvDBGridScan, &QAbstractItemView::doubleClicked, v, [v] { v->BitBtnAceptar->click(); });
}

}  // namespace qvscan
