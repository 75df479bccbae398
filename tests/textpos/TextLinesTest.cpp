// A long line is cut into blocks where a character starts, as the page's character rule reads
// the bytes at the cut.
#include "textpos/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../DoubleBytePage.h"
#include "../Latin1Page.h"

namespace {

using textbuf::Offset;
using textpos::kBlockBytes;

TEST(TextLines, LongLinesAreCutWhereACharacterStarts) {
  const Latin1Page latin1;
  const DoubleBytePage doubleByte;
  struct Case {
    const char* name;
    const text::CodePage& page;
    std::string_view around;  // its second byte is at the cut
    Offset past;              // how far past the cut the block ends
  };
  const Case cases[] = {
      {"UTF-8: a character starts at the cut", text::Utf8(), "a\xC3\xA9", 0},
      {"UTF-8: a two-byte character across the cut", text::Utf8(), "\xC3\xA9", 1},
      {"UTF-8: a four-byte character after its lead", text::Utf8(), "\xF0\x9F\x98\x80", 3},
      {"UTF-8: continuation bytes past a character's length", text::Utf8(),
       "\xF0\x9F\x98\x80\x80\x80", 3},
      {"Latin-1: bytes that would continue a UTF-8 character", latin1, "\xE9\xA9\xA9\xA9", 0},
      {"double-byte page: a pair at the cut whose bytes would continue a UTF-8 character",
       doubleByte, "a\x81\xA9\x81\xA9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line(std::size_t(kBlockBytes - 1), 'a');
    line += c.around;
    line.append(std::size_t(kBlockBytes), 'b');
    const textbuf::TextBuffer text{std::move(line)};
    const textpos::BlockEnd first = textpos::BlockEndOf(text, 0, c.page);
    EXPECT_EQ(first.end, kBlockBytes + c.past);
    EXPECT_FALSE(first.hasBreak);
    EXPECT_EQ(textpos::BlockStartOf(text, first.end, c.page), first.end);
    EXPECT_EQ(textpos::BlockStartOf(text, first.end - 1, c.page), 0);
  }
}

}  // namespace
