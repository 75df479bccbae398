/*
 * Builds the texts and FileError objects for failed loads and saves: the failure builders turn a
 * system code into text, which Format trims and joins to a fixed French phrase and the path.
 */
#include "cfgfile/Messages.h"

#include "text/CodePage.h"
#include "text/ReportText.h"

namespace cfgfile {

namespace {

std::string Format(std::string_view head, std::string_view fullPath, std::string_view systemText) {
  std::string message = text::FromUtf8(head);
  // Only the head is converted from UTF-8; the path and system text are appended byte for byte, so
  // they must already be in the system's code page.
  message.append(" \"").append(fullPath).append("\". ").append(TrimSystemText(systemText));
  return message;
}

}  // namespace

std::string WriteFailed() { return text::FromUtf8("Erreur d'écriture dans le flux"); }

std::string TooLargeForMemo() { return text::TextTooLargeForMemo(); }

std::string CannotOpen(std::string_view fullPath, std::string_view systemText) {
  return Format("Impossible d'ouvrir le fichier", fullPath, systemText);
}

std::string CannotCreate(std::string_view fullPath, std::string_view systemText) {
  return Format("Impossible de créer le fichier", fullPath, systemText);
}

FileError OpenFailure(std::string_view fullPath, sys::DWORD code) {
  return FileError(CannotOpen(fullPath, sys::SystemErrorText(code)), code);
}

FileError CreateFailure(std::string_view fullPath, sys::DWORD code) {
  return FileError(CannotCreate(fullPath, sys::SystemErrorText(code)), code);
}

std::string TrimSystemText(std::string_view text) {
  while (!text.empty()) {
    // Unsigned, since a signed char would make bytes from 0x80 up negative, and accented letters
    // would pass for control characters.
    const auto last = static_cast<unsigned char>(text.back());
    if (last != ' ' && last != '.' && last >= 0x20 && last != 0x7F) break;
    // "Refus.\r\n" loses LF, CR, then the full stop, leaving "Refus"; a text of only such bytes
    // becomes empty.
    text.remove_suffix(1);
  }
  return std::string(text);
}

}  // namespace cfgfile
