#include "sys/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
  if (!LockOrClose(fd, LOCK_EX)) {
    if (created) ::unlink(path.c_str());
    created = false;
    return kInvalid;
  }
  return fd;
}

FileSystem::Handle FileSystem::CreateTemporaryBeside(const std::string& target, std::string& path) {
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, and named after the target so that a leftover says what it was.
  std::string pattern = folder + "." + name + ".XXXXXX";
  if (pattern.size() - folder.size() > NAME_MAX) pattern = folder + ".tarnwick.XXXXXX";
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

bool FileSystem::Truncate(Handle file) { return ::ftruncate(file, 0) == 0; }

bool FileSystem::SetPermissions(Handle file, std::uint32_t permissions) {
  return ::fchmod(file, permissions) == 0;
}

bool FileSystem::Flush(Handle file) { return ::fsync(file) == 0; }

bool FileSystem::Replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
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
