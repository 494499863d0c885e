// The owning list of a dataset's display records, and the bookkeeping that the
// three qv dataset classes share around it.
#pragma once

#include "qvlib/qvCampo.h"

#include <memory>
#include <vector>

namespace db {
class DataSet;
class Field;
}  // namespace db

class TqvListaCampos {
public:
    TqvListaCampos() = default;
    // Frees the items from the first on.
    virtual ~TqvListaCampos();
    TqvListaCampos(const TqvListaCampos &) = delete;
    TqvListaCampos &operator=(const TqvListaCampos &) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TqvCampo *Items(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
    TqvCampo *Add(std::unique_ptr<TqvCampo> Campo);

private:
    std::vector<std::unique_ptr<TqvCampo>> FItems;
};

namespace qv {

// The display records of one dataset: built at its first open, kept until the
// dataset is destroyed (closing and reopening does not rebuild them).
class RegistrosCampos {
public:
    bool PrimeraVez() const { return primeraVez_; }
    // At the first open only: takes the global access list, makes one record per
    // field of the dataset (in field order) and opens closed lookup datasets.
    // An error leaves the list unbuilt, to be tried again at the next open.
    void ConstruirSiPrimeraVez(db::DataSet &ds);

    // Gives the fields that have a record the shared text routine (after each
    // open: a statement replaced may bring fields of its own).
    void EngancharCampos(db::DataSet &ds);

    TqvListaCampos *Lista() const { return lista_.get(); }
    TListaAccesoCampos *Accesos() const { return accesos_; }

    // The record of the field's name in its dataset; nullptr when none or not built yet.
    TqvCampo *Get(const db::Field *Campo) const;
    // Fills the field's record; nothing when it has none. Returns the record.
    TqvCampo *Set(const db::Field *Campo, int Tipo, int AccesoVisualizacion, const QString &TextoNoAccesoVisualizacion,
                  double CambioMoneda, int Decimales, bool SeparadorMiles, const QString &TextoFijoAnterior,
                  const QString &TextoFijoPosterior, bool GetText);

private:
    bool primeraVez_ = true;
    std::unique_ptr<TqvListaCampos> lista_;
    TListaAccesoCampos *accesos_ = nullptr;
};

}  // namespace qv
