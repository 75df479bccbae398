#pragma once

#include <string>
#include <string_view>

#include "text/CodePage.h"

// The bridge between the configuration text (bytes in the system's code page, lines
// separated by CR LF) and the text that the toolkits' text controls hold (UTF-16, lines
// separated by CR LF too): the Windows memo and edit, and the path field and captions on both
// back ends. Every byte string survives ToDisplay then FromDisplay unchanged.
namespace bridge {

// A byte that cannot be shown as itself becomes this code point plus the byte. Lone low
// surrogates never come out of valid text, so they cannot be confused with it.
inline constexpr char16_t kEscapeBase = u'\xDC00';

// Every character is decoded through `page`, CR LF included. NUL, a CR not followed by LF, a
// LF not preceded by CR (a control would take them as breaks that come back as CR LF), every
// byte of an invalid sequence, and each byte of a character that UTF-16 cannot hold as itself
// (a surrogate, or beyond U+10FFFF, from some other page) become kEscapeBase + byte.
std::u16string ToDisplay(std::string_view bytes,
                         const text::CodePage& page = text::SystemCodePage());

// The inverse, also for text that the user typed: kEscapeBase + byte (not the low half of a
// pair) gives the byte back; everything else is read as BytesFromInput reads it.
std::string FromDisplay(std::u16string_view display,
                        const text::CodePage& page = text::SystemCodePage());

}  // namespace bridge
