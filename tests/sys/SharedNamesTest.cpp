// The names that both systems derive alike: this table runs on Linux and on Windows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/LockName.h"
#include "common/TemporaryName.h"

namespace {

using namespace std::literals;

std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

TEST(LockName, IsTheNameOrAPrefixWithTheHashOfTheWhole) {
  const std::string_view linuxForbidden = "/\0"sv;
  const std::string_view windowsForbidden = "\\\0"sv;
  struct Case {
    const char* why;
    std::string name;
    std::size_t room;
    std::string_view forbidden;
    std::string expected;
  };
  const Case cases[] = {
      {"short", "tarnwick", 255, linuxForbidden, "tarnwick"},
      {"separators, Linux", "a/b\\c\0d"s, 255, linuxForbidden, "a_b\\c_d"},
      {"separators, Windows", "a/b\\c\0d"s, 253, windowsForbidden, "a/b_c_d"},
      {"exactly the room", Repeated('k', 255), 255, linuxForbidden, Repeated('k', 255)},
      {"one past the room", Repeated('k', 256), 255, linuxForbidden,
       Repeated('k', 238) + "-9464fb8317157025"},
      {"long, Linux", Repeated('k', 300), 255, linuxForbidden,
       Repeated('k', 238) + "-1f2d4d02dcfcfcf1"},
      {"long, Windows", Repeated('k', 300), 253, windowsForbidden,
       Repeated('k', 236) + "-1f2d4d02dcfcfcf1"},
      {"one past the Windows room", Repeated('k', 254), 253, windowsForbidden,
       Repeated('k', 236) + "-b1ff9740e2f15ccf"},
      // The hash is of the name as given, before its separators are replaced.
      {"long, all separators", Repeated('/', 300), 255, linuxForbidden,
       Repeated('_', 238) + "-d185632f296fe329"},
  };
  for (const Case& c : cases) {
    const std::string name = sys::LockName(c.name, c.room, c.forbidden);
    EXPECT_EQ(name, c.expected) << c.why;
    EXPECT_LE(name.size(), c.room) << c.why;
  }
}

TEST(TemporaryName, IsHiddenBesideTheTargetAndNamedAfterIt) {
  struct Case {
    std::string folder;
    std::string name;
    std::string suffix;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/x/", "a.cfg", "XXXXXX", "/tmp/x/.a.cfg.tarnwick-XXXXXX"},
      {"", "a.cfg", "0123abcd", ".a.cfg.tarnwick-0123abcd"},
      {"C:\\data\\", "a.cfg", "0123abcd", "C:\\data\\.a.cfg.tarnwick-0123abcd"},
      // The longest file name is 255 characters; the folder does not count.
      {"/f/", Repeated('n', 238), "XXXXXX", "/f/." + Repeated('n', 238) + ".tarnwick-XXXXXX"},
      {"/f/", Repeated('n', 239), "XXXXXX", "/f/.tarnwick-XXXXXX"},
      {"C:\\", Repeated('n', 237), "0123abcd", "C:\\.tarnwick-0123abcd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys::TemporaryName(c.folder, c.name, c.suffix), c.expected) << c.name.size();
}

// A stranded copy is known by its whole name: the target's, the program's, and a suffix of
// the right size made of letters and digits. Other programs' hidden files do not match.
TEST(TemporaryName, OnlyACopysOwnNameIsTakenForOne) {
  struct Case {
    std::string entry;
    std::string name;
    bool copy;
  };
  const Case cases[] = {
      {".a.cfg.tarnwick-Ab3xZ9", "a.cfg", true},
      {".a.cfg.tarnwick-Ab3xZ", "a.cfg", false},    // too short
      {".a.cfg.tarnwick-Ab3xZ90", "a.cfg", false},  // too long
      {".a.cfg.tarnwick-Ab3x.9", "a.cfg", false},   // not a letter or a digit
      {".a.cfg.Ab3xZ9", "a.cfg", false},            // another program's pattern
      {".b.cfg.tarnwick-Ab3xZ9", "a.cfg", false},   // another target's copy
      {"a.cfg.tarnwick-Ab3xZ9", "a.cfg", false},    // not hidden
      {".a.cfg.tarnwick-Ab3xZ9", "cfg", false},
      {".tarnwick-Ab3xZ9", Repeated('n', 239), true},  // a name too long to be repeated
      {".tarnwick-Ab3xZ9", "a.cfg", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys::IsTemporaryNameOf(c.entry, c.name, 6), c.copy) << c.entry;
}

}  // namespace
