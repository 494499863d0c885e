/*
 * Holds the editable list of shipping addresses for a range of dates, with their order, send flag,
 * distribution form and route, and writes the changes back. Cargar copies the query's rows into
 * the list and keeps a snapshot of the savable fields of each row in Guardados_; Guardar compares
 * the rows with those snapshots and updates only the ones that differ. The methods in between edit
 * the list alone, and those that touch savable fields raise Modificada_. Rows are found again by
 * IDCONTRATOSENVIOS, because sorting and filtering move the cursor. Releer reuses the dates kept
 * by Cargar, which therefore has to run first.
 */
#include "modulo/consultas/ListaRutaOrden.h"

#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// List field <- query column, as loaded (the names that differ; the rest keep theirs).
struct TCopia {
    const char *lista;
    const char *consulta;
};
// A list field without a pair here is looked up in the query under its own name.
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

// Treats NULL as 0, so that an empty id and a 0 compare as equal in the snapshots.
int Entero(const QVariant &v) { return v.isNull() ? 0 : v.toInt(); }

}  // namespace

TListaRutaOrden::TListaRutaOrden(TDatosComunes &Datos) : Datos_(Datos) {}

// Copies the query's current row into a new list row or over the current one; the caller has to
// place both cursors first.
void TListaRutaOrden::CopiarFila(bool Nueva) {
    db::DataSet &q = Datos_.qDireccionesRutaOrden;
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (Nueva) l.append();
    else l.edit();
    for (db::Field *f : l.fields()) {
        const QString nombre = f->fieldName();
        QString origen = nombre;
        for (const TCopia &c : kCopias)
            if (nombre == QLatin1String(c.lista)) origen = QLatin1String(c.consulta);
        if (nombre == QLatin1String("TIPOCONTRATO")) {
            // The type's code, a hyphen and its name, without blanks.
            QString t = q.fieldByName(QStringLiteral("CODIGOTIPOCONTRATO")).asString() + QLatin1Char('-') +
                        q.fieldByName(QStringLiteral("NOMBRETIPOCONTRATO")).asString();
            // Code "02" and name "Anual Plus" give "02-AnualPlus"; blanks within the code go as
            // well.
            f->setValue(t.remove(QLatin1Char(' ')));
            continue;
        }
        db::Field *o = q.findField(origen);
        // A list field with no column in the query is left untouched.
        if (!o) continue;
        const QVariant v = o->value();
        // ENVIARSN and ORDEN keep their NULL, so a row without a position can still be told from
        // one at 0.
        if (f->dataType() == db::FieldType::Integer && nombre != QLatin1String("ENVIARSN") && nombre != QLatin1String("ORDEN"))
            f->setValue(Entero(v));  // empty ids arrive as 0
        else
            f->setValue(v);
    }
    l.post();
    // The row as just read becomes its saved state, so Guardar sees no change until someone edits
    // it.
    Guardados_.insert(l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger(), Actual());
}

// Takes the fields that Guardar writes. A new savable field has to be added here too, or its
// changes would go unnoticed.
TListaRutaOrden::TGuardado TListaRutaOrden::Actual() const {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    auto v = [&](const char *n) { return l.fieldByName(QLatin1String(n)).value(); };
    TGuardado g;
    g.Enviar = Entero(v("ENVIARSN"));
    g.Orden = Entero(v("ORDEN"));
    g.Forma = Entero(v("IDFORMADISTRIBUCION"));
    g.Ruta = Entero(v("IDRUTA"));
    g.Observaciones = l.fieldByName(QStringLiteral("OBSERVACIONES")).asString();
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
    // The filter is off while rows are appended and comes back afterwards as it was.
    const bool filtrada = l.filtered();
    l.setFiltered(false);
    l.close();
    l.open();
    // Snapshots of an earlier load would otherwise stay for rows that are no longer listed.
    Guardados_.clear();
    for (q.first(); !q.eof(); q.next()) CopiarFila(true);
    l.setFiltered(filtrada);
    OrdenarPorOrden();
    l.first();
    Modificada_ = false;
}

void TListaRutaOrden::OrdenarPorOrden() {
    Datos_.RxDireccionesRutaOrden.sortOnFields(QStringLiteral("ORDEN"), true);
}

int TListaRutaOrden::Contar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    DistribucionTotalDirecciones = 0;
    // Switching the filter off and on makes it apply to the current values. It stays on
    // afterwards, and the count covers just the rows it lets through.
    l.setFiltered(false);
    l.setFiltered(true);
    int n = 0;
    for (l.first(); !l.eof(); l.next()) ++n;
    l.first();
    DistribucionTotalDirecciones = n;
    return n;
}

// " 3 " gives 3, while "", "0", "-1" and "2,5" raise. There is no upper limit here; MoverAPosicion
// applies it.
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
    // Remembered because the sort and the walks below move the cursor off the row being moved.
    const int id = l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    OrdenarPorOrden();
    // Positions: the moved row takes Posicion (at most the last one shown); the
    // others keep their numbers except those it passes over, which shift by one,
    // so that no two rows share a number and no gap opens.
    QHash<int, int> nuevo;
    int ultimo = 0;
    for (l.first(); !l.eof(); l.next()) {
        const int orden = l.fieldByName(QStringLiteral("ORDEN")).asInteger();
        nuevo.insert(l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger(), orden);
        ultimo = std::max(ultimo, orden);
    }
    if (!nuevo.contains(id)) return;  // the current row is not shown
    // With 4 as the last number, a request for 99 becomes 4. The inner max keeps the result at 1
    // or more when no row has a position yet.
    Posicion = std::min(Posicion, std::max(ultimo, 1));
    const int viejo = nuevo.value(id);
    // With A1 B2 C3 D4, moving D to 2 gives A1 D2 B3 C4; moving A to 3 gives B1 C2 A3 D4. All
    // numbers are worked out from the old ones before any row is written.
    for (auto it = nuevo.begin(); it != nuevo.end(); ++it) {
        if (it.key() == id) it.value() = Posicion;
        else if (Posicion < viejo && it.value() >= Posicion && it.value() < viejo) ++it.value();
        else if (Posicion > viejo && it.value() > viejo && it.value() <= Posicion) --it.value();
    }
    for (l.first(); !l.eof(); l.next()) {
        const int fila = l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
        const int n = nuevo.value(fila);
        // NULL reads as 0, so a row without a position whose number is 0 is still written; the
        // other equal rows are skipped.
        if (l.fieldByName(QStringLiteral("ORDEN")).asInteger() == n && !l.fieldByName(QStringLiteral("ORDEN")).isNull())
            continue;
        l.edit();
        l.fieldByName(QStringLiteral("ORDEN")).setValue(n);
        l.post();
    }
    OrdenarPorOrden();
    l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
    Modificada_ = true;
}

void TListaRutaOrden::Renumerar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    OrdenarPorOrden();
    // The ids are gathered in order first, because the next loop changes the very field the list
    // is sorted on. Shown rows at 2, 5 and 9 become 1, 2 and 3.
    QList<int> ids;
    for (l.first(); !l.eof(); l.next()) ids << l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    int n = 0;
    for (int id : ids) {
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        l.edit();
        l.fieldByName(QStringLiteral("ORDEN")).setValue(++n);
        l.post();
    }
    OrdenarPorOrden();
    l.first();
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
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    // The form's code and name, as the list shows and the labels print them.
    QVariant codigo, nombre;
    // With Forma 0 the code and name stay null, so the rows below lose their distribution form.
    if (Forma != 0 && !IdsEnvios.isEmpty()) {
        TSentenciaSQL &s = Datos_.IBSQLUpdateDireccionesRutaOrden;
        fb::Transaction *tr = s.transaction();
        // The look-up shares the update statement's transaction, which has to be active before a
        // statement can run in it.
        if (tr) tr->ensureStarted();
        fb::Statement q(s.database(), tr);
        q.prepare(QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSFORMADISTRIBUCION "
                                 "WHERE IDCONTRATOSFORMADISTRIBUCION = :ID"));
        q.setParam(QStringLiteral("ID"), Forma);
        q.open();
        if (q.fetch()) {
            codigo = q.value(0);
            nombre = q.value(1);
        }
        q.close();
    }
    const bool filtrada = l.filtered();
    // The ids may belong to rows that the filter hides, and an edit could make a row stop passing
    // it halfway through.
    l.setFiltered(false);
    int n = 0;
    for (int id : IdsEnvios) {
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        l.edit();
        l.fieldByName(QStringLiteral("IDFORMADISTRIBUCION")).setValue(Forma);
        l.fieldByName(QStringLiteral("CODIGOFORMADISTRIBUCION")).setValue(codigo);
        l.fieldByName(QStringLiteral("NOMBREFORMADISTRIBUCION")).setValue(nombre);
        // Route 0 means leave each row's route as it is, unlike form 0, which is written.
        if (Ruta != 0) l.fieldByName(QStringLiteral("IDRUTA")).setValue(Ruta);
        l.post();
        ++n;
    }
    l.setFiltered(filtrada);
    if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
    if (n) Modificada_ = true;
    // Counts the rows found and changed, which can be fewer than the ids given.
    return n;
}

int TListaRutaOrden::CambiarZonaCliente(int IdCliente, int IdZona, const QString &Codigo, const QString &Nombre) {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    // A pending edit is posted before the cursor moves away from its row.
    if (l.isEditing()) l.post();
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    const bool filtrada = l.filtered();
    l.setFiltered(false);
    QList<int> ids;
    for (l.first(); !l.eof(); l.next())
        if (l.fieldByName(QStringLiteral("IDCLIENTE")).asInteger() == IdCliente)
            ids << l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    // The zone fields are not part of the snapshot, so this leaves Modificada_ alone and Guardar
    // does not write them.
    for (int id : ids) {
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        l.edit();
        l.fieldByName(QStringLiteral("IDZONACLIENTE")).setValue(IdZona);
        l.fieldByName(QStringLiteral("CODIGOZONACLIENTE")).setValue(Codigo);
        l.fieldByName(QStringLiteral("NOMBREZONACLIENTE")).setValue(Nombre);
        l.post();
    }
    l.setFiltered(filtrada);
    if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
    return static_cast<int>(ids.size());
}

void TListaRutaOrden::Releer(const QList<int> &IdsEnvios) {
    if (IdsEnvios.isEmpty()) return;
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    TqvIBQuery &q = Datos_.qDireccionesRutaOrden;
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    const bool filtrada = l.filtered();
    l.setFiltered(false);
    q.close();
    q.paramByName(QStringLiteral("FECHAINICIO")).setValue(Inicio_);
    q.paramByName(QStringLiteral("FECHAFIN")).setValue(Fin_);
    q.open();
    for (int id : IdsEnvios) {
        // An address that the query no longer returns keeps its present row in the list.
        if (!q.locate(QStringLiteral("IDENVIOS"), id)) continue;
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        // Replaces the whole row and its snapshot with the database values, including edits of
        // that row not yet saved.
        CopiarFila(false);
    }
    l.setFiltered(filtrada);
    if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
}

int TListaRutaOrden::Guardar() {
    db::DataSet &l = Datos_.RxDireccionesRutaOrden;
    if (l.isEditing()) l.post();
    const bool filtrada = l.filtered();
    const int actual = l.isEmpty() ? 0 : l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    struct TFila {
        int Id;
        TGuardado G;
    };
    QList<TFila> cambiadas;
    l.setFiltered(false);  // the rows the filter hides are written too
    for (l.first(); !l.eof(); l.next()) {
        const int id = l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
        const TGuardado g = Actual();
        auto it = Guardados_.constFind(id);
        // A row without a snapshot counts as changed. The values are copied out, so the updates
        // below do not depend on the cursor.
        if (it == Guardados_.constEnd() || !(it.value() == g)) cambiadas.push_back({id, g});
    }
    // Used on success and on failure alike, so that the user finds the same filter and current
    // row.
    auto restaurar = [&] {
        l.setFiltered(filtrada);
        if (actual) l.locate(QStringLiteral("IDCONTRATOSENVIOS"), actual);
    };
    TSentenciaSQL &s = Datos_.IBSQLUpdateDireccionesRutaOrden;
    // A transaction of its own, with the shared one's parameters when there is one, so that the
    // whole save is stored or undone without touching other work.
    fb::Transaction tr(s.database(), s.transaction() ? s.transaction()->params() : fb::TransactionParams{});
    try {
        tr.start();
        {
            // The inner block destroys the statement before its transaction is committed.
            fb::Statement u(s.database(), &tr);
            u.prepare(s.SQL());
            // A form or route of 0 is stored as NULL; the send flag and the order keep their 0.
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
    } catch (...) {
        try {
            if (tr.isActive()) tr.rollback();
        } catch (...) {
            // The commit's own error goes on below; nothing was stored.
        }
        restaurar();
        // The inner handler has ended by now, so this rethrows the error that stopped the save and
        // not one from the rollback.
        throw;
    }
    // Updated only after the commit: when a save fails, the same rows still differ from their
    // snapshots and are written by the next attempt.
    for (const TFila &f : cambiadas) Guardados_.insert(f.Id, f.G);
    restaurar();
    Modificada_ = false;
    return static_cast<int>(cambiadas.size());
}
