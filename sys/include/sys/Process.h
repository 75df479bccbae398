#pragma once

#include <cstdint>
#include <string>

// System services of the running process, under the names the program's code uses.
namespace sys {

// The system's own types on Windows, where they meet its headers; the same widths elsewhere.
#ifdef _WIN32
using DWORD = unsigned long;
#else
using DWORD = std::uint32_t;
#endif
using UINT = unsigned int;

// The calling thread's last system error: the code left by the last system call that failed.
DWORD GetLastError();

// The system's own text for an error code, in the language of the current locale.
std::string SystemErrorText(DWORD code);

// Ends the process at once with `exitCode` (its low 8 bits on Linux): no window is closed,
// nothing is printed, no destructor or exit handler runs.
[[noreturn]] void ExitProcess(UINT exitCode);

// The full path of the running program's file; empty when the system does not tell it.
std::string OwnModulePath();

// Who runs this process, as a text that names the user: the user id on Linux, the user's
// security identifier on Windows.
std::string CurrentUserId();

}  // namespace sys
