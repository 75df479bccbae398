#pragma once

#include "textbuf/TextBuffer.h"

// Where the lines of a text start and end. Lines end at CR LF only; a lone CR or LF is part
// of its line. Every search reads only the bytes between the position and the break it
// finds, never the whole text.
namespace ui::qt {

using textbuf::Offset;

// The start of the line that holds `at`: 0 or just after a CR LF.
Offset LineStartOf(const textbuf::TextBuffer& text, Offset at);
// The end of the line that starts at or holds `at`: the CR of its CR LF, or the text's end.
Offset LineEndOf(const textbuf::TextBuffer& text, Offset at);
// True when a CR LF starts at `at`.
bool IsBreakAt(const textbuf::TextBuffer& text, Offset at);

}  // namespace ui::qt
