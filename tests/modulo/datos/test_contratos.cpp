// The contract chain and its record rules on a fresh demo database, through
// DatosComunes as the contract window drives it.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }
}  // namespace

using tarvo::test::kPassword;
using tarvo::test::kUser;

namespace {

// Builds midnight of a day given as day, month, year: F(1, 5, 2026) is 1 May 2026 at 00:00, the
// value a stored date without a time of day compares equal to.
QDateTime F(int d, int m, int y) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// Adds to the base fixture one contract type and a way to make contracts on it. Each test drives
// the data module through comunes_ and then reads the tables back by SQL with valor and contar, so
// that what was really stored is checked apart from what the datasets show.
class DatosComunesTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // The contract's type must exist before a contract can name it. Its key comes from a
        // generator and its article is the lowest one in the demo data, so neither number is fixed
        // here.
        ejecutar(
            "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
            "IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (GEN_ID(GENIDCONTRATOSTIPOS, 1), 'MANT', "
            "'Mantenimiento', 1, 1, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), 1)");
        // The key is read back by the code 'MANT' because the generator chose it during the
        // insert.
        tipo_ = valor("SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE CODIGO = 'MANT'").toInt();
    }

    // A new contract made as the contract window makes it: a navigation row,
    // the header filled from the chosen customer, then its first period.
    int nuevoContrato(int cliente, const QString &codigo) {
        TDatosComunes &d = *comunes_;
        // Loads the navigation list just when it is closed, so a second contract in the same test
        // is appended to the list already open.
        if (!d.RxContratosCabecera.active()) d.CargarContratosCabecera();
        d.RxContratosCabecera.append();
        db::DataSet &c = d.tContratosCabecera;
        // Appending to the navigation list must have put the header dataset into insert as well.
        // The field values below are written to that header, not to the navigation row.
        EXPECT_EQ(c.state(), db::State::Insert);
        c.fieldByName("IDCONTRATOSTIPOS").setValue(tipo_);
        c.fieldByName("IDCLIENTE").setValue(cliente);
        c.fieldByName("CODIGO").setValue(codigo);
        c.fieldByName("NOMBRE").setValue("Contrato " + codigo);
        // Copies the customer's identity into the header. The target is the column name plus
        // CLIENTE, as NOMBRE to NOMBRECLIENTE, except NIF, whose target is NIFCLIENTES.
        for (const char *n : {"NOMBRE", "CODIGO", "RAZONSOCIAL", "NIF"}) {
            const QString destino =
                QString::fromLatin1(n) == "NIF" ? "NIFCLIENTES" : QString::fromLatin1(n) + "CLIENTE";
            c.fieldByName(destino).setValue(
                valor(QString("SELECT %1 FROM CLIENTES WHERE IDCLIENTES = %2").arg(n).arg(cliente)));
        }
        // The post goes through the navigation row, and the header is stored along with it. A new
        // contract has no period yet, so the period dataset is expected to be in insert straight
        // afterwards.
        d.RxContratosCabecera.post();
        EXPECT_EQ(d.tContratosFicha.state(), db::State::Insert);
        // The series is the one value given by hand. The year and the dates are filled in by the
        // data module, as the first test checks.
        d.tContratosFicha.fieldByName("IDSERIE").setValue(1);
        d.tContratosFicha.post();
        // Returns the header's key, not the period's. Tests that need the period look it up in
        // CONTRATOSFICHA by this key.
        return c.fieldByName("IDCONTRATOSCABECERA").asInteger();
    }

    // Key of the 'MANT' type, set by SetUp for each test and used by nuevoContrato, so it has to
    // be filled before a contract is made.
    int tipo_ = 0;
};

// Makes a contract with the helper and checks by SQL what the data module filled in by itself: the
// period's year and end, the creating user, and one address derived from the customer.
TEST_F(DatosComunesTest, UnContratoNuevoTienePrimerPeriodoYDireccionDelCliente) {
    const int id = nuevoContrato(1, "C001");
    TDatosComunes &d = *comunes_;
    const QDate hoy = QDate::currentDate();
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(id)), 1);
    EXPECT_EQ(valor(QString("SELECT ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt(),
              hoy.year());
    // The end date is inclusive, one year less a day from today: a contract made on 10 May 2026
    // ends on 9 May 2027, so the following period can start on the 10th without overlap.
    EXPECT_EQ(valor(QString("SELECT FECHAFIN FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(id))
                  .toDateTime()
                  .date(),
              hoy.addYears(1).addDays(-1));
    // The helper does not set the creating user, so the value comes from the data module's own
    // insert rules.
    EXPECT_EQ(
        valor(QString("SELECT USUARIOALTA FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt(), 2);
    // A first period has no earlier one to copy from, so making it must not leave copy mode on.
    EXPECT_FALSE(d.CopiandoPeriodoSN);
    // Customer 1 has ship-to addresses and a company name other than its name.
    const QString dir = QString(
                            "FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                            "E.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1")
                            .arg(id);
    // Addresses hang from the period and not from the contract, hence the join through
    // CONTRATOSFICHA. Posting the period must have made exactly one address, without the helper
    // asking for it.
    EXPECT_EQ(contar("SELECT COUNT(*) " + dir), 1);
    EXPECT_EQ(valor("SELECT E.NOMBREDIRECCION " + dir).toString(), "HOTELES LAS ARENAS, S.A.");
    EXPECT_EQ(valor("SELECT E.PERSONACONTACTO " + dir).toString(), "Hotel Las Arenas");
    EXPECT_EQ(valor("SELECT E.DIRECCIONNORMAL " + dir).toString(), QString::fromUtf8("C/ Eugenia Viñes, 22"));
    EXPECT_EQ(valor("SELECT E.ORDEN " + dir).toInt(), 1);
    EXPECT_EQ(valor("SELECT E.ENVIARSN " + dir).toInt(), 1);
    // The address repeats its period's year, which has to agree with the ANIO checked above.
    EXPECT_EQ(valor("SELECT E.ANIO " + dir).toInt(), hoy.year());
}

// Covers the fallback: with no ship-to address on file, the first address is built from the
// customer's own record.
TEST_F(DatosComunesTest, PrimeraDireccionSinDireccionDeEnvioTomaLaDelCliente) {
    // Without this delete, a ship-to address of customer 4 could supply the data and the fallback
    // would not be reached.
    ejecutar("DELETE FROM DIRECCIONESENVIO WHERE CLIENTE = 4");
    // Making the company name equal to the name sets up the case in which a contact would only
    // repeat the address's name. The telephone gets a known value to compare with.
    ejecutar("UPDATE CLIENTES SET RAZONSOCIAL = NOMBRE, TELEFONO1 = '900 000 001' WHERE IDCLIENTES = 4");
    const int id = nuevoContrato(4, "C002");
    const QString dir = QString(
                            "FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                            "E.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1")
                            .arg(id);
    EXPECT_EQ(valor("SELECT E.NOMBREDIRECCION " + dir).toString(), "Ayuntamiento de Burjassot");
    // Name and company name are the same here, so the contact stays null and not an empty or
    // repeated text. The next test has them differ, and there the name goes to the contact.
    EXPECT_TRUE(valor("SELECT E.PERSONACONTACTO " + dir).isNull());
    EXPECT_EQ(valor("SELECT E.DIRECCIONNORMAL " + dir).toString(), "Pl. Emilio Castelar, 1");
    EXPECT_EQ(valor("SELECT E.TELEFONONORMAL " + dir).toString(), "900 000 001");
    EXPECT_EQ(valor("SELECT E.NIFDIRECCION " + dir).toString(), "P4607800B");
}

// The customer's columns are wider than the address's: the first address takes
// what fits of each (the customer keeps them whole) and is made all the same.
TEST_F(DatosComunesTest, PrimeraDireccionConTextosDelClienteMasLargosTomaLoQueCabe) {
    // Takes the same fallback path as the previous test, so the long texts written below are the
    // ones the address is built from.
    ejecutar("DELETE FROM DIRECCIONESENVIO WHERE CLIENTE = 4");
    // Each column is filled with a letter of its own, so a text that landed in the wrong address
    // column would show up in the comparison and not just one of the wrong length.
    const QString nombre = QString(128, QLatin1Char('N')), razon = QString(128, QLatin1Char('R'));
    const QString direccion = QString(1024, QLatin1Char('D')), localidad = QString(128, QLatin1Char('L'));
    const QString provincia = QString(128, QLatin1Char('P'));
    ejecutar(QString("UPDATE CLIENTES SET NOMBRE = '%1', RAZONSOCIAL = '%2', DIRECCION = '%3', LOCALIDAD = '%4', "
                     "PROVINCIA = '%5' WHERE IDCLIENTES = 4")
                 .arg(nombre, razon, direccion, localidad, provincia));
    const int id = nuevoContrato(4, "C003");
    // Shortening the texts is silent: making the contract must not have raised any dialog.
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
    const QString dir = QString(
                            "FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                            "E.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1")
                            .arg(id);
    // An assertion that stops the test, since each value read below comes from this row.
    ASSERT_EQ(contar("SELECT COUNT(*) " + dir), 1);
    // The company name fits whole with its 128 characters. The others are cut from the left: the
    // name from 128 to 50, the street from 1024 to 128, the town from 128 to 35 and the province
    // from 128 to 25.
    EXPECT_EQ(valor("SELECT E.NOMBREDIRECCION " + dir).toString(), razon);
    EXPECT_EQ(valor("SELECT E.PERSONACONTACTO " + dir).toString(), nombre.left(50));
    EXPECT_EQ(valor("SELECT E.DIRECCIONNORMAL " + dir).toString(), direccion.left(128));
    EXPECT_EQ(valor("SELECT E.LOCALIDADNORMAL " + dir).toString(), localidad.left(35));
    EXPECT_EQ(valor("SELECT E.PROVINCIANORMAL " + dir).toString(), provincia.left(25));
    // The cut applies to the copy alone, and the customer still has all 1024 characters.
    EXPECT_EQ(valor("SELECT DIRECCION FROM CLIENTES WHERE IDCLIENTES = 4").toString(), direccion);
}

// Shapes an existing period by SQL with values that tell copying, shifting and resetting apart,
// appends a new period through the dataset, and compares the result before and after the post. It
// ends by deleting from the new period to show that the source keeps its rows.
TEST_F(DatosComunesTest, PeriodoNuevoDesdeElUltimoCopiaLineasYDirecciones) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(1, "C003");
    const int periodo =
        valor(QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt();
    // The source period runs two years, from 1 March 2020 to 28 February 2022, next to a leap day.
    // That makes both the length of the new period and the handling of month ends visible.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = 2020, TIPOVENCIMIENTOS = 102, FECHAINICIO = '2020-03-01', "
                     "FECHAFIN = '2022-02-28', IDALMACENFICHA = 2, TOTALALBARAN = 150, REFERENCIAALBARAN = 'REF' "
                     "WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo));
    // The two lines, of 100 and 50, add up to the 150 set as the period's total, so header and
    // lines agree before the copy.
    ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                     "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, IMPORTELINEA, ANIO) VALUES "
                     "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), "
                     "'Revisión', 1, 2, 50, 100, 2020)")
                 .arg(periodo));
    ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                     "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, IMPORTELINEA, ANIO) VALUES "
                     "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), "
                     "'Materiales', 2, 1, 50, 50, 2020)")
                 .arg(periodo));
    // These address values are the ones the copy must change: the holidays move on, and the flags,
    // route, zone and label note go back to their starting state. ENVIARSN is set to 0 so that its
    // return to 1 can be seen.
    ejecutar(
        QString("UPDATE CONTRATOSENVIOS SET FECHAINICIOVACACIONES = '2020-02-29', FECHAFINVACACIONES = "
                "'2020-03-15', APLICARVACACIONESSN = 1, IDRUTA = 1, IDZONA = 1, OBSERVACIONESETIQUETA = 'Etiqueta', "
                "ENVIARSN = 0 WHERE IDCONTRATOSFICHA = %1")
            .arg(periodo));
    // The updates above went by SQL behind the open datasets, so the contract is reopened before
    // the append; otherwise the copy could start from values read earlier.
    d.ReabrirContratos();
    // On a contract that already has a period, append starts a copy: the flag goes on and
    // IdPeriodoAnterior keeps the key of the source period.
    d.tContratosFicha.append();
    EXPECT_TRUE(d.CopiandoPeriodoSN);
    EXPECT_EQ(d.IdPeriodoAnterior, periodo);
    db::DataSet &f = d.tContratosFicha;
    // The new period starts the day after the old one ends, 28 February 2022 plus one day, and
    // lasts two years like its source. It therefore ends on 29 February 2024, a leap day, and not
    // on the 28th.
    EXPECT_EQ(f.fieldByName("ANIO").asInteger(), 2022);
    EXPECT_EQ(f.fieldByName("FECHAINICIO").asDate(), QDate(2022, 3, 1));
    EXPECT_EQ(f.fieldByName("FECHAFIN").asDate(), QDate(2024, 2, 29));
    // The warehouse is not carried over from the source, which has 2; it comes from the session's
    // default.
    EXPECT_EQ(f.fieldByName("IDALMACENFICHA").asInteger(), ContextoDeLaSesion().AlmacenDefecto);
    EXPECT_EQ(f.fieldByName("IDSERIE").asInteger(), 1);
    EXPECT_EQ(f.fieldByName("REFERENCIAALBARAN").asString(), "REF");
    // The total is already 150 while the new record is still unposted, so it comes from the source
    // header and does not wait for the lines.
    EXPECT_DOUBLE_EQ(f.fieldByName("TOTALALBARAN").asFloat(), 150);
    // Posting closes the copy: the flag goes off, and the new period's lines and address can then
    // be found in the tables under the new key.
    f.post();
    EXPECT_FALSE(d.CopiandoPeriodoSN);
    const int nuevo = f.fieldByName("IDCONTRATOSFICHA").asInteger();
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(nuevo)), 2);
    EXPECT_EQ(valor(QString("SELECT NOMBREARTICULO FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 AND "
                            "NUMEROLINEA = 2")
                        .arg(nuevo))
                  .toString(),
              "Materiales");
    // The copied lines take the new period's year, not the 2020 they had in the source.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 AND ANIO = 2022")
                         .arg(nuevo)),
              2);
    const QString e = QString(" FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1").arg(nuevo);
    EXPECT_EQ(contar("SELECT COUNT(*)" + e), 1);
    // Holidays move one year, although the period moved two: 15 March 2020 becomes 15 March 2021,
    // and 29 February 2020 becomes 28 February 2021, as 2021 has no leap day.
    EXPECT_EQ(valor("SELECT FECHAINICIOVACACIONES" + e).toDateTime().date(), QDate(2021, 2, 28));
    EXPECT_EQ(valor("SELECT FECHAFINVACACIONES" + e).toDateTime().date(), QDate(2021, 3, 15));
    // What belonged to the old period's handling starts afresh: the holiday flag goes from 1 to 0,
    // the route, zone and label note become null, and sending goes from 0 back to 1.
    EXPECT_EQ(valor("SELECT APLICARVACACIONESSN" + e).toInt(), 0);
    EXPECT_TRUE(valor("SELECT IDRUTA" + e).isNull());
    EXPECT_TRUE(valor("SELECT IDZONA" + e).isNull());
    EXPECT_TRUE(valor("SELECT OBSERVACIONESETIQUETA" + e).isNull());
    EXPECT_EQ(valor("SELECT ENVIARSN" + e).toInt(), 1);
    EXPECT_EQ(valor("SELECT NOMBREDIRECCION" + e).toString(), "HOTELES LAS ARENAS, S.A.");
    // Every address carries its period's year, the labels' "Periodo".
    EXPECT_EQ(valor("SELECT ANIO" + e).toInt(), 2022);
    // The details now show the new period alone: a delete through them never
    // reaches the previous period's rows.
    EXPECT_EQ(d.tLineasAlbaran.recordCount(), 2);
    // The lines and the address are counted through the datasets too, because a delete acts on the
    // rows they hold and not on those counted by SQL.
    EXPECT_EQ(d.tEnvios.recordCount(), 1);
    // A braced list in a range loop needs one element type, hence the casts of both pointers to
    // the common base.
    for (db::DataSet *det : {static_cast<db::DataSet *>(&d.tLineasAlbaran), static_cast<db::DataSet *>(&d.tEnvios)}) {
        det->first();
        while (!det->eof()) {
            EXPECT_EQ(det->fieldByName("IDCONTRATOSFICHA").asInteger(), nuevo);
            det->next();
        }
    }
    // Removes one line and one address through the details, the same route the window would take.
    d.tLineasAlbaran.first();
    d.tLineasAlbaran.remove();
    d.tEnvios.first();
    d.tEnvios.remove();
    // The source keeps its 2 lines and 1 address, while the new period goes from 2 lines to 1 and
    // from 1 address to none.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(periodo)),
              2);
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1").arg(periodo)), 1);
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(nuevo)), 1);
    EXPECT_EQ(contar("SELECT COUNT(*)" + e), 0);
}

// The counterpart of the test above: the copy is started by the append but ends in a cancel, a
// path on which no post can clear the copy state.
TEST_F(DatosComunesTest, PeriodoNuevoAbandonadoNoDejaElModoCopia) {
    TDatosComunes &d = *comunes_;
    nuevoContrato(1, "C004");
    d.tContratosFicha.append();
    EXPECT_TRUE(d.CopiandoPeriodoSN);
    // Cancelling must clear both the flag and the remembered source key, with 0 standing for no
    // source, so that nothing of the abandoned copy is left for a later insert.
    d.tContratosFicha.cancel();
    EXPECT_FALSE(d.CopiandoPeriodoSN);
    EXPECT_EQ(d.IdPeriodoAnterior, 0);
}

// Checks which period is shown on opening a contract. The list of years and the period dataset
// must agree, first with a period for the current year and then without one.
TEST_F(DatosComunesTest, AbrirUnContratoSeSituaEnElPeriodoDelAnioActualOElUltimo) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C005");
    const int actual = QDate::currentDate().year();
    // The year is written explicitly, so the comparison with the two periods added below does not
    // hang on how it was derived.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = %1 WHERE IDCONTRATOSCABECERA = %2").arg(actual).arg(id));
    // Adds one period before and one after. If the current year is 2026, the years are 2024, 2026
    // and 2027, so landing on 2026 cannot be explained by taking the first or the last row.
    // QString::arg replaces each %2 in the text, so one argument fills the year and both dates.
    for (int anio : {actual - 2, actual + 1})
        ejecutar(
            QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                    "FECHAFIN, IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1)")
                .arg(id)
                .arg(anio));
    // The reload and the locate put the navigation list on the contract, which is the one
    // ReabrirContratos opens.
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ReabrirContratos();
    EXPECT_EQ(d.qListaAnios.recordCount(), 3);
    EXPECT_EQ(d.qListaAnios.fieldByName("ANIO").asInteger(), actual);
    EXPECT_EQ(d.tContratosFicha.fieldByName("ANIO").asInteger(), actual);
    // The flag that marks a change of period in progress must be off again once the contract is
    // open.
    EXPECT_FALSE(d.CambiandoPeriodoSN);
    // Moving in the list shows the period of the new row.
    d.qListaAnios.first();
    // The first row is the latest year, so the list runs from newest to oldest, and the period
    // dataset follows the cursor without a further call.
    EXPECT_EQ(d.tContratosFicha.fieldByName("ANIO").asInteger(), actual + 1);
    // With the current year gone, next year's period and the one from two years ago remain, and
    // the later of the two is chosen.
    ejecutar(QString("DELETE FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND ANIO = %2").arg(id).arg(actual));
    d.ReabrirContratos();
    EXPECT_EQ(d.qListaAnios.fieldByName("ANIO").asInteger(), actual + 1);
    EXPECT_EQ(d.tContratosFicha.fieldByName("ANIO").asInteger(), actual + 1);
}

// Checks that a caller can open the header on a contract of its choice while the navigation list
// stands on another.
TEST_F(DatosComunesTest, ConContratoFijadoLaCabeceraMuestraElDelLlamador) {
    TDatosComunes &d = *comunes_;
    const int a = nuevoContrato(2, "C006");
    const int b = nuevoContrato(3, "C007");
    d.CargarContratosCabecera();
    // The list is left on b on purpose: a header that followed the navigation row would show b and
    // the test would fail.
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", b));
    // The flag has to be on before the open, so that the caller's ParIdContrato is respected, and
    // is turned off straight afterwards so that later openings follow the list again.
    d.ContratoFijadoSN = true;
    d.tContratosCabecera.close();
    d.tContratosCabecera.paramByName("ParIdContrato").setValue(a);
    d.tContratosCabecera.open();
    d.ContratoFijadoSN = false;
    EXPECT_EQ(d.tContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger(), a);
}

// Leaves an edited period that cannot be stored and moves the list of years. The move must be
// undone, with the edit kept and the user told.
TEST_F(DatosComunesTest, UnPeriodoQueNoSePuedeGrabarConservaLaEdicionYLaLista) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C008");
    // Gives the contract a second period to move to. With the list running from newest to oldest,
    // 1990 is its last row.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), 1990, '1990-01-01', '1990-12-31', 1)")
                 .arg(id));
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ReabrirContratos();
    // The key of the period being edited is kept to tell later whether the list came back to it.
    const int editado = d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger();
    d.tContratosFicha.edit();
    d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("cambio del usuario");
    d.tContratosFicha.fieldByName("FECHAINICIO").clear();  // NOT NULL: the post fails
    // The answers are queued beforehand because the failing post raises a dialog in the middle of
    // the move, with nobody there to close it.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    // Moving the list makes the data module try to post the open period first, and that is where
    // the empty start date is refused.
    d.qListaAnios.last();
    EXPECT_TRUE(d.tContratosFicha.isEditing());
    EXPECT_EQ(d.tContratosFicha.fieldByName("OBSERVACIONES").asString(), "cambio del usuario");
    // The list must be back on the edited period, or it would show one year while the fields below
    // belong to another.
    EXPECT_EQ(d.qListaAnios.fieldByName("IDCONTRATOSFICHA").asInteger(), editado);
    EXPECT_FALSE(ui::DialogService::instance().record().isEmpty());
}

// Follows the period's total along two routes: while the period is being edited it changes in the
// open record, and after the post, deleting a line must bring the stored total up to date.
TEST_F(DatosComunesTest, TotalDelPeriodoAlAnadirYBorrarLineas) {
    TDatosComunes &d = *comunes_;
    nuevoContrato(2, "C009");
    db::DataSet &l = d.tLineasAlbaran;
    // Outside an edited period a new line goes without a word.
    EXPECT_THROW(l.append(), ui::SilentAbort);
    EXPECT_EQ(l.recordCount(), 0);
    // Lines are accepted once their period is in edit, so this has to come before the appends.
    d.tContratosFicha.edit();
    // No total is set by hand: each post adds its line's amount, 0 to 100 and then to 150.
    for (double importe : {100.0, 50.0}) {
        l.append();
        l.fieldByName("IDARTICULO").setValue(valor("SELECT MIN(IDARTICULOS) FROM ARTICULOS"));
        l.fieldByName("IMPORTELINEA").setValue(importe);
        l.post();
    }
    // Read from the dataset, as the period has not been posted yet at this point.
    EXPECT_DOUBLE_EQ(d.tContratosFicha.fieldByName("TOTALALBARAN").asFloat(), 150);
    l.last();
    // The number, the quantity and the warehouse were not given above, so they are the insert's
    // initial values: next number in the period, one unit, and the session's default warehouse.
    EXPECT_EQ(l.fieldByName("NUMEROLINEA").asInteger(), 2);
    EXPECT_DOUBLE_EQ(l.fieldByName("CANTIDAD").asFloat(), 1);
    EXPECT_EQ(l.fieldByName("IDALMACENLINEA").asInteger(), ContextoDeLaSesion().AlmacenDefecto);
    d.tContratosFicha.post();
    const int periodo = d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger();
    const QString total = QString("SELECT TOTALALBARAN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
    EXPECT_DOUBLE_EQ(valor(total).toDouble(), 150);
    // The period is no longer in edit here. Removing the first line, of 100, takes the stored
    // total from 150 to 50, and removing the other takes it to 0.
    l.first();
    l.remove();
    EXPECT_DOUBLE_EQ(valor(total).toDouble(), 50);
    l.remove();
    EXPECT_DOUBLE_EQ(valor(total).toDouble(), 0);
}

// Goes through the rules for a due date in turn: the period must be in edit, a record needs both a
// date and an amount, the time of day is dropped, and a billed one can be neither changed nor
// deleted.
TEST_F(DatosComunesTest, GuardasDeLosVencimientos) {
    TDatosComunes &d = *comunes_;
    nuevoContrato(2, "C010");
    db::DataSet &v = d.tVencimientos;
    v.open();
    // The period is not being edited, so the append is refused by an abort that shows nothing.
    EXPECT_THROW(v.append(), ui::SilentAbort);
    d.tContratosFicha.edit();
    const int periodo = d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger();
    const QString cuenta =
        QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo);
    struct Caso {
        QVariant fecha, importe;
    };
    // Each case lacks one of the two values: a date with amount 0, then an amount of 25 with no
    // date.
    for (const Caso &c : {Caso{QDateTime(QDate(2026, 5, 1), QTime(10, 30)), 0.0}, Caso{QVariant(), 25.0}}) {
        v.append();
        v.fieldByName("FECHAVENCIMIENTO").setValue(c.fecha);
        v.fieldByName("IMPORTE").setValue(c.importe);
        EXPECT_THROW(v.post(), ui::SilentAbort);
        // The refused record is dropped and not left open for correction, which is what lets the
        // next turn of the loop append again.
        EXPECT_FALSE(v.isEditing());
    }
    EXPECT_EQ(contar(cuenta), 0);
    v.append();
    v.fieldByName("FECHAVENCIMIENTO").setValue(QDateTime(QDate(2026, 5, 1), QTime(10, 30)));
    v.fieldByName("IMPORTE").setValue(25.0);
    v.post();
    EXPECT_EQ(contar(cuenta), 1);
    // Entered at 10:30 and stored at midnight, so comparisons by day are not upset by the hour at
    // which it was typed.
    EXPECT_EQ(
        valor(QString("SELECT FECHAVENCIMIENTO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo))
            .toDateTime(),
        F(1, 5, 2026));
    // The month's name is derived from the date: month 5 gives "Mayo".
    EXPECT_EQ(v.fieldByName("MesVencimiento").asString(), "Mayo");

    // Billing is simulated by SQL, so the list has to be closed and opened again for the dataset
    // to see FACTURADO = 1. The period is then put back into edit, so that the refusals below come
    // from the billing and not from the period's state.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1 WHERE IDCONTRATOSFICHA = %1").arg(periodo));
    d.tContratosFicha.post();
    v.close();
    v.open();
    d.tContratosFicha.edit();
    // The record is emptied so that its size counts just the two refusals below, and one answer is
    // queued for each.
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    // Entering edit on a billed due date is allowed; the refusal comes on the post. Unlike the
    // earlier guards, this one explains itself in a dialog before aborting.
    v.edit();
    v.fieldByName("IMPORTE").setValue(99.0);
    EXPECT_THROW(v.post(), ui::SilentAbort);
    EXPECT_THROW(v.remove(), ui::SilentAbort);
    const auto &r = ui::DialogService::instance().record();
    // The two texts are read by position, so the count is asserted first to avoid indexing past
    // the end.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].title, "Esta Facturado");
    EXPECT_EQ(r[0].text,
              "No se puede modificar un vencimiento que esta facturado, si desea modificarlo debe de "
              "desfacturarlo primero");
    EXPECT_EQ(r[1].text,
              "No se puede borrar un vencimiento que esta facturado, si desea borrarlo debe de "
              "desfacturarlo primero");
    // Neither attempt reached the table: the row is still there, with its 25 and not the 99 typed
    // in.
    EXPECT_EQ(contar(cuenta), 1);
    EXPECT_DOUBLE_EQ(
        valor(QString("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo)).toDouble(),
        25);
}

// Checks which due date takes a rounding-sized correction when several exist, and what the caller
// gets back when none can take it.
TEST_F(DatosComunesTest, SumarImporteSoloAlUltimoVencimientoSinFacturar) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C011");
    const int periodo =
        valor(QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt();
    // The latest is billed but its note was deleted: no note, yet billed.
    for (auto [fecha, facturado] : {std::pair{"2026-01-01", 0}, std::pair{"2026-02-01", 0}, std::pair{"2026-03-01", 1}})
        ejecutar(
            QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                    "FECHAVENCIMIENTO, FACTURADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 10, '%2', %3)")
                .arg(periodo)
                .arg(fecha)
                .arg(facturado));
    // Of the three, the one of March is the latest but billed, so the correction goes to February,
    // the latest unbilled one: 10 plus 0.5 gives 10.5, and the other two stay at 10.
    EXPECT_TRUE(d.SumarImporteUltimoVencimiento(periodo, 0.5));
    // Reads a stored amount by its date. The three dates differ, so each one identifies a single
    // row of the period.
    auto importe = [&](const char *fecha) {
        return valor(QString("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND "
                             "FECHAVENCIMIENTO = '%2'")
                         .arg(periodo)
                         .arg(fecha))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(importe("2026-03-01"), 10);
    EXPECT_DOUBLE_EQ(importe("2026-02-01"), 10.5);
    EXPECT_DOUBLE_EQ(importe("2026-01-01"), 10);
    // Another user billed the rest since: nothing takes the correction, and the caller learns so.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1 WHERE IDCONTRATOSFICHA = %1").arg(periodo));
    // With every due date of the period billed there is no row to correct: the result is false and
    // February keeps its 10.5, not 11.
    EXPECT_FALSE(d.SumarImporteUltimoVencimiento(periodo, 0.5));
    EXPECT_DOUBLE_EQ(importe("2026-02-01"), 10.5);
}

// Deleting a contract is a mark on its header, not a removal of the row. The test deletes through
// the navigation list, then looks at the table and at both lists after reloading them.
TEST_F(DatosComunesTest, BorrarMarcaElContratoYLoQuitaDeLasListas) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C012");
    d.CargarContratosCabecera();
    // Counted with the new contract already loaded, so exactly one row fewer is expected after the
    // delete.
    const int filas = d.RxContratosCabecera.recordCount();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ReabrirContratos();
    d.RxContratosCabecera.remove();
    EXPECT_EQ(d.RxContratosCabecera.recordCount(), filas - 1);
    // The query still finds the header, now with BORRADO = 1, which shows that the row itself
    // survives.
    EXPECT_EQ(valor(QString("SELECT BORRADO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt(),
              1);
    // The lists are read again from the database, so the contract's absence comes from their own
    // condition on the mark and not from the row taken out of memory.
    d.ReabrirListaContratos();
    EXPECT_FALSE(d.qContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.CargarContratosCabecera();
    EXPECT_FALSE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
}

// Makes the delete mark impossible to store by holding the header's row from another transaction.
// The delete must then abort with a message and leave the navigation row where it was.
TEST_F(DatosComunesTest, BorradoQueNoSePuedeGrabarAvisaYConservaLaFila) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C013");
    d.CargarContratosCabecera();
    const int filas = d.RxContratosCabecera.recordCount();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ReabrirContratos();
    // Another user holds the header.
    fb::Transaction otro(&db());
    // This transaction is left open after its update, and Firebird does not let a second
    // transaction change a row with an uncommitted change, so the delete below cannot write its
    // mark.
    otro.start();
    fb::Statement s(&db(), &otro);
    s.prepare(QString("UPDATE CONTRATOSCABECERA SET OBSERVACIONES = 'otro' WHERE IDCONTRATOSCABECERA = %1").arg(id));
    s.execute();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    EXPECT_THROW(d.RxContratosCabecera.remove(), ui::SilentAbort);
    // The rollback comes after the attempt, since releasing the row earlier would let the delete
    // succeed. It also discards the 'otro' note.
    otro.rollback();
    bool aviso = false;
    // Looks for the message by its title and not by position, as other dialogs may have been
    // recorded along with it.
    for (const auto &r : ui::DialogService::instance().record())
        if (r.title == "Error al Borrar") {
            aviso = true;
            EXPECT_EQ(r.text,
                      "Se produjo un error al marcar el contrato como borrado vuelva a entrar en Contratos y "
                      "compruebe su estado");
        }
    EXPECT_TRUE(aviso);
    // The row must still be in the list and be the current one. Had it been taken out before the
    // mark was known to be stored, list and table would disagree.
    EXPECT_EQ(d.RxContratosCabecera.recordCount(), filas);
    EXPECT_EQ(d.RxContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger(), id);
    EXPECT_EQ(valor(QString("SELECT BORRADO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(id)).toInt(),
              0);
}

// Sets up three contracts, one of the active company, one deleted and one of another company, and
// gives all three the same cancellation data. The working lists must show the first alone, while
// the check of incongruences must show all three.
TEST_F(DatosComunesTest, LasListasSonDeLaEmpresaActivaYSinBorrados) {
    TDatosComunes &d = *comunes_;
    const int propio = nuevoContrato(2, "C014");
    const int borrado = nuevoContrato(3, "C015");
    ejecutar(
        QString("UPDATE CONTRATOSCABECERA SET BORRADO = 1, CANCELADO = 1 WHERE IDCONTRATOSCABECERA = %1").arg(borrado));
    // A contract of the other company, made by SQL.
    ejecutar(
        "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
        "IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (GEN_ID(GENIDCONTRATOSTIPOS, 1), 'OTRA', 'Otra', 1, 2, "
        "(SELECT MIN(IDARTICULOS) FROM ARTICULOS), 1)");
    // The header's insert names no company: the contract belongs to company 2 through its type,
    // 'OTRA'. It is made by SQL so that it does not pass through the data module's own rules.
    ejecutar(
        "INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE, "
        "CANCELADO) VALUES (GEN_ID(GENIDCONTRATOSCABECERA, 1), (SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS "
        "WHERE CODIGO = 'OTRA'), 8, 'X1', 'Otra empresa', 1)");
    const int otra = valor("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'X1'").toInt();
    // Gives the other company's contract a period like the rest have, so it is not left out of the
    // list by years merely for lacking one.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), 2020, '2020-01-01', '2020-12-31', 1)")
                 .arg(otra));
    // Both the deleted and the other company's contract look like cancellation incongruences.
    for (int c : {borrado, otra}) {
        // Marks a 2010 period as the one of the cancellation although each contract has a later
        // period as well.
        ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                         "FECHAFIN, IDSERIE, CANCELACION_EN_PERIODO) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), 2010, "
                         "'2010-01-01', '2010-12-31', 1, 1)")
                     .arg(c));
    }
    // The contract that must be listed gets the same cancellation data, so the three differ just
    // in the deletion mark and the company.
    ejecutar(QString("UPDATE CONTRATOSCABECERA SET CANCELADO = 1 WHERE IDCONTRATOSCABECERA = %1").arg(propio));
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE, CANCELACION_EN_PERIODO) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), 2010, '2010-01-01', "
                     "'2010-12-31', 1, 1)")
                 .arg(propio));

    // Walks a dataset from its first row to the end and returns the contract keys found. The same
    // key can appear several times, as in a list by years, so the checks ask whether it is
    // contained.
    auto ids = [](db::DataSet &ds) {
        QList<int> r;
        ds.first();
        while (!ds.eof()) {
            r << ds.fieldByName("IDCONTRATOSCABECERA").asInteger();
            ds.next();
        }
        return r;
    };
    d.ReabrirListaContratos();
    d.ReabrirListaContratosAnios();
    d.ReabrirIncongruenciasCancelacion();
    d.CargarContratosCabecera();
    // The streamed name tells which of the three lists failed, as the checks share the same lines.
    for (db::DataSet *ds :
         std::initializer_list<db::DataSet *>{&d.qContratosCabecera, &d.qContratosAnios, &d.RxContratosCabecera}) {
        const QList<int> l = ids(*ds);
        EXPECT_TRUE(l.contains(propio)) << ds->name().toStdString();
        EXPECT_FALSE(l.contains(borrado)) << ds->name().toStdString();
        EXPECT_FALSE(l.contains(otra)) << ds->name().toStdString();
    }
    // The check of cancellation incongruences is about the data itself: every contract.
    const QList<int> incongruencias = ids(d.qIncongruenciasCancelacion);
    for (int c : {propio, borrado, otra}) EXPECT_TRUE(incongruencias.contains(c)) << c;
}

// Looks at two things kept apart from stored values: how the contract list turns keys and flags
// into text and labels, and how the filter of an in-memory table reads a member of the data
// module.
TEST_F(DatosComunesTest, TextosDeUsuariosYFiltroIPCSobreLaTablaEnMemoria) {
    TDatosComunes &d = *comunes_;
    nuevoContrato(2, "C016");
    d.ReabrirListaContratos();
    // The column stores the user's number, and the displayed text is the user's name.
    EXPECT_EQ(d.qContratosCabecera.fieldByName("USUARIOALTA").displayText(), "MGARCIA");
    EXPECT_EQ(d.qContratosCabecera.fieldByName("CANCELADO").displayText(), "No");
    EXPECT_EQ(d.qContratosCabecera.fieldByName("CODIGOTIPOCONTRATO").displayLabel(), "Tipo");

    db::DataSet &m = d.RxConsultasIncrementoIPC;
    m.open();
    // Four rows: option 0 once, option 1 twice and option 2 once, so each filter value gives a
    // count that can be foreseen.
    for (int opcion : {0, 1, 2, 1}) {
        m.append();
        m.fieldByName("OPCIONPENDIENTEIPC").setValue(opcion);
        m.post();
    }
    struct Caso {
        int filtro, filas;
    };
    // With -1 all four rows pass; 0 leaves one, 1 leaves two and 2 leaves one.
    for (const Caso &c : {Caso{-1, 4}, Caso{0, 1}, Caso{1, 2}, Caso{2, 1}}) {
        d.FiltroOpcionPendienteIPC = c.filtro;
        // Changing the member does not by itself run the filter again over the rows, so it is
        // turned off and on after each change.
        m.setFiltered(false);
        m.setFiltered(true);
        EXPECT_EQ(m.recordCount(), c.filas) << c.filtro;
    }
}

// Runs the same steps over several code tables: append with the least data, post, check the key,
// an initial value and the user, then edit and check the user of the change. What differs between
// tables is held in the cases.
TEST_F(DatosComunesTest, TablasCodificadasGrabanConSusValoresIniciales) {
    TDatosComunes &d = *comunes_;
    // One table to try: its dataset, its name and key column in the database, the column to check
    // with its expected value, and the data typed into the new record.
    struct Caso {
        TqvIBDataSet *tabla;
        const char *relacion, *clave, *control;  // control: a column the new record must fill
        QVariant esperado;
        std::vector<std::pair<const char *, QVariant>> datos;
    };
    // The first pair of each case must be a text column, because the edit step further down
    // overwrites it with "Z9".
    const std::vector<Caso> casos = {
        {&d.tTiposContratos,
         "CONTRATOSTIPOS",
         "IDCONTRATOSTIPOS",
         "TIPOVENCIMIENTOS",
         12,
         {{"CODIGO", "T2"},
          {"NOMBRE", "Tipo 2"},
          {"IDSERIEALBARAN", 1},
          {"IDARTICULOPRINCIPAL", 1},
          {"IDALMACENFICHA", 1}}},
        {&d.tFormasDistribucion,
         "CONTRATOSFORMADISTRIBUCION",
         "IDCONTRATOSFORMADISTRIBUCION",
         "EMPRESA",
         1,
         {{"CODIGO", "CORREO"}, {"NOMBRE", "Correo"}}},
        {&d.tLineasProducto,
         "CONTRATOSLINEAPRODUCTO",
         "IDCONTRATOSLINEAPRODUCTO",
         "EMPRESA",
         1,
         {{"CODIGO", "LP1"}, {"NOMBRE", "Línea 1"}}},
        {&d.tCEstadistica1,
         "CONTRATOS_CESTADISTICA1",
         "IDCESTADISTICA1",
         "EMPRESA",
         1,
         {{"CODIGO", "E1"}, {"NOMBRE", "Categoría 1"}}},
        {&d.tFormularios, "FORMULARIOS", "IDFORMULARIOS", "EMPRESA", 1, {{"NOMBRE", "Factura"}, {"TIPOFORMULARIO", 1}}},
        {&d.tListados, "LISTADOS", "IDLISTADOS", "GRUPOEMPRESAS", 1, {{"NOMBRE", "Lista"}, {"TIPOLISTADO", 6000}}},
        {&d.tFiltrosBusquedas,
         "FILTROSBUSQUEDAS",
         "IDFILTROSBUSQUEDAS",
         "PRIVADO",
         0,
         {{"NOMBREFILTRO", "Mis contratos"}, {"NOMBREQUERY", "qContratosCabecera"}, {"FILTRODEFECTO", 0}}},
    };
    // Saved filters ask before committing: once for the new one, once for its change.
    ui::DialogService::instance().setScript({ui::Answer::Yes, ui::Answer::Yes});
    for (const Caso &c : casos) {
        // Adds the table's name to any failure, since all the cases run through the same checks.
        SCOPED_TRACE(c.relacion);
        c.tabla->close();
        c.tabla->open();
        c.tabla->append();
        for (const auto &[campo, v] : c.datos) c.tabla->fieldByName(campo).setValue(v);
        c.tabla->post();
        // The key was not among the data given, so a value above 0 shows that the data module
        // assigned it.
        const int id = c.tabla->fieldByName(c.clave).asInteger();
        EXPECT_GT(id, 0);
        EXPECT_EQ(valor(QString("SELECT %1 FROM %2 WHERE %3 = %4").arg(c.control, c.relacion, c.clave).arg(id)).toInt(),
                  c.esperado.toInt());
        // Not all of these tables need have the column: findField is used as a question here, and
        // where it finds nothing the check is skipped.
        if (c.tabla->findField("USUARIOALTA")) {
            EXPECT_EQ(
                valor(QString("SELECT USUARIOALTA FROM %1 WHERE %2 = %3").arg(c.relacion, c.clave).arg(id)).toInt(),
                UsuarioActivo);
        }
        // A change is stamped with the working user.
        if (c.tabla->findField("USUARIOMODIFICACION")) {
            c.tabla->edit();
            c.tabla->fieldByName(c.datos.front().first).setValue("Z9");
            c.tabla->post();
            EXPECT_EQ(
                valor(QString("SELECT USUARIOMODIFICACION FROM %1 WHERE %2 = %3").arg(c.relacion, c.clave).arg(id))
                    .toInt(),
                UsuarioActivo);
        }
    }
    // The names of the types are read on a fresh opening. The stored 6000 shows as "Contratos",
    // and the form type 1 stored above shows as "Libre".
    d.tListados.close();
    d.tListados.open();
    EXPECT_EQ(d.tListados.fieldByName("NombreTipoListado").asString(), "Contratos");
    d.tFormularios.close();
    d.tFormularios.open();
    EXPECT_EQ(d.tFormularios.fieldByName("NombreTipoDocumento").asString(), "Libre");
}

// Fills the in-memory distribution list with six codes and narrows it in steps through the shared
// filter: everything, a range of customers, and a route that no row has.
TEST_F(DatosComunesTest, FiltroDeLaListaDeDistribucion) {
    TDatosComunes &d = *comunes_;
    db::DataSet &m = d.RxDireccionesRutaOrden;
    m.open();
    // The codes are picked for the edges of the range B to C: one below it, both ends, one in
    // between, a lower-case "c" and a longer code that begins with C.
    for (const char *codigo : {"A", "B", "BZ", "C", "c", "CA"}) {
        m.append();
        m.fieldByName("CODIGOCLIENTE").setValue(QString::fromLatin1(codigo));
        m.fieldByName("IDRUTA").setValue(1);
        m.post();
    }
    // Starts from an emptied filter, as it lives in the data module, and then turns on every "all"
    // switch. With no route chosen, the six rows of route 1 all pass.
    Filtro() = {};
    Filtro().ClientesTodos = Filtro().ZonasTodos = Filtro().TiposTodos = true;
    Filtro().CodPostalesTodos = Filtro().ProvinciasTodos = Filtro().ZonasDirTodos = true;
    Filtro().TiposDistribucionTodos = true;
    m.setFiltered(true);
    EXPECT_EQ(m.recordCount(), 6);
    // The limits count once the "all customers" switch is off; up to here they had no effect.
    Filtro().ClientesTodos = false;
    Filtro().ClienteDesde = "B";
    Filtro().ClienteHasta = "C";
    m.setFiltered(false);
    m.setFiltered(true);
    QStringList vistos;
    for (m.first(); !m.eof(); m.next()) vistos << m.fieldByName("CODIGOCLIENTE").asString();
    // Both ends are included and the comparison is by plain character order: "CA" comes after "C"
    // because it is longer, and "c" because lower case sorts after upper case, so neither gets in.
    EXPECT_EQ(vistos, (QStringList{"B", "BZ", "C"}));
    // Every row has route 1, so route 2 leaves none, even though three of them are still within
    // the range of customers.
    Filtro().IdRuta = 2;
    m.setFiltered(false);
    m.setFiltered(true);
    EXPECT_EQ(m.recordCount(), 0);
}

// The same protection as when moving in the list of years, but reached through ReabrirContratos,
// which would otherwise close the edited period and open it anew.
TEST_F(DatosComunesTest, ReabrirLaCabeceraConUnPeriodoQueNoSePuedeGrabarLoConserva) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(2, "C017");
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), 1990, '1990-01-01', '1990-12-31', 1)")
                 .arg(id));
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ReabrirContratos();
    d.qListaAnios.last();  // the 1990 period
    // The edited period is the one of 1990, not the current year's, which is where a completed
    // reopening would land. Still being on it afterwards shows that the reopening stopped.
    const int editado = d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger();
    d.tContratosFicha.edit();
    d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("cambio del usuario");
    // Without an end date the period cannot be stored, so the post attempted by the reopening
    // fails.
    d.tContratosFicha.fieldByName("FECHAFIN").clear();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    d.ReabrirContratos();
    EXPECT_FALSE(ui::DialogService::instance().record().isEmpty());
    EXPECT_TRUE(d.tContratosFicha.isEditing());
    EXPECT_EQ(d.tContratosFicha.fieldByName("OBSERVACIONES").asString(), "cambio del usuario");
    EXPECT_EQ(d.qListaAnios.fieldByName("IDCONTRATOSFICHA").asInteger(), editado);
    // The flag must come back to off on the failing path too, not just after a reopening that
    // succeeds.
    EXPECT_FALSE(d.CambiandoPeriodoSN);
}

// Checks the date conditions of the address queries against one contract whose period starts today
// and lasts a year less a day. Some queries ask for a period that contains the dates, another for
// one that merely overlaps them.
TEST_F(DatosComunesTest, ConsultasDeDireccionesPorFechaDelPeriodo) {
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(1, "C018");
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    // Closes the query, sets the given parameters, opens it and tells whether the contract is
    // among the rows. A successful locate also leaves the cursor on the contract's row, which the
    // postcode check relies on.
    auto contiene = [&](TqvIBQuery &q, std::initializer_list<std::pair<const char *, QVariant>> params) {
        q.close();
        for (const auto &[n, v] : params) q.paramByName(n).setValue(v);
        q.open();
        return q.locate("IDCONTRATOSCABECERA", id);
    };
    // One day for both ends: the period must contain it.
    EXPECT_TRUE(contiene(Interior::qConsultasDistribucion(d), {{"PARFECHAHASTA", hoy}}));
    // The postcode comes out of this query with a "#" in front, not as the bare digits.
    EXPECT_EQ(Interior::qConsultasDistribucion(d).fieldByName("CODIGOPOSTAL").asString(), "#46011");
    // Yesterday is one day before the period starts, so the contract must not appear.
    EXPECT_FALSE(contiene(Interior::qConsultasDistribucion(d), {{"PARFECHAHASTA", hoy.addDays(-1)}}));
    // Here the period has to contain the whole window: today to ten days on is inside. The next
    // two fail at one end each, by starting yesterday or by ending in two years.
    EXPECT_TRUE(contiene(d.qDireccionesRutaOrden, {{"FECHAINICIO", hoy}, {"FECHAFIN", hoy.addDays(10)}}));
    EXPECT_FALSE(contiene(d.qDireccionesRutaOrden, {{"FECHAINICIO", hoy.addDays(-1)}, {"FECHAFIN", hoy}}));
    EXPECT_FALSE(contiene(d.qDireccionesRutaOrden, {{"FECHAINICIO", hoy}, {"FECHAFIN", hoy.addYears(2)}}));
    d.qListaEnvios.close();
    // This list asks for overlap, not containment. A window that closes almost a year before the
    // period starts finds nothing.
    d.qListaEnvios.paramByName("PARFECHADESDE").setValue(hoy.addYears(-1));
    d.qListaEnvios.paramByName("PARFECHAHASTA").setValue(hoy.addYears(-1).addDays(10));
    d.qListaEnvios.open();
    EXPECT_EQ(d.qListaEnvios.recordCount(), 0);
    d.qListaEnvios.close();
    // Only the end is moved, to today; the start stays a year back. The window now touches the
    // period's first day, which is enough for the contract to be listed.
    d.qListaEnvios.paramByName("PARFECHAHASTA").setValue(hoy);
    d.qListaEnvios.open();
    EXPECT_EQ(d.qListaEnvios.fieldByName("CodigoContrato").asString(), "C018");
    EXPECT_TRUE(contiene(Interior::qConsultasClientes(d), {}));
    EXPECT_TRUE(contiene(Interior::qVenciPlanningAnual(d), {}));
}

// Opens five queries, then asks the server itself, through its monitoring tables, which plan it
// uses for each and checks that none reads a table or an index whole.
TEST_F(DatosComunesTest, LasDireccionesYVencimientosDeUnPeriodoNoRecorrenLaTabla) {
    // A period's lists, a contract's due dates and the addresses of a date
    // window are reached through the keys: a plan that walks a whole table or a
    // whole index over it costs each renewal and each tab more as the firm grows. The indexes' statistics
    // are those of an empty database, as in every database made by the upgrade.
    TDatosComunes &d = *comunes_;
    const int id = nuevoContrato(1, "C021");
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    ASSERT_TRUE(d.tContratosFicha.active());
    // A statement can be found on the server while it is in use, so each list is opened here and
    // left open until the plans are read.
    for (db::DataSet *t : std::initializer_list<db::DataSet *>{&d.tEnvios, &d.tVencimientos}) {
        t->close();
        t->open();
    }
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    d.qListaEnvios.close();
    d.qListaEnvios.paramByName("PARFECHADESDE").setValue(hoy);
    d.qListaEnvios.paramByName("PARFECHAHASTA").setValue(hoy.addMonths(1));
    d.qListaEnvios.open();
    // The contract's due dates ("Histórico Vencimientos") and its last billed one.
    d.qListaVencimientos.close();
    d.qListaVencimientos.open();
    // Its parameter is set by hand, with the contract made above.
    Interior::qFechaUltFacturado(d).close();
    Interior::qFechaUltFacturado(d).paramByName("CONTRATO").setValue(id);
    Interior::qFechaUltFacturado(d).open();
    struct Caso {
        const char *texto;  // a piece of the statement that only that list has
        const char *nombre;
    };
    // The server holds the statements with their parameters as markers.
    const Caso casos[] = {{"WHERE E.IDCONTRATOSFICHA = ?", "tEnvios"},
                          {"WHERE V.IDCONTRATOSFICHA = ?", "tVencimientos"},
                          {"AS NombreContrato", "qListaEnvios"},
                          {"ORDER BY V.FECHAVENCIMIENTO DESC", "qListaVencimientos"},
                          {"AS FECHAULTFACTURADO", "qFechaUltFacturado"}};
    // For each case, goes through the statements of the other connections, leaving out the one
    // that asks, and keeps the plan of the statement whose text contains the case's piece.
    for (const Caso &c : casos) {
        QString plan;
        for (const QVariantMap &f : filas("SELECT MON$SQL_TEXT AS TEXTO, MON$EXPLAINED_PLAN AS PLANEXPLICADO "
                                          "FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
            if (f.value("TEXTO").toString().contains(QLatin1String(c.texto)))
                plan = f.value("PLANEXPLICADO").toString();
        // An empty plan would pass the check below without proving anything, so a piece that
        // matches no statement must stop the test here.
        ASSERT_FALSE(plan.isEmpty()) << c.nombre;
        // The explained plan says "Full Scan" for a table read whole and for an
        // index walked whole (an order served by an index of another column).
        EXPECT_FALSE(plan.contains("Full Scan") || plan.contains("NATURAL")) << c.nombre << "\n" << plan.toStdString();
    }
}

}  // namespace
