#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "AccessibilitySink.h"
#include "VisualLines.h"
#include "sys/Memory.h"
#include "text/CodePage.h"
#include "textbuf/TextDocument.h"
#include "textpos/CharacterIndex.h"

class QDrag;
class QMenu;
class QMimeData;
class QPainter;
class QTimer;

namespace ui::qt {

// A multi-line text area over a byte buffer. Only the lines on screen are ever laid out: the
// view is anchored at a line's start offset and one of its wrapped lines, so no height of
// the whole text is ever measured, and a text of any size is shown at once. Positions are
// byte offsets into the text; the caret stops only between whole characters (a CR LF and a
// mark each count as one) at grapheme cluster boundaries.
//
// Its parts, each in a file of its own: the text and its edits, the caret and the selection
// (TextArea.cpp); the view's top line, scrolling and where things show (TextAreaView.cpp,
// over VisualLines); caret moves by characters, words and lines (TextAreaMoves.cpp);
// painting (TextAreaPaint.cpp); the mouse and drags (TextAreaMouse.cpp); the clipboard
// (TextAreaClipboard.cpp); the menu (TextAreaMenu.cpp); keys (TextAreaKeys.cpp); drops and
// input methods (TextAreaInput.cpp); the guard around every handler (TextAreaFailures.cpp).
// Every change of the text goes through the document (the edits' one gateway, Replace, and
// undo, redo, a move and a new text), which tells its listeners in this order: the laid-out
// lines, the character index, then the text area itself (TextAreaNotices.cpp), which keeps
// the last selection before the change and after it places the caret, lays the composition
// out again, shows the caret, tells assistive technologies and raises `changed`.
class TextArea : public QAbstractScrollArea, private textbuf::TextDocument::Listener {
  Q_OBJECT

 public:
  explicit TextArea(QWidget* parent = nullptr);
  ~TextArea() override;

  // A new whole text, adopted without a copy, with a fresh undo history; `changed` follows once.
  void SetText(std::string&& bytes);
  void SetText(std::string_view bytes) { SetText(std::string(bytes)); }
  void SetText(const char* bytes) { SetText(std::string_view(bytes)); }
  // The whole text: one copy.
  std::string Text() const { return buffer_.Text(); }
  Offset Size() const { return buffer_.Size(); }
  bool IsEmpty() const { return buffer_.Empty(); }
  const textbuf::TextBuffer& Buffer() const { return buffer_; }
  // The text's gateway: a change made through it, by any feature, is followed by the lines,
  // the character index and the text area as its own edits are (read only is the caller's
  // matter).
  textbuf::TextDocument& Document() { return document_; }

  bool WordWrap() const { return lines_.Wrap(); }
  void SetWordWrap(bool wrap);
  // Enter inserts a line break; otherwise it is left to the window (a default button).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool want) { wantReturns_ = want; }
  // Tab inserts a tab; otherwise it moves the focus.
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool want) { wantTabs_ = want; }
  // Nothing edits the text; selecting and copying still work.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  // The caret and the other end of the selection; equal when nothing is selected.
  Offset Caret() const { return caret_; }
  Offset Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // Both ends are moved to the nearest caret stop at or before them.
  void SetSelection(Offset anchor, Offset caret);
  std::string SelectedBytes() const;
  // What the primary selection hands out: the selection, or once it collapsed, the last one.
  std::string PrimaryBytes() const;

  void Undo();
  void Redo();
  // Puts `bytes` in place of [from, from + count), unless read only: the one gateway of every
  // edit, which all that follows the text is told of.
  void Replace(Offset from, Offset count, std::string_view bytes,
               textbuf::EditKind kind = textbuf::EditKind::kOther);
  void Cut();
  void Copy() const;
  void Paste();
  void DeleteSelection();
  void SelectAll();
  // Inserts text from the user in place of the selection, in the text's own form.
  void InsertInput(QStringView input, textbuf::EditKind kind = textbuf::EditKind::kOther);
  // Inserts what a paste or a drop brings in place of the selection: the program's own bytes
  // exactly where offered, else the plain text in the text's own form. Text offered that
  // cannot be read throws std::bad_alloc: the user is told, never left without a word.
  void InsertFrom(const QMimeData* data);

  // The menu of edit commands, each enabled only when it can act; the caller owns it.
  QMenu* CreateContextMenu();

  // For assistive technologies: character offsets, the word around a position, where a
  // character shows (in the viewport; empty when off screen), the position at a point of the
  // viewport, and scrolling a position into view without moving the caret.
  const textpos::CharacterIndex& Characters() const { return characters_; }
  // The blocks laid out so far, as kept.
  const LineLayoutCache& Layouts() const { return lines_.Cache(); }
  std::pair<Offset, Offset> WordAround(Offset at) const;
  // The wrapped line on screen that shows `at`, from its start to the next one's (after the
  // line break, for a line's last one); only its own block is laid out.
  std::pair<Offset, Offset> ShownLineAround(Offset at) const;
  QRect CharacterBox(Offset at) const;
  Offset ByteAt(QPoint point) const;
  void Show(Offset at);
  // Another destination for the accessibility events (tests record them).
  void SetAccessibilitySink(std::unique_ptr<AccessibilitySink> sink) { sink_ = std::move(sink); }
  // Runs a drag of selected text with the actions it offers and tells what became of it; by
  // default the window system's drag (tests drop it themselves).
  using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)>;
  void SetDragRunner(DragRunner runner) { runDrag_ = std::move(runner); }

  // What becomes of a drag of addresses (text/uri-list, as file managers drag files): `takes`
  // tells whether the text area would take the list, `drop` gets it once the drop is over.
  // Without them such a drag is refused; an address never becomes text.
  struct AddressDrop {
    std::function<bool(std::string_view uriList)> takes;
    std::function<void(std::string_view uriList)> drop;
  };
  void SetAddressDrop(AddressDrop drop) { addressDrop_ = std::move(drop); }

  // Where a failure inside one of the widget's handlers goes, the window layer's failure
  // report: memory running short comes as "Le texte dépasse la capacité du mémo". Without a
  // report it is logged. No exception leaves a handler of the widget.
  void SetFailureReport(std::function<void(const std::exception&)> report) {
    report_ = std::move(report);
  }

 signals:
  // Raised once after every change of the text.
  void changed();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  using Visual = VisualLines::Visual;
  // What assistive technologies ask and change runs through the guard and the edits here.
  friend class TextAreaAccessible;

  // The widget's own handling of `event`, which event() runs inside its guard.
  bool HandleEvent(QEvent* event);
  // Runs `action`; what it throws goes to the failure report, memory running short included.
  template <class Action>
  void Guarded(Action&& action) noexcept {
    try {
      const sys::AllocationGuard guard;
      action();
    } catch (...) {
      ReportFailure();
    }
  }
  // Reports the exception being handled.
  void ReportFailure() noexcept;

  void ScrollBarAction(int action);
  qreal TextWidth() const;
  // Tells the lines the font and the width they are laid out in, whenever either changes.
  void TellFormat() { lines_.SetFormat(font(), TextWidth()); }
  qreal ViewHeight() const;
  // The caret stop nearest to `x` (in line coordinates) on a wrapped line.
  Offset HitInVisual(const Visual& v, qreal x) const;
  // The caret stop nearest to a point of the viewport.
  Offset HitTest(QPointF point) const;
  qreal XOf(Offset at) const;

  // A step of LineText's from `at`, forward or back, crossing into the next or the previous
  // block at either end of one (a line break is one step).
  using Step = int (LineText::*)(int) const;
  Offset Forward(Offset at, Step step) const;
  Offset Back(Offset at, Step step) const;
  // Caret stops, character starts and word starts around a position.
  Offset NextStop(Offset at) const { return Forward(at, &LineText::NextStop); }
  Offset PrevStop(Offset at) const { return Back(at, &LineText::PrevStop); }
  Offset NextChar(Offset at) const { return Forward(at, &LineText::NextChar); }
  Offset PrevChar(Offset at) const { return Back(at, &LineText::PrevChar); }
  Offset NextWord(Offset at) const { return Forward(at, &LineText::NextWordStart); }
  Offset PrevWord(Offset at) const { return Back(at, &LineText::PrevWordStart); }
  Offset StopAtOrBefore(Offset at) const;
  Offset VisualLineStart(Offset at) const;
  Offset VisualLineEnd(Offset at) const;
  // `lines` wrapped lines down (up when negative), keeping the x that Up and Down keep.
  Offset Vertical(Offset at, int lines);

  void MoveCaret(Offset to, bool extend);
  // Undo (`back`) or redo.
  void StepHistory(bool back);
  // Deletes the selection, or else from the caret a step back or forward.
  void EraseBack(Step step);
  void EraseForward(Step step);
  // The same with `size` bytes that `write` puts straight into the text's storage.
  void Replace(Offset from, Offset count, std::size_t size,
               const textbuf::PieceTable::Writer& write, textbuf::EditKind kind);
  void ReplaceSelection(std::string_view bytes, textbuf::EditKind kind);
  // Runs a change of the document; what failed while the text area followed it is thrown
  // here, once every listener has been told.
  template <class Change>
  void ChangeText(Change&& change) {
    change();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  // The document's notices (TextAreaNotices.cpp).
  void Changing(bool newText) override;
  void Edited(const textbuf::Notice& notice) noexcept override;
  void Reset() noexcept override;
  void TellCaret();
  // The keys the text area acts on: one table (TextAreaKeys.cpp) that both read.
  struct KeyCommand;
  bool HandleKey(QKeyEvent* event);
  bool IsEditKey(QKeyEvent* event) const;

  void ScrollBy(int lines);
  void KeepBottomFilled();
  Visual TopForBottom(Visual last);
  int LinesOnScreen();
  void EnsureCaretVisible();
  void UpdateScrollBars();
  void SelectionChanged();
  void RestartBlink();
  // The caret's box in the viewport, or an empty one while the caret is off screen.
  QRectF CaretRect() const { return BoxOf(caret_, caret_); }
  // From the left of `at` to the left of `next` (the caret's width when they are equal), on
  // the wrapped line of `at`.
  QRectF BoxOf(Offset at, Offset next) const;
  // Lays the input method's composition out in the caret's line.
  void UpdatePreedit();
  // Ends the input method's composition, as the toolkit's own fields do before a click, a
  // menu or the focus going elsewhere: the platform is asked to commit it (`askPlatform`);
  // where it delivers nothing, the composition goes into the text as typed and the input
  // method starts afresh, so that the composed text is never lost. True when there was one.
  bool CommitComposition(bool askPlatform);
  // The layout position of the caret in its line: inside the composition while there is one.
  int CaretInLayout(const LaidOutLine& line) const;
  // A mouse drag: the selection follows the pointer by characters, or by whole words or lines
  // after a double or triple click; held outside the view, the view scrolls on a timer.
  void DragTo(QPointF point);
  void AutoScroll();
  void KeepLastSelection();
  // Drags the selection: within the text it moves (one step) or, with Ctrl, is copied.
  void StartDrag();
  void MoveText(Offset from, Offset count, Offset to);
  // A drag of addresses: taken whole as a copy, or refused.
  bool AddressDragEvent(QDropEvent* event);
  // Takes the text moved into another program out, unless the text changed since the drag.
  void RemoveMoved(Offset from, Offset to, std::uint64_t revision);

  // Room between the frame and the text, as other text fields keep.
  static constexpr int kMargin = 4;

  const text::CodePage& page_;
  // Every change of the text goes through the document, which tells the lines, the
  // character index and the text area itself, in that order; the buffer is read only.
  textbuf::TextDocument document_;
  const textbuf::TextBuffer& buffer_ = document_.Buffer();
  VisualLines lines_;
  textpos::CharacterIndex characters_;
  std::unique_ptr<AccessibilitySink> sink_ = std::make_unique<AccessibilitySink>();
  std::function<void(const std::exception&)> report_;
  std::exception_ptr failure_;  // from following a change, until the change's caller ends
  bool toldSelection_ = false;  // a selection was there when the caret was last told
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool readOnly_ = false;

  Offset caret_ = 0;
  Offset anchor_ = 0;
  qreal goalX_ = -1;  // the x that Up and Down keep; negative when not set
  int xOffset_ = 0;
  bool syncingBars_ = false;

  bool caretShown_ = true;
  QBasicTimer blink_;
  bool dragging_ = false;
  enum class DragUnit { kCharacters, kWords, kLines };
  DragUnit dragUnit_ = DragUnit::kCharacters;
  Offset unitFrom_ = 0;  // the word or line that the drag started on
  Offset unitTo_ = 0;
  Offset dragLineFrom_ = 0;  // the last line found during a drag by lines, with its break
  Offset dragLineTo_ = 0;
  QPointF dragAt_;         // the pointer in the viewport
  QTimer* autoScroll_;     // named "autoScroll", so that tests can drive it
  int wheelAngle_ = 0;     // what the wheel turned, times the lines per notch, not yet scrolled
  qreal wheelPixels_ = 0;  // what a touchpad moved, not yet scrolled
  // The last selection, once it collapsed: pieces of the text, or bytes after a new text.
  std::vector<textbuf::Piece> lastSelection_;
  std::string lastSelectionBytes_;
  bool dragPending_ = false;  // pressed in the selection: a drag, or a click on release
  QPointF pressAt_;
  Offset dragFrom_ = 0;  // the dragged text
  Offset dragTo_ = 0;
  const QMimeData* dragData_ = nullptr;  // while our own drag runs
  bool droppedHere_ = false;
  DragRunner runDrag_;
  AddressDrop addressDrop_;
  bool addressesTaken_ = false;  // the answer for the drag of addresses over the text area
  QElapsedTimer sinceDoubleClick_;
  QPointF doubleClickAt_;
  QString preedit_;        // what the input method composes, laid out at the caret
  int preeditCursor_ = 0;  // the caret in it; -1 when the input method hides the caret
  QList<QTextLayout::FormatRange> preeditFormats_;
  int inputMethodCommits_ = 0;  // the input method's commits so far, counted to see one arrive
};

}  // namespace ui::qt
