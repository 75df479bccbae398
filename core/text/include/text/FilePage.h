#pragma once

#include <cstddef>
#include <string_view>

#include "text/CodePage.h"

namespace text {

// The page a file's text is read and written in, from its bytes. Files come from Windows
// systems in their ANSI page (Windows-1252 in Western Europe) and from Linux in UTF-8; each
// keeps its own, so that the same file reads the same on both systems:
// - where the system's page is UTF-8 (Linux), a text with bytes above 0x7F none of which is
//   part of a valid UTF-8 character is Windows-1252; any other is UTF-8, invalid bytes and
//   all;
// - elsewhere (Windows), a text that is valid UTF-8 with some character above ASCII is
//   UTF-8; any other is the system's page.
// The bytes come a part at a time, as they are read; a character may be cut between parts.
class FilePageScan {
 public:
  void Feed(std::string_view bytes);
  // The page for the bytes fed so far, taken as the whole text: a character still cut short
  // at its end is invalid.
  const CodePage& Page(const CodePage& system) const;

 private:
  bool AllKnown() const { return sawValid_ && sawInvalid_; }

  bool sawHigh_ = false;     // a byte above 0x7F
  bool sawValid_ = false;    // a whole valid UTF-8 character above ASCII
  bool sawInvalid_ = false;  // a byte that is no part of one
  // Within a character: how many continuation bytes are still to come, and the range the
  // next one must fall in (narrower after some lead bytes, ruling out overlong forms,
  // surrogates and values above U+10FFFF).
  unsigned need_ = 0;
  unsigned char nextLow_ = 0x80;
  unsigned char nextHigh_ = 0xBF;
};

inline const CodePage& FilePage(std::string_view bytes, const CodePage& system) {
  FilePageScan scan;
  scan.Feed(bytes);
  return scan.Page(system);
}

}  // namespace text
