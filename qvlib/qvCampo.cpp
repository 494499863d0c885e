/*
 * Keeps the display settings of a dataset field and the access levels that say who may see it. A
 * record stores its dataset and field name and looks the field up when asked. The list is searched
 * by name and falls back to level 4, and the closing function asks the dataset that owns a field
 * for its record.
 */
#include "qvlib/qvCampo.h"

#include "plataforma/datos/dataset.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvMemoryTable.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvRxMemoryData.h"

TListaAccesoCampos *ListaAccesoCampos = nullptr;

TqvCampo::TqvCampo() : FDecimales(qv::EsAnalitica() ? 2 : 0) {}

// FDataSet is not owned and must outlive the record.
db::Field *TqvCampo::Field() const { return FDataSet ? FDataSet->findField(FNombreCampo) : nullptr; }

void TqvCampo::SetField(db::Field *f) {
    FDataSet = f ? f->dataSet() : nullptr;
    FNombreCampo = f ? f->fieldName() : QString();
}

void TqvCampo::SetNivelAcceso(const TListaAccesoCampos *ListaCampos, const QString &Campo) {
    FAccesoVisualizacion = ListaCampos ? ListaCampos->NivelAcceso(Campo) : 4;
}

// Two decimals with the separator give "#,##0.00"; zero or fewer give "#,##0".
QString TqvCampo::MascaraNumerica(int Decimales, bool SeparadorMiles) {
    QString m = SeparadorMiles ? QStringLiteral("#,##0") : QStringLiteral("#0");
    if (Decimales > 0) m += QLatin1Char('.') + QString(Decimales, QLatin1Char('0'));
    return m;
}

void TListaAccesoCampos::Agregar(std::unique_ptr<TNivelAccesoCampo> Nivel) {
    // A null entry is dropped, so NivelAcceso can read each item without testing it.
    if (Nivel) FItems.push_back(std::move(Nivel));
}

void TListaAccesoCampos::Agregar(const QString &Campo, int NivelAcceso) {
    auto n = std::make_unique<TNivelAccesoCampo>();
    n->Campo = Campo;
    n->NivelAcceso = NivelAcceso;
    FItems.push_back(std::move(n));
}

int TListaAccesoCampos::NivelAcceso(const QString &Campo) const {
    const QString buscado = Campo.toUpper();
    for (const auto &n : FItems)
        if (n->Campo.toUpper() == buscado) return n->NivelAcceso;
    return 4;
}

void TListaAccesoCampos::DestruirLista() {
    while (!FItems.empty()) FItems.pop_back();
}

const TqvCampo *RegistroVisualizacionCampo(const db::Field &Campo) {
    db::DataSet *ds = Campo.dataSet();
    // A field without a dataset fails each cast in turn and ends at nullptr.
    if (auto *q = dynamic_cast<TqvIBQuery *>(ds)) return q->GetqvCampo(&Campo);
    if (auto *t = dynamic_cast<TqvIBDataSet *>(ds)) return t->GetqvCampo(&Campo);
    if (auto *m = dynamic_cast<TqvRxMemoryData *>(ds)) return m->GetqvCampo(&Campo);
    if (auto *m = dynamic_cast<TqvMemoryTable *>(ds)) return m->GetqvCampo(&Campo);
    return nullptr;
}
