#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// A lock that the processes of one user know by name, and that no other user can hold: one
// user's lock is never waited for by another. The system releases it when its holder ends,
// however it ends.
// On Linux it is a locked file (flock) in the user's own runtime folder: $XDG_RUNTIME_DIR
// when it is set, otherwise "tarnwick-<uid>" in /tmp, made when missing. Either must be a
// real folder (no symbolic link) of the user's, which neither group nor others may write
// to; where neither is, no lock is taken and nothing waits.
// On Windows it is a mutex of the session that only the user may open; a mutex of that name
// that the user cannot open, or that another user made, is not waited for. The thread that
// took it releases it, and cannot take it a second time.
class NamedLock {
 public:
  // Waits until the lock is free and takes it, or gives up after `patience`; gives up at once
  // where the lock cannot be the user's own.
  NamedLock(std::string_view name, std::chrono::milliseconds patience);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  bool Held() const { return handle_ != kNone; }
  // Whether the lock was the user's own and held when first tried: the one case in which it
  // waits. A name that cannot be the user's is given up at once, and was never busy.
  bool WasBusy() const { return busy_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  // The locked file on Linux, the mutex's HANDLE on Windows; kNone when not held.
  std::intptr_t handle_ = kNone;
  bool busy_ = false;
};

#ifndef _WIN32
// Makes the folder that stands for /tmp `folder` instead, for tests; empty goes back to /tmp.
void UseTemporaryFolder(std::string folder);
#endif

}  // namespace sys
