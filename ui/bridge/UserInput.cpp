#include "bridge/UserInput.h"

#include <algorithm>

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
  const bool asciiIsItself = page.IsUtf8();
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

bool PageHolds(std::u16string_view input, const text::CodePage& page) {
  // Every character is in UTF-8.
  if (page.IsUtf8()) return true;
  std::string encoded;  // one character's bytes: held inline, never allocated
  const std::size_t size = input.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t unit = input[i];
    char32_t codePoint = unit;
    if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(input[i + 1]))
      codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (input[++i] - 0xDC00);
    else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
      continue;
    encoded.clear();
    if (!page.Encode(codePoint, encoded)) return false;
  }
  return true;
}

bool PageHoldsUtf8(std::string_view utf8, const text::CodePage& page) {
  if (page.IsUtf8()) return true;
  std::string encoded;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const text::CodePage::Decoded decoded = text::Utf8().Decode(utf8.substr(at));
    at += decoded.length == 0 ? 1 : decoded.length;
    encoded.clear();
    if (decoded.length != 0 && !page.Encode(decoded.codePoint, encoded)) return false;
  }
  return true;
}

namespace {

// Walks UTF-8 input by the rule of BytesFromInput, handing `put` each run of output bytes.
template <class Put>
void WalkUtf8(std::string_view utf8, const text::CodePage& page, Put&& put) {
  const text::CodePage& utf8Page = text::Utf8();
  const bool same = page.IsUtf8();
  std::string encoded;  // one character's bytes: held inline, never allocated
  std::size_t at = 0;
  const std::size_t size = utf8.size();
  while (at < size) {
    // A run that is itself in UTF-8, and in ASCII for any page: ASCII without line breaks, or
    // in a UTF-8 page any valid character.
    std::size_t end = at;
    while (end < size) {
      const auto byte = static_cast<unsigned char>(utf8[end]);
      if (byte == '\r' || byte == '\n') break;
      if (byte < 0x80) {
        ++end;
        continue;
      }
      if (!same) break;
      const text::CodePage::Decoded decoded = utf8Page.Decode(utf8.substr(end));
      if (decoded.length == 0) break;
      end += decoded.length;
    }
    if (end > at) put(utf8.data() + at, end - at);
    at = end;
    if (at == size) break;
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte == '\r' || byte == '\n') {
      at += byte == '\r' && at + 1 < size && utf8[at + 1] == '\n' ? 2 : 1;
      put("\r\n", 2);
      continue;
    }
    const text::CodePage::Decoded decoded = utf8Page.Decode(utf8.substr(at));
    at += decoded.length == 0 ? 1 : decoded.length;
    encoded.clear();
    // A character the page lacks is a question mark.
    if (page.Encode(decoded.length == 0 ? U'\uFFFD' : decoded.codePoint, encoded))
      put(encoded.data(), encoded.size());
    else
      put("?", 1);
  }
}

}  // namespace

std::size_t InputSizeFromUtf8(std::string_view utf8, const text::CodePage& page) {
  std::size_t size = 0;
  WalkUtf8(utf8, page, [&size](const char*, std::size_t count) { size += count; });
  return size;
}

void InputFromUtf8(std::string_view utf8, const text::CodePage& page, char* out) {
  WalkUtf8(utf8, page, [&out](const char* bytes, std::size_t count) {
    std::copy(bytes, bytes + count, out);
    out += count;
  });
}

}  // namespace bridge
