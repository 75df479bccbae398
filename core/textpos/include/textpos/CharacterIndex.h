#pragma once

#include <string_view>
#include <vector>

#include "text/CharacterRule.h"
#include "textbuf/TextDocument.h"

// Positions in characters, as assistive technologies count them, for byte offsets and back.
// A character is a UTF-16 unit of the text's accessible form, as the text area gives it to
// screen readers and as the page's character rule reads it: CR LF is one line feed, each mark
// (a byte that is no character of the page, or a character drawn as a mark: a control but the
// tab, NUL included, or a line or paragraph separator) is one U+FFFD, every other character is
// itself (one or two units). The text is counted once, in chunks of about 64 KiB whose bounds
// are character starts; an edit recounts only the chunks around it, and a position is found
// from the counts and one chunk, read where the text holds it: no question reads the whole
// text, nor copies its chunk.
namespace textpos {

using textbuf::Offset;

class CharacterIndex : public textbuf::TextDocument::Listener {
 public:
  CharacterIndex(const textbuf::TextBuffer& text, const text::CodePage& page)
      : text_(text), rule_(page) {}

  // Forgets the counts; they are made again when next needed.
  void Reset() noexcept override { chunks_.clear(), built_ = false; }
  // Keeps the counts right after a change, once they are made.
  void Edited(const textbuf::Notice& notice) override { Edited(notice.change); }
  void Edited(const textbuf::Change& change);

  // Questions count the text when first asked: what they fill is the index's own.
  Offset Count() const;
  // Characters before byte `at` (a character start).
  Offset CharacterOf(Offset at) const;
  // The byte where character `character` starts; the text's size past the end.
  Offset ByteOf(Offset character) const;

  // The size of the parts that are counted on their own.
#ifndef TARNWICK_SMALL_PARTS
  static constexpr Offset kChunkBytes = 65536;
#else
  // The fuzzer's build counts in small parts, so that short texts reach their bounds.
  static constexpr Offset kChunkBytes = 256;
#endif

 private:
  struct Chunk {
    Offset bytes = 0;
    Offset characters = 0;
  };

  void Build() const;
  // Counts [from, to) into chunks appended to `out`.
  void Count(Offset from, Offset to, std::vector<Chunk>& out) const;
  void Sum() const;
  // The chunk that holds byte `at`, and where it starts.
  std::size_t ChunkOfByte(Offset at) const;

  const textbuf::TextBuffer& text_;
  const text::CharacterRule rule_;
  // Made by the first question.
  mutable bool built_ = false;
  mutable std::vector<Chunk> chunks_;
  mutable std::vector<Offset> byteStarts_;       // where each chunk starts in the text
  mutable std::vector<Offset> characterStarts_;  // characters before each chunk
};

}  // namespace textpos
