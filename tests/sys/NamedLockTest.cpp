#include "sys/NamedLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A name of this test process alone, so that parallel runs do not meet.
std::string Name(const char* what) {
  return std::string("tarnwick-test-") + what + "-" + std::to_string(getpid());
}

TEST(NamedLock, IsHeldByOneAtATime) {
  sys::NamedLock first(Name("one"), 0ms);
  ASSERT_TRUE(first.Held());
  const sys::NamedLock second(Name("one"), 0ms);
  EXPECT_FALSE(second.Held());
  const sys::NamedLock other(Name("other"), 0ms);
  EXPECT_TRUE(other.Held());
}

TEST(NamedLock, AWaiterTakesItWhenReleased) {
  auto first = std::make_unique<sys::NamedLock>(Name("wait"), 0ms);
  ASSERT_TRUE(first->Held());
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    first.reset();
  });
  const sys::NamedLock waiter(Name("wait"), 10s);
  release.join();
  EXPECT_TRUE(waiter.Held());
}

TEST(NamedLock, IsFreedWhenItsHolderEnds) {
  const std::string name = Name("holder");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    const sys::NamedLock held(name, 0ms);
    const char byte = held.Held() ? '1' : '0';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  EXPECT_FALSE(sys::NamedLock(name, 0ms).Held());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(sys::NamedLock(name, 0ms).Held());
  close(ready[0]);
  close(ready[1]);
}

TEST(NamedLock, LeavesTheLastErrorAsItWas) {
  const sys::NamedLock held(Name("errno"), 0ms);
  errno = ENOENT;
  const sys::NamedLock refused(Name("errno"), 20ms);
  EXPECT_EQ(errno, ENOENT);
}

TEST(NamedLock, TakesALongNameWhole) {
  const std::string longName = Name("long") + std::string(300, 'x');
  const sys::NamedLock first(longName, 0ms);
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(sys::NamedLock(longName, 0ms).Held());
  EXPECT_TRUE(sys::NamedLock(longName + "y", 0ms).Held());
}

}  // namespace
