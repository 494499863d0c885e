// The working copy of the route-ordered distribution list (RxDireccionesRutaOrden
// of DatosComunes) behind "Configurar e Imprimir Distribución": loading it for a
// date window, counting what the selection shows, moving and renumbering the
// positions along a route, re-reading rows that another dialog wrote, and the
// save of the five columns the list owns.
//
// Every user change marks the copy as modified, so that leaving asks first.
// The save writes only the rows whose five columns differ from what was loaded
// (or last saved or re-read), all in one transaction: a failure writes nothing
// and the list's filter is back as it was whatever happens.
//
// A firm's list holds thousands of rows: every operation walks it once, with
// the grid told only at the end, and lets the window repaint as it goes
// (TqvPanelEspera::Bombear); the save's statements and commit are a long
// database call (db::runLongCall), made in the background while a busy bar shows.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

class TDatosComunes;
namespace fb {
class Transaction;
}

class TListaRutaOrden {
public:
    explicit TListaRutaOrden(TDatosComunes &Datos);

    // Loads the shipping addresses of the periods that hold the whole window
    // [Inicio, Fin], ordered by ORDEN, positioned on the first row.
    void Cargar(const QDateTime &Inicio, const QDateTime &Fin);
    // Re-applies the selection's filter and returns the rows it shows (also in
    // the filter's TotalDirecciones); the list is left on its first row.
    int Contar();

    // The position typed in "Mover a Posición": a whole number from 1 on, else a
    // std::runtime_error with the message for the user.
    static int LeerPosicion(const QString &Texto);
    // Moves the current row to Posicion among the rows the filter shows: the rows
    // between its old and its new place shift by one, so that the positions stay
    // unique. The list ends sorted on ORDEN, on the moved row.
    void MoverAPosicion(int Posicion);
    // Numbers the shown rows 1, 2, 3 ... in their ORDEN order; hidden rows keep theirs.
    void Renumerar();
    // Sets ENVIARSN of the current row (the grid's "Enviar").
    void MarcarEnviar(bool Enviar);

    // "Añadir Dirección" accepted: those rows go to the distribution form Forma
    // (its code and name with it, as the labels print them) and, when a route
    // is chosen (Ruta not 0), to that route; with none chosen each keeps its
    // own route. Returns the rows changed.
    int AsignarFormaYRuta(const QList<int> &IdsEnvios, int Forma, int Ruta);

    // The customer's zone changed on the host: every row of that customer,
    // shown or not, takes it. Returns the rows changed.
    int CambiarZonaCliente(int IdCliente, int IdZona, const QString &Codigo, const QString &Nombre);

    // Reads again from the database the rows of those shipping addresses (after
    // the address card or the customer-zone dialog wrote them): their columns and
    // what counts as saved.
    void Releer(const QList<int> &IdsEnvios);

    // Another user changed, since this list was read, a row it writes or a row
    // of a route (distribution form and route) whose order it writes: nothing
    // was written. Its message is the one the user reads.
    class TRutaCambiada : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Writes ENVIARSN, ORDEN, IDFORMADISTRIBUCION, IDRUTA (0 as NULL) and
    // OBSERVACIONES of the changed rows, shown or not, in one transaction.
    // Every row of the routes it touches is first locked and compared with what
    // the list read: an order another user saved meanwhile (or is saving) is
    // never mixed with this one (TRutaCambiada). Returns the rows written;
    // raises the database error after rolling back.
    int Guardar();

    bool Modificada() const { return Modificada_; }
    void MarcarModificada() { Modificada_ = true; }

private:
    struct TGuardado {
        QVariant Enviar, Orden, Forma, Ruta, Observaciones;
        bool operator==(const TGuardado &) const = default;
    };
    struct TCampos;
    struct TCopiaFila;
    struct TFilaGuardar {
        int Id;
        TGuardado G;
    };
    // Inside the save's transaction: locks the rows written and their routes'
    // other rows and raises TRutaCambiada when one is not as the list read it.
    void ComprobarRutas(fb::Transaction &Tr, const QList<TFilaGuardar> &Cambiadas);
    static TGuardado Actual(const TCampos &Campos);
    void CopiarFila(const TCopiaFila &Copia, bool Nueva);
    void OrdenarPorOrden();
    // Edits with Cambiar every row, shown or not, that Elegida takes (both read
    // the list's current row); the filter and the current row as they were.
    // Returns the rows edited.
    int EditarFilas(const std::function<bool()> &Elegida, const std::function<void()> &Cambiar);

    TDatosComunes &Datos_;
    QDateTime Inicio_, Fin_;
    QHash<int, TGuardado> Guardados_;
    bool Modificada_ = false;
};
