#include "Selection.h"

namespace ui::qt {

namespace {

// The last selection that the primary selection keeps handing out when a new text replaces
// the old one: it is copied then, up to this size.
constexpr Offset kMostKeptSelectionBytes = Offset{16} << 20;

}  // namespace

void Selection::Set(Offset anchor, Offset caret) {
  if (anchor == caret && Any()) KeepAsLast();
  anchor_ = anchor;
  caret_ = caret;
}

std::string Selection::PrimaryBytes() const {
  if (Any()) return SelectedBytes();
  if (!last_.empty()) return text_.Read(last_);
  return lastBytes_;
}

const text::CodePage& Selection::PrimaryPage() const {
  if (Any() || !last_.empty() || lastBytes_.empty()) return page_.Resolved();
  return *lastBytesPage_;
}

void Selection::KeepAsLast() {
  // Held as pieces of the text, which edits leave alone: no bytes are copied. Kept whether or
  // not the platform hands a primary selection out: it asks the text area when it does.
  last_ = text_.PiecesOf(From(), To() - From());
  lastBytes_.clear();
}

void Selection::ForgetLast() {
  last_.clear();
  lastBytes_.clear();
}

void Selection::Changing(bool newText) {
  // The selection goes with the change: the primary selection keeps handing it out.
  if (Any()) KeepAsLast();
  if (!newText || last_.empty()) return;
  // The last selection's pieces end with the old text: its bytes are kept instead.
  if (textbuf::PieceTable::LengthOf(last_) <= kMostKeptSelectionBytes) {
    lastBytes_ = text_.Read(last_);
    // Still the old text's: the new one's page is taken after every part has seen it go.
    lastBytesPage_ = &page_.Resolved();
  }
  last_.clear();
}

void Selection::Edited(const textbuf::Notice& notice) noexcept {
  goalX_ = -1;
  try {
    // The lines are right by now. The change may have joined the bytes around its end into
    // one character.
    caret_ = anchor_ = positions_.StopAtOrBefore(notice.end);
  } catch (...) {
    caret_ = anchor_ = std::min(notice.end, text_.Size());
    failures_.Keep();
  }
}

void Selection::Reset() noexcept {
  caret_ = anchor_ = 0;
  goalX_ = -1;
}

}  // namespace ui::qt
