// How each system's codes sort into the outcomes that decide how a save goes: this table runs
// on Linux and on Windows, each with its own codes.
#include <gtest/gtest.h>

#include <ostream>

#include "sys/Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace sys {

// Named in a failure's report.
void PrintTo(Outcome outcome, std::ostream* out) {
  constexpr const char* kNames[] = {"Done",     "Refused",   "Busy",  "Missing",
                                    "Existing", "Unmovable", "Failed"};
  *out << kNames[static_cast<int>(outcome)];
}

}  // namespace sys

namespace {

using sys::Outcome;

struct Case {
  const char* name;
  sys::DWORD code;
  Outcome outcome;
};

#ifdef _WIN32
const Case kCases[] = {
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED, Outcome::Refused},
    {"ERROR_WRITE_PROTECT", ERROR_WRITE_PROTECT, Outcome::Refused},
    // The copy's longer name does not fit: the target is written in place.
    {"ERROR_FILENAME_EXCED_RANGE", ERROR_FILENAME_EXCED_RANGE, Outcome::Refused},
    {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION, Outcome::Busy},
    {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION, Outcome::Busy},
    {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, Outcome::Missing},
    {"ERROR_FILE_EXISTS", ERROR_FILE_EXISTS, Outcome::Existing},
    {"ERROR_ALREADY_EXISTS", ERROR_ALREADY_EXISTS, Outcome::Existing},
    // Nothing is Unmovable here: the save closes the target before it moves the copy.
    {"ERROR_NOT_SAME_DEVICE", ERROR_NOT_SAME_DEVICE, Outcome::Failed},
    {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND, Outcome::Failed},
    {"ERROR_DISK_FULL", ERROR_DISK_FULL, Outcome::Failed},
    {"ERROR_HANDLE_DISK_FULL", ERROR_HANDLE_DISK_FULL, Outcome::Failed},
    {"ERROR_TOO_MANY_OPEN_FILES", ERROR_TOO_MANY_OPEN_FILES, Outcome::Failed},
    {"ERROR_NOT_SUPPORTED", ERROR_NOT_SUPPORTED, Outcome::Failed},
    {"ERROR_INVALID_FUNCTION", ERROR_INVALID_FUNCTION, Outcome::Failed},
};
#else
const Case kCases[] = {
    {"EACCES", EACCES, Outcome::Refused},
    {"EPERM", EPERM, Outcome::Refused},
    {"EROFS", EROFS, Outcome::Refused},
    {"EWOULDBLOCK", EWOULDBLOCK, Outcome::Busy},
    {"EAGAIN", EAGAIN, Outcome::Busy},
    {"ENOENT", ENOENT, Outcome::Missing},
    {"EEXIST", EEXIST, Outcome::Existing},
    {"EBUSY", EBUSY, Outcome::Unmovable},
    {"EXDEV", EXDEV, Outcome::Unmovable},
    // A program file that runs: no pause makes it writable.
    {"ETXTBSY", ETXTBSY, Outcome::Failed},
    {"ENOSPC", ENOSPC, Outcome::Failed},
    {"EDQUOT", EDQUOT, Outcome::Failed},
    {"EMFILE", EMFILE, Outcome::Failed},
    {"ENFILE", ENFILE, Outcome::Failed},
    {"EIO", EIO, Outcome::Failed},
    {"ELOOP", ELOOP, Outcome::Failed},
    {"ENOTDIR", ENOTDIR, Outcome::Failed},
    {"EISDIR", EISDIR, Outcome::Failed},
    {"EINVAL", EINVAL, Outcome::Failed},
};
#endif

TEST(FileOutcome, EachCodeHasItsOutcomeAndKeepsItsCode) {
  for (const Case& c : kCases) {
    EXPECT_EQ(sys::OutcomeOf(c.code), c.outcome) << c.name;
    const sys::Result result = sys::FailedWith(c.code);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_FALSE(result.Done()) << c.name;
  }
}

}  // namespace
