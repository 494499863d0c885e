/*
 * Takes over the base dataset's events to do its own work around open, insert and delete, then
 * passes on to the form's event of the same name. Zeros reach a new record in two places: data
 * fields in doOnNewRecord, calculated and lookup fields after the insert, in one of the two
 * programs. Display records are kept by campos_, and the XML output is left to
 * qv::EscribirPaqueteXML.
 */
#include "qvlib/qvRxMemoryData.h"

#include "plataforma/ui/silentabort.h"
#include "qvlib/qvPaqueteXML.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"

namespace {

// cero() relies on this pair of types: what is not Float gets an integer zero.
bool tipoACero(db::FieldType t) { return t == db::FieldType::Float || t == db::FieldType::SmallInt; }

QVariant cero(db::FieldType t) { return t == db::FieldType::Float ? QVariant(0.0) : QVariant(0); }

}  // namespace

TqvRxMemoryData::TqvRxMemoryData() {
    db::DataSet::beforeOpen = [this](db::DataSet &) { pasoAntesDeAbrir(); };
    db::DataSet::beforeDelete = [this](db::DataSet &) { pasoAntesDeBorrar(); };
    db::DataSet::afterInsert = [this](db::DataSet &) { pasoDespuesDeInsertar(); };
}

TqvRxMemoryData::~TqvRxMemoryData() = default;

void TqvRxMemoryData::pasoAntesDeAbrir() {
    try {
        campos_.ConstruirSiPrimeraVez(*this);
        fire(beforeOpen);
    } catch (const ui::SilentAbort &) {
        // A silent abort keeps travelling as an exception, while other errors are shown and the
        // open goes on.
        throw;
    } catch (...) {
        qv::MostrarMensajeSimple(QStringLiteral("Error en DoBeforeOpen: ") + qv::TextoError(std::current_exception()));
    }
}

void TqvRxMemoryData::doOnNewRecord() {
    db::MemoryDataSet::doOnNewRecord();
    // After the form's event: these types always start at zero.
    for (db::Field *f : fields()) {
        if (!tipoACero(f->dataType()) || f->fieldKind() != db::FieldKind::Data) continue;
        // A read-only field gets its zero through the raw write, without going through setValue.
        if (f->readOnly())
            f->setRawValue(cero(f->dataType()));
        else
            f->setValue(cero(f->dataType()));
    }
}

void TqvRxMemoryData::pasoDespuesDeInsertar() {
    // TarvoAnalitica zeroes calculated and lookup fields of these types too.
    // They are computed when first read, so the zero goes in once they have
    // been, and lasts until a data field of the record changes.
    if (qv::EsAnalitica()) {
        // Without such a field the computed ones are not read here, which saves their calculation
        // on each insert.
        bool hay = false;
        for (db::Field *f : fields())
            if (tipoACero(f->dataType()) && f->fieldKind() != db::FieldKind::Data) hay = true;
        if (hay) {
            // Reads the non-data fields of every type before the first zero is written, so the two
            // loops must stay apart.
            for (db::Field *f : fields())
                if (f->fieldKind() != db::FieldKind::Data) (void)f->value();
            for (db::Field *f : fields())
                if (tipoACero(f->dataType()) && f->fieldKind() != db::FieldKind::Data)
                    f->setRawValue(cero(f->dataType()));
        }
    }
    fire(afterInsert);
}

void TqvRxMemoryData::pasoAntesDeBorrar() {
    // The form's event is skipped as well.
    if (isEmpty()) return;
    const db::State s = state();
    // Pending changes are dropped before the form's event sees the table.
    if (s == db::State::Edit || s == db::State::Insert || s == db::State::SetKey) cancel();
    fire(beforeDelete);
}

TqvCampo *TqvRxMemoryData::GetqvCampo(const db::Field *Campo) const { return campos_.Get(Campo); }

void TqvRxMemoryData::SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                                 const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                                 bool SeparadorMiles, const QString &TextoFijoAnterior,
                                 const QString &TextoFijoPosterior, bool GetText) noexcept {
    // An exception leaving a noexcept function would end the program.
    try {
        TqvCampo *c = campos_.Set(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda, Decimales,
                                  SeparadorMiles, TextoFijoAnterior, TextoFijoPosterior, GetText);
        if (c && Tipo == 6 && qv::EsAnalitica()) c->SetMascaraVisualizacion(QStringLiteral("dd/mm/yyyy"));
    } catch (...) {
        // Declared noexcept as the design's routine: an unknown field keeps its default look.
    }
}

void TqvRxMemoryData::GuardarXML(const QString &NombreFichero) {
    qv::EscribirPaqueteXML(*this, NombreFichero, qv::VarianteXML::Edicion);
}
