/*
 * Checks when another running process counts as a copy of this program: same user, same file name,
 * not yet ended. The table test and the unknown-name test set up a ProcessFolder that
 * AnotherInstanceRunning() consults without being handed it, so the folder must stay alive during
 * the call. The last two tests make no folder and look at the system's real processes.
 */
#include "guard/InstanceGuard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ProcessFolder.h"
#include "SleepingCopy.h"
#include "sys/Process.h"

namespace {

// Another user than the one running the tests.
const uid_t kOther = getuid() + 1;

struct GuardCase {
  const char* what;
  std::function<void(ProcessFolder&)> processes;  // besides this one, /usr/bin/tarnwick
  bool anotherRunning;
};

TEST(AnotherInstanceRunning, CountsTheUsersProcessesOfTheSameFileName) {
  const GuardCase cases[] = {
      {"alone", [](ProcessFolder&) {}, false},
      {"a copy from the same file", [](ProcessFolder& f) { f.Running("20", "/usr/bin/tarnwick"); },
       true},
      {"a program of the same name elsewhere",
       [](ProcessFolder& f) { f.Running("20", "/home/u/tools/tarnwick"); }, true},
      {"a copy whose file was deleted",
       [](ProcessFolder& f) { f.Running("20", "/usr/bin/tarnwick (deleted)"); }, true},
      {"a copy whose program file the system hides",
       [](ProcessFolder& f) { f.Unreadable("20", "tarnwick", 'S', "tarnwick"); }, true},
      {"another user's copy",
       [](ProcessFolder& f) { f.Unreadable("20", "tarnwick", 'S', "tarnwick", kOther); }, false},
      {"another user's program of the same name",
       [](ProcessFolder& f) { f.Running("20", "/home/o/tarnwick", kOther); }, false},
      {"another user's program of the same name, one of ours besides",
       [](ProcessFolder& f) {
         // The match under 20 does not count, yet it must not keep 21 from being found.
         f.Running("20", "/home/o/tarnwick", kOther).Running("21", "/usr/bin/tarnwick");
       },
       true},
      {"a copy whose owner cannot be read",
       [](ProcessFolder& f) { f.Running("20", "/usr/bin/tarnwick").Status("20", ""); }, false},
      {"a copy that has ended", [](ProcessFolder& f) { f.Unreadable("20", "tarnwick", 'Z', ""); },
       false},
      {"a name in other letter case",
       [](ProcessFolder& f) { f.Running("20", "/usr/bin/Tarnwick"); }, false},
      {"a copy under another name",
       [](ProcessFolder& f) { f.Running("20", "/usr/bin/tarnwick-old"); }, false},
      {"a folder of that name", [](ProcessFolder& f) { f.Running("20", "/tarnwick/x"); }, false},
      {"kernel threads", [](ProcessFolder& f) { f.WithoutExe("2").WithoutExe("3"); }, false},
      {"two more copies",
       [](ProcessFolder& f) {
         f.Running("20", "/usr/bin/tarnwick").Running("21", "/usr/bin/tarnwick");
       },
       true},
  };
  for (const GuardCase& c : cases) {
    // A new folder for each case keeps one row's processes out of the next.
    ProcessFolder folder;
    // One entry of the program's name is this process itself, so the row "alone" expects false
    // although 10 matches by name.
    folder.Running("self", "/usr/bin/tarnwick").Running("10", "/usr/bin/tarnwick");
    c.processes(folder);
    EXPECT_EQ(AnotherInstanceRunning(), c.anotherRunning) << c.what;
  }
}

// Without its own path the program knows no name to look for: nameless processes never match.
TEST(AnotherInstanceRunning, AnUnknownOwnNameMatchesNothing) {
  ProcessFolder folder;
  // Compared as plain text, an unknown own name would equal the unknown names of 2 and 3.
  folder.WithoutExe("self").WithoutExe("2").WithoutExe("3");
  EXPECT_FALSE(AnotherInstanceRunning());
}

TEST(AnotherInstanceRunning, FileNameIsWhatFollowsTheLastSlash) {
  EXPECT_EQ(FileNameOf("/usr/bin/tarnwick"), "tarnwick");
  // Only '/' separates, so a text without one comes back whole, backslashes and colon included.
  EXPECT_EQ(FileNameOf("C:\\Tools\\tarnwick.exe"), "C:\\Tools\\tarnwick.exe");
  EXPECT_EQ(FileNameOf("/a/b:c\\d"), "b:c\\d");
  EXPECT_EQ(FileNameOf("tarnwick"), "tarnwick");
  EXPECT_EQ(FileNameOf("/usr/bin/"), "");
}

TEST(AnotherInstanceRunning, TheRealProcessListHoldsThisProgramOnce) {
  // Holds only while this user runs no second process of the test program's file name.
  EXPECT_FALSE(AnotherInstanceRunning());
}

// Real processes of this program's file name: one of this user's is a copy, another user's
// is not.
TEST(AnotherInstanceRunning, CountsTheUsersRealProcessesOnly) {
  const std::string name = FileNameOf(sys::OwnModulePath());
  {
    // The block ends the life of ours before theirs is started; if still running, ours would make
    // the last check fail.
    const SleepingCopy ours(name, getuid());
    ASSERT_TRUE(ours.Started());
    EXPECT_TRUE(AnotherInstanceRunning());
  }
  if (getuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  const SleepingCopy theirs(name, SleepingCopy::kNobody);
  // Without this the next check would also pass when no process had started.
  ASSERT_TRUE(theirs.Started());
  EXPECT_FALSE(AnotherInstanceRunning());
}

}  // namespace
