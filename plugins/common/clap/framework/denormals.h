#pragma once
// Flush-to-zero and denormals-are-zero for the scope of a host call; the caller's mode comes back
// afterwards.

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define CLAPFW_HAS_MXCSR 1
#endif

namespace clapfw {

class ScopedFlushDenormals {
public:
#if CLAPFW_HAS_MXCSR
    ScopedFlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); } // FTZ | DAZ
    ~ScopedFlushDenormals() { _mm_setcsr(saved_); }
#else
    ScopedFlushDenormals() = default;
#endif
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
#if CLAPFW_HAS_MXCSR
    unsigned int saved_;
#endif
};

} // namespace clapfw
