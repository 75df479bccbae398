// The text area and the mouse: clicks, selecting by dragging (by characters, words or lines),
// dragging the selection, the middle button's paste and the wheel.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ClipboardText.h"
#include "InputText.h"
#include "TextArea.h"
#include "textpos/TextLines.h"

namespace ui::qt {

void TextArea::mousePressEvent(QMouseEvent* event) {
  // Whatever the button does, it acts on the text with the composition in it.
  CommitComposition(true);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton) {
    const bool tripleClick =
        sinceDoubleClick_.isValid() &&
        sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (event->position() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
    sinceDoubleClick_.invalidate();
    const Offset at = HitTest(event->position());
    const bool inSelection =
        HasSelection() && at >= std::min(caret_, anchor_) && at <= std::max(caret_, anchor_);
    if (!tripleClick && !shift && inSelection) {
      // Maybe the start of a drag of the selection; a click if the pointer does not go far.
      dragPending_ = true;
      pressAt_ = event->position();
      dragging_ = false;
      event->accept();
      return;
    }
    if (tripleClick) {
      // The whole line, however many blocks it takes, with its CR LF.
      const Offset start = textpos::LineStartOf(buffer_, at);
      const Offset end = textpos::LineEndOf(buffer_, start);
      unitFrom_ = dragLineFrom_ = start;
      unitTo_ = dragLineTo_ = end < Size() ? end + textpos::kLineBreakBytes : end;
      anchor_ = start;
      MoveCaret(unitTo_, true);
      dragUnit_ = DragUnit::kLines;
    } else {
      MoveCaret(at, shift);
      dragUnit_ = DragUnit::kCharacters;
    }
    dragging_ = true;
    goalX_ = -1;
    event->accept();
    return;
  }
  if (event->button() == Qt::MiddleButton) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!readOnly_ && clipboard->supportsSelection()) {
      MoveCaret(HitTest(event->position()), false);
      InsertFrom(clipboard->mimeData(QClipboard::Selection));
    }
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void TextArea::mouseMoveEvent(QMouseEvent* event) {
  if (dragPending_ && (event->buttons() & Qt::LeftButton) &&
      (event->position() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // A composition begun since the press takes the selection's place: nothing is dragged.
    if (CommitComposition(true) && !HasSelection()) {
      dragPending_ = false;
      return;
    }
    return StartDrag();
  }
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  dragAt_ = event->position();
  // Past an edge, the view goes on scrolling while the pointer stays there.
  const QRectF view(viewport()->rect());
  const bool outside = dragAt_.y() < 0 || dragAt_.y() >= view.height() ||
                       (!lines_.Wrap() && (dragAt_.x() < 0 || dragAt_.x() >= view.width()));
  if (!outside)
    autoScroll_->stop();
  else if (!autoScroll_->isActive())
    autoScroll_->start();
  DragTo(dragAt_);
}

void TextArea::DragTo(QPointF point) {
  const Offset at = HitTest(point);
  Offset anchor = anchor_;
  Offset caret = at;
  if (dragUnit_ == DragUnit::kWords) {
    // The first word stays selected; the other end takes in the word under the pointer.
    const auto [first, second] = WordAround(at);
    anchor = at < unitFrom_ ? unitTo_ : unitFrom_;
    if (at < unitFrom_)
      caret = first;
    else if (at > unitTo_)
      caret = at == first ? first : second;
    else
      caret = unitTo_;
  } else if (dragUnit_ == DragUnit::kLines) {
    // The line under the pointer, found again only when the pointer leaves it.
    const bool inLine =
        at >= dragLineFrom_ &&
        (at < dragLineTo_ || (at == dragLineTo_ && at == Size() &&
                              !(at - dragLineFrom_ >= textpos::kLineBreakBytes &&
                                textpos::IsBreakAt(buffer_, at - textpos::kLineBreakBytes))));
    if (!inLine) {
      dragLineFrom_ = textpos::LineStartOf(buffer_, at);
      const Offset end = textpos::LineEndOf(buffer_, dragLineFrom_);
      dragLineTo_ = end < Size() ? end + textpos::kLineBreakBytes : end;
    }
    anchor = dragLineFrom_ < unitFrom_ ? unitTo_ : unitFrom_;
    if (dragLineFrom_ < unitFrom_)
      caret = dragLineFrom_;
    else if (dragLineFrom_ > unitFrom_)
      caret = dragLineTo_;
    else
      caret = unitTo_;
  }
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  MoveCaret(caret, true);
}

void TextArea::AutoScroll() {
  if (!dragging_) return autoScroll_->stop();
  // A line at a time at the edge, one more for each line's height further away.
  const qreal height = viewport()->height();
  const qreal y = dragAt_.y();
  const qreal beyond = y < 0 ? -y : y - height;
  if (y < 0 || y >= height) {
    const int lines = 1 + static_cast<int>(beyond / fontMetrics().height());
    ScrollBy(y < 0 ? -lines : lines);
  }
  DragTo(dragAt_);
}

void TextArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  autoScroll_->stop();
  if (dragPending_) {
    dragPending_ = false;
    MoveCaret(HitTest(event->position()), false);
  }
}

void TextArea::StartDrag() {
  dragPending_ = false;
  dragFrom_ = std::min(caret_, anchor_);
  dragTo_ = std::max(caret_, anchor_);
  // The toolkit owns the drag once it runs: on X11 exec() returns as soon as the drop is sent,
  // and the target reads the text from the drag's data afterwards.
  auto* drag = new QDrag(this);
  auto* data = new ClipboardText(this, SelectedBytes(), false);
  drag->setMimeData(data);
  const QPointer<ClipboardText> sent(data);
  dragData_ = data;
  droppedHere_ = false;
  const Qt::DropActions actions = readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
  const Qt::DropAction done =
      runDrag_ ? runDrag_(*drag, actions)
               : drag->exec(actions, readOnly_ ? Qt::CopyAction : Qt::MoveAction);
  dragData_ = nullptr;
  if (droppedHere_) return;
  SetSelection(dragFrom_, dragTo_);
  if (done != Qt::MoveAction || readOnly_ || sent.isNull()) return;
  // Moved into another program: the text goes from here once that program has read it.
  const std::uint64_t revision = document_.Revision();
  const Offset from = dragFrom_;
  const Offset to = dragTo_;
  if (sent->WasRead()) return RemoveMoved(from, to, revision);
  sent->WhenRead([area = QPointer<TextArea>(this), from, to, revision] {
    // Out of the toolkit's answer to the reader, in the text area's own event.
    if (area)
      QTimer::singleShot(0, area, [area, from, to, revision] {
        if (area) area->RemoveMoved(from, to, revision);
      });
  });
}

void TextArea::RemoveMoved(Offset from, Offset to, std::uint64_t revision) {
  // Edited meanwhile: the text stays, as the user left it.
  if (document_.Revision() != revision) return;
  Replace(from, to - from, {}, textbuf::EditKind::kOther);
}

void TextArea::MoveText(Offset from, Offset count, Offset to) {
  if (readOnly_) return;
  // The caret goes after the moved text, as after any drop.
  ChangeText([&] { document_.Move(from, count, to); });
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click may come without its press.
  CommitComposition(true);
  if (event->button() != Qt::LeftButton) return;
  const Offset at = HitTest(event->position());
  const LaidOutLine& line = lines_.BlockOf(at);
  const auto [first, second] = line.text.WordAround(static_cast<int>(at - line.start));
  const Offset start = line.start;
  unitFrom_ = start + first;
  unitTo_ = start + second;
  anchor_ = unitFrom_;
  MoveCaret(unitTo_, true);
  sinceDoubleClick_.start();
  doubleClickAt_ = event->position();
  dragUnit_ = DragUnit::kWords;
  dragging_ = true;
}

void TextArea::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const QPoint pixels = event->pixelDelta();
  // Sideways turns scroll an unwrapped line through the base.
  if (std::abs(angle.x()) > std::abs(angle.y()) || (angle.y() == 0 && pixels.y() == 0))
    return QAbstractScrollArea::wheelEvent(event);
  if (event->phase() == Qt::ScrollBegin) wheelAngle_ = wheelPixels_ = 0;
  // Steps smaller than a notch, and a touchpad's pixels, add up until they make a line; a
  // turn the other way starts afresh.
  int lines = 0;
  if (pixels.y() != 0) {
    wheelAngle_ = 0;
    if ((wheelPixels_ < 0) != (pixels.y() < 0)) wheelPixels_ = 0;
    wheelPixels_ += pixels.y();
    const bool down = wheelPixels_ < 0;
    Visual v = lines_.Top();
    while (true) {
      Visual next = v;
      if (down ? !lines_.Next(next) : !lines_.Prev(next)) {
        wheelPixels_ = 0;
        break;
      }
      const qreal height = lines_.HeightOf(down ? v : next);
      if (std::abs(wheelPixels_) < height) break;
      wheelPixels_ += down ? height : -height;
      lines += down ? 1 : -1;
      v = next;
    }
  } else if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    // By pages, a notch a page, as the toolkit's scroll areas do.
    wheelAngle_ = wheelPixels_ = 0;
    const int page = LinesOnScreen();
    lines = std::clamp(-angle.y() * page / 120, -page, page);
  } else {
    wheelPixels_ = 0;
    if ((wheelAngle_ < 0) != (angle.y() < 0)) wheelAngle_ = 0;
    wheelAngle_ += angle.y() * QApplication::wheelScrollLines();
    lines = -(wheelAngle_ / 120);
    wheelAngle_ %= 120;
  }
  const Visual before = lines_.Top();
  if (lines != 0) ScrollBy(lines);
  // At either end nothing is kept for later.
  if (lines != 0 && lines_.Top() == before) wheelAngle_ = wheelPixels_ = 0;
  event->accept();
}

}  // namespace ui::qt
