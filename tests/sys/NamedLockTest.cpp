#include "sys/NamedLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "SleepingCopy.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A name of this test process alone, so that parallel runs do not meet.
std::string Name(const char* what) {
  return std::string("tarnwick-test-") + what + "-" + std::to_string(getpid());
}

// Folders of one test: the user's runtime folder, which $XDG_RUNTIME_DIR names, and the one
// that stands for /tmp, open to all like it.
class LockFolders {
 public:
  LockFolders() {
    char pattern[] = "/tmp/tarnwick-locks-XXXXXX";
    root_ = mkdtemp(pattern);
    chmod(root_.c_str(), 0755);
    fs::create_directory(Runtime());
    chmod(Runtime().c_str(), 0700);
    fs::create_directory(Temporary());
    chmod(Temporary().c_str(), 01777);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_ = runtime;
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    sys::UseTemporaryFolder(Temporary());
  }
  LockFolders(const LockFolders&) = delete;
  LockFolders& operator=(const LockFolders&) = delete;
  ~LockFolders() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    sys::UseTemporaryFolder({});
    fs::remove_all(root_);
  }

  const fs::path& Root() const { return root_; }
  fs::path Runtime() const { return root_ / "runtime"; }
  fs::path Temporary() const { return root_ / "tmp"; }
  // The folder of the user's own that stands in when no runtime folder will do.
  fs::path Own() const { return Temporary() / ("tarnwick-" + std::to_string(uid_)); }

 private:
  // The user who runs the test, also in a process that has become another user since.
  uid_t uid_ = getuid();
  fs::path root_;
  std::optional<std::string> saved_;
};

// Every test runs in folders of its own.
class NamedLock : public testing::Test {
 protected:
  LockFolders folders_;
};

TEST_F(NamedLock, IsHeldByOneAtATime) {
  sys::NamedLock first(Name("one"), 0ms);
  ASSERT_TRUE(first.Held());
  const sys::NamedLock second(Name("one"), 0ms);
  EXPECT_FALSE(second.Held());
  // Held by the user: the one case that is waited for.
  EXPECT_TRUE(second.WasBusy());
  const sys::NamedLock other(Name("other"), 0ms);
  EXPECT_TRUE(other.Held());
  EXPECT_FALSE(other.WasBusy());
}

TEST_F(NamedLock, AWaiterTakesItWhenReleased) {
  auto first = std::make_unique<sys::NamedLock>(Name("wait"), 0ms);
  ASSERT_TRUE(first->Held());
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    first.reset();
  });
  const sys::NamedLock waiter(Name("wait"), 10s);
  release.join();
  EXPECT_TRUE(waiter.Held());
}

TEST_F(NamedLock, IsFreedWhenItsHolderEnds) {
  const std::string name = Name("holder");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    const sys::NamedLock held(name, 0ms);
    const char byte = held.Held() ? '1' : '0';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  EXPECT_FALSE(sys::NamedLock(name, 0ms).Held());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(sys::NamedLock(name, 0ms).Held());
  close(ready[0]);
  close(ready[1]);
}

TEST_F(NamedLock, LeavesTheLastErrorAsItWas) {
  const sys::NamedLock held(Name("errno"), 0ms);
  errno = ENOENT;
  const sys::NamedLock refused(Name("errno"), 20ms);
  EXPECT_EQ(errno, ENOENT);
  fs::remove_all(folders_.Runtime());
  fs::create_directory(folders_.Own());
  chmod(folders_.Own().c_str(), 0770);
  errno = ENOENT;
  const sys::NamedLock nowhere(Name("nowhere"), 0ms);
  EXPECT_FALSE(nowhere.Held());
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(NamedLock, TakesALongNameWhole) {
  const std::string longName = Name("long") + std::string(300, 'x');
  const sys::NamedLock first(longName, 0ms);
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(sys::NamedLock(longName, 0ms).Held());
  EXPECT_TRUE(sys::NamedLock(longName + "y", 0ms).Held());
}

// The lock is a file of the user's alone, which any process of the user that locks it holds.
TEST_F(NamedLock, IsALockedFileInTheUsersRuntimeFolder) {
  const std::string name = Name("file");
  const fs::path file = folders_.Runtime() / name;
  {
    const sys::NamedLock lock(name, 0ms);
    ASSERT_TRUE(lock.Held());
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, getuid());
    const int other = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
  }
  EXPECT_FALSE(fs::exists(folders_.Own())) << "no other folder is made";
  const int holder = open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(sys::NamedLock(name, 0ms).Held());
  close(holder);
  EXPECT_TRUE(sys::NamedLock(name, 0ms).Held());
  EXPECT_TRUE(fs::is_regular_file(file)) << "the file stays for the next holder";
}

// Gives `path` to the user "nobody"; only root can.
bool GiveAway(const fs::path& path) {
  return getuid() == 0 && lchown(path.c_str(), SleepingCopy::kNobody, SleepingCopy::kNobody) == 0;
}

// A folder at `path` that stands for a safe one of the user's.
void SafeFolder(const fs::path& path) {
  fs::create_directory(path);
  chmod(path.c_str(), 0700);
}

// A folder with the mode `mode`.
std::function<bool(const LockFolders&, const fs::path&)> FolderWithMode(mode_t mode) {
  return [mode](const LockFolders&, const fs::path& path) {
    fs::create_directory(path);
    return chmod(path.c_str(), mode) == 0;
  };
}

// The lock is kept in $XDG_RUNTIME_DIR when that is a folder that only the user can change,
// otherwise in a folder of the user's own in /tmp, made when missing. A folder that another
// user could change, or put in its place, is never used: without a safe folder no lock is
// held, and nothing waits.
TEST(NamedLockFolder, IsAFolderThatOnlyTheUserCanChange) {
  enum Setting { kUnset, kEmpty, kRelative, kAbsolute };  // of $XDG_RUNTIME_DIR
  enum Where { kRuntime, kOwn, kNowhere };
  using Make = std::function<bool(const LockFolders&, const fs::path&)>;
  const Make nothing = [](const LockFolders&, const fs::path&) { return true; };
  const Make link = [](const LockFolders& f, const fs::path& path) {
    SafeFolder(f.Root() / "target");
    fs::create_directory_symlink(f.Root() / "target", path);
    return true;
  };
  const Make file = [](const LockFolders&, const fs::path& path) {
    std::ofstream(path) << "x";
    return true;
  };
  const Make anotherOwner = [](const LockFolders&, const fs::path& path) {
    SafeFolder(path);
    return GiveAway(path);
  };
  struct Case {
    const char* what;
    Setting setting;
    const char* runtime;  // in the test's folder, where "runtime" is a safe one
    Make makeRuntime;     // at the runtime folder's path
    Make makeOwn;         // at the path of the user's own folder
    Where where;
  };
  const Case cases[] = {
      {"the runtime folder", kAbsolute, "runtime", nothing, nothing, kRuntime},
      {"a runtime folder others may read", kAbsolute, "read", FolderWithMode(0755), nothing,
       kRuntime},
      {"no runtime folder named: the own folder, made", kUnset, "", nothing, nothing, kOwn},
      {"an empty name", kEmpty, "", nothing, nothing, kOwn},
      {"a relative name", kRelative, "runtime", nothing, nothing, kOwn},
      {"a missing runtime folder", kAbsolute, "missing", nothing, nothing, kOwn},
      {"a runtime folder that is a link", kAbsolute, "link", link, nothing, kOwn},
      {"a runtime folder that is a file", kAbsolute, "file", file, nothing, kOwn},
      {"a runtime folder the group may write to", kAbsolute, "shared", FolderWithMode(0770),
       nothing, kOwn},
      {"a runtime folder others may write to", kAbsolute, "shared", FolderWithMode(0703), nothing,
       kOwn},
      {"a runtime folder of another user", kAbsolute, "theirs", anotherOwner, nothing, kOwn},
      {"an own folder made before", kUnset, "", nothing, FolderWithMode(0700), kOwn},
      {"an own folder that is a link", kUnset, "", nothing, link, kNowhere},
      {"an own folder that is a file", kUnset, "", nothing, file, kNowhere},
      {"an own folder the group may write to", kUnset, "", nothing, FolderWithMode(0730), kNowhere},
      {"an own folder others may write to", kUnset, "", nothing, FolderWithMode(01777), kNowhere},
      {"an own folder of another user", kUnset, "", nothing, anotherOwner, kNowhere},
  };
  for (const Case& c : cases) {
    LockFolders folders;
    const fs::path runtime = folders.Root() / c.runtime;
    if (!c.makeRuntime(folders, runtime) || !c.makeOwn(folders, folders.Own())) {
      std::printf("skipped, only root can make it: %s\n", c.what);
      continue;
    }
    if (c.setting == kUnset) unsetenv("XDG_RUNTIME_DIR");
    if (c.setting == kEmpty) setenv("XDG_RUNTIME_DIR", "", 1);
    // From the working folder to the safe runtime folder: a way there, but not a full path.
    if (c.setting == kRelative) setenv("XDG_RUNTIME_DIR", fs::relative(runtime).c_str(), 1);
    if (c.setting == kAbsolute) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const std::string name = Name("place");
    const sys::NamedLock lock(name, 0ms);
    const Where where = fs::is_regular_file(fs::symlink_status(runtime / name))         ? kRuntime
                        : fs::is_regular_file(fs::symlink_status(folders.Own() / name)) ? kOwn
                                                                                        : kNowhere;
    EXPECT_EQ(where, c.where) << c.what;
    EXPECT_EQ(lock.Held(), c.where != kNowhere) << c.what;
    EXPECT_FALSE(sys::NamedLock(name, 0ms).Held()) << c.what << ": one holder at a time";
    EXPECT_FALSE(fs::exists(folders.Root() / "target" / name)) << c.what << ": through a link";
    if (c.where == kOwn) {
      const fs::file_status own = fs::symlink_status(folders.Own());
      EXPECT_EQ(own.type(), fs::file_type::directory) << c.what;
      EXPECT_EQ(own.permissions(), fs::perms::owner_all) << c.what;
    }
  }
}

// Runs `squat` in a process of the user "nobody" that lives until the test ends.
class Squatter {
 public:
  explicit Squatter(const std::function<bool()>& squat) {
    int ready[2];
    if (pipe(ready) != 0) return;
    id_ = fork();
    if (id_ == 0) {
      close(ready[0]);
      const char byte =
          setgid(SleepingCopy::kNobody) == 0 && setuid(SleepingCopy::kNobody) == 0 && squat() ? '1'
                                                                                              : '0';
      (void)!write(ready[1], &byte, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    squatting_ = id_ > 0 && read(ready[0], &byte, 1) == 1 && byte == '1';
    close(ready[0]);
  }
  Squatter(const Squatter&) = delete;
  Squatter& operator=(const Squatter&) = delete;
  ~Squatter() {
    if (id_ <= 0) return;
    kill(id_, SIGKILL);
    waitpid(id_, nullptr, 0);
  }

  bool Squatting() const { return squatting_; }

 private:
  pid_t id_ = -1;
  bool squatting_ = false;
};

// Opens and locks `path` for good, as its holder.
bool LockFile(const fs::path& path) {
  const int file = open(path.c_str(), O_RDWR | O_CREAT, 0666);
  return file >= 0 && flock(file, LOCK_EX | LOCK_NB) == 0;
}

// Another user who takes the lock's name elsewhere first, or the user's own folder, or the
// lock file in a runtime folder that others may write to, keeps no start waiting.
TEST(NamedLockSquat, AnotherUsersHoldIsNeverWaitedFor) {
  if (getuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
  struct Case {
    const char* what;
    bool runtimeNamed;   // $XDG_RUNTIME_DIR names the test's runtime folder
    mode_t runtimeMode;  //
    std::function<bool(const LockFolders&, const std::string& name)> squat;
    bool held;  // the start's own lock, elsewhere
  };
  const Case cases[] = {
      {"the name as an abstract socket, as the lock once was", true, 0700,
       [](const LockFolders&, const std::string& name) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::size_t size = name.copy(address.sun_path + 1, sizeof address.sun_path - 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
         return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
       },
       true},
      {"the user's own folder, made first, and the lock file in it", false, 0700,
       [](const LockFolders& f, const std::string& name) {
         return mkdir(f.Own().c_str(), 0700) == 0 && LockFile(f.Own() / name);
       },
       false},
      {"the lock file in a runtime folder that others may write to", true, 0777,
       [](const LockFolders& f, const std::string& name) { return LockFile(f.Runtime() / name); },
       true},
  };
  for (const Case& c : cases) {
    LockFolders folders;
    chmod(folders.Runtime().c_str(), c.runtimeMode);
    if (!c.runtimeNamed) unsetenv("XDG_RUNTIME_DIR");
    const std::string name = Name("squat");
    const Squatter squatter([&] { return c.squat(folders, name); });
    ASSERT_TRUE(squatter.Squatting()) << c.what;
    // No patience is needed to tell: a lock that someone else can hold would be busy, and
    // would be waited for with any.
    const sys::NamedLock lock(name, 0ms);
    EXPECT_EQ(lock.Held(), c.held) << c.what;
    EXPECT_FALSE(lock.WasBusy()) << c.what;
  }
}

}  // namespace
