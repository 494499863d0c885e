#include "qvlib/qvGuardadoRejillas.h"

#include "plataforma/sistema/inifile.h"
#include "qvlib/qvServicios.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TSeccion {
    QString Fichero, Seccion;
    TEntradasRejilla Entradas;
    bool Es(const QString &F, const QString &S) const {
        return Fichero == F && Seccion.compare(S, Qt::CaseInsensitive) == 0;
    }
};

// The section's entries as the file holds them.
TEntradasRejilla SeccionDe(const sys::IniFile &Ini, const QString &Seccion) {
    TEntradasRejilla e;
    for (const QString &k : Ini.readSection(Seccion)) e.append({k, Ini.readString(Seccion, k)});
    return e;
}

bool EnElGuiThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

struct TGuardadoRejillas::Estado {
    std::mutex m;
    std::condition_variable cv;
    std::vector<TSeccion> cola;         // handed over, the latest of each section
    std::vector<TSeccion> escribiendo;  // taken by the thread, not in the file yet
    bool ocupado = false;
    bool fin = false;
    QString avisado;                              // the file told as unwritable, until a save of it succeeds
    std::vector<QPair<QString, QString>> fallos;  // file and reason, to be told
    std::thread hilo;
    QObject receptor;  // where the GUI thread is told of a failure

    void Trabajar();
    void Escribir(std::vector<QPair<QString, QString>> &Resultados) const;
    void Contar();
};

TGuardadoRejillas &TGuardadoRejillas::Instancia() {
    static TGuardadoRejillas g;
    return g;
}

namespace {

// What is pending goes to the file before the program's end takes Qt away.
void VaciarAlTerminar() { TGuardadoRejillas::Instancia().Esperar(); }

}  // namespace

TGuardadoRejillas::TGuardadoRejillas() : e_(std::make_unique<Estado>()) {
    if (QCoreApplication::instance()) qAddPostRoutine(VaciarAlTerminar);
}

TGuardadoRejillas::~TGuardadoRejillas() {
    {
        std::lock_guard<std::mutex> l(e_->m);
        e_->fin = true;
    }
    e_->cv.notify_all();
    if (e_->hilo.joinable()) e_->hilo.join();
}

void TGuardadoRejillas::Guardar(const QString &Fichero, const QString &Seccion, TEntradasRejilla Entradas) {
    {
        std::lock_guard<std::mutex> l(e_->m);
        bool dada = false;
        for (TSeccion &s : e_->cola)
            if (s.Es(Fichero, Seccion)) {
                s.Entradas = std::move(Entradas);
                dada = true;
                break;
            }
        if (!dada) e_->cola.push_back({Fichero, Seccion, std::move(Entradas)});
        if (!e_->hilo.joinable()) e_->hilo = std::thread([e = e_.get()] { e->Trabajar(); });
    }
    e_->cv.notify_all();
}

TEntradasRejilla TGuardadoRejillas::Leer(const QString &Fichero, const QString &Seccion) {
    {
        std::lock_guard<std::mutex> l(e_->m);
        for (const std::vector<TSeccion> *v : {&e_->cola, &e_->escribiendo})
            for (const TSeccion &s : *v)
                if (s.Es(Fichero, Seccion)) return s.Entradas;
    }
    const sys::IniFile ini(Fichero, sys::IniFile::Mode::Buffered);
    return SeccionDe(ini, Seccion);
}

void TGuardadoRejillas::Esperar() {
    {
        std::unique_lock<std::mutex> l(e_->m);
        e_->cv.wait(l, [this] { return e_->cola.empty() && !e_->ocupado; });
    }
    // A program that ends tells nothing more.
    if (EnElGuiThread() && !QCoreApplication::closingDown()) e_->Contar();
}

void TGuardadoRejillas::Estado::Trabajar() {
    for (;;) {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return fin || !cola.empty(); });
        if (cola.empty()) return;
        escribiendo.swap(cola);
        ocupado = true;
        l.unlock();
        std::vector<QPair<QString, QString>> resultados;
        Escribir(resultados);
        l.lock();
        escribiendo.clear();
        ocupado = false;
        bool contar = false;
        for (const auto &[fichero, motivo] : resultados) {
            if (motivo.isEmpty()) {
                if (avisado == fichero) avisado.clear();
            } else if (avisado != fichero) {
                avisado = fichero;
                fallos.push_back({fichero, motivo});
                contar = true;
            }
        }
        l.unlock();
        cv.notify_all();
        if (contar)
            QMetaObject::invokeMethod(
                &receptor, [this] { Contar(); }, Qt::QueuedConnection);
    }
}

// Each file once, with every section taken for it; the reason when it could
// not be written, empty when it was (or held them all already).
void TGuardadoRejillas::Estado::Escribir(std::vector<QPair<QString, QString>> &Resultados) const {
    std::vector<QString> ficheros;
    for (const TSeccion &s : escribiendo)
        if (std::find(ficheros.begin(), ficheros.end(), s.Fichero) == ficheros.end()) ficheros.push_back(s.Fichero);
    for (const QString &f : ficheros) {
        sys::IniFile ini(f, sys::IniFile::Mode::Buffered);
        bool cambia = false;
        for (const TSeccion &s : escribiendo) {
            if (s.Fichero != f || SeccionDe(ini, s.Seccion) == s.Entradas) continue;
            ini.eraseSection(s.Seccion);
            for (const auto &[clave, valor] : s.Entradas) ini.writeString(s.Seccion, clave, valor);
            cambia = true;
        }
        if (!cambia || ini.updateFile()) {
            Resultados.push_back({f, QString()});
            continue;
        }
        Resultados.push_back({f, ini.lastError()});
        // What could not be written is not tried again as the object goes.
        ini.reload();
    }
}

void TGuardadoRejillas::Estado::Contar() {
    std::vector<QPair<QString, QString>> aContar;
    {
        std::lock_guard<std::mutex> l(m);
        aContar.swap(fallos);
    }
    for (const auto &[fichero, motivo] : aContar)
        qv::AvisarNoGuardado(QStringLiteral("la disposición de las columnas de la lista"), motivo);
}
