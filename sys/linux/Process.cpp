#include "sys/Process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sys {

DWORD GetLastError() { return static_cast<DWORD>(errno); }

std::string SystemErrorText(DWORD code) {
  // strerror follows LC_MESSAGES, which the toolkit has set from the user's environment.
  return std::strerror(static_cast<int>(code));
}

void ExitProcess(UINT exitCode) { _exit(static_cast<int>(exitCode & 0xFF)); }

std::string OwnModulePath() {
  // The same link that the process list reads for every other process, so the program's
  // own name is taken exactly as the list shows it.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size())
      return {buffer.data(), std::size_t(length)};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace sys
