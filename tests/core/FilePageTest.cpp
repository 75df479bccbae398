/*
 * Checks how a file's bytes settle which code page it is read in, and how the Windows-1252 page
 * maps bytes to characters and back. The page tests run a shared table of cases through
 * text::FilePage in one call and through FilePageScan in parts, each time with both system pages
 * as the fallback. Pages are compared by address, so these tests need Utf8() and Windows1252() to
 * return the same object on every call. The remaining tests take Windows-1252 alone, then through
 * CharacterRule.
 */
#include "text/FilePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "../FileEncodingCases.h"
#include "HexText.h"
#include "text/CharacterRule.h"

namespace {

using encodingcases::kCases;

const text::CodePage& PageOf(encodingcases::Page page) {
  return page == encodingcases::Page::kUtf8 ? text::Utf8() : text::Windows1252();
}

// What `bytes` show in `page`, in UTF-8; nothing where a byte is no character of it.
std::optional<std::string> Shown(std::string_view bytes, const text::CodePage& page) {
  std::string out;
  while (!bytes.empty()) {
    const text::CodePage::Decoded decoded = page.Decode(bytes);
    // A length of 0 means no character starts here. Leaving at once also keeps the loop finite,
    // since removing 0 bytes would never shorten the text.
    if (decoded.length == 0) return std::nullopt;
    text::Utf8().Encode(decoded.codePoint, out);
    bytes.remove_prefix(decoded.length);
  }
  return out;
}

// Linux's page is UTF-8; a French Windows system's is Windows-1252, which stands for it here.
TEST(FilePage, EachFileIsReadInItsOwnPageOnBothSystems) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const text::CodePage& onLinux = text::FilePage(c.bytes, text::Utf8());
    const text::CodePage& onWindows = text::FilePage(c.bytes, text::Windows1252());
    EXPECT_EQ(&onLinux, &PageOf(c.onLinux));
    EXPECT_EQ(&onWindows, &PageOf(c.onWindows));
    // A case without shown text checks the choice of page alone.
    if (c.shown != nullptr) {
      EXPECT_EQ(Shown(c.bytes, onLinux), std::optional<std::string>(c.shown));
      EXPECT_EQ(Shown(c.bytes, onWindows), std::optional<std::string>(c.shown));
    }
  }
}

// The bytes come as they are read: a character cut between two reads is still whole.
TEST(FilePage, PartsGiveWhatTheWholeGives) {
  for (const auto& c : kCases) {
    // Both cuts run from 0 to the size, so empty parts are fed too: a text of two bytes gives six
    // pairs of cuts.
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      for (std::size_t second = first; second <= c.bytes.size(); ++second) {
        text::FilePageScan scan;
        scan.Feed(c.bytes.substr(0, first));
        scan.Feed(c.bytes.substr(first, second - first));
        scan.Feed(c.bytes.substr(second));
        EXPECT_EQ(&scan.Page(text::Utf8()), &PageOf(c.onLinux))
            << c.name << " cut at " << first << " and " << second;
        // The same scan is asked again with the other fallback, so the first call to Page must not
        // change what the second answers.
        EXPECT_EQ(&scan.Page(text::Windows1252()), &PageOf(c.onWindows))
            << c.name << " cut at " << first << " and " << second;
      }
    }
  }
}

// Long ASCII runs are skipped eight bytes at a time: a high byte anywhere among them counts.
TEST(FilePage, AHighByteAnywhereInALongTextCounts) {
  for (std::size_t at = 0; at < 40; ++at) {
    std::string bytes(40, 'a');
    // E9 opens a three-byte sequence in UTF-8, but here an 'a' or the end of the text follows, so
    // the text is not valid UTF-8.
    bytes[at] = '\xE9';
    EXPECT_EQ(&text::FilePage(bytes, text::Utf8()), &text::Windows1252()) << at;
    // One byte becomes two, so the text grows to 41 bytes; at 39 the character fills bytes 39 and
    // 40, across the end of the fifth group of eight.
    bytes.replace(at, 1, "\xC3\xA9");
    EXPECT_EQ(&text::FilePage(bytes, text::Utf8()), &text::Utf8()) << at;
    EXPECT_EQ(&text::FilePage(bytes, text::Windows1252()), &text::Utf8()) << at;
  }
}

TEST(Windows1252, EveryDefinedByteComesBackAndTheFiveOthersAreNone) {
  const std::string_view undefined = "\x81\x8D\x8F\x90\x9D";
  const text::CodePage& page = text::Windows1252();
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    // The explicit length lets byte 0 through as a text of one byte.
    const text::CodePage::Decoded decoded = page.Decode(std::string_view(&byte, 1));
    if (undefined.find(byte) != std::string_view::npos) {
      EXPECT_EQ(decoded.length, 0u) << value;
      continue;
    }
    // Stops the test here, as a failed decoding leaves no code point worth encoding.
    ASSERT_EQ(decoded.length, 1u) << value;
    std::string back;
    EXPECT_TRUE(page.Encode(decoded.codePoint, back)) << value;
    EXPECT_EQ(back, std::string(1, byte)) << value;
  }
}

TEST(Windows1252, CharactersAndTheirBytes) {
  struct Case {
    char32_t codePoint;
    const char* bytes;  // nullptr: the page has none
  };
  // From 80 to 9F the byte differs from the code point, as with U+20AC at 80, while U+00A0 and
  // U+00FF keep their number. U+0081 has no byte, matching the undefined byte 81.
  const Case cases[] = {
      {U'a', "a"},          {U'\u00E9', "\xE9"},  {U'\u20AC', "\x80"},  {U'\u2026', "\x85"},
      {U'\u0178', "\x9F"},  {U'\u00A0', "\xA0"},  {U'\u00FF', "\xFF"},  {U'\u0081', nullptr},
      {U'\u0100', nullptr}, {U'\uFFFD', nullptr}, {U'\u0142', nullptr}, {U'\U0001F642', nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    const bool encoded = text::Windows1252().Encode(c.codePoint, out);
    EXPECT_EQ(encoded, c.bytes != nullptr) << std::hex << unsigned(c.codePoint);
    // A refused character must also leave the output empty.
    EXPECT_EQ(out, c.bytes ? c.bytes : "") << std::hex << unsigned(c.codePoint);
  }
}

// The bytes that page leaves undefined are drawn as marks; the others are its characters.
TEST(Windows1252, UndefinedBytesAreMarks) {
  const text::CharacterRule rule(text::Windows1252());
  struct Case {
    std::string_view bytes;
    text::Character::Kind kind;
  };
  // 85 is the ellipsis in this page, so it is plain and not a line break, while CR LF counts as
  // one character of length 2.
  const Case cases[] = {
      {"\x81", text::Character::Kind::kInvalid}, {"\x9D", text::Character::Kind::kInvalid},
      {"\x80", text::Character::Kind::kPlain},   {"\xE9", text::Character::Kind::kPlain},
      {"\x85", text::Character::Kind::kPlain},   {"\r\n", text::Character::Kind::kLineBreak}};
  for (const Case& c : cases) {
    const text::Character character = rule.At(c.bytes);
    EXPECT_EQ(character.kind, c.kind) << Hex(c.bytes);
    EXPECT_EQ(character.length, c.bytes.size()) << Hex(c.bytes);
  }
}

}  // namespace
