// The text area's wiring, its commands on the text, the caret and the selection, and what the
// widget itself does when the text changed: the caret shows again, and `changed`.
#include "TextArea.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <algorithm>

#include "InputText.h"
#include "TextAreaAccessible.h"

namespace ui::qt {

// Builds the parts on shared references, so that they read one text, one page and one selection,
// then joins them as listeners of document_. Commands check readOnly_ and change the text through
// failures_.RunChange; the listeners are told before and after, and this widget comes last, so
// that whoever hears `changed` finds the lines and the caret already in step with the new text.
// The list's order is therefore part of the design.
TextArea::TextArea(QWidget* parent)
    : QAbstractScrollArea(parent),
      page_(text::SystemCodePage()),
      lines_(buffer_, page_),
      characters_(buffer_, page_),
      positions_(lines_, buffer_),
      selection_(buffer_, page_, positions_, failures_),
      composition_(lines_, selection_, failures_),
      view_(*this, lines_, buffer_, page_, positions_, selection_, composition_, failures_),
      accessible_(*this, buffer_, page_, characters_, selection_, failures_),
      pointer_(*this, view_, lines_, positions_, selection_) {
  // Each is right when it is told: the lines and the character index first, then the caret,
  // which the composition, the view and the events told after it read.
  for (textbuf::TextDocument::Listener* listener :
       std::initializer_list<textbuf::TextDocument::Listener*>{
           &lines_, &characters_, &selection_, &composition_, &view_, &accessible_, this})
    document_.AddListener(*listener);
  TextAreaAccessible::Install();
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // Each key press arrives as an event of its own, not merged with the ones waiting behind it.
  setAttribute(Qt::WA_KeyCompression, false);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setBackgroundRole(QPalette::Base);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // actionTriggered tells of actions on the bar such as steps, pages and drags; a plain setValue()
  // does not emit it.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { Guarded([&] { view_.ScrollBarAction(action); }); });
  view_.TellFormat();
}

TextArea::~TextArea() = default;

// The page travels beside the text: newPage_ holds it until Changing(true) puts it into page_,
// between the old text's last readers and the new text. The read-only state is not checked here,
// so a read-only area can still be filled.
void TextArea::SetText(std::string&& bytes, const text::CodePage& page) {
  const text::CodePage& old = page_.Resolved();
  newPage_ = &page;
  bool assigned = false;
  try {
    failures_.RunChange([&] {
      document_.Assign(std::move(bytes));
      // Tells a failure before the text was replaced, which puts the old page back, from one after
      // it, where the new page must stay with the new text.
      assigned = true;
    });
  } catch (...) {
    // Where the text did not change, neither did its page.
    if (!assigned) page_.Set(old);
    newPage_ = nullptr;
    throw;
  }
  // Cleared on both ways out, so that no later change picks up a page meant for this one.
  newPage_ = nullptr;
}

void TextArea::Changing(bool newText) {
  // As the last listener told, this runs after Selection::Changing has read the old text and noted
  // its page; setting the page sooner would label those bytes with the new one.
  if (newText && newPage_ != nullptr) page_.Set(*newPage_);
}

void TextArea::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  viewport()->update();
}

// ---- Caret, selection and edits.

void TextArea::SetSelection(Offset anchor, Offset caret) {
  // Both ends are brought back to caret stops, so any offsets will do: in "ab", CR, LF, offset 3
  // lies inside the break and becomes 2, the end of the line.
  selection_.Set(positions_.StopAtOrBefore(anchor), positions_.StopAtOrBefore(caret));
  selection_.SetGoalX(-1);
  document_.CloseStep();
  view_.EnsureCaretVisible();
  SelectionChanged();
  accessible_.TellCaret();
}

void TextArea::MoveCaret(Offset to, bool extend) {
  // Asked before the selection is set: a plain move that collapses a selection must be reported
  // too, and afterwards there is no trace of it.
  const bool selectionChanges = extend || HasSelection();
  // `to` is taken as it is, without rounding, so callers must pass a caret stop.
  selection_.Set(extend ? Anchor() : to, to);
  if (!composition_.Empty()) composition_.Follow();
  document_.CloseStep();
  RestartBlink();
  view_.EnsureCaretVisible();
  if (selectionChanges) SelectionChanged();
  accessible_.TellCaret();
}

void TextArea::Replace(Offset from, Offset count, std::string_view bytes, textbuf::EditKind kind) {
  // The writer holds a view of the bytes, not a copy: they must outlive the call that writes them.
  Replace(
      from, count, bytes.size(), [bytes](char* out) { bytes.copy(out, bytes.size()); }, kind);
}

void TextArea::Replace(Offset from, Offset count, std::size_t size,
                       const textbuf::PieceTable::Writer& write, textbuf::EditKind kind) {
  if (readOnly_) return;
  failures_.RunChange([&] { document_.Replace(from, count, size, write, kind); });
}

void TextArea::MoveText(Offset from, Offset count, Offset to) {
  if (readOnly_) return;
  // The caret goes after the moved text, as after any drop.
  failures_.RunChange([&] { document_.Move(from, count, to); });
}

void TextArea::InsertInput(QStringView input, textbuf::EditKind kind) {
  // Input that the page cannot hold is refused whole, and the selection stays as it was.
  if (Takes(input)) ReplaceSelection(BytesFromInput(input, page_), kind);
}

// Beeps when it refuses, so it belongs where input is really being entered, not in a silent check.
bool TextArea::Takes(QStringView input) const {
  if (bridge::PageHolds(std::u16string_view(input.utf16(), static_cast<std::size_t>(input.size())),
                        page_))
    return true;
  QApplication::beep();
  return false;
}

bool TextArea::TakesUtf8(std::string_view input) const {
  if (bridge::PageHoldsUtf8(input, page_)) return true;
  QApplication::beep();
  return false;
}

void TextArea::ReplaceSelection(std::string_view bytes, textbuf::EditKind kind) {
  // With nothing selected the count is 0 and this is a plain insertion at the caret.
  Replace(selection_.From(), selection_.To() - selection_.From(), bytes, kind);
}

void TextArea::Undo() { StepHistory(true); }

void TextArea::Redo() { StepHistory(false); }

void TextArea::StepHistory(bool back) {
  if (readOnly_) return;
  failures_.RunChange([&] { back ? document_.Undo() : document_.Redo(); });
}

void TextArea::EraseBack(Positions::Step step) {
  if (HasSelection()) return DeleteSelection();
  const Offset caret = Caret();
  // At a line's start the step is the whole break: in "ab", CR, LF, "cd" with the caret at 4, Back
  // gives 2 and both bytes go. At the text's start it gives 0, and the count is 0.
  const Offset from = positions_.Back(caret, step);
  Replace(from, caret - from, {}, textbuf::EditKind::kBackspace);
}

void TextArea::EraseForward(Positions::Step step) {
  if (HasSelection()) return DeleteSelection();
  const Offset caret = Caret();
  Replace(caret, positions_.Forward(caret, step) - caret, {}, textbuf::EditKind::kDelete);
}

void TextArea::DeleteSelection() { ReplaceSelection({}, textbuf::EditKind::kOther); }

void TextArea::SelectAll() {
  // The anchor goes first, since MoveCaret keeps whatever anchor it finds when it extends.
  selection_.SetAnchor(0);
  MoveCaret(Size(), true);
}

QRect TextArea::CharacterBox(Offset at) const {
  at = positions_.StopAtOrBefore(at);
  // At the text's end there is no character, so both ends are the same position. Rounding goes
  // outwards: a box from 10.4 to 17.2 becomes 10 to 18.
  return view_.BoxOf(at, at < Size() ? positions_.NextChar(at) : at).toAlignedRect();
}

// An exception from a slot of `changed` must not leave a noexcept function, which would end the
// program; it is handed to failures_ instead.
void TextArea::Edited(const textbuf::Notice&) noexcept {
  try {
    RestartBlink();
    emit changed();
  } catch (...) {
    failures_.Keep();
  }
}

void TextArea::Reset() noexcept {
  try {
    emit changed();
  } catch (...) {
    failures_.Keep();
  }
}

// ---- The caret's blink, the focus, the font and the size.

void TextArea::RestartBlink() {
  caretShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  // The flash time covers a whole cycle, shown and hidden, so 1000 ms toggles the caret every 500.
  // At 0 or below, the caret stays shown without blinking.
  if (hasFocus() && flash > 0)
    blink_.start(flash / 2, this);
  else
    blink_.stop();
  viewport()->update();
}

void TextArea::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretShown_ = !caretShown_;
  viewport()->update();
}

void TextArea::focusInEvent(QFocusEvent* event) {
  RestartBlink();
  QAbstractScrollArea::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent* event) {
  // The toolkit asked the input method to commit before the focus moved (but not for a
  // popup, which gives the focus back); what it did not deliver is taken here, without
  // asking again: the input method now serves the new focus.
  if (event->reason() != Qt::PopupFocusReason) CommitComposition(false);
  document_.CloseStep();
  blink_.stop();
  pointer_.FocusLost();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // The view learns the new measures before it is asked to bring the caret into sight.
    view_.TellFormat();
    view_.EnsureCaretVisible();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  view_.TellFormat();
  view_.EnsureCaretVisible();
}

void TextArea::scrollContentsBy(int dx, int) {
  // Only sideways movement is acted on; the vertical bar's actions reach the view through
  // ScrollBarAction.
  if (dx != 0) view_.ScrolledSideways();
}

// ---- The pointer's events, handled by its part.

void TextArea::mousePressEvent(QMouseEvent* event) {
  if (!pointer_.Press(*event)) QAbstractScrollArea::mousePressEvent(event);
}

void TextArea::mouseMoveEvent(QMouseEvent* event) { pointer_.Move(*event); }

void TextArea::mouseReleaseEvent(QMouseEvent* event) { pointer_.Release(*event); }

void TextArea::mouseDoubleClickEvent(QMouseEvent* event) { pointer_.DoubleClick(*event); }

void TextArea::wheelEvent(QWheelEvent* event) {
  // Sideways turns are left to the base, which moves the horizontal bar and so comes back through
  // scrollContentsBy.
  if (!pointer_.Wheel(*event)) QAbstractScrollArea::wheelEvent(event);
}

void TextArea::dragEnterEvent(QDragEnterEvent* event) { pointer_.DragEnter(*event); }

void TextArea::dragMoveEvent(QDragMoveEvent* event) { pointer_.DragMove(*event); }

void TextArea::dropEvent(QDropEvent* event) { pointer_.Drop(*event); }

}  // namespace ui::qt
