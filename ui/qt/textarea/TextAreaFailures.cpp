// The guard around the text area's handlers: nothing they throw crosses the toolkit's event
// loop, which would end the program with the user's text.
#include "TextArea.h"
#include "sys/Memory.h"

namespace ui::qt {

bool TextArea::event(QEvent* event) {
  bool handled = true;
  Guarded([&] { handled = HandleEvent(event); });
  return handled;
}

bool TextArea::viewportEvent(QEvent* event) {
  bool handled = true;
  if (event->type() == QEvent::Paint) {
    // No box can open while the viewport paints: the report follows once it is done.
    try {
      const sys::AllocationGuard guard;
      handled = QAbstractScrollArea::viewportEvent(event);
    } catch (...) {
      failures_.ReportLater(this, std::current_exception());
    }
    return handled;
  }
  Guarded([&] { handled = QAbstractScrollArea::viewportEvent(event); });
  return handled;
}

}  // namespace ui::qt
