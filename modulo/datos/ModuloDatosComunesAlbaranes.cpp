// Delivery-note headers and the shared pieces of every note line: the fixed
// inputs of the host's header procedure, the three header creators (billing
// list row, owed-CPI row, contract on screen), the reverse-charge rule of the
// note's series, the defaults of the line procedure and the note's agent.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QDateTime>

namespace {

using F = db::FieldType;

struct TEntrada {
    const char *nombre;
    F tipo;
};

// The inputs of PRINSERTARALBARANVENTA in the host's order: the wire format.
const TEntrada kEntradasCabecera[] = {
    {"PARNUMERO", F::Integer},
    {"PARREFERENCIAALBARAN", F::String},
    {"PARFECHAALBARAN", F::DateTime},
    {"PARNOMBRECLIENTE", F::String},
    {"PARRAZONSOCIALCLIENTE", F::String},
    {"PARDOMICILIOCLIENTE", F::String},
    {"PARLOCALIDADCLIENTE", F::String},
    {"PARPROVINCIACLIENTE", F::String},
    {"PARCODIGOPOSTALCLIENTE", F::String},
    {"PARNIFCLIENTE", F::String},
    {"PARENVIOA", F::Memo},
    {"PARESTADO", F::String},
    {"PARCAMBIODIVISA", F::Float},
    {"PARPORTES", F::Float},
    {"PARGASTOS", F::Float},
    {"PARFORMAENVIO", F::String},
    {"PARNOTASALBARAN", F::Memo},
    {"PARNOTASINTERNAS", F::Memo},
    {"PARIMPORTESATISFECHO", F::Float},
    {"PARIMPORTEENTREGADOINICIAL", F::Float},
    {"PARPORCENTAJEFINANCIACION", F::Float},
    {"PARIMPORTEFINANCIACION", F::Float},
    {"PARPORCENTAJEIVAPORTESGASTOS", F::Float},
    {"PARPORCENTAJERECPORTESGASTOS", F::Float},
    {"PARTIPODESCUENTOPP", F::String},
    {"PARTIPODESCUENTOCOMERCIAL", F::String},
    {"PARIMPORTEDESCUENTOPP", F::Float},
    {"PARPORCENTAJEDESCUENTOPP", F::Float},
    {"PARIMPORTEDESCUENTOCOMERCIAL", F::Float},
    {"PARPORCENTAJEDESCUENTOCOMER", F::Float},
    {"PARIMPORTEDESCUENTOLINEAS", F::Float},
    {"PARIMPORTEDESCUENTOS", F::Float},
    {"PARIMPORTEGASTOS", F::Float},
    {"PARIMPORTECOMISIONES", F::Float},
    {"PARIMPORTEBRUTO", F::Float},
    {"PARBASEIMPONIBLE", F::Float},
    {"PARIMPORTEIVA", F::Float},
    {"PARIMPORTERECARGO", F::Float},
    {"PARIMPORTEALBARAN", F::Float},
    {"PARPRECIOSCONIVA", F::SmallInt},
    {"PARAPLICARIVASN", F::SmallInt},
    {"PARAPLICARRECARGOSN", F::SmallInt},
    {"PARAPLICARDTOSOBREIVA", F::SmallInt},
    {"PARAPLICARFINCSOBREIVA", F::SmallInt},
    {"PARFECHAALTA", F::DateTime},
    {"PARFECHAMODIFICACION", F::DateTime},
    {"PARUSUARIOALTA", F::Integer},
    {"PARUSUARIOMODIFICACION", F::Integer},
    {"PAREMPRESA", F::Integer},
    {"PARSERIEDOCUMENTO", F::Integer},
    {"PARFORMAPAGO", F::Integer},
    {"PARALMACEN", F::Integer},
    {"PARCLIENTE", F::Integer},
    {"PARDIVISA", F::Integer},
    {"PARMONEDAEMPRESA", F::Integer},
    {"PARREGIMENIVA", F::Integer},
    {"PARASUNTO", F::Integer},
    {"PARRUTA", F::Integer},
    {"PARDIRECCIONENVIO", F::Integer},
    {"PARCARTERA", F::Integer},
    {"PARTIPORETENCIONIRPF", F::String},
    {"PARPORCENTAJERETENCIONIRPF", F::Float},
    {"PARIMPORTERETENCIONIRPF", F::Float},
};

// The inputs of PRINSERTARLINEAALBARANVENTA in the procedure's order.
const TEntrada kEntradasLinea[] = {
    {"PARNUMEROLINEA", F::Integer},
    {"PARNOMBREARTICULO", F::Memo},
    {"PARCANTIDADSTOCK1", F::Float},
    {"PARCANTIDADSTOCK2", F::Float},
    {"PARPRECIO", F::Float},
    {"PARPRECIODIVISA", F::Float},
    {"PARPORCENTAJEIVA", F::Float},
    {"PARPORCENTAJERECARGO", F::Float},
    {"PARDESCUENTO1", F::Float},
    {"PARDESCUENTO2", F::Float},
    {"PARDESCUENTO3", F::Float},
    {"PARPORCENTAJEDESCUENTOS", F::Float},
    {"PARIMPORTEDESCUENTOS", F::Float},
    {"PARIMPORTEIVA", F::Float},
    {"PARIMPORTERECARGO", F::Float},
    {"PARIMPORTEBRUTO", F::Float},
    {"PARBASEIMPONIBLE", F::Float},
    {"PARIMPORTELINEA", F::Float},
    {"PARBASECOMISION", F::Float},
    {"PARIMPORTECOMISIONES", F::Float},
    {"PARCANTIDADFORMATO", F::Float},
    {"PARUNIDADESFORMATOSTOCK1", F::Float},
    {"PARUNIDADESFORMATOSTOCK2", F::Float},
    {"PARNUMEROBULTOS", F::Float},
    {"PARUNIDADESSUELTAS", F::Float},
    {"PARESTADO", F::String},
    {"PAROBSERVACIONES", F::Memo},
    {"PARTIPODEVOLUCION", F::String},
    {"PARPRECIOMEDIOCOSTE", F::Float},
    {"PARPORCENTAJEMINMARGEN", F::Float},
    {"PARALBARANVENTA", F::Integer},
    {"PARARTICULO", F::Integer},
    {"PARIVA", F::Integer},
    {"PARALMACEN", F::Integer},
    {"PARCAUSADEVOLUCION", F::Integer},
    {"PARMOVIMIENTOALMACEN", F::Integer},
    {"PARFORMATO", F::Integer},
    {"PARCANTIDADCAJAS", F::Float},
    {"PARUNIDADESCAJA", F::Float},
    {"PARLARGO", F::Float},
    {"PARANCHO", F::Float},
    {"PARALTO", F::Float},
    {"PARUNIDADES", F::Float},
    {"PARTIPODIMENSIONARTICULO", F::String},
    {"INSERTAR_ARTICULO_ASOCIADO", F::SmallInt},
};

// Declares the procedure's inputs once, in order, before anything is set.
template <size_t N>
void DeclararEntradas(TqvIBStoredProc &Proc, const TEntrada (&Entradas)[N]) {
    db::Params &p = Proc.params();
    for (const TEntrada &e : Entradas) {
        const QString nombre = QLatin1String(e.nombre);
        if (!p.findParam(nombre)) p.add(nombre, e.tipo);
    }
}

void Fijar(TqvIBStoredProc &Proc, const char *Nombre, const QVariant &Valor) {
    Proc.paramByName(QLatin1String(Nombre)).setValue(Valor);
}

void Nulo(TqvIBStoredProc &Proc, const char *Nombre) { Proc.paramByName(QLatin1String(Nombre)).clear(); }

QVariant Campo(const db::DataSet &d, const char *Nombre) { return d.fieldByName(QLatin1String(Nombre)).value(); }

QVariant SoloDia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

// The customer texts of a header, from the columns that hold them in the source.
struct TColumnasCliente {
    const char *nombre, *razon, *direccion, *localidad, *provincia, *postal, *nif;
};

void FijarCliente(TqvIBStoredProc &s, const db::DataSet &d, const TColumnasCliente &c) {
    Fijar(s, "PARNOMBRECLIENTE", Campo(d, c.nombre));
    Fijar(s, "PARRAZONSOCIALCLIENTE", Campo(d, c.razon));
    // The host keeps 50 characters of the address.
    const QVariant dir = Campo(d, c.direccion);
    Fijar(s, "PARDOMICILIOCLIENTE", dir.isNull() ? QVariant() : QVariant(dir.toString().left(50)));
    Fijar(s, "PARLOCALIDADCLIENTE", Campo(d, c.localidad));
    Fijar(s, "PARPROVINCIACLIENTE", Campo(d, c.provincia));
    Fijar(s, "PARCODIGOPOSTALCLIENTE", Campo(d, c.postal));
    Fijar(s, "PARNIFCLIENTE", Campo(d, c.nif));
}

void FijarComunes(TqvIBStoredProc &s) {
    Fijar(s, "PARCAMBIODIVISA", 1.0);
    Fijar(s, "PARFECHAALTA", QDateTime::currentDateTime());
    Fijar(s, "PARUSUARIOALTA", UsuarioActivo);
    Fijar(s, "PAREMPRESA", EmpresaActiva);
    Fijar(s, "PARDIVISA", MonedaBase);
    Fijar(s, "PARMONEDAEMPRESA", MonedaBase);
}

// The document data of a header: series, payment, warehouse and portfolio come
// from the period's source, customer and VAT regime from the customer's.
void FijarDocumento(TqvIBStoredProc &s, const db::DataSet &periodo, const db::DataSet &cliente) {
    Fijar(s, "PARSERIEDOCUMENTO", Campo(periodo, "IDSERIE"));
    Fijar(s, "PARFORMAPAGO", Campo(periodo, "IDFORMAPAGO"));
    Fijar(s, "PARALMACEN", Campo(periodo, "IDALMACENFICHA"));
    Fijar(s, "PARCLIENTE", Campo(cliente, "IDCLIENTE"));
    Fijar(s, "PARREGIMENIVA", Campo(cliente, "REGIMENIVA"));
    Fijar(s, "PARCARTERA", Campo(periodo, "IDCARTERA"));
}

}  // namespace

void TDatosComunes::InicializarParametrosCabeceraAlbaran(int IdCliente) {
    TqvIBStoredProc &s = sInsertarCabeceraAlbaran;
    DeclararEntradas(s, kEntradasCabecera);
    for (const char *n : {"PARNUMERO", "PARFECHAMODIFICACION", "PARUSUARIOMODIFICACION", "PARASUNTO", "PARRUTA"})
        Nulo(s, n);
    for (const char *n : {"PARENVIOA", "PARNOTASALBARAN", "PARNOTASINTERNAS", "PARFORMAENVIO"})
        Fijar(s, n, QString());
    Fijar(s, "PARESTADO", QStringLiteral("C"));
    for (const char *n : {"PARPORTES", "PARGASTOS", "PARIMPORTESATISFECHO", "PARIMPORTEENTREGADOINICIAL",
                          "PARPORCENTAJEFINANCIACION", "PARIMPORTEFINANCIACION", "PARPORCENTAJEIVAPORTESGASTOS",
                          "PARPORCENTAJERECPORTESGASTOS", "PARIMPORTEDESCUENTOPP", "PARPORCENTAJEDESCUENTOPP",
                          "PARIMPORTEDESCUENTOCOMERCIAL", "PARPORCENTAJEDESCUENTOCOMER", "PARIMPORTEDESCUENTOLINEAS",
                          "PARIMPORTEDESCUENTOS", "PARIMPORTEGASTOS", "PARIMPORTECOMISIONES", "PARIMPORTEBRUTO",
                          "PARBASEIMPONIBLE", "PARIMPORTEIVA", "PARIMPORTERECARGO", "PARIMPORTEALBARAN",
                          "PARPORCENTAJERETENCIONIRPF", "PARIMPORTERETENCIONIRPF"})
        Fijar(s, n, 0.0);
    Fijar(s, "PARTIPODESCUENTOPP", QStringLiteral("P"));
    Fijar(s, "PARTIPODESCUENTOCOMERCIAL", QStringLiteral("P"));
    for (const char *n : {"PARPRECIOSCONIVA", "PARAPLICARRECARGOSN", "PARAPLICARDTOSOBREIVA", "PARAPLICARFINCSOBREIVA"})
        Fijar(s, n, 0);
    Fijar(s, "PARAPLICARIVASN", 1);
    Fijar(s, "PARTIPORETENCIONIRPF", QStringLiteral("A"));

    // The lookup's transaction is the link's, which a caller that only makes a
    // header has not started: then it is started for the read and ended after it.
    fb::Transaction *enlace = qDIRECCIONENVIOCLIENTE.transaction();
    const bool propia = enlace && !enlace->isActive();
    if (propia) enlace->start();
    qDIRECCIONENVIOCLIENTE.close();
    qDIRECCIONENVIOCLIENTE.paramByName(QStringLiteral("PARCLIENTE")).setValue(IdCliente);
    qDIRECCIONENVIOCLIENTE.open();
    const int direccion = qDIRECCIONENVIOCLIENTE.isEmpty()
                              ? 0
                              : qDIRECCIONENVIOCLIENTE.fieldByName(QStringLiteral("IDDIRECCIONESENVIO")).asInteger();
    qDIRECCIONENVIOCLIENTE.close();
    if (propia && enlace->isActive()) enlace->commit();
    if (direccion != 0) Fijar(s, "PARDIRECCIONENVIO", direccion);
    else Nulo(s, "PARDIRECCIONENVIO");
}

void TDatosComunes::AplicarSujetoPasivo(int IdSerie) {
    InversionSujetoPasivoSN = 0;
    TipoIvaFijo = 0;
    qClienteSujetoPasivo.close();
    qClienteSujetoPasivo.paramByName(QStringLiteral("IDSERIESDOCUMENTOS")).setValue(IdSerie);
    qClienteSujetoPasivo.open();
    if (!qClienteSujetoPasivo.isEmpty()) {
        const int regimen = qClienteSujetoPasivo.fieldByName(QStringLiteral("REGIMENIVA_SUJETO_PASIVO_ID")).asInteger();
        if (regimen > 0) {
            Fijar(sInsertarCabeceraAlbaran, "PARREGIMENIVA", regimen);
            InversionSujetoPasivoSN = 1;
            TipoIvaFijo = qClienteSujetoPasivo.fieldByName(QStringLiteral("TIPOIVAFIJO")).asInteger();
        }
    }
    qClienteSujetoPasivo.close();
}

int TDatosComunes::EjecutarCabeceraAlbaran(bool SujetoPasivo) {
    sInsertarCabeceraAlbaran.Preparar();
    sInsertarCabeceraAlbaran.Ejecutar();
    const int id = sInsertarCabeceraAlbaran.paramByName(QStringLiteral("PARIDALBARANVENTA")).asInteger();
    AlbaranCreado_ = id;
    if (SujetoPasivo && InversionSujetoPasivoSN > 0) {
        // The host procedure leaves the mark off; the series' regime asks for it.
        TqvIBQuery &q = qConsultaMotor;
        q.close();
        q.sql().setText(QStringLiteral(
            "UPDATE ALBARANESVENTA SET ISP_DOC_ACOGIDO_SN = 1 WHERE IDALBARANESVENTA = :IDALBARANESVENTA"));
        q.paramByName(QStringLiteral("IDALBARANESVENTA")).setValue(id);
        q.execSQL();
        fb::Transaction *tr = q.transaction();
        if (tr && tr->isActive()) tr->commitRetaining();
        q.close();
    }
    return id;
}

int TDatosComunes::CrearCabeceraAlbaranLista(bool CambiarFecha, const QDate &Fecha) {
    const db::DataSet &r = RxVencimientosFacturar;
    TqvIBStoredProc &s = sInsertarCabeceraAlbaran;
    InicializarParametrosCabeceraAlbaran(r.fieldByName(QStringLiteral("IDCLIENTE")).asInteger());
    Fijar(s, "PARREFERENCIAALBARAN", Campo(r, "REFERENCIAALBARAN"));
    Fijar(s, "PARFECHAALBARAN",
          SoloDia(CambiarFecha ? Fecha : r.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate()));
    FijarCliente(s, r, {"NOMBRECLIENTE", "RAZONSOCIAL", "DIRECCION", "LOCALIDAD", "PROVINCIA", "CODIGOPOSTAL", "NIF"});
    FijarComunes(s);
    FijarDocumento(s, r, r);
    AplicarSujetoPasivo(r.fieldByName(QStringLiteral("IDSERIE")).asInteger());
    return EjecutarCabeceraAlbaran(true);
}

int TDatosComunes::CrearCabeceraAlbaranIPC() {
    const db::DataSet &r = RxConsultasGeneracionAlbaranesIPC;
    TqvIBStoredProc &s = sInsertarCabeceraAlbaran;
    InicializarParametrosCabeceraAlbaran(r.fieldByName(QStringLiteral("IDCLIENTE")).asInteger());
    const QDate aplicado = r.fieldByName(QStringLiteral("IPC_FECHAAPLICADO")).asDate();
    Fijar(s, "PARREFERENCIAALBARAN", QStringLiteral("IPC ") + aplicado.toString(QStringLiteral("dd/MM/yyyy")));
    Fijar(s, "PARFECHAALBARAN", SoloDia(QDate::currentDate()));
    FijarCliente(s, r,
                 {"NOMBRECLIENTE", "RAZONSOCIALCLIENTE", "DIRECCIONCLIENTE", "LOCALIDADCLIENTE", "PROVINCIACLIENTE",
                  "CODIGOPOSTALCLIENTE", "NIFCLIENTES"});
    FijarComunes(s);
    FijarDocumento(s, r, r);
    return EjecutarCabeceraAlbaran(false);
}

int TDatosComunes::CrearCabeceraAlbaranContrato(bool CambiarFecha, const QDate &Fecha) {
    const db::DataSet &c = tContratosCabecera;
    const db::DataSet &f = tContratosFicha;
    TqvIBStoredProc &s = sInsertarCabeceraAlbaran;
    InicializarParametrosCabeceraAlbaran(c.fieldByName(QStringLiteral("IDCLIENTE")).asInteger());
    Fijar(s, "PARREFERENCIAALBARAN", Campo(f, "REFERENCIAALBARAN"));
    Fijar(s, "PARFECHAALBARAN",
          SoloDia(CambiarFecha ? Fecha : tVencimientos.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).asDate()));
    FijarCliente(s, c,
                 {"NOMBRECLIENTE", "RAZONSOCIALCLIENTE", "DIRECCIONCLIENTE", "LOCALIDADCLIENTE", "PROVINCIACLIENTE",
                  "CODIGOPOSTALCLIENTE", "NIFCLIENTES"});
    FijarComunes(s);
    FijarDocumento(s, f, c);
    AplicarSujetoPasivo(f.fieldByName(QStringLiteral("IDSERIE")).asInteger());
    return EjecutarCabeceraAlbaran(true);
}

void TDatosComunes::InicializarParametrosLineaAlbaran() {
    TqvIBStoredProc &s = sInsertarLineaAlbaran;
    DeclararEntradas(s, kEntradasLinea);
    Fijar(s, "PARNUMEROLINEA", 0);
    for (const char *n :
         {"PARCANTIDADSTOCK2", "PARDESCUENTO2", "PARDESCUENTO3", "PARPORCENTAJEDESCUENTOS", "PARIMPORTEDESCUENTOS",
          "PARIMPORTEIVA", "PARIMPORTERECARGO", "PARIMPORTEBRUTO", "PARBASEIMPONIBLE", "PARIMPORTELINEA",
          "PARBASECOMISION", "PARIMPORTECOMISIONES", "PARCANTIDADFORMATO", "PARUNIDADESFORMATOSTOCK1",
          "PARUNIDADESFORMATOSTOCK2", "PARNUMEROBULTOS", "PARUNIDADESSUELTAS", "PARPRECIOMEDIOCOSTE",
          "PARPORCENTAJEMINMARGEN", "PARCANTIDADCAJAS", "PARUNIDADESCAJA", "PARLARGO", "PARANCHO", "PARALTO",
          "PARUNIDADES"})
        Fijar(s, n, 0.0);
    Fijar(s, "PARESTADO", QStringLiteral("P"));
    for (const char *n : {"PARTIPODEVOLUCION", "PARCAUSADEVOLUCION", "PARMOVIMIENTOALMACEN", "PARFORMATO"}) Nulo(s, n);
    Fijar(s, "PARTIPODIMENSIONARTICULO", QStringLiteral("A"));
    Fijar(s, "INSERTAR_ARTICULO_ASOCIADO", 0);
}

void TDatosComunes::AsignarAgenteAlbaran(int IdAlbaran, int IdAgente) {
    if (IdAgente == 0) return;
    TSentenciaSQL &q = IBSQLTODO;
    const auto ejecutar = [&q](const QString &Sql, std::initializer_list<std::pair<const char *, int>> Valores) {
        if (!q.transaction()->isActive()) q.transaction()->start();
        q.SetSQL(Sql);
        for (const auto &[nombre, valor] : Valores) q.ParamByName(QLatin1String(nombre), valor);
        q.ExecQuery();
        q.transaction()->commitRetaining();
    };
    ejecutar(QStringLiteral("DELETE FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = :PARALBARANVENTA"),
             {{"PARALBARANVENTA", IdAlbaran}});
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PRINSERTARAGENTEALBARANVENTA :PARAGENTEVENTA, :PARALBARANVENTA"),
             {{"PARAGENTEVENTA", IdAgente}, {"PARALBARANVENTA", IdAlbaran}});
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PRCAMBIOAGENTESALBARANESVENTA :PARALBARANVENTA"),
             {{"PARALBARANVENTA", IdAlbaran}});
}
