#include "LineLayoutCache.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>
#include <limits>
#include <optional>

namespace ui::qt {

namespace {

// More blocks, and more of the text, than any screen shows; past either the cache starts
// afresh, so that scrolling through a long text does not keep its layouts.
#ifndef TARNWICK_SMALL_PARTS
constexpr std::size_t kMostLines = 2000;
constexpr Offset kMostBytes = Offset{4} << 20;
#else
// The fuzzer's build starts afresh often, so that every question may find its block new.
constexpr std::size_t kMostLines = 6;
constexpr Offset kMostBytes = 512;
#endif

}  // namespace

int LaidOutLine::SubLineOf(int byte) const {
  const int index = ToLayout(text.IndexOfByte(byte), false);
  for (int i = layout.lineCount() - 1; i > 0; --i) {
    if (layout.lineAt(i).textStart() <= index) return i;
  }
  return 0;
}

int LaidOutLine::FirstByteOf(int sub) const {
  if (sub <= 0) return 0;
  const int textStart = layout.lineAt(sub).textStart();
  int byte = text.ByteOfIndex(FromLayout(textStart));
  while (byte < text.ByteCount() && ToLayout(text.IndexOfByte(byte), false) < textStart)
    byte = text.NextChar(byte);
  return byte;
}

void LineLayoutCache::SetFormat(const QFont& font, bool wrap, qreal width) {
  if (font == font_ && wrap == wrap_ && width == width_) return;
  font_ = font;
  wrap_ = wrap;
  width_ = width;
  Clear();
}

LaidOutLine& LineLayoutCache::Line(Offset start) {
  auto found = lines_.find(start);
  if (found != lines_.end()) return *found->second;
  if (lines_.size() >= kMostLines || bytes_ >= kMostBytes) Clear();
  auto line = std::make_unique<LaidOutLine>();
  line->start = start;
  const textpos::BlockEnd end = textpos::BlockEndOf(text_, start, page_);
  line->end = end.end;
  line->hasBreak = end.hasBreak;
  line->startsLine = textpos::IsLineStart(text_, start);
  line->last = !end.hasBreak && end.end >= text_.Size();
  line->text = LineText(text_.Read(start, line->end - start), page_);
  LayOut(*line);
  bytes_ += line->end - line->start;
  return *lines_.emplace(start, std::move(line)).first->second;
}

QFont LineLayoutCache::MarkFont() const {
  QFont small = font_;
  if (font_.pixelSize() > 0)
    small.setPixelSize(std::max(6, font_.pixelSize() * 3 / 4));
  else
    small.setPointSizeF(std::max(5.0, font_.pointSizeF() * 0.75));
  return small;
}

void LineLayoutCache::LayOut(LaidOutLine& line) const {
  QTextLayout& layout = line.layout;
  layout.setText(line.text.Display());
  layout.setFont(font_);
  layout.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  // Each line takes its direction from its first strong character. Wrapped, a line that runs
  // right to left is aligned right, as in the toolkit's text fields; unwrapped there is no
  // right edge to align it to.
  const bool alignRight = wrap_ && line.text.Display().isRightToLeft();
  option.setAlignment((alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
  option.setTextDirection(Qt::LayoutDirectionAuto);
  // Tab stops every eight average characters, as in the system's own edit controls; eight
  // spaces of a proportional font would leave a tab hardly wider than a letter.
  option.setTabStopDistance(QFontMetricsF(font_).averageCharWidth() * 8);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat small;
  const QFont smallFont = MarkFont();
  small.setFont(smallFont);
  // The spaces around the digits are widened to the mark's padding.
  QTextCharFormat padding = small;
  padding.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  padding.setFontLetterSpacing(std::max<qreal>(
      0, kMarkPadding - QFontMetricsF(smallFont).horizontalAdvance(QString(QChar(0x202F)))));
  // A mark is its isolate's opening, a space, the digits, a space and the isolate's end. The
  // isolate's marks keep the text's font: a line of marks alone is as tall as any other.
  for (const LineText::Mark& mark : line.text.Marks()) {
    const int end = mark.start + mark.length;
    formats.append({mark.start + 1, 1, padding});
    formats.append({mark.start + 2, mark.length - 4, small});
    formats.append({end - 2, 1, padding});
  }
  line.preeditAt = -1;
  line.preeditLength = 0;
  if (line.start == preeditBlock_) {
    line.preeditAt = std::clamp(preeditAt_, 0, static_cast<int>(line.text.Display().size()));
    line.preeditLength = static_cast<int>(preedit_.size());
    layout.setPreeditArea(line.preeditAt, preedit_);
    for (QTextLayout::FormatRange& range : formats) range.start = line.ToLayout(range.start, true);
    for (QTextLayout::FormatRange range : preeditFormats_) {
      range.start += line.preeditAt;
      formats.append(range);
    }
  } else {
    layout.setPreeditArea(-1, QString());
  }
  layout.setFormats(formats);
  layout.beginLayout();
  qreal y = 0;
  const qreal width = wrap_ ? std::max<qreal>(width_, 1) : std::numeric_limits<qreal>::max() / 4;
  for (QTextLine sub = layout.createLine(); sub.isValid(); sub = layout.createLine()) {
    sub.setLineWidth(width);
    sub.setPosition(QPointF(0, y));
    y += sub.height();
  }
  layout.endLayout();
  line.height = y;
}

void LineLayoutCache::Drop(Offset start) {
  const auto found = lines_.find(start);
  if (found == lines_.end()) return;
  Erase(found);
}

void LineLayoutCache::SetPreedit(Offset block, int at, const QString& text,
                                 const QList<QTextLayout::FormatRange>& formats) {
  if (preeditBlock_ >= 0) Drop(preeditBlock_);
  preeditBlock_ = text.isEmpty() ? -1 : block;
  preeditAt_ = at;
  preedit_ = text;
  preeditFormats_ = formats;
  if (preeditBlock_ >= 0) Drop(preeditBlock_);
}

void LineLayoutCache::Edited(const textbuf::Change& change) {
  // The widget lays the preedit out again where the caret went.
  if (preeditBlock_ >= 0) {
    Drop(preeditBlock_);
    preeditBlock_ = -1;
  }
  // textpos::BlockStartAfter says which blocks stay and where. Before the edit, once one
  // stays so does every block before it.
  const auto shape = [](const LaidOutLine& line) {
    return textpos::Block{line.start, line.end, line.startsLine, line.hasBreak, line.last};
  };
  for (auto it = lines_.lower_bound(change.at); it != lines_.begin();) {
    --it;
    if (textpos::BlockStartAfter(shape(*it->second), change)) break;
    it = Erase(it);
  }
  // From the edit on, the blocks that stay are taken out and put back under their new starts.
  std::vector<Lines::node_type> moved;
  for (auto it = lines_.lower_bound(change.at); it != lines_.end();) {
    const std::optional<Offset> start = textpos::BlockStartAfter(shape(*it->second), change);
    if (!start) {
      it = Erase(it);
      continue;
    }
    Lines::node_type node = lines_.extract(it++);
    node.mapped()->end += *start - node.mapped()->start;
    node.mapped()->start = *start;
    node.key() = *start;
    moved.push_back(std::move(node));
  }
  for (Lines::node_type& node : moved) lines_.insert(lines_.end(), std::move(node));
}

LineLayoutCache::Lines::iterator LineLayoutCache::Erase(Lines::iterator it) {
  bytes_ -= it->second->end - it->second->start;
  return lines_.erase(it);
}

}  // namespace ui::qt
