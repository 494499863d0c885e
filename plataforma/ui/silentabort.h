// The silent abort: ends the current action without a message. Every slot or
// event handler that can throw runs its body through guard(); the application's
// notify() is the last net behind it.
#pragma once

#include <exception>
#include <functional>
#include <utility>

class QString;

namespace ui {

// Deliberately not derived from std::exception: a handler written as
// catch (const std::exception &) must not swallow it on its way to the guard.
class SilentAbort {
public:
    SilentAbort() = default;
};

[[noreturn]] void abortSilently();

// Reports an exception through the dialog service (an "error" dialog). Never
// throws: when even the report fails, it goes to the warning log. A silent abort
// is dropped without a report.
void reportException(std::exception_ptr e) noexcept;

// A program's own report of the exceptions it knows how to tell in its own words
// (its database errors): true when it reported e. reportException tries it first.
using ExceptionReporter = std::function<bool(std::exception_ptr e)>;
void setExceptionReporter(ExceptionReporter reporter);

// The text to show for an exception: a database error in Spanish as
// db::refusalText says it (its own message when that has none), what() read as
// UTF-8 for any other, or a fixed text for anything that is not a std::exception.
QString exceptionText(std::exception_ptr e);

// Runs a slot body. The silent abort is dropped, anything else is reported.
// Returns true when the body ran to its end.
template <class F>
bool guard(F &&body) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

}  // namespace ui
