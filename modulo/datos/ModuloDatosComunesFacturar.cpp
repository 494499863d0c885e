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
#include "plataforma/datos/query.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
    // The desktop's text program; when there is none the user is told where the file is.
    sys::startDocument(Ruta);
}

double DivisorPeriodicidad(int TipoVencimientos) {
    switch (TipoVencimientos) {
        case 102:
            return 2;
        case 103:
            return 3;
        case 104:
            return 1.5;
        case 105:
            return 8;
        // Four and five years: the same reading as two and three.
        case 106:
            return 4;
        case 107:
            return 5;
        default:
            return TipoVencimientos;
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

namespace {

// What the list to bill adds to each due date, looked up for all of its
// contracts and customers at once (qFechaUltFacturado and qDev, one key at a
// time, ask the same): the latest billed due date of each contract, reached
// by its periods, and the number of returned receipts of each customer.
const char *const kSqlUltimosFacturados =
    "SELECT F.IDCONTRATOSCABECERA,\n"
    "  (SELECT MAX(V.FECHAVENCIMIENTO) FROM CONTRATOSVENCIMIENTOS V\n"
    "   WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.FACTURADO = 1)\n"
    "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA IN (%1)";
const char *const kSqlDevueltos =
    "SELECT M.CLIENTEORIGEN, COUNT(*)\n"
    "FROM DOCUMENTOSCOBRO D\n"
    "  INNER JOIN MOVIMIENTOSCOBRO M ON M.IDMOVIMIENTOSCOBRO = D.MOVIMIENTODEVOLUCION\n"
    "WHERE D.ESTADO = 'B' AND M.CLIENTEORIGEN IN (%1)\n"
    "GROUP BY M.CLIENTEORIGEN\n"
    "UNION ALL\n"
    "SELECT M.CLIENTEORIGEN, COUNT(*)\n"
    "FROM MOVIMIENTOSCOBRO M\n"
    "WHERE M.ESTADO = 'D' AND M.CLIENTEORIGEN IN (%1)\n"
    "  AND NOT EXISTS (SELECT 1 FROM DOCUMENTOSCOBRO D2 WHERE D2.MOVIMIENTODEVOLUCION = M.IDMOVIMIENTOSCOBRO)\n"
    "GROUP BY M.CLIENTEORIGEN";

}  // namespace

// Keys bound in one statement; the last lot repeats its last key.
constexpr int kClavesPorLote = 200;

void PorLotes(fb::Transaction &Tr, const char *Sql, const std::vector<int> &Claves,
              const std::function<void(fb::Statement &)> &Fila) {
    if (Claves.empty()) return;
    QStringList marcas;
    for (int i = 0; i < kClavesPorLote; ++i) marcas << QStringLiteral(":K%1").arg(i);
    fb::Statement q(Tr.database(), &Tr);
    q.prepare(QString::fromUtf8(Sql).arg(marcas.join(QStringLiteral(", "))));
    for (size_t i = 0; i < Claves.size(); i += kClavesPorLote) {
        for (int j = 0; j < kClavesPorLote; ++j)
            q.setParam(QStringLiteral("K%1").arg(j), Claves[std::min(i + j, Claves.size() - 1)]);
        q.open();
        while (q.fetch()) Fila(q);
        q.close();
    }
}

void TDatosComunes::CargarVencimientosFacturar() {
    TqvRxMemoryData &rx = RxVencimientosFacturar;
    TqvIBQuery &q = qGenerarAlbaranesLista;
    // The list's own column titles.
    static const std::pair<const char *, const char *> kEtiquetas[] = {{"CODIGOCONTRATO", "Cod Contra"},
                                                                       {"NOMBRECONTRATO", "Nombre Contrato"},
                                                                       {"ANIOVENCIMIENTO", "Anio Venci"},
                                                                       {"FECHAVENCIMIENTO", "Fecha Vencimiento"},
                                                                       {"IMPORTE", "Importe"},
                                                                       {"FACTURADO", "Facturado"},
                                                                       {"CONFIRMADO", "Confirmado"},
                                                                       {"PERIODOCONTRATO", "Periodo"},
                                                                       {"CODIGOCLIENTE", "Cod Cliente"},
                                                                       {"NOMBRECLIENTE", "Nombre Cliente"}};
    for (const auto &[campo, etiqueta] : kEtiquetas)
        if (db::Field *f = rx.findField(QLatin1String(campo))) f->setDisplayLabel(QString::fromUtf8(etiqueta));
    rx.disableControls();
    struct TReactivar {
        db::DataSet &d;
        ~TReactivar() { d.enableControls(); }
    } reactivar{rx};
    if (!q.active()) return;
    db::ControlsDisabled quieta(q);

    // The contracts and customers of the list, then what each one adds. The
    // window repaints between rows, and the lookups run in the background when
    // it shows its busy bar.
    std::set<int> contratos, clientes;
    db::Field &contrato = q.fieldByName(QStringLiteral("IDCONTRATOSCABECERA"));
    db::Field &cliente = q.fieldByName(QStringLiteral("IDCLIENTE"));
    for (q.first(); !q.eof(); q.next()) {
        contratos.insert(contrato.asInteger());
        clientes.insert(cliente.asInteger());
        TDistractBar::BombearEventos();
    }
    std::map<int, QDateTime> ultimos;
    std::map<int, int> devueltos;
    db::runLongCall([&] {
        fb::Transaction &tr = DatosSesion->IBTransaccion;
        if (!tr.isActive()) tr.start();
        PorLotes(tr, kSqlUltimosFacturados, {contratos.begin(), contratos.end()}, [&](fb::Statement &s) {
            const QVariant fecha = s.value(1);
            if (fecha.isNull()) return;
            QDateTime &u = ultimos[s.value(0).toInt()];
            if (!u.isValid() || fecha.toDateTime() > u) u = fecha.toDateTime();
        });
        PorLotes(tr, kSqlDevueltos, {clientes.begin(), clientes.end()},
                 [&](fb::Statement &s) { devueltos[s.value(0).toInt()] += s.value(1).toInt(); });
    });

    q.first();
    rx.close();
    rx.open();
    // Every data column of the query but its own calculated month name, by position.
    std::vector<std::pair<db::Field *, db::Field *>> copias;
    for (db::Field *f : q.fields())
        if (f->fieldKind() == db::FieldKind::Data && static_cast<int>(copias.size()) < rx.fieldCount())
            copias.emplace_back(rx.field(static_cast<int>(copias.size())), f);
    db::Field &ultimo = rx.fieldByName(QStringLiteral("FechaUltFacturado"));
    db::Field &pendiente = rx.fieldByName(QStringLiteral("pendiente"));
    db::Field &seleccionado = rx.fieldByName(QStringLiteral("SELECCIONADO"));
    for (; !q.eof(); q.next()) {
        rx.append();
        for (const auto &[destino, origen] : copias) destino->setValue(origen->value());
        const auto u = ultimos.find(contrato.asInteger());
        ultimo.setValue(u == ultimos.end() ? QVariant() : QVariant(u->second));
        const auto d = devueltos.find(cliente.asInteger());
        pendiente.setValue(d == devueltos.end() ? 0 : d->second);
        seleccionado.setValue(0);
        rx.post();
        TDistractBar::BombearEventos();
    }
}
