#include "EditFailures.h"

#include <QTimer>
#include <new>
#include <stdexcept>

#include "text/ReportText.h"

namespace ui::qt {

void EditFailures::ReportCurrent() noexcept {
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

void EditFailures::ReportLater(QObject* context, std::exception_ptr failure) noexcept {
  // Room for setting the report up; the report takes the reserve again.
  sys::ReleaseReserve();
  try {
    QTimer::singleShot(0, context, [this, failure] {
      try {
        std::rethrow_exception(failure);
      } catch (...) {
        ReportCurrent();
      }
    });
  } catch (...) {
    // Not even that: the text stays as it is, and the next paint tries again.
  }
}

}  // namespace ui::qt
