#include "sys/Toolhelp.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace sys {

namespace {

std::string& ProcessFolder() {
  static std::string folder = "/proc";
  return folder;
}

struct Process {
  DWORD id;
  std::string name;
};

struct Snapshot {
  std::vector<Process> processes;
  std::size_t next = 0;
};

// The snapshots handed out, so that any other handle is refused instead of followed.
std::mutex gSnapshotsLock;
std::set<Snapshot*> gSnapshots;

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The target of the link `path`; errno tells why when there is none.
bool ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The path of a process's program file, as its exe link gives it. The system marks a file
// deleted since the start with a suffix, which is not part of the name.
bool ExecutablePath(const std::string& processFolder, std::string& path) {
  if (!ReadLink(processFolder + "/exe", path)) return false;
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return true;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The name of a process whose exe link cannot be read although it exists: another user's
// process, whose link the system shows only to its owner. Its command line and its short
// name stay readable. The short name is the program file's name cut to 15 bytes, set by the
// system at start; the first argument usually holds the program's path but is the
// process's own choice. So the first argument's file name is taken when it begins with the
// short name, and the short name otherwise. A zombie has ended and counts for nothing.
std::string NameWithoutExe(const std::string& processFolder) {
  const std::string stat = ReadSmallFile(processFolder + "/stat");
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= stat.size())
    return {};
  const char state = stat[close + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return {};
  const std::string shortName = stat.substr(open + 1, close - open - 1);

  const std::string commandLine = ReadSmallFile(processFolder + "/cmdline");
  const std::string firstArgument = FileNameOf(commandLine.substr(0, commandLine.find('\0')));
  if (!firstArgument.empty() && firstArgument.starts_with(shortName) &&
      (shortName.size() >= 15 || firstArgument == shortName))
    return firstArgument;
  return shortName;
}

bool IsProcessId(const char* name) {
  if (!*name) return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

Process Read(const std::string& folder, const char* id) {
  Process process{static_cast<DWORD>(std::strtoul(id, nullptr, 10)), {}};
  const std::string processFolder = folder + "/" + id;
  std::string path;
  if (ExecutablePath(processFolder, path)) {
    process.name = FileNameOf(path);
  } else if (errno != ENOENT) {
    process.name = NameWithoutExe(processFolder);
  }
  // ENOENT: a kernel thread, which runs no program file, or a process that has just ended.
  return process;
}

}  // namespace

std::string OwnModulePath() {
  std::string path;
  return ExecutablePath(ProcessFolder() + "/self", path) ? path : std::string();
}

bool RunBySameUser(DWORD processId) {
  const int error = errno;
  // A line break before the first line makes every line start alike.
  std::string status = "\n";
  status += ReadSmallFile(ProcessFolder() + "/" + std::to_string(processId) + "/status");
  errno = error;
  // The system writes "Uid:" and the real, effective, saved and file system user ids, in
  // this order, each after a tab.
  constexpr std::string_view kUid = "\nUid:\t";
  std::size_t at = status.find(kUid);
  if (at == std::string::npos) return false;
  at += kUid.size();
  const char* const first = status.data() + at;
  const char* const last = status.data() + status.size();
  unsigned long long uid = 0;
  const auto [end, failure] = std::from_chars(first, last, uid);
  if (failure != std::errc() || end == first || (end != last && *end != '\t' && *end != '\n'))
    return false;
  return uid == ::getuid();
}

void UseProcessFolder(std::string folder) {
  ProcessFolder() = folder.empty() ? "/proc" : std::move(folder);
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD /*processId*/) {
  if ((flags & TH32CS_SNAPPROCESS) == 0) {
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  const std::string folder = ProcessFolder();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return INVALID_HANDLE_VALUE;
  auto snapshot = std::make_unique<Snapshot>();
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsProcessId(entry->d_name)) snapshot->processes.push_back(Read(folder, entry->d_name));
  }
  const std::lock_guard lock(gSnapshotsLock);
  gSnapshots.insert(snapshot.get());
  return snapshot.release();
}

BOOL Process32Next(HANDLE handle, PROCESSENTRY32* entry) {
  auto* snapshot = static_cast<Snapshot*>(handle);
  {
    const std::lock_guard lock(gSnapshotsLock);
    if (!gSnapshots.contains(snapshot)) {
      errno = EBADF;
      return 0;
    }
  }
  if (!entry || entry->dwSize != sizeof(PROCESSENTRY32)) {
    errno = EINVAL;
    return 0;
  }
  if (snapshot->next >= snapshot->processes.size()) {
    errno = ESRCH;  // no process is left
    return 0;
  }
  const Process& process = snapshot->processes[snapshot->next++];
  const DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof *entry);
  entry->dwSize = size;
  entry->th32ProcessID = process.id;
  const std::size_t length = std::min(process.name.size(), MAX_PATH - 1);
  std::memcpy(entry->szExeFile, process.name.data(), length);
  return 1;
}

BOOL CloseHandle(HANDLE handle) {
  auto* snapshot = static_cast<Snapshot*>(handle);
  const std::lock_guard lock(gSnapshotsLock);
  if (gSnapshots.erase(snapshot) == 0) {
    errno = EBADF;
    return 0;
  }
  delete snapshot;
  return 1;
}

}  // namespace sys
