#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The code page of the configuration text. The program runs in UTF-8 on Linux;
// another page plugs in by implementing this interface.
class CodePage {
 public:
  explicit CodePage(bool utf8 = false) : utf8_(utf8) {}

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

  // True for UTF-8, where ASCII is itself: the hot loops skip the decoder for it. Read where
  // it is asked, never kept, since a document's page follows its text (DocumentPage).
  bool IsUtf8() const { return utf8_; }
  // The page itself: one that stands for another gives that one, so that two views of the
  // same page compare equal.
  virtual const CodePage& Resolved() const { return *this; }

 protected:
  void SetUtf8(bool utf8) { utf8_ = utf8; }

 private:
  bool utf8_;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. No lead bytes.
const CodePage& Utf8();

// Windows-1252, the page of the Western European Windows systems that configuration files
// come from: ASCII, 27 characters at 0x80 to 0x9F, Latin-1 from 0xA0 on. The bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D are no character of it.
const CodePage& Windows1252();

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
