// What the clerk knows of each window it works in: how it is opened, which of
// its datasets hold the records it edits (their table and key), which buttons
// besides the navigator it may press, and which other windows it visits from
// it. Everything else (fields, grids, tabs, the navigator) it finds on screen.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSet;
}

namespace empleado {

struct TTablaModelo {
    QString Nombre;  // the dataset's, for the messages
    std::function<db::DataSet *()> DataSet;
    QString Tabla, Clave;
    QString Borrado;  // the soft-delete column (1: deleted); empty: rows go
    // A list within the record (the concept lines): the grid stores a row when
    // it leaves it, as its design does.
    bool Detalle = false;
    // A new record the window stores by itself at a step of the clerk's (a
    // contract's header at its customer) and keeps editing: no ✔ asked there.
    bool SeGrabaEnAlta = false;
    // A delete asked while the record is being edited removes nothing (the
    // template lists keep the one being edited).
    bool NoSeBorraEditando = false;
};

struct TDescripcionVentana {
    QString Nombre;  // as a case names it
    QString Clase;   // the window's object name
    QString Abrir;   // the window script line that opens it
    QList<TTablaModelo> Tablas;
    // Buttons of the window the clerk may press (object names), besides the
    // navigator's and the tabs.
    QStringList Botones;
    // Window script lines that put another window in front.
    QStringList Otras;
    // Closing it (or the program) with a change typed asks first; otherwise
    // the base form stores the record as its design does.
    bool PreguntaAlCerrar = false;
    // Controls the clerk leaves alone (help, printing, programs started outside).
    QStringList NoTocar;
    // Edits that take only some characters (the rest of the keys are dropped as
    // they come), by object name: the characters they take.
    QHash<QString, QString> Admiten;
    // Buttons that store the record, and that drop what was typed in it.
    QStringList Graban{QStringLiteral("BitBtnAceptar")};
    QStringList Descartan{QStringLiteral("BitBtnCancelar")};
};

// The description of that name; null when there is none.
const TDescripcionVentana *DescripcionVentana(const QString &Nombre);

}  // namespace empleado
