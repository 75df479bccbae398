// Saving a configuration file: a copy that replaces the old file, or writing in place.
#include <span>
#include <string>
#include <string_view>

#include "cfgfile/ConfigFile.h"
#include "cfgfile/Messages.h"
#include "sys/Process.h"

namespace cfgfile {

namespace {

using Pieces = std::span<const std::string_view>;

// The write failure, with the code of the call that just failed.
[[noreturn]] void FailToWrite() { throw FileError(WriteFailed(), sys::GetLastError()); }

// Writes all of `bytes`, going on where the system took only part of it. Throws the write
// failure.
void WriteAll(sys::FileSystem& system, sys::FileSystem::Handle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const long long put = system.Write(file, bytes.data(), bytes.size());
    if (put < 0) FailToWrite();
    // Nothing taken and no failure: the system gave no reason.
    if (put == 0) throw FileError(WriteFailed());
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Writes the pieces in order. Small ones, as many edits leave, are gathered into one write,
// so that a text of many short pieces costs few system calls; large ones go out as they are.
void WriteAll(sys::FileSystem& system, sys::FileSystem::Handle file, Pieces pieces) {
  constexpr std::size_t kGathered = 64 * 1024;
  std::string gathered;
  for (const std::string_view piece : pieces) {
    if (piece.size() >= kGathered) {
      WriteAll(system, file, gathered);
      WriteAll(system, file, piece);
      gathered.clear();
      continue;
    }
    if (gathered.size() + piece.size() > kGathered) {
      WriteAll(system, file, gathered);
      gathered.clear();
    }
    if (gathered.capacity() < kGathered) gathered.reserve(kGathered);
    gathered += piece;
  }
  WriteAll(system, file, gathered);
}

std::size_t SizeOf(Pieces pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  return size;
}

// Writes into a copy beside the target and puts the copy in its place. False, with nothing
// written anywhere and no copy left, when the target must be written in place instead: the
// folder refuses new files, the copy cannot carry what the target carries, or nothing can be
// moved over the target. Any other failure throws, the target untouched.
bool SaveByReplacing(sys::FileSystem& system, const std::string& path, Pieces text,
                     sys::FileSystem::Handle target) {
  std::string copyPath;
  sys::File copy(system, system.CreateTemporaryBeside(path, copyPath));
  if (!copy) {
    const sys::DWORD error = sys::GetLastError();
    if (sys::IsRefusal(error)) return false;
    // No room, no file entry or no descriptor left: writing in place could not be undone.
    throw CreateFailure(system.FullPath(path), error);
  }
  const auto drop = [&] {
    copy.Close();
    if (!copyPath.empty()) system.Remove(copyPath);
  };
  try {
    // Carried before writing, to learn early that the copy cannot take it, and again after,
    // since writing drops the set-id bits and file capabilities.
    if (!system.CopyAttributes(target, copy.Handle())) {
      drop();
      return false;
    }
    WriteAll(system, copy.Handle(), text);
    if (!system.CopyAttributes(target, copy.Handle())) {
      drop();
      return false;
    }
    if (!system.Flush(copy.Handle())) FailToWrite();
    if (system.Replace(copy.Handle(), copyPath, path)) return true;
    const sys::DWORD error = sys::GetLastError();
    if (!sys::IsUnmovable(error)) throw FileError(WriteFailed(), error);
  } catch (...) {
    // Whatever ends the save, memory running short included, leaves no copy behind.
    drop();
    throw;
  }
  // Nothing can be moved over the target: it is written in place.
  drop();
  return false;
}

// Writes over the target itself. A regular file first gets the room for the whole text, so
// that a full disk or the file-size limit leaves its old bytes as they were.
void SaveInPlace(sys::FileSystem& system, sys::FileSystem::Handle target, Pieces text,
                 const sys::FileInfo& info) {
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // A device or a pipe takes the text as it comes, with no room to secure.
    WriteAll(system, target, text);
    return;
  }
  const std::size_t size = SizeOf(text);
  if (!system.Reserve(target, size)) FailToWrite();
  WriteAll(system, target, text);
  if (!system.Truncate(target, size) || !system.Flush(target)) FailToWrite();
}

}  // namespace

void Save(const std::string& path, std::string_view text, sys::FileSystem& system) {
  Save(path, Pieces(&text, 1), system);
}

void Save(const std::string& path, Pieces text, sys::FileSystem& system) {
  const sys::WriteSignalsAsErrors signalsAsErrors;
  bool created = false;
  sys::File target(system, system.OpenForWriting(path, created));
  sys::FileInfo info;
  if (!target || !system.Info(target.Handle(), info)) {
    const sys::DWORD error = sys::GetLastError();
    throw CreateFailure(system.FullPath(path), error);
  }
  sys::FileInfo link;
  const bool isLink = system.LinkInfo(path, link) && link.kind == sys::FileInfo::Kind::SymbolicLink;
  const bool replaceable = !isLink && info.kind == sys::FileInfo::Kind::Regular && info.links == 1;

  try {
    if (replaceable && SaveByReplacing(system, path, text, target.Handle())) return;
    SaveInPlace(system, target.Handle(), text, info);
  } catch (...) {
    // A file that this save made and could not fill is not left behind.
    if (created) {
      target.Close();
      system.Remove(path);
    }
    throw;
  }
}

}  // namespace cfgfile
