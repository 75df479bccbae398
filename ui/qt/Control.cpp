#include <QAbstractScrollArea>
#include <QFont>
#include <QPalette>
#include <algorithm>

#include "text/TextBridge.h"
#include "ui/Control.h"
#include "ui/qt/Peer.h"

namespace ui::qt {

QString ToQString(std::string_view bytes) {
  const std::u16string display = text::ToDisplay(bytes);
  return QString(reinterpret_cast<const QChar*>(display.data()),
                 static_cast<qsizetype>(display.size()));
}

std::string FromQString(const QString& text) {
  return text::FromDisplay(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

}  // namespace ui::qt

using ui::qt::Widget;

TControl::TControl(std::unique_ptr<ui::detail::Peer> peer) : peer_(std::move(peer)) {}

TControl::~TControl() {
  if (parent_) std::erase(parent_->controls_, this);
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    for (TControl* child : self->controls_) child->parent_ = nullptr;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_) std::erase(parent_->controls_, this);
  parent_ = parent;
  Widget(*this)->setParent(parent ? Widget(*parent) : nullptr);
  if (parent) parent->controls_.push_back(this);
}

int TControl::Left() const { return Widget(*this)->x(); }
int TControl::Top() const { return Widget(*this)->y(); }
int TControl::Width() const { return Widget(*this)->width(); }
int TControl::Height() const { return Widget(*this)->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  Widget(*this)->setGeometry(left, top, width, height);
}

bool TControl::Enabled() const { return Widget(*this)->isEnabled(); }
void TControl::SetEnabled(bool enabled) { Widget(*this)->setEnabled(enabled); }

void TControl::SetFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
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
  Widget(*this)->setFont(qfont);
}

bool TControl::Focused() const { return Widget(*this)->hasFocus(); }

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
