#include "sys/Memory.h"

namespace sys {

// Large pages on Windows need a right that users do not hold; the block stays as it is.
void PreferLargePages(void*, std::size_t) {}

}  // namespace sys
