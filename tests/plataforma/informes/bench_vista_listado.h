// The real listing preview against the engine alone: the due-date query window
// of TarvoModulo on a demo database with that many due dates in bulk, its
// "Listado" through the listing print dialog to "Pantalla" (the preview shown
// with its first page drawn), against preparing the same template over the same
// rows on a plain query.
#pragma once

struct MedidaVistaListado {
    int filas = 0;
    int paginas = 0;
    double vista = 0;                  // ms, the best of the repetitions
    double motor = 0;                  // ms, the best of the repetitions
    long long paginasLeidasVista = 0;  // database pages the best preview fetched
    long long paginasLeidasMotor = 0;  // and the best engine run
    // The median of each repetition's own ratio (preview / engine): both of a
    // repetition meet the same load of the machine.
    double proporcionMediana = 0;
};

MedidaVistaListado MedirVistaListado(int Vencimientos, int Repeticiones);
