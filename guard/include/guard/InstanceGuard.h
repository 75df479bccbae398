#pragma once

#include <memory>
#include <string>

#include "sys/NamedLock.h"

// Only one copy of the program runs at a time for each user. A copy is a process of the same
// user whose program file has the same file name as this program's, in any folder; names are
// compared byte for byte. Other users' processes never count.

// True when at least two running processes of this user, this one included, run a program
// file of this program's file name.
bool AnotherInstanceRunning();

// The file name part of a path: what follows its last "/", or on Windows its last "\",
// "/" or ":".
std::string FileNameOf(const std::string& path);

// Held by a starting copy from before its check until its decision: copies of the same user
// and file name that start together check one after the other, so exactly one of them stays.
// It is the user's own lock: no other user can hold it, nor make a start wait for it.
class StartCheckLock {
 public:
  StartCheckLock();

 private:
  sys::NamedLock lock_;
};
