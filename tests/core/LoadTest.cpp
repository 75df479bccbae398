#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "../AllocationFaults.h"
#include "../FileEncodingCases.h"
#include "FileTestFixture.h"

namespace {

using namespace filetest;

// Files whose size reads 0 while they hold text, as in /proc and /sys.
class ZeroSizeFileSystem : public FaultyFileSystem {
 public:
  bool Info(Handle file, sys::FileInfo& info) override {
    if (!FaultyFileSystem::Info(file, info)) return false;
    info.size = 0;
    return true;
  }
};

// A file of size 0 that never ends, and counts what was read of it.
class EndlessFileSystem : public ZeroSizeFileSystem {
 public:
  std::size_t read = 0;

  long long Read(Handle, char* buffer, std::size_t size) override {
    std::fill_n(buffer, size, 'x');
    read += size;
    return static_cast<long long>(size);
  }
};

// A file that another program cuts to `keep` bytes once the first read has taken its part.
class ShrinkingFileSystem : public FaultyFileSystem {
 public:
  ShrinkingFileSystem(fs::path path, std::uintmax_t keep) : path_(std::move(path)), keep_(keep) {}

  long long Read(Handle file, char* buffer, std::size_t size) override {
    const long long got = FaultyFileSystem::Read(file, buffer, size);
    if (++reads_ == 1) fs::resize_file(path_, keep_);
    return got;
  }

 private:
  fs::path path_;
  std::uintmax_t keep_;
  int reads_ = 0;
};

// The text that loading makes of `path`, or the message it fails with.
struct Outcome {
  std::string text;
  std::string message;
};

Outcome LoadText(const fs::path& path, sys::FileSystem& system) {
  Outcome outcome;
  try {
    outcome.text = SourceFile(path, system).ReadText(kNoLimit, text::Utf8()).bytes;
  } catch (const FileError& error) {
    outcome.message = error.what();
  } catch (const std::exception& other) {
    outcome.message = std::string("escaped: ") + other.what();
  }
  return outcome;
}

TEST_F(ConfigFileTest, LoadsEveryByteExactly) {
  const std::string cases[] = {"", "a", "a\r\nb", "a\r\nb\r\n", "\0\0x\0"s, EveryByte()};
  for (const std::string& bytes : cases) {
    Write(dir_ / "a.cfg", bytes);
    EXPECT_EQ(Load(dir_ / "a.cfg"), bytes);
  }
}

// The text comes with the page it is in, for the system's page given; its bytes are the
// file's, but for the line breaks.
TEST_F(ConfigFileTest, ATextComesWithItsPage) {
  for (const auto& c : encodingcases::kCases) {
    SCOPED_TRACE(c.name);
    Write(dir_ / "a.cfg", c.bytes);
    const struct {
      const text::CodePage& system;
      encodingcases::Page expected;
    } systems[] = {{text::Utf8(), c.onLinux}, {text::Windows1252(), c.onWindows}};
    for (const auto& s : systems) {
      const SourceFile::Text text = SourceFile(dir_ / "a.cfg").ReadText(kNoLimit, s.system);
      EXPECT_EQ(text.page,
                s.expected == encodingcases::Page::kUtf8 ? &text::Utf8() : &text::Windows1252());
      EXPECT_EQ(text.bytes, c.bytes);
    }
  }
}

// Read a part at a time, a text longer than one part is looked at whole: a high byte in its
// last part, a line break cut between two parts.
TEST_F(ConfigFileTest, ALongTextIsReadInPartsAsAWhole) {
  FaultyFileSystem system;
  for (const std::size_t maxPerCall : {cfgfile::kReadPartBytes, std::size_t{4093}}) {
    system.maxPerCall = maxPerCall;
    std::string lines;
    while (lines.size() < 2 * cfgfile::kReadPartBytes) lines += "key = value\r";
    lines.resize(cfgfile::kReadPartBytes);
    lines.back() = '\r';
    lines += "\ncaf\xE9\n";
    Write(dir_ / "a.cfg", lines);
    const SourceFile::Text text =
        SourceFile(dir_ / "a.cfg", system).ReadText(kNoLimit, text::Utf8());
    EXPECT_EQ(text.page, &text::Windows1252());
    EXPECT_TRUE(text.bytes == cfgfile::NormaliseLineBreaks(lines, cfgfile::LeadBytes()))
        << maxPerCall;
  }
}

TEST_F(ConfigFileTest, ContinuesShortReads) {
  FaultyFileSystem system;
  system.maxPerCall = 3;
  Write(dir_ / "a.cfg", EveryByte());
  EXPECT_EQ(Load(dir_ / "a.cfg", kNoLimit, system), EveryByte());
}

TEST_F(ConfigFileTest, RefusesAFileLargerThanTheCapacity) {
  Write(dir_ / "a.cfg", "0123456789");
  EXPECT_EQ(Load(dir_ / "a.cfg", 10), "0123456789");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", 9); }), "Le texte dépasse la capacité du mémo");
}

// No memory for the text is the same failure as a text too large, and nothing is read.
TEST_F(ConfigFileTest, AFileThereIsNoMemoryForIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on a failed allocation instead of throwing";
#endif
  FaultyFileSystem system;
  system.claimedSize = std::uint64_t{1} << 46;
  Write(dir_ / "a.cfg", "small");
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            "Le texte dépasse la capacité du mémo");
}

TEST_F(ConfigFileTest, LoadFailuresNameTheFullPathAndTheReason) {
  Write(dir_ / "locked.cfg", "x");
  const int holder = open((dir_ / "locked.cfg").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.cfg");

  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"missing.cfg", ENOENT},     {"folder.cfg", EISDIR},
      {"pipe.cfg", EINVAL},  // and does not wait for a writer
      {"locked.cfg", EWOULDBLOCK}, {"missing/a.cfg", ENOENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailureOf([&] { Load(dir_ / c.name); }), OpenFailure(dir_ / c.name, c.error));
  close(holder);
}

// A folder or a pipe opens; reading it is what refuses it.
TEST_F(ConfigFileTest, WhatIsNoRegularFileOpensAndIsRefusedOnReading) {
  ASSERT_EQ(mkfifo((dir_ / "pipe.cfg").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.cfg");
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"folder.cfg", EISDIR}, {"pipe.cfg", EINVAL}, {"/dev/null", EINVAL}};
  for (const Case& c : cases) {
    const fs::path path = dir_ / c.name;
    std::optional<SourceFile> file;
    ASSERT_NO_THROW(file.emplace(path)) << c.name;
    EXPECT_EQ(FailureOf([&] { file->ReadAll(kNoLimit); }), OpenFailure(path, c.error));
  }
}

TEST_F(ConfigFileTest, ARelativePathIsShownInFull) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const Failure failure = FailureOf([] { Load("./sub/../none.cfg"); });
  fs::current_path(previous);
  EXPECT_EQ(failure, OpenFailure(dir_ / "none.cfg", ENOENT));
}

TEST_F(ConfigFileTest, AReadFailureIsReportedWithItsReason) {
  FaultyFileSystem system;
  system.failRead = true;
  Write(dir_ / "a.cfg", "abc");
  EXPECT_EQ(FailureOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            OpenFailure(dir_ / "a.cfg", EIO));
}

TEST_F(ConfigFileTest, AnUnreadableFileIsRefused) {
  if (IsRoot()) GTEST_SKIP() << "root reads every file, so no file is unreadable here";
  Write(dir_ / "secret.cfg", "x");
  fs::permissions(dir_ / "secret.cfg", fs::perms::none);
  EXPECT_EQ(FailureOf([&] { Load(dir_ / "secret.cfg"); }),
            OpenFailure(dir_ / "secret.cfg", EACCES));
}

// A file whose size reads 0 is read to its end; the system makes these as they are read.
TEST_F(ConfigFileTest, AProcFileIsReadToItsEnd) {
  for (const char* path : {"/proc/version", "/proc/self/cmdline"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(fs::file_size(path), 0u);
    const std::string expected = Contents(path);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Load(path), expected);
    EXPECT_EQ(Load(path, expected.size()), expected);
    EXPECT_EQ(MessageOf([&] { Load(path, expected.size() - 1); }),
              "Le texte dépasse la capacité du mémo");
  }
}

// A file cut while it is read gives what was read before and what is left after: the size
// taken at the start is no promise, and the bytes beyond the new end are not made up.
TEST_F(ConfigFileTest, AFileThatShrinksWhileItIsReadGivesWhatIsThere) {
  const std::string bytes = "0123456789abcdef";
  struct Case {
    std::size_t maxPerCall;
    std::uintmax_t keep;
    std::string expected;
  };
  const Case cases[] = {
      {4, 10, "0123456789"},  // cut past what was read: the rest up to the new end
      {4, 4, "0123"},         // cut where the first read stopped
      {4, 2, "0123"},         // cut below it: what was read stays
      {4, 0, "0123"},        {kNoLimit, 3, bytes},  // read whole before the cut
  };
  for (const Case& c : cases) {
    Write(dir_ / "a.cfg", bytes);
    ShrinkingFileSystem system(dir_ / "a.cfg", c.keep);
    system.maxPerCall = c.maxPerCall;
    EXPECT_EQ(Load(dir_ / "a.cfg", kNoLimit, system), c.expected) << c.maxPerCall << ", " << c.keep;
    EXPECT_EQ(fs::file_size(dir_ / "a.cfg"), c.keep);
  }
}

TEST_F(ConfigFileTest, AFileOfSizeZeroIsReadUpToTheCapacity) {
  struct Case {
    std::size_t length;
    std::size_t capacity;
    std::size_t maxPerCall;
    bool fits;
  };
  const Case cases[] = {
      {0, kNoLimit, kNoLimit, true},
      {0, 0, kNoLimit, true},
      {1, 0, kNoLimit, false},
      {1, 1, kNoLimit, true},
      {cfgfile::kReadPartBytes - 1, cfgfile::kReadPartBytes, 7, true},
      {cfgfile::kReadPartBytes, cfgfile::kReadPartBytes, kNoLimit, true},
      {cfgfile::kReadPartBytes + 1, cfgfile::kReadPartBytes, kNoLimit, false},
      {10000, kNoLimit, 3, true},
      {10000, 10000, 999, true},
      {10000, 9999, 999, false},
      {300000, kNoLimit, kNoLimit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, capacity " << c.capacity);
    std::string bytes;
    for (std::size_t i = 0; i < c.length; ++i) bytes.push_back(static_cast<char>(i * 7));
    Write(dir_ / "a.cfg", bytes);
    ZeroSizeFileSystem system;
    system.maxPerCall = c.maxPerCall;
    if (c.fits) {
      EXPECT_EQ(Load(dir_ / "a.cfg", c.capacity, system), bytes);
    } else {
      EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", c.capacity, system); }),
                "Le texte dépasse la capacité du mémo");
    }
  }
}

TEST_F(ConfigFileTest, AFileOfSizeZeroThatNeverEndsIsReadOneBytePastTheCapacity) {
  Write(dir_ / "a.cfg", "");
  EndlessFileSystem system;
  EXPECT_EQ(MessageOf([&] { Load(dir_ / "a.cfg", 100000, system); }),
            "Le texte dépasse la capacité du mémo");
  EXPECT_EQ(system.read, 100001u);
}

TEST_F(ConfigFileTest, AReadFailureInAFileOfSizeZeroIsReportedWithItsReason) {
  Write(dir_ / "a.cfg", "abc");
  ZeroSizeFileSystem system;
  system.failRead = true;
  EXPECT_EQ(FailureOf([&] { Load(dir_ / "a.cfg", kNoLimit, system); }),
            OpenFailure(dir_ / "a.cfg", EIO));
}

// Memory is made to run out at each large allocation of a load in turn, until the load needs
// no more: every one of them is the capacity message, and the load after them gives the whole
// text.
TEST_F(ConfigFileTest, MemoryRunningShortAnywhereInALoadIsTheCapacityMessage) {
  std::string lines;
  while (lines.size() < 2 * allocfault::kLarge) lines += "key = value\n";
  const std::string expected = WithCrLf(lines);
  Write(dir_ / "a.cfg", lines);

  FaultyFileSystem sized;
  ZeroSizeFileSystem unsized;
  struct Case {
    const char* name;
    sys::FileSystem& system;
    // Reading, with room for the breaks where the size is known, and each time a file of
    // size 0 grows; a break in every twelfth byte then fits the block either way.
    int atLeast;
  };
  const Case cases[] = {{"size known", sized, 1}, {"size 0", unsized, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int which = 0;
    for (;; ++which) {
      Outcome outcome;
      {
        const allocfault::Armed faults(which);
        outcome = LoadText(dir_ / "a.cfg", c.system);
      }
      if (allocfault::failed == 0) {
        EXPECT_EQ(outcome.message, "");
        EXPECT_TRUE(outcome.text == expected);
        break;
      }
      EXPECT_EQ(outcome.message, "Le texte dépasse la capacité du mémo") << "allocation " << which;
    }
    EXPECT_GE(which, c.atLeast);
  }
}

// The room for the breaks is a wish: where memory has only the file's size, the file loads.
TEST_F(ConfigFileTest, AFileLoadsWhenThereIsNoRoomBesideIt) {
  std::string crLf;
  while (crLf.size() < 2 * allocfault::kLarge) crLf += "key = value\r\n";
  std::string lf = crLf;
  std::erase(lf, '\r');
  for (const std::string& lines : {crLf, lf}) {
    Write(dir_ / "a.cfg", lines);
    Outcome outcome;
    {
      const allocfault::Armed faults(0, 1);
      outcome = LoadText(dir_ / "a.cfg", sys::FileSystem::Real());
    }
    EXPECT_EQ(allocfault::failed, 1);
    EXPECT_EQ(outcome.message, "");
    EXPECT_TRUE(outcome.text == crLf);
  }
}

}  // namespace
