/*
 * Checks how ui::OneLocalFile turns a dropped list of URIs into the path of one local file. A
 * table pairs each list with the path it must give or with the refusal expected, and a single test
 * runs every row, so a new rule for such lists needs only a new row.
 */
#include "common/DroppedFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ListCase {
  const char* what;
  std::string_view list;
  // std::nullopt means the list is refused; an empty path would not compare equal to it.
  std::optional<std::string> path;
};

// Escapes become raw bytes, valid UTF-8 or not, with hex digits in either case: "%C3%A9%20%25%ff"
// gives C3 A9, a space, a percent sign and FF.
const ListCase kCases[] = {
    {"a file manager's one file", "file:///home/u/a.cfg\r\n", "/home/u/a.cfg"},
    {"without the final line end", "file:///home/u/a.cfg", "/home/u/a.cfg"},
    {"lines ended by LF alone", "# from a file manager\nfile:///a.cfg\n", "/a.cfg"},
    {"this machine by name", "file://localhost/etc/x.cfg", "/etc/x.cfg"},
    {"the scheme and host in capitals", "FILE://LOCALHOST/x.cfg", "/x.cfg"},
    {"no authority", "file:/tmp/x.cfg", "/tmp/x.cfg"},
    {"escapes decoded to the name's bytes", "file:///t/%C3%A9%20%25%ff.cfg",
     "/t/\xc3\xa9 %\xff.cfg"},
    {"a comment and a blank line around it", "#c\r\n\r\nfile:///a\r\n", "/a"},
    {"two files", "file:///a.cfg\r\nfile:///b.cfg\r\n", std::nullopt},
    {"nothing but a comment", "# file:///a.cfg\r\n", std::nullopt},
    {"empty", "", std::nullopt},
    {"another machine", "file://server/share/a.cfg", std::nullopt},
    {"a host that only starts like this machine's", "file://localhostile/a.cfg", std::nullopt},
    {"another scheme", "https://example.org/a.cfg", std::nullopt},
    {"a folder", "file:///home/u/", std::nullopt},
    {"the root", "file:///", std::nullopt},
    {"a relative path", "file:a.cfg", std::nullopt},
    {"a NUL escaped", "file:///a%00b", std::nullopt},
    {"a broken escape", "file:///a%4", std::nullopt},
    {"an escape that is no hex", "file:///a%zz", std::nullopt},
    {"a query", "file:///a.cfg?x=1", std::nullopt},
    {"a fragment", "file:///a.cfg#top", std::nullopt},
};

TEST(DroppedFiles, OnlyOneFileOfThisMachineIsTaken) {
  for (const ListCase& c : kCases) EXPECT_EQ(ui::OneLocalFile(c.list), c.path) << c.what;
}

}  // namespace
