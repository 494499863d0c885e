// The long work of an analysis (the fact load, the analysis query) on a thread
// of its own, with an attachment of its own: a Firebird attachment serves one
// thread at a time. The GUI thread keeps processing events meanwhile (the wait
// panel animates, the window repaints), and a cancel stops the running
// statement; the work's transaction is then rolled back whole.
#pragma once

#include "plataforma/fb/fb.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace analitica {

class TDatosSesion;

class TTrabajoAnalitica {
public:
    // One step of the work, on the worker's attachment and transaction.
    using Paso = std::function<void(fb::Database &Base, fb::Transaction &Transaccion)>;

    TTrabajoAnalitica() = default;
    ~TTrabajoAnalitica();
    TTrabajoAnalitica(const TTrabajoAnalitica &) = delete;
    TTrabajoAnalitica &operator=(const TTrabajoAnalitica &) = delete;

    // Runs the steps in order on a worker attached as Sesion is, each committed
    // when it ends, while the calling (GUI) thread processes events; returns when
    // they are over. A step's error is raised here; a cancelled run raises the
    // silent abort, its step rolled back.
    void Ejecutar(const TDatosSesion &Sesion, const std::vector<Paso> &Pasos);
    // Stops the run in course, if any (its statement fails at once); from the GUI thread.
    void Cancelar();
    bool EnCurso() const { return enCurso_; }
    bool Cancelado() const { return cancelado_; }

    // Cancels every run in course and waits for it: the program is closing.
    static void CancelarTodos();

private:
    void Trabajar(const std::function<void(fb::Database &)> &Conectar, const std::vector<Paso> &Pasos);
    std::mutex m_;
    fb::Database *base_ = nullptr;  // the worker's attachment while it is open
    std::atomic<bool> cancelado_{false};
    std::atomic<bool> enCurso_{false};
    std::exception_ptr error_;
};

}  // namespace analitica
