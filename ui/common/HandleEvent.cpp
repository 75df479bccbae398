#include <exception>
#include <stdexcept>

#include "ui/Application.h"

// The one boundary of every handler, the same on every back end: what a handler throws is
// reported, and goes no further.
void TApplication::HandleEvent(const TNotifyEvent& handler, TObject* sender) {
  try {
    handler(sender);
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    // A failure that carries no text of its own.
    ShowException(std::runtime_error("Erreur inattendue"));
  }
}
