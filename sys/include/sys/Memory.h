#pragma once

#include <cstddef>

namespace sys {

// Asks the system to back a large block, not yet touched, with large pages where it can.
// Touching fresh memory page by page dominates reading a large file otherwise; a hint only,
// which changes nothing of what the block holds and may be ignored.
void PreferLargePages(void* block, std::size_t size);

}  // namespace sys
