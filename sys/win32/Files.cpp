#include "sys/Files.h"

#include "common/TemporaryName.h"
#include "win32/FinalPath.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {

namespace {

HANDLE ToSystem(FileSystem::Handle file) { return reinterpret_cast<HANDLE>(file); }
FileSystem::Handle FromSystem(HANDLE file) { return reinterpret_cast<FileSystem::Handle>(file); }

// The folder of `target`, with its final separator (empty for none), and its file name.
std::pair<std::string, std::string> FolderAndName(const std::string& target) {
  const std::size_t slash = target.find_last_of("\\/");
  if (slash == std::string::npos) return {std::string(), target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The size of the suffix that makes a copy's name its own: eight hexadecimal digits.
constexpr std::size_t kSuffixSize = 8;

// A suffix that differs between tries, processes and moments.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  const unsigned long long mixed =
      (static_cast<unsigned long long>(now.QuadPart) ^
       (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32)) +
      0x9E3779B97F4A7C15ull * ++counter;
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, "%08lx",
                static_cast<unsigned long>((mixed ^ (mixed >> 32)) & 0xFFFFFFFF));
  return suffix;
}

std::uint64_t Size(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// The part `kind` of the process's token (TokenOwner or TokenUser), in whole 64-bit words
// that keep the record's pointers aligned; empty when it cannot be read.
std::vector<std::uint64_t> OwnToken(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size)) buffer.clear();
  ::CloseHandle(token);
  return buffer;
}

// Whether the file open as `file` is this user's: its owner is the one that the user's new
// files get (the token's default owner, which for an administrator may be the
// administrators' group), or the user itself.
bool IsOurs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  std::vector<std::uint64_t> byDefault = OwnToken(TokenOwner);
  std::vector<std::uint64_t> user = OwnToken(TokenUser);
  const bool ours =
      owner &&
      ((!byDefault.empty() &&
        ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(byDefault.data())->Owner)) ||
       (!user.empty() && ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)));
  ::LocalFree(descriptor);
  return ours;
}

FileInfo::Kind KindOf(DWORD attributes) {
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileInfo::Kind::Folder : FileInfo::Kind::Regular;
}

// The longest single call: sizes are DWORDs.
constexpr std::size_t kMaxTransfer = 1u << 30;

// The result of the last system call, which failed.
Result LastFailure() { return FailedWith(::GetLastError()); }

}  // namespace

FileSystem& FileSystem::Real() {
  static FileSystem system;
  return system;
}

FileSystem::Handle FileSystem::OpenForReading(const std::string& path) {
  // Others may go on reading; anyone writing keeps the file from opening, and no one can
  // start writing while it is open.
  return FromSystem(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileSystem::Opened FileSystem::OpenForWriting(const std::string& path) {
  // No sharing: the exclusive open is the lock. Reading the attributes is for Info.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {kInvalid, LastFailure()};
  return {FromSystem(file), {}};
}

// The exclusive open of the target keeps two saves of one file apart already.
FileSystem::Opened FileSystem::LockFolder(const std::string&) {
  return {kInvalid, FailedWith(ERROR_NOT_SUPPORTED)};
}

void FileSystem::PauseBeforeRetry() { ::Sleep(static_cast<DWORD>(kRetryPause.count())); }

// A symbolic link to a file is followed to the file at the end of its chain, which the copy
// then replaces, the links kept. Any other reparse point, a link whose end is missing or
// cannot be looked at, or whose path the file functions cannot take, is left as the path
// itself and written through in place.
bool FileSystem::FinalTarget(const std::string& path, std::string& target) {
  target = path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  constexpr DWORD kAnyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE link = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kAnyone, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return true;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool symbolic =
      ::GetFileInformationByHandleEx(link, FileAttributeTagInfo, &tag, sizeof tag) &&
      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
  ::CloseHandle(link);
  if (!symbolic) return true;
  // Opened for nothing, shared with anyone: it only names the end of the chain.
  const HANDLE end = ::CreateFileA(path.c_str(), 0, kAnyone, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (end == INVALID_HANDLE_VALUE) return true;
  std::vector<char> final(MAX_PATH + 8);
  DWORD length = 0;
  for (;;) {
    length = ::GetFinalPathNameByHandleA(end, final.data(), DWORD(final.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // Too small: the length asked for counts the final NUL.
    if (length < final.size()) break;
    final.resize(length);
  }
  ::CloseHandle(end);
  if (length > 0) DosPathOf(std::string_view(final.data(), length), target);
  return true;
}

// The copy always has a name here; a new file's copy gets the folder's access list as any new
// file does.
FileSystem::Opened FileSystem::CreateTemporaryBeside(const std::string& target, std::string& path,
                                                     bool) {
  const auto [folder, name] = FolderAndName(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(folder, name, UniqueSuffix());
    // Shared with no one while it is written: the save closes it before it moves it. Hidden,
    // as its name is elsewhere, so that a copy that an ended save leaves stays out of sight
    // until the next save of the target removes it.
    const HANDLE file = ::CreateFileA(candidate.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path = candidate;
      return {FromSystem(file), {}};
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return {kInvalid, LastFailure()};
}

void FileSystem::RemoveStrandedCopies(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  std::vector<std::string> found;
  WIN32_FIND_DATAA entry;
  const HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTemporaryNameOf(entry.cFileName, name, kSuffixSize)) found.emplace_back(entry.cFileName);
  } while (::FindNextFileA(search, &entry));
  ::FindClose(search);
  for (const std::string& copy : found) {
    // Shared with no one: a running save holds its copy open, and the file looked at is the
    // one removed, through this handle. A link is looked at itself, and a folder not at all.
    const HANDLE file =
        ::CreateFileA((folder + copy).c_str(), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, 0,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION record{};
    FILE_DISPOSITION_INFO removal{};
    removal.DeleteFile = TRUE;
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &record) &&
        !(record.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        record.nNumberOfLinks == 1 && IsOurs(file))
      ::SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
    ::CloseHandle(file);
  }
}

bool FileSystem::Info(Handle file, FileInfo& info) {
  const HANDLE handle = ToSystem(file);
  // A device or a pipe has no file record: it is written in place like a device on Linux.
  // FILE_TYPE_UNKNOWN is also a failure's result; only the last error tells them apart.
  ::SetLastError(NO_ERROR);
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return false;
  if (type != FILE_TYPE_DISK) {
    info = FileInfo{};
    info.links = 1;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION record{};
  if (!::GetFileInformationByHandle(handle, &record)) return false;
  info = FileInfo{};
  info.kind = KindOf(record.dwFileAttributes);
  info.size = Size(record.nFileSizeHigh, record.nFileSizeLow);
  info.links = record.nNumberOfLinks;
  return true;
}

bool FileSystem::LinkInfo(const std::string& path, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  info = FileInfo{};
  // A reparse point (a symbolic link or a junction) is not followed, as lstat does not.
  info.kind = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? FileInfo::Kind::SymbolicLink
                                                                   : KindOf(data.dwFileAttributes);
  info.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
  // The attributes do not tell the number of links: it stays 0.
  return true;
}

long long FileSystem::Read(Handle file, char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!::ReadFile(ToSystem(file), buffer, DWORD(std::min(size, kMaxTransfer)), &got, nullptr))
    return -1;
  return got;
}

long long FileSystem::Write(Handle file, const char* buffer, std::size_t size) {
  DWORD put = 0;
  if (!::WriteFile(ToSystem(file), buffer, DWORD(std::min(size, kMaxTransfer)), &put, nullptr))
    return -1;
  return put;
}

// The room is allocated without moving the end of the file, so that a write failing later
// leaves no zeros after the old bytes. Where the file system cannot do that, lengthening the
// file allocates it, and the save cuts it back if it fails; a failure here sets the end back
// where it was.
bool FileSystem::Reserve(Handle file, std::uint64_t size) {
  const HANDLE handle = ToSystem(file);
  LARGE_INTEGER old{};
  if (!::GetFileSizeEx(handle, &old)) return false;
  if (size <= std::uint64_t(old.QuadPart)) return true;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation))
    return true;
  const DWORD refusal = ::GetLastError();
  if (refusal != ERROR_INVALID_PARAMETER && refusal != ERROR_INVALID_FUNCTION &&
      refusal != ERROR_NOT_SUPPORTED && refusal != ERROR_CALL_NOT_IMPLEMENTED)
    return false;
  if (Truncate(file, size)) return true;
  const DWORD error = ::GetLastError();
  Truncate(file, std::uint64_t(old.QuadPart));
  ::SetLastError(error);
  return false;
}

// Moves the end of the file, and leaves the position where it was.
bool FileSystem::Truncate(Handle file, std::uint64_t size) {
  const HANDLE handle = ToSystem(file);
  const LARGE_INTEGER zero{};
  LARGE_INTEGER position{}, end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT) ||
      !::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN))
    return false;
  const bool cut = ::SetEndOfFile(handle);
  const DWORD error = ::GetLastError();
  ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  ::SetLastError(error);
  return cut;
}

// Windows files have no owner or permission bits to carry: access is the folder's and the
// file's access lists.
bool FileSystem::CopyAttributes(Handle, Handle) { return true; }

bool FileSystem::Flush(Handle file) { return ::FlushFileBuffers(ToSystem(file)); }

// The copy always has a name here, and the save has closed it and the target.
Result FileSystem::Replace(Handle, const std::string& from, const std::string& to) {
  // The copy shows as the target did: hidden or a system file if it was. Its content is new,
  // for a backup to take as a write in place would have marked it.
  const DWORD old = ::GetFileAttributesA(to.c_str());
  const DWORD carried =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!::SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_ARCHIVE |
                                              (old == INVALID_FILE_ATTRIBUTES ? 0 : old & carried)))
    return LastFailure();
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    // Nothing is moved over a file that another program holds open, and the move says only
    // that it was refused: an open that no one may share tells whether someone holds it.
    if (::GetLastError() != ERROR_ACCESS_DENIED) return LastFailure();
    const HANDLE probe = ::CreateFileA(to.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_SHARING_VIOLATION) return LastFailure();
      return FailedWith(ERROR_ACCESS_DENIED);
    }
    ::CloseHandle(probe);
    // No one holds it now: whoever did may have let go meanwhile, and the move is tried once
    // more before its refusal stands.
    if (attempt > 0) return FailedWith(ERROR_ACCESS_DENIED);
  }
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
Result FileSystem::Link(Handle, const std::string& from, const std::string& to) {
  // Shown as any new file.
  if (!::SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_ARCHIVE) ||
      !::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
    return LastFailure();
  return {};
}

// The moves above are written through already.
bool FileSystem::FlushFolder(const std::string&) { return true; }

bool FileSystem::Remove(const std::string& path) { return ::DeleteFileA(path.c_str()); }

void FileSystem::Close(Handle file) { ::CloseHandle(ToSystem(file)); }

std::string FileSystem::FullPath(const std::string& path) {
  const DWORD error = ::GetLastError();
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFullPathNameA(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (length == 0) break;
    // Too small: the length asked for counts the final NUL.
    if (length < buffer.size()) {
      ::SetLastError(error);
      return std::string(buffer.data(), length);
    }
    buffer.resize(length);
  }
  ::SetLastError(error);
  return path;
}

// No code is Unmovable: the save closes the target before the copy is moved, so writing in
// place cannot follow a failed move, and every failure of it is the save's.
Outcome OutcomeOf(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    // A path longer than the file functions take: the copy's name is longer than the
    // target's, and a target near that length is written in place instead.
    case ERROR_FILENAME_EXCED_RANGE:
      return Outcome::Refused;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Outcome::Busy;
    case ERROR_FILE_NOT_FOUND:
      return Outcome::Missing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Outcome::Existing;
    default:
      return Outcome::Failed;
  }
}

DWORD FileInUse() { return ERROR_SHARING_VIOLATION; }

// Opening a folder as a file is refused for want of the right; a device cannot serve a
// file's requests.
DWORD FolderRefusal() { return ERROR_ACCESS_DENIED; }

DWORD NotAFileRefusal() { return ERROR_INVALID_FUNCTION; }

// No signal ends a program at a size limit here.
WriteSignalsAsErrors::WriteSignalsAsErrors() = default;
WriteSignalsAsErrors::~WriteSignalsAsErrors() = default;

// Nor does a log-out send a signal: the window is asked to close.
EndingSignalsDeferred::EndingSignalsDeferred() = default;
EndingSignalsDeferred::~EndingSignalsDeferred() = default;

void File::Close() {
  if (handle_ == FileSystem::kInvalid) return;
  system_->Close(handle_);
  handle_ = FileSystem::kInvalid;
}

}  // namespace sys
