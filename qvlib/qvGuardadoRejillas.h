// The grids' layouts in "Rejillas.ini", written by a thread of their own.
//
// Every grid saves its layout each time it loses the focus, and a save is the
// whole file rewritten and flushed to the disk: on a loaded machine that held
// the window at each focus change. Here a save only hands the section over; the
// writer thread puts it in the file, whole or not at all as every file of
// ours, when the file holds something else, so that an unchanged layout costs
// no write at all. Reads in this process see the sections handed over, written
// yet or not. A file that cannot be written is told on the GUI thread under the
// usual notice, once while it lasts.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A section's keys and values, in order.
using TEntradasRejilla = QList<QPair<QString, QString>>;

class TGuardadoRejillas {
public:
    static TGuardadoRejillas &Instancia();
    ~TGuardadoRejillas();
    TGuardadoRejillas(const TGuardadoRejillas &) = delete;
    TGuardadoRejillas &operator=(const TGuardadoRejillas &) = delete;

    // The section of Fichero is to hold Entradas (and nothing else).
    void Guardar(const QString &Fichero, const QString &Seccion, TEntradasRejilla Entradas);
    // The section as the last save handed it over, else as the file holds it.
    TEntradasRejilla Leer(const QString &Fichero, const QString &Seccion);
    // Until every section handed over is in its file or failed; the failure
    // told here when this is the GUI thread. A program that ends, and a test
    // that reads the file, wait so.
    void Esperar();

private:
    TGuardadoRejillas();
    struct Estado;
    std::unique_ptr<Estado> e_;
};
