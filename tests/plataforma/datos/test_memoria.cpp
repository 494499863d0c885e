// The memory table: structure copies, loads, sorting, emptying, blobs.
#include "plataforma/datos/memorydataset.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

struct R {
    QString a;
    int n;
    QVariant f;  // double or null
};

void fill(MemoryDataSet &t, const std::vector<R> &rows) {
    t.addField("A", FieldType::String, FieldKind::Data, 10);
    t.addField("N", FieldType::Integer);
    t.addField("F", FieldType::Float);
    t.open();
    for (const R &r : rows) {
        t.append();
        t.fieldByName("A").setValue(r.a);
        t.fieldByName("N").setValue(r.n);
        t.fieldByName("F").setValue(r.f);
        t.post();
    }
}

QString order(MemoryDataSet &t) {
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName("A").asString() + QString::number(t.fieldByName("N").asInteger());
    return out.join(' ');
}

}  // namespace

struct SortCase {
    const char *name;
    QString fields;
    bool caseInsensitive;
    bool descending;
    QString expected;
};

class MemorySort : public ::testing::TestWithParam<SortCase> {};

TEST_P(MemorySort, OrdersRows) {
    MemoryDataSet t;
    fill(t, {{"b", 2, 1.5}, {"B", 1, QVariant()}, {"a", 3, 0.5}, {"A", 1, 2.0}, {"b", 1, -1.0}});
    t.last();
    t.sortOnFields(GetParam().fields, GetParam().caseInsensitive, GetParam().descending);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(order(t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Datos, MemorySort,
                         ::testing::Values(
                             // Upper case sorts before lower case when case counts; the sort is stable.
                             SortCase{"TextCaseSensitive", "A", false, false, "A1 B1 a3 b2 b1"},
                             SortCase{"TextCaseInsensitiveStable", "A", true, false, "a3 A1 b2 B1 b1"},
                             SortCase{"TwoFields", "A; N", true, false, "A1 a3 B1 b1 b2"},
                             SortCase{"TwoFieldsDescending", "A;N", true, true, "b2 B1 b1 a3 A1"},
                             SortCase{"IntegerThenText", "N;A", false, false, "A1 B1 b1 b2 a3"},
                             SortCase{"NullsFirst", "F", false, false, "B1 b1 a3 b2 A1"},
                             SortCase{"NullsLastDescending", "F", false, true, "A1 b2 a3 b1 B1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Rows already in order stay as they are (equal keys too), and the filter is
// applied again over values changed since it last ran.
TEST(DatosMemoria, SortOfRowsInOrderKeepsThemAndFiltersAgain) {
    MemoryDataSet t;
    fill(t, {{"b", 1, 1.0}, {"a", 1, 2.0}, {"c", 2, 3.0}, {"d", 3, 4.0}});
    t.onFilterRecord = [](DataSet &d, bool &accept) { accept = d.fieldByName("F").asFloat() < 10; };
    t.setFiltered(true);
    t.sortOnFields("N");
    EXPECT_EQ(order(t), "b1 a1 c2 d3");
    // Out of the filter by its new value, while the order stays.
    ASSERT_TRUE(t.locate("A", "c"));
    t.edit();
    t.fieldByName("F").setValue(20.0);
    t.post();
    EXPECT_EQ(order(t), "b1 a1 c2 d3");
    t.last();
    t.sortOnFields("N");
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(order(t), "b1 a1 d3");
    t.setFiltered(false);
    EXPECT_EQ(order(t), "b1 a1 c2 d3");
}

TEST(DatosMemoria, EmptyTableAndCloseDropRowsKeepFields) {
    MemoryDataSet t;
    fill(t, {{"x", 1, 1.0}, {"y", 2, 2.0}});
    int deletes = 0;
    t.beforeDelete = [&](DataSet &) { ++deletes; };
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(deletes, 0);
    EXPECT_TRUE(t.active());
    t.append();
    t.fieldByName("A").setValue("z");
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    t.close();
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.fieldCount(), 3);
    EXPECT_THROW(t.remove(), Error);  // empty: no event, an error
    EXPECT_EQ(deletes, 0);
}

TEST(DatosMemoria, CopyStructureAndLoadFromDataSetKeepSourcePosition) {
    MemoryDataSet src;
    fill(src, {{"a", 1, 1.0}, {"b", 2, 2.0}, {"c", 3, 3.0}});
    src.fieldByName("F").setDisplayFormat("0.00");
    src.setRecNo(2);
    MemoryDataSet dst;
    int posts = 0;
    dst.afterPost = [&](DataSet &) { ++posts; };
    EXPECT_EQ(dst.loadFromDataSet(src), 3);
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(src.recNo(), 2);
    EXPECT_EQ(dst.fieldCount(), 3);
    EXPECT_EQ(dst.fieldByName("F").displayFormat(), "0.00");
    EXPECT_EQ(dst.fieldByName("A").size(), 10);
    EXPECT_EQ(order(dst), "a1 b2 c3");
    EXPECT_EQ(dst.loadFromDataSet(src, 2, LoadMode::Append), 2);
    EXPECT_EQ(order(dst), "a1 b2 c3 a1 b2");
    EXPECT_EQ(dst.loadFromDataSet(src, 1), 1);  // copy mode starts again
    EXPECT_EQ(order(dst), "a1");
}

// A load of rows as a statement reads them: after the rows there already,
// in order, in the fields' types, through the filter, with no per-row event,
// and a row being typed is posted first.
TEST(DatosMemoria, AppendRowsLoadsAfterTheRowsWithoutEvents) {
    MemoryDataSet t;
    fill(t, {{"a", 1, 1.0}});
    int eventos = 0;
    t.onNewRecord = [&](DataSet &) { ++eventos; };
    t.afterInsert = [&](DataSet &) { ++eventos; };
    t.beforePost = [&](DataSet &) { ++eventos; };
    t.afterPost = [&](DataSet &) { ++eventos; };
    t.onFilterRecord = [](DataSet &d, bool &accept) { accept = d.fieldByName("N").asInteger() != 4; };
    t.setFiltered(true);
    t.last();
    t.edit();
    t.fieldByName("N").setValue(7);
    const int antes = eventos;
    t.appendRows({{QString("c"), QString("3"), QVariant()}, {QString("d"), 4, 2.5}, {QString("b"), 2, 0.5}});
    EXPECT_EQ(eventos, antes + 2);  // the pending edit's post only
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(order(t), "a7 c3 b2");
    ASSERT_TRUE(t.locate("A", "c"));
    EXPECT_EQ(t.fieldByName("N").value().typeId(), QMetaType::Int);
    EXPECT_TRUE(t.fieldByName("F").isNull());
    t.setFiltered(false);
    EXPECT_EQ(order(t), "a7 c3 d4 b2");
    EXPECT_EQ(t.recordCount(), 4);
    // A value its field cannot take loads none of the rows.
    EXPECT_THROW(t.appendRows({{QString("e"), 5, 1.0}, {QString("f"), QString("seis"), 1.0}}), Error);
    EXPECT_EQ(order(t), "a7 c3 d4 b2");
}

TEST(DatosMemoria, BlobAndMemoFields) {
    MemoryDataSet t;
    t.addField("MEMO", FieldType::Memo);
    t.addField("BIN", FieldType::Blob);
    t.open();
    QByteArray bytes("\x00\x01\xff\x10", 4);
    QString text = QString("línea 1\nlínea 2 ").repeated(1000);
    t.append();
    t.fieldByName("MEMO").setValue(text);
    t.fieldByName("BIN").setValue(bytes);
    t.post();
    EXPECT_EQ(t.fieldByName("MEMO").asString(), text);
    EXPECT_EQ(t.fieldByName("BIN").asBytes(), bytes);
    EXPECT_EQ(t.fieldByName("BIN").displayText(), "(BLOB)");
    EXPECT_TRUE(t.locate("MEMO", text));
}
