/*
 * Fills the two demo companies with contracts that look as if they had been kept for years:
 * periods, lines, due dates, bills, renewals, a CPI increment, a cancellation and two delivery
 * routes. The tables below describe the contracts, and CrearContratosDemoHistoria walks them, one
 * company at a time, through the data module's own datasets and routines so that the record rules
 * apply. The steps depend on order: a contract is created, perhaps billed, then renewed, and the
 * increment, the cancellation and the routes need the renewed periods. They all work on the
 * datasets and the working company that the data module shares, and a step that fails throws and
 * ends the run.
 */
#include "modulo/facturacion/DemoContratosHistoria.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/IncrementoIPC.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Midnight of the day, the form in which the date fields below are set.
QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }
// The literals hold accented letters in UTF-8, so they must not go through a Latin-1 conversion.
QString Texto(const char *s) { return QString::fromUtf8(s); }

// One contract type to append. The series, the warehouse and the article are record ids written as
// they stand, so those records have to exist beforehand.
struct Tipo {
    int empresa;
    const char *codigo, *nombre;
    int serie, almacen, articulo, periodicidad;
};

// The first company's types come from the eight first contracts; the second
// company gets its own, with its series and its Madrid warehouse.
const Tipo kTiposSegunda[] = {
    {2, "INDU", "Mantenimiento industrial", 7, 2, 3, 12},
    {2, "CLIM", "Climatización", 7, 2, 4, 4},
    {2, "ALAR", "Alarmas y videovigilancia", 7, 2, 7, 12},
};

// One concept line; descuento is a percentage, taken off the product of cantidad and precio.
struct Linea {
    int articulo;
    double cantidad, precio, descuento;
};

// The table below fills this by position, so a field added or moved here has to be added or moved
// in each of its entries. codigo is the key by which the later steps find the contract again,
// without naming the company, so it has to be unique across both companies.
struct Contrato {
    int empresa;
    const char *tipo;
    int cliente;
    const char *codigo, *nombre;
    int periodicidad;
    int porRecibo;  // TOTALPORVENCIMIENTOSN
    int modo;       // DETALLARALBARANSN: 0 one global text, 1 detailed, 2 hidden concepts
    int formato;    // TIPOFORMATOFECHA
    std::vector<Linea> lineas;
    // 0 starts the contract in the current year; the table goes up to 3, which matters for the
    // round limit in Renovar.
    int aniosAtras;  // the first period starts that many years before the current one
    int mes, dia;
    bool renovar;    // renewed into the current year; otherwise it stops a year short
    int incremento;  // renewal increment: 0 none, 1 amount, 2 percentage
    // Read according to incremento: the 2.0 of H1-001 is a percentage because its incremento is 2,
    // while the 60 of H1-002 is an amount because its incremento is 1.
    double valor;
    bool comoLinea;
    bool facturarPrimero;  // the first due date of its first period is billed
};

// Every periodicity code and billing mode, over both companies; dates are
// relative to the current year so that the demo looks the same whenever made.
const std::vector<Contrato> &Contratos() {
    // Built once, at the first call; CrearEmpresa goes through the same list for each company and
    // picks out its entries.
    static const std::vector<Contrato> c = {
        {1,
         "MANT",
         1,
         "H1-001",
         "Mantenimiento integral del hotel",
         12,
         0,
         1,
         1,
         {{3, 1, 1200, 0}, {4, 1, 2400, 0}},
         3,
         1,
         1,
         true,
         2,
         2.0,
         false,
         true},
        {1,
         "MANT",
         2,
         "H1-002",
         "Climatización de la clínica",
         6,
         0,
         0,
         2,
         {{4, 1, 1800, 0}},
         3,
         3,
         1,
         true,
         1,
         60,
         true,
         false},
        {1,
         "SEGU",
         3,
         "H1-003",
         "Alarma y CCTV de la comunidad",
         4,
         1,
         2,
         3,
         {{7, 1, 90, 0}, {8, 1, 60, 0}},
         3,
         4,
         1,
         true,
         0,
         0,
         false,
         true},
        {1,
         "LIMP",
         4,
         "H1-004",
         "Limpieza de dependencias municipales",
         3,
         0,
         1,
         4,
         {{9, 4, 850, 0}, {10, 2, 180, 10}},
         2,
         1,
         1,
         true,
         2,
         1.5,
         false,
         false},
        {1,
         "MANT",
         5,
         "H1-005",
         "Mantenimiento de compresores",
         2,
         0,
         0,
         1,
         {{3, 2, 420, 0}},
         3,
         7,
         1,
         false,
         0,
         0,
         false,
         false},
        {1,
         "SEGU",
         6,
         "H1-006",
         "Revisión de extintores y BIE",
         105,
         0,
         1,
         1,
         {{5, 25, 32, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "LIMP",
         7,
         "H1-007",
         "Control de plagas de la farmacia",
         1,
         0,
         0,
         2,
         {{12, 1, 260, 0}},
         3,
         2,
         1,
         false,
         0,
         0,
         false,
         false},
        {1,
         "MANT",
         1,
         "H1-008",
         "Mantenimiento de ascensores del hotel",
         104,
         0,
         1,
         1,
         {{2, 2, 3000, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "MANT",
         2,
         "H1-009",
         "Mantenimiento de la centralita",
         102,
         0,
         0,
         1,
         {{22, 1, 300, 0}},
         3,
         9,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "SEGU",
         3,
         "H1-010",
         "Protección contra incendios de la comunidad",
         103,
         0,
         1,
         3,
         {{6, 1, 1200, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "LIMP",
         6,
         "H1-011",
         "Jardinería de la gestoría",
         106,
         0,
         2,
         1,
         {{11, 1, 240, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "MANT",
         4,
         "H1-012",
         "Climatización de edificios municipales",
         107,
         0,
         1,
         1,
         {{4, 3, 960, 0}},
         2,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "MANT",
         5,
         "H1-013",
         "Cuota mensual de mantenimiento del taller",
         12,
         1,
         0,
         1,
         {{1, 1, 100, 0}},
         1,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "SEGU",
         6,
         "H1-014",
         "Conexión a central receptora de la gestoría",
         4,
         0,
         1,
         1,
         {{7, 1, 2400, 0}},
         1,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "LIMP",
         7,
         "H1-015",
         "Limpieza de la farmacia",
         12,
         0,
         0,
         2,
         {{9, 1, 850, 0}},
         2,
         3,
         1,
         true,
         0,
         0,
         false,
         false},
        {1,
         "MANT",
         1,
         "H1-016",
         "Software de gestión del hotel",
         1,
         0,
         2,
         2,
         {{13, 1, 1200, 0}, {14, 1, 900, 0}},
         0,
         1,
         1,
         true,
         0,
         0,
         false,
         true},

        {2,
         "INDU",
         8,
         "H2-001",
         "Mantenimiento de las instalaciones del colegio",
         12,
         0,
         1,
         1,
         {{3, 2, 420, 0}},
         3,
         9,
         1,
         true,
         2,
         3.0,
         true,
         true},
        {2,
         "INDU",
         9,
         "H2-002",
         "Mantenimiento de maquinaria de obra",
         4,
         1,
         2,
         1,
         {{18, 10, 45, 0}, {19, 4, 25, 0}},
         2,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "CLIM",
         10,
         "H2-003",
         "Climatización de la asesoría",
         2,
         0,
         0,
         1,
         {{4, 1, 960, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "CLIM",
         11,
         "H2-004",
         "Climatización de la residencia",
         6,
         0,
         1,
         2,
         {{4, 4, 960, 0}, {21, 12, 14, 0}},
         3,
         5,
         1,
         false,
         0,
         0,
         false,
         false},
        {2,
         "ALAR",
         12,
         "H2-005",
         "Alarma de la imprenta",
         12,
         0,
         0,
         1,
         {{7, 1, 300, 0}},
         1,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "ALAR",
         13,
         "H2-006",
         "Videovigilancia del restaurante",
         3,
         0,
         1,
         3,
         {{8, 1, 600, 0}},
         2,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "INDU",
         14,
         "H2-007",
         "Mantenimiento del almacén",
         1,
         0,
         2,
         1,
         {{3, 4, 420, 0}, {2, 1, 3000, 0}},
         3,
         1,
         1,
         true,
         2,
         2.0,
         false,
         false},
        {2,
         "CLIM",
         15,
         "H2-008",
         "Climatización de la academia",
         105,
         0,
         0,
         1,
         {{4, 1, 960, 0}},
         2,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "ALAR",
         16,
         "H2-009",
         "Seguridad de los supermercados",
         104,
         0,
         1,
         1,
         {{7, 6, 300, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "INDU",
         17,
         "H2-010",
         "Mantenimiento de la bodega",
         102,
         0,
         0,
         1,
         {{3, 3, 420, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "INDU",
         18,
         "H2-011",
         "Mantenimiento de la flota",
         103,
         0,
         1,
         1,
         {{18, 40, 45, 0}},
         2,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "CLIM",
         19,
         "H2-012",
         "Climatización de la nave",
         106,
         0,
         2,
         1,
         {{4, 5, 960, 0}},
         1,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "ALAR",
         20,
         "H2-013",
         "Alarma de la peluquería",
         107,
         0,
         0,
         1,
         {{7, 1, 300, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
        {2,
         "INDU",
         8,
         "H2-014",
         "Asistencia técnica del colegio",
         12,
         1,
         1,
         1,
         {{20, 1, 350, 0}},
         0,
         1,
         1,
         true,
         0,
         0,
         false,
         true},
        {2,
         "CLIM",
         9,
         "H2-015",
         "Filtros de climatización de las oficinas",
         4,
         0,
         0,
         1,
         {{21, 20, 14, 0}},
         3,
         1,
         1,
         false,
         0,
         0,
         false,
         false},
        {2,
         "ALAR",
         10,
         "H2-016",
         "Boletín normativo de seguridad",
         1,
         0,
         0,
         4,
         {{17, 1, 25, 0}, {16, 1, 45, 0}},
         3,
         1,
         1,
         true,
         0,
         0,
         false,
         false},
    };
    return c;
}

// The CPI applied this year: the monthly fee of H1-013 collects what is owed
// with its next due date, the quarterly one of H1-014 on a delivery note of its own.
struct Ipc {
    // Has to name a contract that is renewed into the current year, since AplicarIpc refuses one
    // whose latest period belongs to another year.
    const char *codigo;
    double porcentaje;
    int opcion;      // IPC_OPCIONCOBROPENDIENTE
    int facturados;  // due dates of the current year billed before the increment
};
// H1-013 gets two due dates billed at the old price and then a rise of 3 percent, H1-014 one and
// then 2.5 percent. The last number must not exceed the due dates of the period, or Facturar
// throws when it runs past the last one.
const Ipc kIpc[] = {{"H1-013", 3.0, 1, 2}, {"H1-014", 2.5, 2, 1}};

// Two routes of the first company, each address in its place along the route.
struct Parada {
    // ruta also indexes the counters in Rutas, which have room for routes 1 and 2.
    const char *codigo;
    int ruta;  // RUTAS.IDRUTAS
};
// The order of the entries is the order along each route. DEMO-001 is not among the contracts made
// here: it has to be in the database already, or IdContrato throws.
const Parada kRutas[] = {{"H1-003", 1}, {"H1-001", 1}, {"H1-002", 1}, {"DEMO-001", 1},
                         {"H1-004", 2}, {"H1-005", 2}, {"H1-007", 2}, {"H1-014", 2}};
// On a route and renewed into the current year, so that its holiday address is
// in force in the route window and the labels of today.
const char kConVacaciones[] = "H1-014";
// Neither on a route nor in the increment table, so cancelling it does not disturb those steps.
const char kCancelado[] = "H1-015";

// Runs a statement through the module's general statement and makes it durable
// at once, as the module's own runs do.
void Ejecutar(TDatosComunes &d, const QString &Sql, const std::vector<std::pair<QString, QVariant>> &Parametros) {
    fb::Transaction &t = *d.IBSQLTODO.transaction();
    // A transaction that is already active is used as it is, so the commit below also makes
    // durable whatever was pending in it.
    if (!t.isActive()) t.start();
    d.IBSQLTODO.SetSQL(Sql);
    // The values are given after the text is set, because the parameters belong to the statement
    // just loaded.
    for (const auto &[nombre, valor] : Parametros) d.IBSQLTODO.ParamByName(nombre, valor);
    d.IBSQLTODO.ExecQuery();
    // The retaining commit keeps the transaction active, so what is open in it can go on and the
    // next call finds it started.
    t.commitRetaining();
}

// Turns a code of the tables into the record id. The search has no company condition, which works
// because the codes differ between the companies. A code that is not found throws here, so the
// callers never get an id of 0.
int IdContrato(const char *codigo) {
    const QVariant id = ValorDemo(
        QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = :CLAVE"), Texto(codigo));
    if (id.isNull()) throw std::runtime_error(std::string("No se encuentra el contrato ") + codigo);
    return id.toInt();
}

// Opens the contract as the contract window does: its latest period on screen.
void Abrir(TDatosComunes &d, const char *codigo) {
    // The navigation list holds the contracts of the working company, so a contract of the other
    // one is not found and throws. The list has to stand on the contract before the datasets are
    // opened again below.
    if (!d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), IdContrato(codigo)))
        throw std::runtime_error(std::string("El contrato no está en la lista: ") + codigo);
    d.ReabrirContratos();
    if (!d.tVencimientos.active()) d.tVencimientos.open();
}

// Bills the due date on screen as the contract window's billing button does.
void Facturar(TDatosComunes &d, const char *codigo) {
    // After the last row, or with no rows at all, there is no current due date to bill; the check
    // gives an error that names the contract.
    if (d.tVencimientos.eof()) throw std::runtime_error(std::string("No hay vencimiento que facturar en ") + codigo);
    // A refusal comes back as false; it is turned into an exception so that the run does not go on
    // to renew or raise a contract whose bill is absent.
    if (!d.FacturarVencimientoContrato(false, QDate()))
        throw std::runtime_error(std::string("No se pudo facturar un vencimiento de ") + codigo);
}

// Switches the working company as a start-up for it would: its decimals and the
// default warehouse, and the navigation list of its contracts.
void CambiarEmpresa(TDatosComunes &d, int empresa) {
    // Set before anything is reopened, so that what is loaded below belongs to the new company. It
    // also lets the error path of CrearContratosDemoHistoria notice a switch that failed halfway.
    EmpresaActiva = empresa;
    d.qEmpresas.close();
    d.qEmpresas.open();
    CargarEmpresaDeTrabajo(d.qEmpresas);
    // The context is made from the state of the session, so the company has to be loaded first.
    d.FijarContextoSesion(ContextoDeLaSesion());
    // Closing and opening again fetches the rows anew; an open dataset would keep those of the
    // company just left.
    d.tTiposContratos.close();
    d.tTiposContratos.open();
    d.CargarContratosCabecera();
}

// Finds the id of a type by company and code. It reads in a transaction of its own, apart from
// that of the datasets, so it sees a type only once that has been committed.
int TipoDe(int empresa, const char *codigo) {
    fb::Database &base = DatosSesion->BaseDatosKelvo;
    fb::Transaction t(&base);
    t.start();
    fb::Statement s(&base, &t);
    s.prepare(
        QStringLiteral("SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE EMPRESA = :EMPRESA AND CODIGO = :CODIGO"));
    s.setParam(QStringLiteral("EMPRESA"), empresa);
    s.setParam(QStringLiteral("CODIGO"), Texto(codigo));
    s.open();
    // 0 stands for no row. The throw waits until the statement is closed and the transaction
    // ended, so nothing is left open by a code that does not exist.
    const int id = s.fetch() ? s.value(0).toInt() : 0;
    s.close();
    t.commit();
    if (!id) throw std::runtime_error(std::string("No existe el tipo de contrato ") + codigo);
    return id;
}

// Appends the types that the table holds for this company; for the first company none match and
// the dataset is just opened. EMPRESA is not among the fields set here although TipoDe searches by
// it, so the company has to be the working one when this runs.
void CrearTipos(TDatosComunes &d, int empresa) {
    db::DataSet &t = d.tTiposContratos;
    if (!t.active()) t.open();
    for (const Tipo &k : kTiposSegunda) {
        if (k.empresa != empresa) continue;
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setValue(Texto(k.codigo));
        t.fieldByName(QStringLiteral("NOMBRE")).setValue(Texto(k.nombre));
        t.fieldByName(QStringLiteral("TEXTOFACTURA")).setValue(Texto(k.nombre).toUpper());
        t.fieldByName(QStringLiteral("IDSERIEALBARAN")).setValue(k.serie);
        t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(k.articulo);
        t.fieldByName(QStringLiteral("IDALMACENFICHA")).setValue(k.almacen);
        t.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(k.periodicidad);
        t.post();
    }
}

// The contract with its first period, concept lines, due dates and the first
// shipping address (from the customer, by the record rules).
void CrearContrato(TDatosComunes &d, const Contrato &c, int anioActual) {
    // %1 takes a column name from the literals below, which cannot be a parameter; the record id
    // is bound as CLAVE.
    const QString deCliente = QStringLiteral("SELECT %1 FROM CLIENTES WHERE IDCLIENTES = :CLAVE");
    const QString deArticulo = QStringLiteral("SELECT %1 FROM ARTICULOS WHERE IDARTICULOS = :CLAVE");
    // In 2030, H1-009 with 3 years back, month 9 and day 1 starts on 1 September 2027.
    const QDate inicio(anioActual - c.aniosAtras, c.mes, c.dia);

    // The append and the post go through the navigation list, while the fields are set on the
    // header dataset; the two calls have to stay a pair around them.
    d.RxContratosCabecera.append();
    db::DataSet &cab = d.tContratosCabecera;
    cab.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).setValue(TipoDe(c.empresa, c.tipo));
    cab.fieldByName(QStringLiteral("IDCLIENTE")).setValue(c.cliente);
    cab.fieldByName(QStringLiteral("CODIGO")).setValue(Texto(c.codigo));
    cab.fieldByName(QStringLiteral("NOMBRE")).setValue(Texto(c.nombre));
    // Signed 15 days before the start: a contract from 1 January is signed on 17 December of the
    // year before.
    cab.fieldByName(QStringLiteral("FECHAFIRMA")).setValue(Dia(inicio.addDays(-15)));
    // Builds NOMBRECLIENTE, CODIGOCLIENTE and RAZONSOCIALCLIENTE from the customer's column names.
    // The tax number is set apart below because its field, NIFCLIENTES, does not follow that
    // pattern.
    for (const char *campo : {"NOMBRE", "CODIGO", "RAZONSOCIAL"})
        cab.fieldByName(QStringLiteral("%1CLIENTE").arg(QLatin1String(campo)))
            .setValue(ValorDemo(deCliente.arg(QLatin1String(campo)), c.cliente));
    cab.fieldByName(QStringLiteral("NIFCLIENTES")).setValue(ValorDemo(deCliente.arg("NIF"), c.cliente));
    // Posted before the period is touched, since the period that the code below fills in comes
    // from this insert.
    d.RxContratosCabecera.post();

    // The first period from the header's insert, moved to the contract's start.
    db::DataSet &f = d.tContratosFicha;
    // Asks for the period that follows an imaginary one ending the day before the start, so the
    // answer is the first period itself. For a start on 1 September 2027 it passes 2026 and 31
    // August 2027. Only the end date is used; the start stays the one computed above.
    const TPeriodoContrato p = CalcularPeriodoSiguiente(c.periodicidad, inicio.year() - 1, inicio.addDays(-1));
    // The second company's series is the same 7 that its types carry in kTiposSegunda.
    const int serie = c.empresa == 1 ? 2 : 7;
    f.fieldByName(QStringLiteral("ANIO")).setValue(inicio.year());
    f.fieldByName(QStringLiteral("FECHAINICIO")).setValue(Dia(inicio));
    f.fieldByName(QStringLiteral("FECHAFIN")).setValue(Dia(p.FechaFin));
    f.fieldByName(QStringLiteral("IDSERIE")).setValue(serie);
    f.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(c.periodicidad);
    f.fieldByName(QStringLiteral("TOTALPORVENCIMIENTOSN")).setValue(c.porRecibo);
    f.fieldByName(QStringLiteral("DETALLARALBARANSN")).setValue(c.modo);
    f.fieldByName(QStringLiteral("TIPOFORMATOFECHA")).setValue(c.formato);
    // The first line gives the main article, so a contract in the table needs at least one line:
    // front() on an empty vector is undefined.
    f.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(c.lineas.front().articulo);
    f.fieldByName(QStringLiteral("TEXTOFACTURA")).setValue(Texto(c.nombre).toUpper());
    f.fieldByName(QStringLiteral("IDFORMAPAGO")).setValue(ValorDemo(deCliente.arg("FORMAPAGO"), c.cliente));
    f.fieldByName(QStringLiteral("IDAGENTESVENTA")).setValue(ValorDemo(deCliente.arg("AGENTEVENTA"), c.cliente));
    f.post();

    // Opened again after its post and kept in edit while the lines and due dates are added; the
    // last post of this method saves it with what they changed.
    f.edit();
    db::DataSet &l = d.tLineasAlbaran;
    for (const Linea &x : c.lineas) {
        l.append();
        l.fieldByName(QStringLiteral("IDARTICULO")).setValue(x.articulo);
        l.fieldByName(QStringLiteral("NOMBREARTICULO")).setValue(ValorDemo(deArticulo.arg("NOMBRE"), x.articulo));
        l.fieldByName(QStringLiteral("CANTIDAD")).setValue(x.cantidad);
        l.fieldByName(QStringLiteral("PRECIO")).setValue(x.precio);
        l.fieldByName(QStringLiteral("DESCUENTO")).setValue(x.descuento);
        // The second line of H1-004 has 2 units at 180 with 10 percent off: 180 * 2 * 90 / 100
        // gives 324.00, rounded to two decimals.
        l.fieldByName(QStringLiteral("IMPORTELINEA"))
            .setValue(Redondear(2, x.precio * x.cantidad * (100 - x.descuento) / 100));
        // Compares addresses, so x has to remain a reference into the vector: with a copy no line
        // would be taken for the first. The first line gets 1, the others 0.
        l.fieldByName(QStringLiteral("DETALLARENFACTURASN")).setValue(&x == &c.lineas.front() ? 1 : 0);
        l.post();
    }

    // Due dates as "Crear Vencimientos Automaticamente" makes them.
    db::DataSet &v = d.tVencimientos;
    if (!v.active()) v.open();
    // TOTALALBARAN is not set by this code: it is read from the period once the lines are posted,
    // so this loop has to come after theirs. DecimalesPrecio is that of the working company, which
    // is why the company is switched before its contracts are made.
    for (const TVencimientoRenovacion &x : CalcularVencimientosRenovacion(
             c.periodicidad, c.porRecibo, f.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat(), inicio, p.FechaFin,
             DecimalesPrecio)) {
        v.append();
        v.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).setValue(Dia(x.Fecha));
        v.fieldByName(QStringLiteral("IMPORTE")).setValue(x.Importe);
        v.post();
    }
    f.post();
}

// Renews year by year, as the renewal run would have each year: up to the
// period that holds today, or, for the contracts not renewed, up to the last
// one that starts before the current year.
void Renovar(TDatosComunes &d, const Contrato &c, const QDate &hoy) {
    const int id = IdContrato(c.codigo);
    // Eight rounds are a ceiling that ends the loop even if a renewal did not move the end date.
    // The contracts start at most three years back, so yearly periods reach today in three
    // renewals.
    for (int vuelta = 0; vuelta < 8; ++vuelta) {
        // Read from the database in each round, because the renewal of the round before has added
        // a period with a later end.
        const QDate fin =
            ValorDemo(QStringLiteral("SELECT MAX(FECHAFIN) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :CLAVE"), id)
                .toDateTime()
                .date();
        // The latest period reaches today or beyond, so the contract is up to date and no period
        // is made ahead of time.
        if (fin >= hoy) return;
        // The day after the end is the start of the next period. Seen from late 2030, H1-005 began
        // on 1 July 2027; with yearly periods its third one ends on 30 June 2030, the next would
        // start on 1 July 2030, and so it stops there.
        if (!c.renovar && fin.addDays(1).year() >= hoy.year()) return;
        // Looked up again in each round, so the list stands on this contract wherever the last
        // renewal left it.
        if (!d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id))
            throw std::runtime_error(std::string("El contrato no está en la lista: ") + c.codigo);
        // Emptied first, so that the text tested after the call comes from this renewal alone.
        d.ErroresRenovacion.clear();
        d.RenovarContrato(id, 0, QString(), false, false, c.incremento, c.valor, c.comoLinea, 1,
                          QStringLiteral("Incremento por renovación"));
        // RenovarContrato leaves its errors in this text; without the test a renewal that failed
        // would go unnoticed and be tried again until the rounds run out.
        if (!d.ErroresRenovacion.isEmpty()) throw std::runtime_error(d.ErroresRenovacion.toStdString());
    }
}

// A CPI increment of the current year, applied by the CPI run itself to this
// contract alone after some of its due dates are billed: the share of those is
// owed, collected as the option says.
void AplicarIpc(TDatosComunes &d, const Ipc &x, int anio) {
    Abrir(d, x.codigo);
    db::DataSet &f = d.tContratosFicha;
    // Abrir shows the latest period, and the due dates billed below are those of the period on
    // screen. If it belonged to another year, the bills would fall outside the increment.
    if (f.fieldByName(QStringLiteral("ANIO")).asInteger() != anio)
        throw std::runtime_error(std::string("Sin periodo del año en curso: ") + x.codigo);
    for (int i = 0; i < x.facturados; ++i) {
        d.tVencimientos.first();
        // Starts from the top in each round and steps i rows on, wherever billing left the cursor:
        // i = 0 bills the first due date, i = 1 the second.
        for (int k = 0; k < i; ++k) d.tVencimientos.next();
        Facturar(d, x.codigo);
    }
    // The id is taken before the header is closed, because the proposal is searched by it.
    const int contrato = f.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger();
    // The increment works directly on the database instead of through these datasets, so they are
    // closed first; the next Abrir reads the contract again with the new amounts.
    d.tContratosCabecera.close();

    fb::Database &base = DatosSesion->BaseDatosKelvo;
    // The proposal is made for the whole company, after the billing, so that it counts the due
    // dates already billed. The contract wanted is then picked out of it, and the others stay as
    // they are.
    const std::vector<TContratoIPC> propuesta = CargarPropuestaIPC(base, EmpresaActiva, anio, true, x.porcentaje);
    const auto c = std::find_if(propuesta.begin(), propuesta.end(),
                                [&](const TContratoIPC &p) { return p.IdContrato == contrato; });
    if (c == propuesta.end()) throw std::runtime_error(std::string("El IPC no propone subir ") + x.codigo);
    // A copy, because the proposal is const and the option for the owed part still has to be set
    // on it.
    TContratoIPC elegido = *c;
    elegido.OpcionPendiente = x.opcion;
    TOpcionesIPC opciones;
    opciones.Anio = anio;
    // Has to agree with the true given to CargarPropuestaIPC above: the value is a percentage in
    // both places.
    opciones.EsPorcentaje = true;
    opciones.Modo = 0;
    opciones.Aplicado = QDateTime::currentDateTime();
    TAplicacionIPC aplicacion(base);
    const TResultadoIPC r = aplicacion.Aplicar({elegido}, opciones);
    // One contract went in, so any count other than 1 means that it was not raised; the reasons
    // the run collected go into the message.
    if (r.Aplicados != 1)
        throw std::runtime_error(std::string("No se pudo aplicar el IPC a ") + x.codigo + ": " +
                                 r.Fallos.join(QLatin1Char(' ')).toStdString());
}

// Cancels the contract from the middle of its latest period as "Ver Datos" >
// "Cancelar" does with "Recalcular Vencimientos" accepted.
void Cancelar(TDatosComunes &d, const char *codigo) {
    Abrir(d, codigo);
    db::DataSet &f = d.tContratosFicha;
    // Kept for the marking at the end, which needs the period on screen now, before the procedure
    // changes the contract.
    const int periodo = f.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).asInteger();
    // Six months from the start of the period, less a day: one that starts on 1 March is cancelled
    // on 31 August.
    const QDate fecha = f.fieldByName(QStringLiteral("FECHAINICIO")).asDate().addMonths(6).addDays(-1);
    const QString causa = QStringLiteral("Cierre del establecimiento por reforma");
    db::DataSet &cab = d.tContratosCabecera;
    cab.edit();
    cab.fieldByName(QStringLiteral("CANCELADO")).setValue(1);
    cab.fieldByName(QStringLiteral("FECHACANCELACION")).setValue(Dia(fecha));
    cab.post();
    // The procedure gets the contract, the user and a remark, but no date. The header with its
    // cancellation date therefore has to be stored before it runs.
    DatosSesion->ConfirmarCambios(false);
    // The procedure returns nothing: it is executed, not selected from.
    Ejecutar(d, QStringLiteral("EXECUTE PROCEDURE PRCONTRATOSCANCELAR(:CONTRATO, :USUARIO, :OBSERVACIONES)"),
             {{QStringLiteral("CONTRATO"), IdContrato(codigo)},
              {QStringLiteral("USUARIO"), UsuarioActivo},
              {QStringLiteral("OBSERVACIONES"),
               QStringLiteral("Este vencimiento ha sido generado como resultado del prorrateo del contrato.")}});
    // A period of the history never marked before.
    d.MarcarPeriodoCancelado(periodo, true, Dia(fecha), causa);
    // Confirms the mark on the period, which comes after the commit that Ejecutar made for the
    // procedure.
    DatosSesion->ConfirmarCambios(false);
    // Closed so that the next contract opened is read anew, not from the rows held since before
    // the procedure.
    d.tContratosCabecera.close();
}

// Lays out the two routes as "Configurar e Imprimir Distribución" saves them:
// the latest period's first address of each contract, with the distribution
// form, the route and its place along it.
void Rutas(TDatosComunes &d, const QDate &hoy) {
    db::DataSet &formas = d.tFormasDistribucion;
    // Opened only if it is not yet open, because append needs an active dataset.
    if (!formas.active()) formas.open();
    formas.append();
    formas.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("FURG"));
    formas.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Reparto en furgoneta propia"));
    formas.post();
    // Read after the post, when the new form has its id; each stop below is given this same form.
    const int forma = formas.fieldByName(QStringLiteral("IDCONTRATOSFORMADISTRIBUCION")).asInteger();
    // One counter per route, indexed by the route's own number. Element 0 is not used, and a route
    // numbered 3 or more would need a larger array.
    int orden[3] = {0, 0, 0};
    for (const Parada &p : kRutas) {
        // The newest year comes first and, within it, the lowest ORDEN, so FIRST 1 yields the
        // first address of the latest period. This is why the routes are laid out after the
        // renewals: addresses of older periods are left alone.
        const QVariant envio =
            ValorDemo(QStringLiteral("SELECT FIRST 1 E.IDENVIOS FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON "
                                     "F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = :CLAVE "
                                     "ORDER BY F.ANIO DESC, E.ORDEN"),
                      IdContrato(p.codigo));
        // One prepared statement serves all the stops, so each round sets all its parameters again
        // before it runs.
        TSentenciaSQL &u = d.IBSQLUpdateDireccionesRutaOrden;
        u.ParamByName(QStringLiteral("ENVIARSN"), 1);
        // Raised before use, so places begin at 1 on both routes: H1-003, H1-001, H1-002 and
        // DEMO-001 get 1 to 4 on route 1, and H1-004 starts again at 1 on route 2.
        u.ParamByName(QStringLiteral("ORDEN"), ++orden[p.ruta]);
        u.ParamByName(QStringLiteral("IDFORMADISTRIBUCION"), forma);
        u.ParamByName(QStringLiteral("IDRUTA"), p.ruta);
        u.ParamByName(QStringLiteral("OBSERVACIONES"), QStringLiteral("Entregar en recepción"));
        u.ParamByName(QStringLiteral("IDENVIOS"), envio);
        u.ExecQuery();
    }
    // Confirmed before the contract is opened below, so that its address is read with the route
    // already on it.
    DatosSesion->ConfirmarCambios(false);

    // The agency's staff spends these weeks away: its labels go to the
    // vacation address while today lies within them.
    Abrir(d, kConVacaciones);
    // The period is put in edit before its address and posted after it, the same nesting that
    // CrearContrato uses for the lines.
    d.tContratosFicha.edit();
    db::DataSet &e = d.tEnvios;
    if (!e.active()) e.open();
    e.first();
    e.edit();
    e.fieldByName(QStringLiteral("APLICARVACACIONESSN")).setValue(1);
    // The weeks lie around the day of the run so that they are in force at once: a run on 20 June
    // gives 13 June to 4 August.
    e.fieldByName(QStringLiteral("FECHAINICIOVACACIONES")).setValue(Dia(hoy.addDays(-7)));
    e.fieldByName(QStringLiteral("FECHAFINVACACIONES")).setValue(Dia(hoy.addDays(45)));
    e.fieldByName(QStringLiteral("DIRECCIONVACACIONES")).setValue(QStringLiteral("C/ Mar, 5, 2º"));
    e.fieldByName(QStringLiteral("LOCALIDADVACACIONES")).setValue(QStringLiteral("DÉNIA"));
    e.fieldByName(QStringLiteral("CODIGOPOSTALVACACIONES")).setValue(QStringLiteral("03700"));
    e.fieldByName(QStringLiteral("PROVINCIAVACACIONES")).setValue(QStringLiteral("ALICANTE"));
    e.fieldByName(QStringLiteral("PAISVACACIONES")).setValue(QStringLiteral("ESPAÑA"));
    e.fieldByName(QStringLiteral("TELEFONOVACACIONES")).setValue(QStringLiteral("965 780 112"));
    e.post();
    d.tContratosFicha.post();
    d.tContratosCabecera.close();
}

// Makes the company's contracts one by one, each finished before the next begins. The company has
// to be the working one already. hechos is shared between the calls for both companies and grows
// by one per contract, not per period.
void CrearEmpresa(TDatosComunes &d, int empresa, const QDate &hoy, int &hechos) {
    // The types come first, because TipoDe throws for a contract whose type is not there yet.
    CrearTipos(d, empresa);
    for (const Contrato &c : Contratos()) {
        if (c.empresa != empresa) continue;
        CrearContrato(d, c, hoy.year());
        ++hechos;
        // Billed before the renewals on purpose: Abrir shows the latest period, which is the first
        // one only as long as no other has been added. After Renovar the bill would fall on the
        // newest period instead.
        if (c.facturarPrimero) {
            Abrir(d, c.codigo);
            d.tVencimientos.first();
            Facturar(d, c.codigo);
        }
        Renovar(d, c, hoy);
    }
}

}  // namespace

// Makes the whole history and returns the number of contracts created, 32 with the present table,
// 16 for each company. The working company on entry is put back at the end, also when a step
// throws.
int CrearContratosDemoHistoria(TDatosComunes &d) {
    const QDate hoy = QDate::currentDate();
    const int empresa = EmpresaActiva;
    // Set aside and switched off so that the renewals and bills of the run do not open the
    // incident file; both ways out put it back.
    const auto abrir = d.AbrirFicheroIncidencias;
    d.AbrirFicheroIncidencias = nullptr;
    int hechos = 0;
    try {
        if (!d.RxContratosCabecera.active()) d.CargarContratosCabecera();
        // No switch comes before this, so the first company has to be the working one when the run
        // starts.
        CrearEmpresa(d, 1, hoy, hechos);
        // The increment, the cancellation and the routes use contracts of the first company and
        // find them through its navigation list. They have to run after its renewals and before
        // the switch to the second company.
        for (const Ipc &x : kIpc) AplicarIpc(d, x, hoy.year());
        Cancelar(d, kCancelado);
        Rutas(d, hoy);
        CambiarEmpresa(d, 2);
        CrearEmpresa(d, 2, hoy, hechos);
        CambiarEmpresa(d, empresa);
    } catch (...) {
        // Put back before the company is switched, because that switch can throw as well and would
        // skip it.
        d.AbrirFicheroIncidencias = abrir;
        try {
            // Needed only if the failure came after the switch began; CambiarEmpresa sets
            // EmpresaActiva first, so one that broke off halfway is caught too.
            if (EmpresaActiva != empresa) CambiarEmpresa(d, empresa);
        } catch (...) {
            // The first error goes on below.
        }
        // The inner handler has ended by now, so this passes on the error that stopped the run and
        // not one from the switch back.
        throw;
    }
    d.AbrirFicheroIncidencias = abrir;
    return hechos;
}
