// The text area's text and its edits, the caret and the selection, and what tells others of
// them: the accessibility events and the `changed` signal.
#include "TextArea.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "InputText.h"
#include "TextAreaAccessible.h"
#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// How often the view scrolls while a drag holds the pointer outside it.
constexpr int kAutoScrollMilliseconds = 50;

}  // namespace

TextArea::TextArea(QWidget* parent)
    : QAbstractScrollArea(parent),
      page_(text::SystemCodePage()),
      lines_(buffer_, page_),
      characters_(buffer_, page_) {
  // The order that the header tells: what the text area follows is right when it is told.
  document_.AddListener(lines_);
  document_.AddListener(characters_);
  document_.AddListener(*this);
  TextAreaAccessible::Install();
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_KeyCompression, false);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setBackgroundRole(QPalette::Base);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  autoScroll_ = new QTimer(this);
  autoScroll_->setObjectName(QStringLiteral("autoScroll"));
  autoScroll_->setInterval(kAutoScrollMilliseconds);
  connect(autoScroll_, &QTimer::timeout, this, [this] { Guarded([&] { AutoScroll(); }); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { Guarded([&] { ScrollBarAction(action); }); });
  TellFormat();
}

TextArea::~TextArea() = default;

void TextArea::SetText(std::string&& bytes) {
  ChangeText([&] { document_.Assign(std::move(bytes)); });
}

void TextArea::SetWordWrap(bool wrap) {
  if (wrap == lines_.Wrap()) return;
  lines_.SetWrap(wrap);
  xOffset_ = 0;
  lines_.SetTop({lines_.Top().line, 0});
  EnsureCaretVisible();
}

void TextArea::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  viewport()->update();
}

// ---- Caret, selection and edits.

void TextArea::SetSelection(Offset anchor, Offset caret) {
  anchor = StopAtOrBefore(anchor);
  caret = StopAtOrBefore(caret);
  if (anchor == caret && HasSelection()) KeepLastSelection();
  anchor_ = anchor;
  caret_ = caret;
  goalX_ = -1;
  document_.CloseStep();
  EnsureCaretVisible();
  SelectionChanged();
  TellCaret();
}

void TextArea::MoveCaret(Offset to, bool extend) {
  const bool selectionChanges = extend || HasSelection();
  if (HasSelection() && (!extend || to == anchor_)) KeepLastSelection();
  caret_ = to;
  if (!extend) anchor_ = to;
  if (!preedit_.isEmpty()) UpdatePreedit();
  document_.CloseStep();
  RestartBlink();
  EnsureCaretVisible();
  if (selectionChanges) SelectionChanged();
  TellCaret();
}

void TextArea::Replace(Offset from, Offset count, std::string_view bytes, textbuf::EditKind kind) {
  Replace(
      from, count, bytes.size(), [bytes](char* out) { bytes.copy(out, bytes.size()); }, kind);
}

void TextArea::Replace(Offset from, Offset count, std::size_t size,
                       const textbuf::PieceTable::Writer& write, textbuf::EditKind kind) {
  if (readOnly_) return;
  ChangeText([&] { document_.Replace(from, count, size, write, kind); });
}

// As the toolkit's fields do: the selection first, when there is one or one just went, and
// the caret every time.
void TextArea::TellCaret() {
  const bool hadSelection = toldSelection_;
  toldSelection_ = HasSelection();
  if (!sink_->Listening()) return;
  const auto caret = static_cast<int>(characters_.CharacterOf(caret_));
  if (HasSelection() || hadSelection) {
    const auto from = static_cast<int>(characters_.CharacterOf(std::min(caret_, anchor_)));
    const auto to = static_cast<int>(characters_.CharacterOf(std::max(caret_, anchor_)));
    QAccessibleTextSelectionEvent event(this, from, to);
    event.setCursorPosition(caret);
    sink_->Send(event);
  }
  QAccessibleTextCursorEvent event(this, caret);
  sink_->Send(event);
}

void TextArea::InsertInput(QStringView input, textbuf::EditKind kind) {
  ReplaceSelection(BytesFromInput(input, page_), kind);
}

void TextArea::ReplaceSelection(std::string_view bytes, textbuf::EditKind kind) {
  const Offset from = std::min(caret_, anchor_);
  Replace(from, std::max(caret_, anchor_) - from, bytes, kind);
}

void TextArea::Undo() { StepHistory(true); }

void TextArea::Redo() { StepHistory(false); }

void TextArea::StepHistory(bool back) {
  if (readOnly_) return;
  ChangeText([&] { back ? document_.Undo() : document_.Redo(); });
}

void TextArea::EraseBack(Step step) {
  if (HasSelection()) return DeleteSelection();
  const Offset from = Back(caret_, step);
  Replace(from, caret_ - from, {}, textbuf::EditKind::kBackspace);
}

void TextArea::EraseForward(Step step) {
  if (HasSelection()) return DeleteSelection();
  Replace(caret_, Forward(caret_, step) - caret_, {}, textbuf::EditKind::kDelete);
}

void TextArea::DeleteSelection() { ReplaceSelection({}, textbuf::EditKind::kOther); }

void TextArea::SelectAll() {
  anchor_ = 0;
  MoveCaret(Size(), true);
}

void TextArea::RestartBlink() {
  caretShown_ = true;
  const int flash = QApplication::cursorFlashTime();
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
  // A drag whose release went elsewhere ends here.
  dragging_ = dragPending_ = false;
  autoScroll_->stop();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    TellFormat();
    EnsureCaretVisible();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  TellFormat();
  EnsureCaretVisible();
}

}  // namespace ui::qt
