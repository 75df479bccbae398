#include "cfgfile/LineBreaks.h"

#include <gtest/gtest.h>

#include "HexText.h"

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/CodePage.h"

namespace {

using cfgfile::LeadBytes;
using cfgfile::NormaliseLineBreaks;
using namespace std::literals;

enum class Page { kNone, kShiftJis, kGbk, kKorean, kBig5 };

LeadBytes LeadsOf(Page page) {
  switch (page) {
    case Page::kNone:
      return LeadBytes();
    case Page::kShiftJis:
      return LeadBytes::ShiftJis();
    case Page::kGbk:
      return LeadBytes::Gbk();
    case Page::kKorean:
      return LeadBytes::Korean();
    case Page::kBig5:
      return LeadBytes::Big5();
  }
  return LeadBytes();
}

const char* NameOf(Page page) {
  switch (page) {
    case Page::kNone:
      return "no lead bytes";
    case Page::kShiftJis:
      return "Shift_JIS";
    case Page::kGbk:
      return "GBK";
    case Page::kKorean:
      return "Korean";
    case Page::kBig5:
      return "Big5";
  }
  return "?";
}

struct Case {
  std::string input;
  Page page;
  std::string expected;
};

// Cases of ASCII text, which reads the same in every page.
const Case kPlainCases[] = {
    {"", Page::kNone, ""},
    {"key=value", Page::kNone, "key=value"},
    {"a\r\nb\r\n", Page::kNone, "a\r\nb\r\n"},
    {"a\rb", Page::kNone, "a\r\nb"},
    {"a\nb", Page::kNone, "a\r\nb"},
    {"a\n\rb", Page::kNone, "a\r\n\r\nb"},
    {"a\n\r\nb", Page::kNone, "a\r\n\r\nb"},
    {"a\r\r\nb", Page::kNone, "a\r\n\r\nb"},
    {"a\n\nb", Page::kNone, "a\r\n\r\nb"},
    {"a\r\rb", Page::kNone, "a\r\n\r\nb"},
    {"\na\n", Page::kNone, "\r\na\r\n"},
    {"\ra\r", Page::kNone, "\r\na\r\n"},
    {"a\r", Page::kNone, "a\r\n"},
    {"\r", Page::kNone, "\r\n"},
    {"\n", Page::kNone, "\r\n"},
    {"\r\n\r", Page::kNone, "\r\n\r\n"},
    {"\n\r", Page::kNone, "\r\n\r\n"},
};

// Double-byte cases: 'L' stands for a lead byte of the page and 'H' for a high byte that is
// not one. `inPage` is the result under the page, `noLead` the result without lead bytes.
struct DoubleByteCase {
  std::string_view input;
  std::string_view inPage;
  std::string_view noLead;
};

const DoubleByteCase kDoubleByteCases[] = {
    {"L\r", "L\r", "L\r\n"},
    {"L\n", "L\n", "L\r\n"},
    {"aL\rb", "aL\rb", "aL\r\nb"},
    {"aL\nb", "aL\nb", "aL\r\nb"},
    {"aL", "aL", "aL"},
    {"H\n", "H\r\n", "H\r\n"},
    {"H\r", "H\r\n", "H\r\n"},
    {"L@\n", "L@\r\n", "L@\r\n"},
    {"L\r\n", "L\r\r\n", "L\r\n"},
    // A lead byte in second place belongs to the character before it.
    {"LL\n", "LL\r\n", "LL\r\n"},
    {"LLL\n", "LLL\n", "LLL\r\n"},
    {"L\r\r\n", "L\r\r\n", "L\r\n\r\n"},
    {"\nL", "\r\nL", "\r\nL"},
};

struct PageBytes {
  Page page;
  std::vector<char> leads;     // the ends of each lead range
  std::vector<char> nonLeads;  // the bytes just outside them
};

// One row per distinct set of lead bytes: the Korean page and Big5 lead with GBK's bytes,
// which EachPageLeadsWithItsOwnBytes checks, so their cases would be GBK's run again.
const PageBytes kPageBytes[] = {
    {Page::kShiftJis, {'\x81', '\x9F', '\xE0', '\xFC'}, {'\x80', '\xA0', '\xDF', '\xFD', '\xFF'}},
    {Page::kGbk, {'\x81', '\xFE'}, {'\x80', '\xFF'}},
};

std::string Fill(std::string_view pattern, char lead, char nonLead) {
  std::string bytes(pattern);
  for (char& byte : bytes) {
    if (byte == 'L') byte = lead;
    if (byte == 'H') byte = nonLead;
  }
  return bytes;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases(std::begin(kPlainCases), std::end(kPlainCases));
  for (const Case& plain : kPlainCases) {
    for (const PageBytes& page : kPageBytes)
      cases.push_back({plain.input, page.page, plain.expected});
  }
  for (const PageBytes& page : kPageBytes) {
    for (char lead : page.leads) {
      for (char nonLead : page.nonLeads) {
        for (const DoubleByteCase& c : kDoubleByteCases) {
          cases.push_back({Fill(c.input, lead, nonLead), page.page, Fill(c.inPage, lead, nonLead)});
          cases.push_back(
              {Fill(c.input, lead, nonLead), Page::kNone, Fill(c.noLead, lead, nonLead)});
        }
      }
    }
  }
  return cases;
}

// The text normalised twice: in a string with no room to spare, which has to grow, and in one
// with room for every added byte, which is worked in place; the two must agree.
std::string Normalised(const std::string& text, const LeadBytes& leads) {
  std::string roomy;
  roomy.reserve(2 * text.size() + 1);
  roomy.assign(text);
  const std::string inPlace = NormaliseLineBreaks(std::move(roomy), leads);
  std::string grown = NormaliseLineBreaks(text, leads);
  EXPECT_EQ(Hex(inPlace), Hex(grown)) << "in place, from " << Hex(text);
  return grown;
}

// Every byte of each page, against the page's lead ranges.
TEST(LineBreaks, EachPageLeadsWithItsOwnBytes) {
  struct Range {
    unsigned first;
    unsigned last;
  };
  struct PageRanges {
    Page page;
    std::vector<Range> ranges;
  };
  const PageRanges pages[] = {
      {Page::kNone, {}},
      {Page::kShiftJis, {{0x81, 0x9F}, {0xE0, 0xFC}}},
      {Page::kGbk, {{0x81, 0xFE}}},
      {Page::kKorean, {{0x81, 0xFE}}},
      {Page::kBig5, {{0x81, 0xFE}}},
  };
  for (const PageRanges& p : pages) {
    const LeadBytes leads = LeadsOf(p.page);
    EXPECT_EQ(leads.Any(), !p.ranges.empty()) << NameOf(p.page);
    for (unsigned byte = 0; byte < 256; ++byte) {
      bool lead = false;
      for (const Range& range : p.ranges)
        lead = lead || (byte >= range.first && byte <= range.last);
      EXPECT_EQ(leads.IsLead(static_cast<unsigned char>(byte)), lead)
          << NameOf(p.page) << ", byte " << byte;
    }
  }
}

TEST(LineBreaks, EveryCaseGivesItsBytes) {
  for (const Case& c : AllCases()) {
    SCOPED_TRACE(Hex(c.input) + "under " + NameOf(c.page));
    EXPECT_EQ(Hex(Normalised(c.input, LeadsOf(c.page))), Hex(c.expected));
  }
}

// Where the string has room, the added bytes go into its own block: no second one is taken.
TEST(LineBreaks, ATextWithRoomGrowsInItsOwnBlock) {
  std::string text;
  text.reserve(4096);
  for (int line = 0; line < 100; ++line) text += line % 3 ? "key = value\n" : "key\r";
  const char* block = text.data();
  const std::string normalised = NormaliseLineBreaks(std::move(text), LeadBytes());
  EXPECT_EQ(normalised.data(), block);
  EXPECT_EQ(normalised.size(), 100u * 2 / 3 * 13 + 34 * 5);
}

// The same cases behind a prefix of every length, so that each lands at every distance from
// the start of the text and of the block it moves in. 'a' neither leads nor breaks, so the
// prefix comes back as it was.
TEST(LineBreaks, CasesBehindAnyPrefix) {
  const std::vector<Case> cases = AllCases();
  for (std::size_t length = 1; length <= 200; ++length) {
    const std::string prefix(length, 'a');
    for (const Case& c : cases) {
      const std::string actual = Normalised(prefix + c.input, LeadsOf(c.page));
      if (actual != prefix + c.expected) {
        ADD_FAILURE() << Hex(c.input) << "under " << NameOf(c.page) << " behind " << length
                      << " bytes gives " << Hex(std::string_view(actual).substr(length));
      }
    }
  }
}

// One character at a time, straight from the rules.
std::string Reference(std::string_view text, const LeadBytes& leads) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (leads.IsLead(static_cast<unsigned char>(byte))) {
      // A lead byte at the very end stands alone.
      out += text.substr(i, 2);
      ++i;
    } else if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (byte == '\r' || byte == '\n') {
      out += "\r\n";
    } else {
      out += byte;
    }
  }
  return out;
}

// A page in which CR, LF and every third byte from 1 on lead, to check that nothing assumes
// lead bytes are high.
class OddPage final : public text::CodePage {
 public:
  Decoded Decode(std::string_view) const override { return {0, 0}; }
  bool Encode(char32_t, std::string&) const override { return false; }
  bool IsLeadByte(unsigned char byte) const override { return byte % 3 == 1; }
};

// Random texts of bytes that matter, long enough for several blocks, with runs of lead bytes
// that end on either side of a block boundary.
TEST(LineBreaks, AgreesWithOneCharacterAtATime) {
  const char alphabet[] = {'a', '\r', '\n', '\x81', '\x81', '\xA0', '\xFE', '@'};
  const std::pair<const char*, LeadBytes> pages[] = {{"no lead bytes", LeadBytes()},
                                                     {"Shift_JIS", LeadBytes::ShiftJis()},
                                                     {"GBK", LeadBytes::Gbk()},
                                                     {"odd page", LeadBytes(OddPage())}};
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, '\0');
    for (char& byte : text) byte = alphabet[random() % sizeof alphabet];
    for (const auto& [name, leads] : pages) {
      const std::string actual = Normalised(text, leads);
      const std::string expected = Reference(text, leads);
      if (actual != expected) {
        ADD_FAILURE() << Hex(text) << "under " << name << "\ngives    " << Hex(actual)
                      << "\nexpected " << Hex(expected);
        return;
      }
    }
  }
}

// A text read a part at a time comes out as the whole text would, wherever the parts end:
// between the bytes of a CR LF, after a lone CR, before a lone LF.
TEST(LineBreaks, PartsGiveWhatTheWholeGives) {
  const char alphabet[] = {'a', '\r', '\n', '\xE9'};
  std::mt19937 random(20261218);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 12, '\0');
    for (char& byte : text) byte = alphabet[random() % sizeof alphabet];
    const std::string expected = Reference(text, LeadBytes());
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t second = first; second <= text.size(); ++second) {
        cfgfile::LineBreakStream stream;
        std::string out;
        stream.Append(std::string_view(text).substr(0, first), out);
        stream.Append(std::string_view(text).substr(first, second - first), out);
        stream.Append(std::string_view(text).substr(second), out);
        stream.Finish(out);
        if (out != expected) {
          ADD_FAILURE() << Hex(text) << "cut at " << first << " and " << second << "\ngives    "
                        << Hex(out) << "\nexpected " << Hex(expected);
          return;
        }
      }
    }
  }
}

// Long runs without a break are taken sixteen bytes at a time: breaks at every distance from
// such a run's start and end, in one part or cut anywhere.
TEST(LineBreaks, PartsWithLongRunsGiveWhatTheWholeGives) {
  std::mt19937 random(20261219);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 100, 'a');
    for (int breaks = random() % 6; breaks > 0 && !text.empty(); --breaks)
      text[random() % text.size()] = "\r\n"[random() % 2];
    const std::string expected = Reference(text, LeadBytes());
    const std::size_t cut = text.empty() ? 0 : random() % text.size();
    for (const std::size_t at : {text.size(), cut}) {
      cfgfile::LineBreakStream stream;
      std::string out;
      stream.Append(std::string_view(text).substr(0, at), out);
      stream.Append(std::string_view(text).substr(at), out);
      stream.Finish(out);
      if (out != expected) {
        ADD_FAILURE() << Hex(text) << "cut at " << at << "\ngives    " << Hex(out)
                      << "\nexpected " << Hex(expected);
        return;
      }
    }
    EXPECT_EQ(Hex(NormaliseLineBreaks(text, LeadBytes())), Hex(expected));
  }
}

TEST(LineBreaks, NormalisingTwiceChangesNothing) {
  const char alphabet[] = {'a', '\r', '\n', '\x81'};
  for (Page page : {Page::kNone, Page::kShiftJis}) {
    const LeadBytes leads = LeadsOf(page);
    for (char first : alphabet) {
      for (char second : alphabet) {
        for (char third : alphabet) {
          const std::string once = NormaliseLineBreaks({first, second, third}, leads);
          EXPECT_EQ(Hex(NormaliseLineBreaks(once, leads)), Hex(once))
              << "from " << Hex(std::string{first, second, third}) << "under " << NameOf(page);
        }
      }
    }
  }
}

TEST(LineBreaks, RandomBytesComeOutWithOnlyCrLf) {
  std::mt19937 random(7);
  std::string text(1 << 16, '\0');
  // Mostly breaks and plain bytes, so that every kind of neighbour occurs often.
  for (char& byte : text) {
    const unsigned pick = random() % 8;
    byte = pick < 2 ? '\r' : pick < 4 ? '\n' : static_cast<char>(random());
  }
  const std::string out = NormaliseLineBreaks(text, LeadBytes());
  ASSERT_GE(out.size(), text.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool loneCr = out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n');
    const bool loneLf = out[i] == '\n' && (i == 0 || out[i - 1] != '\r');
    ASSERT_FALSE(loneCr || loneLf) << "at " << i;
  }
}

TEST(LineBreaks, CrLfTextKeepsItsBuffer) {
  std::string text;
  for (int line = 0; line < 100; ++line) text += "key" + std::to_string(line) + "=\x81\x40\r\n";
  const std::string expected = text;

  // Only meaningful where moving a long string hands over its buffer.
  std::string probe = text;
  const char* const probeBuffer = probe.data();
  const std::string moved = std::move(probe);
  if (moved.data() != probeBuffer) GTEST_SKIP() << "moving a string copies it here";

  for (Page page : {Page::kNone, Page::kShiftJis}) {
    std::string input = expected;
    const char* const buffer = input.data();
    const std::string out = NormaliseLineBreaks(std::move(input), LeadsOf(page));
    EXPECT_EQ(out.data(), buffer) << NameOf(page);
    EXPECT_EQ(out, expected) << NameOf(page);
  }
}

TEST(LineBreaks, LeadBytesComeFromThePage) {
  const LeadBytes leads{OddPage()};
  EXPECT_TRUE(leads.Any());
  for (unsigned byte = 0; byte < 256; ++byte) EXPECT_EQ(leads.IsLead(byte), byte % 3 == 1) << byte;
  // CR CR is one character, so is 01 LF, and the LF at the end leads nothing.
  EXPECT_EQ(Hex(NormaliseLineBreaks("b\r\rb\x01\n\n", leads)), Hex("b\r\rb\x01\n\n"));

  EXPECT_FALSE(LeadBytes(text::Utf8()).Any());
  EXPECT_FALSE(LeadBytes().Any());
}

}  // namespace
