#include "ui/Application.h"

#include <cstdio>
#include <stdexcept>

#include "sys/Memory.h"
#include "text/ReportText.h"
#include "ui/win32/Peer.h"

namespace ui::win32 {

// The main window's dialog keys first: Tab and Shift+Tab move the focus, Enter and Space
// press the focused button. The wide functions keep every character typed into the text
// area, which the system's code page may lack.
void Dispatch(MSG& message, HWND mainWindow) {
  if (mainWindow && IsDialogMessageW(mainWindow, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace ui::win32

// The system needs no state of ours: the common controls are initialised once per process.
struct TApplication::Toolkit {};

void TApplication::ToolkitDeleter::operator()(Toolkit* toolkit) const { delete toolkit; }

// The window system is always there on Windows: starting cannot fail for want of a display.
void TApplication::Initialize() {
  if (toolkit_) return;
  sys::PrepareMemory();
  toolkit_.reset(new Toolkit);
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  ApplyResources();
}

// The icon is the program file's own resource, which every form shows; the version record
// is in the program file too, and there is no desktop entry to name.
void TApplication::ApplyResources() {
  for (TComponent* component : Components()) {
    if (auto* form = dynamic_cast<TForm*>(component)) ui::win32::SetProgramIcons(form->peer().hwnd);
  }
}

// The system shows the title only in the error box, which reads it when it shows.
void ui::backend::ShowTitle(const std::string&) {}

void TApplication::ShowException(const std::exception& failure) noexcept {
  // The box needs room of its own, where memory may just have run out.
  const sys::ReserveGivenBack room;
  const HWND active = GetActiveWindow();
  const HWND focus = GetFocus();
  try {
    const std::string text = text::ReportText(failure.what());
    MessageBoxA(active, text.c_str(), title_.c_str(), MB_ICONERROR | MB_OK | MB_TASKMODAL);
  } catch (...) {
    // No room for the text with its full stop: the message as it is.
    MessageBoxA(active, failure.what(), title_.c_str(), MB_ICONERROR | MB_OK | MB_TASKMODAL);
  }
  // The window that was active gets the focus back where it was.
  if (active && IsWindow(active)) SetActiveWindow(active);
  if (focus && IsWindow(focus)) SetFocus(focus);
}
