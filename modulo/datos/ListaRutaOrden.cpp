#include "modulo/datos/ListaRutaOrden.h"

#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/fb/fb.h"
#include "qvlib/qvPanelEspera.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// List field <- query column, as loaded (the names that differ; the rest keep theirs).
struct TCopia {
    const char *lista;
    const char *consulta;
};
const TCopia kCopias[] = {
    {"IDCONTRATOSENVIOS", "IDENVIOS"},
    {"PERIODO", "ANIO"},
    {"DIRECCION", "DIRECCIONNORMAL"},
    {"LOCALIDAD", "LOCALIDADNORMAL"},
    {"CODPOSTAL", "CODIGOPOSTALNORMAL"},
    {"PROVINCIA", "PROVINCIANORMAL"},
    {"PAIS", "PAISNORMAL"},
    {"TELEFONO", "TELEFONONORMAL"},
    {"EMAIL", "EMAILNORMAL"},
    {"CODIGOZONADIRECCION", "CODIGOZONADIR"},
    {"NOMBREZONADIRECCION", "NOMBREZONADIR"},
};

int Entero(const QVariant &v) { return v.isNull() ? 0 : v.toInt(); }

// Lets the window repaint and its busy bar move between rows of a long walk.
void Bombear() { TqvPanelEspera::Bombear(); }

}  // namespace

// The list's fields that a walk over every row reads, found once and not by
// name on each row.
struct TListaRutaOrden::TCampos {
    explicit TCampos(db::DataSet &l)
        : Id(&l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS"))),
          Enviar(&l.fieldByName(QStringLiteral("ENVIARSN"))),
          Orden(&l.fieldByName(QStringLiteral("ORDEN"))),
          Forma(&l.fieldByName(QStringLiteral("IDFORMADISTRIBUCION"))),
          Ruta(&l.fieldByName(QStringLiteral("IDRUTA"))),
          Observaciones(&l.fieldByName(QStringLiteral("OBSERVACIONES"))),
          Cliente(&l.fieldByName(QStringLiteral("IDCLIENTE"))) {}
    db::Field *Id, *Enviar, *Orden, *Forma, *Ruta, *Observaciones, *Cliente;
};

// How a query row becomes a list row: each list field with the query column it
// takes, resolved once per load.
struct TListaRutaOrden::TCopiaFila {
    TCopiaFila(db::DataSet &l, db::DataSet &q) : Campos(l) {
        for (db::Field *f : l.fields()) {
            const QString nombre = f->fieldName();
            if (nombre == QLatin1String("TIPOCONTRATO")) {
                TipoContrato = f;
                continue;
            }
            QString origen = nombre;
            for (const TCopia &c : kCopias)
                if (nombre == QLatin1String(c.lista)) origen = QLatin1String(c.consulta);
            db::Field *o = q.findField(origen);
            if (!o) continue;
            // Empty ids arrive as 0; ENVIARSN and ORDEN keep what the column holds.
            const bool entero = f->dataType() == db::FieldType::Integer && nombre != QLatin1String("ENVIARSN") &&
                                nombre != QLatin1String("ORDEN");
            Pares.push_back({f, o, entero});
        }
        CodigoTipo = q.findField(QStringLiteral("CODIGOTIPOCONTRATO"));
        NombreTipo = q.findField(QStringLiteral("NOMBRETIPOCONTRATO"));
    }
    struct TPar {
        db::Field *Lista, *Consulta;
        bool Entero;
    };
    TCampos Campos;
    std::vector<TPar> Pares;
    db::Field *TipoContrato = nullptr, *CodigoTipo = nullptr, *NombreTipo = nullptr;
};

TListaRutaOrden::TListaRutaOrden(TDatosComunes &Datos) : Datos_(Datos) {}

void TListaRutaOrden::CopiarFila(const TCopiaFila &Copia, bool Nueva) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (Nueva)
        l.append();
    else
        l.edit();
    for (const TCopiaFila::TPar &p : Copia.Pares) {
        const QVariant v = p.Consulta->value();
        p.Lista->setValue(p.Entero ? QVariant(Entero(v)) : v);
    }
    if (Copia.TipoContrato) {
        // The type's code, a hyphen and its name, without blanks.
        QString t = (Copia.CodigoTipo ? Copia.CodigoTipo->asString() : QString()) + QLatin1Char('-') +
                    (Copia.NombreTipo ? Copia.NombreTipo->asString() : QString());
        Copia.TipoContrato->setValue(t.remove(QLatin1Char(' ')));
    }
    l.post();
    Guardados_.insert(Copia.Campos.Id->asInteger(), Actual(Copia.Campos));
}

TListaRutaOrden::TGuardado TListaRutaOrden::Actual(const TCampos &c) {
    TGuardado g;
    g.Enviar = Entero(c.Enviar->value());
    g.Orden = Entero(c.Orden->value());
    g.Forma = Entero(c.Forma->value());
    g.Ruta = Entero(c.Ruta->value());
    g.Observaciones = c.Observaciones->asString();
    return g;
}

void TListaRutaOrden::Cargar(const QDateTime &Inicio, const QDateTime &Fin) {
    Inicio_ = Inicio;
    Fin_ = Fin;
    TqvIBQuery &q = Datos_.qDireccionesRutaOrden;
    q.close();
    q.paramByName(QStringLiteral("FECHAINICIO")).setValue(Inicio);
    q.paramByName(QStringLiteral("FECHAFIN")).setValue(Fin);
    q.open();
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    const bool filtrada = l.filtered();
    {
        // The grid follows once at the end, not row by row.
        db::ControlsDisabled quieta(l);
        db::ControlsDisabled quietaConsulta(q);
        l.setFiltered(false);
        l.close();
        l.open();
        Guardados_.clear();
        const TCopiaFila copia(l, q);
        // Its rows read in the background, then copied here.
        db::fetchRemainingRows(q);
        for (q.first(); !q.eof(); q.next()) {
            CopiarFila(copia, true);
            Bombear();
        }
        l.setFiltered(filtrada);
        OrdenarPorOrden();
        l.first();
    }
    Modificada_ = false;
}

void TListaRutaOrden::OrdenarPorOrden() { Datos_.RxDireccionesRutaOrden.sortOnFields(QStringLiteral("ORDEN"), true); }

int TListaRutaOrden::Contar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    Datos_.FiltroDistribucion.TotalDirecciones = 0;
    int n = 0;
    {
        db::ControlsDisabled quieta(l);
        l.setFiltered(false);
        l.setFiltered(true);
        n = l.recordCount();
        l.first();
    }
    Datos_.FiltroDistribucion.TotalDirecciones = n;
    return n;
}

int TListaRutaOrden::LeerPosicion(const QString &Texto) {
    bool ok = false;
    const int n = Texto.trimmed().toInt(&ok);
    if (!ok || n < 1)
        throw std::runtime_error(
            QStringLiteral("«%1» no es una posición válida: escriba un número entero a partir de 1.")
                .arg(Texto.trimmed())
                .toStdString());
    return n;
}

void TListaRutaOrden::MoverAPosicion(int Posicion) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (l.isEmpty()) return;
    if (Posicion < 1) throw std::runtime_error("La posición debe ser un número a partir de 1.");
    const TCampos c(l);
    const int id = c.Id->asInteger();
    db::ControlsDisabled quieta(l);
    OrdenarPorOrden();
    // Positions: the moved row takes Posicion (at most the last one shown); the
    // others keep their numbers except those it passes over, which shift by one,
    // so that no two rows share a number and no gap opens.
    QHash<int, int> nuevo;
    int ultimo = 0;
    for (l.first(); !l.eof(); l.next()) {
        const int orden = c.Orden->asInteger();
        nuevo.insert(c.Id->asInteger(), orden);
        ultimo = std::max(ultimo, orden);
    }
    if (!nuevo.contains(id)) return;  // the current row is not shown
    Posicion = std::min(Posicion, std::max(ultimo, 1));
    const int viejo = nuevo.value(id);
    for (auto it = nuevo.begin(); it != nuevo.end(); ++it) {
        if (it.key() == id)
            it.value() = Posicion;
        else if (Posicion < viejo && it.value() >= Posicion && it.value() < viejo)
            ++it.value();
        else if (Posicion > viejo && it.value() > viejo && it.value() <= Posicion)
            --it.value();
    }
    for (l.first(); !l.eof(); l.next()) {
        const int n = nuevo.value(c.Id->asInteger());
        if (c.Orden->asInteger() == n && !c.Orden->isNull()) continue;
        l.edit();
        c.Orden->setValue(n);
        l.post();
        Bombear();
    }
    OrdenarPorOrden();
    l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
    Modificada_ = true;
}

void TListaRutaOrden::Renumerar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    const TCampos c(l);
    {
        db::ControlsDisabled quieta(l);
        OrdenarPorOrden();
        // Numbering a row leaves it where it is: one walk in the sorted order.
        int n = 0;
        for (l.first(); !l.eof(); l.next()) {
            l.edit();
            c.Orden->setValue(++n);
            l.post();
            Bombear();
        }
        OrdenarPorOrden();
        l.first();
    }
    Modificada_ = true;
}

void TListaRutaOrden::MarcarEnviar(bool Enviar) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (l.isEmpty()) return;
    l.edit();
    l.fieldByName(QStringLiteral("ENVIARSN")).setValue(Enviar ? 1 : 0);
    l.post();
    Modificada_ = true;
}

int TListaRutaOrden::AsignarFormaYRuta(const QList<int> &IdsEnvios, int Forma, int Ruta) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    // The form's code and name, as the list shows and the labels print them.
    QVariant codigo, nombre;
    if (Forma != 0 && !IdsEnvios.isEmpty()) {
        TSentenciaSQL &s = Datos_.IBSQLUpdateDireccionesRutaOrden;
        fb::Transaction *tr = s.transaction();
        if (tr) tr->ensureStarted();
        fb::Statement q(s.database(), tr);
        q.prepare(
            QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSFORMADISTRIBUCION "
                           "WHERE IDCONTRATOSFORMADISTRIBUCION = :ID"));
        q.setParam(QStringLiteral("ID"), Forma);
        q.open();
        if (q.fetch()) {
            codigo = q.value(0);
            nombre = q.value(1);
        }
        q.close();
    }
    const QSet<int> elegidas(IdsEnvios.begin(), IdsEnvios.end());
    const TCampos c(l);
    db::Field &codigoForma = l.fieldByName(QStringLiteral("CODIGOFORMADISTRIBUCION"));
    db::Field &nombreForma = l.fieldByName(QStringLiteral("NOMBREFORMADISTRIBUCION"));
    const int n = EditarFilas([&] { return elegidas.contains(c.Id->asInteger()); },
                              [&] {
                                  c.Forma->setValue(Forma);
                                  codigoForma.setValue(codigo);
                                  nombreForma.setValue(nombre);
                                  if (Ruta != 0) c.Ruta->setValue(Ruta);
                              });
    if (n) Modificada_ = true;
    return n;
}

int TListaRutaOrden::CambiarZonaCliente(int IdCliente, int IdZona, const QString &Codigo, const QString &Nombre) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (l.isEditing()) l.post();
    const TCampos c(l);
    db::Field &idZona = l.fieldByName(QStringLiteral("IDZONACLIENTE"));
    db::Field &codigoZona = l.fieldByName(QStringLiteral("CODIGOZONACLIENTE"));
    db::Field &nombreZona = l.fieldByName(QStringLiteral("NOMBREZONACLIENTE"));
    return EditarFilas([&] { return c.Cliente->asInteger() == IdCliente; },
                       [&] {
                           idZona.setValue(IdZona);
                           codigoZona.setValue(Codigo);
                           nombreZona.setValue(Nombre);
                       });
}

int TListaRutaOrden::EditarFilas(const std::function<bool()> &Elegida, const std::function<void()> &Cambiar) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    db::ControlsDisabled quieta(l);
    const bool filtrada = l.filtered();
    l.setFiltered(false);
    // One walk over the list, not a search for each row.
    int n = 0;
    for (l.first(); !l.eof(); l.next()) {
        if (!Elegida()) continue;
        l.edit();
        Cambiar();
        l.post();
        ++n;
        Bombear();
    }
    l.setFiltered(filtrada);
    if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
    return n;
}

void TListaRutaOrden::Releer(const QList<int> &IdsEnvios) {
    if (IdsEnvios.isEmpty()) return;
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    TqvIBQuery &q = Datos_.qDireccionesRutaOrden;
    // The list's own query narrowed to one address (its last line is the order):
    // one row read by its key, not the whole list again.
    db::Query una;
    una.setDatabase(q.database());
    una.setTransaction(q.transaction());
    QStringList lineas = q.sql().lines();
    lineas.insert(lineas.size() - 1, QStringLiteral("  AND E.IDENVIOS = :IDENVIOS"));
    una.sql() = lineas;
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    db::ControlsDisabled quieta(l);
    const bool filtrada = l.filtered();
    l.setFiltered(false);
    for (int id : IdsEnvios) {
        una.close();
        AsignarParametrosEmpresa(&una);
        una.paramByName(QStringLiteral("FECHAINICIO")).setValue(Inicio_);
        una.paramByName(QStringLiteral("FECHAFIN")).setValue(Fin_);
        una.paramByName(QStringLiteral("IDENVIOS")).setValue(id);
        una.open();
        if (una.isEmpty()) continue;
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        CopiarFila(TCopiaFila(l, una), false);
    }
    una.close();
    l.setFiltered(filtrada);
    if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
}

int TListaRutaOrden::Guardar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (l.isEditing()) l.post();
    const bool filtrada = l.filtered();
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    using TFila = TFilaGuardar;
    QList<TFila> cambiadas;
    db::ControlsDisabled quieta(l);
    {
        const TCampos c(l);
        l.setFiltered(false);  // the rows the filter hides are written too
        for (l.first(); !l.eof(); l.next()) {
            const int id = c.Id->asInteger();
            const TGuardado g = Actual(c);
            auto it = Guardados_.constFind(id);
            if (it == Guardados_.constEnd() || !(it.value() == g)) cambiadas.push_back({id, g});
            Bombear();
        }
    }
    auto restaurar = [&] {
        l.setFiltered(filtrada);
        if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
    };
    TSentenciaSQL &s = Datos_.IBSQLUpdateDireccionesRutaOrden;
    fb::Transaction tr(s.database(), s.transaction() ? s.transaction()->params() : fb::TransactionParams{});
    try {
        // The statements and the commit touch the database only: they may run
        // in the background while the window shows its busy bar.
        db::runLongCall([&] {
            tr.start();
            ComprobarRutas(tr, cambiadas);
            {
                fb::Statement u(s.database(), &tr);
                u.prepare(s.SQL());
                auto nulo = [](const QVariant &v) { return Entero(v) == 0 ? QVariant() : QVariant(Entero(v)); };
                for (const TFila &f : cambiadas) {
                    u.setParam(QStringLiteral("ENVIARSN"), Entero(f.G.Enviar));
                    u.setParam(QStringLiteral("ORDEN"), Entero(f.G.Orden));
                    u.setParam(QStringLiteral("IDFORMADISTRIBUCION"), nulo(f.G.Forma));
                    u.setParam(QStringLiteral("IDRUTA"), nulo(f.G.Ruta));
                    u.setParam(QStringLiteral("OBSERVACIONES"), f.G.Observaciones);
                    u.setParam(QStringLiteral("IDENVIOS"), f.Id);
                    u.execute();
                }
            }
            tr.commit();
        });
    } catch (...) {
        try {
            if (tr.isActive()) tr.rollback();
        } catch (...) {
            // The commit's own error goes on below; nothing was stored.
        }
        restaurar();
        throw;
    }
    for (const TFila &f : cambiadas) Guardados_.insert(f.Id, f.G);
    restaurar();
    Modificada_ = false;
    return static_cast<int>(cambiadas.size());
}

void TListaRutaOrden::ComprobarRutas(fb::Transaction &Tr, const QList<TFilaGuardar> &Cambiadas) {
    if (Cambiadas.isEmpty()) return;
    // A route is a distribution form and a route (0 for none), as the list numbers them.
    using TRuta = QPair<int, int>;
    auto ruta = [](const TGuardado &g) { return TRuta(Entero(g.Forma), Entero(g.Ruta)); };
    QSet<TRuta> rutas;
    QHash<int, bool> comprobar;  // id -> written by this save
    for (const TFilaGuardar &f : Cambiadas) {
        rutas.insert(ruta(f.G));
        if (auto it = Guardados_.constFind(f.Id); it != Guardados_.constEnd()) rutas.insert(ruta(it.value()));
        comprobar.insert(f.Id, true);
    }
    for (auto it = Guardados_.constBegin(); it != Guardados_.constEnd(); ++it)
        if (!comprobar.contains(it.key()) && rutas.contains(ruta(it.value()))) comprobar.insert(it.key(), false);

    const QString cambiada = QStringLiteral(
        "Otro usuario ha cambiado el orden de la ruta mientras usted la ordenaba: no se ha guardado nada.");
    TSentenciaSQL &s = Datos_.IBSQLUpdateDireccionesRutaOrden;
    // By key, a batch at a time; the last batch repeats its last key.
    constexpr int kLote = 100;
    QStringList marcas;
    for (int i = 0; i < kLote; ++i) marcas << QStringLiteral(":I%1").arg(i);
    const QString columnas = QStringLiteral(
                                 "SELECT IDENVIOS, ENVIARSN, ORDEN, IDFORMADISTRIBUCION, IDRUTA, OBSERVACIONES\n"
                                 "FROM CONTRATOSENVIOS WHERE IDENVIOS IN (%1)")
                                 .arg(marcas.join(QStringLiteral(", ")));
    // The rows of those routes held until the commit: a save of the same route
    // by another user meanwhile waits for nothing and is refused as well.
    fb::Statement bloqueo(s.database(), &Tr);
    bloqueo.prepare(columnas + QStringLiteral("\nWITH LOCK"));
    const QList<int> ids = comprobar.keys();
    QSet<int> vistas;
    auto lote = [&](fb::Statement &q, int desde) {
        for (int i = 0; i < kLote; ++i) q.setParam(i, ids[std::min(desde + i, static_cast<int>(ids.size()) - 1)]);
        q.open();
        while (q.fetch()) {
            const int id = q.value(0).toInt();
            vistas.insert(id);
            TGuardado ahora;
            ahora.Enviar = Entero(q.value(1));
            ahora.Orden = Entero(q.value(2));
            ahora.Forma = Entero(q.value(3));
            ahora.Ruta = Entero(q.value(4));
            ahora.Observaciones = q.value(5).toString();
            const TGuardado leido = Guardados_.value(id);
            // A row this save writes must be as read; the others only keep their place.
            const bool igual =
                comprobar.value(id) ? ahora == leido : ahora.Orden == leido.Orden && ruta(ahora) == ruta(leido);
            if (!igual) {
                q.close();
                throw TRutaCambiada(cambiada.toStdString());
            }
        }
        q.close();
    };
    try {
        for (int desde = 0; desde < ids.size(); desde += kLote) lote(bloqueo, desde);
    } catch (const fb::Error &e) {
        if (e.kind() != fb::ErrorKind::LockConflict) throw;
        throw TRutaCambiada(QStringLiteral("Otro usuario está guardando el orden de la ruta en este momento: no se ha "
                                           "guardado nada.")
                                .toStdString());
    }
    // A row gone is a change too.
    if (vistas.size() != ids.size()) throw TRutaCambiada(cambiada.toStdString());

    // The list's other rows that another user moved into one of those routes.
    fb::Statement lectura(s.database(), &Tr);
    lectura.prepare(columnas);
    QList<int> resto;
    for (auto it = Guardados_.constBegin(); it != Guardados_.constEnd(); ++it)
        if (!comprobar.contains(it.key())) resto << it.key();
    for (int desde = 0; desde < resto.size(); desde += kLote) {
        for (int i = 0; i < kLote; ++i)
            lectura.setParam(i, resto[std::min(desde + i, static_cast<int>(resto.size()) - 1)]);
        lectura.open();
        while (lectura.fetch()) {
            TGuardado ahora;
            ahora.Forma = Entero(lectura.value(3));
            ahora.Ruta = Entero(lectura.value(4));
            if (rutas.contains(ruta(ahora))) {
                lectura.close();
                throw TRutaCambiada(cambiada.toStdString());
            }
        }
        lectura.close();
    }
}
