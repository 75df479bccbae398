/*
 * Declares the object that stands for a TextArea towards assistive technologies: a widget
 * interface that also implements the toolkit's text and editable text interfaces. It keeps no
 * state of its own; answers are read from the widget when asked, so there is nothing here to
 * update after an edit. Install has to run before the toolkit can create these objects by itself.
 */
#pragma once

#include <QAccessibleWidget>

#include "TextArea.h"

// What assistive technologies see of the text area: an editable multi-line text, read and
// changed by character offsets (see CharacterIndex), its caret and its selection.
namespace ui::qt {

class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextAreaAccessible(TextArea* area);

  // Makes every text area answer through this class.
  static void Install();

  // Without this override the toolkit would not find the two text interfaces.
  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  // Index 0 is the only selection; other indexes are ignored here and in setSelection.
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  // The range given back is half open, and both ends are -1 when there is no answer.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  // The cast holds because the constructor takes nothing but a TextArea.
  TextArea* Area() const { return static_cast<TextArea*>(widget()); }
  Offset ByteOf(int offset) const;
  int OffsetOf(Offset byte) const;
  // textAtOffset's answer, which may throw.
  QString TextAt(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                 int* endOffset) const;
};

}  // namespace ui::qt
