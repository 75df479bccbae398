// Two programs saving one file at once: the second waits for the first, then saves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FileTestFixture.h"

namespace {

using namespace filetest;

// The lengths differ on purpose of the check: kSecond has 8 bytes against 16 and 23, so a tail
// left by a longer text would show in the final contents.
const std::string kOld = "old 0123456789\r\n";
const std::string kFirst = "the first save's text\r\n";
const std::string kSecond = "second\r\n";

// A save in a child process that tells the parent when it writes, and is slow to go on.
class SlowSaveBeside {
 public:
  // Returns once the child has reached its first write step, so the caller's own save starts while
  // this one is under way.
  explicit SlowSaveBeside(const fs::path& path) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ends[0]);
      FaultyFileSystem system;
      system.quickFlush = true;
      bool told = false;
      system.beforeStep = [&](std::string_view step) {
        // Only the first write step reports and sleeps; later ones pass straight through.
        if (step != "write" || told) return;
        told = write(ends[1], "w", 1) == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      };
      try {
        Save(path, kFirst, system);
      } catch (...) {
        // _exit ends the child here, so it never returns into the test body or runs the parent's
        // exit handlers.
        _exit(1);
      }
      _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking forever.
    close(ends[1]);
    char told = 0;
    EXPECT_EQ(read(ends[0], &told, 1), 1) << "the first save never wrote";
    close(ends[0]);
  }
  SlowSaveBeside(const SlowSaveBeside&) = delete;
  SlowSaveBeside& operator=(const SlowSaveBeside&) = delete;
  // Whether it saved.
  bool Saved() {
    // Blocks until the child ends and reaps it, so call it once; death by a signal counts as not
    // saved.
    int status = 0;
    return waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t child_ = -1;
};

TEST_F(ConfigFileTest, TwoSavesOfOneFileWaitForEachOther) {
  struct Row {
    const char* why;
    bool exists;
    bool secondName;  // a second name keeps the file from being replaced: written in place
  };
  const Row rows[] = {
      {"replacing", true, false},
      {"in place", true, true},
      {"a new name", false, false},
  };
  for (const Row& row : rows) {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    if (row.exists) Write(dir_ / "a.cfg", kOld);
    if (row.secondName) fs::create_hard_link(dir_ / "a.cfg", dir_ / "b.cfg");
    SlowSaveBeside first(dir_ / "a.cfg");
    FaultyFileSystem system;
    system.realPauses = true;
    // A FileError becomes text to compare, so the child is still reaped below.
    std::string outcome = "saved";
    try {
      Save(dir_ / "a.cfg", kSecond, system);
    } catch (const FileError& error) {
      outcome = error.what();
    }
    EXPECT_TRUE(first.Saved()) << row.why;
    EXPECT_EQ(outcome, "saved") << row.why;
    EXPECT_GT(system.pauses, 0) << row.why << ": it waited";
    EXPECT_EQ(Contents(dir_ / "a.cfg"), kSecond) << row.why;
    // The exact listing also fails on any extra file a save leaves behind.
    const std::vector<std::string> names = row.secondName
                                               ? std::vector<std::string>{"a.cfg", "b.cfg"}
                                               : std::vector<std::string>{"a.cfg"};
    EXPECT_EQ(Names(), names) << row.why;
  }
}

}  // namespace
