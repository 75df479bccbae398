#pragma once

#include <memory>
#include <string>

#include "sys/NamedLock.h"

// Only one copy of the program runs at a time. A copy is a process whose program file has
// the same file name as this program's, in any folder; names are compared byte for byte.

// True when at least two running processes, this one included, run a program file of this
// program's file name.
bool AnotherInstanceRunning();

// The file name part of a path: what follows its last "/", or on Windows its last "\",
// "/" or ":".
std::string FileNameOf(const std::string& path);

// Held by a starting copy from before its check until its decision: copies of the same user
// and file name that start together check one after the other, so exactly one of them stays.
class StartCheckLock {
 public:
  StartCheckLock();

 private:
  sys::NamedLock lock_;
};
