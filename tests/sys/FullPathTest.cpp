/*
 * Runs sys::LexicalFullPath over a table of paths, each with a current folder, and compares every
 * answer with the full path expected.
 */
#include <gtest/gtest.h>

#include "sys/Files.h"

namespace {

struct PathCase {
  const char* path;
  const char* current;
  const char* full;
};

TEST(FullPath, IsResolvedOnTheTextAlone) {
  // From /home/u, four ".." climb past the root and stay there, giving /a.cfg. A closing slash is
  // kept, and an empty path gains one.
  const PathCase cases[] = {
      {"a.cfg", "/home/u", "/home/u/a.cfg"},
      {"/etc/x.cfg", "/home/u", "/etc/x.cfg"},
      {"./sub//a.cfg", "/home/u", "/home/u/sub/a.cfg"},
      {"../a.cfg", "/home/u", "/home/a.cfg"},
      {"../../../../a.cfg", "/home/u", "/a.cfg"},
      {"sub/../../v/./a.cfg", "/home/u", "/home/v/a.cfg"},
      {"", "/home/u", "/home/u/"},
      {"sub/", "/home/u", "/home/u/sub/"},
      {"/", "/home/u", "/"},
      {"..", "/", "/"},
      {"a\\b:c.cfg", "/w", "/w/a\\b:c.cfg"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(sys::LexicalFullPath(c.path, c.current), c.full) << c.path << " in " << c.current;
}

}  // namespace
