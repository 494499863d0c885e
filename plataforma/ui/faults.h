// System faults that the error reports tell apart from ordinary errors. Memory
// exhaustion arrives as std::bad_alloc; these two have no standard exception.
#pragma once

#include <stdexcept>

namespace ui {

// The machine ran out of a resource other than memory (handles, files, windows).
class OutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An invalid memory access detected by the code itself (a dangling or null
// object where one is required).
class AccessViolation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ui
