#include "sys/Memory.h"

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

}  // namespace sys
