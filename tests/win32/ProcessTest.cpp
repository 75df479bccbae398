#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "SuspendedCopy.h"
#include "guard/InstanceGuard.h"
#include "sys/NamedLock.h"
#include "sys/Process.h"
#include "sys/Toolhelp.h"

namespace {

using namespace std::chrono_literals;

TEST(LastError, IsTheCodeOfTheLastFailedCall) {
  struct Case {
    const char* path;
    DWORD error;
  };
  const Case cases[] = {
      {"C:\\tarnwick-nonexistent-file", ERROR_FILE_NOT_FOUND},
      {"C:\\tarnwick-nonexistent-folder\\a.cfg", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(::CreateFileA(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(sys::GetLastError(), c.error) << c.path;
  }
}

// The text comes as the system gives it, line break included, and asking for it keeps the
// last error.
TEST(SystemErrorText, IsTheSystemsOwnTextAsItIs) {
  ::SetLastError(ERROR_SHARING_VIOLATION);
  const std::string notFound = sys::SystemErrorText(ERROR_FILE_NOT_FOUND);
  const std::string denied = sys::SystemErrorText(ERROR_ACCESS_DENIED);
  EXPECT_EQ(sys::GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_NE(notFound, denied);
  for (const std::string& text : {notFound, denied}) {
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << text;
  }
  // A code of an application's own (bit 29) has no system text.
  EXPECT_EQ(sys::SystemErrorText(0x20000001), "");
}

// No exit handler runs and nothing is written on the way out.
TEST(ExitProcessDeathTest, EndsAtOnceWithTheCodeGiven) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handler ran", stderr); });
        sys::ExitProcess(300);
      },
      testing::ExitedWithCode(300), "^$");
}

TEST(OwnModulePath, IsThisTestProgramsFullPath) {
  const std::string path = sys::OwnModulePath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(FileNameOf(path), "win32_tests.exe");
  EXPECT_NE(::GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

TEST(CurrentUserId, IsASecurityIdentifier) {
  const std::string id = sys::CurrentUserId();
  ASSERT_GT(id.size(), 4u);
  EXPECT_EQ(id.substr(0, 4), "S-1-") << id;
  EXPECT_EQ(id.find_first_not_of("S0123456789-"), std::string::npos) << id;
}

// The walk as the program makes it: Process32Next from the start, names without folders.
TEST(ProcessSnapshot, FindsThisProgramExactlyOnceByItsFileName) {
  using namespace sys;
  const std::string name = FileNameOf(OwnModulePath());
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int self = 0;
  int entries = 0;
  while (Process32Next(snapshot, &entry)) {
    ++entries;
    if (entry.th32ProcessID == ::GetCurrentProcessId() && entry.szExeFile == name) ++self;
  }
  EXPECT_EQ(sys::GetLastError(), DWORD{ERROR_NO_MORE_FILES});
  EXPECT_TRUE(CloseHandle(snapshot));
  EXPECT_GT(entries, 1);
  EXPECT_EQ(self, 1);
}

TEST(AnotherInstanceRunning, FileNameFollowsTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Tools\\tarnwick.exe", "tarnwick.exe"},
      {"Z:\\tmp/x/tarnwick.exe", "tarnwick.exe"},
      {"C:tarnwick.exe", "tarnwick.exe"},
      {"tarnwick.exe", "tarnwick.exe"},
      {"C:\\Tools\\", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOf(path), name) << path;
}

// A second process of this program file is a copy; a suspended one is enough to be listed.
TEST(AnotherInstanceRunning, CountsASecondProcessOfThisProgramFile) {
  EXPECT_FALSE(AnotherInstanceRunning());
  {
    const SuspendedCopy copy;
    ASSERT_TRUE(copy.Started()) << copy.Error();
    EXPECT_TRUE(AnotherInstanceRunning());
  }
  EXPECT_FALSE(AnotherInstanceRunning());
}

// A process is the user's when its token names the user; one that cannot be opened is not.
TEST(ProcessOwner, IsTheUserOfTheProcesssToken) {
  EXPECT_TRUE(sys::RunBySameUser(::GetCurrentProcessId()));
  {
    const SuspendedCopy copy;
    ASSERT_TRUE(copy.Started()) << copy.Error();
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(sys::RunBySameUser(copy.Id()));
    EXPECT_EQ(::GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  }
  // The idle process, which cannot be opened, and an id that no process has (ids are even).
  for (const DWORD id : {DWORD{0}, DWORD{0xFFFFFFF1}}) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(sys::RunBySameUser(id)) << id;
    EXPECT_EQ(::GetLastError(), DWORD{ERROR_FILE_NOT_FOUND}) << id;
  }
}

// A name of this test process alone, so that parallel runs do not meet.
std::string Name(const char* what) {
  return std::string("tarnwick-test-") + what + "-" + std::to_string(::GetCurrentProcessId());
}

// Whether another thread gets the lock.
bool HeldElsewhere(const std::string& name, std::chrono::milliseconds patience = 0ms) {
  bool held = false;
  std::thread([&] { held = sys::NamedLock(name, patience).Held(); }).join();
  return held;
}

TEST(NamedLock, IsHeldByOneAtATime) {
  const std::string names[] = {Name("one"), Name("back\\slash"),
                               Name("long") + std::string(300, 'x')};
  for (const std::string& name : names) {
    const sys::NamedLock first(name, 0ms);
    ASSERT_TRUE(first.Held()) << name;
    EXPECT_FALSE(sys::NamedLock(name, 0ms).Held()) << name;
    EXPECT_FALSE(HeldElsewhere(name)) << name;
    EXPECT_TRUE(HeldElsewhere(name + "y")) << name;
  }
  EXPECT_TRUE(HeldElsewhere(names[0]));
}

TEST(NamedLock, AWaiterTakesItWhenReleased) {
  std::promise<void> taken;
  std::thread holder([&] {
    const sys::NamedLock lock(Name("wait"), 0ms);
    taken.set_value();
    std::this_thread::sleep_for(100ms);
  });
  taken.get_future().wait();
  const sys::NamedLock waiter(Name("wait"), 10s);
  holder.join();
  EXPECT_TRUE(waiter.Held());
}

// A holder that ends without releasing leaves the lock to the next one.
TEST(NamedLock, IsFreedWhenItsHolderEnds) {
  std::promise<void> taken;
  std::promise<void> checked;
  std::unique_ptr<sys::NamedLock> left;
  std::thread holder([&] {
    left = std::make_unique<sys::NamedLock>(Name("holder"), 0ms);
    taken.set_value();
    checked.get_future().wait();
  });
  taken.get_future().wait();
  ASSERT_TRUE(left->Held());
  EXPECT_FALSE(sys::NamedLock(Name("holder"), 0ms).Held());
  checked.set_value();
  holder.join();
  EXPECT_TRUE(sys::NamedLock(Name("holder"), 0ms).Held());
}

TEST(NamedLock, LeavesTheLastErrorAsItWas) {
  const sys::NamedLock held(Name("error"), 0ms);
  std::thread([] {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    const sys::NamedLock refused(Name("error"), 20ms);
    EXPECT_FALSE(refused.Held());
    EXPECT_EQ(::GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  }).join();
  ::SetLastError(ERROR_PATH_NOT_FOUND);
  {
    const sys::NamedLock taken(Name("error-other"), 0ms);
    EXPECT_TRUE(taken.Held());
    EXPECT_EQ(::GetLastError(), DWORD{ERROR_PATH_NOT_FOUND});
    ::SetLastError(ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(::GetLastError(), DWORD{ERROR_ACCESS_DENIED});
}

// The security of a kernel object, as text: its owner and its rights.
std::string SecurityOf(HANDLE handle) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (::GetSecurityInfo(handle, SE_KERNEL_OBJECT, what, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return "unreadable";
  char* text = nullptr;
  std::string result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, what,
                                                             &text, nullptr))
    result = text;
  ::LocalFree(text);
  ::LocalFree(descriptor);
  return result;
}

// The lock's mutex is the user's alone: the user owns it and no one else has any right on it.
TEST(NamedLock, IsAMutexOfTheUsersAlone) {
  const std::string user = sys::CurrentUserId();
  const sys::NamedLock lock(Name("rights"), 0ms);
  ASSERT_TRUE(lock.Held());
  HANDLE mutex = ::OpenMutexA(READ_CONTROL, FALSE, ("Local\\" + Name("rights")).c_str());
  ASSERT_NE(mutex, nullptr) << ::GetLastError();
  const std::string security = SecurityOf(mutex);
  ::CloseHandle(mutex);
  // Every right to a mutex.
  EXPECT_EQ(security, "O:" + user + "D:P(A;;0x1f0001;;;" + user + ")");
}

// Tries the lock in another thread than the squatter's: what it found. A lock that is not
// held and was not busy gave the name up without waiting, whatever its patience.
struct Tried {
  bool held = false;
  bool busy = false;
};
Tried TriedElsewhere(const std::string& name, std::chrono::milliseconds patience) {
  Tried tried;
  std::thread([&] {
    const sys::NamedLock lock(name, patience);
    tried = {lock.Held(), lock.WasBusy()};
  }).join();
  return tried;
}

// A name taken first by a mutex that the user may not open, by one that someone else owns, by
// one of the user's that others may use too, or by another kind of object, is never waited
// for: no lock is taken. Each case has a name of its own, so no case meets another's leftover.
TEST(NamedLock, SomeoneElsesNameIsNeverWaitedFor) {
  const std::string user = sys::CurrentUserId();
  struct Case {
    const char* what;
    std::string rights;  // of the object in the name's place
    bool mutex;          // or an event
  };
  const Case cases[] = {
      {"a mutex that grants the user nothing", "D:P", true},
      {"a mutex that the administrators own, open to everyone", "O:BAD:P(A;;GA;;;WD)", true},
      {"a mutex of the user's, open to everyone", "O:" + user + "D:P(A;;GA;;;WD)", true},
      {"a mutex of the user's that others may use too",
       "O:" + user + "D:P(A;;0x1f0001;;;" + user + ")(A;;0x1f0001;;;WD)", true},
      {"a mutex of the user's whose rights may be inherited",
       "O:" + user + "D:(A;;0x1f0001;;;" + user + ")", true},
      {"an event", "D:P(A;;GA;;;WD)", false},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = Name("squat") + "-" + std::to_string(number++);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
        c.rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << c.what;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::string objectName = "Local\\" + name;
    // Held from the start, as a squatter's would be.
    HANDLE squat = c.mutex ? ::CreateMutexA(&attributes, TRUE, objectName.c_str())
                           : ::CreateEventA(&attributes, TRUE, FALSE, objectName.c_str());
    ::LocalFree(descriptor);
    if (!squat) {
      std::printf("skipped, the system refuses to make it (%lu): %s\n", ::GetLastError(), c.what);
      continue;
    }
    ASSERT_NE(::GetLastError(), DWORD{ERROR_ALREADY_EXISTS}) << c.what;
    // No patience is needed to tell: a lock that took the name for the user's own finds it
    // busy, and would wait for it with any.
    const Tried tried = TriedElsewhere(name, 0ms);
    EXPECT_FALSE(tried.held) << c.what;
    EXPECT_FALSE(tried.busy) << c.what;
    ::CloseHandle(squat);
  }
}

// The user's own lock, held by another thread, is busy: the check above can tell.
TEST(NamedLock, TheUsersOwnHeldLockIsBusy) {
  const sys::NamedLock held(Name("busy"), 0ms);
  ASSERT_TRUE(held.Held());
  const Tried tried = TriedElsewhere(Name("busy"), 0ms);
  EXPECT_FALSE(tried.held);
  EXPECT_TRUE(tried.busy);
  EXPECT_FALSE(sys::NamedLock(Name("free"), 0ms).WasBusy());
}

}  // namespace
