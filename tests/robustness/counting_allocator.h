#pragma once
// Counts heap calls and lock calls made by one thread while it is marked, for proving that the
// audio path allocates nothing, frees nothing and takes no lock. The definitions
// (counting_allocator.cpp) replace malloc, calloc, realloc, free, the aligned allocators, every
// global operator new and delete, and pthread's mutex and rwlock entry points for the whole test
// binary, forwarding each to the C library. Linux with glibc only.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace stavel::test::rt_count {

struct Counters {
    std::atomic<uint64_t> allocations{0}; // malloc, calloc, realloc, aligned, operator new
    std::atomic<uint64_t> frees{0};       // free, operator delete (null pointers not counted)
    std::atomic<uint64_t> locks{0};       // pthread mutex lock and trylock, rwlock locks
    std::atomic<uint64_t> largest{0};     // largest single allocation, bytes
    void clear() {
        allocations = 0;
        frees = 0;
        locks = 0;
        largest = 0;
    }
};

// What marked threads did.
Counters& marked();
// Every allocation of the process, marked or not (to show the counting is in force).
std::atomic<uint64_t>& all_allocations();

// Marks the calling thread for its lifetime (nests).
class MarkThread {
public:
    MarkThread();
    ~MarkThread();
    MarkThread(const MarkThread&) = delete;
    MarkThread& operator=(const MarkThread&) = delete;
};

} // namespace stavel::test::rt_count
