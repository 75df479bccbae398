/*
 * Keeps the input method's uncommitted text with its caret and formats, and has the line cache lay
 * it out at the text's caret. New input, an end and a text change all pass through the same
 * placement step, which reads the current selection each time.
 */
#include "Composition.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

namespace ui::qt {

void Composition::Take(const QInputMethodEvent& event) {
  text_ = event.preeditString();
  // Without a cursor attribute the caret stands after the composed text.
  cursor_ = static_cast<int>(text_.size());
  formats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      // A cursor of length 0 is one the input method wants hidden.
      cursor_ = attribute.length > 0 ? attribute.start : -1;
    } else if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
      if (format.isValid() && attribute.length > 0)
        formats_.append({attribute.start, attribute.length, format});
    }
  }
  Follow();
}

void Composition::Clear() {
  text_.clear();
  formats_.clear();
  Follow();
}

void Composition::Follow() {
  LineLayoutCache& cache = lines_.Cache();
  // Block -1 with an empty text makes the cache drop the block that held the composition.
  if (text_.isEmpty()) return cache.SetPreedit(-1, 0, {}, {});
  const Offset caret = selection_.Caret();
  const LaidOutLine& line = lines_.BlockOf(caret);
  const int at = line.text.IndexOfByte(static_cast<int>(caret - line.start));
  QList<QTextLayout::FormatRange> formats = formats_;
  // Underlined, unless the input method says how it shows.
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({0, static_cast<int>(text_.size()), underline});
  }
  // The cache drops this block to lay it out anew, so `line` must not be used after the call.
  cache.SetPreedit(line.start, at, text_, formats);
}

int Composition::CaretInLayout(const LaidOutLine& line) const {
  const int index = line.text.IndexOfByte(static_cast<int>(selection_.Caret() - line.start));
  // The layout may hold no composition at the caret; then the plain mapping applies. Otherwise,
  // with the caret at index 3 and the cursor at 2, the result is 5.
  if (line.preeditAt != index || text_.isEmpty()) return line.ToLayout(index, false);
  return cursor_ < 0 ? -1 : index + std::min<int>(cursor_, text_.size());
}

void Composition::Edited(const textbuf::Notice&) noexcept { FollowChange(); }

void Composition::Reset() noexcept { FollowChange(); }

void Composition::FollowChange() noexcept {
  // The cache dropped it with the change: laid out again at the caret's new place.
  if (text_.isEmpty()) return;
  try {
    Follow();
  } catch (...) {
    failures_.Keep();
  }
}

}  // namespace ui::qt
