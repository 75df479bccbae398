/*
 * Answers the toolkit's accessibility questions about a TextArea and carries out the selections
 * and edits it asks for. The toolkit counts in characters and the widget in bytes, so an offset
 * goes through ByteOf on its way in and a position through OffsetOf on its way out, both resting
 * on the widget's character index. Questions that may fail run inside Asked, which turns an
 * exception into a fallback answer; changes run inside the widget's Guarded. Deleting and
 * inserting are both forms of replaceText.
 */
#include "TextAreaAccessible.h"

#include <algorithm>
#include <string>
#include <utility>

#include "InputText.h"
#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// The whole text is given as the value only up to this size; screen readers read a long
// text through the text interface, a piece at a time.
constexpr Offset kMostValueBytes = Offset{1} << 20;

// Questions from assistive technologies come straight from the toolkit's event loop, which
// nothing may be thrown into. When memory runs short the answer is `cut` instead (an empty
// text, no position); what only reads changes nothing.
template <class Answer, class Ask>
Answer Asked(Answer cut, Ask&& ask) noexcept {
  try {
    return ask();
  } catch (...) {
    // Built before the question ran, so handing it back needs no new memory; a second throw here
    // would end the program, as the function is noexcept.
    return cut;
  }
}

// Null for any other object leaves it to the toolkit's remaining factories. The toolkit keeps and
// deletes the interface returned.
QAccessibleInterface* Make(const QString&, QObject* object) {
  auto* area = qobject_cast<TextArea*>(object);
  return area != nullptr ? new TextAreaAccessible(area) : nullptr;
}

}  // namespace

TextAreaAccessible::TextAreaAccessible(TextArea* area)
    : QAccessibleWidget(area, QAccessible::EditableText) {}

void TextAreaAccessible::Install() {
  // The static's initialiser runs once, so calling Install again does not register the factory
  // twice.
  static const bool installed = [] {
    QAccessible::installFactory(Make);
    return true;
  }();
  (void)installed;
}

void* TextAreaAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result is a void pointer that the caller casts back to the interface, so it must point at
  // that very base: with several bases, each lies at its own address.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextAreaAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.editable = !Area()->ReadOnly();
  state.readOnly = Area()->ReadOnly();
  state.selectableText = true;
  return state;
}

QString TextAreaAccessible::text(QAccessible::Text type) const {
  return Asked(QString(), [&] {
    // The size is tested before the text is copied. A text of exactly 1048576 bytes is still
    // given; one byte more goes to the base class.
    if (type == QAccessible::Value && Area()->Size() <= kMostValueBytes)
      return PlainText(Area()->Text(), Area()->page_, MarkText::kReplacement);
    return QAccessibleWidget::text(type);
  });
}

// Neither conversion catches anything itself, so both are called from inside Asked or Guarded.
Offset TextAreaAccessible::ByteOf(int offset) const { return Area()->Characters().ByteOf(offset); }

int TextAreaAccessible::OffsetOf(Offset byte) const {
  return static_cast<int>(Area()->Characters().CharacterOf(byte));
}

void TextAreaAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !Area()->HasSelection()) return;
  const auto [start, end] = Asked(std::pair(0, 0), [&] {
    // The caret may lie before the anchor: with the anchor at 9 and the caret at 4, the answer is
    // 4 to 9. If a conversion fails, both stay 0.
    return std::pair(OffsetOf(std::min(Area()->Caret(), Area()->Anchor())),
                     OffsetOf(std::max(Area()->Caret(), Area()->Anchor())));
  });
  *startOffset = start;
  *endOffset = end;
}

int TextAreaAccessible::selectionCount() const { return Area()->HasSelection() ? 1 : 0; }

void TextAreaAccessible::addSelection(int startOffset, int endOffset) {
  // There is only one selection, so adding one replaces it.
  setSelection(0, startOffset, endOffset);
}

// What assistive technologies change goes through the widget's guard, as the user's own
// edits do: a failure reaches the failure report.
void TextAreaAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0)
    Area()->Guarded([&] { Area()->SetSelection(Area()->Caret(), Area()->Caret()); });
}

void TextAreaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The start becomes the anchor and the end the caret, so an end before the start selects
  // backwards.
  if (selectionIndex == 0)
    Area()->Guarded([&] { Area()->SetSelection(ByteOf(startOffset), ByteOf(endOffset)); });
}

int TextAreaAccessible::cursorPosition() const {
  return Asked(0, [&] { return OffsetOf(Area()->Caret()); });
}

void TextAreaAccessible::setCursorPosition(int position) {
  Area()->Guarded([&] {
    const Offset at = ByteOf(position);
    Area()->SetSelection(at, at);
  });
}

QString TextAreaAccessible::text(int startOffset, int endOffset) const {
  return Asked(QString(), [&] {
    const Offset from = ByteOf(startOffset);
    // A reversed range reads as empty instead of giving a negative length: 5 to 3 becomes 5 to 5.
    const Offset to = ByteOf(std::max(startOffset, endOffset));
    return PlainText(Area()->Buffer().Read(from, to - from), Area()->page_, MarkText::kReplacement);
  });
}

QString TextAreaAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  return Asked(QString(), [&] { return TextAt(offset, boundaryType, startOffset, endOffset); });
}

QString TextAreaAccessible::TextAt(int offset, QAccessible::TextBoundaryType boundaryType,
                                   int* startOffset, int* endOffset) const {
  const int count = characterCount();
  if (offset < 0 || offset > count) return {};
  // The end of the text holds no character, so the last one is taken: with 5 characters, offset 5
  // becomes 4. In an empty text it stays 0.
  if (offset == count && boundaryType != QAccessible::NoBoundary) offset = std::max(0, count - 1);
  const textbuf::TextBuffer& buffer = Area()->Buffer();
  const Offset at = ByteOf(offset);
  Offset from = at;
  Offset to = at;
  switch (boundaryType) {
    case QAccessible::CharBoundary:
      // A character of two units (a pair of surrogates) is taken whole.
      to = ByteOf(offset + 1);
      // With a pair at offsets 3 and 4, offset 4 still maps to the pair's first byte, so the end
      // is looked up at 5.
      if (to == at) to = ByteOf(offset + 2);
      break;
    case QAccessible::WordBoundary: {
      // A line break is an item of its own: reading on by words passes it.
      if (textpos::IsBreakAt(buffer, at)) {
        to = at + textpos::kLineBreakBytes;
        break;
      }
      const auto [first, second] = Area()->WordAround(at);
      from = first;
      to = second;
      break;
    }
    case QAccessible::LineBoundary: {
      // The line as shown, wrapped, up to where the next one starts: with its break.
      const auto [first, second] = Area()->ShownLineAround(at);
      from = first;
      to = second;
      break;
    }
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: {
      // The line with its break.
      from = textpos::LineStartOf(buffer, at);
      to = textpos::LineEndOf(buffer, at);
      // The last line ends at the text's size and has no break to add.
      if (to < buffer.Size()) to += textpos::kLineBreakBytes;
      break;
    }
    case QAccessible::NoBoundary:
      from = 0;
      to = buffer.Size();
      break;
  }
  // The offsets are given with the text only: a text cut short gives none.
  const int start = OffsetOf(from);
  const int end = OffsetOf(to);
  QString read = PlainText(buffer.Read(from, to - from), Area()->page_, MarkText::kReplacement);
  *startOffset = start;
  *endOffset = end;
  return read;
}

QString TextAreaAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  int start = 0;
  int end = 0;
  textAtOffset(offset, boundaryType, &start, &end);
  // Zero means that nothing comes before; -1 means that the offset was refused or the reading
  // failed.
  if (start <= 0) {
    *startOffset = *endOffset = -1;
    return {};
  }
  // The character just before this item lies in the previous one: for an item from 6 to 11, the
  // question is asked again at 5.
  return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString TextAreaAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  int start = 0;
  int end = 0;
  textAtOffset(offset, boundaryType, &start, &end);
  if (end >= characterCount()) {
    *startOffset = *endOffset = -1;
    return {};
  }
  // The end is exclusive, so it is the next item's first character. After a refused offset it is
  // -1, which is refused again and gives an empty text.
  return textAtOffset(end, boundaryType, startOffset, endOffset);
}

int TextAreaAccessible::characterCount() const {
  return Asked(0, [&] { return static_cast<int>(Area()->Characters().Count()); });
}

QRect TextAreaAccessible::characterRect(int offset) const {
  return Asked(QRect(), [&] {
    const QRect box = Area()->CharacterBox(ByteOf(offset));
    if (box.isNull()) return QRect();
    return QRect(Area()->viewport()->mapToGlobal(box.topLeft()), box.size());
  });
}

int TextAreaAccessible::offsetAtPoint(const QPoint& point) const {
  return Asked(-1, [&] {
    const QPoint inView = Area()->viewport()->mapFromGlobal(point);
    // Points outside the viewport get -1 without a hit test.
    if (!Area()->viewport()->rect().contains(inView)) return -1;
    return OffsetOf(Area()->ByteAt(inView));
  });
}

void TextAreaAccessible::scrollToSubstring(int startIndex, int) {
  Area()->Guarded([&] { Area()->Show(ByteOf(startIndex)); });
}

QString TextAreaAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}

void TextAreaAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, {});
}

void TextAreaAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

void TextAreaAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  TextArea& area = *Area();
  area.Guarded([&] {
    const Offset from = ByteOf(startOffset);
    // An end before the start is raised to it, which makes the change a plain insertion at the
    // start.
    const Offset to = ByteOf(std::max(startOffset, endOffset));
    if (!area.Takes(text)) return;
    // Refusing and converting the input both come before the selection is touched, so neither can
    // leave it changed.
    const std::string bytes = BytesFromInput(text, area.page_);
    const Offset anchor = area.Anchor();
    const Offset caret = area.Caret();
    // ReplaceSelection works on the current selection, so the range has to be selected first; the
    // old ends are kept for a failure.
    area.SetSelection(from, to);
    try {
      area.ReplaceSelection(bytes, textbuf::EditKind::kOther);
    } catch (...) {
      // The text is as it was: so is the selection.
      area.SetSelection(anchor, caret);
      // Thrown on so that Guarded can report it.
      throw;
    }
  });
}

}  // namespace ui::qt
