#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../FileEncodingCases.h"
#include "../SampleTexts.h"
#include "HexText.h"
#include "bridge/TextBridge.h"
#include "cfgfile/ConfigFile.h"
#include "cfgfile/Messages.h"
#include "sys/Process.h"
#include "text/CodePage.h"

namespace {

using cfgfile::FileError;
using cfgfile::Save;
using cfgfile::SourceFile;
using namespace std::literals;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// UTF-8 as UTF-16.
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  while (!utf8.empty()) {
    const text::CodePage::Decoded decoded = text::Utf8().Decode(utf8);
    const char32_t c = decoded.codePoint;
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    utf8.remove_prefix(decoded.length);
  }
  return out;
}

std::string Load(const std::string& path) {
  return SourceFile(path).ReadAll(std::numeric_limits<std::size_t>::max());
}

// The message of the FileError that `action` throws; fails the test when it throws none.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

// The message of the FileError that `action` throws, or nothing when it succeeds.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return {};
}

// The system's text for `code` as it ends a message.
std::string Reason(DWORD code) {
  const std::string reason = cfgfile::TrimSystemText(sys::SystemErrorText(code));
  EXPECT_FALSE(reason.empty()) << "no text for error " << code;
  return reason;
}

std::string OpenMessage(const std::string& path, DWORD code) {
  return text::FromUtf8("Impossible d'ouvrir le fichier \"") + path + "\". " + Reason(code);
}

std::string CreateMessage(const std::string& path, DWORD code) {
  return text::FromUtf8("Impossible de créer le fichier \"") + path + "\". " + Reason(code);
}

// The real file system, except that writing fails once `room` bytes are written.
class FailingWrites : public sys::FileSystem {
 public:
  explicit FailingWrites(std::size_t room) : room_(room) {}

  long long Write(Handle file, const char* buffer, std::size_t size) override {
    if (room_ == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return -1;
    }
    const long long put = FileSystem::Write(file, buffer, std::min(size, room_));
    if (put > 0) room_ -= static_cast<std::size_t>(put);
    return put;
  }

 private:
  std::size_t room_;
};

// A handle that another program holds on a file meanwhile.
class OtherHolder {
 public:
  OtherHolder() = default;
  OtherHolder(const std::string& path, DWORD access,
              DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
      : handle_(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;
  ~OtherHolder() { Release(); }
  bool Holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Hold(const std::string& path, DWORD access, DWORD share) {
    Release();
    handle_ = ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof temp, temp);
    ASSERT_TRUE(length > 0 && length < sizeof temp);
    const std::string base = std::string(temp, length) + "tarnwick-files-" +
                             std::to_string(::GetCurrentProcessId()) + "-";
    // A folder that a run ended early left behind is passed over.
    static int counter = 0;
    DWORD error = ERROR_ALREADY_EXISTS;
    while (error == ERROR_ALREADY_EXISTS) {
      dir_ = base + std::to_string(++counter);
      error = ::CreateDirectoryA(dir_.c_str(), nullptr) ? NO_ERROR : ::GetLastError();
    }
    ASSERT_EQ(error, DWORD{NO_ERROR});
    // The messages show paths in the system's own form, and so does this folder's.
    ASSERT_EQ(sys::FileSystem::Real().FullPath(dir_), dir_);
  }

  void TearDown() override {
    Clear();
    EXPECT_TRUE(::RemoveDirectoryA(dir_.c_str())) << ::GetLastError();
  }

  // Empties the folder.
  void Clear() {
    for (const std::string& name : Names()) {
      const std::string path = Path(name);
      if (!::DeleteFileA(path.c_str())) ::RemoveDirectoryA(path.c_str());
    }
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  // The names in the folder, to see that nothing was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(Path("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(FilesTest, SavesAndLoadsBackByteForByte) {
  const std::string cases[] = {"a", "", "\0\r\n\0"s, "a\r\nb\r\n", EveryByte()};
  for (const std::string& bytes : cases) {
    Save(Path("a.cfg"), bytes);
    EXPECT_EQ(Hex(Contents(Path("a.cfg"))), Hex(bytes));
    EXPECT_EQ(Hex(Load(Path("a.cfg"))), Hex(bytes));
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
}

// A file is read in its own page, and the memo shows and takes text in it: a valid UTF-8
// file above ASCII as UTF-8, any other in the system's page. The same table is read on Linux,
// so that the same file reads the same on both.
TEST_F(FilesTest, EachFileIsReadInItsOwnPage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the table is for a Western European system";
  const std::u16string eAcute = u"\u00E9";
  for (const auto& c : encodingcases::kCases) {
    SCOPED_TRACE(c.name);
    Write(Path("a.cfg"), c.bytes);
    const SourceFile::Text text = SourceFile(Path("a.cfg")).ReadText(kNoLimit);
    EXPECT_EQ(text.page,
              c.onWindows == encodingcases::Page::kUtf8 ? &text::Utf8() : &text::SystemCodePage());
    EXPECT_EQ(Hex(text.bytes), Hex(c.bytes));
    const std::u16string shown = bridge::ToDisplay(text.bytes, *text.page);
    if (c.shown != nullptr) {
      EXPECT_EQ(shown, Utf16(c.shown));
    }
    // Shown and taken back, with an e acute typed at the end, in the file's page.
    const std::string typed = c.onWindows == encodingcases::Page::kUtf8 ? "\xC3\xA9" : "\xE9";
    EXPECT_EQ(Hex(bridge::FromDisplay(shown + eAcute, *text.page)),
              Hex(std::string(c.bytes) + typed));
  }
}

TEST_F(FilesTest, LoadFailuresNameTheFullPathAndTheReason) {
  Write(Path("written.cfg"), "x");
  const OtherHolder writer(Path("written.cfg"), GENERIC_WRITE);
  ASSERT_TRUE(writer.Holds());
  ASSERT_TRUE(::CreateDirectoryA(Path("folder.cfg").c_str(), nullptr));

  struct Case {
    const char* name;
    DWORD error;
  };
  const Case cases[] = {
      {"missing.cfg", ERROR_FILE_NOT_FOUND},
      {"missing\\a.cfg", ERROR_PATH_NOT_FOUND},
      {"written.cfg", ERROR_SHARING_VIOLATION},
      {"folder.cfg", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf([&] { Load(Path(c.name)); }), OpenMessage(Path(c.name), c.error));
}

// A device or a pipe is no file to load. Its message ends with the system's text for that
// refusal, not with the text for success that asking for the handle's type leaves behind.
TEST_F(FilesTest, ADeviceOrAPipeIsRefusedWithItsReason) {
  const std::string pipeName =
      "\\\\.\\pipe\\tarnwick-files-test-" + std::to_string(::GetCurrentProcessId());
  const HANDLE pipe = ::CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << ::GetLastError();
  for (const std::string& path : {"NUL"s, pipeName}) {
    const std::string fullPath = sys::FileSystem::Real().FullPath(path);
    // Loaded once: the pipe takes one client.
    std::string message;
    DWORD code = NO_ERROR;
    try {
      Load(path);
      ADD_FAILURE() << "no FileError for " << path;
    } catch (const FileError& error) {
      message = error.what();
      code = error.Code();
    }
    EXPECT_EQ(message, OpenMessage(fullPath, ERROR_INVALID_FUNCTION)) << path;
    EXPECT_NE(message, OpenMessage(fullPath, NO_ERROR)) << path;
    EXPECT_EQ(code, DWORD{ERROR_INVALID_FUNCTION}) << path;
  }
  ::CloseHandle(pipe);
}

TEST_F(FilesTest, SaveFailuresNameTheFullPathAndTheReason) {
  Write(Path("written.cfg"), "keep");
  Write(Path("read.cfg"), "keep");
  const OtherHolder writer(Path("written.cfg"), GENERIC_WRITE);
  const OtherHolder reader(Path("read.cfg"), GENERIC_READ);
  ASSERT_TRUE(writer.Holds() && reader.Holds());
  ASSERT_TRUE(::CreateDirectoryA(Path("folder.cfg").c_str(), nullptr));

  struct Case {
    const char* name;
    DWORD error;
  };
  const Case cases[] = {
      {"written.cfg", ERROR_SHARING_VIOLATION},
      {"read.cfg", ERROR_SHARING_VIOLATION},
      {"folder.cfg", ERROR_ACCESS_DENIED},
      {"missing\\a.cfg", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { Save(Path(c.name), "text"); }), CreateMessage(Path(c.name), c.error));
  }
  for (const char* name : {"written.cfg", "read.cfg"})
    EXPECT_EQ(Contents(Path(name)), "keep") << name;
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.cfg", "read.cfg", "written.cfg"}));
}

TEST_F(FilesTest, ARelativePathIsShownInFull) {
  char previous[MAX_PATH + 1];
  const DWORD length = ::GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(length > 0 && length < sizeof previous);
  ASSERT_TRUE(::SetCurrentDirectoryA(dir_.c_str()));
  const std::string loadMessage = MessageOf([] { Load("./sub/../none.cfg"); });
  const std::string saveMessage = MessageOf([] { Save("sub/a.cfg", "x"); });
  ::SetCurrentDirectoryA(previous);
  EXPECT_EQ(loadMessage, OpenMessage(Path("none.cfg"), ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(saveMessage, CreateMessage(Path("sub\\a.cfg"), ERROR_PATH_NOT_FOUND));
}

// The copy is written beside the file and replaces it only when whole.
TEST_F(FilesTest, AWriteFailingHalfwayLeavesTheOldFileWhole) {
  struct Case {
    const char* old;  // nullptr: no file before
    std::size_t room;
  };
  const Case cases[] = {{"old content", 4}, {"old content", 0}, {nullptr, 4}, {nullptr, 0}};
  for (const Case& c : cases) {
    if (c.old) Write(Path("a.cfg"), c.old);
    FailingWrites system(c.room);
    DWORD code = NO_ERROR;
    EXPECT_EQ(MessageOf([&] {
                try {
                  Save(Path("a.cfg"), "new content, longer", system);
                } catch (const FileError& error) {
                  code = error.Code();
                  throw;
                }
              }),
              text::FromUtf8("Erreur d'écriture dans le flux"));
    // The code of the write that failed, whatever ran after it.
    EXPECT_EQ(code, DWORD{ERROR_DISK_FULL});
    if (c.old) {
      EXPECT_EQ(Contents(Path("a.cfg")), c.old);
      EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
      ::DeleteFileA(Path("a.cfg").c_str());
    } else {
      EXPECT_EQ(Names(), std::vector<std::string>{});
    }
  }
}

// A file with another name as well is written in place, so that both names keep it.
TEST_F(FilesTest, AFileWithTwoNamesKeepsBoth) {
  Write(Path("real.cfg"), "old content");
  ASSERT_TRUE(::CreateHardLinkA(Path("other.cfg").c_str(), Path("real.cfg").c_str(), nullptr));
  Save(Path("other.cfg"), "both names");
  EXPECT_EQ(Contents(Path("real.cfg")), "both names");
  EXPECT_EQ(Contents(Path("other.cfg")), "both names");
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.cfg", "real.cfg"}));
}

// Written in place, a longer text whose writing fails leaves the file at its old size: the
// room was set aside without lengthening it, and what was written past the old end is cut.
TEST_F(FilesTest, AFailedWriteInPlaceKeepsTheOldSize) {
  Write(Path("real.cfg"), "0123456789");
  ASSERT_TRUE(::CreateHardLinkA(Path("other.cfg").c_str(), Path("real.cfg").c_str(), nullptr));
  for (const std::size_t room : {std::size_t{0}, std::size_t{4}, std::size_t{12}}) {
    FailingWrites system(room);
    EXPECT_EQ(MessageOf([&] { Save(Path("other.cfg"), "abcdefghijklmnop", system); }),
              text::FromUtf8("Erreur d'écriture dans le flux"))
        << room;
    const std::string written =
        std::string("abcdefghijklmnop").substr(0, std::min<std::size_t>(room, 10));
    EXPECT_EQ(Contents(Path("real.cfg")),
              written + std::string("0123456789").substr(written.size()))
        << room;
    Write(Path("real.cfg"), "0123456789");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.cfg", "real.cfg"}));
}

// The real file system, watching whether the target's name exists while the text is written,
// and making that name itself just before the copy is moved there when asked.
class WatchingNewFile : public sys::FileSystem {
 public:
  WatchingNewFile(std::string target, bool makeName)
      : target_(std::move(target)), makeName_(makeName) {}

  long long Write(Handle file, const char* buffer, std::size_t size) override {
    if (::GetFileAttributesA(target_.c_str()) != INVALID_FILE_ATTRIBUTES) nameSeen = true;
    return FileSystem::Write(file, buffer, std::min<std::size_t>(size, 4));
  }
  sys::Result Link(Handle file, const std::string& from, const std::string& to) override {
    if (makeName_ && !made_) {
      made_ = true;
      std::ofstream(to, std::ios::binary) << "theirs";
    }
    return FileSystem::Link(file, from, to);
  }

  bool nameSeen = false;

 private:
  std::string target_;
  bool makeName_;
  bool made_ = false;
};

// A new file gets its name only once it holds the whole text; a name that another program
// makes meanwhile is then saved over as an existing file.
TEST_F(FilesTest, ANewFileAppearsWholeOrNotAtAll) {
  for (const bool makeName : {false, true}) {
    ::DeleteFileA(Path("a.cfg").c_str());
    WatchingNewFile system(Path("a.cfg"), makeName);
    Save(Path("a.cfg"), "a new text\r\n", system);
    EXPECT_EQ(system.nameSeen, makeName) << makeName;
    EXPECT_EQ(Contents(Path("a.cfg")), "a new text\r\n") << makeName;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << makeName;
  }
}

// The real file system, with another program holding the target: from before the save or
// from the moment the copy is to take its place, until the save has paused `release` times
// (for good when 0).
class HeldTarget : public sys::FileSystem {
 public:
  HeldTarget(std::string target, DWORD access, DWORD share, bool atReplace, int release)
      : target_(std::move(target)),
        access_(access),
        share_(share),
        atReplace_(atReplace),
        release_(release) {
    if (!atReplace_) holder_.Hold(target_, access_, share_);
  }

  bool Holds() const { return atReplace_ || holder_.Holds(); }
  void PauseBeforeRetry() override {
    if (++pauses == release_) holder_.Release();
    FileSystem::PauseBeforeRetry();
  }
  sys::Result Replace(Handle file, const std::string& from, const std::string& to) override {
    if (atReplace_ && !taken_) {
      taken_ = true;
      holder_.Hold(target_, access_, share_);
      heldAtReplace = holder_.Holds();
    }
    return FileSystem::Replace(file, from, to);
  }

  int pauses = 0;
  bool heldAtReplace = false;

 private:
  std::string target_;
  DWORD access_;
  DWORD share_;
  bool atReplace_;
  int release_;
  bool taken_ = false;
  OtherHolder holder_;
};

// A file that another program holds is waited for, a few seconds at most: another save of it
// ends soon. One that stays held is reported in use, and is left as it was.
TEST_F(FilesTest, AHeldFileIsWaitedForAWhile) {
  const int bound = int(cfgfile::kBusyWait / sys::kRetryPause);
  struct Case {
    const char* why;
    DWORD access;
    DWORD share;
    bool atReplace;
    int release;
  };
  const Case cases[] = {
      {"another save", GENERIC_WRITE, 0, false, 3},
      {"a reader that lets no one write", GENERIC_READ, FILE_SHARE_READ, false, 3},
      {"opened as the copy is to take its place", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, 3},
      {"another save that goes on", GENERIC_WRITE, 0, false, 0},
  };
  for (const Case& c : cases) {
    Write(Path("a.cfg"), "old");
    std::string message;
    int pauses = 0;
    bool heldAtReplace = false;
    {
      HeldTarget system(Path("a.cfg"), c.access, c.share, c.atReplace, c.release);
      ASSERT_TRUE(system.Holds()) << c.why;
      message = FailureOf([&] { Save(Path("a.cfg"), "new", system); });
      pauses = system.pauses;
      heldAtReplace = system.heldAtReplace;
    }
    if (c.release > 0) {
      EXPECT_EQ(message, "") << c.why;
      EXPECT_EQ(Contents(Path("a.cfg")), "new") << c.why;
      EXPECT_EQ(pauses, c.release) << c.why;
    } else {
      EXPECT_EQ(message, CreateMessage(Path("a.cfg"), ERROR_SHARING_VIOLATION)) << c.why;
      EXPECT_EQ(pauses, bound) << c.why;
      EXPECT_EQ(Contents(Path("a.cfg")), "old") << c.why;
    }
    EXPECT_EQ(heldAtReplace, c.atReplace) << c.why;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << c.why;
  }
}

// The real file system, putting a folder in the target's place as the copy is to take it.
class FolderAtReplace : public sys::FileSystem {
 public:
  void PauseBeforeRetry() override {
    ++pauses;
    FileSystem::PauseBeforeRetry();
  }
  sys::Result Replace(Handle file, const std::string& from, const std::string& to) override {
    if (!tried_) made = ::DeleteFileA(to.c_str()) && ::CreateDirectoryA(to.c_str(), nullptr);
    tried_ = true;
    return FileSystem::Replace(file, from, to);
  }

  int pauses = 0;
  bool made = false;

 private:
  bool tried_ = false;
};

// A move that the system refuses for another reason than a holder is not waited for.
TEST_F(FilesTest, ARefusedMoveIsNotWaitedFor) {
  Write(Path("a.cfg"), "old");
  FolderAtReplace system;
  DWORD code = NO_ERROR;
  EXPECT_EQ(MessageOf([&] {
              try {
                Save(Path("a.cfg"), "new", system);
              } catch (const FileError& error) {
                code = error.Code();
                throw;
              }
            }),
            text::FromUtf8("Erreur d'écriture dans le flux"));
  EXPECT_TRUE(system.made);
  EXPECT_EQ(code, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(system.pauses, 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
}

// Whether `name` is the name of a copy beside "a.cfg": hidden by its dot, with the
// program's name and eight hexadecimal digits.
bool IsCopyName(const std::string& name) {
  const std::string start = ".a.cfg.tarnwick-";
  return name.size() == start.size() + 8 && name.starts_with(start) &&
         name.find_first_not_of("0123456789abcdef", start.size()) == std::string::npos;
}

// The real file system, looking at the copy as its text is written: the names in its folder
// and its attributes.
class WatchingCopy : public sys::FileSystem {
 public:
  explicit WatchingCopy(std::function<std::vector<std::string>()> names)
      : names_(std::move(names)) {}

  long long Write(Handle file, const char* buffer, std::size_t size) override {
    BY_HANDLE_FILE_INFORMATION record{};
    if (::GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &record))
      copyAttributes = record.dwFileAttributes;
    namesWhileWritten = names_();
    return FileSystem::Write(file, buffer, size);
  }

  DWORD copyAttributes = INVALID_FILE_ATTRIBUTES;
  std::vector<std::string> namesWhileWritten;

 private:
  std::function<std::vector<std::string>()> names_;
};

// The copy is hidden while it is written, beside the target under a name of its own. Once
// it has the target's name it shows as the target did, or as any new file.
TEST_F(FilesTest, TheCopyIsHiddenUntilItTakesTheTargetsPlace) {
  Write(Path("fresh.cfg"), "");
  const DWORD fresh = ::GetFileAttributesA(Path("fresh.cfg").c_str());
  ASSERT_TRUE(::DeleteFileA(Path("fresh.cfg").c_str()));
  struct Case {
    const char* why;
    bool exists;
    DWORD attributes;
  };
  const Case cases[] = {
      {"a new file", false, 0},
      {"a plain file", true, FILE_ATTRIBUTE_NORMAL},
      {"a hidden file", true, FILE_ATTRIBUTE_HIDDEN},
      {"a system file", true, FILE_ATTRIBUTE_SYSTEM},
      {"a hidden system file", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"a file left out of the index", true, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
  };
  for (const Case& c : cases) {
    const std::string target = Path("a.cfg");
    DWORD before = fresh;
    if (c.exists) {
      Write(target, "old");
      ASSERT_TRUE(::SetFileAttributesA(target.c_str(), c.attributes)) << c.why;
      before = ::GetFileAttributesA(target.c_str());
    }
    WatchingCopy system([this] { return Names(); });
    Save(target, "new", system);
    EXPECT_EQ(Contents(target), "new") << c.why;
    EXPECT_TRUE(system.copyAttributes & FILE_ATTRIBUTE_HIDDEN) << c.why;
    const std::vector<std::string>& seen = system.namesWhileWritten;
    EXPECT_EQ(seen.size(), c.exists ? 2u : 1u) << c.why;
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), IsCopyName), 1) << c.why;
    EXPECT_EQ(::GetFileAttributesA(target.c_str()), before) << c.why;
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << c.why;
    ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(::DeleteFileA(target.c_str()));
  }
}

// A save removes the copies that ended saves of the same file left beside it: its own
// pattern alone, a file with no other name, and none that a running save holds.
TEST_F(FilesTest, ASaveRemovesTheCopiesThatEndedSavesLeft) {
  enum class Kind { File, HiddenFile, Folder, Held, TwoNames };
  struct Case {
    const char* name;
    Kind kind;
    bool goes;
  };
  const Case cases[] = {
      {".a.cfg.tarnwick-0123abcd", Kind::File, true},
      {".a.cfg.tarnwick-89abcdef", Kind::HiddenFile, true},
      {".a.cfg.tarnwick-Ab3xZ9", Kind::File, false},    // a shorter suffix
      {".a.cfg.other-0123abcd", Kind::File, false},     // another program's pattern
      {".b.cfg.tarnwick-0123abcd", Kind::File, false},  // another file's copy
      {"a.cfg.tarnwick-0123abcd", Kind::File, false},   // not hidden
      {".a.cfg.tarnwick-00000000", Kind::Folder, false},
      {".a.cfg.tarnwick-11111111", Kind::Held, false},  // a running save's
      {".a.cfg.tarnwick-22222222", Kind::TwoNames, false},
  };
  for (const bool exists : {true, false}) {
    Clear();
    if (exists) Write(Path("a.cfg"), "old");
    std::vector<std::string> staying{"a.cfg", "other.cfg"};
    OtherHolder running;
    for (const Case& c : cases) {
      const std::string path = Path(c.name);
      if (c.kind == Kind::Folder) {
        ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << c.name;
      } else {
        Write(path, "left");
        if (c.kind == Kind::HiddenFile) {
          ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
        }
        if (c.kind == Kind::TwoNames) {
          ASSERT_TRUE(::CreateHardLinkA(Path("other.cfg").c_str(), path.c_str(), nullptr));
        }
        // As a save holds its copy: open for writing, shared with no one.
        if (c.kind == Kind::Held) running.Hold(path, GENERIC_WRITE, 0);
      }
      if (!c.goes) staying.push_back(c.name);
    }
    ASSERT_TRUE(running.Holds());
    Save(Path("a.cfg"), "new");
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(Names(), staying) << exists;
    EXPECT_EQ(Contents(Path("a.cfg")), "new") << exists;
  }
}

// The real file system, with a save that ends as it writes, before it can remove its copy.
class EndedSave : public FailingWrites {
 public:
  EndedSave() : FailingWrites(0) {}
  bool Remove(const std::string&) override { return true; }
};

// What a save that was ended leaves beside the file goes with the next save of that file.
TEST_F(FilesTest, TheNextSaveRemovesWhatAnEndedSaveLeft) {
  for (const bool exists : {true, false}) {
    Clear();
    if (exists) Write(Path("a.cfg"), "old");
    EndedSave ended;
    MessageOf([&] { Save(Path("a.cfg"), "lost", ended); });
    const std::vector<std::string> left = Names();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), IsCopyName), 1) << exists;
    Save(Path("a.cfg"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"}) << exists;
  }
}

// A file whose path leaves no room for its copy's longer name is written in place.
TEST_F(FilesTest, AFileWithNoRoomForItsCopysPathIsWrittenInPlace) {
  const std::string path = Path(std::string(MAX_PATH - 5 - dir_.size() - 1, 'n'));
  ASSERT_EQ(path.size(), std::size_t{MAX_PATH - 5});
  Write(path, "old content");
  ASSERT_EQ(Contents(path), "old content");
  Save(path, "new");
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(Names().size(), 1u);
}

}  // namespace
