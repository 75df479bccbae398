#include "VisualLines.h"

#include <algorithm>

namespace ui::qt {

void VisualLines::SetFormat(const QFont& font, bool wrap, qreal width) {
  font_ = font;
  wrap_ = wrap;
  width_ = width;
  cache_.SetFormat(font, wrap, width);
}

const LaidOutLine& VisualLines::Block(Offset start) const { return cache_.Line(start); }

VisualLines::Visual VisualLines::VisualOf(Offset at) const {
  const Offset start = textpos::BlockStartOf(text_, at, page_);
  return {start, Block(start).SubLineOf(static_cast<int>(at - start))};
}

bool VisualLines::Next(Visual& v) const {
  const LaidOutLine& block = Block(v.line);
  if (v.sub + 1 < block.layout.lineCount()) {
    ++v.sub;
    return true;
  }
  if (block.last) return false;
  v = {block.Next(), 0};
  return true;
}

bool VisualLines::Prev(Visual& v) const {
  if (v.sub > 0) {
    --v.sub;
    return true;
  }
  if (v.line == 0) return false;
  const Offset start = textpos::BlockStartOf(text_, v.line - 1, page_);
  v = {start, Block(start).layout.lineCount() - 1};
  return true;
}

VisualLines::Visual VisualLines::Top() const {
  return {top_.line, std::clamp(top_.sub, 0, Block(top_.line).layout.lineCount() - 1)};
}

void VisualLines::Edited(const textbuf::Notice& notice) {
  const textbuf::Change& change = notice.change;
  // The top line stays on the text it showed: moved with it when after the edit, at the
  // edit when inside it, and on a block start, which a long line's cuts may have moved.
  if (top_.line >= change.at + change.removed + textpos::kLineBreakBytes) {
    top_.line += change.inserted - change.removed;
  } else if (top_.line > change.at) {
    top_ = {change.at, 0};
  }
  const Offset top = textpos::BlockStartOf(text_, top_.line, page_);
  if (top != top_.line) top_ = {top, 0};
  cache_.Edited(change);
}

void VisualLines::Reset() noexcept {
  cache_.Clear();
  // Finding a block start may need memory: past the text, the top goes to its start.
  if (top_.line > text_.Size()) top_ = {};
}

}  // namespace ui::qt
