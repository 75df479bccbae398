#include "ui/BusyCursor.h"

#include <windows.h>

// No message is handled while the work runs, so nothing sets the pointer back meanwhile.
TBusyCursor::TBusyCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}

TBusyCursor::~TBusyCursor() { SetCursor(static_cast<HCURSOR>(previous_)); }
