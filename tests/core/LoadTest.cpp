#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestFixture.h"

namespace {

using namespace filetest;

TEST_F(ConfigFileTest, LoadsEveryByteExactly) {
  const std::string cases[] = {"", "a", "a\r\nb", "a\r\nb\r\n", "\0\0x\0"s, EveryByte()};
  for (const std::string& bytes : cases) {
    Write(dir_ / "a.cfg", bytes);
    EXPECT_EQ(Load(dir_ / "a.cfg"), bytes);
  }
}

TEST_F(ConfigFileTest, ContinuesShortReads) {
  FaultyFileSystem system;
  system.maxPerCall = 3;
  Write(dir_ / "a.cfg", EveryByte());
  EXPECT_EQ(Load(dir_ / "a.cfg", kNoLimit, system), EveryByte());
}

TEST_F(ConfigFileTest, RefusesAFileLargerThanTheCapacity) {
  Write(dir_ / "a.cfg", "0123456789");
  EXPECT_EQ(Load(dir_ / "a.cfg", 10), "0123456789");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", 9); }), "Le texte dépasse la capacité du mémo");
}

// No memory for the text is the same failure as a text too large, and nothing is read.
TEST_F(ConfigFileTest, AFileThereIsNoMemoryForIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on a failed allocation instead of throwing";
#endif
  FaultyFileSystem system;
  system.claimedSize = std::uint64_t{1} << 46;
  Write(dir_ / "a.cfg", "small");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            "Le texte dépasse la capacité du mémo");
}

TEST_F(ConfigFileTest, LoadFailuresNameTheFullPathAndTheReason) {
  Write(dir_ / "locked.cfg", "x");
  const int holder = open((dir_ / "locked.cfg").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.cfg");

  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.cfg", "No such file or directory"},
      {"folder.cfg", "Is a directory"},
      {"pipe.cfg", "Invalid argument"},  // and does not wait for a writer
      {"locked.cfg", "Resource temporarily unavailable"},
      {"missing/a.cfg", "No such file or directory"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf([&] { Load(dir_ / c.name); }), OpenMessage(dir_ / c.name, c.reason));
  close(holder);
}

TEST_F(ConfigFileTest, ARelativePathIsShownInFull) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const std::string message = MessageOf([] { Load("./sub/../none.cfg"); });
  fs::current_path(previous);
  EXPECT_EQ(message, OpenMessage(dir_ / "none.cfg", "No such file or directory"));
}

TEST_F(ConfigFileTest, AReadFailureIsReportedWithItsReason) {
  FaultyFileSystem system;
  system.failRead = true;
  Write(dir_ / "a.cfg", "abc");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            OpenMessage(dir_ / "a.cfg", "Input/output error"));
}

TEST_F(ConfigFileTest, AnUnreadableFileIsRefused) {
  if (IsRoot()) GTEST_SKIP() << "root reads every file, so no file is unreadable here";
  Write(dir_ / "secret.cfg", "x");
  fs::permissions(dir_ / "secret.cfg", fs::perms::none);
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "secret.cfg"); }),
            OpenMessage(dir_ / "secret.cfg", "Permission denied"));
}

}  // namespace
