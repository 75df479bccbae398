#include "cfgfile/Messages.h"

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

}  // namespace cfgfile
