// The transfer dialog in the main window's registry; built into the program,
// so that the import's library does not depend on the main window.
#include "modulo/consultas/Traspasos.h"
#include "modulo/contratos/RegistroVentanas.h"
#include "modulo/contratos/principal.h"

void RegistrarTraspasos()
{
    RegistroVentanas::instancia().Registrar(clases::Traspasos, [](QWidget *padre) { return new TFormTraspasos(padre); });
}
