// TarvoModulo's data modules as the program makes them: the session, the
// contracts, the printing and the import, each published in its global. The
// program's entry and the randomized clerk make them through this one class, so
// that the clerk works on the program as it starts.
#pragma once

#include <memory>

class TDatosSesion;
class TDatosComunes;
class TDatosInformes;
class TDatosTraspasos;

class TModulosPrograma {
public:
    // Made in this order, not connected yet (the main window connects them).
    TModulosPrograma();
    // Freed in the reverse order, each global emptied before its module goes; the
    // session last, which commits its default transaction and closes the databases.
    // The windows that use them must be gone first.
    ~TModulosPrograma();
    TModulosPrograma(const TModulosPrograma &) = delete;
    TModulosPrograma &operator=(const TModulosPrograma &) = delete;

    TDatosSesion &Sesion() const { return *sesion_; }

private:
    std::unique_ptr<TDatosSesion> sesion_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TDatosInformes> informes_;
    std::unique_ptr<TDatosTraspasos> traspasos_;
    // The forced end's undo of the import's own transaction.
    int limpiezaTraspasos_ = 0;
};
