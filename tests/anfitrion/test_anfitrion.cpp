/*
 * Tests the host around its database: how it derives paths and arguments, launches a module and
 * creates a new pair of databases, plus the numbering rules that live in the database itself. The
 * plain tests need no fixture, while those on DemoTest run against the fixture's database. Both
 * helpers open a transaction of their own and commit it before they return, so a later query sees
 * what an earlier step wrote.
 */
#include "anfitrion/Anfitrion.h"
#include "anfitrion/Lanzador.h"
#include "plataforma/fb/fb.h"
#include "tests/fixture/fixture.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Returns the first column of the first row, or an invalid QVariant when the query yields no row;
// toInt() then turns that into 0, so a missing row fails the checks that expect a positive number.
// The transaction is new on each call and sees only work already committed.
QVariant scalar(fb::Database &db, const QString &sql) {
    fb::Transaction tr(&db);
    fb::Statement s(&db, &tr);
    s.prepare(sql);
    s.open();
    const QVariant v = s.fetch() ? s.value(0) : QVariant();
    s.close();
    tr.commit();
    return v;
}

class DemoTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // A sales note in the series "CTR" of company 1 through the host's own
    // procedure; Numero 0 lets the procedure number it. Its number back.
    int albaran(const char *Fecha, int Numero) {
        // One transaction covers the lookup, the insert and the reading back, so the new row can
        // be read before it is committed.
        fb::Transaction tr(&db());
        QStringList marcas;
        {
            fb::Statement q(&db(), &tr);
            // The call is built from the procedure's own input parameters (type 0) in their
            // declared order, giving ":A, :B, ..." with one marker for each. The values below can
            // then be set by name, whatever the order or number of parameters. TRIM removes the
            // padding of the system table's names.
            q.prepare(
                QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS WHERE "
                               "RDB$PROCEDURE_NAME = 'PRINSERTARALBARANVENTA' AND RDB$PARAMETER_TYPE = 0 "
                               "ORDER BY RDB$PARAMETER_NUMBER"));
            q.open();
            while (q.fetch()) marcas << QLatin1Char(':') + q.value(0).toString();
        }
        fb::Statement p(&db(), &tr);
        p.prepare(QStringLiteral("EXECUTE PROCEDURE PRINSERTARALBARANVENTA ") + marcas.join(QStringLiteral(", ")));
        // A null number, not 0, is what asks the procedure to number the note.
        p.setParam(QStringLiteral("PARNUMERO"), Numero > 0 ? QVariant(Numero) : QVariant());
        p.setParam(QStringLiteral("PARFECHAALBARAN"), QDate::fromString(QLatin1String(Fecha), Qt::ISODate));
        p.setParam(QStringLiteral("PAREMPRESA"), 1);
        // This is the key of the series row, the same one whose ULTIMONUMERO the numbering test
        // reads at its end.
        p.setParam(QStringLiteral("PARSERIEDOCUMENTO"), 2);
        p.setParam(QStringLiteral("PARCLIENTE"), 1);
        p.execute();
        // The procedure's first output is the new row's key, not its number, hence the second
        // query. If the row is not found the result is -1, which matches no expected number.
        const int id = p.value(0).toInt();
        fb::Statement n(&db(), &tr);
        n.prepare(QStringLiteral("SELECT NUMERO FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID"));
        n.setParam(QStringLiteral("ID"), id);
        n.open();
        const int numero = n.fetch() ? n.value(0).toInt() : -1;
        n.close();
        tr.commit();
        return numero;
    }
};

}  // namespace

// Only what follows the last slash, backslash or colon is replaced, so a server prefix survives:
// the alias "servidor:KELVO" has no directory and still gives "servidor:CODIGOS_POSTALES.FDB".
TEST(Anfitrion, PostalCodesPathFollowsTheHostPath) {
    const struct {
        const char *host;
        const char *postal;
    } cases[] = {
        {"/datos/kelvo/KELVO.FDB", "/datos/kelvo/CODIGOS_POSTALES.FDB"},
        {"servidor:/var/lib/firebird/KELVO.FDB", "servidor:/var/lib/firebird/CODIGOS_POSTALES.FDB"},
        {"servidor:KELVO", "servidor:CODIGOS_POSTALES.FDB"},
        {"KELVO.FDB", "CODIGOS_POSTALES.FDB"},
        {"C:\\Kelvo\\Datos\\KELVO.FDB", "C:\\Kelvo\\Datos\\CODIGOS_POSTALES.FDB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(anfitrion::rutaCodigosPostales(QString::fromUtf8(c.host)), QString::fromUtf8(c.postal)) << c.host;
}

TEST(Anfitrion, NineParametersInTheirPositions) {
    anfitrion::ContextoArranque ctx{3, 7, 12, QStringLiteral("SYSDBA")};
    anfitrion::Credenciales cred{QStringLiteral("SYSDBA"), QStringLiteral("clave bd"), QStringLiteral("adm")};
    const QString ruta = QStringLiteral("/ruta con blancos/KELVO.FDB");
    // The position of each value is the contract with the module. The path with blanks must stay a
    // single element.
    const QStringList p = anfitrion::parametrosTarvoModulo(ctx, ruta, cred, 25);
    ASSERT_EQ(p.size(), 9);
    EXPECT_EQ(p, (QStringList{"3", "7", ruta, "12", "SYSDBA", "clave bd", "0", "25", "adm"}));
    // A last argument of 0 leaves an empty string at index 7 instead of "0", and the
    // administrator's password must keep its place at index 8.
    EXPECT_EQ(anfitrion::parametrosTarvoModulo(ctx, ruta, cred, 0).at(7), QString());
}

TEST_F(DemoTest, DemoHoldsTheCompanyGroupAndItsPostalCodes) {
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = 'SYSDBA'")).toInt(), 1);
    EXPECT_GE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 10);
    EXPECT_GE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM DIRECCIONESENVIO")).toInt(), 10);
    EXPECT_GE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 10);
    // Text arrives as the host stores it, Windows-1252, accents intact.
    EXPECT_GE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE CONTAINING 'ñ' OR "
                                          "DIRECCION CONTAINING 'ñ' OR LOCALIDAD CONTAINING 'á'"))
                  .toInt(),
              1);
    // The postal codes are a database of their own, so they need a second connection with its own
    // character set.
    fb::Database cp;
    cp.setPath(fresh().postalCodesPath());
    cp.setCharset(QStringLiteral("ISO8859_1"));
    cp.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    EXPECT_GE(scalar(cp, QStringLiteral("SELECT COUNT(*) FROM CODIGOS_POSTALES")).toInt(), 50);
    cp.detach();

    // The user name goes in as lower case and must come back as the upper-case name.
    const anfitrion::ContextoArranque ctx =
        anfitrion::contextoArranque(fresh().path(), {QStringLiteral("sysdba"), QString(), QString()});
    EXPECT_GT(ctx.empresa, 0);
    EXPECT_GT(ctx.grupoEmpresas, 0);
    EXPECT_EQ(ctx.nombreUsuario, QStringLiteral("SYSDBA"));
}

// The host hands TarvoModulo its passwords on the command line; its environment
// keeps none of them, so that nothing TarvoModulo starts inherits them. The
// stand-in program writes its arguments and its environment.
TEST_F(DemoTest, TheLaunchedModuleGetsThePasswordsOnItsCommandLineOnly) {
    // The path is written into the script, so it is made absolute and does not depend on the
    // directory the script runs in.
    const QString salida = QFileInfo(home() + QStringLiteral("/modulo.txt")).absoluteFilePath();
    const QString programa = home() + QStringLiteral("/TarvoModulo");
    QFile f(programa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n{ printf '[%s]\\n' \"$@\"; env; } > '%1'\n").arg(salida).toLocal8Bit());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both variables are still set when the launch begins, so a child that simply inherited this
    // environment would show them.
    qputenv("KELVO_CLAVE", "clave bd");
    qputenv("KELVO_CLAVE_ADMINISTRADOR", "clave adm");
    const anfitrion::Credenciales cred = anfitrion::credencialesInstalacion();
    const int estado = anfitrion::lanzarTarvoModulo(programa, fresh().path(), cred, 0);
    // Removed before the first assertion that can end the test, so that later tests do not inherit
    // them.
    qunsetenv("KELVO_CLAVE");
    qunsetenv("KELVO_CLAVE_ADMINISTRADOR");
    EXPECT_EQ(estado, 0);
    // Reading the output straight away relies on the launch returning only after the program has
    // finished.
    QFile r(salida);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(r.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lineas.size(), 9);
    // Indexes 5 and 8 are the password positions of the nine-parameter list checked above.
    EXPECT_EQ(lineas[5], QStringLiteral("[clave bd]"));
    EXPECT_EQ(lineas[8], QStringLiteral("[clave adm]"));
    for (const QString &l : lineas.mid(9)) EXPECT_FALSE(l.startsWith(QLatin1String("KELVO_CLAVE"))) << l.toStdString();
}

// A row without OBJID must receive a positive one, while a given OBJID, here 83, must be kept as
// it is.
TEST_F(DemoTest, BdklNumbersRowsInsertedWithoutObjid) {
    db().executeImmediate(
        QStringLiteral("INSERT INTO BDKL (VERSION, NAME, LASTUPDATE) VALUES (1, 'PRUEBA', CURRENT_TIMESTAMP)"));
    db().executeImmediate(QStringLiteral("INSERT INTO BDKL (OBJID, VERSION, NAME) VALUES (83, 1, 'FIJO')"));
    EXPECT_GT(scalar(db(), QStringLiteral("SELECT OBJID FROM BDKL WHERE NAME = 'PRUEBA'")).toInt(), 0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT OBJID FROM BDKL WHERE NAME = 'FIJO'")).toInt(), 83);
}

// Notes are numbered per series and year: the year's highest number plus one,
// or the series' last number when it is of the note's year and higher.
TEST_F(DemoTest, SalesNotesAreNumberedWithinTheirSeriesAndYear) {
    const struct {
        const char *fecha;
        int numero;    // given, or 0
        int esperado;  // the number the note gets
    } pasos[] = {
        {"2025-06-01", 50, 50},                         // an earlier year's note with a high number
        {"2026-03-01", 0, 1},                           // this year starts again
        {"2026-03-02", 0, 2},   {"2026-04-01", 9, 9},   // a number given by hand moves the series on
        {"2026-04-02", 0, 10},  {"2025-12-30", 0, 51},  // the earlier year goes on from its own highest
        {"2026-04-03", 0, 11},
    };
    // The steps build on each other and must run in this order. After the 10, the note of 2025
    // takes 50 + 1 = 51, and the next one of 2026 must get 11, not 52.
    for (const auto &p : pasos) EXPECT_EQ(albaran(p.fecha, p.numero), p.esperado) << p.fecha << " " << p.numero;
    EXPECT_EQ(
        scalar(db(), QStringLiteral("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 2")).toInt(),
        11);
}

TEST(Anfitrion, CreateRefusesAnExistingFile) {
    QTemporaryDir dir;
    const QString ruta = dir.path() + QStringLiteral("/KELVO.FDB");
    anfitrion::crearBaseDatos(ruta, QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/CODIGOS_POSTALES.FDB")));
    // The first call created both files, so the same path must now be refused with an error.
    EXPECT_THROW(
        anfitrion::crearBaseDatos(ruta, QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword)),
        fb::Error);
}
