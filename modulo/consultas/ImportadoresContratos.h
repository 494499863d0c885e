// The two importers of the older product's contract export: "XCONTRAT.TXT"
// (one record per contract period) and "XLCONTRA.TXT" (one per due date).
// Both store through the statements and the transaction of TDatosTraspasos.
#pragma once

#include "modulo/consultas/ImportacionDatos.h"

#include <QVariant>

#include <optional>

class TDatosTraspasos;

class TImportadorContratos : public TImportadorDatos {
public:
    explicit TImportadorContratos(TDatosTraspasos &Datos);
    // Commits the session's default transaction when it is active.
    ~TImportadorContratos() override;

protected:
    void ImportarRegistro() override;

private:
    struct TRegistroContrato;
    struct TDatosPeriodo;
    // The record's steps, in the order they write.
    void ImportarContrato();
    TRegistroContrato LeerRegistro() const;
    void BuscarCliente(TRegistroContrato &R);
    void ElegirCodigo(TRegistroContrato &R);
    void InsertarCabecera(TRegistroContrato &R);
    TDatosPeriodo BuscarDatosPeriodo();
    void LiberarClave(TRegistroContrato &R);
    void InsertarFicha(TRegistroContrato &R, const TDatosPeriodo &P);
    void InsertarLineas(const TRegistroContrato &R, const TDatosPeriodo &P);
    void InsertarLinea(const TRegistroContrato &R, const TDatosPeriodo &P, int Base, int Numero);
    void InsertarEnvio(const TRegistroContrato &R, const TDatosPeriodo &P);
    TDatosTraspasos &D;
};

class TImportadorVencimientos : public TImportadorDatos {
public:
    explicit TImportadorVencimientos(TDatosTraspasos &Datos);
    ~TImportadorVencimientos() override;

protected:
    void ImportarRegistro() override;

private:
    TDatosTraspasos &D;
};

// Conversions of the file's texts; each raises with a readable message.
namespace traspaso {
int Entero(const QString &Texto);
// A real number of the files: decimal comma, no thousands separator.
std::optional<double> LeerReal(const QString &Texto);
double Real(const QString &Texto);
QVariant Fecha(const QString &Texto, bool CerosEsNulo);
}  // namespace traspaso
