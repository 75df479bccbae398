#pragma once

#include <exception>

namespace ui::qt {

// Reports `failure` through the failure report once the event being handled is done: from a
// paint, or from a thread other than the window's, where no box can open. Never throws.
void ReportLater(std::exception_ptr failure) noexcept;

}  // namespace ui::qt
