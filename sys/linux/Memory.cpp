#include "sys/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sys {

void PreferLargePages(void* block, std::size_t size) {
  // Below one large page (2 MiB on x86) there is nothing to gain.
  constexpr std::size_t kLargePage = 2 * 1024 * 1024;
  if (size < kLargePage) return;
  // The advice takes whole pages; the block's partial first and last pages are left out.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

namespace detail {

// Address space only: no access, no memory and no swap promised behind it. It still counts
// against a limit of address space, which is what the reserve is for.
void* MapAddressSpace(std::size_t size) noexcept {
  void* block = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void UnmapAddressSpace(void* block, std::size_t size) noexcept { munmap(block, size); }

// glibc gives each new thread a heap of its own, setting 64 MiB of address space aside for it
// (128 MiB while it makes it): a file dialog starts two threads. The program's threads are
// the toolkit's, which allocate little, so one heap serves them all.
void UseOneHeap() noexcept {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace detail

}  // namespace sys
