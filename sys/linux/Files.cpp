#include "sys/Files.h"

#include "common/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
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

// The result of the last system call, which failed.
Result LastFailure() { return FailedWith(errno); }

// Puts `from` in the place of `to`; on failure `from` is removed.
Result RenameOrRemove(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  const Result failed = LastFailure();
  ::unlink(from.c_str());
  return failed;
}

FileSystem::Opened OpenedAs(int fd) { return {fd, {}}; }
FileSystem::Opened NotOpened(Result result) { return {FileSystem::kInvalid, result}; }

// The attribute flags of `folder` (FS_APPEND_FL and the others that chattr sets), and its
// status; false where the folder cannot be looked at.
bool FolderFlags(const std::string& folder, int& flags, struct stat& status) {
  flags = 0;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (dir < 0) return false;
  // A file system without such flags has none set.
  if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  const bool known = ::fstat(dir, &status) == 0;
  ::close(dir);
  return known;
}

// Whether a copy made in `folder` could later be moved over `target` and, failing that, be
// removed: not in an append-only or immutable folder, nor in a sticky one where neither the
// folder nor the target is ours. Where the folder cannot be looked at, the attempt will tell.
bool FolderTakesReplacement(const std::string& folder, const std::string& target) {
  int flags = 0;
  struct stat folderStatus {};
  if (!FolderFlags(folder, flags, folderStatus)) return true;
  if (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) return false;
  struct stat targetStatus {};
  if (!(folderStatus.st_mode & S_ISVTX) || ::lstat(target.c_str(), &targetStatus) != 0) return true;
  const uid_t self = ::geteuid();
  return self == 0 || folderStatus.st_uid == self || targetStatus.st_uid == self;
}

bool AppendOnly(const std::string& folder) {
  int flags = 0;
  struct stat status {};
  return FolderFlags(folder, flags, status) && (flags & FS_APPEND_FL);
}

// Keeps other saves from taking a copy in use for a stranded one. Where the file system has
// no locks, no copy can be locked by the others either, and none is taken.
void LockCopy(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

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

FileSystem::Opened FileSystem::OpenForWriting(const std::string& path) {
  // A save that held the lock may have put its copy in the file's place before it let go:
  // the file open then has no name, and what is written there would be lost.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || !LockOrClose(fd, LOCK_EX) || !BlockingOrClose(fd))
      return NotOpened(LastFailure());
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0) return OpenedAs(fd);
    if (::stat(path.c_str(), &named) == 0
            ? opened.st_ino == named.st_ino && opened.st_dev == named.st_dev
            : errno != ENOENT)
      return OpenedAs(fd);
    ::close(fd);
  }
  // Replaced again and again: another program is at it.
  return NotOpened({Outcome::Busy, EWOULDBLOCK});
}

FileSystem::Opened FileSystem::LockFolder(const std::string& target) {
  const std::string folder = FolderAndName(target).first;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || !LockOrClose(fd, LOCK_EX)) return NotOpened(LastFailure());
  return OpenedAs(fd);
}

void FileSystem::PauseBeforeRetry() { std::this_thread::sleep_for(kRetryPause); }

bool FileSystem::FinalTarget(const std::string& path, std::string& target) {
  target = path;
  // The system's own limit on links followed in one path.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    // Missing, or not to be looked at: opening it tells what the save can do.
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    std::vector<char> buffer(std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
    for (;;) {
      const ssize_t size = ::readlink(target.c_str(), buffer.data(), buffer.size());
      if (size < 0) return false;
      if (std::size_t(size) < buffer.size()) {
        buffer.resize(std::size_t(size));
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    const std::string folder = FolderAndName(target).first;
    // As the system protects a sticky world-writable folder such as /tmp: a link there is
    // followed only when it is ours or the folder owner's.
    struct stat folderStatus {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderStatus) == 0 &&
        (folderStatus.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
        status.st_uid != ::geteuid() && status.st_uid != folderStatus.st_uid)
      return errno = EACCES, false;
    const std::string next(buffer.begin(), buffer.end());
    target = !next.empty() && next.front() == '/' ? next : folder + next;
  }
  return errno = ELOOP, false;
}

FileSystem::Opened FileSystem::CreateTemporaryBeside(const std::string& target, std::string& path,
                                                     bool forNewFile) {
  path.clear();
  const std::string folder = FolderAndName(target).first;
  const std::string where = folder.empty() ? "." : folder;
  // The system's own code for an operation not permitted, which a new file's failure shows.
  const Result refused{Outcome::Refused, EPERM};
  if (!forNewFile && !FolderTakesReplacement(where, target)) return NotOpened(refused);
  // A new file is made as any other: 0666 less the umask, or the folder's default access list.
  const mode_t mode = forNewFile ? 0666 : 0600;
  // Unnamed until it takes the target's place, so that a program killed meanwhile leaves
  // nothing.
  int fd = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    // EISDIR or EOPNOTSUPP: the system or this file system cannot make unnamed files.
    if (errno != EISDIR && errno != EOPNOTSUPP) return NotOpened(LastFailure());
    // A named copy could never leave an append-only folder again.
    if (forNewFile && AppendOnly(where)) return NotOpened(refused);
    const std::string pattern = HiddenPattern(target);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::string name = RandomName(pattern);
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0)
        path = name;
      else if (errno != EEXIST)
        return NotOpened(LastFailure());
    }
    if (fd < 0) return NotOpened(LastFailure());
  }
  LockCopy(fd);
  return OpenedAs(fd);
}

void FileSystem::RemoveStrandedCopies(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir))
    if (IsTemporaryNameOf(entry->d_name, name, 6)) found.emplace_back(entry->d_name);
  const int at = ::dirfd(dir);
  const uid_t self = ::geteuid();
  for (const std::string& copy : found) {
    const int fd = ::openat(at, copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {
    }, named{};
    // A copy that a running save holds is locked; one whose save has ended is not.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == self &&
        status.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(at, copy.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == status.st_ino && named.st_dev == status.st_dev)
      ::unlinkat(at, copy.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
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
  if (size == 0) return true;
  // The room is set aside without lengthening the file, so that a write that fails later
  // leaves no zeros after the old bytes.
  for (;;) {
    if (::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0) return true;
    if (errno != EINTR) break;
  }
  bool reserved = false;
  if (errno == EOPNOTSUPP) {
    // A file system that cannot allocate ahead: zeros written past the end take the room,
    // and the save cuts them back if it fails.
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
  for (;;) {
    if (::ftruncate(file, off_t(size)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool FileSystem::Flush(Handle file) { return ::fsync(file) == 0; }

Result FileSystem::Replace(Handle file, const std::string& from, const std::string& to) {
  if (!from.empty()) return ::rename(from.c_str(), to.c_str()) == 0 ? Result{} : LastFailure();
  // A file has no name of its own to rename: it gets a hidden one for this one step.
  std::string name;
  if (!NameUnnamed(int(file), to, name)) return LastFailure();
  return RenameOrRemove(name, to);
}

Result FileSystem::Link(Handle file, const std::string& from, const std::string& to) {
  if (from.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    // Without /proc, the descriptor itself, which older systems allow to privileged users only.
    if (errno == ENOENT && ::linkat(int(file), "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
      return {};
    return LastFailure();
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return LastFailure();
  // A file system whose renames cannot refuse an existing name: a second name, then the
  // first one goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return LastFailure();
  // Nor hard links (vfat, some network file systems): the name is checked just before.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return {Outcome::Existing, EEXIST};
  return ::rename(from.c_str(), to.c_str()) == 0 ? Result{} : LastFailure();
}

bool FileSystem::FlushFolder(const std::string& path) {
  const std::string folder = FolderAndName(path).first;
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  int result = 0;
  do result = ::fsync(dir);
  while (result != 0 && errno == EINTR);
  // A file system with nothing to flush for a folder says so (EINVAL): nothing is at risk.
  const bool flushed = result == 0 || errno == EINVAL;
  const int error = errno;
  ::close(dir);
  errno = error;
  return flushed;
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

Outcome OutcomeOf(DWORD code) {
  switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
      return Outcome::Refused;
    // Also EAGAIN, the same code here: a lock that another holds, or a file replaced meanwhile
    // again and again.
    case EWOULDBLOCK:
      return Outcome::Busy;
    case ENOENT:
      return Outcome::Missing;
    case EEXIST:
      return Outcome::Existing;
    // A mount point, or another device.
    case EBUSY:
    case EXDEV:
      return Outcome::Unmovable;
    default:
      return Outcome::Failed;
  }
}

// "Text file busy": the one code whose text says that the file is in use.
DWORD FileInUse() { return ETXTBSY; }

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

namespace {

// The signals that end the program from outside, and what became of them during a save. The
// handlers are the process's, so one save at a time sets them: the outermost.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kEndingCount = std::size(kEndingSignals);
std::mutex gEndingLock;
int gDeferring = 0;
struct sigaction gPreviousActions[kEndingCount];
bool gCaught[kEndingCount];
volatile sig_atomic_t gArrived[kEndingCount];

void NoteArrival(int signal) {
  for (std::size_t i = 0; i < kEndingCount; ++i)
    if (kEndingSignals[i] == signal) gArrived[i] = 1;
}

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kEndingSignals) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

// Blocked on the saving thread, and noted instead of acted on when another thread receives
// them; delivered again, with the program's own handling, when the save has ended.
EndingSignalsDeferred::EndingSignalsDeferred() {
  const int error = errno;
  const sigset_t signals = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  const std::lock_guard lock(gEndingLock);
  if (gDeferring++ == 0) {
    for (std::size_t i = 0; i < kEndingCount; ++i) {
      gArrived[i] = 0;
      gCaught[i] = false;
      if (sigaction(kEndingSignals[i], nullptr, &gPreviousActions[i]) != 0) continue;
      // An ignored signal stays ignored.
      const struct sigaction& previous = gPreviousActions[i];
      if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
      struct sigaction noting {};
      noting.sa_handler = NoteArrival;
      sigfillset(&noting.sa_mask);
      noting.sa_flags = SA_RESTART;
      gCaught[i] = sigaction(kEndingSignals[i], &noting, nullptr) == 0;
    }
  }
  errno = error;
}

EndingSignalsDeferred::~EndingSignalsDeferred() {
  const int error = errno;
  int arrived[kEndingCount] = {};
  {
    const std::lock_guard lock(gEndingLock);
    if (--gDeferring == 0) {
      for (std::size_t i = 0; i < kEndingCount; ++i) {
        if (!gCaught[i]) continue;
        sigaction(kEndingSignals[i], &gPreviousActions[i], nullptr);
        if (gArrived[i]) arrived[i] = kEndingSignals[i];
      }
    }
  }
  // One that waits on this thread is delivered as the mask returns; one that another thread
  // noted is sent again to the process.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  for (const int signal : arrived)
    if (signal != 0) ::kill(::getpid(), signal);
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
  system_->Close(handle_);
  handle_ = FileSystem::kInvalid;
}

}  // namespace sys
