#pragma once

// What the load and save tests share: small files made in the test, a file system whose
// calls can be made to fail, and a fresh folder per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "../SampleTexts.h"
#include "cfgfile/ConfigFile.h"
#include "cfgfile/Messages.h"

namespace filetest {

namespace fs = std::filesystem;
using cfgfile::FileError;
using cfgfile::Save;
using cfgfile::SourceFile;
using namespace std::literals;

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

inline std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string Load(const fs::path& path, std::size_t capacity = kNoLimit,
                        sys::FileSystem& system = sys::FileSystem::Real()) {
  return SourceFile(path, system).ReadAll(capacity);
}

// The message of the FileError that `action` throws; fails the test when it throws none.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

// A failure as it reaches the user: the message, and the system's code it carries.
struct Failure {
  std::string message;
  sys::DWORD code = 0;
  bool operator==(const Failure&) const = default;
};

inline void PrintTo(const Failure& failure, std::ostream* out) {
  *out << '"' << failure.message << "\" (code " << failure.code << ")";
}

// The FileError that `action` throws; fails the test when it throws none.
inline Failure FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return {error.what(), error.Code()};
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

// The open and create failures for the system's error `code`, with the system's own text.
inline Failure OpenFailure(const fs::path& path, int code) {
  return {"Impossible d'ouvrir le fichier \"" + path.string() + "\". " + std::strerror(code),
          sys::DWORD(code)};
}

inline Failure CreateFailure(const fs::path& path, int code) {
  return {"Impossible de créer le fichier \"" + path.string() + "\". " + std::strerror(code),
          sys::DWORD(code)};
}

// A file system whose calls can be made to fail or to do less than asked, and that tells
// each call of a save as it comes.
class FaultyFileSystem : public sys::FileSystem {
 public:
  std::size_t maxPerCall = kNoLimit;
  long long failWriteAfter = -1;  // bytes written before a write fails; -1 never
  bool failRead = false;
  std::uint64_t claimedSize = 0;  // a size to report instead of the real one; 0 none
  // The error each of these calls fails with, doing nothing; 0 none.
  int failTemporary = 0;
  int failReserve = 0;
  int failFlush = 0;
  int failReplace = 0;
  int failTruncate = 0;
  // The error the `failCopyAttributesAt`th carrying of attributes (from 1) fails with; 0 none.
  int failCopyAttributes = 0;
  int failCopyAttributesAt = 1;
  // The error that the `failOccurrence`th call (from 1) of the step `failStep` fails with,
  // doing nothing; 0 none.
  std::string failStep;
  int failOccurrence = 1;
  int failError = 0;
  // Named copies, as on a file system that cannot make unnamed files.
  bool namedCopies = false;
  // Flushes that succeed without waiting for the disk, for tests of many saves that look at
  // the names and bytes alone.
  bool quickFlush = false;
  // Called with the step's name before each call of a save ("final target", "lock folder",
  // "open", "pause", "info", "link info", "remove stranded", "temporary", "attributes",
  // "write", "reserve", "truncate", "flush", "replace", "link", "flush folder", "remove",
  // "close"), to look at the folder meanwhile or to end the process there.
  std::function<void(std::string_view step)> beforeStep;
  std::vector<std::string> calls;  // the steps, in order
  int writeCalls = 0;              // writes that reached the system
  int pauses = 0;                  // pauses before a busy file was tried again
  bool realPauses = false;         // whether they wait as the system's do; else they take no time
  // The copy that CreateTemporaryBeside made last, and its name (empty: none).
  Handle copy = kInvalid;
  std::string copyPath;

  bool FinalTarget(const std::string& path, std::string& target) override {
    if (const int error = Step("final target")) return errno = error, false;
    return FileSystem::FinalTarget(path, target);
  }
  Opened OpenForWriting(const std::string& path) override {
    if (const int error = Step("open")) return NotOpened(error);
    return FileSystem::OpenForWriting(path);
  }
  Opened LockFolder(const std::string& target) override {
    if (const int error = Step("lock folder")) return NotOpened(error);
    return FileSystem::LockFolder(target);
  }
  void PauseBeforeRetry() override {
    Step("pause");
    ++pauses;
    if (realPauses) FileSystem::PauseBeforeRetry();
  }
  Opened CreateTemporaryBeside(const std::string& target, std::string& path,
                               bool forNewFile) override {
    if (const int error = Step("temporary")) return NotOpened(error);
    if (failTemporary) return NotOpened(failTemporary);
    if (!namedCopies) {
      const Opened made = FileSystem::CreateTemporaryBeside(target, path, forNewFile);
      copy = made.handle;
      copyPath = path;
      return made;
    }
    std::string pattern = fs::path(target).replace_filename(
        "." + fs::path(target).filename().string() + ".tarnwick-XXXXXX");
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return NotOpened(errno);
    const mode_t mask = umask(0);
    umask(mask);
    if (forNewFile) fchmod(fd, 0666 & ~mask);
    flock(fd, LOCK_EX | LOCK_NB);
    path = copyPath = pattern;
    return {copy = fd, {}};
  }
  void RemoveStrandedCopies(const std::string& target) override {
    if (Step("remove stranded")) return;
    FileSystem::RemoveStrandedCopies(target);
  }
  bool Reserve(Handle file, std::uint64_t size) override {
    if (const int error = Step("reserve")) return errno = error, false;
    if (failReserve) return errno = failReserve, false;
    return FileSystem::Reserve(file, size);
  }
  bool CopyAttributes(Handle original, Handle copy) override {
    if (const int error = Step("attributes")) return errno = error, false;
    if (failCopyAttributes && ++copyAttributesCalls_ == failCopyAttributesAt)
      return errno = failCopyAttributes, false;
    return FileSystem::CopyAttributes(original, copy);
  }
  bool Truncate(Handle file, std::uint64_t size) override {
    if (const int error = Step("truncate")) return errno = error, false;
    if (failTruncate) return errno = failTruncate, false;
    return FileSystem::Truncate(file, size);
  }
  bool Flush(Handle file) override {
    if (const int error = Step("flush")) return errno = error, false;
    if (failFlush) return errno = failFlush, false;
    return quickFlush || FileSystem::Flush(file);
  }
  sys::Result Replace(Handle file, const std::string& from, const std::string& to) override {
    if (const int error = Step("replace")) return sys::FailedWith(error);
    if (failReplace) return sys::FailedWith(failReplace);
    return FileSystem::Replace(file, from, to);
  }
  sys::Result Link(Handle file, const std::string& from, const std::string& to) override {
    if (const int error = Step("link")) return sys::FailedWith(error);
    return FileSystem::Link(file, from, to);
  }
  bool FlushFolder(const std::string& path) override {
    if (const int error = Step("flush folder")) return errno = error, false;
    return quickFlush || FileSystem::FlushFolder(path);
  }
  bool Remove(const std::string& path) override {
    if (const int error = Step("remove")) return errno = error, false;
    return FileSystem::Remove(path);
  }
  void Close(Handle file) override {
    Step("close");
    FileSystem::Close(file);
  }

  bool Info(Handle file, sys::FileInfo& info) override {
    if (const int error = Step("info")) return errno = error, false;
    if (!FileSystem::Info(file, info)) return false;
    if (claimedSize) info.size = claimedSize;
    return true;
  }
  bool LinkInfo(const std::string& path, sys::FileInfo& info) override {
    if (const int error = Step("link info")) return errno = error, false;
    return FileSystem::LinkInfo(path, info);
  }

  long long Read(Handle file, char* buffer, std::size_t size) override {
    if (failRead) return errno = EIO, -1;
    return FileSystem::Read(file, buffer, std::min(size, maxPerCall));
  }
  long long Write(Handle file, const char* buffer, std::size_t size) override {
    if (const int error = Step("write")) return errno = error, -1;
    size = std::min(size, maxPerCall);
    if (failWriteAfter >= 0) {
      if (written_ >= failWriteAfter) return errno = ENOSPC, -1;
      size = std::min<std::size_t>(size, std::size_t(failWriteAfter - written_));
    }
    ++writeCalls;
    const long long put = FileSystem::Write(file, buffer, size);
    if (put > 0) written_ += put;
    return put;
  }

 private:
  // A call that failed with the system's `error`, told as the system tells it.
  static Opened NotOpened(int error) { return {kInvalid, sys::FailedWith(sys::DWORD(error))}; }

  // Tells the step, and gives the error it is to fail with, or 0.
  int Step(std::string_view step) {
    calls.emplace_back(step);
    if (beforeStep) beforeStep(step);
    if (failError && step == failStep && ++failSeen_ == failOccurrence) return failError;
    return 0;
  }

  long long written_ = 0;
  int copyAttributesCalls_ = 0;
  int failSeen_ = 0;
};

class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    char pattern[] = "/tmp/tarnwick-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // The names in the folder, to see that nothing was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool IsRoot() { return geteuid() == 0; }

  fs::path dir_;
  mode_t oldMask_ = 0;
};

}  // namespace filetest
