// What a save leaves beside the file on a file system in user space (FUSE), as USB sticks
// and network folders are mounted: nothing. Such a file system hides a file that is still
// open when its name goes (".fuse_hidden…" beside it, and on the stick if it is pulled), and
// makes no file without a name, so every copy is named from the start.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "ChildProcess.h"
#include "FileTestFixture.h"
#include "Mounts.h"

namespace {

using namespace filetest;

const std::string kOld = "old 0123456789\r\n";
const std::string kNew = "new text\r\n";

// How many of this process's handles are open on the file that `path` names now.
int HandlesOn(const fs::path& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return 0;
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    struct stat open {};
    if (stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino)
      ++count;
  }
  return count;
}

// When the copy takes the name, no handle is open on the file it replaces, nor on the copy
// where it has a name.
TEST_F(ConfigFileTest, NothingIsOpenOnTheOldFileOrANamedCopyWhenTheCopyTakesTheName) {
  struct Row {
    const char* why;
    bool exists;
    bool namedCopy;
    bool throughLink;
  };
  const Row rows[] = {
      {"replacing", true, false, false},
      {"replacing by a named copy", true, true, false},
      {"replacing through a link", true, true, true},
      {"a new name by a named copy", false, true, false},
  };
  for (const Row& row : rows) {
    fs::remove_all(dir_ / "a.cfg");
    fs::remove_all(dir_ / "link.cfg");
    if (row.exists) Write(dir_ / "a.cfg", kOld);
    if (row.throughLink) fs::create_symlink("a.cfg", dir_ / "link.cfg");
    FaultyFileSystem system;
    system.namedCopies = row.namedCopy;
    std::optional<int> onOld, onCopy;
    system.beforeStep = [&](std::string_view step) {
      if (step != "replace" && step != "link") return;
      onOld = HandlesOn(dir_ / "a.cfg");
      onCopy = HandlesOn(system.copyPath);
    };
    Save(dir_ / (row.throughLink ? "link.cfg" : "a.cfg"), kNew, system);
    EXPECT_EQ(onOld, 0) << row.why;
    EXPECT_EQ(onCopy, 0) << row.why;
    EXPECT_EQ(Contents(dir_ / "a.cfg"), kNew) << row.why;
  }
}

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of the disk's seen through a file system in user space: the disk's own folder
// shows what the file system leaves there.
class FuseSaveTest : public ConfigFileTest {
 protected:
  void SetUp() override {
    ConfigFileTest::SetUp();
    if (!IsRoot()) GTEST_SKIP() << "only root mounts file systems here";
    disk_ = dir_ / "disk";
    seen_ = dir_ / "seen";
    fs::create_directory(disk_);
    fs::create_directory(seen_);
    mounts_.emplace();
    if (!mounts_->Fuse("bindfs '" + disk_.string() + "' '" + seen_.string() + "'", seen_))
      GTEST_SKIP() << "no file system in user space can be mounted here (bindfs, /dev/fuse)";
  }
  void TearDown() override {
    mounts_.reset();
    ConfigFileTest::TearDown();
  }

  // Made once the folder is: at construction it is not named yet.
  fs::path disk_;
  fs::path seen_;
  std::optional<Mounts> mounts_;
};

// Replacing a file or making a new one leaves the file alone on the disk, from the moment it
// has its name; the copy is its owner's alone until it takes the old file's attributes, and
// a new file's copy has the permissions of any new file.
TEST_F(FuseSaveTest, ASaveLeavesNothingButTheFile) {
  struct Row {
    const char* why;
    bool exists;
    const char* copyStep;  // the step at which the copy's permissions are looked at
    unsigned copyMode;
  };
  const Row rows[] = {
      {"replacing", true, "attributes", 0600},
      {"a new name", false, "write", 0644},
  };
  for (const Row& row : rows) {
    fs::remove(disk_ / "a.cfg");
    if (row.exists) {
      Write(disk_ / "a.cfg", kOld);
      fs::permissions(disk_ / "a.cfg", fs::perms(0664));
    }
    FaultyFileSystem system;
    std::optional<unsigned> copyMode;
    std::vector<std::string> named;
    system.beforeStep = [&](std::string_view step) {
      if (step == row.copyStep && !copyMode) {
        struct stat status {};
        if (stat(system.copyPath.c_str(), &status) == 0) copyMode = status.st_mode & 07777;
      }
      if (step == "flush folder") named = NamesIn(disk_);
    };
    Save(seen_ / "a.cfg", kNew, system);
    EXPECT_FALSE(system.copyPath.empty()) << row.why << ": the copy had a name";
    EXPECT_EQ(copyMode, row.copyMode) << row.why;
    EXPECT_EQ(named, std::vector<std::string>{"a.cfg"}) << row.why;
    EXPECT_EQ(Contents(disk_ / "a.cfg"), kNew) << row.why;
    EXPECT_EQ(fs::status(disk_ / "a.cfg").permissions(), fs::perms(row.exists ? 0664 : 0644))
        << row.why;
  }
}

// A save killed while it writes leaves its named copy; the next save of that name removes it.
TEST_F(FuseSaveTest, AKilledSavesCopyGoesWithTheNextSave) {
  for (const bool exists : {true, false}) {
    fs::remove(disk_ / "a.cfg");
    if (exists) Write(disk_ / "a.cfg", kOld);
    const ChildEnd end = InChild([&] {
      FaultyFileSystem system;
      system.beforeStep = [](std::string_view step) {
        if (step == "write") raise(SIGKILL);
      };
      Save(seen_ / "a.cfg", kNew, system);
      return std::string();
    });
    EXPECT_EQ(end.signal, SIGKILL);
    std::vector<std::string> names = NamesIn(disk_);
    EXPECT_EQ(names.size(), exists ? 2u : 1u) << exists;
    EXPECT_EQ(names.front().rfind(".a.cfg.tarnwick-", 0), 0u) << exists;

    Save(seen_ / "a.cfg", kNew);
    EXPECT_EQ(NamesIn(disk_), std::vector<std::string>{"a.cfg"}) << exists;
    EXPECT_EQ(Contents(disk_ / "a.cfg"), kNew) << exists;
  }
}

}  // namespace
