// SPDX-License-Identifier: Apache-2.0
#include "bench/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WRENCH_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WRENCH_BENCH_SANITIZED 1
#endif

namespace {
std::atomic<std::size_t> g_allocations{0};
// Initial-exec storage: reading it never allocates, even in a new thread.
constinit thread_local std::size_t t_allocations = 0;

void Count() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
}
}  // namespace

namespace wrench::bench {
std::size_t AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
std::size_t ThreadAllocationCount() {
    return t_allocations;
}
}  // namespace wrench::bench

#ifdef WRENCH_BENCH_SANITIZED
// The sanitizer owns malloc; its allocator tells of every allocation instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(  // NOLINT(bugprone-reserved-identifier)
    void (*allocated)(const volatile void*, std::size_t), void (*released)(const volatile void*));

namespace {
void CountAllocation(const volatile void*, std::size_t) {
    Count();
}
void IgnoreRelease(const volatile void*) {}
[[maybe_unused]] const bool g_hooked =
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreRelease);
}  // namespace
#else
// The C library's own allocator under its internal names; these wrappers
// take the public names, so every caller in the process comes through here.
extern "C" {
void* __libc_malloc(std::size_t size);                     // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* p, std::size_t size);           // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment,
                      std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* p);                // NOLINT(bugprone-reserved-identifier)

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

// Through malloc, which does the counting.
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
