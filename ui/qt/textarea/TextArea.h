#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "AccessibleEvents.h"
#include "Composition.h"
#include "EditFailures.h"
#include "PointerInput.h"
#include "Positions.h"
#include "Selection.h"
#include "View.h"
#include "VisualLines.h"
#include "text/CodePage.h"
#include "text/DocumentPage.h"
#include "textbuf/TextDocument.h"
#include "textpos/CharacterIndex.h"

class QMenu;
class QMimeData;

namespace ui::qt {

// A multi-line text area over a byte buffer. Only the lines on screen are ever laid out: the
// view is anchored at a line's start offset and one of its wrapped lines, so no height of
// the whole text is ever measured, and a text of any size is shown at once. Positions are
// byte offsets into the text; the caret stops only between whole characters (a CR LF and a
// mark each count as one) at grapheme cluster boundaries.
//
// The widget holds its parts, each an object in files of its own name, and routes the
// toolkit's events to them:
// - the document (textbuf::TextDocument): the text, its undo, and the one gateway of every
//   change, which tells its listeners, in this order: the laid-out lines (VisualLines, over
//   the LineLayoutCache), the character index, the caret and the selection (Selection), the
//   input method's composition (Composition), the view (View), what assistive technologies
//   are told (AccessibleEvents), and last the widget, which shows the caret and raises
//   `changed`;
// - Positions: caret stops, characters, words and wrapped lines around a position;
// - PointerInput: clicks, drags, drops and the wheel; the keys are one table (TextAreaKeys);
// - the clipboard (TextAreaClipboard), the menu (TextAreaMenu), painting (TextAreaPaint);
// - EditFailures: the guard around every handler, and what a part fails while following a
//   change, thrown to the change's caller once every part has been told.
class TextArea : public QAbstractScrollArea, private textbuf::TextDocument::Listener {
  Q_OBJECT

 public:
  explicit TextArea(QWidget* parent = nullptr);
  ~TextArea() override;

  // A new whole text, adopted without a copy, with a fresh undo history; `changed` follows once.
  // Its bytes are in `page` (the system's when not given): they read in it, and what the user
  // types, pastes or drops goes in in it.
  void SetText(std::string&& bytes, const text::CodePage& page);
  void SetText(std::string&& bytes) { SetText(std::move(bytes), text::SystemCodePage()); }
  void SetText(std::string_view bytes) { SetText(std::string(bytes)); }
  void SetText(const char* bytes) { SetText(std::string_view(bytes)); }
  // The whole text: one copy.
  std::string Text() const { return buffer_.Text(); }
  Offset Size() const { return buffer_.Size(); }
  bool IsEmpty() const { return buffer_.Empty(); }
  const textbuf::TextBuffer& Buffer() const { return buffer_; }
  const text::CodePage& Page() const { return page_.Resolved(); }
  // The text's gateway: a change made through it, by any feature, is followed by every part
  // as the text area's own edits are (read only is the caller's matter).
  textbuf::TextDocument& Document() { return document_; }

  bool WordWrap() const { return lines_.Wrap(); }
  void SetWordWrap(bool wrap) { view_.SetWrap(wrap); }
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
  Offset Caret() const { return selection_.Caret(); }
  Offset Anchor() const { return selection_.Anchor(); }
  bool HasSelection() const { return selection_.Any(); }
  // Both ends are moved to the nearest caret stop at or before them.
  void SetSelection(Offset anchor, Offset caret);
  std::string SelectedBytes() const { return selection_.SelectedBytes(); }
  // What the primary selection hands out: the selection, or once it collapsed, the last one.
  std::string PrimaryBytes() const { return selection_.PrimaryBytes(); }
  const text::CodePage& PrimaryPage() const { return selection_.PrimaryPage(); }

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
  std::pair<Offset, Offset> WordAround(Offset at) const { return positions_.WordAround(at); }
  // The wrapped line on screen that shows `at`, from its start to the next one's (after the
  // line break, for a line's last one); only its own block is laid out.
  std::pair<Offset, Offset> ShownLineAround(Offset at) const {
    return positions_.ShownLineAround(at);
  }
  QRect CharacterBox(Offset at) const;
  Offset ByteAt(QPoint point) const { return view_.HitTest(point); }
  void Show(Offset at) { view_.Show(at); }
  // Another destination for the accessibility events (tests record them).
  void SetAccessibilitySink(std::unique_ptr<AccessibilitySink> sink) {
    accessible_.SetSink(std::move(sink));
  }
  using DragRunner = PointerInput::DragRunner;
  void SetDragRunner(DragRunner runner) { pointer_.SetDragRunner(std::move(runner)); }
  using AddressDrop = PointerInput::AddressDrop;
  void SetAddressDrop(AddressDrop drop) { pointer_.SetAddressDrop(std::move(drop)); }

  // Where a failure inside one of the widget's handlers goes, the window layer's failure
  // report: memory running short comes as "Le texte dépasse la capacité du mémo". Without a
  // report it is logged. No exception leaves a handler of the widget.
  void SetFailureReport(EditFailures::Report report) { failures_.SetReport(std::move(report)); }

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
  // What assistive technologies ask and change, and what the pointer does, runs through the
  // guard and the commands here.
  friend class TextAreaAccessible;
  friend class PointerInput;

  // The widget's own handling of `event`, which event() runs inside its guard.
  bool HandleEvent(QEvent* event);
  template <class Action>
  void Guarded(Action&& action) noexcept {
    failures_.Guarded(std::forward<Action>(action));
  }

  void MoveCaret(Offset to, bool extend);
  // Undo (`back`) or redo.
  void StepHistory(bool back);
  // Deletes the selection, or else from the caret a step back or forward.
  void EraseBack(Positions::Step step);
  void EraseForward(Positions::Step step);
  // The same with `size` bytes that `write` puts straight into the text's storage.
  void Replace(Offset from, Offset count, std::size_t size,
               const textbuf::PieceTable::Writer& write, textbuf::EditKind kind);
  void ReplaceSelection(std::string_view bytes, textbuf::EditKind kind);
  // Whether the text's page holds all of `input`; where it does not, the input is refused
  // with the system's beep, as a read-only field refuses a key.
  bool Takes(QStringView input) const;
  bool TakesUtf8(std::string_view input) const;
  void MoveText(Offset from, Offset count, Offset to);
  // The widget as the document's last listener: a new text's page is taken once every part
  // has seen the old text go; the caret shows again, and `changed`.
  void Changing(bool newText) override;
  void Edited(const textbuf::Notice& notice) noexcept override;
  void Reset() noexcept override;
  // The keys the text area acts on: one table (TextAreaKeys.cpp) that both read.
  struct KeyCommand;
  bool HandleKey(QKeyEvent* event);
  bool IsEditKey(QKeyEvent* event) const;
  // A new selection: shown, and handed to the primary selection.
  void SelectionChanged();
  void RestartBlink();
  // Ends the input method's composition, as the toolkit's own fields do before a click, a
  // menu or the focus going elsewhere: the platform is asked to commit it (`askPlatform`);
  // where it delivers nothing, the composition goes into the text as typed and the input
  // method starts afresh, so that the composed text is never lost. True when there was one.
  bool CommitComposition(bool askPlatform);

  // The page the parts read the text in; the one a new text comes in, until it is in.
  text::DocumentPage page_;
  const text::CodePage* newPage_ = nullptr;
  EditFailures failures_;
  // Every change of the text goes through the document, which tells the parts below in the
  // order of their declaration, then the widget; the buffer is read only.
  textbuf::TextDocument document_;
  const textbuf::TextBuffer& buffer_ = document_.Buffer();
  VisualLines lines_;
  textpos::CharacterIndex characters_;
  Positions positions_;
  Selection selection_;
  Composition composition_;
  View view_;
  AccessibleEvents accessible_;
  PointerInput pointer_;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool readOnly_ = false;
  bool caretShown_ = true;
  QBasicTimer blink_;
};

}  // namespace ui::qt
