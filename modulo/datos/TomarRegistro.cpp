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
            Bloqueo.open();
            r.Existe = Bloqueo.fetch();
            if (r.Existe) r.Fila = Bloqueo.row();
            Bloqueo.close();
            return r;
        } catch (const fb::Error &e) {
            Bloqueo.close();
            if (e.kind() != fb::ErrorKind::LockConflict || espera.elapsed() >= Espera.Milisegundos) throw;
        }
        r.Esperado = true;
        if (Espera.AlEsperar) Espera.AlEsperar();
        // The other unit lets it go with its commit, within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
