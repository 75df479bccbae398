#include "sys/Memory.h"

#include <windows.h>

namespace sys {

// Large pages on Windows need a right that users do not hold; the block stays as it is.
void PreferLargePages(void*, std::size_t) {}

namespace detail {

// Reserved, not committed: address space, which a 32-bit process runs out of first.
void* MapAddressSpace(std::size_t size) noexcept {
  return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

void UnmapAddressSpace(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

// The process heap already serves every thread.
void UseOneHeap() noexcept {}

}  // namespace detail

}  // namespace sys
