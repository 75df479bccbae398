// How bytes read as characters: where each starts, the bytes and UTF-16 units it takes, what it
// reads as and whether it is drawn as a mark, in UTF-8 and in a double-byte page; and where a
// character starts near any byte, told from the bytes around it.
#include "text/CharacterRule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../DoubleBytePage.h"
#include "../Latin1Page.h"
#include "HexText.h"

namespace {

using namespace std::literals;
using Kind = text::Character::Kind;

struct Expected {
  std::size_t length;
  std::size_t units;
  Kind kind;
  char32_t codePoint;
  bool mark;
  bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* out) {
  *out << e.length << " bytes, " << e.units << " units, kind " << int(e.kind) << ", U+" << std::hex
       << unsigned(e.codePoint) << std::dec << (e.mark ? ", a mark" : "");
}

Expected Plain(std::size_t length, std::size_t units, char32_t codePoint) {
  return {length, units, Kind::kPlain, codePoint, false};
}
Expected Control(std::size_t length, char32_t codePoint) {
  return {length, 1, Kind::kControl, codePoint, true};
}
const Expected kBreak{2, 1, Kind::kLineBreak, U'\n', false};
const Expected kByteOrderMark{3, 1, Kind::kByteOrderMark, U'\uFEFF', true};
const Expected kInvalid{1, 1, Kind::kInvalid, U'\uFFFD', true};

struct Case {
  const char* name;
  std::string_view bytes;
  std::vector<Expected> characters;
};

std::vector<Case> Utf8Cases() {
  const Expected x = kInvalid;
  return {
      {"ASCII and the tab", "a\t", {Plain(1, 1, 'a'), Plain(1, 1, '\t')}},
      {"CR LF", "\r\n", {kBreak}},
      {"lone CR before a CR LF", "\r\r\n", {Control(1, '\r'), kBreak}},
      {"LF before CR", "\n\r", {Control(1, '\n'), Control(1, '\r')}},
      {"NUL, unit separator, DEL",
       "\0\x1F\x7F"sv,
       {Control(1, 0), Control(1, 0x1F), Control(1, 0x7F)}},
      {"C1 controls",
       "\xC2\x80\xC2\x85\xC2\x9F",
       {Control(2, 0x80), Control(2, 0x85), Control(2, 0x9F)}},
      {"no-break space after them", "\xC2\xA0", {Plain(2, 1, 0xA0)}},
      {"line and paragraph separators",
       "\xE2\x80\xA8\xE2\x80\xA9",
       {Control(3, 0x2028), Control(3, 0x2029)}},
      {"byte order mark", "\xEF\xBB\xBF", {kByteOrderMark}},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {Plain(2, 1, 0xE9), Plain(3, 1, 0x20AC)}},
      {"first of three bytes", "\xE0\xA0\x80", {Plain(3, 1, 0x800)}},
      {"U+FFFF", "\xEF\xBF\xBF", {Plain(3, 1, 0xFFFF)}},
      {"U+10000", "\xF0\x90\x80\x80", {Plain(4, 2, 0x10000)}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {Plain(4, 2, 0x10FFFF)}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {x, x, x, x}},
      {"bytes that lead nothing", "\xF5\x80\xFE\xFF", {x, x, x, x}},
      {"overlong in two bytes", "\xC0\x80\xC1\xBF", {x, x, x, x}},
      {"overlong in three bytes", "\xE0\x80\x80\xE0\x9F\xBF", {x, x, x, x, x, x}},
      {"overlong in four bytes", "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF", {x, x, x, x, x, x, x, x}},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {x, x, x, x, x, x}},
      {"around the surrogates",
       "\xED\x9F\xBF\xEE\x80\x80",
       {Plain(3, 1, 0xD7FF), Plain(3, 1, 0xE000)}},
      {"lone continuation bytes", "\x80\xBF", {x, x}},
      {"cut short by the end", "\xF0\x9F\x98", {x, x, x}},
      {"cut short by ASCII",
       "\xE2\x82"
       "a",
       {x, x, Plain(1, 1, 'a')}},
      {"cut short by a line break", "\xC3\r\n", {x, kBreak}},
      {"cut short by a lead byte", "\xC3\xC3\xA9", {x, Plain(2, 1, 0xE9)}},
  };
}

std::vector<Case> DoubleByteCases() {
  const Expected x = kInvalid;
  return {
      {"ASCII", "a\t", {Plain(1, 1, 'a'), Plain(1, 1, '\t')}},
      {"a single byte above ASCII", "\x80", {Plain(1, 1, 0x20AC)}},
      {"pairs", "\x81\x40\xFD\xFE", {Plain(2, 1, 0x4E40), Plain(2, 1, 0xCAFE)}},
      {"a second byte in ASCII's range", "\x81\x5C", {Plain(2, 1, 0x4E5C)}},
      {"a pair beyond U+FFFF", "\xFE\x41", {Plain(2, 2, 0x20041)}},
      {"a lead byte as a second byte", "\x81\x81\x81", {Plain(2, 1, 0x4E81), x}},
      {"a lead byte at the end", "a\x81", {Plain(1, 1, 'a'), x}},
      {"a lead byte before a line break", "\x81\r\n", {x, kBreak}},
      {"a lead byte before DEL", "\x81\x7F", {x, Control(1, 0x7F)}},
      {"a byte that is nothing", "\xFF", {x}},
      {"controls", "\x1F\r", {Control(1, 0x1F), Control(1, '\r')}},
  };
}

// What the rule says of a character, in the table's terms.
Expected Read(const text::Character& c) {
  return {c.length, c.Units(), c.kind, c.codePoint, c.IsMark()};
}

void CheckReading(const text::CodePage& page, const std::vector<Case>& cases) {
  const text::CharacterRule rule(page);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + Hex(c.bytes));
    std::size_t at = 0;
    std::size_t units = 0;
    for (const Expected& e : c.characters) {
      ASSERT_LT(at, c.bytes.size()) << "the bytes end before the character at " << at;
      const text::Character got = rule.At(c.bytes.substr(at));
      EXPECT_EQ(Read(got), e) << "at byte " << at;
      at += got.length;
      units += e.units;
    }
    EXPECT_EQ(at, c.bytes.size()) << "more characters than expected";
    EXPECT_EQ(rule.Units(c.bytes), units);
  }
}

TEST(CharacterRule, ReadsUtf8) { CheckReading(text::Utf8(), Utf8Cases()); }

TEST(CharacterRule, ReadsADoubleBytePage) { CheckReading(DoubleBytePage(), DoubleByteCases()); }

// Starts found by reading `bytes` from their start, with the kind of the character at each.
std::vector<std::pair<std::size_t, Kind>> Starts(const text::CharacterRule& rule,
                                                 std::string_view bytes) {
  std::vector<std::pair<std::size_t, Kind>> starts;
  for (std::size_t at = 0; at < bytes.size();) {
    const text::Character c = rule.At(bytes.substr(at));
    starts.push_back({at, c.kind});
    at += c.length;
  }
  starts.push_back({bytes.size(), Kind::kPlain});
  return starts;
}

// Where a character starts at or after `at`, given only the bytes the rule may look at.
std::size_t StartNear(const text::CharacterRule& rule, std::string_view text, std::size_t at) {
  const std::size_t from = at == 0 ? 0 : at - 1;
  const std::string_view nearby =
      text.substr(from, at - from + text::CharacterRule::kMostFollowingBytes + 1);
  return from + rule.StartAtOrAfter(nearby, at - from);
}

// In UTF-8 the bytes nearby tell: near every byte of every text above, a start that reading
// from the text's start finds, passing over nothing but the rest of a character and invalid
// bytes, and a character's length at most away.
TEST(CharacterRule, TellsAUtf8StartFromTheBytesNearby) {
  const text::CharacterRule rule(text::Utf8());
  std::vector<Case> cases = Utf8Cases();
  cases.push_back({"five continuation bytes", "\xF0\x9F\x98\x80\x80\x80\x80\x80", {}});
  for (const Case& c : cases) {
    const std::string text = "ab" + std::string(c.bytes) + "\r\ncd";
    SCOPED_TRACE(std::string(c.name) + ": " + Hex(text));
    const auto starts = Starts(rule, text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::size_t start = StartNear(rule, text, at);
      EXPECT_GE(start, at);
      EXPECT_LE(start, at + text::CharacterRule::kMostFollowingBytes + 1) << "from " << at;
      bool found = false;
      for (const auto& [s, kind] : starts) {
        if (s == start) found = true;
        if (s >= at && s < start) {
          EXPECT_EQ(kind, Kind::kInvalid) << "from " << at << ", passed over " << s;
        }
      }
      EXPECT_TRUE(found) << "from " << at << " to " << start << ", no character start";
    }
  }
}

// In other pages the bytes are taken where they are, out of a CR LF only: every byte starts a
// character in a page of single bytes, and in a double-byte page a second byte may look like
// a first, so nothing is gained by moving.
TEST(CharacterRule, TakesTheByteItselfInOtherPages) {
  const Latin1Page latin1;
  const DoubleBytePage doubleByte;
  const std::string text = "a\x81\x81\xA9\xBF\r\n\x80\x90\xA0\xB0\r\n";
  for (const text::CodePage* page : {static_cast<const text::CodePage*>(&latin1),
                                     static_cast<const text::CodePage*>(&doubleByte)}) {
    const text::CharacterRule rule(*page);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const bool inBreak = at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
      EXPECT_EQ(StartNear(rule, text, at), inBreak ? at + 1 : at)
          << (page == &latin1 ? "Latin-1" : "double-byte page") << ", from " << at;
    }
  }
}

}  // namespace
