#include "sys/NamedLock.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/LockName.h"
#include "sys/Process.h"

namespace sys {

namespace {

constexpr std::string_view kNamespace = "Local\\";

// The object's name, fitting a kernel object's name. A backslash would name a namespace and
// a NUL would end the name.
std::string ObjectName(std::string_view name) {
  const std::size_t room = MAX_PATH - 1 - kNamespace.size();
  return std::string(kNamespace) + LockName(name, room, std::string_view("\\\0", 2));
}

// The names this thread holds, with their mutexes. A mutex lets its owning thread take it
// again, which would make a second lock of the same name in this thread look held.
thread_local std::map<std::string, HANDLE> tHeld;

DWORD WaitTime(std::chrono::milliseconds patience) {
  if (patience.count() <= 0) return 0;
  // INFINITE itself would be one more millisecond than the longest finite wait.
  return static_cast<DWORD>(std::min<long long>(patience.count(), INFINITE - 1));
}

// Whether the user `user` (a security identifier's text) owns the object `handle`.
bool OwnedBy(HANDLE handle, const std::string& user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  char* text = nullptr;
  const bool owned = owner && ::ConvertSidToStringSidA(owner, &text) && user == text;
  ::LocalFree(text);
  ::LocalFree(descriptor);
  return owned;
}

// The user's mutex of that name, made when missing: owned by the user, who alone may use it.
// Null when the name is someone else's: a mutex that the user may not open, one that another
// user made, or another kind of object.
HANDLE OwnMutex(const std::string& objectName) {
  const std::string user = CurrentUserId();
  if (user.empty()) return nullptr;
  // "P": no rights inherited from elsewhere; then every right to a mutex (MUTEX_ALL_ACCESS,
  // which each copy asks for), to the user alone.
  const std::string rights = "O:" + user + "D:P(A;;0x1f0001;;;" + user + ")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(rights.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  HANDLE mutex = ::CreateMutexA(&attributes, FALSE, objectName.c_str());
  // A mutex that was there already keeps the rights its maker gave it.
  const bool existed = mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;
  ::LocalFree(descriptor);
  if (existed && !OwnedBy(mutex, user)) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

}  // namespace

NamedLock::NamedLock(std::string_view name, std::chrono::milliseconds patience) {
  const DWORD error = ::GetLastError();
  const std::string objectName = ObjectName(name);
  if (!tHeld.contains(objectName)) {
    if (HANDLE mutex = OwnMutex(objectName)) {
      // An abandoned mutex was held by a thread that ended: it is free now, and ours.
      const DWORD waited = ::WaitForSingleObject(mutex, WaitTime(patience));
      if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle_ = reinterpret_cast<std::intptr_t>(mutex);
        tHeld.emplace(objectName, mutex);
      } else {
        ::CloseHandle(mutex);
      }
    }
  }
  // Waiting is not a failure of the caller's: its last error stays as it was.
  ::SetLastError(error);
}

NamedLock::~NamedLock() {
  if (!Held()) return;
  const DWORD error = ::GetLastError();
  const auto mutex = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  std::erase_if(tHeld, [&](const auto& held) { return held.second == mutex; });
  ::SetLastError(error);
}

}  // namespace sys
