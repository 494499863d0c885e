// Which of the two programs is running. TarvoModulo and TarvoAnalitica share
// this library but differ in a few details of the datasets (default decimals
// of the display records, empty texts stored as NULL, the memory table's
// zeroing of calculated fields, the date mask of the memory table). Each
// program sets its profile once at start-up; everything in qvlib reads it here.
#pragma once

namespace qv {

enum class PerfilPrograma { Modulo, Analitica };

// Called once by main() before the first dataset is created; TarvoModulo's
// profile is the one in force until then.
void EstablecerPerfilPrograma(PerfilPrograma perfil);
PerfilPrograma PerfilActual();
inline bool EsAnalitica() { return PerfilActual() == PerfilPrograma::Analitica; }

}  // namespace qv
