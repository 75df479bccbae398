#pragma once

#include <QFont>
#include <QTextLayout>
#include <memory>
#include <unordered_map>

#include "LineText.h"
#include "TextLines.h"
#include "textbuf/TextBuffer.h"

// The laid-out blocks of a text (lines, or parts of long lines), made only when asked for
// (those on screen and the caret's) and kept by their start offset. An edit keeps the blocks
// it did not touch, moved by what it added or took away; a new font or width drops them all.
namespace ui::qt {

struct LaidOutLine {
  Offset start = 0;
  Offset end = 0;         // the CR of its CR LF, a cut in a long line, or the text's end
  bool hasBreak = false;  // a CR LF follows
  bool startsLine = false;
  bool last = false;  // it ends the text
  LineText text;
  QTextLayout layout;
  qreal height = 0;  // of all its wrapped lines

  Offset Next() const { return hasBreak ? end + 2 : end; }
  // The wrapped line that shows byte `byte` of the line.
  int SubLineOf(int byte) const;
};

class LineLayoutCache {
 public:
  LineLayoutCache(const textbuf::TextBuffer& text, const text::CodePage& page)
      : text_(text), page_(page) {}

  // Lines are laid out in `width` pixels, or unwrapped when `wrap` is false.
  void SetFormat(const QFont& font, bool wrap, qreal width);
  // The block that starts at `start` (which must be a block start).
  LaidOutLine& Line(Offset start);
  // Keeps what an edit left as it was; drops the rest.
  void Edited(const textbuf::Change& change);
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

  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  QFont font_;
  bool wrap_ = true;
  qreal width_ = 100;
  std::unordered_map<Offset, std::unique_ptr<LaidOutLine>> lines_;
  Offset bytes_ = 0;  // of the text the kept blocks hold
};

}  // namespace ui::qt
