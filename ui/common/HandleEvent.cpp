#include <exception>
#include <new>
#include <stdexcept>

#include "sys/Memory.h"
#include "text/ReportText.h"
#include "ui/Application.h"

// The one boundary of every handler, the same on every back end: what a handler throws is
// reported, and goes no further. Memory running short inside it is reported too, and leaves
// the reserve to the dialogs.
void TApplication::HandleEvent(const TNotifyEvent& handler, TObject* sender) {
  try {
    const sys::AllocationGuard guard;
    handler(sender);
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

void TApplication::ReportFailure(std::exception_ptr failure) noexcept {
  // Given back first: even the report's text needs room.
  const sys::ReserveGivenBack room;
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      ShowException(std::runtime_error(text::TextTooLargeForMemo()));
    } catch (const std::length_error&) {
      ShowException(std::runtime_error(text::TextTooLargeForMemo()));
    } catch (const std::exception& shown) {
      ShowException(shown);
    } catch (...) {
      // A failure that carries no text of its own.
      ShowException(std::runtime_error("Erreur inattendue"));
    }
  } catch (...) {
    // Not even the report's text could be made: the program goes on without it.
  }
}
