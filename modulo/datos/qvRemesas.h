// TqvRemesas: writes a remittance of direct debits as a bank disk file of
// fixed 162-character records (CSB 58 standard or BBV, CSB 19), one record a
// line ended by CR LF, in Windows-1252.
//
// Created for one file, filled (AsignarNIF, AsignarCuenta, CalcularTotales,
// CrearIndividuales, RellenarIndividual per document), written once by
// GenerarFichero. Every record is assembled before the file is touched and the
// file is written under a temporary name and moved into place, so a failure
// never leaves a partial file.
#pragma once

#include "modulo/datos/DefinicionRemesaDisco.h"

#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// Field encodings of the disk file.
// Day, month and the last two digits of the year.
QString FechaDDMMAA(const QDateTime &Fecha);
// The absolute value zero-padded to Ancho; a negative value has its first
// character replaced by "-". Raises ERemesaError when it does not fit.
QString NumeroConCeros(long long Valor, int Ancho);
// The absolute value in whole cents zero-padded to Ancho (1234.5 in 10 gives
// "0000123450"), a half cent rounded to the even cent; a negative value has its
// first character replaced by "-".
// Raises ERemesaError when it does not fit: a bank file never carries a cut amount.
QString ImporteEnCentimos(double Valor, int Ancho);
// The value padded with blanks to Ancho; a longer value stays whole.
QString RellenarConBlancos(const QString &Valor, int Ancho);

class TqvRemesas : public QObject {
public:
    TqvRemesas(QObject *Owner, int NormaRemesa, int NumeroTotalIndividuales, int NumeroTotalOpcionales,
               const QString &Sufijo, const QDateTime &FechaSoporte, const QDateTime &FechaCargo,
               const QString &CodigoINE, QChar Formato, const QString &Fichero, const QString &NombrePresentador);
    ~TqvRemesas() override;

    bool LlamadaModulo = false;
    int NormaRemesa = 0;  // 0 CSB 58 standard, 1 CSB 58 BBV, 2 CSB 19
    int NumeroTotalIndividuales = 0;
    int NumeroTotalOpcionales = 0;
    QDateTime FechaSoporte;
    QDateTime FechaCargo;
    QChar Formato = QLatin1Char('E');
    // The presenter code that the bank BBV gives (11 characters).
    QString CodigoPresentadorBBV = QStringLiteral("48261739058");

    const QString &Fichero() const { return fichero_; }

    void AsignarNIF(const QString &NIF);
    // The first 4, 4, 2 and 10 characters; a shorter part leaves the account
    // at "0000", "0000", "**", "0000000000".
    void AsignarCuenta(const QString &Entidad, const QString &Oficina, const QString &DC, const QString &Numero);
    QString CuentaCompleta() const;
    void CalcularTotales(int NumeroOrdenantes, double ImporteTotal, int NumeroIndividuales);
    void CrearIndividuales(int Norma, int NumeroIndividuales, int OpcionalesPorIndividual);
    // Fills individual i (from 0); 1 when it also filled the domicile record
    // of a debtor without account, else 0.
    int RellenarIndividual(int i, int Norma, const QString &SerieDocumento, const QString &NumeroDocumento,
                           const QString &FechaVencimiento, int AnioVencimiento, const QString &Importe,
                           const QString &Cuenta, const QString &CodigoCliente, const QString &Nombre,
                           const QString &NIF, const QString &Direccion, const QString &Localidad,
                           const QString &CodigoPostal, const QString &Provincia, const QString &Texto);
    // Every line of the file in order, assembled from the records as they are.
    QStringList Registros();
    // Writes the file (replacing an existing one) and frees the individual records.
    void GenerarFichero();

    int NumeroIndividuales() const { return static_cast<int>(individuales_.size()); }

private:
    QString codigoPresentador() const;  // tax id 9 + suffix 3
    QString segundoCodigo() const;      // "70" CSB 58, "80" CSB 19
    void rellenarFijos(int RegistrosOrdenante, int RegistrosFichero);

    QString nif_ = QString(9, QLatin1Char(' '));
    QString sufijo_;
    QString ine_;
    QString entidad_ = QStringLiteral("0000"), oficina_ = QStringLiteral("0000"), dc_ = QStringLiteral("**"),
            numero_ = QStringLiteral("0000000000");
    QString nombrePresentador_;
    QString fichero_;
    int ordenantes_ = 0;
    double total_ = 0;
    int totalIndividuales_ = 0;
    TqvCabeceraPresentador r51_;
    TqvCabeceraOrdenante r53_;
    TqvCabeceraTotalOrdenante r58_;
    TqvCabeceraTotalGeneral r59_;
    std::vector<std::unique_ptr<TqvCabeceraIndividualObligatorio>> individuales_;
};
