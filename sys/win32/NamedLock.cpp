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

// The security identifier `sid` as text ("S-1-5-..."); empty when it cannot be read.
std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!sid || !::ConvertSidToStringSidA(sid, &text)) return {};
  std::string id = text;
  ::LocalFree(text);
  return id;
}

// Whether the object `handle` is the user's alone, as OwnMutex makes it: the user owns it,
// and its rights, inherited from nowhere, are one entry that lets the user alone in. Anything
// else, or security that cannot be read, is someone else's: where the system lets any owner be
// named (Wine does), an owner of the user's alone proves nothing.
bool UsersAlone(HANDLE handle, const std::string& user) {
  PSID owner = nullptr;
  PACL rights = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &rights, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  void* entry = nullptr;
  const bool alone = SidText(owner) == user && rights && rights->AceCount == 1 &&
                     ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                     (control & SE_DACL_PROTECTED) && ::GetAce(rights, 0, &entry) &&
                     static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                     SidText(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart) == user;
  ::LocalFree(descriptor);
  return alone;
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
  if (existed && !UsersAlone(mutex, user)) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

}  // namespace

NamedLock::NamedLock(std::string_view name, std::chrono::milliseconds patience) {
  const DWORD error = ::GetLastError();
  const std::string objectName = ObjectName(name);
  if (tHeld.contains(objectName)) {
    busy_ = true;
  } else if (HANDLE mutex = OwnMutex(objectName)) {
    // An abandoned mutex was held by a thread that ended: it is free now, and ours.
    DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT) {
      busy_ = true;
      if (patience.count() > 0) waited = ::WaitForSingleObject(mutex, WaitTime(patience));
    }
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      handle_ = reinterpret_cast<std::intptr_t>(mutex);
      tHeld.emplace(objectName, mutex);
    } else {
      ::CloseHandle(mutex);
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
