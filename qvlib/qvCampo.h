// Display records of dataset fields and the field access levels.
//
// Every qv dataset keeps one TqvCampo per field (in its TqvListaCampos, built
// at its first open). The record tells the shared field-text routine how the
// value is shown: kind, number mask, fixed texts before and after, currency
// divisor, and the access level with the text that replaces a hidden value.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace db {
class DataSet;
class Field;
}  // namespace db

class TListaAccesoCampos;

// Display kinds read by the field-text routine.
//   0, 4, 7 plain text   1 amount   2 quantity   3 percentage
//   6 date               8 date and time         9 time
class TqvCampo {
public:
    TqvCampo();
    virtual ~TqvCampo() = default;

    int Tipo() const { return FTipo; }
    void SetTipo(int v) { FTipo = v; }
    int AccesoVisualizacion() const { return FAccesoVisualizacion; }
    void SetAccesoVisualizacion(int v) { FAccesoVisualizacion = v; }
    const QString &TextoNoAccesoVisualizacion() const { return FTextoNoAccesoVisualizacion; }
    void SetTextoNoAccesoVisualizacion(const QString &v) { FTextoNoAccesoVisualizacion = v; }
    // Divisor of kind 1; 0 counts as 1.
    double CambioMoneda() const { return FCambioMoneda; }
    void SetCambioMoneda(double v) { FCambioMoneda = v; }
    int Decimales() const { return FDecimales; }
    void SetDecimales(int v) { FDecimales = v; }
    bool SeparadorMiles() const { return FSeparadorMiles; }
    void SetSeparadorMiles(bool v) { FSeparadorMiles = v; }
    const QString &TextoFijoAnterior() const { return FTextoFijoAnterior; }
    void SetTextoFijoAnterior(const QString &v) { FTextoFijoAnterior = v; }
    const QString &TextoFijoPosterior() const { return FTextoFijoPosterior; }
    void SetTextoFijoPosterior(const QString &v) { FTextoFijoPosterior = v; }
    const QString &MascaraVisualizacion() const { return FMascaraVisualizacion; }
    void SetMascaraVisualizacion(const QString &v) { FMascaraVisualizacion = v; }
    // false: the field shows its plain text; true: formatted by kind.
    bool GetText() const { return FGetText; }
    void SetGetText(bool v) { FGetText = v; }
    // The field of that name in the dataset as it is now opened (nullptr when
    // the statement opened lacks it): a record stays with its field by name.
    db::Field *Field() const;
    void SetField(db::Field *f);
    const QString &NombreCampo() const { return FNombreCampo; }
    db::DataSet *DataSet() const { return FDataSet; }

    // AccesoVisualizacion from the list's level for that name.
    void SetNivelAcceso(const TListaAccesoCampos *ListaCampos, const QString &Campo);

    // The number mask of kinds 1, 2 and 3: "#,##0" or "#0", then "." and one
    // zero per decimal when Decimales is above 0.
    static QString MascaraNumerica(int Decimales, bool SeparadorMiles);

private:
    int FTipo = 0;
    int FAccesoVisualizacion = 4;
    QString FTextoNoAccesoVisualizacion = QStringLiteral("*");
    double FCambioMoneda = 0;
    int FDecimales;  // by profile: 2, TarvoModulo 0
    bool FSeparadorMiles = true;
    QString FTextoFijoAnterior;
    QString FTextoFijoPosterior;
    QString FMascaraVisualizacion;
    bool FGetText = false;
    db::DataSet *FDataSet = nullptr;
    QString FNombreCampo;
};

// One entry of the access list.
struct TNivelAccesoCampo {
    QString Campo;
    int NivelAcceso = 4;
};

class TListaAccesoCampos {
public:
    TListaAccesoCampos() = default;
    ~TListaAccesoCampos() { DestruirLista(); }
    TListaAccesoCampos(const TListaAccesoCampos &) = delete;
    TListaAccesoCampos &operator=(const TListaAccesoCampos &) = delete;

    void Agregar(std::unique_ptr<TNivelAccesoCampo> Nivel);
    void Agregar(const QString &Campo, int NivelAcceso);
    // The level of the first entry whose name equals Campo (both upper-cased);
    // 4 when none does.
    int NivelAcceso(const QString &Campo) const;
    // Frees every entry, last first, and empties the list.
    void DestruirLista();
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::unique_ptr<TNivelAccesoCampo>> FItems;
};

// The application's access list; none (every field keeps level 4) unless the
// application installs one. The datasets take it at their first open.
extern TListaAccesoCampos *ListaAccesoCampos;

// The display record that the field's own qv dataset keeps for it (query,
// editable dataset or memory table); nullptr for a field of another dataset.
const TqvCampo *RegistroVisualizacionCampo(const db::Field &Campo);
