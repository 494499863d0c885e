// The remittance generator on a fresh demo database: the rows it leaves in
// the host tables, the file it writes, and the failures that leave nothing.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/DialogoDatosPresentadorRemesa.h"
#include "modulo/datos/GenerarRemesa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fixture for the tests below. A test marks due dates in the shared dataset, changes what it needs
// in datos_ and runs the generator. It then checks the tables through contar and valor, the file
// through lineasFichero and the messages through dialogoCon.
class GeneradorRemesa : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // A no-op takes the place of the incident file opener, so no test opens that file on
        // screen.
        comunes_->AbrirFicheroIncidencias = [](const QString &) {};
        ASSERT_GE(CrearContratosDemo(*comunes_), 3);
        // Commits the demo rows but keeps the transaction context open for the work that follows.
        DatosSesion->IBTransaccion.commitRetaining();
        // The query is closed and opened again so that it runs with the demo contracts in place.
        // This has to come before the due dates are loaded.
        Interior::qGenerarAlbaranesLista(*comunes_).close();
        Interior::qGenerarAlbaranesLista(*comunes_).open();
        comunes_->CargarVencimientosFacturar();
        // Four rows are the minimum: marcarTres takes the first three and idSinMarcar reads the
        // fourth.
        ASSERT_GE(comunes_->RxVencimientosFacturar.recordCount(), 4);
        datos_.IdBancoSeleccionado = 1;
        datos_.IdCarteraSeleccionada = 1;
        datos_.IdIvaSeleccionado = 1;
        datos_.PorcentajeIva = 21;
        datos_.Formato = 0;
        datos_.TipoFormato = 0;
        datos_.FechaSoporte = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        datos_.FechaCargo = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
        datos_.CodigoIne = QStringLiteral("462500000");
        datos_.Sufijo = QStringLiteral("000");
        datos_.Fichero = QDir(home()).filePath(QStringLiteral("RECIBO00.DSK"));
        // Taken before any remittance is generated, so that nadaEscrito can compare with it
        // instead of expecting an empty table.
        documentosAntes_ = contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSCOBRO"));
        // Drops the messages recorded during the setup; dialogoCon then finds only those of the
        // test itself.
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        // PedirDatosRemesa outlives the fixture, and one test points it at a lambda that captures
        // a local variable by reference. Without this line a later test could call it after that
        // variable is gone.
        PedirDatosRemesa = PedirDatosRemesaDialogo;
        DatosComunesPrueba::TearDown();
    }

    // Marks the first three due dates, each of 100.00; returns their ids.
    QList<int> marcarTres() {
        QList<int> ids;
        db::DataSet &rx = comunes_->RxVencimientosFacturar;
        rx.first();
        for (int i = 0; i < 3; ++i, rx.next()) {
            rx.edit();
            rx.fieldByName(QStringLiteral("SELECCIONADO")).setValue(1);
            // A round amount makes the expected figures easy to derive: with 21 % tax each
            // document is 121.00 and three of them add up to 363.00.
            rx.fieldByName(QStringLiteral("IMPORTE")).setValue(100.0);
            rx.post();
            ids << rx.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
        }
        return ids;
    }
    // Record numbers start at 1 and marcarTres marks 1 to 3, so record 4 is the first one left
    // unmarked. The call moves the dataset's cursor there.
    int idSinMarcar() {
        db::DataSet &rx = comunes_->RxVencimientosFacturar;
        rx.setRecNo(4);
        return rx.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
    }
    QString nota(int id) {
        return valor(
                   QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1")
                       .arg(id))
            .toString();
    }
    // The title must match exactly, spaces included, while the text only has to contain the
    // fragment.
    bool dialogoCon(const QString &titulo, const QString &trozo) {
        for (const auto &d : ui::DialogService::instance().record())
            if (d.title == titulo && d.text.contains(trozo)) return true;
        return false;
    }
    // Returns the records without their line endings, or an empty list if the file cannot be
    // opened. Callers therefore check the size before they index the list.
    QStringList lineasFichero() {
        QFile f(datos_.Fichero);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        // Splitting at the line feed leaves one more ending byte on each record, which chopped(1)
        // removes; the empty piece after the last line feed is skipped. Latin-1 gives one
        // character per byte, so the offsets used in the tests are byte positions.
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty()) out << QString::fromLatin1(l.chopped(1));
        return out;
    }
    // Nothing of a remittance in the host tables, no note and no file.
    void nadaEscrito(const QList<int> &ids) {
        // REMESAS has to be empty, whereas DOCUMENTOSCOBRO is compared with the count taken in
        // SetUp.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM REMESAS")), 0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSCOBRO")), documentosAntes_);
        for (int id : ids) EXPECT_FALSE(nota(id).contains(QLatin1String("REMESA"))) << id;
        EXPECT_FALSE(QFile::exists(datos_.Fichero));
        // A failed run must also end its transaction, not just leave no rows behind.
        EXPECT_FALSE(DatosSesion->IBTransCabecera.isActive());
    }

    // Filled with valid values by SetUp; each test changes only the fields its case depends on.
    TDatosPresentadorRemesa datos_;
    int documentosAntes_ = 0;
};

TEST_F(GeneradorRemesa, TresVencimientosConIvaDejanRemesaDocumentosNotasYFichero) {
    const QList<int> ids = marcarTres();
    const int sinMarcar = idSinMarcar();
    const QString notaSinMarcar = nota(sinMarcar);
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));

    ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM REMESAS")), 1);
    const int idRemesa = contar(QStringLiteral("SELECT IDREMESAS FROM REMESAS"));
    // Amounts are compared as whole cents to avoid floating point differences: 3 x 121.00 =
    // 363.00, hence 36300.
    EXPECT_EQ(contar(QStringLiteral("SELECT ROUND(TOTALREMESA * 100) FROM REMESAS")), 36300);
    // Joining the columns checks five values in one query: type D, bank 1, portfolio 1, company 1
    // and user 2.
    EXPECT_EQ(valor(QStringLiteral("SELECT TIPOREMESA || '/' || BANCOREMESA || '/' || CARTERAREMESA || '/' || EMPRESA "
                                   "|| '/' || USUARIOALTA FROM REMESAS"))
                  .toString(),
              QLatin1String("D/1/1/1/2"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRERESPONSABLE FROM REMESAS")).toString(),
              QStringLiteral("Vicente Ferrer Llorens"));

    const QString deLaRemesa = QStringLiteral(" FROM DOCUMENTOSCOBRO WHERE REMESA = %1").arg(idRemesa);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + deLaRemesa), 3);
    // Repeats the count of three with every expected column value as a condition, so one wrong
    // value in one document lowers it. 12100 is 100.00 plus 21 % in cents.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + deLaRemesa +
                     QStringLiteral(" AND ROUND(IMPORTEDOCUMENTO * 100) = 12100 AND ESTADO = 'R' AND "
                                    "DOCUMENTOMANUAL = 1 AND BANCOREMESA = 1 AND CARTERADOCUMENTO = 1 AND "
                                    "EMPRESA = 1 AND USUARIOALTA = 2 AND SERIEFACTURA IS NOT NULL")),
              3);
    // Three distinct numbers among three documents means that none is repeated.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(DISTINCT NUMERODOCUMENTO)") + deLaRemesa), 3);
    // Each document belongs to its due date's customer and carries its due date.
    for (int id : ids) {
        // The count must be exactly 1: 0 would mean a wrong customer or date, and 2 a duplicated
        // document.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V "
                                        "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
                                        "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                                        "JOIN DOCUMENTOSCOBRO D ON "
                                        "D.CLIENTEORIGEN = C.IDCLIENTE AND D.FECHAVTOREAL = V.FECHAVENCIMIENTO "
                                        "WHERE D.REMESA = %1 AND V.IDCONTRATOSVENCIMIENTOS = %2")
                             .arg(idRemesa)
                             .arg(id)),
                  1)
            << id;
        const QString n = nota(id);
        EXPECT_TRUE(n.startsWith(QStringLiteral("REMESA : Nº 1  Banco Santander  FECHA : "))) << n.toStdString();
    }
    // The due date that was not marked keeps the note it had before the run.
    EXPECT_EQ(nota(sinMarcar), notaSinMarcar);

    const QStringList l = lineasFichero();
    // The minimum is ten records: two at the start, two for each of the three due dates and two
    // totals at the end.
    ASSERT_GE(l.size(), 2 + 3 * 2 + 2);
    for (const QString &x : l) EXPECT_EQ(x.size(), 162);
    EXPECT_EQ(l.first().left(4), QLatin1String("5170"));
    // The company's tax id, B46123451, followed directly by the suffix 000 set in SetUp.
    EXPECT_EQ(l.first().mid(4, 12), QLatin1String("B46123451000"));
    EXPECT_EQ(l.first().mid(28, 40).trimmed(), QLatin1String("MANTENIMIENTOS LEVANTE, S.L."));
    // The account takes 20 positions: 0049 and 1500, the control digits 05, and the ten-digit
    // account number 2810203456.
    EXPECT_EQ(l[1].mid(68, 20), QLatin1String("00491500052810203456"));
    EXPECT_EQ(l.filter(QRegularExpression(QStringLiteral("^5670"))).size(), 3);
    // Amounts are in cents, padded with zeros to ten positions: 121.00 becomes 0000012100.
    for (const QString &x : l.filter(QRegularExpression(QStringLiteral("^5670"))))
        EXPECT_EQ(x.mid(88, 10), QLatin1String("0000012100"));
    // The 58 total is the last record but one. It carries the sum of the amounts and the number of
    // 56 records.
    const QString total58 = l[l.size() - 2];
    EXPECT_EQ(total58.left(4), QLatin1String("5870"));
    EXPECT_EQ(total58.mid(88, 10), QLatin1String("0000036300"));
    EXPECT_EQ(total58.mid(104, 10), QLatin1String("0000000003"));
    // The 58 record leaves the first and last records out of its count, and the last record counts
    // them all. In a file of ten lines they would read 0000000008 and 0000000010.
    EXPECT_EQ(total58.mid(114, 10), QStringLiteral("%1").arg(l.size() - 2, 10, 10, QLatin1Char('0')));
    EXPECT_EQ(l.last().mid(114, 10), QStringLiteral("%1").arg(l.size(), 10, 10, QLatin1Char('0')));

    EXPECT_TRUE(dialogoCon(QStringLiteral("Aviso"), QStringLiteral("La Remesa es correcta          ")));
    EXPECT_TRUE(dialogoCon(QStringLiteral("  Terminado"), QStringLiteral("¡¡ Proceso Terminado !!")));
}

// The fixed amount replaces both the due date's amount and its tax: each document is 10.50, not
// 10.50 plus 21 %, and the total is 31.50.
TEST_F(GeneradorRemesa, ReciboFijoIgualParaTodosYNorma19) {
    marcarTres();
    datos_.AplicarImporteFijo = true;
    datos_.ImporteFijo = 10.5;
    datos_.Formato = 1;
    datos_.TipoFormato = 1;  // the type is ignored for CSB 19
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSCOBRO WHERE REMESA IS NOT NULL AND "
                                    "ROUND(IMPORTEDOCUMENTO * 100) = 1050")),
              3);
    EXPECT_EQ(contar(QStringLiteral("SELECT ROUND(TOTALREMESA * 100) FROM REMESAS")), 3150);
    const QStringList l = lineasFichero();
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.first().left(4), QLatin1String("5180"));
    EXPECT_EQ(l[1].mid(96, 2), QLatin1String("01"));
    EXPECT_EQ(l.filter(QRegularExpression(QStringLiteral("^5681"))).size(), 3);
    EXPECT_EQ(l[l.size() - 2].mid(88, 10), QLatin1String("0000003150"));
}

TEST_F(GeneradorRemesa, ImporteQueNoCabeNoDejaNada) {
    const QList<int> ids = marcarTres();
    datos_.AplicarImporteFijo = true;
    // In cents this is 12345678900, eleven digits for a field of ten.
    datos_.ImporteFijo = 123456789.0;
    EXPECT_FALSE(GenerarRemesaConDatos(datos_));
    nadaEscrito(ids);
    EXPECT_TRUE(
        dialogoCon(QStringLiteral("Error al generar la remesa"), QStringLiteral("no cabe en las 10 posiciones")));
    EXPECT_FALSE(dialogoCon(QStringLiteral("  Terminado"), QString()));
}

TEST_F(GeneradorRemesa, DocumentoQueFallaDeshaceTodaLaRemesa) {
    const QList<int> ids = marcarTres();
    db::DataSet &rx = comunes_->RxVencimientosFacturar;
    // Record 3 is the last one marked. In list order two valid documents come before it, and they
    // must disappear as well.
    rx.setRecNo(3);
    rx.edit();
    rx.fieldByName(QStringLiteral("IDCLIENTE")).setValue(987654);  // no such customer
    rx.post();
    EXPECT_FALSE(GenerarRemesaConDatos(datos_));
    nadaEscrito(ids);
    EXPECT_TRUE(dialogoCon(QStringLiteral("  Error al Generar los Documentos Cobro"),
                           QStringLiteral("Se borrarán todos los Doc.Cobro generados. Error: ")));
}

TEST_F(GeneradorRemesa, RemesaQueNoSeInsertaNoDejaNada) {
    const QList<int> ids = marcarTres();
    // The failure comes at the remittance row itself, which is why the expected message differs
    // from the one for documents.
    datos_.IdCarteraSeleccionada = 999;  // no such portfolio
    EXPECT_FALSE(GenerarRemesaConDatos(datos_));
    nadaEscrito(ids);
    EXPECT_TRUE(dialogoCon(QStringLiteral("Error al insertar la remesa"), QStringLiteral("Error : ")));
}

TEST_F(GeneradorRemesa, DialogoCanceladoNoGeneraNada) {
    const QList<int> ids = marcarTres();
    int llamadas = 0;
    // Stands in for the dialog: returning false is the user's cancel, and the counter proves that
    // the question was asked exactly once. This test enters through GenerarRemesa, since
    // GenerarRemesaConDatos already receives the data.
    PedirDatosRemesa = [&](TDatosPresentadorRemesa &) {
        ++llamadas;
        return false;
    };
    EXPECT_FALSE(GenerarRemesa());
    EXPECT_EQ(llamadas, 1);
    nadaEscrito(ids);
    EXPECT_TRUE(dialogoCon(QStringLiteral("Aviso"), QStringLiteral("La Remesa no fue generada.")));
}

TEST_F(GeneradorRemesa, FicheroQueNoSePuedeCrearNoDejaNada) {
    const QList<int> ids = marcarTres();
    // The folders no/existe are not there, so the file cannot be created. The checks that follow
    // require the tables to stay as they were too.
    datos_.Fichero = QDir(home()).filePath(QStringLiteral("no/existe/RECIBO00.DSK"));
    EXPECT_FALSE(GenerarRemesaConDatos(datos_));
    nadaEscrito(ids);
    EXPECT_TRUE(dialogoCon(QStringLiteral("Error al generar la remesa"), QStringLiteral("No se puede crear")));
}

}  // namespace

namespace {

// Adds the clean-up of the two global settings that the tests below change.
class PerfilSuscripcion : public GeneradorRemesa {
protected:
    // Both settings are global and would carry over into later tests, so they are put back before
    // the base fixture is torn down.
    void TearDown() override {
        NifPerfilSuscripcion.clear();
        ProcedimientoPerfilSuscripcion = QStringLiteral("PRDATOSCONTRATOSVAZ");
        GeneradorRemesa::TearDown();
    }
};

TEST_F(PerfilSuscripcion, TextoDeLaRevistaYNifDelTexto) {
    marcarTres();
    NifPerfilSuscripcion = QStringLiteral("B46123451");  // the demo company's
    // The first due date of DEMO-001 is billed: a later one of that contract starts after its issues.
    const int facturados = contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE FACTURADO = 1"));
    // Precondition: with nothing billed yet, the case of a later first issue would not arise.
    ASSERT_GE(facturados, 1);
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));

    // A transaction started after the run sees the rows that the run committed.
    fb::Transaction t(&db());
    t.start();
    fb::Statement s(&db(), &t);
    s.prepare(
        QStringLiteral("SELECT D.OBSERVACIONES, C.NIF FROM DOCUMENTOSCOBRO D JOIN CLIENTES C ON "
                       "C.IDCLIENTES = D.CLIENTEORIGEN WHERE D.REMESA IS NOT NULL"));
    s.open();
    // Captures the tax id, the first issue and the last issue; three spaces separate the id from
    // the title.
    const QRegularExpression forma(
        QStringLiteral("^(\\S+)   RENOVACION REVISTA VELA AZUL TRIENAL EDICIONES (\\d+)-(\\d+)$"));
    QStringList textos;
    int filas = 0;
    while (s.fetch()) {
        ++filas;
        const QString texto = s.value(0).toString();
        const auto m = forma.match(texto);
        ASSERT_TRUE(m.hasMatch()) << texto.toStdString();
        // Both ends are included, so eighteen issues run from n to n + 17, for example 7 to 24.
        EXPECT_EQ(m.captured(3).toInt(), m.captured(2).toInt() + 17);  // 121.00 buys three years
        // Subscriptions start at the beginning of a block of six issues: 1, 7, 13 and so on.
        EXPECT_EQ((m.captured(2).toInt() - 1) % 6, 0);
        // A nine-character tax id takes its three following spaces along, which fills the twelve
        // positions exactly as the file does.
        textos << texto.left(12).leftJustified(12);
    }
    s.close();
    t.commit();
    // Without this count the loop would also pass if the query returned no rows.
    EXPECT_EQ(filas, 3);
    // The 56 records carry the first 12 characters of the text as the debtor's tax id.
    QStringList nifs;
    for (const QString &l : lineasFichero().filter(QRegularExpression(QStringLiteral("^5670")))) nifs << l.mid(16, 12);
    // The query has no ORDER BY, so both lists are sorted before they are compared.
    textos.sort();
    nifs.sort();
    EXPECT_EQ(nifs, textos);
}

// A setting with more than a plain procedure name is not run. The remittance is still generated
// and its row remains, but no document gets the magazine text.
TEST_F(PerfilSuscripcion, NombreDeProcedimientoQueNoEsUnNombreNoLlegaAlSql) {
    const QList<int> ids = marcarTres();
    NifPerfilSuscripcion = QStringLiteral("B46123451");
    ProcedimientoPerfilSuscripcion = QStringLiteral("PRDATOSCONTRATOSVAZ(1); DELETE FROM REMESAS");
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM REMESAS")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOSCOBRO WHERE REMESA IS NOT NULL AND "
                                    "OBSERVACIONES CONTAINING 'VELA AZUL'")),
              0);
}

TEST_F(PerfilSuscripcion, LaRevistaEmpiezaTrasLosNumerosYaFacturados) {
    // DEMO-001's second due date follows one billed due date of its contract.
    const QVariant id =
        valor(QStringLiteral("SELECT FIRST 1 V.IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS V "
                             "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
                             "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                             "WHERE C.CODIGO = 'DEMO-001' AND V.FACTURADO = 0 ORDER BY V.FECHAVENCIMIENTO"));
    // The value is invalid if the query finds no unbilled due date for DEMO-001.
    ASSERT_TRUE(id.isValid());
    const double facturado =
        valor(QStringLiteral(
                  "SELECT SUM(A.IMPORTE) FROM CONTRATOSVENCIMIENTOS A JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                  "A.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                  "WHERE C.CODIGO = 'DEMO-001' AND A.FACTURADO = 1"))
            .toDouble();
    ASSERT_GT(facturado, 0);
    // The amount already billed decides how many issues are used up: over 100 it is 18, over 65 it
    // is 12, otherwise 6. The next one follows, so 121.00 gives 19 and exactly 100 gives 13.
    const int previsto = 1 + (facturado > 100 ? 18 : facturado > 65 ? 12 : 6);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PAREDICIONINICIOPROXIMO FROM PRDATOSCONTRATOSVAZ(%1)").arg(id.toInt())).toInt(),
        previsto);
}

}  // namespace

namespace {

// The host adds a cent to every document it stores: the sum of the lines and
// the remittance total differ, and the user chooses which one the file carries.
struct CasoDiferencia {
    // Becomes the last part of the test's name, so it has to be unique and contain only letters,
    // digits or underscores.
    const char *nombre;
    ui::Answer respuesta;
    // The amount field expected in both closing records, in cents and ten positions wide.
    const char *total58;
};

// Joins the remittance fixture with a parameter, so that one test body runs once for each answer.
class DiferenciaTotales : public GeneradorRemesa, public ::testing::WithParamInterface<CasoDiferencia> {};

TEST_P(DiferenciaTotales, ReajustarONoTocar) {
    marcarTres();
    // The trigger changes the amount as the row is stored, after the generator has worked it out:
    // 3 x 121.01 = 363.03 against a remittance total of 363.00.
    ejecutar(
        QStringLiteral("CREATE TRIGGER PRUEBA_CENTIMO FOR DOCUMENTOSCOBRO BEFORE INSERT AS BEGIN "
                       "NEW.IMPORTEDOCUMENTO = NEW.IMPORTEDOCUMENTO + 0.01; END"));
    // The answers are used in order: the first goes to the question about the difference, the OK
    // to the message after it.
    ui::DialogService::instance().setScript({GetParam().respuesta, ui::Answer::OK});
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));
    ASSERT_TRUE(dialogoCon(QStringLiteral("Aviso"), QStringLiteral("Hay diferencia, ¿Reajusto el total?")));
    EXPECT_TRUE(
        dialogoCon(QStringLiteral("Aviso"), QStringLiteral("El total sumatorio de las lineas es ..363,03\r\n")));
    EXPECT_TRUE(dialogoCon(QStringLiteral("Aviso"), QStringLiteral("El total Remesa es de ................  363,00")));
    EXPECT_TRUE(dialogoCon(QStringLiteral("Aviso"), QStringLiteral("La diferencia es .............  0,03")));
    const QStringList l = lineasFichero();
    ASSERT_GE(l.size(), 2);
    // The 58 record and the last record must agree, whichever total the user chose.
    EXPECT_EQ(l[l.size() - 2].mid(88, 10), QLatin1String(GetParam().total58));
    EXPECT_EQ(l.last().mid(88, 10), QLatin1String(GetParam().total58));
}

// OK takes the sum of the lines, 363.03, and Cancel keeps the remittance total, 363.00.
INSTANTIATE_TEST_SUITE_P(Respuestas, DiferenciaTotales,
                         ::testing::Values(CasoDiferencia{"Reajustar", ui::Answer::OK, "0000036303"},
                                           CasoDiferencia{"NoTocar", ui::Answer::Cancel, "0000036300"}),
                         [](const auto &i) { return std::string(i.param.nombre); });

}  // namespace

namespace {

TEST_F(GeneradorRemesa, BancoSinDigitosDeControlLlevaAsteriscos) {
    marcarTres();
    // Bank 1 is the one selected in SetUp. It is changed before the run so that the generator
    // reads it without control digits.
    ejecutar(QStringLiteral("UPDATE BANCOS SET DC = NULL WHERE IDBANCOS = 1"));
    ASSERT_TRUE(GenerarRemesaConDatos(datos_));
    const QStringList l = lineasFichero();
    ASSERT_GE(l.size(), 2);
    // Two asterisks hold the place of the missing digits, so the account keeps its 20 positions
    // and the fields after it do not move.
    EXPECT_EQ(l[1].mid(68, 20), QLatin1String("00491500**2810203456"));
    // The first record carries only the first eight digits, so the missing control digits do not
    // affect it.
    EXPECT_EQ(l[0].mid(88, 8), QLatin1String("00491500"));
}

}  // namespace
