#pragma once

#include <QGroupBox>
#include <QRect>

namespace ui::qt {

// A group box whose frame's top line runs through the middle of its caption, as the stored
// layout expects: controls placed 16 pixels down sit inside the frame, not across its line.
class GroupBoxWidget : public QGroupBox {
 public:
  // The caption shows as given. Screen readers read it without its padding and mnemonic
  // marks, and read the text fields inside, which have no caption of their own, by it.
  void SetCaption(const QString& caption);

  // Where the caption is drawn, in the widget's pixels.
  QRect CaptionRect() const;
  // The rectangle the frame's outer line is painted on.
  QRect FrameRect() const;
  // Inside the frame's lines: where the controls belong.
  QRect InnerRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  void Paint();
  void NameTextField(QObject* child) const;
};

}  // namespace ui::qt
