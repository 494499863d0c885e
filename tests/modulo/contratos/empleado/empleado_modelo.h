// The clerk's model of the database: what each record it worked on holds as
// the clerk confirmed it, read back after every step through a connection of
// its own (read committed), so that the program's own transactions never
// colour what it sees.
//
// The model follows the records of the window's datasets (TTablaModelo): a
// photo of their rows before and after each step tells which records left
// their edit, and the step's effect on each table (the clerk's ✔, ✗, "Sí",
// "No", a move that the design stores with) tells whether what they showed
// must now be stored or must not. Only the columns that an edit changed are
// compared (and whether the record exists): a total that the server keeps is
// nobody's typing.
#pragma once

#include "tests/modulo/contratos/empleado/empleado_ventanas.h"

#include "plataforma/datos/dataset.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace empleado {

// A value as the model compares it: empty for null, trimmed text, numbers and
// dates in one form whatever their type.
QString ValorNormal(const QVariant &Valor);

struct TFila {
    QString Clave;
    db::State Estado = db::State::Browse;
    QMap<QString, QString> Valores;  // stored columns, normalised
    bool editando() const { return Estado == db::State::Edit || Estado == db::State::Insert; }
};

// The rows of each table followed, by key.
using TFoto = QHash<QString, QHash<QString, TFila>>;

enum class TEfecto { Ninguno, Guardar, Descartar };

struct TEfectosPaso {
    QHash<QString, TEfecto> PorTabla;  // tables the step stores or drops
    QSet<QString> Borrados;            // "TABLA|CLAVE" the clerk confirmed deleting
    bool Fallo = false;                // a dialog said that something failed
    bool HuboDialogo = false;          // any dialog at all
    bool Entrada = false;              // the clerk typed or picked a value (not a default of the program)
    QSet<QString> Tecleados;           // "TABLA|CLAVE|COLUMNA" of the control typed into
    QString Paso;                      // for the messages
};

class TModelo {
public:
    TModelo(const TDescripcionVentana &Descripcion, fb::Database &Consulta);
    ~TModelo();

    // Reads which columns of each table the model compares.
    void Preparar();
    const TDescripcionVentana &Descripcion() const { return d_; }

    TFoto Foto() const;
    // The row of a table's dataset at that index (0-based among its rows), as a photo reads it.
    static TFila LeerFila(db::DataSet &Ds, const QString &Clave, const QStringList &Columnas, int Indice);
    const QStringList &Columnas(const QString &Tabla) const;

    // After a step: the records it stored, dropped or deleted, by its effects;
    // what they show compared with what the database holds. Empty when all is
    // as the clerk left it; else why (each reason a line, with a [tag] first).
    QString Avanzar(const TFoto &Antes, const TFoto &Despues, const TEfectosPaso &Efectos);
    // The database holds what the model says, for every record followed.
    QString ComprobarBase();

private:
    struct TConfirmado {
        bool Existe = false;
        QMap<QString, QString> Valores;
        QSet<QString> Vigilados;  // columns an edit changed
        bool Nuevo = false;       // made in an edit of this run
    };
    QString Conocer(const QString &Tabla, const TFila &Fila);
    // A column the clerk changed: compared from now on.
    void Vigilar(TConfirmado &C, const QString &Tabla, const QString &Clave, const QString &Columna);
    const TTablaModelo *Tabla(const QString &Nombre) const;
    // The stored rows of those keys, normalised; a key missing is a row that is not
    // there (or is marked deleted).
    QHash<QString, TFila> LeerBase(const QString &Tabla, const QStringList &Claves);
    static bool Iguales(const QMap<QString, QString> &A, const QMap<QString, QString> &B,
                        const QSet<QString> &Columnas);
    // What was stored and what the record shows, column by column.
    static QString Cambios(const QMap<QString, QString> &Antes, const QMap<QString, QString> &Ahora,
                           const QSet<QString> &Columnas);
    static QString Diferencias(const QMap<QString, QString> &Esperado, const QMap<QString, QString> &Hallado,
                               const QSet<QString> &Columnas);

    fb::Transaction &Lectura();

    const TDescripcionVentana &d_;
    fb::Database &consulta_;
    std::unique_ptr<fb::Transaction> lectura_;
    QHash<QString, QStringList> columnas_;
    QHash<QString, QHash<QString, TConfirmado>> confirmado_;
    QSet<QString> pendientes_;  // "TABLA|CLAVE|COLUMNA" typed into, not in the field yet
};

}  // namespace empleado
