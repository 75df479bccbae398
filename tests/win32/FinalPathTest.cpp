// Where a symbolic link ends, in the form that the program's file functions take.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/FinalPath.h"

namespace {

// A path of `size` characters on drive C:.
std::string OnDrive(std::size_t size) { return "C:\\" + std::string(size - 3, 'n'); }

// A path of `size` characters on a share.
std::string OnShare(std::size_t size) {
  return "\\\\server\\share\\" + std::string(size - 15, 'n');
}

TEST(DosPathOf, IsTheFinalPathWithoutItsLongFormWhereItFits) {
  struct Case {
    std::string final;
    bool has;
    std::string path;
  };
  const Case cases[] = {
      {"\\\\?\\C:\\data\\a.cfg", true, "C:\\data\\a.cfg"},
      {"\\\\?\\z:\\a.cfg", true, "z:\\a.cfg"},
      {"\\\\?\\UNC\\server\\share\\a.cfg", true, "\\\\server\\share\\a.cfg"},
      // The longest that the file functions take, with the final NUL.
      {"\\\\?\\" + OnDrive(MAX_PATH - 1), true, OnDrive(MAX_PATH - 1)},
      {"\\\\?\\" + OnDrive(MAX_PATH), false, ""},
      {"\\\\?\\UNC" + OnShare(MAX_PATH - 1).substr(1), true, OnShare(MAX_PATH - 1)},
      {"\\\\?\\UNC" + OnShare(MAX_PATH).substr(1), false, ""},
      // A volume without a drive letter, or what the function never gives.
      {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\a.cfg", false, ""},
      {"\\\\?\\C:a.cfg", false, ""},
      {"C:\\data\\a.cfg", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string path = "untouched";
    EXPECT_EQ(sys::DosPathOf(c.final, path), c.has) << c.final;
    EXPECT_EQ(path, c.has ? c.path : "untouched") << c.final;
  }
}

}  // namespace
