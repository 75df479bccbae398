#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QPalette>

#include "bridge/TextBridge.h"
#include "common/BackEnd.h"
#include "ui/Control.h"
#include "ui/qt/Peer.h"

namespace ui::qt {

QString ToQString(std::string_view bytes) {
  const std::u16string display = bridge::ToDisplay(bytes);
  return QString(reinterpret_cast<const QChar*>(display.data()),
                 static_cast<qsizetype>(display.size()));
}

std::string FromQString(const QString& text) {
  const QStringView view(text);
  return bridge::FromDisplay(
      std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}

}  // namespace ui::qt

using ui::qt::Widget;

namespace {

// The system's colour of the role that a colour stands for.
QPalette::ColorRole RoleOf(TColor color) {
  switch (color) {
    case TColor::clBtnFace:
      return QPalette::Button;
    case TColor::clWindow:
      return QPalette::Base;
    case TColor::clWindowText:
      break;
  }
  return QPalette::WindowText;
}

// The font's colour is that of the text of the control and of the controls that follow it.
// The system's window text is each kind of text's own colour; a disabled control keeps its
// greyed text either way.
void ApplyTextColour(QWidget* w, TColor color) {
  const QPalette system = QApplication::palette();
  QPalette palette = w->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      const QPalette::ColorRole source = color == TColor::clWindowText ? role : RoleOf(color);
      palette.setColor(group, role, system.color(group, source));
    }
  }
  w->setPalette(palette);
}

}  // namespace

void ui::detail::PeerDeleter::operator()(Peer* peer) const { delete peer; }

namespace ui::backend {

void Reparent(TControl& control, TWinControl* parent) {
  Widget(control)->setParent(parent ? Widget(*parent) : nullptr);
}

// The widget's connections end with its peer, which the control deletes next.
void Release(TControl&) {}

void ApplyFont(TControl& control) {
  const TFont font = control.Font();
  QFont qfont(QString::fromStdString(font.Name));
  qfont.setPixelSize(-font.Height);
  for (TFontStyle style : font.Style) {
    switch (style) {
      case TFontStyle::fsBold:
        qfont.setBold(true);
        break;
      case TFontStyle::fsItalic:
        qfont.setItalic(true);
        break;
      case TFontStyle::fsUnderline:
        qfont.setUnderline(true);
        break;
      case TFontStyle::fsStrikeOut:
        qfont.setStrikeOut(true);
        break;
    }
  }
  // Children take this font unless they set their own, as Qt propagates it.
  Widget(control)->setFont(qfont);
  ApplyTextColour(Widget(control), font.Color);
}

void ApplyHint(TControl& control) {
  Widget(control)->setAccessibleDescription(ui::qt::ToQString(control.Hint()));
}

}  // namespace ui::backend

int TControl::Left() const { return Widget(*this)->x(); }
int TControl::Top() const { return Widget(*this)->y(); }
int TControl::Width() const { return Widget(*this)->width(); }
int TControl::Height() const { return Widget(*this)->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  Widget(*this)->setGeometry(left, top, width, height);
}

bool TControl::Enabled() const { return Widget(*this)->isEnabled(); }
void TControl::SetEnabled(bool enabled) { Widget(*this)->setEnabled(enabled); }

bool TControl::CanFocus() const {
  const QWidget* w = Widget(*this);
  // A control not yet shown counts: it appears with its window unless hidden on purpose.
  const bool hiddenOnPurpose = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
  return w->isEnabled() && !hiddenOnPurpose && (w->focusPolicy() & Qt::TabFocus);
}

void TControl::SetFocus() { Widget(*this)->setFocus(Qt::OtherFocusReason); }

void TWinControl::SetRedraw(bool redraw) {
  QWidget* w = Widget(*this);
  w->setUpdatesEnabled(redraw);
  if (!redraw) return;
  // Re-enabling repaints the frame; a scrolling widget draws its content in its viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->update();
  w->update();
}

bool TWinControl::Redrawing() const { return Widget(*this)->updatesEnabled(); }
