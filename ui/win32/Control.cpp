#include <algorithm>
#include <cstring>

#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/win32/Peer.h"

using ui::detail::Peer;
using ui::detail::PeerKind;

namespace {

constexpr UINT_PTR kSubclassId = 1;
// Marks the windows that hold a control in their user data. (GetWindowSubclass would tell
// too, but the 64-bit MinGW import library lacks it.)
constexpr const char* kOursProperty = "Tarnwick.Control";
constexpr char kHolderClass[] = "TarnwickHolder";

int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

// The form whose window holds `window`: it keeps the focus for its controls.
TForm* FormAround(HWND window) { return ui::win32::FormOf(GetAncestor(window, GA_ROOT)); }

void RememberFocus(HWND window) {
  if (TForm* form = FormAround(window)) form->peer().focus = window;
}

bool Within(HWND window, HWND candidate) {
  return candidate && (candidate == window || IsChild(window, candidate));
}

LRESULT CALLBACK HolderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && ui::win32::RouteCommand(wParam, lParam)) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Every control's window passes through here before its own class sees the message.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
  auto* peer = reinterpret_cast<Peer*>(data);
  switch (message) {
    case WM_COMMAND:
      // Controls inside a group box notify the box, whose class ignores it.
      if (ui::win32::RouteCommand(wParam, lParam)) return 0;
      break;
    case WM_SETFOCUS:
      if (peer->kind != PeerKind::Container) RememberFocus(hwnd);
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The controls inside a box draw their text in their font's colour, on the system's
      // own background.
      if (peer->kind == PeerKind::Container) {
        const LRESULT brush = DefSubclassProc(hwnd, message, wParam, lParam);
        if (TControl* box = ui::win32::ControlOf(hwnd)) {
          ui::win32::SetTextColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                   *box);
        }
        return brush;
      }
      break;
    case WM_ERASEBKGND:
      // A group box draws only its frame and caption; as a parent, the area around its
      // controls is its own to fill, with the brush its parent gives its caption.
      if (peer->kind == PeerKind::Container) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                           wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, brush);
        return 1;
      }
      break;
    case WM_CLOSE:
      // A multi-line edit inside a dialog posts this to its parent on Escape; a box stays.
      if (peer->kind == PeerKind::Container) return 0;
      break;
    case WM_NEXTDLGCTL:
      if (peer->kind == PeerKind::Container) {
        return SendMessageA(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ControlProc, kSubclassId);
      RemovePropA(hwnd, kOursProperty);
      if (peer->hwnd == hwnd) peer->hwnd = nullptr;
      return DefSubclassProc(hwnd, message, wParam, lParam);
    default:
      break;
  }
  if (peer->filter) {
    LRESULT result = 0;
    if (peer->filter(hwnd, message, wParam, lParam, result)) return result;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Height == b.Height && a.Style == b.Style;
}

HFONT MakeFont(const TFont& font) {
  const auto has = [&](TFontStyle style) {
    return std::find(font.Style.begin(), font.Style.end(), style) != font.Style.end();
  };
  // A negative height asks for the character height, scaled to the screen like the layout.
  return CreateFontA(MulDiv(font.Height, ScreenDpi(), 96), 0, 0, 0,
                     has(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL, has(TFontStyle::fsItalic),
                     has(TFontStyle::fsUnderline), has(TFontStyle::fsStrikeOut), DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
}

// A top-level window that shows reports where it really is; a hidden one what it was given.
bool ShownTopLevel(HWND window) {
  return window && !(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) && IsWindowVisible(window) &&
         !IsIconic(window);
}

}  // namespace

namespace ui::detail {

Peer::~Peer() {
  if (hwnd) DestroyWindow(hwnd);
  if (font) DeleteObject(font);
}

void PeerDeleter::operator()(Peer* peer) const { delete peer; }

}  // namespace ui::detail

namespace ui::win32 {

int Scale(int pixels) { return MulDiv(pixels, ScreenDpi(), 96); }
int Unscale(int pixels) { return MulDiv(pixels, 96, ScreenDpi()); }

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

HWND Holder() {
  static const HWND holder = [] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HolderProc;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = kHolderClass;
    RegisterClassExA(&windowClass);
    return CreateWindowExA(WS_EX_TOOLWINDOW, kHolderClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, Instance(), nullptr);
  }();
  return holder;
}

void Attach(TControl& control, HWND window) {
  Peer& peer = control.peer();
  peer.hwnd = window;
  if (!window) return;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
  SetWindowSubclass(window, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&peer));
  SetPropA(window, kOursProperty, reinterpret_cast<HANDLE>(1));
  if (peer.font) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(peer.font), FALSE);
  } else {
    ui::backend::ApplyFont(control);
  }
  MoveWindow(window, Scale(peer.left), Scale(peer.top), Scale(peer.width), Scale(peer.height),
             TRUE);
}

TControl* ControlOf(HWND window) {
  if (!window || !GetPropA(window, kOursProperty)) return nullptr;
  return reinterpret_cast<TControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

TForm* FormOf(HWND window) {
  char name[sizeof ui::win32::kFormClass + 1] = {};
  if (!window || !GetClassNameA(window, name, sizeof name)) return nullptr;
  if (std::strcmp(name, ui::win32::kFormClass) != 0) return nullptr;
  // The window of a form holds the form as a control, which it was given as.
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return static_cast<TForm*>(control);
}

int SystemColour(TColor color) {
  switch (color) {
    case TColor::clBtnFace:
      return COLOR_BTNFACE;
    case TColor::clWindow:
      return COLOR_WINDOW;
    case TColor::clWindowText:
      break;
  }
  return COLOR_WINDOWTEXT;
}

void SetTextColour(HDC dc, HWND window, const TControl& fallback) {
  const TControl* control = ControlOf(window);
  SetTextColor(dc, GetSysColor(SystemColour((control ? *control : fallback).Font().Color)));
}

bool RouteCommand(WPARAM wParam, LPARAM lParam) {
  TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
  if (!control) return false;
  // A copy: the handler may replace the control's own.
  const auto notify = control->peer().notify;
  if (notify) notify(HIWORD(wParam));
  return true;
}

std::string WindowTextA(HWND window) {
  const int length = window ? GetWindowTextLengthA(window) : 0;
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

std::wstring WindowTextW(HWND window) {
  const int length = window ? GetWindowTextLengthW(window) : 0;
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace ui::win32

using ui::win32::Scale;
using ui::win32::Unscale;

namespace ui::backend {

// No message reaches the control from here on, and its form forgets it.
void Release(TControl& control) {
  Peer& peer = control.peer();
  peer.notify = nullptr;
  peer.filter = nullptr;
  if (HWND window = peer.hwnd) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (TForm* form = FormAround(window); form && Within(window, form->peer().focus)) {
      form->peer().focus = nullptr;
    }
  }
}

void Reparent(TControl& control, TWinControl* parent) {
  Peer& peer = control.peer();
  if (HWND window = peer.hwnd; window && peer.kind != PeerKind::Form) {
    HWND holder = parent && parent->peer().hwnd ? parent->peer().hwnd : ui::win32::Holder();
    ::SetParent(window, holder);
    MoveWindow(window, Scale(peer.left), Scale(peer.top), Scale(peer.width), Scale(peer.height),
               TRUE);
  }
  ApplyFont(control);
}

// The control and every control inside it that follows it. A new colour needs no new font
// object, only a repaint.
void ApplyFont(TControl& control) {
  Peer& peer = control.peer();
  const TFont font = control.Font();
  if (!peer.font || !SameFont(font, peer.fontMadeFrom)) {
    HFONT made = MakeFont(font);
    if (peer.hwnd) SendMessageA(peer.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (peer.font) DeleteObject(peer.font);
    peer.font = made;
  } else if (font.Color != peer.fontMadeFrom.Color && peer.hwnd) {
    InvalidateRect(peer.hwnd, nullptr, TRUE);
  }
  peer.fontMadeFrom = font;
  // Children without a font of their own follow, as their Font() says.
  if (auto* container = dynamic_cast<TWinControl*>(&control)) {
    for (TControl* child : container->Controls()) ApplyFont(*child);
  }
}

// The system's controls give screen readers no description of their own; one would need an
// accessibility server of the program's (IAccessible). The hint stays with the control.
void ApplyHint(TControl&) {}

}  // namespace ui::backend

int TControl::Left() const {
  RECT frame;
  if (ShownTopLevel(peer_->hwnd) && GetWindowRect(peer_->hwnd, &frame)) return Unscale(frame.left);
  return peer_->left;
}

int TControl::Top() const {
  RECT frame;
  if (ShownTopLevel(peer_->hwnd) && GetWindowRect(peer_->hwnd, &frame)) return Unscale(frame.top);
  return peer_->top;
}

// A form's size is that of its client area, as the toolkit of the other back end has it.
int TControl::Width() const {
  if (const auto* form = dynamic_cast<const TForm*>(this)) return form->ClientWidth();
  return peer_->width;
}

int TControl::Height() const {
  if (const auto* form = dynamic_cast<const TForm*>(this)) return form->ClientHeight();
  return peer_->height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (auto* form = dynamic_cast<TForm*>(this)) {
    form->SetPosition(left, top);
    form->SetClientSize(width, height);
    return;
  }
  peer_->left = left;
  peer_->top = top;
  peer_->width = width;
  peer_->height = height;
  if (peer_->hwnd) {
    MoveWindow(peer_->hwnd, Scale(left), Scale(top), Scale(width), Scale(height), TRUE);
  }
}

// Disabled by itself or by a control around it. A top-level window counts as it was set: the
// system also disables it while a modal box is up, which the control does not see.
bool TControl::Enabled() const {
  HWND w = peer_->hwnd;
  if (!w) return false;
  for (; GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
  }
  if (TForm* form = ui::win32::FormOf(w)) return form->peer().enabled;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  HWND window = peer_->hwnd;
  if (!window) return;
  if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) {
    peer_->enabled = enabled;
    EnableWindow(window, enabled);
    return;
  }
  if (enabled) {
    EnableWindow(window, TRUE);
    return;
  }
  // The focus moves on to the next control rather than stay on one that takes no keys.
  TForm* form = FormAround(window);
  const HWND focus = GetFocus();
  const bool hasFocus = Within(window, focus);
  const bool keepsFocus = form && Within(window, form->peer().focus);
  HWND next = nullptr;
  if (form && (hasFocus || keepsFocus)) {
    const HWND root = form->peer().hwnd;
    next = GetNextDlgTabItem(root, hasFocus ? focus : form->peer().focus, FALSE);
    if (Within(window, next)) next = nullptr;
    form->peer().focus = next;
  }
  EnableWindow(window, FALSE);
  if (hasFocus && form) ::SetFocus(next ? next : form->peer().hwnd);
}

// Every control here is shown with its window: none is hidden on purpose.
bool TControl::CanFocus() const {
  return Enabled() && (GetWindowLongPtrA(peer_->hwnd, GWL_STYLE) & WS_TABSTOP);
}

// In a window that is not active the control is kept, and gets the focus on activation.
void TControl::SetFocus() {
  HWND window = peer_->hwnd;
  if (!window) return;
  const HWND root = GetAncestor(window, GA_ROOT);
  if (GetActiveWindow() == root) {
    ::SetFocus(window);
  } else if (TForm* form = ui::win32::FormOf(root); form && root != window) {
    form->peer().focus = window;
  }
}

void TWinControl::SetRedraw(bool redraw) {
  peer().redraw = redraw;
  HWND window = peer().hwnd;
  if (!window) return;
  SendMessageA(window, WM_SETREDRAW, redraw, 0);
  if (redraw) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

bool TWinControl::Redrawing() const { return peer().redraw; }
