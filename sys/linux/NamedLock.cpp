#include "sys/NamedLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace sys {

namespace {

// The address's name: the name itself, or for a long one a prefix and a hash of the rest, so
// that it fits the address and stays the same in every copy of the program.
std::string AddressName(std::string_view name, std::size_t room) {
  if (name.size() <= room) return std::string(name);
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  return std::string(name.substr(0, room - std::strlen(suffix))) + suffix;
}

}  // namespace

NamedLock::NamedLock(std::string_view name, std::chrono::milliseconds patience) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading NUL puts the name in the abstract namespace: no file, gone with the socket.
  const std::string abstract = AddressName(name, sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());

  const int error = errno;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      handle_ = fd;
      break;
    }
    const bool taken = errno == EADDRINUSE;
    ::close(fd);
    if (!taken || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
