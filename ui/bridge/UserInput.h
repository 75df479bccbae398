#pragma once

#include <string>
#include <string_view>

#include "text/CodePage.h"

// How text from the user (typed, pasted, dropped, composed) becomes the configuration's bytes,
// for every back end's text controls.
namespace bridge {

// Appends `input` to `out` in `page`: LF, CR and CR LF each become CR LF; every other
// character is encoded through the page (U+2028 and U+2029 too: a file may hold them, and a
// copy must paste back the same); a character the page lacks, and a lone surrogate, becomes
// '?'.
void BytesFromInput(std::u16string_view input, const text::CodePage& page, std::string& out);

inline std::string BytesFromInput(std::u16string_view input, const text::CodePage& page) {
  std::string bytes;
  BytesFromInput(input, page, bytes);
  return bytes;
}

// Whether `page` holds every character of `input`: false where one (not a lone surrogate, which
// no page holds) is missing from it. A text is never written half in another page: such
// input is refused, as a read-only field refuses keys.
bool PageHolds(std::u16string_view input, const text::CodePage& page);
// The same for input that comes as UTF-8; a byte that is no part of a UTF-8 character is
// left out of the question, as a lone surrogate is.
bool PageHoldsUtf8(std::string_view utf8, const text::CodePage& page);

// The same rule for input that comes as UTF-8 (another program's text): first how many bytes
// it becomes in `page`, then those bytes, written to `out`, which has room for them. A byte
// that is no part of a UTF-8 character reads as U+FFFD.
std::size_t InputSizeFromUtf8(std::string_view utf8, const text::CodePage& page);
void InputFromUtf8(std::string_view utf8, const text::CodePage& page, char* out);

}  // namespace bridge
