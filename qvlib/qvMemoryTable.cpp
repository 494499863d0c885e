/*
 * Takes over the base dataset's beforeOpen and beforeDelete so that its own step runs first and
 * the form's event of the same name after it. New records go through doOnNewRecord, which lets the
 * base class finish before it writes the zeros.
 */
#include "qvlib/qvMemoryTable.h"

TqvMemoryTable::TqvMemoryTable() {
    db::DataSet::beforeOpen = [this](db::DataSet &ds) {
        campos_.ConstruirSiPrimeraVez(ds);
        fire(beforeOpen);
    };
    db::DataSet::beforeDelete = [this](db::DataSet &) {
        // With no row there is nothing to cancel, and the form's event is not fired either.
        if (isEmpty()) return;
        if (isEditing()) cancel();
        fire(beforeDelete);
    };
}

TqvMemoryTable::~TqvMemoryTable() = default;

void TqvMemoryTable::SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                                const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                                bool SeparadorMiles, const QString &TextoFijoAnterior,
                                const QString &TextoFijoPosterior, bool GetText) {
    campos_.Set(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda, Decimales, SeparadorMiles,
                TextoFijoAnterior, TextoFijoPosterior, GetText);
}

void TqvMemoryTable::doOnNewRecord() {
    db::MemoryDataSet::doOnNewRecord();
    for (db::Field *f : fields()) {
        // Calculated and lookup fields are left as they are.
        if (f->fieldKind() != db::FieldKind::Data) continue;
        if (f->dataType() == db::FieldType::Float)
            f->setValue(0.0);
        else if (f->dataType() == db::FieldType::SmallInt)
            f->setValue(0);
    }
}
