// Display records of the data module's amount, quantity and percentage fields,
// registered on open with the working company's decimals, and the texts the
// shared field formatter shows through them.
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/qvServicios.h"
#include "tests/modulo/datos/contratos_sql.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Looks the field up first, then tries the three dataset classes that keep display records, since
// each has its own GetqvCampo with no common base used here. The null result has more than one
// cause: the field is missing, the dataset is of another class, or the dataset holds no record for
// it. A caller that needs to tell these apart checks findField itself.
const TqvCampo *Registro(db::DataSet &d, const char *campo) {
    const db::Field *f = d.findField(QLatin1String(campo));
    if (!f) return nullptr;
    if (auto *q = dynamic_cast<TqvIBQuery *>(&d)) return q->GetqvCampo(f);
    if (auto *t = dynamic_cast<TqvIBDataSet *>(&d)) return t->GetqvCampo(f);
    if (auto *m = dynamic_cast<TqvRxMemoryData *>(&d)) return m->GetqvCampo(f);
    return nullptr;
}

// Fixture that gives each test one contract, the shared formatter installed and known decimals.
// Datasets are not opened in SetUp: a test calls abrirTodo when its data is ready, because rows
// and display records are taken at open. A test that adds rows by SQL can therefore do so first.
class FormatosCampos : public ContratosSqlPrueba {
protected:
    void SetUp() override {
        ContratosSqlPrueba::SetUp();
        // The hook is process-wide, not part of the fixture, so TearDown has to undo it. Without
        // it displayText would not go through TextoCampo and the expected texts would not be those
        // of the shared formatter.
        qv::InstalarTextoCampo([](db::Field &f, QString &t, bool d) { TextoCampo(f, t, d); });
        contrato_ = contrato(tipo(1, "MANT"), 2, "F001", 0);
        // Each kind its own number of decimals, so that a field formatted by
        // the wrong kind shows it.
        Decimales(3, 0, 1);
    }
    // The company's decimals, as the session's context and the working context hold them.
    void Decimales(int Precio, int Cantidad, int Porcentaje) {
        // Starts from the context in force and changes just the three decimals, so the rest of the
        // session's values stay as the base set-up left them. Datasets already open keep their old
        // records until they are closed and opened again.
        TContextoSesion c = comunes_->ContextoSesion();
        c.DecimalesPrecio = Precio;
        c.DecimalesCantidad = Cantidad;
        c.DecimalesPorcentaje = Porcentaje;
        // Both holders get the same values. If one were left out, the result would depend on which
        // of the two a dataset reads when it registers its fields.
        AplicarContextoSesion(c);
        comunes_->FijarContextoSesion(c);
    }
    // Puts an empty function in the hook before the base class tears down, so the formatter does
    // not stay installed for tests of other fixtures in the same process.
    void TearDown() override {
        qv::InstalarTextoCampo({});
        ContratosSqlPrueba::TearDown();
    }

    // Opens the contract chain on the test contract and every query on its rows.
    void abrirTodo() {
        // The order matters: the header list is loaded, the test contract is made its current row,
        // and only then is the chain reopened, so the detail datasets follow that contract. The
        // function returns void because the ASSERT macros it uses require it.
        TDatosComunes &d = *comunes_;
        d.CargarContratosCabecera();
        ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
        d.ReabrirContratos();
        // Confirms that the chain landed on the period of the test year. The dates expected later,
        // such as 01/05 of anio(), depend on it.
        ASSERT_EQ(d.tContratosFicha.fieldByName("ANIO").asInteger(), anio());
        d.tVencimientos.close();
        d.tVencimientos.open();
        d.qListaVencimientos.close();
        d.qListaVencimientos.open();
        // These queries are closed before they are opened so that each one runs again with the
        // present rows and decimals, whatever state it was in before.
        for (TqvIBQuery *q :
             {&Interior::qConsultasClientes(d), &Interior::qConsultasClientesConceptos(d),
              &Interior::qConsultasConceptosClientes(d), &Interior::qConsultasVencimientos(d),
              &Interior::qConsultasClientesVenci(d), &Interior::qGenerarAlbaranesLista(d),
              &Interior::qCabeceraAlbaranVenta(d), &Interior::qLineasAlbaranVenta(d), &d.qContratosCabecera}) {
            q->close();
            q->open();
        }
        Interior::qConsultasRenovacion(d).close();
        // The renewal query is asked as though next year were the current one, which makes the
        // test year the previous one. That is the year whose 31/12 cancellation date the text test
        // expects. Both parameters must be set before the open.
        Interior::qConsultasRenovacion(d).paramByName("PARANIOACTUAL").setValue(anio() + 1);
        Interior::qConsultasRenovacion(d).paramByName("PARANIOANTERIOR").setValue(anio());
        Interior::qConsultasRenovacion(d).open();
        // The memory tables are not filled by a query here, so each gets one handmade row. Without
        // it the text test would stop at its check that the dataset is not empty.
        for (TqvRxMemoryData *m : {&d.RxConsultasIncrementoIPC, &d.RxConsultasGeneracionAlbaranesIPC}) {
            m->close();
            m->open();
            m->append();
            // The list joins the amount fields of both tables. A name that one of them lacks is
            // skipped, so a misspelt name here would go unnoticed until a text comparison failed.
            for (const char *n : {"TOTALALBARAN", "TOTALALBARANNUEVO", "TOTALINCREMENTOIPC", "TOTALPENDIENTEIPC",
                                  "SUMAIPCVENCIMIENTO", "IPC_IMPORTEPENDIENTE"})
                if (db::Field *f = m->findField(QLatin1String(n))) f->setAsFloat(kImporte);
            if (db::Field *f = m->findField("PORCENTAJEINCIPC")) f->setAsFloat(kPorcentaje);
            // Uses fieldByName with no null check, since both tables must have this field: the
            // text test locates its row by the contract id.
            m->fieldByName("IDCONTRATOSCABECERA").setValue(contrato_);
            m->post();
        }
    }

    // Id of the contract that SetUp creates, used to position datasets and as a query parameter; 0
    // until then.
    int contrato_ = 0;
};

// Kind 1 amounts take the price decimals, kind 2 quantities the quantity
// decimals and kind 3 percentages the percentage decimals.
struct CasoRegistro {
    // Key into the name table that each test builds, compared as text. It is not read from the
    // dataset's own name().
    const char *conjunto;
    const char *campo;
    // Expected record kind, 1 to 3. It also decides which of the three decimals the record must
    // carry.
    int tipo;
    // Fixed text expected after the number; empty when the number stands alone.
    const char *sufijo;
};

// Compares the records themselves, not the texts, so it needs no particular current row. Each case
// finds its dataset by name, checks that it is open and has the field, and then reads the record
// through Registro.
TEST_F(FormatosCampos, CadaConjuntoRegistraSusCamposConLosDecimalesDeLaEmpresa) {
    abrirTodo();
    TDatosComunes &d = *comunes_;
    const std::vector<std::pair<const char *, db::DataSet *>> conjuntos = {
        {"tLineasAlbaran", &d.tLineasAlbaran},
        {"tVencimientos", &d.tVencimientos},
        {"tContratosFicha", &d.tContratosFicha},
        {"qListaVencimientos", &d.qListaVencimientos},
        {"qConsultasClientes", &Interior::qConsultasClientes(d)},
        {"qConsultasClientesVenci", &Interior::qConsultasClientesVenci(d)},
        {"qConsultasVencimientos", &Interior::qConsultasVencimientos(d)},
        {"qGenerarAlbaranesLista", &Interior::qGenerarAlbaranesLista(d)},
        {"qConsultasClientesConceptos", &Interior::qConsultasClientesConceptos(d)},
        {"qConsultasConceptosClientes", &Interior::qConsultasConceptosClientes(d)},
        {"qCabeceraAlbaranVenta", &Interior::qCabeceraAlbaranVenta(d)},
        {"qLineasAlbaranVenta", &Interior::qLineasAlbaranVenta(d)},
        {"RxConsultasIncrementoIPC", &d.RxConsultasIncrementoIPC},
        {"RxConsultasGeneracionAlbaranesIPC", &d.RxConsultasGeneracionAlbaranesIPC},
    };
    // The percent sign depends on the dataset, not on the kind: DESCUENTO carries it in
    // tLineasAlbaran but not in qConsultasConceptosClientes, though both are kind 3.
    const CasoRegistro casos[] = {
        {"tLineasAlbaran", "PRECIO", 1, ""},
        {"tLineasAlbaran", "IMPORTELINEA", 1, ""},
        {"tLineasAlbaran", "DESCUENTO", 3, "%"},
        {"tVencimientos", "IMPORTE", 1, ""},
        {"tVencimientos", "IMPORTEALBARAN", 1, ""},
        {"tContratosFicha", "TOTALALBARAN", 1, ""},
        {"tContratosFicha", "IPC_IMPORTEAPLICADO", 1, ""},
        {"tContratosFicha", "IPC_IMPORTEPENDIENTE", 1, ""},
        {"tContratosFicha", "IPC_IMPORTEPENDIENTECOBRADO", 1, ""},
        {"tContratosFicha", "IPC_INCREMENTOIMPORTE", 1, ""},
        {"tContratosFicha", "HORAS_CONTRATADAS", 2, ""},
        {"tContratosFicha", "HORAS_BONOEQUIVALE", 2, ""},
        {"tContratosFicha", "HORAS_CONSUMIDAS", 2, ""},
        {"tContratosFicha", "CASOS_NUMERO", 2, ""},
        {"tContratosFicha", "CASOS_CONSUMIDOS", 2, ""},
        {"tContratosFicha", "IPC_INCREMENTOPORCENTAJE", 3, ""},
        {"qListaVencimientos", "IMPORTE", 1, ""},
        {"qListaVencimientos", "IMPORTEALBARAN", 1, ""},
        {"qConsultasClientes", "IMPORTE", 1, ""},
        {"qConsultasClientesVenci", "IMPORTE", 1, ""},
        {"qConsultasVencimientos", "IMPORTE", 1, ""},
        {"qGenerarAlbaranesLista", "IMPORTE", 1, ""},
        {"qConsultasClientesConceptos", "PRECIO", 1, ""},
        {"qConsultasClientesConceptos", "IMPORTE", 1, ""},
        {"qConsultasConceptosClientes", "PRECIO", 1, ""},
        {"qConsultasConceptosClientes", "IMPORTELINEA", 1, ""},
        {"qConsultasConceptosClientes", "DESCUENTO", 3, ""},
        {"qCabeceraAlbaranVenta", "PORTES", 1, ""},
        {"qCabeceraAlbaranVenta", "BASEIMPONIBLE", 1, ""},
        {"qCabeceraAlbaranVenta", "IMPORTEALBARAN", 1, ""},
        {"qCabeceraAlbaranVenta", "ImporteLineas", 1, ""},
        {"qCabeceraAlbaranVenta", "TotalIVAconRecargo", 1, ""},
        {"qCabeceraAlbaranVenta", "PORCENTAJECOSTEFINANCIERO", 3, ""},
        {"qLineasAlbaranVenta", "PRECIO", 1, ""},
        {"qLineasAlbaranVenta", "IMPORTELINEA", 1, ""},
        {"qLineasAlbaranVenta", "PRECIOMEDIOCOSTE", 1, ""},
        {"qLineasAlbaranVenta", "PORCENTAJEIVA", 3, ""},
        {"qLineasAlbaranVenta", "DESCUENTO1", 3, ""},
        {"qLineasAlbaranVenta", "PORCENTAJEMINMARGEN", 3, ""},
        {"RxConsultasIncrementoIPC", "TOTALALBARAN", 1, ""},
        {"RxConsultasIncrementoIPC", "TOTALINCREMENTOIPC", 1, ""},
        {"RxConsultasGeneracionAlbaranesIPC", "TOTALALBARAN", 1, ""},
        {"RxConsultasGeneracionAlbaranesIPC", "IPC_IMPORTEPENDIENTE", 1, ""},
    };
    for (const CasoRegistro &c : casos) {
        SCOPED_TRACE(std::string(c.conjunto) + "." + c.campo);
        // Stays null if a case names a dataset that is not in the table, so a typing error fails
        // at the next assertion instead of being dereferenced.
        db::DataSet *ds = nullptr;
        for (const auto &[nombre, conjunto] : conjuntos)
            if (QLatin1String(nombre) == QLatin1String(c.conjunto)) ds = conjunto;
        ASSERT_NE(ds, nullptr);
        ASSERT_TRUE(ds->active());
        // Checked apart from the record because Registro returns null in both situations; this way
        // the failure says whether the field or its registration is absent.
        ASSERT_NE(ds->findField(QLatin1String(c.campo)), nullptr) << "falta el campo";
        const TqvCampo *r = Registro(*ds, c.campo);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Tipo(), c.tipo);
        // The figures repeat SetUp's Decimales(3, 0, 1) and must change with it. An IMPORTE of
        // kind 1 expects 3, HORAS_CONTRATADAS of kind 2 expects 0 and DESCUENTO of kind 3 expects
        // 1.
        EXPECT_EQ(r->Decimales(), c.tipo == 1 ? 3 : c.tipo == 2 ? 0 : 1);
        EXPECT_EQ(r->TextoFijoPosterior(), QLatin1String(c.sufijo));
        EXPECT_TRUE(r->TextoFijoAnterior().isEmpty());
        EXPECT_TRUE(r->SeparadorMiles());
        EXPECT_TRUE(r->GetText());
        EXPECT_DOUBLE_EQ(r->CambioMoneda(), 1);
        EXPECT_EQ(r->TextoNoAccesoVisualizacion(), "*");
    }
    // Fields of other kinds keep no number record.
    using Par = std::pair<db::DataSet *, const char *>;
    for (const auto &[conjunto, campo] :
         {Par{&d.tLineasAlbaran, "NOMBREARTICULO"}, Par{&d.tVencimientos, "OBSERVACIONES"}}) {
        // Two outcomes are accepted for a text field: no record at all, or a record whose kind
        // lies outside 1 to 3.
        const TqvCampo *r = Registro(*conjunto, campo);
        if (r) {
            EXPECT_FALSE(r->Tipo() >= 1 && r->Tipo() <= 3) << campo;
        }
    }
}

struct CasoTexto {
    const char *conjunto;
    const char *campo;
    // A QString, not a literal like its neighbours, because the expected dates are put together at
    // run time from the test year.
    QString texto;
};

// Follows the values through to displayText, with the decimals from SetUp and the rows that
// abrirTodo left.
TEST_F(FormatosCampos, ElFormateadorMuestraImportesCantidadesPorcentajesYFechas) {
    abrirTodo();
    TDatosComunes &d = *comunes_;
    const QString a = QString::number(anio());
    const std::vector<std::pair<const char *, db::DataSet *>> conjuntos = {
        {"tLineasAlbaran", &d.tLineasAlbaran},
        {"tVencimientos", &d.tVencimientos},
        {"tContratosFicha", &d.tContratosFicha},
        {"qListaVencimientos", &d.qListaVencimientos},
        {"qConsultasClientes", &Interior::qConsultasClientes(d)},
        {"qConsultasClientesVenci", &Interior::qConsultasClientesVenci(d)},
        {"qConsultasVencimientos", &Interior::qConsultasVencimientos(d)},
        {"qConsultasClientesConceptos", &Interior::qConsultasClientesConceptos(d)},
        {"qConsultasConceptosClientes", &Interior::qConsultasConceptosClientes(d)},
        {"qContratosCabecera", &d.qContratosCabecera},
        {"qConsultasRenovacion", &Interior::qConsultasRenovacion(d)},
        {"RxConsultasIncrementoIPC", &d.RxConsultasIncrementoIPC},
        {"RxConsultasGeneracionAlbaranesIPC", &d.RxConsultasGeneracionAlbaranesIPC},
    };
    // The point separates thousands and the comma decimals. The same 12000 reads "12.000,000" as a
    // price with 3 decimals and "12.000" as a quantity with 0, so the latter is twelve thousand,
    // not twelve. In RxConsultasIncrementoIPC the session's decimals do not show: 12.5 reads
    // "12,50 %" although percentages are set to 1 decimal.
    const CasoTexto casos[] = {
        {"tLineasAlbaran", "PRECIO", "12.000,000"},
        {"tLineasAlbaran", "IMPORTELINEA", "12.000,000"},
        {"tLineasAlbaran", "DESCUENTO", "12,5%"},
        {"tVencimientos", "IMPORTE", "12.000,000"},
        {"tVencimientos", "FECHAVENCIMIENTO", "01/05/" + a},
        {"tContratosFicha", "TOTALALBARAN", "12.000,000"},
        {"tContratosFicha", "IPC_IMPORTEPENDIENTE", "12.000,000"},
        {"tContratosFicha", "HORAS_CONTRATADAS", "12.000"},
        {"tContratosFicha", "CASOS_CONSUMIDOS", "12.000"},
        {"tContratosFicha", "IPC_INCREMENTOPORCENTAJE", "12,5"},
        {"qListaVencimientos", "IMPORTE", "12.000,000"},
        {"qConsultasClientes", "IMPORTE", "12.000,000"},
        {"qConsultasClientesVenci", "IMPORTE", "12.000,000"},
        {"qConsultasVencimientos", "IMPORTE", "12.000,000"},
        // Ordered by period: last year's due date comes first.
        {"qConsultasVencimientos", "FECHAVENCIMIENTO", "01/05/" + QString::number(anio() - 1)},
        {"qConsultasClientesConceptos", "PRECIO", "12.000,000"},
        {"qConsultasClientesConceptos", "IMPORTE", "12.000,000"},
        {"qConsultasConceptosClientes", "PRECIO", "12.000,000"},
        {"qConsultasConceptosClientes", "IMPORTELINEA", "12.000,000"},
        {"qConsultasConceptosClientes", "DESCUENTO", "12,5"},
        {"qContratosCabecera", "FECHAFIRMA", "15/01/" + a},
        {"qConsultasRenovacion", "FECHACANCELACION", "31/12/" + a},
        // The CPI proposal shows its own fixed formats.
        {"RxConsultasIncrementoIPC", "TOTALALBARAN", QString::fromUtf8("12.000,00 €")},
        {"RxConsultasIncrementoIPC", "TOTALINCREMENTOIPC", QString::fromUtf8("+ 12.000,00 €")},
        {"RxConsultasIncrementoIPC", "PORCENTAJEINCIPC", "12,50 %"},
        {"RxConsultasGeneracionAlbaranesIPC", "TOTALALBARAN", "12.000,000"},
        {"RxConsultasGeneracionAlbaranesIPC", "IPC_IMPORTEPENDIENTE", "12.000,000"},
    };
    for (const CasoTexto &c : casos) {
        SCOPED_TRACE(std::string(c.conjunto) + "." + c.campo);
        db::DataSet *ds = nullptr;
        for (const auto &[nombre, conjunto] : conjuntos)
            if (QLatin1String(nombre) == QLatin1String(c.conjunto)) ds = conjunto;
        ASSERT_NE(ds, nullptr);
        ASSERT_FALSE(ds->isEmpty());
        // Datasets that carry the contract id are moved to the test contract, as other contracts
        // may share the list. The rest are read on whatever row is current after the open.
        if (ds->findField("IDCONTRATOSCABECERA")) {
            ASSERT_TRUE(ds->locate("IDCONTRATOSCABECERA", contrato_));
        }
        EXPECT_EQ(ds->fieldByName(QLatin1String(c.campo)).displayText(), c.texto);
    }
}

TEST_F(FormatosCampos, ReabrirTomaLosDecimalesDelMomento) {
    abrirTodo();
    TDatosComunes &d = *comunes_;
    EXPECT_EQ(d.tVencimientos.fieldByName("IMPORTE").displayText(), "12.000,000");
    // Price goes from 3 decimals to 1 and percentage from 1 to 0. The new figures must be in place
    // before the datasets are reopened below, since that is when they are registered.
    Decimales(1, 0, 0);
    d.tVencimientos.close();
    d.tVencimientos.open();
    Interior::qConsultasConceptosClientes(d).close();
    Interior::qConsultasConceptosClientes(d).open();
    EXPECT_EQ(d.tVencimientos.fieldByName("IMPORTE").displayText(), "12.000,0");
    // 12.5 with no decimals shows as 13: the half goes up, where rounding to the nearest even
    // number would give 12.
    EXPECT_EQ(Interior::qConsultasConceptosClientes(d).fieldByName("DESCUENTO").displayText(), "13");
    EXPECT_EQ(Registro(Interior::qConsultasConceptosClientes(d), "PRECIO")->Decimales(), 1);
}

// Codes, users and months shown as words.
TEST_F(FormatosCampos, TextosDeCodigosUsuariosYMeses) {
    abrirTodo();
    TDatosComunes &d = *comunes_;
    // Today at midnight serves as both ends of the shipment range, so the range covers a single
    // day.
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    d.qContratosAnios.close();
    d.qContratosAnios.open();
    d.qListaEnvios.close();
    d.qListaEnvios.paramByName("PARFECHADESDE").setValue(hoy);
    d.qListaEnvios.paramByName("PARFECHAHASTA").setValue(hoy);
    d.qListaEnvios.open();
    Interior::qConsultasDistribucion(d).close();
    Interior::qConsultasDistribucion(d).paramByName("PARFECHAHASTA").setValue(hoy);
    Interior::qConsultasDistribucion(d).open();
    d.tEnvios.close();
    d.tEnvios.open();
    // The contract is cancelled; its period of last year is the cancelled one.
    ASSERT_TRUE(d.qContratosAnios.locate("ANIO", anio() - 1));
    EXPECT_EQ(d.qContratosAnios.fieldByName("CANCELACION_EN_PERIODO").displayText(), "Si");
    EXPECT_EQ(d.qContratosAnios.fieldByName("CANCELADO").displayText(), "Si");
    // Moving to the test year shows that the period flag belongs to the row: the contract is
    // cancelled, yet this period reads "No".
    ASSERT_TRUE(d.qContratosAnios.locate("ANIO", anio()));
    EXPECT_EQ(d.qContratosAnios.fieldByName("CANCELACION_EN_PERIODO").displayText(), "No");
    // Holds the dataset pointer directly, so no name table is needed; the trace takes the name
    // from the dataset.
    struct Caso {
        db::DataSet *conjunto;
        const char *campo;
        const char *texto;
    };
    // One column name can have different words in different datasets: CANCELADO reads "Cancelado"
    // in tContratosCabecera but "Si" in qContratosCabecera. "Mayo" comes from the due date of 1
    // May, and an empty USUARIOALTA is expected to show as empty text.
    const Caso casos[] = {
        {&d.tContratosCabecera, "CANCELADO", "Cancelado"},
        {&Interior::qConsultasVencimientos(d), "CANCELADO", "Cancelado"},
        {&d.qContratosCabecera, "CANCELADO", "Si"},
        {&Interior::qConsultasVencimientos(d), "FACTURADO", "No"},
        {&Interior::qConsultasVencimientos(d), "CONFIRMADO", "No"},
        {&Interior::qConsultasClientesVenci(d), "FACTURADO", "No"},
        {&Interior::qGenerarAlbaranesLista(d), "CONFIRMADO", "No"},
        {&d.qListaEnvios, "APLICARVACACIONESSN", "No"},
        {&Interior::qConsultasDistribucion(d), "APLICARVACACIONESSN", "No"},
        {&Interior::qConsultasVencimientos(d), "MesVencimiento", "Mayo"},
        {&Interior::qConsultasClientesVenci(d), "MesVencimiento", "Mayo"},
        {&Interior::qGenerarAlbaranesLista(d), "MesVencimiento", "Mayo"},
        {&d.tVencimientos, "MesVencimiento", "Mayo"},
        {&d.qListaVencimientos, "MesVencimiento", "Mayo"},
        {&d.tVencimientos, "ESTADOALBARAN", "No Asignado"},
        {&d.qListaVencimientos, "ESTADOALBARAN", "No Asignado"},
        {&d.qContratosCabecera, "USUARIOALTA", "MGARCIA"},
        {&d.qListaVencimientos, "USUARIOALTA", ""},
        {&Interior::qConsultasDistribucion(d), "CODIGOPOSTAL", "#46011"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.conjunto->name().toStdString() + "." + c.campo);
        ASSERT_FALSE(c.conjunto->isEmpty());
        EXPECT_EQ(c.conjunto->fieldByName(QLatin1String(c.campo)).displayText(), QString::fromUtf8(c.texto));
    }
    // A user id stamped on a concept line shows the user's name.
    ejecutar(QString("UPDATE CONTRATOSLINEASALBARAN SET USUARIOMODIFICACION = 2 WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodoActual(contrato_)));
    // The update went straight to the database, so the open dataset has to be read again before it
    // can show user 2 as MGARCIA.
    d.tLineasAlbaran.close();
    d.tLineasAlbaran.open();
    EXPECT_EQ(d.tLineasAlbaran.fieldByName("USUARIOMODIFICACION").displayText(), "MGARCIA");
}

// A due date billed in a delivery note that has its invoice: the note, the
// invoice and the state as the contract window and the note viewer show them.
TEST_F(FormatosCampos, VencimientoFacturadoConSuAlbaranYSuFactura) {
    // The invoice, the note that points to it and the due dates that point to the note are written
    // in that order, and all before abrirTodo, so that the datasets find the billed state when
    // they open.
    TDatosComunes &d = *comunes_;
    const int periodo = periodoActual(contrato_);
    ejecutar(QString("INSERT INTO FACTURASVENTA (IDFACTURASVENTA, SERIEFACTURA, NUMERO, FECHAALTAFACTURA, CLIENTE, "
                     "EMPRESA) VALUES (9001, 1, 57, '%1-06-30', 2, 1)")
                 .arg(anio()));
    // The amounts are chosen so that the viewer's computed fields can be told from stored ones:
    // 100 gross less 10 of line discounts gives ImporteLineas 90, and 21 of tax plus 5.2 of
    // surcharge gives TotalIVAconRecargo 26.2.
    ejecutar(
        "INSERT INTO ALBARANESVENTA (IDALBARANESVENTA, NUMERO, FECHAALBARAN, ESTADO, PRECIOSCONIVA, "
        "APLICARRECARGOSN, APLICARDTOSOBREIVA, APLICARFINCSOBREIVA, ISP_DOC_ACOGIDO_SN, EMPRESA, SERIEDOCUMENTO, "
        "CLIENTE, REGIMENIVA, FACTURAVENTA, IMPORTEALBARAN, IMPORTEBRUTO, IMPORTEDESCUENTOLINEAS, IMPORTEIVA, "
        "IMPORTERECARGO) VALUES (9001, 33, 'TODAY', 'F', 0, 0, 0, 0, 0, 1, 1, 2, 1, 9001, 12000, 100, 10, 21, 5.2)");
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = 9001, FACTURADO = 1 WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo));
    abrirTodo();
    QString factura;
    // The temporary transaction lives until the end of this statement, long enough for the call,
    // which returns its text through factura. The next line pins that text to a literal, so the
    // later comparisons built on it do not merely compare the function with itself.
    SerieNumeroFactura(db(), *std::make_unique<fb::Transaction>(&db()), 9001, factura);
    ASSERT_EQ(factura, "A-57-30/06/" + QString::number(anio()));
    for (db::DataSet *v : std::initializer_list<db::DataSet *>{&d.tVencimientos, &d.qListaVencimientos}) {
        SCOPED_TRACE(v->name().toStdString());
        ASSERT_TRUE(v->locate("IDALBARAN", 9001));
        // The state uses the long invoice text with its date, while the FACTURA field below has
        // just series and number, "A 57".
        EXPECT_EQ(v->fieldByName("ESTADOALBARAN").displayText(), "Facturado: " + factura);
        EXPECT_EQ(v->fieldByName("ALBARAN").asString(), "ALB 33");
        EXPECT_EQ(v->fieldByName("FACTURA").asString(), "A 57");
        EXPECT_EQ(v->fieldByName("IMPORTEALBARAN").displayText(), "12.000,000");
    }
    // The note viewer, opened on the billed due date of the period.
    ASSERT_TRUE(d.tVencimientos.locate("IDALBARAN", 9001));
    // abrirTodo opened this query before any note id was given, so it is closed, given the id and
    // opened again to obtain the single note.
    Interior::qCabeceraAlbaranVenta(d).close();
    Interior::qCabeceraAlbaranVenta(d).paramByName("ParIdAlbaran").setValue(9001);
    Interior::qCabeceraAlbaranVenta(d).open();
    ASSERT_EQ(Interior::qCabeceraAlbaranVenta(d).recordCount(), 1);
    EXPECT_EQ(Interior::qCabeceraAlbaranVenta(d).fieldByName("ESTADO").displayText(), "(F)Facturado: " + factura);
    EXPECT_EQ(Interior::qCabeceraAlbaranVenta(d).fieldByName("ImporteLineas").displayText(), "90,000");
    EXPECT_EQ(Interior::qCabeceraAlbaranVenta(d).fieldByName("TotalIVAconRecargo").displayText(), "26,200");
    EXPECT_EQ(Interior::qCabeceraAlbaranVenta(d).fieldByName("CodigoSerie").asString(), "ALB");
    // The billing lookups find the note and the contract's last billed date.
    Interior::qDatosAlbaranVenta(d).close();
    Interior::qDatosAlbaranVenta(d).paramByName("PARIDALBARANESVENTA").setValue(9001);
    Interior::qDatosAlbaranVenta(d).open();
    EXPECT_EQ(Interior::qDatosAlbaranVenta(d).fieldByName("ALBARANVENTA").asString(), "ALB/33");
    EXPECT_EQ(Interior::qDatosAlbaranVenta(d).fieldByName("CONTRATO_CODIGO").asString(), "F001");
    Interior::qFechaUltFacturado(d).close();
    Interior::qFechaUltFacturado(d).paramByName("CONTRATO").setValue(contrato_);
    Interior::qFechaUltFacturado(d).open();
    // 1 May is the due date of the billed period, not the note's date of today nor the invoice's
    // 30 June.
    EXPECT_EQ(Interior::qFechaUltFacturado(d).fieldByName("FECHAULTFACTURADO").asDateTime().date(),
              QDate(anio(), 5, 1));
    // Other states, as the viewer writes them.
    for (const auto &[estado, texto] : {std::pair{"A", "Abierto y Pte. Facturar(A)"}, std::pair{"X", "Cancelado (X)"},
                                        std::pair{"Z", "No Asignado"}}) {
        // Each turn rewrites the state letter and reopens the query, which keeps the ParIdAlbaran
        // of 9001 set earlier. Z stands for a letter with no text of its own, and falls back to
        // "No Asignado".
        ejecutar(QString("UPDATE ALBARANESVENTA SET ESTADO = '%1' WHERE IDALBARANESVENTA = 9001").arg(estado));
        Interior::qCabeceraAlbaranVenta(d).close();
        Interior::qCabeceraAlbaranVenta(d).open();
        EXPECT_EQ(Interior::qCabeceraAlbaranVenta(d).fieldByName("ESTADO").displayText(), QString::fromUtf8(texto))
            << estado;
    }
}

}  // namespace
