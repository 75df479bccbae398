#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The code page of the configuration text. The program runs in UTF-8 on Linux;
// another page plugs in by implementing this interface.
class CodePage {
 public:
  struct Decoded {
    char32_t codePoint;  // meaningful only when length > 0
    std::size_t length;  // bytes taken; 0 when the bytes at the start are not a valid character
  };

  virtual ~CodePage() = default;

  // Decodes the character at the start of `bytes` (not empty).
  virtual Decoded Decode(std::string_view bytes) const = 0;
  // Appends the bytes of `codePoint`; false (and nothing appended) when the page has none.
  virtual bool Encode(char32_t codePoint, std::string& out) const = 0;
  // True for the first byte of a two-byte character in a double-byte page.
  virtual bool IsLeadByte(unsigned char byte) const = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. No lead bytes.
const CodePage& Utf8();

// The page the program uses for its text: UTF-8 on Linux, the ANSI page on Windows.
const CodePage& SystemCodePage();

#ifdef _WIN32
// A Windows code page by its number, read through the system's conversions.
const CodePage& WindowsCodePage(unsigned int page);
#endif

// The program's own texts, written in UTF-8, in `page`, where they meet paths and system
// texts in that page. A character the page lacks becomes '?'.
std::string FromUtf8(std::string_view utf8, const CodePage& page = SystemCodePage());

}  // namespace text
