#include "modulo/datos/MotorFacturacion.h"

#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/TomarRegistro.h"
#include "plataforma/sistema/format.h"
#include "plataforma/sistema/programlog.h"
#include "plataforma/ui/silentabort.h"

#include <QDateTime>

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

// A record that another user holds, named by the step that met it.
class TErrorBloqueo : public std::runtime_error {
public:
    explicit TErrorBloqueo(const QString &Texto) : std::runtime_error(Texto.toStdString()) {}
};

// The engine's own words (English) go to the program's log, not to the user.
QString TextoBloqueo(const QString &Registro, const QString &Motivo) {
    sys::appendToProgramLog(QStringLiteral("Facturación: registro en uso por otro usuario: ") + Motivo);
    return QStringLiteral("Coincidencia en el uso del registro: otro usuario tiene en uso %1. Inténtelo de nuevo.")
        .arg(Registro.isEmpty() ? QStringLiteral("un registro que este vencimiento necesita") : Registro);
}

// The text of an error for the user; a record that another user holds says so.
QString TextoError(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const fb::Error &x) {
        if (x.kind() == fb::ErrorKind::LockConflict) return TextoBloqueo(QString(), x.message());
    } catch (...) {
        // Any other error: its own text.
    }
    return ui::exceptionText(e);
}

// Runs a step that writes a record others may hold: a lock conflict there
// names that record (Registro is asked only then).
template <class Fn, class Nombre>
void EnRegistro(Nombre &&Registro, Fn &&Cuerpo) {
    try {
        Cuerpo();
    } catch (const fb::Error &x) {
        if (x.kind() != fb::ErrorKind::LockConflict) throw;
        QString quien;
        try {
            quien = Registro();
        } catch (...) {
            // Naming it is a courtesy; the conflict is what is reported.
        }
        throw TErrorBloqueo(TextoBloqueo(quien, x.message()));
    }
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
        // A lost connection or a full disk is no fault of the stage: it goes on as it is.
        if (fb::stopsEveryRun(std::current_exception())) throw;
        throw TErrorEtapa(U(Mensaje) + TextoError(std::current_exception()));
    }
}

[[noreturn]] void Fallar(const QString &Texto) { throw std::runtime_error(Texto.toStdString()); }

// Amounts in whole cents: the note's base and the due date's amount are
// compared as their two-decimal texts are.
long long Centimos(double v) { return std::llround(v * 100.0); }

// A difference beyond one cent, on the unrounded amounts (in millionths, so
// that the noise of binary fractions does not turn 0.01 into more than 0.01).
bool MasDeUnCentimo(double Diferencia) { return std::llround(std::fabs(Diferencia) * 1e6) > 10000; }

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
        for (const char *n : {"PARPORTES",
                              "PARGASTOS",
                              "PARIMPORTESATISFECHO",
                              "PARIMPORTEENTREGADOINICIAL",
                              "PARPORCENTAJEFINANCIACION",
                              "PARIMPORTEFINANCIACION",
                              "PARPORCENTAJEIVAPORTESGASTOS",
                              "PARPORCENTAJERECPORTESGASTOS",
                              "PARIMPORTEDESCUENTOPP",
                              "PARPORCENTAJEDESCUENTOPP",
                              "PARIMPORTEDESCUENTOCOMERCIAL",
                              "PARPORCENTAJEDESCUENTOCOMER",
                              "PARIMPORTEDESCUENTOLINEAS",
                              "PARIMPORTEDESCUENTOS",
                              "PARIMPORTEGASTOS",
                              "PARIMPORTECOMISIONES",
                              "PARIMPORTEBRUTO",
                              "PARBASEIMPONIBLE",
                              "PARIMPORTEIVA",
                              "PARIMPORTERECARGO",
                              "PARIMPORTEALBARAN",
                              "PARPORCENTAJERETENCIONIRPF",
                              "PARIMPORTERETENCIONIRPF"})
            e.emplace_back(n, 0.0);
        e.emplace_back("PARTIPODESCUENTOPP", QStringLiteral("P"));
        e.emplace_back("PARTIPODESCUENTOCOMERCIAL", QStringLiteral("P"));
        for (const char *n :
             {"PARPRECIOSCONIVA", "PARAPLICARRECARGOSN", "PARAPLICARDTOSOBREIVA", "PARAPLICARFINCSOBREIVA"})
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
        for (const char *n : {"PARCANTIDADSTOCK2",
                              "PARDESCUENTO2",
                              "PARDESCUENTO3",
                              "PARPORCENTAJEDESCUENTOS",
                              "PARIMPORTEDESCUENTOS",
                              "PARIMPORTEIVA",
                              "PARIMPORTERECARGO",
                              "PARIMPORTEBRUTO",
                              "PARBASEIMPONIBLE",
                              "PARIMPORTELINEA",
                              "PARBASECOMISION",
                              "PARIMPORTECOMISIONES",
                              "PARCANTIDADFORMATO",
                              "PARUNIDADESFORMATOSTOCK1",
                              "PARUNIDADESFORMATOSTOCK2",
                              "PARNUMEROBULTOS",
                              "PARUNIDADESSUELTAS",
                              "PARPRECIOMEDIOCOSTE",
                              "PARPORCENTAJEMINMARGEN",
                              "PARCANTIDADCAJAS",
                              "PARUNIDADESCAJA",
                              "PARLARGO",
                              "PARANCHO",
                              "PARALTO",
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
    kReclamar,
    kReleer,
    kEstadoVencimiento,
    kEnlazar,
    kPeriodo,
    kDireccion,
    kSujetoPasivo,
    kMarcaSujetoPasivo,
    kBanco,
    kTomarSerie,
    kConceptos,
    kCosteArticulo,
    kNombreSerie,
    kNombreArticulo,
    kNombrePeriodo,
    kCoste,
    kCosteResumen,
    kRecalcular,
    kBase,
    kDatosAlbaran,
    kIpcPendiente,
    kCobrarIpc,
    kBorrarAgentes,
    kInsertarAgente,
    kCambioAgentes,
    kRegimenIva,
    kCodigoCliente
};

}  // namespace

struct TMotorFacturacion::TProcedimiento {
    fb::StoredProc Proc;
    QHash<QString, int> Posiciones;
};

TMotorFacturacion::TMotorFacturacion(fb::Database &Base, fb::Transaction &Transaccion, const TContextoSesion &Contexto)
    : Contexto(Contexto), db_(Base), tr_(Transaccion), sentencias_(Base, Transaccion) {}

TMotorFacturacion::~TMotorFacturacion() = default;

void TMotorFacturacion::Olvidar() {
    sentencias_.clear();
    procedimientos_.clear();
}

fb::Statement &TMotorFacturacion::Sentencia(int Clave, const char *Sql) { return sentencias_.get(Clave, Sql); }

TMotorFacturacion::TProcedimiento &TMotorFacturacion::Procedimiento(const char *Nombre) {
    auto &p = procedimientos_[Nombre];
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
            Fallar(QStringLiteral("El procedimiento %1 no tiene el parámetro %2.")
                       .arg(P.Proc.name(), QLatin1String(nombre)));
        P.Proc.setParam(*i, valor);
    }
    P.Proc.execute();
}

// ---------------------------------------------------------------- the records of a due date

namespace {

const char *const kSqlEstadoVencimiento =
    "SELECT V.FACTURADO, S.CODIGO || '/' || A.NUMERO, A.IDALBARANESVENTA\n"
    "FROM CONTRATOSVENCIMIENTOS V\n"
    "  LEFT JOIN ALBARANESVENTA A ON A.IDALBARANESVENTA = V.IDALBARAN\n"
    "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO\n"
    "WHERE V.IDCONTRATOSVENCIMIENTOS = :ID";

TEstadoVencimiento LeerEstado(fb::Statement &e, int IdVencimiento) {
    e.setParam(QStringLiteral("ID"), IdVencimiento);
    e.open();
    TEstadoVencimiento r;
    if (e.fetch()) {
        r.Existe = true;
        r.Facturado = e.value(0).toInt() == 1;
        if (!e.isNull(2)) {
            r.IdAlbaran = e.value(2).toInt();
            r.Albaran = e.isNull(1) ? e.value(2).toString() : e.value(1).toString();
        }
    }
    e.close();
    return r;
}

}  // namespace

TEstadoVencimiento LeerEstadoVencimiento(fb::Database &Base, int IdVencimiento) {
    fb::TransactionParams p;
    p.readOnly = true;
    fb::Transaction t(&Base, p);
    t.start();
    fb::Statement e(&Base, &t);
    e.prepare(QString::fromUtf8(kSqlEstadoVencimiento));
    const TEstadoVencimiento r = LeerEstado(e, IdVencimiento);
    e.unprepare();
    t.commit();
    return r;
}

QVector<QVariant> LeerFila(fb::Database &Base, const QString &Sql, const QVariantMap &Parametros) {
    fb::TransactionParams p;
    p.readOnly = true;
    fb::Transaction t(&Base, p);
    t.start();
    QVector<QVariant> fila;
    {
        fb::Statement q(&Base, &t);
        q.prepare(Sql);
        for (auto i = Parametros.cbegin(); i != Parametros.cend(); ++i) q.setParam(i.key(), i.value());
        q.open();
        if (q.fetch()) fila = q.row();
        q.close();
    }
    t.commit();
    return fila;
}

TEstadoVencimiento TMotorFacturacion::Estado(int IdVencimiento) {
    return LeerEstado(Sentencia(kEstadoVencimiento, kSqlEstadoVencimiento), IdVencimiento);
}

TEstadoVencimiento TMotorFacturacion::EstadoVencimiento(int IdVencimiento) {
    if (tr_.isActive()) tr_.rollback();
    tr_.start();
    try {
        const TEstadoVencimiento r = Estado(IdVencimiento);
        tr_.commit();
        return r;
    } catch (...) {
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
            // The first error goes on below; this only read.
        }
        throw;
    }
}

QString TMotorFacturacion::Leer(int Clave, const char *Sql, const QVariant &Id) {
    fb::Statement &s = Sentencia(Clave, Sql);
    s.setParam(QStringLiteral("ID"), Id);
    s.open();
    const QString t = s.fetch() ? s.value(0).toString() : QString();
    s.close();
    return t;
}

QString TMotorFacturacion::NombreSerie(const QVariant &IdSerie) {
    return QStringLiteral("la serie de albaranes %1")
        .arg(Leer(kNombreSerie, "SELECT CODIGO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = :ID", IdSerie));
}

QString TMotorFacturacion::NombreArticulo(const QVariant &IdArticulo) {
    return QStringLiteral("el stock del artículo %1")
        .arg(Leer(kNombreArticulo, "SELECT CODIGO FROM ARTICULOS WHERE IDARTICULOS = :ID", IdArticulo));
}

QString TMotorFacturacion::NombrePeriodo(int IdPeriodo, const QString &CodigoContrato) {
    return QStringLiteral("el periodo %1 del contrato %2")
        .arg(Leer(kNombrePeriodo, "SELECT ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = :ID", IdPeriodo),
             CodigoContrato);
}

// ---------------------------------------------------------------- pieces of a note

void TMotorFacturacion::ComprobarRegimenIva(const QVariant &Regimen, int IdCliente) {
    // The host totals a note and shows its header by its VAT regime: a note
    // without one (or with one the host does not have) would stay untotalled,
    // so it is not made at all.
    if (!Regimen.isNull() && Regimen.toInt() > 0 &&
        !Leer(kRegimenIva, "SELECT IDREGIMENESIVA FROM REGIMENESIVA WHERE IDREGIMENESIVA = :ID", Regimen).isEmpty())
        return;
    const QString cliente = Leer(kCodigoCliente, "SELECT CODIGO FROM CLIENTES WHERE IDCLIENTES = :ID", IdCliente);
    throw TErrorEtapa(QStringLiteral("No se puede facturar el vencimiento: el cliente %1 no tiene un régimen de IVA "
                                     "válido, y sin él no se pueden calcular los totales del albarán. Asígnele su "
                                     "régimen de IVA y vuelva a facturar; no se ha grabado nada.")
                          .arg(cliente.trimmed()));
}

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
        s.setParam(QStringLiteral("SERIE"), d.IdSerie);
        s.open();
        if (s.fetch() && s.value(0).toInt() > 0) {
            regimen = s.value(0).toInt();
            sujetoPasivo_ = 1;
            tipoIvaFijo_ = s.value(1).toInt();
        }
        s.close();
    }
    ComprobarRegimenIva(regimen, d.IdCliente);

    QVariant direccion;
    {
        // Sorted apart ("+ 0"): in key order the engine would walk the key index of
        // every address until the customer's first.
        fb::Statement &s = Sentencia(kDireccion,
                                     "SELECT FIRST 1 IDDIRECCIONESENVIO FROM DIRECCIONESENVIO\n"
                                     "WHERE CLIENTE = :CLIENTE AND PRINCIPALSN = 1 ORDER BY IDDIRECCIONESENVIO + 0");
        s.setParam(QStringLiteral("CLIENTE"), d.IdCliente);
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
                       {"PARUSUARIOALTA", Contexto.Usuario},
                       {"PAREMPRESA", Contexto.Empresa},
                       {"PARSERIEDOCUMENTO", d.IdSerie},
                       {"PARFORMAPAGO", d.IdFormaPago},
                       {"PARALMACEN", d.IdAlmacen},
                       {"PARCLIENTE", d.IdCliente},
                       {"PARDIVISA", Contexto.MonedaBase},
                       {"PARMONEDAEMPRESA", Contexto.MonedaBase},
                       {"PARREGIMENIVA", regimen},
                       {"PARDIRECCIONENVIO", direccion},
                       {"PARCARTERA", d.IdCartera}});
    TProcedimiento &p = Procedimiento("PRINSERTARALBARANVENTA");
    EjecutarProcedimiento(p, v);
    const int id = p.Proc.output(QStringLiteral("PARIDALBARANVENTA")).toInt();
    if (d.ReglaSujetoPasivo && sujetoPasivo_ > 0) {
        // The host procedure leaves the mark off; the series' regime asks for it.
        fb::Statement &s = Sentencia(kMarcaSujetoPasivo,
                                     "UPDATE ALBARANESVENTA SET ISP_DOC_ACOGIDO_SN = 1 WHERE IDALBARANESVENTA = :ID");
        s.setParam(QStringLiteral("ID"), id);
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
    TProcedimiento &p = Procedimiento("PRINSERTARLINEAALBARANVENTA");
    EjecutarProcedimiento(p, v);
    return p.Proc.output(QStringLiteral("PARIDLINEAALBARANVENTA")).toInt();
}

void TMotorFacturacion::CosteLinea(int IdLinea, double CosteUnitario, double Coste, const QVariant &ImporteContrato) {
    if (ImporteContrato.isNull()) {
        fb::Statement &s = Sentencia(kCoste,
                                     "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE,\n"
                                     "  TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = :ISP\n"
                                     "WHERE IDLINEASALBARANVENTA = :ID");
        s.setParam(QStringLiteral("PMC"), CosteUnitario);
        s.setParam(QStringLiteral("COSTE"), Coste);
        s.setParam(QStringLiteral("ISP"), sujetoPasivo_);
        s.setParam(QStringLiteral("ID"), IdLinea);
        s.execute();
        return;
    }
    fb::Statement &s = Sentencia(kCosteResumen,
                                 "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE,\n"
                                 "  TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = :ISP,\n"
                                 "  IMPORTECONTRATO = :IMPORTE, IMPRIMIR_LINEA_SN = 1\n"
                                 "WHERE IDLINEASALBARANVENTA = :ID");
    s.setParam(QStringLiteral("PMC"), CosteUnitario);
    s.setParam(QStringLiteral("COSTE"), Coste);
    s.setParam(QStringLiteral("ISP"), sujetoPasivo_);
    s.setParam(QStringLiteral("IMPORTE"), ImporteContrato);
    s.setParam(QStringLiteral("ID"), IdLinea);
    s.execute();
}

double TMotorFacturacion::CosteArticulo(const QVariant &IdArticulo) {
    fb::Statement &s = Sentencia(kCosteArticulo, "SELECT PRECIOMEDIOCOSTE FROM ARTICULOS WHERE IDARTICULOS = :ID");
    s.setParam(QStringLiteral("ID"), IdArticulo);
    s.open();
    const double c = s.fetch() ? s.value(0).toDouble() : 0;
    s.close();
    return c;
}

void TMotorFacturacion::Recalcular(int IdAlbaran) {
    fb::Statement &s = Sentencia(kRecalcular, "EXECUTE PROCEDURE PRCALCULOALBARANLINEASVENTA :PARALBARANVENTA");
    s.setParam(QStringLiteral("PARALBARANVENTA"), IdAlbaran);
    s.execute();
}

double TMotorFacturacion::BaseImponible(int IdAlbaran) {
    fb::Statement &s = Sentencia(kBase, "SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID");
    s.setParam(QStringLiteral("ID"), IdAlbaran);
    s.open();
    const double b = s.fetch() ? s.value(0).toDouble() : 0;
    s.close();
    return b;
}

void TMotorFacturacion::AsignarAgente(int IdAlbaran, int IdAgente) {
    if (IdAgente == 0) return;
    fb::Statement &borrar =
        Sentencia(kBorrarAgentes, "DELETE FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = :PARALBARANVENTA");
    borrar.setParam(QStringLiteral("PARALBARANVENTA"), IdAlbaran);
    borrar.execute();
    fb::Statement &insertar =
        Sentencia(kInsertarAgente, "EXECUTE PROCEDURE PRINSERTARAGENTEALBARANVENTA :PARAGENTEVENTA, :PARALBARANVENTA");
    insertar.setParam(QStringLiteral("PARAGENTEVENTA"), IdAgente);
    insertar.setParam(QStringLiteral("PARALBARANVENTA"), IdAlbaran);
    insertar.execute();
    fb::Statement &cambio =
        Sentencia(kCambioAgentes, "EXECUTE PROCEDURE PRCAMBIOAGENTESALBARANESVENTA :PARALBARANVENTA");
    cambio.setParam(QStringLiteral("PARALBARANVENTA"), IdAlbaran);
    cambio.execute();
}

void TMotorFacturacion::TomarSerie(const QVariant &IdSerie) {
    // Without a series the host's procedure refuses the note in its own words.
    if (IdSerie.isNull()) return;
    fb::Statement &s = Sentencia(
        kTomarSerie, "SELECT IDSERIESDOCUMENTOS FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = :SERIE WITH LOCK");
    s.setParam(QStringLiteral("SERIE"), IdSerie);
    // Another unit numbers a note in it: the lock goes with its commit, and the
    // other unit lets the series go for a moment between one due date and its next.
    EnRegistro([&] { return NombreSerie(IdSerie); },
               [&] {
                   TomarRegistro(s, TEsperaRegistro{MilisegundosEsperaSerie, AlEsperar});
               });
}

// ---------------------------------------------------------------- one due date

struct TMotorFacturacion::TUnidad {
    TUnidad(const TVencimientoFacturar &Vencimiento, const TOpcionesFacturacion &Opciones)
        : V(Vencimiento), O(Opciones) {}
    // The caller's copy, with the amount and date the database holds once the unit holds the due date.
    TVencimientoFacturar V;
    const TOpcionesFacturacion &O;
    bool ImporteCambiado = false;
    QString Albaran;
    int IdAlbaran = 0;
    // The period as it is now: its number of due dates, how it prorates
    // prices, its end, the next due date after this one and its collection
    // address (when it still exists).
    int TotalVencimientos = 0;
    int Prorrateo = 0;
    QDate FinPeriodo, Siguiente;
    QVariant Banco;
    // Prices and costs shared out among the period's due dates.
    double DivisorPeriodicidad = 0;
    double DivisorPrecio = 0;
    // The billed stretch, carried by the first line that takes it.
    QString TextoPeriodo;
    // The warnings-file line of an adjustment.
    QString Aviso;
};

void TMotorFacturacion::EmpezarUnidad() {
    if (tr_.isActive()) tr_.rollback();
    // A record that another user holds (a due date being edited) fails the due
    // date at once unless a wait is asked for: one held record must not stall a
    // whole run.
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
}

bool TMotorFacturacion::Reclamar(TUnidad &U, TResultadoFacturacion &R) {
    const TVencimientoFacturar &V = U.V;
    // Another user who billed it after the list was read, or who holds it, stops it here.
    const auto esteVencimiento = [&] {
        return QStringLiteral("el vencimiento del %1 del contrato %2")
            .arg(V.Fecha.toString(QStringLiteral("dd/MM/yyyy")), V.CodigoContrato);
    };
    bool reclamado = false;
    EnRegistro(esteVencimiento, [&] {
        fb::Statement &s = Sentencia(kReclamar,
                                     "UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1\n"
                                     "WHERE IDCONTRATOSVENCIMIENTOS = :ID AND FACTURADO = 0");
        s.setParam(QStringLiteral("ID"), V.IdVencimiento);
        s.execute();
        reclamado = s.rowsAffected() == 1;
    });
    if (reclamado) return true;
    const TEstadoVencimiento e = Estado(V.IdVencimiento);
    if (!e.Existe) Fallar(QStringLiteral("El vencimiento ya no existe."));
    // Billed by someone else meanwhile: not this run's failure, nothing to undo.
    tr_.rollback();
    R.YaFacturado = true;
    R.AlbaranOtro = e.Albaran;
    R.Error = QStringLiteral("El vencimiento ya está facturado.");
    return false;
}

QString TMotorFacturacion::ReleerVencimiento(TUnidad &U) {
    // Held by this unit since it was claimed: what it reads now is what it bills,
    // whatever the caller's copy says (a list loaded before another user changed
    // it), and the contract it belongs to as it is now.
    fb::Statement &s =
        Sentencia(kReleer,
                  "SELECT V.IMPORTE, V.FECHAVENCIMIENTO, C.IDCONTRATOSCABECERA, C.BORRADO, C.CANCELADO,\n"
                  "  C.FECHACANCELACION, T.EMPRESA\n"
                  "FROM CONTRATOSVENCIMIENTOS V\n"
                  "LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
                  "LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                  "LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                  "WHERE V.IDCONTRATOSVENCIMIENTOS = :ID");
    s.setParam(QStringLiteral("ID"), U.V.IdVencimiento);
    s.open();
    if (!s.fetch()) {
        s.close();
        Fallar(QStringLiteral("El vencimiento ya no existe."));
    }
    const double importe = s.value(0).toDouble();
    const QDate fecha = s.value(1).toDate();
    const bool existe = !s.isNull(2);
    const bool borrado = s.value(3).toInt() == 1, cancelado = s.value(4).toInt() == 1;
    const QDate cancelacion = s.value(5).toDate();
    const int empresa = s.value(6).toInt();
    s.close();
    U.ImporteCambiado = Centimos(importe) != Centimos(U.V.Importe);
    U.V.Importe = importe;
    if (fecha.isValid()) U.V.Fecha = fecha;
    if (!existe) return QStringLiteral("El contrato del vencimiento ya no existe.");
    if (borrado) return QStringLiteral("El contrato ha sido borrado.");
    if (empresa != Contexto.Empresa) return QStringLiteral("El contrato ya no es de esta empresa.");
    // As the cancellation leaves it: nothing due after its date.
    if (cancelado && cancelacion.isValid() && U.V.Fecha > cancelacion)
        return QStringLiteral("El contrato está cancelado desde el %1.")
            .arg(cancelacion.toString(QStringLiteral("dd/MM/yyyy")));
    return {};
}

void TMotorFacturacion::LeerPeriodo(TUnidad &U) {
    const TVencimientoFacturar &V = U.V;
    // The next due date by the period's own index: on the due-date index the
    // engine would walk every due date of the database from this one on
    // ("+ 0" keeps it off that index, for the range and for the MIN).
    fb::Statement &s =
        Sentencia(kPeriodo,
                  "SELECT F.FECHAFIN, F.TIPODEPRORRATEO,\n"
                  "  (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA),\n"
                  "  (SELECT MIN(V.FECHAVENCIMIENTO + 0) FROM CONTRATOSVENCIMIENTOS V\n"
                  "   WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.FECHAVENCIMIENTO + 0 > :FECHA),\n"
                  "  (SELECT D.IDDOMICILIOSCOBRO FROM DOMICILIOSCOBRO D WHERE D.IDDOMICILIOSCOBRO = F.IDBANCO)\n"
                  "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSFICHA = :PERIODO");
    s.setParam(QStringLiteral("FECHA"), Dia(V.Fecha));
    s.setParam(QStringLiteral("PERIODO"), V.IdPeriodo);
    s.open();
    if (!s.fetch()) {
        s.close();
        Fallar(QStringLiteral("El periodo del vencimiento ya no existe."));
    }
    U.FinPeriodo = s.value(0).toDate();
    U.Prorrateo = s.value(1).toInt();
    U.TotalVencimientos = s.value(2).toInt();
    if (!s.isNull(3)) U.Siguiente = s.value(3).toDate();
    U.Banco = s.value(4);
    s.close();

    U.DivisorPeriodicidad = DivisorPeriodicidad(V.TipoVencimientos);
    U.DivisorPrecio = U.TotalVencimientos;
    if (V.DetallarAlbaranSN == 1 && U.Prorrateo == 1) U.DivisorPrecio = U.DivisorPeriodicidad;
    // The stretch this due date bills: to the day before the next one, or to
    // the period's end, the day the period ends on.
    const QDate fin = U.Siguiente.isValid() ? U.Siguiente.addDays(-1) : U.FinPeriodo;
    U.TextoPeriodo = TextoPeriodoFacturado(V.TipoFormatoFecha, V.TipoVencimientos, V.Fecha, fin);
}

double TMotorFacturacion::PorVencimiento(const TUnidad &U, double Valor, double Divisor) const {
    if (U.V.TotalPorVencimientoSN == 1 || Valor == 0) return Valor;
    // A divisor of 0 would bill infinities.
    if (Divisor == 0)
        Fallar(QStringLiteral("La periodicidad del periodo (%1) no permite repartir sus importes entre sus "
                              "vencimientos.")
                   .arg(U.V.TipoVencimientos));
    return Valor / Divisor;
}

void TMotorFacturacion::CostePorVencimiento(const TUnidad &U, int IdLinea, double Coste, double Cantidad,
                                            const QVariant &ImporteContrato) {
    const double c = PorVencimiento(U, Coste, U.DivisorPeriodicidad);
    CosteLinea(IdLinea, c, ImporteContrato.isNull() ? c * Cantidad : c, ImporteContrato);
}

int TMotorFacturacion::Insertar(TUnidad &U, const TLineaAlbaran &Linea) {
    // A line moves its article's stock, which another user's note may hold.
    int id = 0;
    EnRegistro([&] { return NombreArticulo(Linea.Articulo.Articulo); },
               [&] { id = InsertarLinea(U.IdAlbaran, Linea); });
    return id;
}

void TMotorFacturacion::CabeceraYEnlace(TUnidad &U) {
    const TVencimientoFacturar &V = U.V;
    Etapa(kErrorCabecera, [&] {
        TDatosCabeceraAlbaran c = V.Cabecera;
        c.Fecha = U.O.CambiarFecha ? U.O.Fecha : V.Fecha;
        EnRegistro([&] { return NombreSerie(c.IdSerie); }, [&] { U.IdAlbaran = CrearCabecera(c); });
        Etapa(kErrorEnlace, [&] {
            // Only while no other note took it meanwhile (a host trigger may
            // link notes itself); a link to a note that no longer exists is
            // stale and is replaced.
            fb::Statement &s = Sentencia(kEnlazar,
                                         "UPDATE CONTRATOSVENCIMIENTOS V SET IDALBARAN = :ALBARAN\n"
                                         "WHERE V.IDCONTRATOSVENCIMIENTOS = :ID AND (V.IDALBARAN IS NULL OR\n"
                                         "  NOT EXISTS (SELECT 1 FROM ALBARANESVENTA A\n"
                                         "              WHERE A.IDALBARANESVENTA = V.IDALBARAN))");
            s.setParam(QStringLiteral("ALBARAN"), U.IdAlbaran);
            s.setParam(QStringLiteral("ID"), V.IdVencimiento);
            s.execute();
            if (s.rowsAffected() != 1)
                throw TErrorEtapa(QStringLiteral("El vencimiento ya está enlazado con el albarán %1.")
                                      .arg(Estado(V.IdVencimiento).Albaran));
            // The warnings of a changed amount name the note.
            if (U.ImporteCambiado) U.Albaran = Estado(V.IdVencimiento).Albaran;
        });
        if (!U.Banco.isNull()) {
            fb::Statement &s =
                Sentencia(kBanco, "UPDATE ALBARANESVENTA SET ID_DOMICILIOSCOBRO = :BANCO WHERE IDALBARANESVENTA = :ID");
            s.setParam(QStringLiteral("BANCO"), U.Banco);
            s.setParam(QStringLiteral("ID"), U.IdAlbaran);
            s.execute();
        }
    });
}

void TMotorFacturacion::LineasSegunModo(TUnidad &U) {
    const TVencimientoFacturar &V = U.V;
    const int modo = V.DetallarAlbaranSN;
    if (modo == 0) {
        Etapa(kErrorLineaGlobal, [&] {
            TLineaAlbaran l;
            l.Nombre = V.TextoFactura + U.TextoPeriodo;
            l.Precio = V.Importe;
            l.Articulo = V.ArticuloPeriodo;
            CostePorVencimiento(U, Insertar(U, l), CosteArticulo(l.Articulo.Articulo), 1);
        });
        return;
    }
    if (modo != 1 && modo != 2) return;
    struct TConcepto {
        TLineaAlbaran Linea;
        bool Detallar;
        double Coste;
    };
    std::vector<TConcepto> conceptos;
    {
        fb::Statement &q =
            Sentencia(kConceptos,
                      "SELECT L.IDARTICULO, L.NOMBREARTICULO, L.CANTIDAD, L.PRECIO, L.DESCUENTO, L.OBSERVACIONES,\n"
                      "  L.IDALMACENLINEA, L.DETALLARENFACTURASN, A.IVA, I.PORCENTAJEIVA, I.PORCENTAJERECARGO,\n"
                      "  A.PRECIOMEDIOCOSTE\n"
                      "FROM CONTRATOSLINEASALBARAN L\n"
                      "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
                      "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                      "WHERE L.IDCONTRATOSFICHA = :PERIODO\n"
                      "ORDER BY L.NUMEROLINEA");
        q.setParam(QStringLiteral("PERIODO"), V.IdPeriodo);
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
            l.Nombre += U.TextoPeriodo;
            l.Precio = PorVencimiento(U, l.Precio, U.DivisorPrecio);
            const int id = Insertar(U, l);
            U.TextoPeriodo.clear();
            CostePorVencimiento(U, id, k.Coste, l.Cantidad);
        });
    }
    if (modo != 2) return;
    // The summary line brings the note to the due date's amount: the amount
    // minus the base of the concepts shown, as computed.
    Recalcular(U.IdAlbaran);
    TLineaAlbaran l;
    l.Nombre = V.TextoResumen;
    l.Precio = V.Importe - BaseImponible(U.IdAlbaran);
    l.Articulo = V.ArticuloTipo;
    CostePorVencimiento(U, Insertar(U, l), CosteArticulo(l.Articulo.Articulo), 1, V.Importe);
}

void TMotorFacturacion::Ajuste(TUnidad &U) {
    const TVencimientoFacturar &V = U.V;
    Etapa(kErrorRecalculo, [&] {
        Recalcular(U.IdAlbaran);
        if (V.DetallarAlbaranSN != 1) return;
        // The two-decimal texts must differ and the unrounded difference
        // exceed a cent: 100.014 against 100.00 is adjusted, 99.994 is not.
        const double base = BaseImponible(U.IdAlbaran);
        if (Centimos(V.Importe) == Centimos(base)) return;
        const double diferencia = V.Importe - base;
        if (!MasDeUnCentimo(diferencia)) return;
        fb::Statement &q =
            Sentencia(kDatosAlbaran,
                      "SELECT S.CODIGO || '/' || AV.NUMERO, AV.NOMBRECLIENTE, C.CODIGO, C.NOMBRE\n"
                      "FROM ALBARANESVENTA AV\n"
                      "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
                      "  LEFT JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = AV.IDALBARANESVENTA\n"
                      "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
                      "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                      "WHERE AV.IDALBARANESVENTA = :ID");
        q.setParam(QStringLiteral("ID"), U.IdAlbaran);
        q.open();
        QStringList a{QString(), QString(), QString(), QString()};
        if (q.fetch())
            for (int i = 0; i < 4; ++i) a[i] = q.value(i).toString();
        q.close();
        U.Aviso = QStringLiteral("Alb.: ") + a[0] + QStringLiteral(" ") + QStringLiteral("Cli.: ") + a[1] +
                  QStringLiteral(" ") + QStringLiteral("Contrato.: ") + a[2] + QStringLiteral(" ") +
                  QStringLiteral(" - ") + a[3] + QStringLiteral(" ") + QStringLiteral("Diferencia: ") +
                  sys::formatFloat(QStringLiteral("0.00"), diferencia);

        TLineaAlbaran l;
        l.Nombre = QStringLiteral("AJUSTE VTO: ") + V.TextoFacturaTipo;
        l.Cantidad = diferencia >= 0 ? 1 : -1;
        l.Precio = std::fabs(diferencia);
        l.Articulo = V.ArticuloTipo;
        CosteLinea(Insertar(U, l), 0, 0);
        Recalcular(U.IdAlbaran);
    });
}

void TMotorFacturacion::IpcPendiente(TUnidad &U) {
    const TVencimientoFacturar &V = U.V;
    // Owed CPI of the billed period that waits for its next due date; other
    // periods' owed CPI goes with their own due dates. It is cleared only as it
    // was read, so that it is billed once.
    fb::Statement &q = Sentencia(kIpcPendiente,
                                 "SELECT IPC_FECHAAPLICADO, IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA\n"
                                 "WHERE IDCONTRATOSFICHA = :PERIODO AND IPC_OPCIONCOBROPENDIENTE = 1\n"
                                 "  AND IPC_IMPORTEPENDIENTE <> 0");
    q.setParam(QStringLiteral("PERIODO"), V.IdPeriodo);
    q.open();
    const bool pendiente = q.fetch();
    const QDate aplicado = pendiente ? q.value(0).toDate() : QDate();
    const double importe = pendiente ? q.value(1).toDouble() : 0;
    q.close();
    if (!pendiente) return;
    EnRegistro([&] { return NombrePeriodo(V.IdPeriodo, V.CodigoContrato); },
               [&] {
                   fb::Statement &s = Sentencia(kCobrarIpc,
                                                "UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 0,\n"
                                                "  IPC_IMPORTEPENDIENTECOBRADO = :COBRADO\n"
                                                "WHERE IDCONTRATOSFICHA = :PERIODO AND IPC_OPCIONCOBROPENDIENTE = 1\n"
                                                "  AND IPC_IMPORTEPENDIENTE = :LEIDO");
                   s.setParam(QStringLiteral("COBRADO"), importe);
                   s.setParam(QStringLiteral("PERIODO"), V.IdPeriodo);
                   s.setParam(QStringLiteral("LEIDO"), importe);
                   s.execute();
                   if (s.rowsAffected() != 1)
                       Fallar(QStringLiteral("El IPC pendiente del periodo ha cambiado mientras se facturaba."));
               });
    TLineaAlbaran l;
    l.Nombre = QStringLiteral("IPC atrasado desde: ") + aplicado.toString(QStringLiteral("dd/MM/yyyy"));
    l.Precio = importe;
    l.Articulo = V.ArticuloTipo;
    CosteLinea(Insertar(U, l), 0, 0);
    Recalcular(U.IdAlbaran);
}

void TMotorFacturacion::AnotarFacturado(const TUnidad &U, TResultadoFacturacion &R) {
    R.Facturado = true;
    R.IdAlbaran = U.IdAlbaran;
    R.AvisoAjuste = U.Aviso;
    R.Importe = U.V.Importe;
    R.Fecha = U.V.Fecha;
    R.ImporteCambiado = U.ImporteCambiado;
    R.Albaran = U.Albaran;
}

TResultadoFacturacion TMotorFacturacion::Facturar(const TVencimientoFacturar &V, const TOpcionesFacturacion &O) {
    TResultadoFacturacion r;
    TUnidad u(V, O);
    bool confirmado = false;
    try {
        EmpezarUnidad();
        // The series first, waiting holding nothing: another run numbering a
        // note in it lets it go within moments.
        Etapa(kErrorCabecera, [&] { TomarSerie(V.Cabecera.IdSerie); });
        if (!Reclamar(u, r)) return r;
        if (const QString motivo = ReleerVencimiento(u); !motivo.isEmpty()) {
            // The claim goes with the rest: the due date stays unbilled.
            tr_.rollback();
            r.ContratoNoVigente = true;
            r.Error = motivo;
            return r;
        }
        LeerPeriodo(u);
        CabeceraYEnlace(u);
        LineasSegunModo(u);
        Ajuste(u);
        if (O.CobrarIPCPendiente) IpcPendiente(u);
        if (O.AsignarAgente) AsignarAgente(u.IdAlbaran, V.IdAgente);
        tr_.commit();
        confirmado = true;
        if (TrasConfirmar) TrasConfirmar(V.IdVencimiento);
        AnotarFacturado(u, r);
    } catch (const ui::SilentAbort &) {
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
            // The abort goes on below; a lost connection takes the transaction with it.
        }
        throw;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
            // A lost connection takes the transaction with it.
        }
        if (fb::isLostConnection(e)) {
            // Stored or not, the program cannot tell: its commit may have reached
            // the database while the answer was lost.
            r = TResultadoFacturacion{};
            r.ConexionPerdida = true;
            r.AlbaranSinConfirmar = u.IdAlbaran;
            r.Error = ui::exceptionText(e);
        } else if (confirmado) {
            // Stored: what failed after the commit changes nothing of it.
            AnotarFacturado(u, r);
        } else {
            r.Error = TextoError(e);
        }
        // The connection stays, so the unit went back whole; nothing after it can be stored.
        r.DiscoLleno = fb::isDiskFull(e);
    }
    return r;
}
