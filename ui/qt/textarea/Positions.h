#pragma once

#include <utility>

#include "VisualLines.h"

// Positions in the text as the view lays it out: caret stops, characters and words around a
// position, the ends of a wrapped line, and the caret stop under an x on a wrapped line. It
// keeps nothing of its own: everything is read from the laid-out lines.
namespace ui::qt {

class Positions {
 public:
  using Visual = VisualLines::Visual;

  Positions(const VisualLines& lines, const textbuf::TextBuffer& text)
      : lines_(lines), text_(text) {}

  // A step of LineText's from `at`, forward or back, crossing into the next or the previous
  // block at either end of one (a line break is one step).
  using Step = int (LineText::*)(int) const;
  Offset Forward(Offset at, Step step) const;
  Offset Back(Offset at, Step step) const;
  Offset NextStop(Offset at) const { return Forward(at, &LineText::NextStop); }
  Offset PrevStop(Offset at) const { return Back(at, &LineText::PrevStop); }
  Offset NextChar(Offset at) const { return Forward(at, &LineText::NextChar); }
  Offset PrevChar(Offset at) const { return Back(at, &LineText::PrevChar); }
  Offset NextWord(Offset at) const { return Forward(at, &LineText::NextWordStart); }
  Offset PrevWord(Offset at) const { return Back(at, &LineText::PrevWordStart); }
  // The nearest caret stop at or before `at` (clamped to the text).
  Offset StopAtOrBefore(Offset at) const;
  // The ends of the wrapped line that shows `at`, as caret stops.
  Offset VisualLineStart(Offset at) const;
  Offset VisualLineEnd(Offset at) const;
  // The word (or run of spaces or punctuation) around `at`.
  std::pair<Offset, Offset> WordAround(Offset at) const;
  // The wrapped line that shows `at`, from its start to the next one's (after the line break,
  // for a line's last one).
  std::pair<Offset, Offset> ShownLineAround(Offset at) const;
  // The caret stop nearest to `x` (in line coordinates) on a wrapped line.
  Offset HitInVisual(const Visual& v, qreal x) const;
  // The x of `at` in its wrapped line.
  qreal XOf(Offset at) const;

 private:
  const VisualLines& lines_;
  const textbuf::TextBuffer& text_;
};

}  // namespace ui::qt
