#pragma once
// The process's resident memory in bytes, for spotting growth over a long run. Linux reads
// /proc/self/statm; elsewhere the answer is 0 (unknown) and growth checks are skipped.

#include <cstdint>
#include <cstdio>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace stavel::test {

inline uint64_t resident_bytes() {
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long total = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &total, &resident);
    std::fclose(f);
    return read == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

} // namespace stavel::test
