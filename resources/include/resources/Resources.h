#pragma once

#include <string_view>

// The program's own resources, linked into it as a platform links them into a program file.
// The application object applies them when it starts.
namespace resources {

// The program icon: a PNG image.
extern const std::string_view kProgramIcon;
// The program's version, "major.minor.patch.build".
extern const std::string_view kProgramVersion;
// The name of the program's desktop entry, without ".desktop".
extern const std::string_view kDesktopEntry;

}  // namespace resources
