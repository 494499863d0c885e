#include "plataforma/sistema/memory.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sys {

namespace {

// Each madvise call holds the address space's lock for reading: a piece this
// size keeps the program's own mappings (a large allocation) from waiting long.
constexpr std::uintptr_t kPieceBytes = 8u << 20;

// Whether a line of /proc/self/maps is the program's own anonymous memory:
// private and writable, not a file's.
bool anonymous(const char *perms, unsigned long inode, const char *path) {
    if (perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p' || inode != 0) return false;
    return path[0] == '\0' || path[0] == '[';  // [heap], [stack]; not [vvar], [vdso] (read-only)
}

// False when the system has no such marking: nothing more is tried then.
bool markCold() {
#if defined(MADV_COLD)
    std::FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return true;
    bool supported = true;
    char line[512];
    while (supported && std::fgets(line, sizeof line, maps)) {
        // A line longer than the buffer (a long file name) is not anonymous memory.
        if (!std::strchr(line, '\n')) {
            for (int c = 0; c != '\n' && c != EOF;) c = std::fgetc(maps);
            continue;
        }
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        char perms[8] = {}, dev[16] = {}, path[256] = {};
        if (std::sscanf(line, "%lx-%lx %7s %lx %15s %lu %255[^\n]", &from, &to, perms, &offset, dev, &inode, path) < 6)
            continue;
        if (!anonymous(perms, inode, path)) continue;
        // Pieces end on multiples of their size, so that no huge page is cut in two.
        for (std::uintptr_t a = from; a < to;) {
            const std::uintptr_t fin = std::min<std::uintptr_t>(to, (a / kPieceBytes + 1) * kPieceBytes);
            const std::uintptr_t n = fin - a;
            // A mapping gone meanwhile (ENOMEM) is skipped; an unknown advice ends it all.
            if (::madvise(reinterpret_cast<void *>(a), n, MADV_COLD) != 0 && errno == EINVAL && a == from) {
                supported = false;
                break;
            }
            a = fin;
        }
    }
    std::fclose(maps);
    return supported;
#else
    return false;
#endif
}

class Trimmer {
public:
    void ask() {
        {
            std::lock_guard<std::mutex> l(m_);
            ++asked_;
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void finish() {
        std::unique_lock<std::mutex> l(m_);
        const long long target = asked_;
        done_.wait(l, [&] { return served_ >= target; });
    }

    int trims() {
        std::lock_guard<std::mutex> l(m_);
        return trims_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            wake_.wait(l, [this] { return served_ < asked_; });
            // Every request made so far is served by this one walk.
            const long long upTo = asked_;
            l.unlock();
            if (supported_) supported_ = markCold();
            l.lock();
            served_ = upTo;
            ++trims_;
            done_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    long long asked_ = 0, served_ = 0;
    int trims_ = 0;
    bool supported_ = true;  // the walking thread's own
    std::thread thread_;
};

// Never destroyed: a window may close during the program's exit, after the
// statics of this file would be gone; the thread ends with the process.
Trimmer &trimmer() {
    static Trimmer *t = new Trimmer;
    return *t;
}

}  // namespace

void tuneAllocator() {
#if defined(__GLIBC__)
    ::mallopt(M_MXFAST, 0);
#endif
}

void trimWorkingSet() { trimmer().ask(); }

void finishWorkingSetTrims() { trimmer().finish(); }

int workingSetTrimsDone() { return trimmer().trims(); }

}  // namespace sys
