// What the billing, query, distribution and report windows use of the data
// module: the fields they read by name, the statements they execute, the
// renewal query by periodicity, and the demo contracts seen through the chain.
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "tests/modulo/datos/contratos_sql.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Checks the data module from the side of its callers: field names, order, sizes and titles, the
// transaction behind each component, and what statements and queries do to real rows. The fixture
// supplies comunes_ and DatosSesion before a test body runs, and most tests take the module as d.
// The module works on the session's transactions, while valor and ejecutar go through short
// transactions of their own, so a test sees just what has been committed. Changes to rows are
// therefore judged from outside the module, and layout by comparing lists of names.
class ConjuntosServicios : public ContratosSqlPrueba {};

// Names come out in the dataset's own field order and with the case they were declared in. The
// tests of the in-memory lists depend on both, since they compare the result with a whole list.
QStringList Nombres(db::DataSet &d) {
    QStringList r;
    for (db::Field *f : d.fields()) r << f->fieldName();
    return r;
}

// Empty parts are dropped, so a doubled or trailing space in a literal never yields a nameless
// field. Latin-1 is enough because the names passed in are plain ASCII.
QStringList Lista(const char *texto) { return QString::fromLatin1(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A one-way check: each listed name must exist, but further fields and another order pass. A query
// may thus gain columns freely, whereas renaming or dropping a listed one fails here before a
// window asks for it by name. The test opens no dataset itself, so the field definitions have to
// be there already.
TEST_F(ConjuntosServicios, LosConjuntosTienenLosCamposQueLeenLasVentanas) {
    TDatosComunes &d = *comunes_;
    struct Caso {
        db::DataSet *conjunto;
        // One string of names parted by spaces, later split by Lista.
        const char *campos;
    };
    // Adjacent literals are joined by the compiler with nothing between them, so each line that
    // continues must end in a space. Without it, "CONFIRMADO" and "PERIODOCONTRATO" would fuse
    // into one name that no dataset has.
    const Caso casos[] = {
        {&Interior::qConsultasVencimientos(d),
         "CODIGOCONTRATO NOMBRECONTRATO ANIOVENCIMIENTO FECHAVENCIMIENTO IMPORTE MesVencimiento FACTURADO CONFIRMADO "
         "PERIODOCONTRATO CODIGOCLIENTE NOMBRECLIENTE IDCONTRATOSVENCIMIENTOS IDCONTRATOSFICHA IDALBARAN OBSERVACIONES "
         "IDCONTRATOSCABECERA IDCLIENTE IDCONTRATOSTIPOS TIPOCONTRATO FECHAINICIO FECHAFIN CODIGOFORMAPAGO "
         "NOMBREFORMAPAGO CODIGOSERIEALBARAN CANCELADO"},
        {&Interior::qConsultasClientesVenci(d),
         "CODIGOCONTRATO NOMBRECONTRATO ANIOVENCIMIENTO FECHAVENCIMIENTO IMPORTE MesVencimiento FACTURADO CONFIRMADO "
         "PERIODOCONTRATO CODIGOCLIENTE NOMBRECLIENTE IDCONTRATOSVENCIMIENTOS IDCONTRATOSFICHA IDALBARAN OBSERVACIONES "
         "IDCONTRATOSCABECERA IDCLIENTE IDCONTRATOSTIPOS TIPOCONTRATO"},
        {&Interior::qConsultasClientes(d),
         "CODIGOCLIENTE NOMBRECLIENTE NIFCLIENTES CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO CODIGO NOMBRE PERIODO "
         "CANCELADO FECHAFIRMA FECHACANCELACION OBSERVACIONES FECHAALTA FECHAMODIFICACION USUARIOALTA "
         "USUARIOMODIFICACION RAZONSOCIALCLIENTE DIRECCIONCLIENTE LOCALIDADCLIENTE CODIGOPOSTALCLIENTE "
         "PROVINCIACLIENTE TELEFONOCLIENTE IDCONTRATOSCABECERA IDCONTRATOSTIPOS IDCLIENTE BORRADO IMPORTE"},
        {&Interior::qConsultasClientesConceptos(d),
         "CODIGOCLIENTE NOMBRECLIENTE ANIO NOMBREARTICULO CANTIDAD PRECIO IDARTICULO IDCONTRATOSFICHA IDCLIENTE "
         "IDCONTRATOSCABECERA IDCONTRATOSTIPOS CODIGO NOMBRE FECHACANCELACION FECHAFIRMA OBSERVACIONES FECHAALTA "
         "FECHAMODIFICACION CANCELADO BORRADO USUARIOALTA USUARIOMODIFICACION RAZONSOCIALCLIENTE DIRECCIONCLIENTE "
         "LOCALIDADCLIENTE CODIGOPOSTALCLIENTE PROVINCIACLIENTE TELEFONOCLIENTE NIFCLIENTES CODIGOTIPOCONTRATO "
         "NOMBRETIPOCONTRATO IDCONTRATOSLINEASALBARAN IDALMACENLINEA CODIGOARTICULO IMPORTE"},
        {&Interior::qConsultasConceptosClientes(d),
         "CODIGOARTICULO NOMBREARTICULO CODIGOCLIENTE NOMBRECLIENTE NIFCLIENTE CONTRATOANIO IMPORTELINEA "
         "OBSERVACIONES NOMBREARTICULOKELVO IDCLIENTE IDARTICULO IDCONTRATOSLINEASALBARAN IDCONTRATOSFICHA "
         "NUMEROLINEA CANTIDAD PRECIO DESCUENTO ANIO IDCONTRATOSCABECERA IDALMACENLINEA"},
        {&Interior::qVenciPlanningAnual(d),
         "CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO CODIGO NOMBRE CODIGOCLIENTE NOMBRECLIENTE NIFCLIENTES CANCELADO "
         "FECHAFIRMA FECHACANCELACION OBSERVACIONES FECHAALTA FECHAMODIFICACION USUARIOALTA USUARIOMODIFICACION "
         "RAZONSOCIALCLIENTE DIRECCIONCLIENTE LOCALIDADCLIENTE CODIGOPOSTALCLIENTE PROVINCIACLIENTE TELEFONOCLIENTE "
         "IDCONTRATOSCABECERA IDCONTRATOSTIPOS IDCLIENTE BORRADO ANIO"},
        {&Interior::qConsultasRenovacion(d),
         "CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO CODIGO NOMBRE FECHAFIRMA FECHACANCELACION CANCELADO CODIGOCLIENTE "
         "NOMBRECLIENTE NIFCLIENTES RAZONSOCIALCLIENTE DIRECCIONCLIENTE LOCALIDADCLIENTE CODIGOPOSTALCLIENTE "
         "PROVINCIACLIENTE TELEFONOCLIENTE OBSERVACIONES FECHAALTA FECHAMODIFICACION USUARIOALTA USUARIOMODIFICACION "
         "IDCONTRATOSCABECERA IDCONTRATOSTIPOS IDCLIENTE BORRADO"},
        {&Interior::qConsultasDistribucion(d),
         "IDENVIOS NOMBRECLIENTE CODIGOCLIENTE NOMBREFORMADISTRIBUCION CODIGOFORMADISTRIBUCION CODIGOCONTRATO "
         "NOMBRECONTRATO CODIGOPOSTALNORMAL DIRECCIONVACACIONES APLICARVACACIONESSN CODIGOPOSTAL"},
        {&d.qDireccionesRutaOrden,
         "IDENVIOS ENVIARSN ORDEN IDRUTA IDZONA IDFORMADISTRIBUCION FECHAALTA USUARIOALTA FECHAMODIFICACION "
         "USUARIOMODIFICACION NOMBREDIRECCION NIFDIRECCION PERSONACONTACTO LOGOTIPOENVIO DIRECCIONNORMAL "
         "DIRECCIONVACACIONES OBSERVACIONES APLICARVACACIONESSN FECHAINICIOVACACIONES FECHAFINVACACIONES "
         "CODIGOZONADIR NOMBREZONADIR CODIGOCLIENTE NOMBRECLIENTE IDZONACLIENTE CODIGOZONACLIENTE NOMBREZONACLIENTE "
         "CODIGOFORMADISTRIBUCION NOMBREFORMADISTRIBUCION IDCONTRATOSFICHA ANIO FECHAINICIO FECHAFIN "
         "IDCONTRATOSCABECERA CODIGOCONTRATO NOMBRECONTRATO IDCLIENTE FECHAFIRMA FECHACANCELACION IDCONTRATOSTIPOS "
         "CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO"},
        {&d.tEnvio,
         "IDENVIOS ORDEN OBSERVACIONES OBSERVACIONESETIQUETA IDRUTA ENVIARSN IDZONA NOMBRECLIENTE CODIGOCLIENTE "
         "NOMBREFORMADISTRIBUCION CODIGOFORMADISTRIBUCION NOMBRERUTA CODIGORUTA NOMBREZONA CODIGOZONA"},
        {&d.qEmpresas, "NIF RAZONSOCIAL NOMBRE NOMBRERESPONSABLE"},
        {&d.qUsuarios, "IDUSUARIOS USUARIO NIVELACCESO"},
        {&d.tContratosFicha, "CODIGOSERIE"},
        {&Interior::qFechaUltFacturado(d), "FECHAULTFACTURADO"},
        {&Interior::qTotalVencimientos(d), "TOTALVENCIMIENTOS"},
        {&Interior::qDatosTipoContrato(d),
         "IDARTICULOPRINCIPAL IDALMACENFICHA TEXTOFACTURA IVA PORCENTAJEIVA PORCENTAJERECARGO"},
        {&Interior::qFechaVencimientos(d),
         "FECHAINICIO FECHAFIN IDCONTRATOSVENCIMIENTOS IDCONTRATOSFICHA FECHAVENCIMIENTO"},
        {&Interior::qDatosAlbaranVenta(d), "ALBARANVENTA CLIENTE_NOMBRE CONTRATO_NOMBRE CONTRATO_CODIGO"},
        {&Interior::qConsultasIncrementoIPC(d),
         "IDCONTRATOSCABECERA CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO CODIGOCLIENTE "
         "TOTALALBARAN TOTALPORVENCIMIENTOSN TIPOVENCIMIENTOS"},
        {&Interior::qConsultasGeneracionAlbaranesIPC(d),
         "IPC_IMPORTEPENDIENTE IDCONTRATOSFICHA CODIGOTIPOIDARTICULO CODIGOTIPOIDALMACEN IVA_ID IVA_PORCENTAJEIVA "
         "IVA_PORCENTAJERECARGO IPC_FECHAAPLICADO IDALMACENFICHA IDSERIE IDFORMAPAGO REGIMENIVA IDCARTERA "
         "IDAGENTESVENTA"},
    };
    for (const Caso &c : casos) {
        // The loop body is the same for each dataset, so the trace adds the dataset's name to a
        // failure; the streamed text adds the field.
        SCOPED_TRACE(c.conjunto->name().toStdString());
        const QStringList tiene = Nombres(*c.conjunto);
        // Case is ignored because some names are written in mixed case, such as MesVencimiento,
        // and the declared field need not match it. EXPECT lets the loop go on, so one run reports
        // each missing field.
        for (const QString &campo : Lista(c.campos))
            EXPECT_TRUE(tiene.contains(campo, Qt::CaseInsensitive)) << campo.toStdString();
    }
    // Compares addresses: the data source must point at this very table of the same module, not at
    // another dataset with equal fields.
    EXPECT_EQ(d.dsContratosFicha.dataSet(), &d.tContratosFicha);
    EXPECT_EQ(Interior::qConsultasDistribucion(d).fieldByName("CODIGOPOSTAL").size(), 11);
}

// Stricter than the test of the queries: the complete list of names is compared, in order and with
// case. Adding, moving or renaming a field of an in-memory list requires the same change here.
TEST_F(ConjuntosServicios, LasListasEnMemoriaTienenSusCamposEnOrden) {
    TDatosComunes &d = *comunes_;
    // The two IPC lists begin with the same run of fields, from SELECCIONAR to TOTALALBARAN.
    // Keeping it once means a change to that run has to be made in both datasets, or one of the
    // two comparisons below fails.
    const QStringList ipc = Lista(
        "SELECCIONAR CODIGOTIPOCONTRATO NOMBRETIPOCONTRATO NOMBRE FECHAFIRMA FECHACANCELACION CANCELADO CODIGOCLIENTE "
        "NOMBRECLIENTE CODIGO NIFCLIENTES RAZONSOCIALCLIENTE DIRECCIONCLIENTE LOCALIDADCLIENTE CODIGOPOSTALCLIENTE "
        "PROVINCIACLIENTE TELEFONOCLIENTE OBSERVACIONES FECHAALTA FECHAMODIFICACION USUARIOALTA USUARIOMODIFICACION "
        "IDCONTRATOSCABECERA IDCONTRATOSTIPOS IDCLIENTE BORRADO TOTALALBARAN");
    EXPECT_EQ(
        Nombres(d.RxConsultasIncrementoIPC),
        ipc + Lista("TOTALALBARANNUEVO TOTALINCREMENTOIPC TOTALPENDIENTEIPC OPCIONPENDIENTEIPC SUMAIPCVENCIMIENTO "
                    "PORCENTAJEINCIPC VACIO TOTALPORVENCIMIENTOSN TIPOVENCIMIENTOS"));
    // The fourteen names after the shared run are the ones the first test asks of
    // qConsultasGeneracionAlbaranesIPC, so the query and this list have to keep them in step.
    EXPECT_EQ(
        Nombres(d.RxConsultasGeneracionAlbaranesIPC),
        ipc + Lista("IPC_IMPORTEPENDIENTE IDCONTRATOSFICHA CODIGOTIPOIDARTICULO CODIGOTIPOIDALMACEN IVA_ID "
                    "IVA_PORCENTAJEIVA IVA_PORCENTAJERECARGO IPC_FECHAAPLICADO IDALMACENFICHA IDSERIE IDFORMAPAGO "
                    "REGIMENIVA IDCARTERA IDAGENTESVENTA"));
    // Several names differ from those of qDireccionesRutaOrden: IDCONTRATOSENVIOS here is IDENVIOS
    // there, and CODIGOZONADIRECCION is CODIGOZONADIR. Code that moves rows from one to the other
    // cannot count on equal names for these.
    EXPECT_EQ(Nombres(d.RxDireccionesRutaOrden),
              Lista("IDCONTRATOSENVIOS ENVIARSN PERIODO IDCONTRATOSFICHA IDFORMADISTRIBUCION CODIGOFORMADISTRIBUCION "
                    "NOMBREFORMADISTRIBUCION ORDEN NOMBREDIRECCION NIFDIRECCION PERSONACONTACTO CODIGOZONADIRECCION "
                    "NOMBREZONADIRECCION LOCALIDAD DIRECCION PROVINCIA PAIS TELEFONO CODPOSTAL EMAIL "
                    "DIRECCIONVACACIONES LOCALIDADVACACIONES PROVINCIAVACACIONES PAISVACACIONES TELEFONOVACACIONES "
                    "CODIGOPOSTALVACACIONES EMAILVACACIONES IDCLIENTE CODIGOCLIENTE NOMBRECLIENTE IDZONACLIENTE "
                    "CODIGOZONACLIENTE NOMBREZONACLIENTE OBSERVACIONES IDCONTRATOSCABECERA CODIGOCONTRATO "
                    "NOMBRECONTRATO IDCONTRATOSTIPOS TIPOCONTRATO IDRUTA IDZONA FECHAALTA USUARIOALTA "
                    "FECHAMODIFICACION USUARIOMODIFICACION LOGOTIPOENVIO APLICARVACACIONESSN FECHAINICIOVACACIONES "
                    "FECHAFINVACACIONES FECHAFIN FECHAINICIO FECHACANCELACION FECHAFIRMA CODIGOTIPOCONTRATO"));
    // The labels list says IDENVIOS and CODIGOPOSTAL where the route list says IDCONTRATOSENVIOS
    // and CODPOSTAL, so a field name taken from one is not always valid in the other.
    EXPECT_EQ(
        Nombres(d.RxEtiquetas),
        Lista("ANIO CODIGOFORMADISTRIBUCION ORDEN NOMBREDIRECCION NIFDIRECCION PERSONACONTACTO DIRECCION LOCALIDAD "
              "PROVINCIA PAIS TELEFONO CODIGOPOSTAL EMAIL CODIGOCLIENTE NOMBRECLIENTE OBSERVACIONES FECHAALTA "
              "USUARIOALTA FECHAMODIFICACION USUARIOMODIFICACION FECHAFIRMA FECHACANCELACION FECHAINICIO FECHAFIN "
              "CODIGOCONTRATO NOMBRECONTRATO NOMBREFORMADISTRIBUCION IDCLIENTE IDFORMADISTRIBUCION "
              "IDCONTRATOSFICHA IDENVIOS IDCONTRATOSTIPOS IDCONTRATOSCABECERA LOGOTIPOENVIO"));
    // Text sizes the reports and the route window rely on.
    struct Caso {
        db::DataSet *conjunto;
        const char *campo;
        int tamano;
    };
    // Each element spells out Caso because a bare braced list in a range-for gives the compiler no
    // type to deduce. The sizes are exact: widening OBSERVACIONES beyond 1024 fails just as
    // narrowing it does.
    for (const Caso &c :
         {Caso{&d.RxDireccionesRutaOrden, "CODIGOCLIENTE", 7}, Caso{&d.RxDireccionesRutaOrden, "TIPOCONTRATO", 50},
          Caso{&d.RxDireccionesRutaOrden, "CODIGOZONACLIENTE", 4},
          Caso{&d.RxDireccionesRutaOrden, "OBSERVACIONES", 1024}, Caso{&d.RxEtiquetas, "NOMBRECLIENTE", 128},
          Caso{&d.RxConsultasIncrementoIPC, "VACIO", 5}, Caso{&d.RxConsultasIncrementoIPC, "CODIGOTIPOCONTRATO", 10}})
        EXPECT_EQ(c.conjunto->fieldByName(QLatin1String(c.campo)).size(), c.tamano) << c.campo;
}

// Follows one delivery row through two ways of writing. The two SQL statements stay invisible to
// others until the session commits, while the post on tEnvio further down is visible at once, with
// no commit call in between.
TEST_F(ConjuntosServicios, SentenciasDeLaDistribucionEsperanAlCommitDelLlamador) {
    TDatosComunes &d = *comunes_;
    const int c = contrato(tipo(1, "MANT"), 2, "D001", 0);
    // The delivery row is not inserted by this test: it comes with the contract and is found
    // through its current period. valor keeps the first row alone, and with no row toInt would
    // give 0, an id the update would then look for in vain.
    const int envio =
        valor(QString("SELECT IDENVIOS FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1").arg(periodoActual(c)))
            .toInt();
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("ENVIARSN", 0);
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("ORDEN", 7);
    // A QVariant without a value stands for no distribution form, so the statement is exercised
    // with a null among its parameters as well as with numbers and text.
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("IDFORMADISTRIBUCION", QVariant());
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("IDRUTA", 1);
    // The accented letter is deliberate input: read back after the commit, it shows that text
    // passes through the parameter and the column's character set unchanged.
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("OBSERVACIONES", "Portería");
    d.IBSQLUpdateDireccionesRutaOrden.ParamByName("IDENVIOS", envio);
    d.IBSQLUpdateDireccionesRutaOrden.ExecQuery();
    // From the zone the customer has now.
    d.IBSQLUpdateCliente.ParamByName("ZONA", 1);
    d.IBSQLUpdateCliente.ParamByName("IDCLIENTES", 2);
    // The zone is read through a transaction of its own, so it is the committed one. COALESCE
    // turns a missing zone into 0, because in SQL a comparison with null is never true and a plain
    // null could not match anything.
    d.IBSQLUpdateCliente.ParamByName("ZONAANTES", valor("SELECT COALESCE(ZONA, 0) FROM CLIENTES WHERE IDCLIENTES = 2"));
    d.IBSQLUpdateCliente.ExecQuery();
    // The query text is kept because it runs twice, before and after the commit. Each run starts a
    // new transaction, so the second one is free to see the new value: order 1 first, then 7.
    const QString orden = QString("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(envio);
    // Another user sees nothing before the caller commits.
    EXPECT_EQ(valor(orden).toInt(), 1);
    // One commit publishes both statements, since they share the session's default transaction.
    // The reads that follow check the delivery row as well as the customer's zone.
    DatosSesion->ConfirmarCambios(false);
    EXPECT_EQ(valor(orden).toInt(), 7);
    EXPECT_EQ(valor(QString("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(envio)).toString(),
              QString::fromUtf8("Portería"));
    EXPECT_EQ(valor("SELECT ZONA FROM CLIENTES WHERE IDCLIENTES = 2").toInt(), 1);

    // The address card: one row by its id, stamped when changed.
    d.tEnvio.close();
    // The parameter is set while the table is closed and takes effect at the next open. Changing
    // it on an open table would leave the earlier row in place until it was reopened.
    d.tEnvio.paramByName("PARIDENVIOS").setValue(envio);
    d.tEnvio.open();
    ASSERT_EQ(d.tEnvio.recordCount(), 1);
    // The route code is not stored by the test: the update above set IDRUTA to 1, and the table
    // brings the code that belongs to that route. It also shows that the table reads the row as
    // updated.
    EXPECT_EQ(d.tEnvio.fieldByName("CODIGORUTA").asString(),
              valor("SELECT CODIGO FROM RUTAS WHERE IDRUTAS = 1").toString());
    d.tEnvio.edit();
    d.tEnvio.fieldByName("OBSERVACIONESETIQUETA").setValue("Etiqueta");
    d.tEnvio.fieldByName("IDZONA").setValue(1);
    d.tEnvio.post();
    EXPECT_EQ(
        valor(QString("SELECT OBSERVACIONESETIQUETA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(envio)).toString(),
        "Etiqueta");
    // Nothing in the test assigns USUARIOMODIFICACION, so the 2 must have been written on the way
    // to the database when the row was posted.
    EXPECT_EQ(valor(QString("SELECT USUARIOMODIFICACION FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(envio)).toInt(),
              2);
}

// A contract is not renewed for year Y when it has a period labelled Y less
// the years its periodicity covers and none labelled Y.
TEST_F(ConjuntosServicios, ContratosSinRenovarPorPeriodicidad) {
    TDatosComunes &d = *comunes_;
    const int t = tipo(1, "MANT");
    struct Caso {
        // The periodicity code, stored in TIPOVENCIMIENTOS of each period and also printed when a
        // case fails.
        int tipoVencimientos;
        int aniosAtras;    // label of its only period: Y - aniosAtras
        bool conPeriodoY;  // it also has a period labelled Y
        // Whether the renewal query should return the contract.
        bool listado;
    };
    // With Y = 2030, code 102 spans two years: a period labelled 2028 is due for renewal and one
    // labelled 2029 is not. Code 107 reaches back five, to 2025. Code 12 with 2028 is left out
    // because the year does not match exactly, and with both 2029 and 2030 because the renewal
    // already exists.
    const Caso casos[] = {
        {12, 1, false, true},   {1, 1, false, true},    {104, 1, false, true}, {105, 1, false, true},
        {102, 2, false, true},  {103, 3, false, true},  {106, 4, false, true}, {107, 5, false, true},
        {102, 1, false, false}, {103, 1, false, false}, {12, 2, false, false}, {12, 1, true, false},
    };
    // A fixed year keeps the labels, and so the expected results, the same whatever day the test
    // runs.
    const int y = 2030;
    std::vector<int> ids;
    int n = 0;
    for (const Caso &c : casos) {
        // The id is fetched first instead of being generated inside the INSERT, because the period
        // rows need it as their parent and the final check looks the contract up by it.
        const int id = generador("GENIDCONTRATOSCABECERA");
        // Inserted with plain SQL and committed at once, so the module's query can see the rows.
        // The placeholder %3 appears twice and one arg call fills both: the first contract is R1,
        // named "Renovación 1".
        ejecutar(QString("INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, "
                         "NOMBRE) VALUES (%1, %2, 2, 'R%3', 'Renovación %3')")
                     .arg(id)
                     .arg(t)
                     .arg(++n));
        std::vector<int> etiquetas = {y - c.aniosAtras};
        if (c.conPeriodoY) etiquetas.push_back(y);
        for (int e : etiquetas)
            ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                             "FECHAFIN, IDSERIE, TIPOVENCIMIENTOS) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, "
                             "'%2-01-01', '%2-12-31', 1, %3)")
                         .arg(id)
                         .arg(e)
                         .arg(c.tipoVencimientos));
        ids.push_back(id);
    }
    Interior::qConsultasRenovacion(d).close();
    Interior::qConsultasRenovacion(d).paramByName("PARANIOACTUAL").setValue(y);
    // Just the year to renew and the one before are handed over, 2030 and 2029. The longer
    // distances, such as 2028 for code 102, must be worked out by the query from each period's
    // code.
    Interior::qConsultasRenovacion(d).paramByName("PARANIOANTERIOR").setValue(y - 1);
    Interior::qConsultasRenovacion(d).open();
    // Holds the ids returned. Contracts from elsewhere in the database do no harm, because the
    // check asks just for the ids made above, and a contract returned more than once counts as
    // one.
    std::set<int> vistos;
    for (Interior::qConsultasRenovacion(d).first(); !Interior::qConsultasRenovacion(d).eof();
         Interior::qConsultasRenovacion(d).next())
        vistos.insert(Interior::qConsultasRenovacion(d).fieldByName("IDCONTRATOSCABECERA").asInteger());
    // ids and casos run in parallel, one contract for each case in the same order. Comparing
    // presence with listado tests both directions: a missing contract fails, and so does one that
    // should have been left out.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(vistos.count(ids[i]) == 1, casos[i].listado)
            << "código " << casos[i].tipoVencimientos << ", periodo Y-" << casos[i].aniosAtras
            << (casos[i].conPeriodoY ? " y periodo Y" : "");
}

TEST_F(ConjuntosServicios, LosContratosDeDemostracionSeAbrenPorLaCadena) {
    TDatosComunes &d = *comunes_;
    // The returned count is the yardstick for the whole test. The lists are expected to hold
    // exactly that many rows, so the demo database must contain no contract before this call.
    const int hechos = CrearContratosDemo(d);
    // Stops here if nothing was made; otherwise each later count would compare 0 with 0 and the
    // loop would pass without checking anything.
    ASSERT_GT(hechos, 0);
    d.ReabrirListaContratos();
    d.ReabrirListaContratosAnios();
    EXPECT_EQ(d.qContratosCabecera.recordCount(), hechos);
    // The list by years has one row for each period, so it equals the number of contracts just
    // because each demo contract has a single period.
    EXPECT_EQ(d.qContratosAnios.recordCount(), hechos);
    d.CargarContratosCabecera();
    ASSERT_EQ(d.RxContratosCabecera.recordCount(), hechos);
    std::set<QString> codigos;
    for (d.RxContratosCabecera.first(); !d.RxContratosCabecera.eof(); d.RxContratosCabecera.next()) {
        const int id = d.RxContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger();
        SCOPED_TRACE(id);
        // No id is passed: the row where RxContratosCabecera stands decides which contract is
        // opened. Moving that cursor without this call would leave the detail tables on the
        // previous contract, which is why the id is compared right after.
        d.ReabrirContratos();
        ASSERT_TRUE(d.tContratosCabecera.active());
        EXPECT_EQ(d.tContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger(), id);
        EXPECT_FALSE(d.tContratosCabecera.fieldByName("NOMBRECLIENTE").asString().isEmpty());
        codigos.insert(d.tContratosCabecera.fieldByName("CODIGO").asString());
        EXPECT_EQ(d.qListaAnios.recordCount(), 1);
        EXPECT_EQ(d.tContratosFicha.fieldByName("ANIO").asInteger(), QDate::currentDate().year());
        EXPECT_GT(d.tLineasAlbaran.recordCount(), 0);
        double suma = 0;
        for (d.tLineasAlbaran.first(); !d.tLineasAlbaran.eof(); d.tLineasAlbaran.next())
            suma += d.tLineasAlbaran.fieldByName("IMPORTELINEA").asFloat();
        // Adding decimals as doubles leaves tiny errors, so exact equality would be too strict.
        // Half a cent absorbs them and still catches a difference of one cent, since 0.01 is
        // greater than 0.005.
        EXPECT_NEAR(suma, d.tContratosFicha.fieldByName("TOTALALBARAN").asFloat(), 0.005);
        d.tVencimientos.close();
        d.tVencimientos.open();
        // The expected number comes from the period's own code instead of a constant, because the
        // demo contracts need not share a periodicity.
        EXPECT_EQ(d.tVencimientos.recordCount(),
                  VencimientosPorPeriodo(d.tContratosFicha.fieldByName("TIPOVENCIMIENTOS").asInteger()));
        // An unbilled due date has no note; a billed one shows its note and state.
        for (d.tVencimientos.first(); !d.tVencimientos.eof(); d.tVencimientos.next()) {
            // The link to the delivery note is taken as the truth, and the three fields below must
            // agree with it. Comparing one boolean with another checks both sides: "No Asignado"
            // has to appear without a note and must not appear with one.
            const bool conAlbaran = !d.tVencimientos.fieldByName("IDALBARAN").isNull();
            EXPECT_EQ(d.tVencimientos.fieldByName("FACTURADO").asInteger(), conAlbaran ? 1 : 0);
            EXPECT_EQ(d.tVencimientos.fieldByName("ESTADOALBARAN").displayText() == "No Asignado", !conAlbaran);
            EXPECT_EQ(d.tVencimientos.fieldByName("ALBARAN").asString().isEmpty(), !conAlbaran);
        }
        d.tEnvios.close();
        d.tEnvios.open();
        EXPECT_GT(d.tEnvios.recordCount(), 0);
        EXPECT_EQ(d.tEnvios.fieldByName("IDCLIENTE").asInteger(),
                  d.tContratosCabecera.fieldByName("IDCLIENTE").asInteger());
        d.qListaVencimientos.close();
        d.qListaVencimientos.open();
        // Two datasets show the same due dates, so their counts must match once both have been
        // reopened for the current contract.
        EXPECT_EQ(d.qListaVencimientos.recordCount(), d.tVencimientos.recordCount());
    }
    // The set drops repeats, so its size equals the count only if no two demo contracts share a
    // code.
    EXPECT_EQ(static_cast<int>(codigos.size()), hechos);
}

// The visible columns of the maintenance lists, in order, with their titles.
TEST_F(ConjuntosServicios, ColumnasVisiblesDeLasListasConSusTitulos) {
    TDatosComunes &d = *comunes_;
    // Turns each visible field into one text such as "CODIGO=Código", so a single list comparison
    // covers which columns show, their order and their titles. The name is put in upper case to
    // ignore how it was declared; the title is kept exactly.
    const auto columnas = [](db::DataSet &ds) {
        QStringList r;
        for (db::Field *f : ds.fields())
            if (f->visible()) r << f->fieldName().toUpper() + QLatin1Char('=') + f->displayLabel();
        return r;
    };
    const auto esperadas = [](std::initializer_list<std::pair<const char *, const char *>> l) {
        QStringList r;
        // The title is decoded as UTF-8 because it may hold accents: read as Latin-1, the two
        // bytes of "ó" in "Código" would become two characters and the comparison would fail.
        for (const auto &[campo, titulo] : l)
            r << QString::fromLatin1(campo).toUpper() + QLatin1Char('=') + QString::fromUtf8(titulo);
        return r;
    };
    EXPECT_EQ(columnas(d.qContratosCabecera), esperadas({{"CODIGOTIPOCONTRATO", "Tipo"},
                                                         {"NOMBRETIPOCONTRATO", "Tipo Contrato Nombre"},
                                                         {"CODIGO", "Código"},
                                                         {"NOMBRE", "Nombre"},
                                                         {"NOMBRECLIENTE", "Nombre Cliente"},
                                                         {"NIFCLIENTES", "Nif Cliente"},
                                                         {"FECHAFIRMA", "Fecha Firma"},
                                                         {"CANCELADO", "Cancelado"},
                                                         {"FECHACANCELACION", "Fecha Cancelación"},
                                                         {"OBSERVACIONES", "Observaciones"},
                                                         {"FECHAALTA", "Fecha Alta"},
                                                         {"FECHAMODIFICACION", "Fecha Modificación"},
                                                         {"USUARIOALTA", "Usuario Alta"},
                                                         {"USUARIOMODIFICACION", "Usuario Modificación"},
                                                         {"CODIGOCLIENTE", "Código Cliente"},
                                                         {"RAZONSOCIALCLIENTE", "Razón Social Cliente"},
                                                         {"DIRECCIONCLIENTE", "Dirección Cliente"},
                                                         {"LOCALIDADCLIENTE", "Localidad Cliente"},
                                                         {"CODIGOPOSTALCLIENTE", "C.P Cliente"},
                                                         {"PROVINCIACLIENTE", "Provincia Cliente"},
                                                         {"TELEFONOCLIENTE", "Tlf Cliente"},
                                                         {"CODIGOLINEAPRODUCTO", "Cód. Línea Producto"},
                                                         {"NOMBRELINEAPRODUCTO", "Nombre Línea Producto"}}));
    // Titles are matched to the letter, including the space that ends "Detallar ". The product
    // line carries the same titles as in the contracts list, but under the names
    // LINEAPRODUCTO_CODIGO and LINEAPRODUCTO_NOMBRE.
    EXPECT_EQ(columnas(d.qContratosAnios), esperadas({{"CODIGOTIPOCONTRATO", "Tipo"},
                                                      {"CODIGO", "Código"},
                                                      {"NOMBRE", "Nombre"},
                                                      {"ANIO", "Periodo"},
                                                      {"CANCELADO", "Cancelado Contrato"},
                                                      {"CANCELACION_EN_PERIODO", "Cancelado Periodo"},
                                                      {"FECHAINICIO", "Fecha Inicio"},
                                                      {"FECHAFIN", "Fecha Fin"},
                                                      {"NOMBRECLIENTE", "Cliente"},
                                                      {"NIFCLIENTES", "Nif Cliente"},
                                                      {"FECHAFIRMA", "Fecha Firma"},
                                                      {"FECHACANCELACION", "Fecha Cancelación"},
                                                      {"OBSERVACIONES", "Observaciones"},
                                                      {"FECHAALTA", "Fecha Alta"},
                                                      {"FECHAMODIFICACION", "Fecha Modificación"},
                                                      {"USUARIOALTA", "Usuario Alta"},
                                                      {"USUARIOMODIFICACION", "Usuario Modificación"},
                                                      {"CODIGOCLIENTE", "Código Cliente"},
                                                      {"RAZONSOCIALCLIENTE", "Razón Social Cliente"},
                                                      {"DIRECCIONCLIENTE", "Dirección Cliente"},
                                                      {"LOCALIDADCLIENTE", "Localidad Cliente"},
                                                      {"CODIGOPOSTALCLIENTE", "C.P Cliente"},
                                                      {"PROVINCIACLIENTE", "Provincia Cliente"},
                                                      {"PAISCLIENTES", "Pais"},
                                                      {"TELEFONOCLIENTE", "Tlf Cliente"},
                                                      {"NOMBRETIPOCONTRATO", "Tipo Contrato Nombre"},
                                                      {"REFERENCIAALBARAN", "Ref Albaran"},
                                                      {"DETALLARALBARANSN", "Detallar "},
                                                      {"OBSERVACIONESPERIODO", "Observaciones Periodo"},
                                                      {"TOTALALBARAN", "Total Albaran"},
                                                      {"TOTALPORVENCIMIENTOSN", "Total por Recibo"},
                                                      {"TIPOVENCIMIENTOS", "Tipo Contrato"},
                                                      {"TEXTOFACTURA", "Texto Factura"},
                                                      {"FECHAALTAPERIODO", "Fecha Alta Periodo"},
                                                      {"FECHAMODIFICACIONPERIODO", "Fecha Modificacion Periodo"},
                                                      {"USUARIOALTAPERIODO", "Usuario Alta Periodo"},
                                                      {"USUARIOMODIFICACIONPERIODO", "Usuario Modificacion Periodo"},
                                                      {"CODIGOARTICULOPRINCIPAL", "Cod Articulo Principal"},
                                                      {"NOMBREARTICULOPRINCIPAL", "Nombre Articulo Principal"},
                                                      {"CODIGOFORMAPAGO", "Cod Forma Pago"},
                                                      {"NOMBREFORMAPAGO", "Nombre Forma Pago"},
                                                      {"CODIGOCARTERA", "Cod Cartera"},
                                                      {"NOMBRECARTERA", "Nombre Cartera"},
                                                      {"CODIGOSERIE", "Cod Serie"},
                                                      {"NOMBRESERIE", "Nombre Serie"},
                                                      {"CODIGOAGENTE", "Cod Agente"},
                                                      {"NOMBREAGENTE", "Nombre Agente"},
                                                      {"LINEAPRODUCTO_CODIGO", "Cód. Línea Producto"},
                                                      {"LINEAPRODUCTO_NOMBRE", "Nombre Línea Producto"}}));
    EXPECT_EQ(columnas(d.qFiltrosBusquedas), esperadas({{"NOMBREFILTRO", "Nombre"},
                                                        {"NombreTablaActuacion", "Actua Sobre"},
                                                        {"PRIVADO", "Privado"},
                                                        {"FILTRODEFECTO", "Filtro por Defecto"},
                                                        {"OBSERVACIONES", "Observaciones"},
                                                        {"NOMBREUSUARIOALTA", "Usuario Alta"},
                                                        {"FECHAALTA", "Fecha Alta"},
                                                        {"FECHAMODIFICACION", "Fecha Modificacion"}}));
    // These columns show their field names as titles, unlike those of the other lists.
    EXPECT_EQ(columnas(d.qFormasDistribucion), esperadas({{"CODIGO", "CODIGO"},
                                                          {"NOMBRE", "NOMBRE"},
                                                          {"FECHAALTA", "FECHAALTA"},
                                                          {"USUARIOALTA", "USUARIOALTA"},
                                                          {"FECHAMODIFICACION", "FECHAMODIFICACION"},
                                                          {"USUARIOMODIFICACION", "USUARIOMODIFICACION"}}));
    // The contract types: eight titled columns, then the type's own under their names.
    const QStringList tipos = columnas(d.qTiposContratos);
    const QStringList primeras = esperadas({{"CODIGO", "Código"},
                                            {"NOMBRE", "Nombre"},
                                            {"CODIGOSERIE", "Cod Serie"},
                                            {"NOMBRESERIE", "Nombre Serie"},
                                            {"USUARIOALTA", "Usuario Alta"},
                                            {"FECHAALTA", "Fecha Alta"},
                                            {"USUARIOMODIFICACION", "Usuario Modificación"},
                                            {"FECHAMODIFICACION", "Fecha Modificación"}});
    // Guards the two checks that follow: with no more than the titled columns, the loop over the
    // rest would have nothing to visit and would pass unnoticed.
    ASSERT_GT(tipos.size(), primeras.size());
    EXPECT_EQ(tipos.mid(0, primeras.size()), primeras);
    // Splits each text at its first equals sign and requires the same on both sides. As the name
    // was put in upper case, the title has to be in upper case too.
    for (const QString &c : tipos.mid(primeras.size()))
        EXPECT_EQ(c.section('=', 0, 0), c.section('=', 1)) << c.toStdString();
}

// The delivery-note engine and the remittance procedures each run on the
// session transaction they are meant for; everything else on the default one.
TEST_F(ConjuntosServicios, CadaComponenteEnSuTransaccion) {
    // The comparison is by address, so a component hung on a different transaction object fails
    // even if that one is configured alike. Which transaction it uses decides what is committed or
    // rolled back together with it.
    TDatosComunes &d = *comunes_;
    TDatosSesion &s = *DatosSesion;
    struct Caso {
        const char *nombre;
        fb::Transaction *tiene;
        fb::Transaction *debe;
    };
    // Some transactions are shared: the note header, the remittance and the collection document
    // use IBTransCabecera, and sBorrarAlbaran shares IBTransBorrarAlbaran with IBSQLTODO. Ending
    // one of these ends the pending work of each component on it. The document number is obtained
    // on the default transaction, apart from the insert that belongs to IBTransCabecera.
    const Caso casos[] = {
        {"sInsertarCabeceraAlbaran", Interior::sInsertarCabeceraAlbaran(d).transaction(), &s.IBTransCabecera},
        {"sInsertarLineaAlbaran", Interior::sInsertarLineaAlbaran(d).transaction(), &s.IBTransLinea},
        {"sRecalcularAlbaran", Interior::sRecalcularAlbaran(d).transaction(), &s.IBTransCalculo},
        {"sBorrarAlbaran", Interior::sBorrarAlbaran(d).transaction(), &s.IBTransBorrarAlbaran},
        {"IBSQLVENCIMIENTOSIDALBARAN", d.IBSQLVENCIMIENTOSIDALBARAN.transaction(), &s.IBTransEnlace},
        {"IBSQLTODO", d.IBSQLTODO.transaction(), &s.IBTransBorrarAlbaran},
        {"sInsertarRemesa", Interior::sInsertarRemesa(d).transaction(), &s.IBTransCabecera},
        {"sInsertarDocumentoCobro", Interior::sInsertarDocumentoCobro(d).transaction(), &s.IBTransCabecera},
        {"sObtenerNumeroDocumentoCobro", Interior::sObtenerNumeroDocumentoCobro(d).transaction(), &s.IBTransaccion},
        {"qConsulta", d.qConsulta.transaction(), &s.IBTransaccion},
        {"qGenerarAlbaranesLista", Interior::qGenerarAlbaranesLista(d).transaction(), &s.IBTransaccion},
        {"IBSQLUpdateDireccionesRutaOrden", d.IBSQLUpdateDireccionesRutaOrden.transaction(), &s.IBTransaccion},
        {"IBSQLUpdateCliente", d.IBSQLUpdateCliente.transaction(), &s.IBTransaccion},
        {"IBSQLFacturarVenci", d.IBSQLFacturarVenci.transaction(), &s.IBTransaccion},
        {"tContratosFicha", d.tContratosFicha.transaction(), &s.IBTransaccion},
    };
    for (const Caso &c : casos) EXPECT_EQ(c.tiene, c.debe) << c.nombre;
    // The next collection-document number of the company.
    Interior::sObtenerNumeroDocumentoCobro(d).paramByName("PAREMPRESA").setValue(1);
    Interior::sObtenerNumeroDocumentoCobro(d).Ejecutar();
    // The procedure leaves its answer in an output parameter. The exact number depends on the
    // data, so any positive one passes; a null would convert to 0 and fail.
    EXPECT_GT(Interior::sObtenerNumeroDocumentoCobro(d).paramByName("PARNUMERODOCUMENTO").value().toInt(), 0);
}

// The start-up's opening for a company: its decimals, and the main window's caption.
TEST_F(ConjuntosServicios, AbrirLasTablasDeOtraEmpresaTomaSusDecimalesYSuTitulo) {
    // The modules made for the test belong to the company that was active before, so both are
    // discarded and built again. The common module goes before the session it works on, the order
    // the fixture also follows when closing.
    comunes_.reset();
    DatosComunes = nullptr;
    sesion_.reset();
    // Set while neither module exists, so whatever they read of the active company during
    // construction or opening is already company 2.
    EmpresaActiva = 2;
    sesion_ = std::make_unique<TDatosSesion>();
    sesion_->TerminarPrograma = [] {};
    DatosSesion = sesion_.get();
    comunes_ = std::make_unique<TDatosComunes>();
    DatosComunes = comunes_.get();
    QString titulo;
    // Stands in for the main window: the caption is caught in a local string, so the test needs no
    // window.
    comunes_->EstablecerTitulo = [&](const QString &t) { titulo = t; };
    comunes_->AbrirTablasComunes();
    EXPECT_EQ(comunes_->ContextoSesion().DecimalesCantidad, 0);
    // The price decimals are read from a global and the other two from the session context. The
    // three expected values, 0, 3 and 2, are all different, so a mix-up between them would show.
    EXPECT_EQ(DecimalesPrecio, 3);
    EXPECT_EQ(comunes_->ContextoSesion().DecimalesPorcentaje, 2);
    EXPECT_EQ(titulo, TDatosComunes::TituloVentana(QString::fromUtf8("Servicios Técnicos Meseta"), NombreUsuario));
    // The comparison above uses the same function that builds captions, so it would not notice a
    // change in the format. This one fixes the literal wording and spacing, and stops before the
    // version so that a new release does not break it.
    EXPECT_TRUE(titulo.startsWith(QString::fromUtf8("  Tarvo   Servicios Técnicos Meseta    Usuario: ") +
                                  NombreUsuario + QString::fromUtf8("    Versión: ")));
    EXPECT_TRUE(comunes_->qEmpresas.active());
    EXPECT_TRUE(comunes_->qUsuarios.active());
    // Shows that the company table stands on the active company's row, not merely that it is open.
    EXPECT_EQ(comunes_->qEmpresas.fieldByName("IDEMPRESAS").asInteger(), 2);
}

}  // namespace
