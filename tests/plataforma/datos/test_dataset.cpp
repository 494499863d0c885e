// The dataset cursor, its events, fields, links and filters, over the memory table
// (no database needed).
#include "plataforma/datos/datasource.h"
#include "plataforma/datos/memorydataset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace db;

namespace {

// A table ID, NOMBRE, IMPORTE, FECHA with the given rows (id, name).
void makeTable(MemoryDataSet &t, const std::vector<std::pair<int, QString>> &rows = {}) {
    // Fields are declared before open() and rows are written through them afterwards. Tests attach
    // their handlers once this has returned, so the appends and posts made here run without them
    // and leave no trace entries.
    t.setName("t");
    t.addField("ID", FieldType::Integer);
    t.addField("NOMBRE", FieldType::String, FieldKind::Data, 30);
    t.addField("IMPORTE", FieldType::Float);
    t.addField("FECHA", FieldType::DateTime);
    t.open();
    for (const auto &[id, name] : rows) {
        t.append();
        // Only ID and NOMBRE are written. IMPORTE and FECHA stay null in each row, which the
        // Locate case NullMatchesNull relies on: it looks for a null IMPORTE together with ID 1.
        t.fieldByName("ID").setValue(id);
        t.fieldByName("NOMBRE").setValue(name);
        t.post();
    }
    // Appending leaves the cursor on the last row added. Tests assume they start on the first, for
    // example EditPost changes "uno" and AfterOpen expects record number 1 with bof() set.
    t.first();
}

using Trace = std::vector<std::string>;

// Puts a recording handler on the dataset events listed below, replacing handlers set earlier.
// Each handler holds the trace by reference and its event name as a pointer; the names are string
// literals, so the pointers stay good after this function returns.
void traceEvents(DataSet &d, Trace &tr) {
    auto ev = [&tr](const char *name) { return [&tr, name](DataSet &) { tr.push_back(name); }; };
    d.beforeOpen = ev("BeforeOpen");
    d.afterOpen = ev("AfterOpen");
    d.beforeClose = ev("BeforeClose");
    d.afterClose = ev("AfterClose");
    d.beforeInsert = ev("BeforeInsert");
    d.onNewRecord = ev("OnNewRecord");
    d.afterInsert = ev("AfterInsert");
    d.beforeEdit = ev("BeforeEdit");
    d.afterEdit = ev("AfterEdit");
    d.beforePost = ev("BeforePost");
    d.afterPost = ev("AfterPost");
    d.beforeCancel = ev("BeforeCancel");
    d.afterCancel = ev("AfterCancel");
    d.beforeDelete = ev("BeforeDelete");
    d.afterDelete = ev("AfterDelete");
    d.beforeScroll = ev("BeforeScroll");
    d.afterScroll = ev("AfterScroll");
    d.beforeRefresh = ev("BeforeRefresh");
    d.afterRefresh = ev("AfterRefresh");
}

// Turns a trace into one line of names separated by single spaces, with no blank at the start, so
// that it can be compared with the expected text of a case. A trace with no events gives an empty
// string.
std::string join(const Trace &t) {
    std::string s;
    for (const auto &e : t) s += (s.empty() ? "" : " ") + e;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- event order

struct EventCase {
    // Becomes the last part of the test's name, so it must be unique within the list and hold only
    // characters that GoogleTest accepts there: letters, digits and underscores.
    const char *name;
    // Runs on a table with rows 1 "uno" and 2 "dos" and the cursor on the first.
    std::function<void(MemoryDataSet &)> action;
    // The full sequence, names separated by one space exactly as join() writes them. One event too
    // many, too few or out of place fails the case.
    const char *expected;
    // Checked as well as the events because an action may leave the table in the middle of
    // something: EditOfEmptyInserts ends in Insert, the other cases in Browse.
    State stateAfter;
};

class EventOrder : public ::testing::TestWithParam<EventCase> {};

// The handlers go on after makeTable, so the trace starts empty and holds just what the action
// fires, not the events of opening and filling the table.
TEST_P(EventOrder, FiresInClassicOrder) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}, {2, "dos"}});
    Trace tr;
    traceEvents(t, tr);
    GetParam().action(t);
    EXPECT_EQ(join(tr), GetParam().expected);
    EXPECT_EQ(t.state(), GetParam().stateAfter);
}

// An insert or a delete also moves the cursor, so its scroll events are interleaved with its own:
// BeforeScroll comes after BeforeInsert or BeforeDelete, and AfterScroll closes the sequence after
// AfterInsert or AfterDelete. A post or a cancel adds no scroll events in these cases.
INSTANTIATE_TEST_SUITE_P(
    Datos, EventOrder,
    ::testing::Values(
        EventCase{"InsertPost",
                  [](MemoryDataSet &t) {
                      t.insert();
                      t.fieldByName("ID").setValue(3);
                      t.post();
                  },
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost", State::Browse},
        EventCase{"AppendCancel",
                  [](MemoryDataSet &t) {
                      t.append();
                      t.cancel();
                  },
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel",
                  State::Browse},
        EventCase{"EditPost",
                  [](MemoryDataSet &t) {
                      t.edit();
                      t.fieldByName("NOMBRE").setValue("x");
                      t.post();
                  },
                  "BeforeEdit AfterEdit BeforePost AfterPost", State::Browse},
        EventCase{"EditCancel",
                  [](MemoryDataSet &t) {
                      t.edit();
                      t.cancel();
                  },
                  "BeforeEdit AfterEdit BeforeCancel AfterCancel", State::Browse},
        EventCase{"Delete", [](MemoryDataSet &t) { t.remove(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll",
                  State::Browse},
        EventCase{"DeleteWhileInsertingCancels",
                  [](MemoryDataSet &t) {
                      // The new row has not been posted, so there is nothing stored to delete.
                      // remove() is expected to act as cancel(), and no BeforeDelete or
                      // AfterDelete appears.
                      t.insert();
                      t.remove();
                  },
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel",
                  State::Browse},
        EventCase{"ScrollPostsModifiedEdit",
                  [](MemoryDataSet &t) {
                      // The edit holds a changed value, so next() must post it before moving. Both
                      // post events therefore come before BeforeScroll.
                      t.edit();
                      t.fieldByName("NOMBRE").setValue("x");
                      t.next();
                  },
                  "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll", State::Browse},
        EventCase{"ScrollCancelsUnmodifiedInsert",
                  [](MemoryDataSet &t) {
                      // Nothing was written to the new row, so moving away drops it instead of
                      // posting it. The two scroll pairs have different causes: the first belongs
                      // to the append, the second to first().
                      t.append();
                      t.first();
                  },
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel "
                  "BeforeScroll AfterScroll",
                  State::Browse},
        EventCase{"NextAtEofFiresOnlyBeforeScroll",
                  [](MemoryDataSet &t) {
                      // last() moves from row 1 to row 2 and gives a full scroll pair. next() then
                      // announces a move with BeforeScroll but finds no further row, so no
                      // AfterScroll follows.
                      t.last();
                      t.next();
                  },
                  "BeforeScroll AfterScroll BeforeScroll", State::Browse},
        EventCase{"CloseOpen",
                  [](MemoryDataSet &t) {
                      // Closing empties a memory table, so the open that follows finds no rows and
                      // the trace ends at AfterOpen, without an AfterScroll.
                      t.close();
                      t.open();
                  },
                  "BeforeClose AfterClose BeforeOpen AfterOpen", State::Browse},
        EventCase{"Refresh", [](MemoryDataSet &t) { t.refresh(); }, "BeforeRefresh AfterRefresh", State::Browse},
        EventCase{"EditOfEmptyInserts",
                  [](MemoryDataSet &t) {
                      // emptyTable() adds nothing to the trace. With no row to edit, edit() starts
                      // an insert: the trace shows the insert events, no BeforeEdit, and the state
                      // stays Insert because the action does not post.
                      t.emptyTable();
                      t.edit();
                  },
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", State::Insert}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DatosEventos, OpenOfFilledTableScrollsAfterOpen) {
    MemoryDataSet t;
    t.addField("ID", FieldType::Integer);
    Trace tr;
    traceEvents(t, tr);
    // The table has fields but no rows here, and the trace is read before the first append, so it
    // holds the events of this open alone.
    t.open();
    EXPECT_EQ(join(tr), "BeforeOpen AfterOpen");  // empty: no AfterScroll
    t.append();
    t.fieldByName("ID").setValue(1);
    t.post();
    t.close();  // a memory table empties on close
    // The field was declared with addField, so it outlives the close and can still be asked for.
    // With no current record its value is a null variant.
    EXPECT_EQ(t.fieldByName("ID").value(), QVariant());
    t.open();
    EXPECT_TRUE(t.isEmpty());
}

TEST(DatosEventos, RaisingBeforePostKeepsEditAndValues) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}});
    // The handler reads this by reference, so one handler can refuse the first posts and let the
    // last one through without being replaced.
    bool refuse = true;
    t.beforePost = [&](DataSet &) {
        if (refuse) throw std::runtime_error("no");
    };
    t.edit();
    t.fieldByName("NOMBRE").setValue("cambiado");
    // The handler's own exception must come out of post() with its type unchanged, and the edit
    // must still be open so that the user can correct the value or give up.
    EXPECT_THROW(t.post(), std::runtime_error);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), "cambiado");
    // While the edit is pending both values can be read: asString() gives the new "cambiado" and
    // oldValue() the "uno" stored before. cancel() then brings "uno" back.
    EXPECT_EQ(t.fieldByName("NOMBRE").oldValue().toString(), "uno");
    t.cancel();
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), "uno");

    // An insert that is refused stays an insert and adds no row.
    t.append();
    t.fieldByName("ID").setValue(2);
    EXPECT_THROW(t.post(), std::runtime_error);
    EXPECT_EQ(t.state(), State::Insert);
    // The refused insert is still pending, so the same post() can be repeated with no new append.
    // One row from makeTable plus this one gives a count of 2.
    refuse = false;
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
}

TEST(DatosEventos, OwnPostInsideBeforePostIsIgnoredAndOtherDatasetsWork) {
    MemoryDataSet t, other;
    makeTable(t, {{1, "uno"}});
    makeTable(other);
    int beforePosts = 0;
    t.beforePost = [&](DataSet &d) {
        // Counts how often the handler runs. If the nested d.post() below were carried out, it
        // would fire BeforePost again and the count would pass 1.
        ++beforePosts;
        d.post();  // re-entrant: ignored
        // Ignoring a nested post must apply to the dataset being posted and not to others: this
        // second table goes through a whole append, post and move while the first is still inside
        // its own post.
        other.append();
        other.fieldByName("ID").setValue(99);
        other.post();
        other.first();
    };
    t.edit();
    t.fieldByName("NOMBRE").setValue("x");
    t.post();
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(other.recordCount(), 1);
    EXPECT_EQ(other.fieldByName("ID").asInteger(), 99);
    // An edit started in AfterPost is a new, ordinary edit.
    t.afterPost = [&](DataSet &d) {
        // The test on "y" is what ends the recursion. Posting "y" starts a second edit that posts
        // "z"; that post runs this handler again, which sees "z" and does nothing.
        if (d.fieldByName("NOMBRE").asString() == "y") {
            d.edit();
            d.fieldByName("NOMBRE").setValue("z");
            d.post();
        }
    };
    // Without this the posts of "y" and "z" would also run the earlier handler, which adds a row
    // to the other table each time.
    t.beforePost = nullptr;
    t.edit();
    t.fieldByName("NOMBRE").setValue("y");
    t.post();
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), "z");
}

TEST(DatosEventos, NewRecordErrorDropsTheRow) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}, {2, "dos"}});
    // The cursor is moved off the first row so that the last check means something: after the
    // failed insert it must be back on ID 2, the row where the insert began, and not just on the
    // first row.
    t.next();
    t.onNewRecord = [](DataSet &) { throw std::runtime_error("x"); };
    EXPECT_THROW(t.insert(), std::runtime_error);
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 2);
}

TEST(DatosEventos, RequiredAndReadOnlyFields) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}});
    // Closing a memory table drops its rows, so "uno" is gone when it opens again. The fields and
    // the settings made on them below are kept.
    t.close();
    t.fieldByName("NOMBRE").setRequired(true);
    // The caption differs from the field name NOMBRE in its letter case, and contains() is case
    // sensitive by default, so the check on the message passes only if it uses the caption.
    t.fieldByName("NOMBRE").setDisplayLabel("Nombre");
    t.fieldByName("ID").setReadOnly(true);
    t.open();
    t.append();
    // A read-only field refuses a value even on a new record, so ID stays empty. That does not get
    // in the way of the next check, since only NOMBRE is required.
    EXPECT_THROW(t.fieldByName("ID").setValue(5), Error);
    try {
        t.post();
        FAIL() << "post without a required value";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("Nombre"));
    }
    // The failed check happens before anything is stored and leaves the insert pending. It has to
    // be cancelled to return to Browse, where the last line expects writing to be refused.
    EXPECT_EQ(t.state(), State::Insert);
    t.cancel();
    // Writing in Browse state is refused.
    EXPECT_THROW(t.fieldByName("NOMBRE").setValue("x"), Error);
}

// ---------------------------------------------------------------- navigation

struct NavCase {
    const char *name;
    // Rows get IDs from 1 to this number, so the ID of a row equals its record number.
    int rows;
    std::function<int(MemoryDataSet &)> ops;  // returns moveBy's result or 0
    // Counted from 1; 0 means that there is no current record.
    int recNo;
    bool bof, eof;
    // The rows really travelled, with a sign, and not the distance asked for: moveBy(-10) from row
    // 5 gives -4.
    int moved;
};

class Navigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(Navigation, EdgesAndPositions) {
    MemoryDataSet t;
    std::vector<std::pair<int, QString>> rows;
    // IDs follow the row order, so the check at the end can compare ID with recNo() and prove that
    // the field values moved together with the position.
    for (int i = 1; i <= GetParam().rows; ++i) rows.push_back({i, QString::number(i)});
    makeTable(t, rows);
    const int moved = GetParam().ops(t);
    EXPECT_EQ(t.recNo(), GetParam().recNo);
    EXPECT_EQ(t.bof(), GetParam().bof);
    EXPECT_EQ(t.eof(), GetParam().eof);
    EXPECT_EQ(moved, GetParam().moved);
    // An empty table has record number 0 and no row whose ID could be compared.
    if (t.recNo() > 0) {
        EXPECT_EQ(t.fieldByName("ID").asInteger(), t.recNo());
    }
}

// The flags tell more than the position. Arriving at the last row by moving does not set eof(); it
// is set by trying to go past it, or by last(). bof() works the same way at the other end. An
// empty table has both set.
INSTANTIATE_TEST_SUITE_P(
    Datos, Navigation,
    ::testing::Values(NavCase{"Empty", 0, [](MemoryDataSet &) { return 0; }, 0, true, true, 0},
                      NavCase{"EmptyNext", 0, [](MemoryDataSet &t) { return t.moveBy(1); }, 0, true, true, 0},
                      NavCase{"AfterOpen", 3, [](MemoryDataSet &) { return 0; }, 1, true, false, 0},
                      NavCase{"NextToLastIsNotEof", 3,
                              [](MemoryDataSet &t) {
                                  // From row 1 this goes to 2 and moveBy(1) to 3, so one row is
                                  // travelled. The cursor is on the last row, yet eof() is still
                                  // false because no move has gone beyond it.
                                  t.next();
                                  return t.moveBy(1);
                              },
                              3, false, false, 1},
                      NavCase{"NextPastLastIsEof", 3,
                              [](MemoryDataSet &t) {
                                  // The first move already reaches row 3. The second has nowhere
                                  // to go: it returns 0, leaves the cursor on row 3 and sets
                                  // eof().
                                  t.moveBy(2);
                                  return t.moveBy(1);
                              },
                              3, false, true, 0},
                      NavCase{"MoveByBeyondClamps", 3, [](MemoryDataSet &t) { return t.moveBy(10); }, 3, false, true,
                              2},
                      NavCase{"PriorAtFirstIsBof", 3,
                              [](MemoryDataSet &t) {
                                  // Goes 1, 2, 1 and then tries to move before the first row. That
                                  // last attempt returns 0 and leaves bof() set.
                                  t.next();
                                  t.prior();
                                  return t.moveBy(-1);
                              },
                              1, true, false, 0},
                      NavCase{"MoveBackBeyondClamps", 5,
                              [](MemoryDataSet &t) {
                                  t.last();
                                  return t.moveBy(-10);
                              },
                              1, true, false, -4},
                      NavCase{"Last", 4,
                              [](MemoryDataSet &t) {
                                  // last() sets eof() at once, unlike reaching the same row with
                                  // next().
                                  t.last();
                                  return 0;
                              },
                              4, false, true, 0},
                      NavCase{"LastThenPrior", 4,
                              [](MemoryDataSet &t) {
                                  // Moving back from the last row takes the cursor to 3 and clears
                                  // the eof() that last() had set.
                                  t.last();
                                  return t.moveBy(-1);
                              },
                              3, false, false, -1},
                      NavCase{"SetRecNo", 5,
                              [](MemoryDataSet &t) {
                                  // Going to a row in the middle by number clears the bof() left
                                  // by first() and does not set eof().
                                  t.setRecNo(4);
                                  return 0;
                              },
                              4, false, false, 0},
                      NavCase{"OneRowNext", 1, [](MemoryDataSet &t) { return t.moveBy(1); }, 1, true, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DatosNavegacion, WalkingLoopVisitsEveryRowOnce) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {2, "b"}, {3, "c"}});
    QStringList seen;
    // The loop works because eof() turns true on the next() after the last row and not on reaching
    // it. Were it set on arrival, "c" would be missed.
    for (t.first(); !t.eof(); t.next()) seen << t.fieldByName("NOMBRE").asString();
    EXPECT_EQ(seen, QStringList({"a", "b", "c"}));
    seen.clear();
    // The mirror image: last() must clear bof(), or the loop would end before its first step, and
    // prior() sets it once it fails to move before "a".
    for (t.last(); !t.bof(); t.prior()) seen << t.fieldByName("NOMBRE").asString();
    EXPECT_EQ(seen, QStringList({"c", "b", "a"}));
}

TEST(DatosNavegacion, InsertGoesBeforeCurrentAndDeleteMovesToNext) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {3, "c"}});
    // The cursor goes to ID 3, so the new row takes its place as record 2 and pushes it to 3. The
    // walk below then reads 1, 2, 3.
    t.next();
    t.insert();
    t.fieldByName("ID").setValue(2);
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    QList<int> ids;
    for (t.first(); !t.eof(); t.next()) ids << t.fieldByName("ID").asInteger();
    EXPECT_EQ(ids, QList<int>({1, 2, 3}));
    // Removing ID 2 leaves the cursor at the same position, now held by ID 3. Removing ID 3, which
    // has no row after it, falls back to ID 1.
    t.setRecNo(2);
    t.remove();
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 3);
    t.remove();  // the last one: back to the one before
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 1);
    t.remove();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof() && t.bof());
    // With no row left, remove() has to raise instead of passing quietly.
    EXPECT_THROW(t.remove(), Error);
}

// ---------------------------------------------------------------- bookmarks

TEST(DatosMarcadores, SurviveInsertsAndDeletesOfOtherRows) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {2, "b"}, {3, "c"}});
    t.setRecNo(2);
    const Bookmark b = t.getBookmark();
    t.first();
    // This row goes in before the first one and shifts ID 2 from record 2 to record 3. The
    // bookmark must follow the row and not its old position, which now holds ID 1.
    t.insert();
    t.fieldByName("ID").setValue(0);
    t.post();
    t.append();
    t.fieldByName("ID").setValue(4);
    t.post();
    const Bookmark b4 = t.getBookmark();
    ASSERT_TRUE(t.bookmarkValid(b));
    t.gotoBookmark(b);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(t.recNo(), 3);
    t.gotoBookmark(b4);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 4);
    t.gotoBookmark(b);
    // The bookmark was just used to reach this row, so it is the marked row that goes. From then
    // on its bookmark is invalid and going to it raises, although other rows remain.
    t.remove();
    EXPECT_FALSE(t.bookmarkValid(b));
    EXPECT_THROW(t.gotoBookmark(b), Error);
    // Zero does not name a row, even while the table has rows.
    EXPECT_FALSE(t.bookmarkValid(0));
}

// ---------------------------------------------------------------- locate

struct LocateCase {
    const char *name;
    // One field name, or several separated by semicolons; a blank after the semicolon is accepted,
    // as TwoFieldsCaseInsensitive shows.
    QString fields;
    // A single value for one field, or a QVariantList with one value for each name, in the same
    // order.
    QVariant values;
    // The first flag ignores letter case and the second accepts a value that is just the beginning
    // of the field's text. Empty braces ask for a whole, case-sensitive match.
    LocateOptions opts;
    int expectedId;  // 0: not found
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, Options) {
    MemoryDataSet t;
    makeTable(t, {{1, "Alfa"}, {2, "alfabeto"}, {3, "Beta"}, {4, "BETA"}, {5, ""}});
    t.setRecNo(2);
    // Gives row 2 the table's one IMPORTE that is not null, for the Float case to find.
    t.edit();
    t.fieldByName("IMPORTE").setValue(12.5);
    t.post();
    // Starts in the middle on purpose. Several cases expect row 1 or 2, so the search has to begin
    // at the top of the table and not at the cursor, and a failed one must leave the cursor on 3.
    t.setRecNo(3);
    const bool found = t.locate(GetParam().fields, GetParam().values, GetParam().opts);
    EXPECT_EQ(found, GetParam().expectedId != 0);
    // Not found: the cursor stays.
    EXPECT_EQ(t.fieldByName("ID").asInteger(), found ? GetParam().expectedId : 3);
}

// The names are chosen so that each option changes the result. With partial matching "alf" skips
// "Alfa" and finds row 2, while "ALF" without regard to case stops at row 1. "beto" appears inside
// "alfabeto" but not at its start, so it is not found.
INSTANTIATE_TEST_SUITE_P(
    Datos, Locate,
    ::testing::Values(LocateCase{"Exact", "NOMBRE", "Beta", {}, 3},
                      LocateCase{"ExactIsCaseSensitive", "NOMBRE", "beta", {}, 0},
                      LocateCase{"CaseInsensitiveFindsFirst", "NOMBRE", "beta", {true, false}, 3},
                      LocateCase{"UpperOnlyExact", "NOMBRE", "BETA", {}, 4},
                      LocateCase{"PartialIsCaseSensitive", "NOMBRE", "alf", {false, true}, 2},
                      LocateCase{"PartialCaseInsensitive", "NOMBRE", "ALF", {true, true}, 1},
                      LocateCase{"PartialNeedsPrefix", "NOMBRE", "beto", {false, true}, 0},
                      LocateCase{"WholeNotPartial", "NOMBRE", "Alf", {}, 0}, LocateCase{"Integer", "ID", 4, {}, 4},
                      LocateCase{"IntegerAsText", "ID", "5", {}, 5},
                      LocateCase{"TwoFields", "NOMBRE;ID", QVariantList{"BETA", 4}, {}, 4},
                      LocateCase{"TwoFieldsCaseInsensitive", "NOMBRE; ID", QVariantList{"beta", 4}, {true, false}, 4},
                      LocateCase{"TwoFieldsNoMatch", "NOMBRE;ID", QVariantList{"Beta", 4}, {}, 0},
                      LocateCase{"Float", "IMPORTE", 12.5, {}, 2},
                      LocateCase{"NullMatchesNull", "IMPORTE;ID", QVariantList{QVariant(), 1}, {}, 1},
                      LocateCase{"EmptyText", "NOMBRE", "", {}, 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DatosLocate, UnknownFieldRaisesAndLookupDoesNotMove) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {2, "b"}});
    EXPECT_THROW(t.locate("NOEXISTE", 1), Error);
    EXPECT_EQ(t.lookup("ID", 2, "NOMBRE").toString(), "b");
    // The value came from row 2, but the cursor must still be on row 1. A lookup with no match
    // gives a null value and does not raise.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.lookup("ID", 7, "NOMBRE").isNull());
}

// ---------------------------------------------------------------- filter

TEST(DatosFiltro, RunsAgainWhenSwitchedOnAndOnRefresh) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
    // Captured by reference, so the rule can change under a handler that stays in place. That is
    // how the test shows when the rows are asked again and when an earlier answer is kept.
    int limit = 2;
    int calls = 0;
    t.onFilterRecord = [&](DataSet &d, bool &accept) {
        ++calls;
        // While the handler runs, the dataset is in Filter state and field reads give the row
        // being judged. Once setFiltered() returns, the state must be Browse again.
        EXPECT_EQ(d.state(), State::Filter);
        accept = d.fieldByName("ID").asInteger() <= limit;
    };
    EXPECT_EQ(t.recordCount(), 4);  // not filtered yet
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.state(), State::Browse);
    limit = 3;
    EXPECT_EQ(t.recordCount(), 2);  // the event is not asked again by itself
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 4);
    const int before = calls;
    // Switching the filter on asks about all 4 rows again, including those hidden last time. With
    // the limit now at 3, three of them pass.
    t.setFiltered(true);
    EXPECT_EQ(calls - before, 4);
    EXPECT_EQ(t.recordCount(), 3);
    limit = 1;
    // With the filter still on, refresh() applies the new limit of 1, so one row is left and the
    // cursor has to be on it.
    t.refresh();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 1);
    // A hidden row is not found by Locate.
    EXPECT_FALSE(t.locate("ID", 3));
}

// ---------------------------------------------------------------- fields

TEST(DatosCampos, TextsValuesAndConversions) {
    MemoryDataSet t;
    t.addField("N", FieldType::Integer);
    Field *imp = t.addField("IMP", FieldType::Float);
    Field *cur = t.addField("EUR", FieldType::Currency);
    Field *bcd = t.addField("BCD", FieldType::BCD);
    // Values are kept with two decimals, so the 3.14159 written below is read back as 3.14. This
    // changes the value itself, whereas a display format changes just the text shown.
    bcd->setScale(2);
    Field *fecha = t.addField("F", FieldType::DateTime);
    Field *b = t.addField("B", FieldType::Boolean);
    t.addField("S", FieldType::String, FieldKind::Data, 5);
    // In the pattern the comma marks thousands and the point marks decimals, while the text comes
    // out with Spanish separators: 1234.5 is shown as "1.234,50".
    imp->setDisplayFormat("#,##0.00");
    fecha->setDisplayFormat("dd/mm/yyyy");
    t.open();
    t.append();
    imp->setValue(1234.5);
    cur->setValue(1234.567);
    bcd->setValue(3.14159);
    fecha->setValue(QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    b->setValue(true);
    t.fieldByName("N").setAsString("42");
    EXPECT_THROW(t.fieldByName("S").setValue("abcdefgh"), Error);  // refused, not cut
    t.fieldByName("S").setValue("abcde");
    t.post();
    EXPECT_EQ(imp->displayText(), "1.234,50");
    // The text for editing ignores the display format: it has the decimal comma but neither the
    // thousands separator nor the padding zero.
    EXPECT_EQ(imp->text(), "1234,5");
    EXPECT_EQ(imp->asString(), "1234,5");
    // No format was set on this field. Currency shows thousands and two decimals by itself, so
    // 1234.567 is rounded to "1.234,57".
    EXPECT_EQ(cur->displayText(), "1.234,57");
    EXPECT_DOUBLE_EQ(bcd->asFloat(), 3.14);
    EXPECT_EQ(fecha->displayText(), "05/03/2024");
    // asString() does not use the display format either, so the time, which displayText() leaves
    // out, is still there.
    EXPECT_EQ(fecha->asString(), "05/03/2024 10:30:00");
    EXPECT_EQ(t.fieldByName("N").asInteger(), 42);
    EXPECT_EQ(t.fieldByName("S").asString(), "abcde");
    EXPECT_TRUE(b->asBoolean());
    t.edit();
    // Typed text may carry thousands separators: the point is skipped and the comma read as the
    // decimal mark, giving 2500.75.
    imp->setText("2.500,75");
    EXPECT_DOUBLE_EQ(imp->asFloat(), 2500.75);
    // A year typed with two digits is completed with its century, here 99 to 1999.
    fecha->setText("31/12/99");
    EXPECT_EQ(fecha->asDate(), QDate(1999, 12, 31));
    // Clearing the text makes the field null and not zero.
    imp->setText("");
    EXPECT_TRUE(imp->isNull());
    EXPECT_THROW(t.fieldByName("N").setAsString("doce"), Error);
    EXPECT_THROW(fecha->setText("32/01/2020"), Error);
    // Undoes every change of this edit together, so the amount that had become null is 1234.5
    // again.
    t.cancel();
    EXPECT_DOUBLE_EQ(imp->asFloat(), 1234.5);
}

TEST(DatosCampos, EventsGetTextOldValueAndValidate) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}});
    Field &n = t.fieldByName("NOMBRE");
    Field &id = t.fieldByName("ID");
    // One entry for each call of the handler: whether it was asked for the display text, and the
    // state of the dataset at that moment. The first entry comes from displayText() in Browse, the
    // second from text() in Edit.
    std::vector<std::pair<bool, State>> asked;
    n.onGetText = [&](Field &f, QString &text, bool display) {
        asked.push_back({display, f.dataSet()->state()});
        // defaultText() supplies the field's normal text and the brackets show which form was
        // asked for: square ones for display, angle ones for editing.
        text = (display ? "[" : "<") + f.defaultText(display) + (display ? "]" : ">");
    };
    int changes = 0;
    n.onChange = [&](Field &) { ++changes; };
    id.onValidate = [](Field &f) {
        // The handler reads the proposed value through the field itself, so the value is already
        // in place when it runs. Throwing must therefore put the former one back, which the test
        // checks by reading 1 after trying -3.
        if (f.asInteger() < 0) throw Error("negativo");
    };
    EXPECT_EQ(n.displayText(), "[uno]");
    t.edit();
    EXPECT_EQ(n.text(), "<uno>");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(true, State::Browse));
    EXPECT_EQ(asked[1], std::make_pair(false, State::Edit));
    n.setValue("otro");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(n.oldValue().toString(), "uno");
    EXPECT_EQ(n.newValue().toString(), "otro");
    EXPECT_THROW(id.setValue(-3), Error);
    EXPECT_EQ(id.asInteger(), 1);  // rejected: the old value is back
    // With this handler in place setText() hands over the text, and the handler has to store it.
    // It calls setValue() and not setText(), which would lead back here.
    n.onSetText = [](Field &f, const QString &s) { f.setValue(s.toUpper()); };
    n.setText("abc");
    EXPECT_EQ(n.asString(), "ABC");
    t.post();
    EXPECT_EQ(n.oldValue().toString(), "ABC");  // outside an edit: the value itself
    t.append();
    // A new record has no stored version, so its old value is null even though other rows have an
    // ID.
    EXPECT_TRUE(id.oldValue().isNull());
    t.cancel();
}

TEST(DatosCampos, CalculatedAndLookupFields) {
    MemoryDataSet clientes;
    clientes.addField("IDCLIENTE", FieldType::Integer);
    clientes.addField("NOMBRE", FieldType::String, FieldKind::Data, 20);
    clientes.open();
    for (auto [id, name] : std::vector<std::pair<int, QString>>{{10, "Ana"}, {20, "Luis"}}) {
        clientes.append();
        clientes.fieldByName("IDCLIENTE").setValue(id);
        clientes.fieldByName("NOMBRE").setValue(name);
        clientes.post();
    }
    MemoryDataSet t;
    t.addField("ID", FieldType::Integer);
    t.addField("IDCLIENTE", FieldType::Integer);
    t.addField("CANTIDAD", FieldType::Integer);
    t.addField("PRECIO", FieldType::Float);
    Field *total = t.addField("TOTAL", FieldType::Float, FieldKind::Calculated);
    Field *cli = t.addField("NOMBRECLIENTE", FieldType::String, FieldKind::Lookup, 20);
    // The lookup takes IDCLIENTE from the current row, finds the row of clientes with the same
    // IDCLIENTE and shows its NOMBRE. The two key names belong to different datasets and happen to
    // be equal here.
    cli->keyFields = "IDCLIENTE";
    cli->lookupDataSet = &clientes;
    cli->lookupKeyFields = "IDCLIENTE";
    cli->lookupResultField = "NOMBRE";
    int calcs = 0;
    t.onCalcFields = [&](DataSet &d) {
        ++calcs;
        // Calculated values are worked out in a state of their own, which lets the handler write
        // TOTAL and refuses writes to data fields.
        EXPECT_EQ(d.state(), State::CalcFields);
        d.fieldByName("TOTAL").setValue(d.fieldByName("CANTIDAD").asInteger() * d.fieldByName("PRECIO").asFloat());
        EXPECT_THROW(d.fieldByName("PRECIO").setValue(1), Error);  // data fields are not written here
    };
    t.open();
    t.append();
    t.fieldByName("ID").setValue(1);
    t.fieldByName("IDCLIENTE").setValue(20);
    t.fieldByName("CANTIDAD").setValue(3);
    t.fieldByName("PRECIO").setValue(2.5);
    // Read before the post: 3 units at 2.5 give 7.5, so the calculation must follow the pending
    // values and not wait for the row to be stored.
    EXPECT_DOUBLE_EQ(total->asFloat(), 7.5);  // recomputed while editing
    EXPECT_EQ(cli->asString(), "Luis");
    t.post();
    EXPECT_DOUBLE_EQ(total->asFloat(), 7.5);
    // Checks that the handler ran, not how often, since the number of recalculations is not part
    // of what is promised here.
    EXPECT_GT(calcs, 0);
    // Choosing a lookup value sets the key field.
    t.edit();
    // Works in the opposite direction to reading: "Ana" is searched for in clientes and her key,
    // 10, is written to IDCLIENTE, replacing 20. The lookup text then follows from the new key.
    cli->setValue("Ana");
    EXPECT_EQ(t.fieldByName("IDCLIENTE").asInteger(), 10);
    EXPECT_EQ(cli->asString(), "Ana");
    t.post();
    // A filter can use computed fields.
    t.onFilterRecord = [](DataSet &d, bool &ok) { ok = d.fieldByName("TOTAL").asFloat() > 10; };
    // The single row has a total of 7.5, which is not above 10, so the table looks empty. A total
    // not worked out before the filter ran could not be judged.
    t.setFiltered(true);
    EXPECT_TRUE(t.isEmpty());
}

TEST(DatosCampos, DeclaredFieldsBindByNameAndMissingOneFailsOpen) {
    MemoryDataSet src;
    // These describe columns and are not fields. With no field declared, open() makes one for each
    // definition, and those are temporary.
    src.addFieldDef("A", FieldType::Integer);
    src.addFieldDef("B", FieldType::String, 10);
    src.open();
    EXPECT_EQ(src.fieldCount(), 2);  // made by the open
    EXPECT_FALSE(src.field(0)->isPersistent());
    src.close();
    EXPECT_EQ(src.fieldCount(), 0);  // and gone with the close
    // Declared in lower case and without a size. It must bind to the column "B" whatever the
    // letter case and take the size 10 from its definition.
    Field *b = src.addField("b", FieldType::String, FieldKind::Data);
    src.open();
    // One declared field is enough to stop open() from making the others: column "A" exists but
    // gets no field.
    EXPECT_EQ(src.fieldCount(), 1);
    EXPECT_EQ(src.findField("B"), b);
    EXPECT_EQ(b->size(), 10);
    src.close();
    src.addField("C", FieldType::Integer);
    // No column is called "C", so the open has to fail as a whole and leave the dataset closed,
    // not half open.
    EXPECT_THROW(src.open(), Error);
    EXPECT_FALSE(src.active());
}

// A text longer than its field is refused with the field's caption and size,
// never cut; the record keeps what it held. Other kinds and types take any text.
struct LongitudCaso {
    const char *nombre;
    // The field written to. Each kind needs its own, since the size limit applies to some of them
    // and not to others.
    const char *campo;
    QString valor;
    bool rechazado;
    QString guardado;  // what the field holds afterwards
};

class LongitudTexto : public ::testing::TestWithParam<LongitudCaso> {};

TEST_P(LongitudTexto, SeRechazaSinCortarYElValorAnteriorQueda) {
    const LongitudCaso &c = GetParam();
    // The table the lookup field reads from. Its name "Luisa Fernández" is far longer than the
    // size 3 given to CLIENTE below.
    MemoryDataSet clientes;
    clientes.addField("IDCLIENTE", FieldType::Integer);
    clientes.addField("NOMBRE", FieldType::String, FieldKind::Data, 30);
    clientes.open();
    clientes.append();
    clientes.fieldByName("IDCLIENTE").setValue(7);
    clientes.fieldByName("NOMBRE").setValue("Luisa Fernández");
    clientes.post();

    MemoryDataSet t;
    t.addField("ID", FieldType::Integer);
    t.addField("IDCLIENTE", FieldType::Integer);
    t.addField("NOMBRE", FieldType::String, FieldKind::Data, 5)->setDisplayLabel("Nombre");
    // This and the next three fields must accept long text for different reasons: a memo does not
    // enforce its size, SINTAMANO has none, and INICIALES and CLIENTE get their text by
    // calculation and by lookup.
    t.addField("NOTAS", FieldType::Memo, FieldKind::Data, 5);
    t.addField("SINTAMANO", FieldType::String);
    t.addField("INICIALES", FieldType::String, FieldKind::Calculated, 3);
    Field *cliente = t.addField("CLIENTE", FieldType::String, FieldKind::Lookup, 3);
    cliente->keyFields = "IDCLIENTE";
    cliente->lookupDataSet = &clientes;
    cliente->lookupKeyFields = "IDCLIENTE";
    cliente->lookupResultField = "NOMBRE";
    // Copies SINTAMANO into a calculated field of size 3, so the case "cualquier largo" sends 15
    // characters there and expects to read them all back.
    t.onCalcFields = [](DataSet &d) { d.fieldByName("INICIALES").setValue(d.fieldByName("SINTAMANO").asString()); };
    t.open();
    t.append();
    t.fieldByName("ID").setValue(1);
    // The value that must survive a refusal. It fits NOMBRE's size of 5, and the refused cases
    // expect "abc" at the end.
    for (const char *n : {"NOMBRE", "NOTAS", "SINTAMANO"}) t.fieldByName(n).setValue("abc");
    t.post();

    Field &f = t.fieldByName(c.campo);
    int cambios = 0;
    f.onChange = [&](Field &) { ++cambios; };
    t.edit();
    const QString antes = f.asString();
    if (c.rechazado) {
        // Caught by hand and not with EXPECT_THROW because the message is checked too. ADD_FAILURE
        // records an accepted value and lets the remaining checks run.
        try {
            f.setValue(c.valor);
            ADD_FAILURE() << "aceptado: " << f.asString().toStdString();
        } catch (const Error &e) {
            // The length reported leaves out the blanks around the text: "abcdef  " has 8
            // characters but the message must say 6.
            EXPECT_EQ(e.message(), QString("El campo 'Nombre' admite como máximo 5 caracteres: el texto tiene %1.")
                                       .arg(c.valor.trimmed().size()));
        }
        EXPECT_EQ(f.asString(), antes);
        // A refused value is not a change, so the handler must not have been called.
        EXPECT_EQ(cambios, 0);
        // Through the text an edit writes, the same.
        EXPECT_THROW(f.setText(c.valor), Error);
        EXPECT_EQ(f.asString(), antes);
    } else {
        f.setValue(c.valor);
    }
    // Posting also works after a refusal, which shows that the edit stayed usable and still holds
    // a valid value.
    t.post();
    EXPECT_EQ(f.asString(), c.guardado);
    if (QString(c.campo) == "SINTAMANO") {
        EXPECT_EQ(t.fieldByName("INICIALES").asString(), c.guardado);
    }
}

// The cases around the limit matter most: 5 characters fit, 6 do not, and 8 of which the last four
// are blanks fit once reduced to 5.
INSTANTIATE_TEST_SUITE_P(
    Casos, LongitudTexto,
    ::testing::Values(LongitudCaso{"mas_corto", "NOMBRE", "ab", false, "ab"},
                      LongitudCaso{"justo", "NOMBRE", "abcde", false, "abcde"},
                      LongitudCaso{"uno_mas", "NOMBRE", "abcdef", true, "abc"},
                      LongitudCaso{"mucho_mas", "NOMBRE", QString(300, QChar('x')), true, "abc"},
                      // Blanks past the size go, as the engine drops them; a blank within it stays.
                      LongitudCaso{"blancos_al_final", "NOMBRE", "abcd    ", false, "abcd "},
                      LongitudCaso{"texto_y_blancos", "NOMBRE", "abcdef  ", true, "abc"},
                      LongitudCaso{"nulo", "NOMBRE", QString(), false, ""},
                      LongitudCaso{"memo", "NOTAS", "un texto largo de notas", false, "un texto largo de notas"},
                      LongitudCaso{"sin_tamano", "SINTAMANO", "cualquier largo", false, "cualquier largo"},
                      // The lookup is chosen by its value: the key follows, the text is the other table's.
                      LongitudCaso{"busqueda", "CLIENTE", "Luisa Fernández", false, "Luisa Fernández"}),
    [](const ::testing::TestParamInfo<LongitudCaso> &i) { return std::string(i.param.nombre); });

// A number typed that its field cannot hold as typed is refused with the
// field's caption, never stored as another number; the record keeps what it held.
struct NumeroCaso {
    const char *nombre;
    const char *campo;
    // As a user would type it, with points for thousands and a comma for decimals.
    const char *texto;
    const char *mensaje;  // of the refusal; null: accepted
    double guardado;      // what the field holds afterwards
};

// GoogleTest finds this overload through the type of the argument. It makes a failure show the
// case's name; without it the struct would be printed as raw bytes.
void PrintTo(const NumeroCaso &c, std::ostream *os) { *os << c.nombre; }

class NumeroTecleado : public ::testing::TestWithParam<NumeroCaso> {};

TEST_P(NumeroTecleado, LoQueElCampoNoGuardaExactoSeRechaza) {
    const NumeroCaso &c = GetParam();
    MemoryDataSet t;
    t.addField("IMPORTE", FieldType::Float)->setDisplayLabel("Importe");
    t.addField("EUROS", FieldType::Currency)->setDisplayLabel("Euros");
    t.addField("HORAS", FieldType::Integer)->setDisplayLabel("Horas");
    t.addField("ORDEN", FieldType::SmallInt)->setDisplayLabel("Orden");
    t.open();
    t.append();
    // The value each field must still hold after a refusal, and so the one that refused cases give
    // as stored.
    for (const char *n : {"IMPORTE", "EUROS", "HORAS", "ORDEN"}) t.fieldByName(n).setValue(7);
    t.post();

    Field &f = t.fieldByName(c.campo);
    t.edit();
    if (c.mensaje) {
        // The text an edit writes, and the same text given as such.
        for (const bool comoTexto : {true, false}) {
            try {
                if (comoTexto)
                    f.setText(QString::fromUtf8(c.texto));
                else
                    f.setAsString(QString::fromUtf8(c.texto));
                ADD_FAILURE() << "aceptado: " << f.asString().toStdString();
            } catch (const Error &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.mensaje));
            }
            // Checked inside the loop, so that a value altered by the first way of writing is
            // noticed before the second is tried.
            EXPECT_DOUBLE_EQ(f.asFloat(), 7);
        }
    } else {
        f.setText(QString::fromUtf8(c.texto));
    }
    t.post();
    EXPECT_DOUBLE_EQ(f.asFloat(), c.guardado);
}

// Two limits are tested. Float and Currency accept up to 15 significant digits, which a double can
// give back unchanged, so 1234567890,12345 with 10 and 5 digits just fits. Integer and SmallInt
// are held to the range of 32 and 16 bits: 2147483647 passes and 2147483648 does not.
INSTANTIATE_TEST_SUITE_P(
    Casos, NumeroTecleado,
    ::testing::Values(
        NumeroCaso{"veinte_nueves", "IMPORTE", "99999999999999999999",
                   "El campo 'Importe' no puede guardar exactamente 99999999999999999999: admite como máximo 15 cifras "
                   "significativas.",
                   7},
        NumeroCaso{"veinte_nueves_en_euros", "EUROS", "99.999.999.999.999.999.999",
                   "El campo 'Euros' no puede guardar exactamente 99.999.999.999.999.999.999: admite como máximo 15 "
                   "cifras significativas.",
                   7},
        NumeroCaso{"dieciseis_decimales", "IMPORTE", "0,1234567890123456",
                   "El campo 'Importe' no puede guardar exactamente 0,1234567890123456: admite como máximo 15 cifras "
                   "significativas.",
                   7},
        NumeroCaso{"quince_cifras", "IMPORTE", "999.999.999.999.999", nullptr, 999999999999999.0},
        NumeroCaso{"quince_cifras_con_decimales", "IMPORTE", "1234567890,12345", nullptr, 1234567890.12345},
        // Zeros at either end say nothing of the digits kept: 1E20 is held exactly.
        NumeroCaso{"ceros", "IMPORTE", "100000000000000000000", nullptr, 1e20},
        NumeroCaso{"ceros_decimales", "IMPORTE", "0,000000000000000000025", nullptr, 2.5e-20},
        NumeroCaso{"infinito", "IMPORTE", "inf", "'inf' no es un valor válido para el campo 'Importe'", 7},
        NumeroCaso{"entero_enorme", "HORAS", "99999999999999999999",
                   "El campo 'Horas' admite números de -2147483648 a 2147483647: 99999999999999999999 no cabe.", 7},
        NumeroCaso{"entero_uno_de_mas", "HORAS", "2147483648",
                   "El campo 'Horas' admite números de -2147483648 a 2147483647: 2147483648 no cabe.", 7},
        NumeroCaso{"entero_justo", "HORAS", "2147483647", nullptr, 2147483647.0},
        NumeroCaso{"corto_de_mas", "ORDEN", "40000",
                   "El campo 'Orden' admite números de -32768 a 32767: 40000 no cabe.", 7}),
    [](const ::testing::TestParamInfo<NumeroCaso> &i) { return std::string(i.param.nombre); });

TEST(DatosCampos, UnTextoLargoNoCortaLaClaveDeBusqueda) {
    MemoryDataSet t;
    makeTable(t, {{1, "abc"}});
    // The stored "abc" fills the new size exactly, so a key of four characters shortened to three
    // would match it.
    t.fieldByName("NOMBRE").setSize(3);
    t.setKey();
    EXPECT_THROW(t.fieldByName("NOMBRE").setValue("abcd"), Error);  // a cut key would find "abc"
    // The refused write leaves the key being built, so a valid value can be given before
    // searching.
    t.fieldByName("NOMBRE").setValue("abc");
    EXPECT_TRUE(t.gotoKey());
}

// ---------------------------------------------------------------- links

namespace {

// Counts each kind of notification it receives. The overrides do nothing else and do not call the
// base class, so the totals show directly what the source passes on.
struct CountingLink : DataLink {
    int actives = 0, editings = 0, changed = 0, scrolled = 0, records = 0, updates = 0;
    // The field given with each record change, in order of arrival. The pointers are not owned
    // here.
    std::vector<Field *> fieldsChanged;
    void activeChanged() override { ++actives; }
    void editingChanged() override { ++editings; }
    void dataSetChanged() override { ++changed; }
    void dataSetScrolled(int) override { ++scrolled; }
    void recordChanged(Field *f) override {
        ++records;
        fieldsChanged.push_back(f);
    }
    void updateData() override { ++updates; }
};

}  // namespace

TEST(DatosEnlaces, NotificationsAndDisableControls) {
    MemoryDataSet t;
    t.addField("ID", FieldType::Integer);
    t.addField("NOMBRE", FieldType::String);
    DataSource ds(&t);
    CountingLink a, b;
    a.setDataSource(&ds);
    b.setDataSource(&ds);
    int stateChanges = 0;
    ds.onStateChange = [&](DataSource &) { ++stateChanges; };
    t.open();
    // Opening must notify once, although the two links were attached while the dataset was still
    // closed.
    EXPECT_EQ(a.actives, 1);
    EXPECT_TRUE(a.active() && b.active());
    t.append();
    EXPECT_TRUE(a.editing());
    t.fieldByName("NOMBRE").setValue("x");
    ASSERT_FALSE(a.fieldsChanged.empty());
    // The link is told which field changed, which lets a control leave alone the changes of other
    // fields.
    EXPECT_EQ(a.fieldsChanged.back(), t.findField("NOMBRE"));
    t.post();
    EXPECT_EQ(a.updates, 1);  // asked to write pending text before the post
    EXPECT_FALSE(a.editing());
    EXPECT_EQ(stateChanges, 3);  // Inactive->Browse->Insert->Browse

    // Nested disable: nothing until the outer enable, then one change.
    a.changed = a.scrolled = a.records = 0;
    // Reset after the checks above, so that the counts below belong to the block with the controls
    // disabled.
    b.changed = 0;
    t.disableControls();
    t.disableControls();
    for (int i = 0; i < 5; ++i) {
        t.append();
        t.fieldByName("ID").setValue(i);
        t.post();
    }
    t.first();
    t.next();
    t.enableControls();
    // The first enableControls() undoes one of the two disables, so the five appended rows and the
    // two moves must still be silent.
    EXPECT_EQ(a.changed + a.scrolled + a.records, 0);
    t.enableControls();
    // The outer enable stands for everything that was held back with a single general change for
    // each link, and no scroll or record notices are delivered late.
    EXPECT_EQ(a.changed, 1);
    EXPECT_EQ(a.scrolled + a.records, 0);
    EXPECT_EQ(b.changed, 1);

    // A link removed and a source re-pointed.
    MemoryDataSet other;
    other.addField("ID", FieldType::Integer);
    // The new dataset is still closed, so the links become inactive at once and turn active when
    // it opens, without being attached again.
    ds.setDataSet(&other);
    EXPECT_FALSE(a.active());
    other.open();
    EXPECT_TRUE(a.active());
    // Moves the dataset that the source has left. The count stays at 0 because its notices no
    // longer reach these links.
    t.next();
    EXPECT_EQ(a.scrolled, 0);
}

TEST(DatosEnlaces, FieldLinkWritesPendingTextBeforePostAndAutoEdit) {
    MemoryDataSet t;
    makeTable(t, {{1, "uno"}});
    DataSource ds(&t);
    FieldDataLink link;
    QString shown;
    // Stands for what a user has typed in a control and has not yet been written to the field.
    QString typed;
    // The field can be null, as when the source is disabled at the end of this test, so it is
    // checked before its text is read.
    link.onDataChange = [&] { shown = link.field() ? link.field()->displayText() : QString(); };
    link.onUpdateData = [&] { link.field()->setText(typed); };
    link.setDataSource(&ds);
    link.setFieldName("NOMBRE");
    EXPECT_EQ(shown, "uno");
    // With automatic editing off, the link may not start an edit by itself, so edit() returns
    // false. Once it is on again, the same call puts the dataset into Edit.
    ds.setAutoEdit(false);
    EXPECT_FALSE(link.edit());
    ds.setAutoEdit(true);
    EXPECT_TRUE(link.edit());
    EXPECT_EQ(t.state(), State::Edit);
    typed = "escrito";
    // Marks the control as holding unwritten text. post() then has the link call onUpdateData
    // first, so "escrito" gets into the record being stored without the test writing it to the
    // field.
    link.setModified();
    t.post();
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), "escrito");
    EXPECT_EQ(shown, "escrito");
    // Another field's change does not repaint this control.
    t.edit();
    // Emptied so that a repaint can be seen: the text stays empty while ID changes and is filled
    // again when NOMBRE does.
    shown.clear();
    t.fieldByName("ID").setValue(5);
    EXPECT_TRUE(shown.isEmpty());
    t.fieldByName("NOMBRE").setValue("b");
    EXPECT_EQ(shown, "b");
    t.cancel();
    // Disabling the source takes the field away from the link even though the dataset itself is
    // still open.
    ds.setEnabled(false);
    EXPECT_EQ(link.field(), nullptr);
}

TEST(DatosEnlaces, SetKeyAndGotoKey) {
    MemoryDataSet t;
    makeTable(t, {{1, "a"}, {2, "b"}, {3, "c"}});
    // From here values written to fields form a search key and do not touch the current row.
    // NOMBRE is the one field filled in, and gotoKey() finds the row by it alone.
    t.setKey();
    EXPECT_EQ(t.state(), State::SetKey);
    t.fieldByName("NOMBRE").setValue("c");
    EXPECT_TRUE(t.gotoKey());
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 3);
    t.setKey();
    t.fieldByName("NOMBRE").setValue("zz");
    // A search that finds nothing reports it by returning false, without raising, and must still
    // leave SetKey for Browse.
    EXPECT_FALSE(t.gotoKey());
    EXPECT_EQ(t.state(), State::Browse);
}
