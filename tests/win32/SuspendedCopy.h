#pragma once

#include <windows.h>

#include <string>

#include "sys/Process.h"

// A second process of this test program, started suspended, so that it never runs a test of
// its own: it shows in the process list under this program's file name while this object
// lives, and is ended with it.
class SuspendedCopy {
 public:
  SuspendedCopy() {
    const std::string path = sys::OwnModulePath();
    std::string command = "\"" + path + "\" --gtest_list_tests";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &copy_))
      error_ = ::GetLastError();
  }
  SuspendedCopy(const SuspendedCopy&) = delete;
  SuspendedCopy& operator=(const SuspendedCopy&) = delete;
  ~SuspendedCopy() {
    if (error_ != 0) return;
    ::TerminateProcess(copy_.hProcess, 0);
    ::WaitForSingleObject(copy_.hProcess, INFINITE);
    ::CloseHandle(copy_.hThread);
    ::CloseHandle(copy_.hProcess);
  }

  // Whether the copy was made; if not, the system's code for why.
  bool Started() const { return error_ == 0; }
  DWORD Error() const { return error_; }
  DWORD Id() const { return copy_.dwProcessId; }

 private:
  PROCESS_INFORMATION copy_{};
  DWORD error_ = 0;
};
