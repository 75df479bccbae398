#include "textpos/CharacterIndex.h"

#include <algorithm>

#include "CharacterWalk.h"
#include "textpos/TextLines.h"

namespace textpos {

void CharacterIndex::Count(Offset from, Offset to, std::vector<Chunk>& out) const {
  while (from < to) {
    // A chunk ends at a character start.
    const Offset end = std::min(
        to, CharacterStartAtOrAfter(text_, std::min(to, from + kChunkBytes), rule_.Page()));
    const std::string bytes = text_.Read(from, end - from);
    out.push_back({end - from, static_cast<Offset>(rule_.Units(bytes))});
    from = end;
  }
}

void CharacterIndex::Sum() const {
  byteStarts_.resize(chunks_.size());
  characterStarts_.resize(chunks_.size());
  Offset bytes = 0;
  Offset characters = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    byteStarts_[i] = bytes;
    characterStarts_[i] = characters;
    bytes += chunks_[i].bytes;
    characters += chunks_[i].characters;
  }
}

void CharacterIndex::Build() const {
  if (built_) return;
  chunks_.clear();
  Count(0, text_.Size(), chunks_);
  Sum();
  built_ = true;
}

void CharacterIndex::Edited(const textbuf::Change& change) {
  if (!built_) return;
  if (chunks_.empty()) {
    Count(0, text_.Size(), chunks_);
    Sum();
    return;
  }
  // The chunks from the one before the edit to one past a character's length beyond it are
  // counted again: bytes further off cannot change where a character starts.
  const Offset oldSize = text_.Size() - change.inserted + change.removed;
  const std::size_t first = ChunkOfByte(std::max<Offset>(0, change.at - 1));
  const std::size_t last = ChunkOfByte(std::min(
      oldSize - 1, change.at + change.removed + Offset{text::CharacterRule::kMostFollowingBytes}));
  const Offset from = byteStarts_[first];
  const Offset oldEnd = byteStarts_[last] + chunks_[last].bytes;
  const Offset end = oldEnd + change.inserted - change.removed;
  std::vector<Chunk> counted;
  Count(from, end, counted);
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first), counted.begin(),
                 counted.end());
  Sum();
}

std::size_t CharacterIndex::ChunkOfByte(Offset at) const {
  const auto found = std::upper_bound(byteStarts_.begin(), byteStarts_.end(), at);
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, found - byteStarts_.begin() - 1));
}

Offset CharacterIndex::Count() const {
  Build();
  return chunks_.empty() ? 0 : characterStarts_.back() + chunks_.back().characters;
}

Offset CharacterIndex::CharacterOf(Offset at) const {
  Build();
  if (chunks_.empty() || at <= 0) return 0;
  if (at >= text_.Size()) return Count();
  const std::size_t i = ChunkOfByte(at);
  return characterStarts_[i] + WalkUnits(text_, rule_, byteStarts_[i], at, kAllUnits).units;
}

Offset CharacterIndex::ByteOf(Offset character) const {
  Build();
  if (character <= 0 || chunks_.empty()) return 0;
  if (character >= Count()) return text_.Size();
  const auto found = std::upper_bound(characterStarts_.begin(), characterStarts_.end(), character);
  const auto i = static_cast<std::size_t>(found - characterStarts_.begin() - 1);
  // The walk stops at the character's start, or at the pair of units that holds it.
  return WalkUnits(text_, rule_, byteStarts_[i], byteStarts_[i] + chunks_[i].bytes,
                   character - characterStarts_[i])
      .at;
}

}  // namespace textpos
