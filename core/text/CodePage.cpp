/*
 * Converts between UTF-8 bytes and code points, and rewrites UTF-8 text in another page. FromUtf8
 * decodes one character at a time with the shared Utf8() page and passes each code point to the
 * target page's Encode, which appends to the same output. Decode and Encode report failure instead
 * of substituting, so the caller chooses the replacement.
 */
#include "text/CodePage.h"

namespace text {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

class Utf8Page final : public CodePage {
 public:
  Utf8Page() : CodePage(true) {}

  Decoded Decode(std::string_view bytes) const override {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return {lead, 1};

    // The lead byte fixes the length and the range of the second byte; narrowing that range
    // is what rules out overlong forms, surrogates and values above U+10FFFF.
    std::size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return {0, 0};
    }
    // Must come before the reads below, which index up to length - 1 without a check of their own.
    if (bytes.size() < length) return {0, 0};

    const unsigned char second = at(1);
    if (second < low || second > high) return {0, 0};
    // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (second & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
      if (!IsContinuation(at(i))) return {0, 0};
      value = (value << 6) | (at(i) & 0x3F);
    }
    return {value, length};
  }

  bool Encode(char32_t codePoint, std::string& out) const override {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
      put(codePoint);
    } else if (codePoint < 0x800) {
      put(0xC0 | (codePoint >> 6));
      put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
      // Tested before the first put, so that a refused code point leaves `out` untouched.
      if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
      put(0xE0 | (codePoint >> 12));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x10FFFF) {
      put(0xF0 | (codePoint >> 18));
      put(0x80 | ((codePoint >> 12) & 0x3F));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
    } else {
      return false;
    }
    return true;
  }

  bool IsLeadByte(unsigned char) const override { return false; }
};

}  // namespace

const CodePage& Utf8() {
  static const Utf8Page page;
  return page;
}

std::string FromUtf8(std::string_view utf8, const CodePage& page) {
  if (page.IsUtf8()) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const CodePage::Decoded decoded = Utf8().Decode(utf8);
    // An invalid byte is skipped alone, so decoding resumes at the very next byte and each one
    // yields its own '?'.
    const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    // The length test comes first: on a failed decode the code point means nothing and must not
    // reach Encode.
    if (decoded.length == 0 || !page.Encode(decoded.codePoint, out)) out.push_back('?');
    utf8.remove_prefix(length);
  }
  return out;
}

}  // namespace text
