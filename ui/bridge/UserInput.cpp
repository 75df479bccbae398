#include "bridge/UserInput.h"

namespace bridge {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void BytesFromInput(std::u16string_view input, const text::CodePage& page, std::string& out) {
  // Sized for ASCII text with a line break every few characters; other text, and text
  // appended a piece at a time, grows the string geometrically.
  if (out.empty()) out.reserve(input.size() + input.size() / 8);
  // ASCII means itself in UTF-8, so the common case skips the page's encoder.
  const bool asciiIsItself = &page == &text::Utf8();
  const std::size_t size = input.size();
  std::size_t i = 0;
  while (i < size) {
    const char16_t unit = input[i++];
    if (unit == '\r' || unit == '\n') {
      if (unit == '\r' && i < size && input[i] == '\n') ++i;
      out.append("\r\n", 2);
      continue;
    }
    if (asciiIsItself && unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    char32_t codePoint = unit;
    if (IsHighSurrogate(unit) && i < size && IsLowSurrogate(input[i])) {
      codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (input[i++] - 0xDC00);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out.push_back('?');
      continue;
    }
    if (!page.Encode(codePoint, out)) out.push_back('?');
  }
}

}  // namespace bridge
