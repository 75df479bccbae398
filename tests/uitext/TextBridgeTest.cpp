#include "../Latin1Page.h"
#include "bridge/TextBridge.h"
#include "bridge/UserInput.h"

#include <gtest/gtest.h>

#include "HexText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace std::literals;

// Short strings are compared as hex so that a failure shows the unit that differs.
using ::Hex;

std::string Hex(std::u16string_view units) {
  std::string hex;
  char buffer[8];
  for (char16_t unit : units) {
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
    hex += buffer;
  }
  return hex;
}

// Long strings are compared by their first difference, not printed.
template <typename Char>
testing::AssertionResult Same(std::basic_string_view<Char> actual,
                              std::basic_string_view<Char> expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                     << ", first difference at " << (a - actual.begin());
}

struct DecodeCase {
  std::string_view bytes;
  char32_t codePoint;
  std::size_t length;  // 0 when invalid
};

const DecodeCase kDecodeCases[] = {
    // Valid, at the edges of each length; only the first character is taken.
    {"\0"sv, 0, 1},
    {"A", 0x41, 1},
    {"\x7F", 0x7F, 1},
    {"A\x80", 0x41, 1},
    {"\xC2\x80", 0x80, 2},
    {"\xDF\xBF", 0x7FF, 2},
    {"\xC3\xA9Z", 0xE9, 2},
    {"\xE0\xA0\x80", 0x800, 3},
    {"\xED\x9F\xBF", 0xD7FF, 3},
    {"\xEE\x80\x80", 0xE000, 3},
    {"\xEF\xBF\xBF", 0xFFFF, 3},
    {"\xF0\x90\x80\x80", 0x10000, 4},
    {"\xF0\x9F\x98\x80", 0x1F600, 4},
    {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    // Overlong.
    {"\xC0\x80", 0, 0},
    {"\xC1\xBF", 0, 0},
    {"\xE0\x9F\xBF", 0, 0},
    {"\xF0\x8F\xBF\xBF", 0, 0},
    // Surrogates.
    {"\xED\xA0\x80", 0, 0},
    {"\xED\xBF\xBF", 0, 0},
    // Above U+10FFFF.
    {"\xF4\x90\x80\x80", 0, 0},
    {"\xF5\x80\x80\x80", 0, 0},
    {"\xF8\x88\x80\x80\x80", 0, 0},
    {"\xFF", 0, 0},
    // Truncated, at the end or by a byte that does not continue.
    {"\xC2", 0, 0},
    {"\xE2\x82", 0, 0},
    {"\xF0\x9F\x98", 0, 0},
    {"\xC2"
     "A",
     0, 0},
    {"\xE2\x82"
     "A",
     0, 0},
    {"\xF0\x9F\xC2\x80", 0, 0},
    // Stray continuation.
    {"\x80", 0, 0},
    {"\xBF\xBF", 0, 0},
};

TEST(Utf8, DecodesOnlyStrictForms) {
  for (const DecodeCase& c : kDecodeCases) {
    const text::CodePage::Decoded decoded = text::Utf8().Decode(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << Hex(c.bytes);
    if (c.length > 0) {
      EXPECT_EQ(decoded.codePoint, c.codePoint) << Hex(c.bytes);
    }
  }
}

// The decoder accepts one form per code point, so decoding back pins the encoder's bytes.
TEST(Utf8, EncodesEveryScalarValueAndNothingElse) {
  const text::CodePage& utf8 = text::Utf8();
  for (std::uint32_t value = 0; value <= 0x110000; ++value) {
    const char32_t codePoint = value;
    std::string out = "x";
    const bool scalar = codePoint < 0xD800 || (codePoint > 0xDFFF && codePoint <= 0x10FFFF);
    ASSERT_EQ(utf8.Encode(codePoint, out), scalar) << std::hex << value;
    if (!scalar) {
      ASSERT_EQ(out, "x") << std::hex << value;
      continue;
    }
    const std::size_t length = codePoint < 0x80      ? 1
                               : codePoint < 0x800   ? 2
                               : codePoint < 0x10000 ? 3
                                                     : 4;
    ASSERT_EQ(out.size(), 1 + length) << std::hex << value;
    const text::CodePage::Decoded decoded = utf8.Decode(std::string_view(out).substr(1));
    ASSERT_EQ(decoded.length, length) << std::hex << value;
    ASSERT_EQ(decoded.codePoint, codePoint) << std::hex << value;
  }
}

TEST(Utf8, HasNoLeadBytesAndIsTheSystemPage) {
#ifndef _WIN32
  // Windows has its ANSI page instead, tried with the Windows tests.
  EXPECT_EQ(&text::SystemCodePage(), &text::Utf8());
#endif
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_FALSE(text::Utf8().IsLeadByte(static_cast<unsigned char>(byte))) << byte;
  }
}

struct RecodeCase {
  std::string_view utf8;
  std::string_view latin1;
};

TEST(FromUtf8, WritesOwnTextsInThePageAndMarksWhatItLacks) {
  const RecodeCase cases[] = {
      {"", ""},
      {"Impossible de créer",
       "Impossible de cr\xE9"
       "er"},
      {"capacité du mémo", "capacit\xE9 du m\xE9mo"},
      {"a\0b"sv, "a\0b"sv},
      // Outside the page, or not UTF-8 at all.
      {"\xE2\x82\xAC 5", "? 5"},
      {"\xF0\x9F\x98\x80!", "?!"},
      {"x\xC3", "x?"},
      {"\xFF\xFE", "??"},
  };
  const Latin1Page latin1;
  for (const RecodeCase& c : cases) {
    EXPECT_EQ(Hex(text::FromUtf8(c.utf8, latin1)), Hex(c.latin1)) << Hex(c.utf8);
    // In UTF-8 itself the text stays as it is, byte for byte.
    EXPECT_EQ(Hex(text::FromUtf8(c.utf8, text::Utf8())), Hex(c.utf8));
  }
}

struct BridgeCase {
  std::string_view bytes;
  std::u16string_view display;
};

// What a control shows of the bytes; each comes back from it unchanged.
const BridgeCase kToDisplayCases[] = {
    {"", u""},
    {"plain text", u"plain text"},
    {"a\tb", u"a\tb"},
    // CR LF is the control's line break; CR or LF alone would come back as one.
    {"a\r\nb", u"a\r\nb"},
    {"\r\n\r\n", u"\r\n\r\n"},
    {"a\rb",
     u"a\xDC0D"
     u"b"},
    {"a\nb",
     u"a\xDC0A"
     u"b"},
    {"\n\r", u"\xDC0A\xDC0D"},
    {"\r\r\n", u"\xDC0D\r\n"},
    {"\r\n\n", u"\r\n\xDC0A"},
    {"a\0b"sv,
     u"a\xDC00"
     u"b"},
    // Bytes that are no character.
    {"\xFF", u"\xDCFF"},
    {"\x80", u"\xDC80"},
    {"\xC0\xAF", u"\xDCC0\xDCAF"},
    {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
    {"\xE2\x82"
     "x",
     u"\xDCE2\xDC82"
     u"x"},
    {"\xE2\xE2\x82\xAC", u"\xDCE2\u20AC"},
    // Characters that are only characters, whatever an editing widget makes of them.
    {"\xE2\x80\xA8", u"\u2028"},
    {"\xE2\x80\xA9", u"\u2029"},
    {"\xEF\xB7\x90\xEF\xB7\x91", u"\uFDD0\uFDD1"},
    {"\xEF\xBB\xBF"
     "a",
     u"\uFEFFa"},
    {"\x01\x7F\xC2\x85", u"\x01\x7F\u0085"},
    {"\xC2\xA0", u"\u00A0"},
    {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
};

TEST(TextBridge, ToDisplayEscapesOnlyWhatWouldNotComeBack) {
  for (const BridgeCase& c : kToDisplayCases) {
    const std::u16string display = bridge::ToDisplay(c.bytes, text::Utf8());
    EXPECT_EQ(Hex(display), Hex(c.display)) << Hex(c.bytes);
    EXPECT_EQ(Hex(bridge::FromDisplay(display, text::Utf8())), Hex(c.bytes));
  }
}

// Text from the user, which the bridge and every control read alike.
const BridgeCase kInputCases[] = {
    {"", u""},
    {"plain", u"plain"},
    {"a\r\nb", u"a\rb"},
    {"a\r\nb", u"a\r\nb"},
    {"a\r\nb", u"a\nb"},
    {"\r\n\r\n", u"\n\r"},
    {"\r\n\r\n", u"\r\r\n"},
    {"\r\n\r\n", u"\r\n\n"},
    {"\r\n", u"\r"},
    {"a\tb\0"sv, u"a\tb\0"sv},
    {"\xE2\x80\xA8\xE2\x80\xA9", u"\u2028\u2029"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF\uFEFF"},
    {"\xEF\xB7\x90\xEF\xB7\x91", u"\uFDD0\uFDD1"},
    {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
    // Pairs, a lone half, and halves in the wrong order.
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"a?b",
     u"a\xD800"
     u"b"},
    {"a?", u"a\xDBFF"},
    {"?", u"\xDFFF"},
    {"??", u"\xDE00\xD800"},
    {"?\xF0\x9F\x98\x80", u"\xD83D\xD83D\xDE00"},
};

TEST(UserInput, LineBreaksBecomeCrLfAndEveryCharacterItself) {
  for (const BridgeCase& c : kInputCases) {
    EXPECT_EQ(Hex(bridge::BytesFromInput(c.display, text::Utf8())), Hex(c.bytes)) << Hex(c.display);
    // Appended to what is there.
    std::string out = "x";
    bridge::BytesFromInput(c.display, text::Utf8(), out);
    EXPECT_EQ(Hex(std::string_view(out).substr(1)), Hex(c.bytes));
    EXPECT_EQ(out.front(), 'x');
  }
}

// Input that comes as UTF-8 (another program's text) becomes the bytes its characters would:
// the rows above, in UTF-8, where they hold no lone half of a pair; and a byte that is no
// part of a UTF-8 character is U+FFFD.
TEST(UserInput, Utf8InputFollowsTheSameRule) {
  const auto check = [](std::string_view utf8, std::string_view bytes, const text::CodePage& page) {
    const std::size_t size = bridge::InputSizeFromUtf8(utf8, page);
    EXPECT_EQ(size, bytes.size()) << Hex(utf8);
    std::string out(size + 1, '#');
    bridge::InputFromUtf8(utf8, page, out.data());
    EXPECT_EQ(Hex(out), Hex(std::string(bytes) + "#")) << Hex(utf8);
  };
  for (const BridgeCase& c : kInputCases) {
    std::string utf8;
    bool whole = true;
    for (std::size_t i = 0; i < c.display.size(); ++i) {
      char32_t unit = c.display[i];
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < c.display.size() &&
          c.display[i + 1] >= 0xDC00 && c.display[i + 1] <= 0xDFFF)
        unit = 0x10000 + ((unit - 0xD800) << 10) + (c.display[++i] - 0xDC00);
      whole = whole && text::Utf8().Encode(unit, utf8);
    }
    if (whole) check(utf8, c.bytes, text::Utf8());
  }
  check("a\xFF\r"sv, "a\xEF\xBF\xBD\r\n"sv, text::Utf8());
  check("\xC3"sv, "\xEF\xBF\xBD"sv, text::Utf8());
  check("\xED\xA0\x80!"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"sv, text::Utf8());
  check("\xC0\xAF\n\n"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\r\n\r\n"sv, text::Utf8());
  // Through another page: what it lacks is '?'.
  const Latin1Page latin1;
  check("\xC3\xA9\xE2\x80\xA8\xE2\x82\xAC\xFF\n"sv, "\xE9???\r\n"sv, latin1);
}

TEST(TextBridge, FromDisplayReadsTheUsersInputBetweenEscapes) {
  // None of the input holds an escape.
  for (const BridgeCase& c : kInputCases) {
    EXPECT_EQ(Hex(bridge::FromDisplay(c.display, text::Utf8())), Hex(c.bytes)) << Hex(c.display);
  }
  const BridgeCase escapes[] = {
      {"A\xFF\0"sv, u"\xDC41\xDCFF\xDC00"},
      // The low half of a pair is no escape.
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"?\xF0\x90\x81\x81"
       "A",
       u"\xD800\xD800\xDC41\xDC41"},
      // Line breaks on either side of an escape are each one break.
      {"\r\n\r\r\n", u"\r\xDC0D\n"},
      {"a\r\n\x80\r\n", u"a\r\n\xDC80\r"},
  };
  for (const BridgeCase& c : escapes) {
    EXPECT_EQ(Hex(bridge::FromDisplay(c.display, text::Utf8())), Hex(c.bytes)) << Hex(c.display);
  }
}

// A page with ASCII only, to show that the page decides what is a character.
class AsciiPage final : public text::CodePage {
 public:
  Decoded Decode(std::string_view bytes) const override {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    return byte < 0x80 ? Decoded{byte, 1} : Decoded{0, 0};
  }
  bool Encode(char32_t codePoint, std::string& out) const override {
    if (codePoint >= 0x80) return false;
    out.push_back(static_cast<char>(codePoint));
    return true;
  }
  bool IsLeadByte(unsigned char) const override { return false; }
};

TEST(TextBridge, GoesThroughTheGivenPage) {
  const AsciiPage ascii;
  EXPECT_EQ(Hex(bridge::ToDisplay("a\xC3\xA9\r\n\n\r\0"sv, ascii)),
            Hex(u"a\xDCC3\xDCA9\r\n\xDC0A\xDC0D\xDC00"));
  EXPECT_EQ(Hex(bridge::FromDisplay(u"a\u00E9\xD83D\xDE00\xDCC3\u2028\r", ascii)),
            Hex("a??\xC3?\r\n"sv));
  // Every byte of Latin-1 is a character, the C1 controls and NEL included.
  const Latin1Page latin1;
  EXPECT_EQ(Hex(bridge::ToDisplay("\xE9\x85\xFF\r\n", latin1)), Hex(u"\u00E9\u0085\u00FF\r\n"));
  // What the page lacks, U+2028 and U+2029 among it, is '?'.
  EXPECT_EQ(Hex(bridge::BytesFromInput(u"\u00E9\u2028\u2029\u20AC\U0001F600\n", latin1)),
            Hex("\xE9????\r\n"sv));
  EXPECT_EQ(Hex(bridge::FromDisplay(u"\u00FF\u2029\xDC80", latin1)), Hex("\xFF?\x80"sv));
}

TEST(TextBridgeRoundTrip, EveryByteAndPairOfBytes) {
  for (int first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    ASSERT_EQ(Hex(bridge::FromDisplay(bridge::ToDisplay(one))), Hex(one));
    for (int second = 0; second < 256; ++second) {
      const std::string two{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(Hex(bridge::FromDisplay(bridge::ToDisplay(two))), Hex(two));
    }
  }
}

TEST(TextBridgeRoundTrip, RandomBytes) {
  std::mt19937 random(20240611);
  std::string bytes(4 << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  EXPECT_TRUE(Same<char>(bridge::FromDisplay(bridge::ToDisplay(bytes)), bytes));
}

// Pieces that sit at the edges of what gets escaped, strung together in random order.
TEST(TextBridgeRoundTrip, RandomEdgePieces) {
  const std::string_view pieces[] = {
      "a",
      "\r",
      "\n",
      "\r\n",
      "\0"sv,
      "\xE2",
      "\x80",
      "\xA8",
      "\xF0\x9F",
      "\xE2\x80\xA8",
      "\xE2\x80\xA9",
      "\xEF\xB7\x90",
      "\xEF\xB7\x91",
      "\xED\xA0\x80",
      "\xF0\x9F\x98\x80",
      "\xC3\xA9",
  };
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += pieces[random() % std::size(pieces)];
  EXPECT_TRUE(Same<char>(bridge::FromDisplay(bridge::ToDisplay(bytes)), bytes));
}

// Valid text shows every character as itself, CR LF included.
TEST(TextBridgeRoundTrip, RandomValidText) {
  const BridgeCase pieces[] = {
      {"a", u"a"},
      {" ", u" "},
      {"\t", u"\t"},
      {"\r\n", u"\r\n"},
      {"\xE2\x80\xA8", u"\u2028"},
      {"\xE2\x80\xA9", u"\u2029"},
      {"\xEF\xB7\x90", u"\uFDD0"},
      {"\xEF\xBB\xBF", u"\uFEFF"},
      {"\xC2\xA0", u"\u00A0"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x80\xA7", u"\u2027"},
      {"\xE2\x80\xAA", u"\u202A"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xB7\x8F", u"\uFDCF"},
      {"\xEF\xB7\x92", u"\uFDD2"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  std::mt19937 random(11);
  std::string bytes;
  std::u16string display;
  for (int i = 0; i < 300000; ++i) {
    const BridgeCase& piece = pieces[random() % std::size(pieces)];
    bytes += piece.bytes;
    display += piece.display;
  }
  const std::u16string shown = bridge::ToDisplay(bytes, text::Utf8());
  EXPECT_TRUE(Same<char16_t>(shown, display));
  EXPECT_TRUE(Same<char>(bridge::FromDisplay(shown, text::Utf8()), bytes));
}

}  // namespace
