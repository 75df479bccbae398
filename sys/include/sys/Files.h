#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/Process.h"

#ifndef _WIN32
#include <signal.h>
#endif

// The file calls that loading and saving make. The calls that decide how a save goes say in
// their result what happened (an Outcome, with the system's code); the others report a failure
// by their result and leave the code in the thread's last error (GetLastError), to be read at
// once. Tests replace single calls of the real file system to make them fail.
namespace sys {

// How a call that decides the way a save goes has ended. Each system sorts its own codes into
// these in one place, OutcomeOf.
enum class Outcome {
  Done,
  // Refused for want of a right, because the place is read-only, or (on Windows) because the
  // path is longer than the file functions take, rather than for want of room or of another
  // resource; also a folder that would keep a copy from replacing its target.
  Refused,
  // Another program holds the file for a moment, as a save does: worth trying again after a
  // pause.
  Busy,
  // No file has that name.
  Missing,
  // A file has that name already.
  Existing,
  // The target cannot be replaced by moving another file there: it is a mount point, or the
  // other file lies on another device.
  Unmovable,
  // Any other failure: no room, no descriptor left, an input or output error...
  Failed,
};

// The outcome of a call that failed with the system's error `code`.
Outcome OutcomeOf(DWORD code);

// What such a call did, and the system's code where it failed (0 when done), which the
// failure's text shows.
struct Result {
  Outcome outcome = Outcome::Done;
  DWORD code = 0;

  bool Done() const { return outcome == Outcome::Done; }
};

// The result of a call that failed with the system's error `code`.
inline Result FailedWith(DWORD code) { return {OutcomeOf(code), code}; }

struct FileInfo {
  enum class Kind { Regular, Folder, SymbolicLink, Other };
  Kind kind = Kind::Other;
  std::uint64_t size = 0;
  std::uint64_t links = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0;  // the permission bits, set-id and sticky bits included
};

class FileSystem {
 public:
  // A file descriptor on Linux, a HANDLE on Windows.
  using Handle = std::intptr_t;
  static constexpr Handle kInvalid = -1;

  // A file opened or made, or why there is none: kInvalid exactly when not Done.
  struct Opened {
    Handle handle = kInvalid;
    Result result;
  };

  virtual ~FileSystem() = default;

  // The one real file system.
  static FileSystem& Real();

  // Opens an existing file for reading while others may read it but not write it: on Linux a
  // shared advisory lock, refused at once when another program holds an exclusive one.
  // Never blocks, also on a FIFO or a device.
  virtual Handle OpenForReading(const std::string& path);
  // Opens an existing file for writing without emptying it (a missing one is not made:
  // Missing). Takes an exclusive advisory lock, refused at once when another program holds
  // one (Busy). The file open is the one that `path` names once the lock is taken, not one
  // that another save has put aside meanwhile. Never blocks: a FIFO without a reader is
  // refused.
  virtual Opened OpenForWriting(const std::string& path);
  // Takes the lock that orders the saves made in the folder of `target`, so that no save
  // meets another's copy or writes into a file that another is replacing. Refused at once
  // when another save holds it (Busy); no handle also where the system has no such lock, and
  // the save then goes on without it.
  virtual Opened LockFolder(const std::string& target);
  // Waits kRetryPause before a file that another program holds is tried again.
  virtual void PauseBeforeRetry();
  // Where writing to `path` lands: on Linux the end of the chain of symbolic links that `path`
  // names, which need not exist (a dangling link is saved by making its target), followed as
  // the system follows it, refused (EACCES) where a link in a sticky world-writable folder
  // belongs to someone else; on Windows the file at the end of a symbolic link to a file,
  // where the file functions can take its path; elsewhere `path` itself.
  virtual bool FinalTarget(const std::string& path, std::string& target);
  // Creates a new, empty file in the folder of `target`, locked for this process. For a copy
  // of an existing `target` (`forNewFile` false) it is open to its owner only, and Refused
  // (with the code EPERM on Linux) where the folder would keep it from replacing `target`
  // (append-only or immutable, or sticky with neither the folder nor `target` ours), so that
  // no copy is ever made there. For a new file it gets the permissions of any new file. Where
  // the file system allows it, the file has no name until Replace or Link gives it one (`path`
  // is left empty), so that nothing of it remains when the program ends meanwhile; elsewhere
  // it has a hidden name that no other file has, given in `path`.
  virtual Opened CreateTemporaryBeside(const std::string& target, std::string& path,
                                       bool forNewFile);
  // Removes the copies that saves of `target` left beside it when they were ended before
  // they could: files of the copies' own pattern, regular, ours, with one name, and locked
  // by nobody. Does nothing where the folder refuses.
  virtual void RemoveStrandedCopies(const std::string& target);
  virtual bool Info(Handle file, FileInfo& info);
  // About the path itself: a symbolic link is not followed.
  virtual bool LinkInfo(const std::string& path, FileInfo& info);
  // Reads up to `size` bytes; returns how many, 0 at the end, -1 on failure.
  virtual long long Read(Handle file, char* buffer, std::size_t size);
  // Writes up to `size` bytes; returns how many (the system may take fewer), -1 on failure.
  virtual long long Write(Handle file, const char* buffer, std::size_t size);
  // Secures the room for the first `size` bytes of a regular file, so that writing them over
  // it cannot fail for want of space or of the file-size limit. The file keeps its size where
  // the system can set room aside; elsewhere it is lengthened with zeros. On failure the file
  // is left as it was.
  virtual bool Reserve(Handle file, std::uint64_t size);
  // Cuts or lengthens the file to `size` bytes.
  virtual bool Truncate(Handle file, std::uint64_t size);
  // Gives `copy` what `original` carries besides its content: owner and group, the
  // permission bits and every extended attribute (the access list among them), and takes
  // from `copy` any that `original` lacks, such as an access list inherited from the folder.
  // False when any of it cannot be carried over; the copy is then to be dropped.
  virtual bool CopyAttributes(Handle original, Handle copy);
  // Makes the file's content durable.
  virtual bool Flush(Handle file);
  // Puts the copy made by CreateTemporaryBeside in the place of `to` in one step. A copy
  // without a name (`from` empty) is still open as `file`; a named one is closed before,
  // with every handle on `to` (`file` is then kInvalid): a file system in user space (FUSE)
  // hides a file that is open instead of removing it, and Windows moves nothing over an open
  // file. Busy while another program holds `to`, Unmovable where nothing can be moved over
  // it. On failure `from` is as it was.
  virtual Result Replace(Handle file, const std::string& from, const std::string& to);
  // Gives the copy made by CreateTemporaryBeside, open as `file` or closed and named `from`
  // as for Replace, the name `to` only if no file has it yet (else Existing). On failure
  // `from` is as it was.
  virtual Result Link(Handle file, const std::string& from, const std::string& to);
  // Makes the entries of the folder of `path` durable, after Replace or Link changed them.
  virtual bool FlushFolder(const std::string& path);
  virtual bool Remove(const std::string& path);
  virtual void Close(Handle file);
  // `path` made absolute against the current folder as the system's full-path function
  // does it: on the text alone, without following links.
  virtual std::string FullPath(const std::string& path);
};

// The code that a save reports when the file stayed held by another program (Busy): its
// text says that the file is in use.
DWORD FileInUse();
// The pause between two tries of a file that another program holds.
inline constexpr std::chrono::milliseconds kRetryPause{20};

// The codes with which the system refuses to open a folder, or anything else that is not a
// regular file, as a file to read: EISDIR and EINVAL on Linux, ERROR_ACCESS_DENIED and
// ERROR_INVALID_FUNCTION on Windows.
DWORD FolderRefusal();
DWORD NotAFileRefusal();

// While it lives, a write beyond the process's file-size limit, or into a pipe whose reader
// has gone, fails on this thread with its error instead of ending the process.
class WriteSignalsAsErrors {
 public:
  WriteSignalsAsErrors();
  WriteSignalsAsErrors(const WriteSignalsAsErrors&) = delete;
  WriteSignalsAsErrors& operator=(const WriteSignalsAsErrors&) = delete;
  ~WriteSignalsAsErrors();

 private:
#ifndef _WIN32
  sigset_t previous_{};
  sigset_t wasPending_{};
#endif
};

// While it lives, SIGTERM, SIGHUP and SIGINT (a log-out, a closed terminal, Ctrl+C) do not
// take effect: whichever arrived meanwhile, on any thread, is delivered when it ends, so that
// they never cut a save short. Nothing on Windows.
class EndingSignalsDeferred {
 public:
  EndingSignalsDeferred();
  EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
  EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;
  ~EndingSignalsDeferred();

 private:
#ifndef _WIN32
  sigset_t previous_{};
#endif
};

// The lexical full path on Linux: "." and ".." parts and repeated slashes resolved against
// `currentFolder`, a final slash kept.
std::string LexicalFullPath(std::string_view path, std::string_view currentFolder);

// An open file, closed on every path.
class File {
 public:
  File(FileSystem& system, FileSystem::Handle handle) : system_(&system), handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  explicit operator bool() const { return handle_ != FileSystem::kInvalid; }
  FileSystem::Handle Handle() const { return handle_; }
  void Close();

 private:
  FileSystem* system_;
  FileSystem::Handle handle_;
};

}  // namespace sys
