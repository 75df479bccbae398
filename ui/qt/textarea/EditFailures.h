#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "sys/Memory.h"

class QObject;

// The text area's failures: what its handlers throw goes to the window layer's failure report
// (memory running short as "Le texte dépasse la capacité du mémo"), never across the toolkit's
// event loop; what a part throws while it follows a change of the text is kept until every
// part has been told, then thrown to the change's caller.
namespace ui::qt {

class EditFailures {
 public:
  using Report = std::function<void(const std::exception&)>;
  // Without a report, failures are logged.
  void SetReport(Report report) { report_ = std::move(report); }

  // Runs `action`; what it throws goes to the report.
  template <class Action>
  void Guarded(Action&& action) noexcept {
    try {
      const sys::AllocationGuard guard;
      action();
    } catch (...) {
      ReportCurrent();
    }
  }
  // Reports the exception being handled. Never throws.
  void ReportCurrent() noexcept;
  // Reports `failure` once the event being handled is done: from a paint, where no box can
  // open. Never throws.
  void ReportLater(QObject* context, std::exception_ptr failure) noexcept;

  // Keeps the exception being handled (the first one) while a change is told.
  void Keep() noexcept {
    if (!kept_) kept_ = std::current_exception();
  }
  // Runs a change of the text; what a part kept while following it is thrown here.
  template <class Action>
  void RunChange(Action&& change) {
    change();
    if (kept_) std::rethrow_exception(std::exchange(kept_, nullptr));
  }

 private:
  Report report_;
  std::exception_ptr kept_;
};

}  // namespace ui::qt
