#pragma once
// The contract import of the older product's export files as the transfer
// dialog runs it, for the benchmarks: the destination it needs, the files and
// the run.
#include <QString>

namespace tarvo::test {

inline constexpr int kTipoTraspaso = 900;  // the contract type that receives them
inline constexpr int kVencimientosPorContratoTraspaso = 4;

// The contract type that receives the import and the distribution form it names.
void PrepararDestinoTraspaso(const QString &Ruta);

// The two export files of the older product (XCONTRAT.TXT and XLCONTRA.TXT, in
// Windows-1252 with CR LF) with that many contracts, each with three concept
// lines, one address and four due dates.
void EscribirFicherosTraspaso(const QString &Carpeta, int Contratos);

// One import of the files in Carpeta into the database at Ruta (the tests'
// working context), committed at its end; its time in milliseconds. Throws
// when it left an error log. Paginas, when given, receives the pages the
// session's attachment fetched meanwhile.
double TraspasarComoElDialogo(const QString &Ruta, const QString &Carpeta, long long *Paginas = nullptr);

}  // namespace tarvo::test
