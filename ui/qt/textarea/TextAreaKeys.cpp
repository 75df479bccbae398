// The text area's keys: one table of the commands they run, read by the shortcut override and
// by the key press alike.
#include <QKeyEvent>
#include <algorithm>
#include <string_view>

#include "TextArea.h"

namespace ui::qt {

namespace {

using textbuf::EditKind;

bool IsTabKey(const QKeyEvent* event) {
  return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool IsPlainTab(const QKeyEvent& event) {
  return event.key() == Qt::Key_Tab && event.modifiers() == Qt::NoModifier;
}

// Ctrl+Tab types a tab where Tab moves the focus, as in the system's multi-line fields.
bool IsControlTab(const QKeyEvent& event) {
  return event.key() == Qt::Key_Tab && event.modifiers() == Qt::ControlModifier;
}

bool IsReturnKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The platform may list none of these for its backspace.
bool IsBackspaceWithoutControl(const QKeyEvent& event) {
  return event.key() == Qt::Key_Backspace && !(event.modifiers() & Qt::ControlModifier);
}

// Redo has the keys of both families of systems, whichever the platform's are.
bool IsOtherRedoKey(const QKeyEvent& event) {
  const QKeyCombination key = event.keyCombination();
  return key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
         key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

// Text that typing inserts: printable, without Ctrl alone (which makes shortcuts); with Alt
// as in the toolkit's own fields, and with Ctrl+Alt, AltGr on some systems.
bool IsTypedText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
  const QChar c = text.front();
  return c.isPrint() || c.isSurrogate() || c.category() == QChar::Other_Format;
}

}  // namespace

bool TextArea::HandleEvent(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab types a tab only when asked for; otherwise it moves the focus, as the base does.
    if (IsTabKey(key) && key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) &&
        wantTabs_ && !readOnly_) {
      keyPressEvent(key);
      return true;
    }
  } else if (event->type() == QEvent::ShortcutOverride) {
    // The keys the text area acts on are not taken by the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEditKey(key)) {
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// A command of the keyboard: the keys it answers, when it applies, and what it does. The
// shortcut override and the key press both find a key's command in the one table below, so
// that the window's shortcuts leave to the text area exactly the keys that it takes.
struct TextArea::KeyCommand {
  // Its keys: a standard key of the platform, for a move also the one that extends the
  // selection, and other keys beside them.
  QKeySequence::StandardKey key = QKeySequence::UnknownKey;
  QKeySequence::StandardKey extending = QKeySequence::UnknownKey;
  bool (*alsoMatches)(const QKeyEvent& event) = nullptr;
  // When it applies; always without a test.
  bool (*applies)(const TextArea& area) = nullptr;
  // A move: where the caret goes; Up, Down and the page keys keep the x that the caret aims at.
  Offset (*to)(TextArea& area, bool extend) = nullptr;
  bool keepsGoal = false;
  // Otherwise what it does.
  void (*run)(TextArea& area, const QKeyEvent& event) = nullptr;

  // The first command whose keys match and that applies; `extend` tells which key of a move.
  static const KeyCommand* Find(const TextArea& area, const QKeyEvent& event, bool& extend);
  static const KeyCommand kTable[];

  static Offset SelectionStart(const TextArea& area) { return area.selection_.From(); }
  static Offset SelectionEnd(const TextArea& area) { return area.selection_.To(); }
  static const Positions& At(const TextArea& area) { return area.positions_; }
  // Up and Down, at the x that the caret aims at.
  static Offset Lines(TextArea& area, int lines) {
    qreal goal = area.selection_.GoalX();
    const Offset target = area.view_.Vertical(area.Caret(), lines, goal);
    area.selection_.SetGoalX(goal);
    return target;
  }
  // The page keys scroll the view by the page as well.
  static Offset Page(TextArea& area, int pages) {
    const int lines = area.view_.LinesOnScreen() * pages;
    const Offset target = Lines(area, lines);
    area.view_.ScrollBy(lines);
    return target;
  }
};

using QKS = QKeySequence;

// In the order they are tried.
const TextArea::KeyCommand TextArea::KeyCommand::kTable[] = {
    // Without Shift, a selection collapses to its end first.
    {.key = QKS::MoveToNextChar,
     .extending = QKS::SelectNextChar,
     .to =
         [](TextArea& a, bool extend) {
           return !extend && a.HasSelection() ? SelectionEnd(a) : At(a).NextStop(a.Caret());
         }},
    {.key = QKS::MoveToPreviousChar,
     .extending = QKS::SelectPreviousChar,
     .to =
         [](TextArea& a, bool extend) {
           return !extend && a.HasSelection() ? SelectionStart(a) : At(a).PrevStop(a.Caret());
         }},
    {.key = QKS::MoveToNextWord,
     .extending = QKS::SelectNextWord,
     .to = [](TextArea& a, bool) { return At(a).NextWord(a.Caret()); }},
    {.key = QKS::MoveToPreviousWord,
     .extending = QKS::SelectPreviousWord,
     .to = [](TextArea& a, bool) { return At(a).PrevWord(a.Caret()); }},
    {.key = QKS::MoveToStartOfLine,
     .extending = QKS::SelectStartOfLine,
     .to = [](TextArea& a, bool) { return At(a).VisualLineStart(a.Caret()); }},
    {.key = QKS::MoveToEndOfLine,
     .extending = QKS::SelectEndOfLine,
     .to = [](TextArea& a, bool) { return At(a).VisualLineEnd(a.Caret()); }},
    {.key = QKS::MoveToStartOfDocument,
     .extending = QKS::SelectStartOfDocument,
     .to = [](TextArea&, bool) { return Offset(0); }},
    {.key = QKS::MoveToEndOfDocument,
     .extending = QKS::SelectEndOfDocument,
     .to = [](TextArea& a, bool) { return a.Size(); }},
    {.key = QKS::MoveToNextLine,
     .extending = QKS::SelectNextLine,
     .to = [](TextArea& a, bool) { return Lines(a, 1); },
     .keepsGoal = true},
    {.key = QKS::MoveToPreviousLine,
     .extending = QKS::SelectPreviousLine,
     .to = [](TextArea& a, bool) { return Lines(a, -1); },
     .keepsGoal = true},
    {.key = QKS::MoveToNextPage,
     .extending = QKS::SelectNextPage,
     .to = [](TextArea& a, bool) { return Page(a, 1); },
     .keepsGoal = true},
    {.key = QKS::MoveToPreviousPage,
     .extending = QKS::SelectPreviousPage,
     .to = [](TextArea& a, bool) { return Page(a, -1); },
     .keepsGoal = true},

    {.key = QKS::SelectAll, .run = [](TextArea& a, const QKeyEvent&) { a.SelectAll(); }},
    {.key = QKS::Copy, .run = [](TextArea& a, const QKeyEvent&) { a.Copy(); }},
    {.key = QKS::Undo, .run = [](TextArea& a, const QKeyEvent&) { a.Undo(); }},
    {.key = QKS::Redo,
     .alsoMatches = IsOtherRedoKey,
     .run = [](TextArea& a, const QKeyEvent&) { a.Redo(); }},
    {.key = QKS::Cut, .run = [](TextArea& a, const QKeyEvent&) { a.Cut(); }},
    {.key = QKS::Paste, .run = [](TextArea& a, const QKeyEvent&) { a.Paste(); }},

    // The deleting keys take the selection when there is one.
    {.key = QKS::DeleteStartOfWord,
     .run = [](TextArea& a, const QKeyEvent&) { a.EraseBack(&LineText::PrevWordStart); }},
    {.key = QKS::DeleteEndOfWord,
     .run = [](TextArea& a, const QKeyEvent&) { a.EraseForward(&LineText::NextWordStart); }},
    {.key = QKS::Backspace,
     .alsoMatches = IsBackspaceWithoutControl,
     .run = [](TextArea& a, const QKeyEvent&) { a.EraseBack(&LineText::PrevChar); }},
    {.key = QKS::Delete,
     .run = [](TextArea& a, const QKeyEvent&) { a.EraseForward(&LineText::NextChar); }},

    // Return and Tab are the window's (a default button, the focus) unless the text area
    // wants them; read-only, it still takes them.
    {.alsoMatches = IsReturnKey,
     .applies = [](const TextArea& a) { return a.wantReturns_; },
     .run = [](TextArea& a, const QKeyEvent&) { a.ReplaceSelection("\r\n", EditKind::kTyping); }},
    {.alsoMatches = IsPlainTab,
     .applies = [](const TextArea& a) { return a.wantTabs_; },
     .run = [](TextArea& a, const QKeyEvent&) { a.ReplaceSelection("\t", EditKind::kTyping); }},
    {.alsoMatches = IsControlTab,
     .applies = [](const TextArea& a) { return !a.readOnly_; },
     .run = [](TextArea& a, const QKeyEvent&) { a.ReplaceSelection("\t", EditKind::kTyping); }},
    {.alsoMatches = IsTypedText,
     .run =
         [](TextArea& a, const QKeyEvent& event) {
           if (!a.readOnly_) a.InsertInput(event.text(), EditKind::kTyping);
         }},
};

const TextArea::KeyCommand* TextArea::KeyCommand::Find(const TextArea& area, const QKeyEvent& event,
                                                       bool& extend) {
  for (const KeyCommand& command : kTable) {
    extend = event.matches(command.extending);
    const bool matches = extend || event.matches(command.key) ||
                         (command.alsoMatches != nullptr && command.alsoMatches(event));
    if (matches && (command.applies == nullptr || command.applies(area))) return &command;
  }
  extend = false;
  return nullptr;
}

bool TextArea::IsEditKey(QKeyEvent* event) const {
  bool extend = false;
  return KeyCommand::Find(*this, *event, extend) != nullptr;
}

void TextArea::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event)) {
    event->accept();
    return;
  }
  event->ignore();
}

bool TextArea::HandleKey(QKeyEvent* event) {
  bool extend = false;
  const KeyCommand* command = KeyCommand::Find(*this, *event, extend);
  if (command == nullptr) return false;
  if (command->to == nullptr) {
    command->run(*this, *event);
    return true;
  }
  const Offset target = command->to(*this, extend);
  const qreal newGoal = selection_.GoalX();
  MoveCaret(target, extend);
  selection_.SetGoalX(command->keepsGoal ? newGoal : -1);
  return true;
}

}  // namespace ui::qt
