// The list of due dates to bill on a fresh demo database with hundreds of
// contracts and customers: what each row adds (the contract's latest billed
// due date, the customer's returned receipts), looked up for the whole list at
// once, is what the per-key lookups qFechaUltFacturado and qDev give row by row.
#include "modulo/datos/DemoContratos.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int kContratos = 450;

class ListaFacturarTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        DatosSesion->IBTransaccion.commitRetaining();
        sembrar();
    }

    // A customer and a contract of company 1 each, with a period of 2020 and
    // one of 2031 whose two due dates are still to bill. The latest billed due
    // date lies in 2020, in 2031 or nowhere; each customer has 0 to 3 returned
    // documents, some a returned movement that no document names, and a
    // returned movement named by a document not returned (it counts for none).
    void sembrar() {
        ejecutar(
            QStringLiteral(
                "EXECUTE BLOCK AS\n"
                "DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE T INTEGER; DECLARE CL INTEGER; DECLARE C INTEGER;\n"
                "DECLARE F1 INTEGER; DECLARE F2 INTEGER; DECLARE M INTEGER = 70000;\n"
                "BEGIN\n"
                "  SELECT FIRST 1 IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE EMPRESA = 1 ORDER BY IDCONTRATOSTIPOS "
                "INTO :T;\n"
                "  WHILE (I < %1) DO BEGIN\n"
                "    CL = 60000 + I;\n"
                "    INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE, APLICARDTOSOBREIVA, APLICARFINCSOBREIVA, "
                "BLOQUEADO)\n"
                "      VALUES (:CL, 'L' || LPAD(:I, 5, '0'), 'Cliente de la lista ' || :I, 0, 0, 0);\n"
                "    C = GEN_ID(GENIDCONTRATOSCABECERA, 1);\n"
                "    INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE, "
                "BORRADO)\n"
                "      VALUES (:C, :T, :CL, 'L' || LPAD(:I, 5, '0'), 'Contrato de la lista ' || :I, 0);\n"
                "    F1 = GEN_ID(GENIDCONTRATOSFICHA, 1);\n"
                "    INSERT INTO CONTRATOSFICHA (IDCONTRATOSFICHA, IDCONTRATOSCABECERA, ANIO, FECHAINICIO, FECHAFIN, "
                "IDSERIE,\n"
                "      TOTALALBARAN) VALUES (:F1, :C, 2020, '2020-01-01', '2020-12-31', 1, 100);\n"
                "    F2 = GEN_ID(GENIDCONTRATOSFICHA, 1);\n"
                "    INSERT INTO CONTRATOSFICHA (IDCONTRATOSFICHA, IDCONTRATOSCABECERA, ANIO, FECHAINICIO, FECHAFIN, "
                "IDSERIE,\n"
                "      TOTALALBARAN) VALUES (:F2, :C, 2031, '2031-01-01', '2031-12-31', 1, 100);\n"
                "    INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
                "FECHAVENCIMIENTO,\n"
                "      IMPORTE, FACTURADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F1, 2020,\n"
                "      DATEADD(MOD(:I, 300) DAY TO CAST('2020-01-01' AS TIMESTAMP)), 50, IIF(MOD(:I, 5) = 0, 0, 1));\n"
                "    IF (MOD(:I, 3) = 0) THEN\n"
                "      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
                "FECHAVENCIMIENTO,\n"
                "        IMPORTE, FACTURADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F2, 2031, '2031-01-01', "
                "50, 1);\n"
                "    IF (MOD(:I, 7) = 0) THEN\n"
                "      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
                "FECHAVENCIMIENTO,\n"
                "        IMPORTE, FACTURADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F2, 2031, '2019-06-01', "
                "50, 1);\n"
                "    K = 0;\n"
                "    WHILE (K < 2) DO BEGIN\n"
                "      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
                "FECHAVENCIMIENTO,\n"
                "        IMPORTE, FACTURADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F2, 2031,\n"
                "        DATEADD(6 * :K + 2 MONTH TO CAST('2031-01-01' AS TIMESTAMP)), 50, 0);\n"
                "      K = K + 1;\n"
                "    END\n"
                "    K = 0;\n"
                "    WHILE (K < MOD(:I, 4)) DO BEGIN\n"
                "      M = M + 1;\n"
                "      INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, ESTADO, CLIENTEORIGEN)\n"
                "        VALUES (:M, '2024-03-01', 'C', :CL);\n"
                "      INSERT INTO DOCUMENTOSCOBRO (IDDOCUMENTOSCOBRO, NUMERODOCUMENTO, ESTADO, MOVIMIENTODEVOLUCION,\n"
                "        DOCUMENTOMANUAL) VALUES (:M, :M, 'B', :M, 0);\n"
                "      K = K + 1;\n"
                "    END\n"
                "    IF (MOD(:I, 3) = 0) THEN BEGIN\n"
                "      M = M + 1;\n"
                "      INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, ESTADO, CLIENTEORIGEN)\n"
                "        VALUES (:M, '2024-04-01', 'D', :CL);\n"
                "    END\n"
                "    IF (MOD(:I, 2) = 0) THEN BEGIN\n"
                "      M = M + 1;\n"
                "      INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, ESTADO, CLIENTEORIGEN)\n"
                "        VALUES (:M, '2024-05-01', 'D', :CL);\n"
                "      INSERT INTO DOCUMENTOSCOBRO (IDDOCUMENTOSCOBRO, NUMERODOCUMENTO, ESTADO, MOVIMIENTODEVOLUCION,\n"
                "        DOCUMENTOMANUAL) VALUES (:M, :M, 'P', :M, 0);\n"
                "    END\n"
                "    I = I + 1;\n"
                "  END\n"
                "END")
                .arg(kContratos));
    }
};

}  // namespace

TEST_F(ListaFacturarTest, LoQueAnadeCadaFilaEsLoDeLasConsultasPorContratoYPorCliente) {
    TDatosComunes &d = *comunes_;
    TqvIBQuery &q = Interior::qGenerarAlbaranesLista(d);
    q.close();
    q.open();
    d.CargarVencimientosFacturar();
    db::DataSet &rx = d.RxVencimientosFacturar;
    ASSERT_EQ(rx.recordCount(), q.recordCount());
    ASSERT_GT(rx.recordCount(), 2 * kContratos);

    // Row by row: the columns of the query in their places, and what the
    // per-key lookups say of its contract and its customer.
    std::vector<db::Field *> datos;
    for (db::Field *f : q.fields())
        if (f->fieldKind() == db::FieldKind::Data) datos.push_back(f);
    std::set<int> contratos, clientes;
    int conFecha = 0, conDevueltos = 0;
    rx.first();
    for (q.first(); !q.eof(); q.next(), rx.next()) {
        ASSERT_FALSE(rx.eof());
        const int contrato = q.fieldByName("IDCONTRATOSCABECERA").asInteger();
        const int cliente = q.fieldByName("IDCLIENTE").asInteger();
        SCOPED_TRACE(q.fieldByName("CODIGOCONTRATO").asString().toStdString());
        contratos.insert(contrato);
        clientes.insert(cliente);
        for (size_t i = 0; i < datos.size(); ++i)
            ASSERT_EQ(rx.field(static_cast<int>(i))->value(), datos[i]->value()) << datos[i]->fieldName().toStdString();

        Interior::qFechaUltFacturado(d).close();
        Interior::qFechaUltFacturado(d).paramByName("CONTRATO").setValue(contrato);
        Interior::qFechaUltFacturado(d).open();
        const QVariant ultimo =
            Interior::qFechaUltFacturado(d).isEmpty() ? QVariant() : Interior::qFechaUltFacturado(d).field(0)->value();
        EXPECT_EQ(rx.fieldByName("FechaUltFacturado").isNull(), ultimo.isNull());
        if (!ultimo.isNull()) {
            EXPECT_EQ(rx.fieldByName("FechaUltFacturado").value().toDateTime(), ultimo.toDateTime());
            ++conFecha;
        }
        Interior::qDev(d).close();
        Interior::qDev(d).paramByName("parcliente").setValue(cliente);
        Interior::qDev(d).open();
        EXPECT_EQ(rx.fieldByName("pendiente").asInteger(), Interior::qDev(d).recordCount());
        conDevueltos += Interior::qDev(d).recordCount() > 0;
        EXPECT_EQ(rx.fieldByName("SELECCIONADO").asInteger(), 0);
    }
    EXPECT_TRUE(rx.eof());
    // More contracts and customers than one lookup takes, and of every kind.
    EXPECT_GT(contratos.size(), 400u);
    EXPECT_GT(clientes.size(), 400u);
    EXPECT_GT(conFecha, kContratos / 2);
    EXPECT_LT(conFecha, static_cast<int>(rx.recordCount()));
    EXPECT_GT(conDevueltos, kContratos);
    // Sampled by hand: the latest billed date is looked for in every period.
    const auto primeraFila = [&](const char *codigo) {
        EXPECT_TRUE(rx.locate("CODIGOCONTRATO", QString::fromLatin1(codigo))) << codigo;
    };
    primeraFila("L00000");  // none billed in 2020; 2031-01-01 and 2019-06-01 billed in 2031
    EXPECT_EQ(rx.fieldByName("FechaUltFacturado").value().toDateTime().date(), QDate(2031, 1, 1));
    EXPECT_EQ(rx.fieldByName("pendiente").asInteger(), 1);
    primeraFila("L00007");  // billed on day 7 of 2020 and on 2019-06-01
    EXPECT_EQ(rx.fieldByName("FechaUltFacturado").value().toDateTime().date(), QDate(2020, 1, 8));
    EXPECT_EQ(rx.fieldByName("pendiente").asInteger(), 3);
    primeraFila("L00010");  // nothing billed
    EXPECT_TRUE(rx.fieldByName("FechaUltFacturado").isNull());
    EXPECT_EQ(rx.fieldByName("pendiente").asInteger(), 2);
}
