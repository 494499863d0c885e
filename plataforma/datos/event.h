// The events of datasets, fields, data sources and links: each takes many
// handlers, so that a window listening to a dataset of the data module leaves
// the module's own handler (and any other window's) in place.
//
// Who sets what:
//   - the object that owns the dataset, field, source or link (the data module
//     for its tables, a window for its own members, a class for the base's
//     events it forwards) sets its one handler with =, and = nullptr clears it;
//   - everyone else listens with connect(): the listener lasts as long as the
//     Connection it returns. A window keeps the connections of its listeners in
//     a Connections member and does nothing more: they end with its members,
//     before its base classes go. The event going first ends them all.
//
// Order: the owner's handler first, then the listeners in the order they were
// connected. A listener ended while the event runs is not called again, not even
// later in that run; one connected while it runs waits for the next run.
//
// Refusing: a handler refuses by raising (the before events such as beforePost,
// beforeDelete and beforeEdit, a field's onValidate, a new record). The
// exception leaves the event at once and the handlers after it do not run, so
// any handler refusing refuses. A handler that answers through an argument (the
// record filter's accept) is asked through callWhile: every handler in order
// while the answer holds, so the first "no" stands and no later handler can turn
// it back.
//
// An event belongs to one thread at a time, as its dataset does.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {

namespace detail {
// The listeners of one event, as a Connection sees them.
class Listeners {
public:
    virtual ~Listeners() = default;
    virtual void remove(quint64 id) = 0;
};
}  // namespace detail

// One listener of an event, while it lasts: destroying the connection (or
// disconnect()) ends the listener. Movable, not copyable; an empty one ends nothing.
class Connection {
public:
    Connection() = default;
    ~Connection() { disconnect(); }
    Connection(Connection &&o) noexcept : listeners_(std::move(o.listeners_)), id_(std::exchange(o.id_, 0)) {}
    Connection &operator=(Connection &&o) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void disconnect();
    // Whether the listener is still there (false once ended, or its event gone).
    bool connected() const { return id_ != 0 && !listeners_.expired(); }

private:
    template <typename...>
    friend class Event;
    Connection(std::weak_ptr<detail::Listeners> l, quint64 id) : listeners_(std::move(l)), id_(id) {}
    std::weak_ptr<detail::Listeners> listeners_;
    quint64 id_ = 0;
};

// Connections kept together, ended together (when the holder goes).
class Connections {
public:
    Connections &operator+=(Connection c) {
        list_.push_back(std::move(c));
        return *this;
    }
    void disconnect() { list_.clear(); }

private:
    std::vector<Connection> list_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    // The owner's handler (an empty one clears it).
    Event &operator=(Handler h) {
        owner_ = h ? std::make_shared<const Handler>(std::move(h)) : nullptr;
        return *this;
    }
    Event &operator=(std::nullptr_t) {
        owner_.reset();
        return *this;
    }
    // Whether any handler, the owner's or a listener, is there.
    explicit operator bool() const { return owner_ || (listeners_ && listeners_->any()); }

    // A listener, for as long as the returned connection lasts.
    [[nodiscard]] Connection connect(Handler h) {
        if (!h) return {};
        if (!listeners_) listeners_ = std::make_shared<List>();
        const quint64 id = ++listeners_->lastId;
        listeners_->entries.push_back({id, std::make_shared<const Handler>(std::move(h))});
        return Connection(listeners_, id);
    }

    // Runs every handler, in order.
    void operator()(Args... args) const {
        callWhile([] { return true; }, args...);
    }
    // Runs the handlers in order while going() holds, asking it before each.
    template <typename Going>
    void callWhile(Going going, Args... args) const {
        // Copies: a handler may set or clear the event it runs in.
        const std::shared_ptr<List> list = listeners_;
        if (const std::shared_ptr<const Handler> h = owner_; h && going()) (*h)(args...);
        if (!list) return;
        Running running(*list);
        const std::size_t n = list->entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!going()) return;
            if (const std::shared_ptr<const Handler> h = list->entries[i].handler) (*h)(args...);
        }
    }

private:
    struct List final : detail::Listeners {
        struct Entry {
            quint64 id;
            std::shared_ptr<const Handler> handler;
        };
        std::vector<Entry> entries;
        quint64 lastId = 0;
        int running = 0;  // runs under way: entries are only blanked, not erased
        bool blanks = false;

        void remove(quint64 id) override {
            for (Entry &e : entries)
                if (e.id == id) {
                    e.handler.reset();
                    blanks = true;
                }
            compact();
        }
        void compact() {
            if (running > 0 || !blanks) return;
            entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry &e) { return !e.handler; }),
                          entries.end());
            blanks = false;
        }
        bool any() const {
            return std::any_of(entries.begin(), entries.end(), [](const Entry &e) { return e.handler != nullptr; });
        }
    };
    struct Running {
        explicit Running(List &l) : list(l) { ++list.running; }
        ~Running() {
            --list.running;
            list.compact();
        }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;
        List &list;
    };

    std::shared_ptr<const Handler> owner_;
    std::shared_ptr<List> listeners_;  // made by the first connect
};

}  // namespace db
