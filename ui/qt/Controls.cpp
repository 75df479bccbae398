#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "text/TextBridge.h"
#include "ui/Application.h"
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

class MemoWidget : public QPlainTextEdit {
 public:
  MemoWidget() {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
  }

  bool wantReturns = true;
  // True while SetText replaces the text, so the widget's own signals raise no event.
  bool replacing = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !wantReturns) {
      event->ignore();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

MemoWidget* Memo(const TMemo& memo) { return WidgetAs<MemoWidget>(memo); }

// The memory the widget takes for a text once it has laid it out, which any resize of the
// window makes it do for every line: the text again as UTF-16, in a buffer that doubles as it
// grows, and a block and a layout for each line. Measured with Qt 6.4, a line costs 430 to 530
// bytes; 100 MB of 40-byte lines take 1.4 GB more.
std::size_t RoomNeeded(std::u16string_view display) {
  constexpr std::size_t kPerLine = 512;
  const auto lines =
      static_cast<std::size_t>(std::count(display.begin(), display.end(), text::kBlockSeparator)) +
      1;
  const std::size_t limit = std::numeric_limits<std::size_t>::max();
  if (display.size() > limit / 8 || lines > limit / 2 / kPerLine) return limit;
  return display.size() * 4 + lines * kPerLine;
}

// Whether `bytes` can be had now. Memory running out inside the toolkit's widgets ends the
// program or leaves them half changed, so a text is handed over only when its room could be
// taken beforehand; the block is given back at once, untouched.
bool RoomFor(std::size_t bytes) {
  void* room = ::operator new(bytes, std::nothrow);
  ::operator delete(room);
  return room != nullptr;
}

}  // namespace

TGroupBox::TGroupBox() : TWinControl(std::make_unique<Peer>(new QGroupBox)) {}

std::string TGroupBox::Caption() const { return FromQString(WidgetAs<QGroupBox>(*this)->title()); }

void TGroupBox::SetCaption(std::string_view caption) {
  WidgetAs<QGroupBox>(*this)->setTitle(ToQString(caption));
}

TEdit::TEdit() : TWinControl(std::make_unique<Peer>(new QLineEdit)) {}

std::string TEdit::Text() const { return FromQString(WidgetAs<QLineEdit>(*this)->text()); }

void TEdit::SetText(std::string_view text) { WidgetAs<QLineEdit>(*this)->setText(ToQString(text)); }

void TEdit::Loaded() {
  if (!autoSize_) return;
  // The height fits the font: its text height plus room for the border.
  const int height = QFontMetrics(WidgetAs<QLineEdit>(*this)->font()).height() + 8;
  SetBounds(Left(), Top(), Width(), height);
}

TButton::TButton() : TWinControl(std::make_unique<Peer>(new ButtonWidget)) {
  auto* button = WidgetAs<ButtonWidget>(*this);
  peer().connections.push_back(QObject::connect(button, &QPushButton::clicked, button, [this] {
    if (!Loading() && OnClick) Application->HandleEvent(OnClick, this);
  }));
}

std::string TButton::Caption() const { return FromQString(WidgetAs<QPushButton>(*this)->text()); }

void TButton::SetCaption(std::string_view caption) {
  WidgetAs<QPushButton>(*this)->setText(ToQString(caption));
}

void TButton::Click() {
  if (Enabled()) WidgetAs<QPushButton>(*this)->click();
}

TMemo::TMemo() : TWinControl(std::make_unique<Peer>(new MemoWidget)) {
  auto* memo = Memo(*this);
  peer().connections.push_back(
      QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo] {
        if (!memo->replacing) Change();
      }));
}

std::string TMemo::Text() const {
  // The raw text keeps every character as the widget holds it; plain text would not.
  return FromQString(Memo(*this)->document()->toRawText());
}

void TMemo::SetCapacity(std::size_t capacity) { capacity_ = std::min(capacity, kMaxCapacity); }

bool TMemo::SetText(std::string_view text) {
  if (text.size() > capacity_) return false;
  MemoWidget* memo = Memo(*this);
  {
    // The widget's own change signals are one replacement here, reported once below.
    memo->replacing = true;
    struct Reset {
      MemoWidget* memo;
      ~Reset() { memo->replacing = false; }
    } reset{memo};
    std::u16string display;
    try {
      display = text::ToDisplay(text);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!RoomFor(RoomNeeded(display))) return false;
    try {
      // The widget copies what it keeps, so it is lent the display text, not given a copy.
      memo->setPlainText(QString::fromRawData(reinterpret_cast<const QChar*>(display.data()),
                                              static_cast<qsizetype>(display.size())));
    } catch (const std::bad_alloc&) {
      // Part of the text may be in already: the widget is left holding none of it.
      memo->clear();
      return false;
    }
  }
  Change();
  return true;
}

bool TMemo::IsEmpty() const { return Memo(*this)->document()->isEmpty(); }

void TMemo::Change() {
  if (!Loading() && OnChange) Application->HandleEvent(OnChange, this);
}

bool TMemo::WordWrap() const { return Memo(*this)->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TMemo::SetWordWrap(bool wrap) {
  Memo(*this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

TScrollStyle TMemo::ScrollBars() const {
  const MemoWidget* memo = Memo(*this);
  const bool h = memo->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  const bool v = memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  if (h && v) return TScrollStyle::ssBoth;
  if (h) return TScrollStyle::ssHorizontal;
  if (v) return TScrollStyle::ssVertical;
  return TScrollStyle::ssNone;
}

void TMemo::SetScrollBars(TScrollStyle style) {
  MemoWidget* memo = Memo(*this);
  const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
  const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
  memo->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantReturns(bool want) {
  wantReturns_ = want;
  Memo(*this)->wantReturns = want;
}

bool TMemo::WantTabs() const { return !Memo(*this)->tabChangesFocus(); }
void TMemo::SetWantTabs(bool want) { Memo(*this)->setTabChangesFocus(!want); }

bool TMemo::ReadOnly() const { return Memo(*this)->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { Memo(*this)->setReadOnly(readOnly); }
