// The text area as the document's last listener: what every change of the text does to the
// caret, the selection, the view and what others are told, in one place and one order, so
// that no way of changing the text has to do it by hand.
#include <QScrollBar>

#include "AccessibleEdit.h"
#include "TextArea.h"

namespace ui::qt {

namespace {

// The last selection that the primary selection keeps handing out when a new text replaces
// the old one: it is copied then, up to this size.
constexpr Offset kMostKeptSelectionBytes = Offset{16} << 20;

}  // namespace

void TextArea::Changing(bool newText) {
  // The selection goes with the change: the primary selection keeps handing it out.
  if (HasSelection()) KeepLastSelection();
  if (!newText || lastSelection_.empty()) return;
  // The last selection's pieces end with the old text: its bytes are kept instead.
  if (textbuf::PieceTable::LengthOf(lastSelection_) <= kMostKeptSelectionBytes)
    lastSelectionBytes_ = buffer_.Read(lastSelection_);
  lastSelection_.clear();
}

void TextArea::Edited(const textbuf::Notice& notice) noexcept {
  try {
    // The lines and the character index are right by now. The caret goes to the end of the
    // new text; the change may have joined the bytes around it into one character.
    caret_ = anchor_ = StopAtOrBefore(notice.end);
    if (!preedit_.isEmpty()) UpdatePreedit();
    goalX_ = -1;
    RestartBlink();
    EnsureCaretVisible();
    // Assistive technologies: what went and what came, then the caret.
    if (sink_->Listening()) {
      TellEdit(this, *sink_, buffer_, characters_, page_, notice.change, notice.removed);
      TellCaret();
    }
    emit changed();
  } catch (...) {
    // Thrown to the change's caller once the document has told every listener.
    failure_ = std::current_exception();
  }
}

void TextArea::Reset() noexcept {
  // A new whole text: the text area follows every edit itself, so nothing else resets it.
  try {
    caret_ = anchor_ = 0;
    if (!preedit_.isEmpty()) UpdatePreedit();
    goalX_ = -1;
    lines_.SetTop({});
    xOffset_ = 0;
    UpdateScrollBars();
    viewport()->update();
    if (sink_->Listening()) {
      QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
      sink_->Send(event);
    }
    emit changed();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace ui::qt
