#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name of a lock that every copy of the program derives alike, on every system.
namespace sys {

// `name` as it is when it has at most `room` characters; a longer one becomes a prefix and
// "-" with the 16 hex digits of the FNV-1a hash of the whole name, `room` characters in all,
// so that it fits and stays the same in every copy. Each of `forbidden` (a separator, NUL)
// becomes '_'.
std::string LockName(std::string_view name, std::size_t room, std::string_view forbidden);

}  // namespace sys
