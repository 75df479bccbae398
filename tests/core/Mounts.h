#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace filetest {

namespace fs = std::filesystem;

// File systems mounted for one test, seen by this process only, unmounted at its end.
class Mounts {
 public:
  Mounts() = default;
  Mounts(const Mounts&) = delete;
  Mounts& operator=(const Mounts&) = delete;
  ~Mounts() {
    for (auto point = points_.rbegin(); point != points_.rend(); ++point)
      umount2(point->c_str(), MNT_DETACH);
  }
  // False where the system does not let this process mount.
  bool Tmpfs(const fs::path& where, const char* options) {
    return Own() && Add(mount("tarnwick-test", where.c_str(), "tmpfs", 0, options), where);
  }
  bool Bind(const fs::path& from, const fs::path& where) {
    return Own() && Add(mount(from.c_str(), where.c_str(), nullptr, MS_BIND, nullptr), where);
  }
  // `command`, a file system in user space (FUSE) that mounts itself at `where`. False where
  // it cannot: the program is missing, or the system has no FUSE for this process.
  bool Fuse(const std::string& command, const fs::path& where) {
    if (!Own()) return false;
    const dev_t before = Device(where);
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0 || Device(where) == before)
      return false;
    return Add(0, where);
  }

 private:
  // The process's own view of the mounts, so that nothing it mounts is seen outside it.
  static bool Own() {
    static const bool own = unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
  }
  static dev_t Device(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
  }
  bool Add(int result, const fs::path& where) {
    if (result != 0) return false;
    points_.push_back(where);
    return true;
  }
  std::vector<fs::path> points_;
};

}  // namespace filetest
