#include "sys/Process.h"

#include "sys/Toolhelp.h"

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <type_traits>
#include <vector>

namespace sys {

static_assert(std::is_same_v<DWORD, ::DWORD> && std::is_same_v<UINT, ::UINT>,
              "the system's own types");

DWORD GetLastError() { return ::GetLastError(); }

std::string SystemErrorText(DWORD code) {
  const DWORD error = ::GetLastError();
  char* buffer = nullptr;
  // Language 0: the thread's, then the user's, then the system's, as the system looks them up.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length != 0 && buffer ? std::string(buffer, length) : std::string();
  ::LocalFree(buffer);
  // Asking for the text of an error must not replace the error itself.
  ::SetLastError(error);
  return text;
}

void ExitProcess(UINT exitCode) { ::ExitProcess(exitCode); }

std::string OwnModulePath() {
  // Long paths exceed MAX_PATH; the system cuts the path to the buffer and says so only by
  // filling it completely.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= 0x10000) return {};
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// The user that a process's token names, in whole 64-bit words that keep the record's
// pointers aligned; empty when the token cannot be opened or read.
std::vector<std::uint64_t> TokenUserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    buffer.clear();
  ::CloseHandle(token);
  return buffer;
}

PSID SidOf(std::vector<std::uint64_t>& tokenUser) {
  return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

}  // namespace

std::string CurrentUserId() {
  std::vector<std::uint64_t> user = TokenUserOf(::GetCurrentProcess());
  char* text = nullptr;
  if (user.empty() || !::ConvertSidToStringSidA(SidOf(user), &text)) return {};
  std::string id = text;
  ::LocalFree(text);
  return id;
}

bool RunBySameUser(DWORD processId) {
  const DWORD error = ::GetLastError();
  bool same = false;
  // The least right that lets a token be asked for, which other users' processes refuse.
  if (HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
    std::vector<std::uint64_t> user = TokenUserOf(process);
    std::vector<std::uint64_t> own = TokenUserOf(::GetCurrentProcess());
    same = !user.empty() && !own.empty() && ::EqualSid(SidOf(user), SidOf(own));
    ::CloseHandle(process);
  }
  // Asking about other processes is not a failure of the caller's.
  ::SetLastError(error);
  return same;
}

}  // namespace sys
