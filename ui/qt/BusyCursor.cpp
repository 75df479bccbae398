#include "ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>

// The toolkit keeps a stack of such pointers: one made inside another gives back the outer.
TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }
