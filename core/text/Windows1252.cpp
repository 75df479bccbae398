/*
 * Converts single bytes to and from code points, with kHighControls serving both directions:
 * Decode indexes it by byte, Encode searches it by value. Bytes outside 0x80 to 0x9F equal their
 * code points and skip the table.
 */
#include "text/CodePage.h"

#include <array>

namespace text {

namespace {

// The characters at 0x80 to 0x9F; 0 where the page has none.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

class Windows1252Page final : public CodePage {
 public:
  Decoded Decode(std::string_view bytes) const override {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte < 0x80 || byte >= 0xA0) return {byte, 1};
    const char16_t codePoint = kHighControls[byte - 0x80];
    if (codePoint == 0) return {0, 0};
    return {codePoint, 1};
  }

  bool Encode(char32_t codePoint, std::string& out) const override {
    // U+0080 to U+009F fail this test and match no table entry, so they are refused.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
      out.push_back(static_cast<char>(codePoint));
      return true;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
      if (kHighControls[i] != 0 && kHighControls[i] == codePoint) {
        // The index gives back the byte: U+0152 is entry 12, so it is written as 0x8C.
        out.push_back(static_cast<char>(0x80 + i));
        return true;
      }
    }
    return false;
  }

  bool IsLeadByte(unsigned char) const override { return false; }
};

}  // namespace

const CodePage& Windows1252() {
  static const Windows1252Page page;
  return page;
}

}  // namespace text
