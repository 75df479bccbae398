/*
 * Fits a name into a given length by hashing, then replaces the characters that it may not
 * contain.
 */
#include "common/LockName.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sys {

std::string LockName(std::string_view name, std::size_t room, std::string_view forbidden) {
  std::string result(name);
  if (result.size() > room) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    // The suffix takes 17 characters, so `room` must be at least 17; 20 leaves a prefix of 3.
    result = std::string(name.substr(0, room - std::strlen(suffix))) + suffix;
  }
  for (char& c : result)
    if (forbidden.find(c) != std::string_view::npos) c = '_';
  return result;
}

}  // namespace sys
