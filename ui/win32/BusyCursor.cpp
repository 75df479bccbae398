#include "ui/BusyCursor.h"

#include <windows.h>

namespace {

// Draws what is waiting to be drawn in the window and its controls, such as the part that a
// dialog closed just before uncovered.
BOOL CALLBACK DrawPending(HWND window, LPARAM) {
  if (IsWindowVisible(window))
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

}  // namespace

// No message is handled while the work runs, so nothing sets the pointer back meanwhile, and
// nothing draws the windows: they are drawn first.
TBusyCursor::TBusyCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {
  EnumThreadWindows(GetCurrentThreadId(), DrawPending, 0);
}

TBusyCursor::~TBusyCursor() { SetCursor(static_cast<HCURSOR>(previous_)); }
