// Interposes the C allocator, the C++ allocation functions and pthread's locks in this binary.
// Everything forwards to glibc; the counters only grow while the calling thread is marked.

#include "counting_allocator.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

extern "C" {
// The replacements below reach the real allocator through these names, because calling malloc or
// free from them would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace stavel::test::rt_count {
namespace {

// A depth and not a flag, so that when an inner MarkThread ends the outer mark stays in force.
// constinit rules out run-time initialisation, so the hooks can read it however early they run.
constinit thread_local int mark_depth = 0;

Counters& counters() {
    static Counters c; // constant-initialised atomics: safe before main
    return c;
}

std::atomic<uint64_t> every_allocation{0};

// Runs inside malloc, so it must not allocate: it touches nothing but atomics and the thread's
// mark. Callers run it before the real allocation, so a request that then fails is counted too.
void on_allocation(std::size_t size) {
    every_allocation.fetch_add(1, std::memory_order_relaxed);
    if (mark_depth == 0) return;
    Counters& c = counters();
    c.allocations.fetch_add(1, std::memory_order_relaxed);
    uint64_t largest = c.largest.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads largest, so the loop ends once
    // the stored value is at least size: with 100 stored, a request for 300 replaces it and one
    // for 50 leaves it.
    while (size > largest && !c.largest.compare_exchange_weak(largest, size)) {}
}

void on_free(void* p) {
    // The mark that matters is that of the freeing thread, wherever the block was allocated.
    if (p && mark_depth > 0) counters().frees.fetch_add(1, std::memory_order_relaxed);
}

void on_lock() {
    if (mark_depth > 0) counters().locks.fetch_add(1, std::memory_order_relaxed);
}

// The C library's own entry points, found once. dlsym takes no pthread mutex of ours.
template <typename Fn>
Fn next_symbol(const char* name) {
    // RTLD_NEXT searches the objects after this one, so it finds the library's function and not
    // the one of the same name defined here.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void* aligned(std::size_t alignment, std::size_t size) {
    on_allocation(size);
    // A zero-byte request asks for one byte, since operator new must not return null on success;
    // the counters still see size 0.
    return __libc_memalign(alignment, size == 0 ? 1 : size);
}

void* counted_new(std::size_t size) {
    on_allocation(size);
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* counted_new_aligned(std::size_t size, std::align_val_t alignment) {
    // No on_allocation here: aligned already counts the request, and a second call would count it
    // twice.
    if (void* p = aligned(static_cast<std::size_t>(alignment), size)) return p;
    throw std::bad_alloc();
}

void counted_delete(void* p) {
    on_free(p);
    // Goes straight to __libc_free, because free would count the same release again.
    __libc_free(p);
}

} // namespace

Counters& marked() { return counters(); }
std::atomic<uint64_t>& all_allocations() { return every_allocation; }

// Changes the depth of the thread that runs it, so the object must be destroyed on the thread that
// created it.
MarkThread::MarkThread() { ++mark_depth; }
MarkThread::~MarkThread() { --mark_depth; }

} // namespace stavel::test::rt_count

using namespace stavel::test::rt_count;

extern "C" {

void* malloc(std::size_t size) {
    on_allocation(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    on_allocation(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
    // Counts as one allocation of the full new size, even if the block grows in place; giving up
    // the old block adds nothing to frees.
    on_allocation(size);
    return __libc_realloc(p, size);
}

void free(void* p) {
    on_free(p);
    __libc_free(p);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }
void* memalign(std::size_t alignment, std::size_t size) { return aligned(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = aligned(alignment, size);
    // The error is the return value, and the caller's pointer is left untouched.
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    // Looked up on the first call and kept, so later locks skip the symbol search.
    static const Fn real = next_symbol<Fn>("pthread_mutex_lock");
    on_lock();
    return real(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    static const Fn real = next_symbol<Fn>("pthread_mutex_trylock");
    // The result is not consulted, so an attempt that finds the mutex busy counts as well.
    on_lock();
    return real(m);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    using Fn = int (*)(pthread_rwlock_t*);
    static const Fn real = next_symbol<Fn>("pthread_rwlock_rdlock");
    on_lock();
    return real(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    using Fn = int (*)(pthread_rwlock_t*);
    static const Fn real = next_symbol<Fn>("pthread_rwlock_wrlock");
    on_lock();
    return real(l);
}

} // extern "C"

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
// The nothrow forms must return null on failure, so they bypass counted_new, which throws.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    on_allocation(size);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    on_allocation(size);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a) { return counted_new_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted_new_aligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return aligned(static_cast<std::size_t>(a), size);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return aligned(static_cast<std::size_t>(a), size);
}

// Every form can share counted_delete: __libc_free needs only the pointer, also for blocks from
// __libc_memalign, so size and alignment are ignored.
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { counted_delete(p); }
