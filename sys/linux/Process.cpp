#include "sys/Process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sys {

DWORD GetLastError() { return static_cast<DWORD>(errno); }

std::string SystemErrorText(DWORD code) {
  // strerror follows LC_MESSAGES, which the toolkit has set from the user's environment.
  return std::strerror(static_cast<int>(code));
}

void ExitProcess(UINT exitCode) { _exit(static_cast<int>(exitCode & 0xFF)); }

std::string CurrentUserId() { return std::to_string(::getuid()); }

}  // namespace sys
