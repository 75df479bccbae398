#include "sys/Files.h"

#include "common/TemporaryName.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

namespace sys {

namespace {

// Takes an advisory lock (Linux has no mandatory sharing modes): it keeps out other programs
// that lock too, and is refused at once instead of waiting.
bool LockOrClose(int fd, int operation) {
  if (flock(fd, operation | LOCK_NB) == 0) return true;
  const int error = errno;
  ::close(fd);
  errno = error;
  return false;
}

// Opened without waiting, a file is then written as any other: a pipe's reader is waited
// for instead of the write failing once the pipe is full.
bool BlockingOrClose(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return true;
  const int error = errno;
  ::close(fd);
  errno = error;
  return false;
}

FileInfo::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileInfo::Kind::Regular;
  if (S_ISDIR(mode)) return FileInfo::Kind::Folder;
  if (S_ISLNK(mode)) return FileInfo::Kind::SymbolicLink;
  return FileInfo::Kind::Other;
}

void Fill(const struct stat& status, FileInfo& info) {
  info.kind = KindOf(status.st_mode);
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.links = status.st_nlink;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  info.permissions = status.st_mode & 07777;
}

// The folder of `target` with its final slash ("" for the current folder), and its name.
std::pair<std::string, std::string> FolderAndName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {std::string(), target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// A hidden name beside `target` ending in "XXXXXX", to be made random.
std::string HiddenPattern(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  return TemporaryName(folder, name, "XXXXXX");
}

// `pattern` with its final "XXXXXX" made random.
std::string RandomName(std::string pattern) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    // Without the system's randomness, the clock and the process tell tries apart.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long mixed =
        static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ getpid();
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = (mixed >> (8 * i)) & 0xFF;
  }
  for (std::size_t i = 0; i < sizeof random; ++i)
    pattern[pattern.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
  return pattern;
}

// Gives the unnamed file `fd` a hidden name beside `target`, in `name`.
bool NameUnnamed(int fd, const std::string& target, std::string& name) {
  const std::string pattern = HiddenPattern(target);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = RandomName(pattern);
    int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself, which older systems allow to privileged users only.
    if (result != 0 && errno == ENOENT)
      result = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (result == 0) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

// Puts `from` in the place of `to`; on failure `from` is removed, the error kept.
bool RenameOrRemove(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(from.c_str());
  errno = error;
  return false;
}

}  // namespace

FileSystem& FileSystem::Real() {
  static FileSystem system;
  return system;
}

FileSystem::Handle FileSystem::OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || !LockOrClose(fd, LOCK_SH)) return kInvalid;
  return fd;
}

FileSystem::Handle FileSystem::OpenForWriting(const std::string& path, bool& created) {
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  created = false;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // 0666 less the umask, as any new file.
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return kInvalid;
  if (!LockOrClose(fd, LOCK_EX) || !BlockingOrClose(fd)) {
    const int error = errno;
    if (created) ::unlink(path.c_str());
    created = false;
    errno = error;
    return kInvalid;
  }
  return fd;
}

FileSystem::Handle FileSystem::CreateTemporaryBeside(const std::string& target, std::string& path) {
  path.clear();
  const std::string folder = FolderAndName(target).first;
  // Unnamed until it replaces the target, so that a program killed meanwhile leaves nothing.
  const int unnamed =
      ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  // EISDIR or EOPNOTSUPP: the system or this file system cannot make unnamed files.
  if (errno != EISDIR && errno != EOPNOTSUPP) return kInvalid;
  const std::string pattern = HiddenPattern(target);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return kInvalid;
  path.assign(buffer.data());
  return fd;
}

bool FileSystem::Info(Handle file, FileInfo& info) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return false;
  Fill(status, info);
  return true;
}

bool FileSystem::LinkInfo(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  Fill(status, info);
  return true;
}

long long FileSystem::Read(Handle file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

long long FileSystem::Write(Handle file, const char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t put = ::write(file, buffer, size);
    if (put >= 0 || errno != EINTR) return put;
  }
}

bool FileSystem::Reserve(Handle file, std::uint64_t size) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return false;
  // Past the file-size limit, writing over the old bytes would stop halfway.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur)
    return errno = EFBIG, false;
  if (size > std::uint64_t(std::numeric_limits<off_t>::max())) return errno = EFBIG, false;
  if (size == 0 || ::fallocate(file, 0, 0, off_t(size)) == 0) return true;
  bool reserved = false;
  if (errno == EOPNOTSUPP) {
    // A file system that cannot allocate ahead: zeros written past the end take the room.
    const std::vector<char> zeros(std::size_t{1} << 16);
    off_t at = status.st_size;
    while (at < off_t(size)) {
      const ssize_t put =
          ::pwrite(file, zeros.data(), std::min<std::uint64_t>(zeros.size(), size - at), at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      at += put;
    }
    reserved = at >= off_t(size);
  }
  if (reserved) return true;
  // What was allocated before the failure may have lengthened the file.
  const int error = errno;
  ::ftruncate(file, status.st_size);
  errno = error;
  return false;
}

bool FileSystem::Truncate(Handle file, std::uint64_t size) {
  return ::ftruncate(file, off_t(size)) == 0;
}

bool FileSystem::Flush(Handle file) { return ::fsync(file) == 0; }

bool FileSystem::Replace(Handle file, const std::string& from, const std::string& to) {
  if (!from.empty()) return ::rename(from.c_str(), to.c_str()) == 0;
  // A file has no name of its own to rename: it gets a hidden one for this one step.
  std::string name;
  return NameUnnamed(int(file), to, name) && RenameOrRemove(name, to);
}

bool FileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void FileSystem::Close(Handle file) { ::close(file); }

std::string FileSystem::FullPath(const std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  const int error = errno;
  while (!::getcwd(buffer.data(), buffer.size()) && errno == ERANGE)
    buffer.resize(buffer.size() * 2);
  const std::string folder = buffer[0] == '/' ? buffer.data() : "/";
  errno = error;
  return LexicalFullPath(path, folder);
}

bool IsRefusal(DWORD code) { return code == EACCES || code == EPERM || code == EROFS; }

bool IsUnmovable(DWORD code) { return code == EBUSY || code == EXDEV; }

DWORD FolderRefusal() { return EISDIR; }

DWORD NotAFileRefusal() { return EINVAL; }

// The signal that the limit sends is blocked on this thread meanwhile, and the one that
// arrived is taken off before the mask returns, so the write fails with EFBIG instead.
namespace {

// The signals that a failed write raises on the writing thread.
sigset_t WriteSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGXFSZ);
  sigaddset(&signals, SIGPIPE);
  return signals;
}

}  // namespace

WriteSignalsAsErrors::WriteSignalsAsErrors() {
  const int error = errno;
  const sigset_t signals = WriteSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  // A signal already waiting belongs to someone else and is left for them.
  sigemptyset(&wasPending_);
  sigpending(&wasPending_);
  errno = error;
}

WriteSignalsAsErrors::~WriteSignalsAsErrors() {
  const int error = errno;
  // What the writes raised meanwhile is taken before the old mask returns, so it ends
  // nothing: the writes have already failed with their errors.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (const int signal : {SIGXFSZ, SIGPIPE}) {
    if (sigismember(&pending, signal) != 1 || sigismember(&wasPending_, signal) == 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec now{};
    sigtimedwait(&one, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = error;
}

std::string LexicalFullPath(std::string_view path, std::string_view currentFolder) {
  std::string joined;
  if (path.empty() || path.front() != '/') joined.append(currentFolder).push_back('/');
  joined.append(path);

  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root is the root, as the system itself resolves it.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (std::string_view part : parts) full.append("/").append(part);
  // A path naming a folder keeps its final slash.
  if (full.empty() || (joined.back() == '/' && !parts.empty())) full.push_back('/');
  return full;
}

void File::Close() {
  if (handle_ == FileSystem::kInvalid) return;
  // Closing must not change the error that a failure before it left.
  const int error = errno;
  system_->Close(handle_);
  handle_ = FileSystem::kInvalid;
  errno = error;
}

}  // namespace sys
