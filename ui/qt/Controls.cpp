#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <new>
#include <stdexcept>
#include <string>

#include "TextArea.h"
#include "common/BackEnd.h"
#include "ui/StdControls.h"
#include "ui/qt/Peer.h"

using ui::detail::Peer;
using ui::qt::FromQString;
using ui::qt::ToQString;
using ui::qt::WidgetAs;

namespace {

// Enter presses a button only while it has the focus; no button is a default button.
class ButtonWidget : public QPushButton {
 public:
  ButtonWidget() {
    setAutoDefault(false);
    setDefault(false);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (isEnabled()) animateClick();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

ui::qt::TextArea* Memo(const TMemo& memo) { return WidgetAs<ui::qt::TextArea>(memo); }

}  // namespace

TGroupBox::TGroupBox() : TWinControl(ui::detail::PeerPtr(new Peer(new QGroupBox))) {}

std::string TGroupBox::Caption() const { return FromQString(WidgetAs<QGroupBox>(*this)->title()); }

void TGroupBox::SetCaption(std::string_view caption) {
  WidgetAs<QGroupBox>(*this)->setTitle(ToQString(caption));
}

TEdit::TEdit() : TWinControl(ui::detail::PeerPtr(new Peer(new QLineEdit))) {}

std::string TEdit::Text() const { return FromQString(WidgetAs<QLineEdit>(*this)->text()); }

void TEdit::SetText(std::string_view text) { WidgetAs<QLineEdit>(*this)->setText(ToQString(text)); }

namespace ui::backend {

int FontTextHeight(const TControl& control) {
  return QFontMetrics(ui::qt::Widget(control)->font()).height();
}

void PressButton(TButton& button) { WidgetAs<QPushButton>(button)->click(); }

}  // namespace ui::backend

TButton::TButton() : TWinControl(ui::detail::PeerPtr(new Peer(new ButtonWidget))) {
  auto* button = WidgetAs<ButtonWidget>(*this);
  peer().connections.push_back(
      QObject::connect(button, &QPushButton::clicked, button, [this] { Pressed(); }));
}

std::string TButton::Caption() const { return FromQString(WidgetAs<QPushButton>(*this)->text()); }

void TButton::SetCaption(std::string_view caption) {
  WidgetAs<QPushButton>(*this)->setText(ToQString(caption));
}

TMemo::TMemo() : TWinControl(ui::detail::PeerPtr(new Peer(new ui::qt::TextArea))) {
  auto* memo = Memo(*this);
  // The widget reports each change once, a whole new text included.
  peer().connections.push_back(
      QObject::connect(memo, &ui::qt::TextArea::changed, memo, [this] { Change(); }));
}

std::string TMemo::Text() const { return Memo(*this)->Text(); }

std::vector<std::string_view> TMemo::TextPieces() const { return Memo(*this)->Buffer().Pieces(); }

bool TMemo::SetText(std::string_view text) {
  if (text.size() > capacity_) return false;
  std::string copy;
  try {
    copy.assign(text);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return SetText(std::move(copy));
}

// The widget adopts the bytes as they are: no copy and no block of the text's size is taken,
// so nothing of the text's size can fail once it is handed over.
bool TMemo::SetText(std::string&& text) {
  if (text.size() > capacity_) return false;
  Memo(*this)->SetText(std::move(text));
  return true;
}

bool TMemo::IsEmpty() const { return Memo(*this)->IsEmpty(); }

bool TMemo::WordWrap() const { return Memo(*this)->WordWrap(); }
void TMemo::SetWordWrap(bool wrap) { Memo(*this)->SetWordWrap(wrap); }

TScrollStyle TMemo::ScrollBars() const {
  const ui::qt::TextArea* memo = Memo(*this);
  const bool h = memo->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  const bool v = memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  if (h && v) return TScrollStyle::ssBoth;
  if (h) return TScrollStyle::ssHorizontal;
  if (v) return TScrollStyle::ssVertical;
  return TScrollStyle::ssNone;
}

// A bar asked for is always shown, as the system's own memo shows it.
void TMemo::SetScrollBars(TScrollStyle style) {
  ui::qt::TextArea* memo = Memo(*this);
  const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
  const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
  memo->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantReturns(bool want) {
  wantReturns_ = want;
  Memo(*this)->SetWantReturns(want);
}

bool TMemo::WantTabs() const { return Memo(*this)->WantTabs(); }
void TMemo::SetWantTabs(bool want) { Memo(*this)->SetWantTabs(want); }

bool TMemo::ReadOnly() const { return Memo(*this)->ReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { Memo(*this)->SetReadOnly(readOnly); }
