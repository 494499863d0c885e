// Statements of the module's schema upgrade, one ordered list per batch.
//
// Each batch is recognised in the host database by the marker row that its last
// statement inserts into BDKL (the NAME below, character for character). The
// statements are complete texts, procedure and trigger bodies included, and must
// be executed raw, one by one, each on its own committed transaction: they hold
// ':VARIABLE' references of PSQL that no parameter parser may touch.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One upgrade batch: its year, the marker that says it is applied, the log file
// written when one of its statements fails, and its statements in order.
struct TLoteActualizacion {
    int Anio = 0;            // 2009, 2012, 2013, 2015, 2017
    QString NombreMarca;     // BDKL.NAME of the marker row ("Tarvo 2009", ...)
    int VersionMarca = 0;    // BDKL.VERSION of the marker row
    QString FicheroLog;      // "Actualizacion_TarvoModulo_2009.log", ...
    QStringList Sentencias;  // the statements; the last one inserts the marker
};

// Statement lists of each batch.
QStringList SentenciasActualizacion2009();
QStringList SentenciasActualizacion2012();
QStringList SentenciasActualizacion2013();
QStringList SentenciasActualizacion2015();
QStringList SentenciasActualizacion2017();

// The five batches, in the order in which they are tested and run.
const QList<TLoteActualizacion> &LotesActualizacion();
