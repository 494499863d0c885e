// The delivery-note engine on fresh demo databases: headers from each source,
// the reverse-charge rule, billing one due date in each billing mode with the
// note checked in the host tables, the adjustment line and its warnings file,
// the clean-up after a failure, and the list of due dates to bill.
#include "modulo/datos/DemoContratos.h"
#include "plataforma/sistema/codepage.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Drives the delivery-note engine over demo contracts and checks what it leaves in the database. A
// test changes a period's billing settings by SQL, puts the module's cursor on a due date, calls
// the engine, and reads the note, its lines and the due date back with queries of its own. Billing
// from the contract takes its input from the module's cursors, so settings and amounts are written
// before the cursor is placed. Header tests start and commit the header transaction themselves;
// billing tests leave transactions to the call. Notices are read from the dialog record.
struct TLineaNota {
    QString nombre;
    double cantidad, precio, base, pIva, pRecargo, pmc, coste;
    int articulo, iva, isp;
    QString tipoCoste;
};

// Fixture shared by the header and billing tests: the demo contracts, helpers that place the
// module on one of their due dates, and readers of what a note left behind. The helpers share the
// cursors of comunes_, so the order in which a test calls them matters.
class MotorAlbaranesTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // The hook stands in for opening the warnings file: the path goes to abiertos_, so a test
        // can tell whether it was called and with which file.
        comunes_->AbrirFicheroIncidencias = [this](const QString &r) { abiertos_ << r; };
        ASSERT_GE(CrearContratosDemo(*comunes_), 3);
        // Commits the demo rows and keeps the transaction open, so other transactions can read
        // them while the session's goes on.
        DatosSesion->IBTransaccion.commitRetaining();
    }

    // Ordered by line number, so index 0 is the note's first line and back() its last, where the
    // tests look for the summary or adjustment line. The struct is filled by position: the columns
    // of the query and the members of TLineaNota have to stay in the same order.
    std::vector<TLineaNota> lineas(int albaran) {
        std::vector<TLineaNota> v;
        for (const QVector<QVariant> &f :
             consultar(QString("SELECT NOMBREARTICULO, CANTIDADSTOCK1, PRECIO, BASEIMPONIBLE, PORCENTAJEIVA, "
                               "PORCENTAJERECARGO, PMC_MANUAL, PRECIOMEDIOCOSTE, COALESCE(ARTICULO, 0), "
                               "COALESCE(IVA, 0), INVERSION_SUJETO_PASIVO_SN, TIPOCALCULOCOSTEVENTA "
                               "FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1 ORDER BY NUMEROLINEA")
                           .arg(albaran)))
            v.push_back({f[0].toString(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                         f[5].toDouble(), f[6].toDouble(), f[7].toDouble(), f[8].toInt(), f[9].toInt(), f[10].toInt(),
                         f[11].toString()});
        return v;
    }

    // contar is used here to read a number from the query: the result is an id, not a count.
    int contrato(const QString &codigo) {
        return contar("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '" + codigo + "'");
    }
    // The query names no year, so it suits contracts with a single period; with two it would not
    // say which one comes back.
    int periodo(const QString &codigo) {
        return contar(
            "SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
            "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '" +
            codigo + "'");
    }
    // Puts the chain on the contract and its n-th due date (from 1), read afresh.
    void posicionar(const QString &codigo, int n) {
        TDatosComunes &d = *comunes_;
        // The list row chooses the contract, and ReabrirContratos then reopens the tables that
        // hang from it, which brings in what was written by SQL since the last time. A failed
        // assertion in here ends this helper only, not the test that called it.
        ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato(codigo)));
        d.ReabrirContratos();
        ASSERT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo(codigo));
        if (!d.tVencimientos.active()) d.tVencimientos.open();
        d.tVencimientos.first();
        // n counts from 1: for 3 the cursor moves twice. A position past the last due date leaves
        // the cursor at the end, which the assertion below catches.
        for (int i = 1; i < n; ++i) d.tVencimientos.next();
        ASSERT_FALSE(d.tVencimientos.eof());
    }
    // The id under the cursor, so it is good only after posicionar and until the cursor moves.
    int vencimiento() { return comunes_->tVencimientos.fieldByName("IDCONTRATOSVENCIMIENTOS").asInteger(); }
    QDate fechaVencimiento() { return comunes_->tVencimientos.fieldByName("FECHAVENCIMIENTO").asDate(); }
    // The period's billing settings, as the contract window would leave them.
    void ajustarPeriodo(const QString &codigo, const QString &asignaciones) {
        // The assignments go into the statement as written. The module does not learn of them
        // here: posicionar has to follow for the new settings to be read.
        sesion(
            QString("UPDATE CONTRATOSFICHA SET %1 WHERE IDCONTRATOSFICHA = %2").arg(asignaciones).arg(periodo(codigo)));
    }
    // The texts recorded since the record was last cleared. A test that counts notices round by
    // round has to clear it first, or those of earlier rounds would be counted too.
    QStringList avisos() {
        QStringList t;
        for (const ui::ShownDialog &s : ui::DialogService::instance().record()) t << s.text;
        return t;
    }
    // The highest id is taken for the note just made, so it has to be read right after billing,
    // before another note is created.
    int ultimoAlbaran() { return contar("SELECT MAX(IDALBARANESVENTA) FROM ALBARANESVENTA"); }

    QStringList abiertos_;
};

// Whole cents, rounded half away from zero, so that amounts held as doubles can be compared
// exactly: 123.45 gives 12345 even if the product falls a hair off, and -0.37 gives -37.
long long cts(double v) { return std::llround(v * 100); }

// ---------------------------------------------------------------- pure helpers

TEST(MotorAlbaranesTexto, DivisorPorPeriodicidad) {
    struct Caso {
        int codigo;
        double divisor;
    };
    // Codes 12, 4 and 1 are their own divisor. Those above 100 cannot be had by taking 100 off:
    // 102 and 103 do give 2 and 3, but 104 gives 1.5, 105 gives 8, 106 gives 4 and 107 gives 5.
    for (const Caso &c : {Caso{12, 12}, Caso{4, 4}, Caso{1, 1}, Caso{102, 2}, Caso{103, 3}, Caso{104, 1.5},
                          Caso{105, 8}, Caso{106, 4}, Caso{107, 5}})
        EXPECT_DOUBLE_EQ(DivisorPeriodicidad(c.codigo), c.divisor) << c.codigo;
}

TEST(MotorAlbaranesTexto, TextoDelPeriodoFacturadoPorFormato) {
    struct Caso {
        int formato, codigo;
        QDate desde, hasta;
        const char *esperado;
    };
    // A text starts with CR LF because it is appended to the name of a line. In format 3, January
    // to March names both months, while August alone names one. Format 4 adds nothing, and 7 gives
    // the bare label without dates.
    const Caso casos[] = {
        {1, 12, {2026, 3, 1}, {2026, 3, 31}, "\r\nPERIODO FACTURADO: 01/03/2026 AL 31/03/2026"},
        {2, 12, {2026, 3, 1}, {2026, 3, 31}, "\r\nPERIODO FACTURADO: 01 MARZO 2026 AL 31 MARZO 2026"},
        {3, 4, {2026, 1, 1}, {2026, 3, 31}, "\r\nPeriodo de: ENERO a MARZO del 2026"},
        {3, 12, {2026, 8, 1}, {2026, 8, 31}, "\r\nPeriodo de: AGOSTO del 2026"},
        {4, 12, {2026, 8, 1}, {2026, 8, 31}, ""},
        {7, 12, {2026, 8, 1}, {2026, 8, 31}, "\r\nPERIODO FACTURADO: "},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TextoPeriodoFacturado(c.formato, c.codigo, c.desde, c.hasta), QString::fromUtf8(c.esperado))
            << c.formato << " " << c.codigo;
}

// ---------------------------------------------------------------- headers

TEST_F(MotorAlbaranesTest, CabecerasDeCadaOrigen) {
    TDatosComunes &d = *comunes_;
    // Longer than the 50 characters the header is expected to keep, so the comparison with
    // left(50) below shows that a long address is cut and does not make the header fail.
    const QString larga = QString(70, QChar('D'));
    sesion("UPDATE CLIENTES SET DIRECCION = '" + larga + "' WHERE IDCLIENTES IN (1, 2)");
    // Customer 2 keeps no principal ship-to address.
    sesion("UPDATE DIRECCIONESENVIO SET PRINCIPALSN = 0 WHERE CLIENTE = 2");
    ajustarPeriodo("DEMO-001", "REFERENCIAALBARAN = 'REF-CONTRATO', IDFORMAPAGO = 2, IDCARTERA = 1");
    // Customer 1 keeps its principal ship-to address, which its notes must carry; customer 2 has
    // just lost its own, so its notes must have none.
    const QVariant principal1 =
        valor("SELECT IDDIRECCIONESENVIO FROM DIRECCIONESENVIO WHERE CLIENTE = 1 AND PRINCIPALSN = 1");
    ASSERT_FALSE(principal1.isNull());
    const QDate otraFecha(2026, 2, 14);

    // One source of a header. crear makes the header and, where the note takes the due date's own
    // date, hands that date back through its argument; fechaEsVencimiento tells whether to compare
    // with it or with fechaFija.
    struct Caso {
        const char *origen;
        std::function<int(QDate &fechaVto)> crear;
        int cliente;
        QString referencia;
        bool fechaEsVencimiento;
        QDate fechaFija;
        QVariant direccionEnvio;
    };
    // The lambdas run in the loop below, inside the header transaction, so each one places the
    // module itself right before it makes its header.
    const Caso casos[] = {
        {"contrato con su fecha",
         [&](QDate &f) {
             posicionar("DEMO-001", 2);
             f = fechaVencimiento();
             // With false the date passed has to be ignored; one in the year 2000 would stand out
             // in the note.
             return d.CrearCabeceraAlbaranContrato(false, QDate(2000, 1, 1));
         },
         1,
         "REF-CONTRATO",
         true,
         {},
         principal1},
        {"contrato con otra fecha",
         [&](QDate &) {
             posicionar("DEMO-001", 1);
             // With true the date passed wins over that of the due date.
             return d.CrearCabeceraAlbaranContrato(true, otraFecha);
         },
         1, "REF-CONTRATO", false, otraFecha, principal1},
        {"lista de vencimientos",
         [&](QDate &f) {
             // The list to bill is loaded from this query, so the query is reopened first and its
             // rows are then copied into RxVencimientosFacturar.
             Interior::qGenerarAlbaranesLista(d).close();
             Interior::qGenerarAlbaranesLista(d).open();
             d.CargarVencimientosFacturar();
             const int id = contar(
                 "SELECT MIN(V.IDCONTRATOSVENCIMIENTOS) FROM CONTRATOSVENCIMIENTOS V WHERE "
                 "V.IDCONTRATOSFICHA = " +
                 QString::number(periodo("DEMO-002")));
             // EXPECT and not ASSERT: on failure ASSERT returns without a value, which a lambda
             // that returns an int does not allow.
             EXPECT_TRUE(d.RxVencimientosFacturar.locate("IDCONTRATOSVENCIMIENTOS", id));
             f = d.RxVencimientosFacturar.fieldByName("FECHAVENCIMIENTO").asDate();
             return d.CrearCabeceraAlbaranLista(false, QDate(2000, 1, 1));
         },
         2,
         "CONTRATOS",
         true,
         {},
         QVariant()},
        {"IPC atrasado",
         [&](QDate &) {
             db::DataSet &r = d.RxConsultasGeneracionAlbaranesIPC;
             if (!r.active()) r.open();
             // The row is put into the list by hand, and CrearCabeceraAlbaranIPC makes the header
             // from the current one. The date of application goes into the reference, IPC
             // 03/11/2025, while the note itself is dated today.
             r.append();
             r.fieldByName("IDCLIENTE").setValue(2);
             r.fieldByName("IPC_FECHAAPLICADO").setValue(QDateTime(QDate(2025, 11, 3), QTime(0, 0)));
             r.fieldByName("NOMBRECLIENTE").setValue("Cliente IPC");
             r.fieldByName("RAZONSOCIALCLIENTE").setValue("Cliente IPC S.L.");
             r.fieldByName("DIRECCIONCLIENTE").setValue(larga);
             r.fieldByName("LOCALIDADCLIENTE").setValue("VALENCIA");
             r.fieldByName("NIFCLIENTES").setValue("B12345678");
             r.fieldByName("IDSERIE").setValue(1);
             r.fieldByName("IDFORMAPAGO").setValue(2);
             r.fieldByName("REGIMENIVA").setValue(1);
             r.fieldByName("IDCARTERA").setValue(1);
             r.fieldByName("IDALMACENFICHA").setValue(ContextoDeLaSesion().AlmacenDefecto);
             r.post();
             return d.CrearCabeceraAlbaranIPC();
         },
         2, "IPC 03/11/2025", false, QDate::currentDate(), QVariant()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.origen);
        QDate fechaVto;
        // The header methods work within IBTransCabecera and leave it to the caller to start and
        // end it. The commit comes before the note is read back.
        DatosSesion->IBTransCabecera.start();
        const int id = c.crear(fechaVto);
        DatosSesion->IBTransCabecera.commit();
        ASSERT_GT(id, 0);
        const QVariantMap a = fila(QString("SELECT * FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id));
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a["CLIENTE"].toInt(), c.cliente);
        EXPECT_EQ(a["REFERENCIAALBARAN"].toString(), c.referencia);
        // The due date for the two sources that handed one back, otherwise the fixed date:
        // 14/02/2026 or today.
        EXPECT_EQ(a["FECHAALBARAN"].toDateTime().date(), c.fechaEsVencimiento ? fechaVto : c.fechaFija);
        EXPECT_EQ(a["DOMICILIOCLIENTE"].toString(), larga.left(50));
        EXPECT_EQ(a["DIRECCIONENVIO"], c.direccionEnvio);
        // From here on the values expected are the same whatever the source. Company, user and
        // currency are those of the session.
        EXPECT_EQ(a["SERIEDOCUMENTO"].toInt(), 1);
        EXPECT_EQ(a["ESTADO"].toString(), "C");
        EXPECT_EQ(a["TIPODESCUENTOPP"].toString(), "P");
        EXPECT_EQ(a["TIPODESCUENTOCOMERCIAL"].toString(), "P");
        EXPECT_EQ(a["TIPORETENCIONIRPF"].toString(), "A");
        EXPECT_EQ(a["APLICARIVASN"].toInt(), 1);
        EXPECT_EQ(a["EMPRESA"].toInt(), 1);
        EXPECT_EQ(a["USUARIOALTA"].toInt(), 2);
        EXPECT_EQ(a["DIVISA"].toInt(), ContextoDeLaSesion().MonedaBase);
        EXPECT_EQ(a["ISP_DOC_ACOGIDO_SN"].toInt(), 0);
        // A header alone amounts to nothing; the total comes with the lines.
        EXPECT_DOUBLE_EQ(a["IMPORTEALBARAN"].toDouble(), 0);
    }
    // The module keeps the mark of the last header made, and the headers above are all of series
    // 1, which has no reverse charge.
    EXPECT_EQ(d.InversionSujetoPasivoSN, 0);
}

TEST_F(MotorAlbaranesTest, InversionDelSujetoPasivoPorLaSerie) {
    TDatosComunes &d = *comunes_;
    // When the series sets no regime the note takes the customer's, which is what the two cases of
    // series 1 expect.
    const int regimenCliente = contar("SELECT COALESCE(REGIMENIVA, 0) FROM CLIENTES WHERE IDCLIENTES = 1");
    struct Caso {
        int serie, marca, tipoFijo, regimen;
    };
    // Series 3 has a reverse-charge regime with fixed VAT type 5, series 4 one
    // without fixed type, series 1 none.
    const Caso casos[] = {{3, 1, 5, 3}, {1, 0, 0, regimenCliente}, {4, 1, 0, 5}, {1, 0, 0, regimenCliente}};
    // The order of the cases matters: series 1 comes after 3 and again after 4. The mark and the
    // fixed VAT type stay in the module between calls, so leftovers would show. After series 3
    // they are 1 and 5, and the next header has to bring both back to 0.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serie);
        // The series is written before posicionar reads the period again; the other way round the
        // header could still be made with the series of the previous case.
        ajustarPeriodo("DEMO-001", QString("IDSERIE = %1").arg(c.serie));
        posicionar("DEMO-001", 1);
        DatosSesion->IBTransCabecera.start();
        const int id = d.CrearCabeceraAlbaranContrato(false, {});
        DatosSesion->IBTransCabecera.commit();
        EXPECT_EQ(d.InversionSujetoPasivoSN, c.marca);
        EXPECT_EQ(d.TipoIvaFijo, c.tipoFijo);
        const QVariantMap a = fila(QString("SELECT REGIMENIVA, ISP_DOC_ACOGIDO_SN FROM ALBARANESVENTA "
                                           "WHERE IDALBARANESVENTA = %1")
                                       .arg(id));
        EXPECT_EQ(a["ISP_DOC_ACOGIDO_SN"].toInt(), c.marca);
        EXPECT_EQ(a["REGIMENIVA"].toInt(), c.regimen);
    }

    // The owed-CPI header of a reverse-charge series takes the series' rule like every other note.
    ajustarPeriodo("DEMO-001", "IDSERIE = 3");
    // A contract header is made first in the same transaction, then the owed-CPI one. The CPI row
    // says regime 1, but series 3 has to override it: the note is expected with regime 3 and the
    // mark, and the module with fixed VAT type 5.
    posicionar("DEMO-001", 1);
    DatosSesion->IBTransCabecera.start();
    d.CrearCabeceraAlbaranContrato(false, {});
    db::DataSet &r = d.RxConsultasGeneracionAlbaranesIPC;
    if (!r.active()) r.open();
    r.append();
    r.fieldByName("IDCLIENTE").setValue(1);
    r.fieldByName("IPC_FECHAAPLICADO").setValue(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    r.fieldByName("NOMBRECLIENTE").setValue("X");
    r.fieldByName("IDSERIE").setValue(3);
    r.fieldByName("REGIMENIVA").setValue(1);
    r.post();
    const int ipc = d.CrearCabeceraAlbaranIPC();
    DatosSesion->IBTransCabecera.commit();
    EXPECT_EQ(d.InversionSujetoPasivoSN, 1);
    EXPECT_EQ(d.TipoIvaFijo, 5);
    const QVariantMap a =
        fila(QString("SELECT REGIMENIVA, ISP_DOC_ACOGIDO_SN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(ipc));
    EXPECT_EQ(a["REGIMENIVA"].toInt(), 3);
    EXPECT_EQ(a["ISP_DOC_ACOGIDO_SN"].toInt(), 1);
}

// The engine makes its notes for the session's context it was handed: a
// working context changed afterwards moves no note to another company, user or
// currency; a context handed in later is the next note's.
TEST_F(MotorAlbaranesTest, LasNotasSonDelContextoQueRecibeElMotor) {
    TDatosComunes &d = *comunes_;
    // A copy, so it still holds the first context after the module is handed another one below.
    const TContextoSesion contexto = d.ContextoSesion();
    ASSERT_EQ(contexto.Empresa, 1);
    ASSERT_EQ(contexto.Usuario, 2);
    db::DataSet &r = d.RxConsultasGeneracionAlbaranesIPC;
    if (!r.active()) r.open();
    // Makes a header from a fresh row and returns its company, user and currency. The row just
    // appended is the current one, which the header is made from. Both calls use the same values,
    // so a difference between the two notes comes from the context.
    const auto nota = [&] {
        r.append();
        r.fieldByName("IDCLIENTE").setValue(1);
        r.fieldByName("IPC_FECHAAPLICADO").setValue(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        r.fieldByName("NOMBRECLIENTE").setValue("X");
        r.fieldByName("IDSERIE").setValue(1);
        r.fieldByName("REGIMENIVA").setValue(1);
        r.post();
        DatosSesion->IBTransCabecera.start();
        const int id = d.CrearCabeceraAlbaranIPC();
        DatosSesion->IBTransCabecera.commit();
        return fila(
            QString("SELECT EMPRESA, USUARIOALTA, DIVISA FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id));
    };
    TContextoSesion global = contexto;
    global.Empresa = 2;
    global.Usuario = 1;
    // A number other than the base currency is enough here, as it must not reach the note.
    global.MonedaBase = contexto.MonedaBase + 1;
    // Changes the working context alone. The module keeps the one it had, so the next note stays
    // with company 1, user 2 and the first currency.
    AplicarContextoSesion(global);
    QVariantMap a = nota();
    EXPECT_EQ(a["EMPRESA"].toInt(), 1);
    EXPECT_EQ(a["USUARIOALTA"].toInt(), 2);
    EXPECT_EQ(a["DIVISA"].toInt(), contexto.MonedaBase);
    TContextoSesion otro = contexto;
    otro.Usuario = 1;
    // A context handed to the module does count: the next note is user 1's. It is still of company
    // 1, although the working context says 2.
    d.FijarContextoSesion(otro);
    a = nota();
    EXPECT_EQ(a["EMPRESA"].toInt(), 1);
    EXPECT_EQ(a["USUARIOALTA"].toInt(), 1);
}

// ---------------------------------------------------------------- billing one due date

struct TConcepto {
    // Filled by position in conceptos, so the members keep the order of that query's columns.
    int articulo;
    double cantidad, precio;
    QString nombre;
    double pIva, pRecargo, coste;
    int iva;
};

// Adds what the billing of a whole due date needs: the period's concepts, to work out the lines
// expected, a way to set the amount of the current due date, and the check of the link between due
// date and note. The usual round is ajustarPeriodo, posicionar, importeVencimiento, posicionar
// again, bill and read back.
class FacturarTest : public MotorAlbaranesTest {
protected:
    // In line-number order, so concept i pairs with line i of the note. An article without a VAT
    // type still comes out, with percentages of zero, thanks to the left join; a concept whose
    // article is missing is dropped by the inner one.
    std::vector<TConcepto> conceptos(const QString &codigo) {
        std::vector<TConcepto> v;
        fb::Transaction t(&db());
        t.start();
        {
            // The inner block destroys the statement before the transaction it runs in is
            // committed.
            fb::Statement s(&db(), &t);
            s.prepare(
                QString("SELECT L.IDARTICULO, L.CANTIDAD, L.PRECIO, L.NOMBREARTICULO, I.PORCENTAJEIVA, "
                        "I.PORCENTAJERECARGO, COALESCE(A.PRECIOMEDIOCOSTE, 0), A.IVA FROM CONTRATOSLINEASALBARAN L "
                        "JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO LEFT JOIN TABLAIVA I ON "
                        "I.IDTABLAIVA = A.IVA WHERE L.IDCONTRATOSFICHA = %1 ORDER BY L.NUMEROLINEA")
                    .arg(periodo(codigo)));
            s.open();
            while (s.fetch())
                v.push_back({s.value(0).toInt(), s.value(1).toDouble(), s.value(2).toDouble(), s.value(3).toString(),
                             s.value(4).toDouble(), s.value(5).toDouble(), s.value(6).toDouble(), s.value(7).toInt()});
            s.close();
        }
        t.commit();
        return v;
    }
    // Writes the amount of the due date under the cursor, with four decimals so that thousandths
    // are not lost: 1000.004 goes out as 1000.0040. The module has not read it yet, which is why
    // the tests call posicionar a second time.
    void importeVencimiento(double importe) {
        sesion(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = %1 WHERE IDCONTRATOSVENCIMIENTOS = %2")
                   .arg(importe, 0, 'f', 4)
                   .arg(vencimiento()));
    }
    // Billed means both things: the mark is set and the link names the note. One without the other
    // fails.
    void comprobarEnlace(int venci, int albaran) {
        const QVariantMap v = fila(QString("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                           "IDCONTRATOSVENCIMIENTOS = %1")
                                       .arg(venci));
        EXPECT_EQ(v["FACTURADO"].toInt(), 1);
        EXPECT_EQ(v["IDALBARAN"].toInt(), albaran);
    }
    QVariantMap nota(int id) {
        return fila(QString("SELECT BASEIMPONIBLE, IMPORTEIVA, IMPORTERECARGO, IMPORTEALBARAN, CLIENTE, FECHAALBARAN, "
                            "ID_DOMICILIOSCOBRO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                        .arg(id));
    }
};

TEST_F(FacturarTest, TextoGlobalUnaLineaConElPeriodoYElImporteDelVencimiento) {
    TDatosComunes &d = *comunes_;
    // The customer's collection address with the lowest id. It goes on the period as its bank, and
    // the note has to carry it over.
    const int banco = contar("SELECT MIN(IDDOMICILIOSCOBRO) FROM DOMICILIOSCOBRO WHERE CLIENTE = 1");
    ASSERT_GT(banco, 0);
    ajustarPeriodo("DEMO-001", QString("DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 1, TEXTOFACTURA = 'CUOTA MANT', "
                                       "IDARTICULOPRINCIPAL = 3, TOTALPORVENCIMIENTOSN = 0, IDBANCO = %1")
                                   .arg(banco));
    const double costeArticulo = valor("SELECT PRECIOMEDIOCOSTE FROM ARTICULOS WHERE IDARTICULOS = 3").toDouble();
    const double pIva = valor(
                            "SELECT I.PORCENTAJEIVA FROM ARTICULOS A JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA "
                            "WHERE A.IDARTICULOS = 3")
                            .toDouble();
    // The second of twelve monthly due dates: it runs to the day before the third.
    posicionar("DEMO-001", 3);
    // The third due date is visited only for its date: the range billed by the second ends the day
    // before it.
    const QDate tercero = fechaVencimiento();
    posicionar("DEMO-001", 2);
    // The amount goes to the due date under the cursor, which is then read again so that 123.45 is
    // what gets billed.
    importeVencimiento(123.45);
    posicionar("DEMO-001", 2);
    const int venci = vencimiento();
    const QDate fecha = fechaVencimiento();

    EXPECT_TRUE(d.FacturarVencimientoContrato(false, {}));
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join("|").toStdString();
    const int id = ultimoAlbaran();
    comprobarEnlace(venci, id);
    const auto l = lineas(id);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].nombre, "CUOTA MANT\r\nPERIODO FACTURADO: " + fecha.toString("dd/MM/yyyy") + " AL " +
                               tercero.addDays(-1).toString("dd/MM/yyyy"));
    EXPECT_DOUBLE_EQ(l[0].cantidad, 1);
    EXPECT_DOUBLE_EQ(l[0].precio, 123.45);
    EXPECT_EQ(l[0].articulo, 3);
    EXPECT_DOUBLE_EQ(l[0].pIva, pIva);
    EXPECT_EQ(l[0].tipoCoste, "M");
    // The article's average cost is shared out among the twelve due dates of the period.
    EXPECT_NEAR(l[0].pmc, costeArticulo / 12, 1e-9);
    const QVariantMap a = nota(id);
    EXPECT_EQ(cts(a["BASEIMPONIBLE"].toDouble()), 12345);
    // Amount times percentage is already in cents: at a rate of 21, for instance, 123.45 gives
    // 2592.45, which rounds to 2592 cents, or 25.92.
    EXPECT_EQ(cts(a["IMPORTEIVA"].toDouble()), std::llround(123.45 * pIva));
    EXPECT_EQ(cts(a["IMPORTEALBARAN"].toDouble()), cts(a["BASEIMPONIBLE"].toDouble() + a["IMPORTEIVA"].toDouble()));
    EXPECT_EQ(a["FECHAALBARAN"].toDateTime().date(), fecha);
    EXPECT_EQ(a["ID_DOMICILIOSCOBRO"].toInt(), banco);
    // The base equals the amount, so there is no adjustment line, and with it neither a warnings
    // file nor a call to the hook.
    EXPECT_FALSE(QFile::exists(TDatosComunes::RutaFicheroIncidencias()));
    EXPECT_TRUE(abiertos_.isEmpty());
    // Billing has to end the five transactions it may use; one left open could keep its locks and
    // get in the way of the next note.
    for (fb::Transaction *t : {&DatosSesion->IBTransCabecera, &DatosSesion->IBTransLinea, &DatosSesion->IBTransCalculo,
                               &DatosSesion->IBTransEnlace, &DatosSesion->IBTransBorrarAlbaran})
        EXPECT_FALSE(t->isActive());
}

TEST_F(FacturarTest, ElUltimoVencimientoLlegaAlFinDelPeriodo) {
    ajustarPeriodo("DEMO-007",
                   "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 1, TEXTOFACTURA = 'ANUAL', IDARTICULOPRINCIPAL = 12");
    posicionar("DEMO-007", 1);
    // No later due date marks the end of the range here, so it runs to the last day of the period
    // itself.
    const QDate fin = comunes_->tContratosFicha.fieldByName("FECHAFIN").asDate();
    const QDate fecha = fechaVencimiento();
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    const auto l = lineas(ultimoAlbaran());
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].nombre,
              "ANUAL\r\nPERIODO FACTURADO: " + fecha.toString("dd/MM/yyyy") + " AL " + fin.toString("dd/MM/yyyy"));
}

TEST_F(FacturarTest, ConceptosDetalladosPorVencimientoConSuPrecioYCoste) {
    TDatosComunes &d = *comunes_;
    struct Caso {
        int prorrateo, tipoVencimientos;
        double divisor;
    };
    // Twelve due dates: prices are shared by the number of due dates unless
    // the period prorates by its periodicity code.
    // Four and five years prorate as two and three do: by the years, not by the code.
    const Caso casos[] = {{0, 12, 12}, {1, 104, 1.5}, {1, 106, 4}, {1, 107, 5}};
    // A billed due date cannot be billed again, so the cases take different ones, the fourth to
    // the seventh. The first case divides by the number of due dates, the others by the divisor of
    // their periodicity code: under code 104 a price of 100 is divided by 1.5 and comes to 66.67
    // in cents.
    for (int k = 0; k < static_cast<int>(std::size(casos)); ++k) {
        const Caso &c = casos[k];
        SCOPED_TRACE(c.tipoVencimientos);
        ajustarPeriodo("DEMO-001", QString("DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 0, "
                                           "TIPODEPRORRATEO = %1, TIPOVENCIMIENTOS = %2")
                                       .arg(c.prorrateo)
                                       .arg(c.tipoVencimientos));
        const auto cs = conceptos("DEMO-001");
        ASSERT_EQ(cs.size(), 2u);
        long long base = 0;
        // Rounded line by line and then added, which is how the note's base has to come out;
        // rounding the total instead could be a cent off. The k in this loop is the concept and
        // hides the index outside.
        for (const TConcepto &k : cs) base += std::llround(k.cantidad * k.precio / c.divisor * 100);
        posicionar("DEMO-001", 4 + k);
        // The amount is made equal to the sum of the lines, so no adjustment line joins the two
        // that are expected.
        importeVencimiento(base / 100.0);
        posicionar("DEMO-001", 4 + k);
        const int venci = vencimiento();
        ASSERT_TRUE(d.FacturarVencimientoContrato(false, {}));
        const int id = ultimoAlbaran();
        comprobarEnlace(venci, id);
        const auto l = lineas(id);
        ASSERT_EQ(l.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(l[i].nombre, cs[i].nombre);
            EXPECT_EQ(l[i].articulo, cs[i].articulo);
            EXPECT_DOUBLE_EQ(l[i].cantidad, cs[i].cantidad);
            EXPECT_NEAR(l[i].precio, cs[i].precio / c.divisor, 1e-9);
            EXPECT_DOUBLE_EQ(l[i].pIva, cs[i].pIva);
            EXPECT_EQ(l[i].iva, cs[i].iva);
            // The cost is per due date by the periodicity divisor, times the quantity.
            const double pmc = cs[i].coste / DivisorPeriodicidad(c.tipoVencimientos);
            EXPECT_NEAR(l[i].pmc, pmc, 1e-9);
            EXPECT_NEAR(l[i].coste, pmc * cs[i].cantidad, 1e-9);
        }
        EXPECT_EQ(cts(nota(id)["BASEIMPONIBLE"].toDouble()), base);
    }
}

TEST_F(FacturarTest, SoloLaPrimeraLineaDeConceptosLlevaElPeriodoYElTotalSeTomaEntero) {
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 3, TOTALPORVENCIMIENTOSN = 1");
    const auto cs = conceptos("DEMO-001");
    ASSERT_EQ(cs.size(), 2u);
    long long base = 0;
    // No divisor here: with TOTALPORVENCIMIENTOSN at 1 a due date bills the concepts at their full
    // prices.
    for (const TConcepto &k : cs) base += std::llround(k.cantidad * k.precio * 100);
    posicionar("DEMO-001", 2);
    importeVencimiento(base / 100.0);
    posicionar("DEMO-001", 2);
    const QDate fecha = fechaVencimiento();
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    const auto l = lineas(ultimoAlbaran());
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l[0].nombre.startsWith(cs[0].nombre + "\r\nPeriodo de: "));
    // The year named is that of the last day billed, a month less one day after the due date: one
    // on 15/12/2026 runs to 14/01/2027 and gives 2027.
    EXPECT_TRUE(l[0].nombre.endsWith(" del " + QString::number(fecha.addMonths(1).addDays(-1).year())));
    EXPECT_EQ(l[1].nombre, cs[1].nombre);
    EXPECT_DOUBLE_EQ(l[0].precio, cs[0].precio);
    // The cost is taken whole as well, unlike in the prorated cases.
    EXPECT_NEAR(l[0].pmc, cs[0].coste, 1e-9);
}

// Hidden concepts of one due date billed from the contract: the concepts shown,
// then a summary line under the contract type's invoice text (not the
// period's, which the billing run takes) for what they leave of the amount,
// priced as computed: an amount with a fraction of a cent keeps it.
TEST_F(FacturarTest, ConceptosOcultosConLineaResumenAlImporteDelVencimiento) {
    ajustarPeriodo("DEMO-001",
                   "DETALLARALBARANSN = 2, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1, "
                   "TEXTOFACTURA = 'CUOTA DEL PERIODO'");
    // The type's text is made different from the period's, so the name of the summary line tells
    // which of the two was used.
    sesion("UPDATE CONTRATOSTIPOS SET TEXTOFACTURA = 'TEXTO DEL TIPO'");
    const auto cs = conceptos("DEMO-001");
    ASSERT_EQ(cs.size(), 2u);
    const QVariantMap tipo = fila(
        "SELECT T.IDARTICULOPRINCIPAL FROM CONTRATOSTIPOS T JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSTIPOS = T.IDCONTRATOSTIPOS WHERE C.CODIGO = 'DEMO-001'");
    struct Caso {
        const char *nombre;
        bool primeroDetallado;
        int vencimiento;
        double importe;
    };
    const Caso casos[] = {{"el primero a la vista", true, 2, 1000.00},
                          {"importe con fracción de céntimo", true, 3, 1000.004},
                          {"ninguno a la vista", false, 4, 333.33}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sesion(QString("UPDATE CONTRATOSLINEASALBARAN SET DETALLARENFACTURASN = IIF(NUMEROLINEA = 1 AND %1 = 1, 1, 0) "
                       "WHERE IDCONTRATOSFICHA = %2")
                   .arg(c.primeroDetallado ? 1 : 0)
                   .arg(periodo("DEMO-001")));
        posicionar("DEMO-001", c.vencimiento);
        importeVencimiento(c.importe);
        posicionar("DEMO-001", c.vencimiento);
        const int venci = vencimiento();
        ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
        const int id = ultimoAlbaran();
        comprobarEnlace(venci, id);
        const auto l = lineas(id);
        ASSERT_EQ(l.size(), c.primeroDetallado ? 2u : 1u);
        // What the shown line already bills, zero if there is none. With a shown base of 600 and
        // an amount of 1000.004, the summary has to be priced at 400.004 and not at 400.00.
        const double detallado = c.primeroDetallado ? l[0].base : 0;
        if (c.primeroDetallado) {
            EXPECT_EQ(l[0].articulo, cs[0].articulo);
        }
        const TLineaNota &resumen = l.back();
        EXPECT_EQ(resumen.nombre, "TEXTO DEL TIPO");
        EXPECT_EQ(resumen.articulo, tipo["IDARTICULOPRINCIPAL"].toInt());
        EXPECT_NEAR(resumen.precio, c.importe - detallado, 1e-9);
        // The lines are numbered from 1 without gaps, so the count of lines is also the number of
        // the last one, the summary.
        const QVariantMap linea = fila(QString("SELECT IMPORTECONTRATO, IMPRIMIR_LINEA_SN FROM LINEASALBARANVENTA "
                                               "WHERE ALBARANVENTA = %1 AND NUMEROLINEA = %2")
                                           .arg(id)
                                           .arg(l.size()));
        // The summary also keeps the due date's whole amount, besides its own price for the
        // remainder.
        EXPECT_DOUBLE_EQ(linea["IMPORTECONTRATO"].toDouble(), c.importe);
        EXPECT_EQ(linea["IMPRIMIR_LINEA_SN"].toInt(), 1);
    }
}

TEST_F(FacturarTest, InversionDelSujetoPasivoEnLasLineas) {
    struct Caso {
        int serie, ivaEsperado;
    };
    // Expected for series 4: without a fixed VAT type on the series, the line keeps the article's
    // own. Series 3 puts type 5 in its place.
    const int ivaArticulo = contar("SELECT IVA FROM ARTICULOS WHERE IDARTICULOS = 3");
    for (const Caso &c : {Caso{3, 5}, Caso{4, ivaArticulo}}) {
        SCOPED_TRACE(c.serie);
        ajustarPeriodo("DEMO-001", QString("IDSERIE = %1, DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, "
                                           "TEXTOFACTURA = 'ISP'")
                                       .arg(c.serie));
        // The series number doubles as the position of the due date, so the two cases bill
        // different ones, the third and the fourth.
        posicionar("DEMO-001", c.serie);
        ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
        const int id = ultimoAlbaran();
        const auto l = lineas(id);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].iva, c.ivaEsperado);
        // Whichever VAT type the line names, reverse charge leaves the percentages and the tax at
        // zero and marks the line.
        EXPECT_DOUBLE_EQ(l[0].pIva, 0);
        EXPECT_DOUBLE_EQ(l[0].pRecargo, 0);
        EXPECT_EQ(l[0].isp, 1);
        EXPECT_DOUBLE_EQ(nota(id)["IMPORTEIVA"].toDouble(), 0);
    }
}

TEST_F(FacturarTest, LineaDeAjusteCuandoLaBaseNoCoincideEnCentimos) {
    TDatosComunes &d = *comunes_;
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1");
    const auto cs = conceptos("DEMO-001");
    // The sum of the lines in cents. The cases set the due date's amount a few thousandths away
    // from it.
    long long base = 0;
    for (const TConcepto &k : cs) base += std::llround(k.cantidad * k.precio * 100);
    const QVariantMap tipo = fila(
        "SELECT T.TEXTOFACTURA, T.IDARTICULOPRINCIPAL FROM CONTRATOSTIPOS T JOIN "
        "CONTRATOSCABECERA C ON C.IDCONTRATOSTIPOS = T.IDCONTRATOSTIPOS WHERE C.CODIGO = 'DEMO-001'");
    // The difference in thousandths: the two-decimal texts must differ and the
    // unrounded difference exceed one cent (100.014 against 100.00 is adjusted,
    // 99.994 is not); the base then reaches the amount in whole cents.
    struct Caso {
        int vencimiento;
        long long milesimas;
        bool ajuste;
        double cantidad;
        const char *texto;
        // Cents that the adjustment adds to the note's base, negative when the amount is below the
        // lines' sum.
        long long baseFinal;
    };
    // Taking lines of 100.00: 10 makes 100.01, which is one cent away and no more, so there is no
    // adjustment; 11 makes 100.011 and gets one. With 14 the line is priced 0.014, the file says
    // 0,01 and the base moves by 1 cent. With -370 the amount is 99.63 and the line has quantity
    // -1 at 0.37.
    const Caso casos[] = {{2, 10, false, 0, "", 0},          {3, -10, false, 0, "", 0},   {4, 20, true, 1, "0,02", 2},
                          {5, -370, true, -1, "-0,37", -37}, {6, 14, true, 1, "0,01", 1}, {7, -6, false, 0, "", 0},
                          {8, 11, true, 1, "0,01", 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.milesimas);
        // The file and the list of opened paths outlast a round, so both are emptied to judge this
        // case alone.
        QFile::remove(TDatosComunes::RutaFicheroIncidencias());
        abiertos_.clear();
        posicionar("DEMO-001", c.vencimiento);
        // The base is in cents and the difference in thousandths, so the base is scaled by ten
        // first: 10000 cents and 14 give 100014, that is, 100.014.
        importeVencimiento((base * 10 + c.milesimas) / 1000.0);
        posicionar("DEMO-001", c.vencimiento);
        ASSERT_TRUE(d.FacturarVencimientoContrato(false, {}));
        const int id = ultimoAlbaran();
        const auto l = lineas(id);
        ASSERT_EQ(l.size(), cs.size() + (c.ajuste ? 1 : 0));
        EXPECT_EQ(QFile::exists(TDatosComunes::RutaFicheroIncidencias()), c.ajuste);
        if (!c.ajuste) {
            EXPECT_EQ(cts(nota(id)["BASEIMPONIBLE"].toDouble()), base);
            EXPECT_TRUE(abiertos_.isEmpty());
            continue;
        }
        const TLineaNota &a = l.back();
        EXPECT_EQ(a.nombre, "AJUSTE VTO: " + tipo["TEXTOFACTURA"].toString());
        EXPECT_EQ(a.articulo, tipo["IDARTICULOPRINCIPAL"].toInt());
        // The quantity carries the sign, 1 or -1; the price is the absolute difference.
        EXPECT_DOUBLE_EQ(a.cantidad, c.cantidad);
        // The difference as computed, not rounded to cents.
        EXPECT_NEAR(a.precio, std::llabs(c.milesimas) / 1000.0, 1e-9);
        // The adjustment corrects money only and brings no cost into the note.
        EXPECT_DOUBLE_EQ(a.pmc, 0);
        EXPECT_EQ(a.tipoCoste, "M");
        EXPECT_EQ(cts(nota(id)["BASEIMPONIBLE"].toDouble()), base + c.baseFinal);
        // The hook has to be called once in this round, with the path of the file that is read
        // next.
        ASSERT_EQ(abiertos_, QStringList{TDatosComunes::RutaFicheroIncidencias()});
        QFile f(TDatosComunes::RutaFicheroIncidencias());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is in Windows-1252, so its bytes are decoded before the comparison. Splitting
        // at CR LF leaves an empty third piece after the last line end.
        const QStringList filas = sys::fromWindows1252(f.readAll()).split("\r\n");
        ASSERT_EQ(filas.size(), 3);  // two lines, each ended by CR LF
        EXPECT_EQ(filas[0],
                  "AVISO -- ALBARANES DE VENTA QUE NO COINCIDEN BASE IMPOBLE CON EL IMPORTE DEL VENCIMIENTO --");
        const QVariantMap n = fila(QString("SELECT S.CODIGO || '/' || A.NUMERO AS ALB, A.NOMBRECLIENTE FROM "
                                           "ALBARANESVENTA A JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = "
                                           "A.SERIEDOCUMENTO WHERE A.IDALBARANESVENTA = %1")
                                       .arg(id));
        EXPECT_EQ(filas[1], "Alb.: " + n["ALB"].toString() + " Cli.: " + n["NOMBRECLIENTE"].toString() +
                                " Contrato.: DEMO-001  - " + d.tContratosCabecera.fieldByName("NOMBRE").asString() +
                                " Diferencia: " + c.texto);
        EXPECT_TRUE(filas[2].isEmpty());
    }
}

TEST_F(FacturarTest, UnFalloEnMedioNoDejaNadaYSeAvisa) {
    // The host refuses the line: the header already exists and must go.
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 99999, TEXTOFACTURA = 'X'");
    posicionar("DEMO-002", 1);
    const int venci = vencimiento();
    // Notes, lines and the last number of the series are read before the attempt, to be compared
    // with what is there after it.
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    const int lineasAntes = contar("SELECT COUNT(*) FROM LINEASALBARANVENTA");
    const int numeroSerie = contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1");
    EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LINEASALBARANVENTA"), lineasAntes);
    // The number that the failed note may have taken has to be given back, or the series would be
    // left with a gap.
    EXPECT_EQ(contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1"), numeroSerie);
    const QVariantMap v = fila(QString("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                       "IDCONTRATOSVENCIMIENTOS = %1")
                                   .arg(venci));
    EXPECT_EQ(v["FACTURADO"].toInt(), 0);
    EXPECT_TRUE(v["IDALBARAN"].isNull());
    // The failure gives one notice, which opens with the text of the step that failed and goes on
    // with the error.
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith(QString::fromUtf8(
        "Se produjo un error al insertar la linea del albaran, asegurese de que el artículo general exista. Error: ")))
        << avisos()[0].toStdString();
    for (fb::Transaction *t : {&DatosSesion->IBTransCabecera, &DatosSesion->IBTransLinea, &DatosSesion->IBTransCalculo,
                               &DatosSesion->IBTransEnlace, &DatosSesion->IBTransBorrarAlbaran})
        EXPECT_FALSE(t->isActive());
}

TEST_F(FacturarTest, UnFalloTrasElEnlaceDejaElVencimientoSinFacturar) {
    // The host refuses the adjustment line, after the due date was linked.
    ejecutar("CREATE EXCEPTION EXCPRUEBAAJUSTE 'Ajuste rechazado'");
    // Refuses just the lines whose name starts with AJUSTE, so the header, the concept lines and
    // the link go through before the failure comes.
    ejecutar(
        "CREATE TRIGGER TRPRUEBAAJUSTE FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NOMBREARTICULO STARTING WITH 'AJUSTE') THEN EXCEPTION EXCPRUEBAAJUSTE; END");
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1");
    posicionar("DEMO-001", 2);
    // An amount away from the sum of the concepts, so that the engine has to add an adjustment
    // line.
    importeVencimiento(5000);
    posicionar("DEMO-001", 2);
    const int venci = vencimiento();
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    const QVariantMap v = fila(QString("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                       "IDCONTRATOSVENCIMIENTOS = %1")
                                   .arg(venci));
    // The link had already been written when the adjustment was refused, so these two checks show
    // that it was undone together with the note.
    EXPECT_EQ(v["FACTURADO"].toInt(), 0);
    EXPECT_TRUE(v["IDALBARAN"].isNull());
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith("Se produjo un error al recalcular el albaran")) << avisos()[0].toStdString();
    EXPECT_TRUE(avisos()[0].contains("Ajuste rechazado"));
    // The adjustment went with its due date: no warning of it is written.
    EXPECT_FALSE(QFile::exists(TDatosComunes::RutaFicheroIncidencias()));
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(FacturarTest, UnFalloTrasCrearLaCabeceraTambienLaBorra) {
    // The host refuses the reverse-charge mark of the new note, after the
    // header procedure made it.
    ejecutar("CREATE EXCEPTION EXCPRUEBAISP 'Marca rechazada'");
    // The trigger acts on updates and not on inserts: the header goes in, and the failure comes
    // when the mark is written to it.
    ejecutar(
        "CREATE TRIGGER TRPRUEBAISP FOR ALBARANESVENTA BEFORE UPDATE AS BEGIN "
        "IF (NEW.ISP_DOC_ACOGIDO_SN = 1) THEN EXCEPTION EXCPRUEBAISP; END");
    // Series 3 is needed because it has reverse charge; with a series that has none the mark would
    // not be set and the trigger would let the note pass.
    ajustarPeriodo("DEMO-001", "IDSERIE = 3, DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'X'");
    posicionar("DEMO-001", 2);
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    EXPECT_EQ(contar(QString("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1")
                         .arg(vencimiento())),
              0);
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(
        avisos()[0].startsWith(QString::fromUtf8("Error al insertar la cabecera del albarán asegurese de que "
                                                 "los datos del contrato sean correctos. Error: ")));
    EXPECT_TRUE(avisos()[0].contains("Marca rechazada"));
}

TEST_F(FacturarTest, UnVencimientoFacturadoEntretantoNoSeFacturaDosVeces) {
    // Another user bills the due date after our screen read it: before we
    // start, or while our note is being made (the trigger stands for them; it
    // runs inside our unit, so what it did goes back with our unit).
    ejecutar("CREATE TABLE PRUEBAOTROUSUARIO (VENCIMIENTO INTEGER, ALBARAN INTEGER)");
    // While PRUEBAOTROUSUARIO is empty the subqueries give null and the update matches no row. The
    // trigger therefore does nothing to the first note or to the first case, until the second case
    // puts a row in the table.
    ejecutar(
        "CREATE TRIGGER TRPRUEBAOTROUSUARIO FOR ALBARANESVENTA AFTER INSERT AS BEGIN "
        "UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1, IDALBARAN = (SELECT ALBARAN FROM PRUEBAOTROUSUARIO) "
        "WHERE IDCONTRATOSVENCIMIENTOS = (SELECT VENCIMIENTO FROM PRUEBAOTROUSUARIO); END");
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'X'");
    posicionar("DEMO-001", 2);
    // A note that exists is needed first, for the other user's link to point to.
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    const int otraNota = ultimoAlbaran();
    struct Caso {
        const char *nombre;
        bool durante;
    };
    for (const Caso &c : {Caso{"antes", false}, Caso{"durante", true}}) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        posicionar("DEMO-001", c.durante ? 4 : 3);
        const int venci = vencimiento();
        // The module's own copy says unbilled in both cases, so it is the state of the database,
        // and not the screen, that has to stop the billing.
        ASSERT_EQ(comunes_->tVencimientos.fieldByName("FACTURADO").asInteger(), 0);
        if (c.durante)
            ejecutar(QString("INSERT INTO PRUEBAOTROUSUARIO VALUES (%1, %2)").arg(venci).arg(otraNota));
        else
            ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1, IDALBARAN = %1 "
                             "WHERE IDCONTRATOSVENCIMIENTOS = %2")
                         .arg(otraNota)
                         .arg(venci));
        const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
        const int lineasAntes = contar("SELECT COUNT(*) FROM LINEASALBARANVENTA");
        EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
        EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM LINEASALBARANVENTA"), lineasAntes);
        if (c.durante) {
            const QVariantMap v = fila(QString("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                               "IDCONTRATOSVENCIMIENTOS = %1")
                                           .arg(venci));
            EXPECT_EQ(v["FACTURADO"].toInt(), 0);
            EXPECT_TRUE(v["IDALBARAN"].isNull());
        } else {
            // The other user's billing stays as they left it.
            comprobarEnlace(venci, otraNota);
        }
        ASSERT_EQ(avisos().size(), 1);
        // In the second case the failure comes at the link, and the notice ends by naming the note
        // that has the due date, as series and number. In the first the due date is turned away as
        // billed, with a plain notice.
        if (c.durante)
            EXPECT_TRUE(avisos()[0].endsWith(QString::fromUtf8("El vencimiento ya está enlazado con el albarán ") +
                                             valor(QString("SELECT S.CODIGO || '/' || A.NUMERO FROM ALBARANESVENTA A "
                                                           "JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = "
                                                           "A.SERIEDOCUMENTO WHERE A.IDALBARANESVENTA = %1")
                                                       .arg(otraNota))
                                                 .toString() +
                                             "."))
                << avisos()[0].toStdString();
        else
            EXPECT_EQ(avisos()[0], QString::fromUtf8("El vencimiento ya está facturado."));
    }
}

TEST_F(FacturarTest, UnEnlaceAUnAlbaranQueYaNoExisteSeSustituye) {
    // A host database without the link's foreign key can keep a due date
    // unbilled that names a note removed since. The key goes while nobody
    // else has the table open.
    cerrarModulos();
    ejecutar("ALTER TABLE CONTRATOSVENCIMIENTOS DROP CONSTRAINT FKCONTRATOSVENCIMIENTOS4");
    // Session and module are built again after the table has changed. The contract list has to be
    // loaded too, since posicionar looks the contract up in it.
    crearSesion();
    crearComunes();
    comunes_->AbrirTablasComunes();
    comunes_->CargarContratosCabecera();
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'ENLACE'");
    posicionar("DEMO-001", 2);
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    const int existente = ultimoAlbaran();
    struct Caso {
        const char *nombre;
        int vencimiento;
        int enlace;
        bool facturable;
    };
    // An id that belongs to no note may be replaced by the new one. The id of a note that exists
    // stops the billing, even though FACTURADO is 0.
    const Caso casos[] = {{"albarán borrado", 3, 999999, true}, {"albarán que existe", 4, existente, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        posicionar("DEMO-001", c.vencimiento);
        const int venci = vencimiento();
        ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 0, IDALBARAN = %1 WHERE "
                         "IDCONTRATOSVENCIMIENTOS = %2")
                     .arg(c.enlace)
                     .arg(venci));
        // Placed a second time, so that the module has read the link just written before it bills.
        posicionar("DEMO-001", c.vencimiento);
        const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
        EXPECT_EQ(comunes_->FacturarVencimientoContrato(false, {}), c.facturable);
        const QVariantMap v = fila(QString("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                           "IDCONTRATOSVENCIMIENTOS = %1")
                                       .arg(venci));
        if (c.facturable) {
            EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 1);
            comprobarEnlace(venci, ultimoAlbaran());
            EXPECT_TRUE(avisos().isEmpty()) << avisos().join("|").toStdString();
        } else {
            EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
            EXPECT_EQ(v["FACTURADO"].toInt(), 0);
            EXPECT_EQ(v["IDALBARAN"].toInt(), existente);
            ASSERT_EQ(avisos().size(), 1);
            EXPECT_TRUE(avisos()[0].contains(QString::fromUtf8("El vencimiento ya está enlazado con el albarán ")))
                << avisos()[0].toStdString();
        }
    }
}

TEST_F(FacturarTest, OtroUsuarioFacturaOBloqueaElVencimientoEntretanto) {
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'X'");
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    const int numeroSerie = contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1");

    // Another attachment holds a record the unit writes, in a transaction of
    // its own: a due date being edited fails the unit at once; the series that
    // another note is being numbered in is waited for a while, then fails it;
    // each names what is held.
    posicionar("DEMO-002", 2);
    const int bloqueado = vencimiento();
    const QString fechaBloqueado = fechaVencimiento().toString("dd/MM/yyyy");
    const QString serie = valor("SELECT CODIGO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1").toString();
    TMotorFacturacion &motor = comunes_->Motor();
    // A short limit, in milliseconds: the case that holds the series to the end has to run through
    // it before it fails.
    motor.MilisegundosEsperaSerie = 1500;
    // Whether the unit waited is told by the motor's wait hook, not by a clock.
    int esperas = 0;
    // The hook in place is kept, called from the new one and put back further down. It must not
    // stay replaced, as the new one refers to local variables of this test.
    const auto bombear = motor.AlEsperar;
    motor.AlEsperar = [&] {
        ++esperas;
        if (bombear) bombear();
    };
    struct Caso {
        QString ocupado;
        QString registro;
        bool espera;
    };
    // Both statements lock the row they update. The one on the series sets the number to itself,
    // so it holds the row without changing it.
    const Caso casos[] = {
        {QString("UPDATE CONTRATOSVENCIMIENTOS SET OBSERVACIONES = 'ocupado' WHERE IDCONTRATOSVENCIMIENTOS = %1")
             .arg(bloqueado),
         "otro usuario tiene en uso el vencimiento del " + fechaBloqueado + " del contrato DEMO-002.", false},
        {"UPDATE SERIESDOCUMENTOS SET ULTIMONUMERO = ULTIMONUMERO WHERE IDSERIESDOCUMENTOS = 1",
         "otro usuario tiene en uso la serie de albaranes " + serie + ".", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.registro.toStdString());
        ui::DialogService::instance().clearRecord();
        // The lock lasts as long as this transaction, so it stays open across the billing call and
        // is rolled back before the next case starts.
        fb::Transaction otra(&db());
        otra.start();
        fb::Statement s(&db(), &otra);
        s.prepare(c.ocupado);
        s.execute();
        esperas = 0;
        EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
        // With the due date held, the call has to fail without a single wait; with the series
        // held, it has to have waited at least once.
        EXPECT_EQ(esperas > 0, c.espera) << esperas;
        otra.rollback();
        ASSERT_EQ(avisos().size(), 1);
        EXPECT_TRUE(avisos()[0].contains("Coincidencia en el uso del registro: " + c.registro))
            << avisos()[0].toStdString();
        EXPECT_EQ(contar(QString("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1")
                             .arg(bloqueado)),
                  0);
    }

    motor.AlEsperar = bombear;

    // Another attachment billed it after the contract was read.
    posicionar("DEMO-002", 3);
    const int facturado = vencimiento();
    // Marked as billed but without a note, so the last check of the test can show that the refused
    // attempt wrote no link.
    ejecutar(
        QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1 WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(facturado));
    ui::DialogService::instance().clearRecord();
    EXPECT_FALSE(comunes_->FacturarVencimientoContrato(false, {}));
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_EQ(avisos()[0], QString::fromUtf8("El vencimiento ya está facturado."));

    // Neither left a note nor took a number of the series.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    EXPECT_EQ(contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1"), numeroSerie);
    EXPECT_EQ(
        contar(
            QString("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(bloqueado)),
        0);
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1 AND "
                             "IDALBARAN IS NULL")
                         .arg(facturado)),
              1);
}

// The series that another unit holds is waited for, holding nothing: once
// that unit ends, this one takes it and bills the due date whole, with the next
// number; while it waits the windows keep being painted.
TEST_F(FacturarTest, LaSerieQueOtraUnidadNumeraSeEsperaYLuegoSeFactura) {
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'X'");
    posicionar("DEMO-002", 2);
    const int venci = vencimiento();
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    TMotorFacturacion &motor = comunes_->Motor();
    // Well above the 300 ms after which the other unit lets go, so the wait ends by getting the
    // series and not by reaching its limit.
    motor.MilisegundosEsperaSerie = 5000;
    int esperas = 0;
    const auto bombear = motor.AlEsperar;
    // The former hook has to be called from here: the timer below fires only when events are
    // processed, and that happens through it during the wait. Without it the other unit would hold
    // the series until the limit.
    motor.AlEsperar = [&] {
        ++esperas;
        bombear();
    };
    auto otra = std::make_unique<fb::Transaction>(&db());
    otra->start();
    {
        // The block ends the statement before the timer rolls back the transaction it belongs to.
        fb::Statement s(&db(), otra.get());
        s.prepare("UPDATE SERIESDOCUMENTOS SET ULTIMONUMERO = ULTIMONUMERO WHERE IDSERIESDOCUMENTOS = 1");
        s.execute();
    }
    // The other unit ends while this one waits: its note is numbered first.
    QTimer::singleShot(300, [&] { otra->rollback(); });
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_TRUE(comunes_->FacturarVencimientoContrato(false, {})) << avisos().join("|").toStdString();
    // Put back as soon as the call returns, since the replacement refers to local variables of
    // this test.
    motor.AlEsperar = bombear;
    // It could not have billed before the other unit let the series go.
    EXPECT_GE(reloj.elapsed(), 300);
    // The timer is what rolls the other unit back, so this shows that it fired while the call was
    // waiting.
    EXPECT_FALSE(otra->isActive());
    EXPECT_GT(esperas, 1);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join("|").toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 1);
    comprobarEnlace(venci, ultimoAlbaran());
}

// The copy the caller read (a list, the contract on screen) is not what is
// billed when another user changed the due date since: the unit reads it again
// once it holds it and bills its amount and its date, and says when the amount
// was not the copy's, naming the note.
TEST_F(FacturarTest, SeFacturaElVencimientoComoLoTieneLaBaseDeDatosAlEmpezarSuUnidad) {
    TDatosComunes &d = *comunes_;
    ajustarPeriodo("DEMO-001",
                   "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 1, TEXTOFACTURA = 'CUOTA', "
                   "IDARTICULOPRINCIPAL = 3");
    TOpcionesFacturacion opciones;
    // Agent and owed CPI are switched off, so the amount and the date of the due date are all that
    // is at play.
    opciones.AsignarAgente = false;
    opciones.CobrarIPCPendiente = false;
    struct Caso {
        const char *nombre;
        double importe;  // what the other user stores, 0: the amount stays
        int dias;        // days the other user moves the date by
    };
    const Caso casos[] = {{"nada cambia", 0, 0}, {"otro importe", 80, 0}, {"otra fecha", 0, 3}, {"ambos", 91.25, -2}};
    int n = 2;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // n has already moved on after this call, hence the n - 1 below: both calls go to the same
        // due date, and the next case takes the following one.
        posicionar("DEMO-001", n++);
        importeVencimiento(75);
        posicionar("DEMO-001", n - 1);
        // Taken before the other user's update, so it goes out of date in the cases that change
        // something.
        const TVencimientoFacturar copia = d.VencimientoDeContrato();
        ASSERT_EQ(cts(copia.Importe), 7500);
        const double importe = c.importe != 0 ? c.importe : 75;
        const QDate fecha = copia.Fecha.addDays(c.dias);
        // Written past the module, which is not read again: copia keeps 75 and the old date while
        // the row has the new ones.
        ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = %1, FECHAVENCIMIENTO = '%2' "
                         "WHERE IDCONTRATOSVENCIMIENTOS = %3")
                     .arg(importe, 0, 'f', 2)
                     .arg(fecha.toString("yyyy-MM-dd"))
                     .arg(copia.IdVencimiento));

        const TResultadoFacturacion r = d.FacturarVencimiento(copia, opciones);
        ASSERT_TRUE(r.Facturado) << r.Error.toStdString();
        comprobarEnlace(copia.IdVencimiento, r.IdAlbaran);
        const QVariantMap a = nota(r.IdAlbaran);
        EXPECT_EQ(cts(a["BASEIMPONIBLE"].toDouble()), cts(importe));
        EXPECT_EQ(a["FECHAALBARAN"].toDateTime().date(), fecha);
        const auto l = lineas(r.IdAlbaran);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_DOUBLE_EQ(l[0].precio, importe);
        // The range is compared by its start alone, as its end depends on the due date that
        // follows.
        EXPECT_TRUE(l[0].nombre.startsWith("CUOTA\r\nPERIODO FACTURADO: " + fecha.toString("dd/MM/yyyy") + " AL "))
            << l[0].nombre.toStdString();
        EXPECT_EQ(cts(r.Importe), cts(importe));
        EXPECT_EQ(r.Fecha, fecha);
        // It is a changed amount that gets reported: with 80 against 75 the mark is set and
        // Albaran names the note. A new date alone leaves the mark unset and Albaran empty.
        EXPECT_EQ(r.ImporteCambiado, c.importe != 0);
        EXPECT_EQ(r.Albaran, c.importe == 0 ? QString()
                                            : valor(QString("SELECT S.CODIGO || '/' || A.NUMERO FROM ALBARANESVENTA A "
                                                            "JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = "
                                                            "A.SERIEDOCUMENTO WHERE A.IDALBARANESVENTA = %1")
                                                        .arg(r.IdAlbaran))
                                                  .toString());
    }
    comunes_->Motor().Olvidar();
}

TEST_F(FacturarTest, DomicilioDeCobroQueYaNoExiste) {
    const int banco = contar("SELECT MIN(IDDOMICILIOSCOBRO) FROM DOMICILIOSCOBRO WHERE CLIENTE = 1");
    ajustarPeriodo("DEMO-001", QString("DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, IDBANCO = %1").arg(banco));
    // Deleted after the period was pointed at it, so the period names an address that is gone. The
    // note has to be made all the same, without a collection address.
    ejecutar(QString("DELETE FROM DOMICILIOSCOBRO WHERE IDDOMICILIOSCOBRO = %1").arg(banco));
    posicionar("DEMO-001", 2);
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    EXPECT_TRUE(nota(ultimoAlbaran())["ID_DOMICILIOSCOBRO"].isNull());
}

TEST_F(FacturarTest, AgenteUnicoDelAlbaran) {
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'AG'");
    posicionar("DEMO-001", 2);
    ASSERT_TRUE(comunes_->FacturarVencimientoContrato(false, {}));
    const int id = ultimoAlbaran();
    // Agent 2 replaces agent 1 and does not join it, and 0 changes nothing. What is left is one
    // row, with agent 2, and the same agent in the note's header.
    comunes_->AsignarAgenteAlbaran(id, 1);
    comunes_->AsignarAgenteAlbaran(id, 2);
    comunes_->AsignarAgenteAlbaran(id, 0);
    const QString agentes = QString(" FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = %1").arg(id);
    EXPECT_EQ(contar("SELECT COUNT(*)" + agentes), 1);
    EXPECT_EQ(contar("SELECT AGENTEVENTA" + agentes), 2);
    EXPECT_EQ(contar(QString("SELECT AGENTEVENTA FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(id)), 2);
}

// ---------------------------------------------------------------- due dates to bill

TEST_F(FacturarTest, ListaDeVencimientosAFacturar) {
    TDatosComunes &d = *comunes_;
    ajustarPeriodo("DEMO-001", "DETALLARALBARANSN = 0, IDARTICULOPRINCIPAL = 3, TEXTOFACTURA = 'L'");
    // The third due date is billed before the second, so the latest billed date is not that of the
    // last note made: the list has to look for the highest date.
    posicionar("DEMO-001", 3);
    const QDate facturada = fechaVencimiento();
    ASSERT_TRUE(d.FacturarVencimientoContrato(false, {}));
    posicionar("DEMO-001", 2);
    ASSERT_TRUE(d.FacturarVencimientoContrato(false, {}));

    // Returned receipts of customer 4: two returned documents and one returned
    // movement that no document names.
    const int antes = contar("SELECT COUNT(*) FROM MOVIMIENTOSCOBRO WHERE CLIENTEORIGEN = 4");
    ASSERT_EQ(antes, 0);
    ejecutar(
        "INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, IMPORTE, ESTADO, CLIENTEORIGEN) "
        "VALUES (9001, '2026-01-10', 10, 'D', 4)");
    ejecutar(
        "INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, IMPORTE, ESTADO, CLIENTEORIGEN) "
        "VALUES (9002, '2026-01-11', 10, 'D', 4)");
    ejecutar(
        "INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, IMPORTE, ESTADO, CLIENTEORIGEN) "
        "VALUES (9003, '2026-01-12', 10, 'D', 4)");
    // Documents 9001 and 9002 name the movements of the same number, which are therefore not
    // counted again by themselves. Two documents and movement 9003 make the 3 expected for
    // customer 4.
    for (int i : {1, 2})
        ejecutar(QString("INSERT INTO DOCUMENTOSCOBRO (IDDOCUMENTOSCOBRO, NUMERODOCUMENTO, ESTADO, "
                         "MOVIMIENTODEVOLUCION, CLIENTEORIGEN, DOCUMENTOMANUAL) VALUES (%1, %1, 'B', %2, 4, 0)")
                     .arg(9000 + i)
                     .arg(9000 + i));

    Interior::qGenerarAlbaranesLista(d).close();
    Interior::qGenerarAlbaranesLista(d).open();
    const int filas = Interior::qGenerarAlbaranesLista(d).recordCount();
    ASSERT_GT(filas, 12);
    d.CargarVencimientosFacturar();
    db::DataSet &r = d.RxVencimientosFacturar;
    // The load has to give one row for each row of the query, with none dropped or repeated by the
    // lookups.
    ASSERT_EQ(r.recordCount(), filas);
    const int idDemo1 = contrato("DEMO-001");
    const int idDemo4 = contrato("DEMO-004");
    int vistos1 = 0, vistos4 = 0;
    for (r.first(); !r.eof(); r.next()) {
        const int c = r.fieldByName("IDCONTRATOSCABECERA").asInteger();
        SCOPED_TRACE(r.fieldByName("CODIGOCONTRATO").asString().toStdString());
        EXPECT_EQ(r.fieldByName("SELECCIONADO").asInteger(), 0);
        // The load is expected to leave these three fields empty.
        EXPECT_TRUE(r.fieldByName("ProxVenciF").isNull());
        EXPECT_TRUE(r.fieldByName("Tecnico").isNull());
        EXPECT_TRUE(r.fieldByName("FormaEnvio").isNull());
        EXPECT_EQ(r.fieldByName("TextoTipoFacturacion").asString(),
                  TextoTipoFacturacion(r.fieldByName("DETALLARALBARANSN").value()));
        // For customers other than 4 the figure is counted here with SQL: returned documents plus
        // returned movements that no document names.
        EXPECT_EQ(
            r.fieldByName("pendiente").asInteger(),
            r.fieldByName("IDCLIENTE").asInteger() == 4
                ? 3
                : contar(QString("SELECT COUNT(*) FROM (SELECT D.IDDOCUMENTOSCOBRO FROM DOCUMENTOSCOBRO D JOIN "
                                 "MOVIMIENTOSCOBRO M ON M.IDMOVIMIENTOSCOBRO = D.MOVIMIENTODEVOLUCION WHERE "
                                 "D.ESTADO = 'B' AND M.CLIENTEORIGEN = %1 UNION ALL SELECT M.IDMOVIMIENTOSCOBRO FROM "
                                 "MOVIMIENTOSCOBRO M WHERE M.ESTADO = 'D' AND M.CLIENTEORIGEN = %1 AND NOT EXISTS "
                                 "(SELECT 1 FROM DOCUMENTOSCOBRO D2 WHERE D2.MOVIMIENTODEVOLUCION = "
                                 "M.IDMOVIMIENTOSCOBRO))")
                             .arg(r.fieldByName("IDCLIENTE").asInteger())));
        if (c == idDemo1) {
            ++vistos1;
            EXPECT_EQ(r.fieldByName("FechaUltFacturado").asDate(), facturada);
        } else {
            // The demo billed the first due date of some contracts; the others have none.
            EXPECT_EQ(r.fieldByName("FechaUltFacturado").value().toDateTime().date(),
                      valor(QString("SELECT MAX(V.FECHAVENCIMIENTO) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F "
                                    "ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE V.FACTURADO = 1 AND "
                                    "F.IDCONTRATOSCABECERA = %1")
                                .arg(c))
                          .toDateTime()
                          .date());
            // For a contract with nothing billed the comparison above is between two invalid
            // dates, which are equal; this one asks for a true null besides.
            if (c == idDemo4) {
                EXPECT_TRUE(r.fieldByName("FechaUltFacturado").isNull());
            }
        }
        if (c == idDemo4) ++vistos4;
    }
    // DEMO-001 has to show twelve rows, with two of its due dates billed at the start of the test.
    EXPECT_EQ(vistos1, 12);
    EXPECT_GT(vistos4, 0);
    // The copy by position keeps each column in its place.
    ASSERT_TRUE(r.locate("IDCONTRATOSVENCIMIENTOS", contar(QString("SELECT MIN(IDCONTRATOSVENCIMIENTOS) FROM "
                                                                   "CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1")
                                                               .arg(periodo("DEMO-004")))));
    EXPECT_EQ(r.fieldByName("CODIGOCONTRATO").asString(), "DEMO-004");
    EXPECT_EQ(r.fieldByName("IDCLIENTE").asInteger(), 4);
    EXPECT_EQ(r.fieldByName("TIPOVENCIMIENTOS").asInteger(), 12);
    EXPECT_EQ(r.fieldByName("pendiente").asInteger(), 3);
    EXPECT_EQ(r.fieldByName("CODIGOCONTRATO").displayLabel(), "Cod Contra");
    EXPECT_EQ(r.fieldByName("PERIODOCONTRATO").displayLabel(), "Periodo");

    // A closed query keeps whatever the list had.
    Interior::qGenerarAlbaranesLista(d).close();
    d.CargarVencimientosFacturar();
    EXPECT_EQ(r.recordCount(), filas);

    // An empty selection leaves the list open and empty.
    Interior::qGenerarAlbaranesLista(d).close();
    // The false condition goes in front of ORDER BY, where it joins the query's WHERE, so the
    // query still opens but returns no row. The text is changed while the query is closed.
    Interior::qGenerarAlbaranesLista(d).sql().setText(
        Interior::qGenerarAlbaranesLista(d).sql().text().replace("ORDER BY", "AND 1 = 0\nORDER BY"));
    Interior::qGenerarAlbaranesLista(d).open();
    d.CargarVencimientosFacturar();
    EXPECT_TRUE(r.active());
    EXPECT_EQ(r.recordCount(), 0);
}

}  // namespace
