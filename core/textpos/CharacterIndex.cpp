#include "textpos/CharacterIndex.h"

#include <algorithm>

#include "textpos/TextLines.h"

namespace textpos {

namespace {

// The most bytes that one character takes.
constexpr std::size_t kCharacterBytes = text::CharacterRule::kMostFollowingBytes + 1;

// Reads the characters of [from, to) (both character starts) where the text holds them,
// without a copy: `visit` gets each until it returns false. Only a character that a piece's
// end may cut is read from a copy of its few bytes. Returns where the walk stopped.
template <class Visit>
Offset Walk(const textbuf::TextBuffer& text, const text::CharacterRule& rule, Offset from,
            Offset to, Visit&& visit) {
  while (from < to) {
    std::string_view run = text.ChunkAt(from).substr(0, static_cast<std::size_t>(to - from));
    // Characters that start before `whole` are read whole from `run`.
    std::size_t whole = run.size();
    std::string window;
    if (from + static_cast<Offset>(run.size()) < to) {
      if (run.size() >= kCharacterBytes) {
        whole = run.size() - kCharacterBytes + 1;
      } else {
        window = text.Read(from, std::min(static_cast<Offset>(kCharacterBytes), to - from));
        run = window;
        whole = 1;
      }
    }
    std::size_t at = 0;
    while (at < whole) {
      const text::Character character = rule.At(run);
      if (!visit(character)) return from + static_cast<Offset>(at);
      run.remove_prefix(character.length);
      at += character.length;
    }
    from += static_cast<Offset>(at);
  }
  return from;
}

}  // namespace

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
  Offset units = characterStarts_[i];
  Walk(text_, rule_, byteStarts_[i], at, [&](const text::Character& character) {
    units += static_cast<Offset>(character.Units());
    return true;
  });
  return units;
}

Offset CharacterIndex::ByteOf(Offset character) const {
  Build();
  if (character <= 0 || chunks_.empty()) return 0;
  if (character >= Count()) return text_.Size();
  const auto found = std::upper_bound(characterStarts_.begin(), characterStarts_.end(), character);
  const auto i = static_cast<std::size_t>(found - characterStarts_.begin() - 1);
  // Walk the chunk to the character; one inside a surrogate pair gives its start.
  Offset count = characterStarts_[i];
  return Walk(text_, rule_, byteStarts_[i], byteStarts_[i] + chunks_[i].bytes,
              [&](const text::Character& read) {
                const auto units = static_cast<Offset>(read.Units());
                if (count + units > character) return false;
                count += units;
                return true;
              });
}

}  // namespace textpos
