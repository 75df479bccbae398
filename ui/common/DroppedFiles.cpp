#include "common/DroppedFiles.h"

#include <vector>

namespace ui {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The addresses of the list, without comments, blank lines or the line ends.
std::vector<std::string_view> Addresses(std::string_view list) {
  std::vector<std::string_view> addresses;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty() && line.front() != '#') addresses.push_back(line);
  }
  return addresses;
}

// The path part of a file address decoded; nothing when an escape is broken, decodes to NUL,
// or the address has a query or a fragment, which no file's address has.
std::optional<std::string> DecodedPath(std::string_view path) {
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '?' || c == '#') return std::nullopt;
    if (c != '%') {
      decoded += c;
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = HexValue(path[i + 1]);
    const int low = HexValue(path[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace

std::optional<std::string> OneLocalFile(std::string_view uriList) {
  const std::vector<std::string_view> addresses = Addresses(uriList);
  if (addresses.size() != 1) return std::nullopt;
  std::string_view address = addresses.front();
  if (!StartsWithNoCase(address, "file:")) return std::nullopt;
  address.remove_prefix(5);
  if (address.substr(0, 2) == "//") {
    // An authority: this machine's only, by no name or by the name every machine has.
    address.remove_prefix(2);
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = address.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
      return std::nullopt;
    address.remove_prefix(slash);
  }
  if (address.empty() || address.front() != '/') return std::nullopt;
  std::optional<std::string> path = DecodedPath(address);
  // A folder's address ends with a slash: never a file.
  if (!path || path->back() == '/') return std::nullopt;
  return path;
}

}  // namespace ui
