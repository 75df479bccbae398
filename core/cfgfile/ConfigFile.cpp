#include "cfgfile/ConfigFile.h"

#include <cerrno>
#include <new>
#include <stdexcept>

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

SourceFile::SourceFile(const std::string& path, sys::FileSystem& system)
    : system_(system), path_(path), file_(system, system.OpenForReading(path)) {
  if (!file_) FailToOpen();
}

void SourceFile::FailToOpen() const {
  const std::string reason = LastErrorText();
  throw FileError(CannotOpen(system_.FullPath(path_), reason));
}

std::string SourceFile::ReadAll(std::size_t capacity) {
  sys::FileInfo info;
  if (!system_.Info(file_.Handle(), info)) FailToOpen();
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // Only a regular file holds a text; anything else is refused as the system would refuse
    // to open a folder.
    errno = info.kind == sys::FileInfo::Kind::Folder ? EISDIR : EINVAL;
    FailToOpen();
  }
  if (info.size > capacity) throw FileError(TooLargeForMemo());

  std::string text;
  try {
    text.resize(static_cast<std::size_t>(info.size));
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  } catch (const std::length_error&) {
    throw FileError(TooLargeForMemo());
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const long long got = system_.Read(file_.Handle(), text.data() + done, text.size() - done);
    if (got < 0) FailToOpen();
    // The file became shorter since its size was taken: what is there is the text.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

std::string SourceFile::ReadText(std::size_t capacity, const LeadBytes& leadBytes) {
  std::string text = ReadAll(capacity);
  try {
    return NormaliseLineBreaks(std::move(text), leadBytes);
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  }
}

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
