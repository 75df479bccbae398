// What comes into the text area from input methods.
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include "InputText.h"
#include "TextArea.h"

namespace ui::qt {

namespace {

// Input methods read no more of a selection than this.
constexpr Offset kMostSelectionForInputMethods = 4096;

}  // namespace

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) return event->ignore();
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    composition_.CountCommit();
    const Offset caret = Caret();
    Offset from = selection_.From();
    Offset to = selection_.To();
    if (event->replacementLength() > 0 && from == to) {
      // The range is counted in the caret's block, in the positions the method was told.
      const LaidOutLine& line = lines_.BlockOf(caret);
      const int caretIndex = line.text.IndexOfByte(static_cast<int>(caret - line.start));
      const auto last = static_cast<int>(line.text.Display().size());
      const int first = std::clamp(caretIndex + event->replacementStart(), 0, last);
      const int end = std::clamp(first + event->replacementLength(), 0, last);
      from = line.start + line.text.ByteOfIndex(first);
      to = line.start + line.text.ByteOfIndex(end);
    }
    if (Takes(event->commitString()))
      Replace(from, to - from, BytesFromInput(event->commitString(), page_),
              textbuf::EditKind::kOther);
  }
  // The composition is laid out in the line at the caret, the text after it moving aside.
  composition_.Take(*event);
  view_.EnsureCaretVisible();
  event->accept();
}

bool TextArea::CommitComposition(bool askPlatform) {
  if (composition_.Empty()) return false;
  const QString composed = composition_.Text();
  const int commits = composition_.Commits();
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  if (askPlatform) inputMethod->commit();
  if (composition_.Commits() != commits) return true;
  // Nothing came (no input method, or one that ignores the request): the composition is
  // taken as shown. A method that commits when reset has delivered it by then.
  composition_.Clear();
  inputMethod->reset();
  if (composition_.Commits() == commits) InsertInput(composed);
  viewport()->update();
  return true;
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly_;
    case Qt::ImHints:
      return QVariant(static_cast<int>(Qt::ImhMultiLine));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorRectangle:
      return view_.CaretBox().translated(viewport()->geometry().topLeft()).toAlignedRect();
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      const LaidOutLine& line = lines_.BlockOf(Caret());
      if (query == Qt::ImSurroundingText) return line.text.Display();
      const Offset at = query == Qt::ImCursorPosition ? Caret() : Anchor();
      const Offset inside = std::clamp(at - line.start, Offset{0}, line.end - line.start);
      return line.text.IndexOfByte(static_cast<int>(inside));
    }
    case Qt::ImCurrentSelection: {
      const Offset from = selection_.From();
      const Offset count = std::min(selection_.To() - from, kMostSelectionForInputMethods);
      return PlainText(buffer_.Read(from, count), page_, MarkText::kItself);
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace ui::qt
