// How many groups a prepared demo listing printed, against how many values its
// group key takes in the data: a key the rows are not sorted by prints a group
// each time its value comes back.
#pragma once

#include "plataforma/datos/dataset.h"
#include "plataforma/informes/informes.h"

#include <QSet>
#include <QString>

// The group footers ("Registros: N") over every page.
inline int PiesDeGrupo(const rpt::Document &doc) {
    int n = 0;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const QString &t : doc.pageTexts(p))
            if (t.startsWith(QStringLiteral("Registros: "))) ++n;
    return n;
}

// The values of a group key written "dataset.FIELD" over the dataset's rows.
inline int ValoresDeClave(db::DataSet &d, const QString &clave) {
    const QString campo = clave.section(QLatin1Char('.'), -1);
    QSet<QString> valores;
    for (d.first(); !d.eof(); d.next()) valores.insert(d.fieldByName(campo).asString());
    d.first();
    return int(valores.size());
}
