// The address labels: RxEtiquetas filled from the distribution query or from
// the route-ordered distribution list.
#include "modulo/datos/ModuloDatosComunes.h"

#include "plataforma/datos/dataset.h"

#include <QDateTime>

namespace {

// An empty date of the host reads as the day before the first of 1900.
QDate FechaOCero(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return QDate(1899, 12, 30);
    const QDate d = v.toDateTime().date();
    return d.isValid() ? d : QDate(1899, 12, 30);
}

bool EsVacio(const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }

// Keeps a source's grids still while it is walked.
class TSinRefrescos {
public:
    explicit TSinRefrescos(db::DataSet &d) : d_(d) { d_.disableControls(); }
    ~TSinRefrescos() { d_.enableControls(); }
    TSinRefrescos(const TSinRefrescos &) = delete;
    TSinRefrescos &operator=(const TSinRefrescos &) = delete;

private:
    db::DataSet &d_;
};

void Copiar(db::DataSet &Destino, const char *CampoDestino, db::DataSet &Origen, const char *CampoOrigen) {
    Destino.fieldByName(QLatin1String(CampoDestino)).setValue(Origen.fieldByName(QLatin1String(CampoOrigen)).value());
}

// Label fields that come from the source column of the same name, in the
// label's field order, apart from the postal address (and, in the route
// list, the period label and the address id).
const char *const kCamposDireccion[] = {"CODIGOFORMADISTRIBUCION", "ORDEN", "NOMBREDIRECCION", "NIFDIRECCION",
                                        "PERSONACONTACTO"};
const char *const kCamposContrato[] = {
    "CODIGOCLIENTE",   "NOMBRECLIENTE",   "OBSERVACIONES",  "FECHAALTA",       "USUARIOALTA",
    "FECHAMODIFICACION", "USUARIOMODIFICACION", "FECHAFIRMA", "FECHACANCELACION", "FECHAINICIO",
    "FECHAFIN",        "CODIGOCONTRATO",  "NOMBRECONTRATO", "NOMBREFORMADISTRIBUCION", "IDCLIENTE",
    "IDFORMADISTRIBUCION", "IDCONTRATOSFICHA"};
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

}  // namespace

bool VacacionesEnEtiquetasDistribucion(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                                       const QVariant &FinVacaciones, const QDate &FechaDesde,
                                       const QDate &FechaHasta) {
    if (AplicarVacacionesSN.isNull() || AplicarVacacionesSN.toInt() != 1) return false;
    const QDate vi = FechaOCero(InicioVacaciones);
    const QDate vf = FechaOCero(FinVacaciones);
    return (vi < FechaDesde && !(vi < FechaHasta)) ||
           (vf < FechaDesde && !(vf < FechaHasta.addDays(-1))) ||
           (!(vi > FechaHasta) && !(vf < FechaDesde.addDays(-1)));
}

bool VacacionesEnEtiquetasRuta(const QVariant &AplicarVacacionesSN, const QVariant &InicioVacaciones,
                               const QVariant &FinVacaciones, const QDate &Hoy) {
    if (AplicarVacacionesSN.isNull() || AplicarVacacionesSN.toInt() == 0) return false;
    // A vacation that ends today still covers today.
    return !(Hoy < FechaOCero(InicioVacaciones)) && !(Hoy > FechaOCero(FinVacaciones));
}

void TDatosComunes::GenerarEtiquetasDistribucion(int Copias, const QDate &FechaDesde, const QDate &FechaHasta) {
    db::DataSet &e = RxEtiquetas;
    if (e.active()) e.close();
    e.open();
    db::DataSet &q = qConsultasDistribucion;
    if (!q.active()) q.open();
    TSinRefrescos quieta(q);
    auto valor = [&](const char *n) { return q.fieldByName(QLatin1String(n)).value(); };
    for (q.first(); !q.eof(); q.next()) {
        if (Copias <= 0) break;
        const bool vacaciones = VacacionesEnEtiquetasDistribucion(
            valor("APLICARVACACIONESSN"), valor("FECHAINICIOVACACIONES"), valor("FECHAFINVACACIONES"), FechaDesde,
            FechaHasta);
        // Nothing can be sent to an address on vacation that has no vacation address.
        if (vacaciones && EsVacio(valor("DIRECCIONVACACIONES"))) continue;
        for (int c = 0; c < Copias; ++c) {
            e.append();
            Copiar(e, "ANIO", q, "ANIO");
            for (const char *n : kCamposDireccion) Copiar(e, n, q, n);
            for (const TCampoPostal &p : kCamposPostales)
                Copiar(e, p.etiqueta, q, vacaciones ? p.vacacionesDistribucion : p.normalDistribucion);
            for (const char *n : kCamposContrato) Copiar(e, n, q, n);
            Copiar(e, "IDENVIOS", q, "IDENVIOS");
            for (const char *n : kCamposFinales) Copiar(e, n, q, n);
            e.post();
        }
    }
}

void TDatosComunes::GenerarEtiquetasRutaOrden(int Copias) {
    db::DataSet &e = RxEtiquetas;
    if (e.active()) e.close();
    e.open();
    db::DataSet &r = RxDireccionesRutaOrden;
    if (!r.active()) r.open();
    TSinRefrescos quieta(r);
    const QDate hoy = QDate::currentDate();
    auto valor = [&](const char *n) { return r.fieldByName(QLatin1String(n)).value(); };
    for (r.first(); !r.eof(); r.next()) {
        if (Copias <= 0) break;
        if (valor("ENVIARSN").isNull() || valor("ENVIARSN").toInt() != 1) continue;
        const bool vacaciones = VacacionesEnEtiquetasRuta(valor("APLICARVACACIONESSN"), valor("FECHAINICIOVACACIONES"),
                                                          valor("FECHAFINVACACIONES"), hoy);
        for (int c = 0; c < Copias; ++c) {
            e.append();
            Copiar(e, "ANIO", r, "PERIODO");
            for (const char *n : kCamposDireccion) Copiar(e, n, r, n);
            for (const TCampoPostal &p : kCamposPostales)
                Copiar(e, p.etiqueta, r, vacaciones ? p.vacacionesDistribucion : p.normalRuta);
            for (const char *n : kCamposContrato) Copiar(e, n, r, n);
            Copiar(e, "IDENVIOS", r, "IDCONTRATOSENVIOS");
            for (const char *n : kCamposFinales) Copiar(e, n, r, n);
            e.post();
        }
    }
}
