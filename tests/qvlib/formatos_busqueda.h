// What a test of a program's windows checks of each lookup edit: the column
// formats it hands its search window ("FIELD@width@Title") are read as the
// window reads them, and each field is a column of the lookup's own query, as
// the engine describes it on the lookup's database.
#pragma once

#include "plataforma/fb/fb.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvScanComun.h"

#include <QSet>
#include <QStringList>

namespace busquedas {

// What is wrong with the lookup's formats, one line each; none when nothing is.
// PorDefecto: the database of a lookup that its window gives one only when used.
inline QStringList FallosFormatos(TCustomQvDBEditLookup *Edit, fb::Database *PorDefecto = nullptr) {
    if (Edit->FormatoCampos().isEmpty()) return {QStringLiteral("sin columnas")};
    fb::Database *base = Edit->DataBase() ? Edit->DataBase() : PorDefecto;
    if (!base || !base->isConnected()) return {QStringLiteral("sin base de datos")};
    QSet<QString> columnas;
    try {
        fb::Transaction tr(base);
        tr.start();
        fb::Statement s(base, &tr);
        s.prepare(Edit->SQL().join(QLatin1Char('\n')));
        for (int i = 0; i < s.columnCount(); ++i) columnas.insert(s.column(i).alias.toUpper());
        s.unprepare();
        tr.rollback();
    } catch (const fb::Error &e) {
        return {e.message()};
    }
    QStringList fallos;
    for (const QString &linea : Edit->FormatoCampos()) {
        const qvscan::FormatoColumna c = qvscan::LeerFormato(linea);
        QString por;
        if (linea.count(QLatin1Char('@')) != 2)
            por = QStringLiteral("no es campo@ancho@título");
        else if (c.Campo.isEmpty())
            por = QStringLiteral("sin campo");
        else if (!c.AnchoNumerico || c.Ancho <= 0)
            por = QStringLiteral("ancho no numérico");
        else if (c.Titulo.trimmed().isEmpty())
            por = QStringLiteral("sin título");
        else if (!columnas.contains(c.Campo.toUpper()))
            por = QStringLiteral("el campo no está en la consulta");
        if (!por.isEmpty()) fallos << QStringLiteral("«%1» %2").arg(linea, por);
    }
    return fallos;
}

}  // namespace busquedas
