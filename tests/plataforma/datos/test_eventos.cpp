// Events with many handlers: the owner's handler and the listeners all run, in
// order; a listener ends with its connection, even while the event runs; a
// before event refuses when any of its handlers refuses.
#include "plataforma/datos/datasource.h"
#include "plataforma/datos/event.h"
#include "plataforma/datos/memorydataset.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace db;

namespace {

using Trace = std::vector<std::string>;

std::string join(const Trace &t) {
    std::string s;
    for (const auto &e : t) s += (s.empty() ? "" : " ") + e;
    return s;
}

// A table ID, NOMBRE with rows 1 "uno", 2 "dos", 3 "tres", on its first row.
void makeTable(MemoryDataSet &t) {
    t.setName("t");
    t.addField("ID", FieldType::Integer);
    t.addField("NOMBRE", FieldType::String, FieldKind::Data, 30);
    t.open();
    int id = 0;
    for (const char *name : {"uno", "dos", "tres"}) {
        t.append();
        t.fieldByName("ID").setValue(++id);
        t.fieldByName("NOMBRE").setValue(QString::fromLatin1(name));
        t.post();
    }
    t.first();
}

DataSetEvent::Handler note(Trace &tr, const char *name) {
    return [&tr, name](DataSet &) { tr.push_back(name); };
}

}  // namespace

// ---------------------------------------------------------------- many listeners

// The owner's handler first, then every listener in the order it was
// connected: a second listener leaves the first (and the owner's) in place.
TEST(Events, EveryHandlerRunsOwnersFirstThenListenersInConnectionOrder) {
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    t.afterPost = note(tr, "dueño");
    const Connection first = t.afterPost.connect(note(tr, "primero"));
    const Connection second = t.afterPost.connect(note(tr, "segundo"));
    t.edit();
    t.fieldByName("NOMBRE").setValue("otro");
    t.post();
    EXPECT_EQ(join(tr), "dueño primero segundo");

    // A new owner's handler replaces only the owner's.
    tr.clear();
    t.afterPost = note(tr, "dueño nuevo");
    t.edit();
    t.fieldByName("NOMBRE").setValue("otro más");
    t.post();
    EXPECT_EQ(join(tr), "dueño nuevo primero segundo");

    tr.clear();
    t.afterPost = nullptr;
    t.edit();
    t.fieldByName("NOMBRE").setValue("y otro");
    t.post();
    EXPECT_EQ(join(tr), "primero segundo");
}

// Fields, data sources and links take listeners the same way.
TEST(Events, FieldsSourcesAndLinksCallEveryListener) {
    MemoryDataSet t;
    makeTable(t);
    Field &nombre = t.fieldByName("NOMBRE");
    Trace tr;
    Connections c;
    c += nombre.onChange.connect([&](Field &) { tr.push_back("cambio 1"); });
    c += nombre.onChange.connect([&](Field &) { tr.push_back("cambio 2"); });
    // Each text handler finds the text as the one before left it.
    nombre.onGetText = [](Field &f, QString &text, bool) { text = f.asString(); };
    c += nombre.onGetText.connect([](Field &, QString &text, bool) { text += QStringLiteral("!"); });
    DataSource ds(&t);
    c += ds.onDataChange.connect([&](DataSource &, Field *f) { tr.push_back(f ? "fuente campo" : "fuente fila"); });
    c += ds.onDataChange.connect([&](DataSource &, Field *) { tr.push_back("fuente 2"); });
    FieldDataLink link;
    link.setDataSource(&ds);
    link.setFieldName("NOMBRE");
    c += link.onDataChange.connect([&] { tr.push_back("enlace 1"); });
    c += link.onDataChange.connect([&] { tr.push_back("enlace 2"); });

    t.edit();
    tr.clear();
    nombre.setValue("otro");
    EXPECT_EQ(join(tr), "enlace 1 enlace 2 fuente campo fuente 2 cambio 1 cambio 2");
    EXPECT_EQ(nombre.displayText(), QStringLiteral("otro!"));
    t.cancel();
}

// ---------------------------------------------------------------- connections that end themselves

TEST(Events, AListenerEndsWithItsConnection) {
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    const Connection kept = t.afterScroll.connect(note(tr, "queda"));
    {
        const Connection scoped = t.afterScroll.connect(note(tr, "se va"));
        Connections several;
        several += t.afterScroll.connect(note(tr, "lista"));
        t.next();
        EXPECT_EQ(join(tr), "queda se va lista");
    }
    tr.clear();
    t.next();
    EXPECT_EQ(join(tr), "queda");

    // Moved, the connection goes on; ended by hand, it is gone.
    tr.clear();
    std::optional<Connection> moved;
    {
        Connection c = t.afterScroll.connect(note(tr, "movida"));
        moved.emplace(std::move(c));
        EXPECT_FALSE(c.connected());
    }
    EXPECT_TRUE(moved->connected());
    t.prior();
    EXPECT_EQ(join(tr), "queda movida");
    moved->disconnect();
    EXPECT_FALSE(moved->connected());
    tr.clear();
    t.prior();
    EXPECT_EQ(join(tr), "queda");
    EXPECT_TRUE(t.afterScroll);
}

// The event may go first: its connections end then, and going later do nothing.
TEST(Events, AConnectionOutlivesItsEvent) {
    Connection c;
    Connections several;
    {
        MemoryDataSet t;
        makeTable(t);
        int calls = 0;
        c = t.afterScroll.connect([&](DataSet &) { ++calls; });
        several += t.beforeScroll.connect([&](DataSet &) { ++calls; });
        t.next();
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();
    several.disconnect();
}

// A listener that another ends while the event runs is not called again, not
// even later in that run; one that ends itself is not cut short; one connected
// while the event runs waits for the next run.
TEST(Events, AListenerEndedWhileTheEventRunsIsNotCalled) {
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    Connection second, third, late;
    const Connection first = t.afterScroll.connect([&](DataSet &d) {
        tr.push_back("primero");
        second.disconnect();
        if (!late.connected()) late = d.afterScroll.connect(note(tr, "tardío"));
    });
    second = t.afterScroll.connect(note(tr, "segundo"));
    third = t.afterScroll.connect([&](DataSet &) {
        tr.push_back("tercero");
        third.disconnect();  // the handler running now stays whole until it returns
        tr.push_back("tercero sigue");
    });
    t.next();
    EXPECT_EQ(join(tr), "primero tercero tercero sigue");
    EXPECT_FALSE(second.connected());
    EXPECT_FALSE(third.connected());

    tr.clear();
    t.next();
    EXPECT_EQ(join(tr), "primero tardío");
}

// The owner may clear or replace its own handler while it runs.
TEST(Events, TheOwnersHandlerMayClearItselfWhileItRuns) {
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    t.afterScroll = [&](DataSet &d) {
        tr.push_back("dueño");
        d.afterScroll = nullptr;
        tr.push_back("dueño sigue");
    };
    const Connection listener = t.afterScroll.connect(note(tr, "oyente"));
    t.next();
    t.next();
    EXPECT_EQ(join(tr), "dueño dueño sigue oyente oyente");
}

// ---------------------------------------------------------------- refusing

namespace {

struct RefusalCase {
    const char *name;
    bool firstRefuses, secondRefuses;
    const char *called;  // the handlers that ran
    bool refused;
};

class BeforeEventRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A handler that notes its name and refuses when told.
DataSetEvent::Handler maybeRefuse(Trace &tr, const char *name, bool refuses) {
    return [&tr, name, refuses](DataSet &) {
        tr.push_back(name);
        if (refuses) throw std::runtime_error(std::string(name) + " no lo acepta");
    };
}

// The case's two listeners on ev, "primero" and "segundo", in that order.
Connections twoListeners(DataSetEvent &ev, Trace &tr, const RefusalCase &c) {
    Connections both;
    both += ev.connect(maybeRefuse(tr, "primero", c.firstRefuses));
    both += ev.connect(maybeRefuse(tr, "segundo", c.secondRefuses));
    return both;
}

}  // namespace

// Any listener refusing refuses: the exception leaves the post, the dataset
// stays in its edit, and the listeners after the refusing one do not run.
TEST_P(BeforeEventRefusal, APostIsRefusedWhenAnyListenerRefuses) {
    const RefusalCase &c = GetParam();
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    const Connections listeners = twoListeners(t.beforePost, tr, c);
    t.edit();
    t.fieldByName("NOMBRE").setValue("cambiado");
    if (c.refused) {
        EXPECT_THROW(t.post(), std::runtime_error);
        EXPECT_EQ(t.state(), State::Edit);
        t.cancel();
    } else {
        t.post();
        EXPECT_EQ(t.state(), State::Browse);
    }
    EXPECT_EQ(join(tr), c.called);
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), c.refused ? QStringLiteral("uno") : QStringLiteral("cambiado"));
}

// The same for a delete: a refused one keeps the row.
TEST_P(BeforeEventRefusal, ADeleteIsRefusedWhenAnyListenerRefuses) {
    const RefusalCase &c = GetParam();
    MemoryDataSet t;
    makeTable(t);
    Trace tr;
    const Connections listeners = twoListeners(t.beforeDelete, tr, c);
    if (c.refused)
        EXPECT_THROW(t.remove(), std::runtime_error);
    else
        t.remove();
    EXPECT_EQ(join(tr), c.called);
    EXPECT_EQ(t.recordCount(), c.refused ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Events, BeforeEventRefusal,
                         ::testing::Values(RefusalCase{"ninguno", false, false, "primero segundo", false},
                                           RefusalCase{"el_primero", true, false, "primero", true},
                                           RefusalCase{"el_segundo", false, true, "primero segundo", true},
                                           RefusalCase{"los_dos", true, true, "primero", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The record filter answers through its argument: the first handler that says
// no refuses the row, and a later one cannot say yes over it.
TEST(Events, ARowPassesTheFilterOnlyWhenEveryHandlerAcceptsIt) {
    MemoryDataSet t;
    makeTable(t);
    std::vector<int> askedSecond;
    t.onFilterRecord = [](DataSet &d, bool &accept) { accept = d.fieldByName("ID").asInteger() != 1; };
    const Connection first =
        t.onFilterRecord.connect([](DataSet &d, bool &accept) { accept = d.fieldByName("ID").asInteger() != 2; });
    const Connection second = t.onFilterRecord.connect([&](DataSet &d, bool &accept) {
        askedSecond.push_back(d.fieldByName("ID").asInteger());
        accept = true;  // says yes to every row it is asked about
    });
    t.setFiltered(true);
    std::vector<int> shown;
    for (t.first(); !t.eof(); t.next()) shown.push_back(t.fieldByName("ID").asInteger());
    EXPECT_EQ(shown, std::vector<int>{3});
    EXPECT_EQ(askedSecond, std::vector<int>{3});  // only about the row the others let through
}
