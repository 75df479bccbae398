#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "sys/Process.h"

// The texts a user sees when a configuration file cannot be loaded or saved.
namespace cfgfile {

// A failed load or save, carrying the text shown to the user and the system's error code,
// taken where the failure happened: nothing read later can change either.
class FileError : public std::runtime_error {
 public:
  // `code` is 0 where no system call failed (a text too large), or where the system gave
  // no reason (a write that took nothing).
  explicit FileError(const std::string& message, sys::DWORD code = 0)
      : std::runtime_error(message), code_(code) {}

  sys::DWORD Code() const { return code_; }

 private:
  sys::DWORD code_;
};

// Every text is in the system's code page, like the paths and system texts it joins.
// "Erreur d'écriture dans le flux"
std::string WriteFailed();
// "Le texte dépasse la capacité du mémo"
std::string TooLargeForMemo();

// "Impossible d'ouvrir le fichier "<path>". <system text>"
std::string CannotOpen(std::string_view fullPath, std::string_view systemText);
// "Impossible de créer le fichier "<path>". <system text>"
std::string CannotCreate(std::string_view fullPath, std::string_view systemText);

// The failure to open or to create `fullPath` for the system's error `code`, its message
// ending with the system's text for that code.
FileError OpenFailure(std::string_view fullPath, sys::DWORD code);
FileError CreateFailure(std::string_view fullPath, sys::DWORD code);

// The system's text without its trailing spaces, control characters and full stops, so that
// it reads as the end of the message.
std::string TrimSystemText(std::string_view text);

}  // namespace cfgfile
