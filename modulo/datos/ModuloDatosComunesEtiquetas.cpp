// The address labels: RxEtiquetas filled from the distribution query or from
// the route-ordered distribution list.
#include "modulo/datos/ModuloDatosComunes.h"

#include "plataforma/datos/dataset.h"
#include "qvlib/DistBar.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace {

// An empty date of the host reads as the day before the first of 1900.
QDate FechaOCero(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return QDate(1899, 12, 30);
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d : QDate(1899, 12, 30);
}

bool EsVacio(const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }

// Label fields that come from the source column of the same name, in the
// label's field order, apart from the postal address (and, in the route
// list, the period label and the address id).
const char *const kCamposDireccion[] = {"CODIGOFORMADISTRIBUCION", "ORDEN", "NOMBREDIRECCION", "NIFDIRECCION",
                                        "PERSONACONTACTO"};
const char *const kCamposContrato[] = {"CODIGOCLIENTE",
                                       "NOMBRECLIENTE",
                                       "OBSERVACIONES",
                                       "FECHAALTA",
                                       "USUARIOALTA",
                                       "FECHAMODIFICACION",
                                       "USUARIOMODIFICACION",
                                       "FECHAFIRMA",
                                       "FECHACANCELACION",
                                       "FECHAINICIO",
                                       "FECHAFIN",
                                       "CODIGOCONTRATO",
                                       "NOMBRECONTRATO",
                                       "NOMBREFORMADISTRIBUCION",
                                       "IDCLIENTE",
                                       "IDFORMADISTRIBUCION",
                                       "IDCONTRATOSFICHA"};
const char *const kCamposFinales[] = {"IDCONTRATOSTIPOS", "IDCONTRATOSCABECERA", "LOGOTIPOENVIO"};

// The postal address of a label and the source columns it is read from.
struct TCampoPostal {
    const char *etiqueta, *normalDistribucion, *vacacionesDistribucion, *normalRuta;
};
const TCampoPostal kCamposPostales[] = {
    {"DIRECCION", "DIRECCIONNORMAL", "DIRECCIONVACACIONES", "DIRECCION"},
    {"LOCALIDAD", "LOCALIDADNORMAL", "LOCALIDADVACACIONES", "LOCALIDAD"},
    {"PROVINCIA", "PROVINCIANORMAL", "PROVINCIAVACACIONES", "PROVINCIA"},
    {"PAIS", "PAISNORMAL", "PAISVACACIONES", "PAIS"},
    {"TELEFONO", "TELEFONONORMAL", "TELEFONOVACACIONES", "TELEFONO"},
    {"CODIGOPOSTAL", "CODIGOPOSTALNORMAL", "CODIGOPOSTALVACACIONES", "CODPOSTAL"},
    {"EMAIL", "EMAILNORMAL", "EMAILVACACIONES", "EMAIL"},
};

// Where the label fields come from in one source (the address query or the
// route list): each label field with its source column, the postal address
// with its normal and its holiday column, found once for the whole run.
struct TOrigenEtiqueta {
    const char *Anio;     // the period label
    const char *IdEnvio;  // the address id
    const char *TCampoPostal::*Normal;
};

class TCopiaEtiqueta {
public:
    TCopiaEtiqueta(db::DataSet &Etiquetas, db::DataSet &Origen, const TOrigenEtiqueta &o)
        : Aplicar_(&Origen.fieldByName(QStringLiteral("APLICARVACACIONESSN"))),
          Inicio_(&Origen.fieldByName(QStringLiteral("FECHAINICIOVACACIONES"))),
          Fin_(&Origen.fieldByName(QStringLiteral("FECHAFINVACACIONES"))),
          DireccionVacaciones_(&Origen.fieldByName(QStringLiteral("DIRECCIONVACACIONES"))) {
        const auto de = [&](const char *Etiqueta, const char *Columna, const char *Vacaciones = nullptr) {
            db::Field *normal = &Origen.fieldByName(QLatin1String(Columna));
            Campos_.push_back({&Etiquetas.fieldByName(QLatin1String(Etiqueta)), normal,
                               Vacaciones ? &Origen.fieldByName(QLatin1String(Vacaciones)) : normal});
        };
        de("ANIO", o.Anio);
        for (const char *n : kCamposDireccion) de(n, n);
        for (const TCampoPostal &p : kCamposPostales) de(p.etiqueta, p.*o.Normal, p.vacacionesDistribucion);
        for (const char *n : kCamposContrato) de(n, n);
        de("IDENVIOS", o.IdEnvio);
        for (const char *n : kCamposFinales) de(n, n);
    }

    QVariant Aplicar() const { return Aplicar_->value(); }
    QVariant Inicio() const { return Inicio_->value(); }
    QVariant Fin() const { return Fin_->value(); }
    bool SinDireccionVacaciones() const { return EsVacio(DireccionVacaciones_->value()); }

    // Copias labels of the source's current row, one after the other.
    void Anadir(db::DataSet &Etiquetas, bool Vacaciones, int Copias) const {
        for (int c = 0; c < Copias; ++c) {
            Etiquetas.append();
            for (const TCampo &f : Campos_) f.Etiqueta->setValue((Vacaciones ? f.Vacaciones : f.Normal)->value());
            Etiquetas.post();
        }
    }

private:
    struct TCampo {
        db::Field *Etiqueta, *Normal, *Vacaciones;
    };
    std::vector<TCampo> Campos_;
    db::Field *Aplicar_, *Inicio_, *Fin_, *DireccionVacaciones_;
};

// Which address a source row prints on its labels, if any.
enum class TDireccionEtiqueta { Ninguna, Normal, Vacaciones };

// RxEtiquetas emptied and filled from the rows of Origen, Copias labels of each
// row one after the other with the address Direccion gives; the grids of both
// stay still and the window repaints meanwhile.
void LlenarEtiquetas(db::DataSet &Etiquetas, db::DataSet &Origen, const TOrigenEtiqueta &o, int Copias,
                     const std::function<TDireccionEtiqueta(const TCopiaEtiqueta &)> &Direccion) {
    if (Etiquetas.active()) Etiquetas.close();
    Etiquetas.open();
    if (!Origen.active()) Origen.open();
    if (Copias <= 0) return;
    db::ControlsDisabled quieta(Origen);
    db::ControlsDisabled quietas(Etiquetas);
    const TCopiaEtiqueta copia(Etiquetas, Origen, o);
    db::fetchRemainingRows(Origen);
    for (Origen.first(); !Origen.eof(); Origen.next()) {
        const TDireccionEtiqueta d = Direccion(copia);
        if (d != TDireccionEtiqueta::Ninguna) copia.Anadir(Etiquetas, d == TDireccionEtiqueta::Vacaciones, Copias);
        TDistractBar::BombearEventos();
    }
}

}  // namespace

bool VacacionesEnEtiquetasDistribucion(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                                       const QVariant &FinVacaciones, const QDate &FechaDesde,
                                       const QDate &FechaHasta) {
    if (AplicarVacacionesSN.isNull() || AplicarVacacionesSN.toInt() != 1) return false;
    const QDate vi = FechaOCero(InicioVacaciones);
    const QDate vf = FechaOCero(FinVacaciones);
    return (vi < FechaDesde && !(vi < FechaHasta)) || (vf < FechaDesde && !(vf < FechaHasta.addDays(-1))) ||
           (!(vi > FechaHasta) && !(vf < FechaDesde.addDays(-1)));
}

bool VacacionesEnEtiquetasRuta(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                               const QVariant &FinVacaciones, const QDate &Hoy) {
    if (AplicarVacacionesSN.isNull() || AplicarVacacionesSN.toInt() == 0) return false;
    // A vacation that ends today still covers today.
    return !(Hoy < FechaOCero(InicioVacaciones)) && !(Hoy > FechaOCero(FinVacaciones));
}

void TDatosComunes::GenerarEtiquetasDistribucion(int Copias, const QDate &FechaDesde, const QDate &FechaHasta) {
    LlenarEtiquetas(
        RxEtiquetas, qConsultasDistribucion, {"ANIO", "IDENVIOS", &TCampoPostal::normalDistribucion}, Copias,
        [&](const TCopiaEtiqueta &c) {
            if (!VacacionesEnEtiquetasDistribucion(c.Aplicar(), c.Inicio(), c.Fin(), FechaDesde, FechaHasta))
                return TDireccionEtiqueta::Normal;
            // Nothing can be sent to an address on vacation that has no vacation address.
            return c.SinDireccionVacaciones() ? TDireccionEtiqueta::Ninguna : TDireccionEtiqueta::Vacaciones;
        });
}

void TDatosComunes::GenerarEtiquetasRutaOrden(int Copias) {
    db::DataSet &r = RxDireccionesRutaOrden;
    if (!r.active()) r.open();
    db::Field &enviar = r.fieldByName(QStringLiteral("ENVIARSN"));
    const QDate hoy = QDate::currentDate();
    LlenarEtiquetas(RxEtiquetas, r, {"PERIODO", "IDCONTRATOSENVIOS", &TCampoPostal::normalRuta}, Copias,
                    [&](const TCopiaEtiqueta &c) {
                        const QVariant v = enviar.value();
                        if (v.isNull() || v.toInt() != 1) return TDireccionEtiqueta::Ninguna;
                        return VacacionesEnEtiquetasRuta(c.Aplicar(), c.Inicio(), c.Fin(), hoy)
                                   ? TDireccionEtiqueta::Vacaciones
                                   : TDireccionEtiqueta::Normal;
                    });
}
