// Billing one due date into a host sales delivery note, the warnings file of
// the adjustments, and the list of due dates to bill.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const char *const kPrimeraLineaIncidencias =
    "AVISO -- ALBARANES DE VENTA QUE NO COINCIDEN BASE IMPOBLE CON EL IMPORTE DEL VENCIMIENTO --";
QString U(const char *s) { return QString::fromUtf8(s); }

QLocale Espanol() { return QLocale(QLocale::Spanish, QLocale::Spain); }

QString Mes(const QDate &d) { return Espanol().monthName(d.month(), QLocale::LongFormat).toUpper(); }

}  // namespace

void AbrirConVisorTexto(const QString &Ruta) {
    const QString visor = sys::findProgram(QStringLiteral("xdg-open"));
    if (!visor.isEmpty() && sys::startDetached(visor, {Ruta}).started) return;
    sys::startDocument(Ruta);
}

double DivisorPeriodicidad(int TipoVencimientos) {
    switch (TipoVencimientos) {
    case 102: return 2;
    case 103: return 3;
    case 104: return 1.5;
    case 105: return 8;
    // Four and five years: the same reading as two and three.
    case 106: return 4;
    case 107: return 5;
    default: return TipoVencimientos;
    }
}

QString TextoPeriodoFacturado(int TipoFormatoFecha, int TipoVencimientos, const QDate &Vencimiento, const QDate &Fin) {
    const QString corta = QStringLiteral("dd/MM/yyyy");
    const QString larga = QStringLiteral("dd MMMM yyyy");
    QString t = QStringLiteral("\r\nPERIODO FACTURADO: ");
    switch (TipoFormatoFecha) {
    case 1:
        return t + Vencimiento.toString(corta) + QStringLiteral(" AL ") + Fin.toString(corta);
    case 2:
        return t + Espanol().toString(Vencimiento, larga).toUpper() + QStringLiteral(" AL ") +
               Espanol().toString(Fin, larga).toUpper();
    case 3:
        t = QStringLiteral("\r\nPeriodo de: ") + Mes(Vencimiento);
        if (TipoVencimientos != 12) t += QStringLiteral(" a ") + Mes(Fin);
        return t + QStringLiteral(" del ") + Fin.toString(QStringLiteral("yyyy"));
    case 4:
        return QString();
    default:
        return t;
    }
}

QString TDatosComunes::RutaFicheroIncidencias() {
    return sys::installFile(QStringLiteral("Incidencias_Facturación_Albaranes_Venta.txt"));
}

void TDatosComunes::EscribirFicheroIncidencias(const QStringList &Lineas) {
    QByteArray datos;
    for (const QString &l : Lineas) datos += sys::toWindows1252(l) + QByteArrayLiteral("\r\n");
    // Whole or not at all: a full disk leaves the warnings of the last run as they were.
    const sys::WriteResult escrito = sys::writeFileWhole(RutaFicheroIncidencias(), datos);
    if (!escrito) throw std::runtime_error(escrito.error.toStdString());
}

QString TDatosComunes::PrimeraLineaIncidencias() { return U(kPrimeraLineaIncidencias); }

namespace {

QVariant Valor(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).value(); }
int Entero(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).asInteger(); }
double Real(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).asFloat(); }
QString Texto(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).asString(); }

TArticuloAlbaran Articulo(const db::DataSet &d, const char *Articulo, const char *Almacen, const char *Iva,
                          const char *PorcentajeIva, const char *PorcentajeRecargo) {
    return {Valor(d, Articulo), Valor(d, Almacen), Valor(d, Iva), Real(d, PorcentajeIva), Real(d, PorcentajeRecargo)};
}

// The period's billing settings, under the same names in the list and in the period record.
void FijarPeriodo(TVencimientoFacturar &v, const db::DataSet &p) {
    v.IdPeriodo = Entero(p, "IDCONTRATOSFICHA");
    v.DetallarAlbaranSN = Entero(p, "DETALLARALBARANSN");
    v.TotalPorVencimientoSN = Entero(p, "TOTALPORVENCIMIENTOSN");
    v.TipoVencimientos = Entero(p, "TIPOVENCIMIENTOS");
    v.TipoFormatoFecha = Entero(p, "TIPOFORMATOFECHA");
    v.TextoFactura = Texto(p, "TEXTOFACTURA");
    v.ArticuloPeriodo = Articulo(p, "IDARTICULOPRINCIPAL", "IDALMACENFICHA", "IDIVAARTICULOPRINCIPAL",
                                 "PORCENIVAARTICULOPRIN", "PORCENRECARGOARTICULOPRIN");
}

}  // namespace

TVencimientoFacturar TDatosComunes::VencimientoDeLista() const {
    const db::DataSet &r = RxVencimientosFacturar;
    TVencimientoFacturar v;
    v.IdVencimiento = Entero(r, "IDCONTRATOSVENCIMIENTOS");
    v.IdContrato = Entero(r, "IDCONTRATOSCABECERA");
    v.Fecha = r.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate();
    v.Importe = Real(r, "IMPORTE");
    v.CodigoContrato = Texto(r, "CODIGOCONTRATO");
    v.NombreContrato = Texto(r, "NOMBRECONTRATO");
    v.Cabecera = CabeceraDeLista();
    FijarPeriodo(v, r);
    v.IdAgente = Entero(r, "IDAGENTESVENTA");
    v.TextoFacturaTipo = Texto(r, "TEXTOFACTURATIPO");
    v.ArticuloTipo = Articulo(r, "IDARTICULOTIPO", "IDALMACENTIPO", "IDIVAARTICULOTIPO", "PORCENIVAARTICULOTIPO",
                              "PORCENRECARGOARTICULOTIPO");
    // The run's summary line of hidden concepts bills under the period's text.
    v.TextoResumen = v.TextoFactura;
    return v;
}

TVencimientoFacturar TDatosComunes::VencimientoDeContrato() const {
    const db::DataSet &c = tContratosCabecera;
    const db::DataSet &f = tContratosFicha;
    const db::DataSet &d = tVencimientos;
    TVencimientoFacturar v;
    v.IdVencimiento = Entero(d, "IDCONTRATOSVENCIMIENTOS");
    v.IdContrato = Entero(c, "IDCONTRATOSCABECERA");
    v.Fecha = d.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate();
    v.Importe = Real(d, "IMPORTE");
    v.CodigoContrato = Texto(c, "CODIGO");
    v.NombreContrato = Texto(c, "NOMBRE");
    v.Cabecera = CabeceraDeContrato();
    FijarPeriodo(v, f);
    v.IdAgente = Entero(f, "IDAGENTESVENTA");
    // The contract record carries its type's invoice text and main article.
    v.TextoFacturaTipo = Texto(c, "TEXTOFACTURA");
    v.ArticuloTipo = Articulo(c, "IDARTICULOPRINCIPAL", "IDALMACENFICHA", "IDIVAARTICULOPRINCIPAL",
                              "PORCENIVAARTICULOTIPO", "PORCENRECARGOARTICULOTIPO");
    // One due date billed from the contract: its summary line under the type's text.
    v.TextoResumen = v.TextoFacturaTipo;
    return v;
}

TResultadoFacturacion TDatosComunes::FacturarVencimiento(const TVencimientoFacturar &Vencimiento,
                                                         const TOpcionesFacturacion &Opciones) {
    TMotorFacturacion &m = Motor();
    TResultadoFacturacion r = m.Facturar(Vencimiento, Opciones);
    InversionSujetoPasivoSN = m.SujetoPasivo();
    TipoIvaFijo = m.TipoIvaFijo();
    return r;
}

bool TDatosComunes::FacturarVencimientoContrato(bool CambiarFecha, const QDate &Fecha) {
    TOpcionesFacturacion o;
    o.CambiarFecha = CambiarFecha;
    o.Fecha = Fecha;
    o.AsignarAgente = false;
    o.CobrarIPCPendiente = false;
    const TResultadoFacturacion r = FacturarVencimiento(VencimientoDeContrato(), o);
    // One due date is a run of its own: its statements are not kept.
    Motor().Olvidar();
    if (!r.AvisoAjuste.isEmpty()) {
        try {
            EscribirFicheroIncidencias({PrimeraLineaIncidencias(), r.AvisoAjuste});
            if (AbrirFicheroIncidencias) AbrirFicheroIncidencias(RutaFicheroIncidencias());
        } catch (const ui::SilentAbort &) {
            throw;
        } catch (...) {
            MostrarAviso(ui::exceptionText(std::current_exception()));
        }
    }
    if (!r.Facturado) MostrarAviso(r.Error);
    return r.Facturado;
}

void TDatosComunes::CargarVencimientosFacturar() {
    TqvRxMemoryData &rx = RxVencimientosFacturar;
    TqvIBQuery &q = qGenerarAlbaranesLista;
    // The list's own column titles.
    static const std::pair<const char *, const char *> kEtiquetas[] = {
        {"CODIGOCONTRATO", "Cod Contra"},        {"NOMBRECONTRATO", "Nombre Contrato"},
        {"ANIOVENCIMIENTO", "Anio Venci"},       {"FECHAVENCIMIENTO", "Fecha Vencimiento"},
        {"IMPORTE", "Importe"},                  {"FACTURADO", "Facturado"},
        {"CONFIRMADO", "Confirmado"},            {"PERIODOCONTRATO", "Periodo"},
        {"CODIGOCLIENTE", "Cod Cliente"},        {"NOMBRECLIENTE", "Nombre Cliente"}};
    for (const auto &[campo, etiqueta] : kEtiquetas)
        if (db::Field *f = rx.findField(QLatin1String(campo))) f->setDisplayLabel(QString::fromUtf8(etiqueta));
    rx.disableControls();
    struct TReactivar {
        db::DataSet &d;
        ~TReactivar() { d.enableControls(); }
    } reactivar{rx};
    if (!q.active()) return;
    q.first();
    rx.close();
    rx.open();
    // Every data column of the query but its own calculated month name, by position.
    std::vector<db::Field *> origen;
    for (db::Field *f : q.fields())
        if (f->fieldKind() == db::FieldKind::Data) origen.push_back(f);
    for (; !q.eof(); q.next()) {
        qFechaUltFacturado.close();
        qFechaUltFacturado.paramByName(QStringLiteral("CONTRATO"))
            .setValue(q.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
        qFechaUltFacturado.open();
        qDev.close();
        qDev.paramByName(QStringLiteral("parcliente")).setValue(q.fieldByName(QStringLiteral("IDCLIENTE")).value());
        qDev.open();

        rx.append();
        for (size_t i = 0; i < origen.size() && static_cast<int>(i) < rx.fieldCount(); ++i)
            rx.field(static_cast<int>(i))->setValue(origen[i]->value());
        const QVariant ultimo = qFechaUltFacturado.isEmpty() ? QVariant() : qFechaUltFacturado.field(0)->value();
        rx.fieldByName(QStringLiteral("FechaUltFacturado")).setValue(ultimo);
        rx.fieldByName(QStringLiteral("pendiente")).setValue(qDev.recordCount());
        qFechaUltFacturado.close();
        qDev.close();
        rx.fieldByName(QStringLiteral("SELECCIONADO")).setValue(0);
        rx.post();
    }
}
