/*
 * Keeps one display record per dataset field and links each field to the shared text routine. The
 * first open builds the records and hooks the fields; later opens only hook fields that have no
 * text event yet. Lookups go by dataset and field name, not by field pointer.
 */
#include "qvlib/qvListaCampos.h"

#include "plataforma/datos/dataset.h"
#include "qvlib/qvServicios.h"

// A vector does not promise the order in which it destroys its elements, so the loop fixes it.
TqvListaCampos::~TqvListaCampos() {
    while (!FItems.empty()) FItems.erase(FItems.begin());
}

// The returned pointer stays good as the vector grows, because only the owning pointers move.
TqvCampo *TqvListaCampos::Add(std::unique_ptr<TqvCampo> Campo) {
    FItems.push_back(std::move(Campo));
    return FItems.back().get();
}

namespace qv {

void RegistrosCampos::ConstruirSiPrimeraVez(db::DataSet &ds) {
    if (!primeraVez_) return;
    TListaAccesoCampos *accesos = ::ListaAccesoCampos;
    // Filled apart and moved into lista_ after the loop, since opening a lookup dataset can throw
    // halfway.
    auto lista = std::make_unique<TqvListaCampos>();
    for (db::Field *f : ds.fields()) {
        TqvCampo *c = lista->Add(std::make_unique<TqvCampo>());
        c->SetField(f);
        // Dataset name and field name are joined with no separator: qClientes and Nombre give
        // QCLIENTESNOMBRE.
        if (accesos) c->SetNivelAcceso(accesos, (ds.name() + f->fieldName()).toUpper());
        if (f->fieldKind() == db::FieldKind::Lookup && f->lookupDataSet && !f->lookupDataSet->active()) {
            f->lookupDataSet->close();
            f->lookupDataSet->open();
        }
    }
    accesos_ = accesos;
    lista_ = std::move(lista);
    primeraVez_ = false;
    // Must follow the move into lista_, without which Get finds no record and no field is hooked.
    EngancharCampos(ds);
}

void RegistrosCampos::EngancharCampos(db::DataSet &ds) {
    if (!lista_) return;
    for (db::Field *f : ds.fields()) {
        // A field whose text the application gives itself keeps its own event.
        if (f->onGetText || !Get(f)) continue;
        f->onGetText = [](db::Field &campo, QString &texto, bool display) { qv::TextoCampo(campo, texto, display); };
    }
}

TqvCampo *RegistrosCampos::Get(const db::Field *Campo) const {
    if (!Campo || !lista_) return nullptr;
    for (int i = 0; i < lista_->Count(); ++i) {
        TqvCampo *c = lista_->Items(i);
        if (c->DataSet() == Campo->dataSet() && c->NombreCampo().compare(Campo->fieldName(), Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

TqvCampo *RegistrosCampos::Set(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                               const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                               bool SeparadorMiles, const QString &TextoFijoAnterior, const QString &TextoFijoPosterior,
                               bool GetText) {
    // Before the first open there are no records, so settings given then have no effect.
    TqvCampo *c = Get(Campo);
    if (!c) return nullptr;
    c->SetTipo(Tipo);
    // -1 keeps the level that the access list gave.
    if (AccesoVisualizacion != -1) c->SetAccesoVisualizacion(AccesoVisualizacion);
    c->SetTextoNoAccesoVisualizacion(TextoNoAccesoVisualizacion);
    c->SetCambioMoneda(CambioMoneda);
    c->SetDecimales(Decimales);
    c->SetSeparadorMiles(SeparadorMiles);
    c->SetTextoFijoAnterior(TextoFijoAnterior);
    c->SetTextoFijoPosterior(TextoFijoPosterior);
    c->SetGetText(GetText);
    // The mask follows from Decimales and SeparadorMiles, so it is worked out again on each call
    // for these types.
    if (Tipo == 1 || Tipo == 2 || Tipo == 3)
        c->SetMascaraVisualizacion(TqvCampo::MascaraNumerica(Decimales, SeparadorMiles));
    return c;
}

}  // namespace qv
