// What a copy that replaces a file takes from it besides the content: owner, group,
// permission bits and extended attributes (the access list is one, as raw bytes).
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "sys/Files.h"

namespace sys {

namespace {

// Reads a list or a value whose size is known only when asked: asks again while it grows.
template <typename Call>
bool ReadGrowing(std::vector<char>& bytes, Call call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    bytes.resize(std::size_t(size));
    if (size == 0) return true;
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(std::size_t(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of the file's extended attributes; none where the file system has none.
bool Names(int fd, std::vector<std::string>& names) {
  std::vector<char> list;
  const bool read = ReadGrowing(
      list, [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
  if (!read) return errno == ENOTSUP;
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

bool Value(int fd, const std::string& name, std::vector<char>& value) {
  return ReadGrowing(value, [&](char* buffer, std::size_t size) {
    return ::fgetxattr(fd, name.c_str(), buffer, size);
  });
}

// Makes the copy's extended attributes those of the original: any it inherited that the
// original lacks goes first, so no access list reaches further than the original's.
bool CopyExtendedAttributes(int original, int copy) {
  std::vector<std::string> wanted, present;
  if (!Names(original, wanted) || !Names(copy, present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (::fremovexattr(copy, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  std::vector<char> value, current;
  for (const std::string& name : wanted) {
    if (!Value(original, name, value)) return false;
    // A value the copy has already (a label the folder gave it) needs no right to set.
    if (Value(copy, name, current) && current == value) continue;
    if (::fsetxattr(copy, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

bool FileSystem::CopyAttributes(Handle original, Handle copy) {
  struct stat from {
  }, to{};
  if (::fstat(int(original), &from) != 0 || ::fstat(int(copy), &to) != 0) return false;
  if ((to.st_uid != from.st_uid || to.st_gid != from.st_gid) &&
      ::fchown(int(copy), from.st_uid, from.st_gid) != 0)
    return false;
  // The permission bits last: the access list sets them too, and they must end as they were.
  if (!CopyExtendedAttributes(int(original), int(copy)) ||
      ::fchmod(int(copy), from.st_mode & 07777) != 0 || ::fstat(int(copy), &to) != 0)
    return false;
  // The system may drop a set-group-id bit silently.
  return to.st_uid == from.st_uid && to.st_gid == from.st_gid &&
         (to.st_mode & 07777) == (from.st_mode & 07777);
}

}  // namespace sys
