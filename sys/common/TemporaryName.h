#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name of the copy that a save writes beside its target, on every system.
namespace sys {

// The longest file name that the copy's name is kept within.
inline constexpr std::size_t kLongestFileName = 255;

// `folder` (with its final separator, or empty) and a hidden name made of the target's
// `name`, the program's name and `suffix`, so that a leftover says what it was and whose:
// ".<name>.tarnwick-<suffix>". Where that is longer than a file name may be,
// ".tarnwick-<suffix>".
std::string TemporaryName(std::string_view folder, std::string_view name, std::string_view suffix);

// Whether `entry`, a bare file name, is the name of a copy beside the target `name`: the
// name above with a suffix of `suffixSize` letters and digits.
bool IsTemporaryNameOf(std::string_view entry, std::string_view name, std::size_t suffixSize);

}  // namespace sys
