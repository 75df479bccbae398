// The text area's keys: each is matched against the platform's standard key sequences.
#include <QKeyEvent>

#include "TextArea.h"

namespace ui::qt {

namespace {

using textbuf::EditKind;

// Shift is let through here, and Shift+Tab may come as Key_Backtab, so HandleEvent has to rule out
// both before it takes the key as a typed tab.
bool IsTabKey(const QKeyEvent* event) {
  return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Ctrl+Tab types a tab where Tab moves the focus, as in the system's multi-line fields.
bool IsControlTab(const QKeyEvent* event) {
  // The modifiers must be Ctrl and nothing else, so Ctrl+Shift+Tab doesn't count.
  return event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier;
}

bool IsReturnKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Text that typing inserts: printable, without Ctrl or Alt (which make shortcuts).
bool IsTypedText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Ctrl together with Alt passes, because Windows reports AltGr that way and the characters it
  // makes have to be typed.
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
  // The first UTF-16 unit decides for the whole text. A character beyond U+FFFF starts with a
  // surrogate, and a joiner such as U+200D is a format character; isPrint() is false for both, so
  // they are let in by name. Control characters such as "\r", "\t" and "\b" fail all three tests.
  const QChar c = text.front();
  return c.isPrint() || c.isSurrogate() || c.category() == QChar::Other_Format;
}

// Ctrl+Shift+Z and Ctrl+Y both redo, whichever of them the platform has as its standard sequence.
// IsEditKey and HandleKey share this test, so they agree on what redo is.
bool IsRedo(QKeyEvent* event) {
  const QKeyCombination key = event->keyCombination();
  return event->matches(QKeySequence::Redo) ||
         key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
         key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

}  // namespace

bool TextArea::HandleEvent(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab types a tab only when asked for; otherwise it moves the focus, as the base does.
    if (IsTabKey(key) && key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) &&
        wantTabs_ && !readOnly_) {
      // Called directly because the base's event() would use a plain Tab to move the focus before
      // keyPressEvent saw it.
      keyPressEvent(key);
      return true;
    }
  } else if (event->type() == QEvent::ShortcutOverride) {
    // The keys the text area acts on are not taken by the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEditKey(key)) {
      // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
      // triggering a shortcut.
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// Has to stay in step with HandleKey: a key handled there but not claimed here can be lost to a
// window shortcut. Cut, Paste and typed text are claimed even when read-only, as HandleKey
// consumes them then too. Return is claimed only with wantReturns_, and Ctrl+Tab only when the
// text can be edited.
bool TextArea::IsEditKey(QKeyEvent* event) const {
  static constexpr QKeySequence::StandardKey kKeys[] = {
      QKeySequence::Undo,
      QKeySequence::Redo,
      QKeySequence::Cut,
      QKeySequence::Copy,
      QKeySequence::Paste,
      QKeySequence::SelectAll,
      QKeySequence::Delete,
      QKeySequence::Backspace,
      QKeySequence::DeleteStartOfWord,
      QKeySequence::DeleteEndOfWord,
      QKeySequence::MoveToNextChar,
      QKeySequence::MoveToPreviousChar,
      QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord,
      QKeySequence::MoveToStartOfLine,
      QKeySequence::MoveToEndOfLine,
      QKeySequence::MoveToStartOfDocument,
      QKeySequence::MoveToEndOfDocument,
      QKeySequence::MoveToNextLine,
      QKeySequence::MoveToPreviousLine,
      QKeySequence::MoveToNextPage,
      QKeySequence::MoveToPreviousPage,
      QKeySequence::SelectNextChar,
      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,
      QKeySequence::SelectPreviousWord,
      QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfDocument,
      QKeySequence::SelectEndOfDocument,
      QKeySequence::SelectNextLine,
      QKeySequence::SelectPreviousLine,
      QKeySequence::SelectNextPage,
      QKeySequence::SelectPreviousPage,
  };
  for (QKeySequence::StandardKey key : kKeys) {
    if (event->matches(key)) return true;
  }
  return IsRedo(event) || IsTypedText(event) || (IsReturnKey(event) && wantReturns_) ||
         (IsControlTab(event) && !readOnly_);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event)) {
    event->accept();
    return;
  }
  // An ignored key goes on to the parent widget, which is how a dialog gets a Return that the text
  // area doesn't want.
  event->ignore();
}

// Returns true when the key is used up, even if nothing changed, and false to let it go on to the
// parent. The first match wins, so the order of the tests matters: moves, then commands, then keys
// that insert text.
bool TextArea::HandleKey(QKeyEvent* event) {
  const Offset from = std::min(caret_, anchor_);
  const Offset to = std::max(caret_, anchor_);
  const Offset selected = to - from;
  // Moves: each maps the caret to a new place and either extends the selection or not.
  struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    int which;
  };
  enum {
    kNextChar,
    kPrevChar,
    kNextWord,
    kPrevWord,
    kLineStart,
    kLineEnd,
    kDocStart,
    kDocEnd,
    kDown,
    kUp,
    kPageDown,
    kPageUp
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, kNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, kPrevChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, kNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, kPrevWord},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, kLineStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, kLineEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, kDocStart},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, kDocEnd},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, kDown},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, kUp},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, kPageDown},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, kPageUp},
  };
  for (const Move& move : kMoves) {
    const bool extend = event->matches(move.select);
    if (!extend && !event->matches(move.move)) continue;
    Offset target = caret_;
    switch (move.which) {
      case kNextChar:
        // Without Shift, a selection collapses to its end first.
        target = !extend && selected > 0 ? to : NextStop(caret_);
        break;
      case kPrevChar:
        // With anchor_ at 3 and caret_ at 8, a plain move back goes to 3 and a plain move forward
        // to 8, and the same holds with the two swapped. With Shift, the move starts from the
        // caret.
        target = !extend && selected > 0 ? from : PrevStop(caret_);
        break;
      case kNextWord:
        // Word moves start from the caret even when there is a selection; only the character moves
        // collapse to an end first.
        target = NextWord(caret_);
        break;
      case kPrevWord:
        target = PrevWord(caret_);
        break;
      case kLineStart:
        target = VisualLineStart(caret_);
        break;
      case kLineEnd:
        target = VisualLineEnd(caret_);
        break;
      case kDocStart:
        target = 0;
        break;
      case kDocEnd:
        target = Size();
        break;
      case kDown:
      case kUp:
        target = Vertical(caret_, move.which == kDown ? 1 : -1);
        break;
      case kPageDown:
      case kPageUp: {
        // Signed like the single-line moves: with 20 lines on screen, page down gives 20 and page
        // up -20.
        const int lines = LinesOnScreen() * (move.which == kPageDown ? 1 : -1);
        target = Vertical(caret_, lines);
        // The view scrolls by as many lines as the caret moves, so the caret keeps roughly its
        // height on the screen.
        ScrollBy(lines);
        break;
      }
    }
    const bool keepsGoal = move.which == kDown || move.which == kUp || move.which == kPageDown ||
                           move.which == kPageUp;
    // Read after the target is worked out and put back after MoveCaret, so a run of vertical moves
    // keeps aiming at the same x even across shorter lines. Any other move resets it to -1.
    const qreal newGoal = goalX_;
    MoveCaret(target, extend);
    goalX_ = keepsGoal ? newGoal : -1;
    return true;
  }

  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return true;
  }
  if (event->matches(QKeySequence::Undo)) {
    Undo();
    return true;
  }
  if (IsRedo(event)) {
    Redo();
    return true;
  }
  if (event->matches(QKeySequence::Cut)) {
    // Cut and Paste check readOnly_ themselves; the key is used up either way.
    Cut();
    return true;
  }
  if (event->matches(QKeySequence::Paste)) {
    Paste();
    return true;
  }
  // Deletes the selection if there is one, otherwise from the word start to the caret: with the
  // caret at 11 and PrevWord giving 6, five bytes are removed from 6 on.
  if (event->matches(QKeySequence::DeleteStartOfWord)) {
    if (selected > 0)
      DeleteSelection();
    else
      Replace(PrevWord(caret_), caret_ - PrevWord(caret_), {}, EditKind::kBackspace);
    return true;
  }
  if (event->matches(QKeySequence::DeleteEndOfWord)) {
    if (selected > 0)
      DeleteSelection();
    else
      Replace(caret_, NextWord(caret_) - caret_, {}, EditKind::kDelete);
    return true;
  }
  // Backspace with Shift counts too, even where the standard sequence doesn't include it. The undo
  // and redo tests must stay ahead of this one: on Windows, Alt+Backspace is a standard sequence
  // for undo and would delete here instead.
  if (event->matches(QKeySequence::Backspace) ||
      (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier))) {
    if (selected > 0)
      DeleteSelection();
    else
      Replace(PrevChar(caret_), caret_ - PrevChar(caret_), {}, EditKind::kBackspace);
    return true;
  }
  if (event->matches(QKeySequence::Delete)) {
    if (selected > 0)
      DeleteSelection();
    else
      Replace(caret_, NextChar(caret_) - caret_, {}, EditKind::kDelete);
    return true;
  }
  if (IsReturnKey(event)) {
    // False rather than true, so that the key reaches the parent.
    if (!wantReturns_) return false;
    // A line end goes in as the two bytes CR LF, whatever the platform, and replaces the
    // selection.
    if (!readOnly_) Replace(from, selected, "\r\n", EditKind::kTyping);
    return true;
  }
  // Plain Tab gets here through HandleEvent's direct call.
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
    if (!wantTabs_) return false;
    if (!readOnly_) Replace(from, selected, "\t", EditKind::kTyping);
    return true;
  }
  // Doesn't depend on wantTabs_, so a tab can be typed even where Tab moves the focus. When
  // read-only, the key falls through to the end and is ignored.
  if (IsControlTab(event) && !readOnly_) {
    Replace(from, selected, "\t", EditKind::kTyping);
    return true;
  }
  if (IsTypedText(event)) {
    // Goes through InsertInput, as pasted text does, because this is still a QString; the line end
    // and tab above are already bytes that Replace can take.
    if (!readOnly_) InsertInput(event->text(), EditKind::kTyping);
    return true;
  }
  return false;
}

}  // namespace ui::qt
