// Billing one due date into a host sales delivery note, the warnings file of
// the adjustments, and the list of due dates to bill.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const char *const kPrimeraLineaIncidencias =
    "AVISO -- ALBARANES DE VENTA QUE NO COINCIDEN BASE IMPOBLE CON EL IMPORTE DEL VENCIMIENTO --";
const char *const kErrorCabecera =
    "Error al insertar la cabecera del albarán asegurese de que los datos del contrato sean correctos. Error: ";
const char *const kErrorLineaGlobal =
    "Se produjo un error al insertar la linea del albaran, asegurese de que el artículo general exista. Error: ";
const char *const kErrorLineas =
    "Se produjo un error al insertar las lineas del albaran, asegurese de que todas sean correctas. Error: ";
const char *const kVencimientoFacturado = "El vencimiento ya está facturado.";
const char *const kErrorRecalculo =
    "Se produjo un error al recalcular el albaran, asegurese de que los datos de este contrato son correctos. Error: ";

QString U(const char *s) { return QString::fromUtf8(s); }

// An error of a billing stage: the stage's message followed by the cause's.
class TErrorEtapa : public std::runtime_error {
public:
    explicit TErrorEtapa(const QString &Texto) : std::runtime_error(Texto.toStdString()), texto_(Texto) {}
    const QString &Texto() const { return texto_; }

private:
    QString texto_;
};

// Runs a stage; any error but the silent abort comes out with the stage's message.
template <class Fn>
void Etapa(const char *Mensaje, Fn &&Cuerpo) {
    try {
        Cuerpo();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (const TErrorEtapa &) {
        // A refusal that carries its own message.
        throw;
    } catch (...) {
        throw TErrorEtapa(U(Mensaje) + ui::exceptionText(std::current_exception()));
    }
}

QLocale Espanol() { return QLocale(QLocale::Spanish, QLocale::Spain); }

QString Mes(const QDate &d) { return Espanol().monthName(d.month(), QLocale::LongFormat).toUpper(); }

// Amounts in whole cents: the note's base and the due date's amount are
// compared as their two-decimal texts are.
long long Centimos(double v) { return std::llround(v * 100.0); }

QString Importe(long long Centimos) { return Espanol().toString(Centimos / 100.0, 'f', 2); }

// Values of one note line as the line procedure takes them.
struct TLinea {
    QVariant Nombre;
    double Cantidad = 1;
    double Precio = 0;
    double Descuento = 0;
    QVariant Observaciones;
    QVariant Articulo, Almacen;
    QVariant Iva;
    double PorcentajeIva = 0, PorcentajeRecargo = 0;
};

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
    QSaveFile f(RutaFicheroIncidencias());
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("No se puede escribir el fichero %1: %2")
                                     .arg(RutaFicheroIncidencias(), f.errorString())
                                     .toStdString());
    QByteArray datos;
    for (const QString &l : Lineas) datos += sys::toWindows1252(l) + QByteArrayLiteral("\r\n");
    f.write(datos);
    if (!f.commit())
        throw std::runtime_error(QStringLiteral("No se puede escribir el fichero %1: %2")
                                     .arg(RutaFicheroIncidencias(), f.errorString())
                                     .toStdString());
}

bool TDatosComunes::FacturarVencimientoContrato(bool CambiarFecha, const QDate &Fecha) {
    fb::Transaction &transCabecera = DatosSesion->IBTransCabecera;
    fb::Transaction &transLinea = DatosSesion->IBTransLinea;
    fb::Transaction &transCalculo = DatosSesion->IBTransCalculo;
    fb::Transaction &transEnlace = DatosSesion->IBTransEnlace;
    fb::Transaction &transBorrar = DatosSesion->IBTransBorrarAlbaran;

    QStringList avisos{U(kPrimeraLineaIncidencias)};
    bool ajuste = false;
    auto conceptos = std::make_unique<TqvIBQuery>();
    conceptos->setName(QStringLiteral("qLineasConceptos"));
    conceptos->setDatabase(&DatosSesion->BaseDatosKelvo);
    conceptos->setTransaction(&DatosSesion->IBTransaccion);
    const int idVencimiento = tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
    int idAlbaran = 0;
    bool enlazado = false;
    bool hecho = false;
    AlbaranCreado_ = 0;

    // The end of the call, whatever happened before.
    struct TFinal {
        TDatosComunes &d;
        std::unique_ptr<TqvIBQuery> &conceptos;
        const QStringList &avisos;
        const bool &ajuste;
        std::vector<fb::Transaction *> transacciones;
        ~TFinal() {
            try {
                d.qFechaVencimientos.close();
            } catch (...) {
            }
            try {
                conceptos.reset();
            } catch (...) {
            }
            for (fb::Transaction *t : transacciones) {
                try {
                    if (t->isActive()) t->rollback();
                } catch (...) {
                }
            }
            if (ajuste) {
                try {
                    TDatosComunes::EscribirFicheroIncidencias(avisos);
                    if (d.AbrirFicheroIncidencias) d.AbrirFicheroIncidencias(TDatosComunes::RutaFicheroIncidencias());
                } catch (...) {
                    try {
                        MostrarAviso(ui::exceptionText(std::current_exception()));
                    } catch (...) {
                    }
                }
            }
        }
    } final{*this, conceptos, avisos, ajuste, {&transCabecera, &transLinea, &transCalculo, &transEnlace, &transBorrar}};

    for (fb::Transaction *t : {&transCabecera, &transLinea, &transCalculo, &transEnlace}) {
        if (t->isActive()) t->rollback();
        t->start();
    }

    db::DataSet &ficha = tContratosFicha;
    db::DataSet &cabecera = tContratosCabecera;
    const auto F = [&ficha](const char *n) -> db::Field & { return ficha.fieldByName(QLatin1String(n)); };
    const auto C = [&cabecera](const char *n) -> db::Field & { return cabecera.fieldByName(QLatin1String(n)); };
    const int idFicha = F("IDCONTRATOSFICHA").asInteger();
    const int tipoVencimientos = F("TIPOVENCIMIENTOS").asInteger();
    const bool totalPorVencimiento = F("TOTALPORVENCIMIENTOSN").asInteger() == 1;
    const int modo = F("DETALLARALBARANSN").asInteger();
    const double importe = tVencimientos.fieldByName(QStringLiteral("IMPORTE")).asFloat();
    const QDate vencimiento = tVencimientos.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate();
    const double divisorPeriodicidad = DivisorPeriodicidad(tipoVencimientos);

    // The type's data for the adjustment line.
    struct {
        QVariant Articulo, Almacen, Iva;
        double PorcentajeIva = 0, PorcentajeRecargo = 0;
        QString TextoFactura;
    } tipo;

    // The VAT of a line: a reverse-charge note carries no VAT nor surcharge and
    // the regime's fixed VAT type when it has one.
    const auto aplicarIva = [this](TLinea &l) {
        if (InversionSujetoPasivoSN <= 0) return;
        if (TipoIvaFijo > 0) l.Iva = TipoIvaFijo;
        l.PorcentajeIva = 0;
        l.PorcentajeRecargo = 0;
    };

    const auto insertarLinea = [this, &idAlbaran, &aplicarIva](TLinea l) {
        aplicarIva(l);
        InicializarParametrosLineaAlbaran();
        TqvIBStoredProc &s = sInsertarLineaAlbaran;
        const auto fijar = [&s](const char *n, const QVariant &v) { s.paramByName(QLatin1String(n)).setValue(v); };
        fijar("PARNOMBREARTICULO", l.Nombre);
        fijar("PARCANTIDADSTOCK1", l.Cantidad);
        fijar("PARPRECIO", l.Precio);
        fijar("PARPRECIODIVISA", l.Precio);
        fijar("PARPORCENTAJEIVA", l.PorcentajeIva);
        fijar("PARPORCENTAJERECARGO", l.PorcentajeRecargo);
        fijar("PARDESCUENTO1", l.Descuento);
        fijar("PAROBSERVACIONES", l.Observaciones.isNull() ? QVariant(QString()) : l.Observaciones);
        fijar("PARALBARANVENTA", idAlbaran);
        fijar("PARARTICULO", l.Articulo);
        fijar("PARIVA", l.Iva);
        fijar("PARALMACEN", l.Almacen);
        s.Preparar();
        s.Ejecutar();
        return s.paramByName(QStringLiteral("PARIDLINEAALBARANVENTA")).asInteger();
    };

    // One value through the engine's own query on the default transaction.
    const auto leer = [this](const QString &Sql, const char *Parametro, const QVariant &Valor) {
        TqvIBQuery &q = qConsultaMotor;
        q.close();
        q.sql().setText(Sql);
        q.paramByName(QLatin1String(Parametro)).setValue(Valor);
        q.open();
        const QVariant v = q.isEmpty() ? QVariant() : q.field(0)->value();
        q.close();
        return v;
    };
    const auto ejecutarMotor = [this](const QString &Sql, std::initializer_list<std::pair<const char *, QVariant>> p) {
        TqvIBQuery &q = qConsultaMotor;
        q.close();
        q.sql().setText(Sql);
        for (const auto &[n, v] : p) q.paramByName(QLatin1String(n)).setValue(v);
        q.execSQL();
        fb::Transaction *tr = q.transaction();
        if (tr && tr->isActive()) tr->commitRetaining();
        q.close();
    };
    const auto ejecutarTodo = [this](const QString &Sql, std::initializer_list<std::pair<const char *, QVariant>> p) {
        if (!IBSQLTODO.transaction()->isActive()) IBSQLTODO.transaction()->start();
        IBSQLTODO.SetSQL(Sql);
        for (const auto &[n, v] : p) IBSQLTODO.ParamByName(QLatin1String(n), v);
        IBSQLTODO.ExecQuery();
        const long long filas = IBSQLTODO.FilasAfectadas();
        IBSQLTODO.transaction()->commitRetaining();
        return filas;
    };
    // A due date that another user billed since it was read is not billed twice.
    const auto yaFacturado = [] { return TErrorEtapa(U(kVencimientoFacturado)); };
    const auto baseAlbaran = [&]() {
        return leer(QStringLiteral("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID"), "ID",
                    idAlbaran)
            .toDouble();
    };
    const auto recalcular = [this, &idAlbaran]() {
        sRecalcularAlbaran.paramByName(QStringLiteral("PARALBARANVENTA")).setValue(idAlbaran);
        sRecalcularAlbaran.Preparar();
        sRecalcularAlbaran.Ejecutar();
    };
    // The cost of a line's article, per due date unless the period bills its total at each one.
    const auto coste = [&](const QVariant &Articulo) {
        double c = leer(QStringLiteral("SELECT PRECIOMEDIOCOSTE FROM ARTICULOS WHERE IDARTICULOS = :ID"), "ID", Articulo)
                       .toDouble();
        if (c != 0 && !totalPorVencimiento) c /= divisorPeriodicidad;
        return c;
    };
    const QString actualizarCoste = QStringLiteral(
        "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE, TIPOCALCULOCOSTEVENTA = 'M',\n"
        "  INVERSION_SUJETO_PASIVO_SN = :ISP\n"
        "WHERE IDLINEASALBARANVENTA = :ID");
    const auto costeLinea = [&](int IdLinea, const QVariant &Articulo, double Cantidad) {
        const double c = coste(Articulo);
        ejecutarMotor(actualizarCoste,
                      {{"PMC", c}, {"COSTE", c * Cantidad}, {"ISP", InversionSujetoPasivoSN}, {"ID", IdLinea}});
    };

    try {
        double divisorPrecio = 1;
        {
            const QVariant facturado = leer(
                QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = :ID"), "ID",
                idVencimiento);
            if (facturado.isNull() || facturado.toInt() != 0) throw yaFacturado();
        }
        // Header.
        Etapa(kErrorCabecera, [&] {
            qTotalVencimientos.close();
            qTotalVencimientos.paramByName(QStringLiteral("PARIDCONTRATOSFICHA")).setValue(idFicha);
            qTotalVencimientos.open();
            divisorPrecio = qTotalVencimientos.fieldByName(QStringLiteral("TOTALVENCIMIENTOS")).asInteger();
            qTotalVencimientos.close();

            qDatosTipoContrato.close();
            qDatosTipoContrato.paramByName(QStringLiteral("PARIDCONTRATOSFICHA")).setValue(idFicha);
            qDatosTipoContrato.open();
            const auto T = [this](const char *n) -> db::Field & {
                return qDatosTipoContrato.fieldByName(QLatin1String(n));
            };
            tipo.Articulo = T("IDARTICULOPRINCIPAL").value();
            tipo.Almacen = T("IDALMACENFICHA").value();
            tipo.Iva = T("IVA").value();
            tipo.PorcentajeIva = T("PORCENTAJEIVA").asFloat();
            tipo.PorcentajeRecargo = T("PORCENTAJERECARGO").asFloat();
            tipo.TextoFactura = T("TEXTOFACTURA").asString();
            qDatosTipoContrato.close();

            try {
                idAlbaran = CrearCabeceraAlbaranContrato(CambiarFecha, Fecha);
            } catch (...) {
                // A note the procedure made before a later step failed is deleted too.
                idAlbaran = AlbaranCreado_;
                throw;
            }
            transCabecera.commit();

            // Collection address of the period, when it still exists.
            if (!F("IDBANCO").isNull()) {
                const QVariant banco = F("IDBANCO").value();
                const QVariant existe = leer(
                    QStringLiteral("SELECT IDDOMICILIOSCOBRO FROM DOMICILIOSCOBRO WHERE IDDOMICILIOSCOBRO = :ID"), "ID",
                    banco);
                if (!existe.isNull())
                    ejecutarTodo(QStringLiteral("UPDATE ALBARANESVENTA SET ID_DOMICILIOSCOBRO = :BANCO\n"
                                                "WHERE IDALBARANESVENTA = :ID"),
                                 {{"BANCO", existe}, {"ID", idAlbaran}});
            }
        });

        // Text of the billed period.
        QDate fin;
        {
            qFechaVencimientos.close();
            qFechaVencimientos.paramByName(QStringLiteral("PARID")).setValue(idFicha);
            qFechaVencimientos.open();
            const QDate finPeriodo = qFechaVencimientos.fieldByName(QStringLiteral("FECHAFIN")).asDate();
            fin = finPeriodo;
            if (qFechaVencimientos.locate(QStringLiteral("IDCONTRATOSVENCIMIENTOS"), idVencimiento)) {
                qFechaVencimientos.next();
                // The next due date starts the next stretch; the last one runs to the period's end.
                if (!qFechaVencimientos.eof())
                    fin = qFechaVencimientos.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate().addDays(-1);
            }
            qFechaVencimientos.close();
        }
        QString textoPeriodo =
            TextoPeriodoFacturado(F("TIPOFORMATOFECHA").asInteger(), tipoVencimientos, vencimiento, fin);

        // Lines by the billing mode.
        if (modo == 0) {
            Etapa(kErrorLineaGlobal, [&] {
                TLinea l;
                l.Nombre = F("TEXTOFACTURA").asString() + textoPeriodo;
                l.Cantidad = 1;
                l.Precio = importe;
                l.Articulo = F("IDARTICULOPRINCIPAL").value();
                l.Almacen = F("IDALMACENFICHA").value();
                l.Iva = F("IDIVAARTICULOPRINCIPAL").value();
                l.PorcentajeIva = F("PORCENIVAARTICULOPRIN").asFloat();
                l.PorcentajeRecargo = F("PORCENRECARGOARTICULOPRIN").asFloat();
                const int id = insertarLinea(l);
                costeLinea(id, l.Articulo, 1);
            });
        } else if (modo == 1 || modo == 2) {
            TqvIBQuery &q = *conceptos;
            q.sql().setText(QStringLiteral(
                "SELECT L.IDARTICULO, L.NOMBREARTICULO, L.CANTIDAD, L.PRECIO, L.DESCUENTO, L.IMPORTELINEA,\n"
                "  L.OBSERVACIONES, L.IDALMACENLINEA, L.DETALLARENFACTURASN, F.TOTALALBARAN, F.TIPODEPRORRATEO,\n"
                "  A.IVA AS IDIVAARTICULOPRINCIPAL, I.PORCENTAJEIVA AS PORCENIVAARTICULOPRIN,\n"
                "  I.PORCENTAJERECARGO AS PORCENRECARGOARTICULOPRIN\n"
                "FROM CONTRATOSLINEASALBARAN L\n"
                "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA\n"
                "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
                "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                "WHERE L.IDCONTRATOSFICHA = :ParId\n"
                "ORDER BY L.NUMEROLINEA"));
            q.paramByName(QStringLiteral("ParId")).setValue(idFicha);
            q.open();
            const auto L = [&q](const char *n) -> db::Field & { return q.fieldByName(QLatin1String(n)); };
            if (modo == 1 && !q.isEmpty() && L("TIPODEPRORRATEO").asInteger() == 1) divisorPrecio = divisorPeriodicidad;
            for (q.first(); !q.eof(); q.next()) {
                if (modo == 2 && L("DETALLARENFACTURASN").asInteger() != 1) continue;
                Etapa(kErrorLineas, [&] {
                    TLinea l;
                    l.Nombre = L("NOMBREARTICULO").asString() + textoPeriodo;
                    l.Cantidad = L("CANTIDAD").asFloat();
                    l.Precio = L("PRECIO").asFloat();
                    if (!totalPorVencimiento && divisorPrecio != 0) l.Precio /= divisorPrecio;
                    l.Descuento = L("DESCUENTO").asFloat();
                    l.Observaciones = L("OBSERVACIONES").value();
                    l.Articulo = L("IDARTICULO").value();
                    l.Almacen = L("IDALMACENLINEA").value();
                    l.Iva = L("IDIVAARTICULOPRINCIPAL").value();
                    l.PorcentajeIva = L("PORCENIVAARTICULOPRIN").asFloat();
                    l.PorcentajeRecargo = L("PORCENRECARGOARTICULOPRIN").asFloat();
                    const int id = insertarLinea(l);
                    textoPeriodo.clear();
                    costeLinea(id, l.Articulo, l.Cantidad);
                });
            }
            if (modo == 2) {
                // The summary line brings the note to the due date's amount.
                recalcular();
                TLinea l;
                l.Nombre = C("TEXTOFACTURA").asString();
                l.Cantidad = 1;
                l.Precio = static_cast<double>(Centimos(importe) - Centimos(baseAlbaran())) / 100.0;
                l.Articulo = C("IDARTICULOPRINCIPAL").value();
                l.Almacen = C("IDALMACENFICHA").value();
                l.Iva = C("IDIVAARTICULOPRINCIPAL").value();
                l.PorcentajeIva = C("PORCENIVAARTICULOTIPO").asFloat();
                l.PorcentajeRecargo = C("PORCENRECARGOARTICULOTIPO").asFloat();
                const int id = insertarLinea(l);
                const double c = coste(l.Articulo);
                ejecutarTodo(QStringLiteral("UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE,\n"
                                            "  TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = :ISP,\n"
                                            "  IMPORTECONTRATO = :IMPORTE, IMPRIMIR_LINEA_SN = 1\n"
                                            "WHERE IDLINEASALBARANVENTA = :ID"),
                             {{"PMC", c}, {"COSTE", c}, {"ISP", InversionSujetoPasivoSN}, {"IMPORTE", importe},
                              {"ID", id}});
            }
        }
        conceptos->close();

        // Recalculation, link and adjustment.
        Etapa(kErrorRecalculo, [&] {
            recalcular();
            // Only while nobody has billed it: the check and the link are one statement.
            const long long enlazados =
                ejecutarTodo(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = :IDALBARAN, FACTURADO = 1\n"
                                            "WHERE IDCONTRATOSVENCIMIENTOS = :ID AND FACTURADO = 0"),
                             {{"IDALBARAN", idAlbaran}, {"ID", idVencimiento}});
            if (enlazados != 1) throw yaFacturado();
            enlazado = true;
            const long long diferencia = Centimos(importe) - Centimos(baseAlbaran());
            if (modo != 1 || diferencia == 0 || std::llabs(diferencia) <= 1) return;

            ajuste = true;
            qDatosAlbaranVenta.close();
            qDatosAlbaranVenta.paramByName(QStringLiteral("PARIDALBARANESVENTA")).setValue(idAlbaran);
            qDatosAlbaranVenta.open();
            const auto A = [this](const char *n) { return qDatosAlbaranVenta.fieldByName(QLatin1String(n)).asString(); };
            avisos << QStringLiteral("Alb.: ") + A("ALBARANVENTA") + QStringLiteral(" ") + QStringLiteral("Cli.: ") +
                          A("CLIENTE_NOMBRE") + QStringLiteral(" ") + QStringLiteral("Contrato.: ") +
                          A("CONTRATO_CODIGO") + QStringLiteral(" ") + QStringLiteral(" - ") + A("CONTRATO_NOMBRE") +
                          QStringLiteral(" ") + QStringLiteral("Diferencia: ") + Importe(diferencia);
            qDatosAlbaranVenta.close();

            TLinea l;
            l.Nombre = QStringLiteral("AJUSTE VTO: ") + tipo.TextoFactura;
            l.Cantidad = diferencia >= 0 ? 1 : -1;
            l.Precio = static_cast<double>(std::llabs(diferencia)) / 100.0;
            l.Articulo = tipo.Articulo;
            l.Almacen = tipo.Almacen;
            l.Iva = tipo.Iva;
            l.PorcentajeIva = tipo.PorcentajeIva;
            l.PorcentajeRecargo = tipo.PorcentajeRecargo;
            const int id = insertarLinea(l);
            ejecutarMotor(actualizarCoste, {{"PMC", 0.0}, {"COSTE", 0.0}, {"ISP", InversionSujetoPasivoSN}, {"ID", id}});
            recalcular();
        });

        if (transLinea.isActive()) transLinea.commit();
        if (transCalculo.isActive()) transCalculo.commit();
        hecho = true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        bool silencioso = false;
        try {
            std::rethrow_exception(error);
        } catch (const ui::SilentAbort &) {
            silencioso = true;
        } catch (...) {
        }
        for (fb::Transaction *t : {&transCabecera, &transLinea, &transCalculo, &transEnlace})
            if (t->isActive()) t->rollback();
        if (idAlbaran != 0) {
            // Nothing of the note stays: the procedure removes header and lines,
            // and a due date already linked goes back to unbilled.
            if (!transBorrar.isActive()) transBorrar.start();
            sBorrarAlbaran.paramByName(QStringLiteral("PARIDALBARANVENTA")).setValue(idAlbaran);
            sBorrarAlbaran.Preparar();
            sBorrarAlbaran.Ejecutar();
            if (enlazado)
                ejecutarTodo(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = NULL, FACTURADO = 0\n"
                                            "WHERE IDCONTRATOSVENCIMIENTOS = :ID"),
                             {{"ID", idVencimiento}});
            if (transBorrar.isActive()) transBorrar.commit();
        }
        if (!silencioso) MostrarAviso(ui::exceptionText(error));
    }
    return hecho;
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
