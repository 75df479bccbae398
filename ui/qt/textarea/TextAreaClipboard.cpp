// The text area and the clipboard: copy, cut and paste, and the primary selection, which
// hands out the selection as it is when read.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <new>
#include <string_view>
#include <utility>

#include "ClipboardText.h"
#include "InputText.h"
#include "TextArea.h"

namespace ui::qt {

QString BytesFormatOf(const text::CodePage& page) {
  const text::CodePage& resolved = page.Resolved();
  if (&resolved == &text::Utf8()) return kBytesFormat;
  if (&resolved == &text::Windows1252())
    return kBytesFormat + QStringLiteral(";charset=windows-1252");
  return {};
}

ClipboardText::ClipboardText(const TextArea* area, std::string bytes, const text::CodePage& page,
                             bool live)
    : area_(area), bytes_(std::move(bytes)), page_(&page.Resolved()), live_(live) {}

const text::CodePage& ClipboardText::Page() const {
  return live_ && area_ ? area_->PrimaryPage() : *page_;
}

QStringList ClipboardText::formats() const {
  QStringList formats{QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  const QString own = BytesFormatOf(Page());
  if (!own.isEmpty()) formats.append(own);
  return formats;
}

QVariant ClipboardText::retrieveData(const QString& mime, QMetaType type) const {
  if (!hasFormat(mime)) return {};
  QVariant data;
  try {
    std::string selected;
    const text::CodePage& page = Page();
    if (live_ && area_) selected = area_->PrimaryBytes();
    const std::string& bytes = live_ ? selected : bytes_;
    if (mime.startsWith(kBytesFormat)) {
      data = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
      const QString text = PlainText(bytes, page, MarkText::kItself);
      if (type.id() == QMetaType::QByteArray)
        data = text.toUtf8();
      else
        data = text;
    }
  } catch (const std::exception&) {
    // No memory for the text: the reader gets none rather than an exception.
    return {};
  }
  if (!read_) {
    read_ = true;
    if (whenRead_) std::exchange(whenRead_, nullptr)();
  }
  return data;
}

void TextArea::Copy() const {
  if (!HasSelection()) return;
  QApplication::clipboard()->setMimeData(new ClipboardText(this, SelectedBytes(), page_, false),
                                         QClipboard::Clipboard);
}

void TextArea::Cut() {
  if (readOnly_ || !HasSelection()) return;
  Copy();
  DeleteSelection();
}

void TextArea::Paste() {
  if (readOnly_) return;
  InsertFrom(QApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

namespace {

std::string_view BytesOf(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The plain text of `data` as UTF-8 bytes, read as bytes: never as a string of twice the size.
// Sets `nulEnded` where the window system's text may end in a NUL that is no part of it.
QByteArray Utf8Of(const QMimeData& data, bool& nulEnded) {
  static const QString utf8Plain = QStringLiteral("text/plain;charset=utf-8");
  nulEnded = false;
  if (data.hasFormat(utf8Plain)) return data.data(utf8Plain);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // Another program's text on X11: the selection's UTF-8 target as it came, where the
    // toolkit's "text/plain" would make a string of it first.
    const QByteArray utf8 = data.data(QStringLiteral("UTF8_STRING"));
    nulEnded = true;
    if (!utf8.isEmpty()) return utf8;
  }
  nulEnded = false;
  return data.data(QStringLiteral("text/plain"));
}

}  // namespace

void TextArea::InsertFrom(const QMimeData* data) {
  if (data == nullptr) return;
  // The own format only in this text's page: bytes of another page go in as their text.
  if (const QString own = BytesFormatOf(page_); !own.isEmpty() && data->hasFormat(own)) {
    const QByteArray bytes = data->data(own);
    // Offered but not read: the toolkit found no memory for it, or the owner did not answer.
    if (bytes.isEmpty()) throw std::bad_alloc();
    return ReplaceSelection(BytesOf(bytes), textbuf::EditKind::kOther);
  }
  if (!data->hasText()) return;
  bool nulEnded = false;
  const QByteArray utf8 = Utf8Of(*data, nulEnded);
  if (utf8.isEmpty()) throw std::bad_alloc();
  // Left out by a view, not cut: cutting would copy a text that the toolkit still shares.
  std::string_view input = BytesOf(utf8);
  if (nulEnded && input.back() == '\0') input.remove_suffix(1);
  if (!TakesUtf8(input)) return;
  const Offset from = selection_.From();
  Replace(
      from, selection_.To() - from, bridge::InputSizeFromUtf8(input, page_),
      [&](char* out) { bridge::InputFromUtf8(input, page_, out); }, textbuf::EditKind::kOther);
}

void TextArea::SelectionChanged() {
  viewport()->update();
  QClipboard* clipboard = QApplication::clipboard();
  if (!HasSelection()) return;
  selection_.ForgetLast();
  if (clipboard->supportsSelection())
    clipboard->setMimeData(new ClipboardText(this, {}, page_, true), QClipboard::Selection);
}

}  // namespace ui::qt
