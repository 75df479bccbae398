#include "PointerInput.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ClipboardText.h"
#include "TextArea.h"
#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// How often the view scrolls while a drag holds the pointer outside it.
constexpr int kAutoScrollMilliseconds = 50;

const QString kAddressList = QStringLiteral("text/uri-list");

}  // namespace

PointerInput::PointerInput(TextArea& area, View& view, const VisualLines& lines,
                           const Positions& positions, Selection& selection)
    : area_(area), view_(view), lines_(lines), positions_(positions), selection_(selection) {
  autoScroll_ = new QTimer(&area);
  autoScroll_->setObjectName(QStringLiteral("autoScroll"));
  autoScroll_->setInterval(kAutoScrollMilliseconds);
  QObject::connect(autoScroll_, &QTimer::timeout, &area,
                   [this] { area_.Guarded([&] { AutoScroll(); }); });
}

bool PointerInput::Press(QMouseEvent& event) {
  // Whatever the button does, it acts on the text with the composition in it.
  area_.CommitComposition(true);
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  if (event.button() == Qt::LeftButton) {
    const bool tripleClick =
        sinceDoubleClick_.isValid() &&
        sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (event.position() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
    sinceDoubleClick_.invalidate();
    const Offset at = view_.HitTest(event.position());
    const bool inSelection = selection_.Any() && at >= selection_.From() && at <= selection_.To();
    if (!tripleClick && !shift && inSelection) {
      // Maybe the start of a drag of the selection; a click if the pointer does not go far.
      dragPending_ = true;
      pressAt_ = event.position();
      dragging_ = false;
      event.accept();
      return true;
    }
    if (tripleClick) {
      // The whole line, however many blocks it takes, with its CR LF.
      const textbuf::TextBuffer& text = area_.Buffer();
      const Offset start = textpos::LineStartOf(text, at);
      const Offset end = textpos::LineEndOf(text, start);
      unitFrom_ = lineFrom_ = start;
      unitTo_ = lineTo_ = end < text.Size() ? end + textpos::kLineBreakBytes : end;
      selection_.SetAnchor(start);
      area_.MoveCaret(unitTo_, true);
      unit_ = Unit::kLines;
    } else {
      area_.MoveCaret(at, shift);
      unit_ = Unit::kCharacters;
    }
    dragging_ = true;
    selection_.SetGoalX(-1);
    event.accept();
    return true;
  }
  if (event.button() == Qt::MiddleButton) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!area_.ReadOnly() && clipboard->supportsSelection()) {
      area_.MoveCaret(view_.HitTest(event.position()), false);
      area_.InsertFrom(clipboard->mimeData(QClipboard::Selection));
    }
    event.accept();
    return true;
  }
  return false;
}

void PointerInput::Move(QMouseEvent& event) {
  if (dragPending_ && (event.buttons() & Qt::LeftButton) &&
      (event.position() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // A composition begun since the press takes the selection's place: nothing is dragged.
    if (area_.CommitComposition(true) && !selection_.Any()) {
      dragPending_ = false;
      return;
    }
    return StartDrag();
  }
  if (!dragging_ || !(event.buttons() & Qt::LeftButton)) return;
  dragAt_ = event.position();
  // Past an edge, the view goes on scrolling while the pointer stays there.
  const QRectF view(area_.viewport()->rect());
  const bool outside = dragAt_.y() < 0 || dragAt_.y() >= view.height() ||
                       (!lines_.Wrap() && (dragAt_.x() < 0 || dragAt_.x() >= view.width()));
  if (!outside)
    autoScroll_->stop();
  else if (!autoScroll_->isActive())
    autoScroll_->start();
  DragTo(dragAt_);
}

void PointerInput::DragTo(QPointF point) {
  const Offset at = view_.HitTest(point);
  Offset anchor = selection_.Anchor();
  Offset caret = at;
  if (unit_ == Unit::kWords) {
    // The first word stays selected; the other end takes in the word under the pointer.
    const auto [first, second] = positions_.WordAround(at);
    anchor = at < unitFrom_ ? unitTo_ : unitFrom_;
    if (at < unitFrom_)
      caret = first;
    else if (at > unitTo_)
      caret = at == first ? first : second;
    else
      caret = unitTo_;
  } else if (unit_ == Unit::kLines) {
    // The line under the pointer, found again only when the pointer leaves it.
    const textbuf::TextBuffer& text = area_.Buffer();
    const bool inLine =
        at >= lineFrom_ &&
        (at < lineTo_ || (at == lineTo_ && at == text.Size() &&
                          !(at - lineFrom_ >= textpos::kLineBreakBytes &&
                            textpos::IsBreakAt(text, at - textpos::kLineBreakBytes))));
    if (!inLine) {
      lineFrom_ = textpos::LineStartOf(text, at);
      const Offset end = textpos::LineEndOf(text, lineFrom_);
      lineTo_ = end < text.Size() ? end + textpos::kLineBreakBytes : end;
    }
    anchor = lineFrom_ < unitFrom_ ? unitTo_ : unitFrom_;
    if (lineFrom_ < unitFrom_)
      caret = lineFrom_;
    else if (lineFrom_ > unitFrom_)
      caret = lineTo_;
    else
      caret = unitTo_;
  }
  if (anchor == selection_.Anchor() && caret == selection_.Caret()) return;
  selection_.SetAnchor(anchor);
  area_.MoveCaret(caret, true);
}

void PointerInput::AutoScroll() {
  if (!dragging_) return autoScroll_->stop();
  // A line at a time at the edge, one more for each line's height further away.
  const qreal height = area_.viewport()->height();
  const qreal y = dragAt_.y();
  const qreal beyond = y < 0 ? -y : y - height;
  if (y < 0 || y >= height) {
    const int lines = 1 + static_cast<int>(beyond / area_.fontMetrics().height());
    view_.ScrollBy(y < 0 ? -lines : lines);
  }
  DragTo(dragAt_);
}

void PointerInput::Release(QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return;
  dragging_ = false;
  autoScroll_->stop();
  if (dragPending_) {
    dragPending_ = false;
    area_.MoveCaret(view_.HitTest(event.position()), false);
  }
}

void PointerInput::FocusLost() {
  dragging_ = dragPending_ = false;
  autoScroll_->stop();
}

void PointerInput::StartDrag() {
  dragPending_ = false;
  dragFrom_ = selection_.From();
  dragTo_ = selection_.To();
  // The toolkit owns the drag once it runs: on X11 exec() returns as soon as the drop is sent,
  // and the target reads the text from the drag's data afterwards.
  auto* drag = new QDrag(&area_);
  auto* data = new ClipboardText(&area_, selection_.SelectedBytes(), area_.Page(), false);
  drag->setMimeData(data);
  const QPointer<ClipboardText> sent(data);
  dragData_ = data;
  droppedHere_ = false;
  const bool readOnly = area_.ReadOnly();
  const Qt::DropActions actions = readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
  const Qt::DropAction done = runDrag_
                                  ? runDrag_(*drag, actions)
                                  : drag->exec(actions, readOnly ? Qt::CopyAction : Qt::MoveAction);
  dragData_ = nullptr;
  if (droppedHere_) return;
  area_.SetSelection(dragFrom_, dragTo_);
  if (done != Qt::MoveAction || area_.ReadOnly() || sent.isNull()) return;
  // Moved into another program: the text goes from here once that program has read it.
  const std::uint64_t revision = area_.Document().Revision();
  const Offset from = dragFrom_;
  const Offset to = dragTo_;
  if (sent->WasRead()) return RemoveMoved(from, to, revision);
  sent->WhenRead([this, area = QPointer<TextArea>(&area_), from, to, revision] {
    // Out of the toolkit's answer to the reader, in the text area's own event.
    if (area)
      QTimer::singleShot(0, area, [this, area, from, to, revision] {
        if (area) area->Guarded([&] { RemoveMoved(from, to, revision); });
      });
  });
}

void PointerInput::RemoveMoved(Offset from, Offset to, std::uint64_t revision) {
  // Edited meanwhile: the text stays, as the user left it.
  if (area_.Document().Revision() != revision) return;
  area_.Replace(from, to - from, {}, textbuf::EditKind::kOther);
}

void PointerInput::DoubleClick(QMouseEvent& event) {
  // A double click may come without its press.
  area_.CommitComposition(true);
  if (event.button() != Qt::LeftButton) return;
  const Offset at = view_.HitTest(event.position());
  const auto [first, second] = positions_.WordAround(at);
  unitFrom_ = first;
  unitTo_ = second;
  selection_.SetAnchor(unitFrom_);
  area_.MoveCaret(unitTo_, true);
  sinceDoubleClick_.start();
  doubleClickAt_ = event.position();
  unit_ = Unit::kWords;
  dragging_ = true;
}

bool PointerInput::Wheel(QWheelEvent& event) {
  const QPoint angle = event.angleDelta();
  const QPoint pixels = event.pixelDelta();
  // Sideways turns scroll an unwrapped line through the base.
  if (std::abs(angle.x()) > std::abs(angle.y()) || (angle.y() == 0 && pixels.y() == 0))
    return false;
  if (event.phase() == Qt::ScrollBegin) wheelAngle_ = wheelPixels_ = 0;
  // Steps smaller than a notch, and a touchpad's pixels, add up until they make a line; a
  // turn the other way starts afresh.
  int lines = 0;
  if (pixels.y() != 0) {
    wheelAngle_ = 0;
    if ((wheelPixels_ < 0) != (pixels.y() < 0)) wheelPixels_ = 0;
    wheelPixels_ += pixels.y();
    const bool down = wheelPixels_ < 0;
    VisualLines::Visual v = lines_.Top();
    while (true) {
      VisualLines::Visual next = v;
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
  } else if (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    // By pages, a notch a page, as the toolkit's scroll areas do.
    wheelAngle_ = wheelPixels_ = 0;
    const int page = view_.LinesOnScreen();
    lines = std::clamp(-angle.y() * page / 120, -page, page);
  } else {
    wheelPixels_ = 0;
    if ((wheelAngle_ < 0) != (angle.y() < 0)) wheelAngle_ = 0;
    wheelAngle_ += angle.y() * QApplication::wheelScrollLines();
    lines = -(wheelAngle_ / 120);
    wheelAngle_ %= 120;
  }
  const VisualLines::Visual before = lines_.Top();
  if (lines != 0) view_.ScrollBy(lines);
  // At either end nothing is kept for later.
  if (lines != 0 && lines_.Top() == before) wheelAngle_ = wheelPixels_ = 0;
  event.accept();
  return true;
}

bool PointerInput::TakesDrop(const QDropEvent& event) const {
  return !area_.ReadOnly() && event.mimeData() != nullptr &&
         (event.mimeData()->hasText() || event.mimeData()->hasFormat(BytesFormatOf(area_.Page())));
}

// A drag that carries addresses is never text, whatever plain text comes with it (a file
// manager offers the file's address as text too). It is taken as a copy, so that no file
// manager takes a move as leave to remove the file; the drop acts once the drag is over.
bool PointerInput::AddressDragEvent(QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (data == nullptr || !data->hasFormat(kAddressList)) return false;
  // Read and judged as the drag comes in, and again at the drop; the moves in between keep
  // that answer, since reading another program's list asks that program each time.
  QByteArray list;
  if (event.type() != QEvent::DragMove) {
    list = data->data(kAddressList);
    addressesTaken_ = addressDrop_.takes && addressDrop_.takes(std::string_view(
                                                list.constData(), std::size_t(list.size())));
  }
  if (!addressesTaken_) {
    event.ignore();
    return true;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  if (event.type() == QEvent::Drop) {
    QTimer::singleShot(0, &area_, [this, list] {
      area_.Guarded([&] {
        if (addressDrop_.drop)
          addressDrop_.drop(std::string_view(list.constData(), std::size_t(list.size())));
      });
    });
  }
  return true;
}

void PointerInput::DragEnter(QDropEvent& event) {
  if (AddressDragEvent(event)) return;
  if (TakesDrop(event))
    event.acceptProposedAction();
  else
    event.ignore();
}

void PointerInput::DragMove(QDragMoveEvent& event) {
  if (AddressDragEvent(event)) return;
  if (!TakesDrop(event)) return event.ignore();
  area_.MoveCaret(view_.HitTest(event.position()), false);
  event.acceptProposedAction();
}

void PointerInput::Drop(QDropEvent& event) {
  if (AddressDragEvent(event)) return;
  if (!TakesDrop(event)) return event.ignore();
  if (dragData_ != nullptr && (event.mimeData() == dragData_ || event.source() == &area_)) {
    // Our own selection, by its bytes: moved, or copied with Ctrl; onto itself, nothing.
    droppedHere_ = true;
    const Offset at = view_.HitTest(event.position());
    const Offset count = dragTo_ - dragFrom_;
    if (event.dropAction() == Qt::MoveAction) {
      if (at >= dragFrom_ && at <= dragTo_)
        area_.SetSelection(dragFrom_, dragTo_);
      else
        area_.MoveText(dragFrom_, count, at);
    } else {
      area_.MoveCaret(at, false);
      area_.Replace(at, 0, area_.Buffer().Read(dragFrom_, count), textbuf::EditKind::kOther);
    }
    // The action stays the one the drag had: the drag's end must not take the text away.
    return event.accept();
  }
  area_.MoveCaret(view_.HitTest(event.position()), false);
  area_.InsertFrom(event.mimeData());
  event.acceptProposedAction();
}

}  // namespace ui::qt
