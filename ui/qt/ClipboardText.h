#pragma once

#include <QMimeData>
#include <QPointer>
#include <string>

// Text for the clipboard, a drag or the primary selection, made into text only when asked
// for. The primary selection follows the text area's selection as it is when read (the last
// one once it collapsed); a copy holds its own bytes.
namespace ui::qt {

class TextArea;

class ClipboardText : public QMimeData {
 public:
  ClipboardText(const TextArea* area, std::string bytes, bool live);

  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  QPointer<const TextArea> area_;
  std::string bytes_;
  bool live_;
};

}  // namespace ui::qt
