#include <qdrawutil.h>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <new>
#include <stdexcept>
#include <string>

#include "Failures.h"
#include "TextArea.h"
#include "common/BackEnd.h"
#include "ui/Application.h"
#include "ui/StdControls.h"
#include "ui/qt/GroupBoxWidget.h"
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

// What a screen reader reads of a caption: without its mnemonic marks, as the toolkit reads
// one ("&&" is an ampersand), and without the spaces that pad it on screen.
QString SpokenCaption(const QString& caption) {
  QString spoken;
  spoken.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    spoken += caption[i];
  }
  return spoken.trimmed();
}

}  // namespace

namespace ui::qt {

namespace {

// The caption starts this far in from the frame's left edge, and the line stops this far
// short of it on either side.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 2;
// An etched line: a dark line with a light one beside it.
constexpr int kFrameLineWidth = 2;

constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;

}  // namespace

void GroupBoxWidget::SetCaption(const QString& caption) {
  setTitle(caption);
  setAccessibleName(SpokenCaption(caption));
  for (QObject* child : children()) NameTextField(child);
}

// The toolkit would read a text field by the box's caption as it shows, padding and all.
void GroupBoxWidget::NameTextField(QObject* child) const {
  if (qobject_cast<QLineEdit*>(child) || qobject_cast<TextArea*>(child))
    static_cast<QWidget*>(child)->setAccessibleName(accessibleName());
}

void GroupBoxWidget::childEvent(QChildEvent* event) {
  QGroupBox::childEvent(event);
  if (event->added()) NameTextField(event->child());
}

QRect GroupBoxWidget::CaptionRect() const {
  if (title().isEmpty()) return {};
  const QRect room(kCaptionIndent, 0, qMax(0, width() - 2 * kCaptionIndent),
                   fontMetrics().height());
  return style()->itemTextRect(fontMetrics(), room, kCaptionFlags, isEnabled(), title());
}

QRect GroupBoxWidget::FrameRect() const {
  // The top line through the caption's vertical middle.
  const int top = title().isEmpty() ? 0 : (fontMetrics().height() - kFrameLineWidth) / 2;
  return rect().adjusted(0, top, 0, 0);
}

QRect GroupBoxWidget::InnerRect() const {
  return FrameRect().adjusted(kFrameLineWidth, kFrameLineWidth, -kFrameLineWidth, -kFrameLineWidth);
}

// The palette's shadow and light colours, as the style's own etched frames use, so the
// frame follows light and dark palettes. A failure while painting is reported once the paint
// is done.
void GroupBoxWidget::paintEvent(QPaintEvent*) {
  try {
    Paint();
  } catch (...) {
    ReportLater(std::current_exception());
  }
}

void GroupBoxWidget::Paint() {
  QPainter painter(this);
  const QRect caption = CaptionRect();
  painter.save();
  if (!caption.isEmpty())
    painter.setClipRegion(
        QRegion(rect()).subtracted(QRegion(caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0))));
  qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
  painter.restore();
  if (!caption.isEmpty())
    style()->drawItemText(&painter, caption, kCaptionFlags, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}

}  // namespace ui::qt

TGroupBox::TGroupBox() : TWinControl(ui::detail::PeerPtr(new Peer(new ui::qt::GroupBoxWidget))) {}

std::string TGroupBox::Caption() const { return FromQString(WidgetAs<QGroupBox>(*this)->title()); }

void TGroupBox::SetCaption(std::string_view caption) {
  WidgetAs<ui::qt::GroupBoxWidget>(*this)->SetCaption(ToQString(caption));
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
  auto* button = WidgetAs<QPushButton>(*this);
  button->setText(ToQString(caption));
  button->setAccessibleName(SpokenCaption(button->text()));
}

TMemo::TMemo() : TWinControl(ui::detail::PeerPtr(new Peer(new ui::qt::TextArea))) {
  auto* memo = Memo(*this);
  // The widget reports each change once, a whole new text included.
  peer().connections.push_back(
      QObject::connect(memo, &ui::qt::TextArea::changed, memo, [this] { Change(); }));
  // A failure inside the widget's handlers (no memory for a paste) goes to the one report.
  memo->SetFailureReport(
      [](const std::exception& failure) { Application->ShowException(failure); });
  memo->SetAddressDrop({[this](std::string_view list) { return TakesDroppedFiles(list); },
                        [this](std::string_view list) { DropFiles(list); }});
}

std::string TMemo::Text() const { return Memo(*this)->Text(); }

std::vector<std::string_view> TMemo::TextPieces() const { return Memo(*this)->Buffer().Pieces(); }

// The widget adopts the bytes as they are: no copy and no block of the text's size is taken,
// so nothing of the text's size can fail once it is handed over.
bool TMemo::SetText(std::string&& text, const text::CodePage& page) {
  if (text.size() > capacity_) return false;
  Memo(*this)->SetText(std::move(text), page);
  return true;
}

// The widget's own: it switches with the text, whatever follows it.
const text::CodePage& TMemo::Page() const { return Memo(*this)->Page(); }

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
