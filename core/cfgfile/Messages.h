#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The texts a user sees when a configuration file cannot be loaded or saved.
namespace cfgfile {

// A failed load or save, carrying the text shown to the user.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// The system's text without its trailing spaces, control characters and full stops, so that
// it reads as the end of the message.
std::string TrimSystemText(std::string_view text);

}  // namespace cfgfile
