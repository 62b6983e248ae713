#pragma once

// Counts calls to malloc, calloc and realloc on the calling thread, so a benchmark
// can print how many allocations one pass makes. Include it in one source file of
// an executable only: it replaces the C allocator's entry points there and hands
// every call on to the C library. Off under the sanitizers, which own malloc.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define PLIRO_BENCH_NO_ALLOCATION_COUNTER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLIRO_BENCH_NO_ALLOCATION_COUNTER 1
#endif

namespace allocationcounter {

// Per thread and without a locked instruction, so counting barely touches the
// timings it sits beside.
static thread_local uint64_t calls = 0;

// The count so far; -1 where the counter is off.
inline int64_t count() {
#ifdef PLIRO_BENCH_NO_ALLOCATION_COUNTER
    return -1;
#else
    return int64_t(calls);
#endif
}

} // namespace allocationcounter

#ifndef PLIRO_BENCH_NO_ALLOCATION_COUNTER
extern "C" {
void *__libc_malloc(size_t size) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *pointer, size_t size) noexcept;

void *malloc(size_t size) noexcept {
    ++allocationcounter::calls;
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) noexcept {
    ++allocationcounter::calls;
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size) noexcept {
    ++allocationcounter::calls;
    return __libc_realloc(pointer, size);
}
}
#endif
