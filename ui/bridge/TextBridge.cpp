#include "bridge/TextBridge.h"

#include <algorithm>

namespace bridge {

using text::CodePage;
using text::Utf8;

namespace {

constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kFrameStart = u'\uFDD0';
constexpr char16_t kFrameEnd = u'\uFDD1';
constexpr char16_t kEscapeLast = kEscapeBase + 0xFF;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Characters that must not reach the widget as themselves: it would turn them into breaks or
// frame marks, or they would read back as something else. A page that decodes to a surrogate
// or beyond U+10FFFF is treated the same way so that its bytes still come back.
bool MustEscape(char32_t codePoint) {
  return codePoint == 0 || codePoint == '\r' || codePoint == '\n' || codePoint == kLineSeparator ||
         codePoint == kBlockSeparator || codePoint == kFrameStart || codePoint == kFrameEnd ||
         IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint) || codePoint > 0x10FFFF;
}

char16_t Escape(char byte) { return kEscapeBase + static_cast<unsigned char>(byte); }

void AppendLineBreak(std::string& out) { out.append("\r\n", 2); }

}  // namespace

std::u16string ToDisplay(std::string_view bytes, const CodePage& page) {
  // No character takes more code units than it has bytes, except a single-byte character
  // beyond U+FFFF in some other page, for which the string simply grows.
  std::u16string out;
  out.reserve(bytes.size());
  // ASCII means itself in UTF-8, so the common case skips the page's decoder.
  const bool asciiIsItself = &page == &Utf8();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
      out.push_back(kBlockSeparator);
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
  // Sized for ASCII text with a line break every few characters; other text grows the
  // string geometrically.
  std::string out;
  out.reserve(display.size() + display.size() / 8);
  const bool asciiIsItself = &page == &Utf8();
  const std::size_t size = display.size();
  std::size_t i = 0;
  while (i < size) {
    const char16_t unit = display[i++];
    if (asciiIsItself && unit < 0x80 && unit != '\r' && unit != '\n') {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    if (unit == '\r') {
      if (i < size && display[i] == '\n') ++i;
      AppendLineBreak(out);
      continue;
    }
    if (unit == '\n' || unit == kLineSeparator || unit == kBlockSeparator) {
      AppendLineBreak(out);
      continue;
    }
    if (unit == kFrameStart || unit == kFrameEnd) continue;
    // A pair's low half is taken with its high half below, so a low surrogate here stands alone.
    if (unit >= kEscapeBase && unit <= kEscapeLast) {
      out.push_back(static_cast<char>(unit - kEscapeBase));
      continue;
    }
    char32_t codePoint = unit;
    if (IsHighSurrogate(unit) && i < size && IsLowSurrogate(display[i])) {
      codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (display[i] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out.push_back('?');
      continue;
    }
    if (!page.Encode(codePoint, out)) out.push_back('?');
  }
  return out;
}

}  // namespace bridge
