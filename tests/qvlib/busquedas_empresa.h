// What a test of a program's lookups in a company checks: the rows a lookup's
// search window lists, each read for the company (or group of companies) it
// belongs to, against the tables of the database that carry one.
#pragma once

#include "plataforma/fb/fb.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvScan.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace busquedas {

// The main table of a lookup's query and the name its columns go by.
struct TTablaBusqueda {
    QString Tabla, Nombre;
};
inline TTablaBusqueda TablaDeBusqueda(const QStringList &Sql) {
    static const QRegularExpression de(QStringLiteral("\\bFROM\\s+(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = de.match(Sql.join(QLatin1Char('\n')));
    if (!m.hasMatch()) return {};
    TTablaBusqueda t{m.captured(1).toUpper(), m.captured(1)};
    const QString alias = m.captured(2).toUpper();
    static const QStringList palabras = {"WHERE", "INNER", "LEFT", "RIGHT", "JOIN", "ORDER", "GROUP", "UNION", "FULL"};
    if (!alias.isEmpty() && !palabras.contains(alias)) t.Nombre = m.captured(2);
    return t;
}

// The query with the row's company (or group) as its first column.
inline QStringList ConColumnaEmpresa(QStringList Sql, const QString &Columna) {
    static const QRegularExpression select(QStringLiteral("\\bSELECT\\s+(DISTINCT\\s+|FIRST\\s+\\d+\\s+)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (QString &l : Sql) {
        const QRegularExpressionMatch m = select.match(l);
        if (!m.hasMatch()) continue;
        l.insert(m.capturedEnd(), Columna + QStringLiteral(" AS PRUEBAEMPRESA, "));
        break;
    }
    return Sql;
}

// The tables of the database that belong to a company (EMPRESA) or to a group
// of companies (GRUPOEMPRESAS), by name; a user's own preferences are neither.
inline QMap<QString, QString> TablasDeEmpresa(fb::Database &Base) {
    QMap<QString, QString> r;
    fb::Transaction tr(&Base);
    tr.start();
    fb::Statement s(&Base, &tr);
    // EMPRESA over GRUPOEMPRESAS: the later row wins.
    s.prepare(
        QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                       "WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL "
                       "AND RF.RDB$FIELD_NAME IN ('EMPRESA', 'GRUPOEMPRESAS') ORDER BY 2 DESC"));
    s.open();
    while (s.fetch()) r[s.value(0).toString()] = s.value(1).toString();
    s.close();
    tr.rollback();
    r.remove(QStringLiteral("PREFERENCIASUSUARIOS"));
    return r;
}

// The lookup searched as the clerk opens its search window without a text:
// what is wrong with the rows it lists (of a company or group other than
// Esperada), one line each; none when nothing is. Tablas: TablasDeEmpresa.
inline QStringList FallosEmpresa(TCustomQvDBEditLookup *e, const QMap<QString, QString> &Tablas, int Esperada) {
    const TTablaBusqueda t = TablaDeBusqueda(e->SQL());
    const QString columna = Tablas.value(t.Tabla);
    e->setReadOnly(false);
    e->Ventana_Scan_Grande = false;  // every row listed at once, without a text to search
    const QStringList original = e->SQL();
    e->SetSQL(ConColumnaEmpresa(original, t.Nombre + QLatin1Char('.') + columna));
    bool abierta = false, leida = false;
    QSet<int> ajenas;
    InstalarEjecutorScan([&](QDialog &d) {
        auto &s = dynamic_cast<TqvScan &>(d);
        abierta = true;
        d.show();
        QCoreApplication::processEvents();
        if (s.qvQueryScan.active() && s.qvQueryScan.findField(QStringLiteral("PRUEBAEMPRESA"))) {
            leida = true;
            for (s.qvQueryScan.first(); !s.qvQueryScan.eof(); s.qvQueryScan.next()) {
                const int de = s.qvQueryScan.fieldByName(QStringLiteral("PRUEBAEMPRESA")).asInteger();
                if (de != Esperada) ajenas.insert(de);
            }
        }
        d.hide();
        return int(QDialog::Rejected);
    });
    ui::DialogService::instance().clearRecord();
    e->setText(QString());
    e->AbrirScan(2);
    InstalarEjecutorScan({});
    e->SetSQL(original);
    QStringList fallos;
    for (const ui::ShownDialog &r : ui::DialogService::instance().record())
        fallos << r.title + QStringLiteral(": ") + r.text;
    if (!abierta || !leida) {
        fallos << QStringLiteral("su búsqueda no se ha podido leer");
    } else if (!ajenas.isEmpty()) {
        QStringList de;
        for (int x : ajenas) de << QString::number(x);
        fallos << QStringLiteral("ofrece filas de ") + columna + QStringLiteral(" ") + de.join(QStringLiteral(", "));
    }
    return fallos;
}

}  // namespace busquedas
