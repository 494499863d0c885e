// The working set's trim: the program's own memory marked as the first the
// system may take back, without a byte of it lost.
#include "plataforma/sistema/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The kB of a mapping that smaps counts as referenced since it was last
// marked; -1 when the system does not say.
long referencedKb(const void *start) {
    std::FILE *f = std::fopen("/proc/self/smaps", "re");
    if (!f) return -1;
    char line[512];
    char inicio[32];
    std::snprintf(inicio, sizeof inicio, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(start)));
    bool dentro = false;
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strchr(line, '-') && std::strncmp(line, inicio, std::strlen(inicio)) == 0) {
            dentro = true;
        } else if (dentro && std::sscanf(line, "Referenced: %ld kB", &kb) == 1) {
            break;
        }
    }
    std::fclose(f);
    return kb;
}

}  // namespace

TEST(MemoriaDelPrograma, ElRecorteMarcaLaMemoriaSinPerderNada) {
    sys::tuneAllocator();
    constexpr size_t kBytes = 64u << 20;
    void *p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    auto *bytes = static_cast<unsigned char *>(p);
    for (size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    const long antes = referencedKb(p);
    if (antes < 0) GTEST_SKIP() << "el sistema no dice qué memoria se usa";
    EXPECT_GT(antes, long(kBytes / 1024 / 2));

    const int hechos = sys::workingSetTrimsDone();
    sys::trimWorkingSet();
    sys::trimWorkingSet();
    sys::finishWorkingSetTrims();
    EXPECT_GT(sys::workingSetTrimsDone(), hechos);
    // Marked: almost none of it counts as used since, and every byte reads as written.
    EXPECT_LT(referencedKb(p), antes / 4);
    size_t distintos = 0;
    for (size_t i = 0; i < kBytes; ++i)
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 3)) ++distintos;
    EXPECT_EQ(distintos, 0u);
    ::munmap(p, kBytes);
}
