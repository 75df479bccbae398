/*
 * Keeps the viewport's place in the text: the wrapped line at its top, held in lines_, and the
 * sideways shift in pixels, xOffset_. Scrolling, caret moves and edits change these, then bring
 * the scroll bars into line and ask for a repaint. Boxes and hits are found by walking down from
 * the top line and adding up heights. The bars follow the view, and syncingBars_ keeps their echo
 * from moving it again.
 */
#include "View.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// The vertical scroll bar maps the text's bytes onto this many steps at most.
constexpr int kScrollSteps = 1 << 20;

}  // namespace

qreal View::TextWidth() const {
  const int caret = widget_.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &widget_);
  // The caret's width is set aside so that a caret after the last character of a full line still
  // shows.
  return std::max(1, widget_.viewport()->width() - 2 * kMargin - caret);
}

qreal View::ViewHeight() const { return std::max(1, widget_.viewport()->height() - 2 * kMargin); }

void View::ScrollBarAction(int action) {
  if (syncingBars_) return;
  QScrollBar* bar = widget_.verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollBy(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollBy(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollBy(LinesOnScreen());
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollBy(-LinesOnScreen());
      break;
    default: {
      // sliderPosition() already holds the place asked for, while value() may still be the old
      // one. With 4,194,304 bytes the bar has 1,048,576 steps, so step 262,144 gives byte
      // 1,048,576, and the top goes to the start of that byte's block.
      const Offset at =
          bar->maximum() > 0 ? Offset(bar->sliderPosition()) * text_.Size() / bar->maximum() : 0;
      lines_.SetTop({textpos::BlockStartOf(text_, at, page_), 0});
      KeepBottomFilled();
      widget_.viewport()->update();
      break;
    }
  }
  UpdateScrollBars();
}

void View::ScrollBy(int lines) {
  Visual v = lines_.Top();
  // Next and Prev move v in place and return false at the text's ends, so a scroll too far stops
  // there.
  for (; lines > 0 && lines_.Next(v); --lines) {
  }
  for (; lines < 0 && lines_.Prev(v); ++lines) {
  }
  lines_.SetTop(v);
  KeepBottomFilled();
  UpdateScrollBars();
  widget_.viewport()->update();
}

// With a view 100 high and lines of 30, `last` and the two lines above it make 90; a third would
// make 120, so the walk stops before it.
View::Visual View::TopForBottom(Visual last) const {
  // As many lines above `last` as fit with it; `last` itself in any case.
  Visual top = last;
  qreal height = 0;
  lines_.Up(last, [&](const Visual& v, qreal lineHeight) {
    height += lineHeight;
    if (height > ViewHeight() && !(v == last)) return false;
    top = v;
    return true;
  });
  return top;
}

void View::KeepBottomFilled() {
  // No room is left empty below the text's end while lines above it are hidden.
  qreal filled = 0;
  Visual last;
  lines_.Down(lines_.Top(), [&](const Visual& v, qreal y, qreal height) {
    last = v;
    filled = y + height;
    return filled < ViewHeight();
  });
  // Still short after the walk means that the text ran out, so the top moves back up until `last`
  // is the bottom line.
  if (filled < ViewHeight()) lines_.SetTop(TopForBottom(last));
}

// Counts only lines that show whole, but at least one, so that a page key or page step still moves
// when a single line is taller than the view.
int View::LinesOnScreen() const {
  int lines = 0;
  lines_.Down(lines_.Top(), [&](const Visual&, qreal y, qreal height) {
    if (y + height > ViewHeight()) return false;
    ++lines;
    return true;
  });
  return std::max(1, lines);
}

void View::EnsureCaretVisible() {
  const Visual caret = lines_.VisualOf(selection_.Caret());
  const Visual top = lines_.Top();
  // A caret above the view becomes the top line; one below it, or cut off, becomes the bottom
  // line.
  if (caret < top) {
    lines_.SetTop(caret);
  } else {
    // Shown when its whole line is, or when it is on the top line.
    bool shown = false;
    lines_.Down(top, [&](const Visual& v, qreal y, qreal height) {
      if (y >= ViewHeight()) return false;
      if (v == caret) {
        shown = y + height <= ViewHeight() || v == top;
        return false;
      }
      return true;
    });
    if (!shown) lines_.SetTop(TopForBottom(caret));
  }
  if (!lines_.Wrap()) {
    const auto x = static_cast<int>(positions_.XOf(selection_.Caret()));
    const int width = static_cast<int>(TextWidth());
    // Leaves a third of the width beyond the caret, so that typing does not scroll at each
    // character: with width 300 and shift 0, a caret at 350 gives a shift of 150 and shows at 200.
    if (x < xOffset_) xOffset_ = std::max(0, x - width / 3);
    if (x > xOffset_ + width) xOffset_ = x - width + width / 3;
  } else {
    xOffset_ = 0;
  }
  UpdateScrollBars();
  widget_.viewport()->update();
}

void View::UpdateScrollBars() {
  // Set before the ranges too, since a smaller range can change a bar's value by itself.
  syncingBars_ = true;
  QScrollBar* vertical = widget_.verticalScrollBar();
  const int steps = static_cast<int>(std::min<Offset>(text_.Size(), kScrollSteps));
  vertical->setRange(0, steps);
  vertical->setPageStep(std::max(1, steps / 20));
  // The top's `line` is a byte offset, so this reverses the mapping in ScrollBarAction; wrapped
  // lines of one block share a value.
  vertical->setValue(text_.Size() > 0 ? static_cast<int>(lines_.Top().line * steps / text_.Size())
                                      : 0);
  QScrollBar* horizontal = widget_.horizontalScrollBar();
  if (lines_.Wrap()) {
    horizontal->setRange(0, 0);
  } else {
    // As wide as the widest line on screen, or as far as the view has gone.
    qreal widest = 0;
    lines_.Down(lines_.Top(), [&](const Visual& v, qreal y, qreal) {
      if (y >= ViewHeight()) return false;
      widest = std::max(widest, lines_.LineOf(v).naturalTextWidth());
      return true;
    });
    const int room = static_cast<int>(widest) - static_cast<int>(TextWidth());
    // The range must reach xOffset_, or setValue would clamp it and the bar would disagree with
    // the view.
    horizontal->setRange(0, std::max(xOffset_, std::max(0, room)));
    horizontal->setPageStep(static_cast<int>(TextWidth()));
    horizontal->setSingleStep(widget_.fontMetrics().averageCharWidth() * 2);
    horizontal->setValue(xOffset_);
  }
  syncingBars_ = false;
}

void View::ScrolledSideways() {
  if (syncingBars_) return;
  xOffset_ = widget_.horizontalScrollBar()->value();
  widget_.viewport()->update();
}

// In viewport coordinates: the caret's box when `next` equals `at`, otherwise the stretch between
// them, cut at the block's end. Null when the line is off screen, which Show relies on.
QRectF View::BoxOf(Offset at, Offset next) const {
  const Visual visual = lines_.VisualOf(at);
  const Visual top = lines_.Top();
  if (visual < top) return {};
  std::optional<qreal> shownAt;  // the line's top in the viewport, when on screen
  const qreal bottom = widget_.viewport()->height();
  lines_.Down(top, [&](const Visual& v, qreal y, qreal) {
    if (kMargin + y >= bottom) return false;
    if (v == visual) shownAt = kMargin + y;
    return !shownAt;
  });
  if (!shownAt) return {};
  const LaidOutLine& line = lines_.Block(visual.line);
  const QTextLine sub = line.layout.lineAt(visual.sub);
  const int byte = static_cast<int>(at - line.start);
  // The caret is where it shows in the composition, if any.
  const int position = next == at && at == selection_.Caret()
                           ? std::max(0, composition_.CaretInLayout(line))
                           : line.ToLayout(line.text.IndexOfByte(byte), true);
  const qreal x = sub.cursorToX(position);
  qreal width = widget_.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &widget_);
  if (next > at) {
    const int end = static_cast<int>(std::min(next - line.start, line.end - line.start));
    width = std::max<qreal>(
        1, std::abs(sub.cursorToX(line.ToLayout(line.text.IndexOfByte(end), false)) - x));
  }
  return QRectF(kMargin - xOffset_ + x, *shownAt, width, sub.height());
}

// A line that shows in part counts as shown here, unlike in EnsureCaretVisible.
void View::Show(Offset at) {
  if (!BoxOf(at, at).isNull()) return;
  lines_.SetTop(lines_.VisualOf(std::clamp<Offset>(at, 0, text_.Size())));
  KeepBottomFilled();
  UpdateScrollBars();
  widget_.viewport()->update();
}

void View::TellFormat() { lines_.SetFormat(widget_.font(), TextWidth()); }

void View::SetWrap(bool wrap) {
  if (wrap == lines_.Wrap()) return;
  lines_.SetWrap(wrap);
  xOffset_ = 0;
  // The wrapped line's number belongs to the old wrapping, so only the block is kept.
  lines_.SetTop({lines_.Top().line, 0});
  EnsureCaretVisible();
}

Offset View::HitTest(QPointF point) const {
  // The wrapped line under the point; the last one on screen below them all.
  Visual hit = lines_.Top();
  const qreal bottom = widget_.viewport()->height();
  lines_.Down(hit, [&](const Visual& v, qreal y, qreal height) {
    hit = v;
    const qreal below = kMargin + y + height;
    // Stops at the line holding the point, or at the first one cut off by the viewport's bottom; a
    // point above the top line hits the top line.
    return point.y() >= below && below <= bottom;
  });
  return positions_.HitInVisual(hit, point.x() - kMargin + xOffset_);
}

Offset View::Vertical(Offset at, int lines, qreal& goalX) const {
  // A negative goal means none is set yet; the caller stores the one found here, so that a run of
  // Up and Down keeps its column across short lines.
  if (goalX < 0) goalX = positions_.XOf(at);
  Visual v = lines_.VisualOf(at);
  for (; lines > 0; --lines) {
    if (!lines_.Next(v)) return text_.Size();
  }
  for (; lines < 0; ++lines) {
    if (!lines_.Prev(v)) return 0;
  }
  return positions_.HitInVisual(v, goalX);
}

void View::Edited(const textbuf::Notice&) noexcept {
  try {
    EnsureCaretVisible();
  } catch (...) {
    // An exception leaving a noexcept function would end the program, so it is kept while still
    // current.
    failures_.Keep();
  }
}

void View::Reset() noexcept {
  try {
    lines_.SetTop({});
    xOffset_ = 0;
    UpdateScrollBars();
    widget_.viewport()->update();
  } catch (...) {
    failures_.Keep();
  }
}

}  // namespace ui::qt
