/*
 * Assembles fixed-width text records from up to eight lettered zones. Crear sets the widths and
 * then the blanks, and each record type supplies its own widths through DefinirAnchos. Callers
 * fill zones whole with AsignarZona or by position with EscribirSubzona, and ObtenerRegistro joins
 * them from A to H and refuses a line of the wrong length.
 */
#include "modulo/datos/DefinicionRemesaDisco.h"

namespace {
constexpr int kZonasMaximas = 8;  // A .. H

// 'A' gives 0 and 'H' gives 7; 'I' or a lowercase 'a' (32) is out of range and raises the error.
int indiceZona(char Zona) {
    const int i = Zona - 'A';
    if (i < 0 || i >= kZonasMaximas)
        throw ERemesaError(QStringLiteral("La zona %1 no existe en la cabecera.").arg(QLatin1Char(Zona)));
    return i;
}
}  // namespace

// While a base constructor runs, virtual calls do not reach the derived class, so this Crear sees
// the base's empty widths. That is why the derived constructors call Crear again.
TqvCabecerasRemesasDisco::TqvCabecerasRemesasDisco() : zonas_(kZonasMaximas) { Crear(); }

void TqvCabecerasRemesasDisco::Crear() {
    longitud_ = kLongitudRegistroRemesa;
    // Widths come first because InicializarZonas sizes the blanks from them.
    DefinirAnchos();
    InicializarZonas();
}

void TqvCabecerasRemesasDisco::FijarAnchos(std::initializer_list<int> Anchos) {
    // A derived record is built over its parent's widths, so they are cleared first; zones missing
    // from the list end with width 0. The list may hold up to eight widths.
    for (TZona &z : zonas_) z.ancho = 0;
    int i = 0;
    for (int a : Anchos) zonas_[static_cast<size_t>(i++)].ancho = a;
}

void TqvCabecerasRemesasDisco::InicializarZonas() {
    for (TZona &z : zonas_) z.texto = QString(z.ancho, QLatin1Char(' '));
}

void TqvCabecerasRemesasDisco::DefinirAnchos() { FijarAnchos({}); }

TqvCabecerasRemesasDisco::TZona &TqvCabecerasRemesasDisco::zona(char Zona) {
    return zonas_[static_cast<size_t>(indiceZona(Zona))];
}
const TqvCabecerasRemesasDisco::TZona &TqvCabecerasRemesasDisco::zona(char Zona) const {
    return zonas_[static_cast<size_t>(indiceZona(Zona))];
}

int TqvCabecerasRemesasDisco::Ancho(char Zona) const { return zona(Zona).ancho; }

QString TqvCabecerasRemesasDisco::Zona(char Zona) const {
    const TZona &z = zona(Zona);
    // Text put in a zone of width 0 is not cut, so it lengthens the line: one character in zone H
    // of a presenter record gives 163, which ObtenerRegistro rejects.
    if (z.ancho == 0) return z.texto;
    return z.texto.leftJustified(z.ancho, QLatin1Char(' '), true);
}

void TqvCabecerasRemesasDisco::AsignarZona(char Zona, const QString &Texto) { zona(Zona).texto = Texto; }

void TqvCabecerasRemesasDisco::EscribirSubzona(char Zona, int Inicio, int Longitud, const QString &Valor) {
    TZona &z = zona(Zona);
    // A longer value is cut to Longitud, but a shorter one is refused instead of padded. Both
    // checks run before the zone is touched, so a failed call leaves it unchanged.
    if (Valor.length() < Longitud)
        throw ERemesaError(QStringLiteral("%1 no es una longitud de subzona valida de cabecera, o la Cadena con "
                                          "longitud %2 es corta!. Para la Zona%3")
                               .arg(Longitud)
                               .arg(Valor.length())
                               .arg(QLatin1Char(Zona)));
    // A sub-zone past its zone would shift every later field of the line.
    if (Inicio < 1 || Longitud < 0 || Inicio + Longitud - 1 > z.ancho)
        throw ERemesaError(QStringLiteral("La subzona %1-%2 no cabe en la Zona%3 de %4 posiciones.")
                               .arg(Inicio)
                               .arg(Inicio + Longitud - 1)
                               .arg(QLatin1Char(Zona))
                               .arg(z.ancho));
    // AsignarZona may have left a text shorter or longer than the zone; bringing it to full width
    // first makes sure the positions to replace exist. Inicio 5 with Longitud 3 then overwrites
    // indexes 4 to 6.
    z.texto = z.texto.leftJustified(z.ancho, QLatin1Char(' '), true);
    z.texto.replace(Inicio - 1, Longitud, Valor.left(Longitud));
}

QString TqvCabecerasRemesasDisco::ObtenerRegistro() const {
    QString linea;
    for (int i = 0; i < kZonasMaximas; ++i) linea += Zona(static_cast<char>('A' + i));
    if (linea.length() != longitud_) throw ERemesaError(MensajeLongitud(static_cast<int>(linea.length())));
    return linea;
}

QString TqvCabecerasRemesasDisco::MensajeLongitud(int Longitud) const {
    return QStringLiteral("%1 no es una longitud valida de cabecera para %2").arg(Longitud).arg(longitud_);
}

// ---------------------------------------------------------------- presenter family

TqvCabeceraPresentador::TqvCabeceraPresentador() { Crear(); }
// The sum is 162, with zones starting at positions 1, 5, 29, 69, 89, 109 and 149. A change to one
// width must be balanced in another or ObtenerRegistro raises.
void TqvCabeceraPresentador::DefinirAnchos() { FijarAnchos({4, 24, 40, 20, 20, 40, 14}); }
QString TqvCabeceraPresentador::MensajeLongitud(int Longitud) const {
    return QStringLiteral("%1 no es una longitud valida de cabecera para %2 en Cabecera.")
        .arg(Longitud)
        .arg(LongitudRegistro());
}

TqvCabeceraOrdenante::TqvCabeceraOrdenante() { Crear(); }

TqvCabeceraOpcional::TqvCabeceraOpcional() { Crear(); }
void TqvCabeceraOpcional::DefinirAnchos() { FijarAnchos({4, 24, 40, 40, 40, 14}); }

TqvCabeceraNODomiciliados::TqvCabeceraNODomiciliados() { Crear(); }
// The closing 0 has the same effect as leaving zone G out.
void TqvCabeceraNODomiciliados::DefinirAnchos() { FijarAnchos({4, 24, 40, 40, 40, 14, 0}); }

TqvCabeceraIndividualObligatorio::TqvCabeceraIndividualObligatorio() { Crear(); }
// This layout uses all eight zones: 4 + 24 + 40 + 20 + 10 + 16 + 40 + 8 = 162.
void TqvCabeceraIndividualObligatorio::DefinirAnchos() { FijarAnchos({4, 24, 40, 20, 10, 16, 40, 8}); }
QString TqvCabeceraIndividualObligatorio::MensajeLongitud(int Longitud) const {
    return QStringLiteral("%1 no es una longitud valida de cabecera para %2 en Cabecera Individual Obligatorio.")
        .arg(Longitud)
        .arg(LongitudRegistro());
}

TqvCabeceraTotalOrdenante::TqvCabeceraTotalOrdenante() { Crear(); }
void TqvCabeceraTotalOrdenante::DefinirAnchos() { FijarAnchos({4, 24, 40, 20, 16, 40, 18}); }

TqvCabeceraTotalGeneral::TqvCabeceraTotalGeneral() { Crear(); }
