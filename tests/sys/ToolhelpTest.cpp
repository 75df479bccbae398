/*
 * Tests the process snapshot and the check of who runs a process, both on made-up process folders
 * and on the real one. A ProcessFolder points the code under test at its own tree until it is
 * destroyed, so it must exist before the snapshot is taken; tests without one see the machine's
 * real processes. Walk turns a snapshot into a sorted list of ids and names that a whole table can
 * be compared with. SleepingCopy supplies real processes with a chosen file name and user.
 */
#include "sys/Toolhelp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ProcessFolder.h"
#include "SleepingCopy.h"

namespace {

using Entries = std::vector<std::pair<sys::DWORD, std::string>>;

// Every entry of a fresh snapshot, by process id.
Entries Walk() {
  const sys::HANDLE snapshot = sys::CreateToolhelp32Snapshot(sys::TH32CS_SNAPPROCESS, 0);
  sys::PROCESSENTRY32 entry{};
  // The record's size has to be set before the first call: Process32Next refuses one that is a
  // byte short.
  entry.dwSize = sizeof entry;
  Entries entries;
  while (sys::Process32Next(snapshot, &entry))
    entries.emplace_back(entry.th32ProcessID, std::string(entry.szExeFile));
  // Read before CloseHandle, which could change the code. ESRCH tells a finished walk from a
  // refused one, which also returns 0 but leaves EBADF or EINVAL.
  EXPECT_EQ(sys::GetLastError(), sys::DWORD{ESRCH}) << "the walk ends when no entry is left";
  sys::CloseHandle(snapshot);
  // Sorted by id so that the order in which the folder lists its processes does not matter to the
  // comparison.
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(ProcessSnapshot, NamesEachProcessByItsProgramFile) {
  ProcessFolder folder;
  // The command lines are built with explicit lengths because a plain literal would stop at the
  // first zero byte, which here ends each argument: "/home/u/tarnwick" is 16 bytes, and with "-x"
  // and two zeros makes 20.
  folder.Running("self", "/usr/bin/tarnwick")
      .Running("100", "/usr/bin/tarnwick")
      .Running("200", "/opt/old/tarnwick (deleted)")
      .Running("300", "/usr/bin/Tarnwick")
      .Running("301", "/w/a\\b:c")
      .WithoutExe("2")
      .Unreadable("400", "tarnwick", 'S', std::string("/home/u/tarnwick\0-x\0", 20))
      .Unreadable("401", "tarnwick", 'Z', "")
      .Unreadable("402", "a_very_long_pro", 'R', std::string("/x/a_very_long_program\0", 23))
      .Unreadable("403", "short", 'S', std::string("/x/renamed-itself\0", 18))
      .Unreadable("404", "a_very_long_pro", 'S', std::string("/x/other\0", 9));
  // Like "self", a folder whose name is not a number; neither may appear in the list.
  std::filesystem::create_directories(folder.Root() / "sys");

  const Entries expected = {
      {2, ""},                       // no program file
      {100, "tarnwick"},             //
      {200, "tarnwick"},             // the file was deleted since it started
      {300, "Tarnwick"},             //
      {301, "a\\b:c"},               // only "/" separates folders
      {400, "tarnwick"},             // another user's: its short name
      {401, ""},                     // a zombie has ended
      {402, "a_very_long_program"},  // the short name cut at 15, completed from the command line
      {403, "short"},                // a command line that does not agree is not believed
      {404, "a_very_long_pro"},      //
  };
  EXPECT_EQ(Walk(), expected);
}

TEST(ProcessSnapshot, OwnModulePathComesFromTheSameSource) {
  ProcessFolder folder;
  folder.Running("self", "/opt/tarnwick/bin/tarnwick (deleted)");
  EXPECT_EQ(sys::OwnModulePath(), "/opt/tarnwick/bin/tarnwick");
}

TEST(ProcessSnapshot, AMissingFolderYieldsNoEntry) {
  sys::UseProcessFolder("/nonexistent-process-folder");
  const sys::HANDLE snapshot = sys::CreateToolhelp32Snapshot(sys::TH32CS_SNAPPROCESS, 0);
  // Undone by hand, as no ProcessFolder does it here; otherwise later tests would read the missing
  // folder too.
  sys::UseProcessFolder({});
  EXPECT_EQ(snapshot, sys::INVALID_HANDLE_VALUE);
  sys::PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  EXPECT_EQ(sys::Process32Next(snapshot, &entry), 0);
}

TEST(ProcessSnapshot, RefusesWhatIsNotASnapshotOrARecord) {
  sys::PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  // The address of a plain int is neither null nor INVALID_HANDLE_VALUE, so it has to be told from
  // a snapshot in some other way.
  int notASnapshot = 0;
  for (sys::HANDLE handle :
       {sys::HANDLE{}, sys::INVALID_HANDLE_VALUE, sys::HANDLE(&notASnapshot)}) {
    EXPECT_EQ(sys::Process32Next(handle, &entry), 0);
    EXPECT_EQ(sys::GetLastError(), sys::DWORD{EBADF});
  }
  EXPECT_EQ(sys::CreateToolhelp32Snapshot(0, 0), sys::INVALID_HANDLE_VALUE);

  const sys::HANDLE snapshot = sys::CreateToolhelp32Snapshot(sys::TH32CS_SNAPPROCESS, 0);
  // The handle is good this time, so the refusal comes from the size alone and has its own code,
  // EINVAL instead of EBADF.
  entry.dwSize = sizeof entry - 1;
  EXPECT_EQ(sys::Process32Next(snapshot, &entry), 0);
  EXPECT_EQ(sys::GetLastError(), sys::DWORD{EINVAL});
  EXPECT_EQ(sys::CloseHandle(snapshot), 1);
  EXPECT_EQ(sys::CloseHandle(snapshot), 0);
}

TEST(ProcessSnapshot, FindsThisProcessExactlyOnce) {
  const Entries entries = Walk();
  // Counted, not just found, so that a duplicate entry fails as well. The name is that of the test
  // program's file and has to follow it if it is renamed.
  const auto self = std::count(entries.begin(), entries.end(),
                               std::make_pair(sys::DWORD(getpid()), std::string("sys_tests")));
  EXPECT_EQ(self, 1);
}

// A copy of a small program, started under a name chosen here, shows under that name.
TEST(ProcessSnapshot, FindsAProgramByTheNameOfItsFile) {
  // The first argument differs from the file name, so a name taken from the command line would not
  // match.
  const SleepingCopy copy("Chosen name.bin", getuid(), "something else");
  ASSERT_TRUE(copy.Started());
  const Entries entries = Walk();
  EXPECT_NE(std::find(entries.begin(), entries.end(),
                      std::make_pair(sys::DWORD(copy.Id()), std::string("Chosen name.bin"))),
            entries.end());
}

// A process is the user's when the first of the user ids in its status, the real one, is
// this process's; whatever cannot be read as that is not the user's.
TEST(ProcessOwner, IsTheRealUserOfTheStatus) {
  const std::string own = std::to_string(getuid());
  const std::string other = std::to_string(getuid() + 1);
  struct Case {
    const char* what;
    std::string status;
    bool same;
  };
  // The id beyond 32 bits is the user's plus 2^32: for user 1000 it is 4294968296, which cut to 32
  // bits would be 1000 again and pass wrongly. Likewise, the empty id is followed by the user's
  // own, which a reader that skips any run of tabs would accept.
  const Case cases[] = {
      {"the user's", ProcessFolder::UidStatus(getuid()), true},
      {"another user's", ProcessFolder::UidStatus(getuid() + 1), false},
      {"the user's, with another user's rights", "Uid:\t" + own + "\t" + other + "\t1\t1\n", true},
      {"another user's, with the user's rights",
       "Name:\tx\nUid:\t" + other + "\t" + own + "\t" + own + "\t" + own + "\n", false},
      {"ids apart by spaces", "Name:\tx\nUid: " + own + " 1 1 1\n", false},
      {"the last line, without its line break", "Name:\tx\nUid:\t" + own, true},
      {"no status", "", false},
      {"no line of user ids", "Name:\tx\nGid:\t" + own + "\n", false},
      {"user ids not at the start of a line", "Name:\tUid:\t" + own + "\n", false},
      {"an empty id", "Uid:\t\t" + own + "\n", false},
      {"an id that is not a number", "Uid:\t" + own + "x\t1\t1\t1\n", false},
      {"an id beyond 32 bits", "Uid:\t" + std::to_string(getuid() + (1ull << 32)) + "\n", false},
      {"a negative id", "Uid:\t-" + own + "\n", false},
  };
  for (const Case& c : cases) {
    ProcessFolder folder;
    // Running first writes a status that names this user; Status then replaces it, or removes it
    // when the case's text is empty.
    folder.Running("20", "/usr/bin/tarnwick").Status("20", c.status);
    errno = ENOENT;
    EXPECT_EQ(sys::RunBySameUser(20), c.same) << c.what;
    EXPECT_EQ(errno, ENOENT) << c.what << ": the last error stays";
  }
}

TEST(ProcessOwner, OfRealProcesses) {
  EXPECT_TRUE(sys::RunBySameUser(sys::DWORD(getpid())));
  // Above the largest process id the system gives.
  EXPECT_FALSE(sys::RunBySameUser(0x7fffffff));
  const SleepingCopy ours("owned copy", getuid());
  ASSERT_TRUE(ours.Started());
  EXPECT_TRUE(sys::RunBySameUser(sys::DWORD(ours.Id())));
  // The checks above have already run for every user; only the last one needs root.
  if (getuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  const SleepingCopy theirs("owned copy", SleepingCopy::kNobody);
  ASSERT_TRUE(theirs.Started());
  EXPECT_FALSE(sys::RunBySameUser(sys::DWORD(theirs.Id())));
}

}  // namespace
