#include "cfgfile/Messages.h"

#include <vector>

namespace cfgfile {

namespace {

std::string Format(std::string_view head, std::string_view fullPath, std::string_view systemText) {
  std::string message(head);
  message.append(" \"").append(fullPath).append("\". ").append(TrimSystemText(systemText));
  return message;
}

}  // namespace

std::string CannotOpen(std::string_view fullPath, std::string_view systemText) {
  return Format("Impossible d'ouvrir le fichier", fullPath, systemText);
}

std::string CannotCreate(std::string_view fullPath, std::string_view systemText) {
  return Format("Impossible de créer le fichier", fullPath, systemText);
}

std::string TrimSystemText(std::string_view text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last != ' ' && last != '.' && last >= 0x20 && last != 0x7F) break;
    text.remove_suffix(1);
  }
  return std::string(text);
}

std::string FullPath(std::string_view path, std::string_view currentFolder) {
  std::string joined;
  if (path.empty() || path.front() != '/') joined.append(currentFolder).push_back('/');
  joined.append(path);

  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root is the root, as the system itself resolves it.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (std::string_view part : parts) full.append("/").append(part);
  // A path naming a folder keeps its final slash.
  if (full.empty() || (joined.back() == '/' && !parts.empty())) full.push_back('/');
  return full;
}

}  // namespace cfgfile
