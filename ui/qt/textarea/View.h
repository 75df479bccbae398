#pragma once

#include <QPointF>
#include <QRectF>

#include "Composition.h"
#include "Positions.h"
#include "Selection.h"
#include "VisualLines.h"

class QAbstractScrollArea;

// What the text area's viewport shows: the top line (kept by the lines), how far an unwrapped
// text is scrolled sideways, the scroll bars, where a position shows and the position under a
// point. It tells the lines the font and the width they are laid out in, and after every
// change of the text brings the caret into view.
namespace ui::qt {

class View : public textbuf::TextDocument::Listener {
 public:
  using Visual = VisualLines::Visual;

  View(QAbstractScrollArea& widget, VisualLines& lines, const textbuf::TextBuffer& text,
       const text::CodePage& page, const Positions& positions, const Selection& selection,
       const Composition& composition, EditFailures& failures)
      : widget_(widget),
        lines_(lines),
        text_(text),
        page_(page),
        positions_(positions),
        selection_(selection),
        composition_(composition),
        failures_(failures) {}

  // Room between the frame and the text, as other text fields keep.
  static constexpr int kMargin = 4;

  // Tells the lines the font and the width they are laid out in, whenever either may change.
  void TellFormat();
  void SetWrap(bool wrap);
  // How far an unwrapped text is scrolled sideways, in pixels.
  int XOffset() const { return xOffset_; }

  // By whole wrapped lines (up when negative), and as a scroll bar asks.
  void ScrollBy(int lines);
  void ScrollBarAction(int action);
  // The horizontal bar moved.
  void ScrolledSideways();
  // The wrapped lines that fit on screen, at least one.
  int LinesOnScreen() const;
  void EnsureCaretVisible();
  void UpdateScrollBars();
  // Scrolls `at` into view unless it shows, without moving the caret.
  void Show(Offset at);

  // From the left of `at` to the left of `next` (the caret's width when they are equal), on
  // the wrapped line of `at`, in the viewport; empty while off screen. The caret's box is where
  // it shows in an input method's composition.
  QRectF BoxOf(Offset at, Offset next) const;
  QRectF CaretBox() const { return BoxOf(selection_.Caret(), selection_.Caret()); }
  // The caret stop nearest to a point of the viewport.
  Offset HitTest(QPointF point) const;
  // `lines` wrapped lines down (up when negative) from `at`, at `goalX`, which is set from
  // `at` when negative.
  Offset Vertical(Offset at, int lines, qreal& goalX) const;
  qreal ViewHeight() const;

  void Edited(const textbuf::Notice&) noexcept override;
  void Reset() noexcept override;

 private:
  qreal TextWidth() const;
  void KeepBottomFilled();
  Visual TopForBottom(Visual last) const;

  QAbstractScrollArea& widget_;
  VisualLines& lines_;
  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  const Positions& positions_;
  const Selection& selection_;
  const Composition& composition_;
  EditFailures& failures_;
  int xOffset_ = 0;
  bool syncingBars_ = false;
};

}  // namespace ui::qt
