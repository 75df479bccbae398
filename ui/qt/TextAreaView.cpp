// The text area's view: its top line, scrolling, the scroll bars, and where a position shows.
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

#include "TextArea.h"
#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// The vertical scroll bar maps the text's bytes onto this many steps at most.
constexpr int kScrollSteps = 1 << 20;

}  // namespace

// The caret's width comes off as well as both margins, so a caret after the last character of a
// full line still has room. The result is at least 1, however narrow the viewport.
qreal TextArea::TextWidth() const {
  const int caret = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  return std::max(1, viewport()->width() - 2 * kMargin - caret);
}

qreal TextArea::ViewHeight() const { return std::max(1, viewport()->height() - 2 * kMargin); }

void TextArea::ScrollBarAction(int action) {
  // UpdateScrollBars moves the bars itself while this flag is set, and that must not scroll the
  // text again.
  if (syncingBars_) return;
  QScrollBar* bar = verticalScrollBar();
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
      // Scales the slider back to a byte: in a text of 4194304 bytes with 1048576 steps, position
      // 262144 gives byte 1048576. The product is taken as Offset because it would not fit an int.
      // An empty text has a maximum of 0.
      const Offset at =
          bar->maximum() > 0 ? Offset(bar->sliderPosition()) * Size() / bar->maximum() : 0;
      lines_.SetTop({textpos::BlockStartOf(buffer_, at, page_), 0});
      KeepBottomFilled();
      viewport()->update();
      break;
    }
  }
  // The top may have been set to a block's start or pulled up to fill the view, so the bar is put
  // where the text really stands.
  UpdateScrollBars();
}

void TextArea::ScrollBy(int lines) {
  Visual v = lines_.Top();
  for (; lines > 0 && lines_.Next(v); --lines) {
  }
  for (; lines < 0 && lines_.Prev(v); ++lines) {
  }
  lines_.SetTop(v);
  KeepBottomFilled();
  UpdateScrollBars();
  viewport()->update();
}

TextArea::Visual TextArea::TopForBottom(Visual last) {
  // As many lines above `last` as fit with it; `last` itself in any case.
  Visual top = last;
  qreal height = 0;
  // Heights add up from `last` upwards: with a view of 100 and lines of 30, the sums 30, 60 and 90
  // are taken and 120 is refused, so the top is two lines above `last`.
  lines_.Up(last, [&](const Visual& v, qreal lineHeight) {
    height += lineHeight;
    if (height > ViewHeight() && !(v == last)) return false;
    top = v;
    return true;
  });
  return top;
}

void TextArea::KeepBottomFilled() {
  // No room is left empty below the text's end while lines above it are hidden.
  qreal filled = 0;
  Visual last;
  lines_.Down(lines_.Top(), [&](const Visual& v, qreal y, qreal height) {
    last = v;
    filled = y + height;
    return filled < ViewHeight();
  });
  // The walk ended for want of lines, not of room, so `last` is the text's final line and goes to
  // the bottom.
  if (filled < ViewHeight()) lines_.SetTop(TopForBottom(last));
}

int TextArea::LinesOnScreen() {
  int lines = 0;
  lines_.Down(lines_.Top(), [&](const Visual&, qreal y, qreal height) {
    if (y + height > ViewHeight()) return false;
    ++lines;
    return true;
  });
  // Only whole lines count, but a page is at least one line, so paging still moves when a single
  // line is taller than the view.
  return std::max(1, lines);
}

void TextArea::EnsureCaretVisible() {
  const Visual caret = lines_.VisualOf(caret_);
  const Visual top = lines_.Top();
  if (caret < top) {
    lines_.SetTop(caret);
  } else {
    // Shown when its whole line is, or when it is on the top line.
    bool shown = false;
    lines_.Down(top, [&](const Visual& v, qreal y, qreal height) {
      if (y >= ViewHeight()) return false;
      if (v == caret) {
        // A line taller than the view never fits whole; on the top line it counts as shown.
        shown = y + height <= ViewHeight() || v == top;
        return false;
      }
      return true;
    });
    if (!shown) lines_.SetTop(TopForBottom(caret));
  }
  if (!lines_.Wrap()) {
    const auto x = static_cast<int>(XOf(caret_));
    const int width = static_cast<int>(TextWidth());
    // Going past an edge leaves a third of the width beyond the caret: with width 300 and offset
    // 0, a caret at 350 makes the offset 150, so it shows at 200.
    if (x < xOffset_) xOffset_ = std::max(0, x - width / 3);
    if (x > xOffset_ + width) xOffset_ = x - width + width / 3;
  } else {
    xOffset_ = 0;
  }
  UpdateScrollBars();
  viewport()->update();
}

void TextArea::UpdateScrollBars() {
  // Changing a bar's value makes the base call scrollContentsBy, which would take a half-updated
  // bar for the user's scrolling.
  syncingBars_ = true;
  QScrollBar* vertical = verticalScrollBar();
  const int steps = static_cast<int>(std::min<Offset>(Size(), kScrollSteps));
  vertical->setRange(0, steps);
  vertical->setPageStep(std::max(1, steps / 20));
  // The reverse of the mapping in ScrollBarAction, from the top line's byte to a step.
  vertical->setValue(Size() > 0 ? static_cast<int>(lines_.Top().line * steps / Size()) : 0);
  QScrollBar* horizontal = horizontalScrollBar();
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
    // The range includes the present offset, or the bar would cut its value short when only short
    // lines are on screen: offset 400 with room 150 needs a maximum of 400.
    horizontal->setRange(0, std::max(xOffset_, std::max(0, room)));
    horizontal->setPageStep(static_cast<int>(TextWidth()));
    horizontal->setSingleStep(fontMetrics().averageCharWidth() * 2);
    horizontal->setValue(xOffset_);
  }
  syncingBars_ = false;
}

void TextArea::scrollContentsBy(int dx, int) {
  if (syncingBars_ || dx == 0) return;
  xOffset_ = horizontalScrollBar()->value();
  viewport()->update();
}

// An equal `next` asks for the caret's box, a greater one for the character's. The result is a
// null rectangle when the line is off screen.
QRectF TextArea::BoxOf(Offset at, Offset next) const {
  const Visual visual = lines_.VisualOf(at);
  const Visual top = lines_.Top();
  if (visual < top) return {};
  std::optional<qreal> shownAt;  // the line's top in the viewport, when on screen
  const qreal bottom = viewport()->height();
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
  const int position = next == at && at == caret_
                           ? std::max(0, CaretInLayout(line))
                           : line.ToLayout(line.text.IndexOfByte(byte), true);
  const qreal x = sub.cursorToX(position);
  qreal width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  if (next > at) {
    // A character reaching past its block is measured only to the block's end, and the width is
    // kept to at least 1.
    const int end = static_cast<int>(std::min(next - line.start, line.end - line.start));
    width = std::max<qreal>(
        1, std::abs(sub.cursorToX(line.ToLayout(line.text.IndexOfByte(end), false)) - x));
  }
  return QRectF(kMargin - xOffset_ + x, *shownAt, width, sub.height());
}

QRect TextArea::CharacterBox(Offset at) const {
  at = StopAtOrBefore(at);
  // At the text's end there is no next character, so the caret's box is given.
  return BoxOf(at, at < Size() ? NextChar(at) : at).toAlignedRect();
}

void TextArea::Show(Offset at) {
  // A line only partly in the viewport already has a box, so the view stays as it is.
  if (!BoxOf(at, at).isNull()) return;
  lines_.SetTop(lines_.VisualOf(std::clamp<Offset>(at, 0, Size())));
  KeepBottomFilled();
  UpdateScrollBars();
  viewport()->update();
}

}  // namespace ui::qt
