#pragma once

#include <QMimeData>
#include <QPointer>
#include <functional>
#include <string>

// Text for the clipboard, a drag or the primary selection, made into text only when asked
// for. The primary selection follows the text area's selection as it is when read (the last
// one once it collapsed); a copy holds its own bytes.
namespace ui::qt {

class TextArea;

// The program's own format: the text's bytes exactly as the text holds them, in the system's
// code page. Offered beside the plain text, and preferred by a paste or a drop.
inline const QString kBytesFormat = QStringLiteral("application/x-tarnwick-bytes");

class ClipboardText : public QMimeData {
 public:
  ClipboardText(const TextArea* area, std::string bytes, bool live);

  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

  // Whether a reader has taken the text in any format; `then` runs once, at the first read
  // from now (a drag's text leaves only once its target has it).
  bool WasRead() const { return read_; }
  void WhenRead(std::function<void()> then) { whenRead_ = std::move(then); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  QPointer<const TextArea> area_;
  std::string bytes_;
  bool live_;
  mutable bool read_ = false;
  mutable std::function<void()> whenRead_;
};

}  // namespace ui::qt
