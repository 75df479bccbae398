#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cfgfile/LineBreaks.h"
#include "sys/Files.h"
#include "text/CodePage.h"

// Loading and saving a configuration file. Every failure throws cfgfile::FileError with the
// text the user reads.
namespace cfgfile {

// A file is read this many bytes at a time, each part taken into the text while it is still
// in the processor's cache: the text's own block is written once, and never filled with
// zeros first.
inline constexpr std::size_t kReadPartBytes = 128 * 1024;
// A save gathers pieces smaller than this into writes of at most this many bytes; larger ones
// are written as they are.
inline constexpr std::size_t kGatheredBytes = 64 * 1024;
// How long a save waits for another program, another save above all, to let go of the file
// before it reports the file in use.
inline constexpr std::chrono::milliseconds kBusyWait{5000};

// A configuration file open for loading: others may read it meanwhile but not write it. It is
// closed on every path.
class SourceFile {
 public:
  // Throws the open message when the file cannot be opened. Whatever the system opens is
  // taken here, a folder, a device or a pipe too (a pipe without waiting for a writer);
  // ReadAll refuses it.
  explicit SourceFile(const std::string& path, sys::FileSystem& system = sys::FileSystem::Real());

  // The whole file as it is at this moment, in one buffer: as many bytes as its size says
  // (fewer where it became shorter meanwhile), or, where the size reads 0 (files that the
  // system makes as they are read, in /proc and /sys), everything up to its end. A file
  // larger than `capacity` bytes, or one there is no memory for, is refused with the capacity
  // message. Anything but a regular file is refused with the open message, for the code with
  // which the system refuses to open a folder (sys::FolderRefusal) or anything else that is
  // no file (sys::NotAFileRefusal).
  std::string ReadAll(std::size_t capacity);
  // A file's text as a memo takes it: its bytes with their line breaks made CR LF, and the
  // page they are read and written in (text::FilePageScan, for the system's page `system`).
  struct Text {
    std::string bytes;
    const text::CodePage* page;
  };
  // The same as ReadAll; the capacity message also when there is no memory for the breaks.
  Text ReadText(std::size_t capacity, const text::CodePage& system = text::SystemCodePage());

 private:
  // Throws the open message for the system's error `code`.
  [[noreturn]] void FailToOpen(sys::DWORD code) const;
  // Hands `take` the bytes that ReadAll reads, kReadPartBytes at most at a time; `text` is
  // given room first where the file's size is known.
  void ReadParts(std::size_t capacity, std::string& text,
                 const std::function<void(std::string_view)>& take);

  sys::FileSystem& system_;
  std::string path_;
  sys::File file_;
};

// Writes `text` to `path` exactly as it is. A complete copy, flushed, that carries the old
// file's owner, permissions and extended attributes replaces the old content in one step, so
// a failure leaves it whole. Only where that cannot keep what the user relies on is the file
// written in place: a symbolic link, a file with other hard links, a device, a file whose
// owner or attributes a copy cannot take, a folder that refuses new files, or a file that
// nothing can be moved over (a mount point). In place, the room for the text is secured
// first, so that a full disk leaves the old bytes as they were.
void Save(const std::string& path, std::string_view text,
          sys::FileSystem& system = sys::FileSystem::Real());
// The same for a text held in pieces, written one after the other with no copy of the whole.
void Save(const std::string& path, std::span<const std::string_view> pieces,
          sys::FileSystem& system = sys::FileSystem::Real());

}  // namespace cfgfile
