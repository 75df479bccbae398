#include "sys/NamedLock.h"

#include "common/LockName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace sys {

namespace {

std::string& TemporaryFolder() {
  static std::string folder = "/tmp";
  return folder;
}

// The lock file's name, fitting a file name. A "/" would name a folder and a NUL would end
// the name.
std::string FileName(std::string_view name) {
  constexpr std::size_t kRoom = 255;  // the longest file name
  return LockName(name, kRoom, std::string_view("/\0", 2));
}

// The folder at `path`, opened, when only this user can change what is in it: a real folder,
// not a symbolic link, owned by this user, that neither group nor others may write to.
// Otherwise -1. It is checked as opened, so nothing can be put in its place in between.
int OpenOwnFolder(const std::string& path) {
  const int folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat info {};
  if (::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
      (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return folder;
  ::close(folder);
  return -1;
}

// The user's runtime folder, opened; -1 when no safe one can be had.
int OpenRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const int folder = OpenOwnFolder(runtime);
    if (folder >= 0) return folder;
  }
  // Made for this user alone. One that is there already, whoever made it, is checked like
  // any other: another user who made it first gets no lock of ours by it.
  const std::string own = TemporaryFolder() + "/tarnwick-" + std::to_string(::getuid());
  ::mkdir(own.c_str(), 0700);
  return OpenOwnFolder(own);
}

// Takes the lock of the open file `file`, waiting for its holder up to `patience`; `busy`
// tells whether it found a holder.
bool Take(int file, std::chrono::milliseconds patience, bool& busy) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (errno == EWOULDBLOCK) busy = true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

void UseTemporaryFolder(std::string folder) {
  TemporaryFolder() = folder.empty() ? "/tmp" : std::move(folder);
}

NamedLock::NamedLock(std::string_view name, std::chrono::milliseconds patience) {
  const int error = errno;
  const int folder = OpenRuntimeFolder();
  if (folder >= 0) {
    // The file stays when the lock is released: removing it would let a waiter lock a file
    // that no longer has the name, beside a new one of that name.
    const int file =
        ::openat(folder, FileName(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    struct stat info {};
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
        Take(file, patience, busy_))
      handle_ = file;
    else if (file >= 0)
      ::close(file);
  }
  // Waiting is not a failure of the caller's: its last error stays as it was.
  errno = error;
}

NamedLock::~NamedLock() {
  if (!Held()) return;
  const int error = errno;
  ::close(static_cast<int>(handle_));
  errno = error;
}

}  // namespace sys
