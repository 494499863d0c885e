/*
 * Runs the Firebird access layer against a database that the fixture supplies, plus a few checks
 * on parsing and decoding that need no connection. Most tests follow one path: rows go in through
 * a prepared statement with named parameters, a transaction is committed, rolled back or ended
 * some other way, and the outcome is read back by a second statement, often on a transaction of
 * its own. Expected failures are caught as fb::Error and inspected for kind, parameter, message
 * and SQL text. Several tests open a second attachment to the same file, because only another
 * connection or transaction can tell what has really been committed. Tests that install an error
 * log take it off again, since their callbacks write into local variables.
 */
#include "plataforma/fb/fb.h"
#include "plataforma/fb/statementcache.h"
#include "tests/fixture/fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCodec>

#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using tarvo::test::DatabaseTest;

namespace {

// Conflicts have to surface as errors at once: these tests run two transactions from a single
// thread, so one waiting for the other would hang.
fb::TransactionParams noWait() { return fb::TransactionParams::readCommittedNoWait(); }

// One statement on a fresh read-committed transaction, committed.
QVariant scalar(fb::Database &db, const QString &sql) {
    fb::Transaction tr(&db);
    fb::Statement s(&db, &tr);
    s.prepare(sql);
    s.open();
    // No row gives an invalid QVariant, whose toInt() is 0. Since the read runs in its own
    // transaction, it sees what others have committed and not their pending rows, which is what
    // the callers count on.
    const QVariant v = s.fetch() ? s.value(0) : QVariant();
    s.close();
    tr.commit();
    return v;
}

// Gives each test the table PRUEBA. Only ID is mandatory, so a test can insert a row with the few
// columns it cares about and leave the rest NULL.
class FbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db().executeImmediate(
            QStringLiteral("CREATE TABLE PRUEBA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
                           "IMPORTE NUMERIC(15,2), PEQUENO NUMERIC(4,2), MEDIO NUMERIC(9,3), FECHA DATE, "
                           "NOTAS BLOB SUB_TYPE 1, DATOS BLOB SUB_TYPE 0, FIJO CHAR(5))"));
    }
    // The name is pasted between quotes in the SQL text, so it must not contain an apostrophe. No
    // transaction is passed, and callers rely on the row being visible to transactions they start
    // afterwards.
    void insertRow(int id, const QString &nombre) {
        db().executeImmediate(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (%1, '%2')").arg(id).arg(nombre));
    }
};

}  // namespace

// ---------------------------------------------------------------- named parameters

TEST(ParseNamedParams, Table) {
    // names holds one entry for each ? in sql, in order and in upper case, so a name used twice is
    // listed twice: A = :a, B = :B, C = :a gives A, B, A. A plain ? in the input still takes a
    // place, with an empty name. Colons within quotes or comments stay as they are, and an
    // unterminated quote extends to the end of the text.
    struct Case {
        const char *in;
        const char *sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A", "SELECT * FROM T WHERE A = ?", {"A"}},
        {"WHERE A = :a AND B = :B AND C = :a", "WHERE A = ? AND B = ? AND C = ?", {"A", "B", "A"}},
        {"SET X = ':NOPARAM' WHERE Y = :Y", "SET X = ':NOPARAM' WHERE Y = ?", {"Y"}},
        {"SET X = \":NOPARAM\" WHERE Y = :Y", "SET X = \":NOPARAM\" WHERE Y = ?", {"Y"}},
        {"SET X = 'it''s :no' WHERE Y = :Y", "SET X = 'it''s :no' WHERE Y = ?", {"Y"}},
        {"-- comment :NO\nWHERE A = :A", "-- comment :NO\nWHERE A = ?", {"A"}},
        {"/* :NO \n :NO2 */ WHERE A = :A", "/* :NO \n :NO2 */ WHERE A = ?", {"A"}},
        {"UPDATE T SET A = :A WHERE ID = :OLD_ID", "UPDATE T SET A = ? WHERE ID = ?", {"A", "OLD_ID"}},
        {"WHERE D > (:PARFIRMADESDE)-1", "WHERE D > (?)-1", {"PARFIRMADESDE"}},
        {"WHERE A = ?", "WHERE A = ?", {""}},
        {"SELECT 'a:b' || :P1 FROM X", "SELECT 'a:b' || ? FROM X", {"P1"}},
        {"WHERE A = 'unterminated :X", "WHERE A = 'unterminated :X", {}},
    };
    for (const Case &c : cases) {
        const fb::ParsedSql p = fb::parseNamedParams(QString::fromUtf8(c.in));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.sql)) << c.in;
        EXPECT_EQ(p.names, c.names) << c.in;
    }
}

TEST(SplitScript, TerminatorsQuotesAndComments) {
    // Semicolons sit in every place where they must not split: inside a quoted default, inside a
    // comment, and inside a procedure body while ^ is the terminator.
    const QString script = QStringLiteral(
        "SET SQL DIALECT 1;\n"
        "CREATE TABLE A (X VARCHAR(10) DEFAULT ';');\n"
        "-- a comment; with a semicolon\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = 1; END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO A VALUES ('x;y');\n"
        "COMMIT;");
    const QStringList s = fb::splitScript(script);
    // The two SET TERM lines are consumed by the splitter and the comment is dropped, while SET
    // SQL DIALECT and COMMIT are passed on as statements. That leaves five of them, without their
    // terminators.
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s[0], QStringLiteral("SET SQL DIALECT 1"));
    EXPECT_EQ(s[1], QStringLiteral("CREATE TABLE A (X VARCHAR(10) DEFAULT ';')"));
    EXPECT_EQ(s[2], QStringLiteral("CREATE PROCEDURE P AS DECLARE VARIABLE V INTEGER; BEGIN V = 1; END"));
    EXPECT_EQ(s[3], QStringLiteral("INSERT INTO A VALUES ('x;y')"));
    EXPECT_EQ(s[4], QStringLiteral("COMMIT"));
}

// ---------------------------------------------------------------- transactions

TEST_F(FbTest, LockConflictUnderNoWaitIsClassifiedAndImmediate) {
    insertRow(1, QStringLiteral("uno"));
    auto other = fresh().attach();
    fb::Transaction t1(&db(), noWait());
    fb::Transaction t2(other.get(), noWait());
    fb::Statement u1(&db(), &t1);
    u1.prepare(QStringLiteral("UPDATE PRUEBA SET NOMBRE = :N WHERE ID = 1"));
    u1.setParam(QStringLiteral("N"), QStringLiteral("primero"));
    // From here until t1 commits, the first attachment holds an uncommitted new version of row 1,
    // which is what the second update runs into.
    u1.execute();

    fb::Statement u2(other.get(), &t2);
    u2.prepare(QStringLiteral("UPDATE PRUEBA SET NOMBRE = :N WHERE ID = 1"));
    u2.setParam(QStringLiteral("N"), QStringLiteral("segundo"));
    QElapsedTimer timer;
    timer.start();
    try {
        u2.execute();
        FAIL() << "the second update should meet the lock";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << e.message().toStdString();
        // The engine can report the same clash under different codes, so one of the three is
        // enough; kind() is what folds them into a single case for callers.
        EXPECT_TRUE(e.hasCode(fb::kLockConflict) || e.hasCode(fb::kUpdateConflict) || e.hasCode(fb::kDeadlock));
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_GE(e.statusVector().size(), 3u);
    }
    // Under no wait the conflict is raised at once; a wait would last until the
    // other commits, which it does only below.
    EXPECT_LT(timer.elapsed(), 30000);
    t1.commit();
    t2.rollback();
}

// A duplicate primary key also comes from the engine with a code of its own, yet it must not be
// classed as a lock conflict: repeating the insert would fail again, whereas a conflict may clear
// once the other transaction ends.
TEST_F(FbTest, OtherErrorsAreNotConflicts) {
    insertRow(1, QStringLiteral("uno"));
    try {
        insertRow(1, QStringLiteral("duplicado"));
        FAIL();
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::Other);
        EXPECT_NE(e.primaryCode(), 0);
    }
}

TEST_F(FbTest, CommitRetainingKeepsCursorOpenAndPublishes) {
    for (int i = 1; i <= 5; ++i) insertRow(i, QStringLiteral("fila %1").arg(i));
    fb::Transaction tr(&db(), noWait());
    fb::Statement cursor(&db(), &tr);
    cursor.prepare(QStringLiteral("SELECT ID FROM PRUEBA ORDER BY ID"));
    cursor.open();
    // One of the five rows is read before the commit, so the cursor is in the middle of its result
    // when the transaction is retained.
    ASSERT_TRUE(cursor.fetch());
    EXPECT_EQ(cursor.value(0).toInt(), 1);

    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (:ID, :NOMBRE)"));
    ins.setParam(QStringLiteral("ID"), 100);
    ins.setParam(QStringLiteral("NOMBRE"), QStringLiteral("nueva"));
    ins.execute();
    auto other = fresh().attach();
    // The other attachment reads in its own read-committed transaction, so the pending row 100
    // does not count yet. The same query gives 1 after commitRetaining().
    EXPECT_EQ(scalar(*other, QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = 100")).toInt(), 0);

    tr.commitRetaining();
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(scalar(*other, QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = 100")).toInt(), 1);
    int rest = 0;
    while (cursor.fetch()) ++rest;
    // Four of the five original rows are left after the first fetch. Row 100 went in while the
    // cursor was open, so whether the cursor also returns it is left open by checking a minimum
    // instead of an exact count.
    EXPECT_GE(rest, 4);  // the cursor went on after the commit
    tr.commit();
    EXPECT_FALSE(tr.isActive());
}

TEST_F(FbTest, RollbackRetainingUndoesAndStaysActive) {
    fb::Transaction tr(&db(), noWait());
    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (:ID)"));
    ins.setParam(QStringLiteral("ID"), 7);
    ins.execute();
    // The insert of 7 is undone, but the transaction and the statements prepared in it remain
    // usable. The count below runs in that same transaction, so it would see the row if it were
    // still there.
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.isActive());
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.close();
    // The insert is not prepared again: a new value for ID is enough to run it after the rollback.
    ins.setParam(QStringLiteral("ID"), 8);
    ins.execute();
    tr.commit();
    // The count of 0 above already showed that 7 was gone. A maximum of 8 shows that the second
    // run of the insert was stored by the final commit.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT MAX(ID) FROM PRUEBA")).toInt(), 8);
}

// A statement prepared once runs in one transaction and another in turn: each
// run sees its own transaction's rows, and nothing is prepared again.
TEST_F(FbTest, OnePreparedStatementRunsInTwoTransactionsInTurn) {
    for (int i = 1; i <= 3; ++i) insertRow(i, QStringLiteral("fila %1").arg(i));
    // Both transactions are started up front and stay open together, so each can hold a row that
    // the other must not see.
    fb::Transaction a(&db(), noWait()), b(&db(), noWait());
    a.start();
    b.start();
    fb::Statement ins(&db(), &a);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (:ID, :NOMBRE)"));
    fb::Statement q(&db(), &a);
    q.prepare(QStringLiteral("SELECT ID FROM PRUEBA WHERE ID >= :DESDE ORDER BY ID"));
    // Taken after both prepares and compared at the end: if a change of transaction prepared a
    // statement again, the counter would have moved.
    const long long preparadas = fb::preparedCount();
    // Runs q in whichever transaction it is set to at that moment. DESDE = 2 leaves row 1 out, so
    // the result is 2 and 3 followed by the inserted rows which that transaction can see.
    auto ids = [&] {
        q.setParam(QStringLiteral("DESDE"), 2);
        q.open();
        QList<int> v;
        while (q.fetch()) v << q.value(0).toInt();
        q.close();
        return v;
    };
    // The transaction is changed before the run, and both parameters are set each time, so a run
    // does not depend on values left from the one before.
    auto inserta = [&](fb::Transaction &t, int id) {
        ins.setTransaction(&t);
        ins.setParam(QStringLiteral("ID"), id);
        ins.setParam(QStringLiteral("NOMBRE"), QStringLiteral("de %1").arg(id));
        ins.execute();
    };
    inserta(a, 10);
    inserta(b, 20);
    // Rows 10 and 20 are both uncommitted here: q sees 10 while it runs in a, and 20 once it is
    // moved to b.
    EXPECT_EQ(ids(), (QList<int>{2, 3, 10}));
    q.setTransaction(&b);
    EXPECT_EQ(ids(), (QList<int>{2, 3, 20}));

    // A cursor open in the old transaction does not go along.
    q.setParam(QStringLiteral("DESDE"), 1);
    q.open();
    ASSERT_TRUE(q.fetch());
    q.setTransaction(&a);
    // Changing the transaction closes the cursor, and a fetch on the closed statement answers
    // false instead of raising an error.
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(q.fetch());

    // The transaction it ran in ends: the statement runs in the next one.
    a.commit();
    EXPECT_EQ(ids(), (QList<int>{2, 3, 10}));  // started anew, and sees what a committed
    q.setTransaction(&b);
    // b is read-committed, so it now sees row 10, committed by a after b began, next to its own
    // pending row 20.
    EXPECT_EQ(ids(), (QList<int>{2, 3, 10, 20}));
    b.rollback();
    // The rollback takes row 20 away and ends b. q is still set to b, so opening it starts b
    // again, and 10 remains because a committed it.
    EXPECT_EQ(ids(), (QList<int>{2, 3, 10}));
    EXPECT_TRUE(q.isPrepared());
    EXPECT_EQ(fb::preparedCount(), preparadas);
    // The read after a.commit() started a again, so it can be active although it was committed
    // above.
    if (a.isActive()) a.commit();
}

TEST_F(FbTest, AutoStartAndAutoStopActions) {
    fb::Transaction manual(&db(), noWait());
    manual.setAllowAutoStart(false);
    fb::Statement s(&db(), &manual);
    // Preparing needs a running transaction. With auto-start off and no call to start(), prepare()
    // has to raise an error instead of starting one by itself.
    EXPECT_THROW(s.prepare(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), fb::Error);

    // Closing the database or destroying a transaction rolls back what was not
    // committed explicitly, whatever the auto-stop action: a forced end or a lost
    // connection never stores half a unit.
    struct Caso {
        const char *nombre;
        fb::EndAction accion;
        bool destruida;  // the transaction goes before its database detaches
    } casos[] = {
        {"cierre, commit", fb::EndAction::Commit, false},
        {"cierre, commit retaining", fb::EndAction::CommitRetaining, false},
        {"cierre, rollback retaining", fb::EndAction::RollbackRetaining, false},
        {"destruccion, commit", fb::EndAction::Commit, true},
        {"destruccion, commit retaining", fb::EndAction::CommitRetaining, true},
    };
    int id = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case inserts its own ID, so a row found afterwards can only come from the case
        // being run.
        ++id;
        auto second = fresh().attach();
        auto tr = std::make_unique<fb::Transaction>(second.get(), noWait());
        tr->setAutoStopAction(c.accion);
        // Given a transaction, executeImmediate runs the statement inside it and leaves it
        // uncommitted, which is the state each case then ends by force.
        second->executeImmediate(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (%1)").arg(id), *tr);
        // The two orders of teardown: either the transaction object goes while its database is
        // still attached, or the database detaches first and leaves a transaction object that must
        // report itself inactive.
        if (c.destruida) {
            tr.reset();
        } else {
            second->detach();
            EXPECT_FALSE(tr->isActive());
        }
        // Read through the fixture's own attachment, so a count of 0 means that nothing was
        // committed, whichever auto-stop action was set.
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = %1").arg(id)).toInt(), 0);
        // In the detach cases the transaction object is destroyed here, after its connection has
        // gone but while the database object still exists. In the others it is already null and
        // this does nothing.
        tr.reset();
    }
    // An explicit commit stays.
    auto second = fresh().attach();
    fb::Transaction keeps(second.get(), noWait());
    second->executeImmediate(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (99)"), keeps);
    // Makes the row permanent while the transaction stays open, so the rollback that the detach
    // brings has only later work to undo, and there is none.
    keeps.commitRetaining();
    second->detach();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = 99")).toInt(), 1);
}

// ---------------------------------------------------------------- values

TEST_F(FbTest, DialectOneLiteralsAndDates) {
    // A double-quoted text is a string literal in dialect 1.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT \"hola\" FROM RDB$DATABASE")).toString(), QStringLiteral("hola"));
    // DATE keeps the time of day.
    fb::Transaction tr(&db());
    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, FECHA) VALUES (1, :F)"));
    // A leap day with a time that is not midnight: losing the time of day or miscounting February
    // would show in the values read back.
    const QDateTime when(QDate(2024, 2, 29), QTime(19, 2, 13));
    ins.setParam(QStringLiteral("F"), when);
    ins.execute();
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT FECHA, FECHA - 1 FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    // In dialect 1 a DATE column carries day and time, so it is described as a timestamp.
    // Subtracting 1 takes off a whole day and keeps the time: 29 February 19:02:13 becomes 28
    // February 19:02:13.
    EXPECT_EQ(q.column(0).type, fb::FieldType::Timestamp);
    EXPECT_EQ(q.value(0).toDateTime(), when);
    EXPECT_EQ(q.value(1).toDateTime(), QDateTime(QDate(2024, 2, 28), QTime(19, 2, 13)));
    q.close();
    // A date given as QDate is midnight.
    ins.prepare(QStringLiteral("UPDATE PRUEBA SET FECHA = :F"));
    ins.setParam(QStringLiteral("F"), QDate(1999, 12, 31));
    ins.execute();
    // Both statement objects are reused with a new text. The cursor of q was closed first, and the
    // update ran in the same transaction, so q reads the new date before the commit.
    q.prepare(QStringLiteral("SELECT FECHA FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
    tr.commit();
}

TEST_F(FbTest, Windows1252RoundTrip) {
    // The euro sign tells Windows-1252 from ISO-8859-1, which lacks it. The text has 8 characters;
    // in UTF-8 it would take 17 bytes, so the octet count below also tells which encoding was
    // stored.
    const QString text = QStringLiteral("ñÑáéíóú€");
    fb::Transaction tr(&db());
    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, NOTAS) VALUES (1, :N, :B)"));
    ins.setParam(QStringLiteral("N"), text);
    ins.setParam(QStringLiteral("B"), text);
    ins.execute();
    fb::Statement q(&db(), &tr);
    // The cast to OCTETS brings the stored bytes back undecoded. Without it, an encoder and a
    // decoder that were wrong in the same way would still agree on the text.
    q.prepare(QStringLiteral(
        "SELECT NOMBRE, NOTAS, OCTET_LENGTH(NOMBRE), CAST(NOMBRE AS VARCHAR(40) CHARACTER SET OCTETS) FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toString(), text);
    EXPECT_EQ(q.value(1).toString(), text);
    EXPECT_EQ(q.value(2).toInt(), 8);  // one byte a character
    EXPECT_EQ(q.value(3).toByteArray(), QByteArray("\xF1\xD1\xE1\xE9\xED\xF3\xFA\x80"));
    tr.commit();
}

// Every byte of each connection character set decodes as its codec decodes it,
// also in texts that mix plain ASCII with other bytes; a multi-byte set keeps
// its sequences whole.
TEST(DecodeText, EveryByteAsTheCodecOfTheCharset) {
    // Holds the bytes 1 to 255 in order; zero is left out.
    QByteArray todos;
    for (int b = 1; b < 256; ++b) todos.append(char(b));
    // Runs of ASCII broken by three high bytes, the last two side by side. The expected text is
    // whatever the Qt codec makes of them, so the test holds no table of its own.
    const QByteArray mezcla = QByteArray("Cliente n") + char(0xFA) + "mero 7 " + char(0x80) + char(0x81);
    // Pairs a connection character set with the codec it must match. An empty set and NONE both
    // read as Windows-1252.
    struct Caso {
        const char *charset;
        const char *codec;
        QByteArray texto;
    } casos[] = {
        {"", "Windows-1252", todos},        {"NONE", "Windows-1252", mezcla},
        {"WIN1252", "Windows-1252", todos}, {"WIN1251", "Windows-1251", todos},
        {"ISO8859_1", "ISO-8859-1", todos}, {"UTF8", "UTF-8", QStringLiteral("Łódź ñ € 漢字").toUtf8()},
    };
    for (const Caso &c : casos) {
        // The database is not attached: decode() works from the character set alone.
        fb::Database db;
        db.setCharset(QString::fromLatin1(c.charset));
        QTextCodec *codec = QTextCodec::codecForName(c.codec);
        ASSERT_NE(codec, nullptr) << c.codec;
        EXPECT_EQ(db.decode(c.texto.constData(), int(c.texto.size())), codec->toUnicode(c.texto)) << c.charset;
        // Each high byte is also decoded alone. UTF-8 is skipped because there a single byte above
        // 127 is only a part of a sequence.
        for (int b = 128; b < 256 && QByteArray(c.codec) != "UTF-8"; ++b) {
            const char byte = char(b);
            EXPECT_EQ(db.decode(&byte, 1), codec->toUnicode(&byte, 1)) << c.charset << " byte " << b;
        }
    }
    // Plain ASCII is told apart eight bytes at a time: one other byte at any
    // place, the words' edges and the tail included, is still decoded.
    fb::Database db;
    QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    // Lengths of 8 and 16 are whole words, 1 and 7 are shorter than one, and 9 and 21 leave a
    // tail: 21 is two words and 5 bytes. The single high byte is tried at each position in turn.
    for (int largo : {1, 7, 8, 9, 16, 21})
        for (int en = 0; en < largo; ++en) {
            QByteArray texto(largo, 'a');
            texto[en] = char(0xF1);
            EXPECT_EQ(db.decode(texto.constData(), largo), codec->toUnicode(texto)) << largo << " " << en;
        }
}

// A text column that repeats its value from one row to the next shares the
// text made for the row before; any change of its bytes, of its length or to
// NULL gives the row its own value, read by row() as by value().
TEST_F(FbTest, TextsRepeatedFromRowToRowReadAsStored) {
    // Each step from one row to the next changes one thing: nothing, the length, the letters, or
    // text against NULL. The last two rows have equal length and differ only in the final letter.
    // QString() goes in as empty text and nullopt as NULL, and the two must stay distinct when
    // read.
    const std::optional<QString> nombres[] = {QStringLiteral("Valencia"),
                                              QStringLiteral("Valencia"),
                                              QStringLiteral("Valenci"),
                                              QStringLiteral("València"),
                                              QStringLiteral("València"),
                                              QString(),
                                              std::nullopt,
                                              QStringLiteral("Valencia"),
                                              QStringLiteral("Valencia ñ"),
                                              QStringLiteral("Valencia ó")};
    // Repeats on other rows than NOMBRE does. From row 2 to row 3, for instance, NOMBRE changes
    // while FIJO stays ABC, so reuse has to be decided for each column and not for the row as a
    // whole.
    const char *fijos[] = {"AB", "AB", "ABC", "ABC", "", "ñ", "ñ", "AB", "AB", "AB"};
    {
        fb::Transaction tr(&db());
        fb::Statement ins(&db(), &tr);
        ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, FIJO) VALUES (:I, :N, :F)"));
        for (int i = 0; i < 10; ++i) {
            ins.setParam(QStringLiteral("I"), i);
            // An invalid QVariant is how a parameter is set to NULL; one that holds an empty
            // QString stays a value.
            ins.setParam(QStringLiteral("N"), nombres[i] ? QVariant(*nombres[i]) : QVariant());
            ins.setParam(QStringLiteral("F"), QString::fromUtf8(fijos[i]));
            ins.execute();
        }
        tr.commit();
    }
    // Each pass reads the same ten rows in another way: 0 column by column through value(), 1 as a
    // whole through row(), 2 through readRow() into storage kept from row to row.
    for (int modo : {0, 1, 2}) {
        fb::Transaction tr(&db());
        fb::Statement q(&db(), &tr);
        q.prepare(QStringLiteral("SELECT NOMBRE, FIJO FROM PRUEBA ORDER BY ID"));
        q.open();
        // readRow fills the same two values each row, as the datasets' fetch does.
        QVector<QVariant> enSitio(2);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(q.fetch());
            if (modo == 2) q.readRow(enSitio.data());
            const QVector<QVariant> fila = modo == 0   ? QVector<QVariant>{q.value(0), q.value(1)}
                                           : modo == 1 ? q.row()
                                                       : enSitio;
            if (nombres[i])
                EXPECT_EQ(fila[0], QVariant(*nombres[i])) << i;
            else
                EXPECT_TRUE(fila[0].isNull()) << i;
            // The column is CHAR(5), so a short text comes padded from the engine; the comparison
            // expects it without the padding, down to the empty string.
            EXPECT_EQ(fila[1].toString(), QString::fromUtf8(fijos[i])) << i;
        }
        EXPECT_FALSE(q.fetch());
        q.close();
        tr.commit();
    }
}

// A column whose few values recur, not only from one row to the next, keeps
// one text per value for all the rows that read it.
TEST_F(FbTest, TextsThatRecurInAColumnShareOneCopy) {
    const QString ciudades[] = {QStringLiteral("Valencia"), QStringLiteral("Alicante"), QStringLiteral("Castellón"),
                                QStringLiteral("Teruel"), QStringLiteral("Cuenca")};
    constexpr int kFilas = 3000;
    {
        fb::Transaction tr(&db());
        fb::Statement ins(&db(), &tr);
        ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, FIJO) VALUES (:I, :N, 'X')"));
        for (int i = 0; i < kFilas; ++i) {
            ins.setParam(QStringLiteral("I"), i);
            // The five names take turns, so no row equals the one before it. Sharing only with the
            // previous row would not be enough to pass.
            ins.setParam(QStringLiteral("N"), ciudades[i % 5]);
            ins.execute();
        }
        tr.commit();
    }
    fb::Transaction tr(&db());
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT NOMBRE FROM PRUEBA ORDER BY ID"));
    q.open();
    std::vector<QString> leidos;
    QVariant v;
    while (q.fetch()) {
        q.readRow(&v);
        // QString shares its characters on copy, so what is kept here points to the same buffer as
        // the value that was read. Keeping every text alive also means that no buffer is freed and
        // its address used again, which would make separate copies look shared.
        leidos.push_back(v.toString());
    }
    q.close();
    tr.commit();
    ASSERT_EQ(leidos.size(), size_t(kFilas));
    std::set<const QChar *> copias;
    for (int i = 0; i < kFilas; ++i) {
        ASSERT_EQ(leidos[i], ciudades[i % 5]) << i;
        // constData() does not detach a shared QString, so the address is that of the buffer
        // really shared.
        copias.insert(leidos[i].constData());
    }
    // Five distinct names would need five buffers at best. The limit leaves room for a few extra
    // copies, but not for one per row, which would give 3000.
    EXPECT_LE(copias.size(), 10u);
}

// A column whose texts do not come back is read into the reader's buffer
// over the previous row's text when the reader let it go; a text the reader
// kept stays as it was read, whichever rows it kept.
TEST_F(FbTest, TextsThatDoNotRecurNeverChangeATextTheReaderKept) {
    constexpr int kFilas = 2000;
    // Gives each row a text of its own. Every seventh row, from 0 on, has a non-ASCII letter and a
    // shorter form, so length and kind of text change along the way: row 14 is Señora 14 and row
    // 15 is Cliente 15 de la lista.
    const auto nombre = [](int i) {
        return (i % 7 == 0 ? QStringLiteral("Señora %1") : QStringLiteral("Cliente %1 de la lista")).arg(i);
    };
    {
        fb::Transaction tr(&db());
        fb::Statement ins(&db(), &tr);
        ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, FIJO) VALUES (:I, :N, 'X')"));
        for (int i = 0; i < kFilas; ++i) {
            ins.setParam(QStringLiteral("I"), i);
            ins.setParam(QStringLiteral("N"), i % 11 == 5 ? QVariant() : QVariant(nombre(i)));
            ins.execute();
        }
        tr.commit();
    }
    fb::Transaction tr(&db());
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT NOMBRE FROM PRUEBA ORDER BY ID"));
    q.open();
    std::vector<std::pair<int, QString>> guardados;
    QVariant v;
    for (int i = 0; q.fetch(); ++i) {
        // The same variant is filled for each row. When nobody else holds its text the buffer may
        // be written over; when a copy was kept, that copy has to survive the next read.
        q.readRow(&v);
        if (i % 11 == 5) {
            EXPECT_TRUE(v.isNull()) << i;
            continue;
        }
        ASSERT_EQ(v.toString(), nombre(i)) << i;
        // Keeps a share of the text on every third row that is not NULL: 0, 3, 6 and so on, but
        // not 27, which is NULL because 27 % 11 is 5. Kept and released texts alternate, so reuse
        // of the buffer is put to the test throughout the result.
        if (i % 3 == 0) guardados.emplace_back(i, v.toString());
    }
    q.close();
    tr.commit();
    ASSERT_FALSE(guardados.empty());
    // Checked a second time after the whole result has been read, because a kept text could only
    // be spoiled by the rows that came after it.
    for (const auto &[i, texto] : guardados) EXPECT_EQ(texto, nombre(i)) << i;
}

TEST_F(FbTest, NumericBlobAndNullRoundTrips) {
    fb::Transaction tr(&db());
    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral(
        "INSERT INTO PRUEBA (ID, IMPORTE, PEQUENO, MEDIO, DATOS, NOMBRE, FIJO) VALUES (:ID, :I, :P, :M, :D, :N, :F)"));
    QByteArray bytes;
    // The pattern repeats every 251 bytes and includes zeros. Since 251 does not divide a power of
    // two, a block of, say, 4096 bytes lost or repeated would shift the rest and show, and a blob
    // cut at a zero byte would come back short.
    for (int i = 0; i < 100000; ++i) bytes.append(char(i % 251));
    ins.setParam(QStringLiteral("ID"), 1);
    ins.setParam(QStringLiteral("I"), 1234567.895);  // rounds half away from zero at two decimals
    // Half away from zero also holds below zero: -12.345 becomes -12.35, not -12.34.
    ins.setParam(QStringLiteral("P"), -12.345);
    // A number given as text may use a decimal comma; this one must read back as 1.5.
    ins.setParam(QStringLiteral("M"), QStringLiteral("1,5"));
    ins.setParam(QStringLiteral("D"), bytes);
    ins.setParam(QStringLiteral("N"), QVariant());
    ins.setParam(QStringLiteral("F"), QStringLiteral("ab"));
    ins.execute();
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT IMPORTE, PEQUENO, MEDIO, DATOS, NOMBRE, FIJO, IMPORTE * 3 FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1234567.90);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -12.35);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1.5);
    // The scale is a power of ten: -2 means that -12.35 is held as the integer -1235.
    EXPECT_EQ(q.column(1).scale, -2);
    EXPECT_EQ(q.value(3).toByteArray(), bytes);
    EXPECT_TRUE(q.isNull(4));
    EXPECT_FALSE(q.value(4).isValid());
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("ab"));  // CHAR padding trimmed
    // The product starts from the stored, already rounded amount: 1234567.90 * 3 is 3703703.70,
    // while the value as given would have led to 3703703.685.
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 3703703.70);
    tr.commit();
}

TEST_F(FbTest, BadParameterValueIsReported) {
    fb::Transaction tr(&db());
    fb::Statement ins(&db(), &tr);
    ins.prepare(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (:ID)"));
    // setParam() takes the text without complaint; that it is no integer only comes out in
    // execute(). An unknown parameter name, in contrast, fails in setParam() itself.
    ins.setParam(QStringLiteral("ID"), QStringLiteral("doce"));
    EXPECT_THROW(ins.execute(), fb::Error);
    EXPECT_THROW(ins.setParam(QStringLiteral("NOEXISTE"), 1), fb::Error);
    tr.rollback();
}

TEST_F(FbTest, ColumnDescriptionAndRepeatedParameters) {
    insertRow(1, QStringLiteral("a"));
    insertRow(2, QStringLiteral("b"));
    fb::Transaction tr(&db());
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral(
        "SELECT P.ID AS CLAVE, P.NOMBRE, P.ID + 1 AS SUMA FROM PRUEBA P WHERE P.ID = :X OR P.ID = :X + 5"));
    // Two markers are counted although both are called X. One setParam() fills the two, whatever
    // the case of the name, so the query looks for ID 2 or ID 7 and finds only row 2.
    EXPECT_EQ(q.paramCount(), 2);
    q.setParam(QStringLiteral("x"), 2);
    EXPECT_EQ(q.columnCount(), 3);
    EXPECT_EQ(q.column(0).alias, QStringLiteral("CLAVE"));
    // relation and field name the table and column behind the result, not the alias: CLAVE leads
    // back to PRUEBA and ID. The computed SUMA has no table behind it, so its relation is empty.
    EXPECT_EQ(q.column(0).relation, QStringLiteral("PRUEBA"));
    EXPECT_EQ(q.column(0).field, QStringLiteral("ID"));
    EXPECT_FALSE(q.column(0).nullable);
    EXPECT_EQ(q.column(1).type, fb::FieldType::VarChar);
    EXPECT_EQ(q.column(1).length, 40);
    EXPECT_TRUE(q.column(2).relation.isEmpty());
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(QStringLiteral("nombre")).toString(), QStringLiteral("b"));
    EXPECT_EQ(q.value(QStringLiteral("SUMA")).toInt(), 3);
    EXPECT_FALSE(q.fetch());
    // The end is known only after a fetch has come back empty, not on reading the last row.
    EXPECT_TRUE(q.eof());
    tr.commit();
}

// ---------------------------------------------------------------- the statement cache

// A key holds one text: asked for with another, the cache would hand out the
// statement of the first, so it refuses and keeps the first.
TEST_F(FbTest, TheStatementCacheRefusesASecondTextUnderOneKey) {
    insertRow(1, QStringLiteral("a"));
    fb::Transaction tr(&db());
    fb::StatementCache cache(db(), tr);
    const char *const porId = "SELECT NOMBRE FROM PRUEBA WHERE ID = :ID";
    const char *const porNombre = "SELECT ID FROM PRUEBA WHERE NOMBRE = :NOMBRE";
    fb::Statement &s = cache.get(1, porId);
    const std::string copia(porId);  // the same text in another buffer
    // The text is compared by content and not by address, so an equal text in another buffer gets
    // the same statement.
    EXPECT_EQ(&cache.get(1, copia.c_str()), &s);
    EXPECT_THROW(cache.get(1, porNombre), std::logic_error);
    // The refused call must not have replaced or dropped the entry: the key still leads to the
    // same statement, and that statement still runs.
    EXPECT_EQ(&cache.get(1, porId), &s);
    s.setParam(QStringLiteral("ID"), 1);
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("a"));
    s.close();
    EXPECT_NE(&cache.get(2, porNombre), &s);
    // Once cleared, a key is free for any text.
    cache.clear();
    // Asked for anew after clear(); the earlier reference s is not used any more.
    fb::Statement &t = cache.get(1, porNombre);
    t.setParam(QStringLiteral("NOMBRE"), QStringLiteral("a"));
    t.open();
    ASSERT_TRUE(t.fetch());
    EXPECT_EQ(t.value(0).toInt(), 1);
    t.close();
    cache.clear();
    tr.commit();
}

// ---------------------------------------------------------------- procedures and generators

TEST_F(FbTest, StoredProceduresByName) {
    // The procedure bodies contain semicolons, so the script switches the terminator to ^ while it
    // creates them.
    fb::runScript(db(), QStringLiteral("SET TERM ^ ;\n"
                                       "CREATE PROCEDURE PRSUMA (A INTEGER, B DOUBLE PRECISION) RETURNS (TOTAL DOUBLE "
                                       "PRECISION, TEXTO VARCHAR(20)) AS\n"
                                       "BEGIN TOTAL = :A + :B; TEXTO = 'suma'; END^\n"
                                       "CREATE PROCEDURE PRSERIE (N INTEGER) RETURNS (I INTEGER) AS\n"
                                       "BEGIN I = 1; WHILE (I <= :N) DO BEGIN SUSPEND; I = I + 1; END END^\n"
                                       "SET TERM ; ^\n"));
    fb::Transaction tr(&db());
    fb::StoredProc p(&db(), &tr);
    // Given in lower case although the procedure was created as PRSUMA; the parameter b below is
    // found the same way.
    p.setName(QStringLiteral("prsuma"));
    p.prepare();
    ASSERT_EQ(p.inputs().size(), 2);
    EXPECT_EQ(p.inputs()[0].name, QStringLiteral("A"));
    EXPECT_EQ(p.inputs()[1].type, fb::FieldType::Double);
    ASSERT_EQ(p.outputs().size(), 2);
    // PRSUMA has no SUSPEND, so it is run with execute() and read through output(). PRSERIE
    // suspends once per row, so it is selectable and is read with open() and fetch().
    EXPECT_FALSE(p.isSelectable());
    p.setParam(QStringLiteral("A"), 2);
    p.setParam(QStringLiteral("b"), 0.5);
    p.execute();
    EXPECT_DOUBLE_EQ(p.output(QStringLiteral("TOTAL")).toDouble(), 2.5);
    EXPECT_EQ(p.output(QStringLiteral("TEXTO")).toString(), QStringLiteral("suma"));
    EXPECT_THROW(p.setParam(QStringLiteral("C"), 1), fb::Error);

    fb::StoredProc s(&db(), &tr);
    s.setName(QStringLiteral("PRSERIE"));
    s.prepare();
    EXPECT_TRUE(s.isSelectable());
    s.setParam(QStringLiteral("N"), 4);
    s.open();
    int n = 0;
    while (s.fetch()) n += s.statement().value(0).toInt();
    // With N = 4 the procedure returns 1, 2, 3 and 4, which add up to 10.
    EXPECT_EQ(n, 10);
    s.close();

    fb::StoredProc missing(&db(), &tr);
    missing.setName(QStringLiteral("PRNOEXISTE"));
    // setName() accepts the unknown name; the error comes once prepare() looks the procedure up.
    EXPECT_THROW(missing.prepare(), fb::Error);
    tr.commit();
}

TEST_F(FbTest, Generators) {
    db().executeImmediate(QStringLiteral("CREATE GENERATOR GENIDPRUEBA"));
    fb::Transaction tr(&db());
    // The new generator stands at 0 and the default step takes it to 1. A step of 10 then gives
    // 11, so the value returned is the one after the step.
    EXPECT_EQ(fb::generatorValue(db(), tr, QStringLiteral("GENIDPRUEBA")), 1);
    EXPECT_EQ(fb::generatorValue(db(), tr, QStringLiteral("GENIDPRUEBA"), 10), 11);
    // A generator name that is not a plain identifier has to be refused with an error.
    EXPECT_THROW(fb::generatorValue(db(), tr, QStringLiteral("X; DROP TABLE PRUEBA")), fb::Error);
    tr.commit();
}

TEST_F(FbTest, RawModeSendsProcedureBodiesUntouched) {
    fb::Transaction tr(&db());
    fb::Statement s(&db(), &tr);
    // The true at the end turns off the handling of named parameters. :X is a variable of the
    // procedure here, and replacing it with ? would break the body, so no parameters may be
    // counted.
    s.prepare(QStringLiteral("CREATE PROCEDURE PRDOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = :X * 2; END"),
              true);
    EXPECT_EQ(s.paramCount(), 0);
    s.execute();
    // The new procedure is committed before another transaction looks it up by name.
    tr.commit();
    fb::Transaction t2(&db());
    fb::StoredProc p(&db(), &t2);
    p.setName(QStringLiteral("PRDOBLE"));
    // prepare() is not called here: setting a parameter right after the name is enough.
    p.setParam(QStringLiteral("X"), 21);
    p.execute();
    EXPECT_EQ(p.output(QStringLiteral("Y")).toInt(), 42);
    t2.commit();
}

// ---------------------------------------------------------------- values that do not fit

// Inserts one value into one column of LIMITES; the error raised, if any.
static std::optional<fb::Error> insertValue(fb::Database &db, const QString &column, const QVariant &value) {
    // Hands the error back instead of throwing it, so one loop can check values that fit and
    // values that do not. Only execute() is inside the try: a failure in prepare() or setParam()
    // goes out to the test. A refused insert is rolled back, the other committed so that a later
    // transaction can read it.
    fb::Transaction tr(&db);
    fb::Statement s(&db, &tr);
    s.prepare(QStringLiteral("INSERT INTO LIMITES (ID, %1) VALUES (1, :VALOR)").arg(column));
    s.setParam(QStringLiteral("VALOR"), value);
    try {
        s.execute();
    } catch (const fb::Error &e) {
        tr.rollback();
        return e;
    }
    tr.commit();
    return std::nullopt;
}

TEST_F(FbTest, ValuesThatDoNotFitTheirParameterAreRefusedByName) {
    db().executeImmediate(
        QStringLiteral("CREATE TABLE LIMITES (ID INTEGER NOT NULL, CORTO SMALLINT, LARGO INTEGER, NOMBRE VARCHAR(40), "
                       "FIJO CHAR(5), ANCHO VARCHAR(32765), PEQUENO NUMERIC(4,2), MEDIO NUMERIC(9,3), REAL_ FLOAT, "
                       "DOBLE DOUBLE PRECISION, FECHA DATE, NOTAS BLOB SUB_TYPE 1)"));
    // The pairs sit on either side of a limit. Rounding comes first: 32767.4 becomes 32767 and
    // fits, 32767.5 becomes 32768 and does not. For NUMERIC the limit is that of the integer
    // beneath it, so PEQUENO takes 327.67 (32767) although it is declared with four digits. Spaces
    // beyond the length of a text column do not count against it. The long texts lie around 65536,
    // where a 16-bit length wraps: 65555 would turn into 19.
    struct Case {
        const char *column;
        QVariant value;
        bool fits;
        QVariant stored;  // what reads back when it fits; the value itself when invalid
    } cases[] = {
        {"CORTO", 32767, true, {}},
        {"CORTO", 32768, false, {}},
        {"CORTO", -32768, true, {}},
        {"CORTO", -32769, false, {}},
        {"CORTO", QStringLiteral("67560"), false, {}},  // a period typed in a range: wrapped to 2024
        {"CORTO", 32767.4, true, 32767},
        {"CORTO", 32767.5, false, {}},
        {"LARGO", qlonglong(2147483647), true, {}},
        {"LARGO", qlonglong(2147483648LL), false, {}},  // 2^31
        {"LARGO", qlonglong(-2147483648LL), true, {}},
        {"LARGO", 2147483648.0, false, {}},
        {"PEQUENO", 327.67, true, {}},
        {"PEQUENO", 327.68, false, {}},  // scaled: 32768 does not fit the SMALLINT under it
        {"PEQUENO", -327.68, true, {}},
        {"PEQUENO", QStringLiteral("327,68"), false, {}},
        {"MEDIO", 2147483.647, true, {}},
        {"MEDIO", 2147483.648, false, {}},
        {"REAL_", 1e39, false, {}},
        {"DOBLE", std::numeric_limits<double>::infinity(), false, {}},
        {"FECHA", QDate(10000, 1, 1), false, {}},
        {"NOMBRE", QString(40, QLatin1Char('n')), true, {}},
        {"NOMBRE", QString(41, QLatin1Char('n')), false, {}},
        {"NOMBRE", QString(40, QLatin1Char('n')) + QStringLiteral("   "), true, QString(40, QLatin1Char('n'))},
        {"NOMBRE", QString(65555, QLatin1Char('n')), false, {}},  // stored as its first 19 characters
        {"NOMBRE", QString(65536, QLatin1Char('n')), false, {}},  // stored empty
        {"FIJO", QStringLiteral("12345"), true, {}},
        {"FIJO", QStringLiteral("123456"), false, {}},
        {"ANCHO", QString(32765, QLatin1Char('a')), true, {}},
        {"ANCHO", QString(32766, QLatin1Char('a')), false, {}},
        {"ANCHO", QString(65535, QLatin1Char('a')), false, {}},
        {"ANCHO", QString(65536, QLatin1Char('a')), false, {}},
        {"ANCHO", QString(100015, QLatin1Char('a')), false, {}},
        {"NOTAS", QString(65535, QLatin1Char('b')), true, {}},  // a blob takes any length
        {"NOTAS", QString(65536, QLatin1Char('b')), true, {}},
    };
    for (const Case &c : cases) {
        const QString column = QLatin1String(c.column);
        // Shows the first 20 characters and the full length, since some values run to 100015
        // characters.
        const QString label = column + QStringLiteral(" = ") + c.value.toString().left(20) +
                              QStringLiteral(" (%1)").arg(c.value.toString().size());
        // Each case starts from an empty table, so the value read back, or the count of 0 after a
        // refusal, belongs to that case alone.
        db().executeImmediate(QStringLiteral("DELETE FROM LIMITES"));
        const std::optional<fb::Error> e = insertValue(db(), column, c.value);
        if (c.fits) {
            EXPECT_FALSE(e) << label.toStdString() << ": " << (e ? e->message().toStdString() : "");
            const QVariant back = scalar(db(), QStringLiteral("SELECT %1 FROM LIMITES").arg(column));
            const QVariant want = c.stored.isValid() ? c.stored : c.value;
            // Doubles are compared with a tolerance, as their text form could differ. The others
            // are compared as text, which lets an integer column match a value given as int or
            // qlonglong.
            if (want.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(back.toDouble(), want.toDouble()) << label.toStdString();
            else
                EXPECT_EQ(back.toString(), want.toString()) << label.toStdString();
            continue;
        }
        // Has to stop the test when there is no error, because the lines below dereference e.
        ASSERT_TRUE(e) << label.toStdString() << " was stored";
        EXPECT_EQ(e->parameter(), QStringLiteral("VALOR")) << label.toStdString();
        EXPECT_TRUE(e->message().contains(QLatin1String("VALOR"))) << e->message().toStdString();
        EXPECT_FALSE(e->message().contains(QLatin1String("INSERT"))) << e->message().toStdString();
        // The value itself may be over 100000 characters long, so the message cannot quote it
        // whole. The statement is kept apart in sql(), where the next check finds it.
        EXPECT_LT(e->message().size(), 200) << label.toStdString();
        EXPECT_TRUE(e->sql().contains(QLatin1String("INSERT INTO LIMITES")));
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM LIMITES")).toInt(), 0) << label.toStdString();
    }
}

TEST_F(FbTest, MultiByteTextCountsCharactersAtTheColumnsLength) {
    db().executeImmediate(QStringLiteral("CREATE TABLE MULTI (ID INTEGER, NOMBRE VARCHAR(10) CHARACTER SET UTF8)"));
    // A second connection to the same file, this one in UTF8, so that the character set of the
    // connection and that of the column are the same.
    fb::Database utf8;
    utf8.setPath(fresh().path());
    utf8.setCharset(QStringLiteral("UTF8"));
    utf8.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    const fb::Column c = fb::describeColumn(utf8, QStringLiteral("MULTI"), QStringLiteral("NOMBRE"));
    EXPECT_EQ(c.characters, 10);
    // Ten characters in twenty bytes must fit, while the eleven plain letters below, only eleven
    // bytes, must not. A check that counted bytes would get one of the two wrong.
    const QString diez = QString(10, QChar(0x00F1));  // "ñ", two bytes each
    struct Case {
        QString value;
        bool fits;
    } cases[] = {
        {diez, true},
        {diez + QStringLiteral("  "), true},
        {diez + QChar(0x00F1), false},
        {QString(11, QLatin1Char('n')), false},
    };
    for (const Case &k : cases) {
        // The check made ahead of time and the real insert have to agree: an empty reason means
        // that execute() goes through.
        EXPECT_EQ(fb::whyValueDoesNotFit(utf8, c, k.value).isEmpty(), k.fits) << k.value.toStdString();
        fb::Transaction tr(&utf8);
        fb::Statement s(&utf8, &tr);
        s.prepare(QStringLiteral("INSERT INTO MULTI (ID, NOMBRE) VALUES (1, :NOMBRE)"));
        s.setParam(QStringLiteral("NOMBRE"), k.value);
        if (k.fits) {
            EXPECT_NO_THROW(s.execute()) << k.value.toStdString();
        } else {
            try {
                s.execute();
                ADD_FAILURE() << k.value.toStdString() << " was stored";
            } catch (const fb::Error &e) {
                EXPECT_EQ(e.parameter(), QStringLiteral("NOMBRE"));
                EXPECT_TRUE(e.message().contains(QLatin1String("caben 10"))) << e.message().toStdString();
            }
        }
        // Rolled back whether the insert ran or not, so no case leaves a row for the next.
        tr.rollback();
    }
    utf8.detach();
}

// A character the connection's set lacks is refused, named, and nothing runs;
// never sent as '?'.
TEST_F(FbTest, CharactersTheCharacterSetLacksAreRefusedNeverReplaced) {
    fb::Database utf8;
    utf8.setPath(fresh().path());
    utf8.setCharset(QStringLiteral("UTF8"));
    utf8.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    db().executeImmediate(QStringLiteral("CREATE TABLE MULTI (ID INTEGER, NOMBRE VARCHAR(40) CHARACTER SET UTF8)"));
    std::vector<fb::Error> logged;
    // The callback writes into a local vector, so it must be taken off before that vector goes
    // away, which setErrorLog(nullptr) does at the end.
    fb::setErrorLog([&](const fb::Error &e) { logged.push_back(e); });
    // malo is what the message must contain, and it names the first character that has no place in
    // the set: of 漢字 Ω only 漢. The character beyond the basic plane is held as two UTF-16 units,
    // but must be named by its whole code point, U+1F600.
    struct Case {
        const char *nombre;
        fb::Database *base;
        QString sql;
        QString valor;  // for :V; null: none
        QString malo;   // the character named; empty: it is stored
    } cases[] = {
        {"texto corto", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, :V)"),
         QStringLiteral("Prueba 漢字 Ω"), QStringLiteral("«漢» (U+6F22)")},
        {"letra de otra página", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, :V)"),
         QStringLiteral("Łódź"), QStringLiteral("«Ł» (U+0141)")},
        {"fuera del plano básico", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, :V)"),
         QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"), QStringLiteral("(U+1F600)")},
        {"blob de texto", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOTAS) VALUES (1, :V)"),
         QStringLiteral("notas Ω"), QStringLiteral("«Ω» (U+03A9)")},
        {"en el texto de la sentencia", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, 'Prueba Ω')"),
         QString(), QStringLiteral("«Ω»")},
        {"los de la página sí", &db(), QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, :V)"),
         QStringLiteral("ñÑ€ óü"), QString()},
        {"una conexión UTF8 los guarda", &utf8, QStringLiteral("INSERT INTO MULTI (ID, NOMBRE) VALUES (1, :V)"),
         QStringLiteral("Prueba 漢字 Ω Łódź"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nombre);
        logged.clear();
        fb::Database &base = *c.base;
        // Both tables are emptied, as either can be the target of the case that follows.
        base.executeImmediate(QStringLiteral("DELETE FROM PRUEBA"));
        base.executeImmediate(QStringLiteral("DELETE FROM MULTI"));
        const QString tabla = c.base == &utf8 ? QStringLiteral("MULTI") : QStringLiteral("PRUEBA");
        fb::Transaction tr(&base);
        try {
            fb::Statement s(&base, &tr);
            s.prepare(c.sql);
            if (!c.valor.isNull()) s.setParam(QStringLiteral("V"), c.valor);
            s.execute();
            tr.commit();
            // Getting this far means that the row was stored, which is right only for cases that
            // name no character.
            EXPECT_TRUE(c.malo.isEmpty()) << "stored";
            fb::Transaction lee(&base);
            fb::Statement q(&base, &lee);
            q.prepare(QStringLiteral("SELECT NOMBRE FROM ") + tabla);
            q.open();
            ASSERT_TRUE(q.fetch());
            EXPECT_EQ(q.value(0).toString(), c.valor);
            q.close();
            lee.commit();
        } catch (const fb::Error &e) {
            ASSERT_FALSE(c.malo.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.malo)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("no existe en el juego de caracteres")))
                << e.message().toStdString();
            // A character written in the statement's own text belongs to no parameter, so the
            // prefix with the name V is expected only when a value was set.
            if (!c.valor.isNull()) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Valor no admitido en el parámetro V: ")))
                    << e.message().toStdString();
            }
            // One refusal makes one log entry; logged was cleared at the start of the case.
            EXPECT_EQ(logged.size(), 1u);
            // The refusal can come before the transaction has started, so it is rolled back only
            // if it is active.
            if (tr.isActive()) tr.rollback();
            EXPECT_EQ(scalar(base, QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(), 0);
        }
    }
    // The same refusal applies to executeImmediate. With the letter replaced by ?, the delete
    // would run with a condition that nobody wrote.
    EXPECT_THROW(db().executeImmediate(QStringLiteral("DELETE FROM PRUEBA WHERE NOMBRE = 'Ω'")), fb::Error);
    fb::setErrorLog(nullptr);
    utf8.detach();
}

TEST_F(FbTest, ProcedureInputsThatDoNotFitAreNamed) {
    fb::runScript(
        db(), QStringLiteral("SET TERM ^ ;\n"
                             "CREATE PROCEDURE PRCORTO (ANIO SMALLINT) RETURNS (Y INTEGER) AS BEGIN Y = :ANIO; END^\n"
                             "SET TERM ; ^\n"));
    fb::Transaction tr(&db());
    fb::StoredProc p(&db(), &tr);
    p.setName(QStringLiteral("PRCORTO"));
    // A 16-bit wrap would turn 67560 into 67560 - 65536 = 2024, a believable year, so the
    // procedure would run on a wrong value without a sign of it.
    p.setParam(QStringLiteral("ANIO"), 67560);
    try {
        p.execute();
        FAIL() << "67560 ran as a SMALLINT";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.parameter(), QStringLiteral("ANIO"));
    }
    // The same procedure object goes on working after the refusal, in the same transaction, once
    // the value is right.
    p.setParam(QStringLiteral("ANIO"), 2024);
    p.execute();
    EXPECT_EQ(p.output(QStringLiteral("Y")).toInt(), 2024);
    tr.commit();
    const fb::Column anio = fb::describeColumn(db(), QStringLiteral("PRUEBA"), QStringLiteral("PEQUENO"));
    EXPECT_EQ(anio.scale, -2);
    // With a scale of -2, 327.67 is held as 32767, the largest SMALLINT, while 400 would need
    // 40000.
    EXPECT_TRUE(fb::whyValueDoesNotFit(db(), anio, 327.67).isEmpty());
    EXPECT_FALSE(fb::whyValueDoesNotFit(db(), anio, 400).isEmpty());
    EXPECT_THROW(fb::describeColumn(db(), QStringLiteral("PRUEBA"), QStringLiteral("X; DROP")), fb::Error);
}

// ---------------------------------------------------------------- the engine's reason and the statement

TEST_F(FbTest, AnErrorKeepsTheReasonInOneLineAndTheStatementApart) {
    // The trigger gives a text of its own when it raises the exception, and that text, not the one
    // stored with the exception, is what the error has to carry.
    fb::runScript(db(),
                  QStringLiteral(
                      "CREATE EXCEPTION E_PRUEBA 'No se puede grabar';\n"
                      "SET TERM ^ ;\n"
                      "CREATE TRIGGER TR_PRUEBA FOR PRUEBA BEFORE INSERT AS BEGIN\n"
                      "  IF (NEW.ID < 0) THEN EXCEPTION E_PRUEBA 'El importe del contrato C-1 no puede ser negativo';\n"
                      "END^\n"
                      "SET TERM ; ^\n"));
    std::vector<fb::Error> logged;
    fb::setErrorLog([&](const fb::Error &e) { logged.push_back(e); });
    const QString sql = QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (:ID, 'x')");
    fb::Transaction tr(&db());
    fb::Statement s(&db(), &tr);
    s.prepare(sql);
    s.setParam(QStringLiteral("ID"), -1);
    try {
        s.execute();
        ADD_FAILURE() << "the trigger let it through";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("El importe del contrato C-1 no puede ser negativo")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1String("INSERT")));
        // what() gives the same text as message(), encoded in UTF-8.
        EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        EXPECT_EQ(e.sql(), sql);
        // details() keeps the several lines that message() must not have.
        EXPECT_TRUE(e.details().contains(QLatin1Char('\n')));
    }
    fb::setErrorLog(nullptr);
    tr.rollback();
    ASSERT_EQ(logged.size(), 1u);
    // The error goes to the log once and brings the statement with it, still with :ID as it was
    // written and not with the marker that replaces it.
    EXPECT_EQ(logged[0].sql(), sql);
}

// A trigger's own words with letters beyond ASCII reach the error and the log as
// they were written, in the connection's character set: the exception's stored
// text on NONE (read as Windows-1252) and on UTF8, and on UTF8 also a text the
// trigger gives (the engine refuses one outside ASCII on NONE).
TEST_F(FbTest, TheEnginesTextKeepsItsLettersInTheConnectionsCharacterSet) {
    const QString guardado = QStringLiteral("Error del año, peña");
    const QString dado = QStringLiteral("Año cerrado: la peña ya facturó");
    for (const QString &juego : {QString(), QStringLiteral("UTF8")}) {
        SCOPED_TRACE(juego.toStdString());
        fb::Database base;
        base.setPath(fresh().path());
        base.setCharset(juego);
        base.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        // Both rounds use the same file, so the suffix keeps the exception and trigger of one
        // apart from those of the other.
        const QString sufijo = juego.isEmpty() ? QStringLiteral("N") : QStringLiteral("U");
        fb::runScript(base, QStringLiteral("CREATE EXCEPTION E_ANIO%1 '%2';\n"
                                           "SET TERM ^ ;\n"
                                           "CREATE TRIGGER TR_ANIO%1 FOR PRUEBA BEFORE INSERT AS BEGIN\n"
                                           "  IF (NEW.ID = -1) THEN EXCEPTION E_ANIO%1;\n"
                                           "  IF (NEW.ID = -2) THEN EXCEPTION E_ANIO%1 '%3';\n"
                                           "END^\n"
                                           "SET TERM ; ^\n")
                                .arg(sufijo, guardado, dado));
        std::vector<QString> registrados;
        fb::setErrorLog([&](const fb::Error &e) { registrados.push_back(e.details()); });
        // ID -1 raises the exception with its stored text and -2 with the text given in the
        // trigger. The second is tried on UTF8 only.
        std::vector<std::pair<int, QString>> casos{{-1, guardado}};
        if (!juego.isEmpty()) casos.emplace_back(-2, dado);
        for (const auto &[id, texto] : casos) {
            fb::Transaction tr(&base);
            fb::Statement s(&base, &tr);
            s.prepare(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (%1)").arg(id));
            try {
                s.execute();
                ADD_FAILURE() << "the trigger let it through";
            } catch (const fb::Error &e) {
                EXPECT_TRUE(e.message().contains(texto)) << e.message().toStdString();
                // U+FFFD is what a decoder puts in place of bytes it cannot read, so finding it
                // would mean that the text was decoded with the wrong character set.
                EXPECT_FALSE(e.details().contains(QChar(0xFFFD))) << e.details().toStdString();
            }
            tr.rollback();
        }
        // Taken off inside the loop, because registrados belongs to this round and the next one
        // installs its own callback.
        fb::setErrorLog(nullptr);
        ASSERT_EQ(registrados.size(), casos.size());
        for (size_t i = 0; i < casos.size(); ++i)
            EXPECT_TRUE(registrados[i].contains(casos[i].second)) << registrados[i].toStdString();
        // Only the one that fired goes: the next case makes its own.
        fb::runScript(base, QStringLiteral("DROP TRIGGER TR_ANIO%1;\n").arg(sufijo));
        base.detach();
    }
}

// ---------------------------------------------------------------- shared file

TEST_F(FbTest, TwoProcessesShareOneEmbeddedFile) {
    insertRow(1, QStringLiteral("nuestra"));
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) GTEST_SKIP() << "isql-fb no está instalado";
    // Our attachment stays open while another process writes to the same file.
    fb::Transaction tr(&db());
    fb::Statement q(&db(), &tr);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM PRUEBA"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.close();
    // Ends our transaction but not the attachment, which stays open while the other process works.
    tr.commit();

    QProcess p;
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QLatin1String(tarvo::test::kUser),
                   QStringLiteral("-password"), QLatin1String(tarvo::test::kPassword), fresh().path()});
    ASSERT_TRUE(p.waitForStarted());
    // isql reads its commands from standard input. The explicit COMMIT makes the row visible to
    // us, and closing the channel afterwards marks the end of the input, so that the process can
    // finish.
    p.write("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (2, 'suya'); COMMIT;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Reads through our own attachment in a new transaction, which must see the other process's
    // row next to ours.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM PRUEBA")).toInt(), 2);
}
