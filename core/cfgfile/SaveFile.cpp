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

// Tries again, a few seconds in all, what another program holds for a moment: another
// save of the same file above all, which ends soon.
class Patience {
 public:
  explicit Patience(sys::FileSystem& system) : system_(system) {}
  // Whether to try again after a call that failed with `result`, having paused.
  bool Again(const sys::Result& result) {
    if (result.outcome != sys::Outcome::Busy || tries_ == 0) return false;
    --tries_;
    system_.PauseBeforeRetry();
    return true;
  }

 private:
  sys::FileSystem& system_;
  long long tries_ = kBusyWait / sys::kRetryPause;
};

// The failure to create `path` for a call that failed with `result`; a file that stayed held
// is said to be in use.
FileError CreateFailure(sys::FileSystem& system, const std::string& path,
                        const sys::Result& result) {
  return cfgfile::CreateFailure(
      system.FullPath(path), result.outcome == sys::Outcome::Busy ? sys::FileInUse() : result.code);
}

// The result of the last call, which failed and left its code in the last error.
sys::Result LastFailure() { return sys::FailedWith(sys::GetLastError()); }

// A copy beside the target, dropped with its name unless it is given the target's.
class Copy {
 public:
  Copy(sys::FileSystem& system, const std::string& target, bool forNewFile)
      : system_(system), file_(system, Create(target, forNewFile)) {}
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  ~Copy() { Drop(); }

  // Done, or why no copy was made.
  const sys::Result& Made() const { return made_; }
  sys::FileSystem::Handle Handle() const { return file_.Handle(); }
  const std::string& Path() const { return path_; }
  // The handle that Replace and Link take: a named copy is closed first.
  sys::FileSystem::Handle HandleToName() {
    if (!path_.empty()) file_.Close();
    return file_.Handle();
  }
  // The copy has the target's name now: nothing is to be removed.
  void Named() { path_.clear(); }
  void Drop() {
    file_.Close();
    if (!path_.empty()) system_.Remove(path_);
    path_.clear();
  }

 private:
  // Run while the file is initialised, the members above it already made.
  sys::FileSystem::Handle Create(const std::string& target, bool forNewFile) {
    const sys::FileSystem::Opened opened = system_.CreateTemporaryBeside(target, path_, forNewFile);
    made_ = opened.result;
    return opened.handle;
  }

  sys::FileSystem& system_;
  std::string path_;
  sys::Result made_;
  sys::File file_;
};

sys::FileSystem::Handle LockFolder(sys::FileSystem& system, const std::string& target,
                                   Patience& patience) {
  for (;;) {
    const sys::FileSystem::Opened lock = system.LockFolder(target);
    if (lock.result.Done() || !patience.Again(lock.result)) return lock.handle;
  }
}

// How saving over an existing file went.
enum class Saving { Saved, InPlace, Unmovable };

// Writes into a copy beside the target and puts the copy in its place, with no handle left
// on the old file. InPlace, with nothing written anywhere, no copy left and `original` still
// open, when the target must be written in place instead: the folder refuses new files or
// would keep the copy from replacing it, or the copy cannot carry what the target carries.
// Unmovable, `original` closed, when nothing can be moved over the target. Any other
// failure throws, the target untouched, unless only the folder's flush failed.
Saving SaveByReplacing(sys::FileSystem& system, const std::string& path, const std::string& target,
                       Pieces text, sys::File& original, Patience& patience) {
  Copy copy(system, target, false);
  if (copy.Made().outcome == sys::Outcome::Refused) return Saving::InPlace;
  // No room, no file entry or no descriptor left: writing in place could not be undone.
  if (!copy.Made().Done()) throw CreateFailure(system, path, copy.Made());
  // Carried before writing, to learn early that the copy cannot take it, and again after,
  // since writing drops the set-id bits and file capabilities.
  if (!system.CopyAttributes(original.Handle(), copy.Handle())) return Saving::InPlace;
  WriteAll(system, copy.Handle(), text);
  if (!system.CopyAttributes(original.Handle(), copy.Handle())) return Saving::InPlace;
  if (!system.Flush(copy.Handle())) FailToWrite();
  original.Close();
  const sys::FileSystem::Handle handle = copy.HandleToName();
  for (;;) {
    const sys::Result replaced = system.Replace(handle, copy.Path(), target);
    if (replaced.Done()) break;
    if (patience.Again(replaced)) continue;
    if (replaced.outcome == sys::Outcome::Unmovable) return Saving::Unmovable;
    throw FileError(WriteFailed(), replaced.code);
  }
  copy.Named();
  // Until the folder is flushed, a power cut could bring the old file back.
  if (!system.FlushFolder(target)) FailToWrite();
  return Saving::Saved;
}

// Writes a file that does not exist yet: a copy, written and flushed, then given the name,
// so that the name never holds less than the whole text. False, with no copy left, when
// another program made the name meanwhile.
bool SaveNew(sys::FileSystem& system, const std::string& path, const std::string& target,
             Pieces text) {
  // A copy that an ended save of this name left is locked by no one, and goes.
  system.RemoveStrandedCopies(target);
  Copy copy(system, target, true);
  if (!copy.Made().Done()) throw CreateFailure(system, path, copy.Made());
  WriteAll(system, copy.Handle(), text);
  if (!system.Flush(copy.Handle())) FailToWrite();
  const sys::Result linked = system.Link(copy.HandleToName(), copy.Path(), target);
  if (linked.outcome == sys::Outcome::Existing) return false;
  if (!linked.Done()) throw FileError(WriteFailed(), linked.code);
  copy.Named();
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

// Saves over a file that exists, open as `file`; unless `inPlace`, by replacing it where it
// can. Unmovable, `file` closed, when it turns out that nothing can be moved over it.
Saving SaveExisting(sys::FileSystem& system, const std::string& path, const std::string& target,
                    sys::File& file, Pieces text, bool inPlace, Patience& patience) {
  sys::FileInfo info;
  if (!system.Info(file.Handle(), info)) throw CreateFailure(system, path, LastFailure());
  // A link put in the target's place since it was resolved is not followed again.
  sys::FileInfo link;
  const bool isLink =
      system.LinkInfo(target, link) && link.kind == sys::FileInfo::Kind::SymbolicLink;
  if (info.kind != sys::FileInfo::Kind::Regular) {
    SaveInPlace(system, file.Handle(), text, info);
    return Saving::Saved;
  }
  // Held by its exclusive lock, the target has no other save that could still use a copy.
  system.RemoveStrandedCopies(target);
  if (!inPlace && !isLink && info.links == 1) {
    const Saving saving = SaveByReplacing(system, path, target, text, file, patience);
    if (saving != Saving::InPlace) return saving;
  }
  SaveInPlace(system, file.Handle(), text, info);
  return Saving::Saved;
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
  if (!system.FinalTarget(path, target)) throw CreateFailure(system, path, LastFailure());
  Patience patience(system);
  // Another save in the folder is waited for; one that stays is not, and the lock on the
  // file keeps the two apart.
  const sys::File folder(system, LockFolder(system, target, patience));
  bool madeNew = false;
  bool inPlace = false;
  for (;;) {
    const sys::FileSystem::Opened opened = system.OpenForWriting(target);
    sys::File file(system, opened.handle);
    if (!opened.result.Done()) {
      if (patience.Again(opened.result)) continue;
      // A name that another program makes meanwhile is then saved as an existing file.
      if (opened.result.outcome != sys::Outcome::Missing || madeNew)
        throw CreateFailure(system, path, opened.result);
      if (SaveNew(system, path, target, text)) return;
      madeNew = true;
      continue;
    }
    if (SaveExisting(system, path, target, file, text, inPlace, patience) == Saving::Saved) return;
    // Nothing can be moved over the target: it is opened again and written in place.
    inPlace = true;
  }
}

}  // namespace cfgfile
