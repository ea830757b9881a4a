#pragma once
// Replaces the global operator new of a test program with one that can be told to fail
// the n-th allocation of the calling thread, so that a test can walk every allocation of a
// call. Include it in exactly one file of a test program.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace testkit {

// 0: no failure armed; n > 0: the n-th allocation from now on (on this thread) fails.
inline thread_local long g_allocCountdown = 0;

inline void FailAllocation(long n) { g_allocCountdown = n; }
// Whether the armed failure has not happened yet (the call made fewer allocations).
inline bool AllocationFailurePending() { return g_allocCountdown > 0; }
inline void DisarmAllocationFailure() { g_allocCountdown = 0; }

inline bool ShouldFail() { return g_allocCountdown > 0 && --g_allocCountdown == 0; }

inline void* Allocate(std::size_t n, std::size_t align) {
  if (ShouldFail()) return nullptr;
  if (n == 0) n = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(n);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}

// The memory of every replaced operator new goes back here; kept out of line, so that the
// compiler does not pair a free() with an inlined new.
[[gnu::noinline]] inline void Release(void* p) noexcept { std::free(p); }

// Call fn for n = 1, 2, ... with the n-th allocation failing, until a call makes fewer
// allocations than n; check(result, failed) judges each result. Returns the number of
// failure points walked.
template <class Call, class Check>
long WalkAllocationFailures(Call fn, Check check, long limit = 100000) {
  long n = 1;
  for (; n <= limit; ++n) {
    FailAllocation(n);
    auto r = fn();
    const bool failed = !AllocationFailurePending();
    DisarmAllocationFailure();
    check(r, failed);
    if (!failed) break;
  }
  return n;
}

}  // namespace testkit

void* operator new(std::size_t n) {
  if (void* p = testkit::Allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = testkit::Allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = testkit::Allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = testkit::Allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return testkit::Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return testkit::Allocate(n, 0); }
void operator delete(void* p) noexcept { testkit::Release(p); }
void operator delete[](void* p) noexcept { testkit::Release(p); }
void operator delete(void* p, std::size_t) noexcept { testkit::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { testkit::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { testkit::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { testkit::Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { testkit::Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { testkit::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { testkit::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { testkit::Release(p); }
