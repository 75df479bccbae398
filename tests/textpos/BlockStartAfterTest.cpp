// Which laid-out blocks an edit leaves as they were: a block is said to stay only where laying
// the new text out afresh gives the same block (bytes, end, what follows) at its new start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../DoubleBytePage.h"
#include "textpos/TextLines.h"

namespace {

using textbuf::Offset;
using textpos::Block;
using textpos::kBlockBytes;

// Every block of `text`, laid out afresh from its start.
std::vector<Block> LayOut(const textbuf::TextBuffer& text, const text::CodePage& page) {
  std::vector<Block> blocks;
  for (Offset start = 0;;) {
    const textpos::BlockEnd end = textpos::BlockEndOf(text, start, page);
    const bool last = !end.hasBreak && end.end >= text.Size();
    blocks.push_back({start, end.end, textpos::IsLineStart(text, start), end.hasBreak, last});
    if (last) return blocks;
    start = end.hasBreak ? end.end + textpos::kLineBreakBytes : end.end;
  }
}

// Where `old` (a block of `before`) starts in `after`, the text after `change`, when the fresh
// layout of `after` has that same block there; nothing otherwise.
std::optional<Offset> TrueStartAfter(const Block& old, const std::string& before,
                                     const textbuf::TextBuffer& after,
                                     const std::vector<Block>& fresh,
                                     const textbuf::Change& change) {
  Offset start = 0;
  if (old.end <= change.at)
    start = old.start;
  else if (old.start >= change.at + change.removed)
    start = old.start + change.inserted - change.removed;
  else
    return std::nullopt;
  for (const Block& block : fresh) {
    if (block.start != start) continue;
    const bool same = block.end - block.start == old.end - old.start &&
                      block.startsLine == old.startsLine && block.hasBreak == old.hasBreak &&
                      block.last == old.last &&
                      after.Read(block.start, block.end - block.start) ==
                          before.substr(std::size_t(old.start), std::size_t(old.end - old.start));
    return same ? std::optional<Offset>(start) : std::nullopt;
  }
  return std::nullopt;
}

// Blocks of the first text: 0 a short line; 1, 2 and 3 a line of three blocks and more (its
// first cut is the second, the first falling less than a block after the line's start); 4 a
// whole line one byte short of a block; 5 the last line.
std::string LongLines() {
  std::string text(100, 'a');
  text += "\r\n";
  text += std::string(std::size_t(3 * kBlockBytes + 500), 'b') + "\r\n";
  text += std::string(std::size_t(kBlockBytes - 1), 'c') + "\r\n";
  return text + "last";
}
// Blocks of the second text: 0 and 1 a line cut once; 2 a whole line of a block's length that
// one byte more before it brings onto a cut at its CR; 3 a whole line one byte short of a
// block, with a cut at its CR; 4 the last line.
std::string LinesAtCuts() {
  std::string text(std::size_t(2 * kBlockBytes - 3), 'a');
  text += "\r\n" + std::string(std::size_t(kBlockBytes), 'd') + "\r\n";
  text += std::string(std::size_t(kBlockBytes - 1), 'e') + "\r\n";
  return text + "end";
}

enum class Stays { kNo, kInPlace, kMoved };

TEST(BlockStartAfter, KeepsABlockOnlyWhereAFreshLayoutGivesItAgain) {
  const std::string kWorth(std::size_t(kBlockBytes), 'x');
  struct Row {
    const char* name;
    std::string (*text)();
    int block;      // the block asked about
    int editBlock;  // the block the edit is placed from
    bool fromEnd;   // from its end, else from its start
    Offset offset;  // past that place
    Offset removed;
    std::string inserted;
    Stays stays;
  };
  const Row rows[] = {
      {"before: a line, the edit just past its CR LF", LongLines, 0, 0, true, 2, 0, "x",
       Stays::kInPlace},
      {"before: a line, the edit between its CR and LF", LongLines, 0, 0, true, 1, 0, "x",
       Stays::kNo},
      {"before: a line, its CR taken out", LongLines, 0, 0, true, 0, 1, "", Stays::kNo},
      {"before: a block that ends at a cut, the edit just past the cut", LongLines, 1, 1, true, 1,
       0, "x", Stays::kInPlace},
      {"at a cut that ends a block: a continuation byte there moves the cut", LongLines, 1, 1, true,
       0, 0, "\x80", Stays::kNo},
      {"inside a block", LongLines, 2, 2, false, 10, 1, "y", Stays::kNo},
      {"at the cut that starts a block", LongLines, 2, 2, false, 0, 0, "x", Stays::kNo},
      {"same line, a byte more before a block moves every cut after it", LongLines, 3, 1, false, 10,
       0, "x", Stays::kNo},
      {"same line, a block's worth more before a block keeps the cuts", LongLines, 3, 1, false, 10,
       0, kWorth, Stays::kMoved},
      {"same line, a block's worth taken out before a block keeps the cuts", LongLines, 3, 1, false,
       10, kBlockBytes, "", Stays::kMoved},
      {"same line, a byte replaced more than a block before a cut", LongLines, 2, 2, false,
       -kBlockBytes - 2, 1, "y", Stays::kMoved},
      {"same line, a CR LF written a block before a cut, which it cancels", LongLines, 2, 2, false,
       -kBlockBytes - 1, 2, "\r\n", Stays::kNo},
      {"after: a long line's block, a block's worth more on a line before it", LongLines, 2, 0,
       false, 0, 0, kWorth, Stays::kMoved},
      {"after: a long line's block, a byte more on a line before it", LongLines, 2, 0, false, 0, 0,
       "x", Stays::kNo},
      {"after: a whole line one byte short of a block", LongLines, 4, 2, false, 10, 0, "x",
       Stays::kMoved},
      {"after: the CR LF before a line split", LongLines, 4, 4, false, -1, 0, "x", Stays::kNo},
      {"after: the edit just before the CR LF that starts a line", LongLines, 4, 4, false, -2, 0,
       "x", Stays::kMoved},
      {"after: the last block", LongLines, 5, 0, false, 0, 0, "x", Stays::kMoved},
      {"the last block, text added at its end", LongLines, 5, 5, true, 0, 0, "x", Stays::kNo},
      {"before: a block that a cut starts, the edit past its CR LF", LinesAtCuts, 1, 1, true, 2, 0,
       "x", Stays::kInPlace},
      {"after: a whole line of a block's length that a cut now ends at its CR", LinesAtCuts, 2, 0,
       false, 0, 0, "x", Stays::kNo},
      {"after: a whole line one byte short of a block, a cut at its CR", LinesAtCuts, 3, 0, false,
       0, 0, "x", Stays::kMoved},
  };
  const text::CodePage& page = text::Utf8();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = row.text();
    textbuf::TextBuffer text{std::string(before)};
    const std::vector<Block> old = LayOut(text, page);
    ASSERT_LT(std::size_t(std::max(row.block, row.editBlock)), old.size());
    const Block& block = old[std::size_t(row.block)];
    const Block& from = old[std::size_t(row.editBlock)];
    const Offset at = (row.fromEnd ? from.end : from.start) + row.offset;
    const textbuf::Change change = text.Replace(at, row.removed, row.inserted);
    ASSERT_EQ(change.removed, row.removed);
    std::optional<Offset> expected;
    if (row.stays == Stays::kInPlace) expected = block.start;
    if (row.stays == Stays::kMoved) expected = block.start + change.inserted - change.removed;
    EXPECT_EQ(textpos::BlockStartAfter(block, change), expected);
    // The row itself holds: a fresh layout agrees.
    EXPECT_EQ(TrueStartAfter(block, before, text, LayOut(text, page), change), expected);
  }
}

// Edits of every kind around every block's bounds, in UTF-8 and in a double-byte page: no
// block is said to stay that a fresh layout does not give again, and the blocks that stay
// before an edit are all those up to one.
TEST(BlockStartAfter, NoBlockSaidToStayChanges) {
  const DoubleBytePage doubleByte;
  const std::string inserts[] = {"",         "x",    "\x80",
                                 "\xC3\xA9", "\r\n", "\n",
                                 "\r",       "\x81", std::string(std::size_t(kBlockBytes), 'x')};
  int kept = 0;
  for (const text::CodePage* page :
       {&text::Utf8(), static_cast<const text::CodePage*>(&doubleByte)}) {
    for (std::string (*make)() : {LongLines, LinesAtCuts}) {
      const std::string before = make();
      textbuf::TextBuffer text{std::string(before)};
      const std::vector<Block> old = LayOut(text, *page);
      std::vector<Offset> places;
      for (const Block& block : old) {
        for (const Offset bound : {block.start, block.end, block.start - kBlockBytes})
          for (Offset d = -3; d <= 3; ++d) places.push_back(bound + d);
      }
      for (const Offset at : places) {
        for (const Offset removed : {0, 1, 2}) {
          if (at < 0 || at + removed > text.Size()) continue;
          for (const std::string& inserted : inserts) {
            if (removed == 0 && inserted.empty()) continue;
            const textbuf::Change change = text.Replace(at, removed, inserted);
            const std::vector<Block> fresh = LayOut(text, *page);
            // The layout cache stops looking back at the first block before the change that
            // stays: every block before that one stays too.
            bool keptBefore = false;
            for (auto it = old.rbegin(); it != old.rend(); ++it) {
              if (it->start >= change.at) continue;
              const bool stays = textpos::BlockStartAfter(*it, change).has_value();
              EXPECT_TRUE(stays || !keptBefore) << "block " << it->start << ", edit at " << at;
              keptBefore = keptBefore || stays;
            }
            for (const Block& block : old) {
              const std::optional<Offset> start = textpos::BlockStartAfter(block, change);
              if (!start) continue;
              ++kept;
              EXPECT_EQ(TrueStartAfter(block, before, text, fresh, change), start)
                  << "block " << block.start << "-" << block.end << ", edit at " << at << " taking "
                  << removed << " adding " << inserted.size();
            }
            text.Undo();
          }
        }
      }
    }
  }
  EXPECT_GT(kept, 0);
}

}  // namespace
