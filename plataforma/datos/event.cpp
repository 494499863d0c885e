/*
 * Ends listeners through the weak pointer a connection keeps to its event's list; a connection
 * assigned over first ends its own listener.
 */
#include "plataforma/datos/event.h"

namespace db {

Connection &Connection::operator=(Connection &&o) noexcept {
    if (this != &o) {
        disconnect();
        listeners_ = std::move(o.listeners_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void Connection::disconnect() {
    if (id_ == 0) return;
    if (const std::shared_ptr<detail::Listeners> l = listeners_.lock()) l->remove(id_);
    listeners_.reset();
    id_ = 0;
}

}  // namespace db
