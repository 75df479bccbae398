#pragma once

#include <chrono>
#include <string_view>

namespace sys {

// A lock that processes of this machine know by name. It writes no file, and the system
// releases it when its holder ends, however it ends. On Linux it is an abstract Unix socket
// name, which only one socket can hold at a time.
class NamedLock {
 public:
  // Waits until the lock is free and takes it, or gives up after `patience`.
  NamedLock(std::string_view name, std::chrono::milliseconds patience);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  bool Held() const { return socket_ >= 0; }

 private:
  int socket_ = -1;
};

}  // namespace sys
