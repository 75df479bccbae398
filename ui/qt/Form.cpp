#include <QPalette>
#include <QWidget>
#include <stdexcept>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/qt/Peer.h"

using ui::qt::FromQString;
using ui::qt::ToQString;
using ui::qt::Widget;

TForm::TForm() : TWinControl(std::make_unique<ui::detail::Peer>(new QWidget)) {
  clientWidth_ = Widget(*this)->width();
  clientHeight_ = Widget(*this)->height();
  ApplyWindowFlags();
}

// The controls go first, while the window that holds their widgets still exists.
TForm::~TForm() { DestroyComponents(); }

std::string TForm::Caption() const { return FromQString(Widget(*this)->windowTitle()); }

void TForm::SetCaption(std::string_view caption) {
  Widget(*this)->setWindowTitle(ToQString(caption));
}

void TForm::SetPosition(int left, int top) { Widget(*this)->move(left, top); }

int TForm::ClientWidth() const { return Widget(*this)->width(); }
int TForm::ClientHeight() const { return Widget(*this)->height(); }

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(std::set<TBorderIcon> icons) {
  borderIcons_ = std::move(icons);
  ApplyWindowFlags();
}

void TForm::SetColor(TColor color) {
  QWidget* w = Widget(*this);
  w->setAutoFillBackground(true);
  switch (color) {
    case TColor::clBtnFace:
      w->setBackgroundRole(QPalette::Button);
      break;
    case TColor::clWindow:
      w->setBackgroundRole(QPalette::Base);
      break;
    case TColor::clWindowText:
      w->setBackgroundRole(QPalette::WindowText);
      break;
  }
}

void TForm::ApplyWindowFlags() {
  QWidget* w = Widget(*this);
  const bool visible = w->isVisible();
  Qt::WindowFlags flags = Qt::Window;
  if (borderStyle_ == TFormBorderStyle::bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_.contains(TBorderIcon::biSystemMenu)) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      const bool dialog = borderStyle_ == TFormBorderStyle::bsDialog;
      if (!dialog && borderIcons_.contains(TBorderIcon::biMinimize))
        flags |= Qt::WindowMinimizeButtonHint;
      if (!dialog && borderStyle_ == TFormBorderStyle::bsSizeable &&
          borderIcons_.contains(TBorderIcon::biMaximize))
        flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  w->setWindowFlags(flags);
  // Only a sizeable border lets the user change the window's size.
  if (borderStyle_ == TFormBorderStyle::bsSizeable) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(clientWidth_, clientHeight_);
  } else {
    w->setFixedSize(clientWidth_, clientHeight_);
  }
  if (visible) w->show();
}

void TForm::AfterConstruction() {
  if (OnCreate) Application->HandleEvent(OnCreate, this);
}

void TForm::Loaded() {
  const std::vector<TControl*> chain = TabChain();
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(Widget(*chain[i - 1]), Widget(*chain[i]));
  }
}

void TForm::Show() {
  QWidget* w = Widget(*this);
  if (!w->focusWidget()) {
    // The window starts with the focus on the first control in tab order that can take it.
    for (TControl* control : TabChain()) {
      if (control->CanFocus()) {
        control->SetFocus();
        break;
      }
    }
  }
  w->show();
  w->raise();
  w->activateWindow();
}

void TForm::Close() { Widget(*this)->close(); }

bool TForm::Visible() const { return Widget(*this)->isVisible(); }

TControl* TForm::ActiveControl() const {
  const QWidget* focus = Widget(*this)->focusWidget();
  for (TControl* control : TabChain()) {
    const QWidget* w = Widget(*control);
    if (w == focus || (focus && w->isAncestorOf(focus))) return control;
  }
  return nullptr;
}
