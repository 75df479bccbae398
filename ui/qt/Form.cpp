#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include "common/BackEnd.h"
#include "common/ScreenFit.h"
#include "ui/Form.h"
#include "ui/qt/Peer.h"

using ui::qt::FromQString;
using ui::qt::ToQString;
using ui::qt::Widget;

namespace {

// A form's window. Screen readers know it as a frame named with its title, as they know
// other programs' windows; the toolkit tells them a plain widget is a filler.
class FormWidget : public QWidget {
 public:
  FormWidget() {
    static const bool installed = [] {
      QAccessible::installFactory(Accessible);
      return true;
    }();
    (void)installed;
  }

 private:
  static QAccessibleInterface* Accessible(const QString&, QObject* object) {
    auto* form = dynamic_cast<FormWidget*>(object);
    return form != nullptr ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
  }
};

}  // namespace

TForm::TForm() : TWinControl(ui::detail::PeerPtr(new ui::detail::Peer(new FormWidget))) {
  clientWidth_ = Widget(*this)->width();
  clientHeight_ = Widget(*this)->height();
  ApplyWindowFlags();
}

std::string TForm::Caption() const { return FromQString(Widget(*this)->windowTitle()); }

void TForm::SetCaption(std::string_view caption) {
  Widget(*this)->setWindowTitle(ToQString(caption));
}

void TForm::SetPosition(int left, int top) { Widget(*this)->move(left, top); }

int TForm::ClientWidth() const { return Widget(*this)->width(); }
int TForm::ClientHeight() const { return Widget(*this)->height(); }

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

namespace ui::backend {

void ApplyFrame(TForm& form, int clientWidth, int clientHeight) {
  QWidget* w = Widget(form);
  const TFormBorderStyle borderStyle = form.BorderStyle();
  const std::set<TBorderIcon>& borderIcons = form.BorderIcons();
  const bool visible = w->isVisible();
  Qt::WindowFlags flags = Qt::Window;
  if (borderStyle == TFormBorderStyle::bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons.contains(TBorderIcon::biSystemMenu)) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      const bool dialog = borderStyle == TFormBorderStyle::bsDialog;
      if (!dialog && borderIcons.contains(TBorderIcon::biMinimize))
        flags |= Qt::WindowMinimizeButtonHint;
      if (!dialog && borderStyle == TFormBorderStyle::bsSizeable &&
          borderIcons.contains(TBorderIcon::biMaximize))
        flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  w->setWindowFlags(flags);
  // Only a sizeable border lets the user change the window's size.
  if (borderStyle == TFormBorderStyle::bsSizeable) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(clientWidth, clientHeight);
  } else {
    w->setFixedSize(clientWidth, clientHeight);
  }
  if (visible) w->show();
}

// The window stands in the middle with its frame. Making its native window first tells the
// frame's size where the platform knows it before the window shows; where it does not, the
// frame grows around a centred client area.
void CentreOnScreen(TForm& form) {
  QWidget* w = Widget(form);
  w->createWinId();
  const QScreen* screen = w->screen();
  if (!screen) return;
  QRect frame = w->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w->move(frame.topLeft());
}

// The screen under the window's middle holds it, or the window's own where none is.
void KeepOnScreen(TForm& form) {
  QWidget* w = Widget(form);
  w->createWinId();
  const QRect frame = w->frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = w->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const ui::ScreenPoint at = ui::FitOnScreen({frame.x(), frame.y(), frame.width(), frame.height()},
                                             {area.x(), area.y(), area.width(), area.height()});
  if (at != ui::ScreenPoint{frame.x(), frame.y()}) w->move(at.left, at.top);
}

void RunMainForm(TForm& form) {
  form.Show();
  QApplication::exec();
}

}  // namespace ui::backend

void TForm::Loaded() {
  const std::vector<TControl*> chain = TabChain();
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(Widget(*chain[i - 1]), Widget(*chain[i]));
  }
}

void TForm::Show() {
  QWidget* w = Widget(*this);
  if (!w->focusWidget()) {
    if (TControl* first = ui::FirstFocusable(*this)) first->SetFocus();
  }
  ui::PlaceOnScreen(*this);
  w->show();
  w->raise();
  w->activateWindow();
  // The focus shows from the start, as the system's own windows show it, not only once a
  // key has moved it.
  w->setAttribute(Qt::WA_KeyboardFocusChange);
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
