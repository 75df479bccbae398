#pragma once

#include <limits>

#include "text/CharacterRule.h"
#include "textbuf/TextBuffer.h"

// The character index's questions read a part of the text where the piece table holds it,
// with no copy of the part: only a character that a piece's end cuts is read from its few
// bytes gathered. The count of whole parts keeps its own loop over a copy.
namespace textpos {

using textbuf::Offset;

struct Walked {
  Offset at = 0;     // where the walk stopped: `to`, or the start of the character not taken
  Offset units = 0;  // the UTF-16 units of the characters taken
};

// A bound of units that no text reaches.
inline constexpr Offset kAllUnits = std::numeric_limits<Offset>::max();

// Reads the characters of [from, to) from `from` (a character start), as the rule reads those
// bytes as one run that ends at `to`, and stops before the first character that would bring
// the units past `most`.
Walked WalkUnits(const textbuf::TextBuffer& text, const text::CharacterRule& rule, Offset from,
                 Offset to, Offset most);

}  // namespace textpos
