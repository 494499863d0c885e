// Every window of TarvoModulo in the main window's registry. Built into the
// program, which links the libraries of all its windows (and into the tests
// that check them all).
#pragma once

void RegistrarVentanasPrograma();
