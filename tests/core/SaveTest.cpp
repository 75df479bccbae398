#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <thread>

#include "ChildProcess.h"
#include "FileTestFixture.h"
#include "Mounts.h"

namespace {

using namespace filetest;

const std::string kWriteFailed = "Erreur d'écriture dans le flux";

ino_t Inode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// The text of a save: "saved", or the message it failed with.
std::string Outcome(const std::function<void()>& save) {
  try {
    save();
    return "saved";
  } catch (const FileError& error) {
    return error.what();
  }
}

// `count` bytes of CR LF lines.
std::string Lines(std::size_t count) {
  std::string text;
  while (text.size() < count) text += "key_" + std::to_string(text.size()) + " = value\r\n";
  text.resize(count);
  return text;
}

// Fills the file system of `path` with a file of that name until no byte more fits.
void Fill(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  close(fd);
}

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  char value[4096];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, std::size_t(size));
}

bool SetAttribute(const fs::path& path, const char* name, std::string_view value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// An access list as the system stores it in an extended attribute.
struct AclEntry {
  std::uint16_t tag;  // 1 owner, 2 a user, 4 owning group, 8 a group, 0x10 mask, 0x20 others
  std::uint16_t permissions;
  std::uint32_t id = 0xFFFFFFFF;
};
std::string AclBytes(std::initializer_list<AclEntry> entries) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(char((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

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
    int error;
  };
  const Case cases[] = {
      {"folder.cfg", EISDIR},
      {"pipe.cfg", ENXIO},      // no reader: refused at once
      {"locked.cfg", ETXTBSY},  // held past the wait: in use
      {"missing/a.cfg", ENOENT},
  };
  for (const Case& c : cases) {
    FaultyFileSystem system;
    EXPECT_EQ(FailureOf([&] { Save(dir_ / c.name, "text", system); }),
              CreateFailure(dir_ / c.name, c.error));
    // Only a file that another program holds is waited for.
    EXPECT_EQ(system.pauses, c.error == ETXTBSY ? cfgfile::kBusyWait / sys::kRetryPause : 0)
        << c.name;
  }
  close(holder);
  EXPECT_EQ(Contents(dir_ / "locked.cfg"), "keep");
}

TEST_F(ConfigFileTest, ReadOnlyPlacesAreRefused) {
  if (IsRoot()) GTEST_SKIP() << "root writes everywhere, so nothing is read-only here";
  Write(dir_ / "ro.cfg", "keep");
  fs::permissions(dir_ / "ro.cfg", fs::perms(0444));
  EXPECT_EQ(FailureOf([&] { Save(dir_ / "ro.cfg", "new"); }),
            CreateFailure(dir_ / "ro.cfg", EACCES));
  EXPECT_EQ(Contents(dir_ / "ro.cfg"), "keep");

  fs::permissions(dir_, fs::perms(0555));
  EXPECT_EQ(FailureOf([&] { Save(dir_ / "new.cfg", "new"); }),
            CreateFailure(dir_ / "new.cfg", EACCES));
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

// Every way to writing in place secures the room first: when it cannot, the old bytes stay.
TEST_F(ConfigFileTest, WritingInPlaceWithoutRoomLeavesTheOldBytes) {
  const std::string old = "old content\r\nkept\r\n";
  struct Case {
    const char* why;
    std::function<void(FaultyFileSystem&)> make;
    const char* name;
  };
  const Case cases[] = {
      {"a symbolic link to a file with two names", [](FaultyFileSystem&) {}, "link.cfg"},
      {"a second hard link", [](FaultyFileSystem&) {}, "other.cfg"},
      {"a folder refusing new files", [](FaultyFileSystem& s) { s.failTemporary = EACCES; },
       "real.cfg"},
      {"attributes a copy cannot take", [](FaultyFileSystem& s) { s.failCopyAttributes = EPERM; },
       "real.cfg"},
      {"a target nothing moves over", [](FaultyFileSystem& s) { s.failReplace = EBUSY; },
       "real.cfg"},
  };
  Write(dir_ / "real.cfg", old);
  fs::create_symlink("real.cfg", dir_ / "link.cfg");
  fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
  for (const Case& c : cases) {
    FaultyFileSystem system;
    c.make(system);
    system.failReserve = ENOSPC;
    EXPECT_EQ(Outcome([&] { Save(dir_ / c.name, Lines(100000), system); }), kWriteFailed) << c.why;
    EXPECT_EQ(Contents(dir_ / "real.cfg"), old) << c.why;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.cfg", "other.cfg", "real.cfg"}));
}

// On a disk really full: the text does not fit, and the old one is still there.
TEST_F(ConfigFileTest, AFullDiskLeavesAFileWrittenInPlaceAsItWas) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  Mounts mounts;
  if (!mounts.Tmpfs(disk, "size=256k"))
    GTEST_SKIP() << "this process may not mount a small file system to fill";
  const std::string old = Lines(20000);
  Write(disk / "real.cfg", old);
  fs::create_symlink("real.cfg", disk / "link.cfg");
  fs::create_hard_link(disk / "real.cfg", disk / "other.cfg");
  Fill(disk / "filler");
  for (const char* name : {"link.cfg", "other.cfg"}) {
    EXPECT_EQ(Outcome([&] { Save(disk / name, Lines(100000)); }), kWriteFailed) << name;
    EXPECT_EQ(Contents(disk / "real.cfg"), old) << name;
  }
  // A shorter text needs no more room: it is written.
  Save(disk / "link.cfg", "short\r\n");
  EXPECT_EQ(Contents(disk / "other.cfg"), "short\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "link.cfg", "other.cfg", "real.cfg"}));
}

// Writing in place gives exactly the new bytes, longer or shorter, and is made durable.
TEST_F(ConfigFileTest, WritingInPlaceGivesTheExactBytesAndFlushes) {
  Write(dir_ / "real.cfg", "old");
  fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
  const ino_t inode = Inode(dir_ / "real.cfg");
  for (const std::string& bytes : {Lines(70000), "\0\r\n"s, EveryByte(), ""s}) {
    Save(dir_ / "other.cfg", bytes);
    EXPECT_EQ(Contents(dir_ / "real.cfg"), bytes);
    EXPECT_EQ(Inode(dir_ / "other.cfg"), inode);
  }
  FaultyFileSystem system;
  system.failFlush = EIO;
  EXPECT_EQ(Outcome([&] { Save(dir_ / "other.cfg", "text", system); }), kWriteFailed);
  EXPECT_EQ(fs::hard_link_count(dir_ / "real.cfg"), 2u);
}

// Whatever ends a save early, memory running short included, leaves no named copy and no
// file that the save made.
TEST_F(ConfigFileTest, AnyFailureLeavesNoCopyAndNoNewFile) {
  Write(dir_ / "a.cfg", "old");
  for (const char* name : {"a.cfg", "new.cfg"}) {
    FaultyFileSystem system;
    system.namedCopies = true;
    system.beforeStep = [](std::string_view step) {
      if (step == "write") throw std::bad_alloc();
    };
    EXPECT_THROW(Save(dir_ / name, "text", system), std::bad_alloc) << name;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << name;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), "old") << name;
  }
}

// A text held in pieces is written as they come: large ones as they are, short ones (as many
// edits leave) gathered, so that neither the bytes nor the number of writes depend on them.
TEST_F(ConfigFileTest, APiecedTextIsWrittenWholeInFewWrites) {
  const std::string big = Lines(200000);
  const std::vector<std::string_view> manyShort(30000, "k=v\r\n");
  struct Case {
    const char* name;
    std::vector<std::string_view> pieces;
    int mostWrites;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {big}, 1},
      {"many short", manyShort, 3},
      {"short, large, short", {"a", "b", big, "\0"sv, "c"}, 3},
      {"around a gathered block",
       {std::string_view(big).substr(0, cfgfile::kGatheredBytes - 1), "xy", "z"},
       2},
  };
  Write(dir_ / "real.cfg", "old");
  fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string_view piece : c.pieces) joined += piece;
    // By a copy that replaces the file, and in place through a second name.
    for (const char* name : {"a.cfg", "other.cfg"}) {
      FaultyFileSystem system;
      Save(dir_ / name, std::span<const std::string_view>(c.pieces), system);
      EXPECT_EQ(Contents(dir_ / name), joined) << c.name << ", " << name;
      EXPECT_LE(system.writeCalls, c.mostWrites) << c.name << ", " << name;
    }
  }
}

// Only a refusal of new files leads to writing in place; a want of room or of descriptors
// fails the save, with its reason, and leaves the old file as it was.
TEST_F(ConfigFileTest, ACopyThatCannotBeMadeForWantOfRoomFailsTheSave) {
  struct Case {
    int error;
    bool inPlace;
  };
  const Case cases[] = {
      {EACCES, true},  {EPERM, true},   {EROFS, true},   {ENOSPC, false},
      {EDQUOT, false}, {EMFILE, false}, {ENFILE, false},
  };
  for (const Case& c : cases) {
    Write(dir_ / "a.cfg", "old content");
    const ino_t inode = Inode(dir_ / "a.cfg");
    FaultyFileSystem system;
    system.failTemporary = c.error;
    if (!c.inPlace) {
      EXPECT_EQ(FailureOf([&] { Save(dir_ / "a.cfg", "new", system); }),
                CreateFailure(dir_ / "a.cfg", c.error));
      EXPECT_EQ(Contents(dir_ / "a.cfg"), "old content") << c.error;
    } else {
      EXPECT_EQ(Outcome([&] { Save(dir_ / "a.cfg", "new", system); }), "saved") << c.error;
      EXPECT_EQ(Contents(dir_ / "a.cfg"), "new") << c.error;
      EXPECT_EQ(Inode(dir_ / "a.cfg"), inode) << c.error;
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << c.error;
  }
}

// Each step of a save that can fail, by a copy and in place: the outcome with its system
// code, the bytes the file holds after it, and whether the copy replaced it. Only a copy that
// cannot carry what the file carries (another owner, set-id bits) leads to writing in place.
TEST_F(ConfigFileTest, EachFailingStepOfASaveHasItsOutcome) {
  const std::string old = "old content, longer\r\n";
  const std::string text = "new\r\n";
  struct Case {
    const char* why;
    const char* name;  // real.cfg is replaced; other.cfg, a second name of it, written in place
    std::function<void(FaultyFileSystem&)> make;
    Failure outcome;
    std::string contents;
    bool replaced;
  };
  const Failure saved{"saved", 0};
  const Case cases[] = {
      {"nothing fails", "real.cfg", [](FaultyFileSystem&) {}, saved, text, true},
      {"writing the copy",
       "real.cfg",
       [](FaultyFileSystem& s) { s.failWriteAfter = 2; },
       {kWriteFailed, ENOSPC},
       old,
       false},
      {"flushing the copy",
       "real.cfg",
       [](FaultyFileSystem& s) { s.failFlush = EIO; },
       {kWriteFailed, EIO},
       old,
       false},
      {"flushing a named copy",
       "real.cfg",
       [](FaultyFileSystem& s) { s.failFlush = EIO, s.namedCopies = true; },
       {kWriteFailed, EIO},
       old,
       false},
      {"replacing",
       "real.cfg",
       [](FaultyFileSystem& s) { s.failReplace = EIO; },
       {kWriteFailed, EIO},
       old,
       false},
      {"replacing by a named copy",
       "real.cfg",
       [](FaultyFileSystem& s) { s.failReplace = ENOSPC, s.namedCopies = true; },
       {kWriteFailed, ENOSPC},
       old,
       false},
      {"another owner, whom the copy cannot take", "real.cfg",
       [](FaultyFileSystem& s) { s.failCopyAttributes = EPERM; }, saved, text, false},
      {"another owner, a named copy", "real.cfg",
       [](FaultyFileSystem& s) { s.failCopyAttributes = EPERM, s.namedCopies = true; }, saved, text,
       false},
      {"set-id bits that writing dropped", "real.cfg",
       [](FaultyFileSystem& s) { s.failCopyAttributes = EPERM, s.failCopyAttributesAt = 2; }, saved,
       text, false},
      {"securing the room in place",
       "other.cfg",
       [](FaultyFileSystem& s) { s.failReserve = ENOSPC; },
       {kWriteFailed, ENOSPC},
       old,
       false},
      {"writing in place",
       "other.cfg",
       [](FaultyFileSystem& s) { s.failWriteAfter = 0; },
       {kWriteFailed, ENOSPC},
       old,
       false},
      // The text is written over the old bytes; only their end stays.
      {"cutting in place",
       "other.cfg",
       [](FaultyFileSystem& s) { s.failTruncate = EIO; },
       {kWriteFailed, EIO},
       text + old.substr(text.size()),
       false},
      {"flushing in place",
       "other.cfg",
       [](FaultyFileSystem& s) { s.failFlush = EIO; },
       {kWriteFailed, EIO},
       text,
       false},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "other.cfg");
    Write(dir_ / "real.cfg", old);
    fs::permissions(dir_ / "real.cfg", fs::perms(0640));
    const bool inPlace = c.name == "other.cfg"s;
    if (inPlace) fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
    const ino_t inode = Inode(dir_ / "real.cfg");
    FaultyFileSystem system;
    c.make(system);
    Failure outcome = saved;
    try {
      Save(dir_ / c.name, text, system);
    } catch (const FileError& error) {
      outcome = {error.what(), error.Code()};
    }
    EXPECT_EQ(outcome, c.outcome) << c.why;
    EXPECT_EQ(Contents(dir_ / "real.cfg"), c.contents) << c.why;
    EXPECT_EQ(Inode(dir_ / "real.cfg") != inode, c.replaced) << c.why;
    EXPECT_EQ(fs::status(dir_ / "real.cfg").permissions(), fs::perms(0640)) << c.why;
    EXPECT_EQ(Names(), inPlace ? (std::vector<std::string>{"other.cfg", "real.cfg"})
                               : std::vector<std::string>{"real.cfg"})
        << c.why;
  }
}

// A folder whose file system has no inode left takes no copy: the save fails, the file kept.
TEST_F(ConfigFileTest, NoInodeLeftFailsTheSaveAndKeepsTheFile) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  Mounts mounts;
  if (!mounts.Tmpfs(disk, "nr_inodes=2"))
    GTEST_SKIP() << "this process may not mount a file system with few inodes";
  Write(disk / "a.cfg", "old content");
  ASSERT_LT(open((disk / "b.cfg").c_str(), O_WRONLY | O_CREAT, 0600), 0);
  ASSERT_EQ(errno, ENOSPC);
  EXPECT_EQ(FailureOf([&] { Save(disk / "a.cfg", "new"); }), CreateFailure(disk / "a.cfg", ENOSPC));
  EXPECT_EQ(Contents(disk / "a.cfg"), "old content");
}

// A target that nothing can be moved over is written in place; another failure to move
// fails the save. No copy is left either way.
TEST_F(ConfigFileTest, ATargetThatCannotBeReplacedIsWrittenInPlace) {
  struct Case {
    int error;
    bool namedCopies;
    const char* outcome;
    const char* contents;
  };
  const Case cases[] = {
      {EBUSY, false, "saved", "new"},
      {EXDEV, false, "saved", "new"},
      {EBUSY, true, "saved", "new"},
      {EIO, false, kWriteFailed.c_str(), "old content, longer"},
      {EIO, true, kWriteFailed.c_str(), "old content, longer"},
  };
  for (const Case& c : cases) {
    Write(dir_ / "a.cfg", "old content, longer");
    FaultyFileSystem system;
    system.failReplace = c.error;
    system.namedCopies = c.namedCopies;
    EXPECT_EQ(Outcome([&] { Save(dir_ / "a.cfg", "new", system); }), c.outcome) << c.error;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), c.contents) << c.error;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << c.error;
  }
}

// A file mounted over another name, as in containers, is saved through that name.
TEST_F(ConfigFileTest, AFileMountedOverAnotherIsSavedInPlace) {
  Write(dir_ / "outside.cfg", "old content, longer");
  Write(dir_ / "a.cfg", "hidden below");
  Mounts mounts;
  if (!mounts.Bind(dir_ / "outside.cfg", dir_ / "a.cfg"))
    GTEST_SKIP() << "this process may not mount a file over another";
  ASSERT_EQ(rename((dir_ / "outside.cfg").c_str(), (dir_ / "a.cfg").c_str()), -1);
  ASSERT_EQ(errno, EBUSY);
  Save(dir_ / "a.cfg", "new\r\n");
  EXPECT_EQ(Contents(dir_ / "outside.cfg"), "new\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.cfg", "outside.cfg"}));
}

// The copy that replaces a file carries its owner, group, permission bits and every extended
// attribute, and nothing that the file lacked.
TEST_F(ConfigFileTest, TheReplacementCarriesTheOldFilesAttributes) {
  Write(dir_ / "probe", "");
  if (!SetAttribute(dir_ / "probe", "user.probe", "1"))
    GTEST_SKIP() << "the file system here has no extended attributes: " << strerror(errno);
  fs::remove(dir_ / "probe");

  // Other owners and trusted attributes are for root alone.
  const uid_t owner = IsRoot() ? 1234 : geteuid();
  const gid_t group = IsRoot() ? 5678 : getegid();
  Write(dir_ / "a.cfg", "old");
  ASSERT_EQ(chown((dir_ / "a.cfg").c_str(), owner, group), 0);
  ASSERT_EQ(chmod((dir_ / "a.cfg").c_str(), 06640), 0);
  ASSERT_TRUE(SetAttribute(dir_ / "a.cfg", "user.note", "kept\0value"s));
  if (IsRoot()) {
    ASSERT_TRUE(SetAttribute(dir_ / "a.cfg", "trusted.mark", "x"));
  }
  const ino_t inode = Inode(dir_ / "a.cfg");
  Save(dir_ / "a.cfg", "new");
  struct stat status {};
  ASSERT_EQ(stat((dir_ / "a.cfg").c_str(), &status), 0);
  EXPECT_NE(status.st_ino, inode) << "replaced, not written in place";
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 07777, 06640u);
  EXPECT_EQ(Attribute(dir_ / "a.cfg", "user.note"), "kept\0value"s);
  if (IsRoot()) {
    EXPECT_EQ(Attribute(dir_ / "a.cfg", "trusted.mark"), "x");
  }
  EXPECT_EQ(Contents(dir_ / "a.cfg"), "new");
}

// The access list goes with the file, so no group gains write access from the mask, and a
// list the folder hands down never reaches a file that had none.
TEST_F(ConfigFileTest, TheReplacementKeepsTheAccessListAndGainsNone) {
  Write(dir_ / "probe", "");
  const std::string probe = AclBytes({{1, 6}, {4, 4}, {0x20, 0}});
  if (!SetAttribute(dir_ / "probe", kAccessAcl, probe))
    GTEST_SKIP() << "the file system here has no access lists: " << strerror(errno);
  fs::remove(dir_ / "probe");

  // The owning group may read; a named user may write, which makes the mask, and so the
  // group bits, read and write.
  const std::string shared = AclBytes({{1, 6}, {2, 6, 1234}, {4, 4}, {0x10, 6}, {0x20, 0}});
  Write(dir_ / "shared.cfg", "old");
  ASSERT_TRUE(SetAttribute(dir_ / "shared.cfg", kAccessAcl, shared));
  const auto before = Attribute(dir_ / "shared.cfg", kAccessAcl);
  ASSERT_EQ(fs::status(dir_ / "shared.cfg").permissions(), fs::perms(0660));
  const ino_t sharedInode = Inode(dir_ / "shared.cfg");
  Save(dir_ / "shared.cfg", "new");
  EXPECT_NE(Inode(dir_ / "shared.cfg"), sharedInode) << "replaced, not written in place";
  EXPECT_EQ(Attribute(dir_ / "shared.cfg", kAccessAcl), before);
  EXPECT_EQ(fs::status(dir_ / "shared.cfg").permissions(), fs::perms(0660));

  // A private file made before the folder handed a list down stays private.
  Write(dir_ / "private.cfg", "secret");
  fs::permissions(dir_ / "private.cfg", fs::perms(0600));
  ASSERT_TRUE(SetAttribute(dir_, kDefaultAcl,
                           AclBytes({{1, 7}, {2, 4, 1234}, {4, 5}, {0x10, 5}, {0x20, 5}})));
  Save(dir_ / "private.cfg", "still secret");
  EXPECT_EQ(Attribute(dir_ / "private.cfg", kAccessAcl), std::nullopt);
  EXPECT_EQ(fs::status(dir_ / "private.cfg").permissions(), fs::perms(0600));
  EXPECT_EQ(Contents(dir_ / "private.cfg"), "still secret");
  EXPECT_EQ(Names(), (std::vector<std::string>{"private.cfg", "shared.cfg"}));
}

// Past the file-size limit a save fails with the write message; the program goes on, and
// nothing is left behind.
TEST_F(ConfigFileTest, TheFileSizeLimitFailsTheSaveAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file before
  };
  const Case cases[] = {{"new.cfg", nullptr}, {"a.cfg", "old content"}, {"link.cfg", nullptr}};
  Write(dir_ / "a.cfg", "old content");
  fs::create_symlink("a.cfg", dir_ / "link.cfg");
  for (const Case& c : cases) {
    const ChildEnd end = InChild([&] {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 4096;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
      const std::string first = Outcome([&] { Save(dir_ / c.name, Lines(10000)); });
      return first + "|" + Outcome([&] { Save(dir_ / "small.cfg", "small"); });
    });
    EXPECT_FALSE(end.killed) << c.name;
    EXPECT_EQ(end.output, kWriteFailed + "|saved") << c.name;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), "old content") << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.cfg", "link.cfg", "small.cfg"})) << c.name;
    fs::remove(dir_ / "small.cfg");
  }
}

// The copy has no name while it is written, so a save killed at any step leaves nothing.
TEST_F(ConfigFileTest, AKilledSaveLeavesNoCopy) {
  Write(dir_ / "a.cfg", "old content");
  FaultyFileSystem watching;
  watching.maxPerCall = 4096;
  std::vector<std::vector<std::string>> seen;
  watching.beforeStep = [&](std::string_view) { seen.push_back(Names()); };
  Save(dir_ / "a.cfg", Lines(20000), watching);
  ASSERT_FALSE(seen.empty());
  for (const auto& names : seen) EXPECT_EQ(names, std::vector<std::string>{"a.cfg"});
  EXPECT_EQ(Contents(dir_ / "a.cfg"), Lines(20000));

  for (const char* step : {"write", "flush", "replace"}) {
    Write(dir_ / "a.cfg", "old content");
    const ChildEnd end = InChild([&] {
      FaultyFileSystem system;
      system.maxPerCall = 4096;
      int writes = 0;
      system.beforeStep = [&](std::string_view now) {
        if (now == step && (now != "write" || ++writes == 3)) raise(SIGKILL);
      };
      return Outcome([&] { Save(dir_ / "a.cfg", Lines(20000), system); });
    });
    EXPECT_TRUE(end.killed) << step;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), "old content") << step;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << step;
  }
}

// A FIFO with a blocking reader, and a writer held open so that the reader waits for the
// save's bytes and sees the end only once the holder is closed too.
void MakeWaitingPipe(const fs::path& path, int& reader, int& holder) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  holder = open(path.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
}

// Once open, a pipe is written as any file: a reader gets all of a text far larger than the
// pipe holds.
TEST_F(ConfigFileTest, APipeWithAReaderGetsTheWholeText) {
  int reader = -1, holder = -1;
  ASSERT_NO_FATAL_FAILURE(MakeWaitingPipe(dir_ / "pipe.cfg", reader, holder));
  std::string received;
  std::thread reading([&] {
    char buffer[8192];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
      received.append(buffer, std::size_t(got));
  });
  const std::string text = Lines(300000) + EveryByte();
  const std::string outcome = Outcome([&] { Save(dir_ / "pipe.cfg", text); });
  close(holder);
  reading.join();
  close(reader);
  EXPECT_EQ(outcome, "saved");
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text);
}

// A reader that leaves in the middle ends the save with the write message, not the program.
TEST_F(ConfigFileTest, APipeWhoseReaderLeavesGivesTheWriteMessage) {
  int reader = -1, holder = -1;
  ASSERT_NO_FATAL_FAILURE(MakeWaitingPipe(dir_ / "pipe.cfg", reader, holder));
  std::thread leaving([&] {
    char buffer[4096];
    const ssize_t got = read(reader, buffer, sizeof buffer);
    EXPECT_GT(got, 0);
    close(reader);
  });
  // More than the pipe holds, so the save still writes once the reader has gone.
  const std::string outcome = Outcome([&] { Save(dir_ / "pipe.cfg", Lines(300000)); });
  leaving.join();
  close(holder);
  EXPECT_EQ(outcome, kWriteFailed);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_NE(sigismember(&pending, SIGPIPE), 1) << "a broken pipe was left for later";
}

// The ways a save goes, each set up in a fresh folder: the bytes before and the text saved.
enum class Way { Replacing, NamedCopy, InPlaceLonger, InPlaceShorter, New, NewNamed, ThroughLink };

const std::string kOld = "old 0123456789\r\n";                    // 16 bytes
const std::string kLonger = "new text, longer than the old\r\n";  // 31 bytes
const std::string kShorter = "new\r\n";

struct WaySetUp {
  const char* saved;               // the name saved; "a.cfg" is the file that holds the text
  std::optional<std::string> old;  // a.cfg before; none for a new file
  std::string text;
  std::vector<std::string> names;  // the folder's names, a.cfg left aside
  bool namedCopies = false;
};

WaySetUp SetUpWay(Way way, const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  switch (way) {
    case Way::Replacing:
      Write(dir / "a.cfg", kOld);
      return {"a.cfg", kOld, kShorter, {}};
    case Way::NamedCopy:
      Write(dir / "a.cfg", kOld);
      return {"a.cfg", kOld, kShorter, {}, true};
    case Way::InPlaceLonger:
    case Way::InPlaceShorter:
      // A second name keeps the file from being replaced.
      Write(dir / "a.cfg", kOld);
      fs::create_hard_link(dir / "a.cfg", dir / "b.cfg");
      return {"b.cfg", kOld, way == Way::InPlaceLonger ? kLonger : kShorter, {"b.cfg"}};
    case Way::New:
      return {"a.cfg", std::nullopt, kShorter, {}};
    case Way::NewNamed:
      return {"a.cfg", std::nullopt, kShorter, {}, true};
    case Way::ThroughLink:
      Write(dir / "a.cfg", kOld);
      fs::create_symlink("a.cfg", dir / "link.cfg");
      return {"link.cfg", kOld, kShorter, {"link.cfg"}};
  }
  return {};
}

// The folder's names, a copy beside X shown as ".X.tarnwick-*" since its suffix is random.
std::vector<std::string> NamesShown(const fs::path& dir) {
  constexpr std::string_view kMark = ".tarnwick-";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename();
    const std::size_t mark = name.rfind(kMark);
    if (name.front() == '.' && mark != std::string::npos && mark > 0 &&
        name.size() == mark + kMark.size() + 6 &&
        std::all_of(name.begin() + long(mark + kMark.size()), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      name = name.substr(0, mark + kMark.size()) + "*";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ContentsIfAny(const fs::path& path) {
  if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
  return Contents(path);
}

// A failure of each call of each way of saving, one at a time: the message with its code,
// the bytes of the file after it (none: no file), and every name in the folder.
TEST_F(ConfigFileTest, EachCallOfEachWayOfSavingFailsWithItsOutcome) {
  struct Row {
    Way way;
    const char* step;
    int occurrence;
    int error;
    Failure outcome;  // "saved" when the save still succeeds
    std::optional<std::string> contents;
    std::vector<std::string> names;  // besides those of the way
  };
  const Failure saved{"saved", 0};
  const auto create = [&](const char* name, int error) {
    return CreateFailure(dir_ / name, error);
  };
  const Failure writeEio{kWriteFailed, EIO};
  const Failure writeFull{kWriteFailed, ENOSPC};
  const std::vector<std::string> a{"a.cfg"}, none{};
  const std::string mixed = kLonger.substr(0, 16);  // the old size, with the new text over it
  const Row rows[] = {
      {Way::Replacing, "final target", 1, EIO, create("a.cfg", EIO), kOld, a},
      {Way::Replacing, "open", 1, EIO, create("a.cfg", EIO), kOld, a},
      {Way::Replacing, "info", 1, EIO, create("a.cfg", EIO), kOld, a},
      // Not known to be a link: the file itself is saved.
      {Way::Replacing, "link info", 1, EIO, saved, kShorter, a},
      {Way::Replacing, "temporary", 1, EIO, create("a.cfg", EIO), kOld, a},
      // A folder that refuses the copy: written in place.
      {Way::Replacing, "temporary", 1, EPERM, saved, kShorter, a},
      {Way::Replacing, "attributes", 1, EPERM, saved, kShorter, a},
      {Way::Replacing, "write", 1, ENOSPC, writeFull, kOld, a},
      {Way::Replacing, "attributes", 2, EPERM, saved, kShorter, a},
      {Way::Replacing, "flush", 1, EIO, writeEio, kOld, a},
      {Way::Replacing, "replace", 1, EIO, writeEio, kOld, a},
      {Way::Replacing, "replace", 1, EXDEV, saved, kShorter, a},
      // Replaced, but not durable: the user is told.
      {Way::Replacing, "flush folder", 1, EIO, writeEio, kShorter, a},
      {Way::NamedCopy, "write", 1, ENOSPC, writeFull, kOld, a},
      {Way::NamedCopy, "flush", 1, EIO, writeEio, kOld, a},
      {Way::NamedCopy, "replace", 1, EIO, writeEio, kOld, a},
      {Way::NamedCopy, "flush folder", 1, EIO, writeEio, kShorter, a},
      {Way::InPlaceLonger, "reserve", 1, ENOSPC, writeFull, kOld, a},
      {Way::InPlaceLonger, "write", 1, EIO, writeEio, kOld, a},
      {Way::InPlaceLonger, "write", 3, EIO, writeEio, mixed, a},
      // Past the old end when it failed: cut back to the old size, no part of the new end left.
      {Way::InPlaceLonger, "write", 4, EIO, writeEio, mixed, a},
      {Way::InPlaceLonger, "flush", 1, EIO, writeEio, kLonger, a},
      {Way::InPlaceShorter, "reserve", 1, ENOSPC, writeFull, kOld, a},
      {Way::InPlaceShorter, "write", 1, EIO, writeEio, kOld, a},
      {Way::InPlaceShorter, "truncate", 1, EIO, writeEio, kShorter + kOld.substr(5), a},
      {Way::InPlaceShorter, "flush", 1, EIO, writeEio, kShorter, a},
      {Way::New, "final target", 1, EIO, create("a.cfg", EIO), std::nullopt, none},
      {Way::New, "open", 1, EIO, create("a.cfg", EIO), std::nullopt, none},
      {Way::New, "temporary", 1, EIO, create("a.cfg", EIO), std::nullopt, none},
      {Way::New, "temporary", 1, EACCES, create("a.cfg", EACCES), std::nullopt, none},
      {Way::New, "write", 1, ENOSPC, writeFull, std::nullopt, none},
      {Way::New, "flush", 1, EIO, writeEio, std::nullopt, none},
      {Way::New, "link", 1, EIO, writeEio, std::nullopt, none},
      {Way::New, "flush folder", 1, EIO, writeEio, kShorter, a},
      {Way::NewNamed, "write", 1, ENOSPC, writeFull, std::nullopt, none},
      {Way::NewNamed, "flush", 1, EIO, writeEio, std::nullopt, none},
      {Way::NewNamed, "link", 1, EIO, writeEio, std::nullopt, none},
      {Way::NewNamed, "flush folder", 1, EIO, writeEio, kShorter, a},
      {Way::ThroughLink, "final target", 1, ELOOP, create("link.cfg", ELOOP), kOld, a},
      {Way::ThroughLink, "write", 1, ENOSPC, writeFull, kOld, a},
      {Way::ThroughLink, "replace", 1, EIO, writeEio, kOld, a},
      {Way::ThroughLink, "flush folder", 1, EIO, writeEio, kShorter, a},
  };
  for (const Row& row : rows) {
    const WaySetUp way = SetUpWay(row.way, dir_);
    const std::string why = std::string(row.step) + " #" + std::to_string(row.occurrence) +
                            " of way " + std::to_string(int(row.way)) + ", error " +
                            std::to_string(row.error);
    FaultyFileSystem system;
    system.maxPerCall = 8;
    system.namedCopies = way.namedCopies;
    system.failStep = row.step;
    system.failOccurrence = row.occurrence;
    system.failError = row.error;
    Failure outcome = saved;
    try {
      Save(dir_ / way.saved, way.text, system);
    } catch (const FileError& error) {
      outcome = {error.what(), error.Code()};
    }
    EXPECT_EQ(outcome, row.outcome) << why;
    EXPECT_EQ(ContentsIfAny(dir_ / "a.cfg"), row.contents) << why;
    std::vector<std::string> names = way.names;
    names.insert(names.end(), row.names.begin(), row.names.end());
    EXPECT_EQ(NamesShown(dir_), Sorted(names)) << why;
    if (row.way == Way::ThroughLink) {
      EXPECT_TRUE(fs::is_symlink(dir_ / "link.cfg")) << why;
    }
  }
}

// The start of `text` written over `old`.
std::string Overlaid(const std::string& old, const std::string& start) {
  return start + old.substr(std::min(start.size(), old.size()));
}

// A save killed before each of its calls, in a child process, for every way of saving: the
// file holds the old bytes or the new ones (in place, the new start over the old bytes while
// it is written), a new file is there whole or not at all, and a copy is left only where it
// had to be named; the next save removes it.
TEST_F(ConfigFileTest, ASaveKilledAtAnyCallLeavesTheOldFileOrTheNewOne) {
  struct Path {
    Way way;
    const char* calls;  // every call of the save, in order
  };
  const Path paths[] = {
      {Way::Replacing,
       "final target, lock folder, open, info, link info, remove stranded, temporary, "
       "attributes, write, attributes, flush, close, replace, flush folder, close, close"},
      {Way::NamedCopy,
       "final target, lock folder, open, info, link info, remove stranded, temporary, "
       "attributes, write, attributes, flush, close, close, replace, flush folder, close"},
      {Way::InPlaceLonger,
       "final target, lock folder, open, info, link info, remove stranded, reserve, write, "
       "write, write, write, flush, close, close"},
      {Way::InPlaceShorter,
       "final target, lock folder, open, info, link info, remove stranded, reserve, write, "
       "truncate, flush, close, close"},
      {Way::New,
       "final target, lock folder, open, remove stranded, temporary, write, flush, link, "
       "flush folder, close, close"},
      {Way::NewNamed,
       "final target, lock folder, open, remove stranded, temporary, write, flush, close, "
       "link, flush folder, close"},
      {Way::ThroughLink,
       "final target, lock folder, open, info, link info, remove stranded, temporary, "
       "attributes, write, attributes, flush, close, replace, flush folder, close, close"},
  };
  for (const Path& path : paths) {
    const std::string why = "way " + std::to_string(int(path.way));
    WaySetUp way = SetUpWay(path.way, dir_);
    FaultyFileSystem watching;
    watching.maxPerCall = 8;
    watching.namedCopies = way.namedCopies;
    watching.quickFlush = true;
    Save(dir_ / way.saved, way.text, watching);
    std::string calls;
    for (const std::string& call : watching.calls) calls += (calls.empty() ? "" : ", ") + call;
    EXPECT_EQ(calls, path.calls) << why;

    for (std::size_t kill = 0; kill < watching.calls.size(); ++kill) {
      // A kill before a call that changes nothing on the disk is one before the call ahead.
      const std::string& step = watching.calls[kill];
      if (kill > 0 && (step == "open" || step == "info" || step == "link info" || step == "close"))
        continue;
      way = SetUpWay(path.way, dir_);
      const ChildEnd end = InChild([&] {
        FaultyFileSystem system;
        system.maxPerCall = 8;
        system.namedCopies = way.namedCopies;
        system.quickFlush = true;
        std::size_t call = 0;
        system.beforeStep = [&](std::string_view) {
          if (call++ == kill) raise(SIGKILL);
        };
        return Outcome([&] { Save(dir_ / way.saved, way.text, system); });
      });
      const std::string at = why + ", killed before call " + std::to_string(kill + 1) + " (" +
                             watching.calls[kill] + ")";
      EXPECT_EQ(end.signal, SIGKILL) << at;
      // What the calls before the kill did.
      const auto done = [&](std::string_view step) {
        return std::count(watching.calls.begin(), watching.calls.begin() + long(kill), step);
      };
      const bool named = done("replace") + done("link") > 0;
      std::optional<std::string> contents = named ? way.text : way.old;
      if (path.way == Way::InPlaceLonger || path.way == Way::InPlaceShorter) {
        const std::size_t written = std::min(way.text.size(), std::size_t(8 * done("write")));
        contents = done("truncate") ? way.text : Overlaid(*way.old, way.text.substr(0, written));
      }
      std::vector<std::string> names = way.names;
      if (contents) names.push_back("a.cfg");
      if (way.namedCopies && done("temporary") && !named) names.push_back(".a.cfg.tarnwick-*");
      EXPECT_EQ(ContentsIfAny(dir_ / "a.cfg"), contents) << at;
      EXPECT_EQ(NamesShown(dir_), Sorted(names)) << at;

      // The next save finds the copy stranded and removes it.
      FaultyFileSystem next;
      next.quickFlush = true;
      Save(dir_ / way.saved, way.text, next);
      names = way.names;
      names.push_back("a.cfg");
      EXPECT_EQ(Contents(dir_ / "a.cfg"), way.text) << at;
      EXPECT_EQ(NamesShown(dir_), Sorted(names)) << at;
    }
  }
}

// A new name never holds less than the whole text, at no step of the save.
TEST_F(ConfigFileTest, ANewFileAppearsWholeOrNotAtAll) {
  FaultyFileSystem watching;
  watching.maxPerCall = 4;
  std::vector<std::string> seen;
  watching.beforeStep = [&](std::string_view) {
    const auto contents = ContentsIfAny(dir_ / "new.cfg");
    seen.push_back(contents ? *contents : "(none)");
  };
  Save(dir_ / "new.cfg", kLonger, watching);
  ASSERT_GT(seen.size(), 8u);
  for (const std::string& contents : seen) EXPECT_TRUE(contents == "(none)" || contents == kLonger);
  EXPECT_EQ(seen.front(), "(none)");
  EXPECT_EQ(seen.back(), kLonger);
  EXPECT_EQ(fs::status(dir_ / "new.cfg").permissions(), fs::perms(0644));
}

// Another program that makes the name while the new file is written: the save goes on as
// for a file that exists, and replaces it. Nothing else is left.
TEST_F(ConfigFileTest, ANameMadeMeanwhileIsSavedOver) {
  for (const bool named : {false, true}) {
    fs::remove(dir_ / "a.cfg");
    FaultyFileSystem system;
    system.namedCopies = named;
    system.beforeStep = [&](std::string_view step) {
      if (step == "link") Write(dir_ / "a.cfg", "theirs");
    };
    EXPECT_EQ(Outcome([&] { Save(dir_ / "a.cfg", kShorter, system); }), "saved") << named;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), kShorter) << named;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << named;
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "open"), 2) << named;
  }
}

// A copy that an ended save left beside the same target goes with the next save; nothing
// else does: not another program's hidden file, not a copy of another target, nor one that
// a running save holds, nor a link, a folder, a file with two names or someone else's.
TEST_F(ConfigFileTest, TheNextSaveRemovesOnlyItsOwnStrandedCopies) {
  Write(dir_ / "a.cfg", kOld);
  Write(dir_ / ".a.cfg.tarnwick-Ab3xZ9", kShorter);    // stranded: goes
  Write(dir_ / ".new.cfg.tarnwick-Ab3xZ9", kShorter);  // stranded beside a new file: goes
  Write(dir_ / ".a.cfg.tarnwick-Held00", kShorter);    // a save still running holds it
  Write(dir_ / ".a.cfg.Ab3xZ9", kShorter);             // another program's pattern
  Write(dir_ / ".b.cfg.tarnwick-Ab3xZ9", kShorter);    // another target's
  Write(dir_ / ".a.cfg.tarnwick-2names", kShorter);
  fs::create_hard_link(dir_ / ".a.cfg.tarnwick-2names", dir_ / "keep.cfg");
  fs::create_symlink("keep.cfg", dir_ / ".a.cfg.tarnwick-Linked");
  fs::create_directory(dir_ / ".a.cfg.tarnwick-Folder");
  std::vector<std::string> kept = {
      ".a.cfg.tarnwick-Held00", ".a.cfg.Ab3xZ9", ".b.cfg.tarnwick-Ab3xZ9",
      ".a.cfg.tarnwick-2names", "keep.cfg",      ".a.cfg.tarnwick-Linked",
      ".a.cfg.tarnwick-Folder"};
  if (IsRoot()) {
    Write(dir_ / ".a.cfg.tarnwick-Other0", kShorter);
    ASSERT_EQ(chown((dir_ / ".a.cfg.tarnwick-Other0").c_str(), 1234, 1234), 0);
    kept.push_back(".a.cfg.tarnwick-Other0");
  }
  const int held = open((dir_ / ".a.cfg.tarnwick-Held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  Save(dir_ / "a.cfg", kShorter);
  Save(dir_ / "new.cfg", kShorter);
  close(held);
  std::vector<std::string> names = kept;
  names.insert(names.end(), {"a.cfg", "new.cfg"});
  EXPECT_EQ(Names(), Sorted(names));
  EXPECT_EQ(Contents(dir_ / "keep.cfg"), kShorter);
}

// The folder's attribute flags, as chattr sets them; false where the file system has none
// or this process may not set them.
bool SetFolderFlags(const fs::path& folder, int add, int remove) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = (flags | add) & ~remove;
  set = set && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return set;
}

// In an append-only folder nothing can be renamed or removed: a file there is written in
// place, and no copy is ever made that could be stranded. A new file is linked whole.
TEST_F(ConfigFileTest, AnAppendOnlyFolderIsWrittenInPlaceWithNoCopy) {
  const fs::path folder = dir_ / "kept";
  fs::create_directory(folder);
  Write(folder / "a.cfg", kOld);
  if (!SetFolderFlags(folder, FS_APPEND_FL, 0))
    GTEST_SKIP() << "no append-only attribute here: " << strerror(errno);
  struct Cleared {
    fs::path folder;
    ~Cleared() { SetFolderFlags(folder, 0, FS_APPEND_FL); }
  } cleared{folder};
  const ino_t inode = Inode(folder / "a.cfg");
  for (const std::string& text : {kLonger, kShorter}) {
    EXPECT_EQ(Outcome([&] { Save(folder / "a.cfg", text); }), "saved");
    EXPECT_EQ(Contents(folder / "a.cfg"), text);
    EXPECT_EQ(Inode(folder / "a.cfg"), inode);
  }
  EXPECT_EQ(Outcome([&] { Save(folder / "new.cfg", kShorter); }), "saved");
  EXPECT_EQ(Contents(folder / "new.cfg"), kShorter);
  // A write failing in place leaves the old size, not the start of a longer text after it.
  FaultyFileSystem system;
  system.failWriteAfter = 4;
  EXPECT_EQ(Outcome([&] { Save(folder / "a.cfg", kLonger, system); }), kWriteFailed);
  EXPECT_EQ(Contents(folder / "a.cfg"), kLonger.substr(0, 4) + kShorter.substr(4));
  EXPECT_EQ(NamesShown(folder), (std::vector<std::string>{"a.cfg", "new.cfg"}));
}

// In a sticky world-writable folder, a file that is neither ours nor in a folder of ours
// cannot be renamed over: it is written in place, and no copy is made there.
TEST_F(ConfigFileTest, AStickyFolderOfOthersIsWrittenInPlaceWithNoCopy) {
  if (!IsRoot()) GTEST_SKIP() << "only root can make a file that a second user may write";
  fs::permissions(dir_, fs::perms(0711));  // the second user passes through
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  Write(shared / "a.cfg", kOld);
  fs::permissions(shared / "a.cfg", fs::perms(0666));
  const ino_t inode = Inode(shared / "a.cfg");
  for (const bool named : {false, true}) {
    const ChildEnd end = InChild([&] {
      if (setgroups(0, nullptr) != 0 || setresgid(1234, 1234, 1234) != 0 ||
          setresuid(1234, 1234, 1234) != 0)
        return std::string("no second user");
      FaultyFileSystem system;
      system.namedCopies = named;
      return Outcome([&] { Save(shared / "a.cfg", named ? kLonger : kShorter, system); });
    });
    EXPECT_EQ(end.output, "saved") << named;
    EXPECT_EQ(Contents(shared / "a.cfg"), named ? kLonger : kShorter) << named;
    EXPECT_EQ(Inode(shared / "a.cfg"), inode) << named;
    EXPECT_EQ(NamesShown(shared), std::vector<std::string>{"a.cfg"}) << named;
  }
}

// A symbolic link, through another link, to a file in another folder: the links stay links,
// and the file behind them is replaced whole, with its attributes.
TEST_F(ConfigFileTest, ALinkedFileIsReplacedThroughItsLinks) {
  fs::create_directory(dir_ / "other");
  Write(dir_ / "other" / "real.cfg", kOld);
  fs::permissions(dir_ / "other" / "real.cfg", fs::perms(0640));
  const bool attributes = SetAttribute(dir_ / "other" / "real.cfg", "user.note", "kept");
  if (IsRoot()) {
    ASSERT_EQ(chown((dir_ / "other" / "real.cfg").c_str(), 1234, 5678), 0);
  }
  fs::create_symlink("other/real.cfg", dir_ / "link.cfg");
  fs::create_symlink(dir_ / "link.cfg", dir_ / "outer.cfg");
  const ino_t inode = Inode(dir_ / "other" / "real.cfg");
  Save(dir_ / "outer.cfg", kLonger);
  EXPECT_EQ(fs::read_symlink(dir_ / "outer.cfg"), dir_ / "link.cfg");
  EXPECT_EQ(fs::read_symlink(dir_ / "link.cfg"), "other/real.cfg");
  EXPECT_EQ(Contents(dir_ / "other" / "real.cfg"), kLonger);
  EXPECT_NE(Inode(dir_ / "other" / "real.cfg"), inode) << "replaced, not written in place";
  struct stat status {};
  ASSERT_EQ(stat((dir_ / "other" / "real.cfg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (IsRoot()) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  }
  if (attributes) {
    EXPECT_EQ(Attribute(dir_ / "other" / "real.cfg", "user.note"), "kept");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.cfg", "other", "outer.cfg"}));
  EXPECT_EQ(NamesShown(dir_ / "other"), std::vector<std::string>{"real.cfg"});
}

// A user's own link in a sticky folder that everyone may write to and root owns, as /tmp,
// leads to its file: only someone else's link is refused there.
TEST_F(ConfigFileTest, OnesOwnLinkInASharedFolderOfRootsIsSavedThrough) {
  struct stat shared {};
  ASSERT_EQ(stat("/tmp", &shared), 0);
  if (shared.st_uid != 0 || (shared.st_mode & 01002) != 01002)
    GTEST_SKIP() << "/tmp is not root's sticky folder for everyone here";
  const fs::path link = "/tmp/tarnwick-own-link-" + std::to_string(getpid()) + ".cfg";
  fs::remove(link);
  fs::create_symlink(dir_ / "mine.cfg", link);
  Write(dir_ / "mine.cfg", kOld);
  const std::string outcome = Outcome([&] { Save(link, kShorter); });
  const bool stillLink = fs::is_symlink(link);
  fs::remove(link);
  EXPECT_EQ(outcome, "saved");
  EXPECT_TRUE(stillLink);
  EXPECT_EQ(Contents(dir_ / "mine.cfg"), kShorter);
}

// A link to a file that does not exist is saved by making that file, as any program writing
// to the link's name does; a link that leads nowhere or in a circle fails with its reason.
// In a sticky world-writable folder, someone else's link is not followed.
TEST_F(ConfigFileTest, ADanglingLinkIsSavedByMakingItsTarget) {
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("sub/made.cfg", dir_ / "dangling.cfg");
  fs::create_symlink("missing/x.cfg", dir_ / "nowhere.cfg");
  fs::create_symlink("circle2.cfg", dir_ / "circle1.cfg");
  fs::create_symlink("circle1.cfg", dir_ / "circle2.cfg");
  EXPECT_EQ(Outcome([&] { Save(dir_ / "dangling.cfg", kShorter); }), "saved");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.cfg"));
  EXPECT_EQ(Contents(dir_ / "sub" / "made.cfg"), kShorter);
  EXPECT_EQ(fs::status(dir_ / "sub" / "made.cfg").permissions(), fs::perms(0644));
  EXPECT_EQ(FailureOf([&] { Save(dir_ / "nowhere.cfg", kShorter); }),
            CreateFailure(dir_ / "nowhere.cfg", ENOENT));
  EXPECT_EQ(FailureOf([&] { Save(dir_ / "circle1.cfg", kShorter); }),
            CreateFailure(dir_ / "circle1.cfg", ELOOP));
  EXPECT_EQ(Names(), (std::vector<std::string>{"circle1.cfg", "circle2.cfg", "dangling.cfg",
                                               "nowhere.cfg", "sub"}));
  EXPECT_EQ(NamesShown(dir_ / "sub"), std::vector<std::string>{"made.cfg"});

  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  fs::create_symlink("mine.cfg", shared / "mine-link.cfg");
  EXPECT_EQ(Outcome([&] { Save(shared / "mine-link.cfg", kShorter); }), "saved");
  EXPECT_EQ(Contents(shared / "mine.cfg"), kShorter);
  if (IsRoot()) {
    fs::create_symlink("planted.cfg", shared / "their-link.cfg");
    ASSERT_EQ(lchown((shared / "their-link.cfg").c_str(), 1234, 1234), 0);
    EXPECT_EQ(FailureOf([&] { Save(shared / "their-link.cfg", kShorter); }),
              CreateFailure(shared / "their-link.cfg", EACCES));
    EXPECT_FALSE(fs::exists(shared / "planted.cfg"));
  }
}

// A log-out (SIGHUP, SIGTERM) or Ctrl+C that comes during a save ends the program once the
// save has ended, even when another thread of the program receives it: the file is whole.
// A program that handles the signal itself gets it then too.
TEST_F(ConfigFileTest, EndingSignalsTakeEffectWhenTheSaveHasEnded) {
  struct Case {
    int signal;
    Way way;
    bool handled;  // the program has a handler of its own
  };
  const Case cases[] = {
      {SIGTERM, Way::Replacing, false},     {SIGHUP, Way::InPlaceLonger, false},
      {SIGINT, Way::InPlaceShorter, false}, {SIGTERM, Way::New, false},
      {SIGHUP, Way::InPlaceLonger, true},
  };
  static volatile sig_atomic_t handled = 0;
  for (const Case& c : cases) {
    const WaySetUp way = SetUpWay(c.way, dir_);
    const std::string why = std::to_string(c.signal) + ", way " + std::to_string(int(c.way));
    const ChildEnd end = InChild([&] {
      // The signal as a program starts with it, whatever this test was started under (nohup
      // ignores SIGHUP; a parent may block one): then the program's own handler, if any.
      struct sigaction action {};
      action.sa_handler = SIG_DFL;
      if (c.handled) action.sa_handler = [](int) { handled = 1; };
      sigaction(c.signal, &action, nullptr);
      sigset_t unblocked;
      sigemptyset(&unblocked);
      sigaddset(&unblocked, c.signal);
      pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
      // A thread that does not block the signal, as the toolkit's threads do not.
      int never[2];
      if (pipe(never) != 0) return std::string("no pipe");
      std::thread([fd = never[0]] {
        char byte;
        while (read(fd, &byte, 1) != 0) {
        }
      }).detach();
      FaultyFileSystem system;
      system.maxPerCall = 8;
      int writes = 0;
      bool handledDuring = false;
      system.beforeStep = [&](std::string_view step) {
        if (step != "write") return;
        if (++writes == 1) {
          kill(getpid(), c.signal);
          // A handler would have run by now on the other thread.
          usleep(20000);
        }
        handledDuring = handledDuring || handled;
      };
      const std::string outcome = Outcome([&] { Save(dir_ / way.saved, way.text, system); });
      return outcome + (handledDuring ? ", handled during the save" : "") +
             (handled ? ", handled after it" : "");
    });
    if (c.handled) {
      EXPECT_FALSE(end.killed) << why;
      EXPECT_EQ(end.output, "saved, handled after it") << why;
    } else {
      EXPECT_EQ(end.signal, c.signal) << why;
      EXPECT_EQ(end.output, "") << why;
    }
    EXPECT_EQ(Contents(dir_ / "a.cfg"), way.text) << why;
    std::vector<std::string> names = way.names;
    names.push_back("a.cfg");
    EXPECT_EQ(NamesShown(dir_), Sorted(names)) << why;
  }
}

}  // namespace
