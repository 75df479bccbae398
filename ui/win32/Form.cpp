#include <stdexcept>

#include "common/BackEnd.h"
#include "common/ScreenFit.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Peer.h"

using ui::detail::Peer;
using ui::detail::PeerKind;
using ui::win32::kFormClass;
using ui::win32::Scale;
using ui::win32::Unscale;

namespace {

// A new window's client area before its description sizes it, as the other toolkit has it.
constexpr int kDefaultClientWidth = 640;
constexpr int kDefaultClientHeight = 480;

struct ProgramIcons {
  HICON large = nullptr;
  HICON little = nullptr;
};

// Resource 1 of the program file, at the sizes the system draws; shared, so never freed.
const ProgramIcons& Icons() {
  static const ProgramIcons icons = [] {
    const auto load = [](int width, int height) {
      return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1),
                                           IMAGE_ICON, width, height, LR_SHARED));
    };
    return ProgramIcons{load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)),
                        load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))};
  }();
  return icons;
}

bool RestoreFocus(HWND hwnd, const Peer& peer) {
  const HWND focus = peer.focus;
  if (!focus || !IsWindow(focus) || !IsChild(hwnd, focus) || !IsWindowEnabled(focus)) return false;
  SetFocus(focus);
  return true;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!control) return DefWindowProcA(hwnd, message, wParam, lParam);
  auto* form = static_cast<TForm*>(control);
  Peer& peer = form->peer();
  switch (message) {
    case WM_COMMAND:
      if (ui::win32::RouteCommand(wParam, lParam)) return 0;
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(peer.background));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Captions of boxes and buttons stand on the form's own colour.
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(peer.background));
      ui::win32::SetTextColour(dc, reinterpret_cast<HWND>(lParam), *form);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(peer.background));
    }
    case WM_CTLCOLOREDIT: {
      // An edit's text in its font's colour, on the system's own background.
      const LRESULT brush = DefWindowProcA(hwnd, message, wParam, lParam);
      ui::win32::SetTextColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                               *form);
      return brush;
    }
    case WM_ACTIVATE:
      // Activation gives the focus back to the control that had it; a minimised window waits.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && RestoreFocus(hwnd, peer)) return 0;
      break;
    case WM_SETFOCUS:
      if (RestoreFocus(hwnd, peer)) return 0;
      break;
    case WM_NEXTDLGCTL: {
      const HWND next = LOWORD(lParam)
                            ? reinterpret_cast<HWND>(wParam)
                            : GetNextDlgTabItem(hwnd, GetFocus(), static_cast<BOOL>(wParam));
      if (next) SetFocus(next);
      return 0;
    }
    case WM_DESTROY:
      if (Application->MainForm() == form) PostQuitMessage(0);
      break;
    case WM_NCDESTROY:
      if (peer.hwnd == hwnd) peer.hwnd = nullptr;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Registered by the first form; a failed try is made again by the next one.
void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = ui::win32::Instance();
  windowClass.hIcon = Icons().large;
  windowClass.hIconSm = Icons().little;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  if (!RegisterClassExA(&windowClass)) {
    throw std::runtime_error("the window class of forms cannot be registered");
  }
  registered = true;
}

// The keyboard order is the order of the windows among their siblings.
void OrderChildren(const TWinControl& container) {
  HWND previous = HWND_TOP;
  for (TControl* control : container.TabOrdered()) {
    const HWND window = control->peer().hwnd;
    if (!window) continue;
    SetWindowPos(window, previous, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    previous = window;
    if (auto* inner = dynamic_cast<TWinControl*>(control)) OrderChildren(*inner);
  }
}

// The window's frame and the work area of the monitor that `which` picks (MONITOR_DEFAULTTO...);
// false when either cannot be read.
bool FrameAndWorkArea(HWND hwnd, DWORD which, RECT& frame, RECT& area) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!hwnd || !GetWindowRect(hwnd, &frame) ||
      !GetMonitorInfoA(MonitorFromWindow(hwnd, which), &monitor)) {
    return false;
  }
  area = monitor.rcWork;
  return true;
}

// Moves the frame's top-left corner to (left, top), keeping the stored place in step.
void MoveFrame(TForm& form, int left, int top) {
  form.peer().left = Unscale(left);
  form.peer().top = Unscale(top);
  SetWindowPos(form.peer().hwnd, nullptr, left, top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

namespace ui::win32 {

void SetProgramIcons(HWND window) {
  if (!window) return;
  if (Icons().large) {
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icons().large));
  }
  if (Icons().little) {
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icons().little));
  }
}

void ShowForm(TForm& form, int command, bool raise) {
  Peer& peer = form.peer();
  const HWND hwnd = peer.hwnd;
  if (!hwnd) return;
  if (!peer.focus || !IsWindow(peer.focus) || !IsChild(hwnd, peer.focus)) {
    const TControl* first = ui::FirstFocusable(form);
    peer.focus = first ? first->peer().hwnd : nullptr;
  }
  ui::PlaceOnScreen(form);
  ShowWindow(hwnd, command);
  if (raise) {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd);
  }
  if (GetActiveWindow() == hwnd && peer.focus && GetFocus() != peer.focus) SetFocus(peer.focus);
}

}  // namespace ui::win32

namespace ui::backend {

void ApplyFrame(TForm& form, int clientWidth, int clientHeight) {
  Peer& peer = form.peer();
  peer.width = clientWidth;
  peer.height = clientHeight;
  const HWND hwnd = peer.hwnd;
  if (!hwnd) return;
  const TFormBorderStyle borderStyle = form.BorderStyle();
  const std::set<TBorderIcon>& borderIcons = form.BorderIcons();
  const auto current = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  DWORD style =
      WS_CLIPCHILDREN | (current & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)) & ~WS_EX_DLGMODALFRAME;
  if (borderStyle == TFormBorderStyle::bsNone) {
    style |= WS_POPUP;
  } else {
    const bool dialog = borderStyle == TFormBorderStyle::bsDialog;
    // A caption with a single fixed border; a sizing frame or a dialog frame on request.
    style |= WS_CAPTION;
    if (borderStyle == TFormBorderStyle::bsSizeable) style |= WS_THICKFRAME;
    if (dialog) exStyle |= WS_EX_DLGMODALFRAME;
    if (borderIcons.contains(TBorderIcon::biSystemMenu)) {
      style |= WS_SYSMENU;
      if (!dialog && borderIcons.contains(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
      if (!dialog && borderStyle == TFormBorderStyle::bsSizeable &&
          borderIcons.contains(TBorderIcon::biMaximize))
        style |= WS_MAXIMIZEBOX;
    }
  }
  SetWindowLongPtrA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  // The frame grows around the client area asked for; the system may have added edges.
  RECT frame{0, 0, Scale(clientWidth), Scale(clientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The whole window, frame included, in the middle of its monitor's work area.
void CentreOnScreen(TForm& form) {
  RECT frame;
  RECT area;
  if (!FrameAndWorkArea(form.peer().hwnd, MONITOR_DEFAULTTOPRIMARY, frame, area)) return;
  MoveFrame(form, area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2,
            area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 2);
}

// The monitor nearest the window holds it; the stored place is kept where it already does.
void KeepOnScreen(TForm& form) {
  RECT frame;
  RECT area;
  if (!FrameAndWorkArea(form.peer().hwnd, MONITOR_DEFAULTTONEAREST, frame, area)) return;
  const ui::ScreenPoint at =
      ui::FitOnScreen({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
                      {area.left, area.top, area.right - area.left, area.bottom - area.top});
  if (at != ui::ScreenPoint{frame.left, frame.top}) MoveFrame(form, at.left, at.top);
}

void RunMainForm(TForm& form) {
  const HWND hwnd = form.peer().hwnd;
  if (!hwnd) return;
  // The way the program was asked to start: maximised, minimised without activation...
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int command =
      (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
  ui::win32::ShowForm(form, command, false);
  // The main form's destruction posts the end of the loop.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) ui::win32::Dispatch(message, hwnd);
}

}  // namespace ui::backend

TForm::TForm() : TWinControl(ui::detail::PeerPtr(new Peer(PeerKind::Form))) {
  RegisterFormClass();
  clientWidth_ = kDefaultClientWidth;
  clientHeight_ = kDefaultClientHeight;
  peer().width = clientWidth_;
  peer().height = clientHeight_;
  // The window goes to the system with this form as its creation data: its procedure finds
  // the form from its first message on.
  peer().hwnd = CreateWindowExA(0, kFormClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                Scale(clientWidth_), Scale(clientHeight_), nullptr, nullptr,
                                ui::win32::Instance(), static_cast<TControl*>(this));
  if (!peer().hwnd) throw std::runtime_error("the window of a form cannot be created");
  ui::win32::SetProgramIcons(peer().hwnd);
  ui::backend::ApplyFont(*this);
  ApplyWindowFlags();
}

std::string TForm::Caption() const { return ui::win32::WindowTextA(peer().hwnd); }

void TForm::SetCaption(std::string_view caption) {
  if (peer().hwnd) SetWindowTextA(peer().hwnd, std::string(caption).c_str());
}

void TForm::SetPosition(int left, int top) {
  peer().left = left;
  peer().top = top;
  if (peer().hwnd) {
    SetWindowPos(peer().hwnd, nullptr, Scale(left), Scale(top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A window on screen reports its client area as it is; a hidden one as it was asked for.
int TForm::ClientWidth() const {
  RECT client;
  const HWND hwnd = peer().hwnd;
  if (hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd) && GetClientRect(hwnd, &client)) {
    return Unscale(client.right - client.left);
  }
  return clientWidth_;
}

int TForm::ClientHeight() const {
  RECT client;
  const HWND hwnd = peer().hwnd;
  if (hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd) && GetClientRect(hwnd, &client)) {
    return Unscale(client.bottom - client.top);
  }
  return clientHeight_;
}

void TForm::SetColor(TColor color) {
  peer().background = ui::win32::SystemColour(color);
  if (peer().hwnd) InvalidateRect(peer().hwnd, nullptr, TRUE);
}

void TForm::Loaded() { OrderChildren(*this); }

void TForm::Show() { ui::win32::ShowForm(*this, SW_SHOW, true); }

void TForm::Close() {
  if (peer().hwnd) SendMessageA(peer().hwnd, WM_CLOSE, 0, 0);
}

bool TForm::Visible() const { return peer().hwnd && IsWindowVisible(peer().hwnd); }

TControl* TForm::ActiveControl() const {
  const HWND hwnd = peer().hwnd;
  if (!hwnd) return nullptr;
  HWND focus = GetFocus();
  if (!focus || !IsChild(hwnd, focus)) focus = peer().focus;
  if (!focus) return nullptr;
  for (TControl* control : TabChain()) {
    const HWND window = control->peer().hwnd;
    if (window && (window == focus || IsChild(window, focus))) return control;
  }
  return nullptr;
}
