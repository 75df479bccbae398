#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sys/Toolhelp.h"

// A made-up process folder in the layout of /proc, which the snapshot reads while it lives.
class ProcessFolder {
 public:
  ProcessFolder() {
    char pattern[] = "/tmp/tarnwick-proc-XXXXXX";
    root_ = mkdtemp(pattern);
    sys::UseProcessFolder(root_);
  }
  ~ProcessFolder() {
    sys::UseProcessFolder({});
    std::filesystem::remove_all(root_);
  }

  // A process whose exe link points at `path`; "self" for this process.
  ProcessFolder& Running(const std::string& id, const std::string& path) {
    std::filesystem::create_directories(root_ / id);
    std::filesystem::create_symlink(path, root_ / id / "exe");
    return *this;
  }

  // A process without a program file (a kernel thread, one that just ended): no exe link.
  ProcessFolder& WithoutExe(const std::string& id) {
    std::filesystem::create_directories(root_ / id);
    return *this;
  }

  // A process whose exe link cannot be read: only its short name, state and command line.
  ProcessFolder& Unreadable(const std::string& id, const std::string& shortName, char state,
                            const std::string& commandLine) {
    // A folder in the link's place makes reading it fail as a link that is there but closed.
    std::filesystem::create_directories(root_ / id / "exe");
    std::ofstream(root_ / id / "stat") << id << " (" << shortName << ") " << state << " 1 1 1";
    std::ofstream(root_ / id / "cmdline", std::ios::binary) << commandLine;
    return *this;
  }

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};
