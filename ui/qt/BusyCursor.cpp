#include "ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

// The toolkit keeps a stack of such pointers: one made inside another gives back the outer.
// No event is handled while the work runs, so the windows are drawn now: a dialog closed just
// before would otherwise stay on them until the work ends.
TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->repaint();
  }
}

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }
