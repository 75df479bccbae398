#pragma once

// Memory that runs short on purpose: the program's global operator new, replaced so that
// large allocations fail from a chosen one on. Exactly one source file of a test program includes
// this. Only allocations of at least `kLarge` bytes are counted, so the test framework and the
// toolkit, which ask for small blocks, never see a failure; and nothing fails unless armed.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocfault {

inline constexpr std::size_t kLarge = 256 * 1024;

inline std::atomic<bool> armed{false};
// The first large allocation that fails, counted from 0 since the faults were armed.
inline std::atomic<int> failAt{-1};
// How many fail from there on.
inline std::atomic<int> failCount{0};
inline std::atomic<int> large{0};
inline std::atomic<int> failed{0};

// Arms the faults: memory runs out at the large allocation number `which`, which fails, as
// does every large one after it (or the next `count` of them), so that a smaller second try
// fails too.
inline constexpr int kEveryOne = 1 << 30;
inline void FailLargeAllocation(int which, int count = kEveryOne) {
  large = 0;
  failed = 0;
  failAt = which;
  failCount = count;
  armed = true;
}

inline void Disarm() { armed = false; }

inline bool ShouldFail(std::size_t size) {
  if (!armed || size < kLarge) return false;
  const int at = large++;
  if (at < failAt || at - failAt >= failCount) return false;
  ++failed;
  return true;
}

inline void* Allocate(std::size_t size) {
  if (ShouldFail(size)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

// Kept out of line, so that the compiler does not pair a block of operator new with free.
[[gnu::noinline]] inline void Release(void* block) noexcept { std::free(block); }

// Faults stay armed no longer than the test that armed them.
struct Armed {
  explicit Armed(int which, int count = kEveryOne) { FailLargeAllocation(which, count); }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
  ~Armed() { Disarm(); }
};

}  // namespace allocfault

void* operator new(std::size_t size) {
  if (void* block = allocfault::Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocfault::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocfault::Allocate(size);
}
void operator delete(void* block) noexcept { allocfault::Release(block); }
void operator delete[](void* block) noexcept { allocfault::Release(block); }
void operator delete(void* block, std::size_t) noexcept { allocfault::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { allocfault::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { allocfault::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { allocfault::Release(block); }
