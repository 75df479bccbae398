#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Control.h"

namespace ui::detail {

// The Qt widget behind a control. The control owns it; a widget already deleted by its Qt
// parent is not deleted twice. Connections end before the widget goes, so no signal
// reaches a control that is being destroyed.
struct Peer {
  explicit Peer(QWidget* w) : widget(w) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    for (const auto& connection : connections) QObject::disconnect(connection);
    delete widget.data();
  }

  QPointer<QWidget> widget;
  std::vector<QMetaObject::Connection> connections;
};

}  // namespace ui::detail

namespace ui::qt {

inline QWidget* Widget(const TControl& control) { return control.peer().widget.data(); }

template <class W>
W* WidgetAs(const TControl& control) {
  return static_cast<W*>(Widget(control));
}

// Text of the system's code page to the widgets' text and back, exactly.
QString ToQString(std::string_view bytes);
std::string FromQString(const QString& text);

}  // namespace ui::qt
