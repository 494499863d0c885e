// Freeing a large set of cached rows without holding the GUI thread.
//
// A dataset that closes (or reads its rows again) hands its rows over; a set of
// many rows is freed on a thread of its own, a small one at once. The rows must
// be referenced by nothing else: the dataset drops every pointer to them first.
// Their values are Qt's shared types (texts, bytes, dates), whose counts are
// atomic, so a text still shared with another dataset stays valid there.
#pragma once

#include "plataforma/datos/dataset.h"

#include <vector>

namespace db {

// From this many rows on, a set is freed on the disposal thread.
inline constexpr size_t kRowsFreedApart = 2000;

void disposeRows(std::vector<RowPtr> &&rows);
// Waits until every set handed over is freed.
void finishRowDisposal();

}  // namespace db
