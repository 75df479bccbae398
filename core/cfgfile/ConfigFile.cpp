#include "cfgfile/ConfigFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "cfgfile/Messages.h"
#include "sys/Memory.h"
#include "sys/Process.h"
#include "text/FilePage.h"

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
  std::string text;
  ReadParts(capacity, text, [&text](std::string_view part) { text.append(part); });
  return text;
}

void SourceFile::ReadParts(std::size_t capacity, std::string& text,
                           const std::function<void(std::string_view)>& take) {
  sys::FileInfo info;
  if (!system_.Info(file_.Handle(), info)) FailToOpen(sys::GetLastError());
  if (info.kind != sys::FileInfo::Kind::Regular) {
    // Only a regular file holds a text; anything else is refused as the system refuses to
    // open a folder as a file.
    FailToOpen(info.kind == sys::FileInfo::Kind::Folder ? sys::FolderRefusal()
                                                        : sys::NotAFileRefusal());
  }
  try {
    // A file whose size reads 0 is read to its end; one byte more than the capacity is
    // enough to know that it is too large, and a file that never ends is not read further.
    std::uint64_t limit = capacity == SIZE_MAX ? capacity : std::uint64_t{capacity} + 1;
    if (info.size != 0) {
      if (info.size > capacity) throw FileError(TooLargeForMemo());
      // Fewer bytes where the file became shorter since its size was taken; never more.
      limit = info.size;
      ReserveWithRoomForBreaks(text, static_cast<std::size_t>(info.size));
    }
    const std::size_t partSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadPartBytes, limit));
    const std::unique_ptr<char[]> part(new char[partSize == 0 ? 1 : partSize]);
    std::uint64_t done = 0;
    while (done < limit) {
      const long long got =
          system_.Read(file_.Handle(), part.get(),
                       static_cast<std::size_t>(std::min<std::uint64_t>(partSize, limit - done)));
      if (got < 0) FailToOpen(sys::GetLastError());
      if (got == 0) break;
      done += static_cast<std::uint64_t>(got);
      if (done > capacity) throw FileError(TooLargeForMemo());
      take(std::string_view(part.get(), static_cast<std::size_t>(got)));
    }
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  } catch (const std::length_error&) {
    throw FileError(TooLargeForMemo());
  }
}

SourceFile::Text SourceFile::ReadText(std::size_t capacity, const text::CodePage& system) {
  try {
    text::FilePageScan scan;
    std::string bytes;
    if (LeadBytes(system).Any()) {
      // Which bytes lead a pair depends on the page, and only the whole text tells the page.
      bytes = ReadAll(capacity);
      scan.Feed(bytes);
      const text::CodePage& page = scan.Page(system);
      return {NormaliseLineBreaks(std::move(bytes), LeadBytes(page)), &page};
    }
    // Each part is looked at and its breaks made while it is in the cache, in one pass.
    LineBreakStream breaks;
    ReadParts(capacity, bytes, [&](std::string_view part) {
      scan.Feed(part);
      breaks.Append(part, bytes);
    });
    breaks.Finish(bytes);
    return {std::move(bytes), &scan.Page(system)};
  } catch (const std::bad_alloc&) {
    throw FileError(TooLargeForMemo());
  } catch (const std::length_error&) {
    throw FileError(TooLargeForMemo());
  }
}

}  // namespace cfgfile
