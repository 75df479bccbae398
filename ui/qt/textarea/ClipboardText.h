#pragma once

#include <QMimeData>
#include <QPointer>
#include <functional>
#include <string>

#include "text/CodePage.h"

// Text for the clipboard, a drag or the primary selection, made into text only when asked
// for. The primary selection follows the text area's selection as it is when read (the last
// one once it collapsed); a copy holds its own bytes.
namespace ui::qt {

class TextArea;

// The program's own format: the text's bytes exactly as the text holds them, in UTF-8 (where
// every byte that is no character stays itself). Offered beside the plain text, and preferred
// by a paste or a drop into a text of the same page.
inline const QString kBytesFormat = QStringLiteral("application/x-tarnwick-bytes");

// The own format for bytes in `page`: kBytesFormat for UTF-8, the same with the page's name
// for Windows-1252; empty for a page that has none (its text goes as plain text only).
QString BytesFormatOf(const text::CodePage& page);

class ClipboardText : public QMimeData {
 public:
  // `page` is the page of `bytes`, or for the primary selection the text area's now.
  ClipboardText(const TextArea* area, std::string bytes, const text::CodePage& page, bool live);

  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

  // Whether a reader has taken the text in any format; `then` runs once, at the first read
  // from now (a drag's text leaves only once its target has it).
  // The page of the bytes handed out.
  const text::CodePage& Page() const;

  bool WasRead() const { return read_; }
  void WhenRead(std::function<void()> then) { whenRead_ = std::move(then); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  QPointer<const TextArea> area_;
  std::string bytes_;
  const text::CodePage* page_;
  bool live_;
  mutable bool read_ = false;
  mutable std::function<void()> whenRead_;
};

}  // namespace ui::qt
