#include "cfgfile/ConfigFile.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "cfgfile/Messages.h"
#include "sys/Memory.h"
#include "sys/Process.h"

namespace cfgfile {

namespace {

// Room for `size` bytes and, where memory allows, for a CR or LF added to every eighth of
// them, so that making the breaks CR LF needs no second block. The room is only reserved:
// no memory is touched beyond what the text fills.
void ReserveWithRoomForBreaks(std::string& text, std::size_t size) {
  try {
    text.reserve(size + size / 8);
  } catch (const std::bad_alloc&) {
    text.reserve(size);
  } catch (const std::length_error&) {
    text.reserve(size);
  }
  sys::PreferLargePages(text.data(), text.capacity());
}

}  // namespace

SourceFile::SourceFile(const std::string& path, sys::FileSystem& system)
    : system_(system), path_(path), file_(system, system.OpenForReading(path)) {
  if (!file_) FailToOpen(sys::GetLastError());
}

void SourceFile::FailToOpen(sys::DWORD code) const {
  throw OpenFailure(system_.FullPath(path_), code);
}

std::string SourceFile::ReadAll(std::size_t capacity) {
  sys::FileInfo info;
  if (!system_.Info(file_.Handle(), info)) FailToOpen(sys::GetLastError());
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // Only a regular file holds a text; anything else is refused as the system refuses to
    // open a folder as a file.
    FailToOpen(info.kind == sys::FileInfo::Kind::Folder ? sys::FolderRefusal()
                                                        : sys::NotAFileRefusal());
  }
  try {
    return info.size == 0 ? ReadToEnd(capacity) : ReadSize(info.size, capacity);
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  } catch (const std::length_error&) {
    throw FileError(TooLargeForMemo());
  }
}

std::string SourceFile::ReadSize(std::uint64_t size, std::size_t capacity) {
  if (size > capacity) throw FileError(TooLargeForMemo());
  std::string text;
  ReserveWithRoomForBreaks(text, static_cast<std::size_t>(size));
  text.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < text.size()) {
    const long long got = system_.Read(file_.Handle(), text.data() + done, text.size() - done);
    if (got < 0) FailToOpen(sys::GetLastError());
    // The file became shorter since its size was taken: what is there is the text.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

std::string SourceFile::ReadToEnd(std::size_t capacity) {
  // One byte more than the capacity is enough to know that the text is too large; a file that
  // never ends is not read further.
  const std::size_t limit = capacity == SIZE_MAX ? capacity : capacity + 1;
  std::string text;
  std::size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (done == limit) break;
      text.resize(std::min(limit, std::max(kFirstReadBytes, done <= limit / 2 ? done * 2 : limit)));
    }
    const long long got = system_.Read(file_.Handle(), text.data() + done, text.size() - done);
    if (got < 0) FailToOpen(sys::GetLastError());
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > capacity) throw FileError(TooLargeForMemo());
  text.resize(done);
  return text;
}

std::string SourceFile::ReadText(std::size_t capacity, const LeadBytes& leadBytes) {
  std::string text = ReadAll(capacity);
  try {
    return NormaliseLineBreaks(std::move(text), leadBytes);
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  } catch (const std::length_error&) {
    throw FileError(TooLargeForMemo());
  }
}

}  // namespace cfgfile
