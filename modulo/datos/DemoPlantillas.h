// The demo company's report templates, in this system's own format: one listing
// for every listing type (grouped where the data asks for it, with totals and
// "Página N de M"), a sheet of address labels three across, a free listing, and
// the printed form of a contract. Every print action of the demo has a real
// template to print with.
#pragma once

#include <QList>

class TDatosComunes;

namespace rpt {
struct Report;
}

// The template of a listing type (a listing of type 0 for a type the registry
// does not name), made for the datasets the type offers.
rpt::Report PlantillaDemoListado(int TipoListado);
// The contract form (type 6000), over tContratosFicha and tContratosCabecera.
rpt::Report PlantillaDemoFormulario();

// Stores them for the working company group (listings) and company (the form)
// through the contract data module's template datasets; a type that has a
// template of the same name already is left alone. Returns the number stored.
int CrearPlantillasDemo(TDatosComunes &Datos);
