// The rows a dataset holds: packed values read back as written, the memory a
// row takes beyond its values, and rows really freed once a dataset closes.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/datos/query.h"
#include "plataforma/datos/rowdisposal.h"
#include "plataforma/datos/rowvalues.h"
#include "tests/fixture/fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <malloc.h>

using namespace db;

namespace {

// A text read from the database has a block of its own: the cases below hold
// literals (no block), texts with their own block, and texts that start inside one.
struct ValueCase {
    const char *name;
    QVariant value;
};

// Every kind of value a field holds, and some it never should.
std::vector<ValueCase> valueCases() {
    return {
        {"nulo", QVariant()},
        {"falso", QVariant(false)},
        {"verdadero", QVariant(true)},
        {"entero", QVariant(-123456)},
        {"entero_largo", QVariant(qlonglong(9007199254740993LL))},
        {"real", QVariant(1234.5678)},
        {"fecha", QVariant(QDate(2026, 2, 28))},
        {"fecha_nula", QVariant(QDate())},
        {"hora", QVariant(QTime(23, 59, 58, 7))},
        {"hora_nula", QVariant(QTime())},
        {"medianoche", QVariant(QTime(0, 0))},
        {"texto", QVariant(QStringLiteral("Ñandú, calle Mayor 1"))},
        {"texto_vacio", QVariant(QStringLiteral(""))},
        {"texto_nulo", QVariant(QString())},
        {"texto_leido", QVariant(QString::fromUtf8("Leído de la base"))},
        {"texto_recortado", QVariant(QString::fromUtf8("--Sin el principio").remove(0, 2))},
        {"texto_vaciado", QVariant(QString::fromUtf8("algo").remove(0, 4))},
        {"fecha_hora", QVariant(QDateTime(QDate(2025, 10, 26), QTime(2, 30)))},
        {"fecha_hora_nula", QVariant(QDateTime())},
        {"bytes", QVariant(QByteArray("\x00\x01\xff", 3))},
        {"bytes_nulos", QVariant(QByteArray())},
        {"sin_signo", QVariant(4000000000u)},
        {"lista", QVariant(QVariantList{1, QStringLiteral("a")})},
    };
}

// The same value, of the same type, null where it was null.
void expectSame(const QVariant &got, const QVariant &want, const char *what) {
    EXPECT_EQ(got.isValid(), want.isValid()) << what;
    EXPECT_EQ(got.typeId(), want.typeId()) << what;
    EXPECT_TRUE(got == want) << what << ": " << got.toString().toStdString();
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << what;
    }
    if (want.typeId() == QMetaType::QTime) {
        EXPECT_EQ(got.toTime().isValid(), want.toTime().isValid()) << what;
    }
    if (want.typeId() == QMetaType::QByteArray) {
        EXPECT_EQ(got.toByteArray().isNull(), want.toByteArray().isNull()) << what;
    }
}

QVector<QVariant> allValues() {
    QVector<QVariant> v;
    for (const ValueCase &c : valueCases()) v << c.value;
    return v;
}

// Bytes held by the program's heap now, once every row handed over is freed.
size_t heapInUse() {
    finishRowDisposal();
    return mallinfo2().uordblks;
}

constexpr int kColumnas = 40;

}  // namespace

class PackedValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PackedValue, ReadsBackAsWrittenBesideEveryOtherKind) {
    const QVector<QVariant> all = allValues();
    RowValues r;
    r.assign(all);
    ASSERT_TRUE(r.packed());
    ASSERT_EQ(r.size(), all.size());
    // Written over each slot in turn: that slot reads the new value, the others stay.
    for (int slot = 0; slot < all.size(); ++slot) {
        RowValues w(r);
        w.set(slot, GetParam().value);
        ASSERT_TRUE(w.packed());
        for (int i = 0; i < all.size(); ++i)
            expectSame(w.value(i), i == slot ? GetParam().value : all[i], valueCases()[size_t(i)].name);
        // And back: the row is as it was.
        w.set(slot, all[slot]);
        for (int i = 0; i < all.size(); ++i) expectSame(w.value(i), all[i], valueCases()[size_t(i)].name);
    }
    expectSame(r.value(int(all.size())), QVariant(), "fuera");
}

INSTANTIATE_TEST_SUITE_P(Filas, PackedValue, ::testing::ValuesIn(valueCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Filas, PlainAndPackedRowsGiveTheSameValues) {
    const QVector<QVariant> all = allValues();
    RowValues plain(int(all.size()));
    for (int i = 0; i < all.size(); ++i) plain.set(i, all[i]);
    EXPECT_FALSE(plain.packed());
    RowValues packed(plain);
    packed.pack();
    RowValues again(packed);
    again.unpack();
    EXPECT_FALSE(again.packed());
    for (int i = 0; i < all.size(); ++i) {
        expectSame(plain.value(i), all[i], valueCases()[size_t(i)].name);
        expectSame(packed.value(i), all[i], valueCases()[size_t(i)].name);
        expectSame(again.value(i), all[i], valueCases()[size_t(i)].name);
    }
    EXPECT_EQ(packed.toVector(), all);
}

TEST(Filas, CopiesShareTextsAndLetThemGo) {
    QString texto = QStringLiteral("Compartido por las copias");
    texto.detach();
    {
        RowValues a(3);
        a.set(1, texto);
        a.pack();
        RowValues b(a);
        RowValues c;
        c = b;
        c.set(1, QVariant(7));  // c no longer holds it
        EXPECT_FALSE(texto.isDetached());
        EXPECT_EQ(b.value(1).toString().constData(), texto.constData());  // shared, not copied
        a = RowValues();
        EXPECT_FALSE(texto.isDetached());
    }
    EXPECT_TRUE(texto.isDetached());
}

TEST(Filas, AStoredRowTakesLittleBeyondItsValues) {
    MemoryDataSet t;
    for (int i = 0; i < kColumnas; ++i) t.addField(QStringLiteral("C%1").arg(i), FieldType::Integer);
    t.open();
    auto fill = [&](int rows) {
        for (int n = 0; n < rows; ++n) {
            t.append();
            for (int i = 0; i < kColumnas; ++i) t.field(i)->setValue(n + i);
            t.post();
        }
    };
    fill(500);
    const size_t before = heapInUse();
    fill(5000);
    const size_t after = heapInUse();
    const double perRow = double(after - before) / 5000.0 - kColumnas * sizeof(int);
    EXPECT_LT(perRow, 300.0) << "bytes por fila más allá de sus valores";
    // Still the values written.
    t.setRecNo(5500);
    EXPECT_EQ(t.field(kColumnas - 1)->asInteger(), 4999 + kColumnas - 1);
}

class FilasSql : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        tr_ = std::make_unique<fb::Transaction>(&db());
        QStringList cols, vals;
        for (int i = 0; i < kColumnas; ++i) {
            cols << QStringLiteral("C%1 INTEGER").arg(i);
            vals << (i % 4 == 3 ? QStringLiteral("NULL") : QStringLiteral(":I + %1").arg(i));
        }
        db().executeImmediate(QStringLiteral("CREATE TABLE ANCHA (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), "
                                             "FECHA DATE, %1)")
                                  .arg(cols.join(QStringLiteral(", "))));
        db().executeImmediate(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 8000) DO BEGIN "
                           "INSERT INTO ANCHA VALUES (:I, 'Fila ' || MOD(:I, 7), CAST('2026-01-01' AS DATE) + "
                           "MOD(:I, 300), %1); I = I + 1; END END")
                .arg(vals.join(QStringLiteral(", "))));
        q_.setDatabase(&db());
        q_.setTransaction(tr_.get());
        q_.sql().setText(QStringLiteral("SELECT * FROM ANCHA ORDER BY ID"));
    }
    void TearDown() override {
        q_.close();
        if (tr_ && tr_->isActive()) tr_->rollback();
        tr_.reset();
        DatabaseTest::TearDown();
    }
    // Every row as text, in order.
    QStringList rows() {
        QStringList out;
        for (q_.first(); !q_.eof(); q_.next()) {
            QStringList r;
            for (Field *f : q_.fields()) r << (f->isNull() ? QStringLiteral("<nulo>") : f->asString());
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    std::unique_ptr<fb::Transaction> tr_;
    Query q_;
};

TEST_F(FilasSql, ARowReadTakesLittleBeyondItsValues) {
    q_.open();
    q_.setRecNo(1000);
    const size_t before = heapInUse();
    q_.setRecNo(7000);
    const size_t after = heapInUse();
    ASSERT_EQ(q_.recNo(), 7000);
    // Its values: the integers, the date, and the text (its shared storage included).
    const double values = kColumnas * sizeof(int) + 8 + 64;
    const double perRow = double(after - before) / 6000.0 - values;
    EXPECT_LT(perRow, 400.0) << "bytes por fila más allá de sus valores";
}

TEST_F(FilasSql, ClosedRowsAreFreedAndReadAgainTheSame) {
    q_.open();
    const QStringList first = rows();
    ASSERT_EQ(first.size(), 8000);
    ASSERT_EQ(first[3], QStringLiteral("4|Fila 4|05/01/2026|4|5|6|<nulo>|8|9|10|<nulo>|12|13|14|<nulo>|16|17|18|"
                                       "<nulo>|20|21|22|<nulo>|24|25|26|<nulo>|28|29|30|<nulo>|32|33|34|<nulo>|36|37|"
                                       "38|<nulo>|40|41|42|<nulo>"));
    // What the rows took comes back once they are freed.
    q_.close();
    const size_t closed = heapInUse();
    q_.open();
    q_.last();
    const size_t full = heapInUse();
    q_.close();
    const size_t freed = heapInUse();
    ASSERT_GT(full, closed + 8000 * 200);
    EXPECT_LT(double(freed) - double(closed), 0.05 * double(full - closed));
    q_.open();
    EXPECT_EQ(rows(), first);
}

TEST(Filas, ATableEmptiedOrDestroyedFreesItsRows) {
    QString texto = QStringLiteral("En cada fila");
    texto.detach();
    auto table = std::make_unique<MemoryDataSet>();
    table->addField(QStringLiteral("T"), FieldType::String, FieldKind::Data, 20);
    table->addField(QStringLiteral("N"), FieldType::Integer);
    table->open();
    auto fill = [&] {
        for (int n = 0; n < 3000; ++n) {
            table->append();
            table->field(0)->setValue(texto);
            table->field(1)->setValue(n);
            table->post();
        }
    };
    fill();
    EXPECT_FALSE(texto.isDetached());
    table->emptyTable();
    finishRowDisposal();
    EXPECT_TRUE(texto.isDetached());
    EXPECT_TRUE(table->isEmpty());
    fill();
    EXPECT_EQ(table->recordCount(), 3000);
    table.reset();
    finishRowDisposal();
    EXPECT_TRUE(texto.isDetached());
}

// On the GUI thread a large set goes a slice at a time between the events:
// handing it over frees nothing yet, a round of events frees a part of it
// (from its end), and the rest goes in later rounds; a text its rows share
// stays valid meanwhile.
TEST(Filas, ALargeSetHandedOverOnTheGuiThreadGoesBetweenItsEvents) {
    int argc = 1;
    char nombre[] = "test_datos";
    char *argv[] = {nombre, nullptr};
    QCoreApplication app(argc, argv);
    QString primera = QStringLiteral("De la primera mitad"), segunda = QStringLiteral("De la segunda mitad");
    primera.detach();
    segunda.detach();
    // Far more than one slice frees, however fast the machine.
    constexpr int kFilas = 600000;
    std::vector<RowPtr> filas;
    filas.reserve(kFilas);
    for (int n = 0; n < kFilas; ++n) {
        auto f = std::make_shared<Row>();
        f->values.assign({QVariant(n < kFilas / 2 ? primera : segunda), QVariant(n)});
        filas.push_back(std::move(f));
    }
    disposeRows(std::move(filas));
    EXPECT_FALSE(primera.isDetached());
    EXPECT_FALSE(segunda.isDetached());
    QCoreApplication::processEvents();
    EXPECT_FALSE(primera.isDetached());
    QElapsedTimer t;
    t.start();
    while (!primera.isDetached() && t.elapsed() < 60000) QCoreApplication::processEvents();
    EXPECT_TRUE(primera.isDetached());
    EXPECT_TRUE(segunda.isDetached());
    EXPECT_EQ(primera, QStringLiteral("De la primera mitad"));

    // finishRowDisposal frees at once what is left.
    std::vector<RowPtr> otras;
    for (int n = 0; n < 5000; ++n) {
        auto f = std::make_shared<Row>();
        f->values.assign({QVariant(primera)});
        otras.push_back(std::move(f));
    }
    disposeRows(std::move(otras));
    EXPECT_FALSE(primera.isDetached());
    finishRowDisposal();
    EXPECT_TRUE(primera.isDetached());
}
