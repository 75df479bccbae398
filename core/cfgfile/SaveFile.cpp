// Saving a configuration file: a copy that replaces the old file, or writing in place.
#include <string>

#include "cfgfile/ConfigFile.h"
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
// written anywhere and no copy left, when the target must be written in place instead: the
// folder refuses new files, the copy cannot carry what the target carries, or nothing can be
// moved over the target. Any other failure throws, the target untouched.
bool SaveByReplacing(sys::FileSystem& system, const std::string& path, std::string_view text,
                     sys::FileSystem::Handle target) {
  std::string copyPath;
  sys::File copy(system, system.CreateTemporaryBeside(path, copyPath));
  if (!copy) {
    if (sys::IsRefusal(sys::GetLastError())) return false;
    // No room, no file entry or no descriptor left: writing in place could not be undone.
    const std::string reason = LastErrorText();
    throw FileError(CannotCreate(system.FullPath(path), reason));
  }
  const auto drop = [&] {
    copy.Close();
    if (!copyPath.empty()) system.Remove(copyPath);
  };
  // Carried before writing, to learn early that the copy cannot take it, and again after,
  // since writing drops the set-id bits and file capabilities.
  if (!system.CopyAttributes(target, copy.Handle())) {
    drop();
    return false;
  }
  if (!WriteAll(system, copy.Handle(), text)) {
    drop();
    throw FileError(WriteFailed());
  }
  if (!system.CopyAttributes(target, copy.Handle())) {
    drop();
    return false;
  }
  if (!system.Flush(copy.Handle())) {
    drop();
    throw FileError(WriteFailed());
  }
  if (system.Replace(copy.Handle(), copyPath, path)) return true;
  const bool unmovable = sys::IsUnmovable(sys::GetLastError());
  drop();
  if (unmovable) return false;
  throw FileError(WriteFailed());
}

// Writes over the target itself. A regular file first gets the room for the whole text, so
// that a full disk or the file-size limit leaves its old bytes as they were.
void SaveInPlace(sys::FileSystem& system, sys::FileSystem::Handle target, std::string_view text,
                 const sys::FileInfo& info) {
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // A device or a pipe takes the text as it comes, with no room to secure.
    if (!WriteAll(system, target, text)) throw FileError(WriteFailed());
    return;
  }
  const bool written = system.Reserve(target, text.size()) && WriteAll(system, target, text) &&
                       system.Truncate(target, text.size()) && system.Flush(target);
  if (!written) throw FileError(WriteFailed());
}

}  // namespace

void Save(const std::string& path, std::string_view text, sys::FileSystem& system) {
  const sys::WriteSignalsAsErrors signalsAsErrors;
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
    if (replaceable && SaveByReplacing(system, path, text, target.Handle())) return;
    SaveInPlace(system, target.Handle(), text, info);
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
