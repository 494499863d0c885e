// Records of a bank remittance disk file: each record is a row of named zones
// (A, B, C, ...) of fixed widths that add up to the record length, 162.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// A record that cannot be built: a value too short for its sub-zone, a record
// of the wrong length, a number that does not fit its field.
class ERemesaError : public std::runtime_error {
public:
    explicit ERemesaError(const QString &Mensaje) : std::runtime_error(Mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

inline constexpr int kLongitudRegistroRemesa = 162;

class TqvCabecerasRemesasDisco {
public:
    TqvCabecerasRemesasDisco();
    virtual ~TqvCabecerasRemesasDisco() = default;

    // Every zone's text becomes as many blanks as its width.
    virtual void InicializarZonas();
    // Sets the zone widths; the base has none.
    virtual void DefinirAnchos();
    // The zones joined in order; raises ERemesaError unless the line has the
    // record length.
    virtual QString ObtenerRegistro() const;

    int LongitudRegistro() const { return longitud_; }
    int Ancho(char Zona) const;
    // The zone's text padded with blanks or cut to its width (a zone of width 0
    // as it is).
    QString Zona(char Zona) const;
    // The whole text of a zone (cut or padded when read).
    void AsignarZona(char Zona, const QString &Texto);
    // Copies the first Longitud characters of Valor into the zone at positions
    // Inicio .. Inicio + Longitud - 1 (from 1). A value shorter than Longitud,
    // or a sub-zone outside the zone, raises ERemesaError.
    void EscribirSubzona(char Zona, int Inicio, int Longitud, const QString &Valor);

protected:
    // Widths then blanks: each concrete record calls it from its constructor.
    void Crear();
    void FijarAnchos(std::initializer_list<int> Anchos);
    virtual QString MensajeLongitud(int Longitud) const;
    int numeroZonas() const { return static_cast<int>(zonas_.size()); }

private:
    struct TZona {
        int ancho = 0;
        QString texto;
    };
    TZona &zona(char Zona);
    const TZona &zona(char Zona) const;
    std::vector<TZona> zonas_;
    int longitud_ = kLongitudRegistroRemesa;
};

// 51 presenter: A 4, B 24, C 40, D 20, E 20, F 40, G 14.
class TqvCabeceraPresentador : public TqvCabecerasRemesasDisco {
public:
    TqvCabeceraPresentador();
    void DefinirAnchos() override;

protected:
    QString MensajeLongitud(int Longitud) const override;
};

// 53 orderer: the presenter's layout.
class TqvCabeceraOrdenante : public TqvCabeceraPresentador {
public:
    TqvCabeceraOrdenante();
};

// 56 optional: A 4, B 24, C 40, D 40, E 40, F 14.
class TqvCabeceraOpcional : public TqvCabecerasRemesasDisco {
public:
    TqvCabeceraOpcional();
    void DefinirAnchos() override;
};

// 56 76 domicile of a debtor without bank account: A 4, B 24, C 40, D 40, E 40, F 14.
class TqvCabeceraNODomiciliados : public TqvCabeceraPresentador {
public:
    TqvCabeceraNODomiciliados();
    void DefinirAnchos() override;
};

// 56 individual: A 4, B 24, C 40, D 20, E 10, F 16, G 40, H 8; owns its
// optional records and one domicile record.
class TqvCabeceraIndividualObligatorio : public TqvCabeceraPresentador {
public:
    TqvCabeceraIndividualObligatorio();
    void DefinirAnchos() override;

    std::vector<std::unique_ptr<TqvCabeceraOpcional>> Opcionales;
    TqvCabeceraNODomiciliados Domicilio;
    bool DomicilioRelleno = false;

protected:
    QString MensajeLongitud(int Longitud) const override;
};

// 58 orderer total: A 4, B 24, C 40, D 20, E 16, F 40, G 18.
class TqvCabeceraTotalOrdenante : public TqvCabeceraPresentador {
public:
    TqvCabeceraTotalOrdenante();
    void DefinirAnchos() override;
};

// 59 general total: the layout of 58.
class TqvCabeceraTotalGeneral : public TqvCabeceraTotalOrdenante {
public:
    TqvCabeceraTotalGeneral();
};
