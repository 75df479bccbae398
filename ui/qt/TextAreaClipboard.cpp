// The text area and the clipboard: copy, cut and paste, and the primary selection, which
// hands out the selection as it is when read.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>

#include "ClipboardText.h"
#include "InputText.h"
#include "TextArea.h"

namespace ui::qt {

ClipboardText::ClipboardText(const TextArea* area, std::string bytes, bool live)
    : area_(area), bytes_(std::move(bytes)), live_(live) {}

QStringList ClipboardText::formats() const {
  return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
}

QVariant ClipboardText::retrieveData(const QString& mime, QMetaType type) const {
  if (!hasFormat(mime)) return {};
  try {
    std::string selected;
    if (live_ && area_) selected = area_->PrimaryBytes();
    const QString text =
        PlainText(live_ ? selected : bytes_, text::SystemCodePage(), MarkText::kItself);
    if (type.id() == QMetaType::QByteArray) return text.toUtf8();
    return text;
  } catch (const std::exception&) {
    // No memory for the text: the reader gets none rather than an exception.
    return {};
  }
}

std::string TextArea::SelectedBytes() const {
  const Offset from = std::min(caret_, anchor_);
  return buffer_.Read(from, std::max(caret_, anchor_) - from);
}

std::string TextArea::PrimaryBytes() const {
  if (HasSelection()) return SelectedBytes();
  if (!lastSelection_.empty()) return buffer_.Read(lastSelection_);
  return lastSelectionBytes_;
}

void TextArea::KeepLastSelection() {
  // Held as pieces of the text, which edits leave alone: no bytes are copied.
  if (!QApplication::clipboard()->supportsSelection()) return;
  const Offset from = std::min(caret_, anchor_);
  lastSelection_ = buffer_.PiecesOf(from, std::max(caret_, anchor_) - from);
  lastSelectionBytes_.clear();
}

void TextArea::Copy() const {
  if (!HasSelection()) return;
  QApplication::clipboard()->setMimeData(new ClipboardText(this, SelectedBytes(), false),
                                         QClipboard::Clipboard);
}

void TextArea::Cut() {
  if (readOnly_ || !HasSelection()) return;
  Copy();
  DeleteSelection();
}

void TextArea::Paste() {
  if (readOnly_) return;
  const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
  if (!text.isEmpty()) InsertInput(text);
}

void TextArea::SelectionChanged() {
  viewport()->update();
  QClipboard* clipboard = QApplication::clipboard();
  if (!HasSelection()) return;
  lastSelection_.clear();
  lastSelectionBytes_.clear();
  if (clipboard->supportsSelection())
    clipboard->setMimeData(new ClipboardText(this, {}, true), QClipboard::Selection);
}

}  // namespace ui::qt
