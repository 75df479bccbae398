#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cfgfile/LineBreaks.h"
#include "sys/Files.h"

// Loading and saving a configuration file. Every failure throws cfgfile::FileError with the
// text the user reads.
namespace cfgfile {

// A configuration file open for loading: others may read it meanwhile but not write it. It is
// closed on every path.
class SourceFile {
 public:
  // Throws the open message when the file cannot be opened or is not a regular file.
  explicit SourceFile(const std::string& path, sys::FileSystem& system = sys::FileSystem::Real());

  // The whole file as it is at this moment, in one buffer. A file larger than `capacity`
  // bytes, or one there is no memory for, is refused with the capacity message.
  std::string ReadAll(std::size_t capacity);
  // The same with its line breaks made CR LF; the capacity message also when there is no
  // memory for that.
  std::string ReadText(std::size_t capacity, const LeadBytes& leadBytes);

 private:
  [[noreturn]] void FailToOpen() const;

  sys::FileSystem& system_;
  std::string path_;
  sys::File file_;
};

// Writes `text` to `path` exactly as it is. The old content is replaced in one step, so a
// failure leaves it whole, except where only writing in place keeps what the user relies on:
// a symbolic link, a file with other hard links, a device, a file of another owner or group,
// or a folder where no new file can be made.
void Save(const std::string& path, std::string_view text,
          sys::FileSystem& system = sys::FileSystem::Real());

}  // namespace cfgfile
