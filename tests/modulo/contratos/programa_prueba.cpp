// A second program on the host database for the tests of several users: it opens
// contracts through the module's own data module, as TarvoModulo's contract window
// does, and does one step for each line it reads on standard input:
//   abre CODIGO                    the contract, its latest period on screen
//   edita CONJUNTO CAMPO VALOR     puts the record in edit and sets the field (not saved)
//   guarda CONJUNTO                saves the record (CONJUNTO: cabecera or periodo)
//   edita lista                    puts the contract in edit as the window's navigator does
//   guarda lista                   saves the contract as the window's navigator does
//   muestra CONJUNTO CAMPO         writes "muestra STATE VALUE": the record's state
//                                  (Browse, Edit, Insert) and the field's value
//   conexion                       writes "conexion N": this program's attachment
//   vencimiento                    goes to the period's first due date not billed; writes its id
//   factura                        bills the due date on screen as the billing button does
//   sal                            ends
// Each step's answer is the dialogs it showed ("dialogo TAB title TAB text TAB details", line
// breaks as \n), then "fin ok" or "fin error". Errors are shown as the programs
// show them. The database user and password come from KELVO_USUARIO and KELVO_CLAVE.
#include "anfitrion/Lanzador.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString enUnaLinea(QString t) {
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

TqvIBDataSet &conjunto(TDatosComunes &d, const QString &nombre) {
    if (nombre == QLatin1String("cabecera")) return d.tContratosCabecera;
    if (nombre == QLatin1String("periodo")) return d.tContratosFicha;
    throw std::runtime_error("Conjunto desconocido: " + nombre.toStdString());
}

// One step; false when it failed (its error already shown).
bool paso(TDatosComunes &d, const QStringList &w) {
    const QString orden = w.value(0);
    if (orden == QLatin1String("abre") && w.size() == 2) {
        d.CargarContratosCabecera();
        const QVariant id = [&] {
            fb::Transaction t(&DatosSesion->BaseDatosKelvo);
            t.start();
            fb::Statement q(&DatosSesion->BaseDatosKelvo, &t);
            q.prepare(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = :C"));
            q.setParam(QStringLiteral("C"), w[1]);
            q.open();
            const QVariant v = q.fetch() ? q.value(0) : QVariant();
            q.close();
            t.commit();
            return v;
        }();
        if (id.isNull() || !d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id))
            throw std::runtime_error("No está el contrato " + w[1].toStdString());
        d.ReabrirContratos();
        if (!d.tVencimientos.active()) d.tVencimientos.open();
        return true;
    }
    if (orden == QLatin1String("edita") && w.size() == 2 && w[1] == QLatin1String("lista")) {
        d.RxContratosCabecera.edit();
        return true;
    }
    if (orden == QLatin1String("guarda") && w.size() == 2 && w[1] == QLatin1String("lista")) {
        d.RxContratosCabecera.post();
        return true;
    }
    if (orden == QLatin1String("muestra") && w.size() == 3) {
        const TqvIBDataSet &t = conjunto(d, w[1]);
        const char *estado = t.state() == db::State::Edit     ? "Edit"
                             : t.state() == db::State::Insert ? "Insert"
                                                              : "Browse";
        std::printf("muestra %s %s\n", estado, t.fieldByName(w[2]).asString().toUtf8().constData());
        return true;
    }
    if (orden == QLatin1String("conexion") && w.size() == 1) {
        fb::Transaction t(&DatosSesion->BaseDatosKelvo);
        t.start();
        fb::Statement q(&DatosSesion->BaseDatosKelvo, &t);
        q.prepare(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        q.open();
        std::printf("conexion %lld\n", q.fetch() ? q.value(0).toLongLong() : 0LL);
        q.close();
        t.commit();
        return true;
    }
    if (orden == QLatin1String("edita") && w.size() >= 4) {
        TqvIBDataSet &t = conjunto(d, w[1]);
        if (!t.isEditing()) t.edit();
        t.fieldByName(w[2]).setValue(w.mid(3).join(QLatin1Char(' ')));
        return true;
    }
    if (orden == QLatin1String("guarda") && w.size() == 2) {
        conjunto(d, w[1]).post();
        return true;
    }
    if (orden == QLatin1String("vencimiento") && w.size() == 1) {
        d.tVencimientos.first();
        while (!d.tVencimientos.eof() && d.tVencimientos.fieldByName(QStringLiteral("FACTURADO")).asInteger() != 0)
            d.tVencimientos.next();
        if (d.tVencimientos.eof()) throw std::runtime_error("No queda ningún vencimiento por facturar");
        std::printf("id %d\n", d.tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger());
        return true;
    }
    if (orden == QLatin1String("factura") && w.size() == 1) return d.FacturarVencimientoContrato(false, QDate());
    throw std::runtime_error("Paso desconocido: " + w.join(QLatin1Char(' ')).toStdString());
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "Uso: programa_prueba RUTA\n");
        return 2;
    }
    QString ruta = app.arguments().at(1);
    if (!ruta.contains(QLatin1Char(':'))) ruta = QFileInfo(ruta).absoluteFilePath();
    const anfitrion::Credenciales cred = anfitrion::credencialesInstalacion();
    auto &dialogos = ui::DialogService::instance();
    dialogos.setScript({});
    AplicarContextoSesion(TContextoSesion{.Empresa = 1, .GrupoEmpresas = 1, .Usuario = 2});
    RutaBaseDatos = ruta;
    NombreUsuario = cred.usuario;
    Password = cred.clave;
    TDatosSesion sesion;
    sesion.TerminarPrograma = [] { throw std::runtime_error("Fin forzado"); };
    DatosSesion = &sesion;
    int estado = 0;
    {
        TDatosComunes comunes;
        DatosComunes = &comunes;
        try {
            comunes.AbrirTablasComunes();
            // Another user's lock is given up on soon: the tests wait for nobody.
            comunes.Motor().SegundosEsperaBloqueo = 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Error: %s\n", e.what());
            estado = 1;
        }
        std::printf("listo\n");
        std::fflush(stdout);
        std::string linea;
        while (estado == 0 && std::getline(std::cin, linea)) {
            const QStringList w = QString::fromStdString(linea).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.isEmpty()) continue;
            if (w[0] == QLatin1String("sal")) break;
            dialogos.clearRecord();
            bool ok = false;
            try {
                ok = paso(comunes, w);
            } catch (...) {
                // Reported as the windows report it; the silent abort after it ends the step.
                try {
                    TratarExcepcion(std::current_exception());
                } catch (...) {
                }
            }
            for (const ui::ShownDialog &s : dialogos.record())
                std::printf("dialogo\t%s\t%s\t%s\n", enUnaLinea(s.title).toUtf8().constData(),
                            enUnaLinea(s.text).toUtf8().constData(), enUnaLinea(s.details).toUtf8().constData());
            std::printf("fin %s\n", ok ? "ok" : "error");
            std::fflush(stdout);
        }
        DatosComunes = nullptr;
    }
    DatosSesion = nullptr;
    return estado;
}
