/*
 * Tests the module's session over real databases: connecting to the host and postal-codes
 * databases, upgrading the schema in batches behind an administrator password, committing, and
 * loading the working company. Most tests enter through AbrirBaseDeDatos, which runs the batches
 * whose marker is not in BDKL. Dialogs are answered from a script and kept in a record, so the
 * script has to be set before the call that asks. Results are read through a second connection,
 * which sees only committed data. The session pointer, the password and the working context are
 * globals that the fixture sets up and resets around each test.
 */
#include "anfitrion/Anfitrion.h"
#include "modulo/conexion/ClaveAdministrador.h"
#include "modulo/conexion/Constantes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/datos/query.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "tests/fixture/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::kPassword;
using tarvo::test::kUser;
using ui::Answer;
using ui::DialogKind;
using ui::ScriptedAnswer;

namespace {

// SetUp() stores this as the password to compare with, so scripted answers must match it. It mixes
// upper and lower case because one gate case types it in capitals and must be refused.
const QString kClave = QStringLiteral("Cl@ve-Admin");

// Every call starts a new transaction, so it sees what other connections have committed since the
// last one. With no row it returns an invalid QVariant.
QVariant unValor(fb::Database &db, const QString &sql) {
    fb::Transaction t(&db);
    t.start();
    QVariant v;
    {
        fb::Statement s(&db, &t);
        s.prepare(sql);
        s.open();
        if (s.fetch()) v = s.value(0);
        s.close();
    }
    t.commit();
    return v;
}

// A missing row or a NULL counts as 0, so a test that expects 0 does not tell the two apart.
int contar(fb::Database &db, const QString &sql) { return unValor(db, sql).toInt(); }

// Counts the dialogs of one kind shown since the record was last cleared.
int dialogos(DialogKind k) {
    int n = 0;
    for (const auto &d : ui::DialogService::instance().record()) n += d.kind == k ? 1 : 0;
    return n;
}

// Builds a script that types the same password n times. An upgrade asks once per batch, so a
// database without the module needs five.
QList<ScriptedAnswer> claves(int n, const QString &clave = kClave) {
    QList<ScriptedAnswer> r;
    for (int i = 0; i < n; ++i) r << ScriptedAnswer::typed(clave);
    return r;
}

// A session over a fresh database, with the dialogs scripted, the logs in a
// folder of the test and the end of the program observed instead of done.
class SesionTest : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        ReiniciarContexto();
        PasswordSYSDBA = kClave;
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        // Each test gets an empty log folder, so the files listed by registros() can only come
        // from its own session.
        registros_ = std::make_unique<QTemporaryDir>();
        sesion_ = std::make_unique<TDatosSesion>();
        sesion_->CarpetaRegistros = registros_->path();
        // The session would end the program here. Counting the calls lets the test go on and check
        // that it was asked exactly once.
        sesion_->TerminarPrograma = [this] { ++terminado_; };
        DatosSesion = sesion_.get();
    }
    void TearDown() override {
        // The global pointer is emptied before the session is destroyed, so nothing can reach a
        // dead object through it. The session in turn goes before the base TearDown(), because its
        // destructor still commits and disconnects.
        DatosSesion = nullptr;
        sesion_.reset();
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::DatabaseTest::TearDown();
    }
    TDatosSesion &sesion() { return *sesion_; }
    // Destroys the session (as the program's exit does) and makes a new one.
    void nuevaSesion() {
        DatosSesion = nullptr;
        // The explicit reset matters: assigning the result of make_unique directly would build the
        // new session while the old one was still alive and connected.
        sesion_.reset();
        sesion_ = std::make_unique<TDatosSesion>();
        // The new session shares the log folder and the counter with the old one, so both keep
        // what happened before.
        sesion_->CarpetaRegistros = registros_->path();
        sesion_->TerminarPrograma = [this] { ++terminado_; };
        DatosSesion = sesion_.get();
    }
    QString registro(const QString &nombre) const { return registros_->path() + QLatin1Char('/') + nombre; }
    // Gives bare file names without the folder, ready to compare with the expected log names.
    QStringList registros() const { return QDir(registros_->path()).entryList(QDir::Files); }

    // A host database without the module (as the host ERP leaves it).
    QString baseSinModulo() {
        // The folder is a member so that the database outlives this function. A second call in the
        // same test would delete the first folder, and the database in it.
        sinModulo_ = std::make_unique<QTemporaryDir>();
        const QString ruta = sinModulo_->path() + QStringLiteral("/kelvo.fdb");
        // The host's creation also leaves a postal-codes database in the same folder, which one of
        // the tests below removes on purpose.
        anfitrion::crearBaseDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword));
        return ruta;
    }

    // Opens an independent connection owned by the caller. It is needed for databases made by
    // baseSinModulo(), because db() is attached to the fixture's own one.
    std::unique_ptr<fb::Database> adjuntar(const QString &ruta) {
        auto d = std::make_unique<fb::Database>();
        d->setPath(ruta);
        d->attach(QLatin1String(kUser), QLatin1String(kPassword));
        return d;
    }

    // How many times the session has asked to end the program.
    int terminado_ = 0;

private:
    std::unique_ptr<QTemporaryDir> registros_;
    std::unique_ptr<QTemporaryDir> sinModulo_;
    // Declared last so that it is destroyed first, while the folders it may write to still exist.
    std::unique_ptr<TDatosSesion> sesion_;
};

// For the tests that read rows the plain fixture does not promise, such as postal codes, companies
// and warehouses.
class SesionDemoTest : public SesionTest {
protected:
    bool withDemo() const override { return true; }
};

// ---------------------------------------------------------------- postal-codes path

TEST(RutaCodigosPostales, FolderPartOfEveryKindOfPath) {
    // In each pair, whatever follows the last slash, backslash or colon is replaced and everything
    // before it is kept. A server prefix, a port or a drive letter therefore survives:
    // servidor:host.fdb keeps "servidor:" and C:host.fdb keeps "C:". With no separator at all,
    // only the bare file name is left.
    struct Caso {
        const char *ruta;
        const char *esperada;
    } casos[] = {
        {"/datos/kelvo/host.fdb", "/datos/kelvo/CODIGOS_POSTALES.FDB"},
        {"servidor:/datos/kelvo/host.fdb", "servidor:/datos/kelvo/CODIGOS_POSTALES.FDB"},
        {"servidor/3051:/datos/host.fdb", "servidor/3051:/datos/CODIGOS_POSTALES.FDB"},
        {"host.fdb", "CODIGOS_POSTALES.FDB"},
        {"servidor:host.fdb", "servidor:CODIGOS_POSTALES.FDB"},
        {"C:\\Kelvo\\Datos\\host.fdb", "C:\\Kelvo\\Datos\\CODIGOS_POSTALES.FDB"},
        {"servidor:C:\\Kelvo\\host.fdb", "servidor:C:\\Kelvo\\CODIGOS_POSTALES.FDB"},
        {"C:host.fdb", "C:CODIGOS_POSTALES.FDB"},
        {"datos/host.fdb", "datos/CODIGOS_POSTALES.FDB"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(RutaBaseCodigosPostales(QString::fromUtf8(c.ruta)), QString::fromUtf8(c.esperada)) << c.ruta;
}

// ---------------------------------------------------------------- connection

TEST_F(SesionDemoTest, ConnectsHostAndPostalCodesWithoutAnyPromptOnAnUpgradedDatabase) {
    // The fixture's database already has all the markers, so no password is scripted and none may
    // be asked for.
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    EXPECT_TRUE(sesion().BaseDatosKelvo.isConnected());
    EXPECT_TRUE(sesion().IBTransaccion.isActive());
    EXPECT_TRUE(sesion().BaseDatosCodigosPostales.isConnected());
    EXPECT_TRUE(sesion().IBTransaccionCodigosPostales.isActive());
    EXPECT_EQ(sesion().BaseDatosCodigosPostales.path(), fresh().postalCodesPath());
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
    // The batches are listed in the result even when they were skipped, so the flag is checked and
    // not the size of the list.
    for (const auto &lote : sesion().ResultadoActualizacion())
        EXPECT_FALSE(lote.Ejecutado) << qPrintable(lote.NombreMarca);
    EXPECT_TRUE(registros().isEmpty());

    // Being connected is not enough: the query shows that the second database and its own
    // transaction work together and that there are rows to read.
    fb::Statement s(&sesion().BaseDatosCodigosPostales, &sesion().IBTransaccionCodigosPostales);
    s.prepare(QStringLiteral("SELECT COUNT(*) FROM CODIGOS_POSTALES"));
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_GT(s.value(0).toInt(), 0);
    s.close();

    // The transactions keep what the work needs: no waits on the session's ones,
    // explicit starts on the billing ones.
    for (fb::Transaction *t :
         {&sesion().IBTransaccion, &sesion().IBTransCabecera, &sesion().IBTransLinea, &sesion().IBTransCalculo,
          &sesion().IBTransEnlace, &sesion().IBTransBorrarAlbaran, &sesion().IBTransaccionCodigosPostales}) {
        // Read committed with record versions reads the last committed version of a row that
        // another user is changing. Without wait, a lock conflict raises an error at once instead
        // of leaving the program hanging.
        EXPECT_EQ(t->params().isolation, fb::Isolation::ReadCommitted);
        EXPECT_TRUE(t->params().recVersion);
        EXPECT_FALSE(t->params().wait);
        // A retaining commit stores the work and leaves the transaction active, so the caller does
        // not have to start it again.
        EXPECT_EQ(t->defaultAction(), fb::EndAction::CommitRetaining);
    }
    EXPECT_TRUE(sesion().IBTransaccion.allowAutoStart());
    EXPECT_FALSE(sesion().IBTransLinea.allowAutoStart());
    // The two differ in what happens to pending work when the transaction is stopped
    // automatically: the billing line's is rolled back, the session's is committed.
    EXPECT_EQ(sesion().IBTransLinea.autoStopAction(), fb::EndAction::RollbackRetaining);
    EXPECT_EQ(sesion().IBTransaccion.autoStopAction(), fb::EndAction::CommitRetaining);
}

TEST_F(SesionTest, ABareFileNameLooksForThePostalCodesInTheCurrentFolder) {
    const QString antes = QDir::currentPath();
    // With no folder in the name, the database is looked up from the current folder, so the test
    // has to move there first.
    ASSERT_TRUE(QDir::setCurrent(fresh().folder()));
    try {
        sesion().AbrirBaseDeDatos(QStringLiteral("host.fdb"), QLatin1String(kUser), QLatin1String(kPassword));
    } catch (...) {
        // The current folder belongs to the whole process, so it is put back even when the
        // connection fails. Otherwise the following tests would start from a folder that is about
        // to be deleted.
        QDir::setCurrent(antes);
        throw;
    }
    QDir::setCurrent(antes);
    EXPECT_EQ(sesion().BaseDatosCodigosPostales.path(), QStringLiteral("CODIGOS_POSTALES.FDB"));
    EXPECT_TRUE(sesion().BaseDatosCodigosPostales.isConnected());
}

TEST_F(SesionTest, ConnectingTwiceClosesTheFirstConnection) {
    auto otraFresca = std::make_unique<tarvo::test::FreshDatabase>();
    // Counts the connections of others: it leaves out the one that asks and the server's own
    // system attachments.
    const QString ajenas = QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    auto vigia = adjuntar(fresh().path());
    // The fixture may hold connections of its own, so the test compares with this starting figure
    // and not with zero. Each count needs a new transaction, which contar() provides, because
    // Firebird keeps the monitoring tables frozen within one.
    const int antes = contar(*vigia, ajenas);

    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    EXPECT_EQ(contar(*vigia, ajenas), antes + 1);

    sesion().AbrirBaseDeDatos(otraFresca->path(), QLatin1String(kUser), QLatin1String(kPassword));
    // Back to the starting figure: opening the second database has closed the connection to the
    // first.
    EXPECT_EQ(contar(*vigia, ajenas), antes);
    EXPECT_EQ(sesion().BaseDatosKelvo.path(), otraFresca->path());
    EXPECT_EQ(sesion().BaseDatosCodigosPostales.path(), otraFresca->postalCodesPath());
    EXPECT_TRUE(sesion().IBTransaccion.isActive());
    vigia->detach();
}

TEST_F(SesionTest, WrongCredentialsOrPathReachTheCaller) {
    EXPECT_THROW(sesion().AbrirBaseDeDatos(fresh().folder() + QStringLiteral("/no-existe.fdb"), QLatin1String(kUser),
                                           QLatin1String(kPassword)),
                 fb::Error);
    // The failure travels as an exception only. The session is left disconnected and shows no
    // dialog, so it is the caller who has to tell the user.
    EXPECT_FALSE(sesion().BaseDatosKelvo.isConnected());
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- shared commit

TEST_F(SesionTest, ConfirmarCambiosCommitsRetainingOnlyAnActiveTransaction) {
    EXPECT_FALSE(sesion().ConfirmarCambios(false));  // never connected
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());

    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    // Writes through the session's own transaction and leaves the row pending, while visibles()
    // looks from db(). The row therefore counts 0 until a commit and 1 after it.
    auto insertar = [&](const QString &nombre) {
        fb::Statement s(&sesion().BaseDatosKelvo, &sesion().IBTransaccion);
        s.prepare(QStringLiteral("INSERT INTO BDKL (VERSION, NAME) VALUES (1, :N)"));
        s.setParam(QStringLiteral("N"), nombre);
        s.execute();
    };
    const auto visibles = [&](const QString &nombre) {
        return contar(db(), QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = '%1'").arg(nombre));
    };

    insertar(QStringLiteral("sin pregunta"));
    EXPECT_EQ(visibles(QStringLiteral("sin pregunta")), 0);
    EXPECT_TRUE(sesion().ConfirmarCambios(false));
    EXPECT_EQ(visibles(QStringLiteral("sin pregunta")), 1);
    EXPECT_TRUE(sesion().IBTransaccion.isActive());  // retained

    insertar(QStringLiteral("con pregunta"));
    // The No must leave the row pending and the transaction active. That is why the second call,
    // answered Yes, can still commit the same row without inserting it again.
    ui::DialogService::instance().setScript({Answer::No, Answer::Yes});
    EXPECT_FALSE(sesion().ConfirmarCambios(true));
    EXPECT_EQ(visibles(QStringLiteral("con pregunta")), 0);
    EXPECT_TRUE(sesion().ConfirmarCambios(true));
    EXPECT_EQ(visibles(QStringLiteral("con pregunta")), 1);
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_EQ(ui::DialogService::instance().record().at(0).text, QStringLiteral("¿ Confirmar cambios ?"));

    // A full commit, unlike the retaining one, ends the transaction. ConfirmarCambios then has
    // nothing to commit and returns false.
    sesion().IBTransaccion.commit();
    EXPECT_FALSE(sesion().ConfirmarCambios(false));
}

TEST_F(SesionTest, AFailedCommitIsReportedReturnsFalseAndDoesNotRaise) {
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    {
        fb::Statement s(&sesion().BaseDatosKelvo, &sesion().IBTransaccion);
        s.prepare(QStringLiteral("INSERT INTO BDKL (VERSION, NAME) VALUES (1, 'perdida')"));
        s.execute();
    }
    // Another attachment ends the session's connection on the server.
    {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        // Deleting a row of MON$ATTACHMENTS makes Firebird close that connection. The filter
        // spares the connection that runs the statement, which the last check still needs.
        s.prepare(
            QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                           "AND MON$SYSTEM_FLAG = 0"));
        s.execute();
        t.commit();
    }
    ui::DialogService::instance().clearRecord();
    // Starts as true, so the false checked below can only come from the call.
    bool resultado = true;
    EXPECT_NO_THROW(resultado = sesion().ConfirmarCambios(false));
    EXPECT_FALSE(resultado);
    EXPECT_EQ(ui::DialogService::instance().record().size(), 1);
    // The server rolled back the pending row when it closed the connection.
    EXPECT_EQ(contar(db(), QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = 'perdida'")), 0);
}

TEST_F(SesionTest, DestroyCommitsTheDefaultTransactionAndClosesTheConnection) {
    {
        TDatosSesion nunca;  // never connected: nothing to do, nothing raised
    }
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    {
        fb::Statement s(&sesion().BaseDatosKelvo, &sesion().IBTransaccion);
        s.prepare(QStringLiteral("INSERT INTO BDKL (VERSION, NAME) VALUES (1, 'al salir')"));
        s.execute();
    }
    // The session has to be destroyed inside the test and not in TearDown(), so that the row it
    // commits on the way out can still be read.
    nuevaSesion();
    EXPECT_EQ(contar(db(), QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = 'al salir'")), 1);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- schema upgrade

TEST_F(SesionTest, AFreshDatabaseRunsTheFiveBatchesAndLogsOnlyTheExpectedFailure) {
    const QString ruta = baseSinModulo();
    // One answer for each of the five batches, since the password is asked for again before each
    // one.
    ui::DialogService::instance().setScript(claves(5));
    sesion().AbrirBaseDeDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword));

    EXPECT_EQ(dialogos(DialogKind::TextRequest), 5);
    EXPECT_EQ(ui::DialogService::instance().record().size(), 5);  // no error, no notice
    for (const auto &d : ui::DialogService::instance().record()) {
        EXPECT_EQ(d.title, QStringLiteral("Necesaria Clave de Administrador"));
        EXPECT_EQ(d.text, QStringLiteral("Introducir clave Usuario SYSDBA:"));
    }
    auto otra = adjuntar(ruta);
    // A batch counts as done only when its marker row exists and has an OBJID. Exactly one such
    // row is expected for each batch.
    for (const auto &lote : LotesActualizacion())
        EXPECT_EQ(contar(*otra, QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = '%1' AND OBJID IS NOT NULL")
                                    .arg(lote.NombreMarca)),
                  1)
            << qPrintable(lote.NombreMarca);
    EXPECT_EQ(contar(*otra, QStringLiteral("SELECT OBJID FROM BDKL WHERE NAME = 'Tarvo 2009'")), 83);
    EXPECT_EQ(contar(*otra, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                           "('CONTRATOSCABECERA','CONTRATOSFICHA','CONTRATOSLINEASALBARAN',"
                                           "'CONTRATOSVENCIMIENTOS','CONTRATOSENVIOS','CONTRATOSTIPOS',"
                                           "'CONTRATOSFORMADISTRIBUCION','CONTRATOSLINEAPRODUCTO',"
                                           "'CONTRATOS_CESTADISTICA1','CONTRATOS_CESTADISTICA2')")),
              10);
    otra->detach();

    // Only a batch with failures writes a log, so the other four must leave no file.
    ASSERT_EQ(registros(), QStringList{QStringLiteral("Actualizacion_TarvoModulo_2009.log")});
    QFile f(registro(QStringLiteral("Actualizacion_TarvoModulo_2009.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log is written in Windows-1252, so it has to be decoded before it is compared with the
    // error text held in memory.
    const QString texto = sys::fromWindows1252(f.readAll());
    // The expected failure is found by its position in the first batch. The assertion that follows
    // stops the test if the list shifts and another statement takes that place.
    const QString confirmado = LotesActualizacion().at(0).Sentencias.at(99);
    ASSERT_TRUE(confirmado.contains(QStringLiteral("ADD CONFIRMADO")));
    ASSERT_EQ(sesion().ResultadoActualizacion().size(), 5);
    ASSERT_EQ(sesion().ResultadoActualizacion().at(0).Errores.size(), 1);
    const QString error = sesion().ResultadoActualizacion().at(0).Errores.at(0);
    // An error entry is the server's message, a line break and then the full statement. The log
    // holds that same entry plus a final line break.
    EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n") + confirmado)) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("CONFIRMADO")));
    EXPECT_EQ(texto, error + QStringLiteral("\r\n"));
    // A failure that was foreseen is logged but does not mark the batch as incomplete, so the user
    // gets no notice.
    EXPECT_FALSE(sesion().ResultadoActualizacion().at(0).Incompleto);
}

TEST_F(SesionTest, ABatchWithAnUnexpectedFailureIsMarkedAndTheUserIsToldWhereTheLogIs) {
    // The 2012 batch again over a database that has it: its column additions fail.
    db().executeImmediate(QStringLiteral("DELETE FROM BDKL WHERE NAME = 'Tarvo 2012'"));
    // The password lets the batch run, and the OK closes the notice that follows its failures.
    ui::DialogService::instance().setScript({ScriptedAnswer::typed(kClave), Answer::OK});
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));

    const QString log = registro(QStringLiteral("Actualizacion_TarvoModulo_2012.log"));
    EXPECT_EQ(registros(), QStringList{QStringLiteral("Actualizacion_TarvoModulo_2012.log")});
    ASSERT_EQ(dialogos(DialogKind::Error), 1);
    // The notice comes after the password request, so it is the last entry of the record.
    const auto &aviso = ui::DialogService::instance().record().last();
    EXPECT_EQ(aviso.text, QStringLiteral("LA ACTUALIZACIÓN DE LA BASE DE DATOS ESTÁ INCOMPLETA."));
    EXPECT_TRUE(aviso.details.contains(QDir::toNativeSeparators(log))) << qPrintable(aviso.details);
    EXPECT_TRUE(aviso.details.contains(QStringLiteral("Tarvo 2012")));
    // The marker is written all the same, as stored databases expect.
    EXPECT_EQ(contar(db(), QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = 'Tarvo 2012' AND OBJID IS NOT NULL")),
              1);
}

// The program's log is its own file: the folder it was started in (where a person
// may keep a file of that name) is left untouched.
TEST_F(SesionTest, WithoutAFolderOfItsOwnTheUpgradeLogGoesToTheInstallationFolder) {
    const QString ruta = baseSinModulo();
    QTemporaryDir actual;
    // Has the same name as the log the 2009 batch will write, so a log written to the current
    // folder would overwrite or extend it.
    const QString ajeno = actual.filePath(QStringLiteral("Actualizacion_TarvoModulo_2009.log"));
    {
        QFile f(ajeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de otra persona");
    }
    // An empty folder stands for a session that was not told where to put its logs.
    sesion().CarpetaRegistros.clear();
    ui::DialogService::instance().setScript(claves(5));
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(actual.path()));
    sesion().AbrirBaseDeDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword));
    QDir::setCurrent(antes);

    const QString enInstalacion = home() + QStringLiteral("/Actualizacion_TarvoModulo_2009.log");
    EXPECT_EQ(sesion().ResultadoActualizacion().at(0).FicheroLog, QDir::toNativeSeparators(enInstalacion));
    EXPECT_TRUE(QFileInfo::exists(enInstalacion));
    QFile f(ajeno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("de otra persona"));
    // Hidden files are listed as well, so a temporary file left in the folder would also make the
    // check fail.
    EXPECT_EQ(QDir(actual.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Actualizacion_TarvoModulo_2009.log")});
}

TEST_F(SesionTest, ALogThatCannotBeWrittenInTheCurrentFolderGoesToTheInstallationFolder) {
    db().executeImmediate(QStringLiteral("DELETE FROM BDKL WHERE NAME = 'Tarvo 2012'"));
    // The folder does not exist, so the log cannot be created there and the session has to fall
    // back on the installation folder.
    sesion().CarpetaRegistros = fresh().folder() + QStringLiteral("/no/existe");
    ui::DialogService::instance().setScript({ScriptedAnswer::typed(kClave), Answer::OK});
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    const QString enInstalacion = home() + QStringLiteral("/Actualizacion_TarvoModulo_2012.log");
    EXPECT_TRUE(QFileInfo::exists(enInstalacion));
    // The results follow the order of the batches whether or not they ran: position 0 is 2009 and
    // position 1 is 2012.
    EXPECT_EQ(sesion().ResultadoActualizacion().at(1).FicheroLog, QDir::toNativeSeparators(enInstalacion));
}

TEST_F(SesionTest, AMissingPostalCodesDatabaseIsReportedOnItsOwnAndTheUpgradeStillRuns) {
    const QString ruta = baseSinModulo();
    // The assertion also proves that the file was there, so its absence below is the test's doing.
    ASSERT_TRUE(QFile::remove(RutaBaseCodigosPostales(ruta)));
    // The script follows the order of the dialogs: five passwords first, then the OK for the
    // notice about the missing database, which is the last of the six.
    QList<ScriptedAnswer> guion = claves(5);
    guion << Answer::OK;
    ui::DialogService::instance().setScript(guion);
    EXPECT_NO_THROW(sesion().AbrirBaseDeDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword)));
    EXPECT_FALSE(sesion().BaseDatosCodigosPostales.isConnected());
    EXPECT_EQ(dialogos(DialogKind::TextRequest), 5);
    ASSERT_EQ(ui::DialogService::instance().record().size(), 6);
    EXPECT_TRUE(ui::DialogService::instance().record().last().text.contains(RutaBaseCodigosPostales(ruta)));
    auto otra = adjuntar(ruta);
    // STARTING compares the beginning of the name, so this counts the markers of all the batches
    // at once.
    EXPECT_EQ(contar(*otra, QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME STARTING 'Tarvo'")), 5);
    otra->detach();
}

TEST_F(SesionTest, NecesitaActualizacionCountsOnlyMarkersWithAnObjid) {
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    // The rows stay in BDKL and only their OBJID is emptied. If the mere presence of a row were
    // enough, ActualizarBD() would find nothing to do and never reach the password.
    for (const auto &lote : LotesActualizacion()) {
        // A marker row whose OBJID the host left empty does not count.
        db().executeImmediate(QStringLiteral("UPDATE BDKL SET OBJID = NULL WHERE NAME = '%1'").arg(lote.NombreMarca));
    }
    ui::DialogService::instance().setScript({Answer::Cancel, Answer::Cancel, Answer::Cancel});
    EXPECT_THROW(sesion().ActualizarBD(), ui::SilentAbort);
    EXPECT_EQ(terminado_, 1);
    // The check query must be closed even though the upgrade was left through an exception.
    EXPECT_FALSE(sesion().qConsultaActualizacionBD.active());
}

TEST_F(SesionTest, StatementsRunOneByOneEachCommittedAndFailuresDoNotUndoEarlierOnes) {
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    QString e1, e2, e3;
    sesion().EjecutarSentenciaActualizacion(QStringLiteral("CREATE TABLE PRUEBA_LOTE (ID INTEGER)"), e1);
    // Fails on purpose between two good statements. The first must survive it and the third must
    // still run.
    const QString mala = QStringLiteral("INSERT INTO TABLA_QUE_NO_EXISTE VALUES (1)");
    sesion().EjecutarSentenciaActualizacion(mala, e2);
    // Firebird lets a new table be used only after its creation is committed, so this insert also
    // depends on the commit after the first statement.
    sesion().EjecutarSentenciaActualizacion(QStringLiteral("INSERT INTO PRUEBA_LOTE (ID) VALUES (7)"), e3);
    EXPECT_TRUE(e1.isEmpty()) << qPrintable(e1);
    EXPECT_TRUE(e3.isEmpty()) << qPrintable(e3);
    EXPECT_TRUE(e2.endsWith(QStringLiteral("\r\n") + mala));
    EXPECT_TRUE(e2.contains(QStringLiteral("TABLA_QUE_NO_EXISTE")));
    EXPECT_FALSE(sesion().IBTransaccion.isActive());  // a full commit ends it
    EXPECT_EQ(contar(db(), QStringLiteral("SELECT COUNT(*) FROM PRUEBA_LOTE WHERE ID = 7")), 1);
}

TEST_F(SesionTest, AProcedureBodyWithColonsRunsUnchanged) {
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    // The body has colons before variables and one inside a text, 10:30. If they were taken for
    // query parameters, the procedure would be changed or would ask for values nobody gives.
    const QString cuerpo = QStringLiteral(
        "CREATE OR ALTER PROCEDURE PRPRUEBADOSPUNTOS (PARA INTEGER)\n"
        "RETURNS (RESULTADO VARCHAR(40))\n"
        "AS\n"
        "DECLARE VARIABLE DOBLE INTEGER;\n"
        "BEGIN\n"
        "  DOBLE = :PARA * 2;\n"
        "  SELECT 'hora 10:30 ' || :DOBLE FROM RDB$DATABASE INTO :RESULTADO;\n"
        "  SUSPEND;\n"
        "END");
    QString error;
    sesion().EjecutarSentenciaActualizacion(cuerpo, error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // Calls the stored procedure with 21: it doubles the value to 42 and joins it to the text,
    // whose colon must have arrived intact.
    EXPECT_EQ(unValor(db(), QStringLiteral("SELECT RESULTADO FROM PRPRUEBADOSPUNTOS(21)")).toString(),
              QStringLiteral("hora 10:30 42"));
}

// ---------------------------------------------------------------- administrator gate

struct CasoPuerta {
    const char *nombre;
    // Answers in the order the dialogs appear: each refused password is followed by the OK that
    // closes its notice.
    QList<ScriptedAnswer> respuestas;
    // Password requests expected, while errores counts the refusals shown to the user.
    int peticiones;
    int errores;
    // True when the third failure must end the program and close the connection.
    bool termina;
};

class PuertaTest : public SesionTest, public ::testing::WithParamInterface<CasoPuerta> {};

TEST_P(PuertaTest, AsksUpToThreeTimes) {
    const CasoPuerta &c = GetParam();
    // The database is already upgraded, so opening it shows no dialog and every one counted below
    // comes from PedirClaveAdministrador().
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    ui::DialogService::instance().setScript(c.respuestas);
    if (c.termina)
        EXPECT_THROW(sesion().PedirClaveAdministrador(), ui::SilentAbort);
    else
        EXPECT_NO_THROW(sesion().PedirClaveAdministrador());
    EXPECT_EQ(dialogos(DialogKind::TextRequest), c.peticiones);
    EXPECT_EQ(dialogos(DialogKind::Error), c.errores);
    EXPECT_EQ(terminado_, c.termina ? 1 : 0);
    // After the third failure the host connection must already be closed when the exception
    // arrives. After a correct password it stays open.
    EXPECT_EQ(sesion().BaseDatosKelvo.isConnected(), !c.termina);
    for (const auto &d : ui::DialogService::instance().record()) {
        // The record also holds the password requests, whose texts are different.
        if (d.kind != DialogKind::Error) continue;
        EXPECT_EQ(d.title, QStringLiteral("Aviso"));
        EXPECT_EQ(d.text, QStringLiteral("LA CLAVE INTRODUCIDA ES INCORRECTA."));
        EXPECT_EQ(
            d.details,
            QStringLiteral("\t\n¡¡ PERMISO DENEGADO !!\t\n\t\nPONERSE EN CONTACTO CON EL SUPERVISOR DEL PROGRAMA."));
    }
}

// A cancelled request uses up an attempt just like a wrong password. In mayusculas_cuentan the
// capitals fail, the cancel fails and the third try passes, which makes 3 requests and 2 errors.
// In tres_malas the right password waits in fourth place and must never be used, since the gate
// closes after three.
INSTANTIATE_TEST_SUITE_P(
    Casos, PuertaTest,
    ::testing::Values(
        CasoPuerta{"correcta", {ScriptedAnswer::typed(kClave)}, 1, 0, false},
        CasoPuerta{"mal_y_bien",
                   {ScriptedAnswer::typed(QStringLiteral("x")), Answer::OK, ScriptedAnswer::typed(kClave)},
                   2,
                   1,
                   false},
        CasoPuerta{"mayusculas_cuentan",
                   {ScriptedAnswer::typed(kClave.toUpper()), Answer::OK, Answer::Cancel, Answer::OK,
                    ScriptedAnswer::typed(kClave)},
                   3,
                   2,
                   false},
        CasoPuerta{"tres_malas",
                   {ScriptedAnswer::typed(QStringLiteral("a")), Answer::OK, ScriptedAnswer::typed(QStringLiteral("b")),
                    Answer::OK, ScriptedAnswer::typed(QStringLiteral("c")), Answer::OK, ScriptedAnswer::typed(kClave)},
                   3,
                   3,
                   true},
        CasoPuerta{"tres_cancelaciones",
                   {Answer::Cancel, Answer::OK, Answer::Cancel, Answer::OK, Answer::Cancel, Answer::OK},
                   3,
                   3,
                   true}),
    [](const ::testing::TestParamInfo<CasoPuerta> &i) { return std::string(i.param.nombre); });

// The password comes before the first statement of the batch, so after three refusals the host
// database has neither a contract table nor a marker. With nothing run there is no log either.
TEST_F(SesionTest, ThreeCancelsBeforeTheFirstBatchEndTheProgramAndRunNothing) {
    const QString ruta = baseSinModulo();
    ui::DialogService::instance().setScript(
        {Answer::Cancel, Answer::OK, Answer::Cancel, Answer::OK, Answer::Cancel, Answer::OK});
    EXPECT_THROW(sesion().AbrirBaseDeDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword)), ui::SilentAbort);
    EXPECT_EQ(terminado_, 1);
    EXPECT_FALSE(sesion().BaseDatosKelvo.isConnected());
    EXPECT_FALSE(sesion().BaseDatosCodigosPostales.isConnected());
    EXPECT_TRUE(registros().isEmpty());
    auto otra = adjuntar(ruta);
    EXPECT_EQ(contar(*otra,
                     QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING 'CONTRATOS'")),
              0);
    EXPECT_EQ(contar(*otra, QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME STARTING 'Tarvo'")), 0);
    otra->detach();
}

TEST_F(SesionTest, WithoutTheNinthParameterTheInstallationSettingIsCompared) {
    // With this variable empty, the comparison turns to the setting stored by the installation.
    // None exists yet, so every password is refused, including an empty one and Firebird's usual
    // default.
    PasswordSYSDBA.clear();
    EXPECT_FALSE(HayClaveAdministrador());
    EXPECT_FALSE(ClaveAdministradorCorrecta(QString()));  // nothing built in
    EXPECT_FALSE(ClaveAdministradorCorrecta(QStringLiteral("masterkey")));

    ASSERT_TRUE(EstablecerClaveAdministrador(QStringLiteral("Secreta 2026")));
    EXPECT_TRUE(HayClaveAdministrador());
    EXPECT_TRUE(ClaveAdministradorCorrecta(QStringLiteral("Secreta 2026")));
    // Upper and lower case matter for the stored setting too.
    EXPECT_FALSE(ClaveAdministradorCorrecta(QStringLiteral("secreta 2026")));
    EXPECT_FALSE(ClaveAdministradorCorrecta(QString()));

    QFile ini(home() + QStringLiteral("/Tarvo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray contenido = ini.readAll();
    // The file must show that a setting exists without holding the text of the password.
    EXPECT_FALSE(contenido.contains("Secreta"));
    EXPECT_TRUE(contenido.contains("[Administrador]"));
    ini.close();

    // A second setting uses a new salt: the stored digest changes.
    ASSERT_TRUE(EstablecerClaveAdministrador(QStringLiteral("Secreta 2026")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_NE(ini.readAll(), contenido);
    ini.close();

    // The ninth parameter, when given, is what counts.
    PasswordSYSDBA = QStringLiteral("otra");
    EXPECT_FALSE(ClaveAdministradorCorrecta(QStringLiteral("Secreta 2026")));
    EXPECT_TRUE(ClaveAdministradorCorrecta(QStringLiteral("otra")));

    PasswordSYSDBA.clear();
    // Takes the stored setting through the real gate: a single answer passes and no error is
    // shown.
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));
    ui::DialogService::instance().setScript({ScriptedAnswer::typed(QStringLiteral("Secreta 2026"))});
    EXPECT_NO_THROW(sesion().PedirClaveAdministrador());
    EXPECT_EQ(dialogos(DialogKind::Error), 0);

    // Once the setting is removed, the password that has just been accepted must be refused.
    ASSERT_TRUE(BorrarClaveAdministrador());
    EXPECT_FALSE(ClaveAdministradorCorrecta(QStringLiteral("Secreta 2026")));
}

TEST_F(SesionTest, TheCommandLineOptionReadsThePasswordFromStandardInput) {
    // The result is -1 when the option is not among the arguments, which sets it apart from the 0
    // and 2 checked further down.
    EXPECT_EQ(ProcesarOpcionClaveAdministrador({QStringLiteral("1"), QStringLiteral("2")}), -1);

    char entrada[] = "Desde la entrada\r\n";
    // The size leaves out the closing null character, so the reader sees only the text and its
    // line ending.
    std::FILE *in = fmemopen(entrada, sizeof entrada - 1, "r");
    char salida[512] = {};
    std::FILE *out = fmemopen(salida, sizeof salida, "w");
    EXPECT_EQ(ProcesarOpcionClaveAdministrador({QString::fromLatin1(kOpcionEstablecerClaveAdministrador)}, in, out), 0);
    std::fclose(in);
    std::fclose(out);
    // Whatever is written to the output must not repeat the password that was typed.
    EXPECT_EQ(QString::fromUtf8(salida).contains(QStringLiteral("Desde")), false);
    PasswordSYSDBA.clear();
    // The line ending, here a carriage return and a line feed, is not part of the stored password.
    EXPECT_TRUE(ClaveAdministradorCorrecta(QStringLiteral("Desde la entrada")));

    // A line with nothing but its ending is an empty password. It is refused with result 2, and
    // the setting stored before stays valid, as the last check shows.
    char vacia[] = "\n";
    in = fmemopen(vacia, 1, "r");
    out = fmemopen(salida, sizeof salida, "w");
    EXPECT_EQ(ProcesarOpcionClaveAdministrador({QString::fromLatin1(kOpcionEstablecerClaveAdministrador)}, in, out), 2);
    std::fclose(in);
    std::fclose(out);
    EXPECT_TRUE(ClaveAdministradorCorrecta(QStringLiteral("Desde la entrada")));
}

// ---------------------------------------------------------------- working context

TEST_F(SesionDemoTest, DecimalsAndCurrencyAreLoadedEvenWithoutADefaultWarehouse) {
    // Group 9 gets a company but no warehouse, with decimals 1, 4 and 3 that differ from the 0, 3
    // and 2 expected of company 2. Values left over from the wrong company would therefore show.
    db().executeImmediate(QStringLiteral(
        "INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (9, 'G09', 'Sin almacenes')"));
    db().executeImmediate(QStringLiteral(
        "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, DECIMALESCANTIDAD, DECIMALESPRECIO, DECIMALESPORCENTAJE, "
        "MONEDABASE, GRUPOEMPRESAS) VALUES (9, 'E09', 'Empresa sin almacenes', 1, 4, 3, 1, 9)"));
    sesion().AbrirBaseDeDatos(fresh().path(), QLatin1String(kUser), QLatin1String(kPassword));

    struct Caso {
        int grupo;
        int empresa;
        bool error;
        int almacen;
        int cantidad, precio, porcentaje;
    } casos[] = {
        {9, 9, true, 77, 1, 4, 3},  // no warehouse: the error stays, the decimals do not wait for it
        {1, 2, false, 1, 0, 3, 2},  // the first warehouse by code
    };
    for (const auto &c : casos) {
        // Without this reset the second case could pass or fail on what the first one loaded.
        ReiniciarContexto();
        // The 77 is a mark to recognise later: it stays when no warehouse is found and becomes 1
        // when the load picks one.
        AplicarContextoSesion(TContextoSesion{.Empresa = c.empresa, .GrupoEmpresas = c.grupo, .AlmacenDefecto = 77});
        TqvIBQuery qEmpresas;
        qEmpresas.setDatabase(&sesion().BaseDatosKelvo);
        qEmpresas.sql().setLines({QStringLiteral("SELECT * FROM EMPRESAS WHERE IDEMPRESAS = :Empresa")});
        // Fills :Empresa from the active company, so the context has to be applied before this
        // call.
        AsignarParametrosEmpresa(&qEmpresas);
        if (c.error)
            EXPECT_THROW(CargarEmpresaDeTrabajo(qEmpresas), std::exception) << c.grupo;
        else
            EXPECT_NO_THROW(CargarEmpresaDeTrabajo(qEmpresas)) << c.grupo;
        // Read after the load even when it threw, because the decimals and the currency must be in
        // place before the missing warehouse raises its error.
        const TContextoSesion leido = ContextoDeLaSesion();
        EXPECT_EQ(leido.AlmacenDefecto, c.almacen) << c.grupo;
        EXPECT_EQ(leido.DecimalesCantidad, c.cantidad) << c.grupo;
        EXPECT_EQ(DecimalesPrecio, c.precio) << c.grupo;
        EXPECT_EQ(leido.DecimalesPorcentaje, c.porcentaje) << c.grupo;
        EXPECT_EQ(leido.MonedaBase, 1) << c.grupo;
    }
}

TEST_F(SesionDemoTest, CompanyParametersAreFilledOnlyWhenTheStatementHasThem) {
    EmpresaActiva = 2;
    GrupoEmpresasActivo = 1;
    db::Query ambos, ninguno;
    // The parameters are written in capitals and in small letters while the checks below use mixed
    // case, so names must match whatever their case.
    ambos.sql().setLines(
        {QStringLiteral("SELECT * FROM SERIESDOCUMENTOS S JOIN EMPRESAS E ON E.IDEMPRESAS = S.EMPRESA"),
         QStringLiteral("WHERE S.EMPRESA = :EMPRESA AND E.GRUPOEMPRESAS = :grupoempresas")});
    ninguno.sql().setLines({QStringLiteral("SELECT * FROM EMPRESAS")});
    AsignarParametrosEmpresa(&ambos);
    // A statement without these parameters and a null pointer are both accepted: the call fills
    // what it finds and adds no parameter.
    AsignarParametrosEmpresa(&ninguno);
    AsignarParametrosEmpresa(nullptr);
    EXPECT_EQ(ambos.paramByName(QStringLiteral("Empresa")).asInteger(), 2);
    EXPECT_EQ(ambos.paramByName(QStringLiteral("GrupoEmpresas")).asInteger(), 1);
    EXPECT_TRUE(ninguno.params().isEmpty());

    UsuarioActivo = 4;
    TqvIBDataSet auditado;
    // The dataset receives the audit flag and the active user's key, so UsuarioActivo must be set
    // beforehand. The plain query passed next has no such fields and must simply be tolerated.
    ActivarAuditoria(&auditado);
    ActivarAuditoria(&ninguno);
    EXPECT_TRUE(auditado.ControlAuditoria);
    EXPECT_EQ(auditado.IdUsuarioActivo, 4);
}

}  // namespace
