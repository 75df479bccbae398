#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A copy of /bin/sleep under a chosen file name, started as a chosen user, that runs while
// this object lives. Only root can start it as another user. Its first argument, the name it
// gives itself, is its file name unless another is chosen.
class SleepingCopy {
 public:
  // The user "nobody", whom root can become.
  static constexpr uid_t kNobody = 65534;

  SleepingCopy(const std::string& name, uid_t uid, const std::string& argument0 = {}) {
    const std::string calledAs = argument0.empty() ? name : argument0;
    char pattern[] = "/tmp/tarnwick-copy-XXXXXX";
    folder_ = mkdtemp(pattern);
    // Open to the other user, who runs the copy.
    chmod(folder_.c_str(), 0755);
    const std::filesystem::path copy = folder_ / name;
    std::filesystem::copy_file("/bin/sleep", copy);
    chmod(copy.c_str(), 0755);
    id_ = fork();
    if (id_ == 0) {
      if (uid != getuid() && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
      execl(copy.c_str(), calledAs.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The child runs the copy once its exe link leads there.
    for (int i = 0; i < 500 && id_ > 0; ++i) {
      std::error_code error;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(id_) + "/exe", error) == copy) {
        started_ = true;
        break;
      }
      usleep(10000);
    }
  }
  SleepingCopy(const SleepingCopy&) = delete;
  SleepingCopy& operator=(const SleepingCopy&) = delete;
  ~SleepingCopy() {
    if (id_ > 0) {
      kill(id_, SIGKILL);
      waitpid(id_, nullptr, 0);
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  // Whether the copy runs.
  bool Started() const { return started_; }
  pid_t Id() const { return id_; }

 private:
  std::filesystem::path folder_;
  pid_t id_ = -1;
  bool started_ = false;
};
