/*
 * Turns a final path into its DOS form by cutting the long-path prefix, then takes a share or a
 * path from a drive's root.
 */
#include "win32/FinalPath.h"

#include <windows.h>

namespace sys {

bool DosPathOf(std::string_view final, std::string& path) {
  constexpr std::string_view kLong = "\\\\?\\";
  constexpr std::string_view kShare = "UNC\\";
  if (!final.starts_with(kLong)) return false;
  final.remove_prefix(kLong.size());
  std::string dos;
  if (final.starts_with(kShare)) {
    dos = "\\\\";
    dos.append(final.substr(kShare.size()));
  } else if (final.size() >= 3 && final[1] == ':' && final[2] == '\\' &&
             ((final[0] >= 'A' && final[0] <= 'Z') || (final[0] >= 'a' && final[0] <= 'z'))) {
    dos = final;
  } else {
    return false;
  }
  // MAX_PATH, 260, counts the NUL, so 259 characters pass.
  if (dos.size() >= MAX_PATH) return false;
  path = std::move(dos);
  return true;
}

}  // namespace sys
