#include "textpos/TextLines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "text/CharacterRule.h"

namespace textpos {

bool IsBreakAt(const textbuf::TextBuffer& text, Offset at) {
  return at >= 0 && at + 1 < text.Size() && text.At(at) == '\r' && text.At(at + 1) == '\n';
}

Offset CharacterStartAtOrAfter(const textbuf::TextBuffer& text, Offset at,
                               const text::CodePage& page) {
  if (at >= text.Size()) return at;
  const Offset from = std::max<Offset>(0, at - 1);
  const Offset end =
      std::min(text.Size(), at + Offset{text::CharacterRule::kMostFollowingBytes} + 1);
  const std::string nearby = text.Read(from, end - from);
  const std::size_t start =
      text::CharacterRule(page).StartAtOrAfter(nearby, static_cast<std::size_t>(at - from));
  return from + static_cast<Offset>(start);
}

namespace {

// The nearest line start at or before `at` and not before `limit`; -1 when there is none.
Offset LineStartBack(const textbuf::TextBuffer& text, Offset at, Offset limit) {
  limit = std::max<Offset>(0, limit);
  // Backwards in growing blocks; each block starts one byte early so that a CR LF across
  // two blocks is seen whole.
  Offset block = 4096;
  Offset end = at;
  while (end > 1 && end > limit - 1) {
    const Offset from = std::max<Offset>(std::max<Offset>(0, limit - 2), end - block);
    const std::string bytes = text.Read(from, end - from);
    for (std::size_t i = bytes.size(); i-- > 1;) {
      if (bytes[i] == '\n' && bytes[i - 1] == '\r') {
        const Offset start = from + static_cast<Offset>(i) + 1;
        return start >= limit ? start : -1;
      }
    }
    if (from <= std::max<Offset>(0, limit - 2)) break;
    end = from + 1;
    block = std::min<Offset>(block * 2, Offset{1} << 20);
  }
  return limit == 0 ? 0 : -1;
}

// The cut near `at`, at a character start; -1 past the text.
Offset Cut(const textbuf::TextBuffer& text, Offset at, const text::CodePage& page) {
  at = CharacterStartAtOrAfter(text, at, page);
  return at < text.Size() ? at : -1;
}

// The first CR of a CR LF in [from, limit), or -1.
Offset BreakIn(const textbuf::TextBuffer& text, Offset from, Offset limit) {
  Offset pos = from;
  while (pos < limit) {
    const std::string_view chunk =
        text.ChunkAt(pos).substr(0, static_cast<std::size_t>(limit - pos));
    const void* cr = std::memchr(chunk.data(), '\r', chunk.size());
    if (cr == nullptr) {
      pos += static_cast<Offset>(chunk.size());
      continue;
    }
    pos += static_cast<const char*>(cr) - chunk.data();
    if (IsBreakAt(text, pos)) return pos;
    ++pos;
  }
  return -1;
}

}  // namespace

Offset LineStartOf(const textbuf::TextBuffer& text, Offset at) {
  return LineStartBack(text, std::clamp<Offset>(at, 0, text.Size()), 0);
}

bool IsLineStart(const textbuf::TextBuffer& text, Offset at) {
  return at == 0 || IsBreakAt(text, at - kLineBreakBytes);
}

Offset BlockStartOf(const textbuf::TextBuffer& text, Offset at, const text::CodePage& page) {
  at = std::clamp<Offset>(at, 0, text.Size());
  Offset cut = -1;
  for (Offset k = at / kBlockBytes; k >= 1 && cut < 0; --k) {
    const Offset q = Cut(text, k * kBlockBytes, page);
    if (q >= 0 && q <= at) cut = q;
  }
  if (cut < 0) return LineStartBack(text, at, 0);
  // The cut applies unless a line starts less than kBlockBytes before it.
  const Offset start = LineStartBack(text, at, cut - kBlockBytes);
  return start > cut - kBlockBytes ? start : cut;
}

BlockEnd BlockEndOf(const textbuf::TextBuffer& text, Offset start, const text::CodePage& page) {
  Offset limit = text.Size();
  const bool lineStart = IsLineStart(text, start);
  for (Offset k = start / kBlockBytes + 1;; ++k) {
    const Offset q = Cut(text, k * kBlockBytes, page);
    if (q < 0) break;
    if (q <= start) continue;
    if (!lineStart || q - start >= kBlockBytes) {
      limit = q;
      break;
    }
  }
  const Offset cr = BreakIn(text, start, limit);
  if (cr >= 0) return {cr, true};
  return {limit, false};
}

std::optional<Offset> BlockStartAfter(const Block& block, const textbuf::Change& change) {
  const Offset changeEnd = change.at + change.removed;
  // Before the change: a CR LF that ends the block is read whole; a cut's place is read from
  // the byte before its multiple of kBlockBytes up to the cut itself (a character's rest, or
  // the LF of a CR LF). The text's end moves with any change after it.
  if (block.hasBreak) {
    if (block.end + kLineBreakBytes <= change.at) return block.start;
  } else if (!block.last) {
    if (block.end < change.at) return block.start;
  }
  // After the change, the cuts stay at multiples of kBlockBytes counted from the text's start:
  // a block there keeps its place among them only if the change added or took away a
  // multiple of kBlockBytes, or if no cut can fall in it, a whole line shorter than a block.
  const Offset moved = change.inserted - change.removed;
  const bool cutsKept = moved % kBlockBytes == 0;
  if (block.startsLine) {
    // The CR LF before it must be untouched.
    if (block.start < changeEnd + kLineBreakBytes) return std::nullopt;
    const bool wholeShortLine =
        (block.hasBreak || block.last) && block.end - block.start < kBlockBytes;
    if (wholeShortLine || cutsKept) return block.start + moved;
    return std::nullopt;
  }
  // A cut applies only when no line starts in the block's worth of bytes before it.
  if (cutsKept && block.start > changeEnd + kBlockBytes) return block.start + moved;
  return std::nullopt;
}

Offset LineEndOf(const textbuf::TextBuffer& text, Offset at) {
  const Offset cr = BreakIn(text, std::clamp<Offset>(at, 0, text.Size()), text.Size());
  return cr >= 0 ? cr : text.Size();
}

}  // namespace textpos
