#pragma once

#include <string_view>

// Which page a file is read in, on each system, and what it then shows. The same table is
// read on Linux (the system's page UTF-8) and on Windows (a Western European system, whose
// page is Windows-1252), so that a file reads the same on both wherever both take one page.
namespace encodingcases {

enum class Page { kUtf8, kWindows1252 };

struct Case {
  const char* name;
  std::string_view bytes;  // the file
  Page onLinux;
  Page onWindows;  // where the system's page is Windows-1252
  // What both show, as UTF-8, where both read it in one page and it has no mark; else nullptr.
  const char* shown;
};

using namespace std::literals;

inline constexpr Case kCases[] = {
    {"empty", "", Page::kUtf8, Page::kWindows1252, nullptr},
    {"ascii", "k=v\r\n", Page::kUtf8, Page::kWindows1252, nullptr},
    {"windows-1252 e acute", "k=caf\xE9", Page::kWindows1252, Page::kWindows1252, "k=caf\u00E9"},
    {"windows-1252 high controls", "\x80\x9C\x9F", Page::kWindows1252, Page::kWindows1252,
     "\u20AC\u0153\u0178"},
    {"windows-1252 undefined bytes", "\x81\x8D\x8F\x90\x9D", Page::kWindows1252, Page::kWindows1252,
     nullptr},
    {"utf-8 e acute", "k=caf\xC3\xA9", Page::kUtf8, Page::kUtf8, "k=caf\u00E9"},
    {"utf-8 four bytes", "\xF0\x9F\x99\x82", Page::kUtf8, Page::kUtf8, "\U0001F642"},
    {"utf-8 with an invalid byte", "caf\xC3\xA9 \xE9", Page::kUtf8, Page::kWindows1252, nullptr},
    {"utf-8 cut short at the end", "caf\xC3\xA9 \xE2\x82", Page::kUtf8, Page::kWindows1252,
     nullptr},
    {"utf-8 lead then ascii", "\xC3x", Page::kWindows1252, Page::kWindows1252, "\u00C3x"},
    {"overlong form", "\xC0\xAF", Page::kWindows1252, Page::kWindows1252, "\u00C0\u00AF"},
    {"encoded surrogate", "\xED\xA0\x80", Page::kWindows1252, Page::kWindows1252,
     "\u00ED\u00A0\u20AC"},
    {"nul and ascii", "a\0b"sv, Page::kUtf8, Page::kWindows1252, nullptr},
};

}  // namespace encodingcases
