#include "analitica/TrabajoAnalitica.h"

#include "analitica/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/fb/cancel.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <thread>
#include <vector>

namespace analitica {

namespace {

std::mutex registroM;
std::vector<TTrabajoAnalitica *> enCurso;

// Registered while a run is in course, so that closing the program (or a forced
// end) cancels it before the databases close.
struct Registro {
    explicit Registro(TTrabajoAnalitica *t) : t_(t) {
        std::lock_guard<std::mutex> g(registroM);
        enCurso.push_back(t_);
    }
    ~Registro() {
        std::lock_guard<std::mutex> g(registroM);
        enCurso.erase(std::remove(enCurso.begin(), enCurso.end(), t_), enCurso.end());
    }
    TTrabajoAnalitica *t_;
};

}  // namespace

TTrabajoAnalitica::~TTrabajoAnalitica() { Cancelar(); }

void TTrabajoAnalitica::Cancelar() {
    cancelado_ = true;
    std::lock_guard<std::mutex> g(m_);
    if (base_) fb::cancelOperation(*base_);
}

void TTrabajoAnalitica::CancelarTodos() {
    std::vector<TTrabajoAnalitica *> t;
    {
        std::lock_guard<std::mutex> g(registroM);
        t = enCurso;
    }
    for (TTrabajoAnalitica *x : t) x->Cancelar();
}

void TTrabajoAnalitica::Trabajar(const std::function<void(fb::Database &)> &Conectar, const std::vector<Paso> &Pasos) {
    fb::Database base;
    try {
        Conectar(base);
        {
            std::lock_guard<std::mutex> g(m_);
            base_ = &base;
        }
        for (const Paso &paso : Pasos) {
            if (cancelado_) break;
            fb::Transaction tr(&base);
            tr.setParams(ParametrosLectura());
            tr.setAllowAutoStart(false);
            tr.setAutoStopAction(fb::EndAction::Rollback);
            tr.start();
            try {
                paso(base, tr);
                // A cancel that came after the statement's end still keeps what was there.
                if (cancelado_)
                    tr.rollback();
                else
                    tr.commit();
            } catch (...) {
                try {
                    if (tr.isActive()) tr.rollback();
                } catch (...) {
                    // The first error goes on below; the load only read.
                }
                throw;
            }
        }
    } catch (...) {
        if (!cancelado_) error_ = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> g(m_);
        base_ = nullptr;
    }
    try {
        if (base.isConnected()) base.detach();
    } catch (...) {
        // The load's own connection, done with: its outcome is already in error_.
    }
}

void TTrabajoAnalitica::Ejecutar(const TDatosSesion &Sesion, const std::vector<Paso> &Pasos) {
    if (enCurso_) throw std::logic_error("Ya hay un trabajo en curso.");
    cancelado_ = false;
    error_ = nullptr;
    enCurso_ = true;
    Registro registro(this);
    // A forced end (a signal, a failed script step) stops the statement before the cleanups close the databases.
    const int limpieza = RegistrarLimpiezaTerminacion([this] { Cancelar(); });
    QEventLoop bucle;
    std::atomic<bool> terminado{false};
    std::thread hilo([&, conectar = Sesion.ConectarOtra()] {
        Trabajar(conectar, Pasos);
        terminado = true;
        QMetaObject::invokeMethod(
            &bucle, [&bucle] { bucle.quit(); }, Qt::QueuedConnection);
    });
    // Nested loops (a message shown meanwhile) may swallow the quit: the loop looks again now and then.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &bucle, [&] {
        if (terminado) bucle.quit();
    });
    vigia.start(50);
    if (!terminado) bucle.exec();
    hilo.join();
    QuitarLimpiezaTerminacion(limpieza);
    enCurso_ = false;
    QCoreApplication::removePostedEvents(&bucle);
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    if (cancelado_) ui::abortSilently();
}

}  // namespace analitica
