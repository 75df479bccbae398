#pragma once

#include <string>
#include <string_view>

// The path that a file open through links has at their end, on Windows.
namespace sys {

// `final`, a path as the system's final-path function gives it ("\\?\C:\..." for a drive,
// "\\?\UNC\server\share\..." for a share), in the form that the file functions of the ANSI
// code page take: "C:\..." or "\\server\share\...", into `path`. False, `path` untouched,
// where it has no such form (a volume without a drive letter) or is too long for them
// (MAX_PATH characters with the final NUL).
bool DosPathOf(std::string_view final, std::string& path);

}  // namespace sys
