#include "modulo/datos/MotorFacturacion.h"

#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace {

const char *const kErrorCabecera =
    "Error al insertar la cabecera del albarán asegurese de que los datos del contrato sean correctos. Error: ";
const char *const kErrorEnlace =
    "Se produjo un error al enlazar el vencimiento con el albarán compruebe que el vencimiento aun existe. Error: ";
const char *const kErrorLineaGlobal =
    "Se produjo un error al insertar la linea del albaran, asegurese de que el artículo general exista. Error: ";
const char *const kErrorLineas =
    "Se produjo un error al insertar las lineas del albaran, asegurese de que todas sean correctas. Error: ";
const char *const kErrorRecalculo =
    "Se produjo un error al recalcular el albaran, asegurese de que los datos de este contrato son correctos. Error: ";

QString U(const char *s) { return QString::fromUtf8(s); }

// An error of a billing stage: the stage's message followed by the cause's.
class TErrorEtapa : public std::runtime_error {
public:
    explicit TErrorEtapa(const QString &Texto) : std::runtime_error(Texto.toStdString()) {}
};

// The text of an error for the user; a record that another user holds says so.
QString TextoError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const fb::Error &x) {
        if (x.kind() == fb::ErrorKind::LockConflict)
            return QStringLiteral("Coincidencia en el uso del registro: otro usuario lo tiene en uso. Inténtelo de "
                                  "nuevo. (") + x.message() + QLatin1Char(')');
    } catch (...) {
    }
    return ui::exceptionText(e);
}

// Runs a stage; any error but the silent abort comes out with the stage's message.
template <class Fn>
void Etapa(const char *Mensaje, Fn &&Cuerpo) {
    try {
        Cuerpo();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (const TErrorEtapa &) {
        throw;
    } catch (...) {
        throw TErrorEtapa(U(Mensaje) + TextoError(std::current_exception()));
    }
}

[[noreturn]] void Fallar(const QString &Texto) { throw std::runtime_error(Texto.toStdString()); }

QLocale Espanol() { return QLocale(QLocale::Spanish, QLocale::Spain); }

// Amounts in whole cents: the note's base and the due date's amount are
// compared as their two-decimal texts are.
long long Centimos(double v) { return std::llround(v * 100.0); }

QString Importe(long long Centimos) { return Espanol().toString(Centimos / 100.0, 'f', 2); }

QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

using TValores = std::vector<std::pair<const char *, QVariant>>;

}  // namespace

// The fixed inputs of PRINSERTARALBARANVENTA.
const std::vector<std::pair<const char *, QVariant>> &EntradasFijasCabecera() {
    static const TValores v = [] {
        TValores e;
        for (const char *n : {"PARNUMERO", "PARFECHAMODIFICACION", "PARUSUARIOMODIFICACION", "PARASUNTO", "PARRUTA"})
            e.emplace_back(n, QVariant());
        for (const char *n : {"PARENVIOA", "PARNOTASALBARAN", "PARNOTASINTERNAS", "PARFORMAENVIO"})
            e.emplace_back(n, QString());
        e.emplace_back("PARESTADO", QStringLiteral("C"));
        for (const char *n :
             {"PARPORTES", "PARGASTOS", "PARIMPORTESATISFECHO", "PARIMPORTEENTREGADOINICIAL", "PARPORCENTAJEFINANCIACION",
              "PARIMPORTEFINANCIACION", "PARPORCENTAJEIVAPORTESGASTOS", "PARPORCENTAJERECPORTESGASTOS",
              "PARIMPORTEDESCUENTOPP", "PARPORCENTAJEDESCUENTOPP", "PARIMPORTEDESCUENTOCOMERCIAL",
              "PARPORCENTAJEDESCUENTOCOMER", "PARIMPORTEDESCUENTOLINEAS", "PARIMPORTEDESCUENTOS", "PARIMPORTEGASTOS",
              "PARIMPORTECOMISIONES", "PARIMPORTEBRUTO", "PARBASEIMPONIBLE", "PARIMPORTEIVA", "PARIMPORTERECARGO",
              "PARIMPORTEALBARAN", "PARPORCENTAJERETENCIONIRPF", "PARIMPORTERETENCIONIRPF"})
            e.emplace_back(n, 0.0);
        e.emplace_back("PARTIPODESCUENTOPP", QStringLiteral("P"));
        e.emplace_back("PARTIPODESCUENTOCOMERCIAL", QStringLiteral("P"));
        for (const char *n : {"PARPRECIOSCONIVA", "PARAPLICARRECARGOSN", "PARAPLICARDTOSOBREIVA", "PARAPLICARFINCSOBREIVA"})
            e.emplace_back(n, 0);
        e.emplace_back("PARAPLICARIVASN", 1);
        e.emplace_back("PARTIPORETENCIONIRPF", QStringLiteral("A"));
        return e;
    }();
    return v;
}

const std::vector<std::pair<const char *, QVariant>> &EntradasDefectoLineaAlbaran() {
    static const TValores v = [] {
        TValores e;
        e.emplace_back("PARNUMEROLINEA", 0);
        for (const char *n :
             {"PARCANTIDADSTOCK2", "PARDESCUENTO2", "PARDESCUENTO3", "PARPORCENTAJEDESCUENTOS", "PARIMPORTEDESCUENTOS",
              "PARIMPORTEIVA", "PARIMPORTERECARGO", "PARIMPORTEBRUTO", "PARBASEIMPONIBLE", "PARIMPORTELINEA",
              "PARBASECOMISION", "PARIMPORTECOMISIONES", "PARCANTIDADFORMATO", "PARUNIDADESFORMATOSTOCK1",
              "PARUNIDADESFORMATOSTOCK2", "PARNUMEROBULTOS", "PARUNIDADESSUELTAS", "PARPRECIOMEDIOCOSTE",
              "PARPORCENTAJEMINMARGEN", "PARCANTIDADCAJAS", "PARUNIDADESCAJA", "PARLARGO", "PARANCHO", "PARALTO",
              "PARUNIDADES"})
            e.emplace_back(n, 0.0);
        e.emplace_back("PARESTADO", QStringLiteral("P"));
        for (const char *n : {"PARTIPODEVOLUCION", "PARCAUSADEVOLUCION", "PARMOVIMIENTOALMACEN", "PARFORMATO"})
            e.emplace_back(n, QVariant());
        e.emplace_back("PARTIPODIMENSIONARTICULO", QStringLiteral("A"));
        e.emplace_back("INSERTAR_ARTICULO_ASOCIADO", 0);
        return e;
    }();
    return v;
}

// ---------------------------------------------------------------- statements

namespace {

enum Clave {
    kReclamar, kEstadoVencimiento, kEnlazar, kPeriodo, kDireccion, kSujetoPasivo, kMarcaSujetoPasivo, kBanco,
    kConceptos, kCosteArticulo, kCoste, kCosteResumen, kRecalcular, kBase, kDatosAlbaran, kIpcPendiente, kCobrarIpc,
    kBorrarAgentes, kInsertarAgente, kCambioAgentes,
    kProcCabecera, kProcLinea
};

}  // namespace

struct TMotorFacturacion::TProcedimiento {
    fb::StoredProc Proc;
    QHash<QString, int> Posiciones;
};

TMotorFacturacion::TMotorFacturacion(fb::Database &Base, fb::Transaction &Transaccion) : db_(Base), tr_(Transaccion) {}

TMotorFacturacion::~TMotorFacturacion() = default;

void TMotorFacturacion::Olvidar() {
    sentencias_.clear();
    procedimientos_.clear();
}

fb::Statement &TMotorFacturacion::Sentencia(int Clave, const char *Sql) {
    auto &s = sentencias_[Clave];
    if (!s) {
        auto n = std::make_unique<fb::Statement>(&db_, &tr_);
        n->prepare(QString::fromUtf8(Sql));
        s = std::move(n);
    }
    return *s;
}

TMotorFacturacion::TProcedimiento &TMotorFacturacion::Procedimiento(int Clave, const char *Nombre) {
    auto &p = procedimientos_[Clave];
    if (!p) {
        auto n = std::make_unique<TProcedimiento>();
        n->Proc.setDatabase(&db_);
        n->Proc.setTransaction(&tr_);
        n->Proc.setName(QString::fromLatin1(Nombre));
        n->Proc.prepare();
        for (int i = 0; i < n->Proc.inputs().size(); ++i) n->Posiciones.insert(n->Proc.inputs()[i].name.toUpper(), i);
        p = std::move(n);
    }
    return *p;
}

void TMotorFacturacion::EjecutarProcedimiento(TProcedimiento &P, const TValores &Valores) {
    P.Proc.clearParams();
    for (const auto &[nombre, valor] : Valores) {
        const auto i = P.Posiciones.constFind(QLatin1String(nombre));
        if (i == P.Posiciones.constEnd())
            Fallar(QStringLiteral("El procedimiento %1 no tiene el parámetro %2.").arg(P.Proc.name(), QLatin1String(nombre)));
        P.Proc.setParam(*i, valor);
    }
    P.Proc.execute();
}

// ---------------------------------------------------------------- pieces of a note

int TMotorFacturacion::CrearCabecera(const TDatosCabeceraAlbaran &d) {
    QVariant regimen = d.RegimenIva;
    if (d.ReglaSujetoPasivo) {
        sujetoPasivo_ = 0;
        tipoIvaFijo_ = 0;
        fb::Statement &s = Sentencia(kSujetoPasivo,
                                     "SELECT S.REGIMENIVA_SUJETO_PASIVO_ID, R.TIPOIVAFIJO FROM SERIESDOCUMENTOS S\n"
                                     "  LEFT JOIN REGIMENESIVA R ON R.IDREGIMENESIVA = S.REGIMENIVA_SUJETO_PASIVO_ID\n"
                                     "WHERE S.IDSERIESDOCUMENTOS = :SERIE\n"
                                     "ORDER BY S.EJERCICIO DESC, S.CODIGO");
        s.setParam(0, d.IdSerie);
        s.open();
        if (s.fetch() && s.value(0).toInt() > 0) {
            regimen = s.value(0).toInt();
            sujetoPasivo_ = 1;
            tipoIvaFijo_ = s.value(1).toInt();
        }
        s.close();
    }

    QVariant direccion;
    {
        fb::Statement &s = Sentencia(kDireccion,
                                     "SELECT FIRST 1 IDDIRECCIONESENVIO FROM DIRECCIONESENVIO\n"
                                     "WHERE CLIENTE = :CLIENTE AND PRINCIPALSN = 1 ORDER BY IDDIRECCIONESENVIO");
        s.setParam(0, d.IdCliente);
        s.open();
        if (s.fetch() && s.value(0).toInt() != 0) direccion = s.value(0).toInt();
        s.close();
    }

    TValores v = EntradasFijasCabecera();
    const auto cortada = [](const QVariant &t) { return t.isNull() ? QVariant() : QVariant(t.toString().left(50)); };
    v.insert(v.end(), {{"PARREFERENCIAALBARAN", d.Referencia},
                       {"PARFECHAALBARAN", Dia(d.Fecha)},
                       {"PARNOMBRECLIENTE", d.Nombre},
                       {"PARRAZONSOCIALCLIENTE", d.RazonSocial},
                       {"PARDOMICILIOCLIENTE", cortada(d.Direccion)},
                       {"PARLOCALIDADCLIENTE", d.Localidad},
                       {"PARPROVINCIACLIENTE", d.Provincia},
                       {"PARCODIGOPOSTALCLIENTE", d.CodigoPostal},
                       {"PARNIFCLIENTE", d.Nif},
                       {"PARCAMBIODIVISA", 1.0},
                       {"PARFECHAALTA", QDateTime::currentDateTime()},
                       {"PARUSUARIOALTA", UsuarioActivo},
                       {"PAREMPRESA", EmpresaActiva},
                       {"PARSERIEDOCUMENTO", d.IdSerie},
                       {"PARFORMAPAGO", d.IdFormaPago},
                       {"PARALMACEN", d.IdAlmacen},
                       {"PARCLIENTE", d.IdCliente},
                       {"PARDIVISA", MonedaBase},
                       {"PARMONEDAEMPRESA", MonedaBase},
                       {"PARREGIMENIVA", regimen},
                       {"PARDIRECCIONENVIO", direccion},
                       {"PARCARTERA", d.IdCartera}});
    TProcedimiento &p = Procedimiento(kProcCabecera, "PRINSERTARALBARANVENTA");
    EjecutarProcedimiento(p, v);
    const int id = p.Proc.output(QStringLiteral("PARIDALBARANVENTA")).toInt();
    if (d.ReglaSujetoPasivo && sujetoPasivo_ > 0) {
        // The host procedure leaves the mark off; the series' regime asks for it.
        fb::Statement &s = Sentencia(kMarcaSujetoPasivo,
                                     "UPDATE ALBARANESVENTA SET ISP_DOC_ACOGIDO_SN = 1 WHERE IDALBARANESVENTA = :ID");
        s.setParam(0, id);
        s.execute();
    }
    return id;
}

int TMotorFacturacion::InsertarLinea(int IdAlbaran, TLineaAlbaran l) {
    // A reverse-charge note carries no VAT nor surcharge and the regime's
    // fixed VAT type when it has one.
    if (sujetoPasivo_ > 0) {
        if (tipoIvaFijo_ > 0) l.Articulo.Iva = tipoIvaFijo_;
        l.Articulo.PorcentajeIva = 0;
        l.Articulo.PorcentajeRecargo = 0;
    }
    TValores v = EntradasDefectoLineaAlbaran();
    v.insert(v.end(), {{"PARNOMBREARTICULO", l.Nombre},
                       {"PARCANTIDADSTOCK1", l.Cantidad},
                       {"PARPRECIO", l.Precio},
                       {"PARPRECIODIVISA", l.Precio},
                       {"PARPORCENTAJEIVA", l.Articulo.PorcentajeIva},
                       {"PARPORCENTAJERECARGO", l.Articulo.PorcentajeRecargo},
                       {"PARDESCUENTO1", l.Descuento},
                       {"PAROBSERVACIONES", l.Observaciones},
                       {"PARALBARANVENTA", IdAlbaran},
                       {"PARARTICULO", l.Articulo.Articulo},
                       {"PARIVA", l.Articulo.Iva},
                       {"PARALMACEN", l.Articulo.Almacen}});
    TProcedimiento &p = Procedimiento(kProcLinea, "PRINSERTARLINEAALBARANVENTA");
    EjecutarProcedimiento(p, v);
    return p.Proc.output(QStringLiteral("PARIDLINEAALBARANVENTA")).toInt();
}

void TMotorFacturacion::CosteLinea(int IdLinea, double CosteUnitario, double Coste, const QVariant &ImporteContrato) {
    if (ImporteContrato.isNull()) {
        fb::Statement &s = Sentencia(kCoste,
                                     "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE,\n"
                                     "  TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = :ISP\n"
                                     "WHERE IDLINEASALBARANVENTA = :ID");
        s.setParam(0, CosteUnitario);
        s.setParam(1, Coste);
        s.setParam(2, sujetoPasivo_);
        s.setParam(3, IdLinea);
        s.execute();
        return;
    }
    fb::Statement &s = Sentencia(kCosteResumen,
                                 "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE,\n"
                                 "  TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = :ISP,\n"
                                 "  IMPORTECONTRATO = :IMPORTE, IMPRIMIR_LINEA_SN = 1\n"
                                 "WHERE IDLINEASALBARANVENTA = :ID");
    s.setParam(0, CosteUnitario);
    s.setParam(1, Coste);
    s.setParam(2, sujetoPasivo_);
    s.setParam(3, ImporteContrato);
    s.setParam(4, IdLinea);
    s.execute();
}

double TMotorFacturacion::CosteArticulo(const QVariant &IdArticulo) {
    fb::Statement &s = Sentencia(kCosteArticulo, "SELECT PRECIOMEDIOCOSTE FROM ARTICULOS WHERE IDARTICULOS = :ID");
    s.setParam(0, IdArticulo);
    s.open();
    const double c = s.fetch() ? s.value(0).toDouble() : 0;
    s.close();
    return c;
}

void TMotorFacturacion::Recalcular(int IdAlbaran) {
    fb::Statement &s = Sentencia(kRecalcular, "EXECUTE PROCEDURE PRCALCULOALBARANLINEASVENTA :PARALBARANVENTA");
    s.setParam(0, IdAlbaran);
    s.execute();
}

double TMotorFacturacion::BaseImponible(int IdAlbaran) {
    fb::Statement &s = Sentencia(kBase, "SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID");
    s.setParam(0, IdAlbaran);
    s.open();
    const double b = s.fetch() ? s.value(0).toDouble() : 0;
    s.close();
    return b;
}

void TMotorFacturacion::AsignarAgente(int IdAlbaran, int IdAgente) {
    if (IdAgente == 0) return;
    fb::Statement &borrar =
        Sentencia(kBorrarAgentes, "DELETE FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = :PARALBARANVENTA");
    borrar.setParam(0, IdAlbaran);
    borrar.execute();
    fb::Statement &insertar = Sentencia(
        kInsertarAgente, "EXECUTE PROCEDURE PRINSERTARAGENTEALBARANVENTA :PARAGENTEVENTA, :PARALBARANVENTA");
    insertar.setParam(0, IdAgente);
    insertar.setParam(1, IdAlbaran);
    insertar.execute();
    fb::Statement &cambio =
        Sentencia(kCambioAgentes, "EXECUTE PROCEDURE PRCAMBIOAGENTESALBARANESVENTA :PARALBARANVENTA");
    cambio.setParam(0, IdAlbaran);
    cambio.execute();
}

// ---------------------------------------------------------------- one due date

TResultadoFacturacion TMotorFacturacion::Facturar(const TVencimientoFacturar &V, const TOpcionesFacturacion &O) {
    TResultadoFacturacion r;
    QString aviso;
    int idAlbaran = 0;
    try {
        if (tr_.isActive()) tr_.rollback();
        // The unit waits a moment for a record that another user holds (the
        // series while it numbers a note, a due date being edited) rather than
        // failing at once.
        const fb::TransactionParams antes = tr_.params();
        fb::TransactionParams espera = antes;
        espera.wait = SegundosEsperaBloqueo > 0;
        espera.lockTimeout = SegundosEsperaBloqueo;
        tr_.setParams(espera);
        try {
            tr_.start();
        } catch (...) {
            tr_.setParams(antes);
            throw;
        }
        tr_.setParams(antes);

        // The due date is claimed first: another user who billed it after the
        // list was read, or who holds it, stops it here.
        {
            fb::Statement &s = Sentencia(kReclamar,
                                         "UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1\n"
                                         "WHERE IDCONTRATOSVENCIMIENTOS = :ID AND FACTURADO = 0");
            s.setParam(0, V.IdVencimiento);
            s.execute();
            if (s.rowsAffected() != 1) {
                fb::Statement &e = Sentencia(
                    kEstadoVencimiento, "SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = :ID");
                e.setParam(0, V.IdVencimiento);
                e.open();
                const bool existe = e.fetch();
                e.close();
                Fallar(existe ? QStringLiteral("El vencimiento ya está facturado.")
                              : QStringLiteral("El vencimiento ya no existe."));
            }
        }

        // What the period holds now: its number of due dates, its end, the
        // day after this due date's stretch, its collection address (when it
        // still exists) and how it prorates prices.
        int totalVencimientos = 0, prorrateo = 0;
        QDate finPeriodo, siguiente;
        QVariant banco;
        {
            fb::Statement &s = Sentencia(
                kPeriodo,
                "SELECT F.FECHAFIN, F.TIPODEPRORRATEO,\n"
                "  (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA),\n"
                "  (SELECT MIN(V.FECHAVENCIMIENTO) FROM CONTRATOSVENCIMIENTOS V\n"
                "   WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.FECHAVENCIMIENTO > :FECHA),\n"
                "  (SELECT D.IDDOMICILIOSCOBRO FROM DOMICILIOSCOBRO D WHERE D.IDDOMICILIOSCOBRO = F.IDBANCO)\n"
                "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSFICHA = :PERIODO");
            s.setParam(0, Dia(V.Fecha));
            s.setParam(1, V.IdPeriodo);
            s.open();
            if (!s.fetch()) {
                s.close();
                Fallar(QStringLiteral("El periodo del vencimiento ya no existe."));
            }
            finPeriodo = s.value(0).toDate();
            prorrateo = s.value(1).toInt();
            totalVencimientos = s.value(2).toInt();
            if (!s.isNull(3)) siguiente = s.value(3).toDate();
            banco = s.value(4);
            s.close();
        }

        // Prices and costs are shared out among the period's due dates; a
        // divisor of 0 would bill infinities.
        const bool totalPorVencimiento = V.TotalPorVencimientoSN == 1;
        const double divisorPeriodicidad = DivisorPeriodicidad(V.TipoVencimientos);
        double divisorPrecio = totalVencimientos;
        if (V.DetallarAlbaranSN == 1 && prorrateo == 1) divisorPrecio = divisorPeriodicidad;
        const auto porVencimiento = [&](double Valor, double Divisor) {
            if (totalPorVencimiento || Valor == 0) return Valor;
            if (Divisor == 0)
                Fallar(QStringLiteral("La periodicidad del periodo (%1) no permite repartir sus importes entre sus "
                                      "vencimientos.")
                           .arg(V.TipoVencimientos));
            return Valor / Divisor;
        };
        const auto costeLinea = [&](int IdLinea, double Coste, double Cantidad, const QVariant &ImporteContrato = {}) {
            const double c = porVencimiento(Coste, divisorPeriodicidad);
            CosteLinea(IdLinea, c, ImporteContrato.isNull() ? c * Cantidad : c, ImporteContrato);
        };

        // The stretch this due date bills: to the day before the next one, or to the period's end.
        const QDate fin = siguiente.isValid() ? siguiente.addDays(-1) : finPeriodo;
        QString textoPeriodo = TextoPeriodoFacturado(V.TipoFormatoFecha, V.TipoVencimientos, V.Fecha, fin);

        Etapa(kErrorCabecera, [&] {
            TDatosCabeceraAlbaran c = V.Cabecera;
            c.Fecha = O.CambiarFecha ? O.Fecha : V.Fecha;
            idAlbaran = CrearCabecera(c);
            Etapa(kErrorEnlace, [&] {
                // Only while no other note took it meanwhile (a host trigger may link notes itself).
                fb::Statement &s = Sentencia(kEnlazar,
                                             "UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = :ALBARAN\n"
                                             "WHERE IDCONTRATOSVENCIMIENTOS = :ID AND IDALBARAN IS NULL");
                s.setParam(0, idAlbaran);
                s.setParam(1, V.IdVencimiento);
                s.execute();
                if (s.rowsAffected() != 1) throw TErrorEtapa(QStringLiteral("El vencimiento ya está facturado."));
            });
            if (!banco.isNull()) {
                fb::Statement &s = Sentencia(
                    kBanco, "UPDATE ALBARANESVENTA SET ID_DOMICILIOSCOBRO = :BANCO WHERE IDALBARANESVENTA = :ID");
                s.setParam(0, banco);
                s.setParam(1, idAlbaran);
                s.execute();
            }
        });

        // Lines by the billing mode.
        const int modo = V.DetallarAlbaranSN;
        if (modo == 0) {
            Etapa(kErrorLineaGlobal, [&] {
                TLineaAlbaran l;
                l.Nombre = V.TextoFactura + textoPeriodo;
                l.Precio = V.Importe;
                l.Articulo = V.ArticuloPeriodo;
                const int id = InsertarLinea(idAlbaran, l);
                costeLinea(id, CosteArticulo(l.Articulo.Articulo), 1);
            });
        } else if (modo == 1 || modo == 2) {
            struct TConcepto {
                TLineaAlbaran Linea;
                bool Detallar;
                double Coste;
            };
            std::vector<TConcepto> conceptos;
            {
                fb::Statement &q = Sentencia(
                    kConceptos,
                    "SELECT L.IDARTICULO, L.NOMBREARTICULO, L.CANTIDAD, L.PRECIO, L.DESCUENTO, L.OBSERVACIONES,\n"
                    "  L.IDALMACENLINEA, L.DETALLARENFACTURASN, A.IVA, I.PORCENTAJEIVA, I.PORCENTAJERECARGO,\n"
                    "  A.PRECIOMEDIOCOSTE\n"
                    "FROM CONTRATOSLINEASALBARAN L\n"
                    "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
                    "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                    "WHERE L.IDCONTRATOSFICHA = :PERIODO\n"
                    "ORDER BY L.NUMEROLINEA");
                q.setParam(0, V.IdPeriodo);
                q.open();
                while (q.fetch()) {
                    TConcepto k;
                    k.Linea.Articulo.Articulo = q.value(0);
                    k.Linea.Nombre = q.value(1).toString();
                    k.Linea.Cantidad = q.value(2).toDouble();
                    k.Linea.Precio = q.value(3).toDouble();
                    k.Linea.Descuento = q.value(4).toDouble();
                    k.Linea.Observaciones = q.value(5).toString();
                    k.Linea.Articulo.Almacen = q.value(6);
                    k.Detallar = q.value(7).toInt() == 1;
                    k.Linea.Articulo.Iva = q.value(8);
                    k.Linea.Articulo.PorcentajeIva = q.value(9).toDouble();
                    k.Linea.Articulo.PorcentajeRecargo = q.value(10).toDouble();
                    k.Coste = q.value(11).toDouble();
                    conceptos.push_back(std::move(k));
                }
                q.close();
            }
            for (TConcepto &k : conceptos) {
                if (modo == 2 && !k.Detallar) continue;
                Etapa(kErrorLineas, [&] {
                    TLineaAlbaran &l = k.Linea;
                    l.Nombre += textoPeriodo;
                    l.Precio = porVencimiento(l.Precio, divisorPrecio);
                    const int id = InsertarLinea(idAlbaran, l);
                    textoPeriodo.clear();
                    costeLinea(id, k.Coste, l.Cantidad);
                });
            }
            if (modo == 2) {
                // The summary line brings the note to the due date's amount.
                Recalcular(idAlbaran);
                TLineaAlbaran l;
                l.Nombre = V.TextoFacturaTipo;
                l.Precio = static_cast<double>(Centimos(V.Importe) - Centimos(BaseImponible(idAlbaran))) / 100.0;
                l.Articulo = V.ArticuloTipo;
                const int id = InsertarLinea(idAlbaran, l);
                costeLinea(id, CosteArticulo(l.Articulo.Articulo), 1, V.Importe);
            }
        }

        Etapa(kErrorRecalculo, [&] {
            Recalcular(idAlbaran);
            if (modo != 1) return;
            const long long diferencia = Centimos(V.Importe) - Centimos(BaseImponible(idAlbaran));
            if (std::llabs(diferencia) <= 1) return;
            fb::Statement &q = Sentencia(
                kDatosAlbaran,
                "SELECT S.CODIGO || '/' || AV.NUMERO, AV.NOMBRECLIENTE, C.CODIGO, C.NOMBRE\n"
                "FROM ALBARANESVENTA AV\n"
                "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
                "  LEFT JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = AV.IDALBARANESVENTA\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
                "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                "WHERE AV.IDALBARANESVENTA = :ID");
            q.setParam(0, idAlbaran);
            q.open();
            QStringList a{QString(), QString(), QString(), QString()};
            if (q.fetch())
                for (int i = 0; i < 4; ++i) a[i] = q.value(i).toString();
            q.close();
            aviso = QStringLiteral("Alb.: ") + a[0] + QStringLiteral(" ") + QStringLiteral("Cli.: ") + a[1] +
                    QStringLiteral(" ") + QStringLiteral("Contrato.: ") + a[2] + QStringLiteral(" ") +
                    QStringLiteral(" - ") + a[3] + QStringLiteral(" ") + QStringLiteral("Diferencia: ") +
                    Importe(diferencia);

            TLineaAlbaran l;
            l.Nombre = QStringLiteral("AJUSTE VTO: ") + V.TextoFacturaTipo;
            l.Cantidad = diferencia >= 0 ? 1 : -1;
            l.Precio = static_cast<double>(std::llabs(diferencia)) / 100.0;
            l.Articulo = V.ArticuloTipo;
            CosteLinea(InsertarLinea(idAlbaran, l), 0, 0);
            Recalcular(idAlbaran);
        });

        if (O.CobrarIPCPendiente) {
            // Owed CPI that waits for the contract's next due date: it is
            // recorded on the period of the first raised due date, which need
            // not be this one's. Each amount is cleared only as it was read,
            // so that it is billed once.
            struct TPendiente {
                int Periodo;
                QDate Aplicado;
                double Importe;
            };
            std::vector<TPendiente> pendientes;
            fb::Statement &q = Sentencia(kIpcPendiente,
                                         "SELECT IDCONTRATOSFICHA, IPC_FECHAAPLICADO, IPC_IMPORTEPENDIENTE\n"
                                         "FROM CONTRATOSFICHA\n"
                                         "WHERE IDCONTRATOSCABECERA = :CONTRATO AND IPC_OPCIONCOBROPENDIENTE = 1\n"
                                         "  AND IPC_IMPORTEPENDIENTE <> 0\n"
                                         "ORDER BY ANIO");
            q.setParam(0, V.IdContrato);
            q.open();
            while (q.fetch()) pendientes.push_back({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toDouble()});
            q.close();
            for (const TPendiente &p : pendientes) {
                fb::Statement &s = Sentencia(kCobrarIpc,
                                             "UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 0,\n"
                                             "  IPC_IMPORTEPENDIENTECOBRADO = :COBRADO\n"
                                             "WHERE IDCONTRATOSFICHA = :PERIODO AND IPC_OPCIONCOBROPENDIENTE = 1\n"
                                             "  AND IPC_IMPORTEPENDIENTE = :LEIDO");
                s.setParam(0, p.Importe);
                s.setParam(1, p.Periodo);
                s.setParam(2, p.Importe);
                s.execute();
                if (s.rowsAffected() != 1)
                    Fallar(QStringLiteral("El IPC pendiente del contrato ha cambiado mientras se facturaba."));
                TLineaAlbaran l;
                l.Nombre = QStringLiteral("IPC atrasado desde: ") + p.Aplicado.toString(QStringLiteral("dd/MM/yyyy"));
                l.Precio = p.Importe;
                l.Articulo = V.ArticuloTipo;
                CosteLinea(InsertarLinea(idAlbaran, l), 0, 0);
            }
            if (!pendientes.empty()) Recalcular(idAlbaran);
        }

        if (O.AsignarAgente) AsignarAgente(idAlbaran, V.IdAgente);

        tr_.commit();
        r.Facturado = true;
        r.IdAlbaran = idAlbaran;
        r.AvisoAjuste = aviso;
    } catch (const ui::SilentAbort &) {
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
        }
        throw;
    } catch (...) {
        r.Error = TextoError(std::current_exception());
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
            // A lost connection takes the transaction with it.
        }
    }
    return r;
}
