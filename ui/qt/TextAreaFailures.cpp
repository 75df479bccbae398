// The guard around the text area's handlers: nothing they throw crosses the toolkit's event
// loop, which would end the program with the user's text.
#include <QTimer>
#include <new>
#include <stdexcept>

#include "TextArea.h"
#include "sys/Memory.h"
#include "text/ReportText.h"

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
      // Room for setting the report up; the report takes the reserve again.
      sys::ReleaseReserve();
      try {
        QTimer::singleShot(0, this, [this, failure = std::current_exception()] {
          try {
            std::rethrow_exception(failure);
          } catch (...) {
            ReportFailure();
          }
        });
      } catch (...) {
        // Not even that: the text stays as it is, and the next paint tries again.
      }
    }
    return handled;
  }
  Guarded([&] { handled = QAbstractScrollArea::viewportEvent(event); });
  return handled;
}

void TextArea::ReportFailure() noexcept {
  // Given back first: even the report's text needs room.
  const sys::ReserveGivenBack room;
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      throw std::runtime_error(text::TextTooLargeForMemo());
    } catch (const std::length_error&) {
      throw std::runtime_error(text::TextTooLargeForMemo());
    }
  } catch (const std::exception& failure) {
    try {
      if (report_)
        report_(failure);
      else
        qWarning("%s", failure.what());
    } catch (...) {
      // The report itself failed: the text stays as it is, and the program goes on.
    }
  } catch (...) {
    try {
      const std::runtime_error unknown("?");
      if (report_) report_(unknown);
    } catch (...) {
    }
  }
}

}  // namespace ui::qt
