#pragma once

// A step of a test run in a child process, to be killed there or to run beside the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace filetest {

struct ChildEnd {
  bool killed = false;  // ended by a signal rather than by its own exit
  int signal = 0;       // the signal that ended it
  std::string output;
};

// Runs `action` in a child process and waits for it; what it returns comes back.
inline ChildEnd InChild(const std::function<std::string()>& action) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string output = action();
    const ssize_t put = write(pipeEnds[1], output.data(), output.size());
    _exit(put == ssize_t(output.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    end.output.append(buffer, std::size_t(got));
  close(pipeEnds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  end.killed = WIFSIGNALED(status);
  if (end.killed) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace filetest
