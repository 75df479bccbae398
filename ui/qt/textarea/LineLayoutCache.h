#pragma once

#include <QFont>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "LineText.h"
#include "textbuf/TextBuffer.h"
#include "textpos/TextLines.h"

// The laid-out blocks of a text (lines, or parts of long lines), made only when asked for
// (those on screen and the caret's) and kept in order of their start offset. An edit keeps the
// blocks that textpos::BlockStartAfter keeps, under their new starts; a new font or width drops
// them all.
namespace ui::qt {

using textbuf::Offset;

struct LaidOutLine {
  Offset start = 0;
  Offset end = 0;         // the CR of its CR LF, a cut in a long line, or the text's end
  bool hasBreak = false;  // a CR LF follows
  bool startsLine = false;
  bool last = false;  // it ends the text
  LineText text;
  QTextLayout layout;
  qreal height = 0;  // of all its wrapped lines
  // What an input method composes, laid out in the block before position `preeditAt` of the
  // drawn text (-1: none); the layout's positions count it.
  int preeditAt = -1;
  int preeditLength = 0;

  Offset Next() const { return hasBreak ? end + textpos::kLineBreakBytes : end; }
  // The wrapped line that shows byte `byte` of the line: where its drawn text starts.
  int SubLineOf(int byte) const;
  // The first byte that wrapped line `sub` shows, as SubLineOf has it: a character whose
  // drawn text a wrap splits (a mark's box, a pair of units) belongs to the line before.
  int FirstByteOf(int sub) const;
  // A position of the drawn text in the layout: at the preedit, before it, or after it for
  // where a character starts.
  int ToLayout(int index, bool after) const {
    return preeditAt >= 0 && (index > preeditAt || (after && index == preeditAt))
               ? index + preeditLength
               : index;
  }
  // A position of the layout in the drawn text; inside the preedit, where it sits.
  int FromLayout(int position) const {
    if (preeditAt < 0 || position <= preeditAt) return position;
    return std::max(preeditAt, position - preeditLength);
  }
};

class LineLayoutCache {
 public:
  LineLayoutCache(const textbuf::TextBuffer& text, const text::CodePage& page)
      : text_(text), page_(page) {}

  // Lines are laid out in `width` pixels, or unwrapped when `wrap` is false.
  void SetFormat(const QFont& font, bool wrap, qreal width);
  // The block that starts at `start` (which must be a block start).
  LaidOutLine& Line(Offset start);
  // Keeps what an edit left as it was; drops the rest, and the preedit.
  void Edited(const textbuf::Change& change);
  // The input method's composition, laid out in block `block` at position `at` of its drawn
  // text, with its formats (counted from its start); an empty text takes it away.
  void SetPreedit(Offset block, int at, const QString& text,
                  const QList<QTextLayout::FormatRange>& formats);
  void Clear() {
    lines_.clear();
    bytes_ = 0;
  }
  // Calls `visit` with every kept block (checks compare them with a fresh layout).
  template <class Visit>
  void ForEachBlock(Visit&& visit) const {
    for (const auto& [start, line] : lines_) visit(*line);
  }

  // The font of the marks' digits: smaller than the text's, so that a mark's box fits in the
  // line.
  QFont MarkFont() const;
  // The room a mark keeps on either side of its digits, in pixels: for the air inside its
  // box, the box's edge and a gap outside it, each at least a device pixel at any scale.
  static constexpr qreal kMarkPadding = 4;

 private:
  void LayOut(LaidOutLine& line) const;
  void Drop(Offset start);
  using Lines = std::map<Offset, std::unique_ptr<LaidOutLine>>;
  Lines::iterator Erase(Lines::iterator it);

  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  QFont font_;
  bool wrap_ = true;
  qreal width_ = 100;
  Lines lines_;       // by start, so that an edit re-keys only the blocks after it
  Offset bytes_ = 0;  // of the text the kept blocks hold
  Offset preeditBlock_ = -1;
  int preeditAt_ = 0;
  QString preedit_;
  QList<QTextLayout::FormatRange> preeditFormats_;
};

}  // namespace ui::qt
