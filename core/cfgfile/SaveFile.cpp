// Saving a configuration file: a copy that replaces the old file, or writing in place.
#include "cfgfile/ConfigFile.h"

#include <string>

#include "cfgfile/Messages.h"
#include "sys/Process.h"

namespace cfgfile {

namespace {

std::string LastErrorText() { return sys::SystemErrorText(sys::GetLastError()); }

// Writes all of `text`, going on where the system took only part of it.
bool WriteAll(sys::FileSystem& system, sys::FileSystem::Handle file, std::string_view text) {
  while (!text.empty()) {
    const long long put = system.Write(file, text.data(), text.size());
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Writes into a copy beside the target and puts the copy in its place. False, with nothing
// written anywhere, when the target must be written in place instead.
bool SaveByReplacing(sys::FileSystem& system, const std::string& path, std::string_view text,
                     const sys::FileInfo& target) {
  std::string copyPath;
  sys::File copy(system, system.CreateTemporaryBeside(path, copyPath));
  if (!copy) return false;
  sys::FileInfo copyInfo;
  const bool sameOwners = system.Info(copy.Handle(), copyInfo) && copyInfo.owner == target.owner &&
                          copyInfo.group == target.group;
  const bool written = sameOwners && WriteAll(system, copy.Handle(), text) &&
                       system.SetPermissions(copy.Handle(), target.permissions) &&
                       system.Flush(copy.Handle()) && system.Replace(copyPath, path);
  if (written) return true;
  copy.Close();
  system.Remove(copyPath);
  if (!sameOwners) return false;
  throw FileError(WriteFailed());
}

}  // namespace

void Save(const std::string& path, std::string_view text, sys::FileSystem& system) {
  bool created = false;
  sys::File target(system, system.OpenForWriting(path, created));
  sys::FileInfo info;
  if (!target || !system.Info(target.Handle(), info)) {
    const std::string reason = LastErrorText();
    throw FileError(CannotCreate(system.FullPath(path), reason));
  }
  sys::FileInfo link;
  const bool isLink = system.LinkInfo(path, link) && link.kind == sys::FileInfo::Kind::SymbolicLink;
  const bool replaceable = !isLink && info.kind == sys::FileInfo::Kind::Regular && info.links == 1;

  try {
    if (replaceable && SaveByReplacing(system, path, text, info)) return;
    // In place: an empty new file, or the old one emptied first (a device cannot be).
    const bool emptied = info.kind != sys::FileInfo::Kind::Regular || info.size == 0 ||
                         system.Truncate(target.Handle());
    if (!emptied || !WriteAll(system, target.Handle(), text)) throw FileError(WriteFailed());
  } catch (const FileError&) {
    // A file that this save made and could not fill is not left behind.
    if (created) {
      target.Close();
      system.Remove(path);
    }
    throw;
  }
}

}  // namespace cfgfile
