#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The file calls that loading and saving make. Each one reports a failure by its result and
// leaves the code in the thread's last error (GetLastError). Tests replace single calls of the
// real file system to make them fail.
namespace sys {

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

  virtual ~FileSystem() = default;

  // The one real file system.
  static FileSystem& Real();

  // Opens an existing file for reading while others may read it but not write it: on Linux a
  // shared advisory lock, refused at once when another program holds an exclusive one.
  // Never blocks, also on a FIFO or a device.
  virtual Handle OpenForReading(const std::string& path);
  // Opens a file for writing without emptying it; creates it when missing (`created` tells).
  // Takes an exclusive advisory lock, refused at once when another program holds one. Never
  // blocks: a FIFO without a reader is refused.
  virtual Handle OpenForWriting(const std::string& path, bool& created);
  // Creates a new, empty file next to `target` with a name no other file has, and names it
  // in `path`.
  virtual Handle CreateTemporaryBeside(const std::string& target, std::string& path);

  virtual bool Info(Handle file, FileInfo& info);
  // About the path itself: a symbolic link is not followed.
  virtual bool LinkInfo(const std::string& path, FileInfo& info);
  // Reads up to `size` bytes; returns how many, 0 at the end, -1 on failure.
  virtual long long Read(Handle file, char* buffer, std::size_t size);
  // Writes up to `size` bytes; returns how many (the system may take fewer), -1 on failure.
  virtual long long Write(Handle file, const char* buffer, std::size_t size);
  virtual bool Truncate(Handle file);
  virtual bool SetPermissions(Handle file, std::uint32_t permissions);
  // Makes the file's content durable before it replaces another.
  virtual bool Flush(Handle file);
  // Puts `from` in the place of `to` in one step.
  virtual bool Replace(const std::string& from, const std::string& to);
  virtual bool Remove(const std::string& path);
  virtual void Close(Handle file);
  // `path` made absolute against the current folder as the system's full-path function
  // does it: on the text alone, without following links.
  virtual std::string FullPath(const std::string& path);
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
