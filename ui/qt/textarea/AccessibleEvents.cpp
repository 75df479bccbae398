/*
 * Turns text changes and caret moves into Qt accessibility events for the sink, converting the
 * selection's offsets to character positions. The two listener calls may not throw, so whatever
 * fails inside them is kept in the failure store.
 */
#include "AccessibleEvents.h"

#include "AccessibleEdit.h"

namespace ui::qt {

void AccessibleEvents::TellCaret() {
  const bool hadSelection = toldSelection_;
  // Updated before the listening check, so a selection that goes while none listens is not
  // announced as just gone later.
  toldSelection_ = selection_.Any();
  if (!sink_->Listening()) return;
  const auto caret = static_cast<int>(characters_.CharacterOf(selection_.Caret()));
  if (selection_.Any() || hadSelection) {
    const auto from = static_cast<int>(characters_.CharacterOf(selection_.From()));
    const auto to = static_cast<int>(characters_.CharacterOf(selection_.To()));
    QAccessibleTextSelectionEvent event(&area_, from, to);
    event.setCursorPosition(caret);
    sink_->Send(event);
  }
  QAccessibleTextCursorEvent event(&area_, caret);
  sink_->Send(event);
}

void AccessibleEvents::Edited(const textbuf::Notice& notice) noexcept {
  try {
    if (!sink_->Listening()) return;
    TellEdit(&area_, *sink_, text_, characters_, page_, notice.change, notice.removed);
    TellCaret();
  } catch (...) {
    failures_.Keep();
  }
}

void AccessibleEvents::Reset() noexcept {
  try {
    if (!sink_->Listening()) return;
    // Position 0 and two empty strings: the event carries neither the old text nor the new.
    QAccessibleTextUpdateEvent event(&area_, 0, QString(), QString());
    sink_->Send(event);
  } catch (...) {
    failures_.Keep();
  }
}

}  // namespace ui::qt
