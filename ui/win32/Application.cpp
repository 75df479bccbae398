#include "ui/Application.h"

#include <stdexcept>

#include "text/ReportText.h"
#include "ui/win32/Peer.h"

namespace {

TApplication gApplication;

HWND WindowOf(const TForm* form) { return form ? form->peer().hwnd : nullptr; }

// The main window's dialog keys first: Tab and Shift+Tab move the focus, Enter and Space
// press the focused button. The wide functions keep every character typed into the text
// area, which the system's code page may lack.
void Dispatch(MSG& message, HWND mainWindow) {
  if (mainWindow && IsDialogMessageW(mainWindow, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

TApplication* Application = &gApplication;

// The system needs no state of ours: the common controls are initialised once per process.
struct TApplication::Toolkit {};

TApplication::TApplication() = default;

TApplication::~TApplication() { Shutdown(); }

// The window system is always there on Windows: starting cannot fail for want of a display.
void TApplication::Initialize() {
  if (toolkit_) return;
  toolkit_ = std::make_unique<Toolkit>();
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
    if (auto* form = dynamic_cast<TForm*>(component)) ui::win32::SetProgramIcons(WindowOf(form));
  }
}

void TApplication::SetTitle(std::string title) { title_ = std::move(title); }

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* added = InsertComponent(std::move(form));
  if (!mainForm_) mainForm_ = added;
}

void TApplication::Run() {
  if (mainForm_ && WindowOf(mainForm_)) {
    // The way the program was asked to start: maximised, minimised without activation...
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int command =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    ui::win32::ShowForm(*mainForm_, command, false);
    // The main form's destruction posts the end of the loop.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message, WindowOf(mainForm_));
  }
  Shutdown();
}

void TApplication::Shutdown() {
  DestroyComponents();
  mainForm_ = nullptr;
  toolkit_.reset();
}

void TApplication::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop of Run ends on it, not this one.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message, WindowOf(mainForm_));
  }
}

void TApplication::ShowException(const std::exception& failure) {
  const std::string text = text::ReportText(failure.what());
  const HWND active = GetActiveWindow();
  const HWND focus = GetFocus();
  MessageBoxA(active, text.c_str(), title_.c_str(), MB_ICONERROR | MB_OK | MB_TASKMODAL);
  // The window that was active gets the focus back where it was.
  if (active && IsWindow(active)) SetActiveWindow(active);
  if (focus && IsWindow(focus)) SetFocus(focus);
}
