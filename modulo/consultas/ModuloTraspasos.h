// The data module of the import of contracts from the older product. Its
// statements run on a transaction of its own over the session's host
// connection, one that waits on locks: the import must not fail because a
// user is editing a contract at the same moment.
#pragma once

#include "plataforma/fb/fb.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

class TDatosSesion;

class TDatosTraspasos {
public:
    // Binds the transaction to the host connection of Sesion (the global
    // DatosSesion when none is given).
    explicit TDatosTraspasos(TDatosSesion *Sesion = nullptr);
    ~TDatosTraspasos();
    TDatosTraspasos(const TDatosTraspasos &) = delete;
    TDatosTraspasos &operator=(const TDatosTraspasos &) = delete;

    // Imports the contract file, then the due-date file, of RutaEnlace. A
    // contract file that cannot be read is skipped; a due-date file that cannot
    // be read raises. A file refused whole or an error log that cannot be
    // written raises EImportacionNoRealizada at once: the caller then rolls the
    // run back. The work stays in IBTransaccionTraspasos until the caller
    // commits it.
    void TraspasarContratos();

    // Settings of a run.
    QString RutaEnlace;
    int IdTipoContado = 0;
    bool Sobreescribir = false;

    TDatosSesion *Sesion() const { return FSesion; }

    // Runs S on the import transaction: closes it, clears its parameters,
    // starts the transaction when needed, binds Parametros and executes; a
    // select is left on its first row.
    void Ejecutar(fb::Statement &S, std::initializer_list<std::pair<const char *, QVariant>> Parametros = {});
    // The integer id in column 0 of a select just run, or of the row an
    // INSERT ... RETURNING just gave back; 0 for no row or null.
    static int IdEncontrado(fb::Statement &S);

    // The period that holds a key of the older product ("serie número año"),
    // 0 for none. The key column has no index: one scan of the periods per
    // record made the import slow down as the table grew, so the keys are read
    // once per run into a map that the import keeps up to date itself.
    int BuscarClave(const QString &Clave);
    // The key now belongs to IdFicha (0: to no period); the map takes it when
    // the record is confirmed, and forgets it when the record is undone.
    void AnotarClave(const QString &Clave, int IdFicha);
    // Periods went away under the map (a contract deleted to overwrite it):
    // the map is read again when next needed.
    void OlvidarClaves();

    // Every record is stored whole or not at all: a savepoint before it, given
    // back when it fails, released when it is stored.
    void IniciarRegistro();
    void ConfirmarRegistro();
    void DeshacerRegistro();

    // The file Nombre in the folder Carpeta, with one separator between them.
    static QString RutaEnCarpeta(const QString &Carpeta, const QString &Nombre);

    fb::Transaction IBTransaccionTraspasos;

    fb::Statement IBSQLBUSCARCLIENTE;
    fb::Statement IBSQLBUSCARARTICULO;
    fb::Statement IBSQLBUSCARSERIE;
    fb::Statement IBSQLBUSCARFORMAPAGO;
    fb::Statement IBSQLFORMADISTRIBUCION;
    fb::Statement IBSQLBUSCARTIPOCONTRATO;
    fb::Statement IBSQLBUSCARCABECERA;
    fb::Statement IBSQLBORRARCONTRATO;
    fb::Statement IBSQLLEERCLAVES;
    fb::Statement IBSQLBORRARCLAVE;
    fb::Statement IBSQLBUSCARDATOSCLIENTES;
    fb::Statement IBSQLINSERTARCABECERA;
    fb::Statement IBSQLINSERTARFICHA;
    fb::Statement IBSQLINSERTARCONCEPTO;
    fb::Statement IBSQLINSERTARENVIO;
    fb::Statement IBSQLINSERTARVENCIMIENTO;
    fb::Statement IBSQLPUNTOREGISTRO;
    fb::Statement IBSQLLIBERARREGISTRO;
    fb::Statement IBSQLVOLVERREGISTRO;

private:
    void TraspasarVencimientosDelFichero();

    TDatosSesion *FSesion = nullptr;
    QHash<QString, int> FClaves;
    bool FClavesLeidas = false;
    QHash<QString, int> FClavesRegistro;  // the current record's, not yet confirmed
    bool FOlvidarAlDeshacer = false;
};

extern TDatosTraspasos *DatosTraspasos;
