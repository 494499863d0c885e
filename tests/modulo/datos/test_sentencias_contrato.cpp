// Statements, procedures and small operations of the contract window and of
// the billing lookups: what each changes or finds on a real database.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/modulo/datos/contratos_sql.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Checks the contract window's shared data module by changing real tables and reading them back
// with separate queries, so a result counts only once it is stored. Before each test a contract
// for customer 2 is created with a period for this year and one for last year, and their ids are
// kept. A test then either runs one operation directly or first opens the window's chain: load the
// headers, locate the contract, reopen it. That order matters, because the period shown depends on
// the header row located. Rows written with plain SQL stand for earlier data or for another user's
// changes.
class SentenciasContrato : public ContratosSqlPrueba {
protected:
    // The base class must run first, since it sets up what the helpers used here work on. The
    // period of last year is looked up by its label, so in 2025 anterior_ is the period whose ANIO
    // is 2024.
    void SetUp() override {
        ContratosSqlPrueba::SetUp();
        contrato_ = contrato(tipo(1, "MANT"), 2, "S001", 0);
        periodo_ = periodoActual(contrato_);
        anterior_ = valor(QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND "
                                  "ANIO = %2")
                              .arg(contrato_)
                              .arg(anio() - 1))
                        .toInt();
    }
    // Counts the rows that hang from one period. The table name goes into the text because SQL
    // does not take identifiers as parameters, so it has to be a literal of the test.
    int cuenta(const char *tabla, int periodo) {
        return contar(
            QString("SELECT COUNT(*) FROM %1 WHERE IDCONTRATOSFICHA = %2").arg(QLatin1String(tabla)).arg(periodo));
    }
    // The contract window's chain on the test's contract, this year's period shown.
    void abrirContrato() {
        // An ASSERT that fails here leaves only this helper and not the calling test, which goes
        // on with the contract not opened. The last check makes sure that the period dataset
        // landed on this year's period, which the callers rely on.
        TDatosComunes &d = *comunes_;
        d.CargarContratosCabecera();
        ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
        d.ReabrirContratos();
        ASSERT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    }
    // Ids of the contract, this year's period and last year's. They stay the same through a test
    // even when the dates or the label of a period are rewritten.
    int contrato_ = 0, periodo_ = 0, anterior_ = 0;
};

TEST_F(SentenciasContrato, BorrarVencimientosDeUnPeriodoYMarcarCanceladoYFacturado) {
    TDatosComunes &d = *comunes_;
    // The statement takes the period's id in OLD_ID and removes all the due dates of that period.
    // Last year's single due date has to survive, which shows that the deletion is bound to the
    // period and not to the contract.
    d.IBSQLVencimientos.ParamByName("OLD_ID", periodo_);
    d.IBSQLVencimientos.ExecQuery();
    DatosSesion->ConfirmarCambios(false);
    EXPECT_EQ(cuenta("CONTRATOSVENCIMIENTOS", periodo_), 0);
    EXPECT_EQ(cuenta("CONTRATOSVENCIMIENTOS", anterior_), 1);

    // The date is built from the current year, so the expected values hold whatever year the tests
    // run in.
    const QDateTime fecha(QDate(anio(), 6, 30), QTime(0, 0));
    EXPECT_TRUE(d.MarcarPeriodoCancelado(periodo_, true, fecha, QStringLiteral("Cierre del local")));
    // Written again over the unmarked period it read: another user's mark is there now.
    EXPECT_FALSE(d.MarcarPeriodoCancelado(periodo_, true, fecha, QStringLiteral("Otra causa")));
    DatosSesion->ConfirmarCambios(false);
    // Tail shared by the three reads. The cause read back is the first one, which proves that the
    // refused second call wrote nothing at all.
    const QString f = QString(" FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo_);
    EXPECT_EQ(valor("SELECT CANCELACION_EN_PERIODO" + f).toInt(), 1);
    EXPECT_EQ(valor("SELECT FECHA_CANCELACION" + f).toDateTime().date(), QDate(anio(), 6, 30));
    EXPECT_EQ(valor("SELECT CANCELADO_CAUSA" + f).toString(), "Cierre del local");

    // Both periods are now marked cancelled, in label order, as the cancelled
    // contract on screen shows them.
    abrirContrato();
    // Opens the list for the contract just opened, so it must come after abrirContrato. The rows
    // are walked in the order the query gives them: in 2025 the labels have to come out as 2024,
    // 2025.
    ASSERT_TRUE(d.AbrirPeriodoCancelado());
    db::DataSet &cancelados = *d.dsPeriodoCancelado.dataSet();
    QList<int> anios;
    for (cancelados.first(); !cancelados.eof(); cancelados.next()) anios << cancelados.fieldByName("ANIO").asInteger();
    EXPECT_EQ(anios, (QList<int>{anio() - 1, anio()}));

    // Last year's due date is used because those of this year were deleted at the start of the
    // test.
    const int v = valor(QString("SELECT IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1")
                            .arg(anterior_))
                      .toInt();
    // Marked billed from the state read (not billed, no note); from any other, nothing changes.
    const auto facturado = [&] {
        return valor(QString("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(v))
            .toInt();
    };
    // One attempt to change the billed flag: the state wanted, the delivery note the caller
    // believes the due date has (null for none), whether the call should report a change, and the
    // flag left in the table.
    struct Marca {
        bool facturar;
        QVariant albaran;
        bool cambia;
        int queda;
    };
    const Marca marcas[] = {
        {true, QVariant(), true, 1},   // not billed, as read
        {true, QVariant(), false, 1},  // read unbilled, but billed since
        {false, 9999, false, 1},       // read with a note it does not have
        {false, QVariant(), true, 0},  // billed without note, as read
    };
    // The rows share one due date and must run in this order, as each starts from what the
    // previous one left. The flag goes 0 to 1, stays 1 on the repeated mark, stays 1 when note
    // 9999 does not match, and returns to 0 with the matching null note.
    for (const Marca &m : marcas) {
        SCOPED_TRACE(std::to_string(m.facturar) + " " + m.albaran.toString().toStdString());
        EXPECT_EQ(d.MarcarVencimientoFacturado(v, m.facturar, m.albaran), m.cambia);
        DatosSesion->ConfirmarCambios(false);
        EXPECT_EQ(facturado(), m.queda);
    }
}

TEST_F(SentenciasContrato, FechaDelPeriodoProximoEsElDiaTrasElPeriodoDeHoy) {
    TDatosComunes &d = *comunes_;
    abrirContrato();
    // The period shown ends on 31 December, so the next one starts the day after: in 2025 the
    // answer is 1 January 2026.
    EXPECT_EQ(d.FechaProximoPeriodo().toDateTime().date(), QDate(anio() + 1, 1, 1));
    // A contract with no period holding today has none.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET FECHAINICIO = '%1-01-01', FECHAFIN = '%2-01-01' "
                     "WHERE IDCONTRATOSFICHA = %3")
                 .arg(anio() - 2)
                 .arg(anio() - 1)
                 .arg(periodo_));
    // In 2025 the period now runs from 2023-01-01 to 2024-01-01 and the other one covers 2024, so
    // neither holds today. Nothing is reopened after the update, so the null answer has to come
    // from the stored dates and not from the rows on screen.
    EXPECT_TRUE(d.FechaProximoPeriodo().isNull());
}

// Moving a row one step swaps its position with its neighbour's. The period already has one
// concept line and one address in position 1, and a second of each is added in position 2 so that
// there is something to swap.
TEST_F(SentenciasContrato, SubirYBajarConceptosYDirecciones) {
    TDatosComunes &d = *comunes_;
    ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                     "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, IMPORTELINEA, ANIO) VALUES "
                     "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), "
                     "'Segunda', 2, 1, 1, 1, %2)")
                 .arg(periodo_)
                 .arg(anio()));
    // The address is inserted before the chain is opened, so the list already contains it when it
    // is first read.
    ejecutar(QString("INSERT INTO CONTRATOSENVIOS (IDENVIOS, IDCONTRATOSFICHA, IDCLIENTE, ORDEN, ENVIARSN, "
                     "NOMBREDIRECCION, APLICARVACACIONESSN) VALUES (GEN_ID(GENIDCONTRATOSENVIOS, 1), %1, 2, 2, 1, "
                     "'Segunda', 0)")
                 .arg(periodo_));
    abrirContrato();
    // The addresses' tab opens its list.
    if (!d.tEnvios.active()) d.tEnvios.open();
    // Both moves have the same shape, a flag that is true for up, so they can be run through one
    // table of cases.
    const auto conceptos = [&d](bool subir) { d.MoverLineaConcepto(subir); };
    const auto envios = [&d](bool subir) { d.MoverDireccionEnvio(subir); };
    // The move to run, the list whose current row it acts on, and the table, key and position
    // columns needed to check the result in the database.
    struct Caso {
        std::function<void(bool)> mover;
        db::DataSet *lista;
        bool subir;
        const char *tabla, *clave, *orden;
        int desde;  // the position of the row moved
        int hasta;
    };
    // The cases of each list form a pair and depend on each other: the row in position 2 goes up
    // to 1, and the next case takes that same row from 1 back to 2. The pair ends with the
    // original order.
    const Caso casos[] = {
        {conceptos, &d.tLineasAlbaran, true, "CONTRATOSLINEASALBARAN", "IDCONTRATOSLINEASALBARAN", "NUMEROLINEA", 2, 1},
        {conceptos, &d.tLineasAlbaran, false, "CONTRATOSLINEASALBARAN", "IDCONTRATOSLINEASALBARAN", "NUMEROLINEA", 1,
         2},
        {envios, &d.tEnvios, true, "CONTRATOSENVIOS", "IDENVIOS", "ORDEN", 2, 1},
        {envios, &d.tEnvios, false, "CONTRATOSENVIOS", "IDENVIOS", "ORDEN", 1, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.tabla) + " " + std::to_string(c.desde));
        // Id of the row stored in a given position of this period. It asks the table and not the
        // list, so it shows what the move wrote.
        const auto en = [&](int posicion) {
            return valor(QString("SELECT %1 FROM %2 WHERE IDCONTRATOSFICHA = %3 AND %4 = %5")
                             .arg(QLatin1String(c.clave), QLatin1String(c.tabla))
                             .arg(periodo_)
                             .arg(QLatin1String(c.orden))
                             .arg(posicion))
                .toInt();
        };
        // Both ids are taken before the move, because afterwards the same positions hold the
        // opposite rows. The check above zero stops the test if no row was found to move.
        const int movida = en(c.desde), otra = en(c.hasta);
        ASSERT_GT(movida, 0);
        // The move takes no id: it works on the current row of the list, so the list has to be
        // placed on it first.
        ASSERT_TRUE(c.lista->locate(c.clave, movida));
        c.mover(c.subir);
        // Both ends are checked, as writing only the moved row would leave two rows in one
        // position and none in the other.
        EXPECT_EQ(en(c.hasta), movida);
        EXPECT_EQ(en(c.desde), otra);
        // The list is read again and stays on the row moved.
        EXPECT_EQ(c.lista->fieldByName(c.clave).asInteger(), movida);
    }
}

// Another user reorders the period's concept lines and addresses after this one
// read them: the row this one moves takes one step from where it is stored now,
// not from where this one saw it; the positions stay unique, and the list is read
// again in the stored order, still on the row moved.
TEST_F(SentenciasContrato, ElPasoSeDaDesdeDondeOtroUsuarioDejoLaFila) {
    TDatosComunes &d = *comunes_;
    // Three rows are needed to tell the two behaviours apart: with only two, a step from the place
    // seen and a step from the place stored could not give different valid orders. Each %2 stands
    // twice in the text and a single arg call fills both.
    for (int n : {2, 3}) {
        ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                         "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, IMPORTELINEA, ANIO) VALUES "
                         "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), "
                         "'Linea %2', %2, 1, 1, 1, %3)")
                     .arg(periodo_)
                     .arg(n)
                     .arg(anio()));
        ejecutar(QString("INSERT INTO CONTRATOSENVIOS (IDENVIOS, IDCONTRATOSFICHA, IDCLIENTE, ORDEN, ENVIARSN, "
                         "NOMBREDIRECCION, APLICARVACACIONESSN) VALUES (GEN_ID(GENIDCONTRATOSENVIOS, 1), %1, 2, %2, 1, "
                         "'Direccion %2', 0)")
                     .arg(periodo_)
                     .arg(n));
    }
    abrirContrato();
    if (!d.tEnvios.active()) d.tEnvios.open();
    // One list to test, with the names of its table, key and position columns. No direction is
    // needed, as both cases move up.
    struct Caso {
        std::function<void(bool)> mover;
        db::DataSet *lista;
        const char *tabla, *clave, *orden;
    };
    const Caso casos[] = {
        {[&d](bool subir) { d.MoverLineaConcepto(subir); }, &d.tLineasAlbaran, "CONTRATOSLINEASALBARAN",
         "IDCONTRATOSLINEASALBARAN", "NUMEROLINEA"},
        {[&d](bool subir) { d.MoverDireccionEnvio(subir); }, &d.tEnvios, "CONTRATOSENVIOS", "IDENVIOS", "ORDEN"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabla);
        // The stored order, as ids from the first position on.
        const auto guardado = [&] {
            QList<int> ids;
            fb::Transaction t(&db());
            t.start();
            fb::Statement q(&db(), &t);
            q.prepare(QString("SELECT %1, %2 FROM %3 WHERE IDCONTRATOSFICHA = %4 ORDER BY %2")
                          .arg(QLatin1String(c.clave), QLatin1String(c.orden), QLatin1String(c.tabla))
                          .arg(periodo_));
            q.open();
            QList<int> posiciones;
            while (q.fetch()) {
                ids << q.value(0).toInt();
                posiciones << q.value(1).toInt();
            }
            q.close();
            t.commit();
            EXPECT_EQ(posiciones, QList<int>({1, 2, 3}));
            return ids;
        };
        // Ids as the list holds them in memory, in its own order. Walking the list leaves it at
        // the end, so anything that depends on the current row has to be checked before this is
        // called or after a new locate.
        const auto enLista = [&] {
            QList<int> ids;
            for (c.lista->first(); !c.lista->eof(); c.lista->next()) ids << c.lista->fieldByName(c.clave).asInteger();
            return ids;
        };
        // A fresh read makes the list and the table agree at the start. Without that agreement,
        // the ids taken below would not tell which row is in which position.
        c.lista->close();
        c.lista->open();
        const QList<int> leidos = enLista();
        ASSERT_EQ(leidos, guardado());
        const int primera = leidos[0], segunda = leidos[1], tercera = leidos[2];
        // The other user puts the third first; this one still sees the second in second place.
        ejecutar(QString("UPDATE %1 SET %2 = CASE %3 WHEN %4 THEN 1 WHEN %5 THEN 2 ELSE 3 END "
                         "WHERE IDCONTRATOSFICHA = %6")
                     .arg(QLatin1String(c.tabla), QLatin1String(c.orden), QLatin1String(c.clave))
                     .arg(tercera)
                     .arg(primera)
                     .arg(periodo_));
        ASSERT_TRUE(c.lista->locate(c.clave, segunda));
        // B was seen in position 2 but is stored in 3, so it changes places with A and the result
        // is C, B, A. A step counted from the position seen would have tried to put B first, in
        // the place of C.
        c.mover(true);
        // Stored third, it goes up to second: the other user's first stays first.
        EXPECT_EQ(guardado(), QList<int>({tercera, segunda, primera}));
        // Checked before enLista, which would move the list off this row.
        EXPECT_EQ(c.lista->fieldByName(c.clave).asInteger(), segunda);
        EXPECT_EQ(enLista(), QList<int>({tercera, segunda, primera}));
    }
}

// A special price stored for the customer and the article gives the price, the discount and the
// text that tells where the price comes from. Any existing article serves, so the lowest id is
// taken.
TEST_F(SentenciasContrato, PrecioDeVentaDeUnArticuloParaUnCliente) {
    TDatosComunes &d = *comunes_;
    const QVariant articulo = valor("SELECT MIN(IDARTICULOS) FROM ARTICULOS");
    ejecutar(QString("INSERT INTO PRECIOSESPECIALES (IDPRECIOSESPECIALES, CLIENTE, ARTICULO, PRECIO, DESCUENTO) "
                     "VALUES (9001, 2, %1, 77.5, 5)")
                 .arg(articulo.toInt()));
    const TDatosComunes::TPrecioVenta p =
        d.BuscarPrecioVenta(2, articulo, 1.0, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(p.Precio, 77.5);
    EXPECT_DOUBLE_EQ(p.Descuento, 5);
    EXPECT_EQ(p.Texto, "PRECIO ESPECIAL DEL CLIENTE");
}

TEST_F(SentenciasContrato, AlmacenPorCodigo) {
    TDatosComunes &d = *comunes_;
    // A code typed by the user and the id expected for it, with 0 meaning that no warehouse was
    // found.
    struct Caso {
        QString codigo;
        int id;
    };
    // A warehouse of another group of companies is not this group's, whatever its code.
    ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro')");
    // The foreign warehouse has a code that no other case uses, so finding it could only mean that
    // the group was not taken into account.
    ejecutar("INSERT INTO ALMACENES (IDALMACENES, CODIGO, NOMBRE, GRUPOEMPRESAS) VALUES (990, '77', 'Ajeno', 2)");
    // Codes 02 and 03 give ids 2 and 3; an empty or unknown code gives 0 and not an error. The
    // code with quotes has to be compared as plain text: if it became part of the SQL, its
    // condition would be true for any row and an id could come back.
    for (const Caso &c :
         {Caso{"02", 2}, Caso{"03", 3}, Caso{"", 0}, Caso{"99", 0}, Caso{"02' OR '1' = '1", 0}, Caso{"77", 0}})
        EXPECT_EQ(d.BuscarAlmacen(c.codigo), c.id) << c.codigo.toStdString();
}

// The period stores only the id of a collection address in IDBANCO, and the bank fields of the
// dataset are filled from that address. The account is its four parts joined with spaces: 3058,
// 2100, 12 and 1234567890.
TEST_F(SentenciasContrato, BancoDelPeriodoDesdeSuDomicilioDeCobro) {
    TDatosComunes &d = *comunes_;
    ejecutar(
        "INSERT INTO DOMICILIOSCOBRO (IDDOMICILIOSCOBRO, CLIENTE, DOMICILIOPRINCIPAL, NOMBRE, CODIGOBANCO, "
        "CODIGOSUCURSAL, DC, NUMEROCUENTA) VALUES (9001, 2, 1, 'Caja Rural', '3058', '2100', '12', '1234567890')");
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IDBANCO = 9001 WHERE IDCONTRATOSFICHA = %1").arg(periodo_));
    // The chain is opened after the bank is stored, so the period is read with its IDBANCO already
    // set.
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    d.ReabrirContratos();
    ASSERT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    EXPECT_EQ(d.tContratosFicha.fieldByName("BancoCodigo").asString(), "3058");
    EXPECT_EQ(d.tContratosFicha.fieldByName("BancoNombre").asString(), "Caja Rural");
    EXPECT_EQ(d.tContratosFicha.fieldByName("BancoCuenta").asString(), "3058 2100 12 1234567890");
    // Last year's period has no bank.
    d.qListaAnios.last();
    EXPECT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), anterior_);
    EXPECT_TRUE(d.tContratosFicha.fieldByName("BancoCodigo").asString().isEmpty());
    EXPECT_TRUE(d.tContratosFicha.fieldByName("BancoCuenta").asString().isEmpty());
}

TEST_F(SentenciasContrato, RecibosDevueltosDelClienteDeLasDosClases) {
    TDatosComunes &d = *comunes_;
    // Movements: 1 and 2 returns of customer 2, 3 a return of customer 3, 4 a
    // collection of customer 2.
    struct Movimiento {
        int id, cliente;
        const char *estado;
    };
    // The movements go in before the documents, which refer to them by id. TODAY is a date literal
    // that Firebird turns into the current date.
    for (const Movimiento &m :
         {Movimiento{9001, 2, "D"}, Movimiento{9002, 2, "D"}, Movimiento{9003, 3, "D"}, Movimiento{9004, 2, "C"}})
        ejecutar(QString("INSERT INTO MOVIMIENTOSCOBRO (IDMOVIMIENTOSCOBRO, FECHAMOVIMIENTO, ESTADO, CLIENTEORIGEN) "
                         "VALUES (%1, 'TODAY', '%2', %3)")
                     .arg(m.id)
                     .arg(QLatin1String(m.estado))
                     .arg(m.cliente));
    // Documents: returned (B) through movement 9001; one through 9004 still
    // pending (P); one of customer 3 returned.
    struct Documento {
        int id, movimiento;
        const char *estado;
    };
    for (const Documento &doc : {Documento{9101, 9001, "B"}, Documento{9102, 9004, "P"}, Documento{9103, 9003, "B"}})
        ejecutar(
            QString("INSERT INTO DOCUMENTOSCOBRO (IDDOCUMENTOSCOBRO, NUMERODOCUMENTO, ESTADO, MOVIMIENTODEVOLUCION, "
                    "DOCUMENTOMANUAL) VALUES (%1, %1, '%2', %3, 0)")
                .arg(doc.id)
                .arg(QLatin1String(doc.estado))
                .arg(doc.movimiento));
    struct Caso {
        int cliente, devueltos;
    };
    // Customer 2: document 9101 and the unmatched return 9002; customer 3: document 9103 only.
    for (const Caso &c : {Caso{2, 2}, Caso{3, 1}, Caso{4, 0}}) {
        // The query is closed before the customer changes and opened again, so that it runs with
        // the new value. Return 9001 has its document 9101 and counts once, not twice; movement
        // 9004 adds nothing because it is a collection and its document is pending.
        Interior::qDev(d).close();
        Interior::qDev(d).paramByName("parcliente").setValue(c.cliente);
        Interior::qDev(d).open();
        EXPECT_EQ(Interior::qDev(d).recordCount(), c.devueltos) << "cliente " << c.cliente;
    }
}

// Two ways of handling the same database error: the list of contracts turns it into a notice and
// returns normally, while the templates let it reach the caller. In both, the dataset is left
// closed.
TEST_F(SentenciasContrato, LosReabridoresInformanYSoloLasPlantillasLlegan) {
    TDatosComunes &d = *comunes_;
    // Answers are queued beforehand so that no notice waits for a user. The record is then
    // emptied, so whatever it holds later was shown by this test.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    // A table that does not exist makes the opening fail in the database itself, not in the
    // program's own code.
    d.qContratosCabecera.sql().setText("SELECT NADA FROM TABLAQUENOEXISTE");
    EXPECT_NO_THROW(d.ReabrirListaContratos());
    EXPECT_FALSE(d.qContratosCabecera.active());
    EXPECT_FALSE(ui::DialogService::instance().record().isEmpty());
    d.tFormularios.selectSQL().setText("SELECT NADA FROM TABLAQUENOEXISTE");
    EXPECT_ANY_THROW(d.ReabrirFormularios());
    EXPECT_FALSE(d.tFormularios.active());
}

// Running the general query has no effect on the period being edited: the edit stays open, the
// typed text stays in memory, the list of years stays on its row and nothing is written.
TEST_F(SentenciasContrato, UnaConsultaGeneralNoTocaElPeriodoEnEdicion) {
    TDatosComunes &d = *comunes_;
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    d.ReabrirContratos();
    d.tContratosFicha.edit();
    // Typed but not posted, so the text exists only in the dataset's edit buffer.
    d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("a medio escribir");
    d.qConsulta.close();
    d.qConsulta.sql().setText("SELECT IDCONTRATOSFICHA, ANIO FROM CONTRATOSFICHA ORDER BY ANIO");
    d.qConsulta.open();
    // The empty loop is intended: it visits all the rows, among them periods other than the one in
    // edit, so an effect tied to moving through the query would show up in the checks below.
    for (d.qConsulta.first(); !d.qConsulta.eof(); d.qConsulta.next()) {
    }
    d.qConsulta.close();
    EXPECT_TRUE(d.tContratosFicha.isEditing());
    EXPECT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    EXPECT_EQ(d.tContratosFicha.fieldByName("OBSERVACIONES").asString(), "a medio escribir");
    EXPECT_EQ(d.qListaAnios.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    // The column is still null in the table, which proves that the query did not post the edit on
    // its way.
    EXPECT_TRUE(
        valor(QString("SELECT OBSERVACIONES FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo_)).isNull());
    // Drops the unfinished edit, so the test ends without storing it.
    d.tContratosFicha.cancel();
}

// Any error other than a database error reopening a list is a notice with the
// list's own text, and the window goes on.
TEST_F(SentenciasContrato, LosReabridoresAvisanConElTextoDeSuLista) {
    TDatosComunes &d = *comunes_;
    // Thrown from the event that follows the opening, so the SQL itself succeeds and the failure
    // is not a database error.
    const auto falla = [](db::DataSet &) { throw std::runtime_error("fallo al abrir"); };
    // The failing event is set by one function and the list reopened by another, so each case
    // starts failing only when its turn comes.
    struct Caso {
        const char *nombre;
        std::function<void()> preparar;
        std::function<void()> reabrir;
        const char *aviso;
    };
    const Caso casos[] = {
        {"qFiltrosBusquedas", [&] { d.qFiltrosBusquedas.afterOpen = falla; }, [&] { d.ReabrirListaFiltrosBusquedas(); },
         "Error al abrir FiltrosBusquedas"},
        {"tFiltrosBusquedas", [&] { d.tFiltrosBusquedas.afterOpen = falla; }, [&] { d.ReabrirFiltrosBusquedas(); },
         "Error al abrir FiltrosBusquedas"},
        {"qContratosCabecera", [&] { d.qContratosCabecera.afterOpen = falla; }, [&] { d.ReabrirListaContratos(); },
         "Error al abrir Query modo Lista"},
        {"tContratosCabecera", [&] { d.tContratosCabecera.afterOpen = falla; }, [&] { d.ReabrirContratos(); },
         "Error al abrir Contratos"},
        {"tTiposContratos", [&] { d.tTiposContratos.afterOpen = falla; }, [&] { d.ReabrirTiposContratos(); },
         "Error al abrir Tipos de Contratos"},
        {"qTiposContratos", [&] { d.qTiposContratos.afterOpen = falla; }, [&] { d.ReabrirListaTiposContratos(); },
         "Error al abrir Query modo Lista"},
        {"tFormasDistribucion", [&] { d.tFormasDistribucion.afterOpen = falla; },
         [&] { d.ReabrirFormasDistribucion(); }, "Error al abrir Formas de Distribución"},
        {"qFormasDistribucion", [&] { d.qFormasDistribucion.afterOpen = falla; },
         [&] { d.ReabrirListaFormasDistribucion(); }, "Error al abrir Query modo Lista"},
        {"tLineasProducto", [&] { d.tLineasProducto.afterOpen = falla; }, [&] { d.ReabrirLineasProducto(); },
         "Error al abrir Formas de Distribución"},
        {"qIncongruenciasCancelacion", [&] { d.qIncongruenciasCancelacion.afterOpen = falla; },
         [&] { d.ReabrirIncongruenciasCancelacion(); }, "Error al abrir Query modo Lista"},
        {"qContratosAnios", [&] { d.qContratosAnios.afterOpen = falla; }, [&] { d.ReabrirListaContratosAnios(); },
         "Error al abrir Query modo Lista Contratos Años"},
    };
    // The events set by earlier cases stay in place during the later ones. Each case still has to
    // give exactly one notice, because the record is emptied before each reopening.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        ui::DialogService::instance().setScript({ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        EXPECT_NO_THROW(c.reabrir());
        const auto &r = ui::DialogService::instance().record();
        // The size is asserted first, as reading the first notice of an empty record would not be
        // valid.
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].text, QString::fromUtf8(c.aviso));
    }
    // The template stores let every error reach their caller.
    d.tListados.afterOpen = falla;
    // The exception has to arrive with its own type and not wrapped in another or turned into a
    // notice.
    EXPECT_THROW(d.ReabrirListados(), std::runtime_error);
}

// The new period that the period dataset proposes after the latest one, by
// the latest's periodicity code; every code without a rule of its own is one year.
TEST_F(SentenciasContrato, PeriodoNuevoPorCodigoDePeriodicidad) {
    // The code and the latest period's label and end go in; the label, start and end expected for
    // the new period come out.
    TDatosComunes &d = *comunes_;
    struct Caso {
        int codigo, anioUltimo;
        QDate finUltimo;
        int anio;
        QDate inicio, fin;
    };
    // The new period starts the day after the latest ends. Code 102 lasts two years, 103 three,
    // 106 four and 107 five, and the label advances by as many; 104 lasts eighteen months, 105
    // eight and the rest twelve, with the label one year on. With 102, an end on 28 February 2022
    // gives 1 March 2022 to 29 February 2024, so the end is the day before the anniversary and
    // respects leap years.
    const Caso casos[] = {
        {102, 2020, QDate(2022, 2, 28), 2022, QDate(2022, 3, 1), QDate(2024, 2, 29)},
        {103, 2020, QDate(2020, 12, 31), 2023, QDate(2021, 1, 1), QDate(2023, 12, 31)},
        {106, 2020, QDate(2020, 12, 31), 2024, QDate(2021, 1, 1), QDate(2024, 12, 31)},
        {107, 2020, QDate(2020, 12, 31), 2025, QDate(2021, 1, 1), QDate(2025, 12, 31)},
        {104, 2020, QDate(2020, 12, 31), 2021, QDate(2021, 1, 1), QDate(2022, 6, 30)},
        {105, 2020, QDate(2021, 1, 31), 2021, QDate(2021, 2, 1), QDate(2021, 9, 30)},
        {12, 2020, QDate(2020, 12, 31), 2021, QDate(2021, 1, 1), QDate(2021, 12, 31)},
        {4, 2020, QDate(2021, 2, 28), 2021, QDate(2021, 3, 1), QDate(2022, 2, 28)},
        {108, 2020, QDate(2020, 12, 31), 2021, QDate(2021, 1, 1), QDate(2021, 12, 31)},
    };
    // Only one period may remain. Last year's label is later than the 2020 written below, so that
    // period would be taken as the latest.
    ejecutar(QString("DELETE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(anterior_));
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        // The latest period is always stored with a length of one year, whatever its code, so a
        // longer proposal can only come from the code. Its warehouse is made different from the
        // session's default, to show that the new period does not copy it. The arguments fill the
        // markers by number: the period's id goes to %5 and the warehouse to %6, although %6 comes
        // first in the text.
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TIPOVENCIMIENTOS = %1, ANIO = %2, FECHAINICIO = '%3', "
                         "FECHAFIN = '%4', IDALMACENFICHA = %6 WHERE IDCONTRATOSFICHA = %5")
                     .arg(c.codigo)
                     .arg(c.anioUltimo)
                     .arg(c.finUltimo.addYears(-1).addDays(1).toString(Qt::ISODate), c.finUltimo.toString(Qt::ISODate))
                     .arg(periodo_)
                     .arg(ContextoDeLaSesion().AlmacenDefecto == 3 ? 2 : 3));
        // The dataset has to read the rewritten period before the append, since the proposal is
        // built from it.
        d.ReabrirContratos();
        d.tContratosFicha.append();
        db::DataSet &f = d.tContratosFicha;
        EXPECT_EQ(f.fieldByName("ANIO").asInteger(), c.anio);
        EXPECT_EQ(f.fieldByName("FECHAINICIO").asDateTime().date(), c.inicio);
        EXPECT_EQ(f.fieldByName("FECHAFIN").asDateTime().date(), c.fin);
        EXPECT_EQ(f.fieldByName("TIPOVENCIMIENTOS").asInteger(), c.codigo);
        EXPECT_EQ(f.fieldByName("IDALMACENFICHA").asInteger(), ContextoDeLaSesion().AlmacenDefecto);
        // The proposal also remembers which period it follows.
        EXPECT_EQ(d.IdPeriodoAnterior, periodo_);
        // Nothing is stored, so the next case again finds a single period to start from.
        f.cancel();
    }
}

// What the period's and lines' writes leave alone: the CPI columns that the
// CPI runs write, the creation stamp and, on lines, the period label.
TEST_F(SentenciasContrato, LaEscrituraDelPeriodoNoPisaLoQueEscribenOtros) {
    // The period is read before the other writes arrive, so the dataset holds old values for those
    // columns. Any of them included in its update would put the old value back, and the checks at
    // the end would notice.
    TDatosComunes &d = *comunes_;
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    d.ReabrirContratos();
    ASSERT_EQ(d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    // Meanwhile a CPI run and another user write the period and its line.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 555, IPC_INCREMENTOPORCENTAJE = 3, "
                     "IPC_APLICADOSN = 1, USUARIOALTA = 1, FECHAALTA = '2001-01-01' WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo_));
    ejecutar(QString("UPDATE CONTRATOSLINEASALBARAN SET ANIO = 1999 WHERE IDCONTRATOSFICHA = %1").arg(periodo_));
    // One ordinary field and one CPI field that the user does choose are changed, to show that the
    // exclusion is by column and does not cover everything named IPC.
    d.tContratosFicha.edit();
    d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("revisado");
    d.tContratosFicha.fieldByName("IPC_OPCIONCOBROPENDIENTE").setValue(1);
    d.tLineasAlbaran.first();
    d.tLineasAlbaran.edit();
    d.tLineasAlbaran.fieldByName("NOMBREARTICULO").setValue("Revisión anual");
    // The line is posted while its period is still being edited, and the period after it.
    d.tLineasAlbaran.post();
    d.tContratosFicha.post();
    const QString f = QString(" FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo_);
    EXPECT_EQ(valor("SELECT OBSERVACIONES" + f).toString(), "revisado");
    EXPECT_EQ(valor("SELECT IPC_OPCIONCOBROPENDIENTE" + f).toInt(), 1);
    // These values were written after the dataset was read, so finding them intact means that the
    // update left those columns out.
    EXPECT_DOUBLE_EQ(valor("SELECT IPC_IMPORTEPENDIENTE" + f).toDouble(), 555);
    EXPECT_DOUBLE_EQ(valor("SELECT IPC_INCREMENTOPORCENTAJE" + f).toDouble(), 3);
    EXPECT_EQ(valor("SELECT IPC_APLICADOSN" + f).toInt(), 1);
    EXPECT_EQ(valor("SELECT USUARIOALTA" + f).toInt(), 1);
    EXPECT_EQ(valor("SELECT FECHAALTA" + f).toDateTime().date(), QDate(2001, 1, 1));
    // The modification stamp is written by the post, as the test never sets it, while the creation
    // user stays at 1.
    EXPECT_EQ(valor("SELECT USUARIOMODIFICACION" + f).toInt(), 2);
    const QString l = QString(" FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(periodo_);
    EXPECT_EQ(valor("SELECT NOMBREARTICULO" + l).toString(), QString::fromUtf8("Revisión anual"));
    EXPECT_EQ(valor("SELECT ANIO" + l).toInt(), 1999);
}

// Dates without time: the header's signing and cancellation dates (an empty
// cancellation, read as a date before 1900, stays empty), the period's start
// and end and the due date.
TEST_F(SentenciasContrato, LasFechasSeGuardanSinHora) {
    TDatosComunes &d = *comunes_;
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    d.ReabrirContratos();
    // A cancellation date as given to the header and as it should be stored.
    struct Caso {
        QVariant cancelacion;
        QVariant esperada;  // null: stays empty
    };
    // The time has hours, minutes and seconds, so losing only a part of it would still be noticed.
    const QDateTime firma(QDate(anio(), 2, 3), QTime(17, 45, 12));
    // The first case stores 30 September at 8:15 as 30 September at midnight. The other two end in
    // null; as they follow a stored date, they also show that a cancellation can be emptied again.
    for (const Caso &c :
         {Caso{QDateTime(QDate(anio(), 9, 30), QTime(8, 15)), QDate(anio(), 9, 30)},
          Caso{QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QVariant()}, Caso{QVariant(), QVariant()}}) {
        SCOPED_TRACE(c.cancelacion.toString().toStdString());
        d.tContratosCabecera.edit();
        d.tContratosCabecera.fieldByName("FECHAFIRMA").setValue(firma);
        d.tContratosCabecera.fieldByName("FECHACANCELACION").setValue(c.cancelacion);
        d.tContratosCabecera.post();
        const QString h = QString(" FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(contrato_);
        EXPECT_EQ(valor("SELECT FECHAFIRMA" + h).toDateTime(), QDateTime(firma.date(), QTime(0, 0)));
        const QVariant guardada = valor("SELECT FECHACANCELACION" + h);
        // A null cannot be compared as a date, so the empty case is checked on the column itself.
        if (c.esperada.isNull()) {
            EXPECT_TRUE(guardada.isNull());
        } else {
            EXPECT_EQ(guardada.toDateTime(), QDateTime(c.esperada.toDate(), QTime(0, 0)));
        }
    }
    // The period stays in edit while its due date is opened, changed and posted, and is posted
    // last.
    d.tContratosFicha.edit();
    d.tContratosFicha.fieldByName("FECHAINICIO").setValue(QDateTime(QDate(anio(), 1, 1), QTime(9, 0)));
    d.tContratosFicha.fieldByName("FECHAFIN").setValue(QDateTime(QDate(anio(), 12, 31), QTime(23, 59)));
    d.tVencimientos.close();
    d.tVencimientos.open();
    d.tVencimientos.edit();
    d.tVencimientos.fieldByName("FECHAVENCIMIENTO").setValue(QDateTime(QDate(anio(), 7, 1), QTime(12, 30)));
    d.tVencimientos.post();
    d.tContratosFicha.post();
    const QString f = QString(" FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo_);
    EXPECT_EQ(valor("SELECT FECHAINICIO" + f).toDateTime().time(), QTime(0, 0));
    // 31 December at 23:59 must stay on 31 December: the time is cut off, not rounded up to the
    // next day.
    EXPECT_EQ(valor("SELECT FECHAFIN" + f).toDateTime(), QDateTime(QDate(anio(), 12, 31), QTime(0, 0)));
    EXPECT_EQ(
        valor(QString("SELECT FECHAVENCIMIENTO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo_))
            .toDateTime(),
        QDateTime(QDate(anio(), 7, 1), QTime(0, 0)));
}

// A new shipping address of a period follows the last one and belongs to the
// contract's customer; the address card stamps what it stores.
TEST_F(SentenciasContrato, DireccionNuevaDelPeriodoYFichaDeLaDireccion) {
    TDatosComunes &d = *comunes_;
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", contrato_));
    d.ReabrirContratos();
    // The list is read again and must have a single address, so the position expected for the new
    // one is 1 + 1 = 2.
    d.tEnvios.close();
    d.tEnvios.open();
    ASSERT_EQ(d.tEnvios.recordCount(), 1);
    d.tEnvios.append();
    // These values are there right after the append, before anything is typed: the position,
    // shipping on, holidays not applied, and the customer and period taken from the contract that
    // is open.
    EXPECT_EQ(d.tEnvios.fieldByName("ORDEN").asInteger(), 2);
    EXPECT_EQ(d.tEnvios.fieldByName("ENVIARSN").asInteger(), 1);
    EXPECT_EQ(d.tEnvios.fieldByName("APLICARVACACIONESSN").asInteger(), 0);
    EXPECT_EQ(d.tEnvios.fieldByName("IDCLIENTE").asInteger(), 2);
    EXPECT_EQ(d.tEnvios.fieldByName("IDCONTRATOSFICHA").asInteger(), periodo_);
    d.tEnvios.fieldByName("NOMBREDIRECCION").setValue("Almacén");
    d.tEnvios.post();
    // The id is read from the dataset after the post and not assumed, and the SQL checks below use
    // it to find this row.
    const int nueva = d.tEnvios.fieldByName("IDENVIOS").asInteger();
    const QString e = QString(" FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(nueva);
    EXPECT_EQ(valor("SELECT ORDEN" + e).toInt(), 2);
    EXPECT_EQ(valor("SELECT USUARIOALTA" + e).toInt(), 2);

    // The card is another dataset that reads one address by its id, so it is closed to take the
    // new id and then opened.
    d.tEnvio.close();
    d.tEnvio.paramByName("PARIDENVIOS").setValue(nueva);
    d.tEnvio.open();
    ASSERT_EQ(d.tEnvio.fieldByName("NOMBREDIRECCION").asString(), QString::fromUtf8("Almacén"));
    d.tEnvio.edit();
    // Position 5 leaves a gap after 1, and it is stored as given: the card does not renumber the
    // addresses.
    d.tEnvio.fieldByName("ORDEN").setValue(5);
    d.tEnvio.fieldByName("ENVIARSN").setValue(0);
    d.tEnvio.post();
    EXPECT_EQ(valor("SELECT ORDEN" + e).toInt(), 5);
    EXPECT_EQ(valor("SELECT ENVIARSN" + e).toInt(), 0);
    // The test sets neither the user nor the date of modification, so both come from the card's
    // post.
    EXPECT_EQ(valor("SELECT USUARIOMODIFICACION" + e).toInt(), 2);
    EXPECT_FALSE(valor("SELECT FECHAMODIFICACION" + e).isNull());
}

}  // namespace
