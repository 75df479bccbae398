#include "CharacterWalk.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace textpos {

namespace {

// The most bytes that the rule reads for one character.
constexpr std::size_t kLongest = text::CharacterRule::kMostFollowingBytes + 1;

}  // namespace

Walked WalkUnits(const textbuf::TextBuffer& text, const text::CharacterRule& rule, Offset from,
                 Offset to, Offset most) {
  Walked walked{from, 0};
  while (walked.at < to) {
    const std::string_view run =
        text.ChunkAt(walked.at).substr(0, static_cast<std::size_t>(to - walked.at));
    const bool pieceEnds = walked.at + static_cast<Offset>(run.size()) < to;
    if (pieceEnds && run.size() < kLongest) {
      // A character that may go on in the next piece: its bytes gathered, up to `to`.
      char window[kLongest];
      std::size_t gathered = 0;
      for (Offset at = walked.at; at < to && gathered < kLongest;) {
        const std::string_view part = text.ChunkAt(at).substr(
            0, std::min(kLongest - gathered, static_cast<std::size_t>(to - at)));
        std::memcpy(window + gathered, part.data(), part.size());
        gathered += part.size();
        at += static_cast<Offset>(part.size());
      }
      const text::Character character = rule.At(std::string_view(window, gathered));
      const auto units = static_cast<Offset>(character.Units());
      if (walked.units + units > most) return walked;
      walked.units += units;
      walked.at += static_cast<Offset>(character.length);
      continue;
    }
    // Characters that start at least kLongest bytes before the piece's end lie in it whole,
    // however they read. Taken off the front, as CharacterRule::Units reads.
    const std::size_t rest = pieceEnds ? kLongest - 1 : 0;
    std::string_view left = run;
    if (most == kAllUnits) {
      while (left.size() > rest) {
        const text::Character character = rule.At(left);
        left.remove_prefix(character.length);
        walked.units += static_cast<Offset>(character.Units());
      }
    } else {
      while (left.size() > rest) {
        const text::Character character = rule.At(left);
        const auto units = static_cast<Offset>(character.Units());
        if (walked.units + units > most) {
          walked.at += static_cast<Offset>(run.size() - left.size());
          return walked;
        }
        left.remove_prefix(character.length);
        walked.units += units;
      }
    }
    walked.at += static_cast<Offset>(run.size() - left.size());
  }
  return walked;
}

}  // namespace textpos
