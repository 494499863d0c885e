#include "modulo/datos/TomarRegistro.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

TRegistroTomado TomarRegistro(fb::Statement &Bloqueo, const TEsperaRegistro &Espera) {
    TRegistroTomado r;
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        try {
            // A wait is one entry of the log, however many tries it takes.
            const fb::ErrorLogPause sinRegistro;
            Bloqueo.open();
            r.Existe = Bloqueo.fetch();
            if (r.Existe) r.Fila = Bloqueo.row();
            Bloqueo.close();
            return r;
        } catch (const fb::Error &e) {
            Bloqueo.close();
            if (e.kind() != fb::ErrorKind::LockConflict) {
                fb::logError(e);
                throw;
            }
            if (!r.Esperado) fb::logError(e);
            if (espera.elapsed() >= Espera.Milisegundos) throw;
        }
        r.Esperado = true;
        if (Espera.AlEsperar) Espera.AlEsperar();
        // The other unit lets it go with its commit, within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
