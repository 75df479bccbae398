#pragma once

#include <optional>

#include "text/CodePage.h"
#include "textbuf/TextBuffer.h"

// Where the lines of a text start and end. Lines end at CR LF only; a lone CR or LF is part
// of its line. Every search reads only the bytes between the position and the break it
// finds, never the whole text.
//
// What is laid out is a block: a line, or a part of a line too long to lay out in one go.
// A long line is cut at multiples of kBlockBytes counted from the text's start (moved on to
// a character's start by the page's character rule), each cut applying only when its line
// started at least kBlockBytes before it. Finding a block's start or end thus reads at most
// about 2 * kBlockBytes bytes, however long the line; lines shorter than kBlockBytes are never
// cut.
namespace textpos {

using textbuf::Offset;

#ifndef TARNWICK_SMALL_PARTS
inline constexpr Offset kBlockBytes = 16384;
#else
// The fuzzer's build cuts lines short, so that short texts reach the code at the cuts.
inline constexpr Offset kBlockBytes = 64;
#endif
// A line break, CR LF, takes two bytes.
inline constexpr Offset kLineBreakBytes = 2;

// The first character start at or after `at` that the bytes nearby can tell, in `page`
// (text::CharacterRule::StartAtOrAfter): it reads the byte before `at` and a character's
// length from it.
Offset CharacterStartAtOrAfter(const textbuf::TextBuffer& text, Offset at,
                               const text::CodePage& page);

// The start of the line that holds `at`: 0 or just after a CR LF.
Offset LineStartOf(const textbuf::TextBuffer& text, Offset at);
// The end of the line that starts at or holds `at`: the CR of its CR LF, or the text's end.
Offset LineEndOf(const textbuf::TextBuffer& text, Offset at);
// True when a line starts at `at`.
bool IsLineStart(const textbuf::TextBuffer& text, Offset at);
// The start of the block that holds `at`, its cuts made in `page`.
Offset BlockStartOf(const textbuf::TextBuffer& text, Offset at, const text::CodePage& page);
// The end of the block that starts at `start`, and whether a CR LF follows it there.
struct BlockEnd {
  Offset end = 0;
  bool hasBreak = false;
};
BlockEnd BlockEndOf(const textbuf::TextBuffer& text, Offset start, const text::CodePage& page);
// True when a CR LF starts at `at`.
bool IsBreakAt(const textbuf::TextBuffer& text, Offset at);

// A block laid out before an edit, as the cut rule made it.
struct Block {
  Offset start = 0;
  Offset end = 0;           // the CR of its CR LF, a cut, or the text's end
  bool startsLine = false;  // a line starts at `start`; else a cut does
  bool hasBreak = false;    // a CR LF follows `end`
  bool last = false;        // `end` is the text's end
};
// Where `block` starts after `change` when laying the new text out afresh gives that same
// block (its bytes, its end and what follows it) whatever bytes the change wrote; nothing
// when it may not. A block kept before the change keeps its start, and so does every block
// before it; blocks after the change move by what it added or took away.
std::optional<Offset> BlockStartAfter(const Block& block, const textbuf::Change& change);

}  // namespace textpos
