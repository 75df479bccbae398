/*
 * Checks loading and saving of configuration files in a real folder under /tmp: their bytes, error
 * texts, permissions, locks and links. The fixture makes a fresh folder for each test, and small
 * helpers write and read files through standard streams, so that the code under test is not its
 * own witness. Failures come from real causes, such as a lock or a missing folder, or from a file
 * system double that cuts calls short or fails them. Error tests compare whole messages, so they
 * depend on the locale that the fixture sets.
 */
#include "cfgfile/ConfigFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "cfgfile/Messages.h"

namespace {

namespace fs = std::filesystem;
using cfgfile::FileError;
using cfgfile::Save;
using cfgfile::SourceFile;
using namespace std::literals;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// A file that cannot be opened gives an empty string here, just as an empty file does.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, flushed and closed at the end of the statement, so the next step of a
// test finds all the bytes in the file.
void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Load(const fs::path& path, std::size_t capacity = kNoLimit,
                 sys::FileSystem& system = sys::FileSystem::Real()) {
  return SourceFile(path, system).ReadAll(capacity);
}

// The message of the FileError that `action` throws; fails the test when it throws none.
std::string MessageOf(const std::function<void()>& action) {
  // Any other exception passes through and fails the test by itself. A missing one is a non-fatal
  // failure, so a loop over a table goes on to its next case.
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

std::string OpenMessage(const fs::path& path, const char* reason) {
  return "Impossible d'ouvrir le fichier \"" + path.string() + "\". " + reason;
}

std::string CreateMessage(const fs::path& path, const char* reason) {
  return "Impossible de créer le fichier \"" + path.string() + "\". " + reason;
}

// Every byte value, line breaks and NUL included, as CR LF text.
std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    // CR and LF come only as the pair added after each multiple of 16: 254 single bytes and 16
    // pairs make 286 bytes.
    if (b == '\r' || b == '\n') continue;
    bytes.push_back(static_cast<char>(b));
    if (b % 16 == 0) bytes += "\r\n";
  }
  return bytes;
}

// A file system whose calls can be made to fail or to do less than asked.
class FaultyFileSystem : public sys::FileSystem {
 public:
  std::size_t maxPerCall = kNoLimit;
  long long failWriteAfter = -1;  // bytes written before a write fails; -1 never
  bool failRead = false;
  std::uint64_t claimedSize = 0;  // a size to report instead of the real one; 0 none

  bool Info(Handle file, sys::FileInfo& info) override {
    // The real call goes first, so a missing file still fails and only the size is made up.
    if (!FileSystem::Info(file, info)) return false;
    if (claimedSize) info.size = claimedSize;
    return true;
  }

  long long Read(Handle file, char* buffer, std::size_t size) override {
    // The errno set here is where the reason in the expected message, "Input/output error", comes
    // from.
    if (failRead) return errno = EIO, -1;
    return FileSystem::Read(file, buffer, std::min(size, maxPerCall));
  }
  long long Write(Handle file, const char* buffer, std::size_t size) override {
    size = std::min(size, maxPerCall);
    if (failWriteAfter >= 0) {
      if (written_ >= failWriteAfter) return errno = ENOSPC, -1;
      // The write that reaches the limit is cut to it, and the next one fails. With a limit of 4,
      // a first write of 19 bytes puts 4, then ENOSPC follows.
      size = std::min<std::size_t>(size, std::size_t(failWriteAfter - written_));
    }
    const long long put = FileSystem::Write(file, buffer, size);
    if (put > 0) written_ += put;
    return put;
  }

 private:
  // Counts over the whole life of the object, across files, so a test that needs a new limit needs
  // a new object.
  long long written_ = 0;
};

class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The reasons in the expected messages are the system's English texts, which another locale
    // could translate.
    std::setlocale(LC_ALL, "C");
    // An array rather than a pointer to a literal, because mkdtemp writes the folder's name over
    // the X's.
    char pattern[] = "/tmp/tarnwick-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A fixed mask, so that the 0644 expected of a new file does not hang on the mask the tests
    // are started with.
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    // Some tests leave the folder at 0555, in which nothing can be deleted; the owner's rights
    // must be back before the removal.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // The names in the folder, to see that nothing was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // A folder is listed in no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool IsRoot() { return geteuid() == 0; }

  fs::path dir_;
  mode_t oldMask_ = 0;
};

TEST_F(ConfigFileTest, LoadsEveryByteExactly) {
  // The s suffix keeps the NULs; a plain literal would end at the first one.
  const std::string cases[] = {"", "a", "a\r\nb", "a\r\nb\r\n", "\0\0x\0"s, EveryByte()};
  for (const std::string& bytes : cases) {
    Write(dir_ / "a.cfg", bytes);
    EXPECT_EQ(Load(dir_ / "a.cfg"), bytes);
  }
}

TEST_F(ConfigFileTest, ContinuesShortReads) {
  FaultyFileSystem system;
  // At 3 bytes a call, the 286 bytes take at least 96 reads.
  system.maxPerCall = 3;
  Write(dir_ / "a.cfg", EveryByte());
  EXPECT_EQ(Load(dir_ / "a.cfg", kNoLimit, system), EveryByte());
}

TEST_F(ConfigFileTest, RefusesAFileLargerThanTheCapacity) {
  Write(dir_ / "a.cfg", "0123456789");
  // The capacity is inclusive: ten bytes fit in 10 and are refused at 9.
  EXPECT_EQ(Load(dir_ / "a.cfg", 10), "0123456789");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", 9); }), "Le texte dépasse la capacité du mémo");
}

// No memory for the text is the same failure as a text too large, and nothing is read.
TEST_F(ConfigFileTest, AFileThereIsNoMemoryForIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on a failed allocation instead of throwing";
#endif
  FaultyFileSystem system;
  // 64 TiB claimed for a file of five bytes. The load has no capacity limit, so only the failed
  // allocation can refuse it.
  system.claimedSize = std::uint64_t{1} << 46;
  Write(dir_ / "a.cfg", "small");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            "Le texte dépasse la capacité du mémo");
}

TEST_F(ConfigFileTest, LoadFailuresNameTheFullPathAndTheReason) {
  Write(dir_ / "locked.cfg", "x");
  // A flock lock belongs to the open file, not to the process, so this descriptor shuts out the
  // load's own even within one process.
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
  // No folder "sub" exists, so the expected path comes from the text of the name alone, not from a
  // walk through the folders.
  const std::string message = MessageOf([] { Load("./sub/../none.cfg"); });
  // The working folder belongs to the whole process: it is put back before the check, and before
  // TearDown deletes the folder.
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

TEST_F(ConfigFileTest, SavesAndLoadsBackByteForByte) {
  const std::string cases[] = {"a", "a\r\nb", "a\r\nb\r\n", "\0\r\n\0"s, EveryByte()};
  // Each save after the first replaces the last one's file. The fourth text has 4 bytes after one
  // of 6, so an old tail left behind would show.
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
  // Four names of 100 characters, each within the usual limit of 255 for one name, pass 400
  // characters together.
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
  // 0640 differs from the 0644 of a new file, so a replacement that did not take over the old mode
  // would show.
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
  // The save fails after 4 of its 19 bytes, when something has already been written; the list of
  // names shows that no partial file stays beside the old one.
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
  // This device opens normally and fails every write with ENOSPC, so the real file system gives
  // the write message too.
  EXPECT_EQ(MessageOf([] { Save("/dev/full", "text"); }), "Erreur d'écriture dans le flux");
}

TEST_F(ConfigFileTest, SaveFailuresNameTheFullPathAndTheReason) {
  fs::create_directory(dir_ / "folder.cfg");
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  Write(dir_ / "locked.cfg", "keep");
  const int holder = open((dir_ / "locked.cfg").c_str(), O_RDONLY);
  // A shared lock is enough to refuse a save, though it would not conflict with another shared
  // one.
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
  // The refusal must come before the file is cut to nothing.
  EXPECT_EQ(Contents(dir_ / "locked.cfg"), "keep");
}

TEST_F(ConfigFileTest, ReadOnlyPlacesAreRefused) {
  if (IsRoot()) GTEST_SKIP() << "root writes everywhere, so nothing is read-only here";
  Write(dir_ / "ro.cfg", "keep");
  // The folder is still writable here, so a rename over the file would succeed; the file's own
  // mode has to be what refuses the save.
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
  // No second file can be made in this folder, but the file itself still opens for writing. The
  // new text is shorter, 3 bytes against 11, so the old end must go as well.
  fs::permissions(dir_, fs::perms(0555));
  Save(dir_ / "a.cfg", "new");
  EXPECT_EQ(Contents(dir_ / "a.cfg"), "new");
}

TEST_F(ConfigFileTest, LinksKeepTheirIdentity) {
  Write(dir_ / "real.cfg", "old content");
  fs::create_symlink("real.cfg", dir_ / "link.cfg");
  // A rename onto the link's own name would put a plain file in its place and leave real.cfg with
  // the old content.
  Save(dir_ / "link.cfg", "through the link");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.cfg"));
  EXPECT_EQ(Contents(dir_ / "real.cfg"), "through the link");

  fs::create_hard_link(dir_ / "real.cfg", dir_ / "other.cfg");
  const auto inode = fs::hard_link_count(dir_ / "real.cfg");
  // Replacing other.cfg by a new file would part the two names: real.cfg would keep its old text
  // and its link count would fall from 2 to 1.
  Save(dir_ / "other.cfg", "both names");
  EXPECT_EQ(Contents(dir_ / "real.cfg"), "both names");
  EXPECT_EQ(fs::hard_link_count(dir_ / "real.cfg"), inode);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.cfg", "other.cfg", "real.cfg"}));
}

}  // namespace
