/*
 * Checks text::CodePage on Windows: the system's ANSI page, and four double-byte pages asked for
 * by number. Tests of the system page compare it with what GetACP and WideCharToMultiByte report,
 * or with ASCII, which needs no table. The double-byte tests take their expected characters from
 * fixed rows. Both groups also send bytes through bridge::ToDisplay and back through FromDisplay
 * with the same page, which must return them unchanged even where the page refuses to decode them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "HexText.h"
#include "cfgfile/Messages.h"
#include "text/CodePage.h"
#include "bridge/TextBridge.h"

namespace {

using namespace std::literals;

const text::CodePage& Page() { return text::SystemCodePage(); }

std::string RoundTrip(std::string_view bytes) {
  return bridge::FromDisplay(bridge::ToDisplay(bytes, Page()), Page());
}

// Holds in both directions: under CP_UTF8 the system page must be the very object text::Utf8()
// returns, and under another ANSI page it must not be.
TEST(SystemCodePage, IsTheAnsiPage) {
  EXPECT_EQ(&Page() == &text::Utf8(), ::GetACP() == CP_UTF8) << "ANSI code page " << ::GetACP();
}

TEST(SystemCodePage, PrintableAsciiIsItself) {
  for (char32_t byte = 0x20; byte <= 0x7E; ++byte) {
    const char single = static_cast<char>(byte);
    const text::CodePage::Decoded decoded = Page().Decode(std::string_view(&single, 1));
    EXPECT_EQ(decoded.length, 1u) << Hex({&single, 1});
    EXPECT_EQ(decoded.codePoint, byte) << Hex({&single, 1});
    std::string out;
    EXPECT_TRUE(Page().Encode(byte, out));
    EXPECT_EQ(out, std::string(1, single));
    EXPECT_FALSE(Page().IsLeadByte(static_cast<unsigned char>(byte)));
  }
}

// A byte string comes back from the display whole, whatever the page makes of it.
TEST(SystemCodePage, EveryByteComesBackThroughTheDisplay) {
  std::string upwards;
  std::string downwards;
  // The two orders give each byte a different neighbour: 0x81 is followed by 0x82 upwards but by
  // 0x80 downwards, so a page with lead bytes pairs them differently.
  for (int byte = 0; byte < 256; ++byte) {
    upwards.push_back(static_cast<char>(byte));
    downwards.insert(downwards.begin(), static_cast<char>(byte));
  }
  EXPECT_EQ(Hex(RoundTrip(upwards)), Hex(upwards));
  EXPECT_EQ(Hex(RoundTrip(downwards)), Hex(downwards));
}

TEST(SystemCodePage, RefusesWhatThePageCannotWrite) {
  for (const char32_t codePoint : {U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}}) {
    // The "x" already there shows that a refused character adds nothing to the caller's text.
    std::string out = "x";
    EXPECT_FALSE(Page().Encode(codePoint, out)) << std::hex << unsigned(codePoint);
    EXPECT_EQ(out, "x");
  }
}

// The French texts reach the message box in the page its A functions read.
TEST(SystemCodePage, FrenchMessagesAreInTheAnsiPage) {
  char accent[4] = {};
  BOOL lacking = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a page lacking é could offer a plain "e" and leave `lacking`
  // false, where the messages are expected to hold "?".
  const int length = ::WideCharToMultiByte(::GetACP(), WC_NO_BEST_FIT_CHARS, L"\u00E9", 1, accent,
                                           sizeof accent, nullptr, &lacking);
  ASSERT_GT(length, 0);
  const std::string e = lacking ? "?" : std::string(accent, length);
  // The reason's \xE8 and \xE9 must come through as the bytes passed in, while its closing ".\r\n"
  // is dropped.
  EXPECT_EQ(Hex(cfgfile::CannotCreate("C:\\a.cfg", "Acc\xE8s refus\xE9.\r\n")),
            Hex("Impossible de cr" + e + "er le fichier \"C:\\a.cfg\". Acc\xE8s refus\xE9"));
  EXPECT_EQ(Hex(cfgfile::TooLargeForMemo()),
            Hex("Le texte d" + e + "passe la capacit" + e + " du m" + e + "mo"));
  EXPECT_EQ(Hex(cfgfile::WriteFailed()), Hex("Erreur d'" + e + "criture dans le flux"));
}

struct DoubleByteCase {
  UINT page;
  std::string_view character;  // two bytes
  char32_t codePoint;
  // Another form of the same character, which the page writes the other way; empty if none.
  std::string_view otherForm;
};

const DoubleByteCase kDoubleByteCases[] = {
    {932, "\x82\xA0", U'\u3042', "\xED\x40"},  // Japanese: the NEC form of an IBM character
    {936, "\xC4\xE3", U'\u4F60', ""},          // Simplified Chinese
    {949, "\xB0\xA1", U'\uAC00', ""},          // Korean
    {950, "\xA4\xA4", U'\u4E2D', ""},          // Traditional Chinese
};

// Every double-byte page, whatever the system's own page is.
TEST(WindowsCodePage, ReadsAndWritesTwoByteCharacters) {
  for (const DoubleByteCase& c : kDoubleByteCases) {
    SCOPED_TRACE(c.page);
    const text::CodePage& page = text::WindowsCodePage(c.page);
    const auto roundTrip = [&](std::string_view bytes) {
      return bridge::FromDisplay(bridge::ToDisplay(bytes, page), page);
    };
    const std::string_view bytes = c.character;
    EXPECT_TRUE(page.IsLeadByte(static_cast<unsigned char>(bytes[0])));
    const text::CodePage::Decoded decoded = page.Decode(bytes);
    EXPECT_EQ(decoded.length, 2u);
    EXPECT_EQ(decoded.codePoint, c.codePoint);
    EXPECT_EQ(page.Decode(bytes.substr(0, 1)).length, 0u) << "a lead byte alone";
    std::string out;
    EXPECT_TRUE(page.Encode(c.codePoint, out));
    EXPECT_EQ(Hex(out), Hex(bytes));
    // The cast loses nothing, as each code point in the table fits one UTF-16 unit.
    EXPECT_EQ(bridge::ToDisplay(bytes, page), std::u16string(1, char16_t(c.codePoint)));

    if (!c.otherForm.empty()) {
      // If ED 40 decoded to its character, FromDisplay would write the page's other bytes for it.
      // Length 0 keeps it from being shown as that character, so the original bytes can return.
      EXPECT_EQ(page.Decode(c.otherForm).length, 0u) << Hex(c.otherForm);
      EXPECT_EQ(roundTrip(c.otherForm), c.otherForm);
    }

    // Every lead byte with every byte after it.
    for (int lead = 0; lead < 256; ++lead) {
      if (!page.IsLeadByte(static_cast<unsigned char>(lead))) continue;
      // Trails run over all values, valid or not, so a lead byte before 0x00, 0x0A or 0x0D must
      // come back whole too.
      for (int trail = 0; trail < 256; ++trail) {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        ASSERT_EQ(Hex(roundTrip(pair)), Hex(pair));
      }
    }
  }
}

}  // namespace
