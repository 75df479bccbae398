/*
 * Builds the hidden name of a save's copy, and recognises one by building it again from its own
 * suffix.
 */
#include "common/TemporaryName.h"

#include <algorithm>

namespace sys {

std::string TemporaryName(std::string_view folder, std::string_view name, std::string_view suffix) {
  std::string hidden = ".";
  hidden.append(name).append(".tarnwick-").append(suffix);
  // With a suffix of 6, a name of 239 bytes makes 256 and takes the short form.
  if (hidden.size() > kLongestFileName) hidden = std::string(".tarnwick-").append(suffix);
  return std::string(folder).append(hidden);
}

bool IsTemporaryNameOf(std::string_view entry, std::string_view name, std::size_t suffixSize) {
  // Keeps the subtraction below from wrapping.
  if (entry.size() <= suffixSize) return false;
  const std::string_view suffix = entry.substr(entry.size() - suffixSize);
  const auto letterOrDigit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  return std::all_of(suffix.begin(), suffix.end(), letterOrDigit) &&
         entry == TemporaryName("", name, suffix);
}

}  // namespace sys
