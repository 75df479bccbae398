#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/Process.h"

// A snapshot of the running processes, walked one entry at a time. On Windows these are the
// system's own; on Linux the snapshot is read from the process folder (/proc) at the moment
// it is taken. Callers use the names unqualified, as the system's headers make some of them
// macros.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

static_assert(sizeof(void*) != 4 || sizeof(PROCESSENTRY32) == 296, "the system's record");

namespace sys {
using ::CloseHandle;
using ::CreateToolhelp32Snapshot;
using ::Process32Next;
}  // namespace sys
#else
namespace sys {

using BOOL = int;
using LONG = std::int32_t;
using HANDLE = void*;

inline constexpr DWORD TH32CS_SNAPPROCESS = 2;
inline constexpr std::size_t MAX_PATH = 260;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// One process of a snapshot. On Linux only the executable's file name and the process id
// are filled in; the rest stays zero.
struct PROCESSENTRY32 {
  DWORD dwSize;  // set to sizeof(PROCESSENTRY32) by the caller
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  char szExeFile[MAX_PATH];  // the executable's file name, without folder, ending at a NUL
};
static_assert(sizeof(PROCESSENTRY32) == 296, "the record has the system's size");

// Takes a snapshot of all running processes (TH32CS_SNAPPROCESS; the process id is not used).
// INVALID_HANDLE_VALUE, with the last error set, when it cannot be taken.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);

// Fills `entry` with the snapshot's next process: non-zero. Zero, with the last error set,
// when no entry is left, the snapshot is not valid, or entry->dwSize is not the record's size.
// There is no separate first call: a fresh snapshot starts at its first process.
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);

BOOL CloseHandle(HANDLE handle);

// Reads processes from `folder` instead of /proc, for tests; empty goes back to /proc.
void UseProcessFolder(std::string folder);

}  // namespace sys
#endif

namespace sys {

// True when process `processId` runs as the user who runs this process: on Linux when its
// real user id is this process's (read from the same folder as the snapshot), on Windows when
// its token names this process's user. A process that cannot be opened or asked is not the
// user's. The last error stays as it was.
bool RunBySameUser(DWORD processId);

}  // namespace sys
