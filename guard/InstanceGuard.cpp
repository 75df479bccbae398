#include "guard/InstanceGuard.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "sys/Toolhelp.h"

std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
  // Either slash ends a folder, and the drive's ":" may stand just before a name.
  const std::size_t slash = path.find_last_of("\\/:");
#else
  // On Linux "\" and ":" are ordinary characters of a name.
  const std::size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AnotherInstanceRunning() {
  // Unqualified: on Windows the system's headers make some of these names macros.
  using namespace sys;
  bool result = false;
  std::uint8_t count = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  while (Process32Next(snapshot, &entry)) {
    const std::string exeFile(entry.szExeFile, ::strnlen(entry.szExeFile, MAX_PATH));
    // This process is in the snapshot too: the first match is normally itself. A process
    // without a program file has no name, and no name is ever a match. Only the user's own
    // processes count, so that no other user can keep this one from starting by running a
    // program of the same name.
    if (!exeFile.empty() && exeFile == FileNameOf(sys::OwnModulePath()) &&
        RunBySameUser(entry.th32ProcessID))
      ++count;
    if (count >= 2) {
      result = true;
      break;
    }
  }
  if (snapshot != INVALID_HANDLE_VALUE && snapshot != nullptr) {
    // Closing succeeds and leaves the last error alone.
    CloseHandle(snapshot);
  }
  return result;
}

namespace {

// One name per user and program file name; another user's copies do not wait for ours.
std::string StartLockName() {
  return "tarnwick-start-" + sys::CurrentUserId() + "-" + FileNameOf(sys::OwnModulePath());
}

}  // namespace

// A check takes a few milliseconds; a holder that hangs does not keep a copy from starting.
StartCheckLock::StartCheckLock() : lock_(StartLockName(), std::chrono::seconds(5)) {}
