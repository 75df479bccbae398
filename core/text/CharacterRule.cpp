/*
 * Turns bytes into classified characters through the page: Units sums widths one character at a
 * time, and StartAtOrAfter moves an offset onto a character start.
 */
#include "text/CharacterRule.h"

namespace text {

Character CharacterRule::Decode(std::string_view bytes) const {
  const CodePage::Decoded decoded = page_.Decode(bytes);
  // The length of 1 keeps Units advancing: its loop ends only because each step removes at least
  // one byte.
  if (decoded.length == 0) return {Character::Kind::kInvalid, 1, U'\uFFFD'};
  return {KindOf(decoded.codePoint), decoded.length, decoded.codePoint};
}

std::size_t CharacterRule::Units(std::string_view bytes) const {
  std::size_t units = 0;
  // Taken off the front, which the compiler keeps tighter than a checked substr.
  while (!bytes.empty()) {
    const Character character = At(bytes);
    bytes.remove_prefix(character.length);
    units += character.Units();
  }
  return units;
}

std::size_t CharacterRule::StartAtOrAfter(std::string_view nearby, std::size_t at) const {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(nearby[i]); };
  if (page_.IsUtf8()) {
    for (std::size_t i = 0;
         i < kMostFollowingBytes && at < nearby.size() && (byte(at) & 0xC0) == 0x80; ++i)
      ++at;
  }
  // An offset between CR and LF moves past the LF, since the pair is one character.
  if (at > 0 && at < nearby.size() && byte(at - 1) == '\r' && byte(at) == '\n') ++at;
  return at;
}

}  // namespace text
