#pragma once

#include <QAccessible>

namespace ui::qt {

// Where the text area's accessibility events go: to the platform's bridge, while one listens.
// Tests put a recorder in its place.
class AccessibilitySink {
 public:
  virtual ~AccessibilitySink() = default;
  virtual bool Listening() const { return QAccessible::isActive(); }
  virtual void Send(QAccessibleEvent& event) { QAccessible::updateAccessibility(&event); }
};

}  // namespace ui::qt
