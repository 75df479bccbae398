#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "EditFailures.h"
#include "Positions.h"
#include "text/CodePage.h"
#include "textbuf/TextDocument.h"

// The caret and the selection, and the last selection once it collapsed, which the primary
// selection (X11's middle-button paste) keeps handing out. It follows every change of the
// text: the selection in place before a change is kept as the last one, and after the change
// the caret goes to the end of what came in.
namespace ui::qt {

class Selection : public textbuf::TextDocument::Listener {
 public:
  // `page` is the text's page: the last selection's bytes, kept past a new text, keep theirs.
  Selection(const textbuf::TextBuffer& text, const text::CodePage& page, const Positions& positions,
            EditFailures& failures)
      : text_(text), page_(page), positions_(positions), failures_(failures) {}

  // The caret and the other end of the selection; equal when nothing is selected.
  Offset Caret() const { return caret_; }
  Offset Anchor() const { return anchor_; }
  Offset From() const { return std::min(caret_, anchor_); }
  Offset To() const { return std::max(caret_, anchor_); }
  bool Any() const { return caret_ != anchor_; }
  // Sets both ends as they are given (caret stops); a selection that collapses is kept as
  // the last one.
  void Set(Offset anchor, Offset caret);
  void SetAnchor(Offset anchor) { Set(anchor, caret_); }

  // The x that Up and Down keep; negative when not set.
  qreal GoalX() const { return goalX_; }
  void SetGoalX(qreal x) { goalX_ = x; }

  std::string SelectedBytes() const { return text_.Read(From(), To() - From()); }
  // What the primary selection hands out: the selection, or once it collapsed, the last one.
  std::string PrimaryBytes() const;
  // The page those bytes are in.
  const text::CodePage& PrimaryPage() const;
  // The selection is kept as the last one.
  void KeepAsLast();
  // A new selection: the last one goes.
  void ForgetLast();

  void Changing(bool newText) override;
  void Edited(const textbuf::Notice& notice) noexcept override;
  void Reset() noexcept override;

 private:
  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  const Positions& positions_;
  EditFailures& failures_;
  Offset caret_ = 0;
  Offset anchor_ = 0;
  qreal goalX_ = -1;
  // The last selection, once it collapsed: pieces of the text, or bytes after a new text.
  std::vector<textbuf::Piece> last_;
  std::string lastBytes_;
  const text::CodePage* lastBytesPage_ = nullptr;
};

}  // namespace ui::qt
