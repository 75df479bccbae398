#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace sys {

// A lock that processes of this machine know by name. It writes no file, and the system
// releases it when its holder ends, however it ends. On Linux it is an abstract Unix socket
// name, which only one socket can hold at a time. On Windows it is a mutex of the session,
// which the thread that took it releases; that thread cannot take it a second time.
class NamedLock {
 public:
  // Waits until the lock is free and takes it, or gives up after `patience`.
  NamedLock(std::string_view name, std::chrono::milliseconds patience);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  // The socket on Linux, the mutex's HANDLE on Windows; kNone when not held.
  std::intptr_t handle_ = kNone;
};

}  // namespace sys
