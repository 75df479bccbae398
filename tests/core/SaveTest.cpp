#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTestFixture.h"

namespace {

using namespace filetest;

TEST_F(ConfigFileTest, SavesAndLoadsBackByteForByte) {
  const std::string cases[] = {"a", "a\r\nb", "a\r\nb\r\n", "\0\r\n\0"s, EveryByte()};
  for (const std::string& bytes : cases) {
    Save(dir_ / "a.cfg", bytes);
    EXPECT_EQ(Contents(dir_ / "a.cfg"), bytes);
    EXPECT_EQ(Load(dir_ / "a.cfg"), bytes);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
}

// Paths are limited by the system alone, not by an older 260-character limit.
TEST_F(ConfigFileTest, ALongPathLoadsAndSaves) {
  fs::path folder = dir_;
  for (int i = 0; i < 4; ++i) folder /= std::string(100, char('a' + i));
  fs::create_directories(folder);
  const fs::path path = folder / "settings.cfg";
  ASSERT_GT(path.string().size(), 400u);
  Save(path, "long\r\n");
  EXPECT_EQ(Load(path), "long\r\n");
}

TEST_F(ConfigFileTest, ANewFileGetsTheUsualPermissions) {
  Save(dir_ / "new.cfg", "x");
  EXPECT_EQ(fs::status(dir_ / "new.cfg").permissions(), fs::perms(0644));
}

TEST_F(ConfigFileTest, ReplacingKeepsThePermissions) {
  Write(dir_ / "a.cfg", "old content");
  fs::permissions(dir_ / "a.cfg", fs::perms(0640));
  Save(dir_ / "a.cfg", "new");
  EXPECT_EQ(Contents(dir_ / "a.cfg"), "new");
  EXPECT_EQ(fs::status(dir_ / "a.cfg").permissions(), fs::perms(0640));
}

TEST_F(ConfigFileTest, ContinuesShortWrites) {
  FaultyFileSystem system;
  system.maxPerCall = 5;
  Save(dir_ / "a.cfg", EveryByte(), system);
  EXPECT_EQ(Contents(dir_ / "a.cfg"), EveryByte());
}

TEST_F(ConfigFileTest, AWriteFailingHalfwayLeavesTheOldFileWhole) {
  Write(dir_ / "a.cfg", "old content");
  FaultyFileSystem system;
  system.failWriteAfter = 4;
  EXPECT_EQ(MessageOf([&] { Save(dir_ / "a.cfg", "new content, longer", system); }),
            "Erreur d'écriture dans le flux");
  EXPECT_EQ(Contents(dir_ / "a.cfg"), "old content");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
}

TEST_F(ConfigFileTest, AFailedSaveToANewNameLeavesNoFile) {
  FaultyFileSystem system;
  system.failWriteAfter = 0;
  EXPECT_EQ(MessageOf([&] { Save(dir_ / "new.cfg", "text", system); }),
            "Erreur d'écriture dans le flux");
  EXPECT_TRUE(Names().empty());
}

TEST_F(ConfigFileTest, AFullDeviceGivesTheWriteMessage) {
  EXPECT_EQ(MessageOf([] { Save("/dev/full", "text"); }), "Erreur d'écriture dans le flux");
}

TEST_F(ConfigFileTest, SaveFailuresNameTheFullPathAndTheReason) {
  fs::create_directory(dir_ / "folder.cfg");
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  Write(dir_ / "locked.cfg", "keep");
  const int holder = open((dir_ / "locked.cfg").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);

  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"folder.cfg", "Is a directory"},
      {"pipe.cfg", "No such device or address"},  // no reader: refused at once
      {"locked.cfg", "Resource temporarily unavailable"},
      {"missing/a.cfg", "No such file or directory"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf([&] { Save(dir_ / c.name, "text"); }),
              CreateMessage(dir_ / c.name, c.reason));
  close(holder);
  EXPECT_EQ(Contents(dir_ / "locked.cfg"), "keep");
}

TEST_F(ConfigFileTest, ReadOnlyPlacesAreRefused) {
  if (IsRoot()) GTEST_SKIP() << "root writes everywhere, so nothing is read-only here";
  Write(dir_ / "ro.cfg", "keep");
  fs::permissions(dir_ / "ro.cfg", fs::perms(0444));
  EXPECT_EQ(MessageOf([&] { Save(dir_ / "ro.cfg", "new"); }),
            CreateMessage(dir_ / "ro.cfg", "Permission denied"));
  EXPECT_EQ(Contents(dir_ / "ro.cfg"), "keep");

  fs::permissions(dir_, fs::perms(0555));
  EXPECT_EQ(MessageOf([&] { Save(dir_ / "new.cfg", "new"); }),
            CreateMessage(dir_ / "new.cfg", "Permission denied"));
}

TEST_F(ConfigFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  if (IsRoot()) GTEST_SKIP() << "root writes everywhere, so no folder is read-only here";
  Write(dir_ / "a.cfg", "old content");
  fs::permissions(dir_, fs::perms(0555));
  Save(dir_ / "a.cfg", "new");
  EXPECT_EQ(Contents(dir_ / "a.cfg"), "new");
}

TEST_F(ConfigFileTest, LinksKeepTheirIdentity) {
  Write(dir_ / "real.cfg", "old content");
  fs::create_symlink("real.cfg", dir_ / "link.cfg");
  Save(dir_ / "link.cfg", "through the link");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.cfg"));
  EXPECT_EQ(Contents(dir_ / "real.cfg"), "through the link");

  fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
  const auto inode = fs::hard_link_count(dir_ / "real.cfg");
  Save(dir_ / "other.cfg", "both names");
  EXPECT_EQ(Contents(dir_ / "real.cfg"), "both names");
  EXPECT_EQ(fs::hard_link_count(dir_ / "real.cfg"), inode);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.cfg", "other.cfg", "real.cfg"}));
}

}  // namespace
