/*
 * Checks the last error code, the system's error text, the immediate exit and the path of the
 * running program.
 */
#include "sys/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

TEST(LastError, IsTheCodeOfTheLastFailedCall) {
  EXPECT_EQ(open("/nonexistent-folder/x", O_RDONLY), -1);
  EXPECT_EQ(sys::GetLastError(), sys::DWORD{ENOENT});
  // A second failure with another code shows that the newer one replaces ENOENT.
  EXPECT_EQ(close(-1), -1);
  EXPECT_EQ(sys::GetLastError(), sys::DWORD{EBADF});
}

TEST(SystemErrorText, IsTheSystemsOwnWording) {
  std::setlocale(LC_ALL, "C");
  for (const int code : {ENOENT, EACCES, EISDIR}) {
    EXPECT_EQ(sys::SystemErrorText(code), std::strerror(code)) << code;
    // Wording that ignored the code would match the text for 0.
    EXPECT_NE(sys::SystemErrorText(code), std::strerror(0)) << code;
  }
}

// The process ends with the code given, without running exit handlers or flushing stdio.
TEST(ExitProcessDeathTest, EndsAtOnceWithTheLow8Bits) {
  // 256 + 18 is 274, whose low 8 bits are 18. The pattern "^$" wants stderr empty, so a handler
  // that ran would fail the test.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handler ran", stderr); });
        sys::ExitProcess(256 + 18);
      },
      testing::ExitedWithCode(18), "^$");
}

TEST(OwnModulePath, IsThisTestProgram) {
  const std::string path = sys::OwnModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "sys_tests");
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

}  // namespace
