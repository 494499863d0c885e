// How the programs use memory: the allocator's setting, and the trimming of the
// working set that a Windows program asks of its system after closing a large
// window.
//
// The trim: the memory the program holds is marked as the first the system may take
// back when it needs memory (Linux's MADV_COLD over the program's own
// anonymous memory: the heap, the allocator's arenas, the stacks). Nothing is
// freed or unmapped: every page reads and writes as before. The marking runs
// on a thread of its own, a few megabytes at a time, and the call does not
// wait for it: a full walk of a large heap, or a release of its free pages
// (malloc_trim, which holds the allocator's lock meanwhile), took up to a
// second after a long listing.
#pragma once

namespace sys {

// Set once at the start, before any window: small blocks freed are merged with
// their neighbours as they are freed (the allocator's per-thread cache still
// serves the frequent ones), instead of all at once by the next large
// allocation, which after a long list was closed merged millions of them with
// the window waiting.
void tuneAllocator();

// Asks for a trim; one asked while another is under way is made once more
// after it, not once per request.
void trimWorkingSet();
// Waits until the trims asked for so far have run (tests).
void finishWorkingSetTrims();
// How many trims have run since the program started (tests).
int workingSetTrimsDone();

}  // namespace sys
