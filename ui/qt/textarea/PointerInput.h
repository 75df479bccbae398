#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <cstdint>
#include <functional>
#include <string_view>

#include "View.h"

class QDrag;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QTimer;
class QWheelEvent;

// What the pointer does in the text area: clicks, selecting by dragging (by characters, or
// by whole words or lines after a double or triple click, the view scrolling while the
// pointer is held outside it), dragging the selection and dropping text or addresses, the
// middle button's paste and the wheel. It acts through the text area's commands, as keys do.
namespace ui::qt {

class TextArea;

class PointerInput {
 public:
  PointerInput(TextArea& area, View& view, const VisualLines& lines, const Positions& positions,
               Selection& selection);

  // Runs a drag of selected text with the actions it offers and tells what became of it; by
  // default the window system's drag (tests drop it themselves).
  using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)>;
  void SetDragRunner(DragRunner runner) { runDrag_ = std::move(runner); }
  // What becomes of a drag of addresses (text/uri-list, as file managers drag files): `takes`
  // tells whether the text area would take the list, `drop` gets it once the drop is over.
  // Without them such a drag is refused; an address never becomes text.
  struct AddressDrop {
    std::function<bool(std::string_view uriList)> takes;
    std::function<void(std::string_view uriList)> drop;
  };
  void SetAddressDrop(AddressDrop drop) { addressDrop_ = std::move(drop); }

  // Each false when the event is left to the base.
  bool Press(QMouseEvent& event);
  void Move(QMouseEvent& event);
  void Release(QMouseEvent& event);
  void DoubleClick(QMouseEvent& event);
  bool Wheel(QWheelEvent& event);
  void DragEnter(QDropEvent& event);
  void DragMove(QDragMoveEvent& event);
  void Drop(QDropEvent& event);
  // The focus went: a drag whose release went elsewhere ends.
  void FocusLost();

 private:
  enum class Unit { kCharacters, kWords, kLines };

  void DragTo(QPointF point);
  void AutoScroll();
  // Drags the selection: within the text it moves (one step) or, with Ctrl, is copied.
  void StartDrag();
  // Takes the text moved into another program out, unless the text changed since the drag.
  void RemoveMoved(Offset from, Offset to, std::uint64_t revision);
  // A drag of addresses: taken whole as a copy, or refused. False for any other drag.
  bool AddressDragEvent(QDropEvent& event);
  bool TakesDrop(const QDropEvent& event) const;

  TextArea& area_;
  View& view_;
  const VisualLines& lines_;
  const Positions& positions_;
  Selection& selection_;

  bool dragging_ = false;  // the selection follows the pointer
  Unit unit_ = Unit::kCharacters;
  Offset unitFrom_ = 0;  // the word or line that the drag started on
  Offset unitTo_ = 0;
  Offset lineFrom_ = 0;  // the last line found during a drag by lines, with its break
  Offset lineTo_ = 0;
  QPointF dragAt_;      // the pointer in the viewport
  QTimer* autoScroll_;  // named "autoScroll", so that tests can drive it
  QElapsedTimer sinceDoubleClick_;
  QPointF doubleClickAt_;

  bool dragPending_ = false;  // pressed in the selection: a drag, or a click on release
  QPointF pressAt_;
  Offset dragFrom_ = 0;  // the dragged text
  Offset dragTo_ = 0;
  const QMimeData* dragData_ = nullptr;  // while our own drag runs
  bool droppedHere_ = false;
  DragRunner runDrag_;
  AddressDrop addressDrop_;
  bool addressesTaken_ = false;  // the answer for the drag of addresses over the text area

  int wheelAngle_ = 0;     // what the wheel turned, times the lines per notch, not yet scrolled
  qreal wheelPixels_ = 0;  // what a touchpad moved, not yet scrolled
};

}  // namespace ui::qt
