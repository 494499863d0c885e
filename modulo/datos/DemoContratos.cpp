/*
 * Fills the database with demo contracts by driving the data sets of TDatosComunes. The contract
 * types go first, because their new ids are needed by the headers; each contract then gets its
 * header, first period, article lines, due dates and, for some, a second shipping address. A last
 * pass finds the contracts listed in kFacturados by code and bills their first due date, so it has
 * to follow the creation loop. A contract that cannot be found or billed ends the run with an
 * exception.
 */
#include "modulo/datos/DemoContratos.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

// Returns the first column of the first row, read in a transaction of its own. The statement must
// carry the marker :CLAVE; when no row matches, the result is an invalid QVariant, which reads as
// 0 or an empty text.
QVariant ValorDemo(const QString &Sql, const QVariant &Clave) {
    fb::Database &base = DatosSesion->BaseDatosKelvo;
    fb::Transaction t(&base);
    t.start();
    QVariant v;
    {
        fb::Statement s(&base, &t);
        s.prepare(Sql);
        s.setParam(QStringLiteral("CLAVE"), Clave);
        s.open();
        if (s.fetch()) v = s.value(0);
        s.close();
    }
    t.commit();
    return v;
}

namespace {

QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

struct Tipo {
    const char *codigo, *nombre;
    int articulo, periodicidad;
};

struct Linea {
    int articulo;
    double cantidad;
};

// The tipo index is used both in kTipos and in the list of new ids that CrearContratosDemo builds,
// so the two must keep the same order.
struct Contrato {
    int tipo;  // index in the types table
    int cliente;
    const char *codigo, *nombre;
    int periodicidad;
    std::vector<Linea> lineas;
    bool segundaDireccion;
};

const Tipo kTipos[] = {
    {"MANT", "Mantenimiento de instalaciones", 3, 12},
    {"SEGU", "Seguridad y protección", 6, 1},
    {"LIMP", "Limpieza y jardinería", 9, 4},
};

// How the demo bills the first due date of some contracts: one global text,
// the detailed concepts, and the concepts hidden behind a summary line with
// only the first one shown.
struct Facturacion {
    const char *codigo;
    int modo;  // DETALLARALBARANSN
    int totalPorVencimiento;
};

const Facturacion kFacturados[] = {{"DEMO-001", 0, 1}, {"DEMO-003", 1, 1}, {"DEMO-005", 2, 0}};

// Null means the contract is not in the list: its period keeps its billing defaults and its due
// dates stay unbilled by the last pass.
const Facturacion *FacturacionDe(const char *codigo) {
    for (const Facturacion &f : kFacturados)
        if (QString::fromUtf8(f.codigo) == QString::fromUtf8(codigo)) return &f;
    return nullptr;
}

const std::vector<Contrato> &Contratos() {
    // Periodicities above 12, such as 102 and 105, are the multi-year codes;
    // VencimientosPorPeriodo gives them a single due date.
    static const std::vector<Contrato> c = {
        {0, 1, "DEMO-001", "Mantenimiento de calderas y climatización", 12, {{3, 2}, {4, 1}}, true},
        {0, 2, "DEMO-002", "Mantenimiento de ascensores", 4, {{2, 1}}, false},
        {1, 3, "DEMO-003", "Protección contra incendios", 1, {{6, 1}, {5, 12}}, true},
        {1, 4, "DEMO-004", "Central receptora de alarmas", 12, {{7, 1}, {8, 1}}, false},
        {2, 5, "DEMO-005", "Limpieza de oficinas y cristales", 4, {{9, 1}, {10, 2}}, true},
        {2, 6, "DEMO-006", "Mantenimiento de jardines", 102, {{11, 1}}, false},
        {2, 7, "DEMO-007", "Control de plagas", 1, {{12, 1}}, false},
        {1, 8, "DEMO-008", "Revisión de extintores", 105, {{5, 20}}, false},
    };
    return c;
}

}  // namespace

// From 1 to 12 the code is itself the number of due dates: 4 gives 4. Anything else, such as 0 or
// 102, gives 1, so callers can divide by the result.
int VencimientosPorPeriodo(int TipoVencimientos) {
    if (TipoVencimientos >= 1 && TipoVencimientos <= 12) return TipoVencimientos;
    return 1;
}

int CrearContratosDemo(TDatosComunes &d) {
    std::vector<int> tipos;
    db::DataSet &t = d.tTiposContratos;
    if (!t.active()) t.open();
    for (const Tipo &k : kTipos) {
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setValue(QString::fromUtf8(k.codigo));
        t.fieldByName(QStringLiteral("NOMBRE")).setValue(QString::fromUtf8(k.nombre));
        // The invoice text of the summary and adjustment lines of its contracts.
        t.fieldByName(QStringLiteral("TEXTOFACTURA")).setValue(QString::fromUtf8(k.nombre).toUpper());
        t.fieldByName(QStringLiteral("IDSERIEALBARAN")).setValue(1);
        t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(k.articulo);
        t.fieldByName(QStringLiteral("IDALMACENFICHA")).setValue(d.ContextoSesion().AlmacenDefecto);
        t.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(k.periodicidad);
        t.post();
        // The id is read back after the post and stored in the order of kTipos, so that
        // tipos.at(c.tipo) finds the right type later.
        tipos.push_back(t.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).asInteger());
    }

    // The column name is put into the text with arg, while the key is bound as :CLAVE.
    const QString deCliente = QStringLiteral("SELECT %1 FROM CLIENTES WHERE IDCLIENTES = :CLAVE");
    const QString deArticulo = QStringLiteral("SELECT %1 FROM ARTICULOS WHERE IDARTICULOS = :CLAVE");
    if (!d.RxContratosCabecera.active()) d.CargarContratosCabecera();
    int hechos = 0;
    for (const Contrato &c : Contratos()) {
        // The header, filled from the chosen customer as the contract window does.
        d.RxContratosCabecera.append();
        db::DataSet &cab = d.tContratosCabecera;
        cab.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).setValue(tipos.at(c.tipo));
        cab.fieldByName(QStringLiteral("IDCLIENTE")).setValue(c.cliente);
        cab.fieldByName(QStringLiteral("CODIGO")).setValue(QString::fromUtf8(c.codigo));
        cab.fieldByName(QStringLiteral("NOMBRE")).setValue(QString::fromUtf8(c.nombre));
        cab.fieldByName(QStringLiteral("NOMBRECLIENTE")).setValue(ValorDemo(deCliente.arg("NOMBRE"), c.cliente));
        cab.fieldByName(QStringLiteral("CODIGOCLIENTE")).setValue(ValorDemo(deCliente.arg("CODIGO"), c.cliente));
        cab.fieldByName(QStringLiteral("RAZONSOCIALCLIENTE"))
            .setValue(ValorDemo(deCliente.arg("RAZONSOCIAL"), c.cliente));
        cab.fieldByName(QStringLiteral("NIFCLIENTES")).setValue(ValorDemo(deCliente.arg("NIF"), c.cliente));
        d.RxContratosCabecera.post();

        // The first period comes from the header's insert; the user then sets
        // its periodicity and, for the multi-year codes, its end.
        db::DataSet &f = d.tContratosFicha;
        // No append or edit precedes these writes: they rely on the header's post having left the
        // new period open for editing.
        f.fieldByName(QStringLiteral("IDSERIE")).setValue(1);
        f.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(c.periodicidad);
        // The period bills with the type's main article and the contract's name.
        f.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(kTipos[c.tipo].articulo);
        f.fieldByName(QStringLiteral("TEXTOFACTURA")).setValue(QString::fromUtf8(c.nombre).toUpper());
        const Facturacion *facturacion = FacturacionDe(c.codigo);
        if (facturacion) {
            f.fieldByName(QStringLiteral("DETALLARALBARANSN")).setValue(facturacion->modo);
            f.fieldByName(QStringLiteral("TOTALPORVENCIMIENTOSN")).setValue(facturacion->totalPorVencimiento);
        }
        const QDate inicio = f.fieldByName(QStringLiteral("FECHAINICIO")).asDate();
        // The call receives the previous year and the day before the start, as if a period had
        // just ended there, so the period that follows is the one being filled. For a start on 1
        // January 2024 and ANIO 2024 it gets 2023 and 31 December 2023.
        const TPeriodoContrato p = CalcularPeriodoSiguiente(
            c.periodicidad, f.fieldByName(QStringLiteral("ANIO")).asInteger() - 1, inicio.addDays(-1));
        f.fieldByName(QStringLiteral("FECHAFIN")).setValue(Dia(p.FechaFin));
        f.post();

        // The period is stored once and then edited again, and it stays in edit while its lines,
        // due dates and address are added; the post at the end of the loop closes that edit.
        f.edit();
        db::DataSet &l = d.tLineasAlbaran;
        for (const Linea &x : c.lineas) {
            const double precio = ValorDemo(deArticulo.arg("PRECIOVENTA"), x.articulo).toDouble();
            l.append();
            l.fieldByName(QStringLiteral("IDARTICULO")).setValue(x.articulo);
            l.fieldByName(QStringLiteral("NOMBREARTICULO")).setValue(ValorDemo(deArticulo.arg("NOMBRE"), x.articulo));
            l.fieldByName(QStringLiteral("CANTIDAD")).setValue(x.cantidad);
            l.fieldByName(QStringLiteral("PRECIO")).setValue(precio);
            // Rounded to cents: a price of 1.234 for 3 units gives 3.702, stored as 3.70.
            l.fieldByName(QStringLiteral("IMPORTELINEA")).setValue(std::round(precio * x.cantidad * 100) / 100);
            // Comparing addresses marks the first line alone, which works because x is a reference
            // into the list. In DEMO-005 article 9 gets 1 and article 10 gets 0.
            l.fieldByName(QStringLiteral("DETALLARENFACTURASN")).setValue(&x == &c.lineas.front() ? 1 : 0);
            l.post();
        }

        // Due dates share the period total, the last one taking what is left.
        const double total = f.fieldByName(QStringLiteral("TOTALALBARAN")).asFloat();
        const int n = VencimientosPorPeriodo(c.periodicidad);
        // Months between due dates: 12 a year gives 1, 4 gives 3. The division is whole, so a
        // count that does not divide 12 would leave the end of the year uncovered.
        const int paso = 12 / n;
        db::DataSet &v = d.tVencimientos;
        if (!v.active()) v.open();
        double repartido = 0;
        for (int i = 0; i < n; ++i) {
            // A total of 100.01 in 4 parts gives 25.00 three times and 25.01 last, so rounding
            // never changes the sum. With a single due date it takes the whole total.
            const double importe = i + 1 < n ? std::round(total / n * 100) / 100 : total - repartido;
            v.append();
            // Counted from the start and not from the previous due date, so a short month does not
            // shift later ones: 31 January, 28 February, 31 March.
            v.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).setValue(Dia(inicio.addMonths(i * paso)));
            v.fieldByName(QStringLiteral("IMPORTE")).setValue(importe);
            repartido += importe;
            v.post();
        }

        // The first shipping address comes from the customer; some contracts
        // deliver to a second site too.
        if (c.segundaDireccion) {
            db::DataSet &e = d.tEnvios;
            if (!e.active()) e.open();
            e.append();
            e.fieldByName(QStringLiteral("NOMBREDIRECCION"))
                .setValue(ValorDemo(deCliente.arg("RAZONSOCIAL"), c.cliente).toString() + QStringLiteral(" - Almacén"));
            e.fieldByName(QStringLiteral("DIRECCIONNORMAL")).setValue(QStringLiteral("C/ Industria, 12"));
            e.fieldByName(QStringLiteral("LOCALIDADNORMAL")).setValue(QStringLiteral("PATERNA"));
            e.fieldByName(QStringLiteral("CODIGOPOSTALNORMAL")).setValue(QStringLiteral("46980"));
            e.fieldByName(QStringLiteral("PROVINCIANORMAL")).setValue(QStringLiteral("VALENCIA"));
            e.post();
        }
        f.post();
        ++hechos;
    }

    // The first due date of some contracts is billed as the contract window
    // bills it, so that their delivery notes exist with lines and totals.
    const auto abrir = d.AbrirFicheroIncidencias;
    // The handler is emptied while the demo bills and put back on both ways out, normal or by
    // exception, so the caller's data module keeps its own.
    d.AbrirFicheroIncidencias = nullptr;
    try {
        for (const Facturacion &x : kFacturados) {
            const QVariant id =
                ValorDemo(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = :CLAVE"),
                          QString::fromUtf8(x.codigo));
            if (!d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id))
                throw std::runtime_error(std::string("No se encuentra el contrato ") + x.codigo);
            d.ReabrirContratos();
            if (!d.tVencimientos.active()) d.tVencimientos.open();
            // FacturarVencimientoContrato is given no due date, so the row to bill must be the
            // current one.
            d.tVencimientos.first();
            if (!d.FacturarVencimientoContrato(false, QDate()))
                throw std::runtime_error(std::string("No se pudo facturar el primer vencimiento de ") + x.codigo);
            // Closing and opening again reads the due dates afresh after the billing.
            d.tVencimientos.close();
            d.tVencimientos.open();
        }
    } catch (...) {
        d.AbrirFicheroIncidencias = abrir;
        throw;
    }
    d.AbrirFicheroIncidencias = abrir;
    // Counts the contracts created, not the due dates billed.
    return hechos;
}
