// The transfer dialog in the main window's registry; built into the program,
// so that the import's library does not depend on the main window.
#include "modulo/consultas/Traspasos.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"

void RegistrarTraspasos() {
    RegistroVentanas::instancia().Registrar(clases::Traspasos,
                                            [](QWidget *padre) { return new TFormTraspasos(padre); });
}
