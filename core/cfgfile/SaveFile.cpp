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
  std::string gathered;
  for (const std::string_view piece : pieces) {
    if (piece.size() >= kGatheredBytes) {
      WriteAll(system, file, gathered);
      WriteAll(system, file, piece);
      gathered.clear();
      continue;
    }
    if (gathered.size() + piece.size() > kGatheredBytes) {
      WriteAll(system, file, gathered);
      gathered.clear();
    }
    if (gathered.capacity() < kGatheredBytes) gathered.reserve(kGatheredBytes);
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
// folder refuses new files or would keep the copy from replacing it, the copy cannot carry
// what the target carries, or nothing can be moved over the target. Any other failure
// throws, the target untouched, unless only the folder's flush failed.
bool SaveByReplacing(sys::FileSystem& system, const std::string& path, const std::string& target,
                     Pieces text, sys::FileSystem::Handle original) {
  std::string copyPath;
  sys::File copy(system, system.CreateTemporaryBeside(target, copyPath, false));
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
    if (!system.CopyAttributes(original, copy.Handle())) {
      drop();
      return false;
    }
    WriteAll(system, copy.Handle(), text);
    if (!system.CopyAttributes(original, copy.Handle())) {
      drop();
      return false;
    }
    if (!system.Flush(copy.Handle())) FailToWrite();
    if (!system.Replace(copy.Handle(), copyPath, target)) {
      const sys::DWORD error = sys::GetLastError();
      if (!sys::IsUnmovable(error)) throw FileError(WriteFailed(), error);
      // Nothing can be moved over the target: it is written in place.
      drop();
      return false;
    }
  } catch (...) {
    // Whatever ends the save, memory running short included, leaves no copy behind.
    drop();
    throw;
  }
  // Until the folder is flushed, a power cut could bring the old file back.
  if (!system.FlushFolder(target)) FailToWrite();
  return true;
}

// Writes a file that does not exist yet: a copy, written and flushed, then given the name,
// so that the name never holds less than the whole text. False, with no copy left, when
// another program made the name meanwhile.
bool SaveNew(sys::FileSystem& system, const std::string& path, const std::string& target,
             Pieces text) {
  // A copy that an ended save of this name left is locked by no one, and goes.
  system.RemoveStrandedCopies(target);
  std::string copyPath;
  sys::File copy(system, system.CreateTemporaryBeside(target, copyPath, true));
  if (!copy) {
    const sys::DWORD error = sys::GetLastError();
    throw CreateFailure(system.FullPath(path), error);
  }
  const auto drop = [&] {
    copy.Close();
    if (!copyPath.empty()) system.Remove(copyPath);
  };
  try {
    WriteAll(system, copy.Handle(), text);
    if (!system.Flush(copy.Handle())) FailToWrite();
    if (!system.Link(copy.Handle(), copyPath, target)) {
      const sys::DWORD error = sys::GetLastError();
      if (!sys::IsExisting(error)) throw FileError(WriteFailed(), error);
      drop();
      return false;
    }
  } catch (...) {
    drop();
    throw;
  }
  if (!system.FlushFolder(target)) FailToWrite();
  return true;
}

// Writes over the target itself. A regular file first gets the room for the whole text
// without changing its size, so that a full disk or the file-size limit leaves its old bytes
// as they were; a write that fails puts the file back to its old size, so no zeros and no
// part of the new text are left past the old end. What a kill can still leave is the start
// of the new text over the old bytes while it is written (one pass), and a shorter text
// followed by the old end until it is cut.
void SaveInPlace(sys::FileSystem& system, sys::FileSystem::Handle target, Pieces text,
                 const sys::FileInfo& info) {
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // A device or a pipe takes the text as it comes, with no room to secure.
    WriteAll(system, target, text);
    return;
  }
  const std::size_t size = SizeOf(text);
  if (!system.Reserve(target, size)) FailToWrite();
  try {
    WriteAll(system, target, text);
  } catch (...) {
    // The error of the write that failed is already taken.
    system.Truncate(target, info.size);
    throw;
  }
  // A longer text has set the size already; a shorter one leaves the old end to cut.
  if (size < info.size && !system.Truncate(target, size)) FailToWrite();
  if (!system.Flush(target)) FailToWrite();
}

// Saves over a file that exists, open as `file`.
void SaveExisting(sys::FileSystem& system, const std::string& path, const std::string& target,
                  sys::FileSystem::Handle file, Pieces text) {
  sys::FileInfo info;
  if (!system.Info(file, info)) {
    const sys::DWORD error = sys::GetLastError();
    throw CreateFailure(system.FullPath(path), error);
  }
  // A link put in the target's place since it was resolved is not followed again.
  sys::FileInfo link;
  const bool isLink =
      system.LinkInfo(target, link) && link.kind == sys::FileInfo::Kind::SymbolicLink;
  if (info.kind != sys::FileInfo::Kind::Regular) {
    SaveInPlace(system, file, text, info);
    return;
  }
  // Held by its exclusive lock, the target has no other save that could still use a copy.
  system.RemoveStrandedCopies(target);
  if (!isLink && info.links == 1 && SaveByReplacing(system, path, target, text, file)) return;
  SaveInPlace(system, file, text, info);
}

}  // namespace

void Save(const std::string& path, std::string_view text, sys::FileSystem& system) {
  Save(path, Pieces(&text, 1), system);
}

void Save(const std::string& path, Pieces text, sys::FileSystem& system) {
  // A log-out or a closed terminal ends the program only once the save has ended.
  const sys::EndingSignalsDeferred endingSignals;
  const sys::WriteSignalsAsErrors signalsAsErrors;
  std::string target;
  if (!system.FinalTarget(path, target)) {
    const sys::DWORD error = sys::GetLastError();
    throw CreateFailure(system.FullPath(path), error);
  }
  // A name that another program makes meanwhile is then saved as an existing file.
  for (int attempt = 0;; ++attempt) {
    sys::File file(system, system.OpenForWriting(target));
    if (file) return SaveExisting(system, path, target, file.Handle(), text);
    const sys::DWORD error = sys::GetLastError();
    if (!sys::IsMissing(error) || attempt > 0) throw CreateFailure(system.FullPath(path), error);
    if (SaveNew(system, path, target, text)) return;
  }
}

}  // namespace cfgfile
