// The billing run against the bare work it needs, in one run.
//
// Two fresh demo databases receive the same N due dates: N / 4 contracts
// billed with detailed concepts (two concept lines each, a sales agent), one
// period of four quarterly due dates (the last contract takes the one to three
// left over, its concept prices scaled so that each due date is still 200). On the first the run goes as the user
// makes it: the selection is applied, the list loaded, every row marked and
// the notes generated. On the second a plain client does the same host
// procedure calls and statements, each prepared once, one transaction and one
// commit per due date, and keeps a session transaction open as the program
// does (see directa); both must leave the same rows. The same is done first
// with N / 10, so that the time per due date can be compared between the two
// sizes (the two sizes by turns, three times, the bare run after each large
// one, each one's best round compared, the pages read printed beside each
// time), and once more on a copy without forced writes, to tell the engine's
// and our work from the disk's write latency (the host keeps forced writes:
// each page a commit changed is written synchronously). Printed: both times
// per due date, the bare time, the pages written per due date, the time
// without forced writes and the ratio ours / bare.
//
//   build/bin/bench_facturacion [N]      (2000 by default)
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/MotorFacturacion.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/facturacion/facturacion_usuario.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using tarvo::test::FreshDatabase;

constexpr int kVencimientosPorContrato = 4;
// Rounds of the two sizes measured by turns.
constexpr int kRondas = 3;

// N due dates of detailed-concepts contracts whose concept lines add up to
// each due date's amount (no adjustment line). A period's concept prices are
// divided among its due dates: a period of D due dates has prices 100 * D and
// 50 * D (two units), so that every due date bills 200 whatever D is.
void sembrar(const FreshDatabase &base, int vencimientos) {
    auto db = base.attach();
    const int contratos = (vencimientos + kVencimientosPorContrato - 1) / kVencimientosPorContrato;
    db->executeImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE T INTEGER; DECLARE C INTEGER;\n"
            "DECLARE F INTEGER; DECLARE A INTEGER; DECLARE D INTEGER;\n"
            "BEGIN\n"
            "  SELECT FIRST 1 IDALMACENES FROM ALMACENES ORDER BY IDALMACENES INTO :A;\n"
            "  T = GEN_ID(GENIDCONTRATOSTIPOS, 1);\n"
            "  INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA,\n"
            "    IDARTICULOPRINCIPAL, IDALMACENFICHA, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, DETALLARALBARANSN,\n"
            "    TEXTOFACTURA)\n"
            "  VALUES (:T, 'BANCO', 'Mantenimiento trimestral', 1, 1, 3, :A, 4, 0, 1, 'MANTENIMIENTO');\n"
            "  WHILE (I < %1) DO BEGIN\n"
            "    D = MINVALUE(%2, %3 - I * %2);\n"
            "    C = GEN_ID(GENIDCONTRATOSCABECERA, 1);\n"
            "    INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE,\n"
            "      FECHAFIRMA)\n"
            "    VALUES (:C, :T, 1 + MOD(:I, 8), 'B' || LPAD(:I, 6, '0'), 'Contrato de mantenimiento ' || :I,\n"
            "      '2025-12-01');\n"
            "    F = GEN_ID(GENIDCONTRATOSFICHA, 1);\n"
            "    INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN,\n"
            "      DETALLARALBARANSN, IDSERIE, TOTALALBARAN, TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS, IDAGENTESVENTA,\n"
            "      IDARTICULOPRINCIPAL, TEXTOFACTURA, IDALMACENFICHA, REFERENCIAALBARAN)\n"
            "    VALUES (:C, :F, 2026, '2026-01-01', '2026-12-31', 1, 1, 200 * :D, 0, 4, 1 + MOD(:I, 3), 3,\n"
            "      'MANTENIMIENTO', :A, 'REF-' || :I);\n"
            "    INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO,\n"
            "      NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO, IDALMACENLINEA,\n"
            "      DETALLARENFACTURASN)\n"
            "    VALUES (GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), :F, 3, 'Revisión de la instalación', 1, 1, 100 * :D, "
            "0,\n"
            "      100 * :D, 2026, :A, 1);\n"
            "    INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO,\n"
            "      NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO, IDALMACENLINEA,\n"
            "      DETALLARENFACTURASN)\n"
            "    VALUES (GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), :F, 4, 'Material fungible', 2, 2, 50 * :D, 0, 100 * "
            ":D, 2026,\n"
            "      :A, 1);\n"
            "    K = 0;\n"
            "    WHILE (K < D) DO BEGIN\n"
            "      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE,\n"
            "        FECHAVENCIMIENTO, FACTURADO, ANIO, CONFIRMADO)\n"
            "      VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F, 200, DATEADD(3 * :K MONTH TO CAST('2026-01-01' "
            "AS TIMESTAMP)),\n"
            "        0, 2026, 0);\n"
            "      K = K + 1;\n"
            "    END\n"
            "    I = I + 1;\n"
            "  END\n"
            "END")
            .arg(contratos)
            .arg(kVencimientosPorContrato)
            .arg(vencimientos));
    db->detach();
}

long long contar(const FreshDatabase &base, const QString &sql) {
    auto db = base.attach();
    long long n = 0;
    {
        fb::Transaction tr(db.get());
        tr.start();
        fb::Statement q(db.get(), &tr);
        q.prepare(sql);
        q.open();
        if (q.fetch()) n = q.value(0).toLongLong();
        q.close();
        tr.commit();
    }
    db->detach();
    return n;
}

void comprobar(const FreshDatabase &base, int vencimientos, const char *quien) {
    const long long albaranes = contar(
        base,
        QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN ALBARANESVENTA A ON A.IDALBARANESVENTA = V.IDALBARAN "
            "WHERE V.FACTURADO = 1 AND ABS(A.BASEIMPONIBLE - V.IMPORTE) < 0.005"));
    const long long lineas = contar(base, QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA L JOIN "
                                                         "CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = L.ALBARANVENTA"));
    const long long agentes = contar(base, QStringLiteral("SELECT COUNT(*) FROM AGENTESALBARANESVENTA G JOIN "
                                                          "CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = G.ALBARANVENTA"));
    if (albaranes != vencimientos || lineas != 2LL * vencimientos || agentes != vencimientos)
        throw std::runtime_error(std::string(quien) + ": no todos los vencimientos quedaron facturados (" +
                                 std::to_string(albaranes) + " albaranes, " + std::to_string(lineas) + " líneas, " +
                                 std::to_string(agentes) + " agentes)");
}

// Every row of the notes and what they touch, but the moments they were made,
// one text each: the two runs must leave the same.
QStringList notas(const FreshDatabase &base) {
    static const std::pair<const char *, const char *> kTablas[] = {
        {"ALBARANESVENTA", "IDALBARANESVENTA"},
        {"LINEASALBARANVENTA", "IDLINEASALBARANVENTA"},
        {"AGENTESALBARANESVENTA", "IDAGENTESALBARANESVENTA"},
        {"MOVIMIENTOSALMACEN", "IDMOVIMIENTOSALMACEN"},
        {"CONTRATOSVENCIMIENTOS", "IDCONTRATOSVENCIMIENTOS"},
        {"SERIESDOCUMENTOS", "IDSERIESDOCUMENTOS"}};
    QStringList filas;
    auto db = base.attach();
    {
        fb::Transaction tr(db.get());
        tr.start();
        for (const auto &[tabla, clave] : kTablas) {
            fb::Statement q(db.get(), &tr);
            q.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(tabla), QLatin1String(clave)));
            q.open();
            while (q.fetch()) {
                QStringList f{QLatin1String(tabla)};
                for (int i = 0; i < q.columnCount(); ++i)
                    if (!q.column(i).alias.startsWith(QLatin1String("FECHAALTA")))
                        f << q.column(i).alias + QLatin1Char('=') + q.value(i).toString();
                filas << f.join(QLatin1Char(' '));
            }
            q.close();
        }
        tr.commit();
    }
    db->detach();
    return filas;
}

void compararNotas(const FreshDatabase &nuestraBase, const FreshDatabase &directaBase) {
    const QStringList a = notas(nuestraBase), b = notas(directaBase);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            throw std::runtime_error("la directa no deja los mismos datos que la nuestra:\n  nuestra: " +
                                     a.value(i).toStdString() + "\n  directa: " + b.value(i).toStdString());
}

// Pages written to the database by the attachments open now (the engine
// adds an attachment's counts to the database's only when it ends).
long long paginasEscritas(const FreshDatabase &base) {
    return contar(base, QStringLiteral("SELECT COALESCE(SUM(MON$PAGE_WRITES), 0) FROM MON$IO_STATS WHERE "
                                       "MON$STAT_GROUP = 1"));
}

// The host database as installed keeps forced writes: every page a commit
// changed is written synchronously. A copy without them shows what the run
// costs the engine and us, apart from the disk's write latency.
void sinEscrituraForzada(const FreshDatabase &base) {
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty()) throw std::runtime_error("gfix no está instalado");
    QProcess p;
    p.start(gfix,
            {QStringLiteral("-user"), QLatin1String(tarvo::test::kUser), QStringLiteral("-password"),
             QLatin1String(tarvo::test::kPassword), QStringLiteral("-write"), QStringLiteral("async"), base.path()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("gfix no pudo quitar la escritura forzada: " + p.readAllStandardError().toStdString());
}

// The run as the user makes it, every due date; its time in milliseconds.
// Pages fetched (read from the cache or the disk) by every attachment so far.
long long paginasLeidas(const FreshDatabase &base) {
    return contar(base, QStringLiteral("SELECT COALESCE(SUM(MON$PAGE_FETCHES), 0) FROM MON$IO_STATS WHERE "
                                       "MON$STAT_GROUP = 1"));
}

double nuestra(const FreshDatabase &base, long long *paginas = nullptr, long long *leidas = nullptr) {
    std::vector<long long> lecturas;
    const tarvo::test::TFacturacionUsuario r =
        tarvo::test::FacturarComoElUsuario(base.path(), {},
                                           paginas || leidas ? std::function<long long()>([&] {
                                               lecturas.push_back(paginasLeidas(base));
                                               return paginasEscritas(base);
                                           })
                                                             : nullptr);
    if (paginas) *paginas = r.Paginas;
    if (leidas) *leidas = lecturas.size() == 2 ? lecturas[1] - lecturas[0] : 0;
    return r.Ms;
}

// A procedure called as a plain statement: its inputs by name, every one the
// caller does not give NULL (the host procedures take NULL as their default).
class Procedimiento {
public:
    Procedimiento(fb::Database &db, fb::Transaction &tr, const QString &nombre) : s_(&db, &tr) {
        QStringList entradas;
        {
            fb::Statement q(&db, &tr);
            q.prepare(
                QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS WHERE "
                               "RDB$PROCEDURE_NAME = :P AND RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER"));
            q.setParam(QStringLiteral("P"), nombre);
            q.open();
            while (q.fetch()) entradas << q.value(0).toString();
        }
        QStringList marcas;
        for (const QString &e : entradas) marcas << QLatin1Char(':') + e;
        s_.prepare(QStringLiteral("EXECUTE PROCEDURE %1 %2").arg(nombre, marcas.join(QStringLiteral(", "))));
    }
    QVariant ejecutar(const std::vector<std::pair<const char *, QVariant>> &valores) {
        s_.clearParams();
        for (const auto &[n, v] : valores) s_.setParam(QLatin1String(n), v);
        s_.execute();
        return s_.columnCount() > 0 ? s_.value(0) : QVariant();
    }

private:
    fb::Statement s_;
};

// The same statements by a plain client; its time in milliseconds.
//
// The program reads the list on its session's transaction (read committed,
// read-write: the windows edit on it), which stays active all through the
// run. While a read-write transaction is active the engine keeps the old
// versions of the rows every due date updates (the series' last number, the
// articles' last sale, the due dates of the period) instead of collecting
// them, so each due date reads a longer chain; the program therefore runs the
// billing with its session's transaction started again read-only, which holds
// nothing back. The plain client reads the list the same way and does the
// same, so that both do the same work.
double directa(const FreshDatabase &base, long long *paginas = nullptr, long long *leidas = nullptr) {
    auto db = base.attach();
    fb::Transaction sesion(db.get());
    sesion.start();
    fb::Transaction tr(db.get());
    tr.start();
    TSeleccionVencimientos s;
    s.TodasFechas = true;
    const TConsultaVencimientos consulta = ConsultaVencimientos(s);
    const auto preparar = [&](const char *sql) {
        auto p = std::make_unique<fb::Statement>(db.get(), &tr);
        p->prepare(QString::fromUtf8(sql));
        return p;
    };
    const long long antes = paginas ? paginasEscritas(base) : 0;
    const long long leidasAntes = leidas ? paginasLeidas(base) : 0;
    QElapsedTimer t;
    t.start();
    auto lista = std::make_unique<fb::Statement>(db.get(), &sesion);
    lista->prepare(consulta.Lineas.join(QLatin1Char('\n')));
    lista->setParam(QStringLiteral("EMPRESA"), 1);
    // The note's currencies are the company's, as the program loads them.
    QVariant moneda;
    {
        fb::Statement q(db.get(), &sesion);
        q.prepare(QStringLiteral("SELECT MONEDABASE FROM EMPRESAS WHERE IDEMPRESAS = 1"));
        q.open();
        if (q.fetch()) moneda = q.value(0);
        q.close();
    }
    auto reclamar = preparar(
        "UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1 WHERE IDCONTRATOSVENCIMIENTOS = :ID AND "
        "FACTURADO = 0");
    auto periodo = preparar(
        "SELECT F.FECHAFIN, F.TIPODEPRORRATEO, (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA "
        "= "
        "F.IDCONTRATOSFICHA), (SELECT MIN(V.FECHAVENCIMIENTO + 0) FROM CONTRATOSVENCIMIENTOS V WHERE "
        "V.IDCONTRATOSFICHA = "
        "F.IDCONTRATOSFICHA AND V.FECHAVENCIMIENTO + 0 > :FECHA), (SELECT D.IDDOMICILIOSCOBRO FROM DOMICILIOSCOBRO D "
        "WHERE "
        "D.IDDOMICILIOSCOBRO = F.IDBANCO) FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSFICHA = :PERIODO");
    auto serie = preparar(
        "SELECT S.REGIMENIVA_SUJETO_PASIVO_ID, R.TIPOIVAFIJO FROM SERIESDOCUMENTOS S LEFT JOIN "
        "REGIMENESIVA R ON R.IDREGIMENESIVA = S.REGIMENIVA_SUJETO_PASIVO_ID WHERE "
        "S.IDSERIESDOCUMENTOS = :SERIE");
    auto direccion = preparar(
        "SELECT FIRST 1 IDDIRECCIONESENVIO FROM DIRECCIONESENVIO WHERE CLIENTE = :CLIENTE AND "
        "PRINCIPALSN = 1 ORDER BY IDDIRECCIONESENVIO + 0");
    auto enlazar = preparar(
        "UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = :ALBARAN WHERE IDCONTRATOSVENCIMIENTOS = :ID "
        "AND IDALBARAN IS NULL");
    auto conceptos = preparar(
        "SELECT L.IDARTICULO, L.NOMBREARTICULO, L.CANTIDAD, L.PRECIO, L.DESCUENTO, L.OBSERVACIONES, L.IDALMACENLINEA, "
        "A.IVA, I.PORCENTAJEIVA, I.PORCENTAJERECARGO, A.PRECIOMEDIOCOSTE FROM CONTRATOSLINEASALBARAN L LEFT JOIN "
        "ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA WHERE "
        "L.IDCONTRATOSFICHA = :PERIODO ORDER BY L.NUMEROLINEA");
    auto coste = preparar(
        "UPDATE LINEASALBARANVENTA SET PMC_MANUAL = :PMC, PRECIOMEDIOCOSTE = :COSTE, "
        "TIPOCALCULOCOSTEVENTA = 'M', INVERSION_SUJETO_PASIVO_SN = 0 WHERE IDLINEASALBARANVENTA = :ID");
    auto recalcular = preparar("EXECUTE PROCEDURE PRCALCULOALBARANLINEASVENTA :ALBARAN");
    auto base_ = preparar("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID");
    auto ipc = preparar(
        "SELECT IDCONTRATOSFICHA, IPC_FECHAAPLICADO, IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE "
        "IDCONTRATOSCABECERA = :CONTRATO AND IPC_OPCIONCOBROPENDIENTE = 1 AND IPC_IMPORTEPENDIENTE <> 0");
    auto borrarAgentes = preparar("DELETE FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = :ALBARAN");
    auto agente = preparar("EXECUTE PROCEDURE PRINSERTARAGENTEALBARANVENTA :AGENTE, :ALBARAN");
    auto cambioAgentes = preparar("EXECUTE PROCEDURE PRCAMBIOAGENTESALBARANESVENTA :ALBARAN");
    Procedimiento cabecera(*db, tr, QStringLiteral("PRINSERTARALBARANVENTA"));
    Procedimiento linea(*db, tr, QStringLiteral("PRINSERTARLINEAALBARANVENTA"));

    struct TFila {
        int id, periodo, contrato, cliente, agente, formatoFecha, periodicidad;
        QDateTime fecha;
        QVariant serie, formaPago, almacen, cartera, regimen, referencia, nombre, razon, domicilio, localidad,
            provincia, postal, nif;
    };
    std::vector<TFila> filas;
    lista->open();
    while (lista->fetch()) {
        const auto v = [&](const char *c) { return lista->value(QLatin1String(c)); };
        filas.push_back({v("IDCONTRATOSVENCIMIENTOS").toInt(),
                         v("IDCONTRATOSFICHA").toInt(),
                         v("IDCONTRATOSCABECERA").toInt(),
                         v("IDCLIENTE").toInt(),
                         v("IDAGENTESVENTA").toInt(),
                         v("TIPOFORMATOFECHA").toInt(),
                         v("TIPOVENCIMIENTOS").toInt(),
                         v("FECHAVENCIMIENTO").toDateTime(),
                         v("IDSERIE"),
                         v("IDFORMAPAGO"),
                         v("IDALMACENFICHA"),
                         v("IDCARTERA"),
                         v("REGIMENIVA"),
                         v("REFERENCIAALBARAN"),
                         v("NOMBRECLIENTE"),
                         v("RAZONSOCIAL"),
                         v("DIRECCION"),
                         v("LOCALIDAD"),
                         v("PROVINCIA"),
                         v("CODIGOPOSTAL"),
                         v("NIF")});
    }
    lista->close();
    tr.commit();
    sesion.commit();
    fb::TransactionParams soloLectura = sesion.params();
    soloLectura.readOnly = true;
    sesion.setParams(soloLectura);
    sesion.start();

    for (const TFila &f : filas) {
        tr.start();
        reclamar->setParam(QStringLiteral("ID"), f.id);
        reclamar->execute();
        if (reclamar->rowsAffected() != 1) throw std::runtime_error("directa: vencimiento ya facturado");
        periodo->setParam(QStringLiteral("FECHA"), f.fecha);
        periodo->setParam(QStringLiteral("PERIODO"), f.periodo);
        periodo->open();
        periodo->fetch();
        const double vencimientos = periodo->value(2).toDouble();
        // The stretch billed: to the day before the next due date, or to the period's end.
        const QDate fin = periodo->isNull(3) ? periodo->value(0).toDate() : periodo->value(3).toDate().addDays(-1);
        const QString textoPeriodo = TextoPeriodoFacturado(f.formatoFecha, f.periodicidad, f.fecha.date(), fin);
        periodo->close();
        serie->setParam(QStringLiteral("SERIE"), f.serie);
        serie->open();
        serie->fetch();
        serie->close();
        direccion->setParam(QStringLiteral("CLIENTE"), f.cliente);
        direccion->open();
        const QVariant envio = direccion->fetch() ? direccion->value(0) : QVariant();
        direccion->close();
        // The header takes the same fixed inputs as the program gives it
        // (empty texts for the note's blobs among them).
        std::vector<std::pair<const char *, QVariant>> entradas = EntradasFijasCabecera();
        entradas.insert(entradas.end(), {{"PARREFERENCIAALBARAN", f.referencia},
                                         {"PARFECHAALBARAN", f.fecha},
                                         {"PARNOMBRECLIENTE", f.nombre},
                                         {"PARRAZONSOCIALCLIENTE", f.razon},
                                         {"PARDOMICILIOCLIENTE", f.domicilio},
                                         {"PARLOCALIDADCLIENTE", f.localidad},
                                         {"PARPROVINCIACLIENTE", f.provincia},
                                         {"PARCODIGOPOSTALCLIENTE", f.postal},
                                         {"PARNIFCLIENTE", f.nif},
                                         {"PARESTADO", QStringLiteral("C")},
                                         {"PARCAMBIODIVISA", 1.0},
                                         {"PARAPLICARIVASN", 1},
                                         {"PARFECHAALTA", QDateTime::currentDateTime()},
                                         {"PARUSUARIOALTA", 2},
                                         {"PAREMPRESA", 1},
                                         {"PARSERIEDOCUMENTO", f.serie},
                                         {"PARFORMAPAGO", f.formaPago},
                                         {"PARALMACEN", f.almacen},
                                         {"PARCLIENTE", f.cliente},
                                         {"PARDIVISA", moneda},
                                         {"PARMONEDAEMPRESA", moneda},
                                         {"PARREGIMENIVA", f.regimen},
                                         {"PARDIRECCIONENVIO", envio},
                                         {"PARCARTERA", f.cartera}});
        const int albaran = cabecera.ejecutar(entradas).toInt();
        enlazar->setParam(QStringLiteral("ALBARAN"), albaran);
        enlazar->setParam(QStringLiteral("ID"), f.id);
        enlazar->execute();
        conceptos->setParam(QStringLiteral("PERIODO"), f.periodo);
        conceptos->open();
        std::vector<QVector<QVariant>> filasConceptos;
        while (conceptos->fetch()) filasConceptos.push_back(conceptos->row());
        conceptos->close();
        bool primera = true;
        for (const QVector<QVariant> &c : filasConceptos) {
            std::vector<std::pair<const char *, QVariant>> v = EntradasDefectoLineaAlbaran();
            v.insert(v.end(), {{"PARNOMBREARTICULO", c[1].toString() + (primera ? textoPeriodo : QString())},
                               {"PARCANTIDADSTOCK1", c[2]},
                               {"PARPRECIO", c[3].toDouble() / vencimientos},
                               {"PARPRECIODIVISA", c[3].toDouble() / vencimientos},
                               {"PARPORCENTAJEIVA", c[8]},
                               {"PARPORCENTAJERECARGO", c[9]},
                               {"PARDESCUENTO1", c[4]},
                               {"PAROBSERVACIONES", c[5].toString()},
                               {"PARALBARANVENTA", albaran},
                               {"PARARTICULO", c[0]},
                               {"PARIVA", c[7]},
                               {"PARALMACEN", c[6]}});
            primera = false;
            const int id = linea.ejecutar(v).toInt();
            const double unitario = c[10].toDouble() / 4;
            coste->setParam(QStringLiteral("PMC"), unitario);
            coste->setParam(QStringLiteral("COSTE"), unitario * c[2].toDouble());
            coste->setParam(QStringLiteral("ID"), id);
            coste->execute();
        }
        recalcular->setParam(QStringLiteral("ALBARAN"), albaran);
        recalcular->execute();
        base_->setParam(QStringLiteral("ID"), albaran);
        base_->open();
        base_->fetch();
        base_->close();
        ipc->setParam(QStringLiteral("CONTRATO"), f.contrato);
        ipc->open();
        while (ipc->fetch()) {
        }
        ipc->close();
        borrarAgentes->setParam(QStringLiteral("ALBARAN"), albaran);
        borrarAgentes->execute();
        agente->setParam(QStringLiteral("AGENTE"), f.agente);
        agente->setParam(QStringLiteral("ALBARAN"), albaran);
        agente->execute();
        cambioAgentes->setParam(QStringLiteral("ALBARAN"), albaran);
        cambioAgentes->execute();
        tr.commit();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (paginas) *paginas = paginasEscritas(base) - antes;
    if (leidas) *leidas = paginasLeidas(base) - leidasAntes;
    lista.reset();
    sesion.commit();
    db->detach();
    return ms;
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int pequeno = std::max(10, n / 10);
    QTemporaryDir casa;
    qputenv("TARVO_HOME", QFile::encodeName(casa.path()));
    fb::setupEmbedded();
    try {
        // The two sizes by turns (small, large, small, large…), the bare run
        // after each large one: a change in the machine's load between them
        // weighs on all, not on one of them alone. Each one's best round counts.
        double msPequeno = 1e300, ms = 1e300, msDirecta = 1e300;
        long long paginas = 0, paginasDirecta = 0, leidasPequeno = 0, leidas = 0, leidasDirecta = 0;
        std::unique_ptr<FreshDatabase> base, baseDirecta;
        for (int ronda = 1; ronda <= kRondas; ++ronda) {
            FreshDatabase basePequena(true);
            sembrar(basePequena, pequeno);
            long long wp = 0, rp = 0, wg = 0, rg = 0, wd = 0, rd = 0;
            const double p = nuestra(basePequena, &wp, &rp);
            comprobar(basePequena, pequeno, "nuestra");
            base = std::make_unique<FreshDatabase>(true);
            sembrar(*base, n);
            const double g = nuestra(*base, &wg, &rg);
            comprobar(*base, n, "nuestra");
            baseDirecta = std::make_unique<FreshDatabase>(true);
            sembrar(*baseDirecta, n);
            const double d = directa(*baseDirecta, &wd, &rd);
            comprobar(*baseDirecta, n, "directa");
            std::printf(
                "ronda %d: %d vencimientos %.2f ms cada uno (%.0f páginas leídas cada uno), %d vencimientos "
                "%.2f ms cada uno (%.0f páginas), directa %.2f ms cada uno (%.0f páginas)\n",
                ronda, pequeno, p / pequeno, double(rp) / pequeno, n, g / n, double(rg) / n, d / n, double(rd) / n);
            std::fflush(stdout);
            if (p < msPequeno) msPequeno = p, leidasPequeno = rp;
            if (g < ms) ms = g, paginas = wg, leidas = rg;
            if (d < msDirecta) msDirecta = d, paginasDirecta = wd, leidasDirecta = rd;
        }
        compararNotas(*base, *baseDirecta);

        FreshDatabase baseAsincrona(true);
        sembrar(baseAsincrona, n);
        sinEscrituraForzada(baseAsincrona);
        const double msAsincrona = nuestra(baseAsincrona);
        comprobar(baseAsincrona, n, "nuestra sin escritura forzada");

        std::printf("vencimientos: %d (contratos de conceptos detallados, dos líneas y un agente)\n", n);
        std::printf(
            "facturación de %d vencimientos (la mejor de %d rondas): %.1f ms (%.2f ms y %.0f páginas leídas "
            "por vencimiento)\n",
            pequeno, kRondas, msPequeno, msPequeno / pequeno, double(leidasPequeno) / pequeno);
        std::printf(
            "facturación de %d vencimientos (la mejor de %d rondas): %.1f ms (%.0f páginas leídas por "
            "vencimiento)\n",
            n, kRondas, ms, double(leidas) / n);
        std::printf(
            "directa (mismas llamadas, una transacción por vencimiento; la mejor de %d rondas): %.1f ms "
            "(%.2f ms y %.0f páginas leídas por vencimiento)\n",
            kRondas, msDirecta, msDirecta / n, double(leidasDirecta) / n);
        std::printf("escrituras de página por vencimiento (con escritura forzada, cada una espera al disco): %.1f\n",
                    double(paginas) / n);
        std::printf("escrituras de página por vencimiento, directa: %.1f\n", double(paginasDirecta) / n);
        std::printf("sin escritura forzada: %.1f ms (%.2f ms por vencimiento)\n", msAsincrona, msAsincrona / n);
        std::printf("ritmo (ms por vencimiento con %d / con %d): %.2f\n", n, pequeno, (ms / n) / (msPequeno / pequeno));
        std::printf("ms por vencimiento: %.2f\n", ms / n);
        std::printf("proporción (nuestra / directa): %.2f\n", ms / msDirecta);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_facturacion: %s\n", e.what());
        return 1;
    }
}
