// A small list to export: texts that Excel would otherwise read as numbers or
// dates, numbers, dates on both sides of 1/1/1950, a memo, a BLOB and a hidden
// field, over a data source with a grid, as the export window binds them.
#pragma once

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/dbgrid.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>

namespace exportaciontest {

struct Lista {
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    ui::DBGrid grid;

    Lista() {
        campo("CODIGO", db::FieldType::String, "Código", 10);
        campo("NOMBRE", db::FieldType::String, "Nombre", 30);
        campo("IMPORTE", db::FieldType::Float, "Importe");
        campo("UNIDADES", db::FieldType::Integer, "Unidades");
        campo("FECHA", db::FieldType::Date, "Fecha");
        campo("ALTA", db::FieldType::DateTime, "Alta");
        campo("NOTAS", db::FieldType::Memo, "Notas");
        campo("FOTO", db::FieldType::Blob, "Foto");
        campo("OCULTO", db::FieldType::Integer, "Oculto")->setVisible(false);
        ds.open();
        fila("00123", "Ana", 1234.5, 3, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(10, 30)),
             QStringLiteral("línea 1\nlínea 2"), QByteArray("\x01\x02", 2));
        fila("1/2", QVariant(), -0.25, QVariant(), QDate(1949, 12, 31), QDateTime(QDate(1940, 1, 1), QTime(8, 0)),
             QString(""), QVariant());
        fila("X", "Pérez", 0.0, 0, QDate(1950, 1, 1), QVariant(), QVariant(), QVariant());
        ds.first();
        grid.setDataSource(&src);
    }

    db::Field *campo(const char *nombre, db::FieldType tipo, const QString &titulo, int tamano = 0) {
        db::Field *f = ds.addField(nombre, tipo, db::FieldKind::Data, tamano);
        f->setDisplayLabel(titulo);
        return f;
    }

    void fila(const QVariant &codigo, const QVariant &nombre, const QVariant &importe, const QVariant &unidades,
              const QVariant &fecha, const QVariant &alta, const QVariant &notas, const QVariant &foto) {
        ds.append();
        ds.fieldByName("CODIGO").setValue(codigo);
        ds.fieldByName("NOMBRE").setValue(nombre);
        ds.fieldByName("IMPORTE").setValue(importe);
        ds.fieldByName("UNIDADES").setValue(unidades);
        ds.fieldByName("FECHA").setValue(fecha.isValid() ? QVariant(QDateTime(fecha.toDate(), QTime())) : fecha);
        ds.fieldByName("ALTA").setValue(alta);
        ds.fieldByName("NOTAS").setValue(notas);
        ds.fieldByName("FOTO").setValue(foto);
        ds.fieldByName("OCULTO").setValue(7);
        ds.post();
    }
};

// Files of a folder, hidden ones included (leftovers of a failed write).
inline QStringList ficheros(const QString &carpeta) {
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace exportaciontest
