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

  // A process whose exe link points at `path`, run by the user `uid` (this process's by
  // default); "self" for this process.
  ProcessFolder& Running(const std::string& id, const std::string& path, uid_t uid = getuid()) {
    std::filesystem::create_directories(root_ / id);
    std::filesystem::create_symlink(path, root_ / id / "exe");
    return Status(id, UidStatus(uid));
  }

  // Puts `text` in the process's status file; no text leaves no status file.
  ProcessFolder& Status(const std::string& id, const std::string& text) {
    std::filesystem::remove(root_ / id / "status");
    if (!text.empty()) std::ofstream(root_ / id / "status", std::ios::binary) << text;
    return *this;
  }

  // A status as the system writes it for a process whose four user ids are all `uid`.
  static std::string UidStatus(uid_t uid) {
    const std::string id = std::to_string(uid);
    return "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t1\nPid:\t1\nUid:\t" + id + "\t" +
           id + "\t" + id + "\t" + id + "\nGid:\t0\t0\t0\t0\n";
  }

  // A process without a program file (a kernel thread, one that just ended): no exe link.
  ProcessFolder& WithoutExe(const std::string& id) {
    std::filesystem::create_directories(root_ / id);
    return *this;
  }

  // A process whose exe link cannot be read: only its short name, state and command line.
  ProcessFolder& Unreadable(const std::string& id, const std::string& shortName, char state,
                            const std::string& commandLine, uid_t uid = getuid()) {
    // A folder in the link's place makes reading it fail as a link that is there but closed.
    std::filesystem::create_directories(root_ / id / "exe");
    std::ofstream(root_ / id / "stat") << id << " (" << shortName << ") " << state << " 1 1 1";
    std::ofstream(root_ / id / "cmdline", std::ios::binary) << commandLine;
    return Status(id, UidStatus(uid));
  }

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};
