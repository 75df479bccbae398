// Painting the text area: the lines on screen, the selection, the marks' boxes and the caret.
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

#include "TextArea.h"

namespace ui::qt {

namespace {

// A mark's box, on whole device pixels so that it is as crisp at 1.25 or 1.5 times as at 1:
// four edges of the same whole number of pixels, a pixel or more of air between them and the
// digits' ink, and a pixel or more of gap to what is beside the mark. `slot` is the room the
// mark takes in its line, `ink` the box of its digits.
void DrawMarkBox(QPainter& painter, const QRectF& slot, const QRectF& ink, const QColor& colour) {
  const QTransform toDevice = painter.deviceTransform();
  const QRectF deviceSlot = toDevice.mapRect(slot);
  const QRectF deviceInk = toDevice.mapRect(ink);
  const qreal scale = std::max<qreal>(1, toDevice.m11());
  // As thin as the text's strokes: one pixel up to 1.75 times.
  const int edge = std::max(1, static_cast<int>(scale + 0.25));
  const int air = std::max(1, static_cast<int>(scale));
  const int gap = air;
  // The digits' pixels, as many for the same digits wherever they fall between pixels, so
  // that equal marks have equal boxes.
  const int inkLeft = static_cast<int>(std::floor(deviceInk.left()));
  const int inkRight = inkLeft + static_cast<int>(std::ceil(deviceInk.width())) + 1;
  const int left =
      std::max(inkLeft - air - edge, static_cast<int>(std::ceil(deviceSlot.left())) + gap);
  const int right =
      std::min(inkRight + air + edge, static_cast<int>(std::floor(deviceSlot.right())) - gap);
  const int top = std::max(static_cast<int>(std::floor(deviceInk.top())) - air - edge,
                           static_cast<int>(std::ceil(deviceSlot.top())));
  const int bottom = std::min(static_cast<int>(std::ceil(deviceInk.bottom())) + air + edge,
                              static_cast<int>(std::floor(deviceSlot.bottom())));
  if (right - left < 2 * edge || bottom - top < 2 * edge) return;
  const QTransform fromDevice = toDevice.inverted();
  auto fill = [&](int x, int y, int width, int height) {
    painter.fillRect(fromDevice.mapRect(QRectF(x, y, width, height)), colour);
  };
  fill(left, top, right - left, edge);
  fill(left, bottom - edge, right - left, edge);
  fill(left, top + edge, edge, bottom - top - 2 * edge);
  fill(right - edge, top + edge, edge, bottom - top - 2 * edge);
}

}  // namespace

void TextArea::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colours = palette();
  constexpr int kMargin = View::kMargin;
  painter.setClipRect(QRect(0, kMargin, viewport()->width(), viewport()->height() - kMargin));
  const Offset selFrom = selection_.From();
  const Offset selTo = selection_.To();
  const Offset caret = selection_.Caret();
  QTextCharFormat selected;
  selected.setBackground(colours.brush(QPalette::Highlight));
  selected.setForeground(colours.brush(QPalette::HighlightedText));
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  const bool drawCaret = hasFocus() && caretShown_;

  std::optional<QRectF> digitInk;  // of the marks' digits, around their baseline

  // A block is drawn whole, at the first of its wrapped lines on screen.
  auto paintBlock = [&](const LaidOutLine& line, QPointF origin) {
    QList<QTextLayout::FormatRange> selections;
    if (selFrom < line.Next() && selTo > line.start) {
      const auto from =
          static_cast<int>(std::clamp(selFrom - line.start, Offset{0}, line.end - line.start));
      const auto to =
          static_cast<int>(std::clamp(selTo - line.start, Offset{0}, line.end - line.start));
      const int first = line.ToLayout(line.text.IndexOfByte(from), true);
      // A selected line break shows as a selected space at the line's end.
      const int last = line.ToLayout(line.text.IndexOfByte(to), false);
      if (last > first) selections.append({first, last - first, selected});
      if (selTo > line.end && line.hasBreak) {
        const QTextLine end = line.layout.lineAt(line.layout.lineCount() - 1);
        const qreal x = end.cursorToX(line.ToLayout(line.text.Display().size(), true));
        painter.fillRect(QRectF(origin.x() + x, origin.y() + end.y(),
                                fontMetrics().horizontalAdvance(QLatin1Char(' ')), end.height()),
                         colours.brush(QPalette::Highlight));
      }
    }
    painter.setPen(colours.color(QPalette::Text));
    line.layout.draw(&painter, origin, selections);
    // The marks' boxes.
    for (const LineText::Mark& mark : line.text.Marks()) {
      const QTextLine sub = line.layout.lineForTextPosition(line.ToLayout(mark.start + 1, true));
      if (!sub.isValid()) continue;
      if (!digitInk) {
        digitInk = QFontMetricsF(lines_.Cache().MarkFont()).tightBoundingRect("0123456789ABCDEF");
      }
      const int end = mark.start + mark.length;
      // Positions in the layout, which holds an input method's composition too.
      const qreal x1 = sub.cursorToX(line.ToLayout(mark.start + 1, true));
      const qreal x2 = sub.cursorToX(line.ToLayout(end - 1, true));
      const qreal d1 = sub.cursorToX(line.ToLayout(mark.start + 2, true));
      const qreal d2 = sub.cursorToX(line.ToLayout(end - 2, true));
      const qreal top = origin.y() + sub.y();
      const qreal baseline = top + sub.ascent();
      const Offset byte = line.start + line.text.ByteOfIndex(mark.start);
      const bool inSelection = byte >= selFrom && byte < selTo;
      DrawMarkBox(painter,
                  QRectF(origin.x() + std::min(x1, x2), top, std::abs(x2 - x1), sub.height()),
                  QRectF(origin.x() + std::min(d1, d2), baseline + digitInk->top(),
                         std::abs(d2 - d1), digitInk->height()),
                  colours.color(inSelection ? QPalette::HighlightedText : QPalette::Text));
    }
    if (drawCaret && caret >= line.start && caret <= line.end &&
        composition_.CaretInLayout(line) >= 0) {
      painter.setPen(colours.color(QPalette::Text));
      line.layout.drawCursor(&painter, origin, composition_.CaretInLayout(line), caretWidth);
    }
  };
  const VisualLines::Visual top = lines_.Top();
  const qreal bottom = viewport()->height();
  lines_.Down(top, [&](const VisualLines::Visual& v, qreal y, qreal) {
    if (kMargin + y >= bottom) return false;
    if (v.sub == 0 || v == top) {
      const LaidOutLine& line = lines_.Block(v.line);
      paintBlock(line,
                 QPointF(kMargin - view_.XOffset(), kMargin + y - line.layout.lineAt(v.sub).y()));
    }
    return true;
  });
}

}  // namespace ui::qt
