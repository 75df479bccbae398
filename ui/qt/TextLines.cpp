/*
 * Finds the line around a byte by looking for the nearest CR LF, backwards through blocks read out
 * of the buffer and forwards through its chunks.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ui::qt {

bool IsBreakAt(const textbuf::TextBuffer& text, Offset at) {
  return at >= 0 && at + 1 < text.Size() && text.At(at) == '\r' && text.At(at + 1) == '\n';
}

Offset LineStartOf(const textbuf::TextBuffer& text, Offset at) {
  at = std::clamp<Offset>(at, 0, text.Size());
  // Backwards in growing blocks; each block starts one byte early so that a CR LF across
  // two blocks is seen whole.
  Offset block = 4096;
  Offset end = at;
  while (end > 1) {
    const Offset from = std::max<Offset>(0, end - block);
    const std::string bytes = text.Read(from, end - from);
    for (std::size_t i = bytes.size(); i-- > 1;) {
      if (bytes[i] == '\n' && bytes[i - 1] == '\r') return from + static_cast<Offset>(i) + 1;
    }
    if (from == 0) break;
    // From 10000 the first block starts at 5904, whose byte was not tried as an LF; ending the
    // next block at 5905 tries it.
    end = from + 1;
    block = std::min<Offset>(block * 2, Offset{1} << 20);
  }
  return 0;
}

Offset LineEndOf(const textbuf::TextBuffer& text, Offset at) {
  Offset pos = std::clamp<Offset>(at, 0, text.Size());
  while (pos < text.Size()) {
    const std::string_view chunk = text.ChunkAt(pos);
    const void* cr = std::memchr(chunk.data(), '\r', chunk.size());
    if (cr == nullptr) {
      pos += static_cast<Offset>(chunk.size());
      continue;
    }
    pos += static_cast<const char*>(cr) - chunk.data();
    // The LF is looked up in the whole text, since it may open the next chunk; a lone CR is
    // stepped over.
    if (IsBreakAt(text, pos)) return pos;
    ++pos;
  }
  return text.Size();
}

}  // namespace ui::qt
