// Freeing a large set of cached rows without holding the GUI thread.
//
// A dataset that closes (or reads its rows again) hands its rows over; a set of
// many rows handed over on the GUI thread is freed there, a few milliseconds at
// a time between its events; a small one, or one handed over on another
// thread, at once. The rows must be referenced by nothing else: the dataset
// drops every pointer to them first.
#pragma once

#include "plataforma/datos/dataset.h"

#include <vector>

namespace db {

// From this many rows on, a set is freed in slices.
inline constexpr size_t kRowsFreedApart = 2000;

void disposeRows(std::vector<RowPtr> &&rows);
// Frees at once every set handed over on the GUI thread that is left.
void finishRowDisposal();

}  // namespace db
