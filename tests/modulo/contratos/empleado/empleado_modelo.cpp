/*
 * Follows database records through the steps of a window test and reports, as tagged Spanish
 * lines, where the stored rows differ from what was confirmed. Preparar has to run first, because
 * the photos and the database reads take their column lists from it. Each step is then bracketed
 * by two Foto calls, and Avanzar compares both photos in the light of the step's effects to update
 * confirmado_, the shared record of what should be stored. LeerBase supplies the stored side
 * through one long-lived transaction, and ComprobarBase uses it to check the followed records.
 * Both sides pass through ValorNormal, so comparing is plain text equality.
 */
#include "tests/modulo/contratos/empleado/empleado_modelo.h"

#include "plataforma/fb/fb.h"

#include <QDateTime>

#include <cmath>

namespace empleado {

namespace {

// Stamps of the datasets and the server, nobody's typing.
const QStringList kAuditoria = {QStringLiteral("FECHAALTA"), QStringLiteral("USUARIOALTA"),
                                QStringLiteral("FECHAMODIFICACION"), QStringLiteral("USUARIOMODIFICACION")};

QString Estado(db::State e) {
    switch (e) {
        case db::State::Edit:
            return QStringLiteral("edición");
        case db::State::Insert:
            return QStringLiteral("alta");
        case db::State::Browse:
            return QStringLiteral("consulta");
        default:
            return QStringLiteral("otro");
    }
}

}  // namespace

// Dataset fields and query results may carry the same value in different types, so each is reduced
// to text by its runtime type. Null and invalid values give an empty string, which makes them
// equal to an empty text and to a column that is absent from a row's map.
QString ValorNormal(const QVariant &Valor) {
    if (!Valor.isValid() || Valor.isNull()) return {};
    switch (Valor.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            const double d = Valor.toDouble();
            // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3", and an integer
            // 12 and a double 12.0 both give "12". Anything smaller than 1e-9 in size becomes "0",
            // so a rounding residue or a negative zero equals a true zero.
            return QString::number(std::abs(d) < 1e-9 ? 0.0 : d, 'g', 15);
        }
        case QMetaType::Bool:
            return Valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::QDateTime:
            return Valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The literal midnight makes a plain date equal to a date-time at 00:00:00 of the same
        // day, whichever of the two types each side delivers.
        case QMetaType::QDate:
            return Valor.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        case QMetaType::QTime:
            return Valor.toTime().toString(QStringLiteral("HH:mm:ss"));
        default:
            break;
    }
    // Only trailing blanks go, so the padding of fixed-width columns does not count as a
    // difference while leading blanks still do.
    QString t = Valor.toString();
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

// Both arguments are kept as references, so the description and the connection must outlive the
// model.
TModelo::TModelo(const TDescripcionVentana &Descripcion, fb::Database &Consulta)
    : d_(Descripcion), consulta_(Consulta) {}

// Closes the read transaction if Lectura ever started one. The catch matters because an exception
// leaving a destructor would end the program.
TModelo::~TModelo() {
    if (lectura_) {
        try {
            lectura_->commit();
        } catch (...) {
            // A read-only transaction has nothing to keep.
        }
    }
}

// Builds the list of comparable columns of each described table from the database's own catalogue,
// leaving out computed columns, one field type and the audit stamps. LeerFila and LeerBase both
// work from these lists, so photo and stored row are compared on the same names.
void TModelo::Preparar() {
    for (const TTablaModelo &t : d_.Tablas) {
        QStringList cols;
        fb::Transaction tr(&consulta_, fb::TransactionParams{fb::Isolation::ReadCommitted, true, false, 0, true});
        tr.start();
        {
            // The inner block destroys the statement before its transaction is committed below.
            fb::Statement q(&consulta_, &tr);
            q.prepare(
                QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF\n"
                               "  JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
                               "WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL\n"
                               "  AND F.RDB$FIELD_TYPE <> 261\n"
                               "ORDER BY RF.RDB$FIELD_POSITION"));
            // The name is matched exactly against the catalogue, so it must be spelled as stored
            // there; otherwise no row comes back and the table gets an empty column list.
            q.setParam(QStringLiteral("T"), t.Tabla);
            q.open();
            while (q.fetch()) {
                const QString c = q.value(0).toString().trimmed().toUpper();
                if (!kAuditoria.contains(c)) cols << c;
            }
            q.close();
        }
        tr.commit();
        columnas_.insert(t.Tabla, cols);
    }
}

const QStringList &TModelo::Columnas(const QString &Tabla) const {
    // Static, so that the reference returned for an unknown table stays valid after the call.
    static const QStringList ninguna;
    auto it = columnas_.constFind(Tabla);
    return it == columnas_.constEnd() ? ninguna : it.value();
}

// The pointer leads into the description's own list; nullptr means that the table is not described
// there.
const TTablaModelo *TModelo::Tabla(const QString &Nombre) const {
    for (const TTablaModelo &t : d_.Tablas)
        if (t.Tabla == Nombre) return &t;
    return nullptr;
}

TFila TModelo::LeerFila(db::DataSet &Ds, const QString &Clave, const QStringList &Columnas, int Indice) {
    TFila f;
    // The fields are read inside the callback, while the dataset presents the row asked for. A
    // column without a field in the dataset is left out of Valores and later compares as empty.
    Ds.readRow(Indice, [&] {
        if (db::Field *k = Ds.findField(Clave)) f.Clave = ValorNormal(k->value());
        for (const QString &c : Columnas)
            if (db::Field *campo = Ds.findField(c)) f.Valores.insert(c, ValorNormal(campo->value()));
    });
    // The dataset has one state, and it belongs to its active row; the other rows cannot be in an
    // edit, so they count as Browse.
    f.Estado = Indice == Ds.activeIndex() ? Ds.state() : db::State::Browse;
    return f;
}

TFoto TModelo::Foto() const {
    TFoto foto;
    for (const TTablaModelo &t : d_.Tablas) {
        // Creates the table's entry before any check, so a table with no dataset, or a closed or
        // empty one, still appears in the photo with no rows.
        QHash<QString, TFila> &filas = foto[t.Tabla];
        db::DataSet *ds = t.DataSet ? t.DataSet() : nullptr;
        if (!ds || !ds->active() || ds->isEmpty()) continue;
        const QStringList &cols = Columnas(t.Tabla);
        const int n = ds->cachedCount();
        auto leer = [&](int i) {
            TFila f = LeerFila(*ds, t.Clave, cols, i);
            // A row without a key cannot be followed and is skipped. If two rows share a key, the
            // one read later stays.
            if (!f.Clave.isEmpty()) filas.insert(f.Clave, f);
        };
        // Up to 300 cached rows are read in full; with 301 or more only the active row is, to
        // bound the cost of a photo. In a large dataset a record can therefore be missing from the
        // second photo just because the cursor moved, which is why Avanzar accepts a row seen on
        // one side alone.
        if (n <= 300) {
            for (int i = 0; i < n; ++i) leer(i);
        } else if (ds->activeIndex() >= 0) {
            leer(ds->activeIndex());
        }
    }
    return foto;
}

// Reads the rows in groups of at most 200 keys, so 450 keys take three queries of 200, 200 and 50.
// Keys go into the IN list as they are, without quotes, which presumes numeric keys. An
// undescribed table or an empty key list gives an empty result without touching the database.
QHash<QString, TFila> TModelo::LeerBase(const QString &Tabla, const QStringList &Claves) {
    QHash<QString, TFila> out;
    const TTablaModelo *t = this->Tabla(Tabla);
    if (!t || Claves.isEmpty()) return out;
    const QStringList &cols = Columnas(Tabla);
    fb::Transaction &tr = Lectura();
    for (int desde = 0; desde < Claves.size(); desde += 200) {
        QStringList trozo = Claves.mid(desde, 200);
        QString sql = QStringLiteral("SELECT %1, %2%3 FROM %4 WHERE %1 IN (%5)")
                          .arg(t->Clave, cols.join(QStringLiteral(", ")),
                               t->Borrado.isEmpty() ? QString() : QStringLiteral(", ") + t->Borrado, Tabla,
                               trozo.join(QStringLiteral(", ")));
        fb::Statement q(&consulta_, &tr);
        q.prepare(sql);
        q.open();
        while (q.fetch()) {
            // The deletion mark is selected last: with three columns, the key is at 0, the columns
            // at 1 to 3 and the mark at 4. A row marked 1 is treated as if it were not there.
            if (!t->Borrado.isEmpty() && q.value(cols.size() + 1).toInt() == 1) continue;
            TFila f;
            f.Clave = ValorNormal(q.value(0));
            for (int i = 0; i < cols.size(); ++i) f.Valores.insert(cols[i], ValorNormal(q.value(i + 1)));
            out.insert(f.Clave, f);
        }
        q.close();
    }
    return out;
}

fb::Transaction &TModelo::Lectura() {
    if (!lectura_) {
        // Read committed and read-only: each statement sees what is committed by
        // then, and one transaction serves the whole run (a start a step would
        // cost a write of the database's header each time).
        lectura_ = std::make_unique<fb::Transaction>(
            &consulta_, fb::TransactionParams{fb::Isolation::ReadCommitted, true, false, 0, true});
        lectura_->start();
    }
    return *lectura_;
}

// Columns outside the set are ignored, so with an empty set any two rows are equal. A column
// missing from one map equals an empty value in the other.
bool TModelo::Iguales(const QMap<QString, QString> &A, const QMap<QString, QString> &B, const QSet<QString> &Columnas) {
    for (const QString &c : Columnas)
        if (A.value(c) != B.value(c)) return false;
    return true;
}

QString TModelo::Diferencias(const QMap<QString, QString> &Esperado, const QMap<QString, QString> &Hallado,
                             const QSet<QString> &Columnas) {
    QStringList d;
    QStringList cols = Columnas.values();
    // A QSet has no fixed order; sorting keeps the message the same from run to run.
    cols.sort();
    for (const QString &c : cols)
        if (Esperado.value(c) != Hallado.value(c))
            d << QStringLiteral("%1: «%2» donde se esperaba «%3»").arg(c, Hallado.value(c), Esperado.value(c));
    return d.join(QStringLiteral(", "));
}

QString TModelo::Cambios(const QMap<QString, QString> &Antes, const QMap<QString, QString> &Ahora,
                         const QSet<QString> &Columnas) {
    QStringList d;
    QStringList cols = Columnas.values();
    cols.sort();
    for (const QString &c : cols)
        if (Antes.value(c) != Ahora.value(c))
            d << QStringLiteral("%1 «%2» → «%3»").arg(c, Antes.value(c), Ahora.value(c));
    return d.join(QStringLiteral(", "));
}

// Takes the starting point of a record the first time it is seen. One in Insert is taken as not
// stored, without a query; any other is read from the database. A record already known is left
// alone, since rereading it would replace what was confirmed with whatever is stored now.
QString TModelo::Conocer(const QString &Tabla, const TFila &Fila) {
    QHash<QString, TConfirmado> &conocidos = confirmado_[Tabla];
    if (conocidos.contains(Fila.Clave)) return {};
    TConfirmado c;
    if (Fila.Estado == db::State::Insert) {
        c.Existe = false;
    } else {
        const QHash<QString, TFila> base = LeerBase(Tabla, {Fila.Clave});
        c.Existe = base.contains(Fila.Clave);
        if (c.Existe) c.Valores = base.value(Fila.Clave).Valores;
    }
    conocidos.insert(Fila.Clave, c);
    return {};
}

void TModelo::Vigilar(TConfirmado &C, const QString &Tabla, const QString &Clave, const QString &Columna) {
    // The stored value is taken once, when the column starts being watched. Taking it again on
    // later typing could absorb an unconfirmed write into the confirmed values and hide it.
    if (C.Vigilados.contains(Columna)) return;
    // What the clerk confirmed of it so far is what the database holds now.
    if (C.Existe) {
        const QHash<QString, TFila> base = LeerBase(Tabla, {Clave});
        if (base.contains(Clave)) C.Valores.insert(Columna, base.value(Clave).Valores.value(Columna));
    }
    C.Vigilados.insert(Columna);
}

// Works in two passes per table. The first finds what was typed and which records left their edit;
// the second judges those against the database. Say record 7 goes from "10" to "12" in a column:
// the column becomes watched with "10" confirmed. If a later step saves it, "12" becomes the
// confirmed value. If a step with no effect on the table ends the edit instead, a stored "12" is
// reported as [sin confirmar] and a stored "10" as [perdido].
QString TModelo::Avanzar(const TFoto &Antes, const TFoto &Despues, const TEfectosPaso &Efectos) {
    QStringList fallos;
    for (const TTablaModelo &t : d_.Tablas) {
        const QHash<QString, TFila> antes = Antes.value(t.Tabla), despues = Despues.value(t.Tabla);
        QStringList claves;
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) claves << it.key();
        // Adds the keys found only in the second photo, so each record of either photo is handled
        // once.
        for (auto it = despues.cbegin(); it != despues.cend(); ++it)
            if (!antes.contains(it.key())) claves << it.key();
        const TEfecto efecto = Efectos.PorTabla.value(t.Tabla, TEfecto::Ninguno);
        QHash<QString, TConfirmado> &conocidos = confirmado_[t.Tabla];
        QStringList salen;  // records that left their edit in this step
        for (const QString &k : std::as_const(claves)) {
            const auto ia = antes.constFind(k), ib = despues.constFind(k);
            const TFila *a = ia != antes.cend() ? &ia.value() : nullptr;
            const TFila *b = ib != despues.cend() ? &ib.value() : nullptr;
            // Has to come before the lookup below, which would otherwise create a blank entry and
            // make Conocer take the record as already known.
            Conocer(t.Tabla, a ? *a : *b);
            TConfirmado &c = conocidos[k];
            if (a && a->Estado == db::State::Insert && !c.Existe) c.Nuevo = true;
            if (!a && b && b->Estado == db::State::Insert) c.Nuevo = true;
            // The columns the clerk's typing changed while the record was being edited.
            if (b && b->editando() && Efectos.Entrada) {
                // The earlier photo is the reference, or the confirmed values when the record was
                // not in it. A new row seen for the first time has neither, so the defaults it
                // opens with are not taken as typed.
                const QMap<QString, QString> *previo = a ? &a->Valores : (c.Existe ? &c.Valores : nullptr);
                if (previo)
                    for (auto it = b->Valores.cbegin(); it != b->Valores.cend(); ++it)
                        if (previo->value(it.key()) != it.value()) Vigilar(c, t.Tabla, k, it.key());
            }
            // A control's text reaches its field when the control is left: typed
            // there before, it counts as the clerk's once the field shows it.
            const QString prefijo = t.Tabla + QLatin1Char('|') + k + QLatin1Char('|');
            // The closing bar of the prefix keeps keys apart: "T|1|" does not match an entry that
            // starts with "T|12|".
            for (const QString &p : Efectos.Tecleados)
                if (p.startsWith(prefijo)) pendientes_.insert(p);
            // The later photo is preferred; the earlier one stands in when the record is no longer
            // among the rows read.
            const TFila *vista = b ? b : a;
            for (auto it = pendientes_.begin(); it != pendientes_.end();) {
                if (!it->startsWith(prefijo)) {
                    ++it;
                    continue;
                }
                const QString col = it->mid(prefijo.size());
                const QMap<QString, QString> *previo = a ? &a->Valores : (c.Existe ? &c.Valores : nullptr);
                if (vista && previo && vista->Valores.contains(col) &&
                    previo->value(col) != vista->Valores.value(col)) {
                    Vigilar(c, t.Tabla, k, col);
                    it = pendientes_.erase(it);
                } else if (!b || !b->editando()) {
                    it = pendientes_.erase(it);  // left its edit without it
                } else {
                    // Still being edited and not yet shown by the field, so the entry waits in
                    // pendientes_ for a later step.
                    ++it;
                }
            }
            const bool dejaEdicion = a && a->editando() && (!b || !b->editando());
            // Insert followed by Edit within one step means that the new row was stored and opened
            // again. It has to be judged like one that left its edit, although both photos show it
            // being edited.
            const bool grabadaYReabierta = a && b && a->Estado == db::State::Insert && b->Estado == db::State::Edit;
            if (dejaEdicion || grabadaYReabierta) salen << k;
            // A save that raised no failure should have closed the edit. It is reported for tables
            // not marked Detalle, and only when a watched column differs from what was confirmed
            // or the record was not stored yet; an edit left open with nothing to save passes.
            if (b && b->editando() && !grabadaYReabierta && efecto == TEfecto::Guardar && !Efectos.Fallo &&
                !t.Detalle && !c.Vigilados.isEmpty() && (!c.Existe || !Iguales(b->Valores, c.Valores, c.Vigilados)))
                fallos << QStringLiteral("[guardado] %1 %2: tras «%3» sigue en %4 sin que nada diga por qué")
                              .arg(t.Tabla, k, Efectos.Paso, Estado(b->Estado));
        }
        // One read covers all the records that left their edit, instead of a query for each.
        const QHash<QString, TFila> base = LeerBase(t.Tabla, salen);
        for (const QString &k : std::as_const(claves)) {
            TConfirmado &c = conocidos[k];
            const QString ref = QStringLiteral("%1 %2").arg(t.Tabla, k);
            // A confirmed deletion is noted even if the record never left an edit in this step.
            // Whether the row is really gone is checked by ComprobarBase. If the step failed, the
            // record goes through the ordinary checks below.
            if (Efectos.Borrados.contains(t.Tabla + QLatin1Char('|') + k) && !Efectos.Fallo) {
                c.Existe = false;
                continue;
            }
            if (!salen.contains(k)) continue;
            const auto ia = antes.constFind(k), ib = despues.constFind(k);
            const TFila *a = ia != antes.cend() ? &ia.value() : nullptr;
            const TFila *b = ib != despues.cend() ? &ib.value() : nullptr;
            const TFila *vista = b ? b : a;
            const bool enBase = base.contains(k);
            const bool tecleado = !c.Vigilados.isEmpty();
            // pendiente means that the record shows typed values not yet confirmed; comoSeVe, that
            // the database already holds what is shown. With "10" confirmed and "12" both shown
            // and stored, the two are true at once, which is the case of a write nobody confirmed.
            const bool pendiente = tecleado && (!c.Existe || !Iguales(vista->Valores, c.Valores, c.Vigilados));
            const bool comoSeVe = enBase && Iguales(vista->Valores, base.value(k).Valores, c.Vigilados);
            auto seguir = [&] {
                // The model follows what the database holds now, so that one fault is told once.
                c.Existe = enBase;
                if (enBase)
                    for (const QString &col : std::as_const(c.Vigilados))
                        c.Valores.insert(col, base.value(k).Valores.value(col));
            };
            // Tables flagged SeGrabaEnAlta may store a new row on their own and go on editing it.
            // That counts as a save even when the step carries no Guardar, provided the row is
            // found in the database.
            const bool grabadaSola =
                t.SeGrabaEnAlta && a && b && a->Estado == db::State::Insert && b->Estado == db::State::Edit && enBase;
            if ((efecto == TEfecto::Guardar && !Efectos.Fallo) || grabadaSola) {
                if (!tecleado) {
                    // Nothing typed: the program may keep or drop an empty row; what it stored is the record now.
                    c.Existe = enBase;
                    if (enBase) c.Valores = base.value(k).Valores;
                } else {
                    // The values come from the screen and not from the database, so a save that
                    // stored something else shows up as a difference in ComprobarBase.
                    c.Existe = true;
                    for (const QString &col : std::as_const(c.Vigilados))
                        c.Valores.insert(col, vista->Valores.value(col));
                }
                continue;
            }
            if (efecto == TEfecto::Guardar && b && !b->editando() && comoSeVe) {
                // A message of the step refused something else (a due date already
                // invoiced): this record was stored as it shows.
                c.Existe = true;
                for (const QString &col : std::as_const(c.Vigilados)) c.Valores.insert(col, vista->Valores.value(col));
                continue;
            }
            if (efecto == TEfecto::Guardar) {
                // The save failed: nothing of it is stored, and what was typed stays in the edit.
                if (b && !b->editando() && pendiente)
                    fallos << QStringLiteral(
                                  "[guardado] %1: la grabación falló y el registro sale de la edición "
                                  "mostrando lo que no se grabó (%2)")
                                  .arg(ref, Cambios(c.Valores, vista->Valores, c.Vigilados));
                if (b && !b->editando()) seguir();
                continue;
            }
            // The confirmed values stay as they were, so a discarded change that reached the
            // database after all is found by ComprobarBase.
            if (efecto == TEfecto::Descartar) {
                // A record made in this edit that the program stored on its own (a
                // contract's header at its customer) may go with what is discarded.
                if (c.Nuevo && !enBase) c.Existe = false;
                continue;
            }
            if (!pendiente) {
                if (!c.Existe) c.Existe = enBase;  // a row nobody typed in, kept by the program
                continue;
            }
            if (comoSeVe)
                fallos << QStringLiteral("[sin confirmar] %1: «%2» grabó lo tecleado sin ✔ ni «Sí» (%3)")
                              .arg(ref, Efectos.Paso, Cambios(c.Valores, vista->Valores, c.Vigilados));
            else
                fallos << QStringLiteral(
                              "[perdido] %1: «%2» dejó la edición sin grabar lo tecleado y sin preguntar "
                              "(%3)")
                              .arg(ref, Efectos.Paso, Cambios(c.Valores, vista->Valores, c.Vigilados));
            seguir();
        }
        // ✗ on a record made in this edit that the program had stored on its own
        // (a contract's header at its customer) leaves it there only when the clerk is told.
        if (efecto == TEfecto::Descartar && !Efectos.HuboDialogo)
            for (const QString &k : std::as_const(salen)) {
                // Runs after the pass above, which has already cleared Existe for new records that
                // are gone from the database. Those still marked were stored during their first
                // edit and outlived the discard.
                TConfirmado &c = conocidos[k];
                if (c.Nuevo && c.Existe)
                    fallos << QStringLiteral("[descartado] %1 %2: «%3» deja grabado el registro nuevo sin decir nada")
                                  .arg(t.Tabla, k, Efectos.Paso);
            }
        // A record out of the edit that made it is new no more: ✗ on a later
        // edit of it keeps it, as it must.
        for (const QString &k : std::as_const(salen)) {
            const auto ib = despues.constFind(k);
            // Must follow the check above, which relies on the mark. A row stored and reopened in
            // the same step is still being edited and keeps it, so a later discard is judged as
            // that of a new record.
            if (ib == despues.cend() || !ib.value().editando()) conocidos[k].Nuevo = false;
        }
    }
    return fallos.join(QLatin1Char('\n'));
}

// Checks existence in both directions and then the watched columns of every record met so far,
// untouched ones included. It does not adjust the confirmed state, so a difference that remains is
// reported again at each call.
QString TModelo::ComprobarBase() {
    QStringList fallos;
    for (auto t = confirmado_.begin(); t != confirmado_.end(); ++t) {
        const QStringList claves = t.value().keys();
        const QHash<QString, TFila> base = LeerBase(t.key(), claves);
        for (auto it = t.value().begin(); it != t.value().end(); ++it) {
            const TConfirmado &c = it.value();
            const bool hay = base.contains(it.key());
            const QString ref = QStringLiteral("%1 %2").arg(t.key(), it.key());
            // When existence itself is wrong there are no two rows to compare, so the column check
            // is skipped.
            if (hay != c.Existe) {
                fallos << (hay ? QStringLiteral("[base] %1 está grabado y nadie lo confirmó").arg(ref)
                               : QStringLiteral("[base] %1 no está grabado y se confirmó").arg(ref));
                continue;
            }
            if (hay && !Iguales(c.Valores, base.value(it.key()).Valores, c.Vigilados))
                fallos << QStringLiteral("[base] %1 no guarda lo confirmado: %2")
                              .arg(ref, Diferencias(c.Valores, base.value(it.key()).Valores, c.Vigilados));
        }
    }
    return fallos.join(QLatin1Char('\n'));
}

}  // namespace empleado
