#pragma once

#include <optional>
#include <string>
#include <string_view>

// Files dragged onto a window arrive as a list of addresses (text/uri-list: one per line,
// lines starting with '#' are comments). Only one file of this machine is ever taken.
namespace ui {

// The path of the one local file the list names, its bytes as the file system spells them
// (escapes such as %20 decoded); nothing when the list names no address, several, one of
// another machine or scheme, or one that cannot be a file's path.
std::optional<std::string> OneLocalFile(std::string_view uriList);

}  // namespace ui
