// What comes into the text area besides keys: drops and input methods.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QStyle>
#include <QTimer>

#include "ClipboardText.h"
#include "InputText.h"
#include "TextArea.h"

namespace ui::qt {

namespace {

// Input methods read no more of a selection than this.
constexpr Offset kMostSelectionForInputMethods = 4096;

const QString kAddressList = QStringLiteral("text/uri-list");

bool TakesDrop(const QDropEvent* event, bool readOnly) {
  return !readOnly && event->mimeData() != nullptr &&
         (event->mimeData()->hasText() || event->mimeData()->hasFormat(kBytesFormat));
}

}  // namespace

// A drag that carries addresses is never text, whatever plain text comes with it (a file
// manager offers the file's address as text too). It is taken as a copy, so that no file
// manager takes a move as leave to remove the file; the drop acts once the drag is over.
bool TextArea::AddressDragEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !data->hasFormat(kAddressList)) return false;
  // Read and judged as the drag comes in, and again at the drop; the moves in between keep
  // that answer, since reading another program's list asks that program each time.
  QByteArray list;
  if (event->type() != QEvent::DragMove) {
    list = data->data(kAddressList);
    addressesTaken_ = addressDrop_.takes && addressDrop_.takes(std::string_view(
                                                list.constData(), std::size_t(list.size())));
  }
  if (!addressesTaken_) {
    event->ignore();
    return true;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop) {
    QTimer::singleShot(0, this, [this, list] {
      Guarded([&] {
        if (addressDrop_.drop)
          addressDrop_.drop(std::string_view(list.constData(), std::size_t(list.size())));
      });
    });
  }
  return true;
}

void TextArea::dragEnterEvent(QDragEnterEvent* event) {
  if (AddressDragEvent(event)) return;
  if (TakesDrop(event, readOnly_))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent* event) {
  if (AddressDragEvent(event)) return;
  if (!TakesDrop(event, readOnly_)) return event->ignore();
  MoveCaret(HitTest(event->position()), false);
  event->acceptProposedAction();
}

void TextArea::dropEvent(QDropEvent* event) {
  if (AddressDragEvent(event)) return;
  if (!TakesDrop(event, readOnly_)) return event->ignore();
  if (dragData_ != nullptr && (event->mimeData() == dragData_ || event->source() == this)) {
    // Our own selection, by its bytes: moved, or copied with Ctrl; onto itself, nothing.
    droppedHere_ = true;
    const Offset at = HitTest(event->position());
    const Offset count = dragTo_ - dragFrom_;
    if (event->dropAction() == Qt::MoveAction) {
      if (at >= dragFrom_ && at <= dragTo_)
        SetSelection(dragFrom_, dragTo_);
      else
        MoveText(dragFrom_, count, at);
    } else {
      MoveCaret(at, false);
      Replace(at, 0, buffer_.Read(dragFrom_, count), textbuf::EditKind::kOther);
    }
    // The action stays the one the drag had: the drag's end must not take the text away.
    return event->accept();
  }
  MoveCaret(HitTest(event->position()), false);
  InsertFrom(event->mimeData());
  event->acceptProposedAction();
}

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) return event->ignore();
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    ++inputMethodCommits_;
    Offset from = std::min(caret_, anchor_);
    Offset to = std::max(caret_, anchor_);
    if (event->replacementLength() > 0 && from == to) {
      // The range is counted in the caret's block, in the positions the method was told.
      const LaidOutLine& line = lines_.BlockOf(caret_);
      const int caretIndex = line.text.IndexOfByte(static_cast<int>(caret_ - line.start));
      const auto last = static_cast<int>(line.text.Display().size());
      const int first = std::clamp(caretIndex + event->replacementStart(), 0, last);
      const int end = std::clamp(first + event->replacementLength(), 0, last);
      from = line.start + line.text.ByteOfIndex(first);
      to = line.start + line.text.ByteOfIndex(end);
    }
    Replace(from, to - from, BytesFromInput(event->commitString(), page_),
            textbuf::EditKind::kOther);
  }
  // The composition is laid out in the line at the caret, the text after it moving aside.
  preedit_ = event->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = attribute.length > 0 ? attribute.start : -1;
    } else if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
      if (format.isValid() && attribute.length > 0)
        preeditFormats_.append({attribute.start, attribute.length, format});
    }
  }
  UpdatePreedit();
  EnsureCaretVisible();
  event->accept();
}

bool TextArea::CommitComposition(bool askPlatform) {
  if (preedit_.isEmpty()) return false;
  const QString composed = preedit_;
  const int commits = inputMethodCommits_;
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  if (askPlatform) inputMethod->commit();
  if (inputMethodCommits_ != commits) return true;
  // Nothing came (no input method, or one that ignores the request): the composition is
  // taken as shown. A method that commits when reset has delivered it by then.
  preedit_.clear();
  preeditFormats_.clear();
  UpdatePreedit();
  inputMethod->reset();
  if (inputMethodCommits_ == commits) InsertInput(composed);
  viewport()->update();
  return true;
}

void TextArea::UpdatePreedit() {
  LineLayoutCache& cache = lines_.Cache();
  if (preedit_.isEmpty()) return cache.SetPreedit(-1, 0, {}, {});
  const LaidOutLine& line = lines_.BlockOf(caret_);
  const int at = line.text.IndexOfByte(static_cast<int>(caret_ - line.start));
  QList<QTextLayout::FormatRange> formats = preeditFormats_;
  // Underlined, unless the input method says how it shows.
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({0, static_cast<int>(preedit_.size()), underline});
  }
  cache.SetPreedit(line.start, at, preedit_, formats);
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
      return CaretRect().translated(viewport()->geometry().topLeft()).toAlignedRect();
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      const LaidOutLine& line = lines_.BlockOf(caret_);
      if (query == Qt::ImSurroundingText) return line.text.Display();
      const Offset at = query == Qt::ImCursorPosition ? caret_ : anchor_;
      const Offset inside = std::clamp(at - line.start, Offset{0}, line.end - line.start);
      return line.text.IndexOfByte(static_cast<int>(inside));
    }
    case Qt::ImCurrentSelection: {
      const Offset from = std::min(caret_, anchor_);
      const Offset count =
          std::min(std::max(caret_, anchor_) - from, kMostSelectionForInputMethods);
      return PlainText(buffer_.Read(from, count), page_, MarkText::kItself);
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace ui::qt
