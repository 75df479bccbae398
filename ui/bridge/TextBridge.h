#pragma once

#include <string>
#include <string_view>

#include "text/CodePage.h"

// The bridge between the configuration text (bytes in the system's code page, lines
// separated by CR LF) and the text that the toolkits' text controls hold (UTF-16, one block
// per line): the Windows edit control, and the path field and captions on both back ends.
// Every byte string survives ToDisplay then FromDisplay unchanged.
namespace bridge {

// The display form's line break: the widget's block separator.
inline constexpr char16_t kBlockSeparator = u'\u2029';
// A byte that cannot be shown as itself becomes this code point plus the byte. Lone low
// surrogates never come out of valid text, so they cannot be confused with it.
inline constexpr char16_t kEscapeBase = u'\xDC00';

// CR LF becomes kBlockSeparator. Every byte of an invalid sequence, NUL, a CR not followed by
// LF, a LF not preceded by CR, and each byte of the characters that the widget would turn
// into breaks or frame marks (U+2028, U+2029, U+FDD0, U+FDD1) becomes kEscapeBase + byte.
// Every other character is decoded through `page`.
std::u16string ToDisplay(std::string_view bytes,
                         const text::CodePage& page = text::SystemCodePage());

// The inverse, also for text that the user typed: kEscapeBase + byte gives the byte back;
// U+2029, U+2028, LF, CR and CR LF each become CR LF; U+FDD0 and U+FDD1 (the widget's frame
// marks) are dropped; a character the page cannot encode, or any other lone surrogate,
// becomes '?'.
std::string FromDisplay(std::u16string_view display,
                        const text::CodePage& page = text::SystemCodePage());

}  // namespace bridge
