#pragma once

// Memory running short on demand: while a MemoryShort lives, every allocation through `new`
// of its size or more fails, as it does in the middle of a large paste when the memory is
// used up. It replaces the program's `operator new`: include it in one file of a program.
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace tarnwick_test {

inline std::atomic<std::size_t> failFrom{std::numeric_limits<std::size_t>::max()};

struct MemoryShort {
  explicit MemoryShort(std::size_t bytes) { failFrom = bytes; }
  ~MemoryShort() { failFrom = std::numeric_limits<std::size_t>::max(); }
  MemoryShort(const MemoryShort&) = delete;
  MemoryShort& operator=(const MemoryShort&) = delete;
};

}  // namespace tarnwick_test

void* operator new(std::size_t size) {
  if (size >= tarnwick_test::failFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// Every other form of new and delete goes through the same pair, so that none of them meets
// a partner from another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
