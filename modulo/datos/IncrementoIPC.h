// The yearly CPI increase: what one contract of the proposal gets (its old
// and new yearly amounts, the part that raises fees still to bill and the
// part owed by fees already billed) and the application that writes it.
//
// Each contract is one unit: its own transaction, whose first statement
// claims the contract's period of the CPI year (IPC_APLICADOSN from 0 to 1),
// then the due dates, the CPI columns of every raised period and their
// concept lines; committed once after the last step. A contract applied
// meanwhile (or twice) is skipped by the claim, also when the claim waited for
// the other user's unit; a contract with no due date to raise is left as it
// was; an error rolls the contract back whole and the run goes on with the
// next one, but for a lost connection, which ends the run there.
#pragma once

#include "modulo/datos/ConsultaVencimientos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/fb/statementcache.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The CPI value as typed: its first "." is read as the decimal comma, the
// rest the Spanish way ("2.5" and "2,5" are 2.5; "1.000,5" is not a number).
std::optional<double> LeerValorIPC(const QString &Texto);
// Why the CPI value typed cannot be applied (not a number, or negative: the
// increase raises fees, never lowers them); empty when it can.
QString MotivoValorIPCNoValido(const QString &Texto);

// One contract of the proposal.
struct TPropuestaIPC {
    double Total = 0;           // TOTALALBARAN: the old yearly amount
    double TotalNuevo = 0;      // TOTALALBARANNUEVO
    double Porcentaje = 0;      // PORCENTAJEINCIPC
    double Incremento = 0;      // TOTALINCREMENTOIPC: raises the fees still to bill
    double Pendiente = 0;       // TOTALPENDIENTEIPC: owed by the fees already billed
    double PorVencimiento = 0;  // SUMAIPCVENCIMIENTO: the rise of one due date
};

// TotalAlbaran, TotalPorVencimientoSN and TipoVencimientos of the period of
// the CPI year; Facturados the contract's due dates of that year already billed.
TPropuestaIPC CalcularPropuestaIPC(double TotalAlbaran, int TotalPorVencimientoSN, int TipoVencimientos,
                                   bool EsPorcentaje, double Valor, int Facturados);

// An amount of the proposal typed by the user.
enum class TDatoPropuestaIPC { Total, Porcentaje, Incremento, TotalNuevo, Pendiente };

// The proposal after the user typed Valor into Dato: the increase follows
// it and is shared among the year's due dates as the load shares it (the old
// amount keeps the CPI's percentage, or its amount). Actual's own Dato is not
// read (it may hold the typed value already). Throws with the reason when the
// value cannot be (a net rise with every fee of the year billed, an owed part
// with none billed).
TPropuestaIPC CorregirPropuestaIPC(const TPropuestaIPC &Actual, int TipoVencimientos, int Facturados, bool EsPorcentaje,
                                   TDatoPropuestaIPC Dato, double Valor);

// A row of the proposal to apply.
struct TContratoIPC {
    int IdContrato = 0;
    QString Codigo, Nombre;
    TPropuestaIPC Propuesta;
    int OpcionPendiente = 0;  // 0 not billed, 1 with the next due date, 2 a note of its own
};

// The settings of the proposal's selection.
struct TSeleccionIncrementoIPC {
    int Anio = 0;  // the CPI year Y
    TSeleccionVencimientos::TRango Tipos, Contratos;
    bool TodasFirmas = true;
    QDate FirmaDesde{1899, 12, 30}, FirmaHasta{2099, 12, 30};
    int Periodicidad = 0;                  // TIPOVENCIMIENTOS of the period Y; 0 every one
    bool ConVencimientoFacturado = false;  // only periods Y with a due date billed
    bool OrdenarPorNombre = false;
};

// The candidates' text and bound values (EMPRESA is left to the caller): one
// row per contract with the columns of the proposal's memory table, its
// period Y's TOTALALBARAN, TOTALPORVENCIMIENTOSN and TIPOVENCIMIENTOS, and
// FACTURADOSANIO, its due dates of the year Y already billed (any period).
TConsultaVencimientos ConsultaIncrementoIPC(const TSeleccionIncrementoIPC &Seleccion);

// The contracts of a company to raise for the CPI year Y: not deleted nor
// cancelled, with a period Y not raised nor excluded and a period Y − 1, each
// with its proposal (ordered by code; every row to apply, owed part not billed).
std::vector<TContratoIPC> CargarPropuestaIPC(fb::Database &Base, int Empresa, int Anio, bool EsPorcentaje,
                                             double Valor);

struct TOpcionesIPC {
    int Anio = 0;  // the CPI year Y
    bool EsPorcentaje = true;
    int Modo = 0;                           // 0 every line keeps its share, 1 the rise shared equally
    bool NoAplicarContratosNuevos = false;  // the contract's first period stays as it is
    QDateTime Aplicado;                     // IPC_FECHAAPLICADO; now when not valid
};

struct TResultadoIPC {
    int Marcados = 0;  // contracts given with an increase or an owed part
    int Aplicados = 0;
    int Omitidos = 0;       // applied before, or by another user meanwhile
    int SinIncremento = 0;  // given with no increase nor owed part above 0: not touched
    // "code - name (its last due date)": no due date to raise, nothing written.
    QStringList SinVencimientos;
    QStringList Fallos;  // "code - name: why", one per contract rolled back
    // The connection to the database went: the run stopped at the contract it
    // was applying, which EnVuelo tells as the database held it when it could
    // be read again (or that it could not).
    bool ConexionPerdida = false;
    // The database's disk filled: the run stopped at the contract it could not
    // store, which went back whole and is listed among Fallos.
    bool DiscoLleno = false;
    int NoIntentados = 0;  // left when the run stopped
    QString EnVuelo;
};

// The closing message of a run, for the CPI year Anio.
QString TextoFinIncrementoIPC(const TResultadoIPC &Resultado, int Anio);

class TAplicacionIPC {
public:
    explicit TAplicacionIPC(fb::Database &Base);
    ~TAplicacionIPC();
    TAplicacionIPC(const TAplicacionIPC &) = delete;
    TAplicacionIPC &operator=(const TAplicacionIPC &) = delete;

    // How long a contract waits for a record that another user holds.
    int SegundosEsperaBloqueo = 5;
    // Called after each contract given, applied or not (the window shows how
    // far the run is and repaints); the run cannot be started again from inside it.
    std::function<void()> DespuesDeCadaContrato;
    // A connection of its own, to read the contract in flight once the run's
    // connection was lost (none: it stays unconfirmed).
    std::function<std::unique_ptr<fb::Database>()> ConectarAparte;

    bool Aplicando() const { return aplicando_; }
    // Applies every contract given whose increase or owed part is above 0.
    TResultadoIPC Aplicar(const std::vector<TContratoIPC> &Contratos, const TOpcionesIPC &Opciones);

    // Recomputes a period's total and concept lines from its due dates, on
    // the active transaction (mode as in the options); a period without due
    // dates is left as it is.
    void RecalcularLineas(int IdContrato, int Anio, int Modo);

private:
    enum class Efecto { Aplicado, Omitido, SinVencimientos };
    Efecto AplicarContrato(const TContratoIPC &Contrato, const TOpcionesIPC &Opciones);
    bool Reclamar(const TContratoIPC &Contrato, const TOpcionesIPC &Opciones);
    // What the raise left: the periods raised (their labels, in order), how
    // many of the due dates raised were billed already, and the label of the
    // period of the first raised one still to bill (0: none).
    struct TSubida {
        std::vector<int> Anios;
        int Facturados = 0;
        int AnioPendiente = 0;
    };
    TSubida SubirVencimientos(const TContratoIPC &Contrato, const TOpcionesIPC &Opciones);
    void Anotar(const TContratoIPC &Contrato, const TOpcionesIPC &Opciones, const TSubida &Subida);
    void ResolverEnVuelo(const TContratoIPC &Contrato, const TOpcionesIPC &Opciones, TResultadoIPC &Resultado);
    QDate LeerUltimoVencimiento(const TContratoIPC &Contrato);
    QString UltimoVencimiento() const;
    fb::Statement &Sentencia(int Clave, const char *Sql);

    fb::Database &db_;
    fb::Transaction tr_;
    fb::StatementCache sentencias_{db_, tr_};
    bool aplicando_ = false;
    QDate ultimoVencimiento_;  // of the last contract found with nothing to raise
};
