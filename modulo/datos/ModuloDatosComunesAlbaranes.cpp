// Delivery-note headers from each source (billing list row, owed-CPI row,
// contract on screen) through the engine, the defaults of the line procedure
// and the note's agent.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/DistBar.h"

#include <QDateTime>

namespace {

QVariant Campo(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).value(); }

// The customer texts of a header, from the columns that hold them in the source.
struct TColumnasCliente {
    const char *nombre, *razon, *direccion, *localidad, *provincia, *postal, *nif;
};

void FijarCliente(TDatosCabeceraAlbaran &c, const db::DataSet &d, const TColumnasCliente &k) {
    c.Nombre = Campo(d, k.nombre);
    c.RazonSocial = Campo(d, k.razon);
    c.Direccion = Campo(d, k.direccion);
    c.Localidad = Campo(d, k.localidad);
    c.Provincia = Campo(d, k.provincia);
    c.CodigoPostal = Campo(d, k.postal);
    c.Nif = Campo(d, k.nif);
}

// The document data of a header: series, payment, warehouse and portfolio come
// from the period's source, customer and VAT regime from the customer's.
void FijarDocumento(TDatosCabeceraAlbaran &c, const db::DataSet &periodo, const db::DataSet &cliente) {
    c.IdSerie = Campo(periodo, "IDSERIE");
    c.IdFormaPago = Campo(periodo, "IDFORMAPAGO");
    c.IdAlmacen = Campo(periodo, "IDALMACENFICHA");
    c.IdCartera = Campo(periodo, "IDCARTERA");
    c.IdCliente = cliente.fieldByName(QStringLiteral("IDCLIENTE")).asInteger();
    c.RegimenIva = Campo(cliente, "REGIMENIVA");
}

}  // namespace

TMotorFacturacion &TDatosComunes::Motor() {
    if (!motor_) {
        if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
        motor_ =
            std::make_unique<TMotorFacturacion>(DatosSesion->BaseDatosKelvo, DatosSesion->IBTransCabecera, contexto_);
        // While a unit waits for its series the windows keep painting.
        motor_->AlEsperar = [] { TDistractBar::BombearEventos(); };
    }
    return *motor_;
}

TDatosCabeceraAlbaran TDatosComunes::CabeceraDeLista() const {
    const db::DataSet &r = RxVencimientosFacturar;
    TDatosCabeceraAlbaran c;
    c.Referencia = Campo(r, "REFERENCIAALBARAN");
    c.Fecha = r.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate();
    FijarCliente(c, r, {"NOMBRECLIENTE", "RAZONSOCIAL", "DIRECCION", "LOCALIDAD", "PROVINCIA", "CODIGOPOSTAL", "NIF"});
    FijarDocumento(c, r, r);
    return c;
}

TDatosCabeceraAlbaran TDatosComunes::CabeceraDeIPC() const {
    const db::DataSet &r = RxConsultasGeneracionAlbaranesIPC;
    TDatosCabeceraAlbaran c;
    c.Referencia = QStringLiteral("IPC ") +
                   r.fieldByName(QStringLiteral("IPC_FECHAAPLICADO")).asDate().toString(QStringLiteral("dd/MM/yyyy"));
    c.Fecha = QDate::currentDate();
    FijarCliente(c, r,
                 {"NOMBRECLIENTE", "RAZONSOCIALCLIENTE", "DIRECCIONCLIENTE", "LOCALIDADCLIENTE", "PROVINCIACLIENTE",
                  "CODIGOPOSTALCLIENTE", "NIFCLIENTES"});
    FijarDocumento(c, r, r);
    // A reverse-charge series applies its rule here as on every other note.
    return c;
}

TDatosCabeceraAlbaran TDatosComunes::CabeceraDeContrato() const {
    const db::DataSet &f = tContratosFicha;
    const db::DataSet &k = tContratosCabecera;
    TDatosCabeceraAlbaran c;
    c.Referencia = Campo(f, "REFERENCIAALBARAN");
    c.Fecha = tVencimientos.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate();
    FijarCliente(c, k,
                 {"NOMBRECLIENTE", "RAZONSOCIALCLIENTE", "DIRECCIONCLIENTE", "LOCALIDADCLIENTE", "PROVINCIACLIENTE",
                  "CODIGOPOSTALCLIENTE", "NIFCLIENTES"});
    FijarDocumento(c, f, k);
    return c;
}

int TDatosComunes::CrearCabecera(const TDatosCabeceraAlbaran &Datos) {
    TMotorFacturacion &m = Motor();
    if (!m.Transaccion().isActive()) m.Transaccion().start();
    const int id = m.CrearCabecera(Datos);
    if (Datos.ReglaSujetoPasivo) {
        InversionSujetoPasivoSN = m.SujetoPasivo();
        TipoIvaFijo = m.TipoIvaFijo();
    }
    return id;
}

int TDatosComunes::CrearCabeceraAlbaranLista(bool CambiarFecha, const QDate &Fecha) {
    TDatosCabeceraAlbaran c = CabeceraDeLista();
    if (CambiarFecha) c.Fecha = Fecha;
    return CrearCabecera(c);
}

int TDatosComunes::CrearCabeceraAlbaranIPC() { return CrearCabecera(CabeceraDeIPC()); }

int TDatosComunes::CrearCabeceraAlbaranContrato(bool CambiarFecha, const QDate &Fecha) {
    TDatosCabeceraAlbaran c = CabeceraDeContrato();
    if (CambiarFecha) c.Fecha = Fecha;
    return CrearCabecera(c);
}

void TDatosComunes::AsignarAgenteAlbaran(int IdAlbaran, int IdAgente) {
    if (IdAgente == 0) return;
    TMotorFacturacion &m = Motor();
    fb::Transaction &tr = m.Transaccion();
    const bool propia = !tr.isActive();
    if (propia) tr.start();
    try {
        m.AsignarAgente(IdAlbaran, IdAgente);
        if (propia) tr.commit();
    } catch (...) {
        try {
            if (propia && tr.isActive()) tr.rollback();
        } catch (...) {
            // The first error goes on below; a lost connection takes the transaction with it.
        }
        throw;
    }
}
