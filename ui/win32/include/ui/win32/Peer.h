#pragma once

// The system's headers, with the settings that every file of this back end needs.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
// The printer's function of that name would rename the application's own member.
#ifdef AddForm
#undef AddForm
#endif

#include <functional>
#include <string>

#include "common/BackEnd.h"
#include "ui/Control.h"
#include "ui/StdControls.h"

class TForm;

namespace ui::detail {

// What a peer's window is; the shared window procedure treats each kind its own way.
enum class PeerKind { Form, Container, Edit, Button, Memo };

// The window behind a control. The control owns it; a window already destroyed with its
// parent is not destroyed twice, as its last message clears `hwnd`.
struct Peer {
  explicit Peer(PeerKind k) : kind(k) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer();

  const PeerKind kind;
  HWND hwnd = nullptr;

  // The geometry as it was given, in pixels at 96 per inch; the window has it scaled.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  // The font that the window was last given (owned) and what it was made from.
  HFONT font = nullptr;
  TFont fontMadeFrom;

  // WM_SETREDRAW has no query: the last state asked for.
  bool redraw = true;

  // A notification code that the window sent its parent (BN_CLICKED, EN_CHANGE, ...).
  std::function<void(WORD code)> notify;
  // Messages that a kind of control handles before its window does; true when handled,
  // with the message's result in `result`.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)> filter;
  // True while the back end itself changes the window, which then raises no event.
  bool quiet = false;

  // Form: the control that has the focus, or gets it when the window is activated.
  HWND focus = nullptr;
  // Form: enabled as it was set; the system also disables it while a modal box is up.
  bool enabled = true;
  // Form: the system colour of its background.
  int background = COLOR_BTNFACE;

  // Memo: settings that the edit window takes only when it is created, or that it lacks.
  bool wordWrap = true;
  TScrollStyle scrollBars = TScrollStyle::ssNone;
  bool wantTabs = false;
  bool wantReturns = true;
  // Memo: the last text read out as pieces, which the views point into until the next read.
  std::string textPieces;
  // A memo's: the page its text is in, which the window shows and gives back through.
  const text::CodePage* page = &text::SystemCodePage();
};

}  // namespace ui::detail

namespace ui::win32 {

// The window class of forms, registered by the first form.
inline constexpr char kFormClass[] = "TarnwickForm";

// Layouts are stored at 96 pixels per inch; the screen may have more.
int Scale(int pixels);
int Unscale(int pixels);

HINSTANCE Instance();

// The hidden window that holds the windows of controls without a parent.
HWND Holder();

// Makes `window` the control's window: bound to the control, subclassed, and given the
// control's font and geometry.
void Attach(TControl& control, HWND window);

// The control whose window this is, when it is one of ours.
TControl* ControlOf(HWND window);
// The form whose window this is, when it is one of ours.
TForm* FormOf(HWND window);

// The system colour (COLOR_...) that a colour stands for.
int SystemColour(TColor color);
// Sets the text colour of the control's font on `dc`, where the control drawn through it is
// `window`; the font's colour of the window's own control when it is one of ours.
void SetTextColour(HDC dc, HWND window, const TControl& fallback);

// Hands a WM_COMMAND from a child window to its control; false when it is not ours.
bool RouteCommand(WPARAM wParam, LPARAM lParam);

// Shows the form with `command` (SW_...), the focus on its first control that can take it
// unless one was chosen already; `raise` also brings it to the front and activates it.
void ShowForm(TForm& form, int command, bool raise);

// Hands a message of the loop on, the main window's dialog keys first.
void Dispatch(MSG& message, HWND mainWindow);

// The program icon (resource 1) on a window, large and small.
void SetProgramIcons(HWND window);

// Window texts, whole.
std::string WindowTextA(HWND window);
std::wstring WindowTextW(HWND window);

}  // namespace ui::win32
