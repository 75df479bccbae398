#include "bridge/TextBridge.h"

#include <algorithm>

#include "bridge/UserInput.h"

namespace bridge {

using text::CodePage;
using text::Utf8;

namespace {

constexpr char16_t kEscapeLast = kEscapeBase + 0xFF;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code points that would not read back as the same bytes: NUL ends a control's text, CR and
// LF alone come back as CR LF, and a page that decodes to a surrogate or beyond U+10FFFF has
// no UTF-16 form of it.
bool MustEscape(char32_t codePoint) {
  return codePoint == 0 || codePoint == '\r' || codePoint == '\n' || IsHighSurrogate(codePoint) ||
         IsLowSurrogate(codePoint) || codePoint > 0x10FFFF;
}

char16_t Escape(char byte) { return kEscapeBase + static_cast<unsigned char>(byte); }

}  // namespace

std::u16string ToDisplay(std::string_view bytes, const CodePage& page) {
  // No character takes more code units than it has bytes, except a single-byte character
  // beyond U+FFFF in some other page, for which the string simply grows.
  std::u16string out;
  out.reserve(bytes.size());
  // ASCII means itself in UTF-8, so the common case skips the page's decoder.
  const bool asciiIsItself = page.IsUtf8();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
      out.append(u"\r\n", 2);
      i += 2;
      continue;
    }
    if (asciiIsItself && byte < 0x80 && byte != 0 && byte != '\r' && byte != '\n') {
      out.push_back(byte);
      ++i;
      continue;
    }
    const CodePage::Decoded decoded = page.Decode(bytes.substr(i));
    if (decoded.length == 0) {
      // Only the first byte is taken: the next one may start a valid character.
      out.push_back(Escape(bytes[i]));
      ++i;
      continue;
    }
    const std::size_t length = std::min(decoded.length, size - i);
    if (MustEscape(decoded.codePoint)) {
      for (std::size_t k = 0; k < length; ++k) out.push_back(Escape(bytes[i + k]));
    } else if (decoded.codePoint < 0x10000) {
      out.push_back(static_cast<char16_t>(decoded.codePoint));
    } else {
      const char32_t offset = decoded.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
    i += length;
  }
  return out;
}

std::string FromDisplay(std::u16string_view display, const CodePage& page) {
  std::string out;
  out.reserve(display.size() + display.size() / 8);
  // The text between escapes goes to the user's input rules a run at a time.
  const std::size_t size = display.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < size) {
    const char16_t unit = display[i++];
    // Most units are below the surrogates; a pair's low half is no escape.
    if (unit < 0xD800 || unit > kEscapeLast) continue;
    if (IsHighSurrogate(unit)) {
      if (i < size && IsLowSurrogate(display[i])) ++i;
      continue;
    }
    BytesFromInput(display.substr(run, i - 1 - run), page, out);
    out.push_back(static_cast<char>(unit - kEscapeBase));
    run = i;
  }
  BytesFromInput(display.substr(run), page, out);
  return out;
}

}  // namespace bridge
